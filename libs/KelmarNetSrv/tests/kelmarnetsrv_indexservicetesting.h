// What the tests of the server's index service share: a started server on a new
// SQLite store (or the database of a connection string) whose deeds (DOC, table
// KNS_DEEDS) are indexed by their TITLE in the section "TI" of the index definition
// "Main"; the index files lie in the test's folder, the jobs file beside them, and
// every line of the server log is kept.
#pragma once

#include "kelmarnetsrv_docservicetesting.h"

#include <kelmarnetsrv_serverindexservice.h>
#include <kelmarnetsrv_serversession.h>

#include <KelmarIdxStream_BlockInfos.h>
#include <KelmarIdxStream_Index.h>
#include <KelmarIdx_IndexProxies.h>
#include <kelmar/testing/Eventually.h>

#include <algorithm>

namespace KelmarNetSrvTest {

using KelmarNetSrv::ServerIndexService;

class IndexServiceStore : public DocServiceStore
{
public:
    // `sectionLabel`, when given, is the section's display label in English.
    explicit IndexServiceStore(const std::string& connectionString = std::string(),
                               const char* sectionAttributes = "", const char* sectionLabel = nullptr)
        : DocServiceStore(connectionString)
    {
        std::string text = KelmarTest::ReadFile(definitions);
        text.insert(text.find("  <kx:Segments>"),
                    std::string("  <kx:IndexDefs>\n"
                                "    <kx:IndexDef ID=\"Main\">\n"
                                "      <kx:DisplayLabel Language=\"0x409\" Value=\"Main index\"/>\n"
                                "      <kx:IndexSections>\n"
                                "        <kx:IndexSection ID=\"TI\" Delimiters=\" \"") +
                        sectionAttributes +
                        (sectionLabel ? std::string("><kx:DisplayLabel Language=\"0x409\" Value=\"") +
                                            sectionLabel + "\"/></kx:IndexSection>\n"
                                      : std::string("/>\n")) +
                        "      </kx:IndexSections>\n"
                        "    </kx:IndexDef>\n"
                        "  </kx:IndexDefs>\n");
        const std::string title = "<kx:FieldDef Tag=\"TITLE\"/>";
        text.replace(text.find(title), title.size(),
                     "<kx:FieldDef Tag=\"TITLE\"><kx:IndexEntry Section=\"TI\"/></kx:FieldDef>");
        KelmarTest::WriteFile(definitions, text);
        server->_SetIndexerThreadJobsFileName(W(jobsFile.string()));
        // The tests recover when they mean to.
        server->m_bRecoverIndexes = false;
        log.keepIndexerLifecycle = true;
        log.Attach(*server);
    }

    // The log receiver goes before the base stops the server.
    ~IndexServiceStore()
    {
        reservation.reset();
        server->Stop();
    }
    // The server's own thread works on a connection of its own, as the server core's
    // threads do.
    void Start()
    {
        DocServiceStore::Start();
        reservation.emplace(server->GetSession()->GetServices()->GetService<Tablora::IConnectionProvider>());
    }

    Holdwell::CoPtr<ServerIndexService> Indexes() const
    {
        return Holdwell::CoPtr<ServerIndexService>(
            server->GetSession()->GetServices()->GetService<KelmarNetSrv::IServerIndexService>());
    }
    String IndexPath(const std::string& id) const { return W(folder.Path(id + ".kix").string()); }
    Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy> Proxy(const std::string& id, bool live,
                                                        const std::string& description = "Index",
                                                        const std::string& indexDefID = "Main") const
    {
        return Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>(
            KelmarIdx::RemoteIndexProxy::Create(W(id), W(indexDefID), W(description), live));
    }
    void Register(const std::string& id, bool live = true, const std::string& description = "Index") const
    {
        Indexes()->SyncRemoteIndexDefinition(Proxy(id, live, description), IndexPath(id));
    }
    Holdwell::CoPtr<KelmarIdxStream::Index> Open(const std::string& id) const
    {
        const Tablora::ReserveConnectionForThread reservation(
            server->GetSession()->GetServices()->GetService<Tablora::IConnectionProvider>());
        return Holdwell::CoPtr<KelmarIdxStream::Index>(Indexes()->OpenRemoteIndex(W(id)));
    }
    // Whether the index holds the document of the key.
    bool Holds(const std::string& id, int number) const
    {
        Holdwell::CoPtr<KelmarIdxStream::IBlockInfo> info;
        return Open(id)->FindDocInfoByDocKey(Key(number), info);
    }
    // How many lines of the log are the text.
    int Count(const std::string& text) const
    {
        const Lines lines = log.Peek();
        return static_cast<int>(std::count(lines.begin(), lines.end(), text));
    }
    bool WaitFor(const std::string& text, int times = 1) const
    {
        return KelmarTest::Eventually([&] { return Count(text) >= times; });
    }
    static std::string Quoted(int number) { return "'" + U8(Key(number).GetText()) + "'"; }
    PersistentDocumentPtr Saved(int number, const char16_t* title) const
    {
        PersistentDocumentPtr document;
        AsClient(u"U-OTTO", [&] { document = Stored(number, title); });
        return document;
    }

    std::filesystem::path jobsFile = folder.Path("jobs.xml");
    mutable LogReceiver log;
    std::optional<Tablora::ReserveConnectionForThread> reservation;
};

} // namespace KelmarNetSrvTest
