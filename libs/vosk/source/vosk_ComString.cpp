#include "vosk_ComString.h"

#include "vosk_Assert.h"
#include "vosk_ComErrors.h"

namespace vosk {
namespace {

constexpr const char* kComStringFile = "vosk_ComString.cpp";

BSTR AllocOrRaise(const char16_t* text, int length)
{
    BSTR copy = SysAllocStringLen(text, static_cast<UINT>(length < 0 ? 0 : length));
    if (!copy)
        CheckComError(E_OUTOFMEMORY);
    return copy;
}

} // namespace

ComString::ComString(const char16_t* text, int length) : m_bstr(AllocOrRaise(text, length)) {}

ComString::ComString(const ComString& other)
{
    if (other.m_bstr) {
        // Byte length, so that an odd byte of a BSTR made from bytes survives the copy.
        m_bstr = SysAllocStringByteLen(reinterpret_cast<const char*>(other.m_bstr),
                                       SysStringByteLen(other.m_bstr));
        if (!m_bstr)
            CheckComError(E_OUTOFMEMORY);
    }
}

BSTR* ComString::GetAddress()
{
    VOSK_ASSERT(m_bstr == nullptr, "m_bstr == 0", kComStringFile, __LINE__);
    return &m_bstr;
}

void ComString::Empty() noexcept
{
    SysFreeString(m_bstr);
    m_bstr = nullptr;
}

void ComString::Attach(BSTR text) noexcept
{
    if (text != m_bstr)
        SysFreeString(m_bstr);
    m_bstr = text;
}

BSTR ComString::Detach() noexcept
{
    BSTR text = m_bstr;
    m_bstr = nullptr;
    return text;
}

void ComString::Swap(ComString& other) noexcept
{
    BSTR text = m_bstr;
    m_bstr = other.m_bstr;
    other.m_bstr = text;
}

} // namespace vosk
