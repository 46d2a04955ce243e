// Class records: what the published sections of the class library's classes hold,
// written as plain tables.
//
// Each class writes its record once, inside its static ClassInfo(), beside the class
// (a function of the class may name its private members, as a published section
// does):
//
//     Vcl::TClass TTestLabel::ClassInfo()
//     {
//         static constexpr Vcl::TPropInfo kProperties[] = {
//             {"Align", &kTAlignTypeInfo, Vcl::Read<&TTestLabel::FAlign>, Vcl::Write<&TTestLabel::SetAlign>,
//              Vcl::Default(TAlign::alNone)},
//             {"Caption", &Vcl::kWideStringTypeInfo, Vcl::Read<&TTestLabel::GetCaption>,
//              Vcl::Write<&TTestLabel::SetCaption>},
//             {"Color", &kTColorTypeInfo, Vcl::Read<&TTestLabel::FColor>, Vcl::Write<&TTestLabel::SetColor>,
//              Vcl::NoDefault, Vcl::StoredBy<&TTestLabel::_IsColorStored>},
//             {"OnClick", &Vcl::kTNotifyEventTypeInfo, Vcl::Read<&TTestLabel::FOnClick>,
//              Vcl::Write<&TTestLabel::FOnClick>},
//         };
//         static constexpr Vcl::TClassInfo kClass = {"TTestLabel", &TTestControl::ClassInfo,
//                                                    &Vcl::ComponentFactory<TTestLabel>, nullptr, {},
//                                                    kProperties};
//         return &kClass;
//     }
//     Vcl::TClass TTestLabel::ClassType() const { return ClassInfo(); }
//
// Unknown to the record means unknown to form files, scripts and the designer alike.
//
// A property row: name, type record, reader, writer (none: read-only), default (for
// ordinal, enumeration and set properties) and stored predicate (none: the standard
// rule of vcl_typinfo.h; StoredFalse for `stored false`). Readers and writers are a
// field or a member function, converted by Read<>, Write<> and StoredBy<>; the C++
// type of the field or function decides the conversion, the type record what the
// value means. A type record names its enumeration's identifier table once, in
// ordinal order, as form files write the identifiers.
#pragma once

#include "platform/vcl/vcl_events.h"

#include <Faulter_Errors.h>
#include <platform/resources.h>

#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <typeinfo>
#include <variant>

namespace Vcl {

class TComponent;
class TCollection;
class TCollectionItem;

// ---- type records ------------------------------------------------------------------

enum class TTypeKind
{
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString, // narrow string
    tkWString,
    tkInt64
};
using enum TTypeKind;

enum class TOrdType
{
    otSByte,
    otUByte,
    otSWord,
    otUWord,
    otSLong,
    otULong
};
using enum TOrdType;

// Extended is kept as a double; a date-time is a double that the filer writes as a date.
enum class TFloatType
{
    ftSingle,
    ftDouble,
    ftExtended,
    ftComp,
    ftCurr,
    ftDateTime
};
using enum TFloatType;

struct TTypeInfo
{
    TTypeKind Kind;
    const char* Name; // null for a class type: then its class record's name
    // Integer, character and enumeration types: size and range of the ordinal.
    TOrdType OrdType = otSLong;
    std::int64_t MinValue = 0;
    std::int64_t MaxValue = 0;
    std::span<const char* const> Identifiers = {}; // an enumeration's, in ordinal order
    const TTypeInfo* CompType = nullptr;           // a set's enumeration
    TFloatType FloatType = ftDouble;
    TClass (*ClassType)() = nullptr;           // a class type's record
    const std::type_info* Signature = nullptr; // a method type's signature

    AnsiString TypeName() const;
};

constexpr TTypeInfo IntegerType(const char* name, TOrdType ordType, std::int64_t minValue,
                                std::int64_t maxValue)
{
    return {tkInteger, name, ordType, minValue, maxValue};
}
// Up to 256 identifiers; the ordinal is a byte, or a word beyond 256.
constexpr TTypeInfo EnumType(const char* name, std::span<const char* const> identifiers)
{
    return {tkEnumeration,
            name,
            identifiers.size() <= 256 ? otUByte : otUWord,
            0,
            static_cast<std::int64_t>(identifiers.size()) - 1,
            identifiers};
}
// A set of an enumeration of at most 32 identifiers.
constexpr TTypeInfo SetType(const char* name, const TTypeInfo& enumeration)
{
    TTypeInfo type{tkSet, name, otULong};
    type.CompType = &enumeration;
    return type;
}
constexpr TTypeInfo FloatType(const char* name, TFloatType floatType)
{
    TTypeInfo type{tkFloat, name};
    type.FloatType = floatType;
    return type;
}
template <class Event>
constexpr TTypeInfo MethodType(const char* name)
{
    TTypeInfo type{tkMethod, name};
    type.Signature = &typeid(typename Event::Signature);
    return type;
}

inline constexpr const char* kBooleanIdentifiers[] = {"False", "True"};

inline constexpr TTypeInfo kIntegerTypeInfo = IntegerType("Integer", otSLong, INT32_MIN, INT32_MAX);
inline constexpr TTypeInfo kCardinalTypeInfo = IntegerType("Cardinal", otULong, 0, UINT32_MAX);
inline constexpr TTypeInfo kSmallIntTypeInfo = IntegerType("SmallInt", otSWord, INT16_MIN, INT16_MAX);
inline constexpr TTypeInfo kWordTypeInfo = IntegerType("Word", otUWord, 0, UINT16_MAX);
inline constexpr TTypeInfo kShortIntTypeInfo = IntegerType("ShortInt", otSByte, INT8_MIN, INT8_MAX);
inline constexpr TTypeInfo kByteTypeInfo = IntegerType("Byte", otUByte, 0, UINT8_MAX);
inline constexpr TTypeInfo kBooleanTypeInfo = EnumType("Boolean", kBooleanIdentifiers);
inline constexpr TTypeInfo kCharTypeInfo = {tkChar, "Char", otUByte, 0, 255};
inline constexpr TTypeInfo kWideCharTypeInfo = {tkWChar, "WideChar", otUWord, 0, 65535};
inline constexpr TTypeInfo kSingleTypeInfo = FloatType("Single", ftSingle);
inline constexpr TTypeInfo kDoubleTypeInfo = FloatType("Double", ftDouble);
inline constexpr TTypeInfo kExtendedTypeInfo = FloatType("Extended", ftExtended);
inline constexpr TTypeInfo kCurrencyTypeInfo = FloatType("Currency", ftCurr);
inline constexpr TTypeInfo kTDateTimeTypeInfo = FloatType("TDateTime", ftDateTime);
inline constexpr TTypeInfo kAnsiStringTypeInfo = {tkLString, "string"};
inline constexpr TTypeInfo kWideStringTypeInfo = {tkWString, "WideString"};
inline constexpr TTypeInfo kInt64TypeInfo = {tkInt64, "Int64", otSLong, INT64_MIN, INT64_MAX};
inline constexpr TTypeInfo kTNotifyEventTypeInfo = MethodType<TNotifyEvent>("TNotifyEvent");

// The type record of a class: its name is the class record's.
template <class T>
inline constexpr TTypeInfo ClassTypeInfo = [] {
    TTypeInfo type{tkClass, nullptr};
    type.ClassType = &T::ClassInfo;
    return type;
}();

// ---- property values ---------------------------------------------------------------

// A property's value as the accessors pass it: an ordinal (integers, characters,
// enumerations, sets as their bits), a float, a narrow or wide string, a 64-bit
// integer (as an ordinal), an object or a method.
class TPropValue
{
public:
    TPropValue() = default;
    TPropValue(std::int64_t ordinal) : m_value(ordinal) {}
    TPropValue(double value) : m_value(value) {}
    TPropValue(AnsiString text) : m_value(static_cast<AnsiString&&>(text)) {}
    TPropValue(WideString text) : m_value(static_cast<WideString&&>(text)) {}
    TPropValue(TObject* object) : m_value(object) {}
    TPropValue(const TMethod& method) : m_value(method) {}

    // Each is a Faulter assertion for a value of another kind.
    std::int64_t Ordinal() const { return Get<std::int64_t>(); }
    double Float() const { return Get<double>(); }
    const AnsiString& Str() const { return Get<AnsiString>(); }
    const WideString& WStr() const { return Get<WideString>(); }
    TObject* Object() const { return Get<TObject*>(); }
    const TMethod& Method() const { return Get<TMethod>(); }

private:
    template <class T>
    const T& Get() const
    {
        const T* value = std::get_if<T>(&m_value);
        FAULTER_ASSERT(value != nullptr, "vcl_classinfo", __LINE__);
        return *value;
    }

    std::variant<std::monostate, std::int64_t, double, AnsiString, WideString, TObject*, TMethod> m_value;
};

using TPropGetter = TPropValue (*)(TObject* instance);
using TPropSetter = void (*)(TObject* instance, const TPropValue& value);
using TStoredProc = bool (*)(TObject* instance);

// The default of an ordinal, enumeration or set property (a Boolean's is 0 or 1, a
// set's its bits); NoDefault for one declared without (`nodefault`), which is
// always stored.
struct TPropDefault
{
    bool Has = false;
    std::int64_t Value = 0;
};
inline constexpr TPropDefault NoDefault{};

namespace Private {
template <class T>
struct IsSet : std::false_type
{};
template <class E>
struct IsSet<Set<E>> : std::true_type
{};
template <class T>
struct IsEvent : std::false_type
{};
template <class S>
struct IsEvent<TEvent<S>> : std::true_type
{};
template <class T>
struct IsOwningPointer : std::false_type
{};
template <class T, class D>
struct IsOwningPointer<std::unique_ptr<T, D>> : std::true_type
{};
template <class T>
struct IsOwningPointer<TOwnedPtr<T>> : std::true_type
{};
} // namespace Private

template <class T>
constexpr TPropDefault Default(T value)
{
    if constexpr (std::is_enum_v<T>)
        return {true, static_cast<std::int64_t>(value)};
    else if constexpr (Private::IsSet<T>::value)
        return {true, static_cast<std::int64_t>(value.Bits())};
    else
        return {true, static_cast<std::int64_t>(value)};
}

// `stored false`.
inline bool StoredFalse(TObject*)
{
    return false;
}

namespace Private {

// What a field or member function of a class reads or takes.
template <class M>
struct Member;
template <class C, class T>
struct Member<T C::*>
{
    using Class = C;
    using Value = T;
};
template <class C, class R>
struct Member<R (C::*)()>
{
    using Class = C;
    using Value = std::remove_cvref_t<R>;
};
template <class C, class R>
struct Member<R (C::*)() const>
{
    using Class = C;
    using Value = std::remove_cvref_t<R>;
};
template <class C, class R>
struct Member<R (C::*)() const noexcept>
{
    using Class = C;
    using Value = std::remove_cvref_t<R>;
};
template <class C, class P>
struct Member<void (C::*)(P)>
{
    using Class = C;
    using Value = std::remove_cvref_t<P>;
};

template <class T>
TPropValue ToValue(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return std::int64_t(value ? 1 : 0);
    else if constexpr (std::is_same_v<T, char>)
        return std::int64_t(static_cast<unsigned char>(value));
    else if constexpr (std::is_integral_v<T>)
        return static_cast<std::int64_t>(value);
    else if constexpr (std::is_enum_v<T>)
        return static_cast<std::int64_t>(value);
    else if constexpr (IsSet<T>::value)
        return static_cast<std::int64_t>(value.Bits());
    else if constexpr (std::is_floating_point_v<T>)
        return static_cast<double>(value);
    else if constexpr (std::is_same_v<T, AnsiString> || std::is_same_v<T, WideString>)
        return value;
    else if constexpr (IsEvent<T>::value)
        return value.ToMethod();
    else if constexpr (IsOwningPointer<T>::value)
        return static_cast<TObject*>(value.get());
    else if constexpr (std::is_pointer_v<T>)
        return static_cast<TObject*>(value);
    else
        static_assert(sizeof(T) == 0, "no property type");
}

template <class T>
T FromValue(const TPropValue& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value.Ordinal() != 0;
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return static_cast<T>(value.Ordinal());
    else if constexpr (IsSet<T>::value)
        return T::FromBits(static_cast<std::uint32_t>(value.Ordinal()));
    else if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(value.Float());
    else if constexpr (std::is_same_v<T, AnsiString>)
        return value.Str();
    else if constexpr (std::is_same_v<T, WideString>)
        return value.WStr();
    else if constexpr (IsEvent<T>::value)
        return T::FromMethod(value.Method());
    else if constexpr (std::is_pointer_v<T>) {
        // The caller has checked the class against the property's type record.
        T object = dynamic_cast<T>(value.Object());
        FAULTER_ASSERT(object != nullptr || value.Object() == nullptr, "vcl_classinfo", __LINE__);
        return object;
    } else
        static_assert(sizeof(T) == 0, "no property type");
}

template <auto M>
TPropValue Get(TObject* instance)
{
    using Class = typename Member<decltype(M)>::Class;
    auto* object = static_cast<Class*>(instance);
    if constexpr (std::is_member_object_pointer_v<decltype(M)>)
        return ToValue(object->*M);
    else
        return ToValue((object->*M)());
}

template <auto M>
void Put(TObject* instance, const TPropValue& value)
{
    using Traits = Member<decltype(M)>;
    auto* object = static_cast<typename Traits::Class*>(instance);
    if constexpr (std::is_member_object_pointer_v<decltype(M)>)
        object->*M = FromValue<typename Traits::Value>(value);
    else
        (object->*M)(FromValue<typename Traits::Value>(value));
}

template <auto M>
bool Stored(TObject* instance)
{
    return (static_cast<typename Member<decltype(M)>::Class*>(instance)->*M)();
}

} // namespace Private

template <auto M>
inline constexpr TPropGetter Read = &Private::Get<M>;
template <auto M>
inline constexpr TPropSetter Write = &Private::Put<M>;
template <auto M>
inline constexpr TStoredProc StoredBy = &Private::Stored<M>;

struct TPropInfo
{
    const char* Name;
    const TTypeInfo* PropType;
    TPropGetter Get;
    TPropSetter Set = nullptr; // null: read-only
    TPropDefault Default = {};
    TStoredProc Stored = nullptr; // null: the standard stored rule
};

// ---- published fields, methods and interfaces --------------------------------------

// A published field: a component the class holds by name (a form's btnOk), set when a
// component of that name and a fitting class is named into, or read into, its owner.
struct TFieldInfo
{
    const char* Name;
    TClass (*FieldClass)();
    TObject* (*Get)(TObject* instance);
    void (*Set)(TObject* instance, TObject* value); // the value is of FieldClass or null
};

namespace Private {
template <auto M>
TObject* GetField(TObject* instance)
{
    return static_cast<typename Member<decltype(M)>::Class*>(instance)->*M;
}
template <auto M>
void SetField(TObject* instance, TObject* value)
{
    using Traits = Member<decltype(M)>;
    static_cast<typename Traits::Class*>(instance)->*M = static_cast<typename Traits::Value>(value);
}
} // namespace Private

template <auto M>
constexpr TFieldInfo Field(const char* name)
{
    using T = std::remove_pointer_t<typename Private::Member<decltype(M)>::Value>;
    return {name, &T::ClassInfo, &Private::GetField<M>, &Private::SetField<M>};
}

// A published method, found by name for binding events (OnClick = btnOkClick).
struct TMethodInfo
{
    const char* Name;
    const std::type_info* Signature;
    TMethodCode (*Code)();
};

namespace Private {
template <class M>
struct MethodTraits;
template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...)>
{
    using Signature = R(A...);
};
template <auto M>
TMethodCode Code()
{
    using Erased = typename TEvent<typename MethodTraits<decltype(M)>::Signature>::Member;
    return EraseCode(static_cast<Erased>(M));
}
} // namespace Private

template <auto M>
constexpr TMethodInfo Method(const char* name)
{
    return {name, &typeid(typename Private::MethodTraits<decltype(M)>::Signature), &Private::Code<M>};
}

// An interface the class answers through GetInterface: its id and its face on an
// object of the class.
struct TInterfaceEntry
{
    const IID& (*Id)();
    IUnknown* (*Face)(TObject* instance);
};

namespace Private {
template <class C, class I>
IUnknown* Face(TObject* instance)
{
    return static_cast<I*>(static_cast<C*>(instance));
}
} // namespace Private

template <class C, class I>
constexpr TInterfaceEntry Interface()
{
    return {&uuidT<I>::uuid, &Private::Face<C, I>};
}

// ---- message tables ----------------------------------------------------------------

// A message handler of the class: the message number and the member it calls, a
// `void (C::*)(TMessage&)` of the class (MessageHandler<&C::CMEnabledChanged>(CM_...)).
struct TMessageEntry
{
    std::uint32_t Msg;
    void (*Handler)(TObject* instance, TMessage& message);
};

namespace Private {
template <class M>
struct HandlerClass;
template <class C>
struct HandlerClass<void (C::*)(TMessage&)>
{
    using Class = C;
};
template <auto M>
void CallHandler(TObject* instance, TMessage& message)
{
    (static_cast<typename HandlerClass<decltype(M)>::Class*>(instance)->*M)(message);
}
} // namespace Private

template <auto M>
constexpr TMessageEntry MessageHandler(std::uint32_t msg)
{
    return {msg, &Private::CallHandler<M>};
}

// The handler the tables of the class and those above it give the number, most
// derived first; null when none does.
const TMessageEntry* FindMessageHandler(TClass cls, std::uint32_t msg);

// ---- the class record --------------------------------------------------------------

using TComponentFactory = TComponent* (*)(TComponent* owner);
using TItemFactory = TCollectionItem* (*)(TCollection* collection);

// The factories of the records of classes that can be made by name. Made with an
// owner (a collection), the object belongs to it; made with none, to the caller, who
// takes it into a TOwnedPtr.
template <class T>
TComponent* ComponentFactory(TComponent* owner)
{
    return owner ? Create<T>(owner) : CreateOwned<T>(nullptr).release();
}
template <class T>
TCollectionItem* ItemFactory(TCollection* collection)
{
    return collection ? Create<T>(collection) : CreateOwned<T>(nullptr).release();
}

struct TClassInfo
{
    const char* Name; // as form files spell it ("TOvEdit")
    TClass (*Parent)();
    TComponentFactory CreateComponent = nullptr; // none for abstract classes and sub-objects
    TItemFactory CreateItem = nullptr;
    std::span<const TInterfaceEntry> Interfaces = {};
    std::span<const TPropInfo> Properties = {};
    std::span<const TFieldInfo> Fields = {};
    std::span<const TMethodInfo> Methods = {};
    std::span<const TMessageEntry> Messages = {};

    TClass ParentClass() const { return Parent ? Parent() : nullptr; }
    // The module the record is written in, as PLATFORM_THIS_MODULE() gives it there:
    // the shared library or executable of the class's code, which holds the class's
    // own resources (its form file). The record's address decides, so no record has
    // to spell it and none can name another module's.
    platform::HMODULE Module() const;
};

// The published field `name` (ASCII case ignored) of the class or its parents; null
// when there is none.
const TFieldInfo* FindPublishedField(TClass cls, Textura::LightStringT<char> name);

} // namespace Vcl
