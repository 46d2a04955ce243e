// The document exporters: the engine that selects the documents of a session per key
// range or per document definition and hands each to a format, and the formats that
// write the system's document files.
//
// A caller creates an exporter, sets the definition set, the session and the options,
// binds the events it wants, runs one Process and releases the exporter. Events are
// called on the caller's thread with the exporter first; an OnQueryTerminate handler
// that clears the continue flag stops the export with the user-cancel exception.
//
// Order of a key-range run. SQL orders each range's selection by the destination
// columns of the definition's sort fields, quoted, then DOCKEY:
//
//   "T"."COL1", "T"."MY COL", DOCKEY
//
// When SQL cannot give the order the exporter asked for, the documents go through an
// external sorter and are written in sorted order after the last range: with two or
// more ranges in all (across every set), with a sort field that has no destination
// column in the definition's main table or one whose table or column name holds "," or
// "." (the stores split order texts there), or when the format always sorts (a ULD
// export with sort data).
//
// Each document is written once per run: a reference-source document collected as a
// primary document is left out when the run wrote it already.
#pragma once

#include <kelmardoc_document.h>
#include <kelmardoc_documentinserter.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_enums.h>
#include <kelmardoc_extsorter.h>
#include <kelmardoc_extsorter_keys.h>
#include <kelmardoc_keyrange.h>
#include <kelmardoc_keyrangecollector.h>
#include <kelmardoc_session.h>
#include <kelmardoc_ulddocwriter.h>
#include <kelmardoc_xmldocwriter.h>

#include <Askwell_Filter.h>
#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefDataPtr.h>
#include <Holdwell_RefObject.h>
#include <Holdwell_RefPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Keys.h>
#include <Lexmoor_CSV.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <markwell_xmlencoding.h>
#include <markwell_xmlwritestream.h>
#include <vosk_Arrays.h>
#include <vosk_Closures.h>
#include <vosk_HashMaps.h>
#include <vosk_Iterators.h>

#include <atomic>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace KelmarDoc {

class DocumentExporterBase;

// The receiver of the sorted documents: each goes to the exporter's
// DoAddExternalSortObject, and OnProgress counts them 1, 2, 3, ...
class SortObjectInserter : public SortObjectInserter_
{
public:
    SortObjectInserter(DocumentExporterBase* exporter, int count) : m_pExporter(exporter), m_nCount(count) {}

    int AddRef() override;
    int Release() override;
    void Add(const Holdwell::CoPtrC<ISortObject>& object) override;
    int Count() const override { return m_nCount; }
    Holdwell::RefPtr<SortObjectInserter_> CreateInserterClone() const override;
    // The count goes back to 0.
    void Empty() override { m_nCount = 0; }

private:
    virtual ~SortObjectInserter() = default;

    std::atomic<int> m_nRefCount{1};
    DocumentExporterBase* m_pExporter; // not owned
    int m_nCount;
};

class DocumentExporterBase : public virtual Holdwell::RefObjectBase
{
public:
    using String = Textura::StringT<char16_t>;
    using TagList = Holdwell::RefDataPtr<vosk::ArrayT<String>>;
    using SortFieldsIterator = ExternalDocumentSorter::SortFieldTagsIterator;
    using KeyRangeSetsIterator = vosk::IteratorT_<Holdwell::AutoPtrC<KeyRangeSet>>;
    using DocumentDefArray = vosk::ArrayT<Holdwell::CoPtrC<KelmarDef::IDocumentDef>>;

    DocumentExporterBase() = default;
    virtual ~DocumentExporterBase();
    DocumentExporterBase(const DocumentExporterBase&) = delete;
    DocumentExporterBase& operator=(const DocumentExporterBase&) = delete;

    // ---- configuration (plain setters)
    void SetDefinitionSet(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& set) { m_pDefinitionSet = set; }
    void SetSession(const Holdwell::AutoPtr<Session>& session) { m_pSession = session; }
    // ANDed to every key range's condition, after it.
    void SetFilter(const Holdwell::CoPtrC<Askwell::IFilter>& filter) { m_pFilter = filter; }
    void SetDocAdditionCriterion(DocAdditionCriterionEnum criterion) { m_DocAdditionCriterion = criterion; }
    void SetExportForeignFields(bool value) { m_bExportForeignFields = value; }
    void SetExportPrimaryDocuments(bool value) { m_bExportPrimaryDocuments = value; }
    void SetExportSensitiveData(bool value) { m_bExportSensitiveData = value; }
    void SetExportHierarchicalFields(bool value) { m_bExportHierarchicalFields = value; }
    int GetNumberOfDocumentsExported() const { return m_nDocumentsExported; }

    // ---- runs
    // The documents of the key-range sets, set after set. `sortFields` maps a document
    // definition ID to the tags of its sort fields in order; both iterators are walked
    // from clones. The count goes on from its value.
    void Process(const String& fileName, KeyRangeSetsIterator keyRangeSets, SortFieldsIterator sortFields,
                 Markwell::XMLEncoding encoding);
    // Every document of the definitions, definition after definition (all of the
    // definition set, in its order, for an empty array). Never sorts; the count
    // starts at 0.
    void Process(const String& fileName, const DocumentDefArray& documentDefs,
                 Markwell::XMLEncoding encoding);

    // ---- helpers of the runs and the formats
    void BeginWriteFile(const String& fileName, Markwell::XMLEncoding encoding, bool writeDeclaration);
    static Holdwell::CoPtrC<Askwell::IFilter> CreateFilter(const KeyRange& range, bool ignoreSuffix);
    // To OnError when set; raised otherwise.
    void ErrorMessage(const String& message);
    template <class... A>
    void ErrorMessage(const char16_t* format, const A&... args)
    {
        ErrorMessage(String::_Format(format, args...));
    }
    void LogMessage(const String& message);
    // Formats only when OnLogMessage is set.
    template <class... A>
    void LogMessage(const char16_t* format, const A&... args)
    {
        if (!OnLogMessage.IsEmpty())
            LogMessage(String::_Format(format, args...));
    }
    // Asserts a running sorter.
    virtual Holdwell::CoPtr<IExternalDocumentSorter> GetExternalSorter();
    // The SQL order text of the tags over the definition's main table: each tag's
    // first destination there as two quoted names; empty when a tag has none there.
    static String GetSqlOrder(const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
                              const vosk::ArrayT<String>& tags);

    // ---- the selection's callbacks
    void DocumentInserter_OnAddDocument(DelegatingDocumentInserter* sender, const DocumentPtr& document);
    void DocumentInserter_OnDocumentSkipped(const DocumentInserter* sender, const String& message);
    void DocumentInserter_OnWarning(DelegatingDocumentInserter* sender, const String& message);
    void DocumentInserter_OnQueryTerminateStatus(const DocumentInserter* sender, bool& terminate);
    void DocumentInserter_OnPreliminaryProgress(const DocumentInserter* sender, int a, int b, int c);
    void DocumentService_OnError(DocumentService* sender, const String& message);

    // ---- options and events
    bool m_bExportLevelIDs = true;
    vosk::ClosureT<void(DocumentExporterBase*, Holdwell::AutoPtrC<Document>&, bool&)> OnBeforeWriteDocument;
    vosk::ClosureT<void(DocumentExporterBase*, bool&)> OnQueryTerminate;
    vosk::ClosureT<void(DocumentExporterBase*, const String&)> OnDocumentSkipped;
    vosk::ClosureT<void(DocumentExporterBase*, const String&)> OnDocumentExported;
    vosk::ClosureT<void(DocumentExporterBase*, long long)> OnProgress;
    vosk::ClosureT<void(DocumentExporterBase*, long long, long long, long long)> OnPreliminaryProgress;
    vosk::ClosureT<void(DocumentExporterBase*, const String&)> OnError;
    vosk::ClosureT<void(DocumentExporterBase*, const String&)> OnWarning;
    vosk::ClosureT<void(DocumentExporterBase*, const String&)> OnLogMessage;
    vosk::ClosureT<void(DocumentExporterBase*, const String&)> OnStatusMessage;

    // The output is written by the formats.
    virtual void DoAddExternalSortObject(const Holdwell::CoPtrC<ISortObject>& object) = 0;

protected:
    virtual void BeginWriteFile_(const String& fileName, Markwell::XMLEncoding encoding,
                                 bool writeDeclaration) = 0;
    virtual void EndWrite() = 0;
    // Whether the format always sorts externally.
    virtual bool GetUseExternalSortingDefault() const { return false; }
    // Creates the run's sorter; a format that renders documents for it adds its writer.
    virtual void InitExternalSorter(SortFieldsIterator sortFields);
    // One document: written, or handed to the sorter while sorting runs.
    virtual void WriteContent(Holdwell::AutoPtrC<Document> document) = 0;

    // OnBeforeWriteDocument when set: it may replace the document and change the flag.
    void FireBeforeWriteDocument(Holdwell::AutoPtrC<Document>& document, bool& writeEmptyFields);
    // The per-document options of the writer that renders the document (the file
    // writer's write-empty-fields option is the default the event may change).
    template <class Writer>
    void PrepareWriter(Writer& writer, const Writer& fileWriter, Holdwell::AutoPtrC<Document>& document)
    {
        writer.m_bWriteLevelID = m_bExportLevelIDs;
        writer.m_bLevelIDWithRoot = m_bExportLevelIDs;
        bool writeEmptyFields = fileWriter.m_bWriteEmptyFields;
        FireBeforeWriteDocument(document, writeEmptyFields);
        writer.m_bWriteSensitiveData = m_bExportSensitiveData;
        writer.m_bWriteHierarchicalFields = m_bExportHierarchicalFields;
        writer.m_bWriteEmptyFields = writeEmptyFields;
        writer.m_bWriteForeignFields = m_bExportForeignFields;
    }
    // Asserts the running sorter.
    void AddToSorter(const Holdwell::AutoPtrC<Document>& document);
    // Raises the user-cancel exception once a handler cleared the continue flag.
    void CheckContinue();
    void FireProgress(long long count);
    unsigned long GetLanguage() const;

    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pDefinitionSet;
    bool m_bExportForeignFields = false;
    bool m_bExportPrimaryDocuments = false;
    bool m_bExportSensitiveData = true;
    bool m_bExportHierarchicalFields = false;
    DocAdditionCriterionEnum m_DocAdditionCriterion = dacConsiderLockState;
    bool m_bUseExternalSorting = false;
    Holdwell::CoPtr<ExternalDocumentSorter> m_pExtSorter;
    Holdwell::AutoPtr<Session> m_pSession;
    bool m_bContinue = true;
    int m_nDocumentsExported = 0;
    Holdwell::CoPtrC<Askwell::IFilter> m_pFilter;
    String m_FileName;

private:
    // Definition ID -> SQL order text of its sort fields.
    using OrderMap = std::unordered_map<std::u16string, String>;

    // Reports a missing definition set or session (to OnError, or raised).
    bool CanExport_();
    // Whether SQL cannot give the order of the sort fields.
    bool SortFieldsNeedSorter_(SortFieldsIterator sortFields) const;
    OrderMap BuildOrders_(SortFieldsIterator sortFields) const;
    // False when a set's type has no definition.
    bool ExportKeyRangeSets_(KeyRangeSetsIterator keyRangeSets, const OrderMap& orders,
                             DelegatingDocumentInserter& inserter);
    void ExportPrimaryDocuments_();
    void AddPrimaryDocumentKey_(const KelmarDef::DocKey& key);
    void Finish_(const Chronel::DateTime& start);

    // The keys of reference-source documents met during a key-range run, in the order
    // of their last insertion.
    std::list<KelmarDef::DocKey> m_PrimaryDocumentKeys;
    std::unordered_map<std::u16string, std::list<KelmarDef::DocKey>::iterator> m_PrimaryDocumentIndex;
    // The key texts written by the running key-range run.
    std::unordered_set<std::u16string> m_WrittenKeys;
    bool m_bCollectWrittenKeys = false;
};

// The XML document format. The file writer frames the file and writes documents that
// are not sorted; the content writer renders each document for the sorter. Sorted, a
// document is written as
//
//   <!-- Document sorting key: '{ K1, { ttText:Smith } }' -->
//   <kx:Document ...>...</kx:Document>
//
// The plain-text and hyperlink options govern both writers, so that a sorted export
// renders documents as an unsorted one does.
class XMLDocumentExporter : public DocumentExporterBase, public Holdwell::RefObject
{
public:
    using BlockEvent = vosk::ClosureT<void(DocumentExporterBase*, const Holdwell::AutoPtrC<Block>&,
                                           Holdwell::RefPtr<Markwell::XMLWriteStream>)>;
    using DocumentEvent = vosk::ClosureT<void(DocumentExporterBase*, const Holdwell::AutoPtrC<Document>&,
                                              Holdwell::RefPtr<Markwell::XMLWriteStream>)>;
    using FieldEvent = vosk::ClosureT<void(DocumentExporterBase*, const Holdwell::AutoPtrC<Field>&,
                                           Holdwell::RefPtr<Markwell::XMLWriteStream>)>;

    XMLDocumentExporter();
    ~XMLDocumentExporter() override;

    void SetExportPlainText(bool value);
    void SetKeepHyperlinksInPlainText(bool value);
    // Block and document events fire only for documents written directly; the field
    // event fires with the stream of the writer rendering the document.
    void _SetOnBlockAttributesWriting(const BlockEvent& event);
    void _SetOnDocumentAttributesWriting(const DocumentEvent& event);
    void _SetOnFieldAttributesWriting(const FieldEvent& event);

    void Writer_OnBlockAttributesWriting(XMLDocWriter* sender, const BlockPtrC& block);
    void Writer_OnDocumentAttributesWriting(XMLDocWriter* sender, const DocumentPtrC& document);
    void Writer_OnFieldAttributesWriting(XMLDocWriter* sender, const FieldPtrC& field);

    void DoAddExternalSortObject(const Holdwell::CoPtrC<ISortObject>& object) override;

    // The writers, for the caller's texts and options.
    XMLDocWriter& GetFileWriter() { return *m_pFileWriter; }
    XMLDocWriter& GetContentWriter() { return *m_pContentWriter; }

protected:
    void BeginWriteFile_(const String& fileName, Markwell::XMLEncoding encoding,
                         bool writeDeclaration) override;
    void EndWrite() override;
    void InitExternalSorter(SortFieldsIterator sortFields) override;
    void WriteContent(Holdwell::AutoPtrC<Document> document) override;

private:
    // Writes through this exporter.
    friend class PackedDocumentExporter;

    Holdwell::AutoPtr<XMLDocWriter> m_pFileWriter;
    Holdwell::AutoPtr<XMLDocWriter> m_pContentWriter;
    BlockEvent OnBlockAttributesWriting;
    DocumentEvent OnDocumentAttributesWriting;
    FieldEvent m_OnFieldAttributesWriting;
};

// The ULD line text format. With sort data, a file of the export's name and the
// extension "srt" holds, in the sorted order, per document:
//
//   #S0= t<item 0>       one line per sort-key item, in the file writer's code page
//   ...
//   #S6= t               bare lines up to index 6 after the last item
//   <ULD text>           the document byte for byte as in the export file
//
// Sorted documents are written in the file writer's code page, as unsorted ones. The
// plain-text, apostrophe-break and leading-white-space options govern both writers.
class ULDDocumentExporter : public DocumentExporterBase, public Holdwell::RefObject
{
public:
    ULDDocumentExporter();
    ~ULDDocumentExporter() override;

    void SetApostropheBreak(bool value);
    void SetWriteLeadingWhitespace(bool value);
    void SetExportPlainText(bool value);
    void SetConcatGroupWithoutChildren(bool value);
    // Writing sort data always sorts externally.
    void SetExportSortData(bool value) { m_bExportSortData = value; }

    void DoAddExternalSortObject(const Holdwell::CoPtrC<ISortObject>& object) override;

    ULDDocWriter& GetFileWriter() { return *m_pFileWriter; }
    ULDDocWriter& GetContentWriter() { return *m_pContentWriter; }

protected:
    void BeginWriteFile_(const String& fileName, Markwell::XMLEncoding encoding,
                         bool writeDeclaration) override;
    void EndWrite() override;
    bool GetUseExternalSortingDefault() const override { return m_bExportSortData; }
    void InitExternalSorter(SortFieldsIterator sortFields) override;
    void WriteContent(Holdwell::AutoPtrC<Document> document) override;

private:
    Holdwell::CoPtr<ULDDocWriter> m_pFileWriter;
    Holdwell::CoPtr<ULDDocWriter> m_pContentWriter;
    Holdwell::CoPtr<Streams::TextWriteStreamT<char>> m_pSortDataStream;
    bool m_bExportSortData = false;
};

// A flat table of the documents of one definition, written through Lexmoor's CSV
// writer into the file named at construction (created at once; an exporter that
// writes no document leaves it empty). Items are separated by the first character of
// the user locale's list separator, lines end with CR LF:
//
//   #DocumentKey;#A;#B;#C                  once: "#" + tag per distinct tag of the
//                                          first document's root block
//   EXP     00000001;a;b1 / b2;g1,x1,y1    one line per block in pre-order; repeated
//   EXP     00000001/FILE    00000003;;;   fields joined by " / ", a group's children
//                                          by ","; below the root the key item is
//                                          document key "/" block key
//
// Values are Windows-1252 with every white-space run made one blank. With sensitive
// data off, the columns of sensitive fields are left out. A later document whose root
// block holds fields without column is written without them and reported through
// OnWarning. Nothing sorts: each document is written when it arrives.
class CSVDocumentExporter : public DocumentExporterBase, public Holdwell::RefObject
{
public:
    // Raises the stream's error when the file cannot be created.
    explicit CSVDocumentExporter(const String& fileName);
    ~CSVDocumentExporter() override;

    void WriteHeaders(const Holdwell::AutoPtrC<Document>& document);
    // Raises text 1025 for a document of another definition than the first.
    void WriteDocument(const Holdwell::AutoPtrC<Document>& document);
    void WriteBlock(const Holdwell::AutoPtrC<Block>& block, bool recurse);

    // Nothing is ever sorted.
    void DoAddExternalSortObject(const Holdwell::CoPtrC<ISortObject>&) override {}

protected:
    void BeginWriteFile_(const String&, Markwell::XMLEncoding, bool) override {}
    void EndWrite() override {}
    void WriteContent(Holdwell::AutoPtrC<Document> document) override;

private:
    // The root block's tags that have no column, joined by ", ".
    String TagsWithoutColumn_(const Holdwell::AutoPtrC<Block>& root) const;

    std::unique_ptr<Lexmoor::CSVWriter> m_pWriter;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> m_pDocDef;
    std::vector<Holdwell::AutoPtrC<KelmarDef::FieldDef>> m_Columns;
    std::unordered_set<std::u16string> m_ColumnTags;
    bool m_bHeadersWritten = false;
};

// The XML document format compressed: an inner XML exporter writes "<name>N.tmp"
// beside the target (N the first number whose file could be created anew), which
// the end of the run compresses into the target and deletes. A cancelled or failed
// run still leaves a packed file of the documents written until then. The inner
// exporter takes this exporter's definition set, options and event bindings, so a
// packed export holds what an XML export holds; it never sorts.
class PackedDocumentExporter : public DocumentExporterBase, public Holdwell::RefObject
{
public:
    PackedDocumentExporter() = default;
    // Deletes a temporary file that is still there.
    ~PackedDocumentExporter() override;

    void DoAddExternalSortObject(const Holdwell::CoPtrC<ISortObject>& object) override;

protected:
    void BeginWriteFile_(const String& fileName, Markwell::XMLEncoding encoding,
                         bool writeDeclaration) override;
    // Raises "Compression error" after the temporary file is gone when the
    // compression fails; an existing target then stays as it was.
    void EndWrite() override;
    void WriteContent(Holdwell::AutoPtrC<Document> document) override;

private:
    String m_PackedFileName;
    String m_TmpFileName;
    Holdwell::AutoPtr<XMLDocumentExporter> m_pWriter;
};

// One document as a packed file, through "<name>N" beside it.
void PackedDocumentExport(const Textura::StringT<char16_t>& fileName, Holdwell::AutoPtrC<Document> document);

} // namespace KelmarDoc
