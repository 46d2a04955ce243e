// The term storage over an open index.
#include "indexing/kelmaridxstream_indextermstorage.h"

#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_Keys.h>
#include <kelmardoc_block.h>
#include <kelmardoc_document.h>

#include <Faulter_Errors.h>
#include <Laddera_PositionSort.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace KelmarIdxStream {
namespace {

using String = Textura::StringT<char16_t>;
using KelmarIdx::DescriptorLocation;
using KelmarIdx::TermUnit;

// A descriptor of the location in the term's section with the list's next ID. The
// section is the one of the location's section ID: the descriptor takes its
// direction from there, without looking it up again in the index definition.
DescriptorPtr NewDescriptor(IndexImpl& impl, const DescriptorLocation& location, const TermUnit& term,
                            const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section)
{
    auto* made = new Holdwell::UnknownImplT<Descriptor>(impl.GetOwner(), location, term, section);
    DescriptorPtr descriptor(made);
    made->SetID(impl.GetDescriptors().GetTraits()->GenerateID());
    return descriptor;
}

// A new child counts in its parent, a new top-level descriptor in its section.
void CountNewDescriptor(const SectionPtr& section, const DescriptorPtr& parent, bool& sectionChanged)
{
    if (parent.IsNull()) {
        section->SetDescriptorCount(section->GetDescriptorCount() + 1);
        sectionChanged = true;
    } else {
        parent->SetNestedDescriptorCount(parent->GetNestedDescriptorCount() + 1);
    }
}

// The parent again under its key (its nested count has changed), and its ID.
void WriteBack(IndexImpl& impl, const DescriptorPtr& parent, const vosk::BinaryKey& key)
{
    impl.GetDescriptors().Insert(key, parent);
    impl.GetDescriptorsByID().Insert(parent->GetID(), key);
}

// The block as the block-info constructor takes it; it only reads the block.
Holdwell::AutoPtr<KelmarDoc::Block> Writable(const KelmarDoc::Block& block)
{
    return const_cast<KelmarDoc::Block&>(block).Self();
}

} // namespace

namespace {

// The live record of the key, searched for only where it can be: one above the
// list's last record (a new document's, when documents come in key order) is not
// there, and its insert point is filled when it is inserted.
bool FindLiveInfo(IndexImpl::BlockInfoList& list, const BlockInfo_Tip_Key& key, BlockInfoPtr& info,
                  Laddera::InsertPointT<BlockInfoSkipListTraits>* point)
{
    if (IsAboveLast(list, key))
        return false;
    return list.FindElement(key, info, point);
}

} // namespace

void IndexTermStorage::InsertPoints::ClearUsed()
{
    const auto clear = [this](auto& point, Used which) {
        if (used & which)
            point.Clear();
    };
    clear(sections, uSections);
    clear(descriptors, uDescriptors);
    clear(descriptorsByID, uDescriptorsByID);
    clear(blockInfos, uBlockInfos);
    clear(docInfos, uDocInfos);
    clear(zones, uZones);
    clear(zonesByID, uZonesByID);
    used = 0;
}

IndexTermStorage::~IndexTermStorage()
{
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([&] { m_QueuedLeaves.Clear(); }, error);
    // A failure to rewrite a node or to give a descriptor its pending doc pointers:
    // what the index still holds for the leaves goes with them, not left to their
    // addresses, and the open transaction, which lacks them, cannot commit.
    if (error && m_QueuedLeaves.impl)
        m_QueuedLeaves.impl->LoseHeldDocPointers(
            String(Textura::StringT<char>(error->GetMessage(), error->GetMessageLength())));
    if (m_QueuedLeaves.impl)
        m_QueuedLeaves.impl->ForgetHeldChanges(&m_HeldChanges);
}

HRESULT IndexTermStorage::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IIndexTermStorage>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

void IndexTermStorage::AddTerm(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source)
{
    AddTerm(source, source->GetIndexSection());
}

void IndexTermStorage::AddTerm(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source,
                               const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section)
{
    Insert(source, section);
    if (const Holdwell::AutoPtrC<KelmarDef::IndexSection> child = AlsoIndexedIn(section); !child.IsNull())
        Insert(source, child);
}

Holdwell::AutoPtrC<KelmarDef::IndexSection>
IndexTermStorage::AlsoIndexedIn(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section)
{
    if (section->GetType() != KelmarDef::ttAlphaNum)
        return Holdwell::AutoPtrC<KelmarDef::IndexSection>();
    // A child that is a group of sections takes no terms.
    const KelmarDef::IndexSectionNodePtr child = section->GetFirstChild();
    if (const auto* childSection = dynamic_cast<const KelmarDef::IndexSection*>(child.Get()))
        return childSection->Self();
    return Holdwell::AutoPtrC<KelmarDef::IndexSection>();
}

vosk::ArrayT<String> IndexTermStorage::SplitHierarchical(const String& value, const String& delimiter)
{
    vosk::ArrayT<String> parts;
    const char16_t* p = value.c_str();
    const char16_t* const end = p + value.Length();
    const int d = delimiter.Length();
    while (p < end) {
        while (p < end && Textura::IsSpace(*p))
            ++p;
        const char16_t* stop = p;
        while (stop < end &&
               !(end - stop >= d && std::char_traits<char16_t>::compare(stop, delimiter.c_str(), d) == 0))
            ++stop;
        const char16_t* last = stop;
        while (last > p && Textura::IsSpace(last[-1]))
            --last;
        if (last > p)
            parts.Add(String(p, static_cast<int>(last - p)));
        p = stop < end ? stop + d : end;
    }
    return parts;
}

const vosk::BinaryKey& IndexTermStorage::SectionKey(unsigned long language,
                                                    const KelmarIdx::SectionSpec& spec)
{
    const String& label = spec.GetDisplayLabelRef();
    const String& id = spec.GetIDRef();
    KnownSectionKey& known = m_SectionKey;
    if (known.key.IsEmpty() || known.language != language || !SameText(known.label, label) ||
        !SameText(known.id, id)) {
        known.key = GetSectionKey(language, spec);
        known.language = language;
        known.label = label;
        known.id = id;
    }
    return known.key;
}

bool IndexTermStorage::LeftOutByCheckup(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                                        const KelmarIdx::SectionSpec& spec, const TermUnit& leaf) const
{
    return LeftOutByCheckup(*m_pCheckupIndex, m_bAllowedIndexSectionsOnly, m_bReliableDescriptorsOnly,
                            section, spec, leaf);
}

bool IndexTermStorage::LeftOutByCheckup(const KelmarIdx::IIndex& checkupIndex, bool allowedSectionsOnly,
                                        bool reliableOnly,
                                        const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                                        const KelmarIdx::SectionSpec& spec, const TermUnit& leaf)
{
    if (allowedSectionsOnly && !section->GetAllowCheckAgainstCandidates())
        return true;
    Holdwell::CoPtr<KelmarIdx::ISection> checkupSection;
    if (!checkupIndex.FindSection(spec, checkupSection))
        return false;
    Holdwell::CoPtr<KelmarIdx::IDescriptor> held;
    if (!checkupSection->FindDescriptor(leaf, KelmarIdx::ccCaseSensitive, false, held, false))
        return false;
    if (!reliableOnly)
        return true;
    Holdwell::CoPtr<KelmarIdx::IReliableIndexItem> reliable;
    return Holdwell::TryQueryInterface(reliable, held) >= 0 && reliable->IsReliable();
}

namespace {

// Whether a term unit of the section takes symbols to exclude from it (TermUnit).
bool ExcludesSymbols(const KelmarDef::IndexSection& section)
{
    const KelmarDef::DelimiterRulePtrC rule = section.GetExcludeSymbols();
    return !rule.IsNull() && !rule->GetDelimitersRef().IsEmpty();
}

} // namespace

IndexTermStorage::KnownSection::KnownSection(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                                             unsigned long language)
    : section(section.Get()), language(language), spec(section, language), label(spec.GetDisplayLabel()),
      id(spec.GetID()), delimiter(section->GetHierarchicalDescriptorDelimiter(true)),
      type(section->GetType()), reversed(!section->GetReversedSectionID().IsEmpty()),
      excludesSymbols(ExcludesSymbols(*section))
{}

const IndexTermStorage::KnownSection&
IndexTermStorage::FindSectionFacts_(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                                    unsigned long language)
{
    if (!m_bDefinitionsHeld) {
        ForgetSections();
        return m_Sections.emplace_back(section, language);
    }
    for (const KnownSection& known : m_Sections)
        if (known.section == section.Get() && known.language == language)
            return *(m_pLastSection = &known);
    // The entries may have moved.
    m_pLastSection = nullptr;
    return *(m_pLastSection = &m_Sections.emplace_back(section, language));
}

const IndexTermStorage::TermBlockKeys&
IndexTermStorage::FindKeysOf_(const Holdwell::AutoPtrC<KelmarDoc::Block>& block)
{
    TermBlockKeys& keys = m_TermBlock;
    // The block's tree holds its document for as long as the block is in it.
    const KelmarDoc::Document* document = block->GetDocument_();
    if (!document)
        document = block->GetDocument().operator->(); // raises the null-pointer error
    keys.docKey = document->GetKey().GetText();
    const Holdwell::AutoPtrC<KelmarDoc::Block> root = document->GetRootBlock();
    keys.root = root.Get();
    keys.rootKey = root->GetKey().GetText();
    keys.blockKey = block->GetKey().GetText();
    keys.block = m_bDefinitionsHeld ? block.Get() : nullptr;
    return keys;
}

namespace {

// A text that begins with another character than a blank is not all blanks.
bool IsBlank(const String& text)
{
    return text.IsEmpty() ||
           (Textura::IsSpace(text.c_str()[0]) && Textura::ContainsOnlySpaces(text.c_str(), text.Length()));
}

} // namespace

void IndexTermStorage::Insert(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source,
                              const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section)
{
    const String value = source->GetTermValue();
    if (IsBlank(value))
        return;
    const Holdwell::AutoPtrC<KelmarDoc::Block> block = source->GetTermBlock();
    const String termPath = source->GetTermPath();
    Insert(TermOrigin{source, block, termPath, source->GetTermAdjacency(), source->IsReliable()}, section,
           value);
}

void IndexTermStorage::AddValueTerm(ValueTerms& terms, const String& text, int adjacency)
{
    if (IsBlank(text))
        return;
    if (!terms.m_bKnown) {
        terms.m_pAlsoIndexedIn = AlsoIndexedIn(terms.m_pSection);
        terms.m_pBlock = terms.m_pSource->GetTermBlock();
        terms.m_TermPath = terms.m_pSource->GetTermPath();
        terms.m_bReliable = terms.m_pSource->IsReliable();
        terms.m_bKnown = true;
    }
    const TermOrigin origin{terms.m_pSource, terms.m_pBlock, terms.m_TermPath, adjacency, terms.m_bReliable};
    Insert(origin, terms.m_pSection, text);
    if (!terms.m_pAlsoIndexedIn.IsNull())
        Insert(origin, terms.m_pAlsoIndexedIn, text);
}

void IndexTermStorage::PrefetchValueTerms(const ValueTerms& terms, const std::pair<String, int>* tokens,
                                          std::size_t count) const
{
    const DescriptorKeyCache::SectionKeys* const keys = m_DescriptorKeys.LastShare();
    if (!keys || keys->section.Get() != terms.m_pSection.Get())
        return;
    // All slots first, each fetched while the hashes after it are worked out; then the
    // entries, whose reads of the slots then overlap.
    constexpr std::size_t kMost = 32;
    std::size_t hashes[kMost];
    const std::size_t n = std::min(count, kMost);
    for (std::size_t i = 0; i < n; ++i) {
        const String& text = tokens[i].first;
        hashes[i] = FlatTableT<char16_t, DescriptorKeyCache::TopLevel>::HashOf(
            std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length())));
        DescriptorKeyCache::PrefetchSlotIn(*keys, hashes[i]);
    }
    for (std::size_t i = 0; i < n; ++i)
        DescriptorKeyCache::PrefetchEntryIn(*keys, hashes[i]);
}

void IndexTermStorage::InsertFurther_(const TermOrigin& origin,
                                      const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                                      const String& value, const DescriptorKeyCache::SectionKeys* missedIn)
{
    // Every way on from here may change the kept keys or the known infos.
    m_LastShortWay.impl = nullptr;
    // Every key of the lists is written in the index's language, the one their
    // comparers and every search use, whatever language the section's definition
    // set has come to.
    IndexImpl& impl = m_pIndex->GetImpl();
    const unsigned long language = impl.GetLanguage();
    const KnownSection& facts = SectionFacts(section, language);
    // A value split at a delimiter, or asked about in the checkup index, goes the way
    // of every term.
    if ((!facts.delimiter.IsEmpty() && facts.type != KelmarDef::ttTimeRange) || !m_pCheckupIndex.IsNull()) {
        InsertAny_(origin, section, value, facts, nullptr);
        return;
    }

    // ---- a top-level leaf: its kept key and the leaf queued under it ----
    auto& descriptors = impl.GetDescriptors();
    if (!m_QueuedLeaves.Holds(descriptors))
        m_QueuedLeaves.Renew(descriptors);
    // The entry stays in place until the next key is asked for, after this term: the
    // leaf's key is taken from there, not copied. A term met before is looked up by its
    // text alone: its term unit is made only for a new key or the way of every term.
    std::optional<TermUnit> leafTerm;
    // Kept keys the short way has just missed the value in are not asked again.
    DescriptorKeyCache::SectionKeys* share =
        facts.excludesSymbols ? nullptr
                              : m_DescriptorKeys.FindShare(section, facts.label, facts.id, language,
                                                           facts.type, facts.reversed);
    DescriptorKeyCache::TopLevel* kept =
        share && share != missedIn ? DescriptorKeyCache::FindIn(*share, value) : nullptr;
    if (!kept) {
        facts.EmplaceTermOf(leafTerm, section, value);
        kept = &m_DescriptorKeys.TopLevelEntry(section, facts.spec, facts.label, facts.id, language,
                                               *leafTerm, facts.reversed);
        // A section that excludes no symbols filed the entry in the share asked for.
        share = facts.excludesSymbols ? nullptr : m_DescriptorKeys.LastShare();
    }
    DescriptorKeyCache::TopLevel& entry = *kept;
    // Where the queued leaves hold the leaf: it is not counted again for a doc pointer.
    const DescriptorPtr* const queued = m_QueuedLeaves.FindQueued(entry);
    const bool leafQueued = queued != nullptr;
    // A top-level leaf found before, where its node may still lie, is taken from there
    // and rewritten there with its doc pointer, without a search, once the infos
    // have been looked up: one look at the list for both (ChangeElementAt).
    const bool atPlace = !leafQueued && entry.node.layout != 0;
    bool placeTried = false;

    // ---- most terms: a leaf queued or where it lay, in a block known with its zone ----
    // The doc info, block info and zone of the last term stand: the term takes its doc
    // pointer and its entry by doc info, and nothing else is looked up or written.
    // Where the leaf no longer lies where it lay, the way of every term searches for it.
    // A term that ends here leaves the way for the next one like it (InsertLikeLast).
    KnownIDs known;
    if ((leafQueued || atPlace) && FindKnownIDs(impl, KeysOf(origin.block), origin.termPath, known)) {
        if (InsertAtLeaf(impl, entry, queued, known, origin)) {
            if (share && m_bDefinitionsHeld)
                m_LastShortWay = {&impl, language, section.Get(), origin.block.Get(), origin.termPath, share};
            return;
        }
        placeTried = true;
    }
    if (!leafTerm)
        facts.EmplaceTermOf(leafTerm, section, value);
    TopLeaf top{*leafTerm, entry, share, leafQueued ? *queued : DescriptorPtr(), atPlace, placeTried};
    InsertAny_(origin, section, value, facts, &top);
}

bool IndexTermStorage::InsertAtPlace_(IndexImpl& impl, DescriptorKeyCache::TopLevel& entry,
                                      const KnownIDs& known, const TermOrigin& origin)
{
    auto& descriptors = impl.GetDescriptors();
    // A kept leaf is queued now, its node rewritten with the others of the
    // transaction (QueuedLeaves): the leaves keep it, inside the transaction that
    // their mark stands for.
    if (impl.HoldsDocPointers()) {
        if (const DescriptorPtr* committed = m_QueuedLeaves.CommittedAt(entry);
            committed && !committed->IsNull()) {
            m_QueuedLeaves.deferred.push_back({entry.node, entry.key, entry.place});
            impl.HoldChangesOf(&m_HeldChanges);
            impl.HoldDocPointer(committed->Get(), known.docInfo, known.blockInfo, known.zone,
                                origin.adjacency, origin.reliable);
            impl.AddDescriptorByDocInfo(known.docInfo, entry.key);
            entry.mark = m_QueuedLeaves.round;
            return true;
        }
    }
    // Inside a transaction (asked under the list's lock, which the change holds) the
    // node is written at the commit, and the index holds the doc pointer till then.
    bool held = false;
    const auto insertDocPointer = [&](const DescriptorPtr& descriptor) {
        if (impl.HoldsDocPointers() && descriptors.GetTransactionLevel_() > 0)
            held = true;
        else
            descriptor->InsertDocPointer(known.docInfo, known.blockInfo, known.zone, origin.adjacency,
                                         origin.reliable);
    };
    DescriptorPtr leaf = m_QueuedLeaves.FindCommitted(entry);
    const IndexImpl::HeldWriter writer(impl);
    if (!descriptors.ChangeElementAt(entry.node, entry.key, leaf, leaf.IsNull(), insertDocPointer))
        return false;
    if (held)
        impl.HoldDocPointerOf(leaf, known.docInfo, known.blockInfo, known.zone, origin.adjacency,
                              origin.reliable);
    impl.AddDescriptorByDocInfo(known.docInfo, entry.key);
    m_QueuedLeaves.Note(descriptors, &entry, leaf);
    return true;
}

bool IndexTermStorage::InsertLikeLast(const TermOrigin& origin, const KelmarDef::IndexSection* section,
                                      const String& value, const DescriptorKeyCache::SectionKeys*& missedIn)
{
    const LastShortWay& last = m_LastShortWay;
    if (last.section != section || last.block != origin.block.Get() ||
        !SameText(last.termPath, origin.termPath))
        return false;
    // The IDs stand for the term where the infos known then stand: only the storage's
    // own further ways change them, and those drop the last way.
    IndexImpl& impl = *last.impl;
    auto& descriptors = impl.GetDescriptors();
    if (impl.GetLanguage() != last.language || !KnownInfosStand(impl) || !m_QueuedLeaves.Holds(descriptors))
        return false;
    DescriptorKeyCache::TopLevel* const entry = DescriptorKeyCache::FindIn(*last.keys, value);
    if (!entry) {
        missedIn = last.keys;
        return false;
    }
    const DescriptorPtr* const queued = m_QueuedLeaves.FindQueued(*entry);
    // A leaf found where it lay no longer is searched for by Insert's way, which
    // tries the place again and finds it stale.
    return (queued || entry->node.layout != 0) &&
           InsertAtLeaf(impl, *entry, queued, {m_KnownDocInfo.id, m_KnownBlockInfo.id, m_KnownZone.id},
                        origin);
}

void IndexTermStorage::InsertAny_(const TermOrigin& origin,
                                  const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                                  const String& value, const KnownSection& facts, const TopLeaf* top)
{
    IndexImpl& impl = m_pIndex->GetImpl();
    impl.FileHeldChangesBefore(&m_HeldChanges);
    const IndexImpl::HeldWriter writer(impl);
    const unsigned long language = impl.GetLanguage();
    const KelmarIdx::SectionSpec& spec = facts.spec;
    const String& delimiter = facts.delimiter;
    const KelmarDef::FieldTypeEnum type = facts.type;
    const bool reversed = facts.reversed;

    // A value that is not split is its own one part, without an array.
    vosk::ArrayT<String> split;
    const String* parts = &value;
    int n = 1;
    if (!top && !delimiter.IsEmpty() && type != KelmarDef::ttTimeRange) {
        split = SplitHierarchical(value, delimiter);
        parts = split.GetData();
        n = split.Count();
    }
    if (n == 0)
        return;

    // The leaf's term, made once for the checkup, its kept key and its descriptor.
    std::optional<TermUnit> ownLeafTerm;
    const TermUnit& leafTerm = top ? top->term : ownLeafTerm.emplace(section, parts[n - 1], type);
    if (!top && !m_pCheckupIndex.IsNull() && LeftOutByCheckup(section, spec, leafTerm))
        return;

    // Released on every way out, so that no node stays referenced between terms.
    struct ReleasePoints
    {
        InsertPoints& points;
        ~ReleasePoints() { points.Clear(); }
    } release{m_InsertPoints};
    InsertPoints& at = m_InsertPoints;

    auto& descriptors = impl.GetDescriptors();
    if (!top && !m_QueuedLeaves.Holds(descriptors))
        m_QueuedLeaves.Renew(descriptors);

    // ---- a top-level leaf this storage filed in the open transaction ----
    // It needs no section: its section holds it already and does not change.
    // The entry of a top-level leaf's key stays in place until the next key is asked
    // for, after this term: the leaf's key is taken from there, not copied.
    vosk::BinaryKey nestedKey;
    const vosk::BinaryKey* leafKeyAt = &nestedKey;
    DescriptorKeyCache::TopLevel* leafEntry = nullptr;
    DescriptorPtr leaf;
    if (top) {
        leafEntry = &top->entry;
        leaf = top->leaf;
    } else if (n == 1) {
        leafEntry = &m_DescriptorKeys.TopLevelEntry(section, spec, facts.label, facts.id, language, leafTerm,
                                                    reversed);
        leaf = m_QueuedLeaves.Find(*leafEntry);
    }
    if (leafEntry)
        leafKeyAt = &leafEntry->key;
    const vosk::BinaryKey& leafKey = *leafKeyAt;
    const bool leafQueued = !leaf.IsNull();
    // A leaf where it lay (above), once tried there already by a top-level leaf's way.
    const bool leafAtPlace = top ? top->atPlace : !leafQueued && leafEntry && leafEntry->node.layout != 0;
    const bool placeTried = top && top->placeTried;
    bool leafRewritten = false;

    // ---- section ----
    // Searched for a split value, and for a single part only when its leaf is new:
    // a leaf the list holds already lies in a section that holds it and does not
    // change.
    // The section this storage wrote last in the transaction is taken as it is: its
    // node holds it, and the commit writes its count as it then stands.
    SectionPtr sectionElement;
    bool sectionNew = false;
    bool sectionSearched = false;
    bool sectionQueued = false;
    const auto findSection = [&] {
        if (sectionSearched)
            return;
        sectionSearched = true;
        const vosk::BinaryKey& sectionKey = SectionKey(language, spec);
        sectionElement = m_QueuedSection.Find(impl.GetSections(), sectionKey);
        if (!sectionElement.IsNull()) {
            sectionQueued = true;
            return;
        }
        Holdwell::CoPtr<KelmarIdx::ISection> found;
        if (impl.GetSections().FindElement(sectionKey, found, at.Use(at.sections, InsertPoints::uSections))) {
            Holdwell::TryQueryInterface(sectionElement, found);
        } else {
            sectionElement = Section::Create(impl.GetOwner(), section);
            sectionNew = true;
        }
    };
    if (!leafQueued && n > 1)
        findSection();

    // ---- the parent chain: every part but the last, as text ----
    DescriptorPtr parent;
    vosk::BinaryKey previousKey;
    bool previousNew = false;
    bool sectionChanged = false;
    for (int i = 0; i < n - 1; ++i) {
        const TermUnit term(section, parts[i], KelmarDef::ttText);
        const DescriptorLocation location(spec, parent.IsNull() ? 0 : parent->GetID());
        const vosk::BinaryKey key = GetDescriptorKey(language, location, term, reversed);
        DescriptorPtr descriptor;
        const bool thisNew = !descriptors.FindElement(key, descriptor);
        if (thisNew) {
            CountNewDescriptor(sectionElement, parent, sectionChanged);
            descriptor = NewDescriptor(impl, location, term, section);
        }
        if (previousNew || (thisNew && !parent.IsNull()))
            WriteBack(impl, parent, previousKey);
        parent = descriptor;
        previousKey = key;
        previousNew = thisNew;
    }

    // ---- the leaf ----
    // Made only for a nested leaf's key or a new leaf: most terms meet a top-level
    // leaf again, and the location copies the spec.
    const auto leafLocation = [&] { return DescriptorLocation(spec, parent.IsNull() ? 0 : parent->GetID()); };
    if (!parent.IsNull())
        nestedKey = GetDescriptorKey(language, leafLocation(), leafTerm, reversed);
    bool leafNew = false;
    const auto findLeaf = [&] {
        leafNew = !descriptors.FindElement(leafKey, leaf, at.Use(at.descriptors, InsertPoints::uDescriptors));
        if (leafNew) {
            findSection();
            CountNewDescriptor(sectionElement, parent, sectionChanged);
            leaf = NewDescriptor(impl, leafLocation(), leafTerm, section);
        }
    };
    if (!leafQueued && !leafAtPlace)
        findLeaf();

    // ---- doc info: the document's root block ----
    const Holdwell::AutoPtrC<KelmarDoc::Block>& block = origin.block;
    const TermBlockKeys& keys = KeysOf(block);
    const String& docKey = keys.docKey;
    const String& rootKey = keys.rootKey;
    auto& docInfos = *impl.GetDocInfos();
    // Made only when new; a known or found one gives its ID.
    BlockInfoPtr docInfo;
    std::int32_t docInfoID = 0;
    bool docInfoNew = false;
    // A new one's key: the key it was searched by, with its ID.
    vosk::BinaryKey docInfoKey;
    // The search key of the root block, made once also for a term of the root block
    // itself, whose block info has the same; not made at all for the records of a
    // document known to be new (NoteNewDocument), which need no search.
    std::optional<BlockInfo_Tip_Key> rootTip;
    const unsigned long long docInfosStamp = docInfos.GetChangeStamp();
    if (m_KnownDocInfo.Holds(docInfosStamp, docKey, rootKey)) {
        docInfoID = m_KnownDocInfo.id;
    } else if (!m_NewDocument.Holds(m_NewDocument.docInfosStamp, docInfosStamp, docKey) &&
               FindLiveInfo(docInfos, rootTip.emplace(docKey, rootKey), docInfo,
                            at.Use(at.docInfos, InsertPoints::uDocInfos))) {
        docInfoID = docInfo->GetID();
        m_KnownDocInfo = {docInfos.GetChangeStamp(), docKey, rootKey, docInfoID};
    } else {
        docInfo = docInfos.GetTraits()->CreateElement(Writable(*keys.root), docKey, rootKey);
        docInfoID = docInfo->GetID();
        docInfoKey = rootTip ? rootTip->LiveKey(docInfoID) : LiveBlockInfoKey(docKey, rootKey, docInfoID);
        docInfoNew = true;
        m_nBlockPosition = 0;
    }

    // ---- block info ----
    const String& blockKey = keys.blockKey;
    auto& blockInfos = *impl.GetBlockInfos();
    BlockInfoPtr blockInfo;
    std::int32_t blockInfoID = 0;
    bool blockInfoNew = false;
    vosk::BinaryKey blockInfoKey;
    std::optional<BlockInfo_Tip_Key> blockTip;
    // The search key, for a block info neither known nor of a document known to be new.
    const BlockInfo_Tip_Key* tip = nullptr;
    const unsigned long long blockInfosStamp = blockInfos.GetChangeStamp();
    const bool blockInfoKnown = m_KnownBlockInfo.Holds(blockInfosStamp, docKey, blockKey);
    if (!blockInfoKnown && !m_NewDocument.Holds(m_NewDocument.blockInfosStamp, blockInfosStamp, docKey))
        tip = rootTip && SameText(blockKey, rootKey) ? &*rootTip : &blockTip.emplace(docKey, blockKey);
    if (blockInfoKnown) {
        blockInfoID = m_KnownBlockInfo.id;
    } else if (tip &&
               FindLiveInfo(blockInfos, *tip, blockInfo, at.Use(at.blockInfos, InsertPoints::uBlockInfos))) {
        blockInfoID = blockInfo->GetID();
        m_KnownBlockInfo = {blockInfos.GetChangeStamp(), docKey, blockKey, blockInfoID};
    } else {
        // A new document's root block: its block info is made of the doc info made
        // of that block just now, which found its keys and label.
        // Its key, too, is the doc info's key with its own ID.
        const bool likeDocInfo = docInfoNew && SameText(blockKey, rootKey);
        blockInfo = likeDocInfo ? blockInfos.GetTraits()->CreateElementLike(docInfo)
                                : blockInfos.GetTraits()->CreateElement(Writable(*block), docKey, blockKey);
        blockInfoID = blockInfo->GetID();
        blockInfoKey = tip           ? tip->LiveKey(blockInfoID)
                       : likeDocInfo ? LiveBlockInfoKey(docInfoKey, blockInfoID)
                                     : LiveBlockInfoKey(docKey, blockKey, blockInfoID);
        blockInfo->SetRelativePos(m_nBlockPosition++);
        blockInfoNew = true;
    }

    // ---- zone ----
    const String& termPath = origin.termPath;
    auto& zones = impl.GetZones();
    ZonePtr zone;
    std::int32_t zoneID = 0;
    bool zoneNew = false;
    if (m_KnownZone.stamp != 0 && m_KnownZone.stamp == zones.GetChangeStamp() &&
        SameText(m_KnownZone.termPath, termPath)) {
        zoneID = m_KnownZone.id;
    } else if (zones.FindElement(termPath, zone, at.Use(at.zones, InsertPoints::uZones))) {
        zoneID = zone->GetID();
        m_KnownZone = {zones.GetChangeStamp(), termPath, zoneID};
    } else {
        zone = zones.GetTraits()->CreateElement(origin.source);
        zoneID = zone->GetID();
        impl.GetZonesByID().FillInsertPoint(zoneID, at.Use(at.zonesByID, InsertPoints::uZonesByID));
        zoneNew = true;
    }

    // Inside a transaction (`level`, the Descriptors list's) the leaf's node is
    // written at the commit, and the index holds its doc pointer till then.
    bool docPointerHeld = false;
    const auto insertDocPointer = [&](const DescriptorPtr& descriptor, std::int32_t level) {
        if (level > 0 && impl.HoldsDocPointers())
            docPointerHeld = true;
        else
            descriptor->InsertDocPointer(docInfoID, blockInfoID, zoneID, origin.adjacency, origin.reliable);
    };
    // One an earlier transaction wrote is as its commit left it: its record is not
    // decoded again. Where the node no longer lies there, the leaf is searched for.
    if (leafAtPlace) {
        if (!placeTried) {
            leaf = m_QueuedLeaves.FindCommitted(*leafEntry);
            leafRewritten = descriptors.ChangeElementAt(
                leafEntry->node, leafKey, leaf, leaf.IsNull(), [&](const DescriptorPtr& descriptor) {
                    insertDocPointer(descriptor, descriptors.GetTransactionLevel_());
                });
        }
        if (!leafRewritten) {
            leaf = DescriptorPtr();
            findLeaf();
        }
    }
    if (!leafRewritten)
        insertDocPointer(leaf, descriptors.GetTransactionLevel());
    if (docPointerHeld)
        impl.HoldDocPointerOf(leaf, docInfoID, blockInfoID, zoneID, origin.adjacency, origin.reliable);

    // ---- writes ----
    // Each key is made once, for its list and for the by-ID list. A record the
    // search found no place for, being above the list's last, and a new ID go at
    // their list's end, from where the last new one ended it, as its record alone
    // until the commit (AppendNewRecord).
    // Where no search filled the insert point, the record goes at the end, above the
    // last (RecordAtEnd).
    if (blockInfoNew) {
        const vosk::BinaryKey& key = blockInfoKey;
        const bool atEnd = !at.blockInfos.forwardUpdate[0];
        InsertNew(blockInfos, at.Use(at.blockInfos, InsertPoints::uBlockInfos), impl.GetBlockInfosEnd(), key,
                  blockInfo);
        m_KnownBlockInfo = {blockInfos.GetChangeStamp(), docKey, blockKey, blockInfoID};
        m_LastBlockInfoAtEnd = atEnd ? RecordAtEnd{m_KnownBlockInfo.stamp, key} : RecordAtEnd();
        AppendNewRecord(impl.GetBlockInfosByID(), impl.GetBlockInfosByIDEnd(), blockInfoID, key);
    }
    if (docInfoNew) {
        const vosk::BinaryKey& key = docInfoKey;
        const bool atEnd = !at.docInfos.forwardUpdate[0];
        InsertNew(docInfos, at.Use(at.docInfos, InsertPoints::uDocInfos), impl.GetDocInfosEnd(), key,
                  docInfo);
        m_KnownDocInfo = {docInfos.GetChangeStamp(), docKey, rootKey, docInfoID};
        m_LastDocInfoAtEnd = atEnd ? RecordAtEnd{m_KnownDocInfo.stamp, key} : RecordAtEnd();
        AppendNewRecord(impl.GetDocInfosByID(), impl.GetDocInfosByIDEnd(), docInfoID, key);
    }
    if (zoneNew) {
        zones.Insert(at.Use(at.zones, InsertPoints::uZones), zone);
        m_KnownZone = {zones.GetChangeStamp(), termPath, zoneID};
        impl.GetZonesByID().InsertNode(at.Use(at.zonesByID, InsertPoints::uZonesByID), zoneID, termPath);
    }
    // A descriptor found replaces its node's element, which writes its new doc
    // pointers (one found where it lay has done so above). A queued leaf's node holds
    // this element and writes it at the commit.
    if (!leafRewritten && !leafQueued) {
        descriptors.InsertNode(at.Use(at.descriptors, InsertPoints::uDescriptors), leafKey, leaf);
        if (leafEntry)
            leafEntry->node = descriptors.PlaceAfter(at.descriptors);
    }
    impl.AddDescriptorByDocInfo(docInfoID, leafKey);
    // A new leaf is found by its ID as well (a new parent is, through WriteBack).
    if (leafNew)
        impl.GetDescriptorsByID().Insert(leaf->GetID(), leafKey);
    if (previousNew || (leafNew && !parent.IsNull()))
        WriteBack(impl, parent, previousKey);
    // Under the key it was searched by: the section's own key in the index language.
    if ((sectionNew || sectionChanged) && !sectionQueued) {
        const vosk::BinaryKey& sectionKey = SectionKey(language, spec);
        impl.GetSections().InsertNode(at.Use(at.sections, InsertPoints::uSections), sectionKey,
                                      Holdwell::CoPtr<KelmarIdx::ISection>(sectionElement));
        m_QueuedSection.Note(impl.GetSections(), sectionKey, sectionElement);
    }
    // A queued leaf met again has written nothing to the list: it stands as Holds
    // found it.
    if (!leafQueued)
        m_QueuedLeaves.Note(descriptors, leafEntry, leaf);
    // A top-level leaf's term leaves the way for the next one like it, as the short
    // way does (InsertLikeLast): the infos known now are those of its block and term
    // path, and its section's kept keys hold its leaf's entry.
    if (top && top->share && m_bDefinitionsHeld)
        m_LastShortWay = {&impl, language, section.Get(), origin.block.Get(), origin.termPath, top->share};
}

void IndexTermStorage::QueuedLeaves::Renew(const Laddera::SkipListT<DescriptorSkipListTraits>& list)
{
    if (leaves.empty() || leaves.size() > kKeptLeaves || !mark.MarkAfterOwnCommit(list)) {
        Clear();
        return;
    }
    ++round;
}

void IndexTermStorage::QueuedLeaves::Note(const Laddera::SkipListT<DescriptorSkipListTraits>& list,
                                          DescriptorKeyCache::TopLevel* entry, const DescriptorPtr& leaf)
{
    // A mark that held before the writes follows them; only a new one needs the lock.
    if (mark.stamp != 0) {
        mark.Follow(list);
    } else if (!mark.Mark(list)) {
        Clear();
        return;
    }
    if (entry && entry->mark != round) {
        // A kept leaf queued again keeps its place.
        const DescriptorPtr* committed = CommittedAt(*entry);
        if ((committed ? committed->Get() : nullptr) != leaf.Get()) {
            entry->place = leaves.size();
            leaves.push_back(leaf);
        }
        entry->mark = round;
    }
}

void IndexTermStorage::RewriteDeferred()
{
    std::vector<QueuedLeaves::Deferred>& deferred = m_QueuedLeaves.deferred;
    if (deferred.empty())
        return;
    IndexImpl& impl = *m_QueuedLeaves.impl;
    const IndexImpl::HeldWriter writer(impl);
    auto& descriptors = impl.GetDescriptors();
    const std::vector<DescriptorPtr>& leaves = m_QueuedLeaves.leaves;
    // The mark follows these writes where nothing else has changed the list since
    // the storage's own last one: they are the storage's own.
    const bool marked = m_QueuedLeaves.mark.Holds(descriptors);
    // In the order the nodes lie, each fetched ahead with its leaf and key. What is
    // sorted is each one's position with its index (by radix, as a commit sorts its
    // queue), not the entries: a commit defers thousands, and moving their keys about
    // costs more than the sort. A node lies at one position: no two entries tie.
    std::vector<std::pair<long long, std::uint32_t>>& order = m_QueuedLeaves.order;
    order.clear();
    order.reserve(deferred.size());
    for (std::size_t i = 0; i < deferred.size(); ++i)
        order.emplace_back(deferred[i].node.position, static_cast<std::uint32_t>(i));
    Laddera::SortByPosition(order, m_QueuedLeaves.scratch);
    const auto at = [&](std::size_t i) -> QueuedLeaves::Deferred& { return deferred[order[i].second]; };
    std::vector<std::size_t> missed;
    constexpr std::size_t kTermBehind = 4;
    try {
        descriptors.ChangeElementsAt(
            deferred.size(), [&](std::size_t i) -> Laddera::NodePlace& { return at(i).node; },
            [&](std::size_t i) -> const vosk::BinaryKey& { return at(i).key; },
            [&](std::size_t i) -> const DescriptorPtr& { return leaves[at(i).place]; },
            [&](std::size_t i) {
                // The leaf's record size is taken from its texts: the leaf first, its
                // term's characters once it is there.
                DescriptorSkipListTraits::PrefetchElement(leaves[at(i).place], 0);
                __builtin_prefetch(at(i).key.GetBytes());
                if (i >= kTermBehind)
                    DescriptorSkipListTraits::PrefetchElement(leaves[at(i - kTermBehind).place], 1);
            },
            [&](std::size_t i) { missed.push_back(i); });
        // Where a node lies no longer there, it is searched for and takes the leaf,
        // which holds the transaction's doc pointers of the term.
        for (const std::size_t i : missed) {
            const QueuedLeaves::Deferred& d = at(i);
            Laddera::InsertPointT<DescriptorSkipListTraits> point;
            DescriptorPtr found;
            if (!descriptors.FindElement(d.key, found, &point))
                Faulter::ThrowAssertException("a kept leaf is in its list",
                                              "kelmaridxstream_indextermstorage", __LINE__);
            descriptors.InsertNode(&point, d.key, leaves[d.place]);
            point.Clear();
        }
    } catch (...) {
        // All stay held, for the next time the index asks: a node rewritten again
        // with the same leaf stays as it was.
        impl.HoldChangesOf(&m_HeldChanges);
        throw;
    }
    deferred.clear();
    if (marked)
        m_QueuedLeaves.mark.Follow(descriptors);
}

void IndexTermStorage::QueuedLeaves::Clear()
{
    if (impl)
        impl->FileHeldDocPointers();
    Forget();
}

void IndexTermStorage::QueuedLeaves::Forget()
{
    deferred.clear();
    mark = OwnWrite();
    if (!leaves.empty()) {
        leaves.clear();
        ++round;
    }
    kept = round;
}

SectionPtr IndexTermStorage::QueuedSection::Find(const SectionSkipList& list,
                                                 const vosk::BinaryKey& sectionKey) const
{
    if (!mark.Holds(list) || key.Length() != sectionKey.Length() ||
        std::memcmp(key.GetBytes(), sectionKey.GetBytes(), static_cast<std::size_t>(key.Length())) != 0)
        return SectionPtr();
    return element;
}

void IndexTermStorage::QueuedSection::Note(const SectionSkipList& list, const vosk::BinaryKey& sectionKey,
                                           const SectionPtr& written)
{
    if (!mark.Mark(list)) {
        Clear();
        return;
    }
    key = sectionKey;
    element = written;
}

IndexTermStoragePtr CreateIndexTermStorage()
{
    return IndexTermStoragePtr(new Holdwell::UnknownImplT<IndexTermStorage>());
}

} // namespace KelmarIdxStream
