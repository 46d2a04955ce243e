// ClosureT: a member function bound to an object (both empty at first), the
// notification slot of pools and caches. Calling an empty closure does nothing.
#pragma once

namespace vosk {

template <class Signature>
class ClosureT;

template <class... A>
class ClosureT<void(A...)>
{
public:
    bool IsEmpty() const { return m_pFunction == nullptr; }

    template <class C, void (C::*Method)(A...)>
    void Bind(C* object)
    {
        m_pFunction = [](void* o, A... args) { (static_cast<C*>(o)->*Method)(args...); };
        m_pObject = object;
    }
    void Clear()
    {
        m_pFunction = nullptr;
        m_pObject = nullptr;
    }

    void operator()(A... args) const
    {
        if (m_pFunction)
            m_pFunction(m_pObject, args...);
    }

private:
    void (*m_pFunction)(void*, A...) = nullptr;
    void* m_pObject = nullptr;
};

} // namespace vosk
