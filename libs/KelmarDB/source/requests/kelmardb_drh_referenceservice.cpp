/*
 * Turns the key text of a reference into the document, and where known the block, that it points
 * to, and serves these answers and the stored reference links as named requests. A handler reads
 * its parameters, finds the reference definition and passes both to ResolveReferenceSource, which
 * either parses the key text itself or lets FindSourceDocKey search the source table. Search
 * results, misses included, are kept in m_cache, which shares m_mutex with the m_cachingEnabled
 * switch. The cache knows nothing of clients, so rights are tested on the resolved key after each
 * resolution. StoreReferenceLinks_ rewrites the links table that FindReferenceSourceDocuments_
 * reads, and drops affected cache entries before it does so.
 */
#include "kelmardb_drh_referenceservice.h"

#include "../docstore/kelmardb_sqlsourcedata.h"
#include "../session/kelmardb_resources.h"
#include "kelmardb_clientrights.h"
#include "kelmardb_referencedata.h"

#include <kelmardb_cascadedstatements.h>
#include <kelmardb_dbdocumentservicebase.h>
#include <kelmardb_requesthandlers.h>

#include <kelmardoc_documentlookupservice.h>
#include <kelmardoc_documentreferenceservice.h>
#include <kelmardoc_session.h>

#include <Askwell_RequestParams.h>
#include <Askwell_Sets.h>
#include <Faulter_Errors.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_FieldDelimiters.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_SqlDest.h>
#include <KelmarDef_TagPaths.h>
#include <Lexmoor_SqlName.h>
#include <Tablora_Command.h>
#include <Tablora_FieldValues.h>
#include <Tablora_TableDefs.h>
#include <Tablora_Transaction.h>

#include <algorithm>
#include <string_view>

namespace KelmarDB {

namespace {

constexpr const char* kFile = "source\\kelmardb_drh_referenceservice";

using String = Textura::StringT<char16_t>;

// An ordinary function rather than the assert macro, so the condition is tested in every build and
// a failure surfaces as an exception.
void Assert(bool holds, const char* text, int line)
{
    if (!holds)
        Faulter::ThrowAssertException(text, kFile, line);
}

// The view borrows the string's buffer, so the string must outlive it and stay unchanged
// meanwhile. Comparing views is an exact match of UTF-16 units: case and trailing blanks count.
std::u16string_view View(const String& text)
{
    return std::u16string_view(text.c_str(), static_cast<size_t>(text.Length()));
}

// Gives empty text when the parameter cannot be converted, which callers treat as "not given";
// parameters that must be present go through Askwell::RequiredTextParam instead.
String StringParam(const RequestPtrC& request, const char16_t* name)
{
    String value;
    ZEPT::ConvertOrEmpty(value, request->GetParam(name));
    return value;
}

// Candidates in the order of their first insertion, each once.
void Insert(std::vector<String>& candidates, const String& value)
{
    // A linear search is enough here, as Candidates produces at most eight values: the text, its
    // three reductions, the form without letter duplicates and that form's three reductions.
    for (const String& held : candidates) {
        if (View(held) == View(value))
            return;
    }
    candidates.push_back(value);
}

void InsertNotEmpty(std::vector<String>& candidates, const String& value)
{
    if (!value.IsEmpty())
        Insert(candidates, value);
}

// Builds the spellings under which a source may be stored, from the most literal to the most
// reduced. The order matters: FindSourceDocKey numbers the candidates by position and takes the
// match with the lowest number, so an exact match wins over a reduced one. The list always holds
// at least one value.
std::vector<String> Candidates(const Holdwell::AutoPtrC<KelmarDef::Reference>& reference,
                               const Holdwell::AutoPtrC<KelmarDef::FieldDef>& primaryField,
                               const String& referenceKey)
{
    std::vector<String> candidates;
    String text = referenceKey;
    if (!text.IsEmpty()) {
        vosk::ArrayT<char16_t> delims;
        vosk::ArrayInserterT<char16_t> inserter(&delims);
        KelmarDef::DelimiterModeEnum mode = KelmarDef::dmNoBlank;
        if (KelmarDef::DelimiterHelper::FindDelimsForFieldDef(primaryField, inserter, mode, String(u"&"))) {
            // The text is not empty here, so there is a last character to read.
            const char16_t last = text.c_str()[text.Length() - 1];
            for (int i = 0; i < delims.Count(); ++i) {
                if (delims[i] == last) {
                    // One trailing delimiter is cut and the blanks around the rest go with it. If
                    // ';' is among the delimiters, "Paris ;" becomes "Paris". The break keeps it
                    // to one cut: last still holds the old character, so a delimiter listed twice
                    // would otherwise remove a letter as well. A text of just ";" ends up empty.
                    text = String(text.c_str(), text.Length() - 1);
                    text.Trim(zunt::MatchValueT<char16_t>(u' '));
                    break;
                }
            }
        }
    }
    // Inserted even when empty, unlike the reductions below, so that the caller always has a value
    // to search for.
    Insert(candidates, text);
    if (primaryField->GetDisplayType() == KelmarDef::dtIconClass) {
        namespace IconClass = KelmarDef::IconClass;
        // The reductions are cumulative: each one works on the result of the one before, so every
        // candidate is at least as general as its predecessor. A step that changes nothing yields
        // a duplicate, which Insert drops.
        String v = IconClass::RemoveKeyNumberPart(text);
        InsertNotEmpty(candidates, v);
        v = IconClass::RemoveAuxiliaryPart(v);
        InsertNotEmpty(candidates, v);
        v = IconClass::RemoveAllBrackets(v);
        InsertNotEmpty(candidates, v);
        String w = IconClass::NeglectLetterDuplicates(text);
        // When the text has no letter duplicates to neglect, w equals text and the same three
        // reductions would only repeat the candidates already held.
        if (View(w) != View(text)) {
            InsertNotEmpty(candidates, w);
            w = IconClass::RemoveKeyNumberPart(w);
            InsertNotEmpty(candidates, w);
            w = IconClass::RemoveAuxiliaryPart(w);
            InsertNotEmpty(candidates, w);
            w = IconClass::RemoveAllBrackets(w);
            InsertNotEmpty(candidates, w);
        }
    } else {
        // Other display types have a single alternative, the key as the reference itself
        // normalizes it, tried after the literal text.
        const String n = reference->NormalizeKey(text);
        if (View(n) != View(text))
            Insert(candidates, n);
    }
    return candidates;
}

// The entries of a target's reference data whose source the client may read; each
// entry names its source under "SOURCE_DOCKEY".
ZEPT::IEditPropertiesPtr ReadableEntries(const ClientRights& rights, const ZEPT::IEditPropertiesPtr& entries)
{
    // An unrestricted client gets the very object passed in, not a copy; otherwise a new set is
    // filled and the one passed in stays unchanged.
    if (rights.IsUnrestricted())
        return entries;
    const ZEPT::IEditPropertiesPtr kept = ZEPT::CreateEditProperties();
    for (ZEPT::Iterator_Pair_Prop it = entries->PropertiesBegin(); !it.AtEnd(); it.Next()) {
        Holdwell::CoPtr<IUnknown> object;
        ZEPT::Convert(object, it.c_At().second);
        const Holdwell::CoPtrC<ZEPT::IProperties> values{Holdwell::CoPtr<ZEPT::IProperties>(object)};
        // An entry without SOURCE_DOCKEY is tested with an empty key, so MayRead decides about it
        // as well.
        if (rights.MayRead(KelmarDef::DocKey(ZEPT::GetStringProperty(values, u"SOURCE_DOCKEY", String()))))
            kept->SetProperty(it.c_At().first, it.c_At().second);
    }
    return kept;
}

// Makes the lookup key for m_cache from the document definition, the column and the candidate
// values; found and docKey are filled in later, once the search has run.
RefSource EntryKey(const String& docDefID, const String& column, const std::vector<String>& candidates)
{
    // A sorted copy is used because operator== and GetHashValue go through the values by position:
    // {"b", "a"} and {"a", "b"} must give the same key. The caller's list keeps its own order,
    // which the SQL statement depends on.
    std::vector<String> sorted = candidates;
    std::sort(sorted.begin(), sorted.end(),
              [](const String& a, const String& b) { return View(a) < View(b); });
    RefSource entry;
    entry.docDefID = docDefID;
    entry.columnName = column;
    for (const String& value : sorted)
        entry.values.Add(value);
    return entry;
}

} // namespace

// Covers the same three members as operator==, so equal entries hash alike. The outcome, found and
// docKey, is left out of both, which is what lets a bare key from EntryKey find a completed entry.
int RefSource::GetHashValue() const
{
    unsigned hash = static_cast<unsigned>(docDefID.GetHashValue()) * 31u +
                    static_cast<unsigned>(columnName.GetHashValue());
    for (int i = 0; i < values.Count(); ++i)
        hash = hash * 31u + static_cast<unsigned>(values[i].GetHashValue());
    // The arithmetic is unsigned so that overflow wraps in a defined way, and the mask clears the
    // top bit so that the int is never negative.
    return static_cast<int>(hash & 0x7FFFFFFFu);
}

// Compares the search, not its outcome: entries with different docKey or found values are equal if
// definition, column and values agree. A member added here must be considered in GetHashValue too.
bool operator==(const RefSource& a, const RefSource& b)
{
    if (View(a.docDefID) != View(b.docDefID) || View(a.columnName) != View(b.columnName) ||
        a.values.Count() != b.values.Count())
        return false;
    for (int i = 0; i < a.values.Count(); ++i) {
        if (View(a.values[i]) != View(b.values[i]))
            return false;
    }
    return true;
}

DocumentReferenceService::DynamicRequestHandler::DynamicRequestHandler(vosk::IServiceEnvironment* environment)
    : DynamicRequestHandlerBase(environment)
{
    // The request names are plain text, independent of the method names: renaming a method leaves
    // its request as it was, while changing a text here changes what clients have to send.
    RegisterRequest(u"DiscardCache", Callback<&DynamicRequestHandler::DiscardCache_>(this));
    RegisterRequest(u"DiscardCacheForSource", Callback<&DynamicRequestHandler::DiscardCacheForSource_>(this));
    RegisterRequest(u"FindReferenceSource", Callback<&DynamicRequestHandler::FindReferenceSource_>(this));
    RegisterRequest(u"FindReferenceSourceDocuments",
                    Callback<&DynamicRequestHandler::FindReferenceSourceDocuments_>(this));
    RegisterRequest(u"GetCachingEnabled", Callback<&DynamicRequestHandler::GetCachingEnabled_>(this));
    RegisterRequest(u"GetReferenceData", Callback<&DynamicRequestHandler::GetReferenceData_>(this));
    RegisterRequest(u"GetReferenceDataSet", Callback<&DynamicRequestHandler::GetReferenceDataSet_>(this));
    RegisterRequest(u"SetCachingEnabled", Callback<&DynamicRequestHandler::SetCachingEnabled_>(this));
    RegisterRequest(u"StoreReferenceLinks", Callback<&DynamicRequestHandler::StoreReferenceLinks_>(this));
}

HRESULT DocumentReferenceService::DynamicRequestHandler::QueryInterface_(REFIID iid, void** object)
{
    // vosk::IDiscardCache is answered by this class, which lets other components empty the cache
    // through DiscardCache; every other interface is left to the base class.
    if (Holdwell::AnswerInterface<vosk::IDiscardCache>(iid, this, object))
        return S_OK;
    return DynamicRequestHandlerBase::QueryInterface_(iid, object);
}

// ---- resolution

DocumentReferenceService::DynamicRequestHandler::DocKey
DocumentReferenceService::DynamicRequestHandler::ParseDocKeyText(const String& text)
{
    return DocKey(KelmarDoc::ParseKeyText(text));
}

// A key needs both a type and a number. The type is trimmed on the right first, so one made up of
// blanks counts as empty.
bool DocumentReferenceService::DynamicRequestHandler::IsValidDocKey(const DocKey& docKey)
{
    String type = docKey.GetType();
    type.TrimRight(zunt::MatchValueT<char16_t>(u' '));
    return !type.IsEmpty() && !docKey.GetNumber().IsEmpty();
}

// Returns true when docKey names a source. Both output keys are cleared first, so nothing from an
// earlier call survives a failure. Block references carry the document key in their text; document
// references use either the key text itself or a search on the primary column. The caller still
// has to test the client's right to read the result.
bool DocumentReferenceService::DynamicRequestHandler::ResolveReferenceSource(
    const Holdwell::CoPtr<Tablora::IConnection>& connection,
    const Holdwell::AutoPtrC<KelmarDef::Reference>& pRef, const String& referenceKey, DocKey& docKey,
    BlockKey& blockKey)
{
    Assert(!pRef.IsNull(), "!pRef.IsEmpty()", __LINE__);
    docKey = DocKey();
    blockKey = BlockKey();
    if (referenceKey.IsEmpty())
        return false;
    if (pRef->GetSourceType() != KelmarDef::Reference::stDocument) {
        Assert(pRef->GetSourceType() == KelmarDef::Reference::stBlock,
               "pRef->GetSourceType() == Reference::stBlock", __LINE__);
        // Only the first slash separates the keys: "ABC 12/3/4" gives the document key "ABC 12"
        // and the block key "3/4". Without a slash, or with one at position 0, the whole text is
        // taken as the document key and the block key stays empty.
        const size_t slash = View(referenceKey).find(u'/');
        if (slash != std::u16string_view::npos && slash > 0) {
            docKey = DocKey(String(referenceKey.c_str(), static_cast<int>(slash)));
            blockKey = BlockKey(String(referenceKey.c_str() + slash + 1,
                                       referenceKey.Length() - static_cast<int>(slash) - 1));
        } else {
            docKey = DocKey(referenceKey);
        }
        return IsValidDocKey(docKey);
    }

    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> pDocDef = pRef->GetSourceDocumentDef();
    Assert(!pDocDef.IsNull(), "!pDocDef.IsEmpty()", __LINE__);
    const Holdwell::AutoPtrC<KelmarDef::FieldDef> pFieldDef = pRef->GetPrimaryFieldDef();
    String strColumnName;
    // The column comes from the primary SQL destination if there is one. Failing that, the primary
    // field must be the segment's key tag, which is stored as DOCKEY; any other field leaves the
    // name empty and ends in the assertion below.
    if (const Holdwell::AutoPtrC<KelmarDef::SqlDest> dest = pRef->GetPrimarySqlDest(); !dest.IsNull()) {
        strColumnName = dest->GetColumnName();
    } else {
        Assert(!pFieldDef.IsNull(), "!pFieldDef.IsEmpty()", __LINE__);
        const Holdwell::CoPtrC<KelmarDef::ISegment> pSegment = pRef->GetSourceSegment();
        Assert(!pSegment.IsNull(), "!pSegment.IsEmpty()", __LINE__);
        if (pFieldDef->GetTagID() == pSegment->GetKeyTagID())
            strColumnName = u"DOCKEY";
    }
    Assert(!strColumnName.IsEmpty(), "!strColumnName.IsEmpty()", __LINE__);

    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = Definitions_();
    if (View(strColumnName) == u"DOCKEY") {
        // The reference text is itself a document key here, so no query is made and the document's
        // existence is not checked. A key whose type has no document definition is cleared and so
        // reported as not found.
        docKey = ParseDocKeyText(referenceKey);
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> known;
        if (!definitions->FindDocumentDef(docKey.GetType(), known))
            docKey = DocKey();
    } else {
        Assert(!pFieldDef.IsNull(), "!pFieldDef.IsEmpty()", __LINE__);
        const std::vector<String> candidates = Candidates(pRef, pFieldDef, referenceKey);
        if (FindSourceDocKey(connection, pDocDef, strColumnName, candidates, docKey)) {
            if (!docKey.IsEmpty() && blockKey.IsEmpty())
                blockKey = KelmarDef::DocKeyToRootBlockKey(docKey, definitions);
            // A row can be found and yet hold an empty DOCKEY, so a successful search alone does
            // not make a source.
            return !docKey.IsEmpty();
        }
    }
    if (!docKey.IsEmpty() && blockKey.IsEmpty())
        blockKey = KelmarDef::DocKeyToRootBlockKey(docKey, definitions);
    return !docKey.IsEmpty() && IsValidDocKey(docKey);
}

// Looks up the candidates in the given column, first in the cache and then in the database.
// Returns whether a row matched; docKey is that row's DOCKEY.
bool DocumentReferenceService::DynamicRequestHandler::FindSourceDocKey(
    const Holdwell::CoPtr<Tablora::IConnection>& connection,
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& pDocDef, const String& columnName,
    const std::vector<String>& candidates, DocKey& docKey)
{
    const String table = pDocDef->GetSqlDest();
    Assert(!table.IsEmpty(), "!pDocDef->GetSqlDest().IsEmpty()", __LINE__);
    // Both names come from a definition file and are joined into the statement.
    Lexmoor::CheckSqlName(table, pDocDef->GetID());
    Lexmoor::CheckSqlName(columnName, pDocDef->GetID());
    const RefSource key = EntryKey(pDocDef->GetID(), columnName, candidates);
    {
        // The block ends the lock before the database is used, so a slow query does not hold up
        // other threads. Two threads may therefore miss on the same key and both run the query.
        Holdwell::ThreadMutexLock lock(&m_mutex, kFile, __LINE__);
        RefSource held;
        if (m_cachingEnabled && m_cache.Find(key, held)) {
            // Misses are cached too: a held entry with found set to false answers at once, without
            // a query, until it is discarded.
            docKey = held.found ? held.docKey : DocKey();
            return held.found;
        }
    }

    Holdwell::CoPtrC<Tablora::ITableDef> tableDef;
    Holdwell::CoPtrC<Tablora::IColumnDef> columnDef;
    const Holdwell::CoPtrC<Tablora::ITableDefs> tables = connection->GetTableDefs();
    // A missing table or column counts as "not found" and leaves docKey as the caller passed it.
    // This answer is not cached, so the check is repeated on the next call.
    if (!tables->FindTableDef(table, tableDef) || !tableDef->TableExists())
        return false;
    if (!tableDef->FindColumnDef(columnName, columnDef))
        return false;

    // Table and column names are part of the statement text, while the value searched for is
    // always a parameter.
    const String where = u" FROM {" + table + u"} WHERE " + Lexmoor::QuotedSqlName(columnName) + u"=?";
    String sql;
    if (candidates.size() == 1) {
        sql = u"SELECT DOCKEY" + where;
    } else {
        // Each candidate gets its own SELECT with its position as ITEM_ORDER. Two candidates give
        // "SELECT DOCKEY, 0 AS ITEM_ORDER ... UNION SELECT DOCKEY, 1 AS ITEM_ORDER ... ORDER BY
        // ITEM_ORDER", so a row matching candidate 0 precedes one matching candidate 1, and
        // reading the first row is enough.
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (i > 0)
                sql += u" UNION ";
            sql +=
                u"SELECT DOCKEY, " + String::_Format(u"%d", static_cast<int>(i)) + u" AS ITEM_ORDER" + where;
        }
        sql += u" ORDER BY ITEM_ORDER";
    }
    const Holdwell::CoPtr<Tablora::DBCommand> command =
        Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    command->SetTemplateCommandText(sql);
    // One parameter per question mark, created in the order of the SELECTs: Value0 belongs to the
    // branch with ITEM_ORDER 0. A different order would pair values with the wrong rank.
    for (size_t i = 0; i < candidates.size(); ++i) {
        const String value = DBDocumentServiceBase::FitStringToColumn(
            candidates[i], columnDef, Holdwell::CoPtrC<Tablora::IConnection>(connection));
        command->GetParams_()->CreateParam_(String::_Format(u"Value%d", static_cast<int>(i)),
                                            Tablora::IParameters::Value(value));
    }
    const Holdwell::CoPtr<Tablora::IRecordset> rows =
        command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
    bool found = false;
    docKey = DocKey();
    if (!rows.IsNull() && !rows->IsEmpty() && !rows->GetEOF()) {
        // DOCKEY is column 0 in both forms of the statement. Further rows are ignored.
        docKey = DocKey(Tablora::GetStringValue(rows->GetFields(), 0));
        found = true;
    }

    Holdwell::ThreadMutexLock lock(&m_mutex, kFile, __LINE__);
    // The switch is read again because the lock was released during the query and caching may have
    // been turned off since.
    if (m_cachingEnabled) {
        RefSource entry = key;
        entry.found = found;
        entry.docKey = docKey;
        if (!m_cache.Add(entry)) {
            RefSource held;
            m_cache.Find(entry, held);
        }
    }
    return found;
}

// ---- cache

bool DocumentReferenceService::DynamicRequestHandler::DiscardCache()
{
    Holdwell::ThreadMutexLock lock(&m_mutex, kFile, __LINE__);
    m_cache.Empty();
    return true;
}

// Forgets what the cache says about one source, for use when that document has changed or gone. An
// empty key does nothing.
void DocumentReferenceService::DynamicRequestHandler::DiscardCacheForSource(const DocKey& key)
{
    if (key.IsEmpty())
        return;
    Holdwell::ThreadMutexLock lock(&m_mutex, kFile, __LINE__);
    std::vector<RefSource> dropped;
    for (auto it = m_cache.GetIterator(); it.IsValid(); --it) {
        const RefSource& entry = it.cref_At();
        // Entries with an empty docKey are dropped whatever the key, since they record misses: the
        // changed document may now hold the value that was not found before.
        if (entry.docKey.IsEmpty() || entry.docKey == key)
            dropped.push_back(entry);
    }
    // Removal waits until the iteration is over, so the cache is not altered under its own
    // iterator; dropped holds copies, which stay valid while entries disappear.
    for (const RefSource& entry : dropped)
        m_cache.Remove(entry);
}

bool DocumentReferenceService::DynamicRequestHandler::GetCachingEnabled() const
{
    Holdwell::ThreadMutexLock lock(&m_mutex, kFile, __LINE__);
    return m_cachingEnabled;
}

void DocumentReferenceService::DynamicRequestHandler::SetCachingEnabled(bool enabled)
{
    Holdwell::ThreadMutexLock lock(&m_mutex, kFile, __LINE__);
    m_cachingEnabled = enabled;
    // DiscardCache locks m_mutex again on the thread that already holds it, so the mutex has to be
    // recursive. Emptying under the same lock means that no old entry is left to answer when
    // caching is turned on again.
    if (!enabled)
        DiscardCache();
}

int DocumentReferenceService::DynamicRequestHandler::GetCacheCount() const
{
    Holdwell::ThreadMutexLock lock(&m_mutex, kFile, __LINE__);
    return m_cache.Count();
}

// ---- requests

Holdwell::CoPtrC<KelmarDef::IDefinitionSet>
DocumentReferenceService::DynamicRequestHandler::Definitions_() const
{
    return GetEnvironment()->GetService<KelmarDoc::ISession>()->GetDefinitionSet();
}

// An unknown segment or reference ends in an exception that names the IDs, so callers need not
// test for a failed lookup.
Holdwell::AutoPtrC<KelmarDef::Reference>
DocumentReferenceService::DynamicRequestHandler::FindReference_(const String& segmentID,
                                                                const String& referenceID) const
{
    Holdwell::CoPtrC<KelmarDef::ISegment> segment;
    if (!Definitions_()->FindSegment(segmentID, segment))
        Faulter::ThrowException(
            Private::LoadStringW(Private::IDS_CANNOT_FIND_SEGMENT, "IDS_CANNOT_FIND_SEGMENT").c_str(),
            segmentID);
    Holdwell::AutoPtrC<KelmarDef::Reference> reference;
    if (!segment->FindReference(referenceID, reference))
        Faulter::ThrowException(
            Private::LoadStringW(Private::IDS_CANNOT_FIND_REFERENCE, "IDS_CANNOT_FIND_REFERENCE").c_str(),
            referenceID, segmentID);
    return reference;
}

// Reads the three parameters shared by the requests that resolve a reference. Both IDs are
// required even if the key is empty. A null result means that ReferenceKey was empty; the callers
// then return without setting any result. The IDs are not looked up in that case, so unknown ones
// go unreported.
Holdwell::AutoPtrC<KelmarDef::Reference>
DocumentReferenceService::DynamicRequestHandler::RequestedReference_(const Request& request,
                                                                     String& referenceKey) const
{
    const String segmentID = Askwell::RequiredTextParam(*request, u"SegmentID");
    const String referenceID = Askwell::RequiredTextParam(*request, u"ReferenceID");
    referenceKey = StringParam(request, u"ReferenceKey");
    if (referenceKey.IsEmpty())
        return Holdwell::AutoPtrC<KelmarDef::Reference>();
    return FindReference_(segmentID, referenceID);
}

// Lets the link requests end quietly, without a result or an error, on a database that has no
// links table.
bool DocumentReferenceService::DynamicRequestHandler::LinksTableExists_() const
{
    return GetEnvironment()->GetService<KelmarDoc::ISession>()->GetSession()->TableExists(
        String(ReferencesStatementComposer::kTableName));
}

void DocumentReferenceService::DynamicRequestHandler::DiscardCache_(Results&, Request, Context)
{
    DiscardCache();
}

void DocumentReferenceService::DynamicRequestHandler::DiscardCacheForSource_(Results&, Request request,
                                                                             Context)
{
    DiscardCacheForSource(DocKey(StringParam(request, u"Key")));
}

void DocumentReferenceService::DynamicRequestHandler::GetCachingEnabled_(Results& results, Request, Context)
{
    GetReplacingResults(results).SetProperty(u"Result", ZEPT::VariantValue(GetCachingEnabled()));
}

// The switch is the server's for every client: a client's request to turn it needs an
// administrator.
void DocumentReferenceService::DynamicRequestHandler::SetCachingEnabled_(Results&, Request request, Context)
{
    // Comes before the value is read or applied. SetCachingEnabled itself has no such check, so
    // code that calls it directly is not held to it.
    ClientRights(GetEnvironment()).CheckAdministrator(*request);
    bool enabled = false;
    ZEPT::Convert(enabled, request->GetParam(u"Value"));
    SetCachingEnabled(enabled);
}

void DocumentReferenceService::DynamicRequestHandler::FindReferenceSource_(Results& results, Request request,
                                                                           Context context)
{
    String referenceKey;
    const Holdwell::AutoPtrC<KelmarDef::Reference> reference = RequestedReference_(request, referenceKey);
    if (reference.IsNull())
        return;
    DocKey docKey;
    BlockKey blockKey;
    if (!ResolveReferenceSource(GetRequestConnection(context), reference, referenceKey, docKey, blockKey))
        return;
    // A source the client may not read is no source for it.
    if (!ClientRights(GetEnvironment()).MayRead(docKey))
        return;
    // Results are set only when everything has succeeded. An empty key, an unresolved one and an
    // unreadable source all leave them untouched, so the client cannot tell these cases apart.
    ZEPT::IEditProperties& out = GetReplacingResults(results);
    out.SetProperty(u"Result", ZEPT::VariantValue(true));
    out.SetProperty(u"DocKey", ZEPT::VariantValue(docKey.GetText()));
    out.SetProperty(u"BlockKey", ZEPT::VariantValue(blockKey.GetText()));
}

void DocumentReferenceService::DynamicRequestHandler::GetReferenceData_(Results& results, Request request,
                                                                        Context context)
{
    String referenceKey;
    const Holdwell::AutoPtrC<KelmarDef::Reference> reference = RequestedReference_(request, referenceKey);
    if (reference.IsNull())
        return;
    const Holdwell::CoPtrC<KelmarDef::ISegment> sourceSegment = reference->GetSourceSegment();
    Assert(!sourceSegment.IsNull(), "!sourceSegment.IsEmpty()", __LINE__);
    const Holdwell::CoPtr<Tablora::IConnection> connection = GetRequestConnection(context);
    const SqlSourceInfo info = ReferenceSourceInfo(reference, *connection->GetTableDefs());
    DocKey docKey;
    BlockKey blockKey;
    if (!ResolveReferenceSource(connection, reference, referenceKey, docKey, blockKey))
        return;
    // The rights are tested before ReadSqlSourceData, so no values are read for a client that may
    // not see the source.
    if (!ClientRights(GetEnvironment()).MayRead(docKey))
        return;
    const SqlSourceData data = ReadSqlSourceData(connection, *sourceSegment, info, docKey, blockKey);
    const ZEPT::IEditPropertiesPtr values = GetReferenceValues(reference, info, data);
    // A source that yields no values gives no result at all, not even its DocKey and BlockKey.
    if (values->PropertyCount() == 0)
        return;
    ZEPT::IEditProperties& out = GetReplacingResults(results);
    out.SetProperty(u"DocKey", ZEPT::VariantValue(docKey.GetText()));
    out.SetProperty(u"BlockKey", ZEPT::VariantValue(blockKey.GetText()));
    out.SetProperty(u"Result", ZEPT::VariantValue(Holdwell::CoPtr<ZEPT::IProperties>(values)));
}

void DocumentReferenceService::DynamicRequestHandler::GetReferenceDataSet_(Results& results, Request request,
                                                                           Context context)
{
    const String text = Askwell::RequiredTextParam(*request, u"DocKey");
    const DocKey docKey(text);
    // The links are values of the target: a client reads them with the target.
    const ClientRights rights(GetEnvironment());
    // Unlike MayRead, which answers a question, this returns nothing that is used here: a refusal
    // has to leave the method as an exception before anything is collected.
    rights.CheckMayRead(docKey);
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> docDef = KelmarDoc::GetDocumentDef(
        KelmarDoc::SessionPtrC(GetEnvironment()->GetService<KelmarDoc::ISession>()->GetSession()),
        docKey.GetType());
    DocRefecenceCollector collector(GetRequestConnection(context), docDef);
    ZEPT::IEditPropertiesPtr properties;
    collector.Collect(docKey, properties);
    // Reading the target is not enough to see every link: each entry is also tested against the
    // document it came from.
    GetReplacingResults(results).SetProperty(u"Result", ZEPT::VariantValue(Holdwell::CoPtr<ZEPT::IProperties>(
                                                            ReadableEntries(rights, properties))));
}

void DocumentReferenceService::DynamicRequestHandler::FindReferenceSourceDocuments_(Results& results,
                                                                                    Request request,
                                                                                    Context context)
{
    const String text = Askwell::RequiredTextParam(*request, u"DocKey");
    if (!LinksTableExists_())
        return;
    const ClientRights rights(GetEnvironment());
    rights.CheckMayRead(DocKey(text));
    const Holdwell::CoPtr<Tablora::DBCommand> command =
        Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(GetRequestConnection(context)));
    // DISTINCT matters because one source can be linked to the target by several rows, while the
    // client wants each document once.
    command->SetTemplateCommandText(u"SELECT DISTINCT SOURCE_DOCKEY FROM {" +
                                    String(ReferencesStatementComposer::kTableName) +
                                    u"} WHERE TARGET_DOCKEY=?");
    command->GetParams_()->CreateParam_(u"TARGET_DOCKEY", Tablora::IParameters::Value(text));
    const Holdwell::CoPtr<Tablora::IRecordset> rows =
        command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
    Holdwell::CoPtr<Askwell::IStringset> keys =
        Askwell::WrapAsStringset(Holdwell::CoPtr<Askwell::IDataset>(rows));
    if (!rights.IsUnrestricted()) {
        // The readable keys are copied into a stringset in memory, as the loop moves through the
        // original one to its end. An unrestricted client receives the set over the recordset
        // directly.
        const Holdwell::CoPtr<Askwell::IStringset> readable = Askwell::CreateMemoryStringset();
        for (; !keys->AtEnd(); keys->Next())
            if (rights.MayRead(DocKey(keys->Peek())))
                Holdwell::CoPtr<Askwell::IEditStringset>(readable)->Add(keys->Peek());
        keys = readable;
    }
    GetReplacingResults(results).SetProperty(u"Result", ZEPT::VariantValue(keys));
}

// Replaces all links of one target document: the old rows are deleted, then the rows for its
// present content are added, if the document can still be found.
void DocumentReferenceService::DynamicRequestHandler::StoreReferenceLinks_(Results&, Request request,
                                                                           Context context)
{
    const String text = Askwell::RequiredTextParam(*request, u"DocKey");
    if (!LinksTableExists_())
        return;
    const DocKey docKey(text);
    // A client rewrites the links of a document it may save; those of one that is gone
    // are only removed.
    ClientRights(GetEnvironment()).CheckMaySave(docKey);
    // A source that was deleted (or changed) must not answer from the cache: the
    // document service discards a saved source here after a save, but not after a
    // deletion, and every link stored afterwards would name the deleted document.
    DiscardCacheForSource(docKey);
    const Holdwell::CoPtr<Tablora::IConnection> connection = GetRequestConnection(context);
    // Deletion and insertion belong to one transaction, so the target is not left without links
    // between the two steps. Both must use this same connection to be part of it.
    Tablora::Transaction transaction(connection, true);
    const Holdwell::CoPtr<Tablora::DBCommand> command =
        Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    command->SetTemplateCommandText(u"DELETE FROM {" + String(ReferencesStatementComposer::kTableName) +
                                    u"} WHERE TARGET_DOCKEY=?");
    command->GetParams_()->CreateParam_(u"TARGET_DOCKEY", Tablora::IParameters::Value(text));
    command->Execute();
    // Without a lookup service, or when the document is not found, no statements are added and the
    // commit leaves just the deletion in effect.
    if (const auto lookup = GetEnvironment()->FindService<KelmarDoc::IDocumentLookupService>()) {
        Holdwell::AutoPtr<KelmarDoc::Document> document;
        if (lookup->FindDocument(docKey, document, false) && !document.IsNull()) {
            QuerySet set;
            // The composer only collects the statements in set; nothing reaches the database until
            // ExecuteQuerySets runs them.
            ReferencesStatementComposer(Holdwell::CoPtr<vosk::IServiceEnvironment>(GetEnvironment(), true),
                                        Holdwell::AutoPtrC<KelmarDoc::Document>(document))
                .AppendStatements(set);
            connection->ExecuteQuerySets(set);
        }
    }
    transaction.Commit();
}

Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_DocumentReferenceService(vosk::IServiceEnvironment* environment)
{
    return CreateRequestHandlerT<DocumentReferenceService::DynamicRequestHandler>(environment);
}

} // namespace KelmarDB
