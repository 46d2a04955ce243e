// Objects that copy themselves into a smart pointer of a given type. Cloneable<Ptr>
// is the interface; CloneableImpl<T, Ptr> implements it for class T with T's copy
// constructor, completing the copy into a counted object with `Object` (by default
// Holdwell's AutoObject over T and RefObject, for classes held by AutoPtr). A class
// lists CloneableImpl over itself among its bases:
//
//     class Literal : public Term, public ZEPT::CloneableImpl<Literal, ExpressionPtr> { ... };
#pragma once

#include <Holdwell_RefObject.h>

namespace ZEPT {

template <class Ptr>
class Cloneable
{
public:
    virtual Ptr Clone() const = 0;

protected:
    ~Cloneable() = default;
};

template <class T, class Ptr, class Object = Holdwell::AutoObject<T, Holdwell::RefObject>>
class CloneableImpl : public virtual Cloneable<Ptr>
{
public:
    Ptr Clone() const override { return Ptr(new Object(static_cast<const T&>(*this))); }

protected:
    ~CloneableImpl() = default;
};

} // namespace ZEPT
