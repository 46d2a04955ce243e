// How deep the objects, lists and collections of a form file nest: the readers and
// writers of both forms recurse once a level, so a hostile file must not take them
// deeper than this.
#pragma once

namespace Vcl::Private {

inline constexpr int kMaxNesting = 256;

// One level more for as long as it lives; `fail` raises when that would pass the
// limit.
class Nesting
{
public:
    template <class F>
    Nesting(int& depth, F fail) : m_depth(depth)
    {
        if (m_depth >= kMaxNesting)
            fail();
        ++m_depth;
    }
    ~Nesting() { --m_depth; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

private:
    int& m_depth;
};

} // namespace Vcl::Private
