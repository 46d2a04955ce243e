// What the benchmarks of the SQL store share: 10,000 documents of 20 fields on a
// WAL SQLite file with the tables of the save tests. A document has a root block
// with the key, TITLE and SHELF (master columns), a PLACE (detail row) and twelve
// unmapped notes, and two child blocks with a key and a PLACE each: three detail
// rows.
#pragma once

#include "kelmardb_savetesting.h"

#include <memory>
#include <string>
#include <vector>

namespace KelmarDBTest {

inline constexpr int kDocuments = 10'000;

// A fresh database file with the tables of the save tests.
struct BenchFile
{
    explicit BenchFile(const char* name) : path(folder.Path(name).string())
    {
        KelmarTest::WriteFile(path, "");
    }

    KelmarTest::TemporaryFolder folder{"bench-kelmardb"};
    std::string path;
};

// The store's side: a session over the file and its documents.
struct StoreRun
{
    StoreRun() : file("store.db")
    {
        const Holdwell::CoPtr<Tablora::DBConnection> opened = Tablora::DBConnection::Create(false);
        opened->Open(SQLiteConnString(file.path));
        connection = opened;
        RunScript(*connection, "savetables.sql");
        session = std::make_unique<SaveSession>(connection, SaveDefinitions(), u"U-KIM");
        for (int n = 1; n <= kDocuments; ++n)
            documents.push_back(Make(n));
    }
    ~StoreRun()
    {
        documents.clear();
        session = nullptr;
        connection->Close();
    }

    PersistentDocumentPtr Make(int n)
    {
        const std::u16string number = Textura::ToStdString(String(std::to_string(n).c_str()));
        const String place = String(u"Place of ") + number.c_str();
        const PersistentDocumentPtr document = session->Make(
            u"SAVE", n, (String(u"Letters, volume ") + number.c_str()).c_str(), {place.c_str()});
        const KelmarDoc::BlockPtr root = document->GetRootBlock();
        root->CreateChildField(u"SHELF", String(std::to_string(n % 97).c_str()));
        for (int i = 0; i < 12; ++i)
            root->CreateChildField(u"NOTE",
                                   String(("Note " + std::to_string(i) + " on the letters").c_str()));
        for (const char16_t* part : {u"North wing ", u"South wing "})
            session->AddPart(*document)->CreateChildField(u"PLACE", String(part) + number.c_str());
        return document;
    }
    void SaveAll()
    {
        for (const PersistentDocumentPtr& document : documents)
            document->Save(Markwell::XMLUTF8);
    }
    void ChangeAll()
    {
        for (const PersistentDocumentPtr& document : documents)
            document->GetRootBlock()->SetChildFieldValue(u"SHELF", u"99");
    }

    BenchFile file;
    Holdwell::CoPtr<Tablora::IConnection> connection;
    std::unique_ptr<SaveSession> session;
    std::vector<PersistentDocumentPtr> documents;
};

} // namespace KelmarDBTest
