// The test components: TTestLoadComponent, whose hooks write "Name:Hook" into one
// shared log and whose DependsOn binds it to another component's sequencer, and the
// helpers that read them from text form files into a root of the test.
#pragma once

#include <ovcomponent.h>
#include <vosk_Updatable.h>

#include <platform/vcl/classes.h>

#include <string>
#include <vector>

namespace OvVclxTest {

// Every hook of every test component, in call order, while Logging() is set (the
// benchmark clears it, so that it times the components and not the log).
std::vector<std::string>& Log();
bool& Logging();

// What DoAwakeAfterLoad does besides logging.
enum class TAwakeAction
{
    aaNone,
    aaChange, // signals a change through the component's own IUpdatable
    aaRaise,  // raises std::runtime_error "awake failed"
    aaFree    // frees the component its Victim names
};
using enum TAwakeAction;

class TTestLoadComponent : public orvBasePkg::TOvComponent
{
public:
    explicit TTestLoadComponent(Vcl::TComponent* owner) : TOvComponent(owner) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // ---- published ----
    // Withdraws the dependency on the old value and declares one on the new.
    TTestLoadComponent* DependsOn() const { return m_dependsOn; }
    void SetDependsOn(TTestLoadComponent* value);
    TAwakeAction AwakeAction = aaNone;
    TTestLoadComponent* Victim = nullptr;
    // The change hooks are logged only when this is set.
    bool LogChanges = false;

    // ---- for tests made in code ----
    bool ChangeAgainInChanged = false; // DoChanged signals one more change, once
    bool RaiseInChanged = false;       // DoChanged raises std::runtime_error "changed failed"
    bool ChangeWhenDestroyed = false;  // BeforeDestruction signals a change
    int OwnQueries = 0;                // calls of QueryInterface_

    Holdwell::CoPtr<vosk::IUpdatable> Updatable();
    orvBasePkg::ILoadSequensorPtr Sequensor();

    HRESULT QueryInterface_(REFIID iid, void** out) override;
    void BeforeDestruction() override;

protected:
    void DoAfterChange() override { LogChange("AfterChange"); }
    void DoAfterLoad() override { Note("AfterLoad"); }
    void DoAwakeAfterLoad() override;
    void DoBeforeChange() override { LogChange("BeforeChange"); }
    void DoBeforeLoad() override { Note("BeforeLoad"); }
    void DoChanged() override;
    void Loaded() override;
    void Notification(Vcl::TComponent* component, Vcl::TOperation operation) override;

private:
    void Note(const char* hook);
    void LogChange(const char* hook)
    {
        if (LogChanges)
            Note(hook);
    }

    TTestLoadComponent* m_dependsOn = nullptr;
};

// A test component whose ILoadSequensor is a stand-alone object of the test that
// answers no ILoadSource.
class TTestForeignComponent : public TTestLoadComponent
{
public:
    explicit TTestForeignComponent(Vcl::TComponent* owner);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    HRESULT QueryInterface_(REFIID iid, void** out) override;

private:
    Holdwell::CoPtr<orvBasePkg::ILoadSequensor> m_pForeign;
};

// A plain class library component with the same reference property and no
// sequencer (the benchmark's peer).
class TTestPlainComponent : public Vcl::TComponent
{
public:
    explicit TTestPlainComponent(Vcl::TComponent* owner) : TComponent(owner) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    TTestPlainComponent* DependsOn = nullptr;

protected:
    void Notification(Vcl::TComponent* component, Vcl::TOperation operation) override;
};

void RegisterTestComponents();

// One object of a text form file: its name, class and property lines ("DependsOn = B").
struct TestObject
{
    std::string name;
    std::vector<std::string> properties;
    std::string className = "TTestLoadComponent";
};

// The text form of a root holding the objects, in order.
std::string FormText(const std::vector<TestObject>& objects);

// Reads a text form file into the root; with a null root into one the reader makes
// of the file's class, which it returns to the caller (and frees itself when the read
// fails).
Vcl::TComponent* ReadForm(Vcl::TComponent* root, const std::string& text);
// The component written as a text form file.
std::string WrittenText(Vcl::TComponent* component);

// The root of a test and the component of that name in it.
Vcl::TOwnedPtr<Vcl::TComponent> MakeRoot();
TTestLoadComponent* Find(Vcl::TComponent* root, const char* name);

} // namespace OvVclxTest
