/*
 * Scans the stored documents of a segment's tables for the block keys they use and writes these as
 * key ranges. CollectUsedKeyRanges drives a run: it clears the gathered ranges, deletes the
 * segment's old rows, scans table after table and stores at the end. Keys travel from a row or a
 * pooled document through AddDocumentKeys into the ranges of the KeyRangeCollector base, the state
 * that the steps share. Store reads those ranges back, so it has to follow the last scan.
 */
#include "history/kelmardb_usedkeyrangecollector.h"

#include "history/kelmardb_keyrangeprocessor_statements.h"

#include <kelmardb_dbdocument.h>

#include <kelmardoc_documentservice.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_session.h>
#include <kelmardoc_xmldocreader.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DocumentDef.h>
#include <Tablora_Command.h>
#include <Tablora_FieldValues.h>

namespace KelmarDB {

namespace {

constexpr char kFile[] = __FILE__;

using String = Textura::StringT<char16_t>;
using Value = Tablora::IParameters::Value;
using namespace KeyRangeStatements;

void Check(bool ok, const char* text)
{
    if (!ok)
        Faulter::ThrowAssertException(text, kFile, __LINE__);
}

CommandPtr Command(vosk::IServiceEnvironment* environment, const String& text)
{
    return KeyRangeStatements::Command(Connection(environment), text);
}

void Report(const KelmarDoc::ScanProgressEvent& progress, int total, int done, const String& text)
{
    if (!progress.IsEmpty())
        progress(0, total, done, text);
}

} // namespace

void UsedKeyRangeCollector::CollectUsedKeyRanges(const SegmentPtrC& segment,
                                                 const KelmarDoc::ScanProgressEvent& progress)
{
    Check(!segment.IsNull(), "!pSegment.IsEmpty()");
    // Ranges left in the collector by an earlier run would otherwise be stored again together with
    // the new ones.
    Empty();
    // Every table name is checked before the first statement runs.
    const std::vector<String> tables = KeyRangeProcessor::SegmentTables(segment);
    // The old rows go before the scan starts, so a scan that throws leaves the segment without
    // stored ranges unless a transaction of the caller restores them.
    DeleteUsedKeyRanges(segment->GetID());
    for (const String& table : tables)
        ScanTable(table, segment, progress);
    // Storing waits for the last table because ranges merge across tables: keys 1 to 5 from one
    // table and 6 to 9 from another can become one range.
    Store(segment->GetID(), tables);
}

void UsedKeyRangeCollector::DeleteUsedKeyRanges(const String& segmentID)
{
    Check(!segmentID.IsEmpty(), "!segmentID.IsEmpty()");
    for (const char16_t* text : {u"DELETE FROM {KEY_RANGES_USED} WHERE BLOCKTYPE=?",
                                 u"DELETE FROM {KEY_RANGES_SCANNED_TABLES} WHERE BLOCKTYPE=?"}) {
        const CommandPtr command = Command(m_pProcessor->GetEnvironment(), text);
        Bind(command, u"BLOCKTYPE", segmentID);
        command->Execute();
    }
}

int UsedKeyRangeCollector::GetRowCount(const String& tableName)
{
    Check(!tableName.IsEmpty(), "!tableName.IsEmpty()");
    // COUNT(*) without grouping returns one row even for an empty table, so a recordset already at
    // its end means a failure and not zero.
    const RowsPtr pRS =
        Open(Command(m_pProcessor->GetEnvironment(), u"SELECT COUNT(*) FROM {" + tableName + u"}"));
    Check(!pRS.IsNull(), "!pRS.IsEmpty()");
    Check(!pRS->GetEOF(), "!pRS->IsEmpty()");
    return static_cast<int>(Tablora::GetLongValue(Tablora::FieldsC(pRS->GetFields()), Tablora::FieldSpec(0)));
}

void UsedKeyRangeCollector::ScanTable(const String& strTableName, const SegmentPtrC& pSegment,
                                      const KelmarDoc::ScanProgressEvent& progress)
{
    Check(!strTableName.IsEmpty(), "!strTableName.IsEmpty()");
    Check(!pSegment.IsNull(), "!pSegment.IsEmpty()");
    vosk::IServiceEnvironment* environment = m_pProcessor->GetEnvironment();
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> service =
        environment->GetService<KelmarDoc::ISession>()->GetDocumentService();
    // The count serves the progress texts and the early return; the loop below runs to the end of
    // its own recordset. An empty table gets no progress report.
    const int total = GetRowCount(strTableName);
    if (total == 0)
        return;
    const Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader = service->CreateXMLDocReader();
    // An unreadable row yields no document instead of an error.
    reader->m_bThrowErrors = false;
    reader->m_bThrowWarnings = false;
    const RowsPtr pRS = Open(Command(environment, u"SELECT * FROM {" + strTableName + u"}"));
    Check(!pRS.IsNull(), "!pRS.IsEmpty()");
    Check(!pRS->GetEOF(), "!pRS->IsEmpty()");
    const String text = String(u"Sammeln verwendeter Schl\u00fcssel aus Tabelle ") + strTableName.SQuote();
    const auto counted = [&](int done) {
        return String::_Format(u"%s, Dokument %d von %d", text, done, total);
    };
    int done = 0;
    Report(progress, total, done, counted(done));
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = pSegment->GetDefinitionSet();
    // done is the number of rows finished. With 120 rows the loop reports at 0, 50 and 100, and
    // the closing report gives 120. Rows whose BLOBLEN is 0 are not read but still counted.
    for (; !pRS->GetEOF(); pRS->MoveNext()) {
        if (done % kProgressStep == 0)
            Report(progress, total, done, counted(done));
        const Tablora::FieldsC fields(pRS->GetFields());
        if (Tablora::GetLongValue(fields, Tablora::FieldSpec(u"BLOBLEN")) != 0) {
            const KelmarDef::DocKey key(Tablora::GetStringValue(fields, Tablora::FieldSpec(u"DOCKEY")));
            KelmarDoc::PersistentDocumentPtr pooled;
            // With a reference count of 3 and a pool count of 1 the difference is 2, so somebody
            // besides this scan holds the document. With 2 and 1 the difference is 1, the scan's
            // own reference, and an unchanged document counts as idle.
            service->FindDocumentInPool(key, pooled);
            // The pool's copy and the scan's reference; any further holder has it open.
            const bool inUse = !pooled.IsNull() &&
                               (pooled->IsDirty() || pooled->GetRefCount_() - pooled->GetPoolCount() >= 2);
            KelmarDoc::PersistentDocumentPtr document;
            if (inUse) {
                // A document in use is taken as it stands in memory; reading its row into it could
                // overwrite changes that are not saved yet.
                document = pooled;
            } else {
                // An idle pooled document is filled again from its row, so no second object is
                // created for the same key.
                const KelmarDoc::PersistentDocumentPtr target =
                    pooled.IsNull() ? service->CreateDocument() : pooled;
                DBDocument* row = dynamic_cast<DBDocument*>(target.Get());
                Check(row != nullptr, "pDocument != NULL");
                if (row->ReadFromFields(ZEPT::IPropertiesPtrC(pRS->GetFields()), reader, definitions, {},
                                        !pooled.IsNull()))
                    document = target;
            }
            if (!document.IsNull())
                AddDocumentKeys(Holdwell::AutoPtrC<KelmarDoc::Document>(document), pSegment->GetID());
        }
        ++done;
    }
    Report(progress, total, done, String::_Format(u"%s, Fertig", text));
}

void UsedKeyRangeCollector::AddDocumentKeys(const Holdwell::AutoPtrC<KelmarDoc::Document>& pDocument,
                                            const String& segmentID)
{
    Check(!pDocument.IsNull(), "!pDocument.IsEmpty()");
    KelmarDoc::BlockKeyArray keys;
    pDocument->CollectBlockKeys(keys);
    // A document also holds keys of other types, which are dropped here. Duplicates are not
    // filtered; they are left to AddKey.
    for (int i = 0; i < keys.Count(); ++i)
        if (keys[i].GetType() == segmentID)
            AddKey(keys[i]);
}

void UsedKeyRangeCollector::Store(const String& segmentID, const std::vector<String>& scannedTables)
{
    vosk::IServiceEnvironment* environment = m_pProcessor->GetEnvironment();
    // Each range becomes one row. With no ranges gathered nothing is inserted here, yet the tables
    // are still listed as scanned below.
    for (auto it = RangesBegin(); !it.AtEnd(); it.Next()) {
        const KelmarDoc::KeyRangePtr pRange = it.c_At();
        Check(!pRange.IsNull() && !pRange->IsEmpty(), "!pRange.IsEmpty() && !pRange->IsEmpty()");
        Check(pRange->IsValidRange(), "pRange->IsValidRange()");
        const int nCount = pRange->GetCount();
        Check(nCount > 0, "nCount > 0");
        const CommandPtr command =
            Command(environment, u"INSERT INTO {KEY_RANGES_USED}(BLOCKTYPE, MINKEY, MAXKEY, "
                                 u"KEYCOUNT, SUFFIX) VALUES(?, ?, ?, ?, ?)");
        Bind(command, u"BLOCKTYPE", pRange->GetMaxKey().GetType());
        Bind(command, u"MINKEY", pRange->GetMinKey().GetText());
        Bind(command, u"MAXKEY", pRange->GetMaxKey().GetText());
        command->GetParams_()->CreateParam_(u"KEYCOUNT", Value(nCount));
        // A missing suffix is stored as a single blank, so a query for ranges without a suffix has
        // to compare with that blank.
        const String suffix = pRange->GetMaxKey().GetSuffix();
        Bind(command, u"SUFFIX", suffix.IsEmpty() ? String(u" ") : suffix);
        command->Execute();
    }
    // The outer loop runs over the statements: with tables A and B the order is delete A, delete
    // B, insert A, insert B. Both texts name BLOCKTYPE before TABLENAME, so one body can bind
    // either.
    for (const char16_t* text :
         {u"DELETE FROM {KEY_RANGES_SCANNED_TABLES} WHERE BLOCKTYPE=? AND TABLENAME=?",
          u"INSERT INTO {KEY_RANGES_SCANNED_TABLES}(BLOCKTYPE, TABLENAME) VALUES(?, ?)"})
        for (const String& table : scannedTables) {
            Check(!table.IsEmpty(), "!scannedTables[i].IsEmpty()");
            const CommandPtr command = Command(environment, text);
            Bind(command, u"BLOCKTYPE", segmentID);
            Bind(command, u"TABLENAME", table);
            command->Execute();
        }
}

} // namespace KelmarDB
