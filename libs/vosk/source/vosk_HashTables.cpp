#include "vosk_HashTables.h"

namespace vosk {
namespace {

// The bucket counts: primes that roughly double from one to the next and lie far
// from powers of two. The bucket of a key is its hash modulo the count, and the
// string hashes (a rotate-and-xor over the characters) are weak in their low bits:
// with a power of two most buckets of a large table of similar keys stay empty. The
// first counts are small for the many tables that hold a handful of elements (the
// children of a tree node).
constexpr int kBucketCounts[] = {
    7,       13,       29,       53,       97,        193,       389,       769,       1543,      3079,
    6151,    12289,    24593,    49157,    98317,     196613,    393241,    786433,    1572869,   3145739,
    6291469, 12582917, 25165843, 50331653, 100663319, 201326611, 402653189, 805306457, 1610612741};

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

// The rule: the smallest count of the table that holds the required count, asked for
// whenever the elements would outnumber the buckets, so the load stays at 1 or below
// (up to the largest count, which the table then keeps).
bool AdjustNumberOfBuckets_(int nRequiredCount, int nNumberOfBuckets, int& newNumberOfBuckets)
{
    if (nNumberOfBuckets > 0 && nRequiredCount <= nNumberOfBuckets)
        return false;
    int buckets = 0;
    for (int count : kBucketCounts) {
        buckets = count;
        if (count >= nRequiredCount)
            break;
    }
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
