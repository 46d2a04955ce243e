// What the remote index and its query cursor share for server tasks and for the
// dynamic requests of the server's index service.
#pragma once

#include <kelmarnetcli_netconnection.h>

#include <Askwell_RequestInterfaces.h>
#include <Holdwell_CoPtr.h>
#include <Vexbind_COMID.h>
#include <vosk_ServiceEnvironment.h>

#include <chrono>
#include <exception>

namespace KelmarNetCli {

// Sends "TaskTerminate" for a task when it goes, however the code around it ends.
// A failing terminate is raised unless an error is already leaving.
class TaskTerminator
{
public:
    TaskTerminator(const NetConnection* connection, const Vexbind::COMID& taskID)
        : m_pConnection(connection), m_TaskID(taskID)
    {}
    TaskTerminator(const TaskTerminator&) = delete;
    TaskTerminator& operator=(const TaskTerminator&) = delete;
    ~TaskTerminator() noexcept(false);

private:
    const NetConnection* m_pConnection;
    Vexbind::COMID m_TaskID;
    int m_nUncaught = std::uncaught_exceptions();
};

// Waits one poll interval (1,000 ms unless given), then asks "TaskStatus" for the
// task: true when its position reached its maximum. A task the server no longer knows
// ("Current" -1) raises "The document server no longer knows task {…}.".
bool PollTaskOnce(const NetConnection* connection, const Vexbind::COMID& taskID, int& min, int& max,
                  int& current, std::chrono::milliseconds interval = std::chrono::milliseconds(1000));

// A dynamic request addressed to the server's index service "Kelmar/IndexService".
Holdwell::CoPtr<Askwell::IDynamicRequest> CreateIndexServiceRequest(vosk::IServiceEnvironment* environment);

} // namespace KelmarNetCli
