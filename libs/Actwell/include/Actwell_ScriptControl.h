// ScriptControl: one script engine behind the Script Control interface. It holds
// the language, loads code, adds named objects, runs one procedure under the
// time-out (120,000 ms unless set) and turns the engine's errors into messages
// beginning "ScriptControl error". Every run sees the global object "Debug"
// (IDebugImpl) and writes its start and duration to the program log.
//
// The language is handed to the engine only when code is set, code is checked
// for a procedure, or a statement runs. Procedure names compare case-sensitively
// although VBScript itself ignores case.
#pragma once

#include "Actwell_DynamicObject.h"

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>
#include <Vexbind_ComVariant.h>
#include <vosk_Arrays.h>
#include <vosk_Closures.h>

namespace Actwell {

using ComVariantArray = vosk::ArrayT<Vexbind::ComVariant>;

inline constexpr long kDefaultScriptTimeout = 120000;

// "Debug": Log writes its arguments to the program log as " :> <text>"; Msg also
// shows them in a message box (which, in a process without a user interface,
// writes to standard error and does not wait).
class IDebugImpl : public DynamicObject
{
public:
    HRESULT Log_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT Msg_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);

protected:
    IDebugImpl();
    HRESULT vInvoke(const Textura::StringT<char16_t>& name, DISPID id, REFIID iid, LCID lcid, WORD flags,
                    DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

private:
    // The arguments in source order, each converted to text and followed by a space.
    static bool LogArguments_(WORD flags, DISPPARAMS* params, Textura::StringT<char16_t>& text);
};

class ScriptControl : public virtual Holdwell::RefObjectBase
{
public:
    // Raises when the engine cannot be created.
    ScriptControl();
    virtual ~ScriptControl();
    ScriptControl(const ScriptControl&) = delete;
    ScriptControl& operator=(const ScriptControl&) = delete;

    // Supplies the site window before every run.
    vosk::ClosureT<void(ScriptControl*, void*&)> OnGetWindowHandle;

    void SetLanguage(const Textura::StringT<char16_t>& language) { m_strLanguage = language; }
    const Textura::StringT<char16_t>& GetLanguage() const { return m_strLanguage; }
    // 0 restores the default.
    void SetTimeout(long milliseconds) { m_nTimeout = milliseconds; }
    // The time-out set, or the engine's own when none was.
    long GetTimeout() const;
    bool IsExecuting() const { return m_bExecuting; }

    void SetObject(const Textura::StringT<char16_t>& name, IDispatch* object, bool addMembers);
    void RegisterGlobalObjects();

    bool SetCode(const Textura::StringT<char16_t>& code, Textura::StringT<char16_t>& error, long& line,
                 long& column);
    void SetCode(const Textura::StringT<char16_t>& code);
    bool ValidateCodeEx(const Textura::StringT<char16_t>& code, Textura::StringT<char16_t>& error, long& line,
                        long& column);
    bool ValidateCode(const Textura::StringT<char16_t>& code, Textura::StringT<char16_t>& message);
    bool CodeContainsProcedure(const Textura::StringT<char16_t>& code, Textura::StringT<char16_t> name,
                               long argCount, bool needsReturnValue);
    bool ContainsProcedure(Textura::StringT<char16_t> name, long argCount, bool needsReturnValue);

    Vexbind::ComVariant Execute(const Textura::StringT<char16_t>& name);
    // Zero or one argument; an empty name runs "Main". Raises on failure.
    Vexbind::ComVariant Execute(const Vexbind::ComVariant* argument, const Textura::StringT<char16_t>& name);
    // Any number of arguments; false and the error on failure.
    bool Execute(const Textura::StringT<char16_t>& name, const ComVariantArray& arguments,
                 Vexbind::ComVariant& result, Textura::StringT<char16_t>& error, long& line, long& column);
    void ExecuteStatement(const Textura::StringT<char16_t>& statement);

    void Reset();
    void ClearError();
    void GetErrorInformation(Textura::StringT<char16_t>& description, long& line, long& column);
    static Textura::StringT<char16_t> FormatErrorMessage(const Textura::StringT<char16_t>& description,
                                                         long line, long column,
                                                         const Textura::StringT<char16_t>& prefix);
    [[noreturn]] void ReportError();
    void* DoGetWindowHandle();

private:
    Textura::StringT<char16_t> m_strLanguage;
    Holdwell::CoPtr<IUnknown> m_pControl;
    Holdwell::CoPtr<IUnknown> m_pDebug;
    long m_nTimeout = 0;
    bool m_bExecuting = false;
    bool m_bGlobalObjectsRegistered = false;
};

using ScriptControlPtr = Holdwell::AutoPtr<ScriptControl>;

ScriptControlPtr NewScriptControl();

} // namespace Actwell
