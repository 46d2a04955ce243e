// The in-process dynamic request service: requests it makes are executed on the
// calling thread by the handler bound to their URI, with a connection obtained for
// the request from the service's environment. Two URIs are answered without a
// handler (case ignored in URI and name):
//
//   | URI           | request name   | parameters             | result "Result"        |
//   |---------------|----------------|------------------------|------------------------|
//   | "SQLMetaData" | "TableExists"  | TableName              | bool                   |
//   | "SQLMetaData" | "ColumnExists" | TableName, ColumnName  | bool                   |
//   | "SQL"         | the statement  | its "?" values, in order| the record set, static,|
//   |               |                |                        | read-only (no result   |
//   |               |                |                        | set without columns)   |
//
// The "SQL" answer runs a statement text that arrived in a request, so a service
// answers it only when made with it enabled, and then only one statement that begins
// with SELECT and holds no ";" and no comment outside literals and quoted names (on
// SQLite also run with the connection read-only). Its values travel as bound
// parameters only.
//
// A request obtains its connection at its first Execute (a second one reuses it) and
// gives it back, the way it obtained it, when its last reference goes.
#pragma once

#include "Tablora_Interfaces.h"

#include <Askwell_RequestInterfaces.h>
#include <ZEPT_TypeNames.h>
#include <vosk_ServiceEnvironment.h>

namespace Tablora {

// Supplied by an environment that decides the connection per request.
struct IDynamicRequestConnectionProvider : public IUnknown
{
    virtual Holdwell::CoPtr<IConnection>
    GetConnection(Holdwell::CoPtrC<Askwell::IDynamicRequest> request) = 0;
    // The request no longer needs the connection it was given.
    virtual void ReleaseConnection(Holdwell::CoPtr<Askwell::IDynamicRequest> request) = 0;

protected:
    ~IDynamicRequestConnectionProvider() = default;
};

// A new service without handlers, answering "SQL" only with `sqlRequestEnabled`. The
// environment owns the service and outlives it; it is not counted. The service also
// answers Askwell::IDynamicRequestHandlerBinder.
Holdwell::CoPtr<Askwell::IDynamicRequestService>
CreateDynamicRequestService(vosk::IServiceEnvironment* environment, bool sqlRequestEnabled = false);

} // namespace Tablora

PLATFORM_DEFINE_UUID(Tablora::IDynamicRequestConnectionProvider, 0x415A3693, 0xD47B, 0x47E7, 0xB9, 0xA6, 0x9D,
                     0x75, 0x54, 0xE7, 0xC8, 0x04);

// The name under which a value holds the "SQL" answer's record set.
ZEPT_DEFINE_TYPE_NAME(Tablora::IRecordset, "Tablora::IRecordset");
