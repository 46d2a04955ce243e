// The conversion objects: one class per source type bundles an IConversion<To> for
// each target of that type, answered by interface id in the order of its bases.
//
//   | class                      | source             | targets                                   |
//   |----------------------------|--------------------|-------------------------------------------|
//   | StringConversion<S>        | narrow, wide text  | the 14 scalar types                       |
//   | IntegerConversion<I>       | each integer type  | strings, integers, float, double, bool    |
//   | FloatConversion<F>         | float, double      | strings, integers, float, double          |
//   | BoolConversion             | bool               | strings, integers, bool                   |
//   | DateTimeConversion         | Chronel::DateTime  | strings, DateTime                         |
//   | ByteArrayConversion<unsigned char> | byte array | strings, iterators over signed char, unsigned char,
//   VariantValue | | PointerConversion_UsingBasePointer<P, B> | pointer | B and its const form |
//
// An object keeps no value: each call brings the value, which must be of the
// object's source class (another class raises the failed-cast error).
#pragma once

#include "ZEPT_Convert2.h"

#include <Holdwell_ComObj.h>

namespace ZEPT {

template <class T>
class Value;

// One pair: unwraps the value (verifying its class) and applies the rule.
template <class To, class From>
class ConversionImpl : public IConversion<To>
{
public:
    bool CanConvert(const To*, const IValuePtrC& value) const override
    {
        const Holdwell::RefPtrC<Value<From>> typed(value);
        return Convert2<To, From>::CanConvert(typed->GetValue());
    }
    void ConvertDynamic(To& target, const IValuePtrC& value) const override
    {
        const Holdwell::RefPtrC<Value<From>> typed(value);
        Convert2<To, From>::ConvertDynamic(target, typed->GetValue());
    }
    void ConvertSafe(To& target, const IValuePtrC& value) const override
    {
        const Holdwell::RefPtrC<Value<From>> typed(value);
        Convert2<To, From>::ConvertSafe(target, typed->GetValue());
    }
};

// The bundle of every target of one source type, with the one count of the object.
template <class From, class... To>
class ConversionSetT : public Holdwell::UnknownImplBase, public ConversionImpl<To, From>...
{
protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if ((Holdwell::AnswerInterface<IConversion<To>>(iid, this, object) || ...))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

template <class S>
class StringConversion : public ConversionSetT<S, StringA, StringW, signed char, unsigned char, short,
                                               unsigned short, int, unsigned int, long long,
                                               unsigned long long, float, double, bool, Chronel::DateTime>
{};

template <class I>
class IntegerConversion
    : public ConversionSetT<I, StringA, StringW, signed char, unsigned char, short, unsigned short, int,
                            unsigned int, long long, unsigned long long, float, double, bool>
{};

template <class F>
class FloatConversion
    : public ConversionSetT<F, StringA, StringW, signed char, unsigned char, short, unsigned short, int,
                            unsigned int, long long, unsigned long long, float, double>
{};

class BoolConversion
    : public ConversionSetT<bool, StringA, StringW, signed char, unsigned char, short, unsigned short, int,
                            unsigned int, long long, unsigned long long, bool>
{};

class DateTimeConversion : public ConversionSetT<Chronel::DateTime, StringA, StringW, Chronel::DateTime>
{};

template <class B>
class ByteArrayConversion;

template <>
class ByteArrayConversion<unsigned char>
    : public ConversionSetT<ByteArray, StringA, StringW, vosk::IteratorT_<signed char>,
                            vosk::IteratorT_<unsigned char>, vosk::IteratorT_<VariantValue>>
{};

namespace Private {
// The base pointer and its const form; a const base pointer is its own const form.
template <class SourcePtr, class BasePtr, class ConstPtr = typename BasePointerOf<BasePtr>::ConstType>
struct PointerConversionSet
{
    using Type = ConversionSetT<SourcePtr, BasePtr, ConstPtr>;
};
template <class SourcePtr, class BasePtr>
struct PointerConversionSet<SourcePtr, BasePtr, BasePtr>
{
    using Type = ConversionSetT<SourcePtr, BasePtr>;
};
} // namespace Private

template <class SourcePtr, class BasePtr>
class PointerConversion_UsingBasePointer : public Private::PointerConversionSet<SourcePtr, BasePtr>::Type
{};

namespace Private {

// The conversion class of each payload type.
template <class T>
struct ConversionClassOf
{
    static auto Pick()
    {
        if constexpr (TextType<T>)
            return static_cast<StringConversion<T>*>(nullptr);
        else if constexpr (IntegerType<T>)
            return static_cast<IntegerConversion<T>*>(nullptr);
        else if constexpr (FloatType<T>)
            return static_cast<FloatConversion<T>*>(nullptr);
        else if constexpr (std::is_same_v<T, bool>)
            return static_cast<BoolConversion*>(nullptr);
        else if constexpr (std::is_same_v<T, Chronel::DateTime>)
            return static_cast<DateTimeConversion*>(nullptr);
        else if constexpr (std::is_same_v<T, ByteArray>)
            return static_cast<ByteArrayConversion<unsigned char>*>(nullptr);
        else
            return static_cast<PointerConversion_UsingBasePointer<T, typename BasePointerOf<T>::Type>*>(
                nullptr);
    }
    using Type = std::remove_pointer_t<decltype(Pick())>;
};

} // namespace Private

// A new conversion object for payloads of type T, its IUnknown holding the only
// reference.
template <class T>
Holdwell::CoPtrC<IUnknown> CreateConversion()
{
    auto* object = new Holdwell::UnknownImplT<typename Private::ConversionClassOf<T>::Type>();
    return Holdwell::CoPtrC<IUnknown>(object->GetUnknown_());
}

} // namespace ZEPT
