// What the stop and task tests share: a started server on an SQLite store with
// clients registered in its registry (as a logon would), reached over real HTTP on
// loopback; a stand-in for the server index service (its folders, a recovery that can
// run for ever); a test task whose progress, failure and reaction to termination the
// test sets, started by the test request "TestStartTask" of the test reader's own row;
// and the test request "TestSlow", which runs until the server asks long operations to
// end.
#pragma once

#include "kelmarnetsrv_rawhttp.h"
#include "kelmarnetsrv_testing.h"

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <kelmarnetsrv_clienttaskmanager.h>
#include <kelmarnetsrv_clienttaskthread.h>
#include <kelmarnetsrv_netclienttoken.h>
#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_xmlrequestreader.h>

#include <Faulter_Errors.h>
#include <kelmar/testing/Eventually.h>
#include <markwell_xmlwritestream.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

namespace KelmarNetSrvTest {

// ---- the stand-in index service ------------------------------------------------------------

class IndexStandIn : public Holdwell::UnknownImplBase, public KelmarNetSrv::IServerIndexService
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void GetIndexesFolders(vosk::ArrayT<String>& folders, bool) const override
    {
        folders.RemoveAll();
        const std::lock_guard<std::mutex> lock(m_Mutex);
        for (const std::string& folder : m_Folders)
            folders.Add(W(folder));
    }
    bool GetRecoveringIndexes() const override { return recovering.load(); }
    Chronel::TimeSpan GetIndexRecoveryTimeLeft() const override { return Chronel::TimeSpan(); }
    void RecoverIndexes() override {}
    void AsyncIndexDocument(const KelmarDef::DocKey&) override {}
    // Not offered by the stand-in.
    void AsyncUnindexDocument(const KelmarDef::DocKey&) override {}
    void CloseAllRemoteIndexes() override {}
    void DiscoverLiveRemoteIndexes(IndexProxies& indexes) override { indexes.RemoveAll(); }
    void EmptyRemoteIndexDefinitions() override {}
    String GetIndexFilePathBase(const String&) const override { return String(); }
    bool GetIndexHierarchicalFields() override { return false; }
    void IndexDocument(const KelmarDef::DocKey&) override {}
    void RegisterIndexLockForThread() override {}
    void RestoreIndex(const Holdwell::CoPtrC<KelmarIdx::IIndexProxy>&) override {}
    Holdwell::CoPtr<KelmarIdx::IIndex>
    SafeOpenRemoteIndex(const Holdwell::CoPtrC<KelmarIdx::IIndexProxy>&) override
    {
        return nullptr;
    }
    void SetBackupIndexFolder(const String&) override {}
    void SetLockAllIndexTimeStamps(bool) override {}
    void SyncRemoteIndexDefinition(const Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>&,
                                   const String&) override
    {}
    void UnindexDocument(const KelmarDef::DocKey&) override {}
    void UnregisterIndexLockForThread() override {}

    void AddFolder(const std::string& folder)
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_Folders.push_back(folder);
    }
    std::atomic<bool> recovering{false};

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarNetSrv::IServerIndexService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Folders;
};

// ---- the test task ----------------------------------------------------------------------------

// What the next task does.
struct TaskPlan
{
    // Raised at the end of the work.
    std::string failure;
    // How long the task runs on after it was asked to end.
    int ignoreTerminateMilliseconds = 0;
};

// The plans of the tasks to come, the release of the running ones and the counts.
class TaskControl
{
public:
    void Plan(const TaskPlan& plan)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        plans.push_back(plan);
    }
    TaskPlan Next()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (plans.empty())
            return TaskPlan();
        TaskPlan plan = plans.front();
        plans.pop_front();
        return plan;
    }
    // Every running task finishes its work.
    void Release()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    // Tasks started from now on wait again.
    void Hold()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        released = false;
    }
    bool WaitStarted(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return started >= count; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<TaskPlan> plans;
    bool released = false;
    int started = 0;
    std::atomic<int> endedWork{0};
    std::atomic<int> servedOwnClient{0};
};

inline TaskControl* g_Tasks = nullptr;

// Progress 0..10 at 3 with "step three" while it waits for the release or for the
// request to end (its stop point), then the plan's failure.
class TestTask : public KelmarNetSrv::ClientTaskThread
{
public:
    explicit TestTask(KelmarNetSrv::NetClientTokenPtr token)
        : ClientTaskThread(token), m_Plan(g_Tasks->Next())
    {}

    void GetProgress(std::int64_t& minimum, std::int64_t& maximum, std::int64_t& current,
                     Textura::StringT<char16_t>& message) override
    {
        const std::lock_guard<std::mutex> lock(m_ProgressLock);
        minimum = 0;
        maximum = 10;
        current = 3;
        message = u"step three";
    }

protected:
    void DoExecute() override
    {
        TaskControl& control = *g_Tasks;
        // The task's thread serves the task's client.
        if (GetServer()->GetCurrentThreadClientToken().Get() == GetClientToken().Get())
            ++control.servedOwnClient;
        {
            std::unique_lock<std::mutex> lock(control.mutex);
            ++control.started;
            control.changed.notify_all();
            while (!control.released && !TerminateRequested())
                control.changed.wait_for(lock, std::chrono::milliseconds(10));
        }
        if (TerminateRequested() && m_Plan.ignoreTerminateMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_Plan.ignoreTerminateMilliseconds));
        ++control.endedWork;
        if (!m_Plan.failure.empty())
            Faulter::ThrowException(m_Plan.failure.c_str());
    }

private:
    TaskPlan m_Plan;
    std::mutex m_ProgressLock;
};

// "TestStartTask": starts a test task of the caller and answers <Task ID="..."/>.
class StartTaskResponse : public KelmarNetSrv::AuthenticResponse
{
public:
    using AuthenticResponse::AuthenticResponse;
    void Execute() override
    {
        const KelmarNetSrv::ClientTaskThreadPtr task(new Holdwell::UnknownImplT<TestTask>(GetClientToken()));
        m_TaskID = task->GetTaskID();
        task->Resume();
    }
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override
    {
        writer.BeginWriteElement(u"Task", false);
        writer.WriteAttribute(u"ID", m_TaskID.GetString());
        writer.EndWriteElement();
    }

private:
    Vexbind::COMID m_TaskID;
};

inline std::atomic<int> g_SlowRunning{0};
inline std::atomic<int> g_SlowEnded{0};

// "TestSlow": runs until the server asks long operations to end.
class SlowResponse : public KelmarNetSrv::AuthenticResponse
{
public:
    using AuthenticResponse::AuthenticResponse;
    void Execute() override
    {
        ++g_SlowRunning;
        while (!GetServer()->DoQueryTerminateStatus())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++g_SlowEnded;
    }
};

class TaskReader : public KelmarNetSrv::XMLRequestReader
{
public:
    using XMLRequestReader::XMLRequestReader;
    void BeginReadRequest(KelmarNetSrv::NetClientTokenPtr token, const Vexbind::COMID& id,
                          const Textura::LightStringT<char16_t>& type) override
    {
        const std::string name = U8(type);
        if (name == "TestStartTask")
            BeginRead1<StartTaskResponse>(id, token);
        else if (name == "TestSlow")
            BeginRead1<SlowResponse>(id, token);
        else
            XMLRequestReader::BeginReadRequest(token, id, type);
    }
};

class TaskServer : public KelmarNetSrv::Server
{
public:
    using Server::Server;
    Holdwell::AutoPtr<KelmarNetSrv::XMLRequestReader>
    CreateXMLRequestReader(const Wirely::HttpRequest&) override
    {
        return Holdwell::AutoPtr<KelmarNetSrv::XMLRequestReader>(new TaskReader(this));
    }
    // With `failStoreSave`, the save of the working store at the stop fails as on a
    // full disk.
    void DoBeforeLogoff() override
    {
        Server::DoBeforeLogoff();
        if (failStoreSave)
            Faulter::ThrowException("database or disk is full");
    }
    Holdwell::CoPtr<IndexStandIn> index;
    std::atomic<bool> failStoreSave{false};

protected:
    Holdwell::CoPtr<KelmarNetSrv::IServerIndexService> FindIndexService_() const override
    {
        if (index)
            return Holdwell::CoPtr<KelmarNetSrv::IServerIndexService>(index);
        return Server::FindIndexService_();
    }
};

// ---- the fixture ------------------------------------------------------------------------------

class TaskServerTest : public ::testing::Test, public ServerStore
{
protected:
    TaskServerTest()
    {
        g_Tasks = &tasks;
        database->ExecuteCommand(
            String(u"INSERT INTO USERS (ID, NAME, DESCR) VALUES ('U-KIM', 'kim', 'Kim Bauer')"));
        server = Holdwell::CoPtr<TaskServer>(new Holdwell::UnknownImplT<TaskServer>(true));
        server->SetSession(server->CreateSession());
        server->SetBindAddress("127.0.0.1");
        server->SetProductVersion_("");
        log.Attach(*server);
    }
    ~TaskServerTest() override
    {
        tasks.Release();
        server->Stop();
        // The tasks reach the server through their clients: they end first.
        KelmarTest::Eventually([&] { return Manager()->GetTaskCount() == 0; });
        server = nullptr;
        g_Tasks = nullptr;
    }

    void Start()
    {
        server->Start(0, LogonDef());
        port = server->_GetPortNumber();
        log.Take();
    }
    // A client of the user, registered as its logon would register it.
    KelmarNetSrv::NetClientTokenPtr Logon(const char16_t* user = u"U-KIM")
    {
        const KelmarNetSrv::NetClientTokenPtr token(new KelmarNetSrv::NetClientToken(
            server->GetSession()->GetServices().Get(), KelmarUser::UserID(String(user)),
            Vexbind::COMID::Generate().GetString()));
        server->AddClientToken(token);
        log.Take();
        return token;
    }
    Answer Request(const KelmarNetSrv::NetClientTokenPtr& token, const std::string& type,
                   const std::string& inside = std::string())
    {
        Headers headers = Framework();
        headers.emplace_back("X-Kelmar-Session-ID", U8(token->GetSessionID()));
        return Post(port, "", headers, Envelope(type, inside));
    }
    // The id of a new test task of the client.
    std::string StartTask(const KelmarNetSrv::NetClientTokenPtr& token)
    {
        const Answer answer = Request(token, "TestStartTask");
        const std::size_t at = answer.body.find("ID=\"");
        if (answer.status != 200 || at == std::string::npos) {
            ADD_FAILURE() << "no task: " << answer.body;
            return std::string();
        }
        return answer.body.substr(at + 4, answer.body.find('"', at + 4) - at - 4);
    }
    Answer Status(const KelmarNetSrv::NetClientTokenPtr& token, const std::string& id)
    {
        return Request(token, "TaskStatus", "<Task ID=\"" + id + "\"/>");
    }
    // The "Progress" element of an answer.
    static std::string Progress(const Answer& answer)
    {
        const std::size_t at = answer.body.find("<Progress");
        return at == std::string::npos ? answer.body
                                       : answer.body.substr(at, answer.body.find("/>", at) + 2 - at);
    }
    Holdwell::CoPtr<Authenticators::IClientTaskManager> Manager()
    {
        return KelmarNetSrv::GetClientTaskManager(server.Get());
    }
    bool Registered(const std::string& id)
    {
        KelmarNetSrv::ClientTaskThreadPtr task;
        return Manager()->FindTask(Vexbind::COMID(W(id)), task);
    }

    TaskControl tasks;
    Holdwell::CoPtr<TaskServer> server;
    LogReceiver log;
    int port = -1;
};

inline const std::string kRunning = "<Progress Min=\"0\" Max=\"10\" Current=\"3\" Message=\"step three\"/>";
inline const std::string kEnded = "<Progress Min=\"0\" Max=\"0\" Current=\"-1\" Message=\"\"/>";

} // namespace KelmarNetSrvTest
