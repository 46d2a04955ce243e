// The server's client tasks: the table of the running tasks (by thread id and by task
// id) and the error messages of the tasks that failed (the 50 most recently used,
// keyed by task id), behind Authenticators::IClientTaskManager, which the server
// object answers.
//
// A task belongs to the client that started it: the look-ups for a client
// (FindClientTask, FindClientTaskErrorMessage) see only the tasks and messages of the
// client's session id, and a client has at most the server's
// ServerLimits::MaxClientTasksPerClient tasks registered at once (RegisterTask raises
// code 3 beyond it).
//
// Nothing ends a task forcibly: TerminateAllTasks and TerminateClientTasks ask, and
// WaitForAllTasks waits; a task stays registered until its thread ends.
//
// One lock guards both tables and the messages; WaitForAllTasks waits without it, so
// that ending tasks can unregister meanwhile.
#pragma once

#include <kelmarnetsrv_clienttaskthread.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MultiThreading.h>
#include <Holdwell_RefObject.h>
#include <Loomer_Sync.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>
#include <vosk_Caches.h>
#include <vosk_HashTables.h>
#include <vosk_HashTraits.h>

#include <platform/com.h>

namespace KelmarNetSrv {

class Server;

// The stored error message of a failed task, with the session id of the task's client.
// Its count is not interlocked: the manager makes, reads and lets it go under its lock.
class TaskErrorMessage : public Holdwell::RefObject
{
public:
    TaskErrorMessage(const Vexbind::COMID& taskID, const Textura::StringT<char>& message,
                     const Textura::StringT<char16_t>& sessionID = Textura::StringT<char16_t>())
        : m_TaskID(taskID), m_Message(message), m_SessionID(sessionID)
    {}

    Vexbind::COMID GetTaskID() const { return m_TaskID; }
    Textura::StringT<char> GetMessageA() const { return m_Message; }
    Textura::StringT<char16_t> GetSessionID() const { return m_SessionID; }

private:
    Vexbind::COMID m_TaskID;
    Textura::StringT<char> m_Message;
    Textura::StringT<char16_t> m_SessionID;
};

using TaskErrorMessagePtr = Holdwell::AutoPtr<TaskErrorMessage>;

// The task id of a task or a message, for the tables keyed by it.
struct Attribute_TaskID
{
    template <class P>
    static Vexbind::COMID Get(const P& p)
    {
        return p->GetTaskID();
    }
};

struct TaskIDValueTraits
{
    static int HashValue(const Vexbind::COMID& id) { return id.GetHashValue(); }
    static bool Equal(const Vexbind::COMID& a, const Vexbind::COMID& b) { return a == b; }
};

} // namespace KelmarNetSrv

namespace Authenticators {

struct IClientTaskManager : public IUnknown
{
    using ClientTaskThreadPtr = KelmarNetSrv::ClientTaskThreadPtr;
    using NetClientTokenPtr = KelmarNetSrv::NetClientTokenPtr;

    virtual void ClearTaskErrorMessages() = 0;
    // The message is copied out, and the entry becomes the most recently used.
    virtual bool FindTaskErrorMessage(const Vexbind::COMID& taskID, Textura::StringT<char>& message) = 0;
    virtual bool FindTask(const Vexbind::COMID& taskID, ClientTaskThreadPtr& task) = 0;
    virtual bool FindTaskByThreadID(unsigned long threadID, ClientTaskThreadPtr& task) = 0;
    // A registered task has this very token.
    virtual bool HasClientTasks(const NetClientTokenPtr& token) = 0;
    // Raises code 3 when the task's client has its limit of tasks registered; a
    // thread id or task id already present leaves that table's entry in place.
    virtual void RegisterTask(const ClientTaskThreadPtr& task) = 0;
    // Replaces the message of the id; the least recently used beyond 50 goes.
    virtual void SetTaskErrorMessage(const Vexbind::COMID& taskID,
                                     const Textura::LightStringT<char>& message) = 0;
    // Asks every registered task to end.
    virtual void TerminateAllTasks() = 0;
    // Waits up to `timeout` ms until no task is registered.
    virtual void WaitForAllTasks(unsigned long timeout) = 0;
    virtual void UnregisterTask(unsigned long threadID) = 0;

    // ---- tasks of one client (compared by the token's session id)
    virtual bool FindClientTask(const NetClientTokenPtr& token, const Vexbind::COMID& taskID,
                                ClientTaskThreadPtr& task) = 0;
    virtual bool FindClientTaskErrorMessage(const NetClientTokenPtr& token, const Vexbind::COMID& taskID,
                                            Textura::StringT<char>& message) = 0;
    // Asks the client's tasks to end.
    virtual void TerminateClientTasks(const NetClientTokenPtr& token) = 0;
    // The registered tasks.
    virtual int GetTaskCount() = 0;

protected:
    ~IClientTaskManager() = default;
};

} // namespace Authenticators

PLATFORM_DEFINE_UUID(Authenticators::IClientTaskManager, 0x7C3E5A19, 0x42D8, 0x4F6B, 0x9A, 0x11, 0x5E, 0x83,
                     0xC2, 0x07, 0xB4, 0x6D);

namespace KelmarNetSrv {

// The server's task manager, queried on the server object; "pServer != NULL" for a
// null server.
Holdwell::CoPtr<Authenticators::IClientTaskManager> GetClientTaskManager(Server* server);

namespace ServerImpl {

// The server's task manager, aggregated on the server: IUnknown goes to the server.
class ClientTaskManager final : public Authenticators::IClientTaskManager
{
public:
    explicit ClientTaskManager(Server* server);
    ~ClientTaskManager();

    HRESULT QueryInterface(REFIID iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    void ClearTaskErrorMessages() override;
    bool FindTaskErrorMessage(const Vexbind::COMID& taskID, Textura::StringT<char>& message) override;
    bool FindTask(const Vexbind::COMID& taskID, ClientTaskThreadPtr& task) override;
    bool FindTaskByThreadID(unsigned long threadID, ClientTaskThreadPtr& task) override;
    bool HasClientTasks(const NetClientTokenPtr& token) override;
    void RegisterTask(const ClientTaskThreadPtr& task) override;
    void SetTaskErrorMessage(const Vexbind::COMID& taskID,
                             const Textura::LightStringT<char>& message) override;
    void TerminateAllTasks() override;
    void WaitForAllTasks(unsigned long timeout) override;
    void UnregisterTask(unsigned long threadID) override;
    bool FindClientTask(const NetClientTokenPtr& token, const Vexbind::COMID& taskID,
                        ClientTaskThreadPtr& task) override;
    bool FindClientTaskErrorMessage(const NetClientTokenPtr& token, const Vexbind::COMID& taskID,
                                    Textura::StringT<char>& message) override;
    void TerminateClientTasks(const NetClientTokenPtr& token) override;
    int GetTaskCount() override;

    // The capacity of the error messages.
    static constexpr int kErrorMessageCapacity = 50;

private:
    struct ThreadIDTraits
    {
        static int HashValue(const ClientTaskThreadPtr& task) { return task->GetIDHashValue(); }
        static int HashValue(unsigned long threadID);
        static bool Equal(const ClientTaskThreadPtr& a, const ClientTaskThreadPtr& b)
        {
            return a->CompareID(*b) == 0;
        }
        static bool Equal(const ClientTaskThreadPtr& a, unsigned long threadID)
        {
            return a->CompareID(static_cast<unsigned>(threadID)) == 0;
        }
    };
    using TaskIDTraits =
        vosk::HashTableTraits_ByAttr<ClientTaskThreadPtr, Attribute_TaskID, TaskIDValueTraits>;
    using MessageTraits =
        vosk::HashTableTraits_ByAttr<TaskErrorMessagePtr, Attribute_TaskID, TaskIDValueTraits>;

    mutable Holdwell::ThreadMutex m_Lock;
    Loomer::Event m_NoTasks{true, true};
    Server* m_pServer;
    vosk::HashTableT<ClientTaskThreadPtr, ThreadIDTraits> m_TasksByThread;
    vosk::HashTableT<ClientTaskThreadPtr, TaskIDTraits> m_TasksByTaskID;
    vosk::CacheT<TaskErrorMessagePtr, MessageTraits> m_ErrorMessages{kErrorMessageCapacity};
};

void Delete_ClientTaskManager(ClientTaskManager* manager);

} // namespace ServerImpl
} // namespace KelmarNetSrv
