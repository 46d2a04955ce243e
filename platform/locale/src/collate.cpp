// CompareString and sort keys on per-thread ICU collators.
#include "platform/collate.h"

#include "collate_internal.h"
#include "lcid_internal.h"
#include "locale_internal.h"
#include "sortkey_shape.h"
#include "text_prep.h"

#include "platform/chartype.h"
#include "platform/codepage.h"
#include "platform/syserror.h"

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace detail {
namespace {

std::atomic<int> gCollatorFault{0};

// Bumped when the layout of our keys changes, so that stored keys are rebuilt.
constexpr int kKeyFormat = 1;

UCollator* OpenCollator(const char* icuLocale, bool numeric)
{
    int fault = gCollatorFault.load(std::memory_order_relaxed);
    bool root = std::strcmp(icuLocale, "root") == 0;
    if (fault >= 2 || (fault == 1 && !root))
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(root ? "" : icuLocale, &status);
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_TERTIARY, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    // Canonically equivalent texts ("u" + U+0308 and "ü") compare equal.
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, numeric ? UCOL_ON : UCOL_OFF, &status);
    if (U_FAILURE(status)) {
        ucol_close(collator);
        return nullptr;
    }
    return collator;
}

bool IsAscii(std::u16string_view text)
{
    char16_t any = 0;
    for (char16_t c : text)
        any |= c;
    return any < 0x80;
}

// The order of texts by their ASCII characters under a collator that orders them
// as the root collation does: one collation element per character (none for the
// ignorable controls), all with the same secondary weight. Two such texts compare
// by their primary weights, then by their tertiary weights, as ICU compares their
// elements level by level; the table is only built after checking each of those
// properties on the collator itself, so that its answers are the collator's.
//
// Texts with other characters are ordered here too when what follows their common
// start decides it by ASCII characters alone: equal texts up to a point give both
// texts the same elements up to it, and the first primary difference between two
// ASCII characters after it is the order, whatever follows. That holds while no
// character read takes part in a contraction or a context of the collator (root
// has "L·", "l·" and a few more), for only such a character's elements depend on
// its neighbours; with one of them read, the texts must be ASCII throughout.
struct AsciiOrder
{
    static constexpr int kUndecided = 2;

    std::uint16_t primary[128]; // 0: ignorable
    std::uint8_t tertiary[128];
    bool inContext[128]; // takes part in a contraction or a prefix context

    // The order of two texts: -1, 0 or 1, or kUndecided when the collator must
    // decide.
    int Compare(std::u16string_view a, std::u16string_view b) const
    {
        const std::size_t common = static_cast<std::size_t>(
            std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), b.size())),
                          b.begin())
                .first -
            a.begin());
        std::size_t i = common, j = common;
        bool context = false;
        int tertiaryOrder = 0;
        for (;;) {
            for (; i < a.size() && a[i] < 128 && primary[a[i]] == 0; ++i)
                context |= inContext[a[i]];
            for (; j < b.size() && b[j] < 128 && primary[b[j]] == 0; ++j)
                context |= inContext[b[j]];
            if (i == a.size() && j == b.size()) // equal primaries: the tertiary weights decide
                return IsAscii(a) && IsAscii(b) ? tertiaryOrder : kUndecided;
            if (i == a.size() || j == b.size()) {
                // One text ran out of weights; the other has a primary weight more.
                const char16_t more = i < a.size() ? a[i] : b[j];
                if (more >= 128)
                    return kUndecided;
                return Decided(context || inContext[more], a, b, i < a.size() ? 1 : -1);
            }
            const char16_t x = a[i], y = b[j];
            if ((x | y) >= 128)
                return kUndecided;
            context |= inContext[x] || inContext[y];
            if (primary[x] != primary[y])
                return Decided(context, a, b, primary[x] < primary[y] ? -1 : 1);
            if (tertiaryOrder == 0 && tertiary[x] != tertiary[y])
                tertiaryOrder = tertiary[x] < tertiary[y] ? -1 : 1;
            ++i;
            ++j;
        }
    }

    // Null when the collator orders ASCII in any other way (a tailoring, numeric
    // order, a case level, French secondaries, another strength or handling of
    // punctuation): those texts then go to the collator.
    static std::unique_ptr<AsciiOrder> For(const UCollator* collator)
    {
        int32_t length = 0;
        ucol_getRules(collator, &length);
        UErrorCode status = U_ZERO_ERROR;
        const auto is = [&](UColAttribute attribute, UColAttributeValue value) {
            return ucol_getAttribute(collator, attribute, &status) == value;
        };
        if (length != 0 || !is(UCOL_STRENGTH, UCOL_TERTIARY) || !is(UCOL_NUMERIC_COLLATION, UCOL_OFF) ||
            !is(UCOL_CASE_LEVEL, UCOL_OFF) || !is(UCOL_CASE_FIRST, UCOL_OFF) ||
            !is(UCOL_FRENCH_COLLATION, UCOL_OFF) || !is(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE) ||
            U_FAILURE(status))
            return nullptr;
        auto order = std::make_unique<AsciiOrder>();
        if (!order->FindContexts(collator))
            return nullptr;
        int32_t secondary = -1;
        for (char16_t c = 0; c < 128; ++c) {
            UCollationElements* elements = ucol_openElements(collator, &c, 1, &status);
            if (U_FAILURE(status))
                return nullptr;
            int32_t first = 0, count = 0;
            for (int32_t ce; (ce = ucol_next(elements, &status)) != UCOL_NULLORDER && U_SUCCESS(status);)
                if (ce != 0 && count++ == 0)
                    first = ce;
            ucol_closeElements(elements);
            if (U_FAILURE(status) || count > 1)
                return nullptr;
            order->primary[c] = count == 0 ? 0 : static_cast<std::uint16_t>(ucol_primaryOrder(first));
            order->tertiary[c] = count == 0 ? 0 : static_cast<std::uint8_t>(ucol_tertiaryOrder(first));
            if (count == 0)
                continue;
            if (order->primary[c] == 0 || (secondary >= 0 && ucol_secondaryOrder(first) != secondary))
                return nullptr;
            secondary = ucol_secondaryOrder(first);
        }
        return order;
    }

private:
    int Decided(bool context, std::u16string_view a, std::u16string_view b, int order) const
    {
        return !context || (IsAscii(a) && IsAscii(b)) ? order : kUndecided;
    }

    // Marks the ASCII characters of the collator's contractions and prefix
    // contexts; false when the collator does not tell them.
    bool FindContexts(const UCollator* collator)
    {
        std::fill(std::begin(inContext), std::end(inContext), false);
        UErrorCode status = U_ZERO_ERROR;
        USet* contractions = uset_openEmpty();
        ucol_getContractionsAndExpansions(collator, contractions, nullptr, true, &status);
        const int32_t items = U_SUCCESS(status) ? uset_getItemCount(contractions) : 0;
        for (int32_t item = 0; item < items && U_SUCCESS(status); ++item) {
            UChar32 start = 0, end = 0;
            UChar text[64];
            const int32_t n = uset_getItem(contractions, item, &start, &end, text, 64, &status);
            if (n == 0) { // a range of single code points
                for (UChar32 c = start; c <= end && c < 128; ++c)
                    inContext[c] = true;
                continue;
            }
            for (int32_t k = 0; k < n && k < 64; ++k)
                if (text[k] < 128)
                    inContext[text[k]] = true;
        }
        uset_close(contractions);
        return U_SUCCESS(status);
    }
};

std::atomic<int> gAsciiOrderBuilds{0};

// The ASCII orders of the whole process, one per collation locale and setting, each
// built by the first thread that opens a collator for them: the collators OpenCollator
// opens for one locale and setting order alike, so one table answers for all of them.
// A table never changes once built and lives as long as the process (threads may
// compare while it ends), so threads read it without a lock.
const AsciiOrder* SharedAsciiOrder(const std::string& locale, bool numeric, const UCollator* collator)
{
    struct Tables
    {
        std::mutex mutex;
        std::map<std::pair<std::string, bool>, std::unique_ptr<const AsciiOrder>> orders; // null: none
    };
    static Tables* const tables = new Tables;
    const std::lock_guard<std::mutex> lock(tables->mutex);
    auto [entry, made] = tables->orders.try_emplace({locale, numeric});
    if (made) {
        entry->second = AsciiOrder::For(collator);
        gAsciiOrderBuilds.fetch_add(1, std::memory_order_relaxed);
    }
    return entry->second.get();
}

// Text whose units are all below U+0300 is in FCD form: no character there
// decomposes into anything that starts with a combining mark. Units or'ed
// together may refuse some such texts, never admit another. The units are read
// four at a time in blocks that may overlap: a word of up to 16 units, whose length
// changes from one word to the next, takes at most one round of the loop.
bool IsFcdByItsUnits(std::u16string_view text)
{
    const char16_t* units = text.data();
    const std::size_t n = text.size();
    const auto load = [&](std::size_t at) { // four units
        std::uint64_t word;
        std::memcpy(&word, units + at, sizeof word);
        return word;
    };
    std::uint64_t any = 0;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8)
            any |= load(i) | load(i + 4);
        any |= load(n - 8) | load(n - 4);
    } else if (n >= 4) {
        any = load(0) | load(n - 4);
    } else if (n > 0) {
        any = units[0] | units[n / 2] | units[n - 1];
    }
    any |= any >> 32;
    any |= any >> 16;
    return static_cast<char16_t>(any) < 0x300;
}

// The collators of one thread. Entries are keyed by ICU's locale name, which
// bounds them by the locales that LCIDs can name (unknown LCIDs share the root
// entry); a few recent LCIDs are remembered to skip the name lookup, and the
// last one is checked before anything else.
class ThreadCollators
{
public:
    ThreadCollators() = default;
    ThreadCollators(const ThreadCollators&) = delete;
    ThreadCollators& operator=(const ThreadCollators&) = delete;
    ~ThreadCollators()
    {
        for (Entry& entry : entries_) {
            ucol_close(entry.collator);
            if (entry.fcd)
                ucol_close(entry.fcd);
        }
    }

    // The collator for an LCID as the caller gave it, or nullptr when none can be
    // opened.
    UCollator* Get(LCID lcid, bool numeric)
    {
        if (haveLast_ && lcid == lastLcid_ && numeric == lastNumeric_) [[likely]]
            return lastCollator_;
        return Find(lcid, numeric);
    }
    // The ASCII order of the collator Get returned last, or null.
    const AsciiOrder* LastAsciiOrder() const { return lastAscii_; }
    // The collator Get returned last without the normalization check, for text in
    // FCD form: it gives such text the same weights, without the cost of checking.
    // The collator itself when no copy can be made.
    UCollator* LastWithoutNormalization()
    {
        Entry& entry = entries_[returned_];
        if (!entry.fcd) [[unlikely]]
            entry.fcd = CloneWithoutNormalization(entry.collator);
        return entry.fcd ? entry.fcd : entry.collator;
    }

private:
    struct Entry
    {
        std::string locale;
        bool numeric;
        UCollator* collator;
        const AsciiOrder* ascii; // shared by the threads (SharedAsciiOrder)
        UCollator* fcd = nullptr; // made on first use
    };

    static UCollator* CloneWithoutNormalization(const UCollator* collator)
    {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* clone = ucol_clone(collator, &status);
        ucol_setAttribute(clone, UCOL_NORMALIZATION_MODE, UCOL_OFF, &status);
        if (U_FAILURE(status)) {
            ucol_close(clone);
            return nullptr;
        }
        return clone;
    }
    struct Recent
    {
        bool used = false;
        LCID lcid = 0;
        bool numeric = false;
        std::size_t entry = 0;
    };

    // Out of line, so that the check of the last collator stays small enough to be
    // inlined into every compare.
    [[gnu::noinline]] UCollator* Find(LCID asked, bool numeric)
    {
        LCID lcid = ResolveLCID(asked);
        for (const Recent& recent : recent_)
            if (recent.used && recent.lcid == lcid && recent.numeric == numeric)
                return Use(asked, lcid, numeric, recent.entry);
        std::string locale = IcuCollationLocale(lcid);
        std::size_t index = EntryOf(locale, numeric);
        if (index == entries_.size()) {
            UCollator* collator = OpenCollator(locale.c_str(), numeric);
            if (!collator)
                return Root(locale, numeric); // not remembered: the next call tries again
            entries_.push_back({locale, numeric, collator, SharedAsciiOrder(locale, numeric, collator)});
        }
        recent_[next_] = {true, lcid, numeric, index};
        next_ = (next_ + 1) % recent_.size();
        return Use(asked, lcid, numeric, index);
    }

    // Remembers the entry as the last one used. An LCID that names the user's
    // locale is not kept: SetUserDefaultLCID may change what it means.
    UCollator* Use(LCID asked, LCID resolved, bool numeric, std::size_t entry)
    {
        haveLast_ = asked == resolved;
        lastLcid_ = asked;
        lastNumeric_ = numeric;
        returned_ = entry;
        lastCollator_ = entries_[entry].collator;
        lastAscii_ = entries_[entry].ascii;
        return lastCollator_;
    }

    // The root collation in place of a locale's that failed to open; nullptr when
    // that fails too.
    UCollator* Root(const std::string& failed, bool numeric)
    {
        if (failed == "root")
            return nullptr;
        std::size_t index = EntryOf("root", numeric);
        if (index == entries_.size()) {
            UCollator* collator = OpenCollator("root", numeric);
            if (!collator)
                return nullptr;
            entries_.push_back({"root", numeric, collator, SharedAsciiOrder("root", numeric, collator)});
        }
        haveLast_ = false; // the next call looks the locale up again
        returned_ = index;
        lastAscii_ = entries_[index].ascii;
        return entries_[index].collator;
    }

    std::size_t EntryOf(const std::string& locale, bool numeric) const
    {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].numeric == numeric && entries_[i].locale == locale)
                return i;
        return entries_.size();
    }

    std::vector<Entry> entries_; // only grows, so indexes stay valid
    std::array<Recent, 4> recent_{};
    std::size_t next_ = 0;
    bool haveLast_ = false;
    LCID lastLcid_ = 0;
    bool lastNumeric_ = false;
    std::size_t returned_ = 0; // the entry of the collator returned last
    UCollator* lastCollator_ = nullptr;
    const AsciiOrder* lastAscii_ = nullptr;
};

constexpr std::size_t kIcuKeyRoom = 512;

// Everything a thread keeps, in one object: each access to a thread_local of a
// shared library costs a call, so a compare makes only one.
struct ThreadState
{
    ThreadCollators collators;
    std::u16string textA, textB;
    std::vector<std::uint8_t> icuKey = std::vector<std::uint8_t>(kIcuKeyRoom);

    UCollator* CollatorFor(LCID lcid, std::uint32_t flags)
    {
        return collators.Get(lcid, (flags & SORT_DIGITSASNUMBERS) != 0);
    }

    // Scratch space grows with the longest text seen; a thread that once keyed a
    // huge text does not keep its memory.
    void Trim()
    {
        constexpr std::size_t kKeep = 64 * 1024;
        if (textA.capacity() > kKeep)
            std::u16string().swap(textA);
        if (textB.capacity() > kKeep)
            std::u16string().swap(textB);
        if (icuKey.capacity() > kKeep)
            std::vector<std::uint8_t>(kIcuKeyRoom).swap(icuKey);
    }
};

// The thread's state lives behind a plain pointer: a thread_local that needs no
// constructor is reached without an initialisation guard, which keeps a compare
// of short words close to ICU's own speed. The owner deletes the state when the
// thread ends; calls made after that (from other thread_local destructors) get a
// fresh state of their own.
// The initial-exec model reaches them with one load from the thread pointer instead
// of a call into the dynamic linker per compare; the library is linked into the
// programs that use it, never loaded later with dlopen.
[[gnu::tls_model("initial-exec")]] thread_local ThreadState* tState = nullptr;
[[gnu::tls_model("initial-exec")]] thread_local bool tStateGone = false;

struct ThreadStateOwner
{
    std::unique_ptr<ThreadState> state = std::make_unique<ThreadState>();
    ~ThreadStateOwner()
    {
        tState = nullptr;
        tStateGone = true;
    }
};

// Holds a state for one call: the thread's own, or a temporary one.
class StateFor
{
public:
    StateFor() : state_(tState)
    {
        if (state_) [[likely]]
            return;
        Start();
    }
    ThreadState* operator->() const { return state_; }

private:
    [[gnu::noinline]] void Start()
    {
        if (tStateGone) {
            temporary_ = std::make_unique<ThreadState>();
            state_ = temporary_.get();
            return;
        }
        thread_local ThreadStateOwner owner;
        state_ = tState = owner.state.get();
    }

    ThreadState* state_;
    std::unique_ptr<ThreadState> temporary_;
};

// ICU wants a non-null pointer even for empty text.
const UChar* Units(std::u16string_view text)
{
    return text.empty() ? u"" : text.data();
}

int32_t Length(std::u16string_view text)
{
    return static_cast<int32_t>(text.size());
}

bool SameUnits(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

int ToCompareResult(int order)
{
    return order < 0 ? CSTR_LESS_THAN : order > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}

// The general compare: a first call on the thread, flags that transform the texts,
// no collator.
[[gnu::noinline]] int CompareViewsPrepared(LCID lcid, std::uint32_t flags, std::u16string_view a,
                                           std::u16string_view b)
{
    StateFor state;
    std::u16string_view pa = a, pb = b;
    const bool prepared = TransformFlags(flags) != 0;
    if (prepared) {
        pa = PrepareText(a, flags, state->textA);
        pb = PrepareText(b, flags, state->textB);
        if (SameUnits(pa, pb))
            return CSTR_EQUAL;
    }
    int order;
    if (UCollator* collator = state->CollatorFor(lcid, flags)) {
        const AsciiOrder* ascii = state->collators.LastAsciiOrder();
        order = ascii ? ascii->Compare(pa, pb) : AsciiOrder::kUndecided;
        if (order == AsciiOrder::kUndecided)
            order = ucol_strcoll(collator, Units(pa), Length(pa), Units(pb), Length(pb));
    } else {
        order = Utf16Compare(pa.data(), pa.size(), pb.data(), pb.size());
    }
    if (prepared) // only the prepared texts use the scratch space
        state->Trim();
    return ToCompareResult(order);
}

// Plain compares on a thread that has compared before take the shortest way.
int CompareViews(LCID lcid, std::uint32_t flags, std::u16string_view a, std::u16string_view b)
{
    if (SameUnits(a, b))
        return CSTR_EQUAL;
    ThreadState* state = tState;
    if (!state || TransformFlags(flags) != 0) [[unlikely]]
        return CompareViewsPrepared(lcid, flags, a, b);
    UCollator* collator = state->CollatorFor(lcid, flags);
    if (!collator) [[unlikely]]
        return ToCompareResult(Utf16Compare(a.data(), a.size(), b.data(), b.size()));
    const AsciiOrder* ascii = state->collators.LastAsciiOrder();
    int order = ascii ? ascii->Compare(a, b) : AsciiOrder::kUndecided;
    if (order == AsciiOrder::kUndecided)
        order = ucol_strcoll(collator, Units(a), Length(a), Units(b), Length(b));
    return ToCompareResult(order);
}

// Builds the key of a text into out (room bytes) and returns its full size. With
// outIsScratch, out may be written even when it turns out too small, and ICU
// writes into it directly: a key of the common shape is then finished in place.
std::size_t BuildSortKey(LCID lcid, std::uint32_t flags, std::u16string_view text, std::uint8_t* out,
                         std::size_t room, bool outIsScratch = false)
{
    StateFor state;
    std::vector<std::uint8_t>& icuKey = state->icuKey;
    const bool transformed = TransformFlags(flags) != 0;
    std::u16string_view prepared = transformed ? PrepareText(text, flags, state->textA) : text;
    std::size_t size = 0;
    if (UCollator* collator = state->CollatorFor(lcid, flags)) {
        if (IsFcdByItsUnits(prepared))
            collator = state->collators.LastWithoutNormalization();
        auto fill = [&] {
            return ucol_getSortKey(collator, Units(prepared), Length(prepared), icuKey.data(),
                                   static_cast<int32_t>(icuKey.size()));
        };
        int32_t icuSize = 0;
        if (outIsScratch && out && room > 2) {
            const auto capacity = static_cast<int32_t>(room - 2);
            const int32_t direct =
                ucol_getSortKey(collator, Units(prepared), Length(prepared), out, capacity);
            if (direct > 0 && direct <= capacity) {
                if (ReshapeCommonIcuSortKeyInPlace(out, static_cast<std::size_t>(direct), room)) {
                    size = static_cast<std::size_t>(direct) + 2;
                } else { // reshaped from a copy
                    if (static_cast<std::size_t>(direct) > icuKey.size())
                        icuKey.resize(static_cast<std::size_t>(direct));
                    std::memcpy(icuKey.data(), out, static_cast<std::size_t>(direct));
                    icuSize = direct;
                }
            }
        }
        if (size == 0 && icuSize == 0) {
            icuSize = fill();
            if (icuSize > static_cast<int32_t>(icuKey.size())) {
                icuKey.resize(static_cast<std::size_t>(icuSize));
                icuSize = fill();
            }
        }
        if (size == 0 && icuSize > 0)
            size = ReshapeIcuSortKey(icuKey.data(), static_cast<std::size_t>(icuSize), out, room);
    }
    if (size == 0)
        size = CodeUnitSortKey(prepared.data(), prepared.size(), out, room);
    if (transformed || icuKey.size() > kIcuKeyRoom) // only then has the scratch space grown
        state->Trim();
    return size;
}

std::u16string_view View(const char16_t* s, int n)
{
    return std::u16string_view(s, n == -1 ? Utf16Length(s) : static_cast<std::size_t>(n));
}

std::u16string DecodeForLocale(LCID lcid, const char* s, int n)
{
    std::size_t length = n == -1 ? std::strlen(s) : static_cast<std::size_t>(n);
    return Decode(AnsiCodePage(lcid), std::string_view(s, length));
}

} // namespace

void SetCollatorFaultForTesting(int level)
{
    gCollatorFault.store(level, std::memory_order_relaxed);
}

int AsciiOrderBuildsForTesting()
{
    return gAsciiOrderBuilds.load(std::memory_order_relaxed);
}

} // namespace detail

int CompareStringW(LCID lcid, std::uint32_t flags, const char16_t* a, int n, const char16_t* b, int m)
{
    if ((!a && n != 0) || (!b && m != 0) || n < -1 || m < -1) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    return detail::CompareViews(lcid, flags, detail::View(a, n), detail::View(b, m));
}

int CompareStringA(LCID lcid, std::uint32_t flags, const char* a, int n, const char* b, int m)
{
    if ((!a && n != 0) || (!b && m != 0) || n < -1 || m < -1) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    std::u16string wa = a ? detail::DecodeForLocale(lcid, a, n) : std::u16string();
    std::u16string wb = b ? detail::DecodeForLocale(lcid, b, m) : std::u16string();
    return detail::CompareViews(lcid, flags, wa, wb);
}

int CompareText(LCID lcid, std::uint32_t flags, std::u16string_view a, std::u16string_view b)
{
    return detail::CompareViews(lcid, flags, a, b) - CSTR_EQUAL;
}

int LCMapSortKeyW(LCID lcid, std::uint32_t flags, const char16_t* src, int srcLen, char* key, int keyBytes)
{
    if (!src || srcLen == 0 || srcLen < -1 || !detail::CheckOutBuffer(key, keyBytes)) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    std::size_t size =
        detail::BuildSortKey(lcid, flags, detail::View(src, srcLen), reinterpret_cast<std::uint8_t*>(key),
                             static_cast<std::size_t>(keyBytes));
    if (keyBytes != 0 && size > static_cast<std::size_t>(keyBytes)) {
        SetLastError(err::InsufficientBuffer);
        return 0;
    }
    return static_cast<int>(size);
}

int LCMapSortKeyA(LCID lcid, std::uint32_t flags, const char* src, int srcLen, char* key, int keyBytes)
{
    if (!src || srcLen == 0 || srcLen < -1) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    std::u16string wide = detail::DecodeForLocale(lcid, src, srcLen);
    return LCMapSortKeyW(lcid, flags, wide.c_str(), srcLen == -1 ? -1 : static_cast<int>(wide.size()), key,
                         keyBytes);
}

std::size_t WriteSortKey(LCID lcid, std::uint32_t flags, std::u16string_view text, char* key,
                         std::size_t keyBytes)
{
    return detail::BuildSortKey(lcid, flags, text, reinterpret_cast<std::uint8_t*>(key), key ? keyBytes : 0,
                                true);
}

std::string GetSortKey(LCID lcid, std::uint32_t flags, std::u16string_view text)
{
    if (text.empty())
        return {};
    std::string key(64, '\0');
    std::size_t size =
        detail::BuildSortKey(lcid, flags, text, reinterpret_cast<std::uint8_t*>(key.data()), key.size());
    if (size > key.size()) {
        key.assign(size, '\0');
        detail::BuildSortKey(lcid, flags, text, reinterpret_cast<std::uint8_t*>(key.data()), key.size());
    }
    key.resize(size - 1); // without the terminating 00
    return key;
}

namespace {

// LCMapStringW and LCMapStringA: sort keys go to their own call, case mapping
// copies the text and maps it in place (dst may equal src).
template <class Char, class SortKey, class Map>
int MapString(std::uint32_t flags, const Char* src, int srcLen, Char* dst, int dstLen, SortKey sortKey,
              Map mapCase)
{
    constexpr std::uint32_t kCase = LCMAP_UPPERCASE | LCMAP_LOWERCASE;
    if (flags & LCMAP_SORTKEY) {
        if (flags & kCase) {
            SetLastError(err::InvalidFlags);
            return 0;
        }
        return sortKey(flags & ~LCMAP_SORTKEY);
    }
    std::uint32_t mapping = flags & ~LCMAP_LINGUISTIC_CASING;
    if (mapping != LCMAP_UPPERCASE && mapping != LCMAP_LOWERCASE) {
        SetLastError(err::InvalidFlags);
        return 0;
    }
    if (!src || srcLen == 0 || srcLen < -1 || !detail::CheckOutBuffer(dst, dstLen)) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    int length = srcLen == -1 ? static_cast<int>(std::char_traits<Char>::length(src)) + 1 : srcLen;
    if (dstLen == 0)
        return length;
    if (dstLen < length) {
        SetLastError(err::InsufficientBuffer);
        return 0;
    }
    std::memmove(dst, src, static_cast<std::size_t>(length) * sizeof(Char));
    mapCase(mapping == LCMAP_UPPERCASE, dst, static_cast<std::uint32_t>(length));
    return length;
}

} // namespace

int LCMapStringW(LCID lcid, std::uint32_t flags, const char16_t* src, int srcLen, char16_t* dst, int dstLen)
{
    return MapString(
        flags, src, srcLen, dst, dstLen,
        [&](std::uint32_t keyFlags) {
            return LCMapSortKeyW(lcid, keyFlags, src, srcLen, reinterpret_cast<char*>(dst), dstLen);
        },
        [](bool upper, char16_t* s, std::uint32_t n) {
            upper ? CharUpperBuffW(s, n) : CharLowerBuffW(s, n);
        });
}

int LCMapStringA(LCID lcid, std::uint32_t flags, const char* src, int srcLen, char* dst, int dstLen)
{
    return MapString(
        flags, src, srcLen, dst, dstLen,
        [&](std::uint32_t keyFlags) { return LCMapSortKeyA(lcid, keyFlags, src, srcLen, dst, dstLen); },
        [](bool upper, char* s, std::uint32_t n) { upper ? CharUpperBuffA(s, n) : CharLowerBuffA(s, n); });
}

std::string GetSortKeyVersion(LCID lcid)
{
    char text[48];
    detail::StateFor state;
    if (UCollator* collator = state->CollatorFor(lcid, 0)) {
        UVersionInfo version;
        ucol_getVersion(collator, version);
        std::snprintf(text, sizeof text, "%d:%u.%u.%u.%u", detail::kKeyFormat, version[0], version[1],
                      version[2], version[3]);
    } else {
        std::snprintf(text, sizeof text, "%d:units", detail::kKeyFormat);
    }
    return text;
}

} // namespace platform
