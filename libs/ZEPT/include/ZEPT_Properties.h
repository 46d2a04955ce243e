// Property sets: ordered collections of named values, the general carrier of
// settings, query parameters, result rows and request arguments. Readers see
// IProperties, writers IEditProperties.
//
// Names compare without regard to case and keep the spelling of their first
// insertion; setting an existing name replaces only its value, in place. New names
// are appended, and iteration and positions follow insertion order. Copying a set
// copies the pairs and shares the value objects.
//
// The free functions work on any implementation of IProperties. Typed reads never
// fail on the data: an absent name, an empty value or a value that does not convert
// gives the default.
#pragma once

#include "ZEPT_Value.h"

#include <Chronel_DateTime.h>
#include <Holdwell_CoPtr.h>
#include <vosk_Cloneable.h>
#include <vosk_Iterators.h>
#include <vosk_Pairs.h>

#include <platform/com.h>

namespace ZEPT {

using Pair_Prop = vosk::PairT<Textura::StringT<char16_t>, VariantValue>;
using Iterator_Pair_Prop = vosk::IteratorT_<Pair_Prop>;

struct IProperties : public IUnknown
{
    // The value under the name and true; an empty value and false when absent.
    virtual bool GetProperty(const Textura::LightStringT<char16_t>& name, VariantValue& value) const = 0;
    // On the first pair in insertion order; the iterator keeps the set alive.
    virtual Iterator_Pair_Prop PropertiesBegin() const = 0;
    virtual int PropertyCount() const = 0;

protected:
    ~IProperties() = default;
};

struct IEditProperties : public IProperties
{
    virtual void Empty() = 0;
    // An absent name is ignored.
    virtual void RemoveProperty(const Textura::LightStringT<char16_t>& name) = 0;
    virtual void SetProperty(const Textura::StringT<char16_t>& name, const VariantValue& value) = 0;
    // The same, taking over the value's reference instead of counting one more (every
    // count is an atomic operation); the value is left empty. A temporary value comes
    // here by itself.
    virtual void SetProperty(const Textura::StringT<char16_t>& name, VariantValue&& value) = 0;
    // The same for a name on which the caller has taken a share for the set
    // (Textura::StringT::TakeShares): a new pair keeps the name on that share instead
    // of counting one more; a name present already gives it back. A name copied into
    // many sets (the names of a data set's rows) then costs one atomic step for many.
    virtual void SetPropertySharedName(const Textura::StringT<char16_t>& name, VariantValue&& value) = 0;

protected:
    ~IEditProperties() = default;
};

using IPropertiesPtr = Holdwell::CoPtr<IProperties>;
using IPropertiesPtrC = Holdwell::CoPtrC<IProperties>;
using IEditPropertiesPtr = Holdwell::CoPtr<IEditProperties>;

// A null set raises the null-pointer error.
bool ContainsProperty(const IPropertiesPtrC& set, const Textura::LightStringT<char16_t>& name);
VariantValue GetProperty(const IPropertiesPtrC& set, const Textura::LightStringT<char16_t>& name);

// A null set gives the default.
Textura::StringT<char16_t> GetStringProperty(const IPropertiesPtrC& set,
                                             const Textura::LightStringT<char16_t>& name,
                                             const Textura::StringT<char16_t>& defaultValue);
int GetIntProperty(const IPropertiesPtrC& set, const Textura::LightStringT<char16_t>& name, int defaultValue);
Chronel::DateTime GetDateTimeProperty(const IPropertiesPtrC& set, const Textura::LightStringT<char16_t>& name,
                                      const Chronel::DateTime& defaultValue);
bool GetBoolProperty(const IPropertiesPtrC& set, const Textura::LightStringT<char16_t>& name,
                     bool defaultValue);

// Whether the name is present (a null set raises the null-pointer error), with its
// value read into `value` as the typed reads above read it; an absent name leaves
// `value` alone. One look-up where ContainsProperty and a typed read take two.
bool FindStringProperty(const IPropertiesPtrC& set, const Textura::LightStringT<char16_t>& name,
                        const Textura::StringT<char16_t>& defaultValue, Textura::StringT<char16_t>& value);
bool FindIntProperty(const IPropertiesPtrC& set, const Textura::LightStringT<char16_t>& name, int defaultValue,
                     int& value);

// Positions count from 0 in insertion order; reading costs time in proportion to the
// position. The untyped read needs a position below the count (beyond it the list
// assertion "m_pItem != NULL" is raised); the typed ones give the default there, and
// a negative position reads the first pair. A null set raises the null-pointer error.
VariantValue GetPropertyByIndex(const IPropertiesPtrC& set, int index);
Textura::StringT<char16_t> GetStringPropertyByIndex(const IPropertiesPtrC& set, int index,
                                                    const Textura::StringT<char16_t>& defaultValue);
int GetIntPropertyByIndex(const IPropertiesPtrC& set, int index, int defaultValue);
Chronel::DateTime GetDateTimePropertyByIndex(const IPropertiesPtrC& set, int index,
                                             const Chronel::DateTime& defaultValue);
bool GetBoolPropertyByIndex(const IPropertiesPtrC& set, int index, bool defaultValue);

IPropertiesPtr CreateProperties();
IEditPropertiesPtr CreateEditProperties();
// A set with room inside it for exactly `pairs` pairs (up to 32), where the sets
// above have room for six: a set whose size is known (a row of a data set read like
// the one before it) takes no more memory than it needs. Further pairs take heap
// blocks of their own, as beyond six in the others.
IEditPropertiesPtr CreateEditProperties(int pairs);

// Sets every pair of the source into the target, in source order; a null source does
// nothing.
void AppendProperties(const IEditPropertiesPtr& target, const IPropertiesPtrC& source);
// A new editable set with the source's pairs; a null source gives an empty set.
IEditPropertiesPtr CopyProperties(const IPropertiesPtrC& source);
// Makes the target hold exactly the source's pairs in order; copying a set onto
// itself leaves it alone.
void CopyProperties(const IEditPropertiesPtr& target, const IPropertiesPtrC& source);

} // namespace ZEPT

PLATFORM_DEFINE_UUID(ZEPT::IProperties, 0x3E80DA28, 0xE93D, 0x44A2, 0x87, 0xA3, 0x26, 0x1D, 0xE4, 0xD0, 0x2C,
                     0x54);
PLATFORM_DEFINE_UUID(ZEPT::IEditProperties, 0xD13A9F50, 0x5A65, 0x4EE0, 0xA2, 0x2C, 0xA0, 0x9C, 0x30, 0x0B,
                     0xD4, 0x9A);
