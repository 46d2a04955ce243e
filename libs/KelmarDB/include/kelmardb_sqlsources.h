// Fields read back from their SQL sources: destinations marked as SQL source name
// the master table or a detail table (one row per repetition of a field) whose
// values, changed outside the system, flow back into the document. A master row
// whose "SYNC" is not set holds a blob out of step with these tables; the
// synchronisation refreshes the document from them and writes the blob back:
//
//   UPDATE {T} SET BLOB=?, SYNC=1[, DOCTITLE=?] WHERE DOCKEY=?
//
// and asks the background indexing service, where the session offers one, to index
// the document again.
#pragma once

#include <kelmardoc_block.h>
#include <kelmardoc_xmldocreader.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_Keys.h>
#include <Tablora_Interfaces.h>
#include <ZEPT_Properties.h>
#include <vosk_ServiceEnvironment.h>

#include <platform/com.h>

namespace KelmarDB {

// Queues the (un)indexing of a document in the background; the document server
// offers it, a two-tier session does not.
struct IAsyncIndexingService : public IUnknown
{
    virtual void AsyncIndexDocument(const KelmarDef::DocKey& key) = 0;
    virtual void AsyncUnindexDocument(const KelmarDef::DocKey& key) = 0;

protected:
    ~IAsyncIndexingService() = default;
};

// Replaces what the block and its child blocks hold of the fields that are SQL
// sources by the rows of the master and detail tables for the document's key and
// each block's key: a field fed from a detail table gets one repetition per row, in
// the order of the detail-number column. Values are trimmed; a destination whose
// table or column the database lacks is ignored. Changes the document in memory
// only.
void RefreshFromSqlSources(const Holdwell::CoPtr<Tablora::IConnection>& connection,
                           const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
                           const KelmarDef::DocKey& docKey, const KelmarDoc::BlockPtr& block);

// Brings one master row (an editable copy of its record, which must hold "SYNC") in
// step with its SQL sources when "SYNC" is not set: the document read from the
// row's blob is refreshed, written back with SYNC = 1 and its title, and "BLOB" (and
// "DOCTITLE" where the table has it) of `row` hold what was written. A row already
// in step, or whose blob does not read, is left alone. `reader` is made on first
// use and kept for the caller's next rows.
void SynchronizeBlobToSqlSource(vosk::IServiceEnvironment* environment,
                                const Holdwell::CoPtr<ZEPT::IEditProperties>& row,
                                const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
                                Holdwell::AutoPtr<KelmarDoc::XMLDocReader>& reader);
void SynchronizeBlobToSqlSource(vosk::IServiceEnvironment* environment,
                                const Holdwell::CoPtr<ZEPT::IEditProperties>& row,
                                const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef);

} // namespace KelmarDB

PLATFORM_DEFINE_UUID(KelmarDB::IAsyncIndexingService, 0x6B1D2E47, 0x3C9A, 0x4F5E, 0x9A, 0x17, 0x42, 0xC8,
                     0x0E, 0x5D, 0xB3, 0x91);
