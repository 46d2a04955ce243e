// What the index-service tests and benchmark share: an SQLite file with the deeds
// table of the document-store tests and the settings store's table, the save tests'
// session over it as U-KIM (its environment keeps settings documents in the store),
// and the two-tier index service over that environment. Index files and word lists
// live in a temporary folder.
#pragma once

#include "kelmardb_savetesting.h"

#include <kelmardb_dbindexservice.h>

#include <kelmarstorage_singularstorage.h>

#include <KelmarIdxStream_BlockInfos.h>
#include <KelmarIdx_IndexProxies.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/TreePaths.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace KelmarDBTest {

using KelmarDB::DBIndexService;
using IndexPtr = Holdwell::CoPtr<KelmarIdxStream::Index>;
using ProxyPtr = Holdwell::CoPtr<KelmarIdx::ILocalIndexProxy>;
using Proxies = KelmarDoc::IIndexService::LocalIndexProxies;
using Storage = KelmarStorage::SingularStorage;

struct Registration
{
    const char16_t* id;
    std::string path; // a name in the test's folder
    const char16_t* indexDefID;
    const char16_t* description;
};

// Thread-safe definitions: the concurrency test indexes from several threads.
inline KelmarDef::DefinitionSetPtr IndexDefinitions()
{
    const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(true);
    KelmarDef::XMLDefReader reader(false);
    reader.ReadFromURL(String(KelmarTest::TreePath(KELMAR_TEST_DATA "/index_defs.xml").c_str()), set);
    return set;
}

class IndexStore
{
public:
    IndexStore()
    {
        KelmarTest::WriteFile(path, "");
        connection = Tablora::DBConnection::Create(false);
        connection->Open(SQLiteConnString(path));
        RunScript(*connection, "docstore.sql");
        RunScript(*connection, "settingstables.sql");
        definitions = IndexDefinitions();
        store = std::make_unique<SaveSession>(connection, definitions, u"U-KIM");
        store->session->environment->storageDefinitions = KelmarDoc::CreateStorageDefinitionSet();
        service = DBIndexService::Create(store->session->environment.Get());
    }
    ~IndexStore()
    {
        service = nullptr;
        store.reset();
        connection->Close();
    }

    Storage::EnvironmentPtrC Env() const
    {
        return Storage::EnvironmentPtrC(store->session->environment.Get(), true);
    }
    std::string Folder() const { return folder.Root().string(); }
    String File(const std::string& name) const { return String(folder.Path(name).string().c_str()); }

    // The settings document "LocalIndexes" of the user with one "IndexFiles" child per
    // registration (without `withBlock`, no "IndexFiles" at all), saved.
    void Register(const char16_t* user, const std::vector<Registration>& registrations, bool withBlock = true)
    {
        const KelmarStorage::SingularStoragePtr storage =
            Storage::Load(Env(), String(u"LocalIndexes"), KelmarUser::UserID(user), false);
        if (withBlock)
            storage->CreateBlock(String(u"IndexFiles"));
        for (const Registration& r : registrations) {
            const Storage::BlockPtr block = storage->CreateBlock(String(u"IndexFiles"), String(r.id));
            storage->SetProperty(String(u"Path"), File(r.path), block);
            storage->SetProperty(String(u"IndexDefID"), String(r.indexDefID), block);
            storage->SetProperty(String(u"Description"), String(r.description), block);
        }
        storage->Save(Markwell::XMLUTF16);
    }
    // A deed with the title, stored free or locked by `holder`.
    PersistentDocumentPtr Stored(int number, const char16_t* title, int lockState = 0,
                                 const char16_t* holder = u" ")
    {
        const PersistentDocumentPtr document = store->Make(u"DOC", number, title);
        StoreRow(*connection, *document, lockState, holder);
        return document;
    }
    ProxyPtr Proxy(const char16_t* id, const std::string& file, const char16_t* indexDefID = u"Main") const
    {
        return ProxyPtr(
            KelmarIdx::LocalIndexProxy::Create(File(file), String(id), String(indexDefID), String()));
    }
    IndexPtr Open(const ProxyPtr& proxy, KelmarDoc::LocalIndexOpenModeEnum mode = KelmarDoc::liomOpenOrCreate)
    {
        return IndexPtr(service->OpenLocalIndex(DBIndexService::LocalIndexProxyPtrC(proxy), mode));
    }
    IndexStore(const IndexStore&) = delete;
    IndexStore& operator=(const IndexStore&) = delete;

    static bool Holds(const IndexPtr& index, const PersistentDocumentPtr& document)
    {
        Holdwell::CoPtr<KelmarIdxStream::IBlockInfo> info;
        return index->FindDocInfoByDocKey(document->GetKey(), info);
    }

    KelmarTest::TemporaryFolder folder{"kelmardb-index"};
    std::filesystem::path path = folder.Path("store.db");
    Holdwell::CoPtr<Tablora::DBConnection> connection;
    KelmarDef::DefinitionSetPtr definitions;
    std::unique_ptr<SaveSession> store;
    Holdwell::CoPtr<DBIndexService> service;
};

} // namespace KelmarDBTest
