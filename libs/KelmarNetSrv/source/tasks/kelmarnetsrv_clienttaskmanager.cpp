#include "requests/kelmarnetsrv_resources.h"

#include <kelmarnetsrv_clienttaskmanager.h>
#include <kelmarnetsrv_responses.h>
#include <kelmarnetsrv_server.h>

#include <Faulter_Errors.h>
#include <vosk_Arrays.h>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_clienttaskmanager";

using Lock = Holdwell::ThreadMutexLock;

bool SameClient(const NetClientTokenPtr& token, const Textura::StringT<char16_t>& sessionID)
{
    return !token.IsNull() && token->CompareSessionID(sessionID) == 0;
}

bool SameClient(const NetClientTokenPtr& a, const NetClientTokenPtrC& b)
{
    return !a.IsNull() && !b.IsNull() && a->CompareSessionID(*b) == 0;
}

} // namespace

Holdwell::CoPtr<Authenticators::IClientTaskManager> GetClientTaskManager(Server* server)
{
    if (server == nullptr)
        Faulter::ThrowAssertException("pServer != NULL", kFile, __LINE__);
    void* manager = nullptr;
    if (FAILED(server->QueryInterface(uuidT<Authenticators::IClientTaskManager>::uuid(), &manager)))
        Faulter::ThrowException("Invalid cast: the server has no client task manager");
    return Holdwell::CoPtr<Authenticators::IClientTaskManager>(
        static_cast<Authenticators::IClientTaskManager*>(manager));
}

namespace ServerImpl {

int ClientTaskManager::ThreadIDTraits::HashValue(unsigned long threadID)
{
    return vosk::HashTraits<unsigned int>::HashValue(static_cast<unsigned int>(threadID));
}

ClientTaskManager::ClientTaskManager(Server* server) : m_pServer(server) {}

ClientTaskManager::~ClientTaskManager()
{
    // The tasks and messages go after the lock.
    vosk::ArrayT<ClientTaskThreadPtr> tasks;
    {
        const Lock lock(&m_Lock, kFile, __LINE__);
        for (auto it = m_TasksByThread.GetFirst(); !it.AtEnd(); it.Next())
            tasks.Add(it.cref_At());
        m_TasksByThread.RemoveAll();
        m_TasksByTaskID.RemoveAll();
        m_ErrorMessages.Empty();
    }
}

HRESULT ClientTaskManager::QueryInterface(REFIID iid, void** object)
{
    return m_pServer->QueryInterface(iid, object);
}

std::uint32_t ClientTaskManager::AddRef()
{
    return m_pServer->AddRef();
}

std::uint32_t ClientTaskManager::Release()
{
    return m_pServer->Release();
}

void ClientTaskManager::ClearTaskErrorMessages()
{
    const Lock lock(&m_Lock, kFile, __LINE__);
    m_ErrorMessages.Empty();
}

bool ClientTaskManager::FindTaskErrorMessage(const Vexbind::COMID& taskID, Textura::StringT<char>& message)
{
    const Lock lock(&m_Lock, kFile, __LINE__);
    TaskErrorMessagePtr found;
    if (!m_ErrorMessages.Find(taskID, found)) {
        message.Empty();
        return false;
    }
    if (found.IsNull())
        Faulter::ThrowAssertException("!pMessage.IsEmpty()", kFile, __LINE__);
    message = found->GetMessageA();
    found = nullptr;
    return true;
}

bool ClientTaskManager::FindTask(const Vexbind::COMID& taskID, ClientTaskThreadPtr& task)
{
    const Lock lock(&m_Lock, kFile, __LINE__);
    return m_TasksByTaskID.Lookup(taskID, task);
}

bool ClientTaskManager::FindTaskByThreadID(unsigned long threadID, ClientTaskThreadPtr& task)
{
    const Lock lock(&m_Lock, kFile, __LINE__);
    return m_TasksByThread.Lookup(threadID, task);
}

bool ClientTaskManager::HasClientTasks(const NetClientTokenPtr& token)
{
    if (token.IsNull())
        return false;
    const Lock lock(&m_Lock, kFile, __LINE__);
    for (auto it = m_TasksByThread.GetFirst(); !it.AtEnd(); it.Next())
        if (it.cref_At()->GetClientToken().Get() == token.Get())
            return true;
    return false;
}

void ClientTaskManager::RegisterTask(const ClientTaskThreadPtr& task)
{
    if (task.IsNull())
        Faulter::ThrowAssertException("!pTask.IsEmpty()", kFile, __LINE__);
    const Lock lock(&m_Lock, kFile, __LINE__);
    // A client's tasks are bounded: every task is a thread.
    const NetClientTokenPtrC client = static_cast<const ClientTaskThread&>(*task).GetClientToken();
    int running = 0;
    for (auto it = m_TasksByThread.GetFirst(); !it.AtEnd(); it.Next())
        if (SameClient(it.cref_At()->GetClientToken(), client))
            ++running;
    if (running >= m_pServer->GetServerLimits().MaxClientTasksPerClient) {
        Textura::StringT<char16_t> count;
        count.FromInt(running);
        const Textura::StringT<char16_t> text = Textura::StringT<char16_t>::_Format(
            Private::LoadStringW(Private::IDS_TOO_MANY_CLIENT_TASKS, "IDS_TOO_MANY_CLIENT_TASKS").c_str(),
            count);
        ThrowServerError(3, Textura::StringT<char>(text));
    }
    m_TasksByThread.Add(task);
    m_TasksByTaskID.Add(task);
    if (m_TasksByThread.GetCount() == 1)
        m_NoTasks.Reset();
}

void ClientTaskManager::SetTaskErrorMessage(const Vexbind::COMID& taskID,
                                            const Textura::LightStringT<char>& message)
{
    const Lock lock(&m_Lock, kFile, __LINE__);
    // The message belongs to the client of the task, while the task is registered.
    ClientTaskThreadPtr task;
    Textura::StringT<char16_t> sessionID;
    if (m_TasksByTaskID.Lookup(taskID, task))
        sessionID = static_cast<const ClientTaskThread&>(*task).GetClientToken()->GetSessionID();
    m_ErrorMessages.Remove(taskID);
    m_ErrorMessages.Add(TaskErrorMessagePtr(
        new TaskErrorMessage(taskID, Textura::StringT<char>(message.c_str(), message.Length()), sessionID)));
}

void ClientTaskManager::TerminateAllTasks()
{
    const Lock lock(&m_Lock, kFile, __LINE__);
    for (auto it = m_TasksByThread.GetFirst(); !it.AtEnd(); it.Next())
        it.cref_At()->Terminate();
}

// Nothing is ended forcibly: a task that does not end in time stays registered
// until its thread ends.
void ClientTaskManager::WaitForAllTasks(unsigned long timeout)
{
    m_NoTasks.WaitFor(static_cast<std::uint32_t>(timeout));
}

void ClientTaskManager::UnregisterTask(unsigned long threadID)
{
    ClientTaskThreadPtr removed; // let go after the lock
    const Lock lock(&m_Lock, kFile, __LINE__);
    if (!m_TasksByThread.RemoveByKey(threadID, removed))
        return;
    m_TasksByTaskID.RemoveByKey(removed->GetTaskID());
    if (m_TasksByThread.IsEmpty())
        m_NoTasks.Set();
}

bool ClientTaskManager::FindClientTask(const NetClientTokenPtr& token, const Vexbind::COMID& taskID,
                                       ClientTaskThreadPtr& task)
{
    ClientTaskThreadPtr found;
    {
        const Lock lock(&m_Lock, kFile, __LINE__);
        if (m_TasksByTaskID.Lookup(taskID, found) &&
            SameClient(token, static_cast<const ClientTaskThread&>(*found).GetClientToken())) {
            task = found;
            return true;
        }
    }
    task = nullptr;
    return false;
}

bool ClientTaskManager::FindClientTaskErrorMessage(const NetClientTokenPtr& token,
                                                   const Vexbind::COMID& taskID,
                                                   Textura::StringT<char>& message)
{
    const Lock lock(&m_Lock, kFile, __LINE__);
    TaskErrorMessagePtr found;
    if (!m_ErrorMessages.Find(taskID, found) || !SameClient(token, found->GetSessionID())) {
        message.Empty();
        return false;
    }
    message = found->GetMessageA();
    found = nullptr;
    return true;
}

void ClientTaskManager::TerminateClientTasks(const NetClientTokenPtr& token)
{
    if (token.IsNull())
        return;
    const Lock lock(&m_Lock, kFile, __LINE__);
    for (auto it = m_TasksByThread.GetFirst(); !it.AtEnd(); it.Next())
        if (SameClient(token, static_cast<const ClientTaskThread&>(*it.cref_At()).GetClientToken()))
            it.cref_At()->Terminate();
}

int ClientTaskManager::GetTaskCount()
{
    const Lock lock(&m_Lock, kFile, __LINE__);
    return m_TasksByThread.GetCount();
}

void Delete_ClientTaskManager(ClientTaskManager* manager)
{
    delete manager;
}

} // namespace ServerImpl
} // namespace KelmarNetSrv
