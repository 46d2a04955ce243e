// One document in memory: the node tree of its blocks and fields typed by a document
// definition, its key and key field, dates and users (kept on the root block),
// status, dirty state and change messages, and its index data. It is the base of
// every stored document; the storage-related operations answer empty results here.
//
// Messages. Every message carries the document as its value; the changed
// broadcaster sends only MID_KELMARDOC_DOCUMENT_CHANGED, the notification
// broadcaster everything else:
//
//   | message                      | further values                               |
//   |------------------------------|----------------------------------------------|
//   | ..._BLOCK_CHILD_ADDING/ADDED/REMOVED | parent block, child node             |
//   | ..._FIELD_CHILD_ADDED/REMOVED        | parent field, child node             |
//   | ..._FIELD_VALUE_CHANGED      | the field, its value before the change       |
//   | ..._INDEXTERM_ADDED/REMOVED  | the term                                     |
//   | ..._INDEXTERMS_COLLECTION_CHANGED, ..._DIRTY_STATE, ..._CLEAR_STATE | none  |
//
// BeginUpdate/EndUpdate fold any number of changes into at most one dirty-or-clear
// message followed by at most one changed message, at the end of the outermost
// bracket; inside it the tree's detailed messages are not sent.
#pragma once

#include <kelmardoc_block.h>
#include <kelmardoc_docnode.h>
#include <kelmardoc_documentsession.h>
#include <kelmardoc_enums.h>
#include <kelmardoc_field.h>
#include <kelmardoc_finalcounted.h>
#include <kelmardoc_indexterms.h>

#include <Chronel_DateTime.h>
#include <Chronel_TimeSpan.h>
#include <Faulter_ExceptionInfo.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MultiThreading.h>
#include <Holdwell_RefDataPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_Keys.h>
#include <KelmarIdx_Synonyms.h>
#include <KelmarLtm_TimeRange.h>
#include <KelmarUser_IDs.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Streams_Interfaces.h>
#include <ZEPT_Locks.h>
#include <ZEPT_Notifications.h>
#include <vosk_Arrays.h>
#include <vosk_Caches.h>
#include <vosk_Closures.h>
#include <vosk_HashLists.h>
#include <vosk_HashMaps.h>
#include <vosk_HashTables.h>
#include <vosk_Inserters.h>
#include <vosk_Iterators.h>
#include <vosk_Strings.h>

#include <markwell_xmlencoding.h>

#include <cstdint>
#include <vector>

namespace Askwell {
struct IQuery;
}
namespace KelmarDef {
struct IGenerationRuleSet;
}
namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDoc {

class Document;
class DynamicView;
class PersistentDocument;
class XMLDocReader;
namespace DocIterationUtils {
class Iterator;
}
struct IDocumentProxy;
struct DocumentProxy_HashTraits;

using DocumentPtr = Holdwell::AutoPtr<Document>;
using DocumentPtrC = Holdwell::AutoPtrC<Document>;
using DocumentProxyCache = vosk::CacheT<Holdwell::CoPtr<IDocumentProxy>, DocumentProxy_HashTraits>;
using StringSet = vosk::HashTableT<Textura::StringT<char16_t>, vosk::HashTableTraits_Default<char16_t>>;
using WordSet = vosk::HashTableT<Textura::StringT<char16_t>,
                                 vosk::HashTableTraits_String<Textura::StringT<char16_t>, true>>;

// Assigned when the library loads, in this order; compared, never stored.
extern int MID_KELMARDOC_DOCUMENT_BLOCK_CHILD_ADDED;
extern int MID_KELMARDOC_DOCUMENT_BLOCK_CHILD_ADDING;
extern int MID_KELMARDOC_DOCUMENT_BLOCK_CHILD_REMOVED;
extern int MID_KELMARDOC_DOCUMENT_CHANGED;
extern int MID_KELMARDOC_DOCUMENT_FIELD_CHILD_ADDED;
extern int MID_KELMARDOC_DOCUMENT_FIELD_CHILD_REMOVED;
extern int MID_KELMARDOC_DOCUMENT_FIELD_VALUE_CHANGED;
extern int MID_KELMARDOC_DOCUMENT_INDEXTERMS_COLLECTION_CHANGED;
extern int MID_KELMARDOC_DOCUMENT_INDEXTERM_ADDED;
extern int MID_KELMARDOC_DOCUMENT_INDEXTERM_REMOVED;
extern int MID_KELMARDOC_DOCUMENT_CLEAR_STATE;
extern int MID_KELMARDOC_DOCUMENT_DIRTY_STATE;

// The most bytes that document XML may inflate to: every inflation of a compressed
// document (a kzip file, a compressed blob of a store) passes it to the
// decompressor, and a stream that would grow past it is refused as one that does not
// inflate.
inline constexpr std::uint64_t kMaxDocumentXMLBytes = std::uint64_t(256) << 20;

// Receives every field of a document: Begin, one Insert per field, End.
class FieldInserterBase
{
public:
    virtual ~FieldInserterBase() = default;
    virtual void BeginInsert(const DocumentPtrC& document);
    virtual void InsertField(const FieldPtrC& field) = 0;
    virtual void EndInsert(const DocumentPtrC& document);
};

// The key attribute of documents held by a table (see Document::GetKey_).
struct Attribute_DocKey
{
    template <class P>
    static const KelmarDef::DocKey& Get(const P& p)
    {
        return p->GetKey_();
    }
};

class Document : public FinalCountedObject
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;
    using DocKey = KelmarDef::DocKey;
    using BlockKey = KelmarDef::BlockKey;
    using BlockDefPtrC = Holdwell::CoPtrC<KelmarDef::IBlockDef>;
    using DocumentDefPtrC = Holdwell::CoPtrC<KelmarDef::IDocumentDef>;
    using StringArray = vosk::ArrayT<String>;

    // Both take the document's one mutex (KelmarDoc::GetSyncObject) for the scope;
    // the name says how the holder uses the document.
    class ReadLock
    {
    public:
        ReadLock(const volatile Document* document, const char* file, int line);
        ReadLock(const ReadLock&) = delete;
        ReadLock& operator=(const ReadLock&) = delete;

    private:
        Loomtrace::DbgThreadMutexLock m_Lock;
    };
    class WriteLock
    {
    public:
        WriteLock(const volatile Document* document, const char* file, int line);
        WriteLock(const WriteLock&) = delete;
        WriteLock& operator=(const WriteLock&) = delete;

    private:
        Loomtrace::DbgThreadMutexLock m_Lock;
    };
    // Every changed message of the scope is dropped.
    class LockChangedBroadcast
    {
    public:
        explicit LockChangedBroadcast(const DocumentPtr& document);
        ~LockChangedBroadcast();
        LockChangedBroadcast(const LockChangedBroadcast&) = delete;
        LockChangedBroadcast& operator=(const LockChangedBroadcast&) = delete;

    private:
        DocumentPtr m_pDocument;
    };
    // The dirty state stays as it is for the scope.
    class LockDirtyState
    {
    public:
        explicit LockDirtyState(const DocumentPtr& document);
        ~LockDirtyState();
        LockDirtyState(const LockDirtyState&) = delete;
        LockDirtyState& operator=(const LockDirtyState&) = delete;

    private:
        DocumentPtr m_pDocument;
    };
    // The keys of the scope are kept out of the created-block set.
    class LockCreatedBlockStatus
    {
    public:
        LockCreatedBlockStatus(const DocumentPtr& document, const BlockKey& key, bool active);
        LockCreatedBlockStatus(const DocumentPtr& document, const BlockPtrC& block, bool withDescendants,
                               bool active);
        ~LockCreatedBlockStatus();
        LockCreatedBlockStatus(const LockCreatedBlockStatus&) = delete;
        LockCreatedBlockStatus& operator=(const LockCreatedBlockStatus&) = delete;

    private:
        void Lock_(const BlockKey& key);

        DocumentPtr m_pDocument;
        StringArray m_Keys;
    };

    // Both broadcasters are locked for the scope; what they would have sent is
    // dropped.
    class LockBroadcasts
    {
    public:
        explicit LockBroadcasts(const DocumentPtr& document);
        ~LockBroadcasts();
        LockBroadcasts(const LockBroadcasts&) = delete;
        LockBroadcasts& operator=(const LockBroadcasts&) = delete;

    private:
        DocumentPtr m_pDocument;
    };

    explicit Document(bool threadSafe);
    // The node tree goes first: every node leaves the document.
    ~Document() override;

    DocumentPtr Self();
    DocumentPtrC Self() const;
    Holdwell::ThreadMutex* GetSyncObject() const volatile;
    // 30 seconds.
    static Chronel::TimeSpan GetWaitTimeout();
    Holdwell::AutoPtr<DocNodeTree> GetDocNodes();
    Holdwell::AutoPtrC<DocNodeTree> GetDocNodes() const;
    int GetReferenceState() const { return m_nReferenceState; }
    // This document as a persistent one, null for any other: asked for every document
    // indexed and every block label, where a failed cast would walk the class
    // hierarchy each time.
    PersistentDocument* AsPersistentDocument() { return AsPersistent_(); }
    const PersistentDocument* AsPersistentDocument() const
    {
        return const_cast<Document*>(this)->AsPersistent_();
    }
    // The session that holds the document, as the document model sees it; empty for a
    // document of no session. A persistent document answers its session.
    virtual DocumentSessionPtr GetDocumentSession_() const { return DocumentSessionPtr(); }
    // True for a persistent document that was never stored.
    virtual bool IsNewPersistent_() const { return false; }

    // ---- root block and blocks
    bool HasRootBlock() const { return !m_pRootBlock.IsNull(); }
    BlockPtr GetRootBlock() { return m_pRootBlock; }
    BlockPtrC GetRootBlock() const { return m_pRootBlock; }
    bool CanContainRootBlock(const BlockPtrC& block) const;
    // Empties the document, then creates the root block.
    BlockPtr CreateRootBlock(const BlockDefPtrC& blockDef);
    void SetRootBlock(BlockPtr& block);
    // A block of the definition at a place of this document's tree.
    virtual BlockPtr CreateBlock(const BlockDefPtrC& blockDef, const DocNodeInsertSpec& place);
    int GetBlockCount() const;
    BlockPtr GetBlock(int index) const;
    bool ContainsBlock(const BlockKey& key) const;
    bool FindBlock(const BlockKey& key, BlockPtr& out) { return FindBlockByKey(key, out); }
    bool FindBlock(const BlockKey& key, BlockPtrC& out) const { return FindBlockByKey(key, out); }
    bool FindBlockByKey(const BlockKey& key, BlockPtr& out);
    bool FindBlockByKey(const BlockKey& key, BlockPtrC& out) const;
    bool FindBlockByKeyFieldValue(const String& value, BlockPtr& out);
    bool FindBlockByKeyFieldValue(const String& value, BlockPtrC& out) const;
    void GetBlockKeys(BlockKeyArray& out) const;
    void CollectBlockKeys(BlockKeyArray& out) const;
    void CollectBlockTimeRanges(vosk::HashMapT<String, KelmarLtm::TimeRange>& out) const;
    // Recomputes the smallest and the largest key of the blocks the document holds
    // when a block entered, left or was re-keyed since the last call.
    void UpdateMinMaxBlockKeys();
    BlockKey GetMinBlockKey() const { return m_MinBlockKey; }
    BlockKey GetMaxBlockKey() const { return m_MaxBlockKey; }
    int GetFieldCount() const { return m_nFieldCount; }

    // ---- fields
    // Every field below the root block in document order, group members included.
    vosk::IteratorT_<FieldPtr> GetFieldsIterator() const;
    void GetFields(const vosk::InserterT_<const FieldPtr&>& out);
    void GetFields(const vosk::InserterT_<const FieldPtrC&>& out) const;
    void GetFields(FieldInserterBase& out) const;
    // "/<block key>/<field path>" below that block when the document has it; every
    // other path below the root block.
    bool FindFieldByPath(const String& path, FieldPtr& out, bool create);
    bool FindFieldByPath(const String& path, FieldPtrC& out, bool create) const;
    void CreateAllDefinedFields(const String& viewID);
    void CreateAllDefinedFields(const Holdwell::AutoPtrC<DynamicView>& view);
    // The same, noting in `settled` each block where it made no field; the blocks it
    // holds already (in the order of their addresses) are left out as such.
    void CreateAllDefinedFields_(const Holdwell::AutoPtrC<DynamicView>& view,
                                 std::vector<const Block*>& settled);
    void RemoveEmptyFields();
    void RemoveHierarchicalFields();
    // The display texts of the field's enumeration list source into the first array.
    virtual void GetFieldValues(const FieldPtrC& field, unsigned long language, StringArray& displayTexts,
                                StringArray& defaultValues, StringArray& values) const;

    // ---- walking every node
    // Blocks and fields in document order (kelmardoc_dociterationutils.h).
    DocIterationUtils::Iterator GetIterator() const;

    // ---- definitions and key
    DocumentDefPtrC GetDocumentDef() const { return m_pDocumentDef; }
    // The same in place, held by the document.
    const KelmarDef::IDocumentDef* GetDocumentDef_() const { return m_pDocumentDef.Get(); }
    String GetDocumentDefID() const;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const;
    Holdwell::CoPtr<KelmarDef::ITag> GetKeyFieldTag() const;
    String GetKeyFieldTagID() const;
    DocKey GetKey() const { return m_Key; }
    // The key itself, for a table that holds the document while it hashes or compares
    // the key: no copy, so no count taken on the text of a document that may have
    // left the cache long ago.
    const DocKey& GetKey_() const { return m_Key; }
    void SetKey(const DocKey& key);
    FieldPtr GetKeyField() { return m_pKeyField; }
    void SetKeyField(const FieldPtr& field);
    // The key built from the key field's value (number from its first 8 characters,
    // suffix from the next 32) and the definition's id.
    DocKey GetKeyFromDocument() const;
    // The same through the narrow text of the value, as documents stored before were
    // keyed: a look-up by a key holding characters outside Windows-1252 tries this
    // form when nothing is stored under the key itself.
    DocKey GetLegacyKeyFromDocument() const;
    String GetKeyFieldValueFromDocument() const;
    virtual void UpdateKey();
    void KeyField_Changed(const ZEPT::Notifications::Message& message);
    void KeyField_DefinitionChanged(const ZEPT::Notifications::Message& message);
    void KeyField_ValueChanged(const ZEPT::Notifications::Message& message);
    virtual BlockKey GenerateKey(const BlockDefPtrC& blockDef) const;

    // ---- dates, users and status (on the root block)
    Chronel::DateTime GetCreationDate() const;
    Chronel::DateTime GetChangeDate() const;
    KelmarUser::UserID GetCreatorID() const;
    KelmarUser::UserID GetChangerID() const;
    KelmarUser::UserID GetOwnerID() const;
    OwnershipHistoryPtrC GetOwnershipHistory() const;
    void SetCreationDate(const Chronel::DateTime& date);
    void SetChangeDate(const Chronel::DateTime& date);
    void SetCreatorID(const KelmarUser::UserID& id);
    void SetChangerID(const KelmarUser::UserID& id);
    void SetOwnerID(const KelmarUser::UserID& id, bool record);
    DocumentStatusEnum GetDocumentStatus() const { return m_DocumentStatus; }
    void SetDocumentStatus(DocumentStatusEnum status);
    bool IsDocumentStatusDirty() const { return m_bStatusChanged; }

    // ---- titles and labels
    String GetTitle(int maxLength) const;
    FieldPtrC GetTitleField1() const;
    FieldPtrC GetTitleField2() const;
    FieldPtrC GetTitleField3() const;
    String GetDisplayLabel(unsigned long language, int maxLength, DocumentProxyCache* cache) const;

    // ---- storage (answered by stored documents)
    virtual DocumentPtr CreateClone() const;
    virtual DocumentPtr CreateCopy() const;
    virtual DocumentPtr CreateGenerationCopy(const Holdwell::CoPtr<KelmarDef::IGenerationRuleSet>& rules,
                                             bool flag1, bool flag2) const;
    virtual bool GetLookupArray(const FieldPtrC& field, unsigned long language, StringArray& displayTexts,
                                StringArray& keys) const;
    virtual bool GetLookupArray(const String& fieldName,
                                const Holdwell::AutoPtrC<KelmarDef::FieldDef>& fieldDef,
                                unsigned long language, StringArray& displayTexts, StringArray& keys,
                                const Holdwell::CoPtrC<Askwell::IQuery>& query) const;
    virtual bool GetLookupValue(const FieldPtrC& field, unsigned long language, String& value) const;
    virtual bool GetLookupValue(const String& fieldName,
                                const Holdwell::AutoPtrC<KelmarDef::FieldDef>& fieldDef,
                                unsigned long language, String& value) const;
    virtual void SelectColumnValues(const BlockPtrC& block, const String& sql, StringArray& values) const;
    virtual void SelectSQL(const BlockPtrC& block, const String& sql, vosk::Array2T<String>& rows,
                           StringArray& columns) const;

    // ---- document XML
    // The document written by a document-XML writer (thread-safe when the document
    // is) under the document's read lock. The write stream must be a counted one
    // (made with new); the text streams are wrapped in one, with whitespace encoding
    // off.
    virtual void WriteToXMLStream(Markwell::XMLWriteStream& stream) const;
    virtual void WriteToXMLStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream) const;
    virtual void WriteToXMLStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream) const;
    // The blob forms, which carry no marker: the reader must know the encoding and
    // whether the blob is compressed.
    //   narrow text          the document XML in UTF-8
    //   wide text            the document XML in UTF-16
    //   bytes, XMLUTF8       the narrow text's bytes
    //   bytes, XMLUTF16      the wide text's code units, little-endian, 2 bytes each
    //   compressed           a zlib stream (level 3) of those bytes; when compression
    //                        fails, the uncompressed bytes
    // Any other encoding fails the assertion "encoding == XMLUTF16" before anything
    // is written.
    void WriteToXMLBlob(Textura::StringT<char>& out) const;
    void WriteToXMLBlob(Textura::StringT<char16_t>& out) const;
    void WriteToXMLBlob(Textura::StringT<char>& out, Markwell::XMLEncoding encoding, bool compress) const;
    void WriteToXMLBlob(vosk::ArrayT<unsigned char>& out, Markwell::XMLEncoding encoding,
                        bool compress) const;
    // Read plain document XML into this document; true when the reader produced a
    // valid document. Without an error list the first error raises; with one, the
    // reader goes on where it can and the list receives its messages.
    bool ReadFromXMLBlob(Holdwell::AutoPtr<XMLDocReader> reader, const Textura::StringT<char>& blob,
                         Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions,
                         Holdwell::RefDataPtr<StringArray> errors);
    bool ReadFromXMLBlob(Holdwell::AutoPtr<XMLDocReader> reader, const Textura::StringT<char16_t>& blob,
                         Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions,
                         Holdwell::RefDataPtr<StringArray> errors);
    bool ReadFromXMLBlob(Holdwell::AutoPtr<XMLDocReader> reader, const vosk::ArrayT<unsigned char>& blob,
                         Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions,
                         Markwell::XMLEncoding encoding, Holdwell::RefDataPtr<StringArray> errors);
    bool ReadFromXMLFile(Holdwell::AutoPtr<XMLDocReader> reader, const String& path,
                         Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions,
                         Holdwell::RefDataPtr<StringArray> errors);
    // With a reader of its own, thread-safe when the document is.
    virtual bool ReadFromXMLFile(const String& path, Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions,
                                 Holdwell::RefDataPtr<StringArray> errors);

    // ---- copying and emptying
    // Moves the other document's content (root block, key field, dirty state, status,
    // block-key sets, dynamic index data) into this one; the source must hold a key
    // field below its root block, else nothing moves.
    void MoveDocumentContentFrom(Document* source);
    virtual void Empty();

    // ---- index data
    // The dynamic words and synonym set of the source, and clones owned by this
    // document of the source's persistent terms (content already stored is skipped);
    // nothing marked dirty, no message.
    void CopyDynamicIndexData(const Document& source);

    // Persistent index terms, at most one of a given content, in the order added. An
    // index term is used as it is, anything else is made a PersistentIndexTerm of its
    // properties; then the term is owned by this document.
    IIndexTermPtr AddPersistentIndexTerm(const Holdwell::CoPtr<IUnknown>& term);
    // Nothing for a term another document owns.
    void RemovePersistentIndexTerm(const IIndexTermPtr& term);
    // What a term calls when it joins or leaves the list or its content changes. A
    // term of equal content already stored stays (moved to the end); the other is not
    // stored.
    void AddPersistentIndexTerm_(const IIndexTermPtr& term);
    void RemovePersistentIndexTerm_(const IIndexTermPtr& term);
    // Whether the list holds this very term.
    bool HoldsPersistentIndexTerm_(const IIndexTerm* term) const;
    // Empties the list (the terms it held belong to no document then) and announces
    // the collection change, also for an empty list.
    void RemovePersistentIndexTerms();
    // Replaces the list; of the messages of the replacement only the last one is
    // delivered, then the dirty state and the collection change.
    void SetPersistentIndexTerms(const vosk::IteratorT<IIndexTermPtr>& terms);
    // False for an object without IIndexTermProperties.
    bool ContainsPersistentIndexTerm(const Holdwell::CoPtrC<IUnknown>& term) const;
    bool ContainsPersistentIndexTerms() const { return !m_PersistentIndexTerms.IsEmpty(); }
    int GetPersistentIndexTermsCount() const { return m_PersistentIndexTerms.GetCount(); }
    // The target emptied first.
    void GetPersistentIndexTerms(vosk::InserterT<const IIndexTermPtr&>& out);
    void GetPersistentIndexTerms(vosk::InserterT<const IIndexTermPtrC&>& out) const;
    // Over the terms stored now.
    vosk::IteratorT_<IIndexTermPtr> GetPersistentIndexTermsIterator() const;
    // Some active term fits the index definition of the id, which must be an archive
    // or cross-archive index of the document's definition set.
    bool ContainsActivePersistentIndexTerms(const String& indexDefID) const;

    // Archive and cross-archive inserters receive the active persistent terms that fit
    // their index definition; the framework's own index the terms the root block
    // generates.
    void GetIndexTerms(const IIndexTermInserterPtr& inserter) const;
    // The terms the root block generates, for any inserter.
    void GenerateAutomaticIndexTerms(const IIndexTermInserterPtr& inserter) const;

    // Dynamic positive and stop words: case-insensitive sets, absent until the first
    // word. A change that changes nothing marks nothing dirty.
    void AddDynamicPositiveWord(const String& word);
    void RemoveDynamicPositiveWord(const LightString& word);
    void RemoveAllDynamicPositiveWords();
    void SetDynamicPositiveWords(const vosk::IteratorT<String>& words);
    Holdwell::RefDataPtrC<WordSet> GetDynamicPositiveWords() const { return m_pDynamicPositiveWords; }
    void GetDynamicPositiveWords(vosk::ArrayT<String>& out) const;
    vosk::IteratorT_<String> GetDynamicPositiveWordsIterator() const;
    bool ContainsDynamicPositiveWords() const;
    void AddDynamicStopWord(const String& word);
    void RemoveDynamicStopWord(const LightString& word);
    void RemoveAllDynamicStopWords();
    void SetDynamicStopWords(const vosk::IteratorT<String>& words);
    Holdwell::RefDataPtrC<WordSet> GetDynamicStopWords() const { return m_pDynamicStopWords; }
    void GetDynamicStopWords(vosk::ArrayT<String>& out) const;
    vosk::IteratorT_<String> GetDynamicStopWordsIterator() const;
    bool ContainsDynamicStopWords() const;

    // The dynamic synonym set, absent until the first ring or an assigned set. Only
    // SetDynamicSynonymSet marks the document dirty.
    KelmarIdx::SynonymRingPtr CreateSynonymRing(const String& id);
    void AddSynonym(const LightString& word, const String& ringID);
    void RemoveSynonym(const LightString& word);
    void RemoveSynonymRing(const String& id);
    bool FindRingBySynonym(const LightString& word, KelmarIdx::SynonymRingPtr& out);
    bool FindRingBySynonym(const LightString& word, KelmarIdx::SynonymRingPtrC& out) const;
    bool FindRingByID(const LightString& id, KelmarIdx::SynonymRingPtr& out);
    bool FindRingByID(const LightString& id, KelmarIdx::SynonymRingPtrC& out) const;
    bool FindSynonymsForWord(const LightString& word, StringArray& out) const;
    int GetRingCount() const;
    void GetRingIDs(StringArray& out) const;
    KelmarIdx::SynonymSetPtrC GetDynamicSynonymSet() const { return m_pDynamicSynonymSet; }
    // A copy of the set (none: the document's set is dropped).
    void SetDynamicSynonymSet(const KelmarIdx::SynonymSetPtrC& set);

    // ---- change tracking
    void RegisterReceiver_Changed(ZEPT::Notifications::Receiver* receiver, bool link);
    void RegisterReceiver_Messages(ZEPT::Notifications::Receiver* receiver, bool link);
    void BeginUpdate();
    void EndUpdate();
    int GetUpdateCount() const;
    void Changed(bool execute);
    void DoChanged();
    bool IsDirty() const { return m_bDirty; }
    void SetDirtyState();
    void SetClearState();
    void _LockDirtyState() { ++m_nDirtyStateLockCount; }
    void _UnlockDirtyState() { --m_nDirtyStateLockCount; }
    bool IsDirtyStateLocked() const { return m_nDirtyStateLockCount > 0; }

    void AddBlockToChangedCollection(const BlockPtrC& block, bool withAncestors);
    void AddBlockToCreatedCollection(const BlockPtrC& block);
    void AddBlockToDeletedCollection(const BlockPtrC& block);
    void RemoveBlockFromChangedCollection(const BlockPtrC& block, bool withDescendants);
    void RemoveBlockFromCreatedCollection(const BlockPtrC& block, bool withDescendants);
    void RemoveBlockFromDeletedCollection(const BlockPtrC& block, bool withDescendants);
    bool BelongsToChangedCollection(const BlockPtrC& block) const;
    bool IsCreatedBlockStatusLocked(const BlockKey& key) const;
    vosk::IteratorT_<String> GetChangedBlockKeys() const;
    vosk::IteratorT_<String> GetCreatedBlockKeys() const;
    vosk::IteratorT_<String> GetDeletedBlockKeys() const;

    // Whether what a new child's announcement tells the document (DoBlockChildAdding,
    // or the change noted inside an update) is superseded by what the report of the
    // same child tells it next: inside an update both only note the change, a locked
    // broadcaster keeps only the last message, and one that nobody hears drops both.
    bool AnnouncementsSuperseded_() const;

    // The hooks through which blocks and fields report changes of the tree.
    void DoBlockChildAdding(const BlockPtr& parent, const DocNodePtr& child);
    // The counted pointers the event and the message carry are made only when one of
    // them is delivered: a tree being read inside an update reports every child.
    // `announce` false leaves out the message (not the rest): for an arrival of a run
    // whose next arrival's message replaces it unseen (ArrivalMessagesSuperseded_).
    void DoBlockChildAdded(Block* parent, DocNode* child, bool announce = true);
    // The message of a child's arrival alone, as DoBlockChildAdded sends it.
    void AnnounceBlockChildAdded_(Block* parent, DocNode* child);
    // Whether the message of one arrival of a run of arrivals is replaced unseen by
    // the next one's: the broadcaster is locked (a reader's lock), so that it keeps
    // only the last message, and no handler of an arrival runs between the two.
    bool ArrivalMessagesSuperseded_() const;
    // Whether a change of the content would be heard now: by a receiver of the
    // document's messages or of its locks, or by a handler of its events of changes
    // and of arrivals of blocks and fields.
    bool ContentChangesAreHeard_() const;
    void DoBlockChildRemoving(const BlockPtr& parent, const DocNodePtr& child);
    void DoBlockChildRemoved(const BlockPtr& parent, const DocNodePtr& child);
    void DoFieldChildAdded(const FieldPtr& parent, const DocNodePtr& child);
    void DoFieldChildRemoving(const FieldPtr& parent, const DocNodePtr& child);
    void DoFieldChildRemoved(const FieldPtr& parent, const DocNodePtr& child);
    void DoFieldValueChanged(const FieldPtr& field, const String& oldValue);
    bool CanRemoveBlockChild(const BlockPtrC& parent, const DocNodePtrC& child) const;
    bool CanRemoveFieldChild(const FieldPtrC& parent, const DocNodePtrC& child) const;
    void RecursiveBlockChildAdding(const BlockPtr& parent, const DocNodePtr& child);
    void RecursiveBlockChildAdded(const BlockPtr& parent, const DocNodePtr& child);
    void RecursiveFieldChildAdded(const FieldPtr& parent, const DocNodePtr& child);

    // ---- the two broadcasters, for readers that build a document without announcing
    // each step: the changed one (MID_KELMARDOC_DOCUMENT_CHANGED) and the one of every
    // other message
    ZEPT::Notifications::Broadcaster& GetChangedBroadcaster() { return m_ChangedBroadcaster; }
    ZEPT::Notifications::Broadcaster& GetNotificationBroadcaster() { return m_Broadcaster; }

    // Events; the document is the sender. Unassigned, they do nothing (the can-remove
    // events leave the answer true).
    vosk::ClosureT<void(Document*, const BlockPtr&, const DocNodePtr&)> OnBlockChildAdded;
    vosk::ClosureT<void(Document*, const BlockPtr&, const DocNodePtr&)> OnBlockChildRemoved;
    vosk::ClosureT<void(Document*)> OnChanged;
    vosk::ClosureT<void(Document*, const FieldPtr&, const DocNodePtr&)> OnFieldChildAdded;
    vosk::ClosureT<void(Document*, const FieldPtr&, const DocNodePtr&)> OnFieldChildRemoved;
    vosk::ClosureT<void(Document*, bool&, const FieldPtrC&, const DocNodePtrC&)> OnCanRemoveFieldChild;
    vosk::ClosureT<void(Document*, bool&, const BlockPtrC&, const DocNodePtrC&)> OnCanRemoveBlockChild;

protected:
    // Copies the status and the status-changed flag; derived documents add their state.
    virtual void DoUnsafeCopy(Document* source);
    // The block definition's label in the language (0: the definition set's); an
    // empty block stands for the root block.
    virtual String GetDisplayLabel_(const BlockPtrC& block, unsigned long language, int maxLength,
                                    DocumentProxyCache* cache) const;
    // The root block without a counted pointer, null when there is none.
    const Block* RootBlock_() const { return m_pRootBlock.Get(); }
    // What AsPersistentDocument answers; PersistentDocument gives itself.
    virtual PersistentDocument* AsPersistent_() { return nullptr; }
    // Whether emptying the document now would be heard: by a receiver or a handler of
    // its messages, by one of its events, or by a node that does more when it leaves
    // than its destruction does. A derived document that empties itself as it dies may
    // leave the nodes to this class's destructor, which lets them go quietly, when
    // nobody would hear it.
    bool EmptyingIsHeard_() const;

private:
    friend class DocNodeTree;
    friend class Block;
    friend class Field;

    // The block list with its emptied entries closed up.
    BlockArray& Blocks_() const;
    void RegisterBlock_(Block* block);
    void UnregisterBlock_(Block* block);
    // Files the block by key and by key-field value, unless another block holds its
    // key: false then, and neither table changed.
    bool AddToKeyTables_(Block* block);
    // Whether the table by key holds this very block.
    bool HoldsBlock_(const Block* block) const;
    void RemoveFromKeyTables_(Block* block);
    void ReleaseKeyField_();
    void InvalidateBlockKeyRange_() { m_bBlockKeyRangeValid = false; }
    void AddFieldCount_(int delta) { m_nFieldCount += delta; }
    void ClearBlockKeySets_();
    void AddToCreated_(const Block* block);
    void AddToDeleted_(const Block* block);
    void RemoveKeys_(StringSet& set, const Block* block, bool withDescendants);
    template <class... V>
    void Notify_(int id, const V&... values);
    // The terms leave the list, and every one of them that this document owned
    // belongs to no document.
    void DropPersistentIndexTerms_();

    void Changed_Broadcast(const ZEPT::Notifications::Broadcaster* broadcaster,
                           const ZEPT::Notifications::Message& message);
    void InternalChange_Cancel(const ZEPT::LockEvent* lock);
    void InternalChange_Execute(const ZEPT::LockEvent* lock);
    void InternalChange_Lock(const ZEPT::LockEvent* lock);
    void InternalChange_UnLock(const ZEPT::LockEvent* lock);

    ZEPT::Notifications::Receiver m_KeyFieldReceiver;
    ZEPT::Notifications::Receiver m_KeyFieldValueReceiver;
    ZEPT::Notifications::Broadcaster m_ChangedBroadcaster;
    ZEPT::Notifications::Broadcaster m_Broadcaster;
    Holdwell::RefDataPtr<WordSet> m_pDynamicPositiveWords;
    Holdwell::RefDataPtr<WordSet> m_pDynamicStopWords;
    KelmarIdx::SynonymSetPtr m_pDynamicSynonymSet;
    mutable Holdwell::ThreadMutex m_SyncObject;
    ZEPT::LockEvent m_UpdateLock;
    std::int32_t m_PendingStateMessage = 0; // 0 none, 1 dirty, 2 clear
    bool m_bDirty = false;
    std::int32_t m_nDirtyStateLockCount = 0;
    DocumentDefPtrC m_pDocumentDef;
    BlockPtr m_pRootBlock;
    // In the order the blocks entered the tree. A block that leaves empties its entry;
    // the entries are closed up before the list is next read or added to, so that a
    // subtree leaving block by block costs one pass instead of one pass per block.
    BlockArrayPtr m_pBlocks;
    mutable std::int32_t m_nBlockHoles = 0;
    std::int32_t m_nUnregisterHint = 0; // where the next leaving block is looked for first
    BlockTable_ByKey m_BlocksByKey;
    BlockTable_ByKeyFieldValue m_BlocksByKeyFieldValue;
    std::int32_t m_nFieldCount = 0;
    StringSet m_ChangedBlockKeys;
    StringSet m_CreatedBlockKeys;
    StringSet m_DeletedBlockKeys;
    StringSet m_CreatedStatusLockedBlockKeys;
    vosk::HashListT<IIndexTermPtr, IndexTerm_HashTraits_ByContent> m_PersistentIndexTerms;
    FieldPtr m_pKeyField;
    DocKey m_Key;
    BlockKey m_MinBlockKey;
    BlockKey m_MaxBlockKey;
    bool m_bBlockKeyRangeValid = false;
    // The block of the store that fields read into the document are taken from (see
    // Block::NewReadField_); the document holds it until it is full or the document goes.
    Private::FieldBlock* m_pFieldStore = nullptr;
    DocNodeTree m_DocNodes;
    DocumentStatusEnum m_DocumentStatus = dsNew;
    bool m_bStatusChanged = false;
    std::int32_t m_nReferenceState = 1;
};

// The document's mutex; null for a null document.
Holdwell::ThreadMutex* GetSyncObject(const volatile Document* document);

// The error of a document saved with empty required fields: the message and the
// path of the first offending field.
class EmptyRequiredFieldsErrorInfo : public Faulter::CountedImplT<Faulter::IExceptionInfo>
{
public:
    EmptyRequiredFieldsErrorInfo(const Textura::StringT<char>& message,
                                 const Textura::StringT<char16_t>& path);

    const char* GetMessage() const override { return m_Message.c_str(); }
    int GetMessage(char* buffer, int bufferSize) const override;
    int GetMessageLength() const override { return m_Message.Length(); }
    bool IsAbortException() const override { return false; }
    Textura::StringT<char> GetMessage_() const { return m_Message; }
    Textura::StringT<char16_t> GetPath() const { return m_Path; }
    // "KelmarDoc::EmptyRequiredFieldsErrorInfo: Msg='...' Path='...'", no line end.
    void Write(Faulter::WriteStreamPtr stream) const override;

private:
    Textura::StringT<char> m_Message;
    Textura::StringT<char16_t> m_Path;
};

} // namespace KelmarDoc
