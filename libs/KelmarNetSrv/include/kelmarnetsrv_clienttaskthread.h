// A client task: work a request starts on a thread of its own, which belongs to the
// client that asked for it and is known by its task id. The request that starts it
// answers the id at once; the client polls the task with "TaskStatus" and may stop it
// with "TaskTerminate".
//
// A task is made suspended and registers itself with the server's task manager at
// construction (the client's limit of running tasks refuses it there, code 3, before
// any work); the starting request resumes it. Its thread runs DoExecute under the
// runtime's guard in a COM scope of its own; a failure is kept as the task's error
// message for the next poll and stays the thread's exception information. The task
// unregisters when its thread ends.
//
// A task class provides GetProgress (called on request threads while the task runs:
// the class guards its progress with a lock of its own) and DoExecute, which polls
// TerminateRequested wherever it can stop and reserves its own database connection.
// Its constructor must not fail after the base's: the task is registered by then.
#pragma once

#include <kelmarnetsrv_netclienttoken.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Loomer_Threads.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>

#include <cstdint>

namespace KelmarNetSrv {

class Server;
struct IServerSession;

class ClientTaskThread : public Loomer::Thread
{
public:
    // Suspended, with a new task id, registered with the server's task manager; the
    // manager's refusal (too many tasks of the client) is raised.
    explicit ClientTaskThread(NetClientTokenPtr token);

    const Vexbind::COMID& GetTaskID() const { return m_TaskID; }
    NetClientTokenPtr GetClientToken() { return m_pClientToken; }
    NetClientTokenPtrC GetClientToken() const { return NetClientTokenPtrC(m_pClientToken); }
    // Through the token's server session.
    Server* GetServer();
    const Server* GetServer() const;
    Holdwell::CoPtr<IServerSession> GetSession();
    Holdwell::CoPtr<IServerSession> GetSession() const;

    // Stores the message as this task's error message in the server's task manager.
    void SetTaskErrorMessage(const Textura::LightStringT<char>& message);
    // Removes this task from the server's task manager.
    void UnregisterFromServer();
    // The task's work: DoExecute.
    void Execute_();
    Holdwell::CoPtr<ClientTaskThread> Self();

    // The bounds, the current position and a description of the current step.
    virtual void GetProgress(std::int64_t& minimum, std::int64_t& maximum, std::int64_t& current,
                             Textura::StringT<char16_t>& message) = 0;

protected:
    ~ClientTaskThread() override;

    // Nothing when a stop was requested before the start; else DoExecute under the
    // guard in an apartment-threaded COM scope, a failure stored and raised again.
    void Execute() override;
    // Unregisters, then the base's.
    void DoAfterExecute() override;
    virtual void DoExecute() = 0;

private:
    NetClientTokenPtr m_pClientToken;
    Vexbind::COMID m_TaskID;
};

using ClientTaskThreadPtr = Holdwell::CoPtr<ClientTaskThread>;

} // namespace KelmarNetSrv
