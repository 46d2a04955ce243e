// The rights of a logged-on client in the document server's named services, as the
// sessions of kim (no administrator), bea and the administrators meet them against the
// real server on loopback, over an SQLite file and over a PostgreSQL database.
//
// The store: deeds that refer to each other by signature (SIG, the reference REF with
// the source's TITLE as RTITLE), the link table of those references, and a permission
// list that refuses kim the first deed, which bea may read (everybody else may do
// anything, as the save gave it the table's default):
//
//   | deed | title        | SIG | REF (source) | permission list           |
//   |------|--------------|-----|--------------|---------------------------|
//   | 1    | Closed deed  | S-1 | S-3 (3)      | kim None, bea Read        |
//   | 2    | Open deed    | S-2 | S-1 (1)      | none: the table's default |
//   | 3    | Other deed   | S-3 | S-2 (2)      | none                      |
//
// Users: kim and bea (password "secret"), and root, a second administrator beside the
// server's own "admin". kim and bea hold one key range of DOC each; bea may write the
// thesaurus table KELMAR_THES by its permission list. A field PICK lists the deeds by
// title (its list is the deeds' table), and the index definition "Deeds" indexes the
// titles.
#pragma once

#include "kelmarnetcli_storecases.h"

#include <kelmarnetcli_netindexservice.h>

#include <kelmardoc_documentinserter.h>
#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentqueries.h>
#include <kelmardoc_documentreferenceservice.h>
#include <kelmardoc_documentupdater.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_keyrange.h>

#include <Askwell_Filter.h>
#include <Askwell_QueryParam.h>
#include <Askwell_RequestInterfaces.h>
#include <Askwell_Sets.h>
#include <KelmarIdxStream_Index.h>
#include <KelmarIdx_IndexProxies.h>
#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <KelmarSecurity_ACL.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarSecurity_SecurityService.h>
#include <KelmarUser_IDs.h>
#include <KelmarUser_SIDSpec.h>
#include <ZEPT_Properties.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace KelmarNetCliTest::RightsCases {

using KelmarTest::LoopbackKelmarServer;
using StoreCases::SessionPtr;
using DocKey = KelmarDef::DocKey;
using Strings = std::vector<std::string>;
using RequestPtr = Holdwell::CoPtr<Askwell::IDynamicRequest>;
using Params = std::vector<std::pair<const char16_t*, Askwell::QueryValue>>;

inline const DocKey kClosed(u"DOC     00000001");
inline const DocKey kOpen(u"DOC     00000002");
inline const DocKey kOther(u"DOC     00000003");

inline constexpr const char* kDefinitions =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Rights\">\n"
    // The batch processors name lock states and statuses by these labels.
    "  <kx:EnumTypeDefs>\n"
    "    <kx:EnumTypeDef ID=\"LockState\"><kx:EnumItem Value=\"0\"><kx:DisplayLabel Language=\"0x409\" "
    "Value=\"Free\"/></kx:EnumItem><kx:EnumItem Value=\"2\"><kx:DisplayLabel Language=\"0x409\" "
    "Value=\"Locked\"/></kx:EnumItem></kx:EnumTypeDef>\n"
    "    <kx:EnumTypeDef ID=\"DocumentStatus\"><kx:EnumItem Value=\"0\"><kx:DisplayLabel Language=\"0x409\" "
    "Value=\"New\"/></kx:EnumItem><kx:EnumItem Value=\"1\"><kx:DisplayLabel Language=\"0x409\" "
    "Value=\"Updated\"/></kx:EnumItem><kx:EnumItem Value=\"2\"><kx:DisplayLabel Language=\"0x409\" "
    "Value=\"Reviewed\"/></kx:EnumItem></kx:EnumTypeDef>\n"
    "  </kx:EnumTypeDefs>\n"
    "  <kx:Tags><kx:Tag ID=\"NUM\"/><kx:Tag ID=\"TITLE\" Size=\"100\"/><kx:Tag ID=\"SIG\" Size=\"20\"/>\n"
    "    <kx:Tag ID=\"REF\" DisplayType=\"Reference\"/><kx:Tag ID=\"RTITLE\" DisplayType=\"Reference\"/>\n"
    "    <kx:Tag ID=\"PICK\"><kx:ListSource Language=\"0x409\" Type=\"SQL\" Table=\"KNS_DEEDS\" "
    "PrimaryKey=\"DOCKEY\" DisplayColumns=\"TITLE\" SortColumns=\"DOCKEY\"/></kx:Tag>\n"
    "  </kx:Tags>\n"
    "  <kx:IndexDefs><kx:IndexDef ID=\"Deeds\" MaxTermLength=\"40\"><kx:IndexSections>\n"
    "    <kx:IndexSection ID=\"TI\" Delimiters=\" \"/></kx:IndexSections></kx:IndexDef></kx:IndexDefs>\n"
    "  <kx:Segments>\n"
    "    <kx:Segment ID=\"DOC\" KeyTag=\"NUM\" TitleTag1=\"TITLE\">\n"
    "      <kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/>\n"
    "        <kx:FieldDef Tag=\"TITLE\" SqlDest=\"KNS_DEEDS.TITLE\"><kx:IndexEntry "
    "Section=\"TI\"/></kx:FieldDef>\n"
    "        <kx:FieldDef Tag=\"SIG\" SqlDest=\"KNS_DEEDS.SIG\"/><kx:FieldDef Tag=\"REF\"/>\n"
    "        <kx:FieldDef Tag=\"RTITLE\"/><kx:FieldDef Tag=\"PICK\"/></kx:FieldDefs>\n"
    "      <kx:References>\n"
    "        <kx:Reference SourceType=\"Document\" SourceDocumentDef=\"DOC\" Relevance=\"Data\">\n"
    "          <kx:FieldDefRef Tag=\"REF\" Source=\"SIG\" ForeignKey=\"true\"/>\n"
    "          <kx:FieldDefRef Tag=\"RTITLE\" Source=\"TITLE\"/>\n"
    "        </kx:Reference>\n"
    "      </kx:References>\n"
    "    </kx:Segment>\n"
    "  </kx:Segments>\n"
    "  <kx:DocumentDefs>\n"
    "    <kx:DocumentDef SqlDest=\"KNS_DEEDS\"><kx:BlockDef ID=\"DOC\" Segment=\"DOC\"/></kx:DocumentDef>\n"
    "  </kx:DocumentDefs>\n"
    "</kx:DefinitionSet>\n";

inline std::vector<LoopbackKelmarServer::User> Users()
{
    return {{"U-KIM", "kim", "secret"}, {"U-BEA", "bea", "secret"}, {"U-ROOT", "root", "secret"}};
}

inline const char16_t* const kLookup = u"Kelmar/DocumentLookupService";
inline const char16_t* const kReferences = u"Kelmar/DocumentReferenceService";
inline const char16_t* const kTemplates = u"Kelmar/DocumentTemplateService";

// A request of the session's own request service, as the client's services make them.
inline RequestPtr Request(const SessionPtr& session, const char16_t* uri, const char16_t* name,
                          const Params& params = {})
{
    const RequestPtr request =
        session->GetServices()->GetService<Askwell::IDynamicRequestService>()->CreateRequest();
    request->SetURI(uri);
    request->SetName(name);
    for (const auto& [param, value] : params)
        request->SetParam(param, value);
    return request;
}

// The request sent: its failure, or none.
inline Faulter::ExceptionInfoPtr Send(const RequestPtr& request)
{
    try {
        request->Execute();
    } catch (const Faulter::InformativeException& e) {
        return e.GetExceptionInfo();
    }
    return {};
}

inline std::string Message(const Faulter::ExceptionInfoPtr& error)
{
    return error.IsNull() ? "<none>" : std::string(error->GetMessage());
}

inline Askwell::QueryValue Text(const std::string& text)
{
    return Askwell::QueryValue(Wide(text));
}

inline std::string ReadRefusal(const char* user, const DocKey& key)
{
    return "User '" + std::string(user) + "' has no permissions to read DOC-document with key '" +
           StoreCases::Narrow(key.GetText()) + "'.";
}

// A deed saved by the server's own logon ("admin", its owner).
inline void StoreDeed(LoopbackKelmarServer& server, const DocKey& key, const char16_t* title,
                      const char16_t* sig, const char16_t* ref)
{
    const Holdwell::AutoPtr<KelmarDoc::Session> own = server.Server().GetSession();
    const Tablora::ReserveConnectionForThread reservation(
        own->GetServices()->GetService<Tablora::IConnectionProvider>());
    const KelmarDoc::PersistentDocumentPtr document =
        own->CreateDocument(server.Server().GetDocumentDef(u"DOC"), key);
    document->GetRootBlock()->CreateChildField(u"TITLE", WStr(title));
    document->GetRootBlock()->CreateChildField(u"SIG", WStr(sig));
    document->GetRootBlock()->CreateChildField(u"REF", WStr(ref));
    document->Save(Markwell::XMLUTF8);
}

inline void Permit(LoopbackKelmarServer& server, const char* table, const std::string& key,
                   const std::string& user, KelmarDef::AccessType access)
{
    server.Execute(std::string("INSERT INTO ") + table + " VALUES ('" + key + "', 0, '" + user + "', " +
                   std::to_string(access) + ")");
}

// What the cases need before the server starts: the link table (which no schema
// makes) and root among the administrators.
inline void Prepare(LoopbackKelmarServer& server)
{
    server.Execute("CREATE TABLE DOC_REFERENCE_LINKS (TARGET_DOCTYPE VARCHAR(8), TARGET_DOCKEY VARCHAR(40), "
                   "TARGET_BLOCKKEY VARCHAR(40), TARGET_FIELD VARCHAR(80), TARGET_KEY VARCHAR(40), "
                   "SOURCE_DOCTYPE VARCHAR(8), SOURCE_DOCKEY VARCHAR(40), SOURCE_BLOCKKEY VARCHAR(40), "
                   "SOURCE_KEY VARCHAR(40))");
    server.Execute("INSERT INTO USERS_GROUPS (USERID, GROUPID) VALUES ('U-ROOT', 'G-ADMIN')");
}

// After the start: the deeds, the permission rows and the key ranges of the table above.
inline void Fill(LoopbackKelmarServer& server)
{
    StoreDeed(server, kClosed, u"Closed deed", u"S-1", u"S-3");
    StoreDeed(server, kOpen, u"Open deed", u"S-2", u"S-1");
    StoreDeed(server, kOther, u"Other deed", u"S-3", u"S-2");
    {
        // The first deed's source came after it: its links once more.
        const Holdwell::AutoPtr<KelmarDoc::Session> own = server.Server().GetSession();
        const Tablora::ReserveConnectionForThread reservation(
            own->GetServices()->GetService<Tablora::IConnectionProvider>());
        own->GetServices()->GetService<KelmarDoc::IDocumentReferenceService>()->StoreReferenceLinks(kClosed);
    }
    const std::string closed = StoreCases::Narrow(kClosed.GetText());
    Permit(server, "DOCUMENT_PERMISSIONS2", closed, "U-KIM", KelmarDef::None);
    Permit(server, "DOCUMENT_PERMISSIONS2", closed, "U-BEA", KelmarDef::Read);
    Permit(server, "TABLE_PERMISSIONS2", "KELMAR_THES", "U-BEA", KelmarDef::Write);
    for (const auto& [user, first] : {std::pair<const char*, const char*>{"U-KIM", "1"}, {"U-BEA", "2"}})
        server.Execute(
            std::string("INSERT INTO KEY_RANGES (USERID, BLOCKTYPE, MINKEY, MAXKEY, CURRENTKEY, ACTIVE, "
                        "SUFFIX) VALUES ('") +
            user + "', 'DOC', 'DOC     00000" + first + "00', 'DOC     00000" + first + "99', ' ', 0, ' ')");
}

// The sessions of the cases over the server's definitions.
struct Sessions
{
    explicit Sessions(const LoopbackKelmarServer& server)
        : definitions(server.ReadDefinitions()), kim(StoreCases::LogOn(server, "kim", "secret", definitions)),
          bea(StoreCases::LogOn(server, "bea", "secret", definitions)),
          admin(StoreCases::LogOn(server, "root", "secret", definitions))
    {}

    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    SessionPtr kim;
    SessionPtr bea;
    SessionPtr admin;
};

// ---- reads of documents and their values --------------------------------------------------

// The keys of GetDocumentsDetailedFields' rows, each with the columns it came with.
inline Strings Lookup(const SessionPtr& session, const std::vector<DocKey>& keys)
{
    const Holdwell::CoPtr<Askwell::IStringset> set = Askwell::CreateMemoryStringset();
    for (const DocKey& key : keys)
        Holdwell::CoPtr<Askwell::IEditStringset>(set)->Add(key.GetText());
    const RequestPtr request = Request(session, kLookup, u"GetDocumentsDetailedFields",
                                       {{u"DocKeys", Askwell::QueryValue(Holdwell::CoPtr<IUnknown>(set))},
                                        {u"Columns", Text("DOCTITLE,OWNERID,BLOB,TITLE")}});
    EXPECT_EQ(Message(Send(request)), "<none>");
    Strings rows;
    const auto found = Askwell::ValueInterface<Askwell::IDataset>(request->GetResult(u"Result"));
    for (; found && !found->AtEnd(); found->Next()) {
        const Holdwell::CoPtrC<ZEPT::IProperties> row = found->Peek();
        rows.push_back(StoreCases::Narrow(ZEPT::GetStringProperty(row, u"DOCKEY", WStr())) + " " +
                       StoreCases::Narrow(ZEPT::GetStringProperty(row, u"TITLE", WStr())) + " " +
                       std::to_string(row->PropertyCount()));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A request of the reference service about a signature of the reference REF, sent and
// answered; and one about a deed, sent: empty, with the failure's text in `refusal`,
// when it fails.
inline RequestPtr OfSignature(const SessionPtr& session, const char16_t* name, const char* sig)
{
    const RequestPtr request =
        Request(session, kReferences, name,
                {{u"SegmentID", Text("DOC")}, {u"ReferenceID", Text("REF")}, {u"ReferenceKey", Text(sig)}});
    EXPECT_EQ(Message(Send(request)), "<none>");
    return request;
}
inline RequestPtr OfDeed(const SessionPtr& session, const char16_t* name, const DocKey& key,
                         std::string& refusal)
{
    const RequestPtr request =
        Request(session, kReferences, name, {{u"DocKey", Askwell::QueryValue(key.GetText())}});
    const Faulter::ExceptionInfoPtr error = Send(request);
    refusal = error.IsNull() ? std::string() : Message(error);
    return error.IsNull() ? request : RequestPtr();
}

// GetReferenceData of a signature: the source's key and its title, or "none".
inline std::string ReferenceData(const SessionPtr& session, const char* sig)
{
    const RequestPtr request = OfSignature(session, u"GetReferenceData", sig);
    const auto values = Askwell::ValueInterface<ZEPT::IProperties>(request->GetResult(u"Result"));
    if (!values)
        return "none";
    return StoreCases::Narrow(ZEPT::GetStringProperty(request->GetResults(), u"DocKey", WStr())) + " " +
           StoreCases::Narrow(ZEPT::GetStringProperty(values, u"RTITLE", WStr()));
}

// FindReferenceSource of a signature: the key found, or "none".
inline std::string ReferenceSource(const SessionPtr& session, const char* sig)
{
    const RequestPtr request = OfSignature(session, u"FindReferenceSource", sig);
    if (request->GetResults().IsNull() || !ZEPT::ContainsProperty(request->GetResults(), u"Result"))
        return "none";
    return StoreCases::Narrow(ZEPT::GetStringProperty(request->GetResults(), u"DocKey", WStr()));
}

// GetReferenceDataSet of a deed: each entry's source and title, or the refusal.
inline Strings ReferenceDataSet(const SessionPtr& session, const DocKey& key)
{
    std::string refusal;
    const RequestPtr request = OfDeed(session, u"GetReferenceDataSet", key, refusal);
    if (!request)
        return {refusal};
    const auto set = Askwell::ValueInterface<ZEPT::IProperties>(request->GetResult(u"Result"));
    if (!set)
        return {"no result"};
    Strings entries;
    for (ZEPT::Iterator_Pair_Prop it = set->PropertiesBegin(); !it.AtEnd(); it.Next()) {
        const auto values = Askwell::ValueInterface<ZEPT::IProperties>(it.c_At().second);
        entries.push_back(StoreCases::Narrow(ZEPT::GetStringProperty(values, u"SOURCE_DOCKEY", WStr())) +
                          " " + StoreCases::Narrow(ZEPT::GetStringProperty(values, u"RTITLE", WStr())));
    }
    return entries;
}

// FindReferenceSourceDocuments of a deed: the sources' keys, or the refusal.
inline Strings ReferenceSourceDocuments(const SessionPtr& session, const DocKey& key)
{
    std::string refusal;
    const RequestPtr request = OfDeed(session, u"FindReferenceSourceDocuments", key, refusal);
    if (!request)
        return {refusal};
    Strings keys;
    for (const auto set = Askwell::ValueInterface<Askwell::IStringset>(request->GetResult(u"Result"));
         set && !set->AtEnd(); set->Next())
        keys.push_back(StoreCases::Narrow(set->Peek()));
    return keys;
}

// kim, refused the closed deed by the document requests, gets nothing of it through
// the lookup and reference services, whatever columns she names: its rows are left
// out, a reference to it resolves to nothing, its links and values are refused with
// the same text, and its entries are left out of the other deeds' reference data.
inline void
NothingOfADocumentKimMayNotReadComesThroughTheLookupAndReferenceServices(LoopbackKelmarServer& server)
{
    const Sessions s(server);
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
    ASSERT_TRUE(s.definitions->FindDocumentDef(u"DOC", def));
    KelmarDoc::PersistentDocumentPtr document;
    EXPECT_EQ(KelmarTest::RaisedText(
                  [&] { s.kim->GetDocumentService()->FindDocumentByKey(def, kClosed, document, {}, false); }),
              ReadRefusal("kim", kClosed));

    // Rows: DOCKEY and the four columns.
    const Strings all{"DOC     00000001 Closed deed 5", "DOC     00000002 Open deed 5",
                      "DOC     00000003 Other deed 5"};
    EXPECT_EQ(Lookup(s.admin, {kClosed, kOpen, kOther}), all);
    EXPECT_EQ(Lookup(s.bea, {kClosed, kOpen, kOther}), all);
    EXPECT_EQ(Lookup(s.kim, {kClosed, kOpen, kOther}), (Strings{all[1], all[2]}));
    EXPECT_EQ(Lookup(s.kim, {kClosed}), Strings{});

    const struct
    {
        const SessionPtr& session;
        const char* who;
        std::string data, source;
        Strings dataSet, sources;
    } cases[] = {
        {s.admin,
         "admin",
         "DOC     00000001 Closed deed",
         "DOC     00000001",
         {"DOC     00000001 Closed deed"},
         {"DOC     00000001"}},
        {s.kim, "kim", "none", "none", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        EXPECT_EQ(ReferenceData(c.session, "S-1"), c.data);
        EXPECT_EQ(ReferenceSource(c.session, "S-1"), c.source);
        // deed 2 refers to the closed deed
        EXPECT_EQ(ReferenceDataSet(c.session, kOpen), c.dataSet);
        EXPECT_EQ(ReferenceSourceDocuments(c.session, kOpen), c.sources);
        // deed 3 refers to the open one
        EXPECT_EQ(ReferenceData(c.session, "S-2"), "DOC     00000002 Open deed");
        EXPECT_EQ(ReferenceDataSet(c.session, kOther), Strings{"DOC     00000002 Open deed"});
    }
    // The closed deed's own links and values are its values.
    EXPECT_EQ(ReferenceDataSet(s.kim, kClosed), Strings{ReadRefusal("kim", kClosed)});
    EXPECT_EQ(ReferenceSourceDocuments(s.kim, kClosed), Strings{ReadRefusal("kim", kClosed)});
    EXPECT_EQ(ReferenceDataSet(s.bea, kClosed), Strings{"DOC     00000003 Other deed"});
}

// ---- selections ------------------------------------------------------------------------------

inline Strings KeysOf(const vosk::ArrayT<Textura::StringT<char16_t>>& texts)
{
    Strings keys;
    for (int i = 0; i < texts.Count(); ++i)
        keys.push_back(StoreCases::Narrow(texts[i]));
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Every deed, by proxies (with the keys the selection skipped) and as whole documents.
inline Strings SelectedProxies(const SessionPtr& session,
                               const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& def)
{
    const KelmarDoc::DocumentSelectQuery query(def, Holdwell::CoPtrC<Askwell::IFilter>(), WStr(u"DOCKEY"),
                                               KelmarDoc::arAny, KelmarDoc::dacIgnoreLockState);
    vosk::ArrayT<KelmarDoc::DocumentProxyPtr> proxies;
    KelmarDoc::DocumentProxyArrayInserter inserter(proxies);
    struct Skips
    {
        void Skipped(const KelmarDoc::DocumentProxyInserter*, const WStr& key)
        {
            keys.push_back("skipped " + StoreCases::Narrow(key));
        }
        Strings keys;
    } skips;
    inserter.OnDocumentSkipped.Bind<Skips, &Skips::Skipped>(&skips);
    Strings& keys = skips.keys;
    KelmarDoc::DocumentProxyFactory factory;
    session->GetDocumentService()->SelectDocuments(inserter, factory, query, {});
    for (int i = 0; i < proxies.Count(); ++i)
        keys.push_back(StoreCases::Narrow(proxies[i]->GetDocKey().GetText()));
    return keys;
}
inline Strings SelectedDocuments(const SessionPtr& session,
                                 const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& def)
{
    const Holdwell::AutoPtrC<KelmarDoc::DocumentQuery> query(
        new KelmarDoc::DocumentSelectQuery(def, Holdwell::CoPtrC<Askwell::IFilter>(), WStr(u"DOCKEY"),
                                           KelmarDoc::arAny, KelmarDoc::dacIgnoreLockState));
    KelmarDoc::DocumentArrayInserter::DocumentArray documents;
    KelmarDoc::DocumentArrayInserter inserter(documents, false);
    session->GetDocumentService()->SelectDocuments(inserter, *query, {});
    Strings keys;
    for (int i = 0; i < documents.Count(); ++i)
        keys.push_back(StoreCases::Narrow(documents[i]->GetKey().GetText()));
    return keys;
}

// The words of the titles in an index kim's client has the server build over the
// three deeds, read from the copy it fetches (in lower case).
inline std::string RemotelyIndexedTitles(LoopbackKelmarServer& server, const SessionPtr& session,
                                         const std::filesystem::path& base)
{
    const Holdwell::AutoPtr<KelmarDoc::KeyRangeSet> deeds(new KelmarDoc::KeyRangeSet());
    deeds->SetRange(
        KelmarDoc::KeyRange(KelmarDoc::BlockKey(kClosed.GetText()), KelmarDoc::BlockKey(kOther.GetText())));
    vosk::ArrayT<Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>> sets;
    sets.Add(Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>(deeds));
    KelmarNetCli::NetIndexService::KeyRangeSets ranges{
        vosk::ArrayIteratorT<Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>>(&sets)};
    KelmarNetCli::NetIndexService::CreateIndexRemotely(session->GetServices().Get(), Wide(base.string()),
                                                       u"Mine", u"Deeds", u"", false, false, false, ranges,
                                                       Holdwell::CoPtrC<Askwell::IFilter>(), false, {});
    const Holdwell::CoPtr<KelmarIdxStream::Index> local = KelmarIdxStream::Index::Create(false);
    local->OpenExistingFile(Wide(base.string()), server.ReadDefinitions());
    const std::filesystem::path exported = base.string() + ".xml";
    local->ExportContent(KelmarIdx::etXML, Wide(exported.string()), nullptr, vosk::ArrayT<WStr>(),
                         Holdwell::CoPtr<vosk::IProgress>(), false);
    local->Close();
    std::string words = KelmarTest::ReadFile(exported);
    std::transform(words.begin(), words.end(), words.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return words;
}

// The server started again with its SQL switch on, which is set while it stops: the
// requests that carry SQL are served then.
inline void RestartTakingClientSql(LoopbackKelmarServer& server)
{
    server.Stop();
    server.Server().SetSqlRequestsEnabled(true);
    server.Start(server.Port());
}

// kim's selections of all deeds leave out the closed one as if it did not exist, as
// proxies, as whole documents and counted; so do the SQL data of a select over the
// deeds' table or another table with their keys, the values of the field whose list
// is the deeds' table, and an index the server builds for her. bea, whom the list lets
// read it, and an administrator get it.
inline void KimsSelectionsLeaveOutTheDeedSheMayNotRead(LoopbackKelmarServer& server)
{
    // SQL data are served only with the server's SQL switch.
    RestartTakingClientSql(server);
    const Sessions s(server);
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
    ASSERT_TRUE(s.definitions->FindDocumentDef(u"DOC", def));
    const KelmarDef::FieldDef::PtrC pick =
        KelmarDef::GetFieldDef(KelmarDef::DefinitionSetPtrC(s.definitions), u"DOC/PICK");
    ASSERT_FALSE(pick.IsNull());
    StoreCases::RegisterLiveIndex(server, u"Deeds", u"The deeds");
    KelmarTest::TemporaryFolder folder("kelmarnetcli-rights");

    const Strings all{StoreCases::Narrow(kClosed.GetText()), StoreCases::Narrow(kOpen.GetText()),
                      StoreCases::Narrow(kOther.GetText())};
    const Strings kims{all[1], all[2]};
    const struct
    {
        const SessionPtr& session;
        const char* who;
        const Strings& keys;
    } cases[] = {{s.admin, "root", all}, {s.bea, "bea", all}, {s.kim, "kim", kims}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        EXPECT_EQ(SelectedProxies(c.session, def), c.keys);
        EXPECT_EQ(SelectedDocuments(c.session, def), c.keys);
        EXPECT_EQ(c.session->GetDocumentService()->GetDocumentCount(def, {}, KelmarDoc::arAny),
                  static_cast<int>(c.keys.size()));

        const Holdwell::AutoPtr<KelmarDoc::QueryService> queries = c.session->GetQueryService();
        vosk::ArrayT<WStr> keys;
        queries->SelectColumnValues(WStr(u"KNS_DEEDS"), WStr(u"DOCKEY"), {}, keys, false);
        EXPECT_EQ(KeysOf(keys), c.keys);
        // The permission rows are rows of the documents' keys as well.
        queries->SelectColumnValues(WStr(u"DOCUMENT_PERMISSIONS2"), WStr(u"DOCKEY"), {}, keys, true);
        const Strings listed = KeysOf(keys);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), all[0]), &c.keys == &all ? 1 : 0);

        vosk::ArrayT<WStr> titles, defaults;
        ASSERT_TRUE(queries->GetFieldValues(pick, 0x409, titles, defaults, keys, {}));
        EXPECT_EQ(KeysOf(keys), c.keys);
        vosk::ArrayT<WStr> values, columns;
        EXPECT_EQ(queries->GetLookupArray(kClosed.GetText(), pick, 0x409, values, columns, {}),
                  &c.keys == &all);

        const std::string words =
            RemotelyIndexedTitles(server, c.session, folder.Path(std::string(c.who) + ".kix"));
        EXPECT_NE(words.find("open"), std::string::npos);
        EXPECT_EQ(words.find("closed") != std::string::npos, &c.keys == &all);
    }
}

// ---- key bounds, batches and bulk updates ----------------------------------------------------

// The deeds as "key|LOCKSTATE|STATUS|SIG", in key order.
inline Strings DeedRows(LoopbackKelmarServer& server)
{
    return server.Rows("SELECT DOCKEY, LOCKSTATE, STATUS, SIG FROM KNS_DEEDS ORDER BY DOCKEY");
}

// A batch processor of the session run over the three deeds: its counts and the
// lines of its log.
inline std::string RunBatch(const Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>& processor)
{
    struct Log
    {
        void Write(const KelmarDoc::IKeyRangeProcessor*, const WStr& text)
        {
            lines += StoreCases::Narrow(text);
        }
        std::string lines;
    } log;
    KelmarDoc::IKeyRangeProcessor::LogHandler handler;
    handler.Bind<Log, &Log::Write>(&log);
    processor->SetWriteToLog(handler);
    const std::string raised = KelmarTest::RaisedTextOr(
        [&] {
            processor->ProcessKeyRange(KelmarDoc::KeyRange(KelmarDoc::BlockKey(kClosed.GetText()),
                                                           KelmarDoc::BlockKey(kOther.GetText())),
                                       Holdwell::CoPtrC<Askwell::IFilter>());
        },
        "");
    processor->SetWriteToLog(KelmarDoc::IKeyRangeProcessor::LogHandler());
    return raised.empty() ? std::to_string(processor->GetProcessedCount()) + "/" +
                                std::to_string(processor->GetProblematicCount()) + " " + log.lines
                          : raised;
}

// The bounds of the deeds' keys kim is told leave out the closed deed, whose status
// and clients she is refused as its reading; her batch lock and status changes over a
// range that holds it, her bulk update of every deed and her refresh of their derived
// columns leave it as it was and change the others.
inline void KimsKeyBoundsBatchesAndUpdatesLeaveTheDeedSheMayNotTouch(LoopbackKelmarServer& server)
{
    // A bulk update selects by SQL, which the server takes only with its SQL switch.
    RestartTakingClientSql(server);
    const Sessions s(server);
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
    ASSERT_TRUE(s.definitions->FindDocumentDef(u"DOC", def));
    const auto least = [&](const SessionPtr& session) {
        DocKey key;
        session->GetDocumentService()->FindMinDocKey(def, Holdwell::CoPtrC<Askwell::IFilter>(), key);
        return StoreCases::Narrow(key.GetText());
    };
    const auto greatest = [&](const SessionPtr& session) {
        DocKey key;
        session->GetDocumentService()->FindMaxDocKey(def, Holdwell::CoPtrC<Askwell::IFilter>(), key);
        return StoreCases::Narrow(key.GetText());
    };
    EXPECT_EQ(least(s.admin), "DOC     00000001");
    EXPECT_EQ(least(s.bea), "DOC     00000001");
    EXPECT_EQ(least(s.kim), "DOC     00000002");
    EXPECT_EQ(greatest(s.kim), "DOC     00000003");
    // What the server tells of one document: refused to kim as its reading, answered
    // to bea, who may read it.
    const auto clients = [&](const SessionPtr& session) {
        vosk::ArrayT<KelmarUser::UserID> users;
        vosk::ArrayInserterT<KelmarUser::UserID> inserter(&users);
        session->GetDocumentService()->GetDocumentClients(kClosed, inserter, KelmarDoc::dctAny);
        return users.Count();
    };
    const struct
    {
        const char* name;
        std::function<void(const SessionPtr&)> ask;
    } oneDocument[] = {
        {"status",
         [&](const SessionPtr& session) { session->GetDocumentService()->GetDocumentStatus(kClosed); }},
        {"clients", [&](const SessionPtr& session) { clients(session); }},
    };
    for (const auto& c : oneDocument) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KelmarTest::RaisedText([&] { c.ask(s.kim); }), ReadRefusal("kim", kClosed));
        EXPECT_EQ(KelmarTest::RaisedTextOr([&] { c.ask(s.bea); }, "<none>"), "<none>");
    }
    EXPECT_EQ(s.bea->GetDocumentService()->GetDocumentStatus(kClosed), KelmarDoc::dsNew);

    const Strings stored{"DOC     00000001|0|0|S-1", "DOC     00000002|0|0|S-2", "DOC     00000003|0|0|S-3"};
    ASSERT_EQ(DeedRows(server), stored);
    const std::string refused = "'DOC     00000001'\t\t[ERROR]: User 'kim' has no permissions to write into "
                                "DOC-document with key 'DOC     00000001'.";
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> kims = s.kim->GetDocumentService();
    EXPECT_EQ(RunBatch(kims->CreateDocumentLockStateProcessor(KelmarDoc::lsNoReadWrite, false)),
              "3/1 " + refused + "\r\n");
    EXPECT_EQ(RunBatch(kims->CreateDocumentStatusProcessor(KelmarDoc::dsReviewed, false, false)),
              "3/1 " + refused + "\r\n");
    EXPECT_EQ(DeedRows(server), (Strings{stored[0], "DOC     00000002|2|2|S-2", "DOC     00000003|2|2|S-3"}));
    EXPECT_EQ(RunBatch(kims->CreateDocumentLockStateProcessor(KelmarDoc::lsFree, false)),
              "3/1 " + refused + "\r\n");
    // bea may only read the closed deed: her batch leaves it too.
    EXPECT_EQ(RunBatch(s.bea->GetDocumentService()->CreateDocumentStatusProcessor(KelmarDoc::dsUpdated, false,
                                                                                  false)),
              "3/1 " + std::string("'DOC     00000001'\t\t[ERROR]: User 'bea' has no permissions to write "
                                   "into DOC-document with key 'DOC     00000001'.\r\n"));
    EXPECT_EQ(DeedRows(server), (Strings{stored[0], "DOC     00000002|0|1|S-2", "DOC     00000003|0|1|S-3"}));

    const Holdwell::AutoPtr<KelmarDoc::UpdateDocumentSpec> spec(
        new KelmarDoc::UpdateDocumentSpec(WStr(u"SELECT * FROM KNS_DEEDS ORDER BY DOCKEY")));
    const Holdwell::AutoPtr<KelmarDoc::UpdateDocumentSpecItem> item(new KelmarDoc::UpdateDocumentSpecItem);
    item->AddTargetFieldData(WStr(u"SIG"), WStr(u"'S-0'"), KelmarDoc::FieldAssociation::pfCurrentBlock);
    spec->Add(item);
    EXPECT_EQ(KelmarTest::RaisedTextOr(
                  [&] {
                      kims->UpdateDocuments(def, Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase>(
                                                     new KelmarDoc::DocumentUpdater(spec)));
                  },
                  "<none>"),
              "<none>");
    EXPECT_EQ(DeedRows(server), (Strings{stored[0], "DOC     00000002|0|1|S-0", "DOC     00000003|0|1|S-0"}));

    // A refresh of the derived columns writes them too: the closed deed's stays as the
    // database has it.
    server.Execute("UPDATE KNS_DEEDS SET SIG = 'X'");
    EXPECT_EQ(KelmarTest::RaisedTextOr([&] { kims->UpdateSqlDests(def, {}); }, "<none>"), "<none>");
    EXPECT_EQ(DeedRows(server),
              (Strings{"DOC     00000001|0|0|X", "DOC     00000002|0|1|S-0", "DOC     00000003|0|1|S-0"}));
}

// ---- parameters left out ----------------------------------------------------------------------

// A request that leaves out a parameter its service needs is answered with a text that
// names the parameter, and the client stays logged on.
inline void ARequestWithoutAParameterItNeedsNamesIt(LoopbackKelmarServer& server)
{
    const Sessions s(server);
    const struct
    {
        const char16_t* uri;
        const char16_t* name;
        Params params;
        const char* missing;
    } cases[] = {
        {kReferences, u"GetReferenceDataSet", {}, "DocKey"},
        {kReferences, u"FindReferenceSourceDocuments", {}, "DocKey"},
        {kReferences, u"StoreReferenceLinks", {{u"DocKey", Text("")}}, "DocKey"},
        {kReferences,
         u"GetReferenceData",
         {{u"ReferenceID", Text("REF")}, {u"ReferenceKey", Text("S-1")}},
         "SegmentID"},
        {kReferences,
         u"FindReferenceSource",
         {{u"SegmentID", Text("DOC")}, {u"ReferenceKey", Text("S-1")}},
         "ReferenceID"},
        {kLookup, u"GetDocumentsDetailedFields", {{u"Columns", Text("TITLE")}}, "DocKeys"},
        {kTemplates, u"DeleteDocTemplate", {}, "TemplateId"},
        {kTemplates, u"RenameDocTemplate", {{u"TemplateId", Text("T-1")}}, "NewName"},
        {kTemplates, u"SaveDocumentAsTemplate", {{u"DocKey", Askwell::QueryValue(kOpen.GetText())}}, "Title"},
        {kTemplates, u"SaveDocumentContentAsTemplate", {{u"Title", Text("T")}}, "Document"},
        {u"Kelmar/ThesService", u"GetAllThesData", {}, "THES_ID"},
        {u"Kelmar/ThesService", u"SetThesLock", {{u"LOCK", Askwell::QueryValue(false)}}, "THES_NAME"},
        {u"Kelmar/SecurityService", u"GetDocumentDACL", {}, "DocKey"},
        {u"Kelmar/SecurityService", u"GetDocumentOwner", {{u"DocKey", Text("  ")}}, "DocKey"},
        {u"Kelmar/SecurityService", u"GetTableDACL", {}, "TableName"},
        {u"Kelmar/SecurityService", u"RebuildDocumentPermissionsForUser", {}, "UserID"},
    };
    for (const auto& c : cases) {
        const std::string name = StoreCases::Narrow(WStr(c.name));
        SCOPED_TRACE(name);
        EXPECT_EQ(Message(Send(Request(s.kim, c.uri, c.name, c.params))),
                  "Request '" + name + "' of '" + StoreCases::Narrow(WStr(c.uri)) +
                      "' needs the parameter '" + c.missing + "'.");
    }
    EXPECT_EQ(Lookup(s.kim, {kOpen}), Strings{"DOC     00000002 Open deed 5"});
}

// ---- the permission lists -------------------------------------------------------------------

inline std::string Entries(const KelmarSecurity::DACLPtrC& dacl)
{
    Strings entries;
    for (KelmarSecurity::ACEIterator it = dacl->GetACEs(); !it.AtEnd(); it.Next())
        entries.push_back(std::to_string(it.c_At()->GetSIDType()) + ":" +
                          StoreCases::Narrow(it.c_At()->GetTrusteeID().Get()) + "=" +
                          std::to_string(it.c_At()->GetAccessType()));
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const std::string& entry : entries)
        text += (text.empty() ? "" : " ") + entry;
    return text;
}

// The closed deed's list through each client's own security service: whole for an
// administrator, only the entries that bear on her for kim and for bea. kim's client
// still decides "no access" on it, without an error, and bea's "read"; recomputing
// another user's permissions is an administrator's.
inline void APermissionListShowsKimOnlyHerEntriesAndHerChecksStillAnswerNoAccess(LoopbackKelmarServer& server)
{
    const Sessions s(server);
    const auto list = [](const SessionPtr& session) {
        return Entries(
            session->GetServices()->GetService<KelmarSecurity::ISecurityService>()->GetDocumentDACL(kClosed));
    };
    // The save gave the deed everyone's Full of the table's default.
    EXPECT_EQ(list(s.admin), "0:U-BEA=1 0:U-KIM=0 2:=3");
    EXPECT_EQ(list(s.kim), "0:U-KIM=0 2:=3");
    EXPECT_EQ(list(s.bea), "0:U-BEA=1 2:=3");

    KelmarSecurity::AccessInfo info;
    bool allowed = true;
    EXPECT_EQ(KelmarTest::RaisedTextOr(
                  [&] {
                      allowed = KelmarSecurity::CanReadDocument(s.kim->GetServices().Get(), kClosed, false,
                                                                KelmarUser::UserID(WStr(u"U-KIM")), &info);
                  },
                  "<none>"),
              "<none>");
    EXPECT_FALSE(allowed);
    EXPECT_EQ(StoreCases::Narrow(info.GetReason()), ReadRefusal("kim", kClosed));
    EXPECT_TRUE(KelmarSecurity::CanReadDocument(s.kim->GetServices().Get(), kOpen, false,
                                                KelmarUser::UserID(WStr(u"U-KIM")), nullptr));
    EXPECT_TRUE(KelmarSecurity::CanReadDocument(s.bea->GetServices().Get(), kClosed, false,
                                                KelmarUser::UserID(WStr(u"U-BEA")), nullptr));

    const RequestPtr other = Request(s.kim, u"Kelmar/SecurityService", u"RebuildDocumentPermissionsForUser",
                                     {{u"UserID", Text("U-BEA")}});
    const Faulter::ExceptionInfoPtr refused = Send(other);
    EXPECT_EQ(Message(refused),
              "Only an administrator may recompute the document permissions of user 'U-BEA'.");
    EXPECT_EQ(KelmarTest::CodeOf(refused), 18);
    EXPECT_EQ(Message(Send(Request(s.kim, u"Kelmar/SecurityService", u"RebuildDocumentPermissionsForUser",
                                   {{u"UserID", Text("U-KIM")}}))),
              "<none>");
}

// A permission list an administrator's client writes holds for every client's next
// request at once: the server forgets the list it held of the document.
inline void AListAnAdministratorWritesHoldsAtOnceForEveryClient(LoopbackKelmarServer& server)
{
    const Sessions s(server);
    const std::string closed = StoreCases::Narrow(kClosed.GetText());
    const auto grant = [&](KelmarDef::AccessType access) {
        const Holdwell::CoPtr<KelmarSecurity::ISecurityService> security =
            s.admin->GetServices()->GetService<KelmarSecurity::ISecurityService>();
        const Holdwell::CoPtr<KelmarSecurity::IDACL> list = security->GetDocumentDACL(kClosed)->Clone();
        list->AddACE(KelmarUser::SIDSpec::UID(KelmarUser::UserID(WStr(u"U-KIM"))), access);
        security->SetDocumentDACL(kClosed, KelmarSecurity::DACLPtrC(list));
        return server.Rows("SELECT ACCESS_TYPE FROM DOCUMENT_PERMISSIONS2 WHERE DOCKEY = '" + closed +
                           "' AND SID_VALUE = 'U-KIM'");
    };
    const Strings row{closed + " Closed deed 5"};
    // kim's refusal made the server read the list.
    EXPECT_EQ(Lookup(s.kim, {kClosed}), Strings{});
    ASSERT_EQ(grant(KelmarDef::Read), Strings{"1"});
    EXPECT_EQ(Lookup(s.kim, {kClosed}), row);
    ASSERT_EQ(grant(KelmarDef::None), Strings{"0"});
    EXPECT_EQ(Lookup(s.kim, {kClosed}), Strings{});
}

// ---- what the others rely on ------------------------------------------------------------------

// kim moves the current key of her own range only; a range of bea's, or bea's bounds
// under kim's name, stay as they were, until the server's own bookkeeping moves it
// after kim's save. She rewrites no links of a deed she may not
// save, and the server's cache switch is an administrator's.
inline void KimChangesNothingThatOthersRelyOnWithoutTheRight(LoopbackKelmarServer& server)
{
    const Sessions s(server);
    const auto setKey = [&](const SessionPtr& session, const char* user, const char* first, const char* key) {
        return Send(Request(session, u"Kelmar/KeyService", u"SetCurrentKeyForKeyRange",
                            {{u"Key", Text(std::string("DOC     000") + key)},
                             {u"UserID", Text(user)},
                             {u"MinKey", Text(std::string("DOC     00000") + first + "00")},
                             {u"MaxKey", Text(std::string("DOC     00000") + first + "99")}}));
    };
    EXPECT_EQ(Message(setKey(s.kim, "U-KIM", "1", "00150")), "<none>");
    const Faulter::ExceptionInfoPtr refused = setKey(s.kim, "U-BEA", "2", "00250");
    EXPECT_EQ(
        Message(refused),
        "Only the owner of key range 'DOC     00000200' - 'DOC     00000299' or an administrator may set "
        "its current key.");
    EXPECT_EQ(KelmarTest::CodeOf(refused), 18);
    EXPECT_EQ(Message(setKey(s.kim, "U-KIM", "2", "00260")), "<none>");
    EXPECT_EQ(
        server.Rows("SELECT USERID, CURRENTKEY FROM KEY_RANGES WHERE BLOCKTYPE = 'DOC' ORDER BY USERID"),
        (Strings{"U-BEA| ", "U-KIM|DOC     00000150"}));
    // The server's own bookkeeping after kim's save of a deed in bea's range moves that
    // range, on kim's behalf: kim did not send that request.
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
    ASSERT_TRUE(s.definitions->FindDocumentDef(u"DOC", def));
    const KelmarDoc::PersistentDocumentPtr deed =
        s.kim->GetDocumentService()->CreateDocument(def, DocKey(u"DOC     00000270"));
    deed->GetRootBlock()->CreateChildField(u"TITLE", WStr(u"Kim's deed"));
    EXPECT_EQ(KelmarTest::RaisedTextOr([&] { deed->Save(Markwell::XMLUTF8); }, "<none>"), "<none>");
    EXPECT_EQ(server.Rows("SELECT CURRENTKEY FROM KEY_RANGES WHERE USERID = 'U-BEA'"),
              Strings{"DOC     00000270"});
    EXPECT_EQ(Message(setKey(s.admin, "U-BEA", "2", "00280")), "<none>");
    EXPECT_EQ(server.Rows("SELECT CURRENTKEY FROM KEY_RANGES WHERE USERID = 'U-BEA'"),
              Strings{"DOC     00000280"});

    const std::string links = "SELECT SOURCE_DOCKEY FROM DOC_REFERENCE_LINKS WHERE TARGET_DOCKEY = '" +
                              StoreCases::Narrow(kClosed.GetText()) + "'";
    ASSERT_EQ(server.Rows(links), Strings{"DOC     00000003"});
    server.Execute(
        "UPDATE DOC_REFERENCE_LINKS SET SOURCE_DOCKEY = 'DOC     00000009' WHERE TARGET_DOCKEY = '" +
        StoreCases::Narrow(kClosed.GetText()) + "'");
    const auto store = [&](const SessionPtr& session, const DocKey& key) {
        return Message(Send(Request(session, kReferences, u"StoreReferenceLinks",
                                    {{u"DocKey", Askwell::QueryValue(key.GetText())}})));
    };
    EXPECT_EQ(store(s.kim, kClosed),
              "User 'kim' has no permissions to write into DOC-document with key 'DOC     00000001'.");
    EXPECT_EQ(server.Rows(links), Strings{"DOC     00000009"});
    EXPECT_EQ(store(s.kim, kOpen), "<none>");
    EXPECT_EQ(store(s.admin, kClosed), "<none>");
    EXPECT_EQ(server.Rows(links), Strings{"DOC     00000003"});

    const auto caching = [&](const SessionPtr& session) {
        return Send(
            Request(session, kReferences, u"SetCachingEnabled", {{u"Value", Askwell::QueryValue(true)}}));
    };
    const Faulter::ExceptionInfoPtr turned = caching(s.kim);
    EXPECT_EQ(Message(turned),
              "Request 'SetCachingEnabled' of 'Kelmar/DocumentReferenceService' needs an administrator.");
    EXPECT_EQ(KelmarTest::CodeOf(turned), 18);
    EXPECT_EQ(Message(caching(s.admin)), "<none>");
}

// A thesaurus is changed, removed and locked by an administrator and by whoever the
// thesaurus table's permission list lets write (bea), not by kim; reading stays open.
inline void OnlyTheThesaurusTablesWritersAndAdministratorsChangeAThesaurus(LoopbackKelmarServer& server)
{
    const Sessions s(server);
    const auto save = [&](const SessionPtr& session, const char* id, const char* name) {
        return Send(Request(session, u"Kelmar/ThesService", u"SaveThesaurus",
                            {{u"ID", Text(id)},
                             {u"Name", Text(name)},
                             {u"SaveDate", Askwell::QueryValue(Chronel::DateTime::Now())},
                             {u"IsNew", Askwell::QueryValue(true)},
                             {u"IsDirty", Askwell::QueryValue(true)}}));
    };
    const auto remove = [&](const SessionPtr& session, const char* name) {
        return Send(
            Request(session, u"Kelmar/ThesService", u"RemoveThesaurusByName", {{u"Name", Text(name)}}));
    };
    const auto lock = [&](const SessionPtr& session, const char* name, bool on) {
        return Send(Request(session, u"Kelmar/ThesService", u"SetThesLock",
                            {{u"THES_NAME", Text(name)}, {u"LOCK", Askwell::QueryValue(on)}}));
    };
    ASSERT_EQ(Message(save(s.admin, "T-1", "Places")), "<none>");
    const std::string refusal =
        "User 'kim' may not change thesaurus 'Places': that needs an administrator or "
        "the write right on table KELMAR_THES.";
    for (const Faulter::ExceptionInfoPtr& refused :
         {remove(s.kim, "Places"), save(s.kim, "T-2", "Places"), lock(s.kim, "Places", true)}) {
        EXPECT_EQ(Message(refused), refusal);
        EXPECT_EQ(KelmarTest::CodeOf(refused), 18);
    }
    EXPECT_EQ(server.Rows("SELECT ID, NAME FROM KELMAR_THES ORDER BY ID"), Strings{"T-1|Places"});
    const RequestPtr names =
        Request(s.kim, u"Kelmar/ThesService", u"ThesaurusWithNameExists", {{u"NAME", Text("Places")}});
    EXPECT_EQ(Message(Send(names)), "<none>");
    EXPECT_TRUE(ZEPT::GetBoolProperty(names->GetResults(), u"Result", false));

    EXPECT_EQ(Message(save(s.bea, "T-3", "Streets")), "<none>");
    EXPECT_EQ(Message(lock(s.bea, "Streets", true)), "<none>");
    EXPECT_EQ(Message(lock(s.bea, "Streets", false)), "<none>");
    EXPECT_EQ(Message(remove(s.bea, "Places")), "<none>");
    EXPECT_EQ(Message(remove(s.admin, "Streets")), "<none>");
    EXPECT_EQ(server.Rows("SELECT ID, NAME FROM KELMAR_THES ORDER BY ID"), Strings{});
}

// ---- templates --------------------------------------------------------------------------------

// The titles of the templates the session is shown, each with its USERID.
inline Strings Templates(const SessionPtr& session)
{
    const RequestPtr request =
        Request(session, kTemplates, u"SelectTemplates",
                {{u"SelectColumns", Text("DOCTITLE, USERID")}, {u"OrderBy", Text("DOCTITLE")}});
    EXPECT_EQ(Message(Send(request)), "<none>");
    Strings titles;
    for (const auto rows = Askwell::ValueInterface<Askwell::IDataset>(request->GetResult(u"Result"));
         rows && !rows->AtEnd(); rows->Next()) {
        const Holdwell::CoPtrC<ZEPT::IProperties> row = rows->Peek();
        std::string title, user;
        for (ZEPT::Iterator_Pair_Prop it = row->PropertiesBegin(); !it.AtEnd(); it.Next()) {
            WStr value;
            ZEPT::ConvertOrEmpty(value, it.c_At().second);
            (WStr(it.c_At().first).UpperCase() == WStr(u"DOCTITLE") ? title : user) =
                StoreCases::Narrow(value);
        }
        titles.push_back(title + "|" + user);
    }
    return titles;
}

inline Faulter::ExceptionInfoPtr SaveTemplate(const SessionPtr& session, const char* title,
                                              bool privateTemplate, bool overwrite = false)
{
    return Send(Request(session, kTemplates, u"SaveDocumentAsTemplate",
                        {{u"DocKey", Askwell::QueryValue(kOpen.GetText())},
                         {u"Title", Text(title)},
                         {u"PrivateTemplate", Askwell::QueryValue(privateTemplate)},
                         {u"OverwriteTemplate", Askwell::QueryValue(overwrite)}}));
}

// A private template is its owner's alone: kim neither sees bea's (her rename of it
// finds none) nor deletes it. A
// common one everybody sees and may add, but kim deletes, renames or overwrites none:
// that is an administrator's, or given by the write right that the entries stored
// for TEMPLATES give (bea's, once an administrator stored it).
inline void KimChangesNoCommonTemplateAndSeesNobodysPrivateOne(LoopbackKelmarServer& server)
{
    const Sessions s(server);
    ASSERT_EQ(Message(SaveTemplate(s.admin, "Common", false)), "<none>");
    ASSERT_EQ(Message(SaveTemplate(s.bea, "Bea private", true)), "<none>");
    const auto id = [&](const char* title) {
        const Strings ids =
            server.Rows(std::string("SELECT ID FROM TEMPLATES WHERE DOCTITLE = '") + title + "'");
        return ids.empty() ? std::string() : ids[0];
    };
    const std::string common = id("Common"), beas = id("Bea private");

    EXPECT_EQ(Templates(s.kim), Strings{"Common| "});
    EXPECT_EQ(Templates(s.bea), (Strings{"Bea private|U-BEA", "Common| "}));
    EXPECT_EQ(Templates(s.admin), (Strings{"Bea private|U-BEA", "Common| "}));
    const RequestPtr count = Request(s.kim, kTemplates, u"GetDocTemplatesCount");
    EXPECT_EQ(Message(Send(count)), "<none>");
    EXPECT_EQ(ZEPT::GetIntProperty(count->GetResults(), u"Count", -1), 1);

    const auto rename = [&](const SessionPtr& session, const std::string& templateID, const char* name) {
        return Send(Request(session, kTemplates, u"RenameDocTemplate",
                            {{u"TemplateId", Text(templateID)}, {u"NewName", Text(name)}}));
    };
    const auto remove = [&](const SessionPtr& session, const std::string& templateID) {
        return Send(Request(session, kTemplates, u"DeleteDocTemplate", {{u"TemplateId", Text(templateID)}}));
    };
    const std::string refusal = "User 'kim' may not change common template \"" + common +
                                "\": that needs an administrator or the write right on table TEMPLATES.";
    for (const auto& [refused, text] : std::vector<std::pair<Faulter::ExceptionInfoPtr, std::string>>{
             {remove(s.kim, common), refusal},
             {rename(s.kim, common, "Kim private"), refusal},
             {SaveTemplate(s.kim, "Common", false, true),
              "User 'kim' may not change common template \"Common\": that needs an administrator or the "
              "write "
              "right on table TEMPLATES."},
             {remove(s.kim, beas), "Template \"" + beas + "\" belongs to another user."}}) {
        EXPECT_EQ(Message(refused), text);
        EXPECT_EQ(KelmarTest::CodeOf(refused), 18);
    }
    // A template kim may not see renames nothing, as an unknown one.
    EXPECT_EQ(Message(rename(s.kim, beas, "Kim private")), "<none>");
    EXPECT_EQ(server.Rows("SELECT DOCTITLE, USERID FROM TEMPLATES ORDER BY DOCTITLE"),
              (Strings{"Bea private|U-BEA", "Common| "}));
    EXPECT_EQ(Message(SaveTemplate(s.kim, "Kim common", false)), "<none>");
    EXPECT_EQ(Message(SaveTemplate(s.kim, "Kim private", true)), "<none>");
    EXPECT_EQ(Templates(s.kim), (Strings{"Common| ", "Kim common| ", "Kim private|U-KIM"}));

    EXPECT_EQ(Message(rename(s.bea, common, "Shared")),
              "User 'bea'" + refusal.substr(std::string("User 'kim'").size()));
    Permit(server, "TABLE_PERMISSIONS2", "TEMPLATES", "U-BEA", KelmarDef::Write);
    EXPECT_EQ(Message(rename(s.bea, common, "Shared")), "<none>");
    EXPECT_EQ(Message(rename(s.admin, beas, "Bea own")), "<none>");
    EXPECT_EQ(Message(remove(s.admin, id("Kim common"))), "<none>");
    EXPECT_EQ(server.Rows("SELECT DOCTITLE, USERID FROM TEMPLATES ORDER BY DOCTITLE"),
              (Strings{"Bea own|U-BEA", "Kim private|U-KIM", "Shared| "}));
}

// The user service's edit lock is an administrator's, and it goes with its session:
// root's second session waits for the first to log off.
inline void TheUserEditLockIsAnAdministratorsAndGoesWithItsSession(LoopbackKelmarServer& server)
{
    const Sessions s(server);
    // root again, in a session of its own.
    const SessionPtr admin = StoreCases::LogOn(server, "root", "secret", s.definitions);
    const auto edit = [&](const SessionPtr& session, const char16_t* name) {
        return Send(Request(session, u"Kelmar/UserService", name));
    };
    const Faulter::ExceptionInfoPtr refused = edit(s.kim, u"LockEdit");
    EXPECT_EQ(Message(refused), "Request 'LockEdit' of Kelmar/UserService needs an administrator.");
    EXPECT_EQ(KelmarTest::CodeOf(refused), 18);
    EXPECT_EQ(Message(edit(s.admin, u"LockEdit")), "<none>");
    EXPECT_EQ(Message(edit(admin, u"LockEdit")),
              "User service could not be locked, because it is already locked by user 'U-ROOT'");
    s.admin->Logoff();
    EXPECT_EQ(Message(edit(admin, u"LockEdit")), "<none>");
    EXPECT_EQ(Message(edit(admin, u"UnLockEdit")), "<none>");
}

} // namespace KelmarNetCliTest::RightsCases
