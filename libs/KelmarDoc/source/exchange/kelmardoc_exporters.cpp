// The document exporter base: the runs over key ranges and over document
// definitions, the choice between SQL order and the external sorter, primary
// documents and the events.
#include <kelmardoc_exporters.h>

#include "exchange/kelmardoc_exportersresources.h"

#include <kelmardoc_block.h>
#include <kelmardoc_documentqueries.h>
#include <kelmardoc_documentreferenceservice.h>

#include <Faulter_Errors.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_SqlDest.h>
#include <Lexmoor_SqlName.h>

#include <platform/locale.h>
#include <platform/resources.h>

namespace KelmarDoc {

namespace {

// Exports database documents to one output file. A run opens the output, selects documents from
// the session and receives them one by one in DocumentInserter_OnAddDocument, which passes them to
// WriteContent. The run over key ranges may then add primary documents and, with the external
// sorter, drain it through SortObjectInserter into DoAddExternalSortObject. Finish_ closes the
// output after success and after a failure alike. The sorter, the key collections and the counters
// are members shared by these steps, so one exporter serves one run at a time.
constexpr platform::ResourceString kStrings[] = {
    {Private::IDS_MSG_ERROR_WRONG_FIELD_VIEW,
     u"Das CSV-Format exportiert nur Dokumente mit denselben Spalten.\n"
     u"Die Spalten der gewählten Dokumente sind verschieden.\n"
     u"Mögliche Gründe:\n"
     u" - eine komprimierte oder hierarchische Ansicht ist für den Export gewählt;\n"
     u" - die gewählten Dokumente haben verschiedene Typen;",
     u"CSV format provides export of documents with the same columns set only.\n"
     u"Columns set is different for selected documents.\n"
     u"Possible reasons are:\n"
     u" - compressed,or hierarchical view is selected for export;\n"
     u" - selected documents have different type;"},
    {Private::IDS_EXPORT_ERROR_DEFSET_IS_EMPTY,
     u"Der Export ist nicht möglich. Der Definitionssatz ist leer oder nicht geladen.",
     u"Could not perform export. Definition set is empty or is not loaded."},
    {Private::IDS_EXPORT_ERROR_DBSESSION_IS_EMPTY,
     u"Der Export ist nicht möglich. Die Datenbanksitzung ist leer oder nicht verbunden.",
     u"Could not perform export. Database session is empty or is not connected."},
    {Private::IDS_CANNOT_FIND_DOCDEF_WITH_TYPE, u"Die Dokumentdefinition vom Typ %s wurde nicht gefunden.",
     u"Could not find document definition with type %s."},
    {Private::IDS_PREPARING_KEY_RANGES, u"Schlüsselbereich wird vorbereitet: ", u"Preparing key range: "},
    {Private::IDS_EXPORT_SAVING_DOCS, u"Dokumente werden gespeichert...", u"Saving documents..."},
    {Private::IDS_EXPORT_IS_FINISHED, u"Der Dokumentexport wurde beendet nach ",
     u"Document export finished in "},
    {Private::IDS_CSV_FIELDS_WITHOUT_COLUMN,
     u"Das Dokument %s enthält Felder ohne Spalte in der CSV-Datei; sie werden nicht exportiert: %s.",
     u"Document %s holds fields without a column in the CSV file; they are not exported: %s."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

using String = Textura::StringT<char16_t>;

using Lexmoor::QuotedSqlName;
using Private::CheckExporter;

// The stores read an order text by splitting it at "," and cutting each item after
// its last ".": a name holding either cannot travel in one.
bool FitsOrderText(const String& name)
{
    // One separator is enough to refuse the name: a column called `A.B` would be read back as `B`.
    // SortFieldsNeedSorter_ then sends the whole run to the external sorter.
    for (int i = 0; i < name.Length(); ++i)
        if (name[i] == u',' || name[i] == u'.')
            return false;
    return true;
}

// The first destination of the field in the table, or empty.
Holdwell::AutoPtr<KelmarDef::SqlDest> MainTableDest(const KelmarDef::FieldDef& fieldDef, const String& table)
{
    // A field can be stored in several tables, but the selection can order only by the
    // definition's own table. The comparison is binary, so a table name that differs in case does
    // not match.
    for (auto it = fieldDef.GetSqlDestsIterator(); !it.AtEnd(); it.Next()) {
        const Holdwell::AutoPtr<KelmarDef::SqlDest> dest = it.c_At();
        const String destTable = dest->GetTableName();
        if (Textura::StrCompareBinary(destTable.c_str(), destTable.Length(), table.c_str(), table.Length()) ==
            0)
            return dest;
    }
    return {};
}

// The field definition of the tag in the segment of the definition's root block.
bool FindSortFieldDef(const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef, const String& tag,
                      Holdwell::AutoPtr<KelmarDef::FieldDef>& out)
{
    // A root block without a segment counts as not holding the field, so SortFieldsNeedSorter_
    // chooses the external sorter and GetSqlOrder skips the tag.
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> root = documentDef->GetRootBlockDef();
    const Holdwell::CoPtrC<KelmarDef::ISegment> constSegment = root->GetSegment();
    if (constSegment.IsNull())
        return false;
    // The segment's look-ups change nothing.
    KelmarDef::ISegment* segment = const_cast<KelmarDef::ISegment*>(constSegment.operator->());
    return segment->FindFieldDef(tag, out);
}

} // namespace

// ---- the sorted output's receiver -----------------------------------------------------------

int SortObjectInserter::AddRef()
{
    return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int SortObjectInserter::Release()
{
    // fetch_sub returns the value before the decrement, hence the extra subtraction: the holder
    // that takes the count from 1 to 0 deletes the object. The acquire-release order makes the
    // writes of other holders visible before the deletion. The count is kept in a local because no
    // member may be touched after `delete this`.
    const int count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

// Called by the sorter once per object, in sorted order. The object is handed to the exporter
// before it is counted, so one that raises is not reported as progress. This count is separate
// from m_nDocumentsExported, which already rose while the documents were selected.
void SortObjectInserter::Add(const Holdwell::CoPtrC<ISortObject>& object)
{
    m_pExporter->DoAddExternalSortObject(object);
    ++m_nCount;
    m_pExporter->OnProgress(m_pExporter, m_nCount);
}

Holdwell::RefPtr<SortObjectInserter_> SortObjectInserter::CreateInserterClone() const
{
    // The clone shares the exporter but carries its own copy of the count: cloned at 5, both go on
    // from 5 independently.
    return Holdwell::RefPtr<SortObjectInserter_>(new SortObjectInserter(m_pExporter, m_nCount));
}

// ---- configuration and helpers --------------------------------------------------------------

DocumentExporterBase::~DocumentExporterBase() = default;

void DocumentExporterBase::BeginWriteFile(const String& fileName, Markwell::XMLEncoding encoding,
                                          bool writeDeclaration)
{
    BeginWriteFile_(fileName, encoding, writeDeclaration);
}

Holdwell::CoPtrC<Askwell::IFilter> DocumentExporterBase::CreateFilter(const KeyRange& range,
                                                                      bool ignoreSuffix)
{
    return range.CreateRangeFilter(ignoreSuffix);
}

// With a handler attached this returns normally, so callers must still leave their own path, as
// CanExport_ does by returning false. Without a handler the message is raised as an exception and
// the caller's next line is not reached.
void DocumentExporterBase::ErrorMessage(const String& message)
{
    if (!OnError.IsEmpty()) {
        OnError(this, message);
        return;
    }
    Faulter::ThrowException_(message.c_str(), message.Length());
}

void DocumentExporterBase::LogMessage(const String& message)
{
    OnLogMessage(this, message);
}

// Both arguments are passed on by reference: a handler can put another document in place of this
// one or change whether empty fields are written, and the caller goes on with the changed values.
void DocumentExporterBase::FireBeforeWriteDocument(Holdwell::AutoPtrC<Document>& document,
                                                   bool& writeEmptyFields)
{
    OnBeforeWriteDocument(this, document, writeEmptyFields);
}

// Works only between InitExternalSorter and the end of the run, where Finish_ drops the sorter;
// outside that span the assertion fails.
void DocumentExporterBase::AddToSorter(const Holdwell::AutoPtrC<Document>& document)
{
    CheckExporter(!m_pExtSorter.IsNull(), "!m_pExtSorter.IsEmpty()", __LINE__);
    m_pExtSorter->AddDocument(document);
}

void DocumentExporterBase::CheckContinue()
{
    // The handler receives the member itself, so its answer stays in m_bContinue and is also what
    // DocumentInserter_OnQueryTerminateStatus reports to a running selection.
    OnQueryTerminate(this, m_bContinue);
    if (!m_bContinue)
        Faulter::Abort();
}

void DocumentExporterBase::FireProgress(long long count)
{
    OnProgress(this, count);
}

unsigned long DocumentExporterBase::GetLanguage() const
{
    // Returns 0 as long as no definition set is assigned.
    return m_pDefinitionSet.IsNull() ? 0 : m_pDefinitionSet->GetLanguage();
}

Holdwell::CoPtr<IExternalDocumentSorter> DocumentExporterBase::GetExternalSorter()
{
    CheckExporter(m_bUseExternalSorting, "m_bUseExternalSorting", __LINE__);
    CheckExporter(!m_pExtSorter.IsNull(), "!m_pExtSorter.IsEmpty()", __LINE__);
    return Holdwell::CoPtr<IExternalDocumentSorter>(m_pExtSorter);
}

// Needs m_bUseExternalSorting and m_FileName to be set already, so Process assigns both before it
// calls this.
void DocumentExporterBase::InitExternalSorter(SortFieldsIterator sortFields)
{
    CheckExporter(m_bUseExternalSorting, "m_bUseExternalSorting", __LINE__);
    const Holdwell::CoPtr<ExternalDocumentSorter> sorter =
        ExternalDocumentSorter::Create(sortFields, 1000, 1000000);
    // These values replace the limits given to Create before a document is added. Whichever is
    // reached first makes the sorter write its buffer to a run file: 10000 documents, or keys of
    // 10000000 bytes together, so 2000 keys of 5000 bytes flush long before the document limit.
    sorter->m_nMaxBufferedDocuments = 10000;
    sorter->m_nMaxBufferedBytes = 10000000;
    // The run files are created in the folder of the output file, so that folder needs room for
    // them beside the export itself.
    sorter->SetTmpFolderByFileName(m_FileName);
    m_pExtSorter = sorter;
}

// With an error handler attached, a missing definition set or session ends in false and Process
// returns without creating a file. Without one, ErrorMessage raises.
bool DocumentExporterBase::CanExport_()
{
    if (m_pDefinitionSet.IsNull()) {
        ErrorMessage(KELMARDOC_EXPORTERS_STRING(IDS_EXPORT_ERROR_DEFSET_IS_EMPTY));
        return false;
    }
    if (m_pSession.IsNull()) {
        ErrorMessage(KELMARDOC_EXPORTERS_STRING(IDS_EXPORT_ERROR_DBSESSION_IS_EMPTY));
        return false;
    }
    return true;
}

// ---- the order ------------------------------------------------------------------------------

String DocumentExporterBase::GetSqlOrder(const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
                                         const vosk::ArrayT<String>& tags)
{
    const String table = documentDef->GetSqlDest();
    String order;
    for (int i = 0; i < tags.Count(); ++i) {
        Holdwell::AutoPtr<KelmarDef::FieldDef> fieldDef;
        if (!FindSortFieldDef(documentDef, tags[i], fieldDef))
            continue;
        const Holdwell::AutoPtr<KelmarDef::SqlDest> dest = MainTableDest(*fieldDef, table);
        if (dest.IsNull())
            continue;
        // The separator is written only before a further column, so a skipped tag leaves no stray
        // comma: of three tags whose second has no column in the table, the result is `T.A, T.C`.
        // With no usable tag the text is empty.
        if (!order.IsEmpty())
            order += u", ";
        order += QuotedSqlName(dest->GetTableName());
        order += u".";
        order += QuotedSqlName(dest->GetColumnName());
    }
    return order;
}

// Decides for the whole run: one tag that cannot be expressed in an order text sends the documents
// of all definitions through the external sorter. A definition without tags asks for no sorter.
bool DocumentExporterBase::SortFieldsNeedSorter_(SortFieldsIterator sortFields) const
{
    for (sortFields.Reset(); !sortFields.AtEnd(); sortFields.Next()) {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
        // An unknown definition is passed over here; if no other reason calls for the sorter,
        // BuildOrders_ meets the same ID and raises.
        if (!m_pDefinitionSet->FindDocumentDef(sortFields.cref_At().first, documentDef))
            continue;
        const TagList& tags = sortFields.cref_At().second;
        CheckExporter(!tags.IsNull(), "!pArr.IsEmpty()", __LINE__);
        const String table = documentDef->GetSqlDest();
        for (int i = 0; i < tags->Count(); ++i) {
            Holdwell::AutoPtr<KelmarDef::FieldDef> fieldDef;
            if (!FindSortFieldDef(documentDef, (*tags)[i], fieldDef) || fieldDef->GetSqlDestCount() == 0)
                return true;
            // A field stored only in other tables would drop out of the order text,
            // and a name the stores would cut would order by another column.
            const Holdwell::AutoPtr<KelmarDef::SqlDest> dest = MainTableDest(*fieldDef, table);
            if (dest.IsNull() || !FitsOrderText(dest->GetTableName()) ||
                !FitsOrderText(dest->GetColumnName()))
                return true;
        }
    }
    return false;
}

// ---- the run over key ranges ----------------------------------------------------------------

void DocumentExporterBase::Process(const String& fileName, KeyRangeSetsIterator keyRangeSets,
                                   SortFieldsIterator sortFields, Markwell::XMLEncoding encoding)
{
    // Stored first because InitExternalSorter derives the folder of its run files from it.
    m_FileName = fileName;
    if (!CanExport_())
        return;

    int rangeCount = 0;
    {
        KeyRangeSetsIterator sets(keyRangeSets.CreateIteratorClone());
        // Each range is selected by its own query, so SQL order holds only within one range and
        // two or more need the sorter. The count stops once it reaches 2: sets of 1, 1 and 50
        // ranges end it after the second set. A null set counts as 0 here but fails the assertion
        // in ExportKeyRangeSets_. Walking a clone leaves keyRangeSets for the later pass.
        for (sets.Reset(); !sets.AtEnd() && rangeCount < 2; sets.Next())
            rangeCount += sets.c_At().IsNull() ? 0 : sets.c_At()->Count();
    }
    m_bUseExternalSorting = GetUseExternalSortingDefault() || rangeCount >= 2;
    if (!m_bUseExternalSorting)
        m_bUseExternalSorting = SortFieldsNeedSorter_(sortFields);

    // An unknown definition ID in the sort fields raises here, before the output exists.
    OrderMap orders;
    if (m_bUseExternalSorting)
        InitExternalSorter(sortFields);
    else
        orders = BuildOrders_(sortFields);

    const Holdwell::AutoPtr<DelegatingDocumentInserter> inserter(new DelegatingDocumentInserter);
    inserter->OnAddDocument.Bind<DocumentExporterBase, &DocumentExporterBase::DocumentInserter_OnAddDocument>(
        this);
    inserter->OnWarning.Bind<DocumentExporterBase, &DocumentExporterBase::DocumentInserter_OnWarning>(this);
    inserter->OnDocumentSkipped
        .Bind<DocumentExporterBase, &DocumentExporterBase::DocumentInserter_OnDocumentSkipped>(this);
    inserter->OnQueryTerminateStatus
        .Bind<DocumentExporterBase, &DocumentExporterBase::DocumentInserter_OnQueryTerminateStatus>(this);
    inserter->OnPreliminaryProgress
        .Bind<DocumentExporterBase, &DocumentExporterBase::DocumentInserter_OnPreliminaryProgress>(this);

    // Keys left from an earlier run would make ExportPrimaryDocuments_ skip documents that this
    // output does not hold yet.
    m_PrimaryDocumentKeys.clear();
    m_PrimaryDocumentIndex.clear();
    m_WrittenKeys.clear();
    m_bCollectWrittenKeys = true;
    const Chronel::DateTime start = Chronel::DateTime::Now();
    try {
        BeginWriteFile(fileName, encoding, true);
    } catch (...) {
        // No output to close: the run ends here.
        m_pExtSorter = nullptr;
        m_bCollectWrittenKeys = false;
        throw;
    }
    FireProgress(0);
    try {
        // False after the unknown type of a set: the output closes with what it holds.
        if (ExportKeyRangeSets_(keyRangeSets, orders, *inserter)) {
            // Primary documents come before the sorter is drained, so those that reach it are
            // still merged into their place. In SQL order they follow the documents of the ranges
            // instead.
            ExportPrimaryDocuments_();
            if (m_bUseExternalSorting) {
                CheckExporter(!m_pExtSorter.IsNull(), "!m_pExtSorter.IsEmpty()", __LINE__);
                // Progress starts again at 0 because the sorted objects are counted afresh by
                // SortObjectInserter; the total of exported documents is reported once they are
                // through.
                FireProgress(0);
                if (!OnStatusMessage.IsEmpty())
                    OnStatusMessage(this, KELMARDOC_EXPORTERS_STRING(IDS_EXPORT_SAVING_DOCS));
                const Holdwell::RefPtr<SortObjectInserter> sorted(new SortObjectInserter(this, 0));
                m_pExtSorter->GetCollectedDocuments(*sorted);
                FireProgress(m_nDocumentsExported);
            }
        }
    } catch (...) {
        // A failed run is closed as a finished one is, and the exception then goes on to the
        // caller.
        Finish_(start);
        throw;
    }
    Finish_(start);
}

DocumentExporterBase::OrderMap DocumentExporterBase::BuildOrders_(SortFieldsIterator sortFields) const
{
    OrderMap orders;
    for (sortFields.Reset(); !sortFields.AtEnd(); sortFields.Next()) {
        const TagList& tags = sortFields.cref_At().second;
        CheckExporter(!tags.IsNull(), "!pArr.IsEmpty()", __LINE__);
        // An unknown ID raises the definition set's own error.
        const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef =
            m_pDefinitionSet->GetDocumentDef(sortFields.cref_At().first);
        const String order = GetSqlOrder(documentDef, *tags);
        // Stored under the definition's own ID, the same text ExportKeyRangeSets_ looks up. An
        // empty order is left out, so that definition falls back to DOCKEY alone.
        if (!order.IsEmpty())
            orders[Textura::ToStdString(documentDef->GetID())] = order;
    }
    return orders;
}

bool DocumentExporterBase::ExportKeyRangeSets_(KeyRangeSetsIterator keyRangeSets, const OrderMap& orders,
                                               DelegatingDocumentInserter& inserter)
{
    DocumentService::OnError onError;
    onError.Bind<DocumentExporterBase, &DocumentExporterBase::DocumentService_OnError>(this);

    KeyRangeSetsIterator sets(keyRangeSets.CreateIteratorClone());
    for (sets.Reset(); !sets.AtEnd(); sets.Next()) {
        const Holdwell::AutoPtrC<KeyRangeSet> set = sets.c_At();
        CheckExporter(!set.IsNull(), "!pKeyRangeSet.IsEmpty()", __LINE__);
        // The type of the set's lowest key selects the definition for all its ranges.
        const String type = set->GetMinKey().GetType();
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
        if (!m_pDefinitionSet->FindDocumentDef(type, documentDef)) {
            ErrorMessage(KELMARDOC_EXPORTERS_STRING(IDS_CANNOT_FIND_DOCDEF_WITH_TYPE).c_str(), type.SQuote());
            return false;
        }
        const auto found = orders.find(Textura::ToStdString(documentDef->GetID()));
        // DOCKEY comes last to settle ties: documents with equal sort values still arrive in key
        // order, as in `T.A, DOCKEY`. With the external sorter `orders` is empty, so the queries
        // use DOCKEY alone and the sorter makes the final order.
        const String order = found == orders.end() ? String(u"DOCKEY") : found->second + u", DOCKEY";
        for (int i = 0; i < set->Count(); ++i) {
            const KeyRange range = set->GetRange(i);
            Holdwell::CoPtrC<Askwell::IFilter> filter = CreateFilter(range, true);
            // The exporter's own filter narrows each range and never widens it.
            if (!m_pFilter.IsNull())
                filter = Holdwell::CoPtrC<Askwell::IFilter>(Askwell::And(filter, m_pFilter));
            DocumentSelectQuery query(documentDef, filter, order, arAny, dacIgnoreLockState);
            query.SetDocAdditionCriterion(m_DocAdditionCriterion);
            query.SetConsiderDocumentClients(false);
            query.SetAllowAddToPool(false);
            if (!OnStatusMessage.IsEmpty())
                OnStatusMessage(this,
                                KELMARDOC_EXPORTERS_STRING(IDS_PREPARING_KEY_RANGES) + range.ToString(true));
            m_pSession->SelectDocuments(inserter, query, onError);
            // A selection can be stopped through DocumentInserter_OnQueryTerminateStatus, which
            // only sets a flag. Asking again here keeps the loop from starting the next range.
            CheckContinue();
            FireProgress(m_nDocumentsExported);
        }
    }
    return true;
}

void DocumentExporterBase::AddPrimaryDocumentKey_(const KelmarDef::DocKey& key)
{
    const std::u16string text(key.GetText().c_str());
    const auto found = m_PrimaryDocumentIndex.find(text);
    // A key found again moves to the end: A, B, A leaves B, A. The index holds positions in the
    // list, so erasing one entry must leave the positions of the others valid.
    if (found != m_PrimaryDocumentIndex.end())
        m_PrimaryDocumentKeys.erase(found->second);
    m_PrimaryDocumentKeys.push_back(key);
    m_PrimaryDocumentIndex[text] = std::prev(m_PrimaryDocumentKeys.end());
}

void DocumentExporterBase::ExportPrimaryDocuments_()
{
    if (!m_bExportPrimaryDocuments)
        return;
    const Holdwell::AutoPtr<DocumentService> service = m_pSession->GetDocumentService();
    // The key is marked before the look-up. A document that is not found is passed over without an
    // error and is not counted.
    for (const KelmarDef::DocKey& key : m_PrimaryDocumentKeys) {
        // Written already, from a range or as the source of an earlier document.
        if (!m_WrittenKeys.insert(Textura::ToStdString(key.GetText())).second)
            continue;
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
        m_pDefinitionSet->FindDocumentDef(key.GetType_(), documentDef);
        CheckExporter(!documentDef.IsNull(), "!pDocumentDef.IsEmpty()", __LINE__);
        PersistentDocumentPtr document;
        if (service->FindDocumentByKey(documentDef, key, document,
                                       Holdwell::RefDataPtr<vosk::ArrayT<String>>(), true)) {
            WriteContent(Holdwell::AutoPtrC<Document>(document));
            ++m_nDocumentsExported;
        }
    }
}

void DocumentExporterBase::Finish_(const Chronel::DateTime& start)
{
    m_bCollectWrittenKeys = false;
    const auto report = [&] {
        // Releasing the sorter also lets its destructor delete run files left by a failed merge,
        // once no one else holds it.
        m_pExtSorter = nullptr;
        LogMessage(KELMARDOC_EXPORTERS_STRING(IDS_EXPORT_IS_FINISHED) +
                   (Chronel::DateTime::Now() - start).ToStringW(platform::LOCALE_USER_DEFAULT));
    };
    // The end of the run is reported also when closing the output fails.
    try {
        EndWrite();
    } catch (...) {
        report();
        throw;
    }
    FireProgress(m_nDocumentsExported);
    report();
}

// ---- the run over document definitions ------------------------------------------------------

void DocumentExporterBase::Process(const String& fileName, const DocumentDefArray& documentDefs,
                                   Markwell::XMLEncoding encoding)
{
    if (!CanExport_())
        return;
    // A copy, because an empty list stands for all definitions of the set and is filled in here.
    DocumentDefArray definitions(documentDefs);
    if (definitions.IsEmpty()) {
        for (auto it = m_pDefinitionSet->GetDocumentDefsIterator(); !it.AtEnd(); it.Next())
            definitions.Add(Holdwell::CoPtrC<KelmarDef::IDocumentDef>(it.c_At()));
    }
    m_bUseExternalSorting = false;
    m_nDocumentsExported = 0;
    const Chronel::DateTime start = Chronel::DateTime::Now();
    const Holdwell::AutoPtr<DelegatingDocumentInserter> inserter(new DelegatingDocumentInserter);
    inserter->OnAddDocument.Bind<DocumentExporterBase, &DocumentExporterBase::DocumentInserter_OnAddDocument>(
        this);
    // Outside the try block, so a failure to open the output does not reach Finish_ and its
    // EndWrite.
    BeginWriteFile(fileName, encoding, true);
    FireProgress(0);
    try {
        const unsigned long language = GetLanguage();
        for (int i = 0; i < definitions.Count(); ++i) {
            const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef = definitions[i];
            LogMessage(u"Exporting documents of %s type.", documentDef->GetDisplayLabel(language));
            // No order text is given and no sorter is used, so documents follow one another by
            // definition, in whatever order each selection delivers them.
            DocumentSelectQuery query(documentDef, m_pFilter, String(), arAny, dacIgnoreLockState);
            query.SetDocAdditionCriterion(dacConsiderLockState);
            query.SetConsiderDocumentClients(false);
            m_pSession->SelectDocuments(*inserter, query, DocumentService::OnError());
            CheckContinue();
            FireProgress(m_nDocumentsExported);
        }
    } catch (...) {
        Finish_(start);
        throw;
    }
    Finish_(start);
}

// ---- the selection's callbacks --------------------------------------------------------------

void DocumentExporterBase::DocumentInserter_OnAddDocument(DelegatingDocumentInserter*,
                                                          const DocumentPtr& selected)
{
    CheckContinue();
    CheckExporter(!selected.IsNull(), "!pDocument.IsEmpty()", __LINE__);
    Holdwell::CoPtr<IDocumentReferenceService> references;
    if (m_bExportForeignFields || m_bExportPrimaryDocuments) {
        references = m_pSession->GetService<IDocumentReferenceService>();
        // References are resolved before WriteContent, so the block it receives already has them.
        references->RealizeBlockReferences(selected->GetRootBlock(), true, OnBrokenReference());
    }
    const KelmarDef::DocKey key = selected->GetKey();
    WriteContent(Holdwell::AutoPtrC<Document>(selected));
    // Recorded only after WriteContent returned, so the set names documents that were handed over
    // without an error.
    if (m_bCollectWrittenKeys && m_bExportPrimaryDocuments)
        m_WrittenKeys.insert(Textura::ToStdString(key.GetText()));
    OnDocumentExported(this, key.GetText());
    ++m_nDocumentsExported;
    // Building the display label is skipped when no one listens.
    if (!OnLogMessage.IsEmpty())
        LogMessage(selected->GetDisplayLabel(GetLanguage(), 60, nullptr));
    if (m_bExportPrimaryDocuments) {
        vosk::ArrayT<KelmarDef::DocKey> found;
        references->FindReferenceSourceDocuments(
            key, vosk::InserterT_<const KelmarDef::DocKey&>(vosk::ArrayInserterT<KelmarDef::DocKey>(&found)));
        // The same source can turn up for many documents; AddPrimaryDocumentKey_ keeps one entry
        // for it.
        for (int i = 0; i < found.Count(); ++i)
            AddPrimaryDocumentKey_(found[i]);
    }
    FireProgress(m_nDocumentsExported);
}

void DocumentExporterBase::DocumentInserter_OnDocumentSkipped(const DocumentInserter*, const String& message)
{
    OnDocumentSkipped(this, message);
}

void DocumentExporterBase::DocumentInserter_OnWarning(DelegatingDocumentInserter*, const String& message)
{
    OnWarning(this, message);
}

void DocumentExporterBase::DocumentInserter_OnQueryTerminateStatus(const DocumentInserter*, bool& terminate)
{
    // Tells the selection to stop instead of aborting, so the query can end in its own way; the
    // CheckContinue after SelectDocuments then ends the run.
    OnQueryTerminate(this, m_bContinue);
    terminate = !m_bContinue;
}

void DocumentExporterBase::DocumentInserter_OnPreliminaryProgress(const DocumentInserter*, int a, int b,
                                                                  int c)
{
    OnPreliminaryProgress(this, a, b, c);
}

void DocumentExporterBase::DocumentService_OnError(DocumentService*, const String& message)
{
    // With a handler attached the selection's error is only reported and this returns to the
    // selection; without one it is raised from inside the callback.
    ErrorMessage(message);
}

} // namespace KelmarDoc
