/*
 * Holds one index definition: its labels, word lists and source indexes, and the tree of its
 * sections and groups. Additions go into the tree, whose callbacks in IndexSectionTree fill the
 * lists m_AllSections, m_AllGroups, m_RootSections and m_RootGroups; the look-ups here read those
 * lists and do not walk the tree. Membership in a definition set is kept on both sides, and
 * SetDefinitionSet changes both. One routine writes the XML for files and for the checksum, so
 * what it writes and in what order decides the checksum as well.
 */
#include <KelmarDef_IndexDef.h>

#include "KelmarDef_DefinitionSetImpl.h"
#include "support/KelmarDef_Ordinal.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <KelmarDef_DefinitionSet.h>

#include <Faulter_Errors.h>
#include <Holdwell_RefObject.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Textura_Compare.h>
#include <markwell_xmlwritestream.h>

#include <algorithm>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "source\\kelmardef_indexdef";

using String = IndexDef::String;
using LightString = IndexDef::LightString;

// The line comes in as an argument because __LINE__ written in here would name this function and
// not the failed check. The text is reported as given and need not match the tested expression.
void Require(bool condition, const char* text, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(text, kFile, line);
}

// The handles are copied before the iterator is made, so adding or removing items during a walk
// does not disturb it; the walk also won't show those changes. V only has to convert to T.
template <class T, class V>
vosk::IteratorT_<T> Items(const std::vector<V>& items)
{
    return Private::Snapshot(std::vector<T>(items.begin(), items.end()));
}

// The parameter is taken by value: the copy is sorted, and the caller's list keeps its order of
// insertion.
std::vector<String> SortedTexts(std::vector<String> texts)
{
    std::stable_sort(texts.begin(), texts.end(), [](const String& a, const String& b) {
        return Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length()) < 0;
    });
    return texts;
}

// One element holding one empty element per text, each with the text as `attribute`.
void WriteTexts(Markwell::XMLWriteStream& stream, const char16_t* outer, const char16_t* inner,
                const char16_t* attribute, const std::vector<String>& texts)
{
    // An empty list leaves no trace, not even the outer element. An empty outer element would
    // change the checksum of a definition without such texts.
    if (texts.empty())
        return;
    stream.BeginWriteElement(outer, false);
    for (const String& text : texts) {
        stream.BeginWriteElement(inner, false);
        stream.WriteAttribute(attribute, text);
        stream.EndWriteElement(inner);
    }
    stream.EndWriteElement(outer);
}

} // namespace

// The keys tell whether a text is new, the items keep the order of first insertion. Adding "a",
// "b", "a" leaves the items "a", "b". Both must change together, since Remove relies on each key
// having exactly one item.
void IndexDef::TextSet::Add(const String& text)
{
    if (keys.insert(Textura::ToStdString(text)).second)
        items.push_back(text);
}

void IndexDef::TextSet::Remove(const LightString& text)
{
    // An unknown text ends here. Past this point the item is known to exist, which matters because
    // erasing the end iterator is undefined.
    if (keys.erase(Textura::ToStdString(text)) == 0)
        return;
    items.erase(std::find_if(items.begin(), items.end(),
                             [&](const String& item) { return Private::OrdinalCompare(item, text) == 0; }));
}

// The tree is handed its owner here; through that pointer its callbacks reach the look-up lists of
// this object.
IndexDef::IndexDef(bool threadSafe) : Loomer::MTRefObject(threadSafe), m_Tree(this) {}

IndexDef::~IndexDef() = default;

IndexDefPtr IndexDef::Create(bool threadSafe)
{
    return IndexDefPtr(new Holdwell::AutoObjectBase<IndexDef>(threadSafe));
}

// Makes a further counted handle from the bare pointer, for callers that pass the object on or
// must keep it alive.
IndexDefPtr IndexDef::Self()
{
    IndexDefPtr self;
    self.Attach(this, true);
    return self;
}

// ---- the tree ----------------------------------------------------------------------------------

void IndexDef::Add(Holdwell::AutoPtr<IndexSectionGroup> group)
{
    Require(!group.IsNull(), "!pGroup.IsEmpty()", __LINE__);
    // Nothing is put into the look-up lists here: the tree's Added and RootAdded callbacks do
    // that. The same holds for the overloads below.
    m_Tree.AddNode(IndexSectionNodePtr(group));
}

// This definition is not consulted: the child goes wherever the parent group is. It gets into the
// look-ups of this definition only through a parent that stands in this definition's tree.
void IndexDef::Add(Holdwell::AutoPtr<IndexSectionGroup> parentGroup,
                   Holdwell::AutoPtr<IndexSectionGroup> group)
{
    Require(!parentGroup.IsNull(), "!pParentGroup.IsEmpty()", __LINE__);
    Require(!group.IsNull(), "!pGroup.IsEmpty()", __LINE__);
    parentGroup->AddChild(IndexSectionNodePtr(group));
}

void IndexDef::Add(IndexSectionPtr section)
{
    Require(!section.IsNull(), "!pIndexSection.IsEmpty()", __LINE__);
    m_Tree.AddNode(IndexSectionNodePtr(section));
}

void IndexDef::Add(Holdwell::AutoPtr<IndexSectionGroup> parentGroup, IndexSectionPtr section)
{
    Require(!parentGroup.IsNull(), "!pParentGroup.IsEmpty()", __LINE__);
    Require(!section.IsNull(), "!pIndexSection.IsEmpty()", __LINE__);
    parentGroup->AddChild(IndexSectionNodePtr(section));
}

void IndexDef::RemoveRootIndexSection(IndexSectionPtr section)
{
    if (section.IsNull())
        return;
    // The section is looked up by its ID among the roots. A different object with the same ID
    // therefore removes the root that has it, and a section that stands under a parent is not
    // found here and stays.
    const String id = section->GetID();
    if (IndexSection* root = m_RootSections.Find(id)) {
        const IndexSectionPtr held = root->Self(); // the tree's reference goes
        held->Detach();
    }
}

// ---- look-ups ----------------------------------------------------------------------------------

bool IndexDef::Find(const String& id, IndexSectionPtr& section)
{
    IndexSection* found = m_AllSections.Find(id);
    // A miss clears the caller's handle, so no earlier result survives in it.
    section = found ? found->Self() : IndexSectionPtr();
    return found != nullptr;
}

bool IndexDef::Find(const String& id, IndexSectionPtrC& section) const
{
    IndexSection* found = m_AllSections.Find(id);
    section = found ? IndexSectionPtrC(found->Self()) : IndexSectionPtrC();
    return found != nullptr;
}

bool IndexDef::Contains(const String& id) const
{
    return m_AllSections.Find(id) != nullptr;
}

bool IndexDef::Contains(IndexSectionPtrC section) const
{
    // Equality of ID decides, not identity: another section object with the same ID also counts as
    // contained.
    return !section.IsNull() && m_AllSections.Find(section->GetID()) != nullptr;
}

bool IndexDef::Contains(Holdwell::AutoPtrC<IndexSectionGroup> group) const
{
    return !group.IsNull() && m_AllGroups.Find(group->GetID()) != nullptr;
}

bool IndexDef::FindReversedTo(const String& id, IndexSectionPtr& section)
{
    section = IndexSectionPtr();
    // Walks all sections, nested ones included, and stops at the first match in list order. An
    // empty id matches the first section whose reversed ID is empty, so callers should pass a real
    // ID.
    for (const IndexSectionPtr& candidate : m_AllSections.Nodes()) {
        if (Private::OrdinalCompare(candidate->GetReversedSectionID(), id) == 0) {
            section = candidate;
            return true;
        }
    }
    return false;
}

bool IndexDef::FindReversedTo(const String& id, IndexSectionPtrC& section) const
{
    IndexSectionPtr found;
    // The cast only gives access to the search above, which changes nothing in the definition. The
    // result then goes out as a handle to const.
    const bool result = const_cast<IndexDef*>(this)->FindReversedTo(id, found);
    section = found;
    return result;
}

bool IndexDef::FindIndexSectionsByLabel(const LightString& label, unsigned long language,
                                        vosk::ArrayT<String>& ids) const
{
    // Earlier contents of the array go first, so the returned flag speaks of this search alone.
    ids.RemoveAll();
    for (const IndexSectionPtr& section : m_AllSections.Nodes()) {
        // Labels are compared by the rules of the language, not code unit by code unit. A section
        // without a label in that language compares as an empty text, so an empty label finds
        // exactly such sections among others that compare equal to it.
        if (section->CompareDisplayLabel(label, language) == 0)
            ids.Add(section->GetID());
    }
    return ids.Count() > 0;
}

vosk::IteratorT_<IndexSectionPtr> IndexDef::GetIndexSectionsIterator() const
{
    return Items<IndexSectionPtr>(m_AllSections.Nodes());
}

vosk::IteratorT_<IndexSectionPtr> IndexDef::GetRootIndexSectionsIterator() const
{
    return Items<IndexSectionPtr>(m_RootSections.Nodes());
}

vosk::IteratorT_<IndexSectionGroupPtr> IndexDef::GetRootIndexSectionGroupsIterator() const
{
    return Items<IndexSectionGroupPtr>(m_RootGroups.Nodes());
}

// ---- attributes --------------------------------------------------------------------------------

String IndexDef::GetDisplayLabel(unsigned long language) const
{
    const auto it = m_Labels.find(language);
    // A missing label reads as an empty text. SetDisplayLabel stores no empty label, so an empty
    // result means that none is set.
    return it == m_Labels.end() ? String() : it->second;
}

String IndexDef::GetDisplayLabel() const
{
    const Holdwell::CoPtrC<IDefinitionSet> set = GetDefinitionSet();
    // The language comes from the set, so a definition outside any set can't answer and throws;
    // the overload with a language works without one.
    Require(!set.IsNull(), "!pDefinitionSet.IsEmpty()", __LINE__);
    return GetDisplayLabel(set->GetLanguage());
}

void IndexDef::SetDisplayLabel(unsigned long language, const String& label)
{
    // Setting an empty label removes the entry. WriteXML_ writes an element for each entry, so a
    // kept empty one would show up in the file and in the checksum.
    if (label.IsEmpty())
        m_Labels.erase(language);
    else
        m_Labels[language] = label;
}

vosk::IteratorT_<vosk::PairT<unsigned long, String>> IndexDef::GetDisplayLabelsIterator() const
{
    std::vector<vosk::PairT<unsigned long, String>> items;
    for (const auto& [language, label] : m_Labels)
        items.push_back(vosk::PairT<unsigned long, String>(language, label));
    return Private::Snapshot(std::move(items));
}

void IndexDef::AddSourceIndex(const String& id)
{
    m_SourceIndexes.Add(id);
}

void IndexDef::RemoveSourceIndex(const LightString& id)
{
    m_SourceIndexes.Remove(id);
}

void IndexDef::GetSourceIndexes(vosk::ArrayT<String>& ids) const
{
    // The array form replaces what the array held, while the inserter form below only adds to its
    // target. Both give the order of insertion, not the sorted order of the XML.
    ids.RemoveAll();
    for (const String& id : m_SourceIndexes.items)
        ids.Add(id);
}

void IndexDef::GetSourceIndexes(vosk::InserterT<const String&>& inserter) const
{
    for (const String& id : m_SourceIndexes.items)
        inserter.Add(id);
}

void IndexDef::AddPositiveWord(const String& word)
{
    m_PositiveWords.Add(word);
}

void IndexDef::RemovePositiveWord(const LightString& word)
{
    m_PositiveWords.Remove(word);
}

void IndexDef::GetPositiveWords(vosk::ArrayT<String>& words) const
{
    words.RemoveAll();
    for (const String& word : m_PositiveWords.items)
        words.Add(word);
}

void IndexDef::GetPositiveWords(vosk::InserterT<const String&>& inserter) const
{
    for (const String& word : m_PositiveWords.items)
        inserter.Add(word);
}

void IndexDef::AddEasySearchSectionID(const String& id)
{
    // Unlike the source indexes and positive words, this list keeps duplicates and its order, and
    // is written just so.
    m_EasySearchSectionIDs.push_back(id);
}

vosk::IteratorT_<String> IndexDef::GetEasySearchSectionIDsIterator() const
{
    return Items<String>(m_EasySearchSectionIDs);
}

// ---- the set -----------------------------------------------------------------------------------

Holdwell::CoPtr<IDefinitionSet> IndexDef::GetDefinitionSet()
{
    return Holdwell::CoPtr<IDefinitionSet>(m_pDefinitionSet.Get(), true);
}

Holdwell::CoPtrC<IDefinitionSet> IndexDef::GetDefinitionSet() const
{
    return Holdwell::CoPtrC<IDefinitionSet>(m_pDefinitionSet.Get(), true);
}

void IndexDef::SetDefinitionSet(IDefinitionSet* set)
{
    // Setting the same set again does nothing; otherwise the definition would leave the set and
    // enter it anew, and report a change.
    if (m_pDefinitionSet.Get() == set)
        return;
    // The former set is told while m_pDefinitionSet still names it. The new one is stored before
    // InsertIndexDef_ runs, so the set receives a definition that already points to it.
    if (IDefinitionSet* former = m_pDefinitionSet.Get())
        DefinitionSetImpl::From(former)->RemoveIndexDef_(this);
    m_pDefinitionSet = set;
    if (set)
        DefinitionSetImpl::From(set)->InsertIndexDef_(Self());
    // Reported once both sides agree, and also when the definition has only left a set.
    Changed();
}

// Clears the back pointer without calling RemoveIndexDef_ and without reporting a change. The test
// keeps a call from one set from cutting the link to another that the definition has joined since.
void IndexDef::ForgetDefinitionSet_(const IDefinitionSet* set)
{
    if (m_pDefinitionSet.Get() == set)
        m_pDefinitionSet = nullptr;
}

// ---- writing -----------------------------------------------------------------------------------

int IndexDef::GetCheckSum() const
{
    const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create(5120);
    {
        // The inner block ends the XML writer's life before the text is read, so nothing it might
        // still hold back can be missing from the hash.
        Markwell::XMLWriteStream xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory), false);
        xml.SetIgnoreIndents(true);
        // Sorted output makes the checksum independent of the order in which root nodes and group
        // members were added. The children of a section and the easy search sections stay in their
        // own order, so moving those does change it.
        WriteXML_(xml, true, true);
    }
    return memory->GetString().GetHashValue();
}

void IndexDef::WriteXML(Markwell::XMLWriteStream& stream, bool sorted) const
{
    WriteXML_(stream, sorted, false);
}

// "kx:IndexDef": ID (always), Type (not Kelmar: "Archive", "CrossArchive"),
// MinTermLength and MaxTermLength (above 0), HierarchicalDescriptorDelimiter; then
// kx:SourceIndexes (ascending), the labels (ascending language), kx:EasySearchSections
// (list order), kx:IndexSections, kx:PositiveWords (ascending). The checksum is taken
// over this text: a change to its form changes every stored index's checksum.
void IndexDef::WriteXML_(Markwell::XMLWriteStream& stream, bool sorted, bool checksumText) const
{
    stream.BeginWriteElement(u"kx:IndexDef", false);
    stream.WriteAttribute(u"ID", m_ID);
    if (m_Type == itArchive)
        stream.WriteAttribute(u"Type", u"Archive");
    else if (m_Type == itCrossArchive)
        stream.WriteAttribute(u"Type", u"CrossArchive");
    // Zero means no limit here and is left out. Sections differ: their unset value is negative,
    // and a zero there is written.
    if (m_MinTermLength > 0)
        stream.WriteAttribute(u"MinTermLength", m_MinTermLength);
    if (m_MaxTermLength > 0)
        stream.WriteAttribute(u"MaxTermLength", m_MaxTermLength);
    stream.WriteAttributeIfNotEmpty(u"HierarchicalDescriptorDelimiter", m_HierarchicalDelimiter);
    // Sorted whatever the sorted flag says, so the order in which source indexes were added never
    // shows in the output; the positive words below are handled alike.
    WriteTexts(stream, u"kx:SourceIndexes", u"kx:SourceIndex", u"ID", SortedTexts(m_SourceIndexes.items));
    for (const auto& [language, label] : m_Labels) {
        stream.BeginWriteElement(u"kx:DisplayLabel", false);
        stream.WriteAttributeHex(u"Language", static_cast<int>(language));
        stream.WriteAttribute(u"Value", label);
        stream.EndWriteElement(u"kx:DisplayLabel");
    }
    // The inner elements are named like real sections but carry only an ID, as references. Their
    // order is kept, so it also enters the checksum.
    WriteTexts(stream, u"kx:EasySearchSections", u"kx:IndexSection", u"ID", m_EasySearchSectionIDs);
    m_Tree.WriteXML(stream, sorted, checksumText);
    WriteTexts(stream, u"kx:PositiveWords", u"kx:PositiveWord", u"Value", SortedTexts(m_PositiveWords.items));
    stream.EndWriteElement(u"kx:IndexDef");
}

} // namespace KelmarDef
