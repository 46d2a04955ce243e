// String objects: small reference-counted COM-style objects that carry one string,
// so that a string can travel where interface pointers do (collections of
// IUnknown, match predicates over objects, hash sets keyed by objects).
//
// StringObjectT owns a StringT (copies share its block); LightStringObjectT holds a
// view only, and whoever creates it keeps the characters alive as long as the
// object lives. Both answer three interfaces that any other object may implement
// too: one hands out a string, one a view of it, and one compares and hashes the
// object. Interfaces of the other character width are not answered.
#pragma once

#include "Textura_String.h"

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>

#include <platform/com.h>

namespace Textura {

struct ISupportAsStringA : IUnknown
{
    virtual StringT<char> AsString() const = 0;

protected:
    ~ISupportAsStringA() = default;
};

struct ISupportAsStringW : IUnknown
{
    virtual StringT<char16_t> AsString() const = 0;

protected:
    ~ISupportAsStringW() = default;
};

struct ISupportAsLightStringA : IUnknown
{
    virtual LightStringT<char> AsLightString() const = 0;

protected:
    ~ISupportAsLightStringA() = default;
};

struct ISupportAsLightStringW : IUnknown
{
    virtual LightStringT<char16_t> AsLightString() const = 0;

protected:
    ~ISupportAsLightStringW() = default;
};

struct IHashObject : IUnknown
{
    // True when the other object hands out a view of the same character width whose
    // text compares equal (StrCompare) to this object's.
    virtual bool Equal(const Holdwell::CoPtrC<IUnknown>& other) const = 0;
    // The string's hash value (_HashValue).
    virtual int HashValue() const = 0;

protected:
    ~IHashObject() = default;
};

namespace Private {

template <class T>
struct StringInterfaces;
template <>
struct StringInterfaces<char>
{
    using AsString = ISupportAsStringA;
    using AsLightString = ISupportAsLightStringA;
};
template <>
struct StringInterfaces<char16_t>
{
    using AsString = ISupportAsStringW;
    using AsLightString = ISupportAsLightStringW;
};

// The common part of the two object classes over their value V; C is the class
// itself, whose class id the object answers. Objects are created on the heap and
// end with their last Release (see Create).
template <class T, class V, class C>
class StringObjectBaseT : public StringInterfaces<T>::AsString,
                          public StringInterfaces<T>::AsLightString,
                          public IHashObject,
                          public Holdwell::UnknownImplBase
{
public:
    using IAsString = typename StringInterfaces<T>::AsString;
    using IAsLightString = typename StringInterfaces<T>::AsLightString;

    // One count and one identity whichever interface is used.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }

    StringT<T> AsString() const override { return StringT<T>(m_value); }
    LightStringT<T> AsLightString() const override { return m_value; }
    bool Equal(const Holdwell::CoPtrC<IUnknown>& other) const override
    {
        if (!other)
            return false;
        void* view = nullptr;
        IUnknown* unknown = const_cast<IUnknown*>(other.Get());
        if (FAILED(unknown->QueryInterface(uuidT<IAsLightString>::uuid(), &view)) || !view)
            return false;
        const Holdwell::CoPtr<IAsLightString> held(
            static_cast<IAsLightString*>(view)); // adopts the reference
        return LightStringT<T>(m_value).Compare(held->AsLightString()) == 0;
    }
    int HashValue() const override { return m_value.GetHashValue(); }

    // The value: a copy of the string, or the view.
    V GetString() const { return m_value; }

protected:
    StringObjectBaseT() = default;
    StringObjectBaseT(const StringObjectBaseT& other)
        : Holdwell::UnknownImplBase(other), m_value(other.m_value)
    {}
    explicit StringObjectBaseT(const V& value) : m_value(value) {}
    StringObjectBaseT& operator=(const StringObjectBaseT& other)
    {
        m_value = other.m_value;
        return *this;
    }

    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (IsEqualGUID(iid, uuidT<C>::uuid()))
            return Holdwell::AnswerInterface<IAsString>(uuidT<IAsString>::uuid(), this, object)
                       ? S_OK
                       : E_NOINTERFACE;
        if (Holdwell::AnswerInterface<IAsString>(iid, this, object) ||
            Holdwell::AnswerInterface<IAsLightString>(iid, this, object) ||
            Holdwell::AnswerInterface<IHashObject>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

    V m_value;
};

} // namespace Private

template <class T>
class StringObjectT : public Private::StringObjectBaseT<T, StringT<T>, StringObjectT<T>>
{
    using Base = Private::StringObjectBaseT<T, StringT<T>, StringObjectT<T>>;

public:
    // A new object holding the value, owned by the returned pointer alone.
    static Holdwell::CoPtr<StringObjectT> Create(const StringT<T>& value)
    {
        return Holdwell::CoPtr<StringObjectT>(new Holdwell::UnknownImplT<StringObjectT>(value));
    }

    StringObjectT() = default;
    StringObjectT(const StringObjectT& other) = default;
    explicit StringObjectT(const StringT<T>& value) : Base(value) {}
    explicit StringObjectT(const LightStringT<T>& value) : Base(StringT<T>(value)) {}
    StringObjectT& operator=(const StringObjectT& other) = default;
    StringObjectT& operator=(const StringT<T>& value)
    {
        SetString(value);
        return *this;
    }

    void SetString(const StringT<T>& value) { this->m_value.Assign(value); }
};

template <class T>
class LightStringObjectT : public Private::StringObjectBaseT<T, LightStringT<T>, LightStringObjectT<T>>
{
    using Base = Private::StringObjectBaseT<T, LightStringT<T>, LightStringObjectT<T>>;

public:
    // A new object viewing the characters, which must outlive it.
    static Holdwell::CoPtr<LightStringObjectT> Create(const LightStringT<T>& value)
    {
        return Holdwell::CoPtr<LightStringObjectT>(new Holdwell::UnknownImplT<LightStringObjectT>(value));
    }

    LightStringObjectT() = default;
    LightStringObjectT(const LightStringObjectT& other) = default;
    explicit LightStringObjectT(const LightStringT<T>& value) : Base(value) {}
    LightStringObjectT& operator=(const LightStringObjectT& other) = default;
    LightStringObjectT& operator=(const LightStringT<T>& value)
    {
        this->m_value = value;
        return *this;
    }
};

using StringObjectA = StringObjectT<char>;
using StringObjectW = StringObjectT<char16_t>;
using LightStringObjectA = LightStringObjectT<char>;
using LightStringObjectW = LightStringObjectT<char16_t>;

} // namespace Textura

PLATFORM_DEFINE_UUID(Textura::ISupportAsStringA, 0x05BB7392, 0x63BE, 0x43EA, 0x97, 0x5A, 0xC2, 0xA0, 0x82,
                     0x00, 0x48, 0x1F);
PLATFORM_DEFINE_UUID(Textura::ISupportAsStringW, 0xF08200FE, 0xD538, 0x43AA, 0xBB, 0x9D, 0xC7, 0xA4, 0x9C,
                     0x29, 0x44, 0xA8);
PLATFORM_DEFINE_UUID(Textura::ISupportAsLightStringA, 0xEAF099AA, 0xD0F9, 0x4878, 0x90, 0x22, 0xFE, 0xF6,
                     0x64, 0xC3, 0x41, 0xC9);
PLATFORM_DEFINE_UUID(Textura::ISupportAsLightStringW, 0xB1EB7C27, 0x6709, 0x4719, 0xA8, 0x26, 0xF9, 0xEF,
                     0xFF, 0x65, 0x9D, 0xD2);
PLATFORM_DEFINE_UUID(Textura::IHashObject, 0x7184FC05, 0xF17B, 0x4B19, 0x83, 0x12, 0xE3, 0x37, 0x16, 0x51,
                     0xE1, 0x37);
PLATFORM_DEFINE_UUID(Textura::StringObjectT<char>, 0x79BBB582, 0x1EDE, 0x4D39, 0xAC, 0x0A, 0x19, 0xA2, 0x7D,
                     0x8D, 0x57, 0x68);
PLATFORM_DEFINE_UUID(Textura::StringObjectT<char16_t>, 0xB6EF9C87, 0xF0AE, 0x4526, 0xB5, 0xD1, 0x92, 0xE1,
                     0x14, 0x9A, 0xD9, 0x0A);
PLATFORM_DEFINE_UUID(Textura::LightStringObjectT<char>, 0x74126E1C, 0x1B67, 0x4EE5, 0xB9, 0xF6, 0x42, 0x5C,
                     0xF3, 0x4F, 0x60, 0xAB);
PLATFORM_DEFINE_UUID(Textura::LightStringObjectT<char16_t>, 0x3755D7D5, 0x770C, 0x4A72, 0xAD, 0x1D, 0xE7,
                     0x56, 0x99, 0xCF, 0x81, 0x6D);
