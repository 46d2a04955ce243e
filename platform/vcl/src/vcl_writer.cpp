// The writer of the binary form; the layout is documented beside the reader
// (vcl_reader.cpp).
#include "platform/vcl/vcl_writer.h"

#include "platform/vcl/vcl_collections.h"
#include "platform/vcl/vcl_component.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_typinfo.h"
#include "vcl_resources.h"
#include "vcl_restore.h"

#include <platform/bytes.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Vcl {

using Private::Restore;

namespace {

// The children GetChildren hands over, collected.
class ChildList : public TObject
{
public:
    // Has the signature GetChildren calls back with, so WriteData can pass it in place of
    // WriteChild_ and gather the children without writing them.
    void Add(TComponent* child) { items.push_back(child); }
    std::vector<TComponent*> items;
};

// Exact comparison of UTF-16 units, with no case folding or locale. Lengths are compared first, so
// memcmp never runs past the shorter string, and it is skipped when both are empty.
bool SameUnits(const WideString& a, const WideString& b)
{
    return a.Length() == b.Length() &&
           (a.IsEmpty() ||
            std::memcmp(a.c_str(), b.c_str(), sizeof(char16_t) * static_cast<std::size_t>(a.Length())) == 0);
}

// A sub-object the writer walks into: a persistent object that is no component and no
// collection.
TPersistent* SubObject(TObject* value)
{
    // A null value gives null here too, since dynamic_cast passes null through; callers use the
    // result both as a test and as the pointer.
    auto* object = dynamic_cast<TPersistent*>(value);
    if (!object || dynamic_cast<TComponent*>(object) || dynamic_cast<TCollection*>(object))
        return nullptr;
    return object;
}

// Decides by the declared type of the property, not by the object it holds, so a component
// property that is currently null still counts as a reference and can be written as nil.
bool IsReference(const TPropInfo* prop)
{
    return prop->PropType->Kind == tkClass &&
           InheritsFrom(prop->PropType->ClassType(), TComponent::ClassInfo());
}

} // namespace

TClass TWriter::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TWriter", &TFiler::ClassInfo};
    return &kClass;
}

TClass TWriter::ClassType() const
{
    return ClassInfo();
}

TWriter::TWriter(TStream* stream, int bufSize) : TFiler(stream, bufSize) {}

std::int64_t TWriter::Position()
{
    return m_stream->Position();
}

// ---- values --------------------------------------------------------------------------

void TWriter::Write(const void* buffer, std::int32_t count)
{
    m_stream->WriteBuffer(buffer, count);
}

namespace {
// Emits the low bytes of value, least significant first, whatever the host's byte order. Signed
// callers cast to unsigned first: -2 in one byte becomes FE.
void Store(TWriter& writer, std::uint64_t value, int bytes)
{
    std::uint8_t data[8];
    std::uint8_t* p = data;
    platform::StoreLE(p, value, bytes);
    writer.Write(data, bytes);
}
} // namespace

void TWriter::WriteValue(TValueType value)
{
    const auto type = static_cast<std::uint8_t>(value);
    Write(&type, 1);
}

void TWriter::WriteStr(const AnsiString& value)
{
    // Names and identifiers: a short string holds at most 255 bytes.
    const auto length = static_cast<std::uint8_t>(std::min(value.Length(), 255));
    // The length byte and the number of bytes written come from the same clamped count, so a
    // reader stays in step even when a longer name is cut to its first 255 bytes.
    Write(&length, 1);
    Write(value.c_str(), length);
}

void TWriter::WriteBoolean(bool value)
{
    WriteValue(value ? vaTrue : vaFalse);
}

// Takes the same form as a one-byte string, so there is no separate marker for characters.
// WriteWideChar does likewise with a wide string of count 1.
void TWriter::WriteChar(char value)
{
    WriteValue(vaString);
    const std::uint8_t length = 1;
    Write(&length, 1);
    Write(&value, 1);
}

void TWriter::WriteWideChar(char16_t value)
{
    WriteValue(vaWString);
    Store(*this, 1, 4);
    Store(*this, value, 2);
}

void TWriter::WriteInteger(std::int32_t value)
{
    WriteInt64(value);
}

// Picks the narrowest marker that holds the value, so the width varies with the value and not with
// the property's type. 127 takes one byte after vaInt8; 128 goes out as vaInt16 with the bytes 80
// 00.
void TWriter::WriteInt64(std::int64_t value)
{
    if (value >= INT8_MIN && value <= INT8_MAX) {
        WriteValue(vaInt8);
        Store(*this, static_cast<std::uint64_t>(value), 1);
    } else if (value >= INT16_MIN && value <= INT16_MAX) {
        WriteValue(vaInt16);
        Store(*this, static_cast<std::uint64_t>(value), 2);
    } else if (value >= INT32_MIN && value <= INT32_MAX) {
        WriteValue(vaInt32);
        Store(*this, static_cast<std::uint64_t>(value), 4);
    } else {
        WriteValue(vaInt64);
        Store(*this, static_cast<std::uint64_t>(value), 8);
    }
}

void TWriter::WriteFloat(double value)
{
    static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10,
                  "the extended value is written through the x87 type");
    WriteValue(vaExtended);
    // Widening from double to the 64-bit mantissa is exact. The ten bytes written are the value
    // itself; sizeof may be 12 or 16, and the rest is padding that must not reach the stream.
    const long double extended = value;
    Write(&extended, 10);
}

void TWriter::WriteSingle(float value)
{
    WriteValue(vaSingle);
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Store(*this, bits, 4);
}

void TWriter::WriteCurrency(double value)
{
    // Currency is a whole number of ten-thousandths: 12.34567 scales to 123456.7 and is stored as
    // 123457.
    const double scaled = std::round(value * 10000.0);
    // Catches NaN, infinities and anything near the 64-bit limit (about 9.22e18) before the cast
    // below, which would be undefined for a value out of range. It also runs before the marker is
    // written.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        Private::ErrRes<EWriteError>(Private::IDS_INVALID_PROPERTY_VALUE);
    WriteCurrencyUnits(static_cast<std::int64_t>(scaled));
}

void TWriter::WriteCurrencyUnits(std::int64_t units)
{
    WriteValue(vaCurrency);
    Store(*this, static_cast<std::uint64_t>(units), 8);
}

void TWriter::WriteDate(double value)
{
    WriteValue(vaDate);
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Store(*this, bits, 8);
}

// 255 bytes still fit the one-byte length of vaString; from 256 on, vaLString carries a four-byte
// length instead.
void TWriter::WriteString(const AnsiString& value)
{
    if (value.Length() <= 255) {
        WriteValue(vaString);
        WriteStr(value);
        return;
    }
    WriteValue(vaLString);
    Store(*this, static_cast<std::uint32_t>(value.Length()), 4);
    Write(value.c_str(), value.Length());
}

void TWriter::WriteWideString(const WideString& value)
{
    WriteValue(vaWString);
    // The count is in UTF-16 units, not bytes: a two-unit string writes a count of 2 followed by
    // four bytes.
    Store(*this, static_cast<std::uint32_t>(value.Length()), 4);
    std::vector<std::uint8_t> bytes;
    platform::AppendUtf16LE(bytes, std::u16string_view(value.IsEmpty() ? u"" : value.c_str(),
                                                       static_cast<std::size_t>(value.Length())));
    Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// Four identifiers have markers of their own and are written without text, matched without regard
// to case. Enumeration values pass through here as well, so a value named True becomes the single
// marker vaTrue.
void TWriter::WriteIdent(const AnsiString& ident)
{
    if (SameText(ident, "False"))
        WriteValue(vaFalse);
    else if (SameText(ident, "True"))
        WriteValue(vaTrue);
    else if (SameText(ident, "nil"))
        WriteValue(vaNil);
    else if (SameText(ident, "Null"))
        WriteValue(vaNull);
    else {
        WriteValue(vaIdent);
        WriteStr(ident);
    }
}

void TWriter::WriteBinary(const void* data, std::int32_t count)
{
    WriteValue(vaBinary);
    Store(*this, static_cast<std::uint32_t>(count), 4);
    Write(data, count);
}

void TWriter::WriteListBegin()
{
    WriteValue(vaList);
}

// The same marker closes a property list, a child list, a collection item and a whole collection.
// Each list opened must be closed exactly once, or what follows is read at the wrong level.
void TWriter::WriteListEnd()
{
    WriteValue(vaNull);
}

void TWriter::WriteSignature()
{
    Write("TPF0", 4);
}

// Flags go in the low bits of a byte whose high half is F. The child position follows only when
// ffChildPos is set, so without flags nothing at all is written.
void TWriter::WritePrefix(TFilerFlags flags, int childPos)
{
    if (flags.Empty())
        return;
    const auto prefix = static_cast<std::uint8_t>(0xF0 | flags.Bits());
    Write(&prefix, 1);
    if (flags.Contains(ffChildPos))
        WriteInteger(childPos);
}

void TWriter::WriteHeader_(TFilerFlags flags, int childPos, const AnsiString& className,
                           const AnsiString& name)
{
    // The class name starts with its length byte, and a length of 240 or more would look like a
    // prefix. An explicit prefix with no flags is put in front: a 240-byte name would otherwise
    // begin with F0. The min repeats the clamp in WriteStr, so the test sees the byte really
    // written.
    if (flags.Empty() && std::min(className.Length(), 255) >= 0xF0) {
        const std::uint8_t prefix = 0xF0;
        Write(&prefix, 1);
    } else {
        WritePrefix(flags, childPos);
    }
    WriteStr(className);
    WriteStr(name);
}

// ---- defined properties --------------------------------------------------------------

void TWriter::DefineProperty(const AnsiString& name, TReaderProc, TWriterProc writeData, bool hasData)
{
    if (!hasData || !writeData)
        return;
    // Defined properties carry the same dotted path as published ones, so one defined by a
    // sub-object is named under its owner's property.
    WriteStr(m_propPath + name);
    writeData(this);
}

void TWriter::DefineBinaryProperty(const AnsiString& name, TStreamProc, TStreamProc writeData, bool hasData)
{
    if (!hasData || !writeData)
        return;
    // The data is gathered in memory first because WriteBinary puts the byte count ahead of the
    // bytes.
    TMemoryStream data;
    writeData(&data);
    WriteStr(m_propPath + name);
    WriteBinary(data.Memory(), static_cast<std::int32_t>(data.Size()));
}

// ---- properties ----------------------------------------------------------------------

AnsiString TWriter::ReferenceName_(TComponent* component)
{
    if (component->Name().IsEmpty())
        return {};
    TComponent* owner = component->Owner();
    if (component == m_lookupRoot || !owner || owner == m_lookupRoot)
        return component->Name();
    if (owner->Name().IsEmpty())
        return {};
    return owner->Name() + "." + component->Name();
}

// Looks the code address up against the given root instead of the object stored in the method.
// SameAsAncestor_ can thus compare handlers of two different roots by name.
AnsiString TWriter::MethodNameOf_(const TMethod& method, TComponent* root)
{
    if (!method.Assigned() || !root)
        return {};
    return MethodName(TMethod{method.Code, root, method.Signature});
}

// Whether the ancestor holds the same value. A property the ancestor's class does not
// have has no ancestor's value.
bool TWriter::SameAsAncestor_(TPersistent* instance, const TPropInfo* prop)
{
    // The caller must have checked that m_ancestor is set and has this very property;
    // WriteProperties does so through withAncestor.
    TPersistent* ancestor = m_ancestor;
    switch (prop->PropType->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
    case tkInt64:
        return prop->Get(instance).Ordinal() == prop->Get(ancestor).Ordinal();
    case tkFloat:
        return prop->Get(instance).Float() == prop->Get(ancestor).Float();
    case tkLString:
        return SameBytes(prop->Get(instance).Str(), prop->Get(ancestor).Str());
    case tkWString:
        return SameUnits(prop->Get(instance).WStr(), prop->Get(ancestor).WStr());
    case tkMethod:
        return SameBytes(MethodNameOf_(prop->Get(instance).Method(), m_lookupRoot),
                         MethodNameOf_(prop->Get(ancestor).Method(), m_ancestorRoot));
    case tkClass: {
        TObject* value = prop->Get(instance).Object();
        TObject* original = prop->Get(ancestor).Object();
        // References are compared by component name, not by pointer, since the ancestor refers to
        // its own set of components. Two nulls are equal; a null and a component are not.
        if (IsReference(prop)) {
            auto* a = dynamic_cast<TComponent*>(value);
            auto* b = dynamic_cast<TComponent*>(original);
            return (!a && !b) || (a && b && SameBytes(a->Name(), b->Name()));
        }
        auto* collection = dynamic_cast<TCollection*>(value);
        auto* originalCollection = dynamic_cast<TCollection*>(original);
        if (!collection || !originalCollection)
            return false;
        // Collections compare by what they would write.
        const auto bytes = [&](TCollection* c) {
            TMemoryStream stream;
            TWriter writer(&stream);
            // The scratch writer needs the same roots, or references and method names inside the
            // items could come out differently from the real output.
            writer.m_root = m_root;
            writer.m_lookupRoot = m_lookupRoot;
            writer.WriteCollection(c);
            return std::vector<std::uint8_t>(static_cast<const std::uint8_t*>(stream.Memory()),
                                             static_cast<const std::uint8_t*>(stream.Memory()) +
                                                 stream.Size());
        };
        return bytes(collection) == bytes(originalCollection);
    }
    }
    return false;
}

// Writes the properties that differ from the ancestor, or from their defaults where there is no
// ancestor value. It does not close the list: WriteData and WriteCollection do that, while a
// sub-object's properties simply join the list of its owner.
void TWriter::WriteProperties(TPersistent* instance)
{
    for (const TPropInfo* prop : GetPropList(instance)) {
        const bool sub = prop->PropType->Kind == tkClass && !IsReference(prop);
        // A property without a setter is skipped unless it holds a sub-object or collection, whose
        // contents can be filled in without assigning the property.
        if (!prop->Set && !(sub && prop->Get(instance).Object()))
            continue;
        if (prop->Stored && !prop->Stored(instance))
            continue;
        // Comparing the property records makes sure both classes mean the same property, so the
        // getter is valid on the ancestor; an equal name alone is not enough.
        const bool withAncestor = m_ancestor && GetPropInfo(m_ancestor->ClassType(), prop->Name) == prop;
        if (sub && SubObject(prop->Get(instance).Object())) {
            // Its own properties decide, each against the ancestor's sub-object.
            WriteProperty_(instance, prop);
            continue;
        }
        // With an ancestor the default plays no part. If the default is 0 and the ancestor holds
        // 5, an instance with 0 is written and one with 5 is skipped. For the same reason an empty
        // collection is written when the ancestor's has items.
        if (withAncestor ? SameAsAncestor_(instance, prop) : !IsStoredProp(instance, prop))
            continue;
        // Without an ancestor an empty collection says nothing.
        if (sub && !withAncestor)
            if (auto* collection = dynamic_cast<TCollection*>(prop->Get(instance).Object());
                collection && collection->Count() == 0)
                continue;
        WriteProperty_(instance, prop);
    }
    instance->DefineProperties(this);
}

// Each case writes the name only once it knows a value will follow. Methods and references that
// have no name leave before that, so no name is left in the stream without a value.
void TWriter::WriteProperty_(TPersistent* instance, const TPropInfo* prop)
{
    const TTypeInfo* type = prop->PropType;
    const TPropValue value = prop->Get(instance);
    const AnsiString name = m_propPath + prop->Name;
    switch (type->Kind) {
    case tkInteger: {
        // An integer type may have registered identifiers; a value the function does not know
        // falls through to the plain number.
        if (const TIntToIdent intToIdent = FindIntToIdent(type)) {
            AnsiString ident;
            if (intToIdent(static_cast<std::int32_t>(value.Ordinal()), ident)) {
                WriteStr(name);
                WriteIdent(ident);
                break;
            }
        }
        WriteStr(name);
        WriteInt64(value.Ordinal());
        break;
    }
    case tkChar:
        WriteStr(name);
        WriteChar(static_cast<char>(value.Ordinal()));
        break;
    case tkWChar:
        WriteStr(name);
        WriteWideChar(static_cast<char16_t>(value.Ordinal()));
        break;
    case tkEnumeration:
        WriteStr(name);
        WriteIdent(GetEnumName(type, static_cast<int>(value.Ordinal())));
        break;
    case tkSet: {
        WriteStr(name);
        WriteValue(vaSet);
        const auto bits = static_cast<std::uint32_t>(value.Ordinal());
        // Bit i stands for identifier i, so bits 101 write the first and third names. The limit of
        // 32 keeps the shift within the width of the mask.
        const auto& identifiers = type->CompType->Identifiers;
        for (std::size_t i = 0; i < identifiers.size() && i < 32; ++i)
            if (bits & (std::uint32_t(1) << i))
                WriteStr(identifiers[i]);
        // An empty name ends the set, so an empty set is just the marker and this terminator.
        WriteStr(AnsiString());
        break;
    }
    case tkFloat:
        WriteStr(name);
        switch (type->FloatType) {
        case ftSingle:
            WriteSingle(static_cast<float>(value.Float()));
            break;
        case ftCurr:
            WriteCurrency(value.Float());
            break;
        case ftDateTime:
            WriteDate(value.Float());
            break;
        default:
            WriteFloat(value.Float());
            break;
        }
        break;
    case tkLString:
        WriteStr(name);
        WriteString(value.Str());
        break;
    case tkWString:
        WriteStr(name);
        WriteWideString(value.WStr());
        break;
    case tkInt64:
        WriteStr(name);
        WriteInt64(value.Ordinal());
        break;
    case tkMethod: {
        const TMethod& method = value.Method();
        if (!method.Assigned()) {
            WriteStr(name);
            WriteValue(vaNil);
            break;
        }
        const AnsiString methodName = MethodNameOf_(method, m_lookupRoot);
        if (methodName.IsEmpty())
            break;
        WriteStr(name);
        WriteIdent(methodName);
        break;
    }
    case tkClass: {
        TObject* object = value.Object();
        if (IsReference(prop)) {
            auto* component = dynamic_cast<TComponent*>(object);
            if (!component) {
                WriteStr(name);
                WriteValue(vaNil);
                break;
            }
            const AnsiString reference = ReferenceName_(component);
            if (reference.IsEmpty())
                break;
            WriteStr(name);
            WriteIdent(reference);
            break;
        }
        if (auto* collection = dynamic_cast<TCollection*>(object)) {
            WriteStr(name);
            WriteCollection(collection);
            break;
        }
        TPersistent* sub = SubObject(object);
        if (!sub)
            break;
        // Path and ancestor are changed for the nested call and must be back in place for the next
        // property of the outer object.
        const Restore<AnsiString> path(m_propPath);
        const Restore<TPersistent*> ancestor(m_ancestor);
        TPersistent* original = nullptr;
        if (m_ancestor && GetPropInfo(m_ancestor->ClassType(), prop->Name) == prop)
            original = SubObject(prop->Get(m_ancestor).Object());
        // An ancestor sub-object of another class is not used; the properties are then judged by
        // their defaults.
        m_ancestor = original && original->ClassType() == sub->ClassType() ? original : nullptr;
        // Sub-objects are flattened into dotted names: within Font, the property Size is written
        // as Font.Size, and deeper levels extend the path further.
        m_propPath = name + ".";
        WriteProperties(sub);
        break;
    }
    }
}

void TWriter::WriteCollection(TCollection* collection)
{
    WriteValue(vaCollection);
    const Restore<AnsiString> path(m_propPath);
    const Restore<TPersistent*> ancestor(m_ancestor);
    // Each item is a list of its own, so names start afresh without the outer path. With no
    // ancestor, items are written in full against their defaults, never as differences from
    // another collection.
    m_propPath = AnsiString();
    m_ancestor = nullptr;
    for (int i = 0; i < collection->Count(); ++i) {
        WriteListBegin();
        WriteProperties(collection->Items(i));
        WriteListEnd();
    }
    // Closes the collection after the last item's own end marker; an empty collection is the
    // vaCollection marker followed by this one.
    WriteListEnd();
}

// ---- components ----------------------------------------------------------------------

TComponent* TWriter::FindAncestor_(TComponent* component)
{
    // Matching is by name, so an unnamed component has no ancestor and is written as new.
    if (!m_ancestorRoot || component->Name().IsEmpty())
        return nullptr;
    return m_ancestorRoot->FindComponent(component->Name());
}

void TWriter::WriteComponent(TComponent* component)
{
    // A component already being written is not written inside itself again.
    if (component->ComponentState().Contains(csWriting))
        return;
    const Restore<TPersistent*> ancestor(m_ancestor);
    // The root is paired with the ancestor given to WriteDescendent, any other component with its
    // namesake under the current ancestor root. WriteData relies on this being set before
    // WriteState runs.
    m_ancestor = component == m_root ? m_rootAncestor : FindAncestor_(component);
    component->SetFilerState_(csWriting, true);
    try {
        component->WriteState(this);
    } catch (...) {
        // If the flag stayed set after a failure, the check at the top would silently skip this
        // component in any later write.
        component->SetFilerState_(csWriting, false);
        throw;
    }
    component->SetFilerState_(csWriting, false);
}

void TWriter::WriteChild_(TComponent* child)
{
    // Components that are roots of their own are not children.
    if (!child || child == m_root || child == m_lookupRoot || !child->Owner())
        return;
    WriteComponent(child);
    // Counts the children handed on at this level. WriteData reads it before the increment, so the
    // first child has position 0.
    ++m_childIndex;
}

void TWriter::WriteData(TComponent* instance)
{
    auto* ancestor = dynamic_cast<TComponent*>(m_ancestor);
    TFilerFlags flags;
    int childPos = 0;
    if (ancestor) {
        flags.Include(ffInherited);
        if (instance != m_root) {
            const auto& siblings = m_ancestorChildren;
            const auto at = std::find(siblings.begin(), siblings.end(), ancestor);
            // A position is written only when the child has moved relative to the ancestor's
            // order. If the ancestor has A, B and the instance has New, A, B, then A is at 1
            // instead of 0 and gets childPos 1.
            if (at != siblings.end() && at - siblings.begin() != m_childIndex) {
                flags.Include(ffChildPos);
                childPos = m_childIndex;
            }
        }
    }
    if (instance->ComponentState().Contains(csInline))
        flags.Include(ffInline);
    // Header and properties go out before the roots change below, so an inline component's own
    // references and methods are still named from the outer root.
    WriteHeader_(flags, childPos, instance->ClassName(), instance->Name());
    WriteProperties(instance);
    WriteListEnd();

    const Restore<TComponent*> lookupRoot(m_lookupRoot);
    const Restore<TComponent*> ancestorRoot(m_ancestorRoot);
    const Restore<std::vector<TComponent*>> ancestorChildren(m_ancestorChildren);
    const Restore<int> childIndex(m_childIndex);
    // Below an inline component names are resolved within it, and its children find their
    // ancestors in its own counterpart. Without a counterpart the ancestor root is null and the
    // children are written as new.
    if (flags.Contains(ffInline)) {
        m_lookupRoot = instance;
        m_ancestorRoot = ancestor;
    }
    m_ancestorChildren.clear();
    if (ancestor) {
        ChildList list;
        // Collected after the switch above, so the ancestor's children are listed from the same
        // level as those of the instance and their positions can be compared.
        ancestor->GetChildren({&list, &ChildList::Add}, m_ancestorRoot);
        m_ancestorChildren = std::move(list.items);
    }
    m_childIndex = 0;
    if (!m_ignoreChildren)
        instance->GetChildren({this, &TWriter::WriteChild_}, m_lookupRoot);
    // The child list is closed even when children are ignored or there are none, so a component
    // ends with two end markers: one for properties, one for children.
    WriteListEnd();
}

void TWriter::WriteRootComponent(TComponent* root)
{
    WriteDescendent(root, nullptr);
}

// A null ancestor writes the root in full, with no inherited flags. The roots must be set before
// WriteComponent, which compares the component with m_root to choose its ancestor.
void TWriter::WriteDescendent(TComponent* root, TComponent* ancestor)
{
    m_root = m_lookupRoot = root;
    m_rootAncestor = m_ancestorRoot = ancestor;
    WriteSignature();
    WriteComponent(root);
}

} // namespace Vcl
