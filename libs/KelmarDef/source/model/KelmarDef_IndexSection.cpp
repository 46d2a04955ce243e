/*
 * Implements the nodes of an index definition: sections, groups and the tree that holds them. A
 * node reaches its definition and set by going up through the tree, and the tree's callbacks keep
 * the definition's look-up lists in step with it. Sections own the lists of their entries and
 * virtual terms, whose pointers back don't own. Negative term lengths and an empty delimiter mean
 * that the definition's value applies. WriteXML takes two flags down the tree: one for sorting,
 * one that marks text meant for the checksum.
 */
#include <KelmarDef_IndexSection.h>

#include "KelmarDef_DefinitionScripts.h"
#include "support/KelmarDef_Ordinal.h"
#include "support/KelmarDef_SnapshotIterator.h"
#include "support/KelmarDef_TreePlace.h"

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexEntry.h>
#include <KelmarDef_Split.h>
#include <KelmarDef_TermBounds.h>
#include <KelmarDef_VirtualIndexTerm.h>

#include <Faulter_Errors.h>
#include <Holdwell_RefObject.h>
#include <Textura_Compare.h>
#include <markwell_xmlwritestream.h>
#include <vosk_Updatable.h>

#include <platform/com.h>

#include <algorithm>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "source\\kelmardef_indexsection";

using String = Textura::StringT<char16_t>;

// Compares by the sorting rules of the given language, for what users read. IDs are compared
// ordinally instead, so that their identity does not depend on a language.
int CompareLabels(const String& a, const Textura::LightStringT<char16_t>& b, unsigned long language)
{
    return Textura::StrCompareEx(static_cast<Textura::LCID>(language), Textura::SORT_STRINGSORT, a.c_str(),
                                 a.Length(), b.c_str(), b.Length());
}

// In UTF-16 a character above U+FFFF takes two units, a high one followed by a low one: U+1F600 is
// D83D DE00. CutTermToMaximum uses this pair of tests to keep such characters whole.
bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

template <class T, class V>
vosk::IteratorT_<T> Items(const std::vector<V>& items)
{
    return Private::Snapshot(std::vector<T>(items.begin(), items.end()));
}

} // namespace

// ---- nodes -------------------------------------------------------------------------------------

int IndexSectionTreeTraits::HashValue(const IndexSectionNode* p)
{
    // Hash and equality both rest on the ID. A node whose ID changed while it was filed would sit
    // under its old hash and not be found, which is why SetID takes it out first.
    return p->GetIDHashValue();
}

bool IndexSectionTreeTraits::Equal(const IndexSectionNode* a, const IndexSectionNode* b)
{
    return a->CompareID(*b) == 0;
}

void IndexSectionNode::SetID(const Textura::StringT<char16_t>& id)
{
    const Private::TreePlaceT<IndexSectionNode> place(IndexSectionTreeTraits::MakePtr(this));
    // A node held nowhere has no siblings and no place to lose, so the ID is simply stored. The
    // same goes for an ID equal to the present one.
    if (!place.IsHeld() || CompareID(id) == 0) {
        m_ID = id;
        return;
    }
    // Checked before the node leaves its place, so a refusal changes nothing. Only siblings count:
    // this check lets the same ID stand elsewhere in the tree.
    if (place.SiblingMatches([&id](const IndexSectionNode& sibling) { return sibling.CompareID(id) == 0; }))
        Faulter::ThrowException(u"Can't give index section %s the ID %s: a sibling has it already",
                                m_ID.SQuote(), id.SQuote());
    // The order matters: the node leaves under its old ID, is renamed while outside, and comes
    // back under the new one.
    place.Leave();
    m_ID = id;
    place.Return();
}

int IndexSectionNode::CompareID(const Textura::LightStringT<char16_t>& id) const
{
    return Private::OrdinalCompare(m_ID.c_str(), m_ID.Length(), id.c_str(), id.Length());
}

int IndexSectionNode::CompareID(const IndexSectionNode& other) const
{
    return CompareID(Textura::LightStringT<char16_t>(other.m_ID));
}

Holdwell::AutoPtr<IndexDef> IndexSectionNode::GetIndexDef()
{
    // The cast relies on nodes being placed in no other kind of tree. A node in no tree gives a
    // null handle, and so does a tree without an owner.
    IndexSectionTree* tree = static_cast<IndexSectionTree*>(GetTree());
    return tree ? tree->GetIndexDef() : Holdwell::AutoPtr<IndexDef>();
}

Holdwell::AutoPtrC<IndexDef> IndexSectionNode::GetIndexDef() const
{
    return const_cast<IndexSectionNode*>(this)->GetIndexDef();
}

Holdwell::CoPtr<IDefinitionSet> IndexSectionNode::GetDefinitionSet()
{
    // Null passes along the whole way: no tree, no definition or no set all end in a null handle.
    const Holdwell::AutoPtr<IndexDef> indexDef = GetIndexDef();
    return indexDef ? indexDef->GetDefinitionSet() : Holdwell::CoPtr<IDefinitionSet>();
}

Holdwell::CoPtrC<IDefinitionSet> IndexSectionNode::GetDefinitionSet() const
{
    return const_cast<IndexSectionNode*>(this)->GetDefinitionSet();
}

void IndexSectionNode::WriteNodes_(const ChildList& list, bool byID, Markwell::XMLWriteStream& stream,
                                   bool sorted, bool checksumText)
{
    // Plain pointers are enough, as the list holds the nodes meanwhile. Sorting them leaves the
    // tree's own order alone.
    std::vector<const IndexSectionNode*> nodes;
    for (auto it = list.GetFirst(); it.IsValid(); it.Next())
        nodes.push_back(it.cref_At().Get());
    // byID concerns this level only; sorted is handed on, and each node decides what it means for
    // its children.
    if (byID) {
        std::stable_sort(nodes.begin(), nodes.end(),
                         [](const IndexSectionNode* a, const IndexSectionNode* b) {
                             return Textura::StrCompare(a->m_ID.c_str(), a->m_ID.Length(), b->m_ID.c_str(),
                                                        b->m_ID.Length()) < 0;
                         });
    }
    for (const IndexSectionNode* node : nodes)
        node->WriteXML(stream, sorted, checksumText);
}

// ---- sections ----------------------------------------------------------------------------------

IndexSection::IndexSection(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}

IndexSection::~IndexSection()
{
    // The entries point back without owning: those still bound here lose their
    // section, and with it their key in their segment's table.
    std::vector<IndexEntry*> orphans;
    // Done in two passes: first all the entries lose their pointer, then their tables are
    // corrected. No entry still names this section when Refile_ calls into a segment. The list
    // keeps its handles throughout, so the plain pointers in orphans stay valid.
    for (const Holdwell::AutoPtr<IndexEntry>& entry : m_IndexEntries) {
        if (entry->SectionGone_(this))
            orphans.push_back(entry.Get());
    }
    for (IndexEntry* entry : orphans)
        entry->Refile_();
    for (const Holdwell::AutoPtr<VirtualIndexTerm>& term : m_VirtualIndexTerms)
        term->SectionGone_(this);
}

IndexSectionPtr IndexSection::Create(bool threadSafe)
{
    return IndexSectionPtr(new Holdwell::AutoObjectBase<IndexSection>(threadSafe));
}

IndexSectionPtr IndexSection::Self()
{
    IndexSectionPtr self;
    self.Attach(this, true);
    return self;
}

IndexSectionPtrC IndexSection::Self() const
{
    return IndexSectionPtrC(const_cast<IndexSection*>(this)->Self());
}

void IndexSection::Add(Holdwell::AutoPtr<IndexEntry> entry)
{
    // The entry does the work: it leaves its former section, stores the new one and calls
    // AttachIndexEntry_ back. List and pointer thus change together.
    entry->SetIndexSection(this);
}

void IndexSection::Remove(Holdwell::AutoPtr<IndexEntry> entry)
{
    // An entry of another section is left alone, as is a null handle.
    if (entry && entry->GetIndexSection().Get() == this)
        entry->SetIndexSection(nullptr);
}

void IndexSection::AttachIndexEntry_(Holdwell::AutoPtr<IndexEntry> entry)
{
    // Changes the list only. Called by IndexEntry::SetIndexSection, which has already turned away
    // an unchanged section, so no test for duplicates is made here.
    m_IndexEntries.push_back(std::move(entry));
}

void IndexSection::DetachIndexEntry_(const IndexEntry* entry)
{
    const auto it = std::find_if(m_IndexEntries.begin(), m_IndexEntries.end(),
                                 [&](const Holdwell::AutoPtr<IndexEntry>& e) { return e.Get() == entry; });
    // An entry not in the list is no error.
    if (it != m_IndexEntries.end())
        m_IndexEntries.erase(it);
}

vosk::IteratorT_<Holdwell::AutoPtr<IndexEntry>> IndexSection::GetIndexEntriesIterator() const
{
    return Items<Holdwell::AutoPtr<IndexEntry>>(m_IndexEntries);
}

void IndexSection::AttachVirtualIndexTerm_(Holdwell::AutoPtr<VirtualIndexTerm> term)
{
    m_VirtualIndexTerms.push_back(std::move(term));
}

void IndexSection::DetachVirtualIndexTerm_(const VirtualIndexTerm* term)
{
    const auto it =
        std::find_if(m_VirtualIndexTerms.begin(), m_VirtualIndexTerms.end(),
                     [&](const Holdwell::AutoPtr<VirtualIndexTerm>& t) { return t.Get() == term; });
    if (it != m_VirtualIndexTerms.end())
        m_VirtualIndexTerms.erase(it);
}

DelimiterModeEnum IndexSection::GetDelimiterMode() const
{
    const DelimiterRulePtrC rule = GetDelimiterRule();
    // Without a rule the section behaves as if its mode were NoBlank, and GetDelimiters below
    // returns an empty set.
    return rule.IsNull() ? dmNoBlank : rule->GetDelimiterMode();
}

DelimiterSetW IndexSection::GetDelimiters() const
{
    const DelimiterRulePtrC rule = GetDelimiterRule();
    return rule.IsNull() ? DelimiterSetW() : rule->GetDelimiters();
}

String IndexSection::GetDelimitersAsString() const
{
    String out;
    DelimitersToString(GetDelimiters(), out);
    return out;
}

Holdwell::AutoPtrC<IndexDef> IndexSection::IndexDefOrFail() const
{
    // For callers that can't go on without a definition: a section outside a tree throws here,
    // where GetIndexDef would give a null handle.
    const Holdwell::AutoPtrC<IndexDef> indexDef = GetIndexDef();
    if (indexDef.IsNull())
        Faulter::ThrowAssertException("!pIndexDef.IsEmpty()", kFile, __LINE__);
    return indexDef;
}

String IndexSection::GetTermTrimmedToBounds(const String& term) const
{
    const Holdwell::AutoPtrC<IndexDef> indexDef = IndexDefOrFail();
    // Each bound is inherited on its own when negative. With a definition minimum of 3, a section
    // minimum of -1 drops the term "ab", while a section minimum of 0 lifts the limit and keeps
    // it.
    return TrimTermToBounds(term, m_MinTermLength < 0 ? indexDef->GetMinTermLength() : m_MinTermLength,
                            m_MaxTermLength < 0 ? indexDef->GetMaxTermLength() : m_MaxTermLength);
}

// Zero or a negative number switches a bound off. A term below the minimum becomes empty, one
// above the maximum is cut and marked, and one of exactly either length passes unchanged.
String TrimTermToBounds(const String& term, int min, int max)
{
    const int length = term.Length();
    if (min > 0 && length < min)
        return String();
    if (max > 0 && length > max) {
        String trimmed = term;
        CutTermToMaximum(trimmed, max);
        return trimmed;
    }
    return term;
}

void CutTermToMaximum(String& term, int maximum)
{
    // Needs a maximum of at least 1 and a term longer than that, as the units on both sides of the
    // cut are read. TrimTermToBounds makes sure of both.
    int cut = maximum;
    // Half a character would make the term invalid text.
    if (IsHighSurrogate(term.c_str()[cut - 1]) && IsLowSurrogate(term.c_str()[cut]))
        --cut;
    // The term's own block takes the cut where it has the room (a long word of every
    // document comes this way); a shared one stays as it is, the term taking a new one.
    constexpr std::u16string_view kCutMark = u"(...)";
    // The mark comes on top of the maximum. A 12-unit term with maximum 10 keeps 10 units and ends
    // up 15 long; if units 10 and 11 form one character, 9 are kept and the result is 14 long.
    term.ReAlloc(cut + static_cast<int>(kCutMark.size()));
    std::copy(kCutMark.begin(), kCutMark.end(), term.str() + cut);
}

String IndexSection::GetHierarchicalDescriptorDelimiter(bool inherited) const
{
    // With inherited false the caller gets the section's own value, even if it is empty.
    if (!inherited || !m_HierarchicalDelimiter.IsEmpty())
        return m_HierarchicalDelimiter;
    // The index definition as the tree holds it while the section is in it: not
    // counted for one text. A section in no tree fails as ever.
    const auto* tree = static_cast<const IndexSectionTree*>(GetTree());
    if (const IndexDef* indexDef = tree ? tree->GetIndexDef_() : nullptr)
        return indexDef->GetHierarchicalDescriptorDelimiter();
    return IndexDefOrFail()->GetHierarchicalDescriptorDelimiter();
}

void IndexSection::SetDisplayLabel(unsigned long language, const String& label)
{
    // An empty label removes the entry, so each stored one has text and is worth an element in
    // WriteXML.
    if (label.IsEmpty())
        m_Labels.erase(language);
    else
        m_Labels[language] = label;
}

String IndexSection::GetDisplayLabel(unsigned long language) const
{
    const auto it = m_Labels.find(language);
    return it == m_Labels.end() ? String() : it->second;
}

String IndexSection::GetDisplayLabel() const
{
    // The language is that of the set, so the section must belong to a definition in a set.
    // GetLanguage below falls back to a default where this throws.
    const Holdwell::CoPtrC<IDefinitionSet> set = GetDefinitionSet();
    if (set.IsNull())
        Faulter::ThrowAssertException("!pDefinitionSet.IsEmpty()", kFile, __LINE__);
    return GetDisplayLabel(set->GetLanguage());
}

vosk::IteratorT_<vosk::PairT<unsigned long, String>> IndexSection::GetDisplayLabelsIterator() const
{
    std::vector<vosk::PairT<unsigned long, String>> items;
    for (const auto& [language, label] : m_Labels)
        items.push_back(vosk::PairT<unsigned long, String>(language, label));
    return Private::Snapshot(std::move(items));
}

unsigned long IndexSection::GetLanguage() const
{
    const Holdwell::CoPtrC<IDefinitionSet> set = GetDefinitionSet();
    return set.IsNull() ? LCID_KELMAR_DEFAULT : set->GetLanguage();
}

int IndexSection::CompareDisplayLabel(const Textura::LightStringT<char16_t>& label,
                                      unsigned long language) const
{
    // A missing label counts as an empty text and is compared like any other.
    return CompareLabels(GetDisplayLabel(language), label, language);
}

int IndexSection::CompareDisplayLabel(const IndexSection& other, unsigned long language) const
{
    const String theirs = other.GetDisplayLabel(language);
    return CompareDisplayLabel(Textura::LightStringT<char16_t>(theirs), language);
}

IndexSectionPtr IndexSection::CreateCopy(String id, FieldTypeEnum type) const
{
    // The copy stands in no tree and gets no children; it shares the entries and virtual terms of
    // its source.
    const IndexSectionPtr copy = Create(true);
    IndexSection& c = *copy;
    c.m_HierarchicalDelimiter = m_HierarchicalDelimiter;
    c.m_Labels = m_Labels;
    c.m_DelimiterRule = m_DelimiterRule;
    c.m_ExcludeSymbols = m_ExcludeSymbols;
    // The handles are copied without SetIndexSection, so each entry still names the source section
    // as its own. This is why the destructor asks SectionGone_ before it treats an entry as an
    // orphan.
    c.m_IndexEntries = m_IndexEntries;
    c.m_VirtualIndexTerms = m_VirtualIndexTerms;
    c.m_MinTermLength = m_MinTermLength;
    c.m_MaxTermLength = m_MaxTermLength;
    c.m_ReversedSectionID = m_ReversedSectionID;
    c.m_AllowCheckAgainstCandidates = m_AllowCheckAgainstCandidates;
    c.m_Favorite = m_Favorite;
    c.m_IconClass = m_IconClass;
    c.m_ThesName = m_ThesName;
    // In no tree yet, so this is a plain assignment, with no siblings to check. The ID must be
    // unique among siblings once the copy is added somewhere.
    c.SetID(id);
    c.m_Type = type;
    return copy;
}

// Attributes, each only when it differs from its default:
//   ID (always), Type (not Text), ThesaurusName, the splitting rule (own rule: DelimiterMode
//   "Blank" for that mode, Delimiters with blanks as "&#x20;"; named rule: DelimiterRule),
//   ExcludeSymbols (files only), Favorite, AllowVerification, MinTermLength and
//   MaxTermLength (from 0), ReversedTo, HierarchicalDescriptorDelimiter, IconClass;
// then the labels by ascending language and the children in insertion order.
void IndexSection::WriteXML(Markwell::XMLWriteStream& stream, bool sorted, bool checksumText) const
{
    // Indexed by the field type, so the order must follow FieldTypeEnum. The test below keeps the
    // index inside the array and leaves out Text, the default.
    static const char16_t* const kTypes[] = {u"Text", u"AlphaNumeric", u"Integer", u"Float", u"TimeRange"};
    stream.BeginWriteElement(u"kx:IndexSection", false);
    stream.WriteAttribute(u"ID", GetID());
    if (m_Type > ttText && m_Type <= ttTimeRange)
        stream.WriteAttribute(u"Type", kTypes[m_Type]);
    stream.WriteAttributeIfNotEmpty(u"ThesaurusName", m_ThesName);
    const DelimiterRulePtrC rule = GetDelimiterRule();
    if (rule) {
        // A rule without an ID is the section's own and is written out in full; a named one is
        // written as a reference.
        if (rule->GetID().IsEmpty()) {
            if (rule->GetDelimiterMode() != dmNoBlank)
                stream.WriteAttribute(u"DelimiterMode", u"Blank");
            if (rule->GetDelimitersCount() > 0)
                stream.WriteAttribute(u"Delimiters", GetDelimitersAsString(), true);
        } else {
            stream.WriteAttribute(u"DelimiterRule", rule->GetID());
        }
    }
    // Left out of the checksum text, so a change of the excluded symbols does not alter the
    // checksum of the index.
    if (!checksumText && m_ExcludeSymbols && !m_ExcludeSymbols->GetID().IsEmpty())
        stream.WriteAttribute(u"ExcludeSymbols", m_ExcludeSymbols->GetID());
    if (m_Favorite)
        stream.WriteAttribute(u"Favorite", true);
    if (m_AllowCheckAgainstCandidates)
        stream.WriteAttribute(u"AllowVerification", true);
    // Zero is written too: it overrides the definition's limit, whereas a missing attribute means
    // the limit is inherited.
    if (m_MinTermLength >= 0)
        stream.WriteAttribute(u"MinTermLength", m_MinTermLength);
    if (m_MaxTermLength >= 0)
        stream.WriteAttribute(u"MaxTermLength", m_MaxTermLength);
    stream.WriteAttributeIfNotEmpty(u"ReversedTo", m_ReversedSectionID);
    stream.WriteAttributeIfNotEmpty(u"HierarchicalDescriptorDelimiter", m_HierarchicalDelimiter);
    if (m_IconClass)
        stream.WriteAttribute(u"IconClass", true);
    for (const auto& label : m_Labels) {
        stream.BeginWriteElement(u"kx:DisplayLabel", false);
        stream.WriteAttributeHex(u"Language", static_cast<int>(label.first));
        stream.WriteAttribute(u"Value", label.second);
        stream.EndWriteElement(u"kx:DisplayLabel");
    }
    if (checksumText || m_Type != ttAlphaNum) {
        // The false keeps the children in insertion order even in sorted output; sorted still
        // reaches the levels below.
        WriteNodes_(GetChildren(), false, stream, sorted, checksumText);
    } else {
        // The hidden "<ID>_Hidden" child of an AlphaNumeric section is derived again
        // whenever a file is read: a file holds it not, so that each read makes
        // exactly one. Checksums still count it, as they always have.
        const String hidden = GetID() + u"_Hidden";
        for (auto it = GetChildren().GetFirst(); it.IsValid(); it.Next()) {
            const IndexSectionNode* node = it.cref_At().Get();
            const auto* section = dynamic_cast<const IndexSection*>(node);
            if (section && section->m_Type == ttText && section->CompareID(hidden) == 0)
                continue;
            node->WriteXML(stream, sorted, checksumText);
        }
    }
    stream.EndWriteElement(u"kx:IndexSection");
}

// ---- scripts -----------------------------------------------------------------------------------

Holdwell::AutoPtr<Actwell::ScriptableObjectBase> IndexSection::GetScriptableObject()
{
    Holdwell::AutoPtr<Actwell::ScriptableObjectBase> self;
    self.Attach(this, true);
    return self;
}

Holdwell::AutoPtrC<Actwell::ScriptableObjectBase> IndexSection::GetScriptableObject() const
{
    return Holdwell::AutoPtrC<Actwell::ScriptableObjectBase>(
        const_cast<IndexSection*>(this)->GetScriptableObject());
}

void IndexSection::SetScriptEvents()
{
    // Emptied first, so that a second call does not list the events twice.
    EmptyScriptCollection();
    AddEventName(u"OnAddIndexTermManually");
    AddEventName(u"Public");
}

String IndexSection::GetFunctionName(const String& event) const
{
    // Called for its check alone: a section outside a definition throws and gets no function name.
    IndexDefOrFail();
    // The section "Author" and the event "Public" give "Author_Public". GenerateEmptyFunction
    // builds on the same name.
    return GetID() + u"_" + event;
}

String IndexSection::GetScriptRootPath(const String& groupId) const
{
    // An empty group and "Everyone" share the common path; the 8 is the length of that word. Any
    // other group gets a folder of its own.
    if (groupId.IsEmpty() || Textura::StrCompare(groupId.c_str(), groupId.Length(), u"Everyone", 8) == 0)
        return String(u"/Scripts/IndexSections/");
    return String(u"/Scripts/Groups/") + groupId + u"/IndexSections/";
}

String IndexSection::GetScriptPath(const String& groupId) const
{
    const Holdwell::AutoPtrC<IndexDef> indexDef = IndexDefOrFail();
    // Section "Author" of definition "Main" lies under "/Scripts/IndexSections/Main/Author" for
    // everyone, and under "/Scripts/Groups/Editors/IndexSections/Main/Author" for the group
    // "Editors". Changing either ID therefore changes the path.
    return GetScriptRootPath(groupId) + indexDef->GetID() + u"/" + GetID();
}

String IndexSection::GenerateEmptyFunction(const String& event, const String& language) const
{
    const auto same = [](const String& a, const char16_t* b) {
        const Textura::LightStringT<char16_t> text(b);
        return Textura::StrCompare(a.c_str(), a.Length(), text.c_str(), text.Length()) == 0;
    };
    // Only this one event in VBScript has a template here; any other pair goes to the base class.
    if (!same(event, u"OnAddIndexTermManually") || !same(language, u"VBScript"))
        return ScriptableObjectBase::GenerateEmptyFunction(event, language);
    const String f = GetFunctionName(event);
    // A VBScript function returns what is assigned to its own name, so the generated body hands
    // the term back unchanged until someone edits it.
    return String(u"Function ") + f + u"(IndexTerm)\r\n  " + f + u" = IndexTerm\r\nEnd Function";
}

Actwell::ScriptStoragePtr IndexSection::GetScriptStorage() const
{
    return Private::ScriptStorageOf(const_cast<IndexSection*>(this)->GetDefinitionSet());
}

// ---- the comparer ------------------------------------------------------------------------------

IndexSection::Comparer::Comparer(unsigned long language, CompareTypeEnum compareType,
                                 bool keepFavoriteSectionsOnTop, bool reversed)
    : m_Language(language), m_CompareType(compareType), m_Reversed(reversed),
      m_KeepFavoritesOnTop(keepFavoriteSectionsOnTop)
{}

void IndexSection::Comparer::SetCompareType(CompareTypeEnum compareType)
{
    // Choosing the current type again keeps the direction. A new type starts in ascending order,
    // even if the old one was reversed.
    if (compareType == m_CompareType)
        return;
    m_CompareType = compareType;
    m_Reversed = false;
}

int IndexSection::Comparer::Compare(const IndexSectionPtr& a, const IndexSectionPtr& b) const
{
    return Compare_(*a, *b);
}

int IndexSection::Comparer::Compare(const IndexSectionPtrC& a, const IndexSectionPtr& b) const
{
    return Compare_(*a, *b);
}

int IndexSection::Comparer::Compare(const IndexSectionPtrC& a, const IndexSectionPtrC& b) const
{
    return Compare_(*a, *b);
}

int IndexSection::Comparer::Compare_(const IndexSection& a, const IndexSection& b) const
{
    // Decided before the direction is applied, so favorites stay on top in a reversed list too.
    // With a favorite "Z" and a plain "A", "Z" comes first either way; two favorites are compared
    // like any other pair.
    if (m_KeepFavoritesOnTop && a.IsFavorite() != b.IsFavorite())
        return a.IsFavorite() ? -1 : 1;
    int result = 0;
    if (m_CompareType == cmpByDisplayLabel)
        result = a.CompareDisplayLabel(b, m_Language);
    else if (m_CompareType == cmpByID)
        result = a.CompareID(b);
    else
        Faulter::ThrowAssertException("m_CompareType == IndexSection::cmpByDisplayLabel", kFile, __LINE__);
    // Turning the sign reverses the order and leaves equal sections equal.
    return m_Reversed ? -result : result;
}

// ---- groups ------------------------------------------------------------------------------------

IndexSectionGroup::~IndexSectionGroup() = default;

IndexSectionGroupPtr IndexSectionGroup::Create(bool threadSafe)
{
    return IndexSectionGroupPtr(new Holdwell::AutoObjectBase<IndexSectionGroup>(threadSafe));
}

IndexSectionGroupPtr IndexSectionGroup::Self()
{
    IndexSectionGroupPtr self;
    self.Attach(this, true);
    return self;
}

vosk::IteratorT_<IndexSectionPtr> IndexSectionGroup::GetSectionsIterator() const
{
    return Items<IndexSectionPtr>(m_Sections.Nodes());
}

vosk::IteratorT_<IndexSectionGroupPtr> IndexSectionGroup::GetSectionGroupsIterator() const
{
    return Items<IndexSectionGroupPtr>(m_Groups.Nodes());
}

void IndexSectionGroup::ChildAdded(IndexSectionNode* child)
{
    // The base class handles the child first; then the child is sorted by its kind into one of two
    // lists, from which the iterators above take their copies.
    IndexSectionNode::ChildAdded(child);
    if (IndexSection* section = dynamic_cast<IndexSection*>(child))
        m_Sections.Insert(section->Self());
    else if (IndexSectionGroup* group = dynamic_cast<IndexSectionGroup*>(child))
        m_Groups.Insert(group->Self());
}

void IndexSectionGroup::WriteXML(Markwell::XMLWriteStream& stream, bool sorted, bool checksumText) const
{
    stream.BeginWriteElement(u"kx:IndexSectionGroup", false);
    stream.WriteAttribute(u"ID", GetID());
    // Here sorted also serves as byID, so sorted output orders a group's members by ID, unlike the
    // children of a section.
    WriteNodes_(GetChildren(), sorted, stream, sorted, checksumText);
    stream.EndWriteElement(u"kx:IndexSectionGroup");
}

// ---- the tree ----------------------------------------------------------------------------------

IndexSectionTree::~IndexSectionTree() = default;

Holdwell::AutoPtr<IndexDef> IndexSectionTree::GetIndexDef()
{
    // A tree whose owner is gone gives null handles, and the callbacks below then do nothing
    // beyond the base class.
    return m_pOwner.Get() ? m_pOwner->Self() : Holdwell::AutoPtr<IndexDef>();
}

Holdwell::AutoPtrC<IndexDef> IndexSectionTree::GetIndexDef() const
{
    return const_cast<IndexSectionTree*>(this)->GetIndexDef();
}

Holdwell::CoPtr<IDefinitionSet> IndexSectionTree::GetDefinitionSet()
{
    return m_pOwner.Get() ? m_pOwner->GetDefinitionSet() : Holdwell::CoPtr<IDefinitionSet>();
}

Holdwell::CoPtrC<IDefinitionSet> IndexSectionTree::GetDefinitionSet() const
{
    return const_cast<IndexSectionTree*>(this)->GetDefinitionSet();
}

// A definition that belongs to no set yet has no one to tell: its sections are read
// before it is attached as well as after.
void IndexSectionTree::AnnounceChange()
{
    // The handle keeps the set alive until the notification has returned.
    const Holdwell::CoPtr<IDefinitionSet> set = GetDefinitionSet();
    if (set.IsNull())
        return;
    void* answer = nullptr;
    // A set that does not offer this interface is passed over in silence: the change to the tree
    // stands, only nobody is told.
    if (set->QueryInterface(uuidT<vosk::IUpdatable>::uuid(), &answer) != S_OK || !answer)
        return;
    // QueryInterface hands out a reference that is already counted. The handle takes it over and
    // releases it at the end.
    const Holdwell::CoPtr<vosk::IUpdatable> updatable(static_cast<vosk::IUpdatable*>(answer));
    updatable->Changed();
}

void IndexSectionTree::Added(IndexSectionNode* node)
{
    TreeT::Added(node);
    IndexDef* owner = m_pOwner.Get();
    if (!owner)
        return;
    if (IndexSectionGroup* group = dynamic_cast<IndexSectionGroup*>(node)) {
        owner->m_AllGroups.Insert(group->Self());
    } else if (IndexSection* section = dynamic_cast<IndexSection*>(node)) {
        // Listed before the change is announced, so that whoever reacts to it finds the section by
        // its ID. Adding a group announces nothing.
        owner->m_AllSections.Insert(section->Self());
        AnnounceChange();
    }
}

void IndexSectionTree::Removed(IndexSectionNode* node)
{
    TreeT::Removed(node);
    // The mirror image of Added: the node is taken from its list first, then the change is
    // announced, so a listener no longer finds the section.
    IndexDef* owner = m_pOwner.Get();
    if (!owner)
        return;
    if (const IndexSectionGroup* group = dynamic_cast<const IndexSectionGroup*>(node)) {
        owner->m_AllGroups.Remove(group);
    } else if (const IndexSection* section = dynamic_cast<const IndexSection*>(node)) {
        owner->m_AllSections.Remove(section);
        AnnounceChange();
    }
}

void IndexSectionTree::RootAdded(IndexSectionNode* node)
{
    TreeT::RootAdded(node);
    // Keeps the lists of top-level nodes, which the root iterators and RemoveRootIndexSection
    // read. No change is announced from here.
    IndexDef* owner = m_pOwner.Get();
    if (!owner)
        return;
    if (IndexSectionGroup* group = dynamic_cast<IndexSectionGroup*>(node))
        owner->m_RootGroups.Insert(group->Self());
    else if (IndexSection* section = dynamic_cast<IndexSection*>(node))
        owner->m_RootSections.Insert(section->Self());
}

void IndexSectionTree::RootRemoved(IndexSectionNode* node)
{
    TreeT::RootRemoved(node);
    // Takes the node out of the root lists only; the lists of all nodes are the business of
    // Removed.
    IndexDef* owner = m_pOwner.Get();
    if (!owner)
        return;
    if (const IndexSectionGroup* group = dynamic_cast<const IndexSectionGroup*>(node))
        owner->m_RootGroups.Remove(group);
    else if (const IndexSection* section = dynamic_cast<const IndexSection*>(node))
        owner->m_RootSections.Remove(section);
}

void IndexSectionTree::WriteXML(Markwell::XMLWriteStream& stream, bool sorted, bool checksumText) const
{
    // With no roots the element is left out altogether, so an empty tree adds nothing to the file
    // or the checksum text.
    if (GetRoots().IsEmpty())
        return;
    stream.BeginWriteElement(u"kx:IndexSections", false);
    // At the top level sorted also means by ID, as in a group, so the order in which roots were
    // added does not affect the checksum.
    IndexSectionNode::WriteNodes_(GetRoots(), sorted, stream, sorted, checksumText);
    stream.EndWriteElement(u"kx:IndexSections");
}

} // namespace KelmarDef
