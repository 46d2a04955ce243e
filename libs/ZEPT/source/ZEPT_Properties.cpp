#include "ZEPT_Properties.h"

#include <Faulter_Errors.h>
#include <Holdwell_BlockBatch.h>
#include <Holdwell_ComObj.h>
#include <vosk_Strings.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>

namespace ZEPT {

namespace {

constexpr const char kFile[] = "source\\zept_properties";

using NameTraits = vosk::HashTableTraits_String<Textura::StringT<char16_t>, true>;

// A pair as a set keeps it, in a node of its list: the link to the next pair, the
// name and the value held, without the variant object around it (two table pointers
// and a count that no one reads), so that a node takes 40 bytes in place of the 72 of
// a pair in a node of a doubly linked list. The pairs handed out are made of it. The
// list is linked one way: a pair is removed rarely, and the walk that finds it finds
// the pair before it as well.
struct PairNode
{
    using Name = Textura::StringT<char16_t>;

    // The name copied, or with kAdoptShare kept on a share taken for the node; the fields
    // are set one by one, which spares the node a clearing of its bytes first.
    PairNode(const Name& pairName, IValuePtr&& pairValue) noexcept
        : next(nullptr), name(pairName), value(std::move(pairValue))
    {}
    PairNode(Name::AdoptShareTag tag, const Name& pairName, IValuePtr&& pairValue) noexcept
        : next(nullptr), name(tag, pairName), value(std::move(pairValue))
    {}

    PairNode* next;
    Textura::StringT<char16_t> name;
    IValuePtr value;
};

// Room for the list nodes of a set's first pairs inside the set's own block, after
// the set, so that a small set (a result row, a handful of parameters) costs one
// allocation rather than one per pair. A node beyond the slots comes from the heap;
// a freed slot is taken again by the next node.
class NodePool
{
public:
    // A slot holds a node, which is aligned to 8 bytes, as the room is, and no more:
    // the slots are most of a set, and a result set read from a request holds one set
    // for each of its rows.
    static constexpr std::size_t kSlotBytes = sizeof(PairNode);
    static_assert(alignof(PairNode) == 8 && kSlotBytes % 8 == 0);
    static constexpr int kMaxSlots = 32;
    static constexpr int kDefaultSlots = kDefaultPairRoom;

    // `slots` slots (0 to kMaxSlots) at `room`, aligned to 8.
    NodePool(unsigned char* room, int slots) noexcept
        : m_pSlots(room), m_nAllUsed(static_cast<unsigned>((std::uint64_t(1) << slots) - 1)),
          m_nRoomBytes(static_cast<unsigned>(slots) * static_cast<unsigned>(kSlotBytes))
    {}
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    // Whether a slot of the room is free, which Take then gives without calling out.
    bool HasRoom() const noexcept { return m_nUsed != m_nAllUsed; }
    void* Take()
    {
        if (m_nUsed == m_nAllUsed)
            return ::operator new(kSlotBytes);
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
        const unsigned bit = 1u << (offset / kSlotBytes);
        m_nUsed &= ~bit;
        m_nKept &= ~bit;
    }
    // A slot of the room, which HasRoom has, for a node whose name holds no share of
    // its own (a name the set's keeper keeps); a block of the heap never holds one.
    void* TakeKept() noexcept
    {
        const int slot = std::countr_one(m_nUsed);
        m_nUsed |= 1u << slot;
        m_nKept |= 1u << slot;
        return m_pSlots + slot * kSlotBytes;
    }
    bool AnyKept() const noexcept { return m_nKept != 0; }
    // Whether the first `count` slots, and no others, hold nodes whose names hold no
    // share: the nodes of a set of `count` pairs made with a keeper, which took the
    // slots in their order. A mask compare, where counting the bits calls out on
    // processors of the baseline.
    bool FirstKept(int count) const noexcept
    {
        return count < kMaxSlots && m_nKept == (1u << count) - 1u;
    }
    bool IsKept(const void* block) const noexcept
    {
        const std::uintptr_t offset =
            reinterpret_cast<std::uintptr_t>(block) - reinterpret_cast<std::uintptr_t>(m_pSlots);
        return offset < m_nRoomBytes && (m_nKept >> (offset / kSlotBytes) & 1u) != 0;
    }
    // The same for a set that goes away, whose slots are no more taken: only a block
    // of the heap is given back.
    void GiveAtEnd(void* block) const noexcept
    {
        const std::uintptr_t offset =
            reinterpret_cast<std::uintptr_t>(block) - reinterpret_cast<std::uintptr_t>(m_pSlots);
        if (offset >= m_nRoomBytes) [[unlikely]]
            ::operator delete(block);
    }

private:
    unsigned char* m_pSlots;
    unsigned m_nUsed = 0;
    unsigned m_nKept = 0; // the slots of nodes whose names hold no share
    unsigned m_nAllUsed;
    unsigned m_nRoomBytes;
};

// Where a set's node slots are: the room after the set's object in its block.
struct NodeRoom
{
    unsigned char* room;
    int slots;
};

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
    explicit OrderedProperties(NodeRoom room, PropertyNameKeeper* keeper = nullptr) noexcept
        : m_Pool(room.room, room.slots), m_pKeeper(keeper)
    {}
    OrderedProperties(NodeRoom room, const OrderedProperties& other) : OrderedProperties(room)
    {
        // A failure here runs the destructor, which gives back the pairs copied.
        for (const PairNode* pair = other.m_pFirst; pair; pair = pair->next)
            Slot(pair->name) = pair->value;
    }
    OrderedProperties(const OrderedProperties&) = delete;
    OrderedProperties& operator=(const OrderedProperties&) = delete;
    // The pairs go in one walk, which leaves the list, the count and the slots as they
    // are, as nothing reads them again; the index, whose keys are views of the names,
    // goes after them without reading its keys, and the keeper of the names after
    // them all.
    ~OrderedProperties()
    {
        if (m_Pool.FirstKept(m_nCount)) {
            // Every node is a slot of the room whose name holds no share (the rows of a
            // result set, made with a keeper): only the values end.
            for (PairNode* node = m_pFirst; node; node = node->next)
                std::destroy_at(&node->value);
        } else {
            const bool anyKept = m_Pool.AnyKept();
            for (PairNode* node = m_pFirst; node;) {
                PairNode* next = node->next;
                Destroy(node, anyKept);
                m_Pool.GiveAtEnd(node);
                node = next;
            }
        }
        if (m_pKeeper)
            m_pKeeper->ReleaseShares(1);
    }

    const PairNode* Find(const Textura::LightStringT<char16_t>& name) const { return Locate(name); }
    void Set(const Textura::StringT<char16_t>& name, const VariantValue& value)
    {
        Slot(name) = value.GetValue();
    }
    void Set(const Textura::StringT<char16_t>& name, VariantValue&& value)
    {
        Slot(name) = std::move(value.GetValue());
    }
    // `name` has a share taken for the set, which is given back where the set keeps
    // none (the name is present, or no node can be had). A new name takes the path of
    // AppendNew; any other, SetSharedNameAnyway.
    void SetSharedName(const Textura::StringT<char16_t>& name, VariantValue&& value)
    {
        if (!AppendNew<false>(name, value)) [[unlikely]]
            SetSharedNameAnyway(name, std::move(value));
    }
    [[gnu::noinline]] void SetSharedNameAnyway(const Textura::StringT<char16_t>& name, VariantValue&& value)
    {
        if (PairNode* found = Locate(name)) {
            name.ReleaseShares(1);
            found->value = std::move(value.GetValue());
            return;
        }
        try {
            Append(name, true).value = std::move(value.GetValue());
        } catch (...) {
            name.ReleaseShares(1);
            throw;
        }
    }
    // `name` is kept by the set's keeper: a new name takes the path of AppendNew and is
    // kept there without a share; any other takes the way of Set, which copies it, out
    // of line.
    void SetKeptName(const Textura::StringT<char16_t>& name, VariantValue&& value)
    {
        if (!m_pKeeper || !AppendNew<true>(name, value)) [[unlikely]]
            SetCopied(name, std::move(value));
    }
    [[gnu::noinline]] void SetCopied(const Textura::StringT<char16_t>& name, VariantValue&& value)
    {
        Set(name, std::move(value));
    }
    // A name of a small set that no pair's name of its length may equal by their first
    // units (the names of a row as a rule), given a slot of the set's room, is appended
    // with `value` on a path that calls nothing (a call would have it save registers and
    // set up a frame, for every value of every row), in a slot that holds a share of
    // the name or, `kKept`, one that its keeper holds; false, and nothing taken, for
    // any other.
    template <bool kKept>
    [[gnu::always_inline]] bool AppendNew(const Textura::StringT<char16_t>& name, VariantValue& value)
    {
        const int length = name.Length();
        if (m_pIndex || length == 0 || !m_Pool.HasRoom()) [[unlikely]]
            return false;
        for (const PairNode* it = m_pFirst; it; it = it->next)
            if (it->name.Length() == length && FirstUnitsMayMatch(it->name, name)) [[unlikely]]
                return false;
        PairNode* added = ::new (kKept ? m_Pool.TakeKept() : m_Pool.Take())
            PairNode(Textura::StringT<char16_t>::kAdoptShare, name, std::move(value.GetValue()));
        *m_ppEnd = added;
        m_ppEnd = &added->next;
        if (++m_nCount > kLinearPairs) [[unlikely]]
            BuildIndex();
        return true;
    }
    void Remove(const Textura::LightStringT<char16_t>& name)
    {
        PairNode* pair = Locate(name);
        if (!pair)
            return;
        if (m_pIndex)
            m_pIndex->erase(Textura::LightStringT<char16_t>(pair->name.c_str(), pair->name.Length()));
        PairNode* before = nullptr;
        for (PairNode* node = m_pFirst; node != pair; node = node->next)
            before = node;
        PairNode*& link = before ? before->next : m_pFirst;
        link = pair->next;
        if (m_ppEnd == &pair->next)
            m_ppEnd = &link;
        --m_nCount;
        Free(pair);
    }
    void Empty() noexcept
    {
        m_pIndex.reset();
        PairNode* node = m_pFirst;
        m_pFirst = nullptr;
        m_ppEnd = &m_pFirst;
        m_nCount = 0;
        while (node) {
            PairNode* next = node->next;
            Free(node);
            node = next;
        }
    }
    int Count() const { return m_nCount; }
    // The first pair's node, and where the first pair is linked, for the iterators.
    PairNode* const& First() const { return m_pFirst; }

private:
    static constexpr int kLinearPairs = 8;
    using Index = std::unordered_map<Textura::LightStringT<char16_t>, PairNode*, NameHash, NameEqual>;

    // The value under the name, a new empty one appended when the name is absent.
    IValuePtr& Slot(const Textura::StringT<char16_t>& name)
    {
        if (PairNode* found = Locate(name))
            return found->value;
        return Append(name, false).value;
    }
    // A new pair of the name, which is absent, and an empty value: the name is copied,
    // or with `shared` kept on the share taken for the set.
    PairNode& Append(const Textura::StringT<char16_t>& name, bool shared)
    {
        // Neither way of making the name raises.
        void* room = m_Pool.Take();
        PairNode* added =
            shared ? ::new (room) PairNode(Textura::StringT<char16_t>::kAdoptShare, name, IValuePtr())
                   : ::new (room) PairNode(name, IValuePtr());
        *m_ppEnd = added;
        m_ppEnd = &added->next;
        ++m_nCount;
        if (m_pIndex)
            AddToIndex(*m_pIndex, added);
        else if (m_nCount > kLinearPairs)
            BuildIndex();
        return *added;
    }
    void Free(PairNode* node) noexcept
    {
        Destroy(node, m_Pool.AnyKept());
        m_Pool.Give(node);
    }
    // A node whose name holds no share (`anyKept` and its slot says so) ends its value
    // alone: its name is a view of a block that the keeper holds, which is not counted.
    void Destroy(PairNode* node, bool anyKept) noexcept
    {
        if (anyKept && m_Pool.IsKept(node))
            std::destroy_at(&node->value);
        else
            node->~PairNode();
    }
    // The walk of a small set is inline in its callers; the index and the comparison of
    // names of one length stand out of line, so that the walk sets up no room for them.
    PairNode* Locate(const Textura::LightStringT<char16_t>& name) const
    {
        if (m_pIndex)
            return LocateIndexed(name);
        // Names of other lengths never match, whatever their case, nor names of one
        // length whose first units are ASCII and differ but in case: they are told apart
        // here without a call, which most pairs of a row of differing names take.
        const int length = name.Length();
        for (PairNode* it = m_pFirst; it; it = it->next)
            if (it->name.Length() == length && FirstUnitsMayMatch(it->name, name) && SameName(it->name, name))
                return it;
        return nullptr;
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
    [[gnu::noinline]] PairNode* LocateIndexed(const Textura::LightStringT<char16_t>& name) const
    {
        const auto found = m_pIndex->find(name);
        return found == m_pIndex->end() ? nullptr : found->second;
    }
    [[gnu::noinline]] static void AddToIndex(Index& index, PairNode* pair)
    {
        index.emplace(Textura::LightStringT<char16_t>(pair->name.c_str(), pair->name.Length()), pair);
    }
    [[gnu::noinline]] void BuildIndex()
    {
        auto index = std::make_unique<Index>();
        for (PairNode* it = m_pFirst; it; it = it->next)
            AddToIndex(*index, it);
        m_pIndex = std::move(index);
    }

    NodePool m_Pool; // before the pairs, which return their nodes to it
    PropertyNameKeeper* m_pKeeper; // one share of it, or none
    PairNode* m_pFirst = nullptr;
    PairNode** m_ppEnd = &m_pFirst; // the link a new pair takes: the last pair's, or m_pFirst
    int m_nCount = 0;
    std::unique_ptr<Index> m_pIndex; // made when the set grows beyond kLinearPairs
};

// Walks the pairs of a set, holding the set alive. Pairs removed while the iterator
// stands elsewhere do not disturb it.
class PairIterator : public vosk::Private::IteratorImplT<PairIterator, Pair_Prop>
{
public:
    PairIterator(Holdwell::CoPtrC<IUnknown> owner, PairNode* const& first)
        : m_Owner(std::move(owner)), m_pFirst(&first), m_pCurrent(first)
    {}

    bool AtEnd() const override { return m_pCurrent == nullptr; }
    bool AtLast() const override { return m_pCurrent && !m_pCurrent->next; }
    Pair_Prop c_At() const override
    {
        if (AtEnd())
            Faulter::ThrowAssertException("m_pItem != NULL", kFile, __LINE__);
        // The value is set in place: a variant made for the pair's constructor would
        // count it up and down once more.
        Pair_Prop pair(m_pCurrent->name, VariantValue());
        pair.second.GetValue() = m_pCurrent->value;
        return pair;
    }
    void Next() override
    {
        if (AtEnd())
            Faulter::ThrowAssertException("m_pItem != NULL", kFile, __LINE__);
        m_pCurrent = m_pCurrent->next;
    }
    void Reset() override { m_pCurrent = *m_pFirst; }

private:
    Holdwell::CoPtrC<IUnknown> m_Owner;
    PairNode* const* m_pFirst;
    const PairNode* m_pCurrent;
};

// A set object of class Final. The last reference goes without an atomic step, as a
// value's does: while the count is 1 its caller holds the only reference, which no
// other thread can count up or down, nor the set's destruction (it takes none), and
// the fence orders the deletion after what the holders before it did. Nearly every
// set ends so, the rows of a data set when the data set goes.
template <class Final>
class SetObject final : public Holdwell::UnknownImplT<Final>
{
public:
    using Holdwell::UnknownImplT<Final>::UnknownImplT;

    std::uint32_t Release() override
    {
        if (!Holdwell::kThreadSanitizer && this->GetRefCount() == 1) {
            std::atomic_thread_fence(std::memory_order_acquire);
            this->Destroy_();
            return 0;
        }
        return Holdwell::UnknownImplT<Final>::Release();
    }
};

// A set of class Final with room for `pairs` pairs (clamped to 0..kMaxSlots) after
// it in its block, made from `args` after the room.
template <class Final, class... A>
SetObject<Final>* NewSet(int pairs, const A&... args);

// The reading half of both set classes: Interface is IProperties (read-only) or
// IEditProperties, Final the class that Clone makes.
template <class Interface, class Final>
class PropertySet : public Holdwell::UnknownImplBase, public Interface, public vosk::ICloneable
{
    static constexpr bool kEditable = std::is_same_v<Interface, IEditProperties>;

public:
    explicit PropertySet(NodeRoom room, PropertyNameKeeper* keeper = nullptr) noexcept : m_Map(room, keeper) {}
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
        const PairNode* pair = m_Map.Find(name);
        value.GetValue() = pair ? pair->value : IValuePtr();
        return pair != nullptr;
    }
    Iterator_Pair_Prop PropertiesBegin() const override
    {
        return Iterator_Pair_Prop(
            Holdwell::RefPtr<vosk::IteratorT<Pair_Prop>>(new PairIterator(GetUnknown(), m_Map.First())));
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
    void SetPropertyKeptName(const Textura::StringT<char16_t>& name, VariantValue&& value) override
    {
        m_Map.SetKeptName(name, std::move(value));
    }
};

// Sets carved inside a value batch are aligned to 8 bytes, as values are, and so are
// the node slots after them; both are larger than the small blocks (see operator
// delete above).
static_assert(alignof(SetObject<Properties>) <= 8 && alignof(SetObject<EditProperties>) <= 8);
static_assert(sizeof(SetObject<Properties>) > 64 && sizeof(SetObject<EditProperties>) > 64);

template <class Final, class... A>
SetObject<Final>* NewSet(int pairs, const A&... args)
{
    using Impl = SetObject<Final>;
    static_assert(sizeof(Impl) % 8 == 0);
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

IEditPropertiesPtr CreateEditProperties(int pairs, PropertyNameKeeper& keeper)
{
    try {
        return IEditPropertiesPtr(static_cast<IEditProperties*>(NewSet<EditProperties>(pairs, &keeper)));
    } catch (...) {
        keeper.ReleaseShares(1);
        throw;
    }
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
