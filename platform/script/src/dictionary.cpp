// Scripting.Dictionary: keys in insertion order, compared by value (numbers by
// their value whatever the subtype, texts exactly or ignoring case, objects by
// identity). Reading a missing key adds it, as the original object does.
#include "convert.h"
#include "locale_info.h"
#include "run_limits.h"
#include "script_objects.h"
#include "text.h"

#include <cstring>
#include <list>
#include <unordered_map>

namespace platform::script {

namespace {

// The form in which keys are compared. Fields that do not belong to the kind keep their defaults,
// which lets equality compare all of them without a switch. The kind counts too, so the text "1"
// and the number 1 are different keys.
struct Key
{
    enum Kind : std::uint8_t
    {
        Empty,
        Null,
        Number,
        Text,
        Object,
    } kind;
    double number = 0;
    std::u16string text; // folded in text mode
    const void* object = nullptr;

    bool operator==(const Key& o) const
    {
        return kind == o.kind && number == o.number && text == o.text && object == o.object;
    }
};

struct KeyHash
{
    // Mixes the same fields equality compares, so equal keys hash alike. The kind is included to
    // tell Empty and Null apart, which carry no other data.
    std::size_t operator()(const Key& k) const noexcept
    {
        std::size_t h = std::hash<std::u16string>()(k.text);
        h ^= std::hash<double>()(k.number) + 0x9e3779b97f4a7c15ull + (h << 6);
        h ^= std::hash<const void*>()(k.object) + (h >> 2);
        return h ^ k.kind;
    }
};

class Dictionary final : public TrackedObject
{
public:
    Dictionary(std::uint32_t lcid, ObjectTracker* tracker) : TrackedObject(tracker), m_locale(LocaleFor(lcid))
    {}

    enum Id : DispId
    {
        // Item has the id of the default member, so a script's d("a") arrives in Invoke as Item.
        kItem = kDispIdValue,
        kAdd = 1,
        kCount,
        kExists,
        kItems,
        kKeyProp,
        kKeys,
        kRemove,
        kRemoveAll,
        kCompareMode,
    };

    // Names match in any case. An unknown name is reported by the returned id, not by raising an
    // error.
    DispId GetIdOfName(std::u16string_view name) override
    {
        static constexpr std::pair<std::u16string_view, DispId> kNames[] = {
            {u"Item", kItem},           {u"Add", kAdd},
            {u"Count", kCount},         {u"Exists", kExists},
            {u"Items", kItems},         {u"Key", kKeyProp},
            {u"Keys", kKeys},           {u"Remove", kRemove},
            {u"RemoveAll", kRemoveAll}, {u"CompareMode", kCompareMode}};
        for (const auto& [n, id] : kNames)
            if (EqualsNoCase(n, name))
                return id;
        return kDispIdUnknown;
    }

    // Carries out a member by id. In a property assignment the new value is the last argument,
    // after the key. Members that assign return early and leave `result` alone; the others fill
    // `r`, which is dropped when the caller passes no `result`.
    void Invoke(DispId id, std::uint16_t flags, std::span<const Arg> args, Value* result) override
    {
        // Let and Set assignments are treated alike: either stores the value it is given.
        bool put = flags & (kDispatchPropertyPut | kDispatchPropertyPutRef);
        auto need = [&](std::size_t n) {
            if (args.size() != n)
                Raise(kErrArgCount);
        };
        Value r;
        switch (id) {
        case kItem:
            if (put) {
                need(2);
                Set(*args[0].value, *args[1].value);
                return;
            }
            need(1);
            r = Get(*args[0].value);
            break;
        case kAdd:
            need(2);
            // Add refuses an existing key, unlike an assignment to Item, which replaces the item.
            // The test must precede Insert, which does no check of its own.
            if (Find(*args[0].value) != m_entries.end())
                Raise(kErrKeyExists);
            Insert(*args[0].value, *args[1].value);
            break;
        case kCount:
            need(0);
            r = Value::Long(static_cast<std::int32_t>(m_entries.size()));
            break;
        case kExists:
            need(1);
            r = Value::Boolean(Find(*args[0].value) != m_entries.end());
            break;
        case kItems:
        case kKeys: {
            need(0);
            ArrayData* a = ArrayData::Vector(m_entries.size());
            std::size_t i = 0;
            // Both arrays follow insertion order, so element i of Items belongs to element i of
            // Keys as long as the dictionary is not changed in between.
            for (const Entry& e : m_entries)
                a->elements[i++] = id == kKeys ? e.key : e.item;
            r = Value::Array(a);
            break;
        }
        case kKeyProp: {
            if (!put)
                Raise(kErrNoSuchMember);
            need(2);
            auto it = Find(*args[0].value);
            if (it == m_entries.end())
                Raise(kErrElementNotFound);
            if (Find(*args[1].value) != m_entries.end())
                Raise(kErrKeyExists);
            Value key = Plain(*args[1].value);
            Key normal = Normalise(key);
            std::size_t before = EntryBytes(*it);
            // Charged before the index or the entry is touched, so an exception here leaves the
            // entry under its old key. The cost is 128 bytes plus two for each UTF-16 unit of key
            // text: "abc" costs 134.
            m_memory.Charge(128 + normal.text.size() * sizeof(char16_t));
            m_memory.Refund(before);
            // The old index node is found through it->normal, so it has to go before that field is
            // overwritten. The list node stays where it is, which keeps the entry's place in the
            // order.
            m_index.erase(it->normal);
            it->key = std::move(key);
            it->normal = std::move(normal);
            m_index.emplace(it->normal, it);
            return;
        }
        case kRemove: {
            need(1);
            auto it = Find(*args[0].value);
            if (it == m_entries.end())
                Raise(kErrElementNotFound);
            // The index and the refund both read the entry, so the list node is erased last.
            m_index.erase(it->normal);
            m_memory.Refund(EntryBytes(*it));
            m_entries.erase(it);
            break;
        }
        case kRemoveAll:
            need(0);
            Clear();
            break;
        case kCompareMode:
            if (put) {
                need(1);
                // The stored keys were normalised under the current mode; changing it with entries
                // present would leave them unreachable by lookups made under the new one.
                if (!m_entries.empty())
                    Raise(kErrInvalidCall);
                std::int32_t mode = ToLong(*args[0].value, m_locale);
                if (mode < 0)
                    Raise(kErrInvalidCall);
                // 1 ignores case in text keys; other non-negative numbers compare texts exactly.
                m_textMode = mode == 1;
                return;
            }
            r = Value::Long(m_textMode ? 1 : 0);
            break;
        default:
            Raise(kErrNoSuchMember);
        }
        if (result)
            *result = std::move(r);
    }

    std::u16string TypeName() override { return u"Dictionary"; }
    MemberKind KindOfMember(DispId id) override
    {
        // Item and Key count as methods here, although Invoke also accepts assignments to them.
        return id == kCount || id == kCompareMode ? MemberKind::Property : MemberKind::Method;
    }

    Enumerator* NewEnum() override
    {
        // A snapshot of the keys: the loop may change the dictionary.
        auto* e = new KeyEnumerator;
        for (const Entry& entry : m_entries)
            e->keys.push_back(entry.key);
        return e;
    }

    // A dictionary can hold itself, directly or through another object, and such a ring keeps its
    // reference counts above zero. Emptying it breaks the ring.
    void ReleaseReferences() override { Clear(); }

private:
    // `key` is what scripts get back from Keys and For Each; `normal` is its comparison form, kept
    // so that removal and refunds need not compute it again.
    struct Entry
    {
        Value key;
        Value item;
        Key normal;
    };
    using Entries = std::list<Entry>;

    // Walks its own copy of the keys: a key removed during the loop still comes up, and one added
    // during it does not.
    struct KeyEnumerator final : Enumerator
    {
        std::vector<Value> keys;
        std::size_t next = 0;
        bool Next(Value& out) override
        {
            if (next >= keys.size())
                return false;
            out = keys[next++];
            return true;
        }
    };

    // Builds the comparison form of a key. Its result depends on m_textMode, and an array raises
    // "Type mismatch", even when the key is merely looked up.
    Key Normalise(const Value& v) const
    {
        Key k{Key::Empty};
        switch (v.type()) {
        case VarType::Empty:
            break;
        case VarType::Null:
            k.kind = Key::Null;
            break;
        case VarType::String:
            k.kind = Key::Text;
            // In text mode "Abc" and "ABC" fold to the same text and so name one entry.
            k.text = m_textMode ? FoldCase(v.str().view()) : v.str().str();
            break;
        case VarType::Object:
            k.kind = Key::Object;
            // An object is compared by identity and its default value is not read. Nothing gives a
            // null pointer, so it is a usable key equal to itself.
            k.object = v.obj() ? v.obj()->Identity() : nullptr;
            break;
        case VarType::Array:
            Raise(kErrTypeMismatch);
        default:
            k.kind = Key::Number;
            // Numeric subtypes meet as Doubles here, so a Long 1 and a Double 1.0 find the same
            // entry.
            k.number = ToDouble(v, m_locale);
            break;
        }
        return k;
    }

    Entries::iterator Find(const Value& key)
    {
        auto it = m_index.find(Normalise(key));
        return it == m_index.end() ? m_entries.end() : it->second;
    }

    // What an entry holds besides its values' own strings and arrays: the list node,
    // the index node and the normalised key text.
    static std::size_t EntryBytes(const Entry& e) { return 128 + e.normal.text.size() * sizeof(char16_t); }

    // The caller must have checked with Find that the key is absent: emplace would keep the old
    // index node, and the new entry would sit in the list with no way to look it up.
    void Insert(const Value& key, const Value& item)
    {
        Entry e{key, item, Normalise(key)};
        // Charged before anything is stored, so an exception leaves the list and the index
        // unchanged.
        m_memory.Charge(EntryBytes(e));
        m_entries.push_back(std::move(e));
        auto last = std::prev(m_entries.end());
        // Uses the entry in the list, because `e` has been moved from. The index keeps its own
        // copy of the normalised key.
        m_index.emplace(last->normal, last);
    }

    // A missing key is stored with an Empty item, so a plain read raises Count by one and makes
    // Exists true afterwards. Scripts that just want to test use Exists.
    Value Get(const Value& key)
    {
        auto it = Find(key);
        if (it == m_entries.end()) {
            Insert(key, Value());
            return Value();
        }
        return it->item;
    }

    // Replacing an item leaves the key as first written, its place in the order and the memory
    // charge unchanged.
    void Set(const Value& key, const Value& item)
    {
        auto it = Find(key);
        if (it == m_entries.end())
            Insert(key, item);
        else
            it->item = item;
    }

    void Clear()
    {
        // The index holds iterators into the list, so it is emptied first.
        m_index.clear();
        Entries dying;
        // The entries are moved to a local and destroyed when the function returns. If releasing
        // an item runs code that comes back to this dictionary, it finds it already empty and
        // consistent.
        dying.swap(m_entries);
        for (const Entry& e : dying)
            m_memory.Refund(EntryBytes(e));
    }

    const Locale& m_locale;
    // Changes only while there are no entries, so that the stored keys share one normal form.
    bool m_textMode = false;
    // Kept at the sum of EntryBytes over the entries: Insert charges, a key change swaps the
    // amounts, Remove and Clear refund. A new way to add or drop entries must do the same.
    MemoryCharge m_memory;
    Entries m_entries;
    // Finds entries by normalised key. The iterators stay valid while other entries come and go,
    // which std::list guarantees; each list entry has one node here, and both must be changed
    // together.
    std::unordered_map<Key, Entries::iterator, KeyHash> m_index;
};

} // namespace

RefPtr<Object> CreateDictionary(std::uint32_t lcid, ObjectTracker* tracker)
{
    return RefPtr<Object>(new Dictionary(lcid, tracker));
}

// Knows two ProgIDs, in any case, and returns a null pointer for others so that the caller can
// decide whether that is an error.
RefPtr<Object> CreateBuiltinObject(std::u16string_view progId, std::uint32_t lcid, ObjectTracker* tracker)
{
    if (EqualsNoCase(progId, u"Scripting.Dictionary"))
        return CreateDictionary(lcid, tracker);
    if (EqualsNoCase(progId, u"VBScript.RegExp"))
        return CreateRegExp(lcid);
    return RefPtr<Object>();
}

RefPtr<Object> CreateScriptObject(std::u16string_view progId, const CreateObjectFn& host, std::uint32_t lcid,
                                  ObjectTracker* tracker)
{
    // The host is asked first, so it can supply its own object even for a built-in ProgID. With no
    // host function, or when it returns null, the built-in objects are tried.
    if (host)
        if (RefPtr<Object> o = host(progId))
            return o;
    if (RefPtr<Object> o = CreateBuiltinObject(progId, lcid, tracker))
        return o;
    std::u16string text(ErrorText(kErrCannotCreate));
    // The message ends with the requested name, as in ": 'My.Object'", so a script's author can
    // see which ProgID failed.
    Raise(kErrCannotCreate, text + u": '" + std::u16string(progId) + u"'");
}

} // namespace platform::script
