// The SAX reader: libxml2's SAX2 callbacks turned into ISaxHandler events with
// UTF-16 views, errors routed into the reader, and schema validation plugged in
// between the parser and the handler.
#include "platform/xmlsax.h"
#include "platform/xmlsaxutf8.h"

#include "platform/bytes.h"

#include "libxml.h"
#include "schema.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

namespace platform::xml {

int Attributes::Find(std::u16string_view qName) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_items[static_cast<std::size_t>(i)].qName == qName)
            return i;
    return -1;
}

void Attributes::OutOfRange(int index) const
{
    throw std::out_of_range("attribute " + std::to_string(index) + " of " + std::to_string(m_count));
}

int Utf8Attributes::Find(std::string_view qName) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_items[static_cast<std::size_t>(i)].name->qName == qName)
            return i;
    return -1;
}

void Utf8Attributes::OutOfRange(int index) const
{
    throw std::out_of_range("attribute " + std::to_string(index) + " of " + std::to_string(m_count));
}

bool ParseResult::HasErrors() const
{
    for (const ErrorInfo& e : errors)
        if (!e.warning)
            return true;
    return false;
}

HandlerException::HandlerException(std::exception_ptr original, int line, int column, std::string message)
    : m_original(std::move(original)), m_line(line), m_column(column), m_message(std::move(message))
{}

namespace {

// The three views of an element or attribute name the handler receives, and the same
// in UTF-8 for a handler of the parser's bytes (the UTF-16 ones beside them).
struct QualifiedName
{
    std::u16string_view qName, localName, uri;
    Utf8Name utf8;
    // As the name of a start tag: the start tag that followed it last time, by the
    // parser's three pointers (no name: none yet). Kept by the name cache.
    mutable const void* nextPrefix = nullptr;
    mutable const void* nextLocal = nullptr;
    mutable const void* nextUri = nullptr;
    mutable const QualifiedName* next = nullptr;
    // Whether the handler keeps start tags of this name in its run (see
    // Utf8Events::TagRun), as it answered in the parse of this number (0: never).
    mutable std::uint64_t answeredIn = 0;
    mutable bool kept = false;
};

// Converted names by the parser's interned strings. During a parse the parser
// hands out one pointer per name from its dictionary, and the dictionary lives as
// long as the parse, so an element or attribute name with its namespace is found
// by one hash of three pointers. Names from any other dictionary are converted
// and kept apart, once per name and namespace (scratch), so that every name object
// stays as it is for the whole parse, as Utf8Name promises.
class NameCache
{
public:
    // "prefix:local" or "local" (prefix may be null), local and namespace.
    const QualifiedName& Name(const xmlChar* prefix, const xmlChar* local, const xmlChar* uri)
    {
        return Lookup(prefix, local, uri, [&](Entry& e) {
            if (prefix) {
                e.qName = detail::ToUtf16(prefix);
                e.qName += u':';
                e.qName8 = reinterpret_cast<const char*>(prefix);
                e.qName8 += ':';
            }
            std::size_t at = e.qName.size();
            std::size_t at8 = e.qName8.size();
            detail::AppendUtf16(e.qName, reinterpret_cast<const char*>(local),
                                std::strlen(reinterpret_cast<const char*>(local)));
            e.qName8 += reinterpret_cast<const char*>(local);
            e.uri = detail::ToUtf16(uri);
            if (uri)
                e.uri8 = reinterpret_cast<const char*>(uri);
            e.name = {e.qName, std::u16string_view(e.qName).substr(at), uri ? e.uri : std::u16string_view()};
            e.Finish(at8);
        });
    }
    // The name of an element's start tag, of its end tag and of its attribute at
    // `index`. Elements of one kind follow one another with the same names in the same
    // order, so the start tag and each of the first attribute positions remember their
    // last name, found again by three comparisons; an end tag closes the element last
    // started as a rule (an element without children), whose name it takes the same way,
    // or else the element that the last end tag of this kind closed (a row after its
    // values), whose name it remembers.
    // Elements of several kinds come in the order of the elements before them (the
    // values of a row): a start tag's name remembers the one that followed it, which is
    // tried next.
    // Cached: the caller knows that the names of the event come from the cached
    // dictionary (asked before through Cached or RemembersAttributes).
    template <bool Cached = false>
    [[gnu::always_inline]] const QualifiedName& StartName(const xmlChar* prefix, const xmlChar* local,
                                                          const xmlChar* uri)
    {
        if (!Cached && !m_cached) [[unlikely]]
            return NameOutOfLine(prefix, local, uri);
        if (const QualifiedName* name = FollowingStartName(prefix, local, uri)) [[likely]]
            return *name;
        return FollowStart(m_last[0], prefix, local, uri);
    }
    // The start tag of the last kind, or the one that followed it the time before (the
    // values of a row come in turn), of the cached dictionary: found without a call, as
    // nearly every start tag is one of them, and then taken as StartName takes it; null
    // for any other.
    [[gnu::always_inline]] const QualifiedName* FollowingStartName(const xmlChar* prefix,
                                                                   const xmlChar* local, const xmlChar* uri)
    {
        Slot& last = m_last[0];
        if (last.b == local && last.a == prefix && last.c == uri)
            return last.name;
        const QualifiedName* previous = last.name;
        if (previous && previous->next && previous->nextLocal == local && previous->nextPrefix == prefix &&
            previous->nextUri == uri) {
            last = Slot{prefix, local, uri, previous->next};
            return previous->next;
        }
        return nullptr;
    }
    const QualifiedName& EndName(const xmlChar* prefix, const xmlChar* local, const xmlChar* uri)
    {
        if (m_cached) [[likely]] {
            const Slot& start = m_last[0];
            if (start.b == local && start.a == prefix && start.c == uri) [[likely]]
                return *start.name;
            if (m_end.b == local && m_end.a == prefix && m_end.c == uri) // an empty slot has no local name
                return *m_end.name;
        }
        return EndOutOfLine(prefix, local, uri);
    }
    const QualifiedName& AttributeName(int index, const xmlChar* prefix, const xmlChar* local,
                                       const xmlChar* uri)
    {
        return Remembered<true>(1 + index, prefix, local, uri);
    }
    // Whether every attribute of a start tag with `count` of them has a position that
    // remembers its names: then each is found by RememberedAttributeName, as
    // AttributeName finds it without the checks that it makes for each attribute.
    bool RemembersAttributes(int count) const { return m_cached && count < kRemembered; }
    template <bool BeforeInline = true>
    [[gnu::always_inline]] const QualifiedName&
    RememberedAttributeName(int index, const xmlChar* prefix, const xmlChar* local, const xmlChar* uri)
    {
        return Known<BeforeInline>(1 + index, prefix, local, uri);
    }
    // The same, the name that the position had before the last one left where it is,
    // without the stores of a swap: where two kinds of element take turns (a field and
    // its label), each keeps its slot and every attribute is found by loads alone.
    [[gnu::always_inline]] const QualifiedName& TurnAttributeName(int index, const xmlChar* prefix,
                                                                  const xmlChar* local, const xmlChar* uri)
    {
        const int position = 1 + index;
        if (const Slot& last = m_last[position]; Holds(last, prefix, local, uri))
            return *last.name;
        if (const Slot& before = m_before[position]; Holds(before, prefix, local, uri))
            return *before.name;
        return Remember(position, prefix, local, uri);
    }
    // The name the position of an attribute that remembers its names holds last, when it
    // is this one; null for any other (RememberedAttributeName then finds it).
    [[gnu::always_inline]] const QualifiedName*
    LastAttributeName(int index, const xmlChar* prefix, const xmlChar* local, const xmlChar* uri) const
    {
        const Slot& last = m_last[1 + index];
        return Holds(last, prefix, local, uri) ? last.name : nullptr;
    }
    // The same where the elements at each position are of one kind as a rule (the values
    // of rows, which a handler holds back): only the last name is tried inline, which
    // keeps the callback that holds them small.
    const QualifiedName& HeldAttributeName(int index, const xmlChar* prefix, const xmlChar* local,
                                           const xmlChar* uri)
    {
        return Remembered<false>(1 + index, prefix, local, uri);
    }
    // The declaration of prefix (null: the default namespace) as an attribute:
    // "xmlns" or "xmlns:prefix".
    const QualifiedName& Xmlns(const xmlChar* prefix)
    {
        static const xmlChar kMarker[] = "xmlns";
        return Lookup(kMarker, prefix, nullptr, [&](Entry& e) {
            e.qName = u"xmlns";
            e.qName8 = "xmlns";
            if (prefix) {
                e.qName += u':';
                e.qName += detail::ToUtf16(prefix);
                e.qName8 += ':';
                e.qName8 += reinterpret_cast<const char*>(prefix);
            }
            e.uri8 = "http://www.w3.org/2000/xmlns/";
            std::u16string_view q = e.qName;
            e.name = {q, prefix ? q.substr(6) : q, u"http://www.w3.org/2000/xmlns/"};
            e.Finish(prefix ? 6 : 0);
        });
    }

    // Whether the names of this event come from the cached dictionary, and live as
    // long as it does.
    bool Cached() const { return m_cached; }
    // Called at the start of every event: whether names come from the cached
    // dictionary.
    void Begin(const void* dictionary) { m_cached = dictionary == m_dictionary; }
    // Called at the start of every parse: forgets the names of other dictionaries, and
    // every name when the parse uses another dictionary than the last one.
    void Reset(const void* dictionary)
    {
        if (m_scratch && !m_scratch->empty()) [[unlikely]]
            ClearScratch();
        if (dictionary == m_dictionary && dictionary)
            return;
        m_dictionary = dictionary;
        m_slots.assign(kInitialSlots, Slot{});
        std::fill(std::begin(m_last), std::end(m_last), Slot{});
        std::fill(std::begin(m_before), std::end(m_before), Slot{});
        m_end = Slot{};
        if (m_entries)
            m_entries->clear();
        m_used = 0;
    }

    // Exchanges the whole of two caches without making or freeing anything: a reader
    // takes over the cache of the thread's spare context and hands it back, and a
    // reader is made for every request and every document loaded.
    void Swap(NameCache& other) noexcept
    {
        std::swap(m_dictionary, other.m_dictionary);
        std::swap(m_cached, other.m_cached);
        m_slots.swap(other.m_slots);
        std::swap(m_last, other.m_last);
        std::swap(m_before, other.m_before);
        std::swap(m_end, other.m_end);
        m_entries.swap(other.m_entries);
        m_scratch.swap(other.m_scratch);
        m_scratchNames.swap(other.m_scratchNames);
        std::swap(m_used, other.m_used);
    }

private:
    // Out of line: the names of another dictionary are rare.
    [[gnu::noinline]] void ClearScratch()
    {
        m_scratchNames.clear();
        m_scratch->clear();
    }

    struct Entry
    {
        std::u16string qName, uri;
        std::string qName8, uri8;
        QualifiedName name; // views of the strings above
        // The UTF-8 views, once the UTF-16 ones stand: the local name from byte `local` on.
        void Finish(std::size_t local)
        {
            const std::string_view q = qName8;
            name.utf8 = {q, q.substr(local), uri8, name.qName, name.localName, name.uri};
        }
    };
    struct Slot
    {
        const void* a = nullptr;
        const void* b = nullptr;
        const void* c = nullptr;
        const QualifiedName* name = nullptr; // null: empty
    };
    static constexpr std::size_t kInitialSlots = 256;
    static constexpr int kRemembered = 9; // the start tag and eight attributes

    template <bool BeforeInline>
    const QualifiedName& Remembered(int position, const xmlChar* prefix, const xmlChar* local,
                                    const xmlChar* uri)
    {
        if (!m_cached || position >= kRemembered) [[unlikely]]
            return NameOutOfLine(prefix, local, uri);
        return Known<BeforeInline>(position, prefix, local, uri);
    }
    // The name at a position that remembers its names, of the cached dictionary.
    template <bool BeforeInline>
    [[gnu::always_inline]] const QualifiedName& Known(int position, const xmlChar* prefix,
                                                      const xmlChar* local, const xmlChar* uri)
    {
        Slot& last = m_last[position];
        if (Holds(last, prefix, local, uri))
            return *last.name;
        if constexpr (BeforeInline) {
            if (Slot& before = m_before[position]; Holds(before, prefix, local, uri))
                return TakeBefore(last, before);
        }
        return Remember(position, prefix, local, uri);
    }
    static bool Holds(const Slot& slot, const xmlChar* prefix, const xmlChar* local, const xmlChar* uri)
    {
        return slot.b == local && slot.a == prefix && slot.c == uri;
    }
    static const QualifiedName& TakeBefore(Slot& last, Slot& before)
    {
        std::swap(last, before);
        return *last.name;
    }

    // An attribute position whose name differs from the one it remembers, out of line,
    // so that the comparisons above are all that an event of a known kind costs. Two
    // kinds of element often take turns with different attributes at a position (a row
    // and its values): the name the position had before the last one is tried next
    // (inline where the position asks for it), and the hash only after it.
    [[gnu::noinline]] const QualifiedName& Remember(int position, const xmlChar* prefix, const xmlChar* local,
                                                    const xmlChar* uri)
    {
        Slot& last = m_last[position];
        Slot& before = m_before[position];
        if (Holds(before, prefix, local, uri))
            return TakeBefore(last, before);
        const QualifiedName& name = Name(prefix, local, uri);
        before = last;
        last = Slot{prefix, local, uri, &name};
        return name;
    }

    // The end tag of an element that is not the one last started, out of line: the
    // cache's name, remembered for the next such end tag.
    [[gnu::noinline]] const QualifiedName& EndOutOfLine(const xmlChar* prefix, const xmlChar* local,
                                                        const xmlChar* uri)
    {
        const QualifiedName& name = Name(prefix, local, uri);
        if (m_cached)
            m_end = Slot{prefix, local, uri, &name};
        return name;
    }

    // Any other name, out of line, so that the events that take the remembered names
    // set up no hash probe.
    [[gnu::noinline]] const QualifiedName& NameOutOfLine(const xmlChar* prefix, const xmlChar* local,
                                                         const xmlChar* uri)
    {
        return Name(prefix, local, uri);
    }

    // A start tag after the one in `last` that did not follow it the time before, out of
    // line: the cache's name, which follows it from now on.
    [[gnu::noinline]] const QualifiedName& FollowStart(Slot& last, const xmlChar* prefix,
                                                       const xmlChar* local, const xmlChar* uri)
    {
        const QualifiedName* previous = last.name;
        const QualifiedName& name = Name(prefix, local, uri);
        if (previous) {
            previous->nextPrefix = prefix;
            previous->nextLocal = local;
            previous->nextUri = uri;
            previous->next = &name;
        }
        last = Slot{prefix, local, uri, &name};
        return name;
    }

    static std::size_t Hash(const void* a, const void* b, const void* c)
    {
        auto x = reinterpret_cast<std::uintptr_t>(a) * 0x9E3779B97F4A7C15ULL;
        auto y = reinterpret_cast<std::uintptr_t>(b) * 0xC2B2AE3D27D4EB4FULL;
        auto z = reinterpret_cast<std::uintptr_t>(c) * 0x165667B19E3779F9ULL;
        return static_cast<std::size_t>((x ^ y ^ z) >> 17);
    }

    // The probe is inline, as every name of every event takes it and nearly always
    // finds its name; a name met for the first time, or one of another dictionary, is
    // made out of line.
    template <class Make>
    const QualifiedName& Lookup(const void* a, const void* b, const void* c, Make make)
    {
        if (m_cached) {
            const std::size_t mask = m_slots.size() - 1;
            for (std::size_t i = Hash(a, b, c) & mask;; i = (i + 1) & mask) {
                const Slot& slot = m_slots[i];
                if (!slot.name)
                    break;
                if (slot.a == a && slot.b == b && slot.c == c)
                    return *slot.name;
            }
        }
        return Add(a, b, c, make);
    }

    template <class Make>
    [[gnu::noinline]] const QualifiedName& Add(const void* a, const void* b, const void* c, Make make)
    {
        if (!m_cached) {
            // A name of another dictionary, found by its text: the one made first stays.
            Entry& e = Made(m_scratch).emplace_back();
            make(e);
            std::string key = e.qName8;
            key += '\0';
            key += e.uri8;
            const auto [found, added] = m_scratchNames.try_emplace(std::move(key), &e.name);
            if (!added)
                m_scratch->pop_back();
            return *found->second;
        }
        Entry& e = Made(m_entries).emplace_back();
        make(e);
        if (++m_used * 2 > m_slots.size())
            Grow();
        Insert(Slot{a, b, c, &e.name});
        return e.name;
    }

    void Insert(const Slot& slot)
    {
        std::size_t mask = m_slots.size() - 1;
        std::size_t i = Hash(slot.a, slot.b, slot.c) & mask;
        while (m_slots[i].name)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }

    void Grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.size() * 2, Slot{});
        for (const Slot& slot : old)
            if (slot.name)
                Insert(slot);
    }

    const void* m_dictionary = nullptr;
    bool m_cached = false;
    std::vector<Slot> m_slots;
    Slot m_last[kRemembered];   // by position; an empty one has no local name
    Slot m_before[kRemembered]; // by position, the name before the last one
    Slot m_end;                 // the last end tag not of the element last started
    // Stable addresses; made at the first name, since an empty deque allocates and a
    // reader's own cache is mostly swapped for its thread's before it holds any.
    using Entries = std::unique_ptr<std::deque<Entry>>;
    static std::deque<Entry>& Made(Entries& entries)
    {
        if (!entries)
            entries = std::make_unique<std::deque<Entry>>();
        return *entries;
    }
    Entries m_entries;
    Entries m_scratch;
    // The names of m_scratch by "qName\0namespace", in UTF-8.
    std::unordered_map<std::string, const QualifiedName*> m_scratchNames;
    std::size_t m_used = 0;
};

// A growing buffer of UTF-16 units (or UTF-8 bytes) that is never cleared to zeros.
template <class Unit>
class BufferOf
{
public:
    // Room for `units` units, the ones held before not kept.
    Unit* Reserve(std::size_t units)
    {
        if (units > m_capacity) [[unlikely]]
            Renew(units);
        return m_data.get();
    }
    Unit* Data() const { return m_data.get(); }
    // Whether `more` units fit after the first `used`.
    bool HasRoom(std::size_t used, std::size_t more) const { return used + more <= m_capacity; }
    // Room for `more` units after the first `used`, which are kept.
    Unit* Extend(std::size_t used, std::size_t more)
    {
        if (used + more > m_capacity)
            Grow(used, more);
        return m_data.get() + used;
    }

private:
    // Out of line, as is Grow: every event reserves its room, which is there as a rule.
    [[gnu::noinline]] void Renew(std::size_t units)
    {
        m_capacity = std::max(units, m_capacity * 2);
        m_data = std::make_unique_for_overwrite<Unit[]>(m_capacity);
    }
    [[gnu::noinline]] void Grow(std::size_t used, std::size_t more)
    {
        const std::size_t capacity = std::max(used + more, m_capacity * 2);
        auto data = std::make_unique_for_overwrite<Unit[]>(capacity);
        if (used > 0)
            std::memcpy(data.get(), m_data.get(), used * sizeof(Unit));
        m_data = std::move(data);
        m_capacity = capacity;
    }

private:
    std::unique_ptr<Unit[]> m_data;
    std::size_t m_capacity = 0;
};
using UnitBuffer = BufferOf<char16_t>;

// Entity expansion may deliver at most this much text: ten times the input
// consumed so far, plus a fixed allowance. libxml2 catches recursive blow-ups
// itself but, without a tree, not one large entity referenced many times.
constexpr std::uint64_t kExpansionFactor = 10;
constexpr std::uint64_t kExpansionAllowance = 4u << 20;

// Copies a value or a piece of text, of a few bytes as a rule (CopyFew); a longer one
// by memcpy.
[[gnu::always_inline]] inline void CopyBytes(char* to, const char* from, std::size_t n)
{
    if (n > kFewBytes) [[unlikely]]
        std::memcpy(to, from, n);
    else
        CopyFew(to, from, n);
}

} // namespace

namespace {

// What a reader leaves to the next one made on its thread: its emptied parser context
// (see SaxReader::Impl::kept) with the shared dictionary, the input buffer and the names
// converted from that dictionary (NameCache, whose entries stay valid while the
// dictionary lives, so the next reader's documents find their names converted). Callers
// such as the document store make a reader for every document they load; a context and
// dictionary made and freed for each took libxml2's process-wide dictionary lock four
// times a document, and threads loading at once queued on it. libxml2 parses different
// documents on different threads at once but never lets two threads share a context, so
// the spare is the thread's own and goes with it. A thread keeps one for each reader
// that lives on it at once, up to kSpares: a server's request is read by one reader
// that lives until the request is answered, and the documents it loads meanwhile by
// others; with a single spare, every request made a context and freed one.
//
// The system's threads are detached (whoever waits for one wakes when its body ends), so a
// thread may still be freeing its spare while the process exits and libxml2 frees its own
// locks. The exit closes a gate first: a spare freed before that passes under the gate's
// lock, one after it is left to the end of the process.
class SpareContext
{
public:
    SpareContext() = default;
    SpareContext(const SpareContext&) = delete;
    SpareContext& operator=(const SpareContext&) = delete;
    ~SpareContext()
    {
        if (!m_ctxt && !m_input && !m_dict)
            return;
        ExitGate& gate = Gate();
        const std::lock_guard<std::mutex> hold(gate.lock);
        if (!gate.closed)
            Free(m_ctxt, m_input, m_dict);
    }

    bool Empty() const { return m_ctxt == nullptr; }
    void Keep(xmlParserCtxtPtr ctxt, int options, xmlParserInputBufferPtr input, xmlDictPtr dict,
              NameCache& names)
    {
        Gate(); // its exit handler is registered while the process runs
        m_ctxt = ctxt;
        m_options = options;
        m_input = input;
        m_dict = dict;
        m_names.Swap(names);
    }
    void Take(xmlParserCtxtPtr& ctxt, int& options, xmlParserInputBufferPtr& input, xmlDictPtr& dict,
              NameCache& names)
    {
        ctxt = std::exchange(m_ctxt, nullptr);
        options = m_options;
        input = std::exchange(m_input, nullptr);
        dict = std::exchange(m_dict, nullptr);
        names.Swap(m_names);
    }
    // The context holds its own reference to the dictionary.
    static void Free(xmlParserCtxtPtr ctxt, xmlParserInputBufferPtr input, xmlDictPtr dict)
    {
        if (ctxt)
            xmlFreeParserCtxt(ctxt);
        if (input)
            xmlFreeParserInputBuffer(input);
        if (dict)
            xmlDictFree(dict);
    }

private:
    struct ExitGate
    {
        std::mutex lock;
        bool closed = false;
    };
    // Never freed: threads may pass it during the exit.
    static ExitGate& Gate()
    {
        static ExitGate* const gate = [] {
            auto* made = new ExitGate;
            std::atexit([] {
                const std::lock_guard<std::mutex> hold(Gate().lock);
                Gate().closed = true;
            });
            return made;
        }();
        return *gate;
    }

    xmlParserCtxtPtr m_ctxt = nullptr;
    int m_options = 0;
    xmlParserInputBufferPtr m_input = nullptr;
    xmlDictPtr m_dict = nullptr;
    NameCache m_names; // of m_dict
};

constexpr int kSpares = 4;
thread_local SpareContext t_spares[kSpares];

// A place for one more spare; null when the thread keeps kSpares.
SpareContext* FreeSpare()
{
    for (SpareContext& spare : t_spares)
        if (spare.Empty())
            return &spare;
    return nullptr;
}

// The spare kept last; null when the thread keeps none.
SpareContext* KeptSpare()
{
    for (int i = kSpares - 1; i >= 0; --i)
        if (!t_spares[i].Empty())
            return &t_spares[i];
    return nullptr;
}
// The most names a spare context's dictionary may hold.
constexpr int kSpareDictLimit = 65536;

void InstallCallbacks(xmlParserCtxtPtr parser, Utf8Events* utf8);

} // namespace

struct SaxReader::Impl
{
    class Collector : public detail::ErrorCollector
    {
    public:
        explicit Collector(Impl& impl) : m_impl(impl) {}
        void Add(ErrorInfo info) override { m_impl.OnError(std::move(info)); }

    private:
        Impl& m_impl;
    };

    Impl(ISaxHandler& h, ReadOptions o)
        : handler(h), utf8(dynamic_cast<Utf8Events*>(&h)), options(o), collector(*this)
    {
        // The room of a start tag held back with one short value, which the rooms only
        // grow from (see HoldKnownStartTag), and of its text in short pieces (HoldText).
        heldItems.Reserve(1);
        heldValues.Reserve(kFewBytes);
        heldText.Reserve(kHeldPieces * kFewBytes);
    }
    ~Impl()
    {
        // A dictionary that has grown large (documents of many distinct names) is let
        // go rather than kept for the thread's whole life.
        SpareContext* const spare = kept ? FreeSpare() : nullptr;
        if (spare && shared && kept->dict == shared && xmlDictSize(shared) <= kSpareDictLimit) {
            spare->Keep(kept, keptOptions, keptInput, shared, names);
            return;
        }
        SpareContext::Free(kept, keptInput, shared);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Gives the parser the shared dictionary in place of its own. The parse takes the
    // parser's interned names (xml, xmlns) from whatever dictionary it holds when it
    // starts.
    void ShareDictionary(xmlParserCtxtPtr parser, int flags)
    {
        if (shared && static_cast<std::size_t>(xmlDictSize(shared)) > kSharedNames) {
            // A new dictionary may take the old one's address: the names go first.
            names.Reset(nullptr);
            xmlDictFree(shared);
            shared = nullptr;
        }
        if (!shared) {
            shared = xmlDictCreate();
            if (!shared)
                throw std::bad_alloc();
        }
        xmlDictSetLimit(shared, (flags & XML_PARSE_HUGE) ? 0 : XML_MAX_DICTIONARY_LIMIT);
        if (parser->dict == shared)
            return;
        xmlDictReference(shared);
        if (parser->dict)
            xmlDictFree(parser->dict);
        parser->dict = shared;
    }

    ISaxHandler& handler;
    Utf8Events* utf8; // the handler, when it takes the element and text events as bytes
    ReadOptions options;
    std::shared_ptr<const SchemaCache::Compiled> schema;

    // The parser context of this reader's parses: made at the first, emptied after each
    // (Recycle) and used again, so that a reader of many documents does not make and free
    // a context with its callback table, stacks and dictionary for every one. A parse
    // started while one runs has a context of its own. keptOptions: the options the
    // context was made with, which every parse starts from.
    xmlParserCtxtPtr kept = nullptr;
    int keptOptions = 0;
    // The input buffer of the kept context's parses of small inputs in memory, which
    // holds a copy of the input: lent to a parse (inputLent) and taken back after it, so
    // that it is not made, sized for pages of input, and freed for every document. A
    // parse that stops frees it, and one that decodes its input gives it a decoder: then
    // it goes with the parse's input and the next parse makes another. It keeps the room
    // of the largest input it held.
    xmlParserInputBufferPtr keptInput = nullptr;
    bool inputLent = false;
    // The lent buffer was taken off the document's input when the parse stopped (Stop).
    bool inputTakenBack = false;

    // Takes over the context the last reader of this thread left, before this reader's
    // first parse.
    void AdoptSpare()
    {
        SpareContext* const spare = kept || ctxt ? nullptr : KeptSpare();
        if (!spare)
            return;
        spare->Take(kept, keptOptions, keptInput, shared, names);
        InstallCallbacks(kept, utf8);
    }

    // The context for the next parse, reading from buffer (which it takes over).
    xmlParserCtxtPtr Context(xmlParserInputBufferPtr buffer, const char* fileName);
    // The context for the next parse, reading the bytes, which the caller keeps alive
    // during it.
    xmlParserCtxtPtr MemoryContext(std::string_view bytes);
    // Empties the kept context after a parse, however the parse ended: nothing of a
    // document reaches the next. xmlCtxtReset frees the inputs (a file is closed here),
    // the document node with the declarations of its DTD, the default attributes and the
    // last error, and sets the parser's state, flags and stacks back, the namespaces a
    // stopped parse left open included; the options, which it keeps, are set back here
    // (xmlCtxtUseOptions only adds some, such as the one that ignores the declared
    // encoding).
    void Recycle()
    {
        if (std::exchange(inputLent, false)) {
            xmlParserInputPtr document = kept->inputNr > 0 ? kept->inputTab[0] : nullptr;
            if (std::exchange(inputTakenBack, false)) {
                // off the input already
            } else if (document && document->buf == keptInput && !keptInput->encoder && !keptInput->raw) {
                document->buf = nullptr;
            } else {
                keptInput = nullptr;
            }
        }
        xmlCtxtReset(kept);
        kept->options = keptOptions;
    }

    // State of the running parse.
    xmlParserCtxtPtr ctxt = nullptr; // the document's own context
    // The context of the running content callback, null outside one. An entity's
    // expansion runs in a context of its own that libxml2 frees when the expansion
    // ends, so it is never kept past its callback (see Entered).
    xmlParserCtxtPtr current = nullptr;
    Collector collector;
    bool stopped = false; // no further event reaches the handler
    bool failed = false;
    bool aborted = false;
    bool inError = false;     // an error report is running
    bool recoverable = false; // set around schema validity reports
    std::exception_ptr handlerError;
    int handlerLine = 0, handlerColumn = 0;
    std::exception_ptr readError;
    const ReadFunction* read = nullptr;
    std::uint64_t delivered = 0;
    // delivered may grow to here before the bound is computed again; 0 once the parse
    // stopped, so that the text callbacks' test of the bound also tells them that.
    std::uint64_t deliveredBound = 0;

    // The dictionary the parses of this reader share, so that the names of one document
    // are found, converted, by the next (see NameCache): one reader mostly reads documents
    // of one kind. It is made anew when it holds more than kSharedNames names, so that it
    // keeps to a bound whatever names the inputs bring.
    static constexpr std::size_t kSharedNames = 4096;
    xmlDictPtr shared = nullptr;
    NameCache names;
    UnitBuffer text;
    UnitBuffer values;
    // The pieces of text joined so far for a handler that asks for them joined
    // (TextDelivery::AllJoined, AllJoinedWithEnd): the first joinedUnits units of `joined`.
    UnitBuffer joined;
    std::size_t joinedUnits = 0; // for a handler of bytes: the first bytes of joinedBytes
    BufferOf<char> joinedBytes;
    Attributes attributes;
    std::size_t attributeRoom = 0;            // the size of attributes.m_items
    BufferOf<Utf8Attributes::Item> utf8Items; // a start tag's, for a handler of bytes

    // The start tag held back for a handler of bytes that asks for it (HoldStartTags):
    // its name, its attributes with their values copied (the parser's may not outlive
    // the tag), where the parser stood at it, and the text met since, its pieces joined
    // in heldText, each with where the parser stood after it. Only the document's own
    // context holds a start tag, and only with names of the kept dictionary, which live
    // as long as the parse. It goes to the handler whole at its end tag (ElementWithText),
    // or is let go at any other event (LetHeldGo): then its events come as they came.
    struct HeldPiece
    {
        std::size_t end; // in heldText
        int line, column;
    };
    bool held = false;
    const QualifiedName* heldName = nullptr;
    int heldCount = 0; // of heldItems
    int heldLine = 0, heldColumn = 0;
    BufferOf<Utf8Attributes::Item> heldItems;
    BufferOf<char> heldValues;
    BufferOf<char> heldText;
    std::size_t heldBytes = 0; // of heldText
    // An element's text comes in a few pieces (the parser starts one after each
    // reference and at letters beyond ASCII); one of more lets its start tag go.
    static constexpr std::size_t kHeldPieces = 16;
    HeldPiece heldPieces[kHeldPieces];
    std::size_t heldPieceCount = 0; // of heldPieces
    // The parses of this reader so far, the running one included: the number under which
    // a name keeps the handler's answer (QualifiedName::answeredIn).
    std::uint64_t parses = 0;
    // Whether a tag may go into the handler's run without a call (see Utf8Events::TagRun),
    // but for its name and its room. Of a handler of bytes.
    bool Keeping(const Utf8TagRun& run) const
    {
        return run.open && run.liveDepth == 0 && run.tags && joinedUnits == 0 &&
               handler.GetTextDelivery() == TextDelivery::None && !utf8->HoldsStartTags();
    }
    // Whether the handler keeps start tags of `name`; false also where asking raised,
    // which stopped the parse.
    bool Keeps(const QualifiedName& name)
    {
        if (name.answeredIn != parses) [[unlikely]]
            Answer(name);
        return name.kept;
    }
    [[gnu::noinline]] void Answer(const QualifiedName& name)
    {
        bool kept = false;
        Call([&] { kept = utf8->KeepsTag(name.utf8); });
        name.kept = kept;
        name.answeredIn = parses;
    }

    // While an event that was held back goes to the handler, Line and Column answer
    // where the parser stood when it met the event.
    bool replaying = false;
    int replayLine = 0, replayColumn = 0;

    // Whether a start tag of this callback for a handler that asks for it may be held
    // back: the tag declares no namespace, and its names stay (see above).
    bool MayHold(int nbNamespaces) const
    {
        return nbNamespaces == 0 && current == ctxt && names.Cached() && !schema;
    }
    // Holds the start tag of `name` back, with the `count` attributes of heldItems.
    void Hold(const QualifiedName& name, int count)
    {
        heldName = &name;
        heldCount = count;
        heldLine = ctxt->input->line;
        heldColumn = ctxt->input->col;
        heldBytes = 0;
        heldPieceCount = 0;
        held = true;
    }
    // A piece of the held element's text from the context `ctx`: false where it is not
    // the document's, or the piece has no room, and the start tag is to go. The held text
    // keeps room for a short piece (at most kFewBytes) in each place left among the
    // pieces, which the start tag's hold leaves it (see Impl) and a longer piece here.
    bool HoldText(const void* ctx, const xmlChar* ch, std::size_t len)
    {
        if (ctx != ctxt || heldPieceCount == kHeldPieces) [[unlikely]]
            return false;
        const std::size_t after = kFewBytes * (kHeldPieces - 1 - heldPieceCount);
        CopyBytes(heldText.Extend(heldBytes, len + after), reinterpret_cast<const char*>(ch), len);
        AddHeldPiece(len);
        return true;
    }
    // The same for a short piece, which has room (see HoldText) and calls nothing; false
    // for any other, which is left to HoldText.
    [[gnu::always_inline]] bool HoldShortText(const void* ctx, const xmlChar* ch, std::size_t len)
    {
        if (ctx != ctxt || heldPieceCount == kHeldPieces || len > kFewBytes) [[unlikely]]
            return false;
        CopyFew(heldText.Data() + heldBytes, reinterpret_cast<const char*>(ch), len);
        AddHeldPiece(len);
        return true;
    }
    void AddHeldPiece(std::size_t len)
    {
        heldBytes += len;
        heldPieces[heldPieceCount++] = {heldBytes, ctxt->input->line, ctxt->input->col};
    }
    // Lets a held start tag and its text go to the handler as they came, before the
    // event under way; false when the parse stopped.
    bool LetHeldGo()
    {
        if (!held) [[likely]]
            return true;
        ReleaseHeld();
        return !stopped;
    }
    [[gnu::noinline]] void ReleaseHeld();
    // The held element's end tag: true when it went to the handler whole or the parse
    // stopped, false when the handler declined it, its events went, and the end tag is
    // to go on as usual.
    bool EndHeld()
    {
        held = false;
        bool taken = false;
        const Utf8Attributes list(heldItems.Data(), heldCount);
        Call([&] {
            taken = utf8->ElementWithText(heldName->utf8, list, std::string_view(heldText.Data(), heldBytes));
        });
        if (!taken && !stopped) [[unlikely]] {
            ReleaseHeld();
            return stopped;
        }
        return true; // the held text's counts are set anew by the next hold
    }
    // Runs an event that was held back, with the position it had.
    template <class F>
    void Replay(int line, int column, F&& f)
    {
        replaying = true;
        replayLine = line;
        replayColumn = column;
        Call(f);
        replaying = false;
    }

    // Room for `count` items of the attribute list, which holds none until it is given
    // its count.
    Attributes::Item* AttributeRoom(std::size_t count)
    {
        if (attributeRoom < count) {
            attributes.m_items.resize(count);
            attributeRoom = count;
        }
        return attributes.m_items.data();
    }
    void SetAttributeCount(int count) { attributes.m_count = count; }

    // Before a tag goes to a handler of bytes from a callback of the parse (a replay
    // marks its own): where the document's context stands, as CurrentPlace answers it.
    void MarkTagPlace() { utf8->SetTagPlace(PlaceOf(ctxt)); }
    // The line and column of the parser's input, each read apart: the parser has just
    // stored the column, and the line before it, and one load of both would wait for
    // the stores to land (a store is forwarded only to a load that it covers whole).
    [[gnu::always_inline]] static SaxReader::Place PlaceOf(const xmlParserCtxt* parser)
    {
        const xmlParserInput* input = parser ? parser->input : nullptr;
        if (!input) [[unlikely]]
            return {0, 0};
        int line = input->line;
        int column = input->col;
        asm("" : "+r"(line), "+r"(column)); // kept apart
        return {line, column};
    }

    int Line() const
    {
        if (replaying) [[unlikely]]
            return replayLine;
        return ctxt && ctxt->input ? xmlSAX2GetLineNumber(ctxt) : 0;
    }
    int Column() const
    {
        if (replaying) [[unlikely]]
            return replayColumn;
        return ctxt && ctxt->input ? xmlSAX2GetColumnNumber(ctxt) : 0;
    }

    // Out of line, as are the other ways a parse ends: every event asks whether it
    // stopped, and the stopping would otherwise stand in each.
    [[gnu::noinline]] void Stop()
    {
        stopped = true;
        deliveredBound = 0;
        // xmlStopParser frees the input, which a content callback allows but an
        // error report in the middle of libxml2's code does not. Outside a content
        // callback only the document's context is known to be alive (the context
        // that reported an error has halted itself already).
        if (current && !inError) {
            // Its input buffer freed too, the document's lent buffer would be made again
            // by the next parse: a reader that stops at the end of what it wants (a
            // request's body) stops every parse. It is taken off the input first, as
            // xmlStopParser leaves the input without one.
            xmlParserInputPtr document =
                current == kept && inputLent && kept->inputNr > 0 ? kept->inputTab[0] : nullptr;
            if (document && document->buf == keptInput && !keptInput->encoder && !keptInput->raw) {
                document->buf = nullptr;
                inputTakenBack = true;
            }
            xmlStopParser(current);
        } else
            detail::Halt(current);
        if (ctxt != current)
            detail::Halt(ctxt); // entity text has a context of its own; the document's stops too
    }

    // The span of one content callback: makes its context current and forgets it
    // on return. False when the event is not to be delivered.
    class Entered
    {
    public:
        explicit Entered(void* ctx)
        {
            auto* c = static_cast<xmlParserCtxtPtr>(ctx);
            m_impl = static_cast<Impl*>(c->_private);
            m_previous = m_impl->current;
            m_impl->current = c;
            m_impl->names.Begin(c->dict);
            if (m_impl->stopped) [[unlikely]]
                m_impl->Stop();
        }
        ~Entered() { m_impl->current = m_previous; }
        Entered(const Entered&) = delete;
        Entered& operator=(const Entered&) = delete;

        explicit operator bool() const { return !m_impl->stopped; }
        Impl* operator->() const { return m_impl; }
        Impl& operator*() const { return *m_impl; }

    private:
        Impl* m_impl;
        xmlParserCtxtPtr m_previous;
    };

    template <class F>
    void Call(F&& f)
    {
        try {
            f();
        } catch (...) {
            Caught();
        }
    }
    // Keeps the exception under way, the first of a parse, with where it came, and stops.
    [[gnu::noinline]] void Caught()
    {
        if (!handlerError) {
            handlerError = std::current_exception();
            handlerLine = Line();
            handlerColumn = Column();
        }
        Stop();
    }

    void OnError(ErrorInfo info)
    {
        // A held start tag and its text came before what the error reports.
        if (held && !stopped)
            ReleaseHeld();
        if (stopped && (aborted || handlerError || failed))
            return; // the parse is over; what libxml2 says while winding down is noise
        if (info.line == 0 || (info.column == 0 && info.line == Line())) {
            info.line = Line();
            info.column = Column();
        }
        // Schema violations let the parse go on; warnings are only reported; every
        // other error (well-formedness, namespaces, refused entities) ends it.
        bool ends = !info.warning && !recoverable;
        collector.errors.push_back(info);
        inError = true;
        Call([&] { handler.Error(info); });
        TextAsked();
        inError = false;
        if (ends) {
            failed = true;
            stopped = true; // libxml2 stops itself; the next callback makes sure
            deliveredBound = 0;
        }
    }

    // The common case inline: the text delivered stays within the bound last computed.
    bool Delivered(std::size_t bytes)
    {
        delivered += bytes;
        return delivered <= deliveredBound || DeliveredBeyondBound();
    }

    [[gnu::noinline]] bool DeliveredBeyondBound()
    {
        // The bound only grows with the input consumed: it is computed again only
        // when the text delivered reaches the last one.
        const xmlParserInput* in = ctxt->inputNr > 0 ? ctxt->inputTab[0] : ctxt->input;
        std::uint64_t consumed = in ? in->consumed + static_cast<std::uint64_t>(in->cur - in->base) : 0;
        deliveredBound = consumed * kExpansionFactor + kExpansionAllowance;
        if (delivered <= deliveredBound)
            return true;
        ErrorInfo info;
        info.code = kErrorExpansionLimit;
        info.message = u"Entity expansion exceeds the limit for this document";
        OnError(std::move(info));
        Stop();
        return false;
    }

    // A piece of text the handler takes joined with the pieces next to it; out of line,
    // so that the callback that passes over text stays small.
    [[gnu::noinline]] void Join(const xmlChar* ch, std::size_t len);
    [[gnu::noinline]] void JoinSlowly(const xmlChar* ch, std::size_t len);
    // Called in the context of every event that ends a run of text: the joined text,
    // when there is any, goes to the handler first. False when the parse is stopped.
    bool DeliverJoined()
    {
        if (joinedUnits == 0)
            return true;
        return DeliverJoinedText();
    }
    // The delivery, out of line: most events follow no joined text (the layout between
    // elements, which a handler that joins text takes as a rule where it wants no blanks).
    [[gnu::noinline]] bool DeliverJoinedText()
    {
        const std::size_t units = joinedUnits;
        joinedUnits = 0;
        if (utf8)
            Call([&] { utf8->Characters(std::string_view(joinedBytes.Data(), units)); });
        else
            Call([&] { handler.Characters(std::u16string_view(joined.Data(), units)); });
        return !stopped;
    }

    // The parser's text callbacks are taken from the document's context while the
    // handler takes no text (TextDelivery::None) and holds no start tag back: the parser
    // then passes over every piece of text, the layout between elements included,
    // without a call. Only a document without DTD: no entity can be declared, so the
    // text passed over is no more than the input, which the expansion bound allows.
    // The handler may ask for text at any event: after each, the callbacks are given
    // back when it does (TextAsked), as they are where a DTD begins, for good.
    bool textPassedOver = false;
    void PassOverText(bool passOver)
    {
        xmlSAXHandler* sax = ctxt->sax;
        if (passOver) {
            textCallbacks[0] = sax->characters;
            textCallbacks[1] = sax->ignorableWhitespace;
            textCallbacks[2] = sax->cdataBlock;
        }
        sax->characters = passOver ? nullptr : textCallbacks[0];
        sax->ignorableWhitespace = passOver ? nullptr : textCallbacks[1];
        sax->cdataBlock = passOver ? nullptr : textCallbacks[2];
        textPassedOver = passOver;
    }
    // After an event that went to the handler: the text it asks for from here on.
    void TextAsked()
    {
        if (textPassedOver && handler.GetTextDelivery() != TextDelivery::None) [[unlikely]]
            PassOverText(false);
    }
    charactersSAXFunc textCallbacks[3] = {}; // those taken, to be given back

    // The text and values of a handler that holds start tags back are counted towards the
    // expansion bound from the DTD on (the DTD's entities may expand beyond the input),
    // not in a document without one: its text and start tag callbacks are those that count
    // nothing on their quick ways until a DTD begins (see OnCharactersHolding). counted:
    // the callbacks that count, while the others stand.
    struct Callbacks
    {
        charactersSAXFunc characters;
        startElementNsSAX2Func startElement;
    };
    Callbacks counted = {};
    void CountText(const Callbacks& uncounted)
    {
        xmlSAXHandler* sax = ctxt->sax;
        const Callbacks next = uncounted.characters ? uncounted : counted;
        counted = uncounted.characters ? Callbacks{sax->characters, sax->startElementNs} : Callbacks{};
        sax->characters = sax->ignorableWhitespace = next.characters;
        sax->startElementNs = next.startElement;
    }

    ParseResult Run(xmlParserCtxtPtr parser, InputEncoding encoding);
};

namespace {

using Impl = SaxReader::Impl;

// The reader of a callback's context, for the steps outside its span (Entered).
Impl& ReaderOf(void* ctx)
{
    return *static_cast<Impl*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

void OnStartDocument(void* ctx)
{
    if (Impl::Entered impl{ctx})
        impl->Call([&] { impl->handler.StartDocument(); });
    ReaderOf(ctx).TextAsked();
}

// The document node holds the DTD's entity and attribute declarations: it is made where
// the DTD begins, before its first declaration, and a document without a DTD has none.
// Its entities may expand to text beyond the input: text passed over, and the text and
// values the quick ways of a handler that holds start tags back took without counting
// them, are counted from here on (Impl::PassOverText, Impl::CountText).
void OnInternalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId)
{
    Impl& impl = ReaderOf(ctx);
    if (impl.textPassedOver)
        impl.PassOverText(false);
    if (impl.counted.characters)
        impl.CountText({});
    if (!static_cast<xmlParserCtxtPtr>(ctx)->myDoc)
        xmlSAX2StartDocument(ctx);
    xmlSAX2InternalSubset(ctx, name, externalId, systemId);
}

void OnEndDocument(void* ctx)
{
    if (Impl::Entered impl{ctx}; impl && impl->LetHeldGo() && impl->DeliverJoined())
        impl->Call([&] { impl->handler.EndDocument(); });
}

// Decodes n bytes into out, which has room for n units; returns the units written.
// Attribute values and the values of simple elements are ASCII texts of up to some
// thirty bytes as a rule (a few, such as Base64 texts, up to twice that), which are
// widened here, the shortest unit by unit and the others as two to four blocks that
// may overlap; any other text goes to the general decoder out of line, which keeps
// the attribute loop small.
//
// A short text beyond ASCII is as a rule a piece of a value with accented letters
// (the parser hands over the text from such a letter on): its ASCII, four bytes at a
// time where it can, and its two-byte forms are decoded in turn, in place of the
// general decoder's blocks, which such a text leaves after a few bytes each; anything
// else goes to the general decoder from where it stands.
[[gnu::noinline]] std::size_t DecodeAnyValue(const xmlChar* text, std::size_t n, char16_t* out)
{
    constexpr std::size_t kShort = 32;
    if (n > kShort)
        return detail::DecodeUtf8(reinterpret_cast<const char*>(text), n, out);
    const xmlChar* p = text;
    const xmlChar* const end = text + n;
    char16_t* d = out;
    while (p < end) {
        if (end - p >= 4) {
            std::uint32_t four;
            std::memcpy(&four, p, sizeof four);
            if ((four & 0x80808080u) == 0) {
                d[0] = p[0];
                d[1] = p[1];
                d[2] = p[2];
                d[3] = p[3];
                p += 4;
                d += 4;
                continue;
            }
        }
        const unsigned c = *p;
        if (c < 0x80) {
            *d++ = static_cast<char16_t>(c);
            ++p;
        } else if (c >= 0xC2 && c < 0xE0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            *d++ = static_cast<char16_t>(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else {
            const std::size_t done = static_cast<std::size_t>(d - out);
            return done +
                   detail::DecodeUtf8(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p), d);
        }
    }
    return static_cast<std::size_t>(d - out);
}

// The widening of the ASCII values of up to 64 bytes: false (with out written in part)
// for any other text.
inline bool WidenAscii(const xmlChar* text, std::size_t n, char16_t* out)
{
    if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) {
            if (text[i] >= 0x80)
                return false;
            out[i] = text[i];
        }
        return true;
    }
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    if (n < 8) {
        std::uint32_t head, tail;
        std::memcpy(&head, text, 4);
        std::memcpy(&tail, text + n - 4, 4);
        if (((head | tail) & 0x80808080u) == 0) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                             _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(head)), zero));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n - 4),
                             _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(tail)), zero));
            return true;
        }
    } else if (n <= 16) {
        const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text));
        const __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + n - 8));
        if (_mm_movemask_epi8(_mm_or_si128(head, tail)) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(head, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 8), _mm_unpacklo_epi8(tail, zero));
            return true;
        }
    } else if (n <= 32) {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + n - 16));
        if (_mm_movemask_epi8(_mm_or_si128(head, tail)) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(head, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(head, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 16), _mm_unpacklo_epi8(tail, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 8), _mm_unpackhi_epi8(tail, zero));
            return true;
        }
    } else if (n <= 64) {
        // The first two blocks, a third beyond 48 bytes, and one that ends at the end.
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16));
        const __m128i third = n > 48 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 32)) : zero;
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + n - 16));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(first, second), _mm_or_si128(third, tail))) == 0) {
            const auto widen = [&](char16_t* to, __m128i block) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(block, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(block, zero));
            };
            widen(out, first);
            widen(out + 16, second);
            if (n > 48)
                widen(out + 32, third);
            widen(out + n - 16, tail);
            return true;
        }
    }
#endif
    return false;
}

inline std::size_t DecodeValue(const xmlChar* text, std::size_t n, char16_t* out)
{
    return WidenAscii(text, n, out) ? n : DecodeAnyValue(text, n, out);
}

} // namespace

std::u16string_view Attributes::Widened(const Item& item) const
{
    const std::size_t units =
        DecodeValue(reinterpret_cast<const xmlChar*>(item.bytes.data()), item.bytes.size(), item.room);
    item.value = std::u16string_view(item.room, units);
    item.deferred = false;
    return item.value;
}

// Values are short ASCII texts as a rule, which are widened inline where the joined
// text has room for them; any other piece takes the general way, which saves the
// common one the setting up of a call.
void SaxReader::Impl::Join(const xmlChar* ch, std::size_t len)
{
    if (utf8) {
        std::memcpy(joinedBytes.Extend(joinedUnits, len), ch, len);
        joinedUnits += len;
        return;
    }
    if (joined.HasRoom(joinedUnits, len) && WidenAscii(ch, len, joined.Data() + joinedUnits)) {
        joinedUnits += len;
        return;
    }
    JoinSlowly(ch, len);
}

void SaxReader::Impl::JoinSlowly(const xmlChar* ch, std::size_t len)
{
    joinedUnits += DecodeValue(ch, len, joined.Extend(joinedUnits, len));
}

namespace {

// The namespace declarations of a start tag as its first attributes ("xmlns",
// "xmlns:p") into `item` on, their values decoded into `out`, whose end is returned;
// out of line, as few elements declare any.
template <class Item>
[[gnu::noinline]] char16_t* AddNamespaces(Impl& impl, int nbNamespaces, const xmlChar** namespaces,
                                          Item* item, char16_t* out)
{
    for (int i = 0; i < nbNamespaces; ++i, ++item) {
        const xmlChar* ns = namespaces[2 * i + 1];
        const QualifiedName& name = impl.names.Xmlns(namespaces[2 * i]);
        const std::size_t bytes = ns ? std::strlen(reinterpret_cast<const char*>(ns)) : 0;
        const std::size_t units = DecodeValue(ns, bytes, out);
        *item = {name.qName, name.localName, name.uri, std::u16string_view(out, units),
                 std::string_view(reinterpret_cast<const char*>(ns), bytes)};
        out += units;
    }
    return out;
}

// The bytes of the namespace declarations' values.
[[gnu::noinline]] std::size_t NamespaceBytes(int nbNamespaces, const xmlChar** namespaces)
{
    std::size_t bytes = 0;
    for (int i = 0; i < nbNamespaces; ++i)
        if (const xmlChar* ns = namespaces[2 * i + 1])
            bytes += std::strlen(reinterpret_cast<const char*>(ns));
    return bytes;
}

// The bytes of a start tag's values, counted towards the expansion bound.
[[gnu::always_inline]] inline std::size_t ValueBytes(int nbNamespaces, const xmlChar** namespaces,
                                                     int nbAttributes, const xmlChar** attributes)
{
    std::size_t bytes = nbNamespaces > 0 ? NamespaceBytes(nbNamespaces, namespaces) : 0;
    for (int i = 0; i < nbAttributes; ++i)
        bytes += static_cast<std::size_t>(attributes[5 * i + 4] - attributes[5 * i + 3]);
    return bytes;
}

// Whether a start tag goes to the handler: the text before it went through, and its
// values stay within the expansion bound.
[[gnu::always_inline]] inline bool StartDelivered(Impl::Entered& impl, std::size_t bytes)
{
    return impl && impl->DeliverJoined() && impl->Delivered(bytes);
}

void StartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                  int nbNamespaces, const xmlChar** namespaces, int nbAttributes, const xmlChar** attributes)
{
    Impl::Entered impl{ctx};
    const std::size_t bytes = ValueBytes(nbNamespaces, namespaces, nbAttributes, attributes);
    if (!StartDelivered(impl, bytes))
        return;
    // All values go into one buffer, reserved for all of them before the first is
    // decoded so that the views stay valid.
    char16_t* out = impl->values.Reserve(bytes);

    const int count = nbNamespaces + nbAttributes;
    auto* item = impl->AttributeRoom(static_cast<std::size_t>(count));
    if (nbNamespaces > 0) {
        out = AddNamespaces(*impl, nbNamespaces, namespaces, item, out);
        item += nbNamespaces;
    }
    for (int i = 0; i < nbAttributes; ++i, ++item) {
        const xmlChar* const* a = attributes + 5 * i;
        const QualifiedName& name = impl->names.AttributeName(i, a[1], a[0], a[2]);
        const auto length = static_cast<std::size_t>(a[4] - a[3]);
        const std::string_view value(reinterpret_cast<const char*>(a[3]), length);
        if (length >= Attributes::kDeferredValueBytes) [[unlikely]] {
            // Its room stays reserved, in case it is asked for.
            *item = {name.qName, name.localName, name.uri, std::u16string_view(), value, out, true};
            out += length;
            continue;
        }
        const std::size_t units = DecodeValue(a[3], length, out);
        *item = {name.qName, name.localName, name.uri, std::u16string_view(out, units), value};
        out += units;
    }

    const QualifiedName& name = impl->names.StartName(prefix, localname, uri);
    impl->SetAttributeCount(count);
    impl->Call([&] { impl->handler.StartElement(name.uri, name.localName, name.qName, impl->attributes); });
    impl->SetAttributeCount(0);
}

void OnStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                    int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int,
                    const xmlChar** attributes)
{
    StartElement(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, attributes);
    ReaderOf(ctx).TextAsked();
}

// The namespace declarations of a start tag for a handler of bytes, as AddNamespaces.
[[gnu::noinline]] Utf8Attributes::Item*
AddNamespaceBytes(Impl& impl, int nbNamespaces, const xmlChar** namespaces, Utf8Attributes::Item* item)
{
    for (int i = 0; i < nbNamespaces; ++i, ++item) {
        const auto* ns = reinterpret_cast<const char*>(namespaces[2 * i + 1]);
        *item = {&impl.names.Xmlns(namespaces[2 * i]).utf8, ns ? std::string_view(ns) : std::string_view()};
    }
    return item;
}

// A start tag that goes to a handler of bytes: the same names and values, as the
// parser holds them. Bounded: the tag is delivered so far but for its values, which
// are counted towards the expansion bound here, in the walk that lists them (the
// handler is called only within the bound); else they were counted before.
template <bool Bounded>
[[gnu::always_inline]] inline void
StartElementBytes(Impl::Entered& impl, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                  int nbNamespaces, const xmlChar** namespaces, int nbAttributes, const xmlChar** attributes)
{
    const int count = nbNamespaces + nbAttributes;
    Utf8Attributes::Item* item = impl->utf8Items.Reserve(static_cast<std::size_t>(count));
    std::size_t bytes = 0;
    if (nbNamespaces > 0) {
        if constexpr (Bounded)
            bytes = NamespaceBytes(nbNamespaces, namespaces);
        item = AddNamespaceBytes(*impl, nbNamespaces, namespaces, item);
    }
    const auto walk = [&](auto nameOf) {
        for (int i = 0; i < nbAttributes; ++i, ++item) {
            const xmlChar* const* a = attributes + 5 * i;
            const std::size_t n = static_cast<std::size_t>(a[4] - a[3]);
            bytes += n;
            *item = {&nameOf(i, a).utf8, std::string_view(reinterpret_cast<const char*>(a[3]), n)};
        }
    };
    NameCache& names = impl->names;
    const auto any = [&](int i, const xmlChar* const* a) -> const QualifiedName& {
        return names.AttributeName(i, a[1], a[0], a[2]);
    };
    // A tag of a handler that holds none back (the elements of a MoskXML document, with
    // their three attributes) asks once whether the positions of its attributes remember
    // their names, instead of for each.
    if constexpr (Bounded) {
        if (names.RemembersAttributes(nbAttributes)) [[likely]]
            walk([&](int i, const xmlChar* const* a) -> const QualifiedName& {
                return names.RememberedAttributeName(i, a[1], a[0], a[2]);
            });
        else
            walk(any);
    } else {
        walk(any);
    }
    if constexpr (Bounded) {
        if (!impl->Delivered(bytes))
            return;
    }
    const Utf8Name& name = impl->names.StartName(prefix, localname, uri).utf8;
    const Utf8Attributes list(impl->utf8Items.Data(), count);
    impl->MarkTagPlace();
    impl->Call([&] { impl->utf8->StartElement(name, list); });
}

// A start tag that goes by the call to a handler of bytes that keeps tags in a run, out
// of line for the callback below: such a handler keeps them as a rule.
[[gnu::noinline]] void StartElementCalled(Impl::Entered& impl, const xmlChar* localname,
                                          const xmlChar* prefix, const xmlChar* uri, int nbNamespaces,
                                          const xmlChar** namespaces, int nbAttributes,
                                          const xmlChar** attributes)
{
    StartElementBytes<true>(impl, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, attributes);
}

// Adds the start tag to the run, which has room for its attributes: false, having
// changed nothing, where their values do not fit. The values are counted towards the
// expansion bound; a tag beyond it never came (true).
[[gnu::always_inline]] inline bool KeepStartTagIn(Impl& impl, Utf8TagRun& run, const QualifiedName& name,
                                                  int nbAttributes, const xmlChar** attributes)
{
    // The items and values go in beyond the run's counts, which take them only once all
    // are in.
    NameCache& names = impl.names;
    Utf8Attributes::Item* item = run.items.get() + run.itemCount;
    const std::size_t first = run.byteCount;
    std::size_t used = first;
    for (int i = 0; i < nbAttributes; ++i, ++item) {
        const xmlChar* const* a = attributes + 5 * i;
        const std::size_t n = static_cast<std::size_t>(a[4] - a[3]);
        if (Utf8TagRun::kBytes - used < n) [[unlikely]]
            return false;
        char* const copy = run.bytes.get() + used;
        if (n > kFewBytes) [[unlikely]]
            std::memcpy(copy, a[3], n);
        else
            CopyFew(copy, a[3], n);
        used += n;
        *item = {&names.TurnAttributeName(i, a[1], a[0], a[2]).utf8, std::string_view(copy, n)};
    }
    if (!impl.Delivered(used - first))
        return true;
    ++run.depth;
    run.tags[run.tagCount++] = {&name.utf8, Impl::PlaceOf(impl.ctxt),
                                static_cast<std::uint32_t>(run.itemCount), nbAttributes};
    run.itemCount += static_cast<std::size_t>(nbAttributes);
    run.byteCount = used;
    return true;
}

// What handing the run over did: emptied it, stopped the parse (the tag under way never
// came), or left it as it was (the tag comes by the call).
enum class PlayedEnum
{
    Emptied,
    Stopped,
    Left
};
// Hands the handler's run over, where it has no room for the next tag.
[[gnu::noinline]] PlayedEnum PlayTagRun(Impl& impl, const Utf8TagRun& run)
{
    bool played = false;
    impl.Call([&] { played = impl.utf8->PlayTagRun(); });
    if (!played || impl.stopped)
        return PlayedEnum::Stopped;
    return run.tagCount == 0 ? PlayedEnum::Emptied : PlayedEnum::Left;
}

// A start tag that the handler keeps in its run, added to it without a call (see
// Utf8Events::TagRun), its values counted towards the expansion bound: true where it
// was, or where it went beyond the bound or a hook stopped the parse first, so that it
// never came; false, having changed nothing the calls see, for a tag that they take
// (also one with more attributes than the name cache remembers, or of another
// dictionary, or too large for an empty run). A function of its own, which keeps its loop
// in registers.
[[gnu::noinline]] bool KeepStartTag(Impl& impl, const xmlChar* localname, const xmlChar* prefix,
                                    const xmlChar* uri, int nbNamespaces, int nbAttributes,
                                    const xmlChar** attributes)
{
    Utf8TagRun* const run = impl.utf8->TagRun();
    NameCache& names = impl.names;
    if (!run || nbNamespaces != 0 || !names.RemembersAttributes(nbAttributes) || !impl.Keeping(*run))
        return false;
    const QualifiedName& name = names.StartName<true>(prefix, localname, uri);
    if (!impl.Keeps(name))
        return impl.stopped;
    for (;;) {
        if (run->tagCount < Utf8TagRun::kTags &&
            Utf8TagRun::kItems - run->itemCount >= static_cast<std::size_t>(nbAttributes) &&
            KeepStartTagIn(impl, *run, name, nbAttributes, attributes))
            return true;
        if (run->tagCount == 0)
            return false;
        if (const PlayedEnum played = PlayTagRun(impl, *run); played != PlayedEnum::Emptied)
            return played == PlayedEnum::Stopped;
    }
}

// An end tag that the handler keeps in its run, added to it without a call, the run
// handed over first where it is full: true where it was, or where a hook stopped the
// parse first; false, having done nothing, for one that the calls take.
[[gnu::always_inline]] inline bool KeepEndTag(Impl& impl, const QualifiedName& name)
{
    Utf8TagRun* const run = impl.utf8->TagRun();
    if (!run || !impl.Keeping(*run))
        return false;
    if (run->tagCount == Utf8TagRun::kTags) [[unlikely]] {
        if (const PlayedEnum played = PlayTagRun(impl, *run); played != PlayedEnum::Emptied)
            return played == PlayedEnum::Stopped;
    }
    --run->depth;
    run->tags[run->tagCount++] = {&name.utf8, Impl::PlaceOf(impl.ctxt), 0, -1};
    return true;
}

// The start tag for a handler of bytes (Kept: one that keeps tags in a run).
template <bool Kept>
void OnStartElementBytes(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                         int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int,
                         const xmlChar** attributes)
{
    {
        Impl::Entered impl{ctx};
        if (!impl || !impl->DeliverJoined())
            return;
        if constexpr (Kept) {
            if (!KeepStartTag(*impl, localname, prefix, uri, nbNamespaces, nbAttributes, attributes))
                StartElementCalled(impl, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes,
                                   attributes);
        } else {
            StartElementBytes<true>(impl, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes,
                                    attributes);
        }
    }
    ReaderOf(ctx).TextAsked();
}

// The attribute at `i` of a start tag held back, with a copy of its value at `copy`,
// after which the next one's goes.
[[gnu::always_inline]] inline void HoldAttribute(Impl& impl, const xmlChar** attributes, int i, char*& copy)
{
    const xmlChar* const* a = attributes + 5 * i;
    const std::size_t n = static_cast<std::size_t>(a[4] - a[3]);
    CopyBytes(copy, reinterpret_cast<const char*>(a[3]), n);
    const QualifiedName& name = impl.names.HeldAttributeName(i, a[1], a[0], a[2]);
    impl.heldItems.Data()[i] = {&name.utf8, std::string_view(copy, n)};
    copy += n;
}

// Holds a start tag back, out of line for the general way: its attributes with copies
// of their values (`bytes` in all) and its name.
[[gnu::noinline]] void HoldStartTag(Impl& impl, const xmlChar* localname, const xmlChar* prefix,
                                    const xmlChar* uri, int nbAttributes, const xmlChar** attributes,
                                    std::size_t bytes)
{
    impl.heldItems.Reserve(static_cast<std::size_t>(nbAttributes));
    char* copy = impl.heldValues.Reserve(bytes);
    for (int i = 0; i < nbAttributes; ++i)
        HoldAttribute(impl, attributes, i, copy);
    impl.Hold(impl.names.StartName(prefix, localname, uri), nbAttributes);
}

// A start tag without attributes of a known kind where the handler holds none back at
// the moment (the rows of a data set, between their values), in the document's own
// context where none is held and no text waits: it goes to the handler as the general
// way below would hand it over, without that way's steps for attributes, held tags and
// text. False, having done nothing, for any other.
[[gnu::always_inline]] inline bool StartKnownTag(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                                                 const xmlChar* uri, int nbNamespaces, int nbAttributes)
{
    const auto* parser = static_cast<xmlParserCtxtPtr>(ctx);
    auto& quick = *static_cast<Impl*>(parser->_private);
    if (nbNamespaces != 0 || nbAttributes != 0 || parser != quick.ctxt || quick.current || quick.stopped ||
        quick.held || quick.joinedUnits != 0 || quick.utf8->HoldsStartTags() ||
        quick.delivered > quick.deliveredBound)
        return false;
    // The names of the document's own context, as in HoldKnownStartTag.
    const QualifiedName* name = quick.names.FollowingStartName(prefix, localname, uri);
    if (!name)
        return false;
    quick.current = quick.ctxt; // as Impl::Entered
    quick.MarkTagPlace();
    quick.Call([&] { quick.utf8->StartElement(name->utf8, Utf8Attributes()); });
    quick.current = nullptr;
    return true;
}

// Any start tag of such a handler, out of line for the callback below.
[[gnu::noinline]] void StartElementHolding(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                                           const xmlChar* uri, int nbNamespaces, const xmlChar** namespaces,
                                           int nbAttributes, const xmlChar** attributes)
{
    if (StartKnownTag(ctx, localname, prefix, uri, nbNamespaces, nbAttributes))
        return;
    Impl::Entered impl{ctx};
    const std::size_t bytes = ValueBytes(nbNamespaces, namespaces, nbAttributes, attributes);
    if (!impl || !impl->LetHeldGo() || !StartDelivered(impl, bytes))
        return;
    if (!impl->utf8->HoldsStartTags() || !impl->MayHold(nbNamespaces)) {
        StartElementBytes<false>(impl, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes,
                                 attributes);
        return;
    }
    HoldStartTag(*impl, localname, prefix, uri, nbAttributes, attributes, bytes);
}

// Holds back a start tag of a known kind, without a call: a tag of the document's own
// text where none is held and no text waits, within the bound last computed, with at
// most one attribute (the values of rows have one as a rule, their type) whose value is
// short (the rooms hold one such, see Impl), and the names its positions hold (see
// NameCache::FollowingStartName and LastAttributeName). False, having held nothing, for
// any other tag, which the general way takes.
template <bool Counted>
[[gnu::always_inline]] inline bool
HoldKnownStartTag(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                  int nbNamespaces, int nbAttributes, const xmlChar** attributes)
{
    const auto* parser = static_cast<xmlParserCtxtPtr>(ctx);
    auto& quick = *static_cast<Impl*>(parser->_private);
    // The callbacks that count nothing stand only in a parse without schemas (Run).
    if (nbNamespaces != 0 || parser != quick.ctxt || quick.current || quick.stopped || quick.held ||
        quick.joinedUnits != 0 || (Counted && quick.schema) || !quick.utf8->HoldsStartTags() ||
        static_cast<unsigned>(nbAttributes) > 1)
        return false;
    // The document's own context parses with the name cache's dictionary (see Run): its
    // names are found without the cache's Begin, whose answer only the general ways ask.
    NameCache& names = quick.names;
    const QualifiedName* attribute = nullptr;
    std::size_t bytes = 0;
    if (nbAttributes == 1) {
        bytes = static_cast<std::size_t>(attributes[4] - attributes[3]);
        attribute = names.LastAttributeName(0, attributes[1], attributes[0], attributes[2]);
        if (!attribute || bytes > kFewBytes) // the rooms hold one value of kFewBytes (see Impl)
            return false;
    }
    if (Counted && quick.delivered + bytes > quick.deliveredBound)
        return false;
    const QualifiedName* name = names.FollowingStartName(prefix, localname, uri);
    if (!name)
        return false;
    if constexpr (Counted)
        quick.delivered += bytes;
    if (attribute) {
        char* copy = quick.heldValues.Data();
        CopyFew(copy, reinterpret_cast<const char*>(attributes[3]), bytes);
        quick.heldItems.Data()[0] = {&attribute->utf8, std::string_view(copy, bytes)};
    }
    quick.Hold(*name, nbAttributes);
    return true;
}

// The start tag for a handler of bytes that may hold start tags back (its own
// callbacks, so that the others' stay as they were). A tag held back keeps its
// attributes apart, with copies of their values (it declares no namespace: the bytes
// are theirs); the tag before it, still held, goes first. A tag of a known kind is held
// here without entering the callback's context (the same steps as StartElementHolding,
// which takes every other tag).
// Counted: the values count towards the expansion bound, as text does (see
// OnCharactersHolding).
template <bool Counted>
void OnStartElementHolding(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                           int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int,
                           const xmlChar** attributes)
{
    if (HoldKnownStartTag<Counted>(ctx, localname, prefix, uri, nbNamespaces, nbAttributes, attributes))
        [[likely]]
        return;
    StartElementHolding(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, attributes);
}

// The end tag of `name` for a handler of either kind of event, in the context of its
// callback, with the text joined before it where the handler takes both in one event.
template <bool Bytes>
[[gnu::always_inline]] inline void DeliverEndTag(Impl& impl, const QualifiedName& name)
{
    if (impl.joinedUnits > 0 && impl.handler.GetTextDelivery() == TextDelivery::AllJoinedWithEnd) {
        // The text was joined under this delivery: no callback ran since it began.
        const std::size_t units = impl.joinedUnits;
        impl.joinedUnits = 0;
        if constexpr (Bytes) {
            const std::string_view text(impl.joinedBytes.Data(), units);
            impl.Call([&] { impl.utf8->EndElementWithText(text, name.utf8); });
        } else {
            const std::u16string_view text(impl.joined.Data(), units);
            impl.Call([&] { impl.handler.EndElementWithText(text, name.uri, name.localName, name.qName); });
        }
        return;
    }
    if (!impl.DeliverJoined())
        return;
    if constexpr (Bytes) {
        impl.MarkTagPlace();
        impl.Call([&] { impl.utf8->EndElement(name.utf8); });
    } else {
        impl.Call([&] { impl.handler.EndElement(name.uri, name.localName, name.qName); });
    }
}

// The end tag, for a handler of either kind of event (Holding: of bytes, one that may
// hold start tags back; Kept: of bytes, one that keeps tags in a run).
template <bool Bytes, bool Holding, bool Kept = false>
[[gnu::always_inline]] inline void EndElementOf(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                                                const xmlChar* uri)
{
    Impl::Entered impl{ctx};
    if (!impl)
        return;
    if constexpr (Holding) {
        // The first end tag after a held start tag is its element's.
        if (impl->held && impl->EndHeld())
            return;
    }
    const QualifiedName& name = impl->names.EndName(prefix, localname, uri);
    if constexpr (Kept) {
        if (KeepEndTag(*impl, name))
            return;
    }
    DeliverEndTag<Bytes>(*impl, name);
}

// Whether the text is XML white space alone. The layout between elements is a line
// feed and spaces as a rule: after the line feed, eight bytes of spaces are compared
// at a time, and the last eight bytes, which may overlap those compared, in place of
// the bytes left over.
[[gnu::always_inline]] inline bool IsBlank(const xmlChar* text, std::size_t n)
{
    constexpr std::uint64_t kSpaces = 0x2020202020202020ull;
    const std::size_t start = n > 0 && text[0] == '\n' ? 1 : 0;
    std::uint64_t eight;
    if (n - start >= 8 && n - start <= 16) {
        // The indentation of a line, as a rule: its first eight spaces and its last eight,
        // which overlap them, without the loops below.
        std::uint64_t last;
        std::memcpy(&eight, text + start, sizeof eight);
        std::memcpy(&last, text + n - 8, sizeof last);
        if (eight == kSpaces && last == kSpaces)
            return true;
    }
    std::size_t i = start;
    for (; n - i >= 8; i += 8) {
        std::memcpy(&eight, text + i, sizeof eight);
        if (eight != kSpaces)
            break;
    }
    if (i < n && n - i < 8 && n - start >= 8) {
        // Bytes start..i are spaces and fewer than eight follow: the last eight lie
        // after start.
        std::memcpy(&eight, text + n - 8, sizeof eight);
        if (eight == kSpaces)
            return true;
    }
    for (; i < n; ++i)
        if (text[i] != ' ' && text[i] != '\n' && text[i] != '\t' && text[i] != '\r')
            return false;
    return true;
}

// Whether a piece of text is still to be handed to the handler one by one: text it
// takes none of (any text, or white space alone where it wants no blanks) is passed
// over, and text it takes joined is kept for the next event.
[[gnu::always_inline]] inline bool TextLeftToDeliver(Impl& impl, const xmlChar* ch, std::size_t len)
{
    const TextDelivery delivery = impl.handler.GetTextDelivery();
    if (delivery == TextDelivery::None || (delivery == TextDelivery::NoBlanks && IsBlank(ch, len)))
        return false;
    if (delivery >= TextDelivery::AllJoined) {
        impl.Join(ch, len);
        return false;
    }
    return true;
}

// Hands a piece of text the handler wants to it, in the context of the callback.
[[gnu::always_inline]] inline void DeliverText(Impl::Entered& impl, const xmlChar* ch, std::size_t len)
{
    if (impl->utf8) {
        impl->Call([&] { impl->utf8->Characters(std::string_view(reinterpret_cast<const char*>(ch), len)); });
        return;
    }
    char16_t* out = impl->text.Reserve(len);
    const std::size_t units = detail::DecodeUtf8(reinterpret_cast<const char*>(ch), len, out);
    impl->Call([&] { impl->handler.Characters(std::u16string_view(out, units)); });
}

// Text within the bound that the handler takes, counted already.
[[gnu::noinline]] void DeliverCounted(void* ctx, const xmlChar* ch, int len)
{
    Impl::Entered impl{ctx};
    DeliverText(impl, ch, static_cast<std::size_t>(len));
}

// Any other text: beyond the bound last computed, after a stop, or empty.
[[gnu::noinline]] void DeliverChecked(void* ctx, const xmlChar* ch, int len)
{
    Impl::Entered impl{ctx};
    if (!impl || len <= 0)
        return;
    // Text passed over still counts towards the expansion bound: the parser did the work.
    if (!impl->Delivered(static_cast<std::size_t>(len)))
        return;
    if (impl->held && impl->HoldText(ctx, ch, static_cast<std::size_t>(len)))
        return;
    if (!impl->LetHeldGo() || !TextLeftToDeliver(*impl, ch, static_cast<std::size_t>(len)))
        return;
    DeliverText(impl, ch, static_cast<std::size_t>(len));
}

// Text counted already that a held start tag cannot take: the start tag goes first.
[[gnu::noinline]] void LetGoAndDeliver(void* ctx, const xmlChar* ch, int len)
{
    Impl::Entered impl{ctx};
    if (impl && impl->LetHeldGo() && TextLeftToDeliver(*impl, ch, static_cast<std::size_t>(len)))
        DeliverText(impl, ch, static_cast<std::size_t>(len));
}

// Text, for any handler (Holding: of bytes, one that may hold start tags back; the text
// of an element whose start tag is held back is kept with it).
template <bool Holding>
[[gnu::always_inline]] inline void CharactersOf(void* ctx, const xmlChar* ch, int len)
{
    // Text within the bound last computed is only counted, without the bound's check.
    // Text a handler takes none of (any text, or white space alone where it wants no
    // blanks) is then passed over, and no context is entered for it: about half the
    // pieces of an indented document, which take this small function alone, as does
    // text that is joined for the handler.
    // A stopped parse has no bound left (see deliveredBound): its text takes the general way.
    if (auto* quick = static_cast<Impl*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
        len > 0 && quick->delivered + static_cast<std::size_t>(len) <= quick->deliveredBound) {
        quick->delivered += static_cast<std::size_t>(len);
        if constexpr (Holding) {
            if (quick->held) {
                if (!quick->HoldText(ctx, ch, static_cast<std::size_t>(len)))
                    LetGoAndDeliver(ctx, ch, len);
                return;
            }
        }
        if (TextLeftToDeliver(*quick, ch, static_cast<std::size_t>(len)))
            DeliverCounted(ctx, ch, len);
        return;
    }
    DeliverChecked(ctx, ch, len);
}

// The callbacks of text and end tags: those of a handler that may hold start tags back
// apart, so that the others stay as they were.
template <bool Bytes>
void OnEndElementOf(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri)
{
    EndElementOf<Bytes, false>(ctx, localname, prefix, uri);
    ReaderOf(ctx).TextAsked();
}
// The end tag for a handler of bytes that keeps tags in a run.
void OnEndElementKept(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri)
{
    EndElementOf<true, false, true>(ctx, localname, prefix, uri);
    ReaderOf(ctx).TextAsked();
}
// Any end tag of a handler that may hold start tags back, out of line for the callback below.
[[gnu::noinline]] void EndElementHolding(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                                         const xmlChar* uri)
{
    EndElementOf<true, true>(ctx, localname, prefix, uri);
}
// The end tag of a held element that the handler declined, whose events went: as any
// other, of the held start tag's name.
[[gnu::noinline]] void EndDeclinedElement(Impl& impl, const QualifiedName& name)
{
    DeliverEndTag<true>(impl, name);
}
// The end tag of a start tag held back in the document's own context, the first after
// it, is its element's: the element goes to the handler without the setting up of the
// general way (as Impl::Entered, whose names are the start tag's, see MayHold), and the
// end tag, if the handler declines it, of the start tag's name. Every other end tag takes
// the general way.
void OnEndElementHolding(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri)
{
    auto& quick = *static_cast<Impl*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    if (quick.held && ctx == quick.ctxt && !quick.current && !quick.stopped) [[likely]] {
        const QualifiedName& name = *quick.heldName;
        quick.current = quick.ctxt;
        if (!quick.EndHeld()) [[unlikely]]
            EndDeclinedElement(quick, name);
        quick.current = nullptr;
        return;
    }
    EndElementHolding(ctx, localname, prefix, uri);
}
void OnCharacters(void* ctx, const xmlChar* ch, int len)
{
    CharactersOf<false>(ctx, ch, len);
}
// The text of a handler that may hold start tags back as CharactersOf, out of line for
// the callback below.
[[gnu::noinline]] void CharactersHolding(void* ctx, const xmlChar* ch, int len)
{
    CharactersOf<true>(ctx, ch, len);
}
// The pieces of the documents of a handler that holds start tags back, within the bound
// last computed, are taken here without the setting up of the general way (the same
// steps as CharactersOf): the text of a held element, which is kept with it (the values
// of rows), and the layout between elements where no start tag is held and the handler
// wants no blanks, which is passed over; the two take turns, and make nearly all the
// pieces. Any other piece goes the general way. Counted: the pieces count towards the
// expansion bound; a document without DTD, whose text is no more than its input, has
// its pieces taken without (see Impl::CountText).
template <bool Counted>
void OnCharactersHolding(void* ctx, const xmlChar* ch, int len)
{
    auto* quick = static_cast<Impl*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    const auto n = static_cast<std::size_t>(len);
    // As CharactersOf; a stopped parse has no bound left.
    if (len > 0 && (Counted ? quick->delivered + n <= quick->deliveredBound : !quick->stopped)) {
        if (quick->held) {
            if (quick->HoldShortText(ctx, ch, n)) [[likely]] {
                if constexpr (Counted)
                    quick->delivered += n;
                return;
            }
        } else if (quick->handler.GetTextDelivery() == TextDelivery::NoBlanks && IsBlank(ch, n)) {
            if constexpr (Counted)
                quick->delivered += n;
            return;
        }
    }
    CharactersHolding(ctx, ch, len);
}

} // namespace

void SaxReader::Impl::ReleaseHeld()
{
    held = false;
    const Utf8Attributes list(heldItems.Data(), heldCount);
    utf8->SetTagPlace({heldLine, heldColumn});
    Replay(heldLine, heldColumn, [&] { utf8->StartElement(heldName->utf8, list); });
    // Each piece of text as the handler now asks for it, as it would have come.
    std::size_t begin = 0;
    for (std::size_t i = 0; i < heldPieceCount && !stopped; ++i) {
        const HeldPiece& piece = heldPieces[i];
        const auto* ch = reinterpret_cast<const xmlChar*>(heldText.Data() + begin);
        const std::size_t len = piece.end - begin;
        begin = piece.end;
        if (TextLeftToDeliver(*this, ch, len))
            Replay(piece.line, piece.column,
                   [&] { utf8->Characters(std::string_view(reinterpret_cast<const char*>(ch), len)); });
    }
    heldPieceCount = 0;
    heldBytes = 0;
}

namespace {

// Schema violations come through the same error routing as parser errors; they
// are marked so that the parse goes on.
void OnValidityError(void* data, xmlErrorPtr error)
{
    auto* impl = static_cast<Impl*>(data);
    if (!error)
        return;
    impl->recoverable = true;
    impl->OnError(detail::ToErrorInfo(*error));
    impl->recoverable = false;
}

int ReadStream(void* context, char* buffer, int len)
{
    auto* impl = static_cast<Impl*>(context);
    if (impl->readError)
        return -1;
    // libxml2 counts on full reads until the end of the input: short reads of the
    // caller's function are joined here.
    try {
        std::size_t total = 0;
        while (total < static_cast<std::size_t>(len)) {
            std::size_t n = (*impl->read)(buffer + total, static_cast<std::size_t>(len) - total);
            if (n == 0)
                break;
            total += std::min(n, static_cast<std::size_t>(len) - total);
        }
        return static_cast<int>(total);
    } catch (...) {
        impl->readError = std::current_exception();
        return -1;
    }
}

// The callbacks of the reader's parses, installed once in each context it makes.
void InstallCallbacks(xmlParserCtxtPtr parser, Utf8Events* utf8)
{
    auto* sax = static_cast<xmlSAXHandler*>(xmlMalloc(sizeof(xmlSAXHandler)));
    if (!sax)
        throw std::bad_alloc();
    std::memset(sax, 0, sizeof *sax);
    sax->initialized = XML_SAX2_MAGIC;
    // The DTD callbacks are libxml2's own, so that entities and default attributes work.
    sax->internalSubset = OnInternalSubset;
    sax->externalSubset = xmlSAX2ExternalSubset;
    sax->isStandalone = xmlSAX2IsStandalone;
    sax->hasInternalSubset = xmlSAX2HasInternalSubset;
    sax->hasExternalSubset = xmlSAX2HasExternalSubset;
    sax->resolveEntity = xmlSAX2ResolveEntity;
    sax->getEntity = xmlSAX2GetEntity;
    sax->getParameterEntity = xmlSAX2GetParameterEntity;
    sax->entityDecl = xmlSAX2EntityDecl;
    sax->attributeDecl = xmlSAX2AttributeDecl;
    sax->elementDecl = xmlSAX2ElementDecl;
    sax->notationDecl = xmlSAX2NotationDecl;
    sax->unparsedEntityDecl = xmlSAX2UnparsedEntityDecl;
    sax->startDocument = OnStartDocument;
    sax->endDocument = OnEndDocument;
    // A handler of bytes that may hold start tags back has callbacks of its own, and so
    // has one that keeps tags in a run (made with the handler, before its first parse).
    const bool holding = utf8 && utf8->MayHoldStartTags();
    const bool kept = utf8 && !holding && utf8->TagRun();
    sax->startElementNs = holding ? OnStartElementHolding<true>
                          : kept  ? OnStartElementBytes<true>
                          : utf8  ? OnStartElementBytes<false>
                                  : OnStartElement;
    sax->endElementNs = holding ? OnEndElementHolding
                        : kept  ? OnEndElementKept
                        : utf8  ? OnEndElementOf<true>
                                : OnEndElementOf<false>;
    sax->characters = holding ? OnCharactersHolding<true> : OnCharacters;
    sax->ignorableWhitespace = sax->characters;
    sax->cdataBlock = sax->characters;
    sax->serror = detail::StructuredError;
    if (parser->sax)
        xmlFree(parser->sax);
    parser->sax = sax;
}

} // namespace

xmlParserCtxtPtr SaxReader::Impl::Context(xmlParserInputBufferPtr buffer, const char* fileName)
{
    AdoptSpare();
    if (kept && !ctxt) {
        detail::PushInput(kept, buffer, fileName);
        return kept;
    }
    xmlParserCtxtPtr made = detail::NewParserContext(buffer, fileName);
    try {
        InstallCallbacks(made, utf8);
    } catch (...) {
        xmlFreeParserCtxt(made);
        throw;
    }
    if (!ctxt) {
        kept = made;
        keptOptions = made->options;
    }
    return made;
}

namespace {
// The end of a kept buffer's input: all of it is in the buffer.
int ReadNothing(void*, char*, int)
{
    return 0;
}
} // namespace

xmlParserCtxtPtr SaxReader::Impl::MemoryContext(std::string_view bytes)
{
    AdoptSpare();
    if (!kept || ctxt || bytes.size() >= detail::kMemoryCopyLimit)
        return Context(detail::MemoryBuffer(bytes), nullptr);
    if (keptInput) {
        xmlBufShrink(keptInput->buffer, xmlBufUse(keptInput->buffer));
        if (xmlBufUse(keptInput->buffer) != 0) {
            xmlFreeParserInputBuffer(keptInput);
            keptInput = nullptr;
        }
    }
    if (!keptInput) {
        keptInput = xmlAllocParserInputBuffer(XML_CHAR_ENCODING_NONE);
        if (!keptInput)
            throw std::bad_alloc();
    }
    keptInput->context = nullptr;
    keptInput->readcallback = ReadNothing;
    keptInput->closecallback = nullptr;
    keptInput->error = 0;
    keptInput->rawconsumed = 0;
    if (xmlParserInputBufferPush(keptInput, static_cast<int>(bytes.size()),
                                 bytes.empty() ? "" : bytes.data()) < 0) {
        xmlFreeParserInputBuffer(keptInput);
        keptInput = nullptr;
        throw std::bad_alloc();
    }
    xmlParserInputPtr input = xmlNewIOInputStream(kept, keptInput, XML_CHAR_ENCODING_NONE);
    if (!input)
        throw std::bad_alloc();
    if (inputPush(kept, input) < 0) {
        keptInput = nullptr; // freed with the input
        throw std::bad_alloc();
    }
    inputLent = true;
    return kept;
}

ParseResult SaxReader::Impl::Run(xmlParserCtxtPtr parser, InputEncoding encoding)
{
    struct ReleaseContext
    {
        Impl& impl;
        xmlParserCtxtPtr ctxt;
        ~ReleaseContext()
        {
            if (ctxt == impl.kept) {
                impl.Recycle();
                return;
            }
            if (ctxt->myDoc)
                xmlFreeDoc(ctxt->myDoc);
            ctxt->myDoc = nullptr;
            xmlFreeParserCtxt(ctxt);
        }
    } owner{*this, parser};

    parser->userData = parser;
    parser->_private = this;

    int flags = detail::ParseOptions(options.allowExternals) | XML_PARSE_NOCDATA;
    if (encoding != InputEncoding::Auto)
        flags |= XML_PARSE_IGNORE_ENC;
    xmlCtxtUseOptions(parser, flags);
    detail::ForceEncoding(parser, encoding);
    ShareDictionary(parser, flags);

    ctxt = parser;
    current = nullptr;
    ++parses;
    stopped = failed = aborted = false;
    handlerError = nullptr;
    readError = nullptr;
    delivered = 0;
    deliveredBound = 0;
    joinedUnits = 0;
    held = false;
    collector.errors.clear();
    names.Reset(parser->dict);
    struct ResetState
    {
        Impl& impl;
        ~ResetState()
        {
            if (impl.textPassedOver)
                impl.PassOverText(false);
            if (impl.counted.characters)
                impl.CountText({});
            impl.ctxt = nullptr;
            impl.current = nullptr;
            impl.held = false;
        }
    } reset{*this};

    detail::OperationScope scope(options.allowExternals, collector);
    scope.haltOnError = parser;

    if (!schema && parser->sax->characters == OnCharactersHolding<true>)
        CountText({OnCharactersHolding<false>, OnStartElementHolding<false>});
    xmlSchemaValidCtxtPtr validator = nullptr;
    xmlSchemaSAXPlugPtr plug = nullptr;
    if (schema) {
        validator = xmlSchemaNewValidCtxt(schema->schema);
        if (!validator)
            throw std::bad_alloc();
        xmlSchemaSetValidStructuredErrors(validator, OnValidityError, this);
        plug = xmlSchemaSAXPlug(validator, &parser->sax, &parser->userData);
        if (!plug) {
            xmlSchemaFreeValidCtxt(validator);
            throw std::bad_alloc();
        }
    }
    // A handler that holds start tags back keeps the text of the elements it holds.
    if (!plug && handler.GetTextDelivery() == TextDelivery::None && !(utf8 && utf8->MayHoldStartTags()))
        PassOverText(true);
    xmlParseDocument(parser);
    if (plug)
        xmlSchemaSAXUnplug(plug);
    if (validator)
        xmlSchemaFreeValidCtxt(validator);

    if (handlerError)
        throw HandlerException(handlerError, handlerLine, handlerColumn, [&] {
            try {
                std::rethrow_exception(handlerError);
            } catch (const std::exception& e) {
                return std::string(e.what());
            } catch (...) {
                return std::string("unknown exception");
            }
        }());
    if (readError)
        std::rethrow_exception(readError);

    ParseResult result;
    result.errors = std::move(collector.errors);
    if (aborted)
        result.status = ParseStatus::Aborted;
    else if (failed || scope.refusedExternal || !parser->wellFormed)
        result.status = ParseStatus::Failed;
    if (result.status == ParseStatus::Failed && !result.HasErrors())
        result.errors.push_back(ErrorInfo{0, 0, 0, false, u"The document is not well-formed", {}});
    return result;
}

SaxReader::SaxReader(ISaxHandler& handler, ReadOptions options)
    : m_impl(std::make_unique<Impl>(handler, options))
{
    detail::EnsureInitialised();
}

SaxReader::~SaxReader() = default;

void SaxReader::SetSchemas(const SchemaCache& schemas)
{
    m_impl->schema = schemas.Get();
}

void SaxReader::ClearSchemas()
{
    m_impl->schema.reset();
}

ParseResult SaxReader::ParseFile(std::u16string_view path)
{
    detail::EnsureInitialised();
    std::string file = detail::ToUtf8(path);
    xmlParserInputBufferPtr buffer = detail::OpenFileBuffer(file);
    if (!buffer)
        detail::ThrowFileError(errno, file, "Cannot open file");
    return m_impl->Run(m_impl->Context(buffer, file.c_str()), InputEncoding::Auto);
}

ParseResult SaxReader::ParseMemory(std::string_view bytes, InputEncoding encoding)
{
    detail::EnsureInitialised();
    return m_impl->Run(m_impl->MemoryContext(bytes), encoding);
}

ParseResult SaxReader::ParseText(std::u16string_view text)
{
    return ParseMemory(std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2),
                       InputEncoding::Utf16LE);
}

ParseResult SaxReader::ParseStream(const ReadFunction& read, InputEncoding encoding)
{
    detail::EnsureInitialised();
    m_impl->read = &read;
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateIO(ReadStream, nullptr, m_impl.get(), XML_CHAR_ENCODING_NONE);
    return m_impl->Run(m_impl->Context(buffer, nullptr), encoding);
}

std::size_t WidenUtf8(std::string_view bytes, char16_t* out)
{
    return DecodeValue(reinterpret_cast<const xmlChar*>(bytes.data()), bytes.size(), out);
}

WidenedAttributes::WidenedAttributes(const Utf8Attributes& attributes)
{
    const int count = attributes.Count();
    std::size_t bytes = 0;
    for (int i = 0; i < count; ++i)
        bytes += attributes.Value(i).size();
    // A value has at most as many units as bytes: the room is made once and the views
    // into it stay valid.
    m_values.resize(bytes);
    m_list.m_items.resize(static_cast<std::size_t>(count));
    std::size_t used = 0;
    for (int i = 0; i < count; ++i) {
        const Utf8Name& name = attributes.Name(i);
        const std::string_view value = attributes.Value(i);
        char16_t* room = m_values.data() + used;
        const std::size_t units = WidenUtf8(value, room);
        used += units;
        Attributes::Item& item = m_list.m_items[static_cast<std::size_t>(i)];
        item.qName = name.qName16;
        item.localName = name.localName16;
        item.uri = name.uri16;
        item.value = std::u16string_view(room, units);
        item.bytes = value;
    }
    m_list.m_count = count;
}

int SaxReader::Line() const
{
    return m_impl->Line();
}

int SaxReader::Column() const
{
    return m_impl->Column();
}

SaxReader::Place SaxReader::CurrentPlace() const
{
    const Impl& impl = *m_impl;
    if (impl.replaying) [[unlikely]]
        return {impl.replayLine, impl.replayColumn};
    return Impl::PlaceOf(impl.ctxt);
}

void SaxReader::Abort()
{
    if (!m_impl->ctxt)
        return;
    m_impl->aborted = true;
    m_impl->Stop();
}

} // namespace platform::xml
