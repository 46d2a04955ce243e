/*
 * Gives the component-core tests a set of small classes with hand-written class information and
 * one shared text log that shows which calls happened and in what order. A class describes itself
 * through a static table reached by ClassInfo(), and its virtual ClassType() returns that same
 * table for an object known only by a base pointer. Overrides and handlers append lines through
 * Record(), so a test runs an operation and then compares Log() with the lines it expects. Errors
 * are turned into text by Raised(). The log and the watch list are process-wide and the log is not
 * emptied here, so lines from earlier work stay until the caller clears them.
 */
#include "vcl_test_classes.h"

#include <Faulter_Exceptions.h>

#include <platform/vcl/vcl_picture.h>

namespace VclTest {

using namespace Vcl;

std::vector<std::string>& Log()
{
    // Built on first use, so recording works even from code that runs before main. The reference
    // stays valid, and callers may read or clear the list through it.
    static std::vector<std::string> log;
    return log;
}

void Record(const std::string& line)
{
    Log().push_back(line);
}

// Copies by length rather than up to the first zero byte, so embedded zeros survive in the result.
std::string Str(const AnsiString& s)
{
    return s.IsEmpty() ? std::string() : std::string(s.c_str(), static_cast<std::size_t>(s.Length()));
}

// Handlers are tried from top to bottom and a base class also catches its descendants, so a new
// handler must stand above those of its bases. Vcl::Exception is a base of every class listed
// before it and has to stay below them, or it would hide them all. A descendant without a handler
// is reported under the first listed class that matches. Exceptions outside both families pass
// through to the caller.
std::string Raised(const std::function<void()>& f)
{
    const auto text = [](const char* cls, const Vcl::Exception& e) {
        return std::string(cls) + ": " + e.what();
    };
    try {
        f();
    } catch (const EPropertyConvertError& e) {
        return text("EPropertyConvertError", e);
    } catch (const EPropertyError& e) {
        return text("EPropertyError", e);
    } catch (const EComponentError& e) {
        return text("EComponentError", e);
    } catch (const EClassNotFound& e) {
        return text("EClassNotFound", e);
    } catch (const EReadError& e) {
        return text("EReadError", e);
    } catch (const EWriteError& e) {
        return text("EWriteError", e);
    } catch (const EFilerError& e) {
        return text("EFilerError", e);
    } catch (const EFOpenError& e) {
        return text("EFOpenError", e);
    } catch (const EFCreateError& e) {
        return text("EFCreateError", e);
    } catch (const EStreamError& e) {
        return text("EStreamError", e);
    } catch (const EResNotFound& e) {
        return text("EResNotFound", e);
    } catch (const EInvalidGraphic& e) {
        return text("EInvalidGraphic", e);
    } catch (const EInvalidGraphicOperation& e) {
        return text("EInvalidGraphicOperation", e);
    } catch (const EOutOfResources& e) {
        return text("EOutOfResources", e);
    } catch (const EInvalidOperation& e) {
        return text("EInvalidOperation", e);
    } catch (const EConvertError& e) {
        return text("EConvertError", e);
    } catch (const EStringListError& e) {
        return text("EStringListError", e);
    } catch (const EListError& e) {
        return text("EListError", e);
    } catch (const EInvalidCast& e) {
        return text("EInvalidCast", e);
    } catch (const EAbort& e) {
        return text("EAbort", e);
    } catch (const EOSError& e) {
        return text("EOSError", e);
    } catch (const EParserError& e) {
        return text("EParserError", e);
    } catch (const Vcl::Exception& e) {
        return text("Exception", e);
    } catch (const Faulter::InformativeException& e) {
        return std::string("Faulter: ") + e.what();
    }
    return "returned";
}

// ---- TTestComponent ------------------------------------------------------------------

TClass TTestComponent::ClassInfo()
{
    // The table is static, so each call returns the same address. The parent is given as the
    // address of its ClassInfo function, which links the classes without depending on the order in
    // which tables are set up.
    static constexpr TClassInfo kClass = {"TTestComponent", &TComponent::ClassInfo,
                                          &ComponentFactory<TTestComponent>};
    return &kClass;
}

// Virtual, unlike ClassInfo(): without this override an object would report its parent's class.
TClass TTestComponent::ClassType() const
{
    return ClassInfo();
}

// Holds plain pointers and owns nothing. Components must be alive when they are added.
std::vector<TTestComponent*>& TTestComponent::Watched()
{
    static std::vector<TTestComponent*> watched;
    return watched;
}

TTestComponent::~TTestComponent()
{
    // Runs in the destructor body, while this object's name and state can still be read. Names
    // follow the order of the watch list, not the order of destruction, and if none is marked the
    // line is just "destroying".
    if (!Watched().empty()) {
        std::string line = "destroying";
        for (TTestComponent* c : Watched())
            if (c->ComponentState().Contains(csDestroying))
                line += " " + Str(c->Name());
        // Emptying the list makes this a one-time record and keeps later destructors from
        // following pointers to components already gone.
        Watched().clear();
        Record(line);
    }
    Record("~" + Str(Name()));
}

void TTestComponent::Notification(TComponent* component, TOperation operation)
{
    // Recorded before the base class acts, so this line precedes whatever the base handling logs.
    // Any operation other than opInsert is logged as a remove.
    Record(Str(Name()) + (operation == opInsert ? " hears insert " : " hears remove ") +
           Str(component->Name()));
    TComponent::Notification(component, operation);
}

// ---- TTestBase, TTestDerived ---------------------------------------------------------

TClass TTestBase::ClassInfo()
{
    // The declared default is a constant and does not follow GetDefaultHeight(). TTestDerived
    // inherits this entry, so after AfterConstruction its height of 21 differs from the declared
    // 50.
    static constexpr TPropInfo kProperties[] = {
        {"Height", &kIntegerTypeInfo, Read<&TTestBase::Height>, Write<&TTestBase::SetHeight>, Default(50)},
    };
    static constexpr TClassInfo kClass = {
        "TTestBase", &TComponent::ClassInfo, &ComponentFactory<TTestBase>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TTestBase::ClassType() const
{
    return ClassInfo();
}

// The virtual call has to wait until construction is over: from the TTestBase constructor it would
// reach this class's version and give 50 even for a TTestDerived. Until this runs the height is 0,
// and a height set earlier is overwritten.
void TTestBase::AfterConstruction()
{
    TComponent::AfterConstruction();
    SetHeight(GetDefaultHeight());
}

TClass TTestDerived::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TTestDerived", &TTestBase::ClassInfo,
                                          &ComponentFactory<TTestDerived>};
    return &kClass;
}

TClass TTestDerived::ClassType() const
{
    return ClassInfo();
}

// The derived part is still whole here, so the logged default height is 21; the same call from a
// TTestBase destructor would give 50. The state is recorded before the base class can change it.
void TTestDerived::BeforeDestruction()
{
    Record(std::string("before destruction: destroying ") +
           (ComponentState().Contains(csDestroying) ? "yes" : "no") + ", default height " +
           std::to_string(GetDefaultHeight()));
    TTestBase::BeforeDestruction();
}

// ---- the test control ----------------------------------------------------------------

constexpr TTypeInfo kTTabOrderTypeInfo = IntegerType("TTabOrder", otSWord, -1, 32767);

TClass TTestControl::ClassInfo()
{
    using C = TTestControl;
    // Defaults here only describe the properties; the starting values come from the member
    // initializers in the class, so change both together (Width 100, TabOrder -1, Enabled true).
    // Color has no default and uses its predicate instead, which is false only for 0xFFFFFF.
    // ClientWidth has no writer and is derived from Width: 100 gives 96.
    static constexpr TPropInfo kProperties[] = {
        {"Align", &kTAlignTypeInfo, Read<&C::m_align>, Write<&C::m_align>, Default(TAlign::alNone)},
        {"Anchors", &kTAnchorsTypeInfo, Read<&C::m_anchors>, Write<&C::m_anchors>,
         Default(TAnchors{TAnchorKind::akLeft, TAnchorKind::akTop})},
        {"Caption", &kWideStringTypeInfo, Read<&C::Caption>, Write<&C::SetCaption>},
        {"Hint", &kAnsiStringTypeInfo, Read<&C::m_hint>, Write<&C::m_hint>},
        {"Width", &kIntegerTypeInfo, Read<&C::Width>, Write<&C::SetWidth>, Default(100)},
        {"TabOrder", &kTTabOrderTypeInfo, Read<&C::m_tabOrder>, Write<&C::m_tabOrder>, Default(-1)},
        {"HelpContext", &kIntegerTypeInfo, Read<&C::m_helpContext>, Write<&C::m_helpContext>, NoDefault},
        {"Color", &kIntegerTypeInfo, Read<&C::m_color>, Write<&C::m_color>, NoDefault,
         StoredBy<&C::_IsColorStored>},
        {"ClientWidth", &kIntegerTypeInfo, Read<&C::ClientWidth>},
        {"Enabled", &kBooleanTypeInfo, Read<&C::m_enabled>, Write<&C::m_enabled>, Default(true)},
        {"Accelerator", &kCharTypeInfo, Read<&C::m_accel>, Write<&C::m_accel>, Default(0)},
        {"Ratio", &kDoubleTypeInfo, Read<&C::m_ratio>, Write<&C::m_ratio>},
        {"Big", &kInt64TypeInfo, Read<&C::m_big>, Write<&C::m_big>},
        {"PopupMenu", &ClassTypeInfo<TComponent>, Read<&C::m_popupMenu>, Write<&C::SetPopupMenu>},
        {"Lines", &ClassTypeInfo<TStrings>, Read<&C::Lines>, Write<&C::SetLines>},
        {"OnClick", &kTNotifyEventTypeInfo, Read<&C::OnClick>, Write<&C::OnClick>},
    };
    static constexpr TClassInfo kClass = {
        "TTestControl", &TComponent::ClassInfo, &ComponentFactory<TTestControl>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TTestControl::ClassType() const
{
    return ClassInfo();
}

void TTestControl::Click()
{
    // With no handler assigned, a click does nothing.
    if (OnClick)
        OnClick(this);
}

// Keeps the free-notification registration in step with the pointer, so that Notification() hears
// when the menu is destroyed. The old menu is released before the new one is registered; in the
// opposite order, setting the same menu again would cancel its registration. Null just clears the
// reference.
void TTestControl::SetPopupMenu(TComponent* menu)
{
    if (m_popupMenu)
        m_popupMenu->RemoveFreeNotification(this);
    m_popupMenu = menu;
    if (menu)
        menu->FreeNotification(this);
}

void TTestControl::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // Drops the reference when the menu goes away, which would otherwise dangle. Only addresses
    // are compared, so nothing is called on the departing component.
    if (operation == opRemove && component == m_popupMenu)
        m_popupMenu = nullptr;
}

TClass TTestWideControl::ClassInfo()
{
    using C = TTestWideControl;
    // "WIDTH" differs from the inherited "Width" in case only. It reads twice the stored width, so
    // the initial 100 matches the default of 200, and writing 200 stores 100. Halving drops the
    // remainder: writing 101 stores 50 and reads back as 100.
    static constexpr TPropInfo kProperties[] = {
        {"Extra", &kIntegerTypeInfo, Read<&C::m_extra>, Write<&C::m_extra>, Default(0)},
        {"WIDTH", &kIntegerTypeInfo, Read<&C::DoubleWidth>, Write<&C::SetHalfWidth>, Default(200)},
    };
    static constexpr TClassInfo kClass = {
        "TTestWideControl", &TTestControl::ClassInfo, &ComponentFactory<TTestWideControl>, nullptr, {},
        kProperties};
    return &kClass;
}

TClass TTestWideControl::ClassType() const
{
    return ClassInfo();
}

TClass TTestButton::ClassInfo()
{
    // Adds no properties of its own; the class exists to have a distinct name and factory.
    static constexpr TClassInfo kClass = {"TTestButton", &TTestControl::ClassInfo,
                                          &ComponentFactory<TTestButton>};
    return &kClass;
}

TClass TTestButton::ClassType() const
{
    return ClassInfo();
}

// ---- the test form -------------------------------------------------------------------

TClass TTestForm::ClassInfo()
{
    using C = TTestForm;
    static constexpr TFieldInfo kFields[] = {Field<&C::btnOk>("btnOk")};
    // Only methods listed here can be found by name. HiddenClick is left out on purpose of the
    // lookup, and ChildGiven takes a TComponent* where the other two take a TObject*.
    static constexpr TMethodInfo kMethods[] = {
        Method<&C::btnOkClick>("btnOkClick"),
        Method<&C::FormResize>("FormResize"),
        Method<&C::ChildGiven>("ChildGiven"),
    };
    // Slots are positional: the empty braces just before kFields stand where other classes pass
    // their properties, as the form declares none.
    static constexpr TClassInfo kClass = {
        "TTestForm", &TComponent::ClassInfo, &ComponentFactory<TTestForm>, nullptr, {}, {}, kFields,
        kMethods};
    return &kClass;
}

TClass TTestForm::ClassType() const
{
    return ClassInfo();
}

TTestForm::~TTestForm()
{
    // The button pointer is only tested, never followed, so this works whether or not the button
    // still exists.
    Record("~" + Str(Name()) + (btnOk ? " with btnOk" : ""));
}

void TTestForm::btnOkClick(TObject* Sender)
{
    // The cast is unchecked, so the sender must be a TComponent. TTestControl::Click() meets this
    // by passing the control itself.
    Record("btnOkClick from " + Str(static_cast<TComponent*>(Sender)->Name()));
}

void TTestForm::FormResize(TObject*)
{
    Record("FormResize");
}

void TTestForm::HiddenClick(TObject*)
{
    Record("HiddenClick");
}

void TTestForm::ChildGiven(TComponent*)
{
    Record("ChildGiven");
}

// ---- TTestLightStrings ---------------------------------------------------------------

TClass TTestLightStrings::ClassInfo()
{
    // No factory is given, so the table offers no way to create this class from its class
    // information.
    static constexpr TClassInfo kClass = {"TTestLightStrings", &TStrings::ClassInfo};
    return &kClass;
}

TClass TTestLightStrings::ClassType() const
{
    return ClassInfo();
}

AnsiString TTestLightStrings::Get(int index) const
{
    // The check relies on ErrListIndex() not returning, since the element is accessed right after
    // it.
    if (index < 0 || index >= GetCount())
        ErrListIndex(index);
    return lines[static_cast<std::size_t>(index)].c_str();
}

void TTestLightStrings::Clear()
{
    Record("Clear");
    lines.clear();
}

void TTestLightStrings::Delete(int index)
{
    // Recorded before the range check, so a rejected call leaves its line in the log too.
    Record("Delete " + std::to_string(index));
    if (index < 0 || index >= GetCount())
        ErrListIndex(index);
    lines.erase(lines.begin() + index);
}

void TTestLightStrings::Insert(int index, const AnsiString& s)
{
    Record("Insert " + std::to_string(index) + " " + Str(s));
    // Unlike Delete(), an index equal to the count is accepted and appends: with two lines, 2 is
    // valid here and 3 is not.
    if (index < 0 || index > GetCount())
        ErrListIndex(index);
    lines.insert(lines.begin() + index, Str(s));
}

// ---- collections ---------------------------------------------------------------------

TClass TTestItem::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"Caption", &kAnsiStringTypeInfo, Read<&TTestItem::Caption>, Write<&TTestItem::SetCaption>},
    };
    // The component factory slot is null and the item factory is set instead, because an item is
    // constructed from its collection rather than from an owner component.
    static constexpr TClassInfo kClass = {
        "TTestItem", &TCollectionItem::ClassInfo, nullptr, &ItemFactory<TTestItem>, {}, kProperties};
    return &kClass;
}

TClass TTestItem::ClassType() const
{
    return ClassInfo();
}

void TTestItem::SetCaption(const AnsiString& caption)
{
    // Stored before Changed() so that anyone notified reads the new caption. There is no
    // comparison with the old text, so setting an equal caption reports a change as well; false
    // means that only this item changed.
    m_caption = caption;
    Changed(false);
}

void TTestItem::Assign(TPersistent* source)
{
    // Copies the field directly, so assigning does not go through SetCaption() and its change
    // report. A null source or one of another class fails the cast and is left to the base class.
    if (auto* item = dynamic_cast<TTestItem*>(source)) {
        m_caption = item->m_caption;
        return;
    }
    TCollectionItem::Assign(source);
}

TClass TTestCollection::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TTestCollection", &TOwnedCollection::ClassInfo};
    return &kClass;
}

TClass TTestCollection::ClassType() const
{
    return ClassInfo();
}

void TTestCollection::Update(TCollectionItem* item)
{
    // A null item means that the change concerns the collection as a whole. Items are logged by
    // ID, not by position.
    Record(item ? "update " + std::to_string(item->ID()) : std::string("update null"));
}

void TTestCollection::Notify(TCollectionItem* item, TCollectionNotification action)
{
    // Any action other than cnAdded and cnExtracting is logged as deleting.
    const char* what = action == cnAdded ? "added " : action == cnExtracting ? "extracting " : "deleting ";
    Record(what + std::to_string(item->ID()));
}

TClass TTestGrid::ClassInfo()
{
    // Columns has no writer because the collection is a member of the grid: it can be filled or
    // changed in place but not replaced, and it lives as long as the grid.
    static constexpr TPropInfo kProperties[] = {
        {"Columns", &ClassTypeInfo<TTestCollection>, Read<&TTestGrid::Columns>},
    };
    static constexpr TClassInfo kClass = {
        "TTestGrid", &TComponent::ClassInfo, &ComponentFactory<TTestGrid>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TTestGrid::ClassType() const
{
    return ClassInfo();
}

TClass TTestA::ClassInfo()
{
    // The parent is TPersistent directly, as for TTestB, so neither class is an ancestor of the
    // other.
    static constexpr TClassInfo kClass = {"TTestA", &TPersistent::ClassInfo};
    return &kClass;
}

TClass TTestA::ClassType() const
{
    return ClassInfo();
}

TClass TTestB::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TTestB", &TPersistent::ClassInfo};
    return &kClass;
}

TClass TTestB::ClassType() const
{
    return ClassInfo();
}

} // namespace VclTest
