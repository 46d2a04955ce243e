// The SQLite provider, through SQLite's UTF-16 calls.
//
// A connection opens in WAL mode with a busy time-out of 0: a writer that meets
// another's lock fails at once with the "currently locked" text, and the caller's
// bounded wait decides whether to try again. A transaction begins immediately: it
// takes the write lock at its start, waiting up to kBeginWait for another
// connection's transaction to end. Begun deferred, two transactions that each read
// and then write would meet in WAL mode with no way out for the second: its snapshot
// predates the first one's commit, so every later try of its write fails busy as
// well, until the command time-out gives up the work of a save. Nothing is done yet
// while a transaction waits to begin, so that wait is safe. The command time-out
// interrupts a statement from SQLite's progress callback.
//
// The connections of this process that write one database file queue at its writer
// gate before they ask SQLite for the write lock, and leave it when their transaction
// ends: SQLite's busy handler waits by sleeping in steps of up to 100 ms, so that two
// writers of one process met with a sleep of several milliseconds each time; at the
// gate the next writer is woken the moment the one before ends. Other processes still
// meet the file's lock and SQLite's wait.
#include "newfile.h"
#include "provider.h"
#include "rowstore.h"

#include "platform/safearray.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <utility>
#include <vector>

// One copy of a function for every caller: gcc would otherwise make clones of it for
// the constant arguments of some callers; clang makes none and knows no such attribute.
#if defined(__clang__)
#define ONE_COPY [[gnu::noinline]]
#else
#define ONE_COPY [[gnu::noinline, gnu::noclone]]
#endif

namespace platform::dataaccess {

namespace {

using Clock = std::chrono::steady_clock;

class Database
{
public:
    explicit Database(sqlite3* db) : m_db(db)
    {
        sqlite3_progress_handler(m_db, 1000, &Database::Progress, this);
    }
    ~Database() { sqlite3_close_v2(m_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* Get() const { return m_db; }

    // Whether the database keeps its text as UTF-8. The answer is kept once the
    // database has a schema: its encoding is fixed from then on (an attached
    // database must share it). Asked while no schema exists it is asked again next
    // time, since the first table may yet be created in another encoding.
    bool Utf8()
    {
        if (m_utf8)
            return *m_utf8;
        bool utf8 = false;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db,
                               "SELECT (SELECT encoding FROM pragma_encoding) = 'UTF-8', "
                               "EXISTS (SELECT 1 FROM sqlite_schema)",
                               -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            utf8 = sqlite3_column_int(stmt, 0) != 0;
            if (sqlite3_column_int(stmt, 1) != 0)
                m_utf8 = utf8;
        }
        sqlite3_finalize(stmt);
        return utf8;
    }

    // Statements check a deadline from the progress callback. It is set on the
    // statement's first callback (after its first thousand steps), so that the many
    // short steps of reading rows never ask the clock.
    void Arm(LONG seconds)
    {
        m_seconds = seconds;
        m_deadline.reset();
    }
    bool TimedOut() const { return m_deadline && Clock::now() >= *m_deadline; }

private:
    static int Progress(void* self)
    {
        auto* db = static_cast<Database*>(self);
        if (!db->m_deadline) {
            db->m_deadline = db->m_seconds > 0 ? Clock::now() + std::chrono::seconds(db->m_seconds)
                                               : Clock::time_point::max();
            return 0;
        }
        return db->TimedOut() ? 1 : 0;
    }

    sqlite3* m_db;
    LONG m_seconds = 0;
    std::optional<Clock::time_point> m_deadline;
    std::optional<bool> m_utf8;
};

using DatabasePtr = std::shared_ptr<Database>;

// How long a transaction waits to begin while another connection's holds the write
// lock: the command time-out a command has by default.
constexpr int kBeginWaitMilliseconds = 30'000;

// The writer gate of one database file (see the top of the file). A connection holds
// it from the moment it may begin its transaction until SQLite's write lock is free
// again, so that it guards no more than the lock itself does.
class WriterGate
{
public:
    using Clock = std::chrono::steady_clock;

    // The gate of the file at `path`, shared by the connections of the process that
    // opened that file under any name; null where the file cannot be told.
    static std::shared_ptr<WriterGate> Of(const std::string& path)
    {
        struct stat info = {};
        if (::stat(path.c_str(), &info) != 0)
            return nullptr;
        static std::mutex gatesLock;
        static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<WriterGate>> gates;
        const std::lock_guard<std::mutex> lock(gatesLock);
        // The gates of closed files go as others are opened.
        for (auto it = gates.begin(); it != gates.end();)
            it = it->second.expired() ? gates.erase(it) : std::next(it);
        std::weak_ptr<WriterGate>& slot = gates[{info.st_dev, info.st_ino}];
        std::shared_ptr<WriterGate> gate = slot.lock();
        if (!gate) {
            gate = std::make_shared<WriterGate>();
            slot = gate;
        }
        return gate;
    }

    bool IsTaken()
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_taken;
    }

    // Takes the gate when it is free, without waiting; `leaves` receives the count of
    // times it was left so far, for AwaitLeave.
    bool TryEnter(std::uint64_t& leaves)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        leaves = m_leaves;
        if (m_taken)
            return false;
        m_taken = true;
        return true;
    }

    // Whether a writer of this process holds the gate, or has left it since it was
    // left `leaves` times: either way the lock a writer met was most likely that
    // writer's, not another process's.
    bool TakenOrLeftSince(std::uint64_t leaves)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_taken || m_leaves != leaves;
    }

    // False when the gate stayed taken until the deadline.
    bool Enter(Clock::time_point deadline)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_free.wait_until(lock, deadline, [this] { return !m_taken; }))
            return false;
        m_taken = true;
        return true;
    }

    void Leave()
    {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_taken = false;
            ++m_leaves;
        }
        m_free.notify_one();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_free;
    bool m_taken = false;
    std::uint64_t m_leaves = 0;
};

using WriterGatePtr = std::shared_ptr<WriterGate>;

std::u16string Message(sqlite3* db)
{
    const void* text = db ? sqlite3_errmsg16(db) : nullptr;
    return text ? std::u16string(static_cast<const char16_t*>(text)) : std::u16string(u"out of memory");
}

// Records the failure `rc` that `db` reports; `inPrepare` tells a statement SQLite
// could not compile from one that failed while running. Kept out of line and apart
// from the hot code: it is called from the paths that bind and run every statement,
// and inlined there it would spread their few hot instructions over many cache lines.
[[gnu::cold, gnu::noinline]] HRESULT RecordFailure(const ErrorListPtr& errors, Database* db, int rc,
                                                   bool inPrepare)
{
    ErrorRecord record;
    record.native = db ? sqlite3_extended_errcode(db->Get()) : rc;
    record.source = u"SQLite";
    const std::u16string message = db ? Message(db->Get()) : Utf16(sqlite3_errstr(rc));
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        record.number = E_FAIL;
        record.description = std::u16string(kLockedText) + message;
        record.sqlState = u"40001";
        break;
    case SQLITE_CONSTRAINT:
        record.number = DB_E_INTEGRITYVIOLATION;
        record.description = message;
        record.sqlState = u"23000";
        break;
    case SQLITE_AUTH:
    case SQLITE_PERM:
        record.number = DB_SEC_E_AUTH_FAILED;
        record.description = message;
        record.sqlState = u"28000";
        break;
    case SQLITE_INTERRUPT:
        record.number = E_FAIL;
        record.description = db && db->TimedOut() ? u"Query timeout expired" : message;
        record.sqlState = u"HYT00";
        break;
    default:
        record.number = inPrepare ? DB_E_ERRORSINCOMMAND : E_FAIL;
        record.description = message;
        record.sqlState = inPrepare ? u"42000" : u"HY000";
        break;
    }
    return errors->Add(std::move(record));
}

// Writes the low byte of each of the `length` units of `text` into `narrow` and
// answers whether every unit was a 7-bit character: eight units at a time, then four,
// two and one. Written out rather than left to the compiler, whose vectorised loops
// with their prologues and epilogues are many times the size, in code that runs
// between the binds of every statement.
bool NarrowSevenBit(const char16_t* __restrict text, std::size_t length, char* __restrict narrow)
{
    __m128i seen = _mm_setzero_si128();
    // Units above 0xFF saturate into wrong bytes, but such a text is refused below.
    const auto narrowed = [&](__m128i units) {
        seen = _mm_or_si128(seen, units);
        return _mm_packus_epi16(units, units);
    };
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(narrow + i),
                         narrowed(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i))));
    const std::size_t rest = length - i;
    if (rest & 4) {
        const int bytes =
            _mm_cvtsi128_si32(narrowed(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + i))));
        std::memcpy(narrow + i, &bytes, 4);
        i += 4;
    }
    if (rest & 2) {
        int pair = 0;
        std::memcpy(&pair, text + i, 4);
        const int bytes = _mm_cvtsi128_si32(narrowed(_mm_cvtsi32_si128(pair)));
        std::memcpy(narrow + i, &bytes, 2);
        i += 2;
    }
    if (rest & 1)
        narrow[i] = static_cast<char>(_mm_cvtsi128_si32(narrowed(_mm_cvtsi32_si128(text[i]))));
    const __m128i high = _mm_and_si128(seen, _mm_set1_epi16(static_cast<short>(0xFF80)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
}

// NarrowSevenBit over bytes that `narrow` holds already: `same` tells whether they
// were the bytes written now. Eight units at a time, the rest one by one.
bool NarrowSevenBitOver(const char16_t* __restrict text, std::size_t length, char* __restrict narrow,
                        bool& same)
{
    __m128i seen = _mm_setzero_si128();
    std::uint64_t differ = 0;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        seen = _mm_or_si128(seen, units);
        const auto bytes = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(units, units)));
        std::uint64_t held = 0;
        std::memcpy(&held, narrow + i, 8);
        differ |= bytes ^ held;
        std::memcpy(narrow + i, &bytes, 8);
    }
    unsigned rest = 0;
    for (; i < length; ++i) {
        rest |= text[i];
        const auto byte = static_cast<unsigned char>(text[i]);
        differ |= static_cast<unsigned char>(narrow[i]) ^ byte;
        narrow[i] = static_cast<char>(byte);
    }
    same = differ == 0;
    const __m128i high = _mm_and_si128(seen, _mm_set1_epi16(static_cast<short>(0xFF80)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF && rest < 0x80;
}

// A BSTR's length in bytes, read from the prefix that platform/bstr.h lays out before
// its text; 0 for none. SysStringByteLen reads the same, but as a call into another
// library, made for every text of every statement a save runs.
std::uint32_t TextBytes(BSTR text)
{
    std::uint32_t bytes = 0;
    if (text)
        std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(text) - sizeof bytes, sizeof bytes);
    return bytes;
}

// The longest text BindText narrows, and so the size of a marker's buffer.
constexpr std::size_t kShortText = 256;

// Binds a text. A short 7-bit text is narrowed by hand into UTF-8, which spares
// SQLite its translation from UTF-16 into the database's encoding; any other text
// goes as UTF-16. With `kept` (kShortText bytes) the narrow text is written there
// and bound without SQLite copying it: the caller keeps that buffer unchanged until
// the statement has run and binds the marker again before it runs next. Otherwise it
// lies on the stack and SQLite copies it.
int BindText(sqlite3_stmt* stmt, int index, BSTR text, char* kept)
{
    const std::size_t length = TextBytes(text) / sizeof(char16_t);
    if (length <= kShortText) {
        char stack[kShortText];
        char* narrow = kept ? kept : stack;
        if (NarrowSevenBit(text, length, narrow))
            return sqlite3_bind_text(stmt, index, narrow, static_cast<int>(length),
                                     kept ? SQLITE_STATIC : SQLITE_TRANSIENT);
    }
    return sqlite3_bind_text16(stmt, index, text, static_cast<int>(TextBytes(text)), SQLITE_TRANSIENT);
}

// Binds a date as its text, ASCII, which SQLite takes as UTF-8 without a conversion;
// a failure is recorded. With `kept` (see BindText) the text is bound there in place,
// as a short text is: SQLite then neither copies it nor frees the copy of the last run.
[[gnu::noinline]] HRESULT BindDate(sqlite3_stmt* stmt, int index, DATE date, const ErrorListPtr& errors,
                                   char* kept)
{
    static_assert(kDateTextLength <= kShortText);
    char text[kDateTextLength];
    const std::size_t length = DateToChars(date, text);
    if (length == 0)
        return errors->Add(DISP_E_OVERFLOW, u"A date parameter lies outside 100-01-01 .. 9999-12-31");
    int rc = SQLITE_OK;
    if (kept) {
        std::memcpy(kept, text, sizeof text);
        rc = sqlite3_bind_text(stmt, index, kept, static_cast<int>(length), SQLITE_STATIC);
    } else {
        rc = sqlite3_bind_text(stmt, index, text, static_cast<int>(length), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        return RecordFailure(errors, nullptr, rc, false);
    return S_OK;
}

// Binds a byte array. With `inPlace`, for the parameter's own bytes when the statement
// runs to its end here (`kept`, see BindText), they are bound where they lie: the
// parameter holds them until then, and a statement kept after holding them lets them
// go. Otherwise (a cursor's statement runs on) SQLite copies them.
[[gnu::noinline]] int BindBytes(sqlite3_stmt* stmt, int index, const VARIANT& v, bool inPlace)
{
    const void* data = nullptr;
    const std::size_t size = BytesIn(v, data);
    if (inPlace && (data || size == 0))
        return sqlite3_bind_blob(stmt, index, size ? data : nullptr, static_cast<int>(size), SQLITE_STATIC);
    const std::vector<unsigned char> bytes = BytesOf(v);
    return sqlite3_bind_blob(stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// Binds one value of any kind; a failure is recorded. `kept` as for BindText.
[[gnu::noinline]] HRESULT BindAny(sqlite3_stmt* stmt, int index, const BoundValue& bound,
                                  const ErrorListPtr& errors, char* kept)
{
    // The parameter's own VARIANT is read in place; only a reference or a value of
    // another type than the parameter's is copied first.
    const VARIANT* held = &bound.value.Get();
    Value direct;
    if (held->vt & VT_BYREF) {
        if (FAILED(VariantCopyInd(direct.Put(), held)))
            return errors->Add(DISP_E_TYPEMISMATCH, u"A parameter's value cannot be read");
        held = &direct.Get();
    }
    Value converted;
    if (held->vt != VT_EMPTY && held->vt != VT_NULL && bound.type != adEmpty && bound.type != adVariant &&
        held->vt != VarTypeOf(bound.type)) {
        if (FAILED(VariantChangeType(converted.Put(), held, 0, VarTypeOf(bound.type)))) {
            const std::string text = "Parameter " + std::to_string(index) +
                                     ": the value does not convert to type " + std::to_string(bound.type);
            return errors->Add(DISP_E_TYPEMISMATCH, Utf16(text));
        }
        held = &converted.Get();
    }
    const VARIANT& v = *held;
    int rc = SQLITE_OK;
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
        rc = sqlite3_bind_null(stmt, index);
        break;
    case VT_BSTR:
        rc = BindText(stmt, index, v.bstrVal, kept);
        break;
    case VT_BOOL:
        rc = sqlite3_bind_int(stmt, index, v.boolVal ? 1 : 0);
        break;
    case VT_I1:
        rc = sqlite3_bind_int(stmt, index, v.cVal);
        break;
    case VT_UI1:
        rc = sqlite3_bind_int(stmt, index, v.bVal);
        break;
    case VT_I2:
        rc = sqlite3_bind_int(stmt, index, v.iVal);
        break;
    case VT_UI2:
        rc = sqlite3_bind_int(stmt, index, v.uiVal);
        break;
    case VT_I4:
    case VT_INT:
        rc = sqlite3_bind_int(stmt, index, v.lVal);
        break;
    case VT_UI4:
    case VT_UINT:
        rc = sqlite3_bind_int64(stmt, index, v.ulVal);
        break;
    case VT_I8:
        rc = sqlite3_bind_int64(stmt, index, v.llVal);
        break;
    case VT_UI8:
        rc = v.ullVal > static_cast<ULONGLONG>(LLONG_MAX)
                 ? sqlite3_bind_double(stmt, index, static_cast<double>(v.ullVal))
                 : sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(v.ullVal));
        break;
    case VT_R4:
        rc = sqlite3_bind_double(stmt, index, v.fltVal);
        break;
    case VT_R8:
        rc = sqlite3_bind_double(stmt, index, v.dblVal);
        break;
    case VT_CY:
    case VT_DECIMAL: {
        double d = 0;
        if (v.vt == VT_CY)
            VarR8FromCy(v.cyVal, &d);
        else
            VarR8FromDec(&v.decVal, &d);
        rc = std::trunc(d) == d && std::fabs(d) < 9.2e18
                 ? sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(d))
                 : sqlite3_bind_double(stmt, index, d);
        break;
    }
    case VT_DATE:
        return BindDate(stmt, index, v.date, errors, kept);
    case VT_ARRAY | VT_UI1:
        // A copy made above dies with this call: SQLite copies that.
        rc = BindBytes(stmt, index, v, kept && held == &bound.value.Get());
        break;
    default:
        return errors->Add(DISP_E_TYPEMISMATCH, Utf16("Parameter " + std::to_string(index) +
                                                      " has a type the database cannot take"));
    }
    if (rc != SQLITE_OK)
        return RecordFailure(errors, nullptr, rc, false);
    return S_OK;
}

// Binds one value; a failure is recorded. `kept` as for BindText. The values that
// parameters hold most, a number, text, date or bytes of the parameter's own type or
// a null, go to SQLite at once; every other value takes BindAny's conversions.
[[gnu::noinline]] HRESULT Bind(sqlite3_stmt* stmt, int index, const BoundValue& bound,
                               const ErrorListPtr& errors, char* kept)
{
    const VARIANT& v = bound.value.Get();
    int rc = SQLITE_OK;
    if (v.vt == VT_I4 && (bound.type == adInteger || bound.type == adEmpty))
        rc = sqlite3_bind_int(stmt, index, v.lVal);
    else if (v.vt == VT_R8 && (bound.type == adDouble || bound.type == adEmpty))
        rc = sqlite3_bind_double(stmt, index, v.dblVal);
    else if (v.vt == VT_BSTR && (bound.type == adVarWChar || bound.type == adEmpty))
        rc = BindText(stmt, index, v.bstrVal, kept);
    else if (v.vt == VT_DATE &&
             (bound.type == adDate || bound.type == adDBTimeStamp || bound.type == adEmpty))
        return BindDate(stmt, index, v.date, errors, kept);
    else if (v.vt == (VT_ARRAY | VT_UI1) && (bound.type == adVarBinary || bound.type == adEmpty))
        rc = BindBytes(stmt, index, v, kept != nullptr);
    else if (v.vt == VT_NULL || v.vt == VT_EMPTY)
        rc = sqlite3_bind_null(stmt, index);
    else
        return BindAny(stmt, index, bound, errors, kept);
    if (rc != SQLITE_OK)
        return RecordFailure(errors, nullptr, rc, false);
    return S_OK;
}

// What the markers of a kept statement hold since their last binds, so that a run
// binds again only the markers whose values changed: SQLite keeps a statement's
// bindings over a reset, and the rows of one statement, run one after the other,
// share many values. A number, a null and a date are told by their values, a short
// 7-bit text by the bytes it was bound as, which lie in this statement's own
// buffers (kShortText bytes a marker) until the marker is bound again. Any other
// value is bound at every run. The buffers keep their place while the statement
// keeps its bindings; Forget once SQLite's bindings are not those written here.
class BoundMarkers
{
public:
    void Forget() { m_held.clear(); }

    // Ready for a statement of `markers` markers; a marker not yet bound here holds
    // nothing known.
    void Prepare(std::size_t markers)
    {
        if (markers > m_capacity || m_held.size() != markers)
            Make_(markers);
    }

    // Binds marker `marker` (from 0) unless it holds the value already; a failure is
    // recorded. The marker holds nothing known while it is bound: a failed bind leaves
    // it in no known state.
    HRESULT Bind(sqlite3_stmt* stmt, std::size_t marker, const BoundValue& bound, const ErrorListPtr& errors)
    {
        Held& held = m_held[marker];
        char* const text = m_texts.get() + marker * kShortText;
        const int index = static_cast<int>(marker) + 1;
        const VARIANT& v = bound.value.Get();
        int rc = SQLITE_OK;
        if (v.vt == VT_I4 && (bound.type == adInteger || bound.type == adEmpty)) {
            if (held.kind == Kind::Number && held.bits == v.lVal)
                return S_OK;
            held.kind = Kind::Unknown;
            if ((rc = sqlite3_bind_int(stmt, index, v.lVal)) == SQLITE_OK)
                held = {Kind::Number, 0, v.lVal};
        } else if (v.vt == VT_BSTR && (bound.type == adVarWChar || bound.type == adEmpty)) {
            // Narrowed over the text the marker's buffer holds, as BindText narrows: a
            // binding that points there is bound again at once unless the bytes stayed.
            const std::uint32_t length = TextBytes(v.bstrVal) / sizeof(char16_t);
            bool same = false;
            if (length <= kShortText && NarrowSevenBitOver(v.bstrVal, length, text, same)) {
                if (same && held.kind == Kind::Text && held.length == length)
                    return S_OK;
                held.kind = Kind::Unknown;
                if ((rc = sqlite3_bind_text(stmt, index, text, static_cast<int>(length), SQLITE_STATIC)) ==
                    SQLITE_OK)
                    held = {Kind::Text, length, 0};
            } else {
                held.kind = Kind::Unknown;
                rc = sqlite3_bind_text16(stmt, index, v.bstrVal, static_cast<int>(TextBytes(v.bstrVal)),
                                         SQLITE_TRANSIENT);
            }
        } else if (v.vt == VT_DATE &&
                   (bound.type == adDate || bound.type == adDBTimeStamp || bound.type == adEmpty)) {
            std::int64_t bits = 0;
            std::memcpy(&bits, &v.date, sizeof bits);
            if (held.kind == Kind::Date && held.bits == bits)
                return S_OK;
            held.kind = Kind::Unknown;
            const HRESULT hr = BindDate(stmt, index, v.date, errors, text);
            if (SUCCEEDED(hr))
                held = {Kind::Date, 0, bits};
            return hr;
        } else if (v.vt == VT_NULL || v.vt == VT_EMPTY) {
            if (held.kind == Kind::Null)
                return S_OK;
            held.kind = Kind::Unknown;
            if ((rc = sqlite3_bind_null(stmt, index)) == SQLITE_OK)
                held = {Kind::Null, 0, 0};
        } else {
            held.kind = Kind::Unknown;
            return platform::dataaccess::Bind(stmt, index, bound, errors, text);
        }
        if (rc != SQLITE_OK)
            return RecordFailure(errors, nullptr, rc, false);
        return S_OK;
    }

private:
    // Out of line: a statement's markers are made ready once.
    [[gnu::noinline]] void Make_(std::size_t markers)
    {
        if (markers > m_capacity) {
            // New buffers: no binding may point into the old ones.
            m_texts = std::make_unique<char[]>(markers * kShortText);
            m_capacity = markers;
            m_held.clear();
        }
        m_held.resize(markers);
    }

    enum class Kind : std::uint8_t
    {
        Unknown,
        Number, // a VT_I4 in `bits`
        Text,   // `length` bytes at the marker's buffer
        Date,   // the DATE's bits in `bits`, its text at the marker's buffer
        Null,
    };
    struct Held
    {
        Kind kind = Kind::Unknown;
        std::uint32_t length = 0;
        std::int64_t bits = 0;
    };

    std::vector<Held> m_held;
    std::unique_ptr<char[]> m_texts;
    std::size_t m_capacity = 0; // markers that m_texts has room for
};

// The storage class of a column value decides what a column without a declared
// type reads as.
DataTypeEnum TypeOfStorage(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 n = sqlite3_column_int64(stmt, column);
        return n >= INT_MIN && n <= INT_MAX ? adInteger : adBigInt;
    }
    case SQLITE_FLOAT:
        return adDouble;
    case SQLITE_BLOB:
        return adLongVarBinary;
    default:
        return adVarWChar;
    }
}

// The type a cursor gives a column of its declared type; adEmpty for a column
// without one, whose values take the types of their storage classes.
DataTypeEnum DeclaredColumnType(sqlite3_stmt* stmt, int column)
{
    const char* declared = sqlite3_column_decltype(stmt, column);
    if (!declared)
        return adEmpty;
    // A declared type is a short ASCII name mostly, which widens to the UTF-16 text
    // SQLite would give; any other goes through SQLite's translation.
    constexpr std::size_t kShort = 64;
    char16_t wide[kShort];
    std::size_t length = 0;
    for (; length < kShort && declared[length] && static_cast<unsigned char>(declared[length]) < 0x80;
         ++length)
        wide[length] = static_cast<char16_t>(declared[length]);
    if (length < kShort && !declared[length])
        return MapDeclaredType(std::u16string_view(wide, length)).type;
    const auto* text = static_cast<const char16_t*>(sqlite3_column_decltype16(stmt, column));
    return MapDeclaredType(text ? text : u"").type;
}

bool IsAscii(const unsigned char* bytes, std::size_t size)
{
    unsigned char any = 0;
    for (std::size_t i = 0; i < size; ++i)
        any |= bytes[i];
    return any < 0x80;
}

// Writes a column's text as UTF-16 into the characters `make(length)` gives (null
// when they cannot be had). In a UTF-8 database text of 7-bit characters only is
// widened here, which gives what SQLite's own translation gives at a fraction of
// its cost; any other text is translated by SQLite.
template <class Make>
void ReadTextWith(sqlite3_value* in, bool utf8, Make&& make)
{
    if (utf8) {
        const auto* bytes = sqlite3_value_text(in);
        const auto size = static_cast<std::size_t>(sqlite3_value_bytes(in));
        if (bytes && IsAscii(bytes, size)) {
            if (char16_t* out = make(size))
                for (std::size_t i = 0; i < size; ++i)
                    out[i] = bytes[i];
            return;
        }
    }
    const void* text = sqlite3_value_text16(in);
    const auto size = static_cast<std::size_t>(sqlite3_value_bytes16(in)) / 2;
    char16_t* out = make(size);
    if (out && text && size)
        std::memcpy(out, text, size * sizeof(char16_t));
}

// A date in the one form dates are written in, "YYYY-MM-DD hh:mm:ss.fff" ('T' in
// place of the blank), read straight from a UTF-8 database's bytes; nullopt for any
// other text, which DateFromText then reads (it gives what this gives for the form).
std::optional<DATE> FixedFormDate(sqlite3_value* in, bool utf8)
{
    constexpr std::size_t kLength = 23;
    if (!utf8)
        return std::nullopt;
    const auto* text = sqlite3_value_text(in);
    if (!text || static_cast<std::size_t>(sqlite3_value_bytes(in)) != kLength)
        return std::nullopt;
    unsigned bad = 0;
    const auto number = [text, &bad](std::size_t at, std::size_t width) {
        int value = 0;
        for (std::size_t i = at; i < at + width; ++i) {
            const unsigned digit = static_cast<unsigned>(text[i]) - '0';
            bad |= digit > 9 ? 1u : 0u;
            value = value * 10 + static_cast<int>(digit);
        }
        return value;
    };
    DateParts parts;
    parts.year = number(0, 4);
    parts.month = number(5, 2);
    parts.day = number(8, 2);
    parts.hour = number(11, 2);
    parts.minute = number(14, 2);
    parts.second = number(17, 2);
    parts.millisecond = number(20, 3);
    if (bad || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') || text[13] != ':' ||
        text[16] != ':' || text[19] != '.')
        return std::nullopt;
    return DateFromParts(parts);
}

// A short text read over the string `cell` holds (its value of the row before), which
// takes it in place when its block has room: a column of texts of about one length is
// then not allocated anew for every row. False when the text is longer or did not fit;
// `cell` then holds what it held, and the caller reads the value anew.
bool ReadTextOver(sqlite3_value* in, bool utf8, Value& cell)
{
    constexpr std::size_t kShort = 256;
    char16_t units[kShort];
    std::size_t count = 0;
    bool fits = true;
    ReadTextWith(in, utf8, [&](std::size_t length) -> char16_t* {
        if (length > kShort) {
            fits = false;
            return nullptr;
        }
        count = length;
        return units;
    });
    if (!fits)
        return false;
    VARIANT held = cell.Detach();
    const bool placed = SysReAllocStringLen(&held.bstrVal, units, static_cast<UINT>(count)) != 0;
    *cell.Put() = held;
    return placed;
}

Value ReadText(sqlite3_value* in, bool utf8)
{
    Value v;
    ReadTextWith(in, utf8, [&v](std::size_t length) {
        const BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(length));
        VARIANT* out = v.Put();
        out->bstrVal = text;
        out->vt = VT_BSTR;
        return text;
    });
    return v;
}

// The value of a column, `in` as sqlite3_column_value gives it, whose storage class
// is `storage`.
Value ReadValue(sqlite3_value* in, DataTypeEnum type, bool utf8, int storage)
{
    if (storage == SQLITE_NULL)
        return Value::Null();
    if (storage == SQLITE_BLOB) {
        const void* data = sqlite3_value_blob(in);
        return Value::Bytes(data, static_cast<std::size_t>(sqlite3_value_bytes(in)));
    }
    switch (type) {
    case adInteger: {
        if (storage == SQLITE_TEXT)
            return ReadText(in, utf8);
        if (storage == SQLITE_FLOAT)
            return Value::R8(sqlite3_value_double(in));
        const sqlite3_int64 n = sqlite3_value_int64(in);
        return n >= INT_MIN && n <= INT_MAX ? Value::I4(static_cast<std::int32_t>(n)) : Value::I8(n);
    }
    case adBigInt:
        if (storage == SQLITE_TEXT)
            return ReadText(in, utf8);
        return storage == SQLITE_FLOAT ? Value::R8(sqlite3_value_double(in))
                                       : Value::I8(sqlite3_value_int64(in));
    case adDouble:
        return storage == SQLITE_TEXT ? ReadText(in, utf8) : Value::R8(sqlite3_value_double(in));
    case adBoolean:
        return storage == SQLITE_TEXT ? ReadText(in, utf8) : Value::Bool(sqlite3_value_int64(in) != 0);
    case adNumeric: {
        Value v;
        VARIANT* out = v.Put();
        HRESULT hr = storage == SQLITE_INTEGER ? VarDecFromI8(sqlite3_value_int64(in), &out->decVal)
                                               : VarDecFromR8(sqlite3_value_double(in), &out->decVal);
        if (storage == SQLITE_TEXT || FAILED(hr))
            return ReadText(in, utf8);
        out->vt = VT_DECIMAL;
        return v;
    }
    case adDBTimeStamp:
        if (storage == SQLITE_TEXT) {
            if (const auto date = FixedFormDate(in, utf8))
                return Value::Date(*date);
            // A date's text is parsed where it is read, in characters on the stack where
            // it is as short as dates are; text that is no date is the value.
            char16_t shortText[32];
            std::u16string longText;
            std::u16string_view text;
            ReadTextWith(in, utf8, [&](std::size_t length) {
                char16_t* at = shortText;
                if (length > std::size(shortText)) {
                    longText.resize(length);
                    at = longText.data();
                }
                text = std::u16string_view(at, length);
                return at;
            });
            if (const auto date = DateFromText(text))
                return Value::Date(*date);
            return Value::Text(text);
        }
        return Value::R8(sqlite3_value_double(in));
    default:
        return ReadText(in, utf8);
    }
}

// The statements of cursors that are gone, reset, for the next cursor of the same
// text: a query run again and again is prepared once. A statement stands here only
// while no cursor reads it (Take removes it). The session closes the shelf when it
// goes; a cursor that outlives it finalizes its statement itself. Cursors may go on
// another thread than the session's, hence the mutex.
// The columns a cursor read of its statement, kept with the statement on the shelf:
// the next cursor of it takes over the names and the types mapped from the declared
// types that read the same again, and so the strings that hold them.
struct ColumnsRead
{
    std::vector<ColumnInfo> columns;
    std::vector<std::u16string> declared; // as SQLite gave it, where `hasDeclared`
    std::vector<char> hasDeclared;
};

class CursorShelf
{
public:
    static constexpr std::size_t kKept = 8;

    ~CursorShelf() { Close(); }

    // The statement of the text, with the columns its last cursor read into `read`.
    sqlite3_stmt* Take(const std::u16string& sql, ColumnsRead& read)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) {
            // Compared as bytes, as the session compares its kept texts.
            if (it->sql.size() != sql.size() ||
                std::memcmp(it->sql.data(), sql.data(), sql.size() * sizeof(char16_t)) != 0)
                continue;
            sqlite3_stmt* stmt = it->stmt;
            read = std::move(it->read);
            m_kept.erase(std::next(it).base());
            return stmt;
        }
        return nullptr;
    }

    // Keeps the statement as the most recent, its values let go; the oldest goes
    // beyond the limit.
    void Give(std::u16string sql, sqlite3_stmt* stmt, ColumnsRead read)
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        sqlite3_stmt* dropped = stmt;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_closed) {
                dropped = m_kept.size() == kKept ? m_kept.front().stmt : nullptr;
                if (dropped)
                    m_kept.erase(m_kept.begin());
                m_kept.push_back({std::move(sql), stmt, std::move(read)});
            }
        }
        sqlite3_finalize(dropped);
    }

    void Close()
    {
        std::vector<Entry> kept;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
            kept.swap(m_kept);
        }
        for (const Entry& entry : kept)
            sqlite3_finalize(entry.stmt);
    }

private:
    struct Entry
    {
        std::u16string sql;
        sqlite3_stmt* stmt;
        ColumnsRead read;
    };

    std::mutex m_mutex;
    bool m_closed = false;
    std::vector<Entry> m_kept; // oldest first
};

using CursorShelfPtr = std::shared_ptr<CursorShelf>;

// Whether `held` is the NUL-terminated `text`.
bool SameText(const std::u16string& held, const char16_t* text)
{
    std::size_t i = 0;
    for (; i < held.size(); ++i)
        if (text[i] != held[i] || text[i] == 0)
            return false;
    return text[i] == 0;
}

class SqliteCursor : public Cursor
{
public:
    // With a shelf the statement of text `sql` goes there when the cursor goes; `known`
    // are the columns the statement's last cursor read.
    SqliteCursor(DatabasePtr db, sqlite3_stmt* stmt, ErrorListPtr errors, bool hasRow,
                 CursorShelfPtr shelf = nullptr, std::u16string sql = {}, ColumnsRead known = {})
        : m_db(std::move(db)), m_stmt(stmt), m_errors(std::move(errors)), m_pending(hasRow),
          m_utf8(m_db->Utf8()), m_shelf(std::move(shelf)), m_sql(std::move(sql)), m_read(std::move(known))
    {
        const auto count = static_cast<std::size_t>(sqlite3_column_count(m_stmt));
        std::vector<ColumnInfo>& columns = m_read.columns;
        // A statement that SQLite prepared again for a changed schema may have other
        // columns: the known ones count only as far as they read the same.
        const std::size_t same = std::min(columns.size(), count);
        columns.resize(count);
        m_read.declared.resize(count);
        m_read.hasDeclared.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            ColumnInfo& info = columns[i];
            const int at = static_cast<int>(i);
            const auto* name = static_cast<const char16_t*>(sqlite3_column_name16(m_stmt, at));
            if (i >= same || !SameText(info.name, name ? name : u""))
                info.name = name ? name : u"";
            const auto* declared = static_cast<const char16_t*>(sqlite3_column_decltype16(m_stmt, at));
            std::u16string& text = m_read.declared[i];
            if (declared) {
                if (i >= same || !m_read.hasDeclared[i] || !SameText(text, declared)) {
                    const DeclaredType type = MapDeclaredType(declared);
                    info.type = type.type;
                    info.definedSize = type.size;
                    text = declared;
                    m_read.hasDeclared[i] = 1;
                }
            } else {
                info.type = hasRow ? TypeOfStorage(m_stmt, at) : adVarWChar;
                info.definedSize = 0;
                m_read.hasDeclared[i] = 0;
            }
        }
    }
    ~SqliteCursor() override
    {
        if (m_shelf)
            m_shelf->Give(std::move(m_sql), m_stmt, std::move(m_read));
        else
            sqlite3_finalize(m_stmt);
    }

    const std::vector<ColumnInfo>& Columns() const override { return m_read.columns; }

    void FillBaseNames(std::vector<ColumnInfo>& columns) const override
    {
        for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
            ColumnInfo& info = columns[static_cast<std::size_t>(i)];
            if (const void* table = sqlite3_column_table_name16(m_stmt, i))
                info.baseTable = static_cast<const char16_t*>(table);
            if (const void* origin = sqlite3_column_origin_name16(m_stmt, i))
                info.baseColumn = static_cast<const char16_t*>(origin);
        }
    }

    HRESULT Fetch(Row& row) override
    {
        if (const HRESULT hr = Step(); hr != S_OK)
            return hr;
        // The cells of the row before are read over: a text cell whose column reads
        // text as it is (every type but a timestamp's) takes the new text in place.
        const std::size_t count = m_read.columns.size();
        row.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            sqlite3_value* in = sqlite3_column_value(m_stmt, static_cast<int>(i));
            const DataTypeEnum type = m_read.columns[i].type;
            const int storage = sqlite3_value_type(in);
            if (storage == SQLITE_TEXT && type != adDBTimeStamp && row[i].Type() == VT_BSTR &&
                ReadTextOver(in, m_utf8, row[i]))
                continue;
            row[i] = ReadValue(in, type, m_utf8, storage);
        }
        return S_OK;
    }

    // Text and bytes are written straight into the store; every other value is read
    // as Fetch reads it. Text in a timestamp column may read as a date, so it goes that way.
    // (The values of sqlite3_column_value are read without SQLite's mutex, which a
    // connection opened without one never takes anyway.)
    HRESULT FetchInto(RowStore& store) override
    {
        if (const HRESULT hr = Step(); hr != S_OK)
            return hr;
        Value* cells = store.AppendEmpty();
        for (int i = 0; i < static_cast<int>(m_read.columns.size()); ++i) {
            const DataTypeEnum type = m_read.columns[static_cast<std::size_t>(i)].type;
            sqlite3_value* in = sqlite3_column_value(m_stmt, i);
            const int storage = sqlite3_value_type(in);
            Value& cell = cells[i];
            if (storage == SQLITE_TEXT && type != adDBTimeStamp) {
                ReadTextWith(in, m_utf8,
                             [&store, &cell](std::size_t length) { return store.SetText(cell, length); });
            } else if (storage == SQLITE_BLOB) {
                const void* data = sqlite3_value_blob(in);
                const auto size = static_cast<std::size_t>(sqlite3_value_bytes(in));
                if (unsigned char* bytes = store.SetBytes(cell, size); bytes && size)
                    std::memcpy(bytes, data, size);
            } else
                store.SetValue(cell, ReadValue(in, type, m_utf8, storage));
        }
        return S_OK;
    }

    void SetTimeout(LONG seconds) { m_timeout = seconds; }

private:
    // S_OK standing on the next row, S_FALSE after the last, or the recorded failure.
    HRESULT Step()
    {
        if (!m_pending) {
            if (m_done)
                return S_FALSE;
            m_db->Arm(m_timeout);
            const int rc = sqlite3_step(m_stmt);
            if (rc == SQLITE_DONE) {
                m_done = true;
                return S_FALSE;
            }
            if (rc != SQLITE_ROW) {
                m_done = true;
                return RecordFailure(m_errors, m_db.get(), rc, false);
            }
        }
        m_pending = false;
        return S_OK;
    }

    DatabasePtr m_db;
    sqlite3_stmt* m_stmt;
    ErrorListPtr m_errors;
    bool m_pending;
    bool m_utf8; // the database's text is UTF-8
    bool m_done = false;
    LONG m_timeout = 0;
    CursorShelfPtr m_shelf;
    std::u16string m_sql;
    ColumnsRead m_read; // its columns are the cursor's
};

bool OnlyBlanks(const char16_t* tail)
{
    for (; tail && *tail; ++tail)
        if (*tail != u' ' && *tail != u'\t' && *tail != u'\r' && *tail != u'\n' && *tail != u';')
            return false;
    return true;
}

// A statement run without a cursor stays prepared while its text is the same: the
// session keeps the most recent few, reset after each run (a reset statement holds
// no lock, and SQLite prepares it again by itself when the schema changed). A
// cursor's statement is kept the same way once its cursor is gone (CursorShelf).
class SqliteSession : public Session
{
public:
    SqliteSession(DatabasePtr db, ErrorListPtr errors, WriterGatePtr gate)
        : m_db(std::move(db)), m_errors(std::move(errors)), m_gate(std::move(gate))
    {}
    ~SqliteSession() override
    {
        if (m_inGate)
            m_gate->Leave();
        for (const Prepared& kept : m_prepared)
            sqlite3_finalize(kept.stmt);
        for (sqlite3_stmt* step : m_endSteps)
            sqlite3_finalize(step);
        m_shelf->Close();
    }
    SqliteSession(const SqliteSession&) = delete;
    SqliteSession& operator=(const SqliteSession&) = delete;

    HRESULT Execute(const std::u16string& sql, TextStamp stamp, const std::vector<BoundValue>& values,
                    LONG timeout, std::unique_ptr<Cursor>* cursor, LONG* affected) override
    {
        // A cursor owns its statement while it lives; the shelf has it afterwards.
        if (!cursor)
            return WithKept_(sql, stamp, [&](sqlite3_stmt* stmt, int* stepFailure) {
                const GateTurn turn(*this, stmt);
                return Run(sql, stmt, true, values, timeout, cursor, affected, stepFailure);
            });
        return ExecuteForCursor_(sql, values, timeout, cursor, affected);
    }

    // Execute with a cursor. Out of line: the statements of a save have no rows, and
    // the cursor's road would spread their code over more cache lines.
    [[gnu::noinline]] HRESULT ExecuteForCursor_(const std::u16string& sql,
                                                const std::vector<BoundValue>& values, LONG timeout,
                                                std::unique_ptr<Cursor>* cursor, LONG* affected)
    {
        if (sqlite3_stmt* kept = m_shelf->Take(sql, m_read)) {
            // A cursor's statement of the same text, tried as WithKept_ tries a kept one.
            int rc = SQLITE_OK;
            const HRESULT hr = Run(sql, kept, false, values, timeout, cursor, affected, &rc);
            if (rc != SQLITE_ERROR)
                return hr;
        }
        // A statement prepared anew reads its columns afresh.
        m_read = ColumnsRead();
        sqlite3_stmt* stmt = nullptr;
        if (const HRESULT hr = Prepare(sql, stmt); FAILED(hr))
            return hr;
        return Run(sql, stmt, false, values, timeout, cursor, affected, nullptr);
    }

    // The first row is read straight from the statement, which is then reset and kept
    // as a statement run without a cursor is: a read of one row by its key makes no
    // cursor, and its columns' names are never asked for.
    HRESULT FirstRow(const std::u16string& sql, TextStamp stamp, const std::vector<BoundValue>& values,
                     LONG timeout, Row& row, std::vector<DataTypeEnum>& types, bool& found) override
    {
        found = false;
        return WithKept_(sql, stamp, [&](sqlite3_stmt* stmt, int* stepFailure) {
            return ReadFirst_(sql, stmt, values, timeout, row, types, found, stepFailure);
        });
    }

    // The statement is prepared, or taken from those kept, once for all rows, and each
    // row binds every marker and runs it to its end, as Execute without a cursor does.
    HRESULT ExecuteRows(const std::u16string& sql, TextStamp stamp, const std::vector<BoundValue>& values,
                        std::size_t columns, LONG timeout, std::size_t& done) override
    {
        done = 0;
        if (columns == 0 || values.size() % columns != 0)
            return E_INVALIDARG;
        const std::size_t rows = values.size() / columns;
        return WithKept_(sql, stamp, [&](sqlite3_stmt* stmt, int* stepFailure) {
            HRESULT hr = S_OK;
            for (; done < rows; ++done) {
                if (done > 0)
                    sqlite3_reset(stmt);
                int rc = SQLITE_OK;
                // Only the first step may find the kept statement out of date.
                int* failure = done == 0 ? stepFailure : nullptr;
                hr = BindAndStep_(stmt, values.data() + done * columns, columns, timeout, true, failure, rc);
                if (failure && *failure == SQLITE_ERROR)
                    return hr; // finalized, for a fresh try
                if (FAILED(hr))
                    break;
                while (rc == SQLITE_ROW)
                    rc = sqlite3_step(stmt);
                if (rc != SQLITE_DONE) {
                    hr = RecordFailure(m_errors, m_db.get(), rc, false);
                    break;
                }
            }
            KeepPrepared(sql, stmt, HoldsLargeValue(values, true));
            return hr;
        });
    }

    HRESULT Transaction(TransactionStep step, const std::u16string& name) override
    {
        const auto savepoint = [&](const char16_t* verb) { return verb + (u"\"" + name + u"\""); };
        switch (step) {
        case TransactionStep::Begin:
        case TransactionStep::Commit:
        case TransactionStep::Rollback:
            return EndStep_(step);
        case TransactionStep::Savepoint:
            return Execute(savepoint(u"SAVEPOINT "), kNoStamp, {}, 0, nullptr, nullptr);
        case TransactionStep::Release:
            return Execute(savepoint(u"RELEASE SAVEPOINT "), kNoStamp, {}, 0, nullptr, nullptr);
        case TransactionStep::RollbackTo:
            return Execute(savepoint(u"ROLLBACK TO SAVEPOINT "), kNoStamp, {}, 0, nullptr, nullptr);
        }
        return Execute(std::u16string(), kNoStamp, {}, 0, nullptr, nullptr);
    }

    HRESULT Columns(std::vector<ColumnSchemaRow>& rows) override
    {
        std::unique_ptr<Cursor> cursor;
        HRESULT hr =
            Execute(u"SELECT m.name, p.name, p.type, p.\"notnull\" FROM sqlite_schema AS m "
                    u"JOIN pragma_table_info(m.name) AS p "
                    u"WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                    u"ORDER BY m.name, p.cid",
                    kNoStamp, {}, 0, &cursor, nullptr);
        Row row;
        while (SUCCEEDED(hr) && cursor && (hr = cursor->Fetch(row)) == S_OK) {
            ColumnSchemaRow schema;
            schema.table = TextOf(row[0].Get());
            schema.column = TextOf(row[1].Get());
            const DeclaredType type = MapDeclaredType(TextOf(row[2].Get()));
            schema.type = type.type;
            schema.maxLength = type.size;
            schema.nullable = row[3].Get().vt == VT_I4 && row[3].Get().lVal == 0;
            rows.push_back(std::move(schema));
        }
        return FAILED(hr) ? hr : S_OK;
    }

    HRESULT Tables(std::vector<std::pair<std::u16string, std::u16string>>& tables) override
    {
        std::unique_ptr<Cursor> cursor;
        HRESULT hr = Execute(u"SELECT name, upper(type) FROM sqlite_schema WHERE type IN ('table', 'view') "
                             u"AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name",
                             kNoStamp, {}, 0, &cursor, nullptr);
        Row row;
        while (SUCCEEDED(hr) && cursor && (hr = cursor->Fetch(row)) == S_OK)
            tables.emplace_back(TextOf(row[0].Get()), TextOf(row[1].Get()));
        return FAILED(hr) ? hr : S_OK;
    }

    HRESULT KeyColumns(const std::u16string& table, std::vector<std::u16string>& columns) override
    {
        columns.clear();
        Value name = Value::Text(table);
        std::unique_ptr<Cursor> cursor;
        HRESULT hr = Execute(u"SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk", kNoStamp,
                             {BoundValue{adEmpty, BoundVariant(name.Get())}}, 0, &cursor, nullptr);
        Row row;
        while (SUCCEEDED(hr) && cursor && (hr = cursor->Fetch(row)) == S_OK)
            columns.push_back(TextOf(row[0].Get()));
        return FAILED(hr) ? hr : S_OK;
    }

private:
    static constexpr std::size_t kKeptStatements = 8;

    // BEGIN, COMMIT or ROLLBACK, each a statement of its own prepared once: every save
    // runs two of them, which neither take markers nor look up a text among the kept
    // statements. A failed step is recorded before the statement is reset, which
    // leaves SQLite's message as the step gave it; the statement stays prepared (none
    // of them depends on the schema).
    HRESULT EndStep_(TransactionStep step)
    {
        const std::size_t which = static_cast<std::size_t>(step);
        static_assert(static_cast<std::size_t>(TransactionStep::Begin) == 0 &&
                      static_cast<std::size_t>(TransactionStep::Commit) == 1 &&
                      static_cast<std::size_t>(TransactionStep::Rollback) == 2);
        sqlite3_stmt*& stmt = m_endSteps[which];
        if (!stmt)
            if (const HRESULT hr = PrepareEndStep_(which, stmt); FAILED(hr))
                return hr;
        m_db->Arm(0);
        // Only the begin waits for the lock: first at the file's writer gate for the
        // other connections of the process, then in SQLite's own busy handler for
        // those of other processes, for what is left of the wait; no statement of
        // this session runs meanwhile.
        const bool begin = step == TransactionStep::Begin;
        LeaveGateIfEnded_();
        if (begin) {
            const auto deadline =
                WriterGate::Clock::now() + std::chrono::milliseconds(kBeginWaitMilliseconds);
            // A session that is in a transaction already gets SQLite's refusal.
            if (m_gate && !m_inGate && sqlite3_get_autocommit(m_db->Get()))
                m_inGate = m_gate->Enter(deadline);
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - WriterGate::Clock::now()).count();
            sqlite3_busy_timeout(m_db->Get(), static_cast<int>(std::max<decltype(left)>(left, 0)));
        }
        const int rc = sqlite3_step(stmt);
        if (begin)
            sqlite3_busy_timeout(m_db->Get(), 0);
        const HRESULT hr = rc == SQLITE_DONE ? S_OK : RecordFailure(m_errors, m_db.get(), rc, false);
        sqlite3_reset(stmt);
        LeaveGateIfEnded_();
        return hr;
    }

    // A writer of this process held the lock: the pause is spent in the queue at the
    // gate by the next write, which then runs as soon as the writers before it are
    // done. Another process's lock is waited out.
    void AwaitWriterTurn(std::chrono::milliseconds pause, std::chrono::milliseconds turn) override
    {
        if (m_gate && m_gate->TakenOrLeftSince(m_leavesSeen))
            m_turnWait = turn;
        else
            std::this_thread::sleep_for(pause);
    }

    // A statement that writes outside a transaction holds the gate while it runs. It
    // takes the gate only when it is free, and fails at once on another's lock, unless
    // it is the write tried again after AwaitWriterTurn, which waits its turn there.
    class GateTurn
    {
    public:
        GateTurn(SqliteSession& session, sqlite3_stmt* stmt)
        {
            const std::chrono::milliseconds wait = std::exchange(session.m_turnWait, {});
            if (!session.m_gate || session.m_inGate || sqlite3_stmt_readonly(stmt) ||
                !sqlite3_get_autocommit(session.m_db->Get()))
                return;
            if (session.m_gate->TryEnter(session.m_leavesSeen) ||
                (wait.count() > 0 && session.m_gate->Enter(WriterGate::Clock::now() + wait)))
                m_gate = session.m_gate.get();
        }
        ~GateTurn()
        {
            if (m_gate)
                m_gate->Leave();
        }
        GateTurn(const GateTurn&) = delete;
        GateTurn& operator=(const GateTurn&) = delete;

    private:
        WriterGate* m_gate = nullptr;
    };

    // The gate is left as soon as the session is out of its transaction: ended by its
    // commit or rollback, by SQLite after an error, or never begun.
    void LeaveGateIfEnded_()
    {
        if (m_inGate && sqlite3_get_autocommit(m_db->Get())) {
            m_gate->Leave();
            m_inGate = false;
        }
    }

    [[gnu::noinline]] HRESULT PrepareEndStep_(std::size_t which, sqlite3_stmt*& stmt)
    {
        static const std::u16string kTexts[] = {u"BEGIN IMMEDIATE", u"COMMIT", u"ROLLBACK"};
        return Prepare(kTexts[which], stmt);
    }

    // The types of a kept statement's columns as a first-row read found them, for as
    // long as SQLite has not prepared the statement again (its count of those stands):
    // a column's declared type, or adEmpty for a column without one, whose type is
    // that of each value's storage class.
    struct ColumnTypes
    {
        int prepared = -1;
        std::vector<DataTypeEnum> declared;
    };

    // A kept statement, null in a slot a failed one left; `used` counts the runs of
    // the session up to its latest, for the choice of the one to let go.
    struct Prepared
    {
        std::u16string text;
        sqlite3_stmt* stmt;
        ColumnTypes columns;
        std::uint64_t used = 0;
        BoundMarkers markers; // forgotten whenever the slot takes another statement
    };
    // The slots move when m_prepared grows, their buffers with them: a statement's
    // bindings point into those.
    static_assert(std::is_nothrow_move_constructible_v<Prepared>);
    static constexpr std::size_t kNoneTaken = ~std::size_t{0};

    // Runs `run(stmt, stepFailure)` on the kept statement of the text, or else on one
    // prepared anew. A kept statement that no longer compiles against the schema (SQLite
    // prepares it again inside the step) fails as a fresh text would: prepared anew, its
    // error is the compiler's.
    template <class RunStatement>
    HRESULT WithKept_(const std::u16string& sql, TextStamp stamp, const RunStatement& run)
    {
        m_runStamp = stamp;
        if (sqlite3_stmt* kept = TakePrepared(sql, stamp)) [[likely]] {
            int rc = SQLITE_OK;
            const HRESULT hr = run(kept, &rc);
            if (rc != SQLITE_ERROR) [[likely]]
                return hr;
            DropTaken();
        }
        sqlite3_stmt* stmt = nullptr;
        if (const HRESULT hr = PrepareAnew_(sql, stmt); FAILED(hr))
            return hr;
        return run(stmt, nullptr);
    }

    // Prepare for a statement that WithKept_ found no kept one of. Out of line, as the
    // run of a statement prepared anew is the rare one.
    [[gnu::noinline]] HRESULT PrepareAnew_(const std::u16string& sql, sqlite3_stmt*& stmt)
    {
        m_takenColumns = ColumnTypes();
        return Prepare(sql, stmt);
    }

    // Binds the values and takes the statement's first step; SQLITE_ROW or
    // SQLITE_DONE in `rc` when it succeeded. A statement run to its end before the
    // session runs another (`fromBuffers`) binds its short texts and its dates without
    // SQLite copying them: a kept one from its slot's buffers, binding again only the
    // markers whose values changed (BoundMarkers), one prepared anew from the
    // session's, binding every marker, as its next run, from its slot, does again. A
    // cursor's statement runs on after the call, and SQLite copies its texts. With
    // `stepFailure` a failed first step of SQLite's kind SQLITE_ERROR finalizes the
    // statement and answers E_FAIL with `*stepFailure` set, for a fresh try. One copy
    // serves every path that runs statements: a save takes them all in turn.
    ONE_COPY HRESULT BindAndStep_(sqlite3_stmt* stmt, const BoundValue* values, std::size_t count,
                                  LONG timeout, bool fromBuffers, int* stepFailure, int& rc)
    {
        rc = SQLITE_OK;
        const int markers = sqlite3_bind_parameter_count(stmt);
        if (markers != static_cast<int>(count))
            return MarkerCountFailure_(markers, count);
        if (fromBuffers && m_taken != kNoneTaken) {
            // A kept statement: its markers that hold their values already stay.
            BoundMarkers& known = m_prepared[m_taken].markers;
            known.Prepare(static_cast<std::size_t>(markers));
            for (std::size_t i = 0; i < count; ++i)
                if (const HRESULT hr = known.Bind(stmt, i, values[i], m_errors); FAILED(hr))
                    return hr;
        } else if (const HRESULT hr = BindEvery_(stmt, values, count, fromBuffers); FAILED(hr)) {
            return hr;
        }
        m_db->Arm(timeout);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ERROR && stepFailure) {
            *stepFailure = rc;
            sqlite3_finalize(stmt);
            return E_FAIL;
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return RecordFailure(m_errors, m_db.get(), rc, false);
        return S_OK;
    }

    // Binds every marker, from the session's buffers (`fromBuffers`, see BindAndStep_)
    // or copied by SQLite. Out of line: a save's statements are kept ones.
    [[gnu::noinline]] HRESULT BindEvery_(sqlite3_stmt* stmt, const BoundValue* values, std::size_t count,
                                         bool fromBuffers)
    {
        if (fromBuffers && m_texts.size() < count * kShortText)
            m_texts.resize(count * kShortText);
        for (std::size_t i = 0; i < count; ++i) {
            const HRESULT hr = Bind(stmt, static_cast<int>(i) + 1, values[i], m_errors,
                                    fromBuffers ? m_texts.data() + i * kShortText : nullptr);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    [[gnu::cold, gnu::noinline]] HRESULT MarkerCountFailure_(int markers, std::size_t count)
    {
        return m_errors->Add(ADO_E_INVALIDARGUMENT,
                             Utf16("The statement has " + std::to_string(markers) +
                                   " parameter markers but " + std::to_string(count) + " values were given"));
    }

    // FirstRow's work on a statement, which is kept afterwards.
    HRESULT ReadFirst_(const std::u16string& sql, sqlite3_stmt* stmt, const std::vector<BoundValue>& values,
                       LONG timeout, Row& row, std::vector<DataTypeEnum>& types, bool& found,
                       int* stepFailure)
    {
        int rc = SQLITE_OK;
        HRESULT hr = BindAndStep_(stmt, values.data(), values.size(), timeout, true, stepFailure, rc);
        if (stepFailure && *stepFailure == SQLITE_ERROR)
            return hr; // finalized, for a fresh try
        const int count = sqlite3_column_count(stmt);
        if (SUCCEEDED(hr) && count == 0) {
            // No rows at all: it runs to its end, as Execute runs it.
            while (rc == SQLITE_ROW)
                rc = sqlite3_step(stmt);
            hr = rc == SQLITE_DONE ? S_FALSE : RecordFailure(m_errors, m_db.get(), rc, false);
        } else if (SUCCEEDED(hr) && rc == SQLITE_ROW) {
            // Each value as a cursor's Fetch reads it, under the type the cursor gives
            // its column.
            const bool utf8 = m_db->Utf8();
            const std::vector<DataTypeEnum>& declared = DeclaredTypes_(stmt, count);
            row.clear();
            types.resize(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                const DataTypeEnum kept = declared[static_cast<std::size_t>(i)];
                const DataTypeEnum type = kept != adEmpty ? kept : TypeOfStorage(stmt, i);
                types[static_cast<std::size_t>(i)] = type;
                sqlite3_value* in = sqlite3_column_value(stmt, i);
                row.push_back(ReadValue(in, type, utf8, sqlite3_value_type(in)));
            }
            found = true;
        }
        KeepPrepared(sql, stmt, HoldsLargeValue(values, true));
        return hr;
    }

    // The declared types of the `count` columns of the statement taken (see
    // ColumnTypes), read again once SQLite prepared it anew.
    const std::vector<DataTypeEnum>& DeclaredTypes_(sqlite3_stmt* stmt, int count)
    {
        ColumnTypes& columns = m_taken != kNoneTaken ? m_prepared[m_taken].columns : m_takenColumns;
        const int prepared = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
        if (columns.prepared == prepared && columns.declared.size() == static_cast<std::size_t>(count))
            return columns.declared;
        columns.prepared = prepared;
        columns.declared.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            columns.declared[static_cast<std::size_t>(i)] = DeclaredColumnType(stmt, i);
        return columns.declared;
    }

    // Binds and runs the prepared statement, then keeps or finalizes it; with
    // `stepFailure` a failed first step of SQLite's kind SQLITE_ERROR hands the
    // statement over (finalized) without keeping it, for a fresh try.
    HRESULT Run(const std::u16string& sql, sqlite3_stmt* stmt, bool keep,
                const std::vector<BoundValue>& values, LONG timeout, std::unique_ptr<Cursor>* cursor,
                LONG* affected, int* stepFailure)
    {
        const auto done = [&](HRESULT hr) {
            if (keep)
                KeepPrepared(sql, stmt, HoldsLargeValue(values, !cursor));
            else
                sqlite3_finalize(stmt);
            return hr;
        };
        int rc = SQLITE_OK;
        if (const HRESULT hr =
                BindAndStep_(stmt, values.data(), values.size(), timeout, !cursor, stepFailure, rc);
            FAILED(hr))
            return stepFailure && *stepFailure == SQLITE_ERROR ? hr : done(hr);
        if (cursor && sqlite3_column_count(stmt) > 0) {
            OpenCursor_(sql, stmt, rc == SQLITE_ROW, timeout, *cursor);
            if (affected)
                *affected = -1;
            return S_OK;
        }
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE)
            return done(RecordFailure(m_errors, m_db.get(), rc, false));
        if (affected)
            *affected = sqlite3_changes(m_db->Get());
        return done(S_OK);
    }

    // The cursor over the rows of the statement, which it owns from now on. Out of line:
    // the statements that write, run again and again, have no rows.
    [[gnu::noinline]] void OpenCursor_(const std::u16string& sql, sqlite3_stmt* stmt, bool hasRow,
                                       LONG timeout, std::unique_ptr<Cursor>& cursor)
    {
        auto rows =
            std::make_unique<SqliteCursor>(m_db, stmt, m_errors, hasRow, m_shelf, sql, std::move(m_read));
        rows->SetTimeout(timeout);
        cursor = std::move(rows);
    }

    HRESULT Prepare(const std::u16string& sql, sqlite3_stmt*& stmt)
    {
        stmt = nullptr;
        if (sql.find(u'\0') != std::u16string::npos)
            return m_errors->Add(DB_E_ERRORSINCOMMAND, u"The command text holds a NUL character");
        const void* tail = nullptr;
        // The text goes with its length and terminator; the tail then points inside it
        // or at its end.
        const int rc = sqlite3_prepare16_v2(m_db->Get(), sql.c_str(), static_cast<int>(sql.size() * 2 + 2),
                                            &stmt, &tail);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            stmt = nullptr;
            return RecordFailure(m_errors, m_db.get(), rc, true);
        }
        if (!stmt)
            return m_errors->Add(DB_E_ERRORSINCOMMAND, u"The command text holds no statement");
        if (!OnlyBlanks(static_cast<const char16_t*>(tail))) {
            sqlite3_finalize(stmt);
            stmt = nullptr;
            return m_errors->Add(DB_E_ERRORSINCOMMAND, u"The command text holds more than one statement");
        }
        return S_OK;
    }

    // The kept statement of the text, null when none. It stays in its slot while it
    // runs (KeepPrepared keeps it there, DropTaken empties the slot): the slots never
    // move, so that the statements of a save, run one after the other again and
    // again, are neither moved nor copied. A slot that holds the text's stamp holds
    // the text: its statement is found without a look at the text, which is as long
    // as a statement of twenty columns and has left the data cache since its last run.
    sqlite3_stmt* TakePrepared(const std::u16string& sql, TextStamp stamp)
    {
        if (stamp != kNoStamp)
            for (std::size_t i = 0; i < m_prepared.size(); ++i)
                if (m_stamps[i] == stamp) {
                    m_taken = i;
                    return m_prepared[i].stmt;
                }
        for (std::size_t i = 0; i < m_prepared.size(); ++i) {
            const Prepared& kept = m_prepared[i];
            // Compared as bytes: the character-wise compare of char16_t strings walks
            // them one unit at a time, which costs more than the statement's run here.
            if (!kept.stmt || kept.text.size() != sql.size() ||
                std::memcmp(kept.text.data(), sql.data(), sql.size() * sizeof(char16_t)) != 0)
                continue;
            if (stamp != kNoStamp)
                m_stamps[i] = stamp;
            m_taken = i;
            return kept.stmt;
        }
        m_taken = kNoneTaken;
        return nullptr;
    }

    // Empties the slot of a taken statement that was finalized instead of kept.
    void DropTaken()
    {
        if (m_taken == kNoneTaken)
            return;
        Prepared& dropped = m_prepared[m_taken];
        m_stamps[m_taken] = kNoStamp;
        dropped.stmt = nullptr;
        dropped.used = 0;
        dropped.columns = ColumnTypes();
        dropped.markers.Forget();
        m_taken = kNoneTaken;
        m_takenColumns = ColumnTypes();
    }

    // Whether a value is a long text or bytes, whose copy SQLite would keep bound to
    // a kept statement until its next run. A parameter's own bytes bound where they
    // lie (`inPlace`, see BindAny) are no copy: there is nothing to let go.
    static bool HoldsLargeValue(const std::vector<BoundValue>& values, bool inPlace)
    {
        constexpr UINT kLarge = 4096;
        for (const BoundValue& bound : values) {
            const VARIANT& v = bound.value.Get();
            if (inPlace && v.vt == (VT_ARRAY | VT_UI1) &&
                (bound.type == adEmpty || bound.type == adVariant || VarTypeOf(bound.type) == v.vt))
                continue;
            if ((v.vt & ~VT_BYREF) == (VT_ARRAY | VT_UI1) ||
                (v.vt == VT_BSTR && TextBytes(v.bstrVal) > kLarge) || v.vt == (VT_BSTR | VT_BYREF))
                return true;
        }
        return false;
    }

    // Resets the statement and keeps it as the most recent; beyond the limit the one
    // run longest ago goes. The values of the last run stay bound (SQLite then reuses
    // their buffers, and the next run binds only what changed) unless `release` asks to
    // let them go.
    void KeepPrepared(const std::u16string& sql, sqlite3_stmt* stmt, bool release)
    {
        sqlite3_reset(stmt);
        if (release) {
            sqlite3_clear_bindings(stmt);
            if (m_taken != kNoneTaken)
                m_prepared[m_taken].markers.Forget();
        }
        const std::uint64_t used = ++m_runs;
        if (m_taken != kNoneTaken) {
            // Taken from its slot: it stays there.
            m_prepared[m_taken].used = used;
            m_taken = kNoneTaken;
            return;
        }
        // An empty slot, else the one run longest ago; a new one below the limit. A
        // slot's text is written over where it lies, so that its storage serves again.
        std::size_t slot = m_prepared.size();
        for (std::size_t i = 0; i < m_prepared.size(); ++i)
            if (slot == m_prepared.size() || m_prepared[i].used < m_prepared[slot].used)
                slot = i;
        if (slot == m_prepared.size() || (m_prepared[slot].stmt && m_prepared.size() < kKeptStatements)) {
            m_stamps[m_prepared.size()] = m_runStamp;
            m_prepared.push_back({sql, stmt, std::move(m_takenColumns), used});
        } else {
            Prepared& kept = m_prepared[slot];
            sqlite3_finalize(kept.stmt);
            m_stamps[slot] = m_runStamp;
            kept.text.assign(sql);
            kept.stmt = stmt;
            kept.columns = std::move(m_takenColumns);
            kept.used = used;
            // Bound from the session's buffers: nothing of it is known to the slot.
            kept.markers.Forget();
        }
        m_takenColumns = ColumnTypes();
    }

    DatabasePtr m_db;
    ErrorListPtr m_errors;
    WriterGatePtr m_gate; // null for a database in memory
    bool m_inGate = false;
    std::uint64_t m_leavesSeen = 0;         // the gate's count of leaves when a write last began
    std::chrono::milliseconds m_turnWait{}; // that the next write waits at the gate (AwaitWriterTurn)
    sqlite3_stmt* m_endSteps[3] = {};       // BEGIN, COMMIT, ROLLBACK once prepared (EndStep_)
    std::vector<Prepared> m_prepared;       // the kept statements' slots, in no order
    // The stamp of each slot's text, kNoStamp where none is known (see TakePrepared);
    // apart from the slots, so that a look along them reads one cache line.
    std::array<TextStamp, kKeptStatements> m_stamps{};
    TextStamp m_runStamp = kNoStamp;  // that of the text WithKept_ runs, for KeepPrepared
    std::size_t m_taken = kNoneTaken; // the slot of the kept statement that runs, see TakePrepared
    std::uint64_t m_runs = 0;         // the runs that kept their statements, see Prepared
    ColumnTypes m_takenColumns;       // those of a statement prepared anew, see DeclaredTypes_
    std::vector<char> m_texts;        // the narrow texts of a statement prepared anew, kShortText bytes each
    CursorShelfPtr m_shelf = std::make_shared<CursorShelf>();
    // The columns that came with a statement taken from the shelf, for its cursor (see
    // Execute): nothing else runs on the session in between.
    ColumnsRead m_read;
};

std::string Utf8(std::u16string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

HRESULT OpenSqliteSession(const ConnectionString& text, bool create, const ErrorListPtr& errors,
                          SessionPtr& session)
{
    const auto source = text.Find(u"Data Source");
    if (!source || source->empty())
        return errors->Add(ADO_E_INVALIDARGUMENT, u"The connection string names no \"Data Source\"");
    const bool memory = *source == u":memory:";
    const std::string path = Utf8(*source);
    if (create && !memory) {
        int fd = -1;
        std::u16string problem;
        if (const HRESULT hr = CreateNewFile(*source, u"database file", fd, problem); FAILED(hr))
            return errors->Add(hr, std::move(problem));
        ::close(fd);
    }
    // SQLite counts every allocation it makes under a lock of its own for its memory
    // statistics, which nothing here reads: a save makes hundreds. Told before SQLite
    // is first used in the process, once; once it is in use the call is refused and
    // changes nothing.
    static const int kStatisticsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    static_cast<void>(kStatisticsOff);
    // No SQLITE_OPEN_URI: a "file:" name is a file name, never a set of options.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (memory ? SQLITE_OPEN_CREATE : 0);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    auto db = std::make_shared<Database>(raw);
    if (rc != SQLITE_OK) {
        ErrorRecord record;
        record.number = rc == SQLITE_CANTOPEN ? HRESULT_FROM_WIN32(2) : E_FAIL;
        record.native = rc;
        record.source = u"SQLite";
        record.sqlState = u"08001";
        record.description = u"Cannot open the database " + *source + u": " + Message(raw);
        return errors->Add(std::move(record));
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 0);
    auto opened = std::make_shared<SqliteSession>(db, errors, memory ? nullptr : WriterGate::Of(path));
    std::unique_ptr<Cursor> mode;
    HRESULT hr = opened->Execute(u"PRAGMA journal_mode=WAL", kNoStamp, {}, 0, &mode, nullptr);
    if (FAILED(hr))
        return hr;
    Row ignored;
    if (mode)
        mode->Fetch(ignored);
    session = std::move(opened);
    return S_OK;
}

bool SqliteWriterGateTaken(const std::string& path)
{
    const WriterGatePtr gate = WriterGate::Of(path);
    return gate && gate->IsTaken();
}

} // namespace platform::dataaccess
