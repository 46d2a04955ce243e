// The bulk term storage behind CreateExtFileTermStorage.
//
// Record files. Each record kind keeps one temporary file per padded record length,
// created on demand beside the index ("<GUID>.tmp"). A record of n bytes is followed
// by 4 - (n mod 4) zero bytes, so that its size is a multiple of four (four zero bytes
// when it already is one). Every record begins with the byte count of its key, which
// takes no part in the sort: the files are sorted by all bytes after the first four.
// Integers are little-endian unless said otherwise; a key is a sint32 byte count and
// the bytes, a StringW a sint32 count of UTF-16 units and the units.
//
//   kind                  layout
//   document key          DocInfos key; the doc info as DocInfos writes it
//   block key             BlockInfos key; the block info as BlockInfos writes it
//   descriptor            descriptor key; doc info ID, block info ID, zone ID, term
//                         adjacency, each as an ordered sint32; reliable byte (1 or
//                         0); term type byte and term as StringW; section ID as StringW
//   descriptor by doc     sint32 key byte count; doc info ID, four bytes most
//                         significant first; the key bytes
//
// An ordered sint32 is the value with its sign bit flipped, most significant byte
// first, so that its bytes sort as the values do: the records of one descriptor sort
// by document, block, zone and adjacency, the order its doc pointers are stored in.
// The doc info ID of the last kind is big-endian so that those records sort by doc
// info and then by key. The bytes of a file stay in memory, up to a bound for the
// kinds together (half the term storage setting, SetBufferBytes, and no more than a
// bound of one kind's), and BuildIndex sorts and reads them there, the file made but
// left empty; beyond the bound, or once GetRunFiles is asked for the files, they are
// written a block at a time and read back from the file. The records of the last kind are held
// while their document's terms come and go to their files sorted: documents arrive
// with rising doc info IDs, so those files are in order already and BuildIndex does
// not sort them (unless a document came back after another, or its records were
// written before its last term). Unless a document came back or a record came by
// WriteRecord, the order in which their records would be merged is kept as well, a
// record's padded length each (2 bytes): the fill then takes them in that order,
// from memory or their files, without comparing them.
//
// The descriptor records repeat the term's key, text and section, which the terms
// met hold once. While nothing else reaches that kind, they are not made at all:
// each is noted as its term's place among the terms met and its adjacency (8 bytes
// instead of some 60), the rest of its doc pointer (document, block, zone and
// whether it is reliable) once for the run of notes that share it, its file made as
// the record would make it, and the build counts the notes out by their terms in
// key order instead of sorting records:
// the fill then takes the descriptors and doc pointers in the order of the sorted
// records, and reports its progress as over them. The records of the last kind
// repeat what the descriptor records hold, a term's key and its doc info: while
// nothing else reaches that kind, each is noted as its term's place (4 bytes), and
// the build takes the entries by document from the descriptors it filled, one for
// each descriptor and document, in the order the sorted records would give them and
// with their progress. The records of a kind are made from its notes, as they would
// have come, the moment anything else is asked of it (GetRunFiles, WriteRecord,
// AppendDescriptorByDocInfo; a descriptor record by WriteRecord for both), when the
// notes pass what their places can count, when a build fails before it reaches them,
// and when the keys would not tell their order alone (two terms of one key, a key
// that begins another).
//
// The descriptor notes in memory are bounded by a quarter of the term storage setting
// (and as much again to order them in): full, they go to a temporary file of their own
// beside the record files, a sorted run (SpillNotes): every term's notes in the order
// they came, as a note's run and adjacency (8 bytes), after a head of the term's place
// among the terms met and its count of notes (8 bytes), the terms in the order of
// their keys. The runs of notes' doc pointers stay in memory. Once any went so,
// BuildIndex spills the last notes too, and the fill takes each term, by rank, with
// its notes from every sorted run in the order the runs were made: the notes in the
// order they came, as the count of the notes in memory gives them. Notes made into
// records are read from the sorted runs first.
//
// The fill reads the files of one kind together, always taking the smallest record
// (files of one kind hold records of different sizes, so two records never tie), and
// hands it to the kind's handler, which appends to the lists through insert points
// placed at their ends. That keeps each list ordered only because its elements arrive
// in ascending order: the sorted files for the key-ordered lists, rising IDs for the
// by-ID lists.
//
// The storage takes no lock: one indexing thread uses it; every list operation takes
// its list's lock. BuildIndex sorts the files of one kind on a few threads of their
// own, which touch nothing but those files. Where nothing can abort it (no progress
// callback) and the records by document are noted, it appends their entries on a
// thread of its own (and sorts each document's terms for them on another) while it
// fills the other kinds: that thread changes "DescriptorsByDocInfoID" alone and reads
// the notes and the terms' keys, which nothing changes until it has ended.
//
// Inside a transaction, where nothing can abort the build (no progress callback)
// and the records by document are noted, the entries of each document whose terms
// have all come (the next document's first term ends it) go to "DescriptorsByDocInfoID"
// while the later documents' terms come, on a thread of its own fed by a bounded
// queue (ByDocInfoAppender): their notes leave the log, and BuildIndex appends only
// those of the documents still noted, which come after them. Their records then go
// to the list's file ahead of the commit while the terms still come. Only documents
// whose doc info IDs rise above the last one handed over go so, while every earlier
// one of the build went so: the entries the build appends stay in the list's order.
// The index finishes that thread before a commit (raising its failure) and stops it
// before a rollback (IndexImpl::IAppendsBeside); BuildIndex, SetIndex and the
// storage's end finish it too. The thread reads the terms' keys in m_Logged, whose
// entries stay where they are until the build.
#pragma once

#include <KelmarIdxStream_ExtFileTermStorage.h>
#include <KelmarIdxStream_HashContainers.h>

#include "core/kelmaridxstream_indeximpl.h"
#include "indexing/kelmaridxstream_descriptorkeys.h"
#include "indexing/kelmaridxstream_flattable.h"

#include <KelmarDef_IndexSection.h>

#include <Holdwell_ComObj.h>
#include <Laddera_InsertPoint.h>
#include <Streams_FileTypedStreams.h>
#include <vosk_Arrays.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace KelmarIdxStream {

class ExtFileTermStorage : public Holdwell::UnknownImplBase,
                           public IIndexTermStorage,
                           public IExtFileTermStorage,
                           private IndexImpl::IAppendsBeside
{
public:
    using String = Textura::StringT<char16_t>;

    // The record kinds, in the order BuildIndex sorts and fills them.
    enum RunKindEnum
    {
        rkDocKeys,
        rkBlockKeys,
        rkDescriptors,
        rkDescriptorsByDocInfo,
        rkCount
    };

    // One insert point per list of the index.
    struct InsertPoints
    {
        Laddera::InsertPointT<SectionSkipListTraits> sections;
        Laddera::InsertPointT<DescriptorSkipListTraits> descriptors;
        Laddera::InsertPointT<IDSkipListTraits<vosk::BinaryKey>> descriptorsByID;
        Laddera::InsertPointT<DescriptorsByDocInfoID::SkipListTraits> descriptorsByDocInfoID;
        Laddera::InsertPointT<BlockInfoSkipListTraits> blockInfos;
        Laddera::InsertPointT<BlockInfoSkipListTraits> docInfos;
        Laddera::InsertPointT<ZoneSkipListTraits> zones;
        Laddera::InsertPointT<IDSkipListTraits<Textura::StringT<char16_t>>> zonesByID;
    };

    // Elements bound for the end of one list during the fill of one kind, which
    // alone changes its lists: appended a batch at a time through the list's insert
    // point, one lock and one transaction of the list per batch, as records the
    // commit writes, without a node each (AppendMovedRecords): the build reads
    // nearly nothing of what it fills. The kind's end appends the rest, and the
    // points are cleared then.
    template <class List>
    class AppendBatch
    {
    public:
        using Key = typename List::Key;
        using Element = typename List::Element;

        static constexpr std::size_t kSize = 256;

        void Add(List& list, typename List::InsertPoint& point, const Key& key, const Element& element)
        {
            m_Keys.push_back(key);
            Added(list, point, element);
        }
        // A key made for the batch alone moves in: the counted bytes it shares are
        // not counted once more.
        void Add(List& list, typename List::InsertPoint& point, Key&& key, const Element& element)
        {
            m_Keys.push_back(std::move(key));
            Added(list, point, element);
        }
        void Flush(List& list, typename List::InsertPoint& point)
        {
            if (m_Keys.empty())
                return;
            // Emptied either way: a batch that failed is not appended again.
            struct Empty
            {
                AppendBatch& batch;
                ~Empty() { batch.Clear(); }
            } empty{*this};
            // Moved into the records and nodes: the batch is emptied next.
            list.AppendMovedRecords(&point, m_Keys.data(), m_Elements.data(),
                                    static_cast<int>(m_Keys.size()));
        }
        void Clear()
        {
            m_Keys.clear();
            m_Elements.clear();
        }

    private:
        void Added(List& list, typename List::InsertPoint& point, const Element& element)
        {
            m_Elements.push_back(element);
            if (m_Keys.size() >= kSize)
                Flush(list, point);
        }

        std::vector<Key> m_Keys;
        std::vector<Element> m_Elements;
    };

    // Bytes bound for a record file, or held for one: they grow without being
    // cleared first, for the caller writes every byte it adds, and keep their room
    // when emptied. A large block grows in place where the system can map it so.
    class PendingBytes
    {
    public:
        // `count` bytes more at the end, for the caller to write.
        char* Extend(std::size_t count)
        {
            if (m_nSize + count > m_nCapacity)
                Grow(m_nSize + count);
            char* const at = m_pBytes.get() + m_nSize;
            m_nSize += count;
            return at;
        }
        char* data() { return m_pBytes.get(); }
        const char* data() const { return m_pBytes.get(); }
        std::size_t size() const { return m_nSize; }
        bool empty() const { return m_nSize == 0; }
        void clear()
        {
            m_nSize = 0;
            m_nReleased = 0;
        }
        // The memory of the system's pages that lie wholly among the first `count`
        // bytes goes back to the system, for a caller that reads none of them again
        // (they read as zeros from then on); those that went before are not asked
        // again. Answers the bytes that went.
        std::size_t ReleaseFront(std::size_t count);

    private:
        void Grow(std::size_t least);

        struct Free
        {
            void operator()(char* bytes) const { std::free(bytes); }
        };
        std::unique_ptr<char, Free> m_pBytes;
        std::size_t m_nSize = 0;
        std::size_t m_nCapacity = 0;
        // The bytes below this offset went back (ReleaseFront).
        std::size_t m_nReleased = 0;
    };

    // Items of a type copied as bytes, end to end in pending bytes: they grow in place
    // where the system can map it so, neither copied nor cleared first, and new room
    // is left for the caller to fill.
    template <class T>
    class PendingArray
    {
        // Items live in the raw bytes, copied in and out as bytes.
        static_assert(std::is_trivially_copyable_v<T>);

    public:
        void push_back(const T& item) { std::memcpy(m_Bytes.Extend(sizeof(T)), &item, sizeof(T)); }
        // `count` items more at the end, for the caller to write.
        T* Extend(std::size_t count) { return reinterpret_cast<T*>(m_Bytes.Extend(count * sizeof(T))); }
        std::size_t size() const { return m_Bytes.size() / sizeof(T); }
        bool empty() const { return m_Bytes.empty(); }
        T* begin() { return reinterpret_cast<T*>(m_Bytes.data()); }
        T* end() { return begin() + size(); }
        const T* begin() const { return reinterpret_cast<const T*>(m_Bytes.data()); }
        const T* end() const { return begin() + size(); }
        T& operator[](std::size_t i) { return begin()[i]; }
        T& back() { return end()[-1]; }
        const T& operator[](std::size_t i) const { return begin()[i]; }
        void clear() { m_Bytes.clear(); }
        void swap(PendingArray& other) { std::swap(m_Bytes, other.m_Bytes); }
        // ReleaseFront of the bytes of the first `count` items.
        std::size_t ReleaseFront(std::size_t count) { return m_Bytes.ReleaseFront(count * sizeof(T)); }

    private:
        PendingBytes m_Bytes;
    };

    // The records of a file its sort may leave in memory, and whether it did.
    struct SortedRecords
    {
        std::vector<char> records;
        bool inMemory = false;
    };
    // One record file as the fill reads it; for a file the build sorted in memory,
    // its records sorted, which the fill reads instead of the file; for one whose
    // records the build held in memory and never wrote, those records, which the
    // sort orders in place and the fill reads instead of the file (which stays empty).
    struct RunFile
    {
        int recordSize = 0;
        String name;
        std::shared_ptr<SortedRecords> sorted;
        std::shared_ptr<PendingBytes> held;
    };

    ExtFileTermStorage();
    // Deletes every record file still listed.
    ~ExtFileTermStorage() override;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    // ---- IIndexTermStorage ----

    // The source's section and, for a ttAlphaNum section with child nodes, its first
    // child section. The first term refuses an index that holds anything.
    void AddTerm(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source) override;
    // The record files go beside the index's files; an index in memory has them in
    // the temporary folder.
    void SetIndex(const Holdwell::CoPtr<Index>& index) override;
    void SetCheckupIndex(const Holdwell::CoPtrC<KelmarIdx::IIndex>& index) override
    {
        m_pCheckupIndex = index;
    }
    void SetCheckupAllowedIndexSectionsOnly(bool allowedOnly) override
    {
        m_bAllowedSectionsOnly = allowedOnly;
    }
    void SetCheckupReliableDescriptorsOnly(bool reliableOnly) override
    {
        m_bReliableDescriptorsOnly = reliableOnly;
    }

private:
    struct SectionFacts;

public:
    // ---- the tokens of one value ----

    // The terms of one source's value, given token by token as text, each as AddTerm
    // takes a copy of the source that carries the token and its adjacency, without
    // such a copy each: the tokens of one value share their document, block, field and
    // section. The first token that places a term goes through the source and AddTerm,
    // which find its doc info, block info and zone; the tokens after it take those.
    class ValueTerms
    {
    public:
        // `source` is the value's own copy, which the first token is set into.
        explicit ValueTerms(const Holdwell::CoPtr<KelmarDoc::IIndexTermSource>& source)
            : m_pSource(source)
        {}

    private:
        friend class ExtFileTermStorage;
        Holdwell::CoPtr<KelmarDoc::IIndexTermSource> m_pSource;
        bool m_bPlaced = false;
        Holdwell::AutoPtrC<KelmarDef::IndexSection> m_pSection;
        SectionFacts* m_pFacts = nullptr;
        SectionFacts* m_pAlsoFacts = nullptr;
        std::int32_t m_nDocInfoID = 0;
        std::int32_t m_nBlockInfoID = 0;
        std::int32_t m_nZoneID = 0;
        bool m_bReliable = false;
    };
    // Whether tokens may come as ValueTerms: no checkup index leaves terms out.
    bool TakesValueTerms() const { return m_pCheckupIndex.IsNull(); }
    // The token `text` at `adjacency` of the value, as AddTerm would take it.
    void AddValueTerm(ValueTerms& terms, const String& text, int adjacency);

    // ---- IExtFileTermStorage ----

    void BuildIndex() override;
    int GetProgressTotal() const override;
    bool IsAborted() const override { return m_bAborted; }
    ExtFileProgressCallback GetProgressCallback() const override { return m_ProgressCallback; }
    void SetProgressCallback(const ExtFileProgressCallback& callback) override
    {
        m_ProgressCallback = callback;
    }
    void SetBufferBytes(std::int64_t bytes) override;
    std::int64_t GetBufferBytes() const override { return m_nBufferBytes; }

    // ---- the record files ----

    // The file of the kind for records of `length` bytes, made when missing; returns
    // the padding that follows such a record.
    int GetRunStream(int length, Streams::FileBinaryWriteStreamPtr& stream, RunKindEnum kind);
    // The record and its padding into the kind's file of its padded length.
    void WriteRecord(RunKindEnum kind, const std::string& record);
    // The record of a doc info or block info (its key, then the element's bytes), as
    // WriteRecord takes it, made where it goes instead of in a string first.
    void PutInfoRecord(RunKindEnum kind, const vosk::BinaryKey& key, const Textura::StringT<char>& element);
    void AppendDescriptorByDocInfo(std::int32_t docInfoID, const vosk::BinaryKey& key);
    // The section of the index section, made the first time.
    Holdwell::CoPtr<KelmarIdx::ISection>
    EnsureSection(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section);
    // The kind's files with every record written so far in them.
    vosk::ArrayT<RunFile> GetRunFiles(RunKindEnum kind);
    int GetRecordCount(RunKindEnum kind) const { return m_Kinds[kind].records; }
    int GetSectionCount() const { return m_Sections.GetCount(); }
    // The progress reached in the last BuildIndex, reported or not.
    int GetProgressCount() const { return m_nProgressCount; }

    // 2 x records - (records mod files) over the kinds; 0 without document-key files.
    static int ProgressTotal(const int records[rkCount], const int files[rkCount]);

    // The records by document whose entries went to the list while terms came, since
    // the kind was last collected.
    std::size_t GetStreamedByDocInfo() const { return m_nStreamedRecords; }
    // The thread that appends them fails at the start of the document handed over
    // `document`th (from 1) from now on; 0 never. For the tests.
    static void SetByDocInfoAppendFailForTests(int document);
    // The notes' `spill`th sorted run (from 1) from now on is made in a folder that
    // does not exist, which its file cannot be created in; 0 never. For the tests.
    static void SetNoteSpillFailForTests(int spill);
    // The sorted runs of notes made since the descriptors were last collected.
    std::size_t GetSpilledNoteRuns() const { return m_NotedDescriptors.spills.files.size(); }
    // The slices of large terms' doc pointers the fill stored before their last one.
    std::size_t GetStoredSlices() const { return m_nStoredSlices; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // ---- the entries of finished documents, appended while terms come ----

    class ByDocInfoAppender;
    // The document just ended to the appending thread, where it may go (see the top
    // of this file); it leaves the log then.
    void StreamLoggedDocument();
    // Waits until the thread has appended every document handed over; raises its
    // failure.
    void FinishStreamedByDocInfo();
    // The index's hooks.
    void DoBeforeCommit() override { FinishStreamedByDocInfo(); }
    void DoBeforeRollback() override;
    // Finishes the thread and lets the index go of the hooks.
    void LeaveIndex();

    // The terms met since the last build by their texts: each one's place in
    // m_Logged, which holds its key and text until the descriptors are filled.
    using TermTable = FlatTableT<char16_t, std::uint32_t>;

    // What every term of one index section shares, found once per section.
    struct SectionFacts
    {
        Holdwell::AutoPtrC<KelmarDef::IndexSection> section; // keeps the address the facts are filed under
        KelmarIdx::SectionSpec spec;
        // The spec's label and ID, copied out once for the key cache.
        Textura::StringT<char16_t> label;
        Textura::StringT<char16_t> id;
        // The index section's own ID, which the descriptor records carry.
        Textura::StringT<char16_t> sectionID;
        KelmarDef::FieldTypeEnum type = KelmarDef::ttText;
        bool reversed = false;
        // The section excludes no symbols from its terms' keys: a term unit made
        // without it is the one made with it.
        bool plainTerms = false;
        // EnsureSection was asked for it since the last build.
        bool ensured = false;
        // The section its terms are also indexed in (IndexTermStorage::AlsoIndexedIn),
        // null for most.
        Holdwell::AutoPtrC<KelmarDef::IndexSection> alsoIndexedIn;
        // What every key of the section's top level begins with, made with its first
        // term; the terms met since the last build, by their text. A corpus repeats
        // its words: a key is made once per word, and the fill takes the word's key
        // and text from the term it finds here instead of copies of the record's
        // bytes.
        vosk::BinaryKey locationKey;
        bool hasLocationKey = false;
        TermTable terms;
    };

    // The records of one file not yet written. A kind's records stay in memory, up
    // to a bound for the kind, until the build takes them, which then sorts and
    // reads them there: they are written, a block at a time, only once the bound is
    // reached or GetRunFiles is asked for the files (and from then on).
    struct PendingRecords
    {
        PendingBytes bytes;
        // Bytes counted against the kind's bound, and the size at which to look again.
        std::size_t held = 0;
        std::size_t checkAt = 0;
        // Records went to the file: the rest follow them there.
        bool written = false;
    };

    struct RunKind
    {
        RunFileMap files;
        // Bytes not yet written, by padded record length.
        std::unordered_map<int, PendingRecords> pending;
        // The bytes its files' pending records hold in memory.
        std::size_t heldBytes = 0;
        // The records of this build, or of the last one until the next arrives.
        std::int32_t records = 0;
        // The last build took the records counted: the next one counts from one.
        bool taken = false;
        // By padded length / 4, the file and its bytes not yet written, found
        // without a look-up in the two maps that hold them; emptied with them.
        struct Slot
        {
            Streams::FileBinaryWriteStream* stream = nullptr;
            PendingRecords* pending = nullptr;
        };
        std::vector<Slot> slots;
    };

    // One record more of the kind.
    void CountRecord(RunKindEnum kind)
    {
        RunKind& runKind = m_Kinds[kind];
        if (runKind.taken) {
            runKind.taken = false;
            runKind.records = 0;
        }
        ++runKind.records;
    }

    // One term of the source, its value and the value's hash in the tables of terms
    // given, into one section, whose facts are given and whose table of terms has
    // been asked to fetch the value's slot.
    void Insert(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source, const String& value,
                std::size_t hash, const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                SectionFacts& facts);
    // The rest of Insert once the term's doc info, block info and zone are found: the
    // descriptor record of the term (its place in m_Logged) noted or made, and its
    // record by document.
    void PlaceTerm(SectionFacts& facts, std::uint32_t logged, const String& value, std::int32_t docInfoID,
                   std::int32_t blockInfoID, std::int32_t zoneID, std::int32_t adjacency, bool reliable);
    SectionFacts& FactsOf(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section);
    // The place in m_Logged of the term of `value` (of that hash) in the section,
    // filed the first time (FileTerm). A corpus repeats its words: the look-up of one
    // met before is made where the term comes, without a call.
    std::uint32_t TermOf(SectionFacts& facts, const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                         const String& value, std::size_t hash)
    {
        const std::u16string_view text(value.c_str(), static_cast<std::size_t>(value.Length()));
        if (const std::uint32_t* known = facts.terms.Find(text, hash))
            return *known;
        return FileTerm(facts, section, value, hash);
    }
    std::uint32_t FileTerm(SectionFacts& facts, const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                           const String& value, std::size_t hash);
    // Forgets the terms met, once the descriptors are filled.
    void ForgetTerms();
    bool LeftOutByCheckup(const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section,
                          const KelmarIdx::SectionSpec& spec, const KelmarIdx::TermUnit& term) const;
    std::int32_t DocInfoStep(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source);
    std::int32_t BlockInfoStep(const Holdwell::AutoPtrC<KelmarDoc::Block>& block);
    std::int32_t ZoneStep(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source);

    // The kind's files, its map emptied (which closes them); the records of a file
    // never written go with it as they are held.
    vosk::ArrayT<RunFile> CollectFiles(RunKindEnum kind);
    // The kind's files with their pending records written, but those of the files
    // never written when `takeHeld`, which go with them instead.
    vosk::ArrayT<RunFile> ListFiles(RunKindEnum kind, bool takeHeld);
    static void WritePending(RunKind& kind, PendingRecords& pending, Streams::FileBinaryWriteStream& stream);
    // Room for a record padded to `padded` bytes at the end of the pending bytes of
    // the kind's file of that length, made when missing: the padding is zero, the
    // caller writes the record and then calls EndRecord.
    char* RecordRoom(RunKindEnum kind, int padded)
    {
        return ZeroLastWord(SlotOf(kind, padded).pending->bytes.Extend(static_cast<std::size_t>(padded)),
                            padded);
    }
    // The padding of a record is its last one to four bytes: a zero word there, which
    // the record's own bytes then partly cover, zeroes it in one store. Answers `at`.
    static char* ZeroLastWord(char* at, int padded)
    {
        const std::uint32_t zero = 0;
        std::memcpy(at + padded - 4, &zero, 4);
        return at;
    }
    void EndRecord(RunKindEnum kind, int padded)
    {
        RunKind& runKind = m_Kinds[kind];
        PendingRecords& pending = *runKind.slots[static_cast<std::size_t>(padded / 4)].pending;
        if (pending.bytes.size() >= pending.checkAt)
            PassBlock(runKind, padded);
    }
    // EndRecord's way once the pending bytes of the file of that padded length have
    // grown by a block: held further while the kind's bound allows, else written.
    void PassBlock(RunKind& kind, int padded);
    // The slot of the kind's file of the padded length, the file made when missing.
    RunKind::Slot& SlotOf(RunKindEnum kind, int padded)
    {
        std::vector<RunKind::Slot>& slots = m_Kinds[kind].slots;
        const auto index = static_cast<std::size_t>(padded / 4);
        return index < slots.size() && slots[index].pending ? slots[index] : MakeSlot(kind, padded);
    }
    // SlotOf's way for a slot not made yet.
    RunKind::Slot& MakeSlot(RunKindEnum kind, int padded);
    // AppendDescriptorByDocInfo of a key that begins with `location` (when given).
    void AppendDescriptorByDocInfo(std::int32_t docInfoID, const vosk::BinaryKey& key,
                                   const vosk::BinaryKey* location);
    // That record held for its file, not counted again.
    void HoldDescriptorByDocInfo(std::int32_t docInfoID, const vosk::BinaryKey& key,
                                 const vosk::BinaryKey* location);
    // The record a term of the logged term `term` would give, noted and counted; its
    // file was made with the term (TermOf).
    void LogDescriptorByDocInfo(std::int32_t docInfoID, std::uint32_t term);
    // The noted records made, as they came: from now on until the kind is collected,
    // the records are made as terms come.
    void WriteLoggedByDocInfo();
    void WriteNotedDescriptors();
    // The descriptor record of a term, straight into its file's pending bytes.
    void PutDescriptorRecord(const vosk::BinaryKey& key, const String& value, const SectionFacts& facts,
                             std::int32_t docInfoID, std::int32_t blockInfoID, std::int32_t zoneID,
                             std::int32_t adjacency, bool reliable);
    // Whether the filled descriptors give the entries the noted records would: one
    // for each descriptor and document, as many records each as there were noted, in
    // the order the descriptors were stored.
    bool LoggedOrderKnown();
    // Those entries, appended as a fill of the noted records would append them, and
    // its progress reported as it would report it.
    void FillLoggedByDocInfo(const vosk::ArrayT<RunFile>& files, unsigned saveText);
    // The keys kept in their order (the filled keys) give the records by document
    // in the order of their bytes.
    bool FilledKeysInRecordOrder() const;
    // The held descriptor-by-document records, sorted, into their files.
    void WriteHeldByDocInfo();
    // The fill will merge the descriptor-by-document records: their order is not kept.
    void DropByDocInfoOrder();
    // The order kept of the records in the kind's files, once collected, if it is
    // whole; empty else. Kept afresh from then on.
    std::vector<std::uint16_t> TakeByDocInfoOrder();
    // Files `inOrder` are only reported.
    void SortFiles(vosk::ArrayT<RunFile>& files, int records, unsigned sortText, bool inOrder);
    // The records of the files in order: as `order` names their files, else merged.
    void FillIndex(RunKindEnum kind, const vosk::ArrayT<RunFile>& files, unsigned saveText,
                   const std::vector<std::uint16_t>& order);
    // Releases the nodes the insert points hold, and drops the batches not appended.
    void ClearInsertPoints();
    // Releases the section the fill found last.
    void ForgetFillSection();
    // Orders the filled descriptors' entries by document, once they are all stored.
    void OrderFilledByDocInfo();
    // Forgets the filled keys and what the fill of the descriptors by document kept.
    void ForgetFilledKeys();
    // The pages of doc pointers the fill stored (and keeps in the storage's
    // transaction), to their file ahead of the commit by the file's own thread, a few
    // MB at a time while that thread takes more; with `all`, every one, waiting for
    // it to take them.
    void WriteDocPointersAhead(bool all);
    // Deletes the files; a failure is dropped.
    static void DeleteFiles(const vosk::ArrayT<RunFile>& files);
    void ReportProgress(unsigned text, int step);

    // The fill handlers: what each adds to the progress sum. A null record ends the
    // kind (the descriptor handler stores its last descriptor then).
    // Doc infos and block infos alike.
    int FillInfo(IndexImpl::BlockInfoList& list, Laddera::InsertPointT<BlockInfoSkipListTraits>& point,
                 const char* record, int size);
    int FillDescriptor(const char* record, int size);
    // Whether a descriptor record of the key begins a descriptor of its own.
    bool BeginsDescriptor(const char* keyBytes, int keyLength) const;
    // The descriptor the record begins, the one before it stored: what storing it
    // adds to the progress sum. The term's and section's units lie at any offset.
    // `noted`: the term met whose note begins it (its key and text those given).
    struct LoggedTerm;
    int BeginDescriptor(const char* keyBytes, int keyLength, KelmarDef::FieldTypeEnum type,
                        const char* termUnits, int termLength, const char* idUnits, int idLength,
                        const LoggedTerm* noted = nullptr);
    // The terms met by their keys (`byKey`, and each one's place there, `rank`);
    // false where keys do not tell the records' order (two terms of one key, or a
    // key that begins another).
    bool RankTerms(std::vector<std::uint32_t>& byKey, std::vector<std::uint32_t>& rank) const;
    // A descriptor record noted: its term and adjacency; the rest of its doc pointer
    // is that of its run of notes, the notes from the run's `begin` to the next
    // run's, which share their document, block, zone and reliability.
    struct Noted
    {
        std::uint32_t term; // into m_Logged
        std::int32_t adjacency;
    };
    struct NotedRun
    {
        std::int32_t docInfoID;
        std::int32_t blockInfoID;
        std::int32_t zoneID;
        bool reliable;
        std::uint32_t begin; // into the notes
    };
    // The notes as the build orders them: their run's place and their adjacency.
    struct OrderedNote
    {
        std::uint32_t run;
        std::int32_t adjacency;
    };
    // The temporary files of the sorted runs of notes, in the order they were made,
    // deleted with their owner (a failure is dropped).
    struct SpilledNotes
    {
        std::vector<String> files;

        SpilledNotes() = default;
        SpilledNotes(SpilledNotes&& other) noexcept : files(std::move(other.files)) { other.files.clear(); }
        SpilledNotes& operator=(SpilledNotes&& other) noexcept
        {
            if (this != &other) {
                Delete();
                files.swap(other.files);
            }
            return *this;
        }
        ~SpilledNotes() { Delete(); }
        void Delete() noexcept;
    };
    // The notes of the terms placed since the descriptors were collected: those in
    // memory, after the first `spilled`, which went to the sorted runs of `spills`
    // (SpillNotes). A run of one doc pointer's notes begins at its first note's
    // place among them all. Whether the notes spilled came in the order of their
    // records, and the last of them, run and adjacency, for the next to be compared to.
    struct NotedDescriptors
    {
        PendingArray<Noted> notes;
        std::vector<NotedRun> runs;
        std::size_t spilled = 0;
        SpilledNotes spills;
        bool spilledInOrder = true;
        bool anySpilled = false;
        OrderedNote lastSpilled{};

        bool empty() const { return notes.empty() && spilled == 0; }
        // The notes in memory.
        std::size_t size() const { return notes.size(); }
        // Every note, spilled or not.
        std::size_t total() const { return spilled + notes.size(); }
        void swap(NotedDescriptors& other)
        {
            notes.swap(other.notes);
            runs.swap(other.runs);
            std::swap(spilled, other.spilled);
            spills.files.swap(other.spills.files);
            std::swap(spilledInOrder, other.spilledInOrder);
            std::swap(anySpilled, other.anySpilled);
            std::swap(lastSpilled, other.lastSpilled);
        }
        // Where the notes of run r end, among them all.
        std::size_t End(std::size_t r) const { return r + 1 < runs.size() ? runs[r + 1].begin : total(); }
        // The note and the run it belongs to; a run begins where its notes do. Made
        // where each term is placed (PlaceTerm).
        [[gnu::always_inline]] void Add(std::uint32_t term, std::int32_t docInfoID, std::int32_t blockInfoID,
                                        std::int32_t zoneID, std::int32_t adjacency, bool reliable)
        {
            if (runs.empty() || runs.back().docInfoID != docInfoID ||
                runs.back().blockInfoID != blockInfoID || runs.back().zoneID != zoneID ||
                runs.back().reliable != reliable)
                runs.push_back(
                    {docInfoID, blockInfoID, zoneID, reliable, static_cast<std::uint32_t>(total())});
            notes.push_back({term, adjacency});
        }
    };
    // The notes by their terms' ranks, each term's in the order of its records, and
    // where each term's begin. The memory of the notes goes as they are counted out:
    // they are not read again, and the caller drops them.
    void OrderNotes(NotedDescriptors& noted, PendingArray<OrderedNote>& ordered,
                    std::vector<std::uint32_t>& starts, const std::vector<std::uint32_t>& rank) const;
    // Whether the notes in memory came in the order of their records, after `last`
    // (the one before them, when `any`), which becomes the last of them.
    static bool NotesInOrder(const NotedDescriptors& noted, OrderedNote& last, bool& any);
    // Whether note a's record sorts before b's: document, block, zone and adjacency as
    // they compare, then reliable.
    static bool NoteBefore(const std::vector<NotedRun>& runs, const OrderedNote& a, const OrderedNote& b);
    // The run the first note in memory belongs to.
    static std::size_t FirstRunInMemory(const NotedDescriptors& noted);
    // The most bytes of their records the kinds hold in memory together while terms
    // come: half the buffers, within the bound of one kind.
    std::size_t HeldRecordBytes() const;
    // The doc pointers of a large term the fill stores into its chain at a time: whole
    // pages, some 1/64 of the buffers and one page at least.
    std::size_t DocPointerSlice() const;
    // The notes in memory to a sorted run of their own, a temporary file: each term's
    // notes, in the order they came, after a head of the term's place in m_Logged and
    // their count, the terms in the order of their keys (a key before those it
    // begins, terms of one key by their places). The notes in memory are emptied,
    // keeping their room. A file that cannot be written raises, the notes kept.
    void SpillNotes(NotedDescriptors& noted);
    // The notes spilled, where the descriptor notes pass their bound, and the notes
    // made into records where they pass what their places can count.
    void NotesFull();
    // The descriptors of the ordered notes, as the fill of their records would store
    // them and report its progress; the term of rank r is byKey[r]. The memory of the
    // ordered notes goes as they are stored: they are not read again. Where the notes
    // went to sorted runs, they are read back from those instead, each term's from
    // every run in the order the runs were made (ordered and starts are not used;
    // `inOrder` tells whether they came in the order of their records, which else
    // orders each term's).
    void FillNotedDescriptors(const vosk::ArrayT<RunFile>& files, unsigned saveText,
                              const NotedDescriptors& noted, PendingArray<OrderedNote>& ordered,
                              const std::vector<std::uint32_t>& starts,
                              const std::vector<std::uint32_t>& byKey, bool inOrder);
    // Whether the entries by document may be appended before the other kinds are
    // filled, while they are (AppendLoggedByDocInfo): nothing can abort the build
    // (no callback), the records by document are noted, their documents come in the
    // order of their records, and the keys in `byKey` order give the records' order.
    // The filled keys are then kept in that order, and the descriptor fill keeps
    // nothing; else nothing is kept, and it keeps them as it stores.
    bool KnowFilledByDocInfoAhead(const std::vector<std::uint32_t>& byKey);
    // The entries by document of the noted records into "DescriptorsByDocInfoID", one
    // for each term and document in the order of their records, through a batch and
    // an insert point of its own; answers the records passed. On a thread of its
    // own beside the fills of the other kinds, which change other lists and neither
    // change what it reads nor read what it changes.
    std::size_t AppendLoggedByDocInfo(const std::vector<std::uint32_t>& rank) const;
    // The progress the fill of that many noted records by document reports.
    void ReportAppendedByDocInfo(const vosk::ArrayT<RunFile>& files, unsigned saveText, std::size_t records);
    int FillDescriptorByDocInfo(const char* record, int size);
    int StoreCachedDescriptor();

    InsertPoints m_InsertPoints;
    AppendBatch<IndexImpl::BlockInfoList> m_InfoBatch;
    AppendBatch<IndexImpl::List<DescriptorSkipListTraits>> m_DescriptorBatch;
    AppendBatch<IndexImpl::KeysByID> m_DescriptorByIDBatch;
    AppendBatch<IndexImpl::List<DescriptorsByDocInfoID::SkipListTraits>> m_ByDocInfoBatch;
    Holdwell::CoPtr<Index> m_pIndex;
    Holdwell::CoPtrC<KelmarIdx::IIndex> m_pCheckupIndex;
    bool m_bAllowedSectionsOnly = false;
    bool m_bReliableDescriptorsOnly = true;
    RunKind m_Kinds[rkCount];
    String m_TempDirectory;

    std::unordered_map<const KelmarDef::IndexSection*, SectionFacts> m_SectionFacts;
    // The facts found last; the map's entries stay where they are.
    SectionFacts* m_pLastFacts = nullptr;

    // The document whose terms came last, its doc info and its blocks; the objects
    // of the last document, block and field spare finding their keys and path again.
    bool m_bHasDocument = false;
    String m_LastDocumentKey;
    Holdwell::AutoPtrC<KelmarDoc::Document> m_pLastDocument;
    Holdwell::AutoPtrC<KelmarDoc::Block> m_pLastBlock;
    std::int32_t m_nLastBlockInfoID = 0;
    String m_LastTermPath;
    Holdwell::AutoPtrC<KelmarDoc::Field> m_pLastZoneField;
    std::int32_t m_nLastZoneID = 0;
    std::int32_t m_nCurrentDocInfoID = 0;
    std::unordered_map<std::u16string, std::int32_t> m_BlockInfoIDs;
    std::int32_t m_nBlockSequence = 0;
    std::unordered_map<std::u16string, std::int32_t> m_ZoneIDs;
    SectionMap m_Sections;

    // The section of the last descriptor the fill made, by its ID: the descriptors
    // of one section come one after the other.
    String m_FillSectionID;
    Holdwell::CoPtr<KelmarIdx::ISection> m_pFillFound;
    SectionPtr m_pFillSection;
    Holdwell::AutoPtrC<KelmarDef::IndexSection> m_pFillIndexSection;
    SectionFacts* m_pFillFacts = nullptr;
    // A record's term text, copied out where it is looked up.
    std::u16string m_FillText;
    // The descriptor being collected during the fill, its key and doc pointers (or
    // how many of them went into it as they came: a noted term's); whether it is one
    // an earlier build stored, which takes this build's doc pointers
    // (m_bHeldDescriptors: the index held descriptors when the build began).
    vosk::BinaryKey m_CachedKey;
    DescriptorPtr m_pCachedDescriptor;
    std::vector<DocPointer> m_CachedDocPointers;
    std::size_t m_nCachedInserted = 0;
    bool m_bCachedHeld = false;
    bool m_bHeldDescriptors = false;
    // The doc pointer storage is inside a transaction, which keeps the pages of the
    // doc pointers the fill stores until the commit (or forgets them).
    bool m_bStoreInFill = false;
    // In this build nothing reads the pages of doc pointers the fill stores before
    // the commit: those written ahead let go of their memory (BuildIndex).
    bool m_bReleaseDocPointersAhead = false;
    // The key of every descriptor the fill stored, in the order stored (the key
    // order), and one entry per descriptor and document it holds, by document and
    // within one by key: the order of the descriptor-by-document records, which each
    // take their key from the next entry that matches them, so that the entries of
    // one descriptor share its key's bytes with it instead of a copy each. Emptied
    // when the build ends.
    struct FilledByDocInfo
    {
        std::int32_t docInfoID;
        std::uint32_t key;     // into m_FilledKeys
        std::uint32_t records; // the descriptor's doc pointers of the document
    };
    std::vector<vosk::BinaryKey> m_FilledKeys;
    PendingArray<FilledByDocInfo> m_FilledByDocInfo;
    // The filled keys were kept before the fill (KnowFilledByDocInfoAhead), and the
    // entries are appended from the noted records: the descriptor fill adds to
    // neither.
    bool m_bFilledByDocInfoKnown = false;
    std::size_t m_nNextFilledByDocInfo = 0;
    // The last entry of the descriptors by document, null before the first: a term
    // met twice in one document gives one entry. Its key is a filled one, or the
    // copy kept beside it of one that matched none.
    const vosk::BinaryKey* m_pLastByDocKey = nullptr;
    std::int32_t m_nLastByDocInfoID = 0;
    vosk::BinaryKey m_LastOwnByDocKey;
    // The descriptor-by-document records of the document whose terms come, padded,
    // end to end, and where each starts with its padded size (and, once they are
    // written, the word they sort by first); the doc info they hold, and the last
    // one whose records were written. Whether the kind's files are in order.
    PendingBytes m_HeldByDocInfo;
    struct HeldOrder
    {
        std::uint64_t head;
        std::uint32_t at;
        int size;
    };
    std::vector<HeldOrder> m_HeldOrder;
    // WriteHeldByDocInfo's room, kept from one document to the next: the held records
    // grouped for their sort; by size, the held records of that size and where the
    // next one goes in its file's bytes.
    std::vector<HeldOrder> m_HeldGrouped;
    std::vector<std::uint32_t> m_HeldSizeCounts;
    std::vector<char*> m_HeldSizeAt;
    // Every record of the kind's files, in the order they were written and a merge
    // of the files gives them, as its padded length / 4; whether it still holds all
    // of them so (no document gone back, no record of another way, and no more
    // bytes than the kind's held records may take).
    std::vector<std::uint16_t> m_ByDocInfoOrder;
    bool m_bByDocInfoOrderWhole = true;
    std::int32_t m_nHeldDocInfoID = 0;
    // The location key the first held record's key begins with, and how many bytes
    // every held key begins with alike, at least.
    vosk::BinaryKey m_HeldLocation;
    int m_nHeldShared = 0;
    std::int32_t m_nWrittenDocInfoID = INT32_MIN;
    bool m_bByDocInfoInOrder = true;

    // The records by document are noted, not made (see the top of this file): every
    // key TermOf made since the kind was collected, the logged term of each record in
    // the order they came, and the runs of records of one doc info, each up to its end
    // in m_LoggedTerms.
    bool m_bByDocInfoLogged = true;
    // Every term TermOf filed since the kinds were collected: its key, its text and
    // its section's facts; the eight bytes of the key after the section's location
    // key, which every key of the section begins with, as one number (most
    // significant first, zeros past the key's end): keys of one section whose heads
    // differ compare as their heads do.
    struct LoggedTerm
    {
        vosk::BinaryKey key;
        String text;
        SectionFacts* facts;
        std::uint64_t head;
    };
    std::deque<LoggedTerm> m_Logged;
    // Where each of them lies, by its place: each term of every document handed over
    // is found so, a load instead of the deque's index.
    std::vector<const LoggedTerm*> m_LoggedAt;
    PendingArray<std::uint32_t> m_LoggedTerms;
    struct LoggedRun
    {
        std::int32_t docInfoID;
        std::uint32_t end;
    };
    std::vector<LoggedRun> m_LoggedRuns;
    // The descriptor records are noted, not made: a record each, in the order they
    // came.
    bool m_bDescriptorsNoted = true;
    NotedDescriptors m_NotedDescriptors;

    // The thread that appends the entries of finished documents, made with the first
    // one; the records it was handed since the kind was collected, and the last doc
    // info.
    std::unique_ptr<ByDocInfoAppender> m_pByDocInfoAppender;
    std::size_t m_nStreamedRecords = 0;
    std::int32_t m_nStreamedDocInfoID = 0;

    // The term storage setting (SetBufferBytes), and the notes in memory at which
    // they go to a sorted run: a quarter of it, and as much again to order them in. The room SpillNotes
    // orders them in and its count of each term's notes, kept from one run to the next.
    // Both set by SetBufferBytes, from the constructor on.
    std::int64_t m_nBufferBytes = kDefaultBufferBytes;
    std::size_t m_nSpillNotes = 0;
    PendingArray<OrderedNote> m_SpillRoom;
    std::vector<std::uint32_t> m_SpillCounts;
    std::size_t m_nStoredSlices = 0;

    bool m_bAborted = false;
    int m_nProgressCount = 0;
    ExtFileProgressCallback m_ProgressCallback;
};

} // namespace KelmarIdxStream
