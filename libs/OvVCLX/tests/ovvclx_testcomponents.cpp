/*
 * Streams small component trees through text forms and records, in one shared log, the order in
 * which their load and change hooks run. FormText composes the text, ReadForm converts it to
 * binary and reads it into a root, and WrittenText goes the opposite way. The class names in a
 * form have to be registered before it is read, which MakeRoot takes care of. Dependencies between
 * components are declared on their ILoadSequensor interfaces, so a component can answer with a
 * sequencer that is not its own. Nothing here empties the log; entries stay until a caller clears
 * it.
 */
#include "ovvclx_testcomponents.h"

#include <Holdwell_ComObj.h>

#include <mutex>
#include <stdexcept>

namespace OvVclxTest {

using namespace Vcl;
using orvBasePkg::ILoadSequensor;
using orvBasePkg::ILoadSequensorPtr;

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

bool& Logging()
{
    static bool on = true;
    return on;
}

namespace {

// The strings stand in the order of the enumerators, so aaRaise, with the value 2, matches the
// string at index 2. A new action has to be added at the same position in both lists.
constexpr const char* kAwakeActionNames[] = {"aaNone", "aaChange", "aaRaise", "aaFree"};
constexpr TTypeInfo kTAwakeActionTypeInfo = EnumType("TAwakeAction", kAwakeActionNames);

// Stands for a sequencer of another kind: it answers ILoadSequensor and nothing else.
class ForeignSequensor : public Holdwell::UnknownImplBase, public ILoadSequensor
{
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        return UnknownImplBase::QueryInterface(iid, out);
    }
    std::uint32_t AddRef() override { return UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return UnknownImplBase::Release(); }

    void AddDependency(const ILoadSequensorPtr&) override {}
    HRESULT QueryInterface_(REFIID iid, void** out) override
    {
        if (Holdwell::AnswerInterface<ILoadSequensor>(iid, this, out))
            return S_OK;
        *out = nullptr;
        // The refused query has already set *out to null, as COM demands, so the caller is not
        // left with an old pointer.
        return E_NOINTERFACE;
    }
    // Both states are true from the start and the dependency calls do nothing, so this sequencer
    // never reports itself as waiting.
    bool IsAwokeAfterLoad() const override { return true; }
    bool IsCompletelyLoaded() const override { return true; }
    void BeginLoad() override {}
    void RemoveDependency(const ILoadSequensorPtr&) override {}
    void AwakeAfterLoad() override {}
};

std::string NameOf(const TComponent* component)
{
    // Name() may return a temporary; the std::string copies its characters before that temporary
    // ends.
    return component->Name().c_str();
}

} // namespace

// ---- TTestLoadComponent ------------------------------------------------------------

TClass TTestLoadComponent::ClassInfo()
{
    using C = TTestLoadComponent;
    // DependsOn is written through its setter, so that reading a form also declares the
    // dependency, while Victim is stored directly. The two Default entries repeat the members'
    // initial values: a property equal to its default is left out of a written form, and reading
    // it back then relies on the constructor's value.
    static constexpr TPropInfo kProperties[] = {
        {"AwakeAction", &kTAwakeActionTypeInfo, Read<&C::AwakeAction>, Write<&C::AwakeAction>,
         Default(aaNone)},
        {"DependsOn", &ClassTypeInfo<TTestLoadComponent>, Read<&C::DependsOn>, Write<&C::SetDependsOn>},
        {"LogChanges", &kBooleanTypeInfo, Read<&C::LogChanges>, Write<&C::LogChanges>, Default(false)},
        {"Victim", &ClassTypeInfo<TTestLoadComponent>, Read<&C::Victim>, Write<&C::Victim>},
    };
    static constexpr TClassInfo kClass = {
        "TTestLoadComponent", &TOvComponent::ClassInfo, &ComponentFactory<TTestLoadComponent>, nullptr, {},
        kProperties};
    return &kClass;
}

TClass TTestLoadComponent::ClassType() const
{
    return ClassInfo();
}

Holdwell::CoPtr<vosk::IUpdatable> TTestLoadComponent::Updatable()
{
    return Holdwell::CoPtr<vosk::IUpdatable>(Self());
}

ILoadSequensorPtr TTestLoadComponent::Sequensor()
{
    // The interface is obtained through Self() and not by a cast, which lets a descendant supply
    // another object from its QueryInterface_.
    return ILoadSequensorPtr(Self());
}

void TTestLoadComponent::SetDependsOn(TTestLoadComponent* value)
{
    // Setting the same value again must not declare the dependency twice. Going from A to B
    // withdraws A and then adds B; a null value only withdraws.
    if (value == m_dependsOn)
        return;
    if (m_dependsOn)
        Sequensor()->RemoveDependency(m_dependsOn->Sequensor());
    if (value)
        Sequensor()->AddDependency(value->Sequensor());
    m_dependsOn = value;
}

HRESULT TTestLoadComponent::QueryInterface_(REFIID iid, void** out)
{
    // Counted before the inherited answer, so refused queries count too.
    ++OwnQueries;
    return TOvComponent::QueryInterface_(iid, out);
}

void TTestLoadComponent::BeforeDestruction()
{
    // Signalled ahead of the inherited call, while the base class has not yet begun its own
    // destruction steps.
    if (ChangeWhenDestroyed)
        Updatable()->Changed();
    TOvComponent::BeforeDestruction();
}

void TTestLoadComponent::Note(const char* hook)
{
    if (Logging())
        Log().push_back(NameOf(this) + ":" + hook);
}

void TTestLoadComponent::DoAwakeAfterLoad()
{
    // Logged before the action, so the entry is there even when the action raises.
    Note("AwakeAfterLoad");
    switch (AwakeAction) {
    case aaNone:
        break;
    case aaChange:
        Updatable()->Changed();
        break;
    case aaRaise:
        throw std::runtime_error("awake failed");
    case aaFree:
        // The victim's owner tells this component, which clears Victim.
        if (TComponent* victim = Victim)
            victim->Free();
        break;
    }
}

void TTestLoadComponent::DoChanged()
{
    LogChange("Changed");
    if (RaiseInChanged)
        throw std::runtime_error("changed failed");
    if (ChangeAgainInChanged) {
        // Cleared before the nested signal; otherwise the DoChanged that follows from it would
        // signal again without end.
        ChangeAgainInChanged = false;
        Updatable()->Changed();
    }
}

void TTestLoadComponent::Loaded()
{
    // The inherited call comes first, so the marker shows the state it leaves behind. A component
    // B that is neither awake nor complete logs "B:Loaded waiting incomplete".
    TOvComponent::Loaded();
    if (!Logging())
        return;
    std::string marker = NameOf(this) + ":Loaded";
    if (!IsAwokeAfterLoad())
        marker += " waiting";
    if (!IsCompletelyLoaded())
        marker += " incomplete";
    Log().push_back(marker);
}

void TTestLoadComponent::Notification(TComponent* component, TOperation operation)
{
    TOvComponent::Notification(component, operation);
    if (operation != opRemove)
        return;
    // The sequencer of a component that goes detaches by itself.
    if (component == m_dependsOn)
        m_dependsOn = nullptr;
    // Tested separately from m_dependsOn, because one component can be both.
    if (component == Victim)
        Victim = nullptr;
}

// ---- TTestForeignComponent ---------------------------------------------------------

TTestForeignComponent::TTestForeignComponent(TComponent* owner)
    : TTestLoadComponent(owner), m_pForeign(new Holdwell::UnknownImplT<ForeignSequensor>)
{}

TClass TTestForeignComponent::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TTestForeignComponent", &TTestLoadComponent::ClassInfo,
                                          &ComponentFactory<TTestForeignComponent>};
    return &kClass;
}

TClass TTestForeignComponent::ClassType() const
{
    return ClassInfo();
}

HRESULT TTestForeignComponent::QueryInterface_(REFIID iid, void** out)
{
    // Answered ahead of the inherited method, which would otherwise be asked for the sequencer.
    // Such queries therefore do not raise OwnQueries.
    if (Holdwell::AnswerInterface<ILoadSequensor>(iid, m_pForeign.Get(), out))
        return S_OK;
    return TTestLoadComponent::QueryInterface_(iid, out);
}

// ---- TTestPlainComponent -----------------------------------------------------------

TClass TTestPlainComponent::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"DependsOn", &ClassTypeInfo<TTestPlainComponent>, Read<&TTestPlainComponent::DependsOn>,
         Write<&TTestPlainComponent::DependsOn>},
    };
    static constexpr TClassInfo kClass = {"TTestPlainComponent",
                                          &TComponent::ClassInfo,
                                          &ComponentFactory<TTestPlainComponent>,
                                          nullptr,
                                          {},
                                          kProperties};
    return &kClass;
}

TClass TTestPlainComponent::ClassType() const
{
    return ClassInfo();
}

void TTestPlainComponent::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == DependsOn)
        DependsOn = nullptr;
}

// ---- forms -------------------------------------------------------------------------

void RegisterTestComponents()
{
    // MakeRoot comes here for each root, but the classes are registered once per process.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterClasses({TTestLoadComponent::ClassInfo(), TTestForeignComponent::ClassInfo(),
                         TTestPlainComponent::ClassInfo()});
    });
}

std::string FormText(const std::vector<TestObject>& objects)
{
    // An object A with the property line "DependsOn = B" becomes "  object A: TTestLoadComponent",
    // then "    DependsOn = B", then "  end", inside the root's own object and end lines.
    std::string text = "object Root: TComponent\r\n";
    for (const TestObject& object : objects) {
        text += "  object " + object.name + ": " + object.className + "\r\n";
        for (const std::string& line : object.properties)
            text += "    " + line + "\r\n";
        text += "  end\r\n";
    }
    return text + "end\r\n";
}

TComponent* ReadForm(TComponent* root, const std::string& text)
{
    TStringStream input(AnsiString(text.c_str()));
    TMemoryStream binary;
    ObjectTextToBinary(&input, &binary);
    // The conversion leaves the position at the end of what it wrote, so reading has to start
    // again at 0.
    binary.SetPosition(0);
    return binary.ReadComponent(root);
}

std::string WrittenText(TComponent* component)
{
    TMemoryStream binary;
    binary.WriteComponent(component);
    binary.SetPosition(0);
    TMemoryStream text;
    ObjectBinaryToText(&binary, &text);
    // The length is passed along because the stream's memory is not a null-terminated string.
    return std::string(static_cast<const char*>(text.Memory()), std::size_t(text.Size()));
}

TOwnedPtr<TComponent> MakeRoot()
{
    RegisterTestComponents();
    return CreateOwned<TComponent>(nullptr);
}

TTestLoadComponent* Find(TComponent* root, const char* name)
{
    // The result is null both for an unknown name and for a component of another class, such as
    // TTestPlainComponent.
    return dynamic_cast<TTestLoadComponent*>(root->FindComponent(name));
}

} // namespace OvVclxTest
