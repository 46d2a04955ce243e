#include "vosk_HashTables.h"

namespace vosk {
namespace {

// A table starts with this many buckets: small enough for the many tables that hold
// a handful of elements (the children of a tree node), large enough not to rehash
// at once.
constexpr int kInitialBuckets = 8;
// The largest power of two an int holds; a table never asks for more buckets.
constexpr int kMaxBuckets = 1 << 30;

// A 32-bit finaliser: every input bit affects every output bit, so that keys that
// differ only in high bits (addresses, shifted ids) still spread over the buckets.
unsigned int Mix(unsigned int x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

} // namespace

// The rule: with no buckets, the smallest power of two from kInitialBuckets up that
// holds the required count; afterwards, double whenever the count would exceed the
// bucket count, so the load stays at 1 or below (up to kMaxBuckets).
bool AdjustNumberOfBuckets_(int nRequiredCount, int nNumberOfBuckets, int& newNumberOfBuckets)
{
    if (nNumberOfBuckets > 0 && nRequiredCount <= nNumberOfBuckets)
        return false;
    int buckets = nNumberOfBuckets > 0 ? nNumberOfBuckets : kInitialBuckets;
    while (buckets < nRequiredCount && buckets < kMaxBuckets)
        buckets *= 2;
    if (buckets == nNumberOfBuckets)
        return false;
    newNumberOfBuckets = buckets;
    return true;
}

int HashTraits<unsigned int>::HashValue(unsigned int value)
{
    return static_cast<int>(Mix(value) & 0x7FFFFFFFu);
}

int HashTraits<unsigned short>::HashValue(unsigned short value)
{
    return static_cast<int>(Mix(value) & 0x7FFFFFFFu);
}

} // namespace vosk
