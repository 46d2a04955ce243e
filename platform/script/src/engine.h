// One script engine behind the Script-Control-like facade: the VBScript interpreter
// or Duktape for JScript. Failures (compile and run-time) raise ScriptError with the
// line (1-based) and column (0-based, 0 where the engine gives none).
#pragma once

#include "object.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::script {

struct ProcedureInfo
{
    std::u16string name;
    int argumentCount;
    bool hasReturnValue;
};

// Creates an object for CreateObject / new ActiveXObject by program id; null when
// the host has none (the engines then try their own).
using CreateObjectFn = std::function<RefPtr<Object>(std::u16string_view progId)>;

class ScriptEngine
{
public:
    virtual ~ScriptEngine() = default;

    // Compiles the code and runs its top-level statements; its procedures stay.
    virtual void AddCode(std::u16string_view code) = 0;
    // Runs statements in the global scope.
    virtual void ExecuteStatement(std::u16string_view code) = 0;
    virtual Value Eval(std::u16string_view expression) = 0;
    // Calls a global procedure; arguments are passed by reference where the language
    // has that, so a procedure's writes come back in `args`.
    virtual Value Run(std::u16string_view name, std::span<Value> args) = 0;
    // A named object; with addMembers its members are global names as well.
    virtual void AddObject(std::u16string_view name, Object* object, bool addMembers) = 0;
    // Discards code, globals and objects. Not while the engine runs (a host object
    // called from a script asking for it): the caller checks Running() first.
    virtual void Reset() = 0;
    virtual bool Running() const = 0;
    virtual std::vector<ProcedureInfo> Procedures() = 0;
    // Milliseconds a call may take; 0 or less: no limit.
    virtual void SetTimeout(long milliseconds) = 0;
    // Bytes the scripts' values may hold together (by default 512 MB); beyond it
    // they fail with "Out of memory".
    virtual void SetMemoryLimit(std::size_t bytes) = 0;
    virtual void SetCreateObject(CreateObjectFn fn) = 0;
    // Whether scripts may show message boxes (MsgBox, InputBox); when not, those
    // fail with "Permission denied" (70).
    virtual void SetAllowUI(bool allow) = 0;
    // The window the scripts' message boxes belong to.
    virtual void SetOwnerWindow(void* owner) = 0;
};

std::unique_ptr<ScriptEngine> CreateVbsEngine();
std::unique_ptr<ScriptEngine> CreateJsEngine();

} // namespace platform::script
