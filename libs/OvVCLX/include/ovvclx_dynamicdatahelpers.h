// Data exchange between controls that do not know each other's classes: a kind of
// data (OvDataInfo), a request listing the kinds a receiver takes (OvAcceptProxy) and
// a typed parcel (OvDataProxy). Each concrete exchange derives the two proxies and
// names the message that carries them (the clipboard's, ovvclx_clipboardhelpers.h).
//
// A link parcel carries a map of names and values (keys, titles); an object parcel a
// reference-counted object. Every typed access checks the parcel's type first and
// raises "Object must have dataType <required>, but currently it has dataType
// <current>" when it differs.
//
// Main thread only.
#pragma once

#include <Holdwell_RefObject.h>
#include <Holdwell_RefPtr.h>
#include <Textura_String.h>
#include <ZEPT_PropertyMap.h>
#include <vosk_Arrays.h>

#include <platform/vcl/vcl_messages.h>

#include <cstdint>

namespace orvBasePkg {

enum OvDataTypeEnum : int
{
    ovdtLink = 1,
    ovdtObject = 2,
};

// "Link", "Object", and "Undefined" for any other value.
const char* DataTypeText(OvDataTypeEnum type);

// A kind of data: a class name ("Undefined" by convention for nothing) and a set of
// type bits (0: no type). Reference counted; a copy is a new object.
class OvDataInfo : public Holdwell::RefObject
{
public:
    OvDataInfo() = default;
    OvDataInfo(const Textura::StringT<char16_t>& className, std::uint16_t dataType)
        : m_className(className), m_dataType(dataType)
    {}
    OvDataInfo(const OvDataInfo& other) = default;
    OvDataInfo& operator=(const OvDataInfo& other) = default;
    ~OvDataInfo() override = default;

    Textura::StringT<char16_t> GetClassName() const { return m_className; }
    std::uint16_t GetDataType() const noexcept { return m_dataType; }

    // Class names equal exactly (case and length) and at least one common type bit:
    // data type 0 equals nothing, itself included.
    bool operator==(const OvDataInfo& other) const;

private:
    Textura::StringT<char16_t> m_className;
    std::uint16_t m_dataType = 0;
};

// The kinds a receiver accepts. The array belongs to whoever built the proxy and must
// outlive it; the proxy neither copies nor owns it.
class OvAcceptProxy : public Holdwell::RefObject
{
public:
    explicit OvAcceptProxy(const vosk::ArrayT<OvDataInfo>& supported) : m_supported(supported) {}
    ~OvAcceptProxy() override = default;

    const vosk::ArrayT<OvDataInfo>& GetSupportedDataInfoObjects() const noexcept { return m_supported; }
    // Fills the message that carries this proxy.
    virtual void GetMessage(Vcl::TMessage& message) = 0;

private:
    const vosk::ArrayT<OvDataInfo>& m_supported;
};

// A typed parcel: a link one starts with an empty property map, an object one with no
// object.
class OvDataProxy : public Holdwell::RefObject
{
public:
    explicit OvDataProxy(OvDataTypeEnum type);
    ~OvDataProxy() override = default;

    OvDataTypeEnum GetType() const noexcept { return m_type; }
    // Link parcels only.
    Holdwell::RefPtr<ZEPT::PropertyMap> GetPropertyMap();
    Holdwell::RefPtrC<ZEPT::PropertyMap> GetPropertyMap() const;
    // The empty string for a name never set.
    Textura::StringT<char16_t> GetProperty(const Textura::StringT<char16_t>& name) const;
    void SetProperty(const Textura::StringT<char16_t>& name, const Textura::StringT<char16_t>& value);
    // Object parcels only; a new pointer each time, empty until SetObject.
    Holdwell::RefObjectPtr GetObject() const;
    void SetObject(Holdwell::RefObjectPtr object);
    // The type error unless this parcel has `type`.
    void MustHaveType(OvDataTypeEnum type) const;

    virtual void GetMessage(Vcl::TMessage& message) = 0;

private:
    OvDataTypeEnum m_type;
    Holdwell::RefObjectPtr m_pObject;
    Holdwell::RefPtr<ZEPT::PropertyMap> m_pPropertyMap;
};

} // namespace orvBasePkg
