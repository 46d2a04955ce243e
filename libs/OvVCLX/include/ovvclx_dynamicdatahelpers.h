// Data exchange between controls that do not know each other's classes: a kind of
// data (OvDataInfo), a request listing the kinds a receiver takes (OvAcceptProxy) and
// a typed parcel (OvDataProxy). Each concrete exchange derives the two proxies and
// names the message that carries them (the clipboard's, ovvclx_clipboardhelpers.h).
//
// Main thread only.
#pragma once

#include "ovvclx_typedpayload.h"

#include <Holdwell_RefObject.h>
#include <Textura_String.h>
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

// A typed parcel (ovvclx_typedpayload.h), carried by the message its concrete class
// names.
class OvDataProxy : public Holdwell::RefObject, public TypedPayloadT<OvDataTypeEnum, ovdtLink, ovdtObject>
{
public:
    explicit OvDataProxy(OvDataTypeEnum type) : TypedPayloadT(type) {}
    ~OvDataProxy() override = default;

    virtual void GetMessage(Vcl::TMessage& message) = 0;
};

} // namespace orvBasePkg
