// "Kelmar/KeyService": the key range of a document key, the current key of a range
// and the owners of the documents in a user's ranges, through the session's local
// key service.
#include <kelmardb_requesthandlers.h>

#include "requests/kelmardb_clientrights.h"
#include "requests/kelmardb_requesthandler.h"
#include "session/kelmardb_resources.h"

#include <kelmardoc_keyrange.h>
#include <kelmardoc_keyservice.h>
#include <kelmardoc_session.h>

#include <Askwell_QueryInterfaces.h>
#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarUser_Functions.h>
#include <KelmarUser_Interfaces.h>
#include <Lexmoor_SqlName.h>
#include <Tablora_Command.h>

namespace KelmarDB {

namespace {

using String = Textura::StringT<char16_t>;

constexpr char kFile[] = "source\\kelmardb_drh_keyservice";

// The caller passes __LINE__, so the assertion names the place of the failed check and not this
// helper.
void Check(bool ok, const char* text, int line)
{
    if (!ok)
        Faulter::ThrowAssertException(text, kFile, line);
}

String TextParam(const RequestPtrC& request, const char16_t* name)
{
    String value;
    ZEPT::Convert(value, request->GetParam(name));
    return value;
}

// Answers the key requests. The constructor ties each request name to a private method; the
// working ones read their parameters as text, check them and go on to the local key service or to
// an UPDATE on the request's connection. Moving a current key is guarded by CheckRangeOwner_, the
// two owner updates by CheckAdministrator_, and these guards run before anything is changed.
class DynamicRequestHandler : public DynamicRequestHandlerBase
{
public:
    explicit DynamicRequestHandler(vosk::IServiceEnvironment* environment)
        : DynamicRequestHandlerBase(environment)
    {
        RegisterRequest(u"FindKeyRangeByDocKey",
                        Callback<&DynamicRequestHandler::FindKeyRangeByDocKey_>(this));
        RegisterRequest(u"SetCurrentKeyForKeyRange",
                        Callback<&DynamicRequestHandler::SetCurrentKeyForKeyRange_>(this));
        // The name is registered although its method is empty, so the request is known here and
        // its results stay untouched.
        RegisterRequest(u"SetIgnoreKeySuffixes",
                        Callback<&DynamicRequestHandler::SetIgnoreKeySuffixes_>(this));
        RegisterRequest(u"UpdateAllDocumentsOwnerFromKeyRange",
                        Callback<&DynamicRequestHandler::UpdateAllDocumentsOwnerFromKeyRange_>(this));
        RegisterRequest(u"UpdateDocumentsOwnerFromKeyRange",
                        Callback<&DynamicRequestHandler::UpdateDocumentsOwnerFromKeyRange_>(this));
    }

private:
    Holdwell::CoPtr<KelmarDoc::ILocalKeyService> KeyService_() const
    {
        return GetEnvironment()->GetService<KelmarDoc::ILocalKeyService>();
    }

    void FindKeyRangeByDocKey_(Results& results, Request request, Context)
    {
        const KelmarDef::DocKey key(TextParam(request, u"Key"));
        Check(!key.IsEmpty(), "!key.IsEmpty()", __LINE__);
        // Suffixes are ignored unless the request says otherwise; the parameter is optional.
        bool ignore = true;
        if (request->ContainsParam(u"IgnoreSuffix"))
            ZEPT::Convert(ignore, request->GetParam(u"IgnoreSuffix"));
        KelmarDoc::UserKeyRange range;
        // Without a matching range the results stay untouched: the client gets no Result property
        // at all, not one that is false.
        if (!KeyService_()->FindKeyRangeByDocKey(key, range, ignore))
            return;
        ZEPT::IEditProperties& out = GetFillingResults(results);
        out.SetProperty(u"Result", ZEPT::VariantValue(true));
        out.SetProperty(u"UserID", ZEPT::VariantValue(range.GetUserID().Get()));
        out.SetProperty(u"MinKey", ZEPT::VariantValue(range.GetMinKey().GetText()));
        out.SetProperty(u"MaxKey", ZEPT::VariantValue(range.GetMaxKey().GetText()));
        out.SetProperty(u"CurrentKey", ZEPT::VariantValue(range.GetCurrentKey().GetText()));
        out.SetProperty(u"IsActive", ZEPT::VariantValue(range.IsActive()));
    }

    // The store moves CURRENTKEY forward only, but each move uses keys up: a client
    // moves those of its own ranges (or of the user it represents) only. The server's
    // own bookkeeping after a save moves any range.
    void SetCurrentKeyForKeyRange_(Results&, Request request, Context)
    {
        const KelmarDef::DocKey key(TextParam(request, u"Key"));
        Check(!key.IsEmpty(), "!key.IsEmpty()", __LINE__);
        const KelmarDoc::BlockKey minKey(TextParam(request, u"MinKey")),
            maxKey(TextParam(request, u"MaxKey"));
        // A range is made of ordered bounds only: a reversed or missing bound is the
        // store's own refusal of an invalid range.
        Check(!minKey.IsEmpty() && !maxKey.IsEmpty() && minKey <= maxKey,
              "!keyRange.IsEmpty() && keyRange.IsValidRange()", __LINE__);
        const KelmarDoc::UserKeyRange range(KelmarUser::UserID(TextParam(request, u"UserID")), minKey,
                                            maxKey);
        // The check has to come before the service call, because a move cannot be taken back:
        // CURRENTKEY only goes forward.
        CheckRangeOwner_(range);
        KeyService_()->SetCurrentKeyForKeyRange(range, key);
    }

    // The flag of the SQL store comes from the connection definition at logon.
    void SetIgnoreKeySuffixes_(Results&, Request, Context) {}

    void UpdateAllDocumentsOwnerFromKeyRange_(Results&, Request request, Context context)
    {
        CheckAdministrator_();
        const String userID = TextParam(request, u"UserId");
        Check(!userID.IsEmpty(), "!userID.IsEmpty()", __LINE__);
        const Holdwell::CoPtr<Tablora::IConnection> connection = GetRequestConnection(context);
        const auto definitions = GetEnvironment()->GetService<KelmarDoc::ISession>()->GetDefinitionSet();
        // The definitions are updated one after the other on the same connection. An exception in
        // one of them ends the loop when the updates of earlier ones have already run; no
        // transaction is opened here.
        for (auto it = definitions->GetDocumentDefsIterator(); !it.AtEnd(); it.Next()) {
            const Holdwell::CoPtr<KelmarDef::IDocumentDef> pDocDef = it.c_At();
            Check(!pDocDef.IsNull(), "!pDocDef.IsEmpty()", __LINE__);
            UpdateDocumentsOwner_(connection, userID, pDocDef->GetID());
        }
    }

    void UpdateDocumentsOwnerFromKeyRange_(Results&, Request request, Context context)
    {
        CheckAdministrator_();
        const String userID = TextParam(request, u"UserId");
        const String docDefID = TextParam(request, u"DocumentDefID");
        Check(!userID.IsEmpty(), "!userID.IsEmpty()", __LINE__);
        Check(!docDefID.IsEmpty(), "!docDefID.IsEmpty()", __LINE__);
        UpdateDocumentsOwner_(GetRequestConnection(context), userID, docDefID);
    }

    // Lets a restricted client pass only for a range that is its own or belongs to the user it
    // represents. A client 'a' that represents 'b' passes for ranges of 'a' and 'b', and is
    // refused for those of 'c' and for common ranges.
    void CheckRangeOwner_(const KelmarDoc::UserKeyRange& range) const
    {
        const ClientRights rights(GetEnvironment());
        if (rights.IsUnrestricted())
            return;
        const KelmarUser::UserID& owner = range.GetUserID();
        const KelmarUser::UserID represented = KelmarUser::GetRepresentedUser(
            KelmarUser::UserServicePtrC(GetEnvironment()->GetService<KelmarUser::IUserService>()),
            rights.GetUserID());
        // A common range (no user) is nobody's.
        if (!owner.Get().IsEmpty() && (KelmarUser::CompareIDs(owner, rights.GetUserID()) == 0 ||
                                       KelmarUser::CompareIDs(owner, represented) == 0))
            return;
        String text;
        text.Format(
            Private::LoadStringW(Private::IDS_KEY_RANGE_OF_ANOTHER_USER, "IDS_KEY_RANGE_OF_ANOTHER_USER")
                .c_str(),
            range.GetMinKey().GetText().SQuote(), range.GetMaxKey().GetText().SQuote());
        ClientRights::Refuse(text);
    }

    // Any client of the document server could otherwise make any user the owner of
    // every document in that user's ranges.
    void CheckAdministrator_() const
    {
        // This asks the agent directly and not through ClientRights, so work that is not a
        // client's request gets no exemption here. The refusal is also raised without code 18.
        if (!GetEnvironment()->GetService<KelmarUser::IClientAgent>()->IsClientAdmin())
            Faulter::ThrowException(
                Private::LoadStringW(Private::IDS_OWNER_UPDATE_NEEDS_ADMIN, "IDS_OWNER_UPDATE_NEEDS_ADMIN")
                    .c_str());
    }

    // Makes the user the owner of the documents of one type whose keys lie in the user's ranges.
    // The path leads from the definition to its table and to the segment of its root block, from
    // that segment to the user's ranges, and from each range to one UPDATE.
    void UpdateDocumentsOwner_(const Holdwell::CoPtr<Tablora::IConnection>& connection, const String& userID,
                               const String& docDefID)
    {
        Check(!userID.IsEmpty(), "!userID.IsEmpty()", __LINE__);
        Check(!docDefID.IsEmpty(), "!docDefID.IsEmpty()", __LINE__);
        const auto definitions = GetEnvironment()->GetService<KelmarDoc::ISession>()->GetDefinitionSet();
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> pDocDef;
        // The return value is not needed: the null check that follows decides whether the
        // definition was found.
        definitions->FindDocumentDef(docDefID, pDocDef);
        Check(!pDocDef.IsNull(), "!pDocDef.IsEmpty()", __LINE__);
        // A refused table name stops the update before anything else is asked.
        const String table = pDocDef->GetSqlDest();
        Lexmoor::CheckSqlName(table, pDocDef->GetID());
        const auto root = pDocDef->GetRootBlockDef();
        // This stays null both when there is no root block and when that block has no segment, so
        // one check covers the two cases.
        Holdwell::CoPtrC<KelmarDef::ISegment> pSegment;
        if (root)
            pSegment = root->GetSegment();
        Check(!pSegment.IsNull(), "!pSegment.IsEmpty()", __LINE__);
        KelmarDoc::UserKeyRangePtrArray ranges;
        // A user without ranges for this segment is no error; no statement runs then.
        if (!KeyService_()->FindUserKeyRanges(KelmarUser::UserID(userID), pSegment->GetID(), ranges, false))
            return;
        for (int i = 0; i < ranges.Count(); ++i) {
            const KelmarDoc::UserKeyRangePtr pUserKeyRange = ranges[i];
            Check(!pUserKeyRange.IsNull(), "!pUserKeyRange.IsEmpty()", __LINE__);
            // The filter is built from both bounds, and a span between keys of different types
            // would have no meaning.
            Check(pUserKeyRange->GetMinKey().GetType() == pUserKeyRange->GetMaxKey().GetType(),
                  "pUserKeyRange->GetMinKey().GetType() == pUserKeyRange->GetMaxKey().GetType()", __LINE__);
            const Holdwell::CoPtrC<Askwell::IFilter> pFilter =
                static_cast<const KelmarDoc::KeyRange&>(*pUserKeyRange).CreateRangeFilter(false);
            Check(!pFilter.IsNull(), "!pFilter.IsEmpty()", __LINE__);
            const Holdwell::CoPtr<Tablora::ICommand> command = Tablora::CreateCommand(connection);
            // The table name is joined into the text because a marker can stand only for a value;
            // this is why the name was checked above.
            command->SetTemplateCommandText(u"UPDATE {" + table + u"} SET OWNERID=? WHERE " +
                                            pFilter->GetSQL());
            Tablora::IParameters* params = command->GetParams_();
            // OWNERID has to be the first parameter, as its marker stands before those of the
            // filter. If the filter has two markers, the order is user ID, first filter value,
            // second filter value. Emptying the list keeps a leftover parameter from shifting
            // them.
            params->Empty();
            params->CreateParam_(u"OWNERID", Tablora::IParameters::Value(userID));
            Askwell::QueryParamArray filterParams;
            pFilter->AppendParamsTo(filterParams);
            for (int p = 0; p < filterParams.Count(); ++p)
                params->CreateParam_(filterParams[p]->GetName(), filterParams[p]->GetValue());
            // Each range runs as a statement of its own, so a failure leaves the ranges before it
            // updated unless a transaction encloses them all.
            command->Execute();
        }
    }
};

} // namespace

Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_KeyService(vosk::IServiceEnvironment* environment)
{
    return CreateRequestHandlerT<DynamicRequestHandler>(environment);
}

} // namespace KelmarDB
