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

#include <atomic>
#include <vector>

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
    // The same for a name that the keeper of the set's names keeps (see
    // PropertyNameKeeper): a new pair keeps the name without a share of its own, and
    // nothing is counted when it goes. A set made without a keeper copies the name.
    virtual void SetPropertyKeptName(const Textura::StringT<char16_t>& name, VariantValue&& value) = 0;

protected:
    ~IEditProperties() = default;
};

// The names that many sets made by one source (the rows of a reader) take from it,
// kept for as long as any of those sets stands: such a set holds a share of the keeper
// in place of a share of each name's block, one atomic step where each name took one.
// The keeper is counted in shares, taken in numbers as a name's are
// (Textura::StringT::TakeShares); the last one given back deletes it.
class PropertyNameKeeper
{
public:
    PropertyNameKeeper(const PropertyNameKeeper&) = delete;
    PropertyNameKeeper& operator=(const PropertyNameKeeper&) = delete;

    // A keeper of no names with one share, the caller's.
    static PropertyNameKeeper* New() { return new PropertyNameKeeper(); }
    // Keeps the name's block from now on; only the holder of the keeper that makes the
    // sets calls it, the sets never do.
    void Keep(const Textura::StringT<char16_t>& name) { m_Names.push_back(name); }
    void TakeShares(int n) noexcept { m_nShares.fetch_add(n, std::memory_order_relaxed); }
    void ReleaseShares(int n) noexcept
    {
        if (m_nShares.fetch_sub(n, std::memory_order_acq_rel) == n)
            delete this;
    }

private:
    PropertyNameKeeper() = default;
    ~PropertyNameKeeper() = default;

    std::atomic<int> m_nShares{1};
    std::vector<Textura::StringT<char16_t>> m_Names;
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

// The pairs a set made without a number of them has room for.
inline constexpr int kDefaultPairRoom = 6;

IPropertiesPtr CreateProperties();
IEditPropertiesPtr CreateEditProperties();
// A set with room inside it for exactly `pairs` pairs (up to 32), where the sets
// above have room for kDefaultPairRoom: a set whose size is known (a row of a data set read like
// the one before it) takes no more memory than it needs. Further pairs take heap
// blocks of their own, as beyond six in the others.
IEditPropertiesPtr CreateEditProperties(int pairs);
// The same for a set whose names the keeper keeps (SetPropertyKeptName): the set takes
// over a share of the keeper taken for it, given back when the set goes.
IEditPropertiesPtr CreateEditProperties(int pairs, PropertyNameKeeper& keeper);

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
