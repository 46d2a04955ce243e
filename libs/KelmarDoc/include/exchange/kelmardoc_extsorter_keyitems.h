// The typed items of a document sort key: one per sort field, of the class its
// field type asks for (text, alphanumeric, integer, float; a time range gives
// none). An item compares only with an item of its own type and writes itself into
// the key's text header as "{ <type name>:<value> }".
//
//   class                     value                      GetByteSize      header value
//   DocSortKeyItem_String     text (white space runs     2 x characters   the text, escaped
//                             collapsed on construction)
//   DocSortKeyItem_AlphaNum   text and its binary key    key bytes + 4    the text, escaped
//   DocSortKeyItem_Int        int, or no value           4                decimal, or nothing
//   DocSortKeyItem_Float      double, or no value        8                six decimals (more where
//                                                                         six do not give the value
//                                                                         back), or nothing
//
// Escaping, character by character: "%" is "%25", "," is "%2C", "{" is "%7B" and "}"
// is "%7D"; so the header reader finds the braces and commas of the form itself, and
// every value, "%2C" in it included, reads back as written.
//
// An integer or float item without value is what an empty text (a sort field left
// empty or missing) gives: it sorts before every number and equal to another
// without value.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <KelmarDef_Enums.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <vosk_BinaryKeys.h>

#include <platform/com.h>

namespace KelmarDoc {

// A value with a text form. The locale id matters only where a class says so.
struct IStringableLCID : public IUnknown
{
    virtual Textura::StringT<char16_t> ToString(unsigned long lcid) const = 0;
    virtual void FromString(const Textura::StringT<char16_t>& text, unsigned long lcid) = 0;

protected:
    ~IStringableLCID() = default;
};

struct ISortObjectItem : public IUnknown
{
    // Negative, 0 or positive; 1 against an empty pointer. Both items must be of one
    // type ("GetType() == p->GetType()").
    virtual int Compare(const Holdwell::CoPtrC<ISortObjectItem>& other) const = 0;
    virtual KelmarDef::FieldTypeEnum GetType() const = 0;
    // An estimate of the memory the value takes.
    virtual int GetByteSize() const = 0;
    // Appends the item's header form.
    virtual void WriteHeader(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                             unsigned long lcid) const = 0;

protected:
    ~ISortObjectItem() = default;
};

using SortObjectItemPtr = Holdwell::CoPtr<ISortObjectItem>;
using SortObjectItemPtrC = Holdwell::CoPtrC<ISortObjectItem>;

// The frame the four classes share: the two interfaces on one count, the answer to
// the class's own id and the checks before a comparison.
class DocSortKeyItemBase : public Holdwell::UnknownImplBase, public IStringableLCID, public ISortObjectItem
{
public:
    using String = Textura::StringT<char16_t>;
    // One count under the three IUnknown bases.
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void WriteHeader(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                     unsigned long lcid) const override;
    // Appends the units WriteHeader hands its stream, in one text: what a text
    // stream writes of them as long as they hold no line feed.
    void AppendHeader(String& header, unsigned long lcid) const;

protected:
    DocSortKeyItemBase() = default;
    ~DocSortKeyItemBase() override = default;

    // Answers the two interfaces; `classId` with `self`.
    HRESULT AnswerItem_(REFIID iid, void** object, REFIID classId, void* self);
    // The other item (not empty) as class T, after the type and cast assertions. The
    // other pointer keeps it alive.
    template <class T>
    const T* Other_(const Holdwell::CoPtrC<ISortObjectItem>& other) const
    {
        const T* cast = dynamic_cast<const T*>(other.Get());
        CheckOther_(other, cast);
        return cast;
    }
    void CheckOther_(const Holdwell::CoPtrC<ISortObjectItem>& other, const void* cast) const;
    // The value part of the header form, escaped where it is text.
    virtual String HeaderValue_(unsigned long lcid) const;
};

class DocSortKeyItem_String : public DocSortKeyItemBase
{
public:
    // White space runs of the text become single blanks; nothing is trimmed.
    static SortObjectItemPtr Create(const String& text, unsigned long lcid);

    String ToString(unsigned long lcid) const override;
    // Stores the text unchanged.
    void FromString(const String& text, unsigned long lcid) override;
    // The user locale's string order, case ignored; an empty text first.
    int Compare(const Holdwell::CoPtrC<ISortObjectItem>& other) const override;
    // Compare against an item of this class.
    int CompareSame(const DocSortKeyItem_String& other) const;
    KelmarDef::FieldTypeEnum GetType() const override { return KelmarDef::ttText; }
    int GetByteSize() const override { return 2 * m_Text.Length(); }

protected:
    DocSortKeyItem_String(const String& text, unsigned long lcid);
    HRESULT QueryInterface_(REFIID iid, void** object) override;
    String HeaderValue_(unsigned long lcid) const override;

private:
    // m_Folded follows every change of m_Text.
    void SetText_(const String& text);

    String m_Text;
    // The text case-folded once, so that a compare hands the collator texts that need
    // no folding: StrCompareIC folds both texts on every call, which a key meets
    // once for every key it passes in the buffer and the merge. It shares m_Text's
    // storage where folding changes nothing.
    String m_Folded;
    unsigned long m_nLCID;
};

class DocSortKeyItem_AlphaNum : public DocSortKeyItemBase
{
public:
    // Empty text, empty key; FromString fills both.
    static SortObjectItemPtr Create();

    String ToString(unsigned long lcid) const override;
    // Stores the text and makes its key in the locale `lcid`: runs of digits order by
    // their value, the rest by the locale's string order.
    void FromString(const String& text, unsigned long lcid) override;
    int Compare(const Holdwell::CoPtrC<ISortObjectItem>& other) const override;
    // Compare against an item of this class.
    int CompareSame(const DocSortKeyItem_AlphaNum& other) const;
    KelmarDef::FieldTypeEnum GetType() const override { return KelmarDef::ttAlphaNum; }
    int GetByteSize() const override { return m_BinaryKey.Length() + 4; }
    const vosk::BinaryKey& GetBinaryKey() const { return m_BinaryKey; }

protected:
    DocSortKeyItem_AlphaNum() = default;
    HRESULT QueryInterface_(REFIID iid, void** object) override;
    String HeaderValue_(unsigned long lcid) const override;

private:
    String m_Text;
    vosk::BinaryKey m_BinaryKey;
};

class DocSortKeyItem_Int : public DocSortKeyItemBase
{
public:
    static SortObjectItemPtr Create(int value);

    // Decimal; empty without value.
    String ToString(unsigned long lcid) const override;
    // The decimal number at the start (after white space, with an optional "-");
    // what follows is ignored. An empty or blank text leaves the item without value;
    // any other text without a number raises "Couldn't convert from string '<text>'".
    void FromString(const String& text, unsigned long lcid) override;
    int Compare(const Holdwell::CoPtrC<ISortObjectItem>& other) const override;
    // Compare against an item of this class.
    int CompareSame(const DocSortKeyItem_Int& other) const;
    KelmarDef::FieldTypeEnum GetType() const override { return KelmarDef::ttInteger; }
    int GetByteSize() const override { return 4; }
    bool HasValue() const { return m_bHasValue; }
    int GetValue() const { return m_nValue; }

protected:
    explicit DocSortKeyItem_Int(int value) : m_nValue(value) {}
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    int m_nValue;
    bool m_bHasValue = true;
};

class DocSortKeyItem_Float : public DocSortKeyItemBase
{
public:
    static SortObjectItemPtr Create(double value);

    // Six decimals; empty without value.
    String ToString(unsigned long lcid) const override;
    // A decimal number with "." before its decimals at the start (no exponent, no
    // leading "."), rounded to the nearest double; otherwise as the integer item.
    void FromString(const String& text, unsigned long lcid) override;
    // Values closer than 0.00001 are equal.
    int Compare(const Holdwell::CoPtrC<ISortObjectItem>& other) const override;
    // Compare against an item of this class.
    int CompareSame(const DocSortKeyItem_Float& other) const;
    KelmarDef::FieldTypeEnum GetType() const override { return KelmarDef::ttFloat; }
    int GetByteSize() const override { return 8; }
    bool HasValue() const { return m_bHasValue; }
    double GetValue() const { return m_dValue; }

protected:
    explicit DocSortKeyItem_Float(double value) : m_dValue(value) {}
    HRESULT QueryInterface_(REFIID iid, void** object) override;
    String HeaderValue_(unsigned long lcid) const override;

private:
    double m_dValue;
    bool m_bHasValue = true;
};

// item.Compare(other); for two items of one of the four classes exactly, without
// a counted handle for the other or a cast: a key compares its items pairwise for
// every key it passes in the sorter's buffer and merge.
int CompareSortKeyItems(const ISortObjectItem& item, const SortObjectItemPtr& other);

// "%" "," "{" "}" as "%25" "%2C" "%7B" "%7D", and back; any other "%" stays.
Textura::StringT<char16_t> EscapeSortKeyText(const Textura::StringT<char16_t>& text);
Textura::StringT<char16_t> UnescapeSortKeyText(const Textura::StringT<char16_t>& text);

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IStringableLCID, 0x73CA7199, 0xE496, 0x43A2, 0x9B, 0x97, 0xDE, 0xFD, 0x7C,
                     0x71, 0xE9, 0xA3);
PLATFORM_DEFINE_UUID(KelmarDoc::ISortObjectItem, 0x895336FA, 0x090E, 0x4221, 0xA5, 0xC1, 0xAF, 0xBA, 0xCD,
                     0xA4, 0x25, 0x3B);
PLATFORM_DEFINE_UUID(KelmarDoc::DocSortKeyItem_String, 0x80BA7E29, 0xA540, 0x4C7C, 0x83, 0xA9, 0xAB, 0xEB,
                     0xBB, 0xF2, 0xC1, 0xE2);
PLATFORM_DEFINE_UUID(KelmarDoc::DocSortKeyItem_AlphaNum, 0xE503D045, 0x6093, 0x4004, 0x8D, 0x23, 0x9C, 0xFA,
                     0x8C, 0x56, 0x5B, 0x5B);
PLATFORM_DEFINE_UUID(KelmarDoc::DocSortKeyItem_Int, 0xD9124208, 0x2938, 0x499D, 0xBC, 0x1E, 0xFA, 0xA4, 0x17,
                     0xAD, 0xDB, 0xE9);
PLATFORM_DEFINE_UUID(KelmarDoc::DocSortKeyItem_Float, 0xD860616C, 0x3A7B, 0x4A7F, 0xB1, 0x0E, 0x6F, 0x03,
                     0x5A, 0xC3, 0x5D, 0x97);
