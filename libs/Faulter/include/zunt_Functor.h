// zunt::IFunctor: the callable that an exception guard runs, and FunctorT, which
// adapts a plain function of one argument to it.
//
// The guard passes an untyped parameter through unchanged. With FunctorT the
// parameter points to a ParamTraitsT<P>::Holder, which points to the P value:
//
//     std::uint32_t code = 5;
//     zunt::ParamTraitsT<std::uint32_t>::Holder holder{&code};
//     zunt::FunctorT<std::uint32_t (*)(std::uint32_t), zunt::ParamTraitsT<std::uint32_t>> call(&Fn);
//     Faulter::SafeExecute_(&call, &holder, info);
#pragma once

namespace zunt {

struct IFunctor
{
    virtual void Invoke(void* parameter) const = 0;

protected:
    ~IFunctor() = default;
};

template <class P>
struct ParamTraitsT
{
    using ParamType = P;

    struct Holder
    {
        const P* value;
    };

    static const P& Get(void* parameter) { return *static_cast<const Holder*>(parameter)->value; }
};

// F is a function pointer (or any copyable callable) taking a P; its result is ignored.
template <class F, class Traits>
class FunctorT final : public IFunctor
{
public:
    explicit FunctorT(F function) : m_function(function) {}

    void Invoke(void* parameter) const override { static_cast<void>(m_function(Traits::Get(parameter))); }

private:
    F m_function;
};

} // namespace zunt
