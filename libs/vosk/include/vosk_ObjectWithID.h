// The identities of definition objects: by ID (tags, segments, block and document
// definitions) and by language (per-language definitions).
#pragma once

#include <Holdwell_CoPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <platform/com.h>

namespace vosk {

struct IObjectWithID : public IUnknown
{
    virtual int CompareID(const Textura::LightStringT<char16_t>& id) const = 0;
    virtual int CompareID(const Holdwell::CoPtrC<IObjectWithID>& other) const = 0;
    virtual Textura::StringT<char16_t> GetID() const = 0;
    virtual int GetIDHashValue() const = 0;

protected:
    ~IObjectWithID() = default;
};

struct IObjectWithLCID : public IUnknown
{
    virtual int CompareLCID(unsigned long lcid) const = 0;
    virtual int CompareLCID(const Holdwell::CoPtrC<IObjectWithLCID>& other) const = 0;
    virtual unsigned long GetLCID() const = 0;
    virtual int GetLCIDHashValue() const = 0;

protected:
    ~IObjectWithLCID() = default;
};

} // namespace vosk

PLATFORM_DEFINE_UUID(vosk::IObjectWithID, 0x370213c3, 0x9f55, 0x4c09, 0x8d, 0x6c, 0x2e, 0xaa, 0x62, 0xb8,
                     0xa1, 0x3b);
PLATFORM_DEFINE_UUID(vosk::IObjectWithLCID, 0x0aa144db, 0xb5af, 0x4c69, 0x93, 0x0d, 0xb7, 0xab, 0x17, 0x29,
                     0x79, 0xa7);
