// The statement helpers of the key-range processor and the used-key scan: every
// statement runs on the connection the environment's provider gives the calling
// thread, with "?" markers bound by name in marker order.
#pragma once

#include <Tablora_Command.h>
#include <Tablora_Interfaces.h>
#include <Textura_String.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarDB {
namespace KeyRangeStatements {

using CommandPtr = Holdwell::CoPtr<Tablora::ICommand>;
using RowsPtr = Holdwell::CoPtr<Tablora::IRecordset>;

inline Holdwell::CoPtr<Tablora::IConnection> Connection(vosk::IServiceEnvironment* environment)
{
    return environment->GetService<Tablora::IConnectionProvider>()->GetConnection();
}

// A command of the text with no parameters yet.
inline CommandPtr Command(const Holdwell::CoPtr<Tablora::IConnection>& connection,
                          const Textura::StringT<char16_t>& text)
{
    const CommandPtr command = Tablora::CreateCommand(connection);
    command->SetTemplateCommandText(text);
    command->GetParams_()->Empty();
    return command;
}

inline void Bind(const CommandPtr& command, const char16_t* name, const Textura::StringT<char16_t>& value)
{
    command->GetParams_()->CreateParam_(name, Tablora::IParameters::Value(value));
}

inline RowsPtr Open(const CommandPtr& command)
{
    return command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
}

} // namespace KeyRangeStatements
} // namespace KelmarDB
