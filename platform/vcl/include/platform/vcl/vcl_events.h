// Events: closures of an object and a member function of the event's signature,
// held by value.
//
// TEvent<Signature> is what a component keeps for each event (OnClick is a
// TNotifyEvent): empty after construction, true when assigned, equal to another when
// object and member are the same, and called like a function; calling an empty one is
// the caller's test, as in the class library. TMethod is the same closure without its
// signature's type, as property access by name and the filer pass it around; it
// remembers the signature it was made for, so that it is only ever turned back into
// an event of that signature.
#pragma once

#include "platform/vcl/vcl_object.h"

#include <bit>
#include <type_traits>
#include <typeinfo>

namespace Vcl {

using TMethodCode = void (TObject::*)();

struct TMethod
{
    TMethodCode Code = nullptr;
    TObject* Data = nullptr;
    const std::type_info* Signature = nullptr;

    bool Assigned() const noexcept { return Code != nullptr && Data != nullptr; }
    friend bool operator==(const TMethod& a, const TMethod& b) noexcept
    {
        return a.Data == b.Data && a.Code == b.Code;
    }
};

namespace Private {
[[noreturn]] void ErrSignature(const std::type_info& wanted, const std::type_info* given);

// A member function of TObject's classes without its signature, and back: the bits of
// a member pointer are kept as they are (every such pointer has the same size and
// layout), and a code is only ever turned back into the signature it came from.
template <class Member>
TMethodCode EraseCode(Member member) noexcept
{
    static_assert(sizeof(Member) == sizeof(TMethodCode));
    return std::bit_cast<TMethodCode>(member);
}
template <class Member>
Member RestoreCode(TMethodCode code) noexcept
{
    static_assert(sizeof(Member) == sizeof(TMethodCode));
    return std::bit_cast<Member>(code);
}
} // namespace Private

template <class Signature>
class TEvent;

template <class R, class... A>
class TEvent<R(A...)>
{
public:
    using Signature = R(A...);
    using Member = R (TObject::*)(A...);

    TEvent() noexcept = default;
    TEvent(std::nullptr_t) noexcept {}
    // A member of the object's class or of one of its bases.
    template <class C, class M>
    requires std::is_base_of_v<M, C> && std::is_base_of_v<TObject, M> TEvent(C* object, R (M::*member)(A...))
    noexcept : m_data(object), m_code(static_cast<Member>(member)) {}

    explicit operator bool() const noexcept { return m_data != nullptr && m_code != nullptr; }
    R operator()(A... args) const { return (m_data->*m_code)(static_cast<A&&>(args)...); }

    TObject* Data() const noexcept { return m_data; }
    Member Code() const noexcept { return m_code; }

    TMethod ToMethod() const noexcept { return {Private::EraseCode(m_code), m_data, &typeid(Signature)}; }
    // The empty method gives the empty event; a method of another signature is a
    // Faulter assertion.
    static TEvent FromMethod(const TMethod& method)
    {
        TEvent event;
        if (!method.Assigned())
            return event;
        if (!method.Signature || *method.Signature != typeid(Signature))
            Private::ErrSignature(typeid(Signature), method.Signature);
        event.m_data = method.Data;
        event.m_code = Private::RestoreCode<Member>(method.Code);
        return event;
    }

    friend bool operator==(const TEvent& a, const TEvent& b) noexcept = default;

private:
    TObject* m_data = nullptr;
    Member m_code = nullptr;
};

using TNotifyEvent = TEvent<void(TObject* Sender)>;

// The published method `name` (ASCII case ignored) of the object's class or one of its
// parents, as a closure on the object; empty when there is none.
TMethod MethodAddress(TObject* object, Textura::LightStringT<char> name);

// The published name of the closure's method, looked up in the class of its object;
// empty for an empty closure or a method that is not published.
AnsiString MethodName(const TMethod& method);
template <class Signature>
AnsiString MethodName(const TEvent<Signature>& event)
{
    return MethodName(event.ToMethod());
}

} // namespace Vcl
