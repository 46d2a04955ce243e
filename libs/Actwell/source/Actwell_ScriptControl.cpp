#include "Actwell_ScriptControl.h"

#include <Chronel_DateTime.h>
#include <Chronel_TimeSpan.h>
#include <Faulter_Errors.h>
#include <Ledgerly_LogFile.h>
#include <Textura_Compare.h>
#include <Textura_Format.h>
#include <vosk_ComErrors.h>
#include <vosk_ComString.h>

#include <platform/locale.h>
#include <platform/messagebox.h>
#include <platform/script.h>

#include <vector>

namespace Actwell {

namespace {

using String = Textura::StringT<char16_t>;

bool Equal(const String& a, const String& b)
{
    return Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

// Clears a flag when the operation ends, also when it raises.
class ExecutingScope
{
public:
    explicit ExecutingScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ExecutingScope() { m_flag = false; }
    ExecutingScope(const ExecutingScope&) = delete;
    ExecutingScope& operator=(const ExecutingScope&) = delete;

private:
    bool& m_flag;
};

[[noreturn]] void Raise(const String& message)
{
    Faulter::ThrowException_(message.c_str(), message.Length());
}

Holdwell::CoPtr<IScriptControl> ControlOf(const Holdwell::CoPtr<IUnknown>& control)
{
    return Holdwell::CoPtr<IScriptControl>(control);
}

void PutLanguage(IScriptControl* control, const String& language)
{
    vosk::CheckComError(control->put_Language(nullptr));
    const vosk::ComString name(language);
    vosk::CheckComError(control->put_Language(name));
}

} // namespace

// ---- Debug ---------------------------------------------------------------------

IDebugImpl::IDebugImpl()
{
    AddMethod(u"Log", DISPATCH_METHOD);
    AddMethod(u"Msg", DISPATCH_METHOD);
    Init();
}

HRESULT IDebugImpl::vInvoke(const String& name, DISPID, REFIID, LCID, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* excepInfo, UINT*)
{
    if (Equal(name, u"Log"))
        return Log_MethodImpl(flags, params, result, excepInfo);
    if (Equal(name, u"Msg"))
        return Msg_MethodImpl(flags, params, result, excepInfo);
    return DISP_E_MEMBERNOTFOUND;
}

bool IDebugImpl::LogArguments_(WORD flags, DISPPARAMS* params, String& text)
{
    if (!(flags & DISPATCH_METHOD))
        return false;
    for (UINT i = 0; i < ArgumentCount(params); ++i) {
        Vexbind::ComVariant converted;
        if (FAILED(VariantChangeType(&converted, &SourceArgument(params, i), 0, VT_BSTR)))
            continue;
        text += String(converted.bstrVal, static_cast<int>(SysStringLen(converted.bstrVal)));
        text += u' ';
    }
    const Textura::StringT<char> narrow(text);
    Ledgerly::WriteLogFmt(" :> %s", narrow.IsEmpty() ? "" : narrow.c_str());
    return true;
}

HRESULT IDebugImpl::Log_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*)
{
    String text;
    return LogArguments_(flags, params, text) ? S_OK : DISP_E_TYPEMISMATCH;
}

HRESULT IDebugImpl::Msg_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*)
{
    String text;
    if (!LogArguments_(flags, params, text))
        return DISP_E_TYPEMISMATCH;
    platform::MessageBox(nullptr, text.c_str(), u"Script debug",
                         platform::MB_TASKMODAL | platform::MB_ICONINFORMATION);
    return S_OK;
}

// ---- ScriptControl -------------------------------------------------------------

ScriptControl::ScriptControl() : m_strLanguage(u"VBScript")
{
    IUnknown* control = nullptr;
    vosk::CheckComError(platform::script::CreateScriptControl(CLSID_ScriptControl, IID_IUnknown,
                                                              reinterpret_cast<void**>(&control)));
    m_pControl = Holdwell::CoPtr<IUnknown>(control);
}

ScriptControl::~ScriptControl() = default;

ScriptControlPtr NewScriptControl()
{
    return ScriptControlPtr(new Holdwell::AutoObject<ScriptControl, Holdwell::RefObject>());
}

long ScriptControl::GetTimeout() const
{
    if (m_nTimeout != 0)
        return m_nTimeout;
    LONG timeout = 0;
    vosk::CheckComError(ControlOf(m_pControl)->get_Timeout(&timeout));
    return timeout;
}

void ScriptControl::SetObject(const String& name, IDispatch* object, bool addMembers)
{
    const Holdwell::CoPtr<IScriptControl> control = ControlOf(m_pControl);
    const vosk::ComString text(name);
    vosk::CheckComError(control->AddObject(text, object, addMembers ? VARIANT_TRUE : VARIANT_FALSE));
}

void ScriptControl::RegisterGlobalObjects()
{
    if (m_bGlobalObjectsRegistered)
        return;
    if (!m_pDebug)
        m_pDebug = Holdwell::CoPtr<IUnknown>(MakeDynamicObject<IDebugImpl>());
    const Holdwell::CoPtr<IDispatch> debug(m_pDebug);
    SetObject(u"Debug", debug.Get(), false);
    m_bGlobalObjectsRegistered = true;
}

bool ScriptControl::SetCode(const String& code, String& error, long& line, long& column)
{
    error.Empty();
    line = 0;
    column = 0;
    const Holdwell::CoPtr<IScriptControl> control = ControlOf(m_pControl);
    PutLanguage(control.Get(), m_strLanguage);
    const vosk::ComString text(code);
    if (FAILED(control->AddCode(text))) {
        GetErrorInformation(error, line, column);
        return false;
    }
    return true;
}

void ScriptControl::SetCode(const String& code)
{
    String error;
    long line = 0;
    long column = 0;
    if (!SetCode(code, error, line, column))
        Raise(FormatErrorMessage(error, line, column, u"ScriptControl error during adding code."));
}

bool ScriptControl::ValidateCodeEx(const String& code, String& error, long& line, long& column)
{
    bool ok = false;
    try {
        ok = SetCode(code, error, line, column);
    } catch (...) {
        Reset();
        throw;
    }
    Reset();
    return ok;
}

bool ScriptControl::ValidateCode(const String& code, String& message)
{
    message.Empty();
    String error;
    long line = 0;
    long column = 0;
    if (ValidateCodeEx(code, error, line, column))
        return true;
    message = FormatErrorMessage(error, line, column, u"Unknown error during code adding");
    return false;
}

bool ScriptControl::CodeContainsProcedure(const String& code, String name, long argCount,
                                          bool needsReturnValue)
{
    bool contains = false;
    try {
        const Holdwell::CoPtr<IScriptControl> control = ControlOf(m_pControl);
        PutLanguage(control.Get(), m_strLanguage);
        const vosk::ComString text(code);
        if (SUCCEEDED(control->AddCode(text)))
            contains = ContainsProcedure(name, argCount, needsReturnValue);
    } catch (...) {
        Reset();
        throw;
    }
    Reset();
    return contains;
}

bool ScriptControl::ContainsProcedure(String name, long argCount, bool needsReturnValue)
{
    const Holdwell::CoPtr<IScriptControl> control = ControlOf(m_pControl);
    IScriptProcedureCollection* rawProcedures = nullptr;
    vosk::CheckComError(control->get_Procedures(&rawProcedures));
    const Holdwell::CoPtr<IScriptProcedureCollection> procedures(rawProcedures);
    LONG count = 0;
    vosk::CheckComError(procedures->get_Count(&count));
    for (LONG i = 1; i <= count; ++i) {
        Vexbind::ComVariant index;
        index.vt = VT_I4;
        index.lVal = i;
        IScriptProcedure* rawItem = nullptr;
        vosk::CheckComError(procedures->get_Item(index, &rawItem));
        const Holdwell::CoPtr<IScriptProcedure> item(rawItem);
        vosk::ComString itemName;
        vosk::CheckComError(item->get_Name(itemName.GetAddress()));
        LONG itemArgs = 0;
        vosk::CheckComError(item->get_NumArgs(&itemArgs));
        VARIANT_BOOL hasReturn = VARIANT_FALSE;
        vosk::CheckComError(item->get_HasReturnValue(&hasReturn));
        if (Equal(itemName.ToStringW(), name) && itemArgs == argCount)
            return needsReturnValue ? hasReturn == VARIANT_TRUE : true;
    }
    return false;
}

Vexbind::ComVariant ScriptControl::Execute(const String& name)
{
    return Execute(nullptr, name);
}

Vexbind::ComVariant ScriptControl::Execute(const Vexbind::ComVariant* argument, const String& name)
{
    ExecutingScope executing(m_bExecuting);
    const String procedure = name.IsEmpty() ? String(u"Main") : name;
    ComVariantArray arguments;
    if (argument)
        arguments.Add(*argument);
    if (!ContainsProcedure(procedure, argument ? 1 : 0, false)) {
        Faulter::ThrowException(u"ScriptControl error: Procedure not found - %s(%s).", procedure.c_str(),
                                argument ? u"Param_1" : u"");
    }
    const Textura::StringT<char> narrowName(procedure);
    const Chronel::DateTime started = Chronel::DateTime::Now();
    Ledgerly::WriteLogFmt("Script started. Function name: %s", narrowName.c_str());
    Vexbind::ComVariant result;
    String error;
    long line = 0;
    long column = 0;
    bool ok = false;
    try {
        ok = Execute(procedure, arguments, result, error, line, column);
    } catch (...) {
        const Chronel::TimeSpan took(started, Chronel::DateTime::Now());
        Ledgerly::WriteLogFmt("Script finished in %s. Function name: %s",
                              took.ToStringA(platform::LOCALE_USER_DEFAULT).c_str(), narrowName.c_str());
        throw;
    }
    const Chronel::TimeSpan took(started, Chronel::DateTime::Now());
    Ledgerly::WriteLogFmt("Script finished in %s. Function name: %s",
                          took.ToStringA(platform::LOCALE_USER_DEFAULT).c_str(), narrowName.c_str());
    if (!ok) {
        const String prefix =
            String(u"ScriptControl error during script execution.\nFunction name: ") + procedure;
        Raise(FormatErrorMessage(error, line, column, prefix));
    }
    return result;
}

bool ScriptControl::Execute(const String& name, const ComVariantArray& arguments, Vexbind::ComVariant& result,
                            String& error, long& line, long& column)
{
    ExecutingScope executing(m_bExecuting);
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(arguments.Count()));
    if (!array)
        vosk::CheckComError(E_OUTOFMEMORY);
    struct ArrayOwner
    {
        SAFEARRAY* array;
        ~ArrayOwner() { SafeArrayDestroy(array); }
    } owner{array};
    for (LONG i = 0; i < arguments.Count(); ++i)
        vosk::CheckComError(SafeArrayPutElement(array, &i, const_cast<Vexbind::ComVariant*>(&arguments[i])));

    const Holdwell::CoPtr<IScriptControl> control = ControlOf(m_pControl);
    vosk::CheckComError(control->put_SitehWnd(reinterpret_cast<std::intptr_t>(DoGetWindowHandle())));
    vosk::CheckComError(control->put_Timeout(m_nTimeout != 0 ? m_nTimeout : kDefaultScriptTimeout));
    RegisterGlobalObjects();
    const vosk::ComString procedure(name);
    Vexbind::ComVariant returned;
    if (FAILED(control->Run(procedure, &owner.array, &returned))) {
        GetErrorInformation(error, line, column);
        return false;
    }
    result = static_cast<Vexbind::ComVariant&&>(returned);
    return true;
}

void ScriptControl::ExecuteStatement(const String& statement)
{
    ExecutingScope executing(m_bExecuting);
    const Holdwell::CoPtr<IScriptControl> control = ControlOf(m_pControl);
    PutLanguage(control.Get(), m_strLanguage);
    const vosk::ComString text(statement);
    if (SUCCEEDED(control->ExecuteStatement(text))) {
        Reset();
        return;
    }
    String error;
    long line = 0;
    long column = 0;
    GetErrorInformation(error, line, column);
    Raise(FormatErrorMessage(error, line, column, u"ScriptControl error during statement execution."));
}

void ScriptControl::Reset()
{
    vosk::CheckComError(ControlOf(m_pControl)->Reset());
    m_bGlobalObjectsRegistered = false;
}

void ScriptControl::ClearError()
{
    IScriptError* rawError = nullptr;
    vosk::CheckComError(ControlOf(m_pControl)->get_Error(&rawError));
    const Holdwell::CoPtr<IScriptError> error(rawError);
    vosk::CheckComError(error->Clear());
}

void ScriptControl::GetErrorInformation(String& description, long& line, long& column)
{
    description.Empty();
    line = 0;
    column = 0;
    IScriptError* rawError = nullptr;
    vosk::CheckComError(ControlOf(m_pControl)->get_Error(&rawError));
    const Holdwell::CoPtr<IScriptError> error(rawError);
    vosk::ComString text;
    vosk::CheckComError(error->get_Description(text.GetAddress()));
    description = text.ToStringW();
    LONG value = 0;
    vosk::CheckComError(error->get_Line(&value));
    line = value;
    vosk::CheckComError(error->get_Column(&value));
    column = value;
    ClearError();
}

String ScriptControl::FormatErrorMessage(const String& description, long line, long column,
                                         const String& prefix)
{
    if (line <= 0)
        return prefix;
    const char16_t* format = u"ScriptControl error at line %i, column %i - %s.";
    const int lineNumber = static_cast<int>(line);
    const int columnNumber = static_cast<int>(column);
    const int length = Textura::FormatLen(format, lineNumber, columnNumber, description.c_str());
    std::vector<char16_t> buffer(static_cast<size_t>(length) + 1);
    Textura::Format(buffer.data(), length + 1, format, lineNumber, columnNumber, description.c_str());
    return String(buffer.data(), length);
}

void ScriptControl::ReportError()
{
    String error;
    long line = 0;
    long column = 0;
    GetErrorInformation(error, line, column);
    Raise(FormatErrorMessage(error, line, column, u"ScriptControl error during script execution."));
}

void* ScriptControl::DoGetWindowHandle()
{
    void* handle = nullptr;
    OnGetWindowHandle(this, handle);
    return handle;
}

} // namespace Actwell
