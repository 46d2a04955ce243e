// TPropertyEditor, the kinds' default editors and the component editors.
#include "designer_resources.h"

#include "platform/designer/designeditors.h"
#include "platform/designer/vcleditors.h"

#include <Faulter_Errors.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace Designer {

using Vcl::TPropInfo;
using Vcl::TPropValue;

namespace {

// Raises EPropertyError and does not return, so callers go on after their check without an else
// branch.
[[noreturn]] void ErrInvalidValue()
{
    Private::ErrRes<Vcl::EPropertyError>(Private::IDS_INVALID_PROPERTY_VALUE);
}

// StrToInt64's syntax: blanks, a sign, decimal digits or "$"/"0x" and hexadecimal
// ones, nothing after; EConvertError for anything else or a value beyond 64 bits.
std::int64_t StrToInt64(const AnsiString& text)
{
    // The text is walked by pointer and length, so a null character inside it counts as a wrong
    // character instead of ending the number early.
    const char* p = text.c_str();
    const char* end = p + text.Length();
    while (p < end && *p == ' ')
        ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    // The base prefix is looked for after the sign, so "-$10" is read as -16. "0x" without a digit
    // after it stays decimal, stops at the "x" and is refused.
    int base = 10;
    if (p < end && *p == '$') {
        base = 16;
        ++p;
    } else if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    // Read unsigned so that the magnitude of the lowest value, one more than INT64_MAX, fits.
    // from_chars takes no sign for an unsigned type, which makes a second sign such as "--5" an
    // error.
    std::uint64_t magnitude = 0;
    const auto [next, error] = std::from_chars(p, end, magnitude, base);
    // Decimal text must fit the signed range, while hexadecimal text may use all 64 bits as a
    // pattern: "$FFFFFFFFFFFFFFFF" gives -1, but "18446744073709551615" is refused.
    const std::uint64_t limit =
        base == 16 ? UINT64_MAX : (negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX));
    if (p == end || error != std::errc() || next != end || magnitude > limit)
        Private::ErrRes<Vcl::EConvertError>(Private::IDS_INVALID_INTEGER, text);
    // The negation is done on the unsigned magnitude, where it wraps. Negating the signed value
    // would overflow for "-9223372036854775808".
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? static_cast<std::int64_t>(0 - magnitude) : value;
}

AnsiString Int64ToStr(std::int64_t value)
{
    // The longest result, "-9223372036854775808", has 20 characters, so to_chars cannot run out of
    // room and its error needs no check. It writes no terminator, hence the explicit length below.
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return AnsiString(buffer, static_cast<int>(end - buffer));
}

// Collects what the editor hands to its callback, sorted only with paSortList. The sort is stable,
// so values that differ only in case keep the editor's order.
std::vector<AnsiString> ValuesOf(TPropertyEditor& editor)
{
    std::vector<AnsiString> values;
    editor.GetValues([&](const AnsiString& value) { values.push_back(value); });
    if (editor.GetAttributes().Contains(paSortList))
        std::stable_sort(values.begin(), values.end(), [](const AnsiString& a, const AnsiString& b) {
            return Vcl::AnsiCompareText(a, b) < 0;
        });
    return values;
}

} // namespace

// ---- TPropertyEditor -------------------------------------------------------------------------

TPropertyEditor::TPropertyEditor(IDesigner* designer, int propCount)
    : m_designer(designer, true), m_props(static_cast<std::size_t>(std::max(propCount, 0)))
{}

// Takes over entries that another editor has already filled, with their Original values and
// holders, so no SetPropEntry is needed afterwards. The elements of a set are made this way.
TPropertyEditor::TPropertyEditor(IDesigner* designer, const std::vector<TInstProp>& props)
    : m_designer(designer, true), m_props(props)
{}

TPropertyEditor::~TPropertyEditor() = default;

// Binds one entry and reads the property at once: Original is the value at binding time, which
// Revert writes back later. The instance is its own holder until SetHolder_ names another.
void TPropertyEditor::SetPropEntry(int index, TPersistent* instance, const TPropInfo* propInfo)
{
    FAULTER_ASSERT(index >= 0 && index < PropCount() && instance && propInfo, "designer_editors", __LINE__);
    TInstProp& entry = m_props[static_cast<std::size_t>(index)];
    entry.Instance = instance;
    entry.PropInfo = propInfo;
    entry.Original = propInfo->Get(instance);
    entry.Holder = instance;
}

// Names the object whose going makes this entry invalid, for an instance that is a sub-object.
// Must follow SetPropEntry, which resets the holder to the instance.
void TPropertyEditor::SetHolder_(int index, TPersistent* holder)
{
    FAULTER_ASSERT(index >= 0 && index < PropCount(), "designer_editors", __LINE__);
    m_props[static_cast<std::size_t>(index)].Holder = holder;
}

const TPropertyEditor::TInstProp& TPropertyEditor::Entry_(int index) const
{
    FAULTER_ASSERT(index >= 0 && index < PropCount(), "designer_editors", __LINE__);
    return m_props[static_cast<std::size_t>(index)];
}

// The base class knows no way to compare values, so it vouches for a single component only; the
// kinds below compare their own values.
bool TPropertyEditor::AllEqual()
{
    return PropCount() == 1;
}

// Without a dialog, editing steps to the next value of the list and wraps at the end: with False
// and True, a current True at index 1 gives (1 + 1) % 2 = 0, so False. Editors with paDialog, or
// without a value list, do nothing here.
void TPropertyEditor::Edit()
{
    const TPropertyAttributes attributes = GetAttributes();
    if (attributes.Contains(paDialog) || !attributes.Contains(paValueList))
        return;
    const std::vector<AnsiString> values = ValuesOf(*this);
    if (values.empty())
        return;
    const AnsiString current = GetValue();
    // Stays 0 when the current text matches no value, so the first value is then chosen.
    std::size_t next = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (Vcl::SameText(values[i], current)) {
            next = (i + 1) % values.size();
            break;
        }
    SetValue(values[next]);
}

// Null once DropInstance_ has cleared the entry.
TPersistent* TPropertyEditor::GetComponent(int index) const
{
    return Entry_(index).Instance;
}

AnsiString TPropertyEditor::GetName()
{
    return GetPropInfo()->Name;
}

// Entry 0 speaks for all entries, so name and type need at least one bound entry. They can still
// be asked after DropInstance_, which leaves PropInfo in place.
const TPropInfo* TPropertyEditor::GetPropInfo() const
{
    return Entry_(0).PropInfo;
}

const TTypeInfo* TPropertyEditor::GetPropType() const
{
    return GetPropInfo()->PropType;
}

void TPropertyEditor::Revert()
{
    // A sub-object is no value of its own; what it holds reverts through its rows.
    if (GetPropType()->Kind == Vcl::tkClass)
        return;
    // A property without a setter has nothing to write back through.
    if (!GetPropInfo()->Set)
        return;
    // Each component gets its own Original, so components that differed before the edit differ
    // again afterwards.
    WriteEach_([](const TInstProp& entry) { entry.PropInfo->Set(entry.Instance, entry.Original); });
}

bool TPropertyEditor::ValueAvailable()
{
    return std::all_of(m_props.begin(), m_props.end(), [](const TInstProp& entry) { return entry.Instance; });
}

void TPropertyEditor::Modified()
{
    if (m_designer)
        m_designer->Modified();
}

// Clears every entry that refers to the object directly or through its holder. The pointer is only
// compared, never followed. Entries are emptied, not removed, so the indexes of the others stay
// valid.
void TPropertyEditor::DropInstance_(TPersistent* instance)
{
    for (TInstProp& entry : m_props)
        if (entry.Instance == instance || entry.Holder == instance)
            entry.Instance = entry.Holder = nullptr;
}

std::int64_t TPropertyEditor::GetOrdValueAt(int index) const
{
    return Vcl::GetOrdProp(GetComponent(index), Entry_(index).PropInfo);
}
std::int64_t TPropertyEditor::GetInt64ValueAt(int index) const
{
    return Vcl::GetInt64Prop(GetComponent(index), Entry_(index).PropInfo);
}
double TPropertyEditor::GetFloatValueAt(int index) const
{
    return Vcl::GetFloatProp(GetComponent(index), Entry_(index).PropInfo);
}
AnsiString TPropertyEditor::GetStrValueAt(int index) const
{
    return Vcl::GetStrProp(GetComponent(index), Entry_(index).PropInfo);
}
Vcl::WideString TPropertyEditor::GetWideStrValueAt(int index) const
{
    return Vcl::GetWideStrProp(GetComponent(index), Entry_(index).PropInfo);
}
Vcl::TMethod TPropertyEditor::GetMethodValueAt(int index) const
{
    return Vcl::GetMethodProp(GetComponent(index), Entry_(index).PropInfo);
}
Vcl::TObject* TPropertyEditor::GetObjectValueAt(int index) const
{
    return Vcl::GetObjectProp(GetComponent(index), Entry_(index).PropInfo);
}

void TPropertyEditor::WriteAll_(
    const std::function<void(TPersistent* instance, const TPropInfo* prop)>& write)
{
    WriteEach_([&](const TInstProp& entry) { write(entry.Instance, entry.PropInfo); });
}

// The one path for writes through the editor: all bound components take the change, or those
// already written are put back and the error passes on. Entries cleared by DropInstance_ are
// skipped.
void TPropertyEditor::WriteEach_(const std::function<void(const TInstProp& entry)>& write)
{
    // With no component left there is nothing to write, and the designer must not be told of a
    // change.
    if (!ValueAvailable() && std::none_of(m_props.begin(), m_props.end(),
                                          [](const TInstProp& entry) { return entry.Instance != nullptr; }))
        return;
    // The values just before this edit, not Original: a failed edit must not undo earlier
    // successful ones. Cleared entries get an empty placeholder so that both lists share their
    // indexes.
    std::vector<TPropValue> previous;
    previous.reserve(m_props.size());
    for (const TInstProp& entry : m_props)
        previous.push_back(entry.Instance ? entry.PropInfo->Get(entry.Instance) : TPropValue());
    // Declared outside the try block because the handler needs to know how far the writing came.
    // If the second of three setters raises, it is 1: entries 0 and 1 are restored and entry 2 was
    // never touched.
    std::size_t written = 0;
    try {
        for (; written < m_props.size(); ++written)
            if (m_props[written].Instance)
                write(m_props[written]);
    } catch (...) {
        // Back to what they held before this edit; the failing one may have half
        // changed, so it is put back too.
        for (std::size_t i = 0; i <= written && i < m_props.size(); ++i) {
            const TInstProp& entry = m_props[i];
            if (!entry.Instance || !entry.PropInfo->Set)
                continue;
            // Caught for each entry, so that one refusing setter neither stops the restoring of
            // the others nor replaces the first error.
            try {
                entry.PropInfo->Set(entry.Instance, previous[i]);
            } catch (...) {
                // The setter refuses its own earlier value: nothing better is left.
            }
        }
        // Leaves before Modified, so a failed edit is not counted as a change.
        throw;
    }
    // Called once per edit, however many components were written, and outside the try block: an
    // error raised by the notification does not roll the values back.
    Modified();
}

// Like the setters after it, gives every bound component the same value through WriteAll_, and so
// shares its rollback and its single Modified.
void TPropertyEditor::SetOrdValue(std::int64_t value)
{
    WriteAll_([&](TPersistent* instance, const TPropInfo* prop) { Vcl::SetOrdProp(instance, prop, value); });
}
void TPropertyEditor::SetInt64Value(std::int64_t value)
{
    WriteAll_(
        [&](TPersistent* instance, const TPropInfo* prop) { Vcl::SetInt64Prop(instance, prop, value); });
}
void TPropertyEditor::SetFloatValue(double value)
{
    WriteAll_(
        [&](TPersistent* instance, const TPropInfo* prop) { Vcl::SetFloatProp(instance, prop, value); });
}
void TPropertyEditor::SetStrValue(const AnsiString& value)
{
    WriteAll_([&](TPersistent* instance, const TPropInfo* prop) { Vcl::SetStrProp(instance, prop, value); });
}
void TPropertyEditor::SetWideStrValue(const Vcl::WideString& value)
{
    WriteAll_(
        [&](TPersistent* instance, const TPropInfo* prop) { Vcl::SetWideStrProp(instance, prop, value); });
}
void TPropertyEditor::SetMethodValue(const Vcl::TMethod& value)
{
    WriteAll_(
        [&](TPersistent* instance, const TPropInfo* prop) { Vcl::SetMethodProp(instance, prop, value); });
}
void TPropertyEditor::SetObjectValue(Vcl::TObject* value)
{
    WriteAll_(
        [&](TPersistent* instance, const TPropInfo* prop) { Vcl::SetObjectProp(instance, prop, value); });
}

// ---- the kinds -------------------------------------------------------------------------------

bool TOrdinalProperty::AllEqual()
{
    // Comparison starts at the second entry; a single component skips the loop and counts as
    // equal.
    for (int i = 1; i < PropCount(); ++i)
        if (GetOrdValueAt(i) != GetOrdValue())
            return false;
    return true;
}

AnsiString TIntegerProperty::GetValue()
{
    return Int64ToStr(GetOrdValue());
}

void TIntegerProperty::SetValue(const AnsiString& value)
{
    // Parsing and the range check come before the write, so a refused text leaves every component
    // untouched.
    const std::int64_t number = StrToInt64(value);
    const TTypeInfo* type = GetPropType();
    if (number < type->MinValue || number > type->MaxValue)
        Private::ErrRes<Vcl::EPropertyError>(Private::IDS_OUT_OF_RANGE, type->MinValue, type->MaxValue);
    SetOrdValue(number);
}

AnsiString TCharProperty::GetValue()
{
    const std::int64_t code = GetOrdValue();
    // Printable ASCII shows as itself, any other code as "#" and its decimal number: 65 gives "A",
    // 13 gives "#13".
    if (code >= 32 && code <= 126) {
        const char c = static_cast<char>(code);
        return AnsiString(&c, 1);
    }
    return "#" + Int64ToStr(code);
}

void TCharProperty::SetValue(const AnsiString& value)
{
    // One character stands for itself, even "#" (code 35). Longer text needs the "#" and a number
    // in StrToInt64's syntax, so "#65" and "#$41" both give "A". Empty text is an invalid value.
    std::int64_t code = 0;
    if (value.Length() == 1)
        code = static_cast<unsigned char>(value[0]);
    else if (value.Length() > 1 && value[0] == '#')
        code = StrToInt64(value.Substring(1, value.Length()));
    else
        ErrInvalidValue();
    const TTypeInfo* type = GetPropType();
    if (code < type->MinValue || code > type->MaxValue)
        Private::ErrRes<Vcl::EPropertyError>(Private::IDS_OUT_OF_RANGE, type->MinValue, type->MaxValue);
    SetOrdValue(code);
}

AnsiString TEnumProperty::GetValue()
{
    return Vcl::GetEnumName(GetPropType(), static_cast<int>(GetOrdValue()));
}

void TEnumProperty::GetValues(const TGetStrProc& proc)
{
    for (const char* identifier : GetPropType()->Identifiers)
        proc(identifier);
}

void TEnumProperty::SetValue(const AnsiString& value)
{
    const int ordinal = Vcl::GetEnumValue(GetPropType(), value);
    // A negative ordinal means that the type has no such identifier.
    if (ordinal < 0)
        ErrInvalidValue();
    SetOrdValue(ordinal);
}

bool TInt64Property::AllEqual()
{
    for (int i = 1; i < PropCount(); ++i)
        if (GetInt64ValueAt(i) != GetInt64Value())
            return false;
    return true;
}

AnsiString TInt64Property::GetValue()
{
    return Int64ToStr(GetInt64Value());
}

void TInt64Property::SetValue(const AnsiString& value)
{
    // Only StrToInt64's 64-bit limit applies; the type record's range is not consulted as it is
    // for TIntegerProperty.
    SetInt64Value(StrToInt64(value));
}

bool TFloatProperty::AllEqual()
{
    for (int i = 1; i < PropCount(); ++i)
        if (GetFloatValueAt(i) != GetFloatValue())
            return false;
    return true;
}

AnsiString TFloatProperty::GetValue()
{
    // to_chars without a format gives the shortest text that reads back as the same double, at
    // most 24 characters, with a decimal point whatever the locale.
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, GetFloatValue());
    return AnsiString(buffer, static_cast<int>(end - buffer));
}

void TFloatProperty::SetValue(const AnsiString& value)
{
    double number = 0;
    const char* begin = value.c_str();
    const char* end = begin + value.Length();
    while (begin < end && *begin == ' ')
        ++begin;
    // from_chars ignores the locale too: "1,5" stops at the comma and is refused. It accepts "inf"
    // and "nan", which is why the result is also checked for being finite.
    const auto [next, error] = std::from_chars(begin, end, number);
    if (begin == end || error != std::errc() || next != end || !std::isfinite(number))
        ErrInvalidValue();
    SetFloatValue(number);
}

bool TStringProperty::AllEqual()
{
    for (int i = 1; i < PropCount(); ++i)
        if (!Vcl::SameBytes(GetStrValueAt(i), GetStrValue()))
            return false;
    return true;
}

AnsiString TSetProperty::GetValue()
{
    return Vcl::SetToString(GetPropType(), static_cast<std::uint32_t>(GetOrdValue()), true);
}

// Makes one row per element. Each gets a copy of this editor's entries and uses its position in
// the identifiers as the bit number within the set's ordinal value.
void TSetProperty::GetProperties(const TGetPropProc& proc)
{
    const TTypeInfo* elements = GetPropType()->CompType;
    for (int i = 0; i < static_cast<int>(elements->Identifiers.size()); ++i)
        proc(std::make_unique<TSetElementProperty>(Designer(), PropList_(), i));
}

TSetElementProperty::TSetElementProperty(IDesigner* designer, const std::vector<TInstProp>& props,
                                         int element)
    : TPropertyEditor(designer, props), m_element(element)
{}

bool TSetElementProperty::AllEqual()
{
    // Only this element's bit counts: for sets with the values 3 and 1, the row of element 0 is
    // equal and the row of element 1 is not.
    const std::uint32_t bit = 1u << m_element;
    for (int i = 1; i < PropCount(); ++i)
        if ((GetOrdValueAt(i) & bit) != (GetOrdValue() & bit))
            return false;
    return true;
}

AnsiString TSetElementProperty::GetName()
{
    // The row is named after the element, since the property's own name already stands on the
    // set's row.
    return GetPropType()->CompType->Identifiers[static_cast<std::size_t>(m_element)];
}

AnsiString TSetElementProperty::GetValue()
{
    // The element's bit becomes the index of the identifier: with value 5 and element 2, (5 >> 2)
    // & 1 is 1.
    return Vcl::kBooleanIdentifiers[(GetOrdValue() >> m_element) & 1];
}

void TSetElementProperty::GetValues(const TGetStrProc& proc)
{
    proc(Vcl::kBooleanIdentifiers[0]);
    proc(Vcl::kBooleanIdentifiers[1]);
}

void TSetElementProperty::SetValue(const AnsiString& value)
{
    const int include = Vcl::GetEnumValue(&Vcl::kBooleanTypeInfo, value);
    if (include < 0)
        ErrInvalidValue();
    const std::int64_t bit = std::int64_t(1) << m_element;
    // Each component keeps its other elements.
    WriteAll_([&](TPersistent* instance, const TPropInfo* prop) {
        // Read anew for each component, not taken from the first. Including element 1 (bit value
        // 2) turns components holding 5 and 1 into 7 and 3.
        const std::int64_t bits = Vcl::GetOrdProp(instance, prop);
        Vcl::SetOrdProp(instance, prop, include ? bits | bit : bits & ~bit);
    });
}

AnsiString TClassProperty::GetValue()
{
    Vcl::TObject* object = GetObjectValue();
    // An empty property shows its declared class; otherwise the class of the actual object is
    // shown, which may be a descendant.
    TClass cls = object ? object->ClassType() : GetPropType()->ClassType();
    return AnsiString("(") + cls->Name + ")";
}

void TClassProperty::GetProperties(const TGetPropProc& proc)
{
    std::vector<TPersistent*> objects;
    for (int i = 0; i < PropCount(); ++i) {
        auto* object = dynamic_cast<TPersistent*>(GetObjectValueAt(i));
        // A single component without a sub-object ends the whole expansion, since the rows must
        // cover all components.
        if (!object)
            return;
        objects.push_back(object);
    }
    // The holder is passed down instead of the direct owner, so rows nested several levels deep
    // still belong to the outermost object and are dropped when it goes.
    std::vector<TPersistent*> holders;
    for (const TInstProp& entry : PropList_())
        holders.push_back(entry.Holder);
    GetComponentProperties(objects, Designer(), proc, holders);
}

bool TComponentProperty::AllEqual()
{
    for (int i = 1; i < PropCount(); ++i)
        if (GetObjectValueAt(i) != GetObjectValue())
            return false;
    return true;
}

AnsiString TComponentProperty::GetValue()
{
    return Designer()->GetComponentName(dynamic_cast<TComponent*>(GetObjectValue()));
}

void TComponentProperty::GetValues(const TGetStrProc& proc)
{
    Designer()->GetComponentNames(GetPropType()->ClassType(), proc);
}

void TComponentProperty::SetValue(const AnsiString& value)
{
    // Empty text keeps this null and clears the reference.
    TComponent* component = nullptr;
    if (!value.IsEmpty()) {
        component = Designer()->GetComponent(value);
        // The name must be known to the designer and its component must fit the property's
        // declared class; otherwise nothing is written.
        if (!component || !component->InheritsFrom(GetPropType()->ClassType()))
            ErrInvalidValue();
    }
    SetObjectValue(component);
}

bool TMethodProperty::AllEqual()
{
    // Handlers are compared by name through the designer, ignoring case, not by their closures.
    const AnsiString name = GetValue();
    for (int i = 1; i < PropCount(); ++i)
        if (!Vcl::SameText(Designer()->GetMethodName(GetMethodValueAt(i)), name))
            return false;
    return true;
}

AnsiString TMethodProperty::GetValue()
{
    return Designer()->GetMethodName(GetMethodValue());
}

void TMethodProperty::GetValues(const TGetStrProc& proc)
{
    Designer()->GetMethods(GetPropType(), proc);
}

void TMethodProperty::SetValue(const AnsiString& value)
{
    // Empty text unbinds the event; the method itself is left alone.
    if (value.IsEmpty()) {
        SetMethodValue(Vcl::TMethod{});
        return;
    }
    if (!Vcl::IsValidIdent(value))
        ErrInvalidValue();
    const AnsiString current = GetValue();
    // Applies only while a handler is bound and the new name is free. The property is not written
    // here. A name that already exists binds that method instead, through the code below.
    if (!current.IsEmpty() && !Designer()->MethodExists(value)) {
        // A new name for the bound handler renames it.
        Designer()->RenameMethod(current, value);
        return;
    }
    // Asked before CreateMethod, which may bring the method into being. It can be false here only
    // when no handler was bound.
    const bool existed = Designer()->MethodExists(value);
    const Vcl::TMethod method = Designer()->CreateMethod(value, GetPropType());
    // An empty closure means that the designer has no code for the name; the property then keeps
    // its value, but a new name is still shown.
    if (method.Assigned())
        SetMethodValue(method);
    if (!existed)
        Designer()->ShowMethod(value);
}

TPropertyEditorClass DefaultEditorClass(const TPropInfo* propInfo)
{
    const TTypeInfo* type = propInfo->PropType;
    switch (type->Kind) {
    case Vcl::tkInteger:
        // Compares the record's address, so another integer type gets the plain integer editor
        // even if it bears the same name.
        if (type == &Vcl::kTColorTypeInfo)
            return &PropertyEditorClass<TColorProperty>;
        return &PropertyEditorClass<TIntegerProperty>;
    case Vcl::tkChar:
    case Vcl::tkWChar:
        return &PropertyEditorClass<TCharProperty>;
    case Vcl::tkEnumeration:
        if (type == &Vcl::kBooleanTypeInfo)
            return &PropertyEditorClass<TBoolProperty>;
        return &PropertyEditorClass<TEnumProperty>;
    case Vcl::tkFloat:
        return &PropertyEditorClass<TFloatProperty>;
    case Vcl::tkSet:
        return &PropertyEditorClass<TSetProperty>;
    case Vcl::tkMethod:
        return &PropertyEditorClass<TMethodProperty>;
    case Vcl::tkInt64:
        return &PropertyEditorClass<TInt64Property>;
    case Vcl::tkLString:
    case Vcl::tkWString:
        // The controls' captions and texts have no type of their own here; their names
        // give them the caption's editor.
        if (Vcl::SameText(propInfo->Name, "Caption") || Vcl::SameText(propInfo->Name, "Text"))
            return &PropertyEditorClass<TCaptionProperty>;
        if (type->Kind == Vcl::tkWString)
            return &PropertyEditorClass<TWideStringProperty>;
        return &PropertyEditorClass<TStringProperty>;
    case Vcl::tkClass: {
        TClass cls = type->ClassType();
        if (Vcl::InheritsFrom(cls, Vcl::TFont::ClassInfo()))
            return &PropertyEditorClass<TFontProperty>;
        // A component-valued property is a reference chosen by name, while any other object is
        // treated as a sub-object with rows of its own.
        if (Vcl::InheritsFrom(cls, TComponent::ClassInfo()))
            return &PropertyEditorClass<TComponentProperty>;
        return &PropertyEditorClass<TClassProperty>;
    }
    }
    // Kinds without a case of their own get the base editor.
    return &PropertyEditorClass<TPropertyEditor>;
}

void GetComponentProperties(const std::vector<TPersistent*>& instances, IDesigner* designer,
                            const TGetPropProc& proc, const std::vector<TPersistent*>& holders)
{
    if (instances.empty())
        return;
    const int count = static_cast<int>(instances.size());
    // The first instance's list sets the candidates and their order; the others can only take
    // properties away.
    for (const TPropInfo* prop : Vcl::GetPropList(instances[0])) {
        std::vector<const TPropInfo*> props{prop};
        for (std::size_t i = 1; i < instances.size(); ++i) {
            const TPropInfo* other = Vcl::GetPropInfo(instances[i], prop->Name);
            // The same name is not enough: the type records must be identical, because one editor
            // will write one value to all. Stopping early leaves the list short, which drops the
            // property below.
            if (!other || other->PropType != prop->PropType)
                break;
            props.push_back(other);
        }
        if (props.size() != instances.size())
            continue;
        // The lookup goes by the first instance's class, also when the others are of different
        // classes.
        std::unique_ptr<TPropertyEditor> editor =
            GetEditorClass(prop, instances[0]->ClassType())(designer, count);
        for (int i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            editor->SetPropEntry(i, instances[at], props[at]);
            // Without holders, each instance remains its own holder.
            if (at < holders.size())
                editor->SetHolder_(i, holders[at]);
        }
        // Runs only once all entries are bound, and before the attributes are asked, so an editor
        // may base them on its values.
        editor->Initialize();
        // Only a made editor can tell whether it handles several components, so the unsuitable one
        // is created first and freed here.
        if (count > 1 && !editor->GetAttributes().Contains(paMultiSelect))
            continue;
        proc(std::move(editor));
    }
}

// ---- component editors -----------------------------------------------------------------------

TComponentEditor::TComponentEditor(TComponent* component, IDesigner* designer)
    : m_component(component), m_designer(designer, true)
{}

TComponentEditor::~TComponentEditor() = default;

void TComponentEditor::Edit()
{
    if (GetVerbCount() > 0)
        ExecuteVerb(0);
}

void TDefaultEditor::Edit()
{
    // An editor with verbs runs its first one; the search for an event is for components without
    // verbs.
    if (GetVerbCount() > 0) {
        TComponentEditor::Edit();
        return;
    }
    TComponent* component = Component();
    const TPropInfo* best = nullptr;
    // One above the lowest rank, so any event can be chosen. With the strict comparison below, the
    // first of equal rank wins: OnEnter, OnClick, OnChange rank 3, 2, 1, and OnChange is taken.
    int bestRank = 4;
    for (const TPropInfo* prop : Vcl::GetPropList(component)) {
        if (prop->PropType->Kind != Vcl::tkMethod)
            continue;
        int rank = 3;
        if (Vcl::SameText(prop->Name, "OnCreate"))
            rank = 0;
        else if (Vcl::SameText(prop->Name, "OnChange"))
            rank = 1;
        else if (Vcl::SameText(prop->Name, "OnClick"))
            rank = 2;
        if (rank < bestRank) {
            best = prop;
            bestRank = rank;
        }
    }
    if (!best)
        return;
    IDesigner* designer = Designer();
    AnsiString name = designer->GetMethodName(Vcl::GetMethodProp(component, best));
    if (name.IsEmpty()) {
        const AnsiString event = best->Name;
        // The leading "On" is dropped from the event's name: OnClick of Button1 gives
        // "Button1Click".
        name = component->Name() + (event.Left(2) == "On" ? event.Substring(2, event.Length()) : event);
        const Vcl::TMethod method = designer->CreateMethod(name, best->PropType);
        if (method.Assigned()) {
            // Written directly and not through a property editor, so Modified has to be called
            // here.
            Vcl::SetMethodProp(component, best, method);
            designer->Modified();
        }
    }
    // Reached for a handler already bound as well as for a new name, even if no closure came back
    // for it.
    designer->ShowMethod(name);
}

} // namespace Designer
