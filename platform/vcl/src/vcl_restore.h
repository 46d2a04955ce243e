// Puts a member back when a scope ends, however it ends: the filer's state while it
// walks into sub-objects, children and inline components.
#pragma once

namespace Vcl::Private {

template <class T>
class Restore
{
public:
    explicit Restore(T& member) : m_member(member), m_saved(member) {}
    ~Restore() { m_member = m_saved; }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& m_member;
    T m_saved;
};

} // namespace Vcl::Private
