// zunt::IFunctor: the callable that an exception guard runs, and FunctorT, which
// adapts a function of any number of arguments, or a method bound to its object,
// to it.
//
// The guard passes an untyped parameter through unchanged. With FunctorT the
// parameter points to a ParamTraitsT<P...>::Holder, which holds the arguments'
// addresses; an argument is passed on as a const reference, or as a plain one when
// it is named RefParam<T>:
//
//     std::uint32_t code = 5;
//     zunt::ParamTraitsT<std::uint32_t>::Holder holder{&code};
//     zunt::FunctorT<std::uint32_t (*)(std::uint32_t), zunt::ParamTraitsT<std::uint32_t>> call(&Fn);
//     Faulter::SafeExecute_(&call, &holder, info);
//
//     zunt::ParamTraitsT<String, zunt::RefParam<bool>>::Holder pack{&name, &flag};
//
// ParamTraitsT<> takes no arguments and ignores the parameter; ClosureT<C> is a
// method of C bound to an object, called without arguments.
#pragma once

#include <tuple>

namespace zunt {

struct IFunctor
{
    virtual void Invoke(void* parameter) const = 0;

protected:
    ~IFunctor() = default;
};

// An argument the function may change: passed on by plain reference.
template <class T>
struct RefParam
{
    using Type = T;
};

namespace Private {
template <class P>
struct ParamOf
{
    using Pointer = const P*;
};
template <class T>
struct ParamOf<RefParam<T>>
{
    using Pointer = T*;
};
} // namespace Private

template <class... P>
struct ParamTraitsT
{
    // The arguments' addresses, in order.
    using Holder = std::tuple<typename Private::ParamOf<P>::Pointer...>;

    template <class F>
    static void Call(const F& function, void* parameter)
    {
        if constexpr (sizeof...(P) == 0)
            static_cast<void>(function());
        else
            std::apply([&](auto... argument) { static_cast<void>(function(*argument...)); },
                       *static_cast<const Holder*>(parameter));
    }
};

template <class P>
struct ParamTraitsT<P>
{
    using ParamType = P;

    struct Holder
    {
        const P* value;
    };

    static const P& Get(void* parameter) { return *static_cast<const Holder*>(parameter)->value; }

    template <class F>
    static void Call(const F& function, void* parameter)
    {
        static_cast<void>(function(Get(parameter)));
    }
};

// A method bound to its object (neither owned).
template <class C>
class ClosureT
{
public:
    ClosureT(C* object, void (C::*method)()) : m_pObject(object), m_pMethod(method) {}

    void operator()() const { (m_pObject->*m_pMethod)(); }

private:
    C* m_pObject;
    void (C::*m_pMethod)();
};

// F is a function pointer (or any copyable callable) taking the traits' arguments;
// its result is ignored.
template <class F, class Traits>
class FunctorT final : public IFunctor
{
public:
    explicit FunctorT(F function) : m_function(function) {}

    void Invoke(void* parameter) const override { Traits::Call(m_function, parameter); }

private:
    F m_function;
};

} // namespace zunt
