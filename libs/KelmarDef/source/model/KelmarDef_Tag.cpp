#include "model/KelmarDef_DefinitionSetImpl.h"
#include "support/KelmarDef_Ordinal.h"
#include "support/KelmarDef_SideBlock.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <KelmarDef_Carved.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Tag.h>

#include <Faulter_Errors.h>
#include <markwell_xmlwritestream.h>

#include <algorithm>
#include <typeinfo>

namespace KelmarDef {

using Private::OrdinalCompare;
using Text = Textura::StringT<char16_t>;

const char16_t* FieldTypeXMLText(FieldTypeEnum type)
{
    static const char16_t* const kTexts[] = {u"Text", u"AlphaNumeric", u"Integer", u"Float", u"TimeRange"};
    return type >= 0 && type < 5 ? kTexts[type] : u"";
}

const char16_t* DisplayTypeXMLText(DisplayTypeEnum type)
{
    static const char16_t* const kTexts[] = {u"Undefined", u"ComboBox",  u"Edit",      u"Memo",
                                             u"RichEdit",  u"RichEdit1", u"CheckBox",  u"ImageRef",
                                             u"Reference", u"HyperLink", u"IconClass", u"BText"};
    return type >= 0 && type < 12 ? kTexts[type] : u"";
}

const char16_t* ComboBoxStyleXMLText(ComboBoxStyleEnum style)
{
    static const char16_t* const kTexts[] = {u"Simple", u"DropDown", u"DropDownList"};
    return style >= 0 && style < 3 ? kTexts[style] : u"";
}

void* TagImpl::operator new(std::size_t size)
{
    return Private::NewCarvedObject(size);
}

void TagImpl::operator delete(void* block) noexcept
{
    Private::DeleteCarvedObject(block);
}

TagPtr CreateTag(bool)
{
    // The new tag's count of 1 is the pointer's.
    return TagPtr(static_cast<ITag*>(new Holdwell::UnknownImplT<TagImpl>()));
}

const TagImpl* TagImpl::Of(const ITag* tag)
{
    return tag && typeid(*tag) == typeid(Holdwell::UnknownImplT<TagImpl>) ? static_cast<const TagImpl*>(tag)
                                                                          : nullptr;
}

std::size_t TagImpl::GetFoldedIDHash_() const
{
    std::size_t hash = m_nFoldedIDHash.load(std::memory_order_relaxed);
    if (hash == 0) {
        const FoldedView folded(m_ID);
        hash = TextTableT<FieldDef*>::Hash(folded.View());
        m_nFoldedIDHash.store(hash, std::memory_order_relaxed);
    }
    return hash;
}

void TagImpl::SetID(const Text& id)
{
    if (!m_pFirstHolder) {
        m_ID = id;
        m_nIDHash = m_ID.GetHashValue();
        m_nFoldedIDHash.store(0, std::memory_order_relaxed);
        return;
    }
    const std::vector<FieldDef*> holders = GetHolders_(); // they leave and enter again
    FieldDef::ChangeTagID_(holders, id, [this, &id, &holders] {
        m_ID = id;
        m_nIDHash = m_ID.GetHashValue();
        m_nFoldedIDHash.store(0, std::memory_order_relaxed);
        for (FieldDef* holder : holders)
            holder->m_nTagIDHash = m_nIDHash;
    });
}

void TagImpl::AddHolder_(FieldDef* field) const
{
    if (!m_pFirstHolder) {
        field->m_nHolderIndex = 0;
        m_pFirstHolder = field;
        return;
    }
    // A tag of a set is mostly held a few times over: the second holder makes room for
    // eight at once instead of the vector growing by doubling from one (four blocks to
    // take and free for a tag held six times).
    if (m_Holders.capacity() == 0)
        m_Holders.reserve(8);
    field->m_nHolderIndex = static_cast<unsigned>(m_Holders.size() + 1);
    m_Holders.push_back(field);
}

void TagImpl::RemoveHolder_(FieldDef* field) const
{
    const unsigned index = field->m_nHolderIndex;
    FieldDef** place = index == 0                 ? &m_pFirstHolder
                       : index <= m_Holders.size() ? &m_Holders[index - 1]
                                                   : nullptr;
    if (!place || *place != field)
        return;
    if (m_Holders.empty()) {
        m_pFirstHolder = nullptr;
        return;
    }
    FieldDef* last = m_Holders.back();
    *place = last;
    last->m_nHolderIndex = index;
    m_Holders.pop_back();
}

std::vector<FieldDef*> TagImpl::GetHolders_() const
{
    std::vector<FieldDef*> holders;
    if (!m_pFirstHolder)
        return holders;
    holders.reserve(m_Holders.size() + 1);
    holders.push_back(m_pFirstHolder);
    holders.insert(holders.end(), m_Holders.begin(), m_Holders.end());
    return holders;
}

int TagImpl::CompareID(const Textura::LightStringT<char16_t>& id) const
{
    return OrdinalCompare(m_ID, id);
}

int TagImpl::CompareID(const Holdwell::CoPtrC<vosk::IObjectWithID>& other) const
{
    return CompareID(static_cast<const Textura::LightStringT<char16_t>&>(other->GetID()));
}

int TagImpl::CompareID(const Text& id) const
{
    return OrdinalCompare(m_ID, id);
}

int TagImpl::CompareID(const char16_t* id) const
{
    return OrdinalCompare(m_ID, Textura::LightStringT<char16_t>(id));
}

int TagImpl::CompareID(const Holdwell::CoPtr<ITag>& other) const
{
    return OrdinalCompare(m_ID, other->GetID());
}

int TagImpl::CompareID(const Holdwell::CoPtrC<ITag>& other) const
{
    return OrdinalCompare(m_ID, other->GetID());
}

int TagImpl::CompareIDPrefix(const Text& prefix) const
{
    return OrdinalCompare(m_ID.c_str(), std::min(m_ID.Length(), prefix.Length()), prefix.c_str(),
                          prefix.Length());
}

TagImpl::Side& TagImpl::Side_()
{
    return Private::MadeSide(m_pSide);
}

const TagImpl::Side& TagImpl::SideOrEmpty_() const
{
    return Private::SideOrEmpty(m_pSide);
}

Text TagImpl::GetDisplayHint(unsigned long lcid) const
{
    return SideOrEmpty_().hints.Get(lcid);
}

vosk::IteratorT_<LanguageText> TagImpl::GetDisplayHintsIterator() const
{
    return Private::Snapshot(SideOrEmpty_().hints);
}

Text TagImpl::GetDisplayLabel(unsigned long lcid) const
{
    return m_Labels.Get(lcid);
}

vosk::IteratorT_<LanguageText> TagImpl::GetDisplayLabelsIterator() const
{
    return Private::Snapshot(m_Labels);
}

Holdwell::CoPtr<IListSource> TagImpl::GetListSource(unsigned long lcid)
{
    const auto& sources = SideOrEmpty_().listSources;
    const auto it = sources.find(lcid);
    return it == sources.end() ? Holdwell::CoPtr<IListSource>() : it->second;
}

Holdwell::CoPtrC<IListSource> TagImpl::GetListSource(unsigned long lcid) const
{
    return const_cast<TagImpl*>(this)->GetListSource(lcid);
}

vosk::IteratorT_<LanguageListSource> TagImpl::GetListSourcesIterator() const
{
    std::vector<LanguageListSource> items;
    for (const auto& [lcid, source] : SideOrEmpty_().listSources)
        items.emplace_back(lcid, source);
    return Private::Snapshot(std::move(items));
}

bool TagImpl::IsEditingAllowed(const Holdwell::CoPtrC<IUserInfoProvider>& user) const
{
    if (m_AllowEditing == etAllow)
        return true;
    if (m_AllowEditing != etGroupsAllowedToEdit || user.IsNull())
        return false;
    for (auto groups = user->GetUserGroups(); !groups.AtEnd(); groups.Next()) {
        const Text group = groups.c_At();
        for (const Text& allowed : SideOrEmpty_().groups) {
            if (OrdinalCompare(group, allowed) == 0)
                return true;
        }
    }
    return false;
}

void TagImpl::SetAllowEditing(AllowEditingTypeEnum value)
{
    if (value == m_AllowEditing)
        return;
    m_AllowEditing = value;
    if (m_pSide)
        m_pSide->groups.clear();
}

void TagImpl::SetDisplayHint(unsigned long lcid, const Text& hint)
{
    if (hint.IsEmpty() && !m_pSide)
        return; // removes nothing
    Side_().hints.Set(lcid, hint);
}

void TagImpl::SetDisplayLabel(unsigned long lcid, const Text& label)
{
    m_Labels.Set(lcid, label);
}

void TagImpl::SetDisplayHint(unsigned long lcid, Text&& hint)
{
    if (hint.IsEmpty() && !m_pSide)
        return; // removes nothing
    Side_().hints.Set(lcid, std::move(hint));
}

void TagImpl::SetDisplayLabel(unsigned long lcid, Text&& label)
{
    m_Labels.Set(lcid, std::move(label));
}

void TagImpl::SetGroupsAllowedToEdit(const vosk::IteratorT_<Text>& groups)
{
    m_AllowEditing = etGroupsAllowedToEdit;
    std::vector<Text>& held = Side_().groups;
    held.clear();
    for (vosk::IteratorT_<Text> it(groups); !it.AtEnd(); it.Next())
        held.push_back(it.c_At());
}

void TagImpl::SetListSource(unsigned long lcid, const Holdwell::CoPtr<IListSource>& source)
{
    if (source.IsNull()) {
        if (m_pSide)
            m_pSide->listSources.erase(lcid);
    } else {
        Side_().listSources[lcid] = source;
    }
}

void TagImpl::SetThesaurusName(const Text& name)
{
    if (name.IsEmpty() && !m_pSide)
        return;
    Side_().thesaurusName = name;
}

void TagImpl::SetSize(int size)
{
    if (size < 0)
        Faulter::ThrowAssertException("newVal >= 0", "kelmardef_tagimpl", 410);
    m_nSize = size;
}

void TagImpl::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:Tag", false);
    stream.WriteAttribute(u"ID", m_ID);
    if (m_Type != ttText)
        stream.WriteAttribute(u"Type", FieldTypeXMLText(m_Type));
    if (m_DisplayType != dtMemo && m_nSize > 0)
        stream.WriteAttribute(u"Size", m_nSize);
    if (m_bIgnoreCRLF)
        stream.WriteAttribute(u"IgnoreCRLF", true);
    const Side& side = SideOrEmpty_();
    stream.WriteAttributeIfNotEmpty(u"ThesaurusName", side.thesaurusName);
    if (m_AllowEditing == etForbid) {
        stream.WriteAttribute(u"AllowEditing", false);
    } else if (m_AllowEditing == etGroupsAllowedToEdit) {
        std::vector<Text> sorted = side.groups; // the stored list keeps its order
        std::sort(sorted.begin(), sorted.end(),
                  [](const Text& a, const Text& b) { return OrdinalCompare(a, b) < 0; });
        Text groups(u"GROUPS(");
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if (i > 0)
                groups += u",";
            groups += sorted[i];
        }
        groups += u")";
        stream.WriteAttribute(u"AllowEditing", groups);
    }
    if (m_DisplayType != dtUndefined)
        stream.WriteAttribute(u"DisplayType", DisplayTypeXMLText(m_DisplayType));
    if (m_ComboBoxStyle != stDropDownList)
        stream.WriteAttribute(u"ComboBoxStyle", ComboBoxStyleXMLText(m_ComboBoxStyle));
    for (const auto& [lcid, label] : m_Labels) {
        stream.BeginWriteElement(u"kx:DisplayLabel", false);
        stream.WriteAttributeHex(u"Language", static_cast<int>(lcid));
        stream.WriteAttribute(u"Value", label);
        stream.EndWriteElement(u"kx:DisplayLabel");
    }
    for (const auto& [lcid, hint] : side.hints) {
        stream.BeginWriteElement(u"kx:DisplayHint", false);
        stream.WriteAttributeHex(u"Language", static_cast<int>(lcid));
        stream.WriteAttribute(u"Value", hint);
        stream.EndWriteElement(u"kx:DisplayHint");
    }
    for (const auto& entry : side.listSources)
        entry.second->WriteXML(stream);
    stream.EndWriteElement(u"kx:Tag");
}

HRESULT TagImpl::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<ITag>(iid, this, object) ||
        Holdwell::AnswerInterface<vosk::IObjectWithID>(iid, this, object))
        return S_OK;
    if (IsEqualGUID(iid, uuidT<TagImpl>::uuid())) {
        AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace KelmarDef
