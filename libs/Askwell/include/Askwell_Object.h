// The IUnknown of the query library's concrete classes: the three operations of every
// interface base go to the one count of Holdwell::UnknownImplBase, and the last
// Release deletes the object. So the classes can be held as Holdwell::CoPtr of the
// class itself, and made on the heap with new (count 1, adopted by the first
// pointer) or, where a caller only needs a value to copy from, on the stack.
#pragma once

#include <Holdwell_ComObj.h>

#include <cstdint>

#define ASKWELL_UNKNOWN_IMPL                                                                                 \
    HRESULT QueryInterface(REFIID iid, void** object) override                                               \
    {                                                                                                        \
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);                                       \
    }                                                                                                        \
    std::uint32_t AddRef() override                                                                          \
    {                                                                                                        \
        return Holdwell::UnknownImplBase::AddRef();                                                          \
    }                                                                                                        \
    std::uint32_t Release() override                                                                         \
    {                                                                                                        \
        return Holdwell::UnknownImplBase::Release();                                                         \
    }                                                                                                        \
    void Destroy_() override                                                                                 \
    {                                                                                                        \
        delete this;                                                                                         \
    }
