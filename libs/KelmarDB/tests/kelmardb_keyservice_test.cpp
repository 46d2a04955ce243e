// The "Kelmar/KeyService" handler on an SQLite file, against a small local key
// service that forwards to the key-range processor as the SQL store's service will.
#include "kelmardb_keyranges_testing.h"

#include <kelmardb_requesthandlers.h>

#include <Tablora_DynamicRequests.h>

#include <Askwell_RequestInterfaces.h>

#include <kelmar/testing/InertDefinitions.h>
#include <kelmar/testing/ResourceLanguage.h>

namespace KelmarDBTest {
namespace {

using KelmarTest::RaisedText;
using RequestPtr = Holdwell::CoPtr<Askwell::IDynamicRequest>;

// The local key service of the tests: the range look-ups by SQL, the rest through
// the processor; what the handler does not use raises.
class LocalKeyService : public Holdwell::UnknownImplBase, public KelmarDoc::ILocalKeyService
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit LocalKeyService(vosk::IServiceEnvironment* environment) : processor(environment) {}

    KelmarDoc::KeyRangePtr AllocateKeyRange(const UserKeyRange& range, bool activate,
                                            Faulter::ExceptionInfoPtr& error) override
    {
        return processor.AllocateKeyRange(range, activate, error);
    }
    bool CanAllocateKeyRange(const SegmentPtrC& segment, const String& suffix) override
    {
        return processor.CanAllocateKeyRange(segment, suffix);
    }
    void ScanUsedKeys(const SegmentPtrC& segment, const KelmarDoc::ScanProgressEvent& progress) override
    {
        processor.ScanUsedKeys(segment, progress);
    }
    void DeleteKeyRange(const UserKeyRange& range) override { processor.DeleteReservedKeyRange(range); }
    void DeleteUserKeyRanges(const KelmarUser::UserID& userID) override
    {
        processor.DeleteAllReservedKeyRanges(userID);
    }
    void ReleaseKeyGenerators() override {}
    bool FindKeyRangeByDocKey(const KelmarDef::DocKey& key, UserKeyRange& range, bool ignoreSuffix) override
    {
        const auto command = Connection()->CreateCommand();
        command->SetTemplateCommandText(
            String(u"SELECT * FROM {KEY_RANGES} WHERE BLOCKTYPE=? AND MINKEY<=? AND MAXKEY>=?") +
            (ignoreSuffix ? u" ORDER BY SUFFIX" : u" AND SUFFIX=?"));
        Tablora::IParameters* params = command->GetParams_();
        params->CreateParam_(u"BLOCKTYPE", Value(key.GetType()));
        params->CreateParam_(u"MINKEY", Value(key.GetText()));
        params->CreateParam_(u"MAXKEY", Value(key.GetText()));
        if (!ignoreSuffix)
            params->CreateParam_(u"SUFFIX",
                                 Value(key.GetSuffix().IsEmpty() ? String(u" ") : key.GetSuffix()));
        const auto rows = command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
        if (rows.IsNull() || rows->GetEOF())
            return false;
        range = Read(rows);
        return true;
    }
    bool FindUserKeyRanges(const KelmarUser::UserID&, KelmarDoc::UserKeyRangePtrArray&, bool) override
    {
        Faulter::ThrowException(u"not used");
    }
    bool FindUserKeyRanges(const KelmarUser::UserID& userID, const String& blockType,
                           KelmarDoc::UserKeyRangePtrArray& ranges, bool) override
    {
        ranges.Empty();
        const auto command = Connection()->CreateCommand();
        command->SetTemplateCommandText(u"SELECT * FROM {KEY_RANGES} WHERE USERID=? AND BLOCKTYPE=?");
        command->GetParams_()->CreateParam_(u"USERID", Value(userID.Get()));
        command->GetParams_()->CreateParam_(u"BLOCKTYPE", Value(blockType));
        const auto rows = command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
        for (; !rows.IsNull() && !rows->GetEOF(); rows->MoveNext())
            ranges.Add(KelmarDoc::UserKeyRangePtr(new UserKeyRange(Read(rows))));
        return !ranges.IsEmpty();
    }
    bool GetIgnoreKeySuffixes() const override { return processor.GetIgnoreKeySuffixes(); }
    KelmarDoc::KeyRangePtr GetKeyRange(const String&, const KelmarUser::UserID&, const String&, int) override
    {
        Faulter::ThrowException(u"not used");
    }
    bool IsKeyRangeUsed(const KelmarDoc::KeyRange&) override { Faulter::ThrowException(u"not used"); }
    bool FindUsedKeyRange(const KelmarDoc::KeyRange&, KelmarDoc::KeyRange&) override
    {
        Faulter::ThrowException(u"not used");
    }
    bool ProposeNewKeyRange(const KelmarUser::UserID& userID, const SegmentPtrC& segment, int count,
                            const String& suffix, KelmarDoc::UserKeyRangePtr& range) override
    {
        return processor.GetNextKeyRange(userID, segment, count, suffix, range);
    }
    void ActivateKeyRange(const UserKeyRange& range) override { processor.MakeKeyRangeActive(range); }
    void ReturnKeyRange(const String&, const String&, const KelmarUser::UserID&,
                        const KelmarDoc::KeyRange&) override
    {
        Faulter::ThrowException(u"not used");
    }
    void SetCurrentKeyForKeyRange(const UserKeyRange& range, const KelmarDef::DocKey& key) override
    {
        processor.SetCurrentKeyForKeyRange(range, key);
    }
    void SetUserKeyRanges(const KelmarUser::UserID&, const KelmarDoc::UserKeyRangePtrArray&) override
    {
        Faulter::ThrowException(u"not used");
    }
    bool IsScannedForUsedKeys(const SegmentPtrC& segment) override
    {
        return processor.UsedKeysCollectedFromDatabase(segment);
    }

    KelmarDB::KeyRangeProcessor processor;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::ILocalKeyService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    using Value = Tablora::IParameters::Value;
    Holdwell::CoPtr<Tablora::IConnection> Connection() const
    {
        return processor.GetEnvironment()->GetService<Tablora::IConnectionProvider>()->GetConnection();
    }
    static UserKeyRange Read(const Holdwell::CoPtr<Tablora::IRecordset>& rows)
    {
        const Tablora::FieldsC fields(rows->GetFields());
        const auto text = [&](const char16_t* name) {
            return Tablora::GetStringValue(fields, Tablora::FieldSpec(name));
        };
        return UserKeyRange(KelmarUser::UserID(text(u"USERID")), KelmarDoc::BlockKey(text(u"MINKEY")),
                            KelmarDoc::BlockKey(text(u"MAXKEY")), KelmarDoc::BlockKey(text(u"CURRENTKEY")),
                            Tablora::GetLongValue(fields, Tablora::FieldSpec(u"ACTIVE")) != 0);
    }
};

// A client agent that may be an administrator.
class Agent : public KelmarTest::ClientAgent
{
public:
    bool IsClientAdmin() const override { return admin; }
    bool admin = false;
};

class KeyServiceHandler : public KeyRangeStore
{
protected:
    void SetUp() override
    {
        KeyRangeStore::SetUp();
        DocEnvironment& environment = *session->environment;
        keys = Holdwell::CoPtr<LocalKeyService>(new Holdwell::UnknownImplT<LocalKeyService>(&environment));
        agent = Holdwell::CoPtr<Agent>(new Holdwell::UnknownImplT<Agent>);
        agent->userID = u"U-KIM";
        environment.RemoveAgent();
        environment.Offer(uuidT<KelmarUser::IClientAgent>::uuid(),
                          static_cast<KelmarUser::IClientAgent*>(agent.Get()));
        environment.Offer(uuidT<KelmarDoc::ILocalKeyService>::uuid(),
                          static_cast<KelmarDoc::ILocalKeyService*>(keys.Get()));
        service = Tablora::CreateDynamicRequestService(&environment);
        Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder>(service)->BindHandler(
            u"Kelmar/KeyService", KelmarDB::CreateDynamicRequestHandler_KeyService(&environment));
    }
    void TearDown() override
    {
        service = nullptr;
        keys = nullptr;
        agent = nullptr;
        KeyRangeStore::TearDown();
    }
    RequestPtr Run(const char16_t* name,
                   std::initializer_list<std::pair<const char16_t*, ZEPT::VariantValue>> params)
    {
        const RequestPtr request = service->CreateRequest();
        request->SetURI(u"Kelmar/KeyService");
        request->SetName(name);
        for (const auto& [key, value] : params)
            request->SetParam(key, value);
        request->Execute();
        return request;
    }
    // The result names in their order.
    static Strings ResultNames(const RequestPtr& request)
    {
        Strings names;
        const auto results = request->GetResults();
        if (!results)
            return names;
        for (auto it = results->PropertiesBegin(); !it.AtEnd(); it.Next())
            names.push_back(Text(it.c_At().first));
        return names;
    }
    void Range(const char16_t* user, int first, int last, const char* suffix = "")
    {
        connection->ExecuteCommand(
            u"INSERT INTO KEY_RANGES (USERID, BLOCKTYPE, MINKEY, MAXKEY, CURRENTKEY, ACTIVE, "
            u"SUFFIX) VALUES ('" +
            String(user) + u"', 'DOC', '" + Wide(DocKeyText(first) + suffix) + u"', '" +
            Wide(DocKeyText(last) + suffix) + u"', ' ', 1, '" + Wide(*suffix ? suffix : " ") + u"')");
    }
    static ZEPT::VariantValue V(const char16_t* text) { return ZEPT::VariantValue(String(text)); }
    static ZEPT::VariantValue V(const std::string& text) { return ZEPT::VariantValue(Wide(text)); }

    Holdwell::CoPtr<LocalKeyService> keys;
    Holdwell::CoPtr<Agent> agent;
    Holdwell::CoPtr<Askwell::IDynamicRequestService> service;
};

TEST_F(KeyServiceHandler, FindsTheRangeOfADocumentKey)
{
    Range(u"U-ANNA", 1, 10, "X");
    EXPECT_TRUE(ResultNames(Run(u"FindKeyRangeByDocKey", {{u"Key", V(DocKeyText(50))}})).empty());
    // Without "IgnoreSuffix" a range of another suffix matches.
    const RequestPtr found = Run(u"FindKeyRangeByDocKey", {{u"Key", V(DocKeyText(5) + "X")}});
    EXPECT_EQ(ResultNames(found),
              (Strings{"Result", "UserID", "MinKey", "MaxKey", "CurrentKey", "IsActive"}));
    String user;
    ZEPT::Convert(user, found->GetResult(u"UserID"));
    EXPECT_EQ(Text(user), "U-ANNA");
    EXPECT_FALSE(ResultNames(Run(u"FindKeyRangeByDocKey", {{u"Key", V(DocKeyText(5))}})).empty());
    EXPECT_TRUE(ResultNames(Run(u"FindKeyRangeByDocKey",
                                {{u"Key", V(DocKeyText(5))}, {u"IgnoreSuffix", ZEPT::VariantValue(false)}}))
                    .empty());
    EXPECT_FALSE(ResultNames(Run(u"FindKeyRangeByDocKey", {{u"Key", V(DocKeyText(5) + "X")},
                                                           {u"IgnoreSuffix", ZEPT::VariantValue(false)}}))
                     .empty());
    EXPECT_TRUE(ResultNames(Run(u"SetIgnoreKeySuffixes", {{u"Value", ZEPT::VariantValue(true)}})).empty());
}

TEST_F(KeyServiceHandler, StoresACurrentKeyOfAValidRangeOnly)
{
    Range(u"U-ANNA", 1, 10);
    Run(u"SetCurrentKeyForKeyRange", {{u"Key", V(DocKeyText(4))},
                                      {u"UserID", V(u"U-ANNA")},
                                      {u"MinKey", V(DocKeyText(1))},
                                      {u"MaxKey", V(DocKeyText(10))}});
    EXPECT_EQ(Rows(*connection, u"SELECT CURRENTKEY FROM KEY_RANGES"), Strings{DocKeyText(4)});
    EXPECT_NE(RaisedText([&] {
                  Run(u"SetCurrentKeyForKeyRange", {{u"Key", V(DocKeyText(4))},
                                                    {u"UserID", V(u"U-ANNA")},
                                                    {u"MinKey", V(DocKeyText(10))},
                                                    {u"MaxKey", V(DocKeyText(1))}});
              }).find("!keyRange.IsEmpty() && keyRange.IsValidRange()"),
              std::string::npos);
}

TEST_F(KeyServiceHandler, OwnerUpdatesAreForAdministrators)
{
    Range(u"U-ANNA", 1, 10);
    for (int i : {1, 5, 10, 11})
        AddDeed(*connection, i, DocKeyText(i));
    connection->ExecuteCommand(String(u"UPDATE KDBDOC_DEEDS SET OWNERID='U-KIM'"));
    const auto owners = [&] {
        return Rows(*connection, u"SELECT DOCKEY, OWNERID FROM KDBDOC_DEEDS ORDER BY DOCKEY");
    };
    const Strings before = owners();
    EXPECT_EQ(RaisedText([&] {
                  Run(u"UpdateAllDocumentsOwnerFromKeyRange", {{u"UserId", V(u"U-ANNA")}});
              }),
              "Only an administrator may change the owners of documents.");
    EXPECT_EQ(owners(), before);
    agent->admin = true;
    Run(u"UpdateDocumentsOwnerFromKeyRange", {{u"UserId", V(u"U-KIM")}, {u"DocumentDefID", V(u"DOC")}});
    EXPECT_EQ(owners(), before);
    Run(u"UpdateDocumentsOwnerFromKeyRange", {{u"UserId", V(u"U-ANNA")}, {u"DocumentDefID", V(u"DOC")}});
    EXPECT_EQ(owners(), (Strings{DocKeyText(1) + "|U-ANNA", DocKeyText(5) + "|U-ANNA",
                                 DocKeyText(10) + "|U-ANNA", DocKeyText(11) + "|U-KIM"}));
}

// A definition set whose one document definition, DOC, names a table that the
// definition library itself would refuse.
class EvilDocumentDef : public KelmarTest::InertDocumentDef
{
public:
    String GetID() const override { return u"DOC"; }
    String GetSqlDest() const override { return u"DOCS\"; DROP TABLE KEY_RANGES; --"; }
};

class EvilDefinitionSet : public KelmarTest::InertDefinitionSet
{
public:
    bool FindDocumentDef(const LightString& id, Holdwell::CoPtr<KelmarDef::IDocumentDef>& out) override
    {
        out = Holdwell::CoPtr<KelmarDef::IDocumentDef>(def);
        return String(id) == String(u"DOC");
    }
    bool FindDocumentDef(const LightString& id, Holdwell::CoPtrC<KelmarDef::IDocumentDef>& out) const override
    {
        out = Holdwell::CoPtrC<KelmarDef::IDocumentDef>(def);
        return String(id) == String(u"DOC");
    }
    Holdwell::CoPtr<EvilDocumentDef> def{new Holdwell::UnknownImplT<EvilDocumentDef>};
};

TEST_F(KeyServiceHandler, RefusesAnUnsafeTableNameBeforeAnyStatement)
{
    agent->admin = true;
    Range(u"U-ANNA", 1, 10);
    const Holdwell::CoPtr<EvilDefinitionSet> evil(new Holdwell::UnknownImplT<EvilDefinitionSet>);
    session->environment->definitions = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(evil);
    const Strings before = Rows(*connection, u"SELECT * FROM KEY_RANGES");
    StatementLog log(*connection);
    const std::string update = RaisedText([&] {
        Run(u"UpdateDocumentsOwnerFromKeyRange", {{u"UserId", V(u"U-ANNA")}, {u"DocumentDefID", V(u"DOC")}});
    });
    EXPECT_EQ(update,
              "SQL name 'DOCS\"; DROP TABLE KEY_RANGES; --' of 'DOC' is not allowed: it could change the "
              "statement it is used in.");
    Faulter::ExceptionInfoPtr error;
    EXPECT_FALSE(keys->AllocateKeyRange(URange(u"U-ANNA", 20, 30), false, error));
    ASSERT_TRUE(error);
    EXPECT_EQ(std::string(error->GetMessage()), update);
    EXPECT_TRUE(log.lines.empty());
    session->environment->definitions = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions);
    EXPECT_EQ(Rows(*connection, u"SELECT * FROM KEY_RANGES"), before);
}

} // namespace
} // namespace KelmarDBTest
