// Enumeration types of a definition set: named lists of items, each with a numeric
// value and, per language, a display label and an abbreviation. The back ends show
// document status and lock state through the types "DocumentStatus" and "LockState".
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Loomer_MTRefObject.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <map>
#include <utility>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDef {

class EnumItem;
using EnumItemPtr = Holdwell::AutoPtr<EnumItem>;
using EnumItemPtrC = Holdwell::AutoPtrC<EnumItem>;

// Labels are kept per language exactly: no fall-back to another language, and none
// from abbreviation to label.
class EnumItem : public Loomer::MTRefObject
{
public:
    EnumItem(int value, bool threadSafe);
    static EnumItemPtr Create(int value, bool threadSafe);

    int GetValue() const { return m_nValue; }
    Textura::StringT<char16_t> GetDisplayLabel(unsigned long lcid) const;
    Textura::StringT<char16_t> GetAbbreviation(unsigned long lcid) const;
    // A non-empty label stores label and abbreviation for the language; an empty one
    // removes the language's entry (the abbreviation is then ignored).
    void SetDisplayLabel(unsigned long lcid, const Textura::LightStringT<char16_t>& label,
                         const Textura::LightStringT<char16_t>& abbreviation);

    // "kx:EnumItem" with "Value", and one "kx:DisplayLabel" per language in ascending
    // language order.
    void WriteXML(Markwell::XMLWriteStream& stream) const;

private:
    using Labels = std::pair<Textura::StringT<char16_t>, Textura::StringT<char16_t>>; // label, abbreviation
    std::map<unsigned long, Labels> m_Labels;
    int m_nValue;
};

class EnumTypeDef;
using EnumTypeDefPtr = Holdwell::AutoPtr<EnumTypeDef>;
using EnumTypeDefPtrC = Holdwell::AutoPtrC<EnumTypeDef>;

// Items are kept by value; values without an item (gaps, negative values, values
// beyond the largest) have neither item nor texts.
class EnumTypeDef : public Loomer::MTRefObject
{
public:
    EnumTypeDef(const Textura::StringT<char16_t>& id, bool threadSafe);
    static EnumTypeDefPtr Create(const Textura::StringT<char16_t>& id, bool threadSafe);

    Textura::StringT<char16_t> GetID() const { return m_ID; }

    // Stores the item at `value`, replacing an earlier one; a negative value is
    // refused with an error naming it.
    void SetEnumItem(int value, EnumItemPtrC item);
    // Empty when no item has that value.
    EnumItemPtrC GetEnumItem(int value) const;
    int GetEnumItemCount() const { return static_cast<int>(m_Items.size()); }
    Textura::StringT<char16_t> GetDisplayLabel(unsigned long lcid, int value) const;
    Textura::StringT<char16_t> GetAbbreviation(unsigned long lcid, int value) const;
    // Removes the entry that holds exactly this item; the other items keep their
    // values (the flag, which re-sorted slots by address, has nothing left to do).
    void RemoveEnumItemSorted(EnumItemPtrC item, bool resort);

    // "kx:EnumTypeDef" with "ID" and the items in ascending value order.
    void WriteXML(Markwell::XMLWriteStream& stream) const;

private:
    Textura::StringT<char16_t> m_ID;
    std::map<int, EnumItemPtrC> m_Items;
};

} // namespace KelmarDef
