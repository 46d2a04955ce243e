// ComString: the owner of one BSTR, for the automation calls that take or hand out
// strings. The BSTR is freed when its owner goes; a null BSTR is the empty string.
#pragma once

#include <Textura_LightString.h>
#include <Textura_String.h>

#include <platform/bstr.h>

namespace vosk {

// The length of a BSTR in characters; 0 for a null BSTR.
inline int ComStrLen(BSTR text) noexcept
{
    return static_cast<int>(SysStringLen(text));
}

class ComString
{
public:
    ComString() noexcept = default;
    // A BSTR copy of `length` characters, embedded zeros included. Out of memory raises.
    ComString(const char16_t* text, int length);
    explicit ComString(const Textura::LightStringT<char16_t>& text) : ComString(text.c_str(), text.Length())
    {}
    ComString(const ComString& other);
    ComString(ComString&& other) noexcept : m_bstr(other.Detach()) {}
    ComString& operator=(ComString other) noexcept
    {
        Swap(other);
        return *this;
    }
    ~ComString() { SysFreeString(m_bstr); }

    BSTR Get() const noexcept { return m_bstr; }
    operator BSTR() const noexcept { return m_bstr; }
    // The BSTR's address for an out-parameter; the string must be empty (a BSTR
    // written there is owned from then on).
    BSTR* GetAddress();

    int Length() const noexcept { return ComStrLen(m_bstr); }
    bool IsEmpty() const noexcept { return Length() == 0; }

    // Frees the BSTR; the string is null afterwards.
    void Empty() noexcept;
    // Takes over `text`, freeing the former BSTR.
    void Attach(BSTR text) noexcept;
    // Hands the BSTR over to the caller.
    BSTR Detach() noexcept;
    void Swap(ComString& other) noexcept;

    // The characters, embedded zeros kept; narrow text in the ANSI code page.
    Textura::StringT<char16_t> ToStringW() const { return Textura::StringT<char16_t>(m_bstr, Length()); }
    Textura::StringT<char> ToStringA() const { return Textura::StringT<char>(m_bstr, Length()); }

private:
    BSTR m_bstr = nullptr;
};

} // namespace vosk
