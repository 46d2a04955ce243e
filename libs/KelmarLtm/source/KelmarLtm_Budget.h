// The number of nodes precompiling may make on this thread while the object lives;
// past it precompiling raises "Expression is too complex". Without one the number is
// unbounded.
#pragma once

namespace KelmarLtm {
namespace Private {

class PrecompileBudget
{
public:
    explicit PrecompileBudget(int nodes);
    ~PrecompileBudget();
    PrecompileBudget(const PrecompileBudget&) = delete;
    PrecompileBudget& operator=(const PrecompileBudget&) = delete;

private:
    int m_nFormer;
};

} // namespace Private
} // namespace KelmarLtm
