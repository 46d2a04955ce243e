// Runs a callable through the exception guard, so that an error leaving it lands
// in error information instead of unwinding further.
#pragma once

#include <Faulter_Errors.h>
#include <zunt_Functor.h>

namespace Tablora {
namespace Private {

// `info` is empty afterwards exactly when `f` returned.
template <class F>
void Guarded(const F& f, Faulter::ExceptionInfoPtr& info)
{
    struct Call final : zunt::IFunctor
    {
        void Invoke(void* parameter) const override { (*static_cast<const F*>(parameter))(); }
    };
    const Call call;
    info = nullptr;
    Faulter::SafeExecute_(&call, const_cast<F*>(&f), info);
}

} // namespace Private
} // namespace Tablora
