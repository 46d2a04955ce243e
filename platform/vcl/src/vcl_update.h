// An update bracket around a body: EndUpdate runs also when the body raises, and a
// failure of EndUpdate itself (a change handler) is never raised during unwinding.
#pragma once

namespace Vcl::Private {

template <class T, class F>
void WithinUpdate(T& target, F&& body)
{
    target.BeginUpdate();
    try {
        body();
    } catch (...) {
        target.EndUpdate();
        throw;
    }
    target.EndUpdate();
}

} // namespace Vcl::Private
