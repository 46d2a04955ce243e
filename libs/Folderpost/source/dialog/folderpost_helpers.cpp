/*
 * Turns byte counts and file filter patterns into the short forms the import and export dialog
 * works with, and implements the text object that stands in tree nodes without a collection. Such
 * an object is handed out as vosk::IHash; From gets the class back through QueryInterface with the
 * class's own id, and IsEqual uses the same way to recognise another text.
 */
#include "dialog/folderpost_helpers.h"

#include <Textura_NumberText.h>

#include <cstdint>

namespace Folderpost {

String FormatFileSize(const String& text)
{
    Textura::StringIteratorT<char16_t> it(text.c_str(), text.Length());
    std::int32_t n = 0;
    if (!it._GetInt(n, 10))
        return text;
    int unit = 0;
    if (n != 0) {
        n /= 1000;
        if (n == 0)
            n = 1;
        // From a 32-bit value at most one step happens.
        for (int i = 0; i < 5 && n > 1000000; ++i) {
            // 1 500 000 000 bytes are 1 500 000 after the first division, over the limit, and
            // become 1 500 with unit M; 999 999 999 bytes stay at 999 999 with unit K.
            n /= 1000;
            ++unit;
        }
    }
    String digits;
    digits.FromInt(static_cast<int>(n));
    String grouped;
    // A blank before every group of three counted from the right; a sign is no digit.
    const int first = digits.Length() > 0 && digits[0] == u'-' ? 1 : 0;
    for (int i = 0; i < digits.Length(); ++i) {
        const int left = digits.Length() - i;
        // For "-123456" no blank follows the sign, as i > first fails at i = 1; at i = 4 three
        // digits are left, which gives "-123 456".
        if (i > first && left % 3 == 0)
            grouped += u' ';
        grouped += digits[i];
    }
    static constexpr char16_t kUnits[] = {u'K', u'M', u'G'};
    grouped += u' ';
    grouped += kUnits[unit < 3 ? unit : 2];
    grouped += u'B';
    return grouped;
}

String NormalizeFilterPattern(const String& pattern)
{
    // Searched from the right, so "*.tar.gz" gives "gz".
    for (int i = pattern.Length() - 1; i >= 0; --i)
        if (pattern[i] == u'*' || pattern[i] == u'.')
            return pattern.Right(pattern.Length() - i - 1);
    return pattern;
}

namespace Private {

Holdwell::CoPtr<vosk::IHash> StringWHashObject::Create(const String& text)
{
    return Holdwell::CoPtr<vosk::IHash>(new Holdwell::UnknownImplT<StringWHashObject>(text));
}

StringWHashObject* StringWHashObject::From(const Holdwell::CoPtrC<IUnknown>& object)
{
    if (object.IsNull())
        return nullptr;
    void* found = nullptr;
    if (const_cast<IUnknown*>(object.operator->())
            ->QueryInterface(uuidT<StringWHashObject>::uuid(), &found) != S_OK)
        return nullptr;
    // Back along the path QueryInterface_ took: it answered an IHash pointer, and with two bases a
    // cast straight from void* to the class could give a wrong address.
    auto* self = static_cast<StringWHashObject*>(static_cast<vosk::IHash*>(found));
    self->Release(); // the caller's reference keeps it
    return self;
}

bool StringWHashObject::IsEqual(const Holdwell::CoPtr<IUnknown>& other) const
{
    // Exact: unit for unit, no linguistic compare.
    const StringWHashObject* that = From(Holdwell::CoPtrC<IUnknown>(other));
    if (!that || that->m_strText.Length() != m_strText.Length())
        return false;
    for (int i = 0; i < m_strText.Length(); ++i)
        if (that->m_strText[i] != m_strText[i])
            return false;
    return true;
}

int StringWHashObject::GetHashValue() const
{
    return m_strText.GetHashValue();
}

HRESULT StringWHashObject::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<vosk::IHash>(iid, this, object))
        return S_OK;
    if (IsEqualGUID(iid, uuidT<StringWHashObject>::uuid())) {
        // The object itself, as its IHash face (which From turns back).
        Holdwell::AnswerInterface<vosk::IHash>(uuidT<vosk::IHash>::uuid(), this, object);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace Private

} // namespace Folderpost
