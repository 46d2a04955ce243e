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

} // namespace vosk
