// The small statement steps the request handlers share: a template command on the
// request's connection, a named parameter, the rows of a read, a Boolean parameter of
// the request. Every read is static, read-only and client-side, so that a handler can
// walk its rows after the command is gone.
#pragma once

#include "kelmardb_requesthandler.h"

#include <Tablora_Command.h>
#include <Tablora_Interfaces.h>
#include <Textura_String.h>
#include <ZEPT_Properties.h>

namespace KelmarDB::RequestStatements {

using CommandPtr = Holdwell::CoPtr<Tablora::ICommand>;
using ConnectionPtr = Holdwell::CoPtr<Tablora::IConnection>;
using RecordsetPtr = Holdwell::CoPtr<Tablora::IRecordset>;

// A command of the template text (braced names are the connection's to rewrite).
inline CommandPtr Statement(const ConnectionPtr& connection, const Textura::StringT<char16_t>& text)
{
    const CommandPtr command = Tablora::CreateCommand(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    command->SetTemplateCommandText(text);
    return command;
}

inline void Bind(const CommandPtr& command, const char16_t* name, const Tablora::IParameters::Value& value)
{
    command->GetParams_()->CreateParam_(name, value);
}

inline RecordsetPtr Open(const CommandPtr& command)
{
    return command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
}

// False unless the request carries the parameter as true.
inline bool BoolParam(const RequestPtrC& request, const char16_t* name)
{
    return ZEPT::GetBoolProperty(request->GetParams(), name, false);
}

} // namespace KelmarDB::RequestStatements
