#include "documents/kelmarnetsrv_clientchecks.h"
#include "requests/kelmarnetsrv_resources.h"

#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardoc_documentservice.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_SqlDest.h>
#include <KelmarIdx_Hits.h>
#include <KelmarNetBase_Errors.h>
#include <KelmarSecurity_Functions.h>
#include <Lexmoor_SqlScanner.h>
#include <Tablora_ConnectionPool.h>
#include <Tablora_ReadOnlyQuery.h>
#include <Textura_Compare.h>

#include <string>
#include <unordered_map>

namespace KelmarNetSrv {

namespace {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;

constexpr const char* kFile = "source\\kelmarnetsrv_clientchecks";

// The code of a request that exceeds what the server accepts.
constexpr int kCodeBoundExceeded = 3;

String Quoted(const LightString& text)
{
    return String(text).SQuote();
}

bool SameTable(const LightString& a, const LightString& b)
{
    return !a.IsEmpty() && Textura::StrCompareIC(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

// Whether the set names the table for a document definition, a segment's destination
// or a field's destination.
bool NamesTable(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& set, const LightString& table)
{
    if (set.IsNull())
        return false;
    for (auto defs = set->GetDocumentDefsIterator(); !defs.AtEnd(); defs.Next()) {
        const Holdwell::CoPtr<KelmarDef::IDocumentDef> def = defs.c_At();
        if (def && SameTable(def->GetSqlDest(), table))
            return true;
    }
    for (auto segments = set->GetSegmentsIterator(); !segments.AtEnd(); segments.Next()) {
        const Holdwell::CoPtr<KelmarDef::ISegment> segment = segments.c_At();
        if (!segment)
            continue;
        for (auto tables = segment->GetSqlDestTablesIterator(); !tables.AtEnd(); tables.Next()) {
            const Holdwell::AutoPtr<KelmarDef::SqlDestTable> dest = tables.c_At();
            if (dest && SameTable(dest->GetTableName(), table))
                return true;
        }
        for (auto fields = segment->GetFieldDefsIterator(); !fields.AtEnd(); fields.Next()) {
            const Holdwell::AutoPtr<KelmarDef::FieldDef> field = fields.c_At();
            if (!field)
                continue;
            for (auto dests = field->GetSqlDestsIterator(); !dests.AtEnd(); dests.Next()) {
                const Holdwell::AutoPtr<KelmarDef::SqlDest> dest = dests.c_At();
                if (dest && SameTable(dest->GetTableName(), table))
                    return true;
            }
        }
    }
    return false;
}

} // namespace

KelmarDoc::AccessRight CheckClientAccessRight(const NetClientTokenPtrC& clientToken,
                                              KelmarDoc::AccessRight right, const LightString& requestType)
{
    if (!clientToken.IsNull() && clientToken->IsAdmin())
        return right;
    if (right == KelmarDoc::arAny)
        return KelmarDoc::arRead;
    if (right == KelmarDoc::arNone)
        Faulter::ThrowExceptionWithCode(
            KelmarNet::ERROR_CODE_ACCESS_DENIED,
            Private::LoadStringW(Private::IDS_CLIENT_ACCESS_RIGHT_NONE, "IDS_CLIENT_ACCESS_RIGHT_NONE")
                .c_str(),
            Quoted(requestType));
    return right;
}

void CheckClientSqlStatement(Server& server, const String& statement, const LightString& requestType)
{
    if (!server.GetSqlRequestsEnabled())
        Faulter::ThrowExceptionWithCode(
            KelmarNet::ERROR_CODE_ACCESS_DENIED,
            Private::LoadStringW(Private::IDS_CLIENT_SQL_NOT_ENABLED, "IDS_CLIENT_SQL_NOT_ENABLED").c_str(),
            Quoted(requestType));
    const Holdwell::CoPtr<Tablora::IConnectionProvider> provider =
        server.GetSession()->GetService<Tablora::IConnectionProvider>();
    const Tablora::ReserveConnectionForThread reservation(provider);
    const Holdwell::CoPtr<Tablora::IConnection> connection = provider->GetConnection();
    // The text checked is the one the database gets, after the rewriting of names.
    if (Lexmoor::CheckSingleSelect(connection->PrepareCommandText(statement),
                                   Tablora::SqlDialectOf(connection->GetDriverType())) !=
        Lexmoor::SelectRefusal::None)
        Faulter::ThrowExceptionWithCode(
            kCodeBoundExceeded,
            Private::LoadStringW(Private::IDS_CLIENT_SQL_REFUSED, "IDS_CLIENT_SQL_REFUSED").c_str(),
            Quoted(requestType));
}

void CheckClientSqlCondition(Server& server, const String& condition, const LightString& requestType)
{
    if (condition.IsEmpty())
        return;
    String statement(u"SELECT 1 FROM T WHERE (");
    statement += condition;
    statement += u")";
    CheckClientSqlStatement(server, statement, requestType);
}

void CheckClientTableName(const Server& server, const String& table, const LightString& requestType)
{
    if (NamesTable(server.GetDefinitionSet(), table) || NamesTable(server.GetPropertyDefinitionSet(), table))
        return;
    Faulter::ThrowExceptionWithCode(
        KelmarNet::ERROR_CODE_ACCESS_DENIED,
        Private::LoadStringW(Private::IDS_CLIENT_TABLE_REFUSED, "IDS_CLIENT_TABLE_REFUSED").c_str(),
        Quoted(table), Quoted(requestType));
}

void CheckClientDocumentRight(ServerSession& session,
                              const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
                              const KelmarDef::DocKey& key, const KelmarUser::UserID& user, bool write)
{
    const bool isNew = !session.GetDocumentService()->DocumentExists(documentDef, key, false);
    const Holdwell::CoPtr<vosk::IServiceEnvironment> environment = session.GetServices();
    KelmarSecurity::AccessInfo access;
    const bool allowed = write
                             ? KelmarSecurity::CanSaveDocument(environment.Get(), key, isNew, user, &access)
                             : KelmarSecurity::CanReadDocument(environment.Get(), key, isNew, user, &access);
    if (!allowed)
        Faulter::ThrowException_(access.GetReason().c_str(), access.GetReason().Length());
}

namespace {

class ReadableHits : public Holdwell::UnknownImplBase, public vosk::_IMatch
{
public:
    ReadableHits(vosk::IServiceEnvironment* services, KelmarUser::UserID user)
        : m_pServices(services), m_User(std::move(user))
    {}

    // The one IUnknown of both bases.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    bool Match(Holdwell::CoPtrC<IUnknown> item) const override
    {
        const String key = KeyOf_(item);
        const std::u16string text(key.c_str(), static_cast<std::size_t>(key.Length()));
        const auto known = m_Readable.find(text);
        if (known != m_Readable.end())
            return known->second;
        KelmarSecurity::AccessInfo access;
        const bool readable =
            KelmarSecurity::CanReadDocument(m_pServices, KelmarDef::DocKey(key), false, m_User, &access);
        m_Readable.emplace(text, readable);
        return readable;
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::_IMatch>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    static String KeyOf_(const Holdwell::CoPtrC<IUnknown>& item)
    {
        Holdwell::CoPtr<KelmarIdx::ITermHit> term;
        if (Holdwell::TryQueryInterface(term, item) >= 0 && term)
            return term->GetDocKey();
        Holdwell::CoPtr<KelmarIdx::IDocumentHit> document;
        if (Holdwell::TryQueryInterface(document, item) >= 0 && document)
            return document->GetDocKey();
        Faulter::ThrowAssertException("ITermHit or IDocumentHit", kFile, __LINE__);
    }

    vosk::IServiceEnvironment* m_pServices;
    KelmarUser::UserID m_User;
    mutable std::unordered_map<std::u16string, bool> m_Readable;
};

} // namespace

Holdwell::CoPtrC<vosk::_IMatch> ReadableHitsMatch(const NetClientToken& client)
{
    if (client.IsAdmin())
        return Holdwell::CoPtrC<vosk::_IMatch>();
    return Holdwell::CoPtrC<vosk::_IMatch>(
        new Holdwell::UnknownImplT<ReadableHits>(client.GetServices(), client.GetUserID()));
}

} // namespace KelmarNetSrv
