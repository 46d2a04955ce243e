// Small classes whose overrides record what they are called with, for the tests of
// the component core, and the helpers that read what the stand-in raised.
#pragma once

#include <platform/vcl/classes.h>
#include <platform/vcl/controls.h>
#include <platform/vcl/sysutils.h>
#include <platform/vcl/typinfo.h>

#include <functional>
#include <string>
#include <vector>

namespace VclTest {

using Vcl::AnsiString;
using Vcl::WideString;

// What the recording classes did, in order.
std::vector<std::string>& Log();
void Record(const std::string& line);
std::string Str(const AnsiString& s);

// "<class>: <message>" of the class library's exception that `f` raises ("returned"
// when it raises none); the class is the most derived of those the tests meet.
std::string Raised(const std::function<void()>& f);

// A component that records the notifications it hears ("F hears insert D") and its
// destructor body ("~D"). While components are watched, the first destructor body to
// run records which of them are marked csDestroying ("destroying F A B").
class TTestComponent : public Vcl::TComponent
{
public:
    using TComponent::Loaded;
    explicit TTestComponent(Vcl::TComponent* owner) : TComponent(owner) {}
    ~TTestComponent() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    static std::vector<TTestComponent*>& Watched();

protected:
    void Notification(Vcl::TComponent* component, Vcl::TOperation operation) override;
};

// A base that applies its default height in AfterConstruction, and a derived class
// that answers 21 for it and records what its BeforeDestruction sees.
class TTestBase : public Vcl::TComponent
{
public:
    explicit TTestBase(Vcl::TComponent* owner) : TComponent(owner) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    void AfterConstruction() override;
    virtual int GetDefaultHeight() const { return 50; }
    int Height() const { return m_height; }
    void SetHeight(int height) { m_height = height; }

private:
    int m_height = 0;
};

class TTestDerived : public TTestBase
{
public:
    explicit TTestDerived(Vcl::TComponent* owner) : TTestBase(owner) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    int GetDefaultHeight() const override { return 21; }
    void BeforeDestruction() override;
};

// The test control's enumerations and types, as form files write them: the controls'.
using Vcl::kTAlignTypeInfo;
using Vcl::kTAnchorsTypeInfo;
using Vcl::TAlign;
using Vcl::TAnchorKind;
using Vcl::TAnchors;
extern const Vcl::TTypeInfo kTTabOrderTypeInfo;

class TTestButton;

// A control with a property of every kind: enumeration, set, wide and narrow string,
// integers with and without default, a ranged integer, a predicate-stored colour, a
// read-only integer, a float, a 64-bit integer, a Boolean, a character, a component
// reference, a sub-object and an event.
class TTestControl : public Vcl::TComponent
{
public:
    explicit TTestControl(Vcl::TComponent* owner) : TComponent(owner) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    TAlign Align() const { return m_align; }
    TAnchors Anchors() const { return m_anchors; }
    const WideString& Caption() const { return m_caption; }
    void SetCaption(const WideString& caption) { m_caption = caption; }
    int Width() const { return m_width; }
    void SetWidth(int width) { m_width = width; }
    int ClientWidth() const { return m_width - 4; }
    int GetDefaultColor() const { return 0xFFFFFF; }
    bool _IsColorStored() const { return m_color != GetDefaultColor(); }
    Vcl::TComponent* PopupMenu() const { return m_popupMenu; }
    Vcl::TStringList* Lines() { return &m_lines; }
    void SetLines(Vcl::TStrings* lines) { m_lines.Assign(lines); }

    // Clicks call OnClick with this control as the sender.
    void Click();
    Vcl::TNotifyEvent OnClick;

protected:
    void Notification(Vcl::TComponent* component, Vcl::TOperation operation) override;

private:
    void SetPopupMenu(Vcl::TComponent* menu);

    TAlign m_align = TAlign::alNone;
    TAnchors m_anchors = {TAnchorKind::akLeft, TAnchorKind::akTop};
    WideString m_caption;
    AnsiString m_hint;
    int m_width = 100;
    int m_tabOrder = -1;
    int m_helpContext = 0;
    int m_color = 0xFFFFFF;
    bool m_enabled = true;
    char m_accel = 0;
    double m_ratio = 0;
    std::int64_t m_big = 0;
    Vcl::TComponent* m_popupMenu = nullptr;
    Vcl::TStringList m_lines;
};

// A derived control that republishes Width with its own accessors: it keeps Width's
// place in the list and is reached by every look-up by name.
class TTestWideControl : public TTestControl
{
public:
    explicit TTestWideControl(Vcl::TComponent* owner) : TTestControl(owner) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

private:
    int DoubleWidth() const { return 2 * Width(); }
    void SetHalfWidth(int width) { SetWidth(width / 2); }
    int m_extra = 0;
};

class TTestButton : public TTestControl
{
public:
    explicit TTestButton(Vcl::TComponent* owner) : TTestControl(owner) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
};

// A form with a published button field and published handlers.
class TTestForm : public Vcl::TComponent
{
public:
    explicit TTestForm(Vcl::TComponent* owner) : TComponent(owner) {}
    // Records "~<name>", and " with btnOk" while the field still points somewhere.
    ~TTestForm() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    TTestButton* btnOk = nullptr;
    void btnOkClick(Vcl::TObject* Sender);
    void FormResize(Vcl::TObject* Sender);
    // Not published.
    void HiddenClick(Vcl::TObject* Sender);
    // Published, of another signature.
    void ChildGiven(Vcl::TComponent* Child);
};

// A string list with only the five overrides that a list of its own needs; it records
// what changes it.
class TTestLightStrings : public Vcl::TStrings
{
public:
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    void Clear() override;
    void Delete(int index) override;
    void Insert(int index, const AnsiString& s) override;

    std::vector<std::string> lines;

protected:
    AnsiString Get(int index) const override;
    int GetCount() const override { return static_cast<int>(lines.size()); }
};

// A collection item with a caption, and a collection that records its Update and
// Notify calls ("update 1", "update null", "added 0").
class TTestItem : public Vcl::TCollectionItem
{
public:
    explicit TTestItem(Vcl::TCollection* collection) : TCollectionItem(collection) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    const AnsiString& Caption() const { return m_caption; }
    void SetCaption(const AnsiString& caption);
    void Assign(Vcl::TPersistent* source) override;

private:
    AnsiString m_caption;
};

class TTestCollection : public Vcl::TOwnedCollection
{
public:
    explicit TTestCollection(Vcl::TPersistent* owner) : TOwnedCollection(owner, TTestItem::ClassInfo()) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

protected:
    void Update(Vcl::TCollectionItem* item) override;
    void Notify(Vcl::TCollectionItem* item, Vcl::TCollectionNotification action) override;
};

// A component that publishes a collection as "Columns".
class TTestGrid : public Vcl::TComponent
{
public:
    explicit TTestGrid(Vcl::TComponent* owner) : TComponent(owner), m_columns(this) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    TTestCollection* Columns() { return &m_columns; }

private:
    TTestCollection m_columns;
};

// Two persistent classes that know nothing of each other.
class TTestA : public Vcl::TPersistent
{
public:
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
};
class TTestB : public Vcl::TPersistent
{
public:
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
};

} // namespace VclTest
