// The VBScript interpreter behind the engine interface.
#include "engine.h"
#include "vbs_runtime.h"

namespace platform::script {

namespace {

// Forwards the engine interface to one interpreter held by value, so scripts, globals and limits
// last as long as this object, or until Reset.
class VbsEngine final : public ScriptEngine
{
public:
    void AddCode(std::u16string_view code) override { m_interp.AddCode(code); }
    // Takes the same path as AddCode, so procedures declared in a statement stay defined too.
    void ExecuteStatement(std::u16string_view code) override { m_interp.AddCode(code); }
    Value Eval(std::u16string_view expression) override { return m_interp.Evaluate(expression); }
    Value Run(std::u16string_view name, std::span<Value> args) override { return m_interp.Run(name, args); }
    void AddObject(std::u16string_view name, Object* object, bool addMembers) override
    {
        m_interp.AddObject(name, object, addMembers);
    }
    void Reset() override { m_interp.Reset(); }
    bool Running() const override { return m_interp.Running(); }
    std::vector<ProcedureInfo> Procedures() override { return m_interp.Procedures(); }
    void SetTimeout(long milliseconds) override { m_interp.SetTimeout(milliseconds); }
    void SetMemoryLimit(std::size_t bytes) override { m_interp.SetMemoryLimit(bytes); }
    void SetCreateObject(CreateObjectFn fn) override { m_interp.SetCreateObject(std::move(fn)); }
    void SetOwnerWindow(void* owner) override { m_interp.SetOwnerWindow(owner); }
    void SetAllowUI(bool allow) override
    {
        // Passing null takes back the refusing handler that is installed below.
        if (allow) {
            m_interp.SetMessageBox(nullptr);
            return;
        }
        // Raising from the handler ends the request as script error 70, so the script never
        // receives an invented button or input text.
        m_interp.SetMessageBox([](const vbs::MessageBoxRequest&, std::u16string*) -> std::int32_t {
            Raise(70, u"Permission denied");
        });
    }

private:
    vbs::Interp m_interp;
};

} // namespace

// The caller owns the engine and sees only the interface, which keeps the interpreter's header out
// of other code.
std::unique_ptr<ScriptEngine> CreateVbsEngine()
{
    return std::make_unique<VbsEngine>();
}

} // namespace platform::script
