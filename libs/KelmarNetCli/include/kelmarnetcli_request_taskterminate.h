// Stops a task that the server runs for the client and releases it; an id the server
// no longer knows is answered without an error.
//
//   request body   <Task ID="<task id>"/>
//   response       none
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Vexbind_COMID.h>
#include <kelmarnetcli_clientrequest.h>

namespace KelmarNetCli::Requests::TaskTerminate {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    Request(const NetConnection* pConnection, const Vexbind::COMID& taskID);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return false; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    void SetTaskID(const Vexbind::COMID& id);
    Vexbind::COMID GetTaskID() const { return m_TaskID; }

    Holdwell::AutoPtr<Request> Self();

private:
    Vexbind::COMID m_TaskID;
};

} // namespace KelmarNetCli::Requests::TaskTerminate
