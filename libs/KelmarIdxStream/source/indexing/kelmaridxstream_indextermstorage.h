// The term storage that writes every term at once into the lists of an open index:
// the section found or made, a hierarchical value as a chain of nested descriptors,
// the document's doc info and the block's block info with their IDs and relative
// positions, the zone of the term path, and a doc pointer of the leaf descriptor.
//
// Every list that receives a new element is searched once: the search fills that
// list's insert point and the insertion links the new node in there. The entries
// by doc info go to the index, which files those of one doc info together. The insert
// points are members only so that they are not built for every term; each AddTerm
// releases them all at its end, so that no node stays pinned between terms.
// The keys of top-level leaf descriptors are kept by section and term text: they
// depend on nothing a list holds. The doc info and block info of the last term are
// kept by ID for the next terms of the same block, which come one after the other:
// while their list's change stamp stands, searching it again would find the same
// element. So is the zone of the last term path.
//
// A top-level leaf descriptor filed in the open transaction is kept by its key: its
// node stays queued for the commit and holds that very element, which takes its
// further doc pointers at the flush, so a term met again needs neither a section, a
// search nor another write of the node. The leaves are kept while the Descriptors
// list stands as the storage left it (its change stamp and commit count) and a
// transaction is open; any other change or a rollback drops them all. A commit
// that was the only change since the storage's last write keeps them, as what the
// file now holds: the key's entry keeps where the leaf's node lies in the list, and
// while no node of the list has moved or left, a later transaction rewrites the
// kept leaf there, with neither a search nor its record decoded again. After any
// other commit the leaf is taken from its node there, which decodes it.
//
// The storage takes no lock: between a search and the insertion at its point no
// other writer may change that list, so one inserter writes an index at a time.
#pragma once

#include <KelmarIdxStream_IndexTermStorage.h>

#include "core/kelmaridxstream_indeximpl.h"
#include "indexing/kelmaridxstream_descriptorkeys.h"

#include <KelmarDef_IndexSection.h>

#include <Holdwell_ComObj.h>
#include <Laddera_InsertPoint.h>
#include <Loomtrace_ThreadDebugger.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace KelmarIdxStream {

class IndexTermStorage : public Holdwell::UnknownImplBase, public IIndexTermStorage
{
public:
    // One insert point for each list a term searches, in this order. The
    // DescriptorsByID point is never inserted at: a descriptor's ID is filed when it
    // is written back as a parent. New IDs of block infos and doc infos, and their
    // records above the last, go at their list's end through the index's end points. A point is handed to its
    // list through Use, which notes it, so that Clear releases only the points the term used: most terms use
    // none.
    struct InsertPoints
    {
        enum Used : unsigned
        {
            uSections = 1u << 0,
            uDescriptors = 1u << 1,
            uDescriptorsByID = 1u << 2,
            uBlockInfos = 1u << 3,
            uDocInfos = 1u << 4,
            uZones = 1u << 5,
            uZonesByID = 1u << 6,
        };

        Laddera::InsertPointT<SectionSkipListTraits> sections;
        Laddera::InsertPointT<DescriptorSkipListTraits> descriptors;
        Laddera::InsertPointT<IDSkipListTraits<vosk::BinaryKey>> descriptorsByID;
        Laddera::InsertPointT<BlockInfoSkipListTraits> blockInfos;
        Laddera::InsertPointT<BlockInfoSkipListTraits> docInfos;
        Laddera::InsertPointT<ZoneSkipListTraits> zones;
        Laddera::InsertPointT<IDSkipListTraits<Textura::StringT<char16_t>>> zonesByID;
        // The points handed out since the last Clear.
        unsigned used = 0;

        template <class P>
        P* Use(P& point, Used which)
        {
            used |= which;
            return &point;
        }
        // Inline for the terms that used none.
        void Clear()
        {
            if (used != 0)
                ClearUsed();
        }
        void ClearUsed();
    };

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    // Insert into the source's section and, for a ttAlphaNum section with child
    // nodes, into the first child when that is a section.
    void AddTerm(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source) override;
    // The same for a caller that holds the source's index section.
    void AddTerm(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source,
                 const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section);
    ~IndexTermStorage() override;

    void SetIndex(const Holdwell::CoPtr<Index>& index) override
    {
        // The doc pointers the old index holds for the leaves go to them first.
        m_QueuedLeaves.Clear();
        if (m_QueuedLeaves.impl)
            m_QueuedLeaves.impl->ForgetHeldChanges(&m_HeldChanges);
        m_pIndex = index;
        m_QueuedLeaves.impl = index.IsNull() ? nullptr : &index->GetImpl();
        m_HeldChanges.storage = this;
        m_DescriptorKeys.Clear();
        m_KnownDocInfo = KnownInfo();
        m_KnownBlockInfo = KnownInfo();
        m_KnownZone = KnownZone();
        m_QueuedLeaves.Clear();
        m_QueuedSection.Clear();
        ForgetSections();
        m_NewDocument = NewDocument();
        m_LastShortWay = LastShortWay();
        m_LastBlockInfoAtEnd = RecordAtEnd();
        m_LastDocInfoAtEnd = RecordAtEnd();
    }
    void SetCheckupIndex(const Holdwell::CoPtrC<KelmarIdx::IIndex>& index) override
    {
        m_pCheckupIndex = index;
        m_LastShortWay = LastShortWay();
    }
    void SetCheckupAllowedIndexSectionsOnly(bool allowedOnly) override
    {
        m_bAllowedIndexSectionsOnly = allowedOnly;
    }
    void SetCheckupReliableDescriptorsOnly(bool reliableOnly) override
    {
        m_bReliableDescriptorsOnly = reliableOnly;
    }

    // While held, each section's spec and hierarchical delimiter are found once, not
    // for every term: the term inserter holds them for one document, whose terms come
    // from definitions that stand still meanwhile. Letting go forgets what was found,
    // so that a definition changed before the next document is read anew.
    void HoldDefinitions(bool hold)
    {
        m_bDefinitionsHeld = hold;
        ForgetSections();
        m_TermBlock = TermBlockKeys();
        m_NewDocument = NewDocument();
        m_LastShortWay = LastShortWay();
    }
    // The document whose terms come next sorts above the last record of both info
    // lists, as the term inserter found with the lists at these change stamps (read
    // before it looked): its doc info and block infos are new, and while a list's
    // stamp stands they go at its end without another look. Forgotten with the held
    // definitions.
    void NoteNewDocument(const Textura::StringT<char16_t>& docKey, unsigned long long blockInfosStamp,
                         unsigned long long docInfosStamp)
    {
        m_NewDocument = NewDocument{docKey, blockInfosStamp, docInfosStamp};
    }
    // The key of the record this storage put last at the end of the block infos (the
    // doc infos), above every other, and the list's change stamp right after (0:
    // none): while the stamp stands, that record is the list's last, and a key is
    // above the last where it sorts above this one.
    struct RecordAtEnd
    {
        unsigned long long stamp = 0;
        vosk::BinaryKey key;
    };
    const RecordAtEnd& LastBlockInfoAtEnd() const { return m_LastBlockInfoAtEnd; }
    const RecordAtEnd& LastDocInfoAtEnd() const { return m_LastDocInfoAtEnd; }

    // One term into one section. Without an index, a value that is not blank raises
    // the null-pointer error. The writes come last, in a fixed order, so a failure
    // can leave earlier ones done: the caller's transaction undoes them.
    void Insert(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source,
                const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section);

    // The tokens of one field value, handed over as text where the term inserter
    // would set each into the value's own copy of its source and add that (AddTerm):
    // they share the copy's section, block, term path and reliability, which are
    // asked for once, with the first token that is not blank. The source and the
    // section are the caller's, who holds them while the tokens come: they are not
    // counted again for the value.
    class ValueTerms
    {
    public:
        ValueTerms(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source,
                   const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section)
            : m_pSource(source), m_pSection(section)
        {}

    private:
        friend class IndexTermStorage;
        const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& m_pSource;
        const Holdwell::AutoPtrC<KelmarDef::IndexSection>& m_pSection;
        bool m_bKnown = false;
        Holdwell::AutoPtrC<KelmarDef::IndexSection> m_pAlsoIndexedIn;
        Holdwell::AutoPtrC<KelmarDoc::Block> m_pBlock;
        Textura::StringT<char16_t> m_TermPath;
        bool m_bReliable = false;
    };
    // The token `text` at `adjacency` of the value, as AddTerm would take it.
    void AddValueTerm(ValueTerms& terms, const Textura::StringT<char16_t>& text, int adjacency);
    // Shown the value's next tokens (text and number) before they come, the storage
    // starts fetching what it reads of their kept keys, in the share its last new key
    // went to, where that is of the value's section: mostly the one the tokens are
    // looked up in. Only a hint: the tokens go their way as they would without it.
    void PrefetchValueTerms(const ValueTerms& terms, const std::pair<Textura::StringT<char16_t>, int>* tokens,
                            std::size_t count) const;

    // The parts of a value: split at each occurrence of the whole (non-empty)
    // delimiter, every part without the white space around it, empty parts dropped.
    static vosk::ArrayT<Textura::StringT<char16_t>>
    SplitHierarchical(const Textura::StringT<char16_t>& value, const Textura::StringT<char16_t>& delimiter);

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // What a term takes from its source beside its text: a new zone is made of the
    // source.
    struct TermOrigin
    {
        const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source;
        const Holdwell::AutoPtrC<KelmarDoc::Block>& block;
        const Textura::StringT<char16_t>& termPath;
        int adjacency;
        bool reliable;
    };
    // Insert's work for a value that is not blank. A term like the last one (below)
    // goes the short way at once, without the call of the rest (InsertFurther_).
    void Insert(const TermOrigin& origin, const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                const Textura::StringT<char16_t>& value)
    {
        const DescriptorKeyCache::SectionKeys* missedIn = nullptr;
        if (!m_LastShortWay.impl || !InsertLikeLast(origin, section.Get(), value, missedIn))
            InsertFurther_(origin, section, value, missedIn);
    }
    // A value that is not split, without a checkup index, is a top-level leaf: its
    // entry and queued leaf are found here, and most such terms end here; the rest go
    // the way of every term (InsertAny_). `missedIn`, where not null, are kept keys
    // the short way found no entry of the value in just before.
    void InsertFurther_(const TermOrigin& origin, const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                        const Textura::StringT<char16_t>& value,
                        const DescriptorKeyCache::SectionKeys* missedIn);

    // Whether the term is not to be stored: its section may not be checked (with the
    // allowed-sections flag), or the checkup index holds the leaf term (reliably,
    // with the reliable-only flag).
    bool LeftOutByCheckup(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                          const KelmarIdx::SectionSpec& spec, const KelmarIdx::TermUnit& leaf) const;

public:
    // The rules the bulk storage shares. The checkup rule as above, for any storage's
    // settings; `checkupIndex` is not null.
    static bool LeftOutByCheckup(const KelmarIdx::IIndex& checkupIndex, bool allowedSectionsOnly,
                                 bool reliableOnly,
                                 const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                                 const KelmarIdx::SectionSpec& spec, const KelmarIdx::TermUnit& leaf);
    // The section that also takes every term of `section`: the first child of an
    // alphanumeric section, unless that child is a group of sections; null otherwise.
    static Holdwell::AutoPtrC<KelmarDef::IndexSection>
    AlsoIndexedIn(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section);

private:
    // A doc info or block info found or put in under its two keys, with the change
    // stamp its list had then (0: none).
    struct KnownInfo
    {
        unsigned long long stamp = 0;
        Textura::StringT<char16_t> docKey;
        Textura::StringT<char16_t> blockKey;
        std::int32_t id = 0;

        // Inline, by force (left to itself the compiler calls it): every term asks twice.
        [[gnu::always_inline]] bool Holds(unsigned long long listStamp, const Textura::StringT<char16_t>& doc,
                                          const Textura::StringT<char16_t>& block) const
        {
            return stamp != 0 && stamp == listStamp && SameText(docKey, doc) && SameText(blockKey, block);
        }
    };

    // What NoteNewDocument was told (stamps of 0: nothing).
    struct NewDocument
    {
        Textura::StringT<char16_t> docKey;
        unsigned long long blockInfosStamp = 0;
        unsigned long long docInfosStamp = 0;

        // Whether a record of the document goes at the end of the list, which had
        // `noted` then and has `listStamp` now.
        bool Holds(unsigned long long noted, unsigned long long listStamp,
                   const Textura::StringT<char16_t>& doc) const
        {
            return noted != 0 && noted == listStamp && SameText(docKey, doc);
        }
    };

    // The zone of a term path, with the change stamp of the zones list then.
    struct KnownZone
    {
        unsigned long long stamp = 0;
        Textura::StringT<char16_t> termPath;
        std::int32_t id = 0;
    };

    // Where a list stood after this storage's own write inside a transaction. Read
    // without the lock: while neither the change stamp nor the commit count has moved
    // since, that transaction is open still (its outermost commit counts, and a
    // rollback that drops a queued write renews the stamp) and nothing else has
    // written the list.
    struct OwnWrite
    {
        unsigned long long stamp = 0; // 0: none
        unsigned long long commits = 0;

        // Inline, by force: the short way of a term asks it (left to itself the compiler calls it).
        template <class List>
        [[gnu::always_inline]] bool Holds(const List& list) const
        {
            return stamp != 0 && stamp == list.GetChangeStamp() && commits == list.GetCommitCount();
        }
        // After the write; false, marking nothing, outside a transaction.
        template <class List>
        bool Mark(const List& list)
        {
            const Loomtrace::DbgThreadMutexLock lock(list.GetMutex_(), "IndexTermStorage", __LINE__);
            if (list.GetTransactionLevel_() > 0) {
                stamp = list.GetChangeStamp_();
                commits = list.GetCommitCount_();
            } else {
                stamp = 0;
            }
            return stamp != 0;
        }
        // After the caller's own writes, where Holds was true just before them: the
        // list's new stamp, read without the lock. The writes were the only change
        // since; a transaction is open still unless a commit ended it (which its own
        // writes made outermost where none was open), and the commit count, left as
        // it was, then fails the next Holds.
        template <class List>
        void Follow(const List& list)
        {
            stamp = list.GetChangeStamp();
        }
        // Where Holds fails: whether the one change of the list since the write was
        // the outermost commit that followed it and a transaction is open again; if
        // so, marks the list as it stands.
        template <class List>
        bool MarkAfterOwnCommit(const List& list)
        {
            const Loomtrace::DbgThreadMutexLock lock(list.GetMutex_(), "IndexTermStorage", __LINE__);
            if (list.GetTransactionLevel_() == 0 || list.GetCommitCount_() != commits + 1 ||
                !list.StandsAsCommittedFrom_(stamp))
                return false;
            stamp = list.GetChangeStamp_();
            commits = list.GetCommitCount_();
            return true;
        }
    };

    // The top-level leaves queued in the open transaction (above), and those of the
    // transactions before it that only their own commits followed. Each is noted
    // beside its kept key: the key's entry carries the round it was queued in and
    // its place among the leaves; a transaction is a round, and the rounds from
    // `kept` on name the kept leaves, the last one those queued now.
    //
    // Inside the transaction the index holds a leaf's further doc pointers for it
    // (IndexImpl::HoldDocPointer) by its address here: the leaves hand them over
    // before they let go of any (Clear).
    //
    // A kept leaf met again in a later transaction is queued at once, under its
    // place among the leaves, and its node rewritten where it lies (ChangeElementAt)
    // only when the index makes the changes held (IndexImpl::HoldChangesOf): all of
    // a transaction's at once, in the order their nodes lie, before the doc pointers
    // held are filed and before any other writer changes the lists. Until then the
    // kept leaf, as its commit wrote it, is the node's element still.
    struct QueuedLeaves
    {
        IndexImpl* impl = nullptr;
        OwnWrite mark;
        // Where the node lay, under which key, and the leaf's place among the leaves.
        struct Deferred
        {
            Laddera::NodePlace node;
            vosk::BinaryKey key;
            std::size_t place;
        };
        std::vector<Deferred> deferred;
        // The rewrite's order of the deferred (position, index), and the sort's room,
        // kept from one transaction to the next.
        std::vector<std::pair<long long, std::uint32_t>> order;
        std::vector<std::pair<long long, std::uint32_t>> scratch;
        unsigned long long round = 1;
        unsigned long long kept = 1;
        std::vector<DescriptorPtr> leaves;

        // The most leaves kept past a commit; more start afresh.
        static constexpr std::size_t kKeptLeaves = DescriptorKeyCache::kKeptKeys;

        // Whether the list stands as the last Note left it, inside that transaction.
        // Inline, by force: every term asks.
        [[gnu::always_inline]] bool Holds(const Laddera::SkipListT<DescriptorSkipListTraits>& list) const
        {
            return mark.Holds(list);
        }
        // Where Holds failed: a new round that keeps the leaves when only their
        // commit has changed the list since and a transaction is open; else Clear.
        void Renew(const Laddera::SkipListT<DescriptorSkipListTraits>& list);
        // The leaf queued in this transaction under the entry. Inline: every term asks.
        DescriptorPtr Find(const DescriptorKeyCache::TopLevel& entry) const
        {
            const DescriptorPtr* queued = FindQueued(entry);
            return queued ? *queued : DescriptorPtr();
        }
        // Where the leaves hold it (null: none), until the next Note or Clear.
        const DescriptorPtr* FindQueued(const DescriptorKeyCache::TopLevel& entry) const
        {
            return entry.mark == round && entry.place < leaves.size() && !leaves[entry.place].IsNull()
                       ? &leaves[entry.place]
                       : nullptr;
        }
        // The leaf an earlier transaction queued under the entry, as its commit wrote it.
        DescriptorPtr FindCommitted(const DescriptorKeyCache::TopLevel& entry) const
        {
            const DescriptorPtr* committed = CommittedAt(entry);
            return committed ? *committed : DescriptorPtr();
        }
        // Where the leaves hold that one (null: none), until the next Note or Clear.
        const DescriptorPtr* CommittedAt(const DescriptorKeyCache::TopLevel& entry) const
        {
            return entry.mark >= kept && entry.mark < round && entry.place < leaves.size()
                       ? &leaves[entry.place]
                       : nullptr;
        }
        // After the storage's own writes of a term, where Holds was true before
        // them or Renew made it so: the list's state, and the leaf under `entry`
        // when it is a top-level one. Outside a transaction nothing is kept (or what
        // was kept is dropped by the next Renew, before it is asked for).
        void Note(const Laddera::SkipListT<DescriptorSkipListTraits>& list,
                  DescriptorKeyCache::TopLevel* entry, const DescriptorPtr& leaf);
        void Clear();
        // Clear without the filing, for a rollback that drops what the index holds.
        void Forget();
    };

    // The section this storage last wrote in the open transaction, under its key: its
    // node holds this very element, which the commit writes as it then stands (the
    // index rebuilds every queued section's record), so a further new descriptor of
    // the section only counts in it, without a search or another write of the node.
    struct QueuedSection
    {
        OwnWrite mark;
        vosk::BinaryKey key;
        SectionPtr element;

        // The kept element when it is that of `sectionKey` and the list stands as
        // Note left it; null otherwise.
        SectionPtr Find(const SectionSkipList& list, const vosk::BinaryKey& sectionKey) const;
        void Note(const SectionSkipList& list, const vosk::BinaryKey& sectionKey, const SectionPtr& written);
        void Clear()
        {
            mark = OwnWrite();
            element = SectionPtr();
        }
    };

    // The key of a section in the sections list, made again only for another
    // language, label or ID: the terms of one section come in runs.
    struct KnownSectionKey
    {
        unsigned long language = 0;
        Textura::StringT<char16_t> label;
        Textura::StringT<char16_t> id;
        vosk::BinaryKey key;
    };
    const vosk::BinaryKey& SectionKey(unsigned long language, const KelmarIdx::SectionSpec& spec);

    // What a term's insertion asks of its section: the spec in the index's language,
    // its label and ID (the top-level keys compare the same strings by address), the
    // delimiter, its own or else its index definition's, its type, its direction and
    // whether it excludes symbols from its terms' keys (a term unit of a section that
    // excludes none is made without asking it). Kept while the definitions are held: a
    // document's terms come from a few sections.
    struct KnownSection
    {
        KnownSection(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section, unsigned long language);

        const KelmarDef::IndexSection* section;
        unsigned long language;
        KelmarIdx::SectionSpec spec;
        Textura::StringT<char16_t> label;
        Textura::StringT<char16_t> id;
        Textura::StringT<char16_t> delimiter;
        KelmarDef::FieldTypeEnum type;
        bool reversed;
        bool excludesSymbols;

        // The term unit of `value` in the section, as TermUnit(section, value, type),
        // made in `term`: a term unit copied costs as much as one made.
        KelmarIdx::TermUnit& EmplaceTermOf(std::optional<KelmarIdx::TermUnit>& term,
                                           const Holdwell::AutoPtrC<KelmarDef::IndexSection>& indexSection,
                                           const Textura::StringT<char16_t>& value) const
        {
            return excludesSymbols ? term.emplace(indexSection, value, type) : term.emplace(value, type);
        }
    };
    // Valid until the next call. The terms of a value come from one section: the one
    // found last is tried first, inline.
    const KnownSection& SectionFacts(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                                     unsigned long language)
    {
        if (m_pLastSection && m_pLastSection->section == section.Get() &&
            m_pLastSection->language == language)
            return *m_pLastSection;
        return FindSectionFacts_(section, language);
    }
    const KnownSection& FindSectionFacts_(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                                          unsigned long language);
    void ForgetSections()
    {
        m_Sections.clear();
        m_pLastSection = nullptr;
    }

    // What Insert found of a top-level leaf before it handed the term on: the leaf's
    // term and kept entry, the leaf queued under it (null where none is, or where it
    // was tried where it lay and no longer lies there), whether it was found where it
    // may lie, and whether it was tried there.
    struct TopLeaf
    {
        const KelmarIdx::TermUnit& term;
        DescriptorKeyCache::TopLevel& entry;
        // The kept keys of the section's share that hold the entry (null where the
        // section excludes symbols from its terms' keys).
        DescriptorKeyCache::SectionKeys* share;
        DescriptorPtr leaf;
        bool atPlace = false;
        bool placeTried = false;
    };
    // The way of every term, given what Insert found of its top-level leaf (or null:
    // nothing), out of line from Insert's short way.
    [[gnu::noinline]] void InsertAny_(const TermOrigin& origin,
                                      const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                                      const Textura::StringT<char16_t>& value, const KnownSection& facts,
                                      const TopLeaf* top);

    // The keys of the block the last term lay in, its document's and its root
    // block's, while the definitions are held: the document stands still while it is
    // indexed, and the terms of a field, all of one block, come one after the other.
    struct TermBlockKeys
    {
        const KelmarDoc::Block* block = nullptr;
        // The document's root block, as the keys were found: a new doc info is made of
        // it without walking up to the document again.
        const KelmarDoc::Block* root = nullptr;
        Textura::StringT<char16_t> docKey;
        Textura::StringT<char16_t> rootKey;
        Textura::StringT<char16_t> blockKey;
    };
    // Those of the term's block, found anew for another block; those of the last
    // block inline.
    const TermBlockKeys& KeysOf(const Holdwell::AutoPtrC<KelmarDoc::Block>& block)
    {
        if (m_bDefinitionsHeld && m_TermBlock.block == block.Get())
            return m_TermBlock;
        return FindKeysOf_(block);
    }
    const TermBlockKeys& FindKeysOf_(const Holdwell::AutoPtrC<KelmarDoc::Block>& block);

    // The IDs of the doc info, block info and zone a term of the block and term path
    // takes, where the last ones found or put in stand for it still.
    struct KnownIDs
    {
        std::int32_t docInfo = 0;
        std::int32_t blockInfo = 0;
        std::int32_t zone = 0;
    };
    // Inline: most terms end here.
    bool FindKnownIDs(IndexImpl& impl, const TermBlockKeys& keys, const Textura::StringT<char16_t>& termPath,
                      KnownIDs& known) const
    {
        if (!KnownInfosStand(impl) || !SameText(m_KnownDocInfo.docKey, keys.docKey) ||
            !SameText(m_KnownDocInfo.blockKey, keys.rootKey) ||
            !SameText(m_KnownBlockInfo.docKey, keys.docKey) ||
            !SameText(m_KnownBlockInfo.blockKey, keys.blockKey) || !SameText(m_KnownZone.termPath, termPath))
            return false;
        known = {m_KnownDocInfo.id, m_KnownBlockInfo.id, m_KnownZone.id};
        return true;
    }
    // Whether the doc info, block info and zone known last stand in their lists still.
    bool KnownInfosStand(IndexImpl& impl) const
    {
        return m_KnownDocInfo.stamp != 0 && m_KnownDocInfo.stamp == impl.GetDocInfos()->GetChangeStamp() &&
               m_KnownBlockInfo.stamp != 0 &&
               m_KnownBlockInfo.stamp == impl.GetBlockInfos()->GetChangeStamp() && m_KnownZone.stamp != 0 &&
               m_KnownZone.stamp == impl.GetZones().GetChangeStamp();
    }

    // The doc pointer of a term whose top-level leaf is queued (`queued`) or may lie
    // where it lay, with its known IDs, and its entry by doc info; false, with
    // nothing done, where the leaf lies there no longer. Inline for a queued leaf, the
    // most common; one where it lay is rewritten there out of line.
    bool InsertAtLeaf(IndexImpl& impl, DescriptorKeyCache::TopLevel& entry, const DescriptorPtr* queued,
                      const KnownIDs& known, const TermOrigin& origin)
    {
        if (!queued)
            return InsertAtPlace_(impl, entry, known, origin);
        // A queued leaf lies in the open transaction, which its node is written at the
        // end of; the leaves hold it until the index has handed it its doc pointers.
        if (impl.HoldsDocPointers())
            impl.HoldDocPointer(queued->Get(), known.docInfo, known.blockInfo, known.zone, origin.adjacency,
                                origin.reliable);
        else
            (*queued)->InsertDocPointer(known.docInfo, known.blockInfo, known.zone, origin.adjacency,
                                        origin.reliable);
        impl.AddDescriptorByDocInfo(known.docInfo, entry.key);
        return true;
    }
    bool InsertAtPlace_(IndexImpl& impl, DescriptorKeyCache::TopLevel& entry, const KnownIDs& known,
                        const TermOrigin& origin);

    // Where the last term that ended on Insert's short way stood, while the
    // definitions are held: the index, its language, the section, the block, the
    // term path, and the kept keys of the section's share that held its leaf. A term
    // of the same section, block and term path (the next token of a value) takes the
    // IDs known then while their lists' stamps stand, and needs only its text looked
    // up there (InsertLikeLast). Dropped by a term that goes further than the short
    // way, and left anew by one of those that ends as a top-level leaf; dropped with
    // whatever the storage keeps.
    struct LastShortWay
    {
        IndexImpl* impl = nullptr; // null: none
        unsigned long language = 0;
        const KelmarDef::IndexSection* section = nullptr;
        const KelmarDoc::Block* block = nullptr;
        Textura::StringT<char16_t> termPath;
        DescriptorKeyCache::SectionKeys* keys = nullptr;
    };
    // The short way for a term like the last one; false, with nothing done, where
    // it does not stand for the term, and `missedIn` the kept keys that hold no entry
    // of the value, where that is why.
    bool InsertLikeLast(const TermOrigin& origin, const KelmarDef::IndexSection* section,
                        const Textura::StringT<char16_t>& value,
                        const DescriptorKeyCache::SectionKeys*& missedIn);

    // Rewrites the nodes of the leaves queued without (QueuedLeaves::deferred).
    void RewriteDeferred();
    struct HeldChanges : IndexImpl::IHeldChanges
    {
        IndexTermStorage* storage = nullptr;
        void MakeHeldChanges() override { storage->RewriteDeferred(); }
        // The leaves go with the rewrites: a rollback of nothing else but them would
        // leave the list's stamp, and so the leaves' mark, standing.
        void DropHeldChanges() override { storage->m_QueuedLeaves.Forget(); }
    } m_HeldChanges;

    InsertPoints m_InsertPoints;
    KnownSectionKey m_SectionKey;
    TermBlockKeys m_TermBlock;
    std::vector<KnownSection> m_Sections;
    // The entry of m_Sections found last while the definitions are held; null otherwise.
    const KnownSection* m_pLastSection = nullptr;
    bool m_bDefinitionsHeld = false;
    // The keys of leaf descriptors at the top of their section.
    DescriptorKeyCache m_DescriptorKeys;
    KnownInfo m_KnownDocInfo;
    KnownInfo m_KnownBlockInfo;
    NewDocument m_NewDocument;
    KnownZone m_KnownZone;
    QueuedLeaves m_QueuedLeaves;
    QueuedSection m_QueuedSection;
    LastShortWay m_LastShortWay;
    RecordAtEnd m_LastBlockInfoAtEnd;
    RecordAtEnd m_LastDocInfoAtEnd;
    Holdwell::CoPtr<Index> m_pIndex;
    Holdwell::CoPtrC<KelmarIdx::IIndex> m_pCheckupIndex;
    bool m_bAllowedIndexSectionsOnly = false;
    bool m_bReliableDescriptorsOnly = true;
    // The relative position of the next new block info: it restarts at 0 with a new
    // doc info and runs on across terms, in the order new blocks' terms arrive.
    std::int32_t m_nBlockPosition = 0;
};

} // namespace KelmarIdxStream
