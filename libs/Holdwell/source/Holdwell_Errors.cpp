/*
 * Turns failed pointer checks, casts and attachments into exceptions with a formatted message,
 * names an object's class, and keeps a growable array of raw pointers. The plain error functions
 * go through Raise, with any file and line written into the text; those in DbgHelpers go through
 * RaiseAssertion, which passes file and line separately. The name cache in GetClassName_ is shared
 * between threads and has its own mutex; PtrArray has no lock.
 */
#include "Holdwell_Errors.h"

#include "Holdwell_RefObject.h"

#include <Faulter_Errors.h>
#include <platform/format.h>
#include <platform/typename.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <typeinfo>
#include <unordered_map>

namespace Holdwell {
namespace {

struct Text
{
    char buffer[Faulter::kMessageBufferSize];
    int length;
};

template <class... A>
void FormatInto(Text& text, const char* format, const A&... args)
{
    const platform::PackedFormatArgs<A...> packed(args...);
    const std::size_t n = platform::FormatTo(text.buffer, sizeof text.buffer, format, packed.args());
    // A result as large as the buffer or larger is cut to the buffer size minus 1, so the length
    // never counts the last byte.
    text.length = n < sizeof text.buffer ? static_cast<int>(n) : static_cast<int>(sizeof text.buffer - 1);
}

template <class... A>
[[noreturn]] void Raise(const char* format, const A&... args)
{
    Text text;
    FormatInto(text, format, args...);
    Faulter::ThrowException_(text.buffer, text.length);
}

template <class... A>
[[noreturn]] void RaiseAssertion(const char* file, int line, const char* format, const A&... args)
{
    Text text;
    FormatInto(text, format, args...);
    Faulter::ThrowAssertException(text.buffer, file, line);
}

} // namespace

void ThrowError_NullData_(const char* typeName, const char* file, int line)
{
    Raise("Attempt to dereference null pointer %s.\r\n\r\nFILE=%s\r\nLINE=%d", typeName, file, line);
}

void ThrowError_NullData_(const char* typeName)
{
    Raise("Attempt to dereference null pointer %s.", typeName);
}

void ThrowError_InvalidCast_(const char* fromType, const char* toType, const char* file, int line)
{
    Raise("Could not cast from %s to %s\r\n\r\nFILE=%s\r\nLINE=%d", fromType, toType, file, line);
}

void ThrowError_InvalidCast_(const char* fromType, const char* toType)
{
    Raise("Could not cast from %s to %s", fromType, toType);
}

void __ThrowError_InvalidCast(const char* fromType, const char* toType, const char* file, int line)
{
    Raise("Invalid typecast from %s to %s\r\n\r\nFILE: %s\r\nLINE: %d", fromType, toType, file, line);
}

void __ThrowError_InvalidCast(const char* fromType, const char* toType)
{
    Raise("Invalid typecast from %s to %s", fromType, toType);
}

// The name is that of the object's dynamic type, not of RefObjectBase. A null object gives a null
// name, which the caller must be ready for.
const char* GetClassName_(const RefObjectBase* object)
{
    if (!object)
        return nullptr;
    // Readable names are made once per type and kept for the life of the process
    // (never destroyed, so a name handed out stays valid during exit).
    static std::mutex* const lock = new std::mutex;
    static auto* const names = new std::unordered_map<const std::type_info*, std::string>;
    const std::type_info& type = typeid(*object);
    std::lock_guard<std::mutex> guard(*lock);
    // The key is the address of the type_info. Map elements keep their place when the table grows,
    // so a name returned earlier stays valid after the lock is released and other types are added.
    auto found = names->find(&type);
    if (found == names->end())
        found = names->emplace(&type, platform::TypeName(type)).first;
    return found->second.c_str();
}

namespace DbgHelpers {

void ThrowError_NullData(const char* className, const char* file, int line)
{
    RaiseAssertion(file, line, "Attempt to dereference NULL AutoPointer of class %s.", className);
}

void ThrowError_DestroyedData(const char* className, const char* file, int line)
{
    RaiseAssertion(file, line,
                   "Attempt to dereference invalid AutoPointer of class %s.\r\n"
                   "The underlying object is already destroyed.",
                   className);
}

void ThrowError_AttachReferenced(const char* rawClass, const char* pointerClass, const char* file, int line)
{
    RaiseAssertion(file, line,
                   "Incorrect attachment of raw pointer of class %s to AutoPointer of class %s.\r\n"
                   "Referenced object is already managed by another AutoPointer.",
                   rawClass, pointerClass);
}

void ThrowError_UndeclaredOverrides(const char* className, const char* file, int line)
{
    RaiseAssertion(file, line,
                   "Object of class %s overrides counting functions or notifications without calling "
                   "CallCountingOverrides_ in its constructor.",
                   className);
}

// Capacity doubles from 1, so the fifth pointer allocates 8 slots and copies 4. The new block is
// allocated before the old one is deleted, so a bad_alloc leaves the array as it was. A pointer
// already present is stored again.
void PtrArray::Add(void* p)
{
    if (m_count == m_capacity) {
        if (m_capacity > (1 << 29))
            throw std::bad_alloc(); // doubling would overflow
        const int capacity = m_capacity ? m_capacity * 2 : 1;
        void** items = new void*[static_cast<std::size_t>(capacity)];
        // On the first growth m_items may be null, and memcpy must not get a null pointer even for
        // zero bytes.
        if (m_count > 0)
            std::memcpy(items, m_items, static_cast<std::size_t>(m_count) * sizeof(void*));
        delete[] m_items;
        m_items = items;
        m_capacity = capacity;
    }
    m_items[m_count++] = p;
}

bool PtrArray::Find(const void* p, int& index) const
{
    for (int i = 0; i < m_count; ++i) {
        if (m_items[i] == p) {
            index = i;
            return true;
        }
    }
    index = -1;
    return false;
}

// Only the first match goes: {A, B, A} without A becomes {B, A}. A pointer that is not in the
// array changes nothing.
void PtrArray::Remove(const void* p)
{
    int index;
    if (Find(p, index))
        RemoveAt(index);
}

void PtrArray::RemoveAt(int i)
{
    if (m_count <= 0)
        return;
    // Later pointers move down one slot, which keeps their order: with 5 items and i = 1, three
    // pointers move from slot 2 to slot 1. For the last item only the count drops.
    if (i >= 0 && i < m_count - 1)
        std::memmove(m_items + i, m_items + i + 1, static_cast<std::size_t>(m_count - 1 - i) * sizeof(void*));
    --m_count;
}

// Frees the slots, not the objects they point to. The next Add starts again at capacity 1.
void PtrArray::Empty()
{
    delete[] m_items;
    m_items = nullptr;
    m_count = 0;
    m_capacity = 0;
}

MethodClosureT<RefObjectBase*> g_OnCreateObject;
MethodClosureT<RefObjectBase*> g_OnDestroyObject;
MethodClosureT<const char*> g_OnCreateCoObject;
MethodClosureT<const char*> g_OnDestroyCoObject;
bool g_bInsideObjectTracer = false;

} // namespace DbgHelpers
} // namespace Holdwell
