#include "base/ovvclx_load.h"

#include "ovvclx_exceptions.h"

#include <Vexbind_CoInit.h>

#include <platform/messagebox.h>

#include <exception>
#include <optional>
#include <string>

namespace orvBasePkg {

namespace {

std::optional<Vexbind::CoInit>& Scope()
{
    static std::optional<Vexbind::CoInit> scope;
    return scope;
}

void ReportFailure(const char* text)
{
    platform::OutputDebugStringA(
        ("OvVCLX: COM could not be initialised: " + std::string(text) + "\n").c_str());
}

// The load step: the scope lives from the library's load to its unload.
struct LoadStep
{
    LoadStep()
    {
        OpenComScope();
        InstallExceptionHandling();
    }
    ~LoadStep()
    {
        UninstallExceptionHandling();
        CloseComScope();
    }
    LoadStep(const LoadStep&) = delete;
    LoadStep& operator=(const LoadStep&) = delete;
};

const LoadStep g_LoadStep;

} // namespace

void OpenComScope()
{
    std::optional<Vexbind::CoInit>& scope = Scope();
    if (scope)
        return;
    try {
        scope.emplace(COINIT_APARTMENTTHREADED);
    } catch (const std::exception& e) {
        ReportFailure(e.what());
    } catch (...) {
        ReportFailure("unknown failure");
    }
}

void CloseComScope()
{
    Scope().reset();
}

bool IsComScopeOpen()
{
    return Scope().has_value();
}

} // namespace orvBasePkg
