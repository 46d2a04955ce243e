// The answer of a file store to the transaction service's requests: a file store has
// no transactions. "InTransaction" sets the result "Result" to false (in a new result
// set when the caller has none); "BeginTransaction", "CommitTransaction" and
// "RollbackTransaction" raise "DynamicRequestHandler::ExecuteRequest_<name> is not
// implemented" before touching the result set. Names are matched exactly; any other
// raises "Could not handle request '<name>' in the context of URI='<uri>'".
//
// Nothing binds the handler; it is offered to hosts that want it. Its table is fixed
// when it is made, so any number of threads may use one handler at once.
#pragma once

#include <Askwell_RequestInterfaces.h>

#include <Holdwell_CoPtr.h>

namespace vosk {
struct IServiceEnvironment;
}

namespace KelmarFile {

// The environment is not used.
Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_TransactionService(vosk::IServiceEnvironment* environment);

} // namespace KelmarFile
