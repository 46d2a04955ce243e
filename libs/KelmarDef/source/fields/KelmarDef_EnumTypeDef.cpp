/*
 * Holds the values of an enumeration with a label and an abbreviation per language, and writes
 * them out as XML. A type finds an item by its number and passes label requests on to it. A
 * number, or a language, without an entry gives an empty string and no error, so callers can ask
 * for any pair. Objects are made through Create, which returns a counted pointer.
 */
#include "support/KelmarDef_Resources.h"

#include <KelmarDef_EnumTypeDef.h>

#include <Holdwell_RefObject.h>
#include <markwell_xmlwritestream.h>

namespace KelmarDef {

EnumItem::EnumItem(int value, bool threadSafe) : Loomer::MTRefObject(threadSafe), m_nValue(value) {}

EnumItemPtr EnumItem::Create(int value, bool threadSafe)
{
    return EnumItemPtr(new Holdwell::AutoObjectBase<EnumItem>(value, threadSafe));
}

Textura::StringT<char16_t> EnumItem::GetDisplayLabel(unsigned long lcid) const
{
    const auto it = m_Labels.find(lcid);
    return it == m_Labels.end() ? Textura::StringT<char16_t>() : it->second.first;
}

Textura::StringT<char16_t> EnumItem::GetAbbreviation(unsigned long lcid) const
{
    const auto it = m_Labels.find(lcid);
    return it == m_Labels.end() ? Textura::StringT<char16_t>() : it->second.second;
}

void EnumItem::SetDisplayLabel(unsigned long lcid, const Textura::LightStringT<char16_t>& label,
                               const Textura::LightStringT<char16_t>& abbreviation)
{
    // An empty label removes the language altogether, and the abbreviation passed with it is
    // dropped too.
    if (label.IsEmpty()) {
        m_Labels.erase(lcid);
        return;
    }
    m_Labels[lcid] = Labels(Textura::StringT<char16_t>(label), Textura::StringT<char16_t>(abbreviation));
}

void EnumItem::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:EnumItem", false);
    stream.WriteAttribute(u"Value", m_nValue);
    for (const auto& [lcid, labels] : m_Labels) {
        stream.BeginWriteElement(u"kx:DisplayLabel", false);
        stream.WriteAttributeHex(u"Language", static_cast<int>(lcid));
        stream.WriteAttribute(u"Value", labels.first);
        stream.WriteAttribute(u"Abbreviation", labels.second);
        stream.EndWriteElement(u"kx:DisplayLabel");
    }
    stream.EndWriteElement(u"kx:EnumItem");
}

EnumTypeDef::EnumTypeDef(const Textura::StringT<char16_t>& id, bool threadSafe)
    : Loomer::MTRefObject(threadSafe), m_ID(id)
{}

EnumTypeDefPtr EnumTypeDef::Create(const Textura::StringT<char16_t>& id, bool threadSafe)
{
    return EnumTypeDefPtr(new Holdwell::AutoObjectBase<EnumTypeDef>(id, threadSafe));
}

// Stores the item under value and replaces one already there. The item's own number is not
// compared with value, yet WriteXML writes the item's number, so the two have to agree.
void EnumTypeDef::SetEnumItem(int value, EnumItemPtrC item)
{
    if (value < 0)
        Private::ThrowResourceError(Private::IDS_ERR_NEGATIVE_ENUM_VALUE, "IDS_ERR_NEGATIVE_ENUM_VALUE",
                                    value, m_ID.SQuote());
    m_Items[value] = item;
}

// Null stands both for a number without an entry and for one whose entry was set to null; WriteXML
// leaves out the latter.
EnumItemPtrC EnumTypeDef::GetEnumItem(int value) const
{
    const auto it = m_Items.find(value);
    return it == m_Items.end() ? EnumItemPtrC() : it->second;
}

Textura::StringT<char16_t> EnumTypeDef::GetDisplayLabel(unsigned long lcid, int value) const
{
    const EnumItemPtrC item = GetEnumItem(value);
    return item.IsNull() ? Textura::StringT<char16_t>() : item->GetDisplayLabel(lcid);
}

Textura::StringT<char16_t> EnumTypeDef::GetAbbreviation(unsigned long lcid, int value) const
{
    const EnumItemPtrC item = GetEnumItem(value);
    return item.IsNull() ? Textura::StringT<char16_t>() : item->GetAbbreviation(lcid);
}

// Finds the item by identity, not by number: an equal item made separately is not removed, and an
// item stored under two numbers loses only the first entry found. An unknown item changes nothing.
void EnumTypeDef::RemoveEnumItemSorted(EnumItemPtrC item, bool)
{
    for (auto it = m_Items.begin(); it != m_Items.end(); ++it) {
        if (it->second.Get() == item.Get()) {
            m_Items.erase(it);
            return;
        }
    }
}

void EnumTypeDef::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:EnumTypeDef", false);
    stream.WriteAttribute(u"ID", m_ID);
    for (const auto& entry : m_Items) {
        if (!entry.second.IsNull())
            entry.second->WriteXML(stream);
    }
    stream.EndWriteElement(u"kx:EnumTypeDef");
}

} // namespace KelmarDef
