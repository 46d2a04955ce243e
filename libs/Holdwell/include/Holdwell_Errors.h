// The errors the smart pointers raise when a pointer is empty or a cast fails, and
// a few debugging aids.
//
// Each message is formatted into a buffer of 10,240 characters (cut at 10,239). The
// plain forms are raised as ordinary errors; the DbgHelpers forms reach the user
// wrapped in the assertion text, with the file and line of the check.
#pragma once

namespace Holdwell {

class RefObjectBase;

// "Attempt to dereference null pointer %s.\r\n\r\nFILE=%s\r\nLINE=%d"
[[noreturn]] void ThrowError_NullData_(const char* typeName, const char* file, int line);
// "Attempt to dereference null pointer %s."
[[noreturn]] void ThrowError_NullData_(const char* typeName);
// "Could not cast from %s to %s\r\n\r\nFILE=%s\r\nLINE=%d"
[[noreturn]] void ThrowError_InvalidCast_(const char* fromType, const char* toType, const char* file,
                                          int line);
// "Could not cast from %s to %s"
[[noreturn]] void ThrowError_InvalidCast_(const char* fromType, const char* toType);
// "Invalid typecast from %s to %s\r\n\r\nFILE: %s\r\nLINE: %d"
[[noreturn]] void __ThrowError_InvalidCast(const char* fromType, const char* toType, const char* file,
                                           int line);
// "Invalid typecast from %s to %s"
[[noreturn]] void __ThrowError_InvalidCast(const char* fromType, const char* toType);

// The run-time (readable) type name of the complete object; null for null. The text
// lives as long as the process.
const char* GetClassName_(const RefObjectBase* object);

namespace DbgHelpers {

// "Attempt to dereference NULL AutoPointer of class %s."
[[noreturn]] void ThrowError_NullData(const char* className, const char* file, int line);
// "Attempt to dereference invalid AutoPointer of class %s.\r\nThe underlying object is already destroyed."
[[noreturn]] void ThrowError_DestroyedData(const char* className, const char* file, int line);
// "Incorrect attachment of raw pointer of class %s to AutoPointer of class %s.\r\n
//  Referenced object is already managed by another AutoPointer."
[[noreturn]] void ThrowError_AttachReferenced(const char* rawClass, const char* pointerClass,
                                              const char* file, int line);
// "Object of class %s overrides counting functions or notifications without calling
//  CallCountingOverrides_ in its constructor."
[[noreturn]] void ThrowError_UndeclaredOverrides(const char* className, const char* file, int line);

// A growable array of addresses: capacity 1 at first, doubled when full.
class PtrArray
{
public:
    PtrArray() = default;
    PtrArray(const PtrArray&) = delete;
    PtrArray& operator=(const PtrArray&) = delete;
    ~PtrArray() { Empty(); }

    void Add(void* p);
    int Count() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    void* operator[](int i) const { return m_items[i]; } // no range check
    // Linear search; `index` is the position, or -1.
    bool Find(const void* p, int& index) const;
    void Remove(const void* p); // the first equal entry, if any
    void RemoveAt(int i);
    void Empty(); // frees the storage

private:
    void** m_items = nullptr;
    int m_count = 0;
    int m_capacity = 0;
};

// A callback bound to an object: a member function and the object, both empty at load.
template <class Arg>
struct MethodClosureT
{
    void (*function)(void* object, Arg arg) = nullptr;
    void* object = nullptr;

    bool IsEmpty() const { return function == nullptr; }
    void operator()(Arg arg) const
    {
        if (function)
            function(object, arg);
    }

    template <class C, void (C::*Method)(Arg)>
    void Bind(C* target)
    {
        function = [](void* o, Arg a) { (static_cast<C*>(o)->*Method)(a); };
        object = target;
    }

    void Clear()
    {
        function = nullptr;
        object = nullptr;
    }
};

// Lifetime hooks for a leak tracer. Nothing in this library calls them.
extern MethodClosureT<RefObjectBase*> g_OnCreateObject;
extern MethodClosureT<RefObjectBase*> g_OnDestroyObject;
extern MethodClosureT<const char*> g_OnCreateCoObject;
extern MethodClosureT<const char*> g_OnDestroyCoObject;
extern bool g_bInsideObjectTracer;

} // namespace DbgHelpers
} // namespace Holdwell
