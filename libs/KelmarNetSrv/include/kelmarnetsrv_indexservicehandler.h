// The handler of the named service "Kelmar/IndexService": the peek at a term-hit
// cursor's current hit, the index export, the chunked transfer of a server file and
// the remote index creation with the list of its files.
//
//   | request                     | who                              | answers                     |
//   |-----------------------------|----------------------------------|-----------------------------|
//   | "TermHitCursor_PeekTermHit" | a logged-on client               | the hit's properties or none|
//   | "ExportIndex"               | an administrator (1110, code 18) | "TaskID"                    |
//   | "InitiateFileTransfer"      | an administrator: any file; else | "TaskID", "FileSize"        |
//   |                             | only the files its own creation  |                             |
//   |                             | tasks listed (1109, code 18)     |                             |
//   | "ContinueFileTransfer"      | the task's own client            | "ReadBytes", "EndOfFile"    |
//   | "CreateIndexRemotely"       | a logged-on client (by its right)| "TaskID"                    |
//   | "GetIndexFileNamesOnServer" | the task's own client            | "AllFilesSize", "FileNames" |
//
// A task id of another client, of an ended task or a text that is no GUID is an
// unknown task. "GetIndexFileNamesOnServer" waits for the build at most
// ServerLimits::TaskWaitTimeout (then code 16, "Task is still running."); a task that
// ends without its build answers 0 and no names.
#pragma once

#include <Askwell_RequestInterfaces.h>
#include <Holdwell_CoPtr.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarNetSrv {

Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_IndexService(vosk::IServiceEnvironment* environment);

} // namespace KelmarNetSrv
