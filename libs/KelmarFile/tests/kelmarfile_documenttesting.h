// A file session with its document service on a store in a temporary folder: the
// users anna (u1), bert (u2) and dora (u4, who represents anna), dora logged on as
// the client; an access-control store in which dora owns every stored document;
// message boxes captured; scripts of the type "DOC" on demand.
#pragma once

#include "kelmarfile_TestSession.h"

#include <kelmarfile_filedocumentservice.h>

#include <kelmardoc_block.h>
#include <kelmardoc_datalogs.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_field.h>
#include <kelmardoc_keyrangecollector.h>

#include <Actwell_ScriptProcessor.h>
#include <Actwell_ScriptableObject.h>
#include <KelmarSecurity_SecurityService.h>
#include <KelmarUser_Functions.h>
#include <kelmar/testing/SecurityStoreStub.h>

#include <platform/messagebox.h>

namespace KelmarFileTest {

// Every stored document belongs to dora, who may therefore do everything with it;
// nobody else holds a right.
class OwnerStore : public KelmarTest::SecurityStoreStub
{
public:
    KelmarUser::UserID GetDocumentOwner(const DocKey&) override { return KelmarUser::UserID(u"u4"); }
    KelmarSecurity::DACLPtrC GetDocumentDACL(const DocKey&) override { return KelmarSecurity::CreateDACL(); }
    KelmarSecurity::DACLPtrC GetTableDACL(const StringW&) override { return KelmarSecurity::CreateDACL(); }
};

// The one write file that a test gives the session, or none.
class FakeDataLog : public Holdwell::UnknownImplBase, public KelmarDoc::IDataLogService
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    bool CanInitDataLogFile() override { return !file.IsNull(); }
    Holdwell::CoPtr<KelmarDoc::IDataLogWriteFile> GetDataLogWriteFile() override { return file; }
    void InitDataLogFile() override {}
    Holdwell::CoPtr<KelmarDoc::IDataLogWriteFile> file;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IDataLogService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// The names in a folder, sorted; none for a missing folder.
inline std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (std::filesystem::exists(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<std::string> g_boxes;

inline int CaptureBox(void*, const char16_t* text, const char16_t*, std::uint32_t)
{
    g_boxes.push_back(KelmarTest::U8(String(text)));
    return platform::IDOK;
}

class DocumentStore : public ::testing::Test
{
protected:
    using Service = KelmarFile::FileDocumentService;
    using DocPtr = KelmarDoc::PersistentDocumentPtr;
    using DocKey = KelmarDef::DocKey;

    DocumentStore()
    {
        TestEnvironment& env = *session->environment;
        users->users = {KelmarTest::MakeRow({{u"ID", u"u1"}, {u"NAME", u"anna"}}),
                        KelmarTest::MakeRow({{u"ID", u"u2"}, {u"NAME", u"bert"}}),
                        KelmarTest::MakeRow({{u"ID", u"u4"}, {u"NAME", u"dora"}})};
        users->representations = {
            KelmarTest::MakeRow({{u"REPRESENTING_USERID", u"u4"}, {u"REPRESENTED_USERID", u"u1"}})};
        const Holdwell::CoPtr<KelmarUser::IUserService> userService = KelmarUser::CreateUserService(
            session->environment.Get(), Holdwell::CoPtr<KelmarUser::IUserServiceImpl>(users));
        env.SetUserService(userService);
        const Holdwell::CoPtr<KelmarSecurity::ISecurityService> security =
            KelmarSecurity::Create_SecurityService(
                session->environment.Get(), Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl>(owners));
        env.Offer(uuidT<KelmarSecurity::ISecurityService>::uuid(), security.Get());
        env.Offer(uuidT<KelmarDoc::IDataLogService>::uuid(),
                  static_cast<KelmarDoc::IDataLogService*>(dataLog.Get()));
        env.listeners = {Holdwell::CoPtr<IUnknown>(userService), Holdwell::CoPtr<IUnknown>(security)};
        env.Agent().userID = u"u4";
        session->documents = Holdwell::AutoPtr<KelmarDoc::DocumentService>(new Service(session.Get()));
        session->GetConnectionService_()->Logon(StorageDefinition(root));
        previousBox = platform::SetMessageBoxHook(&CaptureBox);
        g_boxes.clear();
    }
    ~DocumentStore() override
    {
        platform::SetMessageBoxHook(previousBox);
        DropProcessor();
        if (!dataLog->file.IsNull())
            dataLog->file->Close();
        dataLog->file = nullptr;
        session->GetConnectionService_()->Logoff();
    }

    Service& Docs() { return static_cast<Service&>(*session->documents); }
    // The type of the helpers below, or the one named.
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> Def(const char16_t* id = nullptr)
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(session->environment->definitions->FindDocumentDef(id ? id : docType, def));
        return def;
    }
    // "<type padded to 8><number in 8 digits>", such as "DOC     00000007".
    DocKey Key(int number) const
    {
        return DocKey(String(docType), String(std::to_string(10000000 + number).substr(1).c_str()));
    }
    std::string FileOf(int number) const
    {
        return root + "/docs/" + docTable + "/" + KelmarTest::U8(Key(number).GetText()) + ".xml";
    }
    std::string SnapshotFolder(int number) const
    {
        return root + "/history/" + docTable + "_HIST/" + KelmarTest::U8(Key(number).GetText());
    }
    // A new document of the key with TITLE `title`, dirty.
    DocPtr Make(int number, const char16_t* title)
    {
        const DocPtr document = Docs().CreateDocument(Def(), Key(number));
        document->GetRootBlock()->CreateChildField(u"TITLE", String(title));
        return document;
    }
    static std::string Title(const KelmarDoc::PersistentDocument& document)
    {
        const KelmarDoc::FieldPtrC field = document.GetRootBlock()->GetChildField(String(u"TITLE"));
        return field.IsNull() ? std::string("<none>") : KelmarTest::U8(field->GetValue());
    }
    static void Retitle(const DocPtr& document, const char16_t* title)
    {
        document->GetRootBlock()->GetChildField(String(u"TITLE"))->SetValue(String(title));
    }
    // Stored as a file with TITLE `title`, in no pool afterwards.
    void Store(int number, const char16_t* title)
    {
        const DocPtr document = Make(number, title);
        Docs().SaveDocument(document, Markwell::XMLUTF8);
        Docs().RemoveDocumentFromPool(document->GetKey());
    }
    DocPtr Find(int number)
    {
        DocPtr found;
        Docs().FindDocumentByKey(Def(), Key(number), found, {}, true);
        return found;
    }

    // The associations published to the scripts hold the documents and the session.
    void DropProcessor()
    {
        if (processor.IsNull())
            return;
        processor->EmptyScriptStorage();
        processor->Reset();
        session->SetScriptProcessor({});
        processor = nullptr;
    }
    void UseScripts(std::initializer_list<std::pair<const char16_t*, const char16_t*>> scripts)
    {
        DropProcessor();
        processor = Actwell::NewScriptProcessor(true);
        session->SetScriptProcessor(processor);
        const Actwell::EventScriptCollectionPtr collection =
            Holdwell::CoPtr<KelmarDef::IDocumentDef>(const_cast<KelmarDef::IDocumentDef*>(Def().Get()), true)
                ->GetScriptableObject()
                ->GetScriptCollection(String(), Actwell::sstCommonAndUser);
        collection->Empty(false);
        for (const auto& [event, script] : scripts)
            collection->SetUserEventScript(event, script);
    }

    // The type of Def, Key, Make, Store and Find, and its table.
    const char16_t* docType = u"DOC";
    std::string docTable = "DOCS";
    KelmarTest::TemporaryFolder folder{"kelmarfile-documents"};
    std::string root = folder.Path("store").string();
    Holdwell::AutoPtr<TestSession> session = MakeSession();
    Holdwell::CoPtr<KelmarTest::FakeBackEnd> users{new Holdwell::UnknownImplT<KelmarTest::FakeBackEnd>};
    Holdwell::CoPtr<OwnerStore> owners{new Holdwell::UnknownImplT<OwnerStore>};
    Holdwell::CoPtr<FakeDataLog> dataLog{new Holdwell::UnknownImplT<FakeDataLog>};
    Actwell::ScriptProcessorPtr processor;
    platform::MessageBoxHook previousBox = nullptr;
};

} // namespace KelmarFileTest
