// The components of the filer's tests and of its fuzz target: a root, a label with a
// property of every kind (a sub-object, a string list, a reference and an event among
// them), a menu, a grid with a collection, a component with one DefineProperty and one
// DefineBinaryProperty, and one with the legacy properties older form files hold.
// Each records Loaded ("Loaded Label1", with " not loading" when csLoading was already
// clear) and its destructor body ("~Label1"), and counts its constructions and
// destructions. A root for the form files of a designer publishes what such a file of
// a top-level form holds.
#pragma once

#include "vcl_test_classes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VclTest {

// Registers the classes below and the identifiers of TColor, once.
void RegisterFilerTestClasses();

// A colour with registered identifiers (clBlack, clRed, clWhite, clBtnFace, clWindow,
// clWindowText).
extern const Vcl::TTypeInfo kTColorTypeInfo;
inline constexpr std::int32_t clBtnFace = static_cast<std::int32_t>(0xFF00000F);
inline constexpr std::int32_t clWindow = static_cast<std::int32_t>(0xFF000005);
inline constexpr std::int32_t clWindowText = static_cast<std::int32_t>(0xFF000008);

class TTestLoadable : public Vcl::TComponent
{
public:
    explicit TTestLoadable(Vcl::TComponent* owner) : TComponent(owner) { ++Constructed(); }
    ~TTestLoadable() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    static int& Constructed();
    static int& Destroyed();

protected:
    void Loaded() override;
};

class TTestBox : public Vcl::TPersistent
{
public:
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    int width = 0;
    int height = 0;
};

class TTestMenu : public TTestLoadable
{
public:
    explicit TTestMenu(Vcl::TComponent* owner) : TTestLoadable(owner) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
};

class TTestLabel : public TTestLoadable
{
public:
    explicit TTestLabel(Vcl::TComponent* owner) : TTestLoadable(owner) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    TAlign align = TAlign::alNone;
    TAnchors anchors = {TAnchorKind::akLeft, TAnchorKind::akTop};
    WideString caption;
    AnsiString hint;
    std::int32_t color = clWindow;
    bool enabled = true;
    char accelerator = 0;
    char16_t letter = 0;
    double ratio = 0;
    float scale = 0;
    double price = 0;
    double stamp = 0;
    std::int64_t big = 0;
    std::uint32_t mask = 0;
    TTestBox box;
    Vcl::TStringList lines;
    Vcl::TComponent* popupMenu = nullptr;
    Vcl::TNotifyEvent OnClick;

    void SetPopupMenu(Vcl::TComponent* menu);

protected:
    void Notification(Vcl::TComponent* component, Vcl::TOperation operation) override;

private:
    TTestBox* Box() { return &box; }
    Vcl::TStringList* Lines() { return &lines; }
    void SetLines(Vcl::TStrings* value) { lines.Assign(value); }
};

class TTestColumn : public Vcl::TCollectionItem
{
public:
    explicit TTestColumn(Vcl::TCollection* collection) : TCollectionItem(collection) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    int width = 64;
    AnsiString caption;
};

class TTestColumns : public Vcl::TOwnedCollection
{
public:
    explicit TTestColumns(Vcl::TPersistent* owner) : TOwnedCollection(owner, TTestColumn::ClassInfo()) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    int updates = 0; // outermost updates ended

protected:
    void Update(Vcl::TCollectionItem* item) override;
};

class TTestColumnGrid : public TTestLoadable
{
public:
    explicit TTestColumnGrid(Vcl::TComponent* owner) : TTestLoadable(owner), columns(this) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    TTestColumns columns;

private:
    TTestColumns* Columns() { return &columns; }
};

// "Secret_" is an 8-bit string (DefineProperty) and "Blob_" bytes (DefineBinaryProperty),
// each written where it differs from the ancestor's, or where it is not empty. The
// callbacks record "Secret_ loading" or "Secret_ not loading".
class TTestSecret : public TTestLoadable
{
public:
    explicit TTestSecret(Vcl::TComponent* owner) : TTestLoadable(owner) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    AnsiString secret;
    std::string blob;

protected:
    void DefineProperties(Vcl::TFiler* filer) override;

private:
    void ReadSecret(Vcl::TReader* reader);
    void WriteSecret(Vcl::TWriter* writer);
    void ReadBlob(Vcl::TStream* stream);
    void WriteBlob(Vcl::TStream* stream);
    void RecordState(const char* what);
};

// Reads and drops "PropertyDefinitionSet" (an identifier) and "ShowGroupName" (a
// Boolean); declares "Unused" with no data; reads "VisibleFields", a collection, into
// its Fields. Publishes Title and Fields.
class TTestLegacy : public TTestLoadable
{
public:
    explicit TTestLegacy(Vcl::TComponent* owner) : TTestLoadable(owner), fields(this) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    AnsiString title;
    TTestColumns fields;
    int unusedWrites = 0;

protected:
    void DefineProperties(Vcl::TFiler* filer) override;

private:
    TTestColumns* Fields() { return &fields; }
    void ReadIdentDropped(Vcl::TReader* reader);
    void ReadBooleanDropped(Vcl::TReader* reader);
    void WriteUnused(Vcl::TWriter* writer);
    void ReadVisibleFields(Vcl::TReader* reader);
};

// The root: it writes every component it owns as its child, publishes the field
// Label1 and the handler LabelClick (which records "LabelClick on <root> from
// <sender>").
class TTestRoot : public TTestLoadable
{
public:
    explicit TTestRoot(Vcl::TComponent* owner) : TTestLoadable(owner) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    void GetChildren(Vcl::TGetChildProc proc, Vcl::TComponent* root) override;

    TTestLabel* Label1 = nullptr;
    void LabelClick(Vcl::TObject* Sender);
    void OtherClick(Vcl::TObject* Sender);
    void HiddenClick(Vcl::TObject* Sender) {} // not published
};

// A font as the designer writes it; Charset has registered identifiers (ANSI_CHARSET,
// DEFAULT_CHARSET, SYMBOL_CHARSET).
enum class TFontStyle
{
    fsBold,
    fsItalic,
    fsUnderline,
    fsStrikeOut
};
using TFontStyles = Vcl::Set<TFontStyle>;

class TTestFont : public Vcl::TPersistent
{
public:
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    std::uint8_t charset = 1;
    std::int32_t color = clWindowText;
    int height = -11;
    AnsiString name = "MS Sans Serif";
    TFontStyles style;
};

// An icon, its bytes the binary property "Data".
class TTestIcon : public Vcl::TPersistent
{
public:
    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    std::string data;

protected:
    void DefineProperties(Vcl::TFiler* filer) override;

private:
    void ReadData(Vcl::TStream* stream);
    void WriteData(Vcl::TStream* stream);
};

// The root of a designer's top-level form: its position and size, caption, colour,
// font, icon and the form-level properties.
class TTestDesignedForm : public TTestRoot
{
public:
    explicit TTestDesignedForm(Vcl::TComponent* owner) : TTestRoot(owner) {}

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    AnsiString caption;
    std::int32_t color = clBtnFace;
    TTestFont font;
    TTestIcon icon;
    bool oldCreateOrder = true;
    int pixelsPerInch = 0;
    int textHeight = 0;

private:
    TTestFont* Font() { return &font; }
    TTestIcon* Icon() { return &icon; }
};

// The bytes a memory stream holds, and those of the root written (against the
// ancestor, when one is given).
std::string Content(Vcl::TCustomMemoryStream& stream);
std::string Written(Vcl::TComponent* root, Vcl::TComponent* ancestor = nullptr);

// Every published property of the object and of its sub-objects, collection items and
// defined test properties as "path=value" lines, then those of every component it
// owns, under "Name: Class"; references as their components' names, events as their
// methods' names. Two trees are equal when their dumps are.
std::vector<std::string> Dump(Vcl::TPersistent* object);

} // namespace VclTest
