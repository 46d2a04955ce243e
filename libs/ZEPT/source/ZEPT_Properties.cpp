#include "ZEPT_Properties.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <vosk_Strings.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <list>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>

namespace ZEPT {

namespace {

constexpr const char kFile[] = "source\\zept_properties";

using NameTraits = vosk::HashTableTraits_String<Textura::StringT<char16_t>, true>;

// Room for the list nodes of a set's first pairs inside the set's own block, after
// the set, so that a small set (a result row, a handful of parameters) costs one
// allocation rather than one per pair. A node beyond the slots, or larger than a
// slot, comes from the heap; a freed slot is taken again by the next node.
class NodePool
{
public:
    // A list node is the pair and two links; rounded up to the alignment of either, so
    // that every slot is aligned for a node, and no further: the slots are most of a
    // set, and a result set read from a request holds one set for each of its rows.
    static constexpr std::size_t kAlign = std::max(alignof(Pair_Prop), alignof(void*));
    static constexpr std::size_t kSlotBytes =
        (sizeof(Pair_Prop) + 2 * sizeof(void*) + kAlign - 1) / kAlign * kAlign;
    static constexpr int kMaxSlots = 32;
    static constexpr int kDefaultSlots = 6;

    // `slots` slots (0 to kMaxSlots) at `room`, aligned to kAlign.
    NodePool(unsigned char* room, int slots) noexcept
        : m_pSlots(room), m_nAllUsed(static_cast<unsigned>((std::uint64_t(1) << slots) - 1)),
          m_nRoomBytes(static_cast<unsigned>(slots) * static_cast<unsigned>(kSlotBytes))
    {}
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    void* Take(std::size_t bytes)
    {
        if (bytes > kSlotBytes || m_nUsed == m_nAllUsed)
            return ::operator new(bytes);
        const int slot = std::countr_one(m_nUsed);
        m_nUsed |= 1u << slot;
        return m_pSlots + slot * kSlotBytes;
    }
    void Give(void* block) noexcept
    {
        const std::uintptr_t offset =
            reinterpret_cast<std::uintptr_t>(block) - reinterpret_cast<std::uintptr_t>(m_pSlots);
        if (offset >= m_nRoomBytes) { // before the room too: the difference wraps
            ::operator delete(block);
            return;
        }
        m_nUsed &= ~(1u << (offset / kSlotBytes));
    }

private:
    unsigned char* m_pSlots;
    unsigned m_nUsed = 0;
    unsigned m_nAllUsed;
    unsigned m_nRoomBytes;
};

// Where a set's node slots are: the room after the set's object in its block.
struct NodeRoom
{
    unsigned char* room;
    int slots;
};

template <class T>
class PoolAllocator
{
public:
    using value_type = T;

    explicit PoolAllocator(NodePool* pool) noexcept : m_pPool(pool) {}
    template <class U>
    PoolAllocator(const PoolAllocator<U>& other) noexcept : m_pPool(other.Pool())
    {}

    T* allocate(std::size_t n) { return static_cast<T*>(m_pPool->Take(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) noexcept { m_pPool->Give(p); }
    NodePool* Pool() const noexcept { return m_pPool; }

    friend bool operator==(const PoolAllocator& a, const PoolAllocator& b) noexcept
    {
        return a.m_pPool == b.m_pPool;
    }

private:
    NodePool* m_pPool;
};

using PairList = std::list<Pair_Prop, PoolAllocator<Pair_Prop>>;

struct NameHash
{
    std::size_t operator()(const Textura::LightStringT<char16_t>& name) const
    {
        return static_cast<std::size_t>(static_cast<unsigned>(NameTraits::HashValue(name)));
    }
};

struct NameEqual
{
    bool operator()(const Textura::LightStringT<char16_t>& a, const Textura::LightStringT<char16_t>& b) const
    {
        return NameTraits::Equal(a, b);
    }
};

// The pairs in insertion order with a case-ignoring index on the names. The index
// keys are views of the names inside the list nodes, which never move. Most sets
// (result rows, parameters) hold a handful of pairs, where a walk of the list finds a
// name faster than a hash and the index would only cost allocations: the index is
// built when the set grows beyond kLinearPairs and kept from then on.
class OrderedProperties
{
public:
    explicit OrderedProperties(NodeRoom room) noexcept : m_Pool(room.room, room.slots) {}
    OrderedProperties(NodeRoom room, const OrderedProperties& other) : OrderedProperties(room)
    {
        for (const Pair_Prop& pair : other.m_Pairs)
            Set(pair.first, pair.second);
    }
    OrderedProperties(const OrderedProperties&) = delete;
    OrderedProperties& operator=(const OrderedProperties&) = delete;

    const Pair_Prop* Find(const Textura::LightStringT<char16_t>& name) const
    {
        const PairList::const_iterator found = Locate(name);
        return found == m_Pairs.end() ? nullptr : &*found;
    }
    void Set(const Textura::StringT<char16_t>& name, const VariantValue& value) { Slot(name) = value; }
    void Set(const Textura::StringT<char16_t>& name, VariantValue&& value) { Slot(name) = std::move(value); }
    // `name` has a share taken for the set, which is given back where the set keeps
    // none (the name is present, or no node can be had).
    void SetSharedName(const Textura::StringT<char16_t>& name, VariantValue&& value)
    {
        const PairList::iterator found = Locate(name);
        if (found != m_Pairs.end()) {
            name.ReleaseShares(1);
            found->second = std::move(value);
            return;
        }
        try {
            Append(name, true).second = std::move(value);
        } catch (...) {
            name.ReleaseShares(1);
            throw;
        }
    }
    void Remove(const Textura::LightStringT<char16_t>& name)
    {
        const PairList::iterator pair = Locate(name);
        if (pair == m_Pairs.end())
            return;
        if (m_pIndex)
            m_pIndex->erase(Textura::LightStringT<char16_t>(pair->first.c_str(), pair->first.Length()));
        m_Pairs.erase(pair);
    }
    void Empty()
    {
        m_pIndex.reset();
        m_Pairs.clear();
    }
    int Count() const { return static_cast<int>(m_Pairs.size()); }
    const PairList& Pairs() const { return m_Pairs; }

private:
    static constexpr std::size_t kLinearPairs = 8;
    using Index =
        std::unordered_map<Textura::LightStringT<char16_t>, PairList::iterator, NameHash, NameEqual>;

    // The value under the name, a new empty one appended when the name is absent.
    VariantValue& Slot(const Textura::StringT<char16_t>& name)
    {
        const PairList::iterator found = Locate(name);
        if (found != m_Pairs.end())
            return found->second;
        return Append(name, false).second;
    }
    // A new pair of the name, which is absent, and an empty value: the name is copied,
    // or with `shared` kept on the share taken for the set.
    Pair_Prop& Append(const Textura::StringT<char16_t>& name, bool shared)
    {
        Pair_Prop& added = m_Pairs.emplace_back();
        // The pair's name is made in place of the empty one, which holds no block and
        // goes without its destructor (it would do nothing): no empty value is made and
        // copied beside it, as building the pair from the two would.
        if (shared)
            ::new (&added.first) Textura::StringT<char16_t>(Textura::StringT<char16_t>::kAdoptShare, name);
        else
            ::new (&added.first) Textura::StringT<char16_t>(name);
        if (m_pIndex)
            AddToIndex(*m_pIndex, std::prev(m_Pairs.end()));
        else if (m_Pairs.size() > kLinearPairs)
            BuildIndex();
        return added;
    }
    // The walk of a small set is inline in its callers; the index and the comparison of
    // names of one length stand out of line, so that the walk sets up no room for them.
    PairList::iterator Locate(const Textura::LightStringT<char16_t>& name) const
    {
        auto& pairs = const_cast<PairList&>(m_Pairs);
        if (m_pIndex)
            return LocateIndexed(name);
        // Names of other lengths never match, whatever their case, nor names of one
        // length whose first units are ASCII and differ but in case: they are told apart
        // here without a call, which most pairs of a row of differing names take.
        const int length = name.Length();
        for (auto it = pairs.begin(); it != pairs.end(); ++it)
            if (it->first.Length() == length && FirstUnitsMayMatch(it->first, name) && SameName(it->first, name))
                return it;
        return pairs.end();
    }
    // Whether two names of one length may be equal by their first units: two ASCII
    // units decide, as case folding keeps every unit in its place and folds ASCII to its
    // lower case alone, nothing else into it; any other pair is left to SameName.
    static bool FirstUnitsMayMatch(const Textura::StringT<char16_t>& stored,
                                   const Textura::LightStringT<char16_t>& name)
    {
        if (name.Length() == 0)
            return true;
        const unsigned a = stored[0], b = name[0];
        if ((a | b) >= 0x80)
            return true;
        return (a - 'A' < 26u ? a + 32 : a) == (b - 'A' < 26u ? b + 32 : b);
    }
    [[gnu::noinline]] static bool SameName(const Textura::StringT<char16_t>& stored,
                                           const Textura::LightStringT<char16_t>& name)
    {
        return NameTraits::Equal(stored, name);
    }
    [[gnu::noinline]] PairList::iterator LocateIndexed(const Textura::LightStringT<char16_t>& name) const
    {
        const auto found = m_pIndex->find(name);
        return found == m_pIndex->end() ? const_cast<PairList&>(m_Pairs).end() : found->second;
    }
    [[gnu::noinline]] static void AddToIndex(Index& index, PairList::iterator pair)
    {
        const Textura::StringT<char16_t>& stored = pair->first;
        index.emplace(Textura::LightStringT<char16_t>(stored.c_str(), stored.Length()), pair);
    }
    [[gnu::noinline]] void BuildIndex()
    {
        auto index = std::make_unique<Index>();
        for (auto it = m_Pairs.begin(); it != m_Pairs.end(); ++it)
            AddToIndex(*index, it);
        m_pIndex = std::move(index);
    }

    NodePool m_Pool; // before the list, which returns its nodes to it
    PairList m_Pairs{PoolAllocator<Pair_Prop>(&m_Pool)};
    std::unique_ptr<Index> m_pIndex; // made when the set grows beyond kLinearPairs
};

// Walks the pairs of a set, holding the set alive. Pairs removed while the iterator
// stands elsewhere do not disturb it.
class PairIterator : public vosk::Private::IteratorImplT<PairIterator, Pair_Prop>
{
public:
    PairIterator(Holdwell::CoPtrC<IUnknown> owner, const PairList* pairs)
        : m_Owner(std::move(owner)), m_pPairs(pairs), m_Current(pairs->begin())
    {}

    bool AtEnd() const override { return m_Current == m_pPairs->end(); }
    bool AtLast() const override { return !AtEnd() && std::next(m_Current) == m_pPairs->end(); }
    Pair_Prop c_At() const override
    {
        if (AtEnd())
            Faulter::ThrowAssertException("m_pItem != NULL", kFile, __LINE__);
        return *m_Current;
    }
    void Next() override
    {
        if (AtEnd())
            Faulter::ThrowAssertException("m_pItem != NULL", kFile, __LINE__);
        ++m_Current;
    }
    void Reset() override { m_Current = m_pPairs->begin(); }

private:
    Holdwell::CoPtrC<IUnknown> m_Owner;
    const PairList* m_pPairs;
    PairList::const_iterator m_Current;
};

// A set of class Final with room for `pairs` pairs (clamped to 0..kMaxSlots) after
// it in its block, made from `args` after the room.
template <class Final, class... A>
Holdwell::UnknownImplT<Final>* NewSet(int pairs, const A&... args);

// The reading half of both set classes: Interface is IProperties (read-only) or
// IEditProperties, Final the class that Clone makes.
template <class Interface, class Final>
class PropertySet : public Holdwell::UnknownImplBase, public Interface, public vosk::ICloneable
{
    static constexpr bool kEditable = std::is_same_v<Interface, IEditProperties>;

public:
    explicit PropertySet(NodeRoom room) noexcept : m_Map(room) {}
    PropertySet(NodeRoom room, const OrderedProperties& pairs) : m_Map(room, pairs) {}

    // Sets come in numbers with the values they hold (a row of a result set read from
    // a request is one): inside a value batch they are carved beside their values.
    // A set is made by NewSet, in a block that holds its node slots after it; the
    // release is given the size of the set alone, which serves as well: the value
    // storage tells blocks apart by their size only among the small ones, of 64 bytes
    // and less, and a set is larger.
    static void* operator new(std::size_t) = delete;
    static void operator delete(void* block, std::size_t size) noexcept
    {
        Private::FreeValueBlock(block, size);
    }

    bool GetProperty(const Textura::LightStringT<char16_t>& name, VariantValue& value) const override
    {
        const Pair_Prop* pair = m_Map.Find(name);
        value = pair ? pair->second : VariantValue();
        return pair != nullptr;
    }
    Iterator_Pair_Prop PropertiesBegin() const override
    {
        return Iterator_Pair_Prop(
            Holdwell::RefPtr<vosk::IteratorT<Pair_Prop>>(new PairIterator(GetUnknown(), &m_Map.Pairs())));
    }
    int PropertyCount() const override { return m_Map.Count(); }

    Holdwell::CoPtr<IUnknown> Clone() const override
    {
        Holdwell::CoPtr<IUnknown> copy(
            static_cast<Interface*>(NewSet<Final>(NodePool::kDefaultSlots, m_Map)));
        return copy;
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IProperties>(iid, static_cast<Interface*>(this), object) ||
            AnswerEdit(iid, object) || Holdwell::AnswerInterface<vosk::ICloneable>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    bool AnswerEdit(REFIID iid, void** object)
    {
        if constexpr (kEditable)
            return Holdwell::AnswerInterface<IEditProperties>(iid, this, object);
        else
            return false;
    }

protected:
    OrderedProperties m_Map;
};

class Properties : public PropertySet<IProperties, Properties>
{
public:
    using PropertySet::PropertySet;
};

class EditProperties : public PropertySet<IEditProperties, EditProperties>
{
public:
    using PropertySet::PropertySet;

    void Empty() override { m_Map.Empty(); }
    void RemoveProperty(const Textura::LightStringT<char16_t>& name) override { m_Map.Remove(name); }
    void SetProperty(const Textura::StringT<char16_t>& name, const VariantValue& value) override
    {
        m_Map.Set(name, value);
    }
    void SetProperty(const Textura::StringT<char16_t>& name, VariantValue&& value) override
    {
        m_Map.Set(name, std::move(value));
    }
    void SetPropertySharedName(const Textura::StringT<char16_t>& name, VariantValue&& value) override
    {
        m_Map.SetSharedName(name, std::move(value));
    }
};

// Sets carved inside a value batch are aligned to 8 bytes, as values are, and so are
// the node slots after them; both are larger than the small blocks (see operator
// delete above).
static_assert(alignof(Holdwell::UnknownImplT<Properties>) <= 8 &&
              alignof(Holdwell::UnknownImplT<EditProperties>) <= 8 && NodePool::kAlign == 8);
static_assert(sizeof(Holdwell::UnknownImplT<Properties>) > 64 &&
              sizeof(Holdwell::UnknownImplT<EditProperties>) > 64);

template <class Final, class... A>
Holdwell::UnknownImplT<Final>* NewSet(int pairs, const A&... args)
{
    using Impl = Holdwell::UnknownImplT<Final>;
    static_assert(sizeof(Impl) % NodePool::kAlign == 0);
    const int slots = pairs <= 0 ? 0 : std::min(pairs, NodePool::kMaxSlots);
    const std::size_t bytes = sizeof(Impl) + static_cast<std::size_t>(slots) * NodePool::kSlotBytes;
    void* block = Private::AllocateValueBlock(bytes);
    try {
        return ::new (block)
            Impl(NodeRoom{static_cast<unsigned char*>(block) + sizeof(Impl), slots}, args...);
    } catch (...) {
        Private::FreeValueBlock(block, bytes);
        throw;
    }
}

// Steps 2 and 3 of a typed read: the value as T, or the default.
template <class T>
T ReadAs(const VariantValue& value, const T& defaultValue)
{
    if (value.IsNull() || !CanConvert<T>(value))
        return defaultValue;
    T result = defaultValue;
    Convert(result, value);
    return result;
}

template <class T>
T ReadByName(const IPropertiesPtrC& set, const Textura::LightStringT<char16_t>& name, const T& defaultValue)
{
    if (set.IsNull())
        return defaultValue;
    VariantValue value;
    if (!set->GetProperty(name, value))
        return defaultValue;
    return ReadAs(value, defaultValue);
}

template <class T>
bool FindByName(const IPropertiesPtrC& set, const Textura::LightStringT<char16_t>& name, const T& defaultValue,
                T& out)
{
    VariantValue value;
    if (!set->GetProperty(name, value))
        return false;
    out = ReadAs(value, defaultValue);
    return true;
}

template <class T>
T ReadByIndex(const IPropertiesPtrC& set, int index, const T& defaultValue)
{
    Iterator_Pair_Prop it = set->PropertiesBegin();
    for (; index > 0 && !it.AtEnd(); --index)
        it.Next();
    if (it.AtEnd())
        return defaultValue;
    return ReadAs(it.c_At().second, defaultValue);
}

} // namespace

bool ContainsProperty(const IPropertiesPtrC& set, const Textura::LightStringT<char16_t>& name)
{
    VariantValue value;
    return set->GetProperty(name, value);
}

VariantValue GetProperty(const IPropertiesPtrC& set, const Textura::LightStringT<char16_t>& name)
{
    VariantValue value;
    set->GetProperty(name, value);
    return value;
}

Textura::StringT<char16_t> GetStringProperty(const IPropertiesPtrC& set,
                                             const Textura::LightStringT<char16_t>& name,
                                             const Textura::StringT<char16_t>& defaultValue)
{
    return ReadByName(set, name, defaultValue);
}

int GetIntProperty(const IPropertiesPtrC& set, const Textura::LightStringT<char16_t>& name, int defaultValue)
{
    return ReadByName(set, name, defaultValue);
}

Chronel::DateTime GetDateTimeProperty(const IPropertiesPtrC& set, const Textura::LightStringT<char16_t>& name,
                                      const Chronel::DateTime& defaultValue)
{
    return ReadByName(set, name, defaultValue);
}

bool GetBoolProperty(const IPropertiesPtrC& set, const Textura::LightStringT<char16_t>& name,
                     bool defaultValue)
{
    return ReadByName(set, name, defaultValue);
}

bool FindStringProperty(const IPropertiesPtrC& set, const Textura::LightStringT<char16_t>& name,
                        const Textura::StringT<char16_t>& defaultValue, Textura::StringT<char16_t>& value)
{
    return FindByName(set, name, defaultValue, value);
}

bool FindIntProperty(const IPropertiesPtrC& set, const Textura::LightStringT<char16_t>& name, int defaultValue,
                     int& value)
{
    return FindByName(set, name, defaultValue, value);
}

VariantValue GetPropertyByIndex(const IPropertiesPtrC& set, int index)
{
    Iterator_Pair_Prop it = set->PropertiesBegin();
    for (; index > 0; --index)
        it.Next();
    return it.c_At().second;
}

Textura::StringT<char16_t> GetStringPropertyByIndex(const IPropertiesPtrC& set, int index,
                                                    const Textura::StringT<char16_t>& defaultValue)
{
    return ReadByIndex(set, index, defaultValue);
}

int GetIntPropertyByIndex(const IPropertiesPtrC& set, int index, int defaultValue)
{
    return ReadByIndex(set, index, defaultValue);
}

Chronel::DateTime GetDateTimePropertyByIndex(const IPropertiesPtrC& set, int index,
                                             const Chronel::DateTime& defaultValue)
{
    return ReadByIndex(set, index, defaultValue);
}

bool GetBoolPropertyByIndex(const IPropertiesPtrC& set, int index, bool defaultValue)
{
    return ReadByIndex(set, index, defaultValue);
}

IPropertiesPtr CreateProperties()
{
    return IPropertiesPtr(static_cast<IProperties*>(NewSet<Properties>(NodePool::kDefaultSlots)));
}

IEditPropertiesPtr CreateEditProperties()
{
    return CreateEditProperties(NodePool::kDefaultSlots);
}

IEditPropertiesPtr CreateEditProperties(int pairs)
{
    return IEditPropertiesPtr(static_cast<IEditProperties*>(NewSet<EditProperties>(pairs)));
}

void AppendProperties(const IEditPropertiesPtr& target, const IPropertiesPtrC& source)
{
    if (source.IsNull())
        return;
    for (Iterator_Pair_Prop it = source->PropertiesBegin(); !it.AtEnd(); it.Next()) {
        Pair_Prop pair = it.c_At();
        target->SetProperty(pair.first, std::move(pair.second));
    }
}

IEditPropertiesPtr CopyProperties(const IPropertiesPtrC& source)
{
    IEditPropertiesPtr copy = CreateEditProperties();
    AppendProperties(copy, source);
    return copy;
}

void CopyProperties(const IEditPropertiesPtr& target, const IPropertiesPtrC& source)
{
    const IProperties* targetSet = target.Get();
    if (targetSet == source.Get())
        return;
    target->Empty();
    AppendProperties(target, source);
}

} // namespace ZEPT
