// PairT: a plain two-member value, the element of maps and of hash tables that
// associate a key (`first`) with a value (`second`). Tables of pairs hash and compare
// `first` only (HashTableTraits_Pair_Delegate).
#pragma once

#include <utility>

namespace vosk {

template <class A, class B>
struct PairT
{
    PairT() = default;
    // Members are built in order, so a failing copy of `second` destroys `first`.
    PairT(const A& a, const B& b) : first(a), second(b) {}
    PairT(const PairT&) = default;
    PairT(PairT&&) = default;
    PairT& operator=(const PairT&) = default;
    PairT& operator=(PairT&&) = default;
    ~PairT() = default;

    A first{};
    B second{};
};

} // namespace vosk
