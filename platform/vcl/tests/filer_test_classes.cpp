/*
 * Gives the filer's tests their streamable classes, and turns streams and object trees into text
 * that can be compared. Each class describes itself in static tables of properties, fields and
 * methods, which the filer walks to read and write objects by name; data outside those tables goes
 * through DefineProperties callbacks. RegisterFilerTestClasses has to run before a stream that
 * names these classes or their colour and charset identifiers is read. The components derived from
 * TTestLoadable share two counters and log their loading and destruction through Record. Written
 * gives the streamed bytes of a tree, and Dump its state as lines.
 */
#include "filer_test_classes.h"

#include <cstdio>
#include <mutex>

namespace VclTest {

using namespace Vcl;

namespace {

// Searched in both directions, from value to name and from name to value, so values and names must
// both be unique. Red is the low byte: 0x0000FF is clRed.
constexpr TIdentMapEntry kColors[] = {
    {0x000000, "clBlack"},    {0x0000FF, "clRed"},    {0xFFFFFF, "clWhite"},
    {clBtnFace, "clBtnFace"}, {clWindow, "clWindow"}, {clWindowText, "clWindowText"},
};

constexpr TIdentMapEntry kCharsets[] = {
    {0, "ANSI_CHARSET"},
    {1, "DEFAULT_CHARSET"},
    {2, "SYMBOL_CHARSET"},
};

// The names carry no values, so their order must be that of the TFontStyle enumerators: fsItalic
// stands second and has the ordinal 1.
constexpr const char* kFontStyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
constexpr TTypeInfo kTFontStyleTypeInfo = EnumType("TFontStyle", kFontStyleNames);
constexpr TTypeInfo kTFontStylesTypeInfo = SetType("TFontStyles", kTFontStyleTypeInfo);
// The range and the unsigned byte storage match the std::uint8_t member behind TTestFont's
// Charset.
const TTypeInfo kTFontCharsetTypeInfo = IntegerType("TFontCharset", otUByte, 0, 255);

// This and the three functions below bind a table to the plain signature that
// RegisterIntegerConsts takes as a function pointer.
bool ColorToIdent(std::int32_t value, AnsiString& ident)
{
    return IntToIdent(value, ident, kColors);
}

bool IdentToColor(const AnsiString& ident, std::int32_t& value)
{
    return IdentToInt(ident, value, kColors);
}

bool CharsetToIdent(std::int32_t value, AnsiString& ident)
{
    return IntToIdent(value, ident, kCharsets);
}

bool IdentToCharset(const AnsiString& ident, std::int32_t& value)
{
    return IdentToInt(ident, value, kCharsets);
}

} // namespace

// The registration and the Color properties refer to this object by its address, so there must be
// one definition for all of them. The range is the full signed one because system colours are
// negative: clBtnFace, 0xFF00000F, is -16777201.
const TTypeInfo kTColorTypeInfo = IntegerType("TColor", otSLong, INT32_MIN, INT32_MAX);

void RegisterFilerTestClasses()
{
    // Many tests may call this, also from several threads: one call registers while the others
    // wait for it to finish.
    static std::once_flag once;
    std::call_once(once, [] {
        // These are the classes with a component factory, which a reader creates by name. Box,
        // font, icon and the collections are members of their owners, and a column is made by its
        // collection through ItemFactory.
        RegisterClasses({TTestRoot::ClassInfo(), TTestLabel::ClassInfo(), TTestMenu::ClassInfo(),
                         TTestColumnGrid::ClassInfo(), TTestSecret::ClassInfo(), TTestLegacy::ClassInfo(),
                         TTestDesignedForm::ClassInfo()});
        RegisterIntegerConsts(&kTColorTypeInfo, &IdentToColor, &ColorToIdent);
        RegisterIntegerConsts(&kTFontCharsetTypeInfo, &IdentToCharset, &CharsetToIdent);
    });
}

// ---- TTestLoadable -------------------------------------------------------------------

TClass TTestLoadable::ClassInfo()
{
    // A static table has one address for the whole run, so the returned pointer can stand for the
    // class. There is no factory here: objects are made of the derived classes.
    static constexpr TClassInfo kClass = {"TTestLoadable", &TComponent::ClassInfo};
    return &kClass;
}

// Virtual, so that code holding a base pointer gets the table of the real class. A derived class
// that leaves out this override reports its base's name and properties.
TClass TTestLoadable::ClassType() const
{
    return ClassInfo();
}

TTestLoadable::~TTestLoadable()
{
    // By now the members of the derived class are destroyed, but the TComponent part still lives,
    // so Name can still be read.
    ++Destroyed();
    Record("~" + Str(Name()));
}

// One counter for all classes derived from TTestLoadable, kept for the whole run. It is returned
// by reference, so a test can reset it, or compare it with Destroyed to find objects that were not
// freed.
int& TTestLoadable::Constructed()
{
    static int count = 0;
    return count;
}

int& TTestLoadable::Destroyed()
{
    static int count = 0;
    return count;
}

void TTestLoadable::Loaded()
{
    // Read before the inherited call, which clears csLoading; afterwards the log would say "not
    // loading" in every case.
    const bool loading = ComponentState().Contains(csLoading);
    TComponent::Loaded();
    Record("Loaded " + Str(Name()) + (loading ? "" : " not loading"));
}

// ---- TTestBox, TTestMenu -------------------------------------------------------------

TClass TTestBox::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"Width", &kIntegerTypeInfo, Read<&TTestBox::width>, Write<&TTestBox::width>, Default(0)},
        {"Height", &kIntegerTypeInfo, Read<&TTestBox::height>, Write<&TTestBox::height>, Default(0)},
    };
    // The two null entries are the component factory and the item factory; a box exists as a
    // member of a label and is not created from a stream.
    static constexpr TClassInfo kClass = {"TTestBox", &TPersistent::ClassInfo, nullptr, nullptr, {},
                                          kProperties};
    return &kClass;
}

TClass TTestBox::ClassType() const
{
    return ClassInfo();
}

TClass TTestMenu::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TTestMenu", &TTestLoadable::ClassInfo,
                                          &ComponentFactory<TTestMenu>};
    return &kClass;
}

TClass TTestMenu::ClassType() const
{
    return ClassInfo();
}

// ---- TTestLabel ----------------------------------------------------------------------

TClass TTestLabel::ClassInfo()
{
    using C = TTestLabel;
    // A value equal to its Default is not written, and a reader leaves a property missing from the
    // stream untouched. Each Default must therefore equal the member's initial value, as clWindow
    // does for Color, or a round trip changes the object. Box has no writer: the label keeps its
    // own box, and a stream can set just the properties inside it. Lines and PopupMenu are written
    // through setters, which copy the strings and keep the free notification in step.
    static constexpr TPropInfo kProperties[] = {
        {"Align", &kTAlignTypeInfo, Read<&C::align>, Write<&C::align>, Default(TAlign::alNone)},
        {"Anchors", &kTAnchorsTypeInfo, Read<&C::anchors>, Write<&C::anchors>,
         Default(TAnchors{TAnchorKind::akLeft, TAnchorKind::akTop})},
        {"Caption", &kWideStringTypeInfo, Read<&C::caption>, Write<&C::caption>},
        {"Hint", &kAnsiStringTypeInfo, Read<&C::hint>, Write<&C::hint>},
        {"Color", &kTColorTypeInfo, Read<&C::color>, Write<&C::color>, Default(clWindow)},
        {"Enabled", &kBooleanTypeInfo, Read<&C::enabled>, Write<&C::enabled>, Default(true)},
        {"Accelerator", &kCharTypeInfo, Read<&C::accelerator>, Write<&C::accelerator>, Default(0)},
        {"Letter", &kWideCharTypeInfo, Read<&C::letter>, Write<&C::letter>, Default(0)},
        {"Ratio", &kDoubleTypeInfo, Read<&C::ratio>, Write<&C::ratio>},
        {"Scale", &kSingleTypeInfo, Read<&C::scale>, Write<&C::scale>},
        {"Price", &kCurrencyTypeInfo, Read<&C::price>, Write<&C::price>},
        {"Stamp", &kTDateTimeTypeInfo, Read<&C::stamp>, Write<&C::stamp>},
        {"Big", &kInt64TypeInfo, Read<&C::big>, Write<&C::big>},
        {"Mask", &kCardinalTypeInfo, Read<&C::mask>, Write<&C::mask>, Default(0)},
        {"Box", &ClassTypeInfo<TTestBox>, Read<&C::Box>},
        {"Lines", &ClassTypeInfo<TStrings>, Read<&C::Lines>, Write<&C::SetLines>},
        {"PopupMenu", &ClassTypeInfo<TComponent>, Read<&C::popupMenu>, Write<&C::SetPopupMenu>},
        {"OnClick", &kTNotifyEventTypeInfo, Read<&C::OnClick>, Write<&C::OnClick>},
    };
    static constexpr TClassInfo kClass = {
        "TTestLabel", &TTestLoadable::ClassInfo, &ComponentFactory<TTestLabel>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TTestLabel::ClassType() const
{
    return ClassInfo();
}

// Moves the free notification from the old menu to the new one. Null just clears the reference,
// and setting the same menu again removes the notification and then restores it. Assigning
// popupMenu directly would skip this and could leave a pointer to a freed menu.
void TTestLabel::SetPopupMenu(TComponent* menu)
{
    if (popupMenu)
        popupMenu->RemoveFreeNotification(this);
    popupMenu = menu;
    if (menu)
        menu->FreeNotification(this);
}

void TTestLabel::Notification(TComponent* component, TOperation operation)
{
    TTestLoadable::Notification(component, operation);
    // Removals of other components arrive here as well, so the reference is cleared just for the
    // menu it points to.
    if (operation == opRemove && component == popupMenu)
        popupMenu = nullptr;
}

// ---- the grid and its columns --------------------------------------------------------

TClass TTestColumn::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"Width", &kIntegerTypeInfo, Read<&TTestColumn::width>, Write<&TTestColumn::width>, Default(64)},
        {"Caption", &kAnsiStringTypeInfo, Read<&TTestColumn::caption>, Write<&TTestColumn::caption>},
    };
    // The fourth entry is the item factory, with which a collection adds columns while it is being
    // read.
    static constexpr TClassInfo kClass = {
        "TTestColumn", &TCollectionItem::ClassInfo, nullptr, &ItemFactory<TTestColumn>, {}, kProperties};
    return &kClass;
}

TClass TTestColumn::ClassType() const
{
    return ClassInfo();
}

TClass TTestColumns::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TTestColumns", &TOwnedCollection::ClassInfo};
    return &kClass;
}

TClass TTestColumns::ClassType() const
{
    return ClassInfo();
}

void TTestColumns::Update(TCollectionItem* item)
{
    // A null item means that the collection as a whole changed; a change of a single column passes
    // that column and is not counted.
    if (!item)
        ++updates;
}

TClass TTestColumnGrid::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"Columns", &ClassTypeInfo<TTestColumns>, Read<&TTestColumnGrid::Columns>},
    };
    static constexpr TClassInfo kClass = {
        "TTestColumnGrid", &TTestLoadable::ClassInfo, &ComponentFactory<TTestColumnGrid>, nullptr, {},
        kProperties};
    return &kClass;
}

TClass TTestColumnGrid::ClassType() const
{
    return ClassInfo();
}

// ---- TTestSecret ---------------------------------------------------------------------

TClass TTestSecret::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TTestSecret", &TTestLoadable::ClassInfo,
                                          &ComponentFactory<TTestSecret>};
    return &kClass;
}

TClass TTestSecret::ClassType() const
{
    return ClassInfo();
}

void TTestSecret::DefineProperties(TFiler* filer)
{
    TTestLoadable::DefineProperties(filer);
    // Null without an ancestor and also for one of another class; both then fall back to writing
    // what is not empty.
    auto* ancestor = dynamic_cast<TTestSecret*>(filer->Ancestor());
    // With an ancestor, a difference decides, not emptiness. If the ancestor holds "ab" and this
    // secret is empty, the empty value is written, since otherwise a reader would keep the
    // inherited "ab".
    filer->DefineProperty("Secret_", {this, &TTestSecret::ReadSecret}, {this, &TTestSecret::WriteSecret},
                          ancestor ? !SameBytes(ancestor->secret, secret) : !secret.IsEmpty());
    filer->DefineBinaryProperty("Blob_", {this, &TTestSecret::ReadBlob}, {this, &TTestSecret::WriteBlob},
                                ancestor ? ancestor->blob != blob : !blob.empty());
}

void TTestSecret::RecordState(const char* what)
{
    Record(std::string(what) + (ComponentState().Contains(csLoading) ? " loading" : " not loading"));
}

void TTestSecret::ReadSecret(TReader* reader)
{
    // Logged before the read, so the entry is there even when reading the value throws.
    RecordState("Secret_");
    secret = reader->ReadString();
}

void TTestSecret::WriteSecret(TWriter* writer)
{
    writer->WriteString(secret);
}

void TTestSecret::ReadBlob(TStream* stream)
{
    RecordState("Blob_");
    // The stream passed in holds the bytes of this property alone, so its size is the length of
    // the blob. The resize must come first, because ReadBuffer fills existing memory; it also
    // drops what the blob held before.
    blob.resize(static_cast<std::size_t>(stream->Size()));
    stream->ReadBuffer(blob.data(), static_cast<std::int32_t>(blob.size()));
}

void TTestSecret::WriteBlob(TStream* stream)
{
    stream->WriteBuffer(blob.data(), static_cast<std::int32_t>(blob.size()));
}

// ---- TTestLegacy ---------------------------------------------------------------------

TClass TTestLegacy::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"Title", &kAnsiStringTypeInfo, Read<&TTestLegacy::title>, Write<&TTestLegacy::title>},
        {"Fields", &ClassTypeInfo<TTestColumns>, Read<&TTestLegacy::Fields>},
    };
    static constexpr TClassInfo kClass = {
        "TTestLegacy", &TTestLoadable::ClassInfo, &ComponentFactory<TTestLegacy>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TTestLegacy::ClassType() const
{
    return ClassInfo();
}

void TTestLegacy::DefineProperties(TFiler* filer)
{
    TTestLoadable::DefineProperties(filer);
    // The last argument, false, says there is nothing to write, which is why the empty writers
    // here are not needed. The readers are still found by name when a stream holds such a
    // property.
    filer->DefineProperty("PropertyDefinitionSet", {this, &TTestLegacy::ReadIdentDropped}, {}, false);
    filer->DefineProperty("ShowGroupName", {this, &TTestLegacy::ReadBooleanDropped}, {}, false);
    // The reverse case, a writer without a reader. As long as the filer respects the false,
    // WriteUnused does not run and unusedWrites stays 0, which a test can check.
    filer->DefineProperty("Unused", {}, {this, &TTestLegacy::WriteUnused}, false);
    filer->DefineProperty("VisibleFields", {this, &TTestLegacy::ReadVisibleFields}, {}, false);
}

void TTestLegacy::ReadIdentDropped(TReader* reader)
{
    // The result is dropped, but the value has to be consumed: the reader would otherwise take it
    // for the name of the next property.
    reader->ReadIdent();
}

void TTestLegacy::ReadBooleanDropped(TReader* reader)
{
    reader->ReadBoolean();
}

void TTestLegacy::WriteUnused(TWriter* writer)
{
    ++unusedWrites;
    writer->WriteInteger(1);
}

void TTestLegacy::ReadVisibleFields(TReader* reader)
{
    // Takes the marker that announces a collection; ReadCollection expects to stand on the first
    // item behind it.
    reader->ReadValue();
    reader->ReadCollection(&fields);
}

// ---- TTestRoot -----------------------------------------------------------------------

TClass TTestRoot::ClassInfo()
{
    using C = TTestRoot;
    static constexpr TFieldInfo kFields[] = {Field<&C::Label1>("Label1")};
    // Handler names in a stream are looked up in this table. HiddenClick is left out on purpose of
    // the lookup, so its name is not found.
    static constexpr TMethodInfo kMethods[] = {
        Method<&C::LabelClick>("LabelClick"),
        Method<&C::OtherClick>("OtherClick"),
    };
    static constexpr TClassInfo kClass = {
        "TTestRoot", &TTestLoadable::ClassInfo, &ComponentFactory<TTestRoot>, nullptr, {}, {}, kFields,
        kMethods};
    return &kClass;
}

TClass TTestRoot::ClassType() const
{
    return ClassInfo();
}

void TTestRoot::GetChildren(TGetChildProc proc, TComponent*)
{
    for (int i = 0; i < ComponentCount(); ++i)
        if (!Components(i)->HasParent())
            proc(Components(i));
}

void TTestRoot::LabelClick(TObject* Sender)
{
    // The cast is unchecked: the sender must be a component and not null.
    Record("LabelClick on " + Str(Name()) + " from " + Str(static_cast<TComponent*>(Sender)->Name()));
}

void TTestRoot::OtherClick(TObject*)
{
    Record("OtherClick");
}

// ---- the designer's form ---------------------------------------------------------------

TClass TTestFont::ClassInfo()
{
    using C = TTestFont;
    // Height and Name carry no Default, unlike the other three, whose defaults repeat the initial
    // values of the members.
    static constexpr TPropInfo kProperties[] = {
        {"Charset", &kTFontCharsetTypeInfo, Read<&C::charset>, Write<&C::charset>, Default(1)},
        {"Color", &kTColorTypeInfo, Read<&C::color>, Write<&C::color>, Default(clWindowText)},
        {"Height", &kIntegerTypeInfo, Read<&C::height>, Write<&C::height>},
        {"Name", &kAnsiStringTypeInfo, Read<&C::name>, Write<&C::name>},
        {"Style", &kTFontStylesTypeInfo, Read<&C::style>, Write<&C::style>, Default(TFontStyles{})},
    };
    static constexpr TClassInfo kClass = {"TTestFont", &TPersistent::ClassInfo, nullptr, nullptr, {},
                                          kProperties};
    return &kClass;
}

TClass TTestFont::ClassType() const
{
    return ClassInfo();
}

TClass TTestIcon::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TTestIcon", &TPersistent::ClassInfo};
    return &kClass;
}

TClass TTestIcon::ClassType() const
{
    return ClassInfo();
}

void TTestIcon::DefineProperties(TFiler* filer)
{
    // The ancestor is not consulted, unlike in TTestSecret: an icon with bytes is written even
    // when its ancestor holds the same ones.
    filer->DefineBinaryProperty("Data", {this, &TTestIcon::ReadData}, {this, &TTestIcon::WriteData},
                                !data.empty());
}

void TTestIcon::ReadData(TStream* stream)
{
    data.resize(static_cast<std::size_t>(stream->Size()));
    stream->ReadBuffer(data.data(), static_cast<std::int32_t>(data.size()));
}

void TTestIcon::WriteData(TStream* stream)
{
    stream->WriteBuffer(data.data(), static_cast<std::int32_t>(data.size()));
}

TClass TTestDesignedForm::ClassInfo()
{
    using C = TTestDesignedForm;
    static constexpr TPropInfo kProperties[] = {
        {"Left", &kIntegerTypeInfo, Read<&C::left>, Write<&C::left>},
        {"Top", &kIntegerTypeInfo, Read<&C::top>, Write<&C::top>},
        {"Width", &kIntegerTypeInfo, Read<&C::width>, Write<&C::width>},
        {"Height", &kIntegerTypeInfo, Read<&C::height>, Write<&C::height>},
        {"Caption", &kAnsiStringTypeInfo, Read<&C::caption>, Write<&C::caption>},
        {"Color", &kTColorTypeInfo, Read<&C::color>, Write<&C::color>, Default(clBtnFace)},
        {"Font", &ClassTypeInfo<TTestFont>, Read<&C::Font>},
        {"Icon", &ClassTypeInfo<TTestIcon>, Read<&C::Icon>},
        {"OldCreateOrder", &kBooleanTypeInfo, Read<&C::oldCreateOrder>, Write<&C::oldCreateOrder>},
        {"PixelsPerInch", &kIntegerTypeInfo, Read<&C::pixelsPerInch>, Write<&C::pixelsPerInch>},
        {"TextHeight", &kIntegerTypeInfo, Read<&C::textHeight>, Write<&C::textHeight>},
    };
    // The parent entry is TTestRoot, so the field Label1 and the published handlers are found
    // through it and need no tables here.
    static constexpr TClassInfo kClass = {
        "TTestDesignedForm", &TTestRoot::ClassInfo, &ComponentFactory<TTestDesignedForm>, nullptr, {},
        kProperties};
    return &kClass;
}

TClass TTestDesignedForm::ClassType() const
{
    return ClassInfo();
}

// ---- bytes and dumps ----------------------------------------------------------------------------

namespace {

std::string Hex(const std::string& bytes)
{
    std::string text;
    char pair[4];
    // The unsigned type matters: a signed char 0xFF would be widened to a negative int and print
    // as FFFFFFFF. The bytes "A" and a line feed give "410A".
    for (unsigned char c : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", c);
        text += pair;
    }
    return text;
}

// Shows UTF-16 units, not characters: "A" becomes "0041 ", and a character outside the basic plane
// shows as two surrogates.
std::string Units(const WideString& text)
{
    std::string out;
    char unit[8];
    for (int i = 0; i < text.Length(); ++i) {
        std::snprintf(unit, sizeof unit, "%04X ", static_cast<unsigned>(text[i]));
        out += unit;
    }
    return out;
}

// Appends the lines of one object and calls itself for sub-objects, collection items and owned
// components, with the path so far as the prefix. A column's width thus appears as
// "Columns[0].Width=64".
void DumpInto(TPersistent* object, const std::string& prefix, std::vector<std::string>& out)
{
    for (const TPropInfo* prop : GetPropList(object)) {
        const std::string path = prefix + prop->Name;
        const TPropValue value = prop->Get(object);
        char number[64];
        switch (prop->PropType->Kind) {
        case tkFloat:
            // Seventeen significant digits tell any two different doubles apart, so equal text
            // means equal values.
            std::snprintf(number, sizeof number, "%.17g", value.Float());
            out.push_back(path + "=" + number);
            break;
        case tkLString:
            out.push_back(path + "=" + Hex(Str(value.Str())));
            break;
        case tkWString:
            out.push_back(path + "=" + Units(value.WStr()));
            break;
        case tkMethod:
            out.push_back(path + "=" + Str(MethodName(value.Method())));
            break;
        case tkClass: {
            TObject* sub = value.Object();
            // The order of these tests matters. Components, collections and string lists are
            // persistent objects too, so the general branch must come last. A component is a
            // reference here and gives just its name; going into it would dump it again, and
            // without end if two components refer to each other. A null pointer fails all four
            // casts and ends as "nil".
            if (auto* component = dynamic_cast<TComponent*>(sub)) {
                out.push_back(path + "=" + Str(component->Name()));
            } else if (auto* collection = dynamic_cast<TCollection*>(sub)) {
                for (int i = 0; i < collection->Count(); ++i)
                    DumpInto(collection->Items(i), path + "[" + std::to_string(i) + "].", out);
            } else if (auto* strings = dynamic_cast<TStrings*>(sub)) {
                for (int i = 0; i < strings->Count(); ++i)
                    out.push_back(path + "[" + std::to_string(i) + "]=" + Hex(Str(strings->Strings(i))));
            } else if (auto* persistent = dynamic_cast<TPersistent*>(sub)) {
                DumpInto(persistent, path + ".", out);
            } else {
                out.push_back(path + "=nil");
            }
            break;
        }
        // The remaining kinds, such as integers, enumerations, sets and characters, are compared
        // by their ordinal value.
        default:
            out.push_back(path + "=" + std::to_string(value.Ordinal()));
            break;
        }
    }
    // These two go through DefineProperties and are not in the property list, so they are added by
    // hand.
    if (auto* secret = dynamic_cast<TTestSecret*>(object)) {
        out.push_back(prefix + "Secret_=" + Hex(Str(secret->secret)));
        out.push_back(prefix + "Blob_=" + Hex(secret->blob));
    }
    if (auto* component = dynamic_cast<TComponent*>(object)) {
        out.push_back(prefix + "DesignInfo=" + std::to_string(component->DesignInfo()));
        for (int i = 0; i < component->ComponentCount(); ++i) {
            TComponent* child = component->Components(i);
            // The heading has the bare name, while the lines below it carry the full path, such as
            // "Label1.Hint=".
            out.push_back(Str(child->Name()) + ": " + Str(child->ClassName()));
            DumpInto(child, prefix + Str(child->Name()) + ".", out);
        }
    }
}

} // namespace

std::string Content(TCustomMemoryStream& stream)
{
    // The size is passed explicitly because the streamed bytes may contain zeros, at which a plain
    // C string would end.
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
}

std::string Written(TComponent* root, TComponent* ancestor)
{
    TMemoryStream stream;
    // With an ancestor the stream holds what differs from it, and with null the whole tree.
    stream.WriteDescendent(root, ancestor);
    return Content(stream);
}

std::vector<std::string> Dump(TPersistent* object)
{
    std::vector<std::string> out;
    DumpInto(object, "", out);
    return out;
}

} // namespace VclTest
