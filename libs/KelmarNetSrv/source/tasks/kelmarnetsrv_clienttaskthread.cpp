/*
 * Runs one client's task on its own thread and keeps it listed with the server's client task
 * manager meanwhile. The constructor registers the object under a fresh id, Execute runs the
 * task's work inside a COM apartment, and DoAfterExecute takes the entry out again. The manager is
 * reached through the token's session on each call, so registering, reporting and unregistering
 * all need that session.
 */
#include <kelmarnetsrv_clienttaskmanager.h>
#include <kelmarnetsrv_clienttaskthread.h>

#include <KelmarNetSrv_ServerSessionInterfaces.h>
#include <kelmarnetsrv_server.h>

#include <Faulter_Errors.h>
#include <Holdwell_Errors.h>
#include <Textura_Resources.h>
#include <Vexbind_CoInit.h>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_clienttaskthread";

} // namespace

ClientTaskThread::ClientTaskThread(NetClientTokenPtr token)
    : Loomer::Thread(true), m_pClientToken(token), m_TaskID(Vexbind::COMID::Generate())
{
    // The registration below goes through the token to its session, so a null token has to stop
    // here.
    if (m_pClientToken.IsNull())
        Faulter::ThrowAssertException("!pToken.IsEmpty()", kFile, __LINE__);
    // A refused registration leaves nothing behind: the thread waits at its start
    // gate and goes home with the handle.
    GetClientTaskManager(GetServer())->RegisterTask(Self());
}

// The task manager holds a reference while the task is registered, so nothing is left
// to unregister here.
ClientTaskThread::~ClientTaskThread() = default;

Server* ClientTaskThread::GetServer()
{
    const Holdwell::CoPtr<IServerSession> session = GetSession();
    const Holdwell::CoPtr<Server> server = session->GetServer();
    return server.Get();
}

const Server* ClientTaskThread::GetServer() const
{
    return const_cast<ClientTaskThread*>(this)->GetServer();
}

Holdwell::CoPtr<IServerSession> ClientTaskThread::GetSession()
{
    const Holdwell::CoPtr<IServerSession> session = m_pClientToken->GetSession_();
    // GetServer dereferences the result without a check of its own, so a null session must end
    // here as an error.
    if (session.IsNull())
        Holdwell::ThrowError_NullData_("IServerSession", kFile, __LINE__);
    return session;
}

Holdwell::CoPtr<IServerSession> ClientTaskThread::GetSession() const
{
    return const_cast<ClientTaskThread*>(this)->GetSession();
}

void ClientTaskThread::SetTaskErrorMessage(const Textura::LightStringT<char>& message)
{
    GetClientTaskManager(GetServer())->SetTaskErrorMessage(m_TaskID, message);
}

void ClientTaskThread::UnregisterFromServer()
{
    GetClientTaskManager(GetServer())->UnregisterTask(GetID());
}

void ClientTaskThread::Execute_()
{
    DoExecute();
}

Holdwell::CoPtr<ClientTaskThread> ClientTaskThread::Self()
{
    return Holdwell::CoPtr<ClientTaskThread>(this, true);
}

void ClientTaskThread::Execute()
{
    // A task told to end before it started does no work and stores no message.
    if (TerminateRequested())
        return;
    const Vexbind::CoInit scope(COINIT_APARTMENTTHREADED);
    Faulter::ExceptionInfoPtr info;
    Faulter::SafeExecuteCall([this] { Execute_(); }, info);
    if (info.IsNull())
        return;
    const Textura::StringT<char> message = Textura::GetMessage(info);
    // Stored before the rethrow, while the task is still registered. A status request looks for
    // the message only once the task is not found, so a later store could let a failed task show
    // as merely ended.
    SetTaskErrorMessage(Textura::LightStringT<char>(message.c_str(), message.Length()));
    Faulter::ThrowInformativeException(info);
}

void ClientTaskThread::DoAfterExecute()
{
    UnregisterFromServer();
    Loomer::Thread::DoAfterExecute();
}

} // namespace KelmarNetSrv
