/*
 * Manages the memory behind script values: reference-counted strings and arrays, the Value that
 * refers to them, and the list of objects an engine tracks. Strings and arrays charge their bytes
 * to the current account, keep a reference to it and refund the same amount when freed, whichever
 * account is current then. Copied values share an array until MutableArray clones it for writing.
 * Arrays are destroyed through DestroyFlat, which keeps deep nesting off the native stack.
 * ObjectTracker::ReleaseAll makes tracked objects drop their references, so that cycles among them
 * can end.
 */
#include "value.h"

#include "object.h"
#include "run_limits.h"
#include "text.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::script {

// Empty text allocates nothing and leaves m_rep null.
String::String(std::u16string_view text)
{
    if (text.empty())
        return;
    if (text.size() > kMaxStringLength)
        Raise(kErrOutOfStringSpace);
    m_rep = Allocate(text.size());
    m_rep->length = static_cast<std::uint32_t>(text.size());
    std::memcpy(m_rep->chars(), text.data(), text.size() * sizeof(char16_t));
}

namespace {

// The amount charged for a buffer: capacity 10 costs 32 + 11 * 2 = 54 bytes, terminator included.
// Allocate and Drop must both use it, or the account would drift.
constexpr std::size_t RepBytes(std::size_t capacity)
{
    return 32 + (capacity + 1) * sizeof(char16_t);
}

} // namespace

String::Rep* String::Allocate(std::size_t capacity)
{
    // Keeps the flat 32 bytes from charging less than the header really takes.
    static_assert(sizeof(Rep) <= 32);
    std::size_t bytes = RepBytes(capacity);
    MemoryAccount* account = CurrentMemoryAccount();
    // Charged before malloc, so a text over the limit fails without touching the heap. If malloc
    // fails, the charge is taken back before raising.
    if (account)
        account->Charge(bytes);
    void* p = std::malloc(sizeof(Rep) + (capacity + 1) * sizeof(char16_t));
    if (!p) {
        if (account)
            account->Refund(bytes);
        Raise(kErrOutOfMemory);
    }
    Rep* rep = static_cast<Rep*>(p);
    rep->refs = 1;
    rep->length = 0;
    rep->capacity = static_cast<std::uint32_t>(capacity);
    rep->account = account;
    // The string may outlive the engine that made it; this reference keeps the account there for
    // the refund in Drop.
    if (account)
        account->AddRef();
    rep->chars()[capacity] = 0;
    return rep;
}

void String::Drop() noexcept
{
    if (m_rep && --m_rep->refs == 0) {
        if (MemoryAccount* account = m_rep->account) {
            // The capacity is what was charged, not the length. The refund precedes Release, which
            // may delete the account.
            account->Refund(RepBytes(m_rep->capacity));
            account->Release();
        }
        std::free(m_rep);
    }
    m_rep = nullptr;
}

String String::Uninitialised(std::size_t length)
{
    String s;
    if (length == 0)
        return s;
    if (length > kMaxStringLength)
        Raise(kErrOutOfStringSpace);
    s.m_rep = Allocate(length);
    s.m_rep->length = static_cast<std::uint32_t>(length);
    s.m_rep->chars()[length] = 0;
    return s;
}

void String::Append(std::u16string_view text)
{
    if (text.empty())
        return;
    std::size_t old = size();
    std::size_t total = old + text.size();
    if (total > kMaxStringLength)
        Raise(kErrOutOfStringSpace);
    // Writes in place only when nobody else shares the buffer, the result fits, and `text` does
    // not point into this very buffer.
    if (m_rep && m_rep->refs == 1 && total <= m_rep->capacity &&
        (text.data() < m_rep->chars() || text.data() > m_rep->chars() + m_rep->capacity)) {
        std::memcpy(m_rep->chars() + old, text.data(), text.size() * sizeof(char16_t));
    } else {
        // Doubling keeps repeated appends cheap: 10 units plus 1 allocate 20, while 10 plus 15
        // allocate 25. A first append gets the exact size.
        std::size_t capacity = old == 0 ? total : std::max(total, std::min(old * 2, kMaxStringLength));
        Rep* rep = Allocate(capacity);
        if (old)
            std::memcpy(rep->chars(), m_rep->chars(), old * sizeof(char16_t));
        std::memcpy(rep->chars() + old, text.data(), text.size() * sizeof(char16_t));
        // The old buffer goes only after both copies, since `text` may lie in it. If Allocate
        // raises, the string is unchanged.
        Drop();
        m_rep = rep;
    }
    m_rep->length = static_cast<std::uint32_t>(total);
    m_rep->chars()[total] = 0;
}

ArrayData* ArrayData::Create(const std::vector<ArrayBound>& bounds)
{
    std::size_t total = bounds.empty() ? 0 : 1;
    for (const ArrayBound& b : bounds) {
        // Dividing the limit avoids overflow in the product. A dimension of 0 elements makes the
        // total 0; no bounds at all also give 0.
        if (b.count != 0 && total > kMaxArrayElements / b.count)
            Raise(kErrOutOfMemory);
        total *= b.count;
    }
    if (total > kMaxArrayElements)
        Raise(kErrOutOfMemory);
    // Owned by the unique_ptr until complete, so an exception in the steps below runs the
    // destructor, which refunds the charge.
    std::unique_ptr<ArrayData> a(new ArrayData);
    a->Charge(total);
    a->bounds = bounds;
    a->elements.resize(total);
    return a.release();
}

ArrayData::~ArrayData()
{
    if (m_account) {
        m_account->Refund(m_charged);
        m_account->Release();
    }
}

void ArrayData::Charge(std::size_t count)
{
    MemoryAccount* account = CurrentMemoryAccount();
    if (!account)
        return;
    std::size_t bytes = sizeof(ArrayData) + count * sizeof(Value);
    // May raise, so the account is recorded only afterwards; the destructor then has nothing to
    // refund for a failed charge.
    account->Charge(bytes);
    account->AddRef();
    m_account = account;
    m_charged = bytes;
}

ArrayData* ArrayData::Vector(std::size_t count)
{
    return Create({ArrayBound{0, static_cast<std::uint32_t>(count)}});
}

ArrayData* ArrayData::Clone() const
{
    std::unique_ptr<ArrayData> a(new ArrayData);
    a->Charge(elements.size());
    a->bounds = bounds;
    a->elements = elements;
    a->fixedSize = fixedSize;
    return a.release();
}

// Turns one index per dimension into a flat position, with the first index varying fastest. For
// counts 3 and 4 with lower bounds 0, indexes (2, 1) give 2 + 1 * 3 = 5.
std::size_t ArrayData::Offset(const std::int32_t* indexes, std::size_t count) const
{
    if (count != bounds.size())
        Raise(kErrSubscript);
    std::size_t offset = 0;
    std::size_t stride = 1;
    for (std::size_t d = 0; d < count; ++d) {
        // Computed in 64 bits, because a large index less a negative lower bound could overflow
        // 32.
        std::int64_t i = std::int64_t(indexes[d]) - bounds[d].lower;
        if (i < 0 || i >= std::int64_t(bounds[d].count))
            Raise(kErrSubscript);
        offset += std::size_t(i) * stride;
        stride *= bounds[d].count;
    }
    return offset;
}

void ArrayData::Release() noexcept
{
    if (--refs == 0)
        DestroyFlat(this, [](void* p) { delete static_cast<ArrayData*>(p); });
}

namespace {

thread_local bool tDestroying = false;
thread_local std::vector<std::pair<void*, void (*)(void*)>> tPendingDestruction;

} // namespace

// Turns nested destruction into a loop: the outermost call on a thread destroys its object, and
// calls made meanwhile only queue theirs.
void DestroyFlat(void* p, void (*destroy)(void*)) noexcept
{
    if (tDestroying) {
        try {
            tPendingDestruction.emplace_back(p, destroy);
            return;
        } catch (...) {
            destroy(p); // no room to queue it: nested after all
            return;
        }
    }
    tDestroying = true;
    destroy(p);
    while (!tPendingDestruction.empty()) {
        // Copied out and popped before the call, which may add to the vector and move its storage.
        auto [next, destroyNext] = tPendingDestruction.back();
        tPendingDestruction.pop_back();
        destroyNext(next);
    }
    tDestroying = false;
}

bool Value::IsNumericType() const noexcept
{
    switch (m_type) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Byte:
        return true;
    default:
        return false;
    }
}

ArrayData* Value::MutableArray()
{
    // Cloned before the shared array is released, so if the copy raises, this value still holds
    // the old one.
    if (m_arr->refs > 1) {
        ArrayData* copy = m_arr->Clone();
        m_arr->Release();
        m_arr = copy;
    }
    return m_arr;
}

// The target must hold nothing that needs releasing: its old contents are overwritten, not
// destroyed.
void Value::CopyFrom(const Value& other) noexcept
{
    m_type = other.m_type;
    switch (m_type) {
    case VarType::String:
        new (&m_str) String(other.m_str);
        break;
    case VarType::Object:
        m_obj = other.m_obj;
        if (m_obj)
            m_obj->AddRef();
        break;
    case VarType::Array:
        m_arr = other.m_arr;
        m_arr->AddRef();
        break;
    default:
        m_i8 = other.m_i8;
        break;
    }
}

void Value::ClearSlow() noexcept
{
    switch (m_type) {
    case VarType::String:
        m_str.~String();
        break;
    case VarType::Object:
        if (m_obj)
            m_obj->Release();
        break;
    case VarType::Array:
        m_arr->Release();
        break;
    default:
        break;
    }
    // The type is left as it was; a caller that goes on using the value must set it.
    m_i8 = 0;
}

DispId FindNamedId(std::span<const NamedId> table, std::u16string_view name)
{
    for (const NamedId& entry : table)
        if (EqualsNoCase(entry.name, name))
            return entry.id;
    return kDispIdUnknown;
}

Value DefaultValue(Object* object)
{
    if (!object)
        Raise(kErrObjectNotSet);
    Value result;
    // Keeps the object alive through the call, whose code may drop the last other reference.
    RefPtr<Object> hold = RefPtr<Object>::Share(object);
    object->Invoke(kDispIdValue, kDispatchMethod | kDispatchPropertyGet, {}, &result);
    return result;
}

} // namespace platform::script

namespace platform::script {

TrackedObject::TrackedObject(ObjectTracker* tracker) : m_tracker(tracker)
{
    if (m_tracker)
        m_tracker->Link(this);
}

TrackedObject::~TrackedObject()
{
    if (m_tracker)
        m_tracker->Unlink(this);
}

void ObjectTracker::Link(TrackedObject* o)
{
    o->m_prev = nullptr;
    o->m_next = m_head;
    if (m_head)
        m_head->m_prev = o;
    m_head = o;
}

// The object must be in this list, since a null m_prev is taken to mean that it is the head.
void ObjectTracker::Unlink(TrackedObject* o)
{
    if (o->m_prev)
        o->m_prev->m_next = o->m_next;
    else
        m_head = o->m_next;
    if (o->m_next)
        o->m_next->m_prev = o->m_prev;
    o->m_prev = o->m_next = nullptr;
}

void ObjectTracker::ReleaseAll()
{
    // Hold every object first: dropping one object's references may destroy others.
    std::vector<RefPtr<TrackedObject>> live;
    for (TrackedObject* o = m_head; o; o = o->m_next)
        live.push_back(RefPtr<TrackedObject>::Share(o));
    for (auto& o : live) {
        Unlink(o.get());
        // Stops the destructor from unlinking the object a second time.
        o->m_tracker = nullptr;
        o->OnUntracked();
    }
    // Starts only when the list is empty of these objects, so code run by a release finds none of
    // them still linked. Objects without other owners die as `live` goes.
    for (auto& o : live)
        o->ReleaseReferences();
}

} // namespace platform::script
