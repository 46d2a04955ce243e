// What the import and export dialog needs beside its form: the sizes and filter
// patterns it shows, and the string objects of its tree's nodes.
#pragma once

#include <Holdwell_ComObj.h>
#include <Textura_String.h>
#include <vosk_Hash.h>

namespace Folderpost {

using String = Textura::StringT<char16_t>;

// A decimal byte count read from the start of `text` as a 32-bit number, in
// thousands with a unit: "1 234 KB", "1 500 MB" (a blank before every group of three
// digits; below 1000 bytes, but not 0, is "1 KB"). A text that begins with no number
// comes back unchanged.
String FormatFileSize(const String& text);

// The part after the last "*" or "." ("*.xml" → "xml", "*.*" → ""); a pattern with
// neither stays as it is.
String NormalizeFilterPattern(const String& pattern);

namespace Private {

// A tree node's object that is a text: the collections root (its caption) and the
// error node ("stub"). Equal to another string object of the same text, compared
// exactly.
class StringWHashObject : public Holdwell::UnknownImplBase, public vosk::IHash
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    static Holdwell::CoPtr<vosk::IHash> Create(const String& text);
    explicit StringWHashObject(const String& text) : m_strText(text) {}

    bool IsEqual(const Holdwell::CoPtr<IUnknown>& other) const override;
    int GetHashValue() const override;
    const String& GetText() const noexcept { return m_strText; }

    // The string object behind `object`, or null.
    static StringWHashObject* From(const Holdwell::CoPtrC<IUnknown>& object);

protected:
    // vosk::IHash and the class's own id answer the object itself.
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    String m_strText;
};

} // namespace Private

} // namespace Folderpost

PLATFORM_DEFINE_UUID(Folderpost::Private::StringWHashObject, 0xCED52C35, 0x5130, 0x4300, 0xA5, 0x6B, 0x2F,
                     0x4B, 0x1F, 0xB0, 0x35, 0x26);
