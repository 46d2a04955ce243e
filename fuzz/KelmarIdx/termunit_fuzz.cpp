// Index terms of any text, type and reversed flag: stored keys, both cached keys
// and the six comparisons never crash or hang, and the two full comparisons are
// antisymmetric; a text's sort key written into room of the caller's (as much room as
// the first text has units, so that keys both fit and do not) is the key as a string,
// or is not written. The first byte picks the types, the reversed flag and the case
// flag; the rest is split in two UTF-16 texts at its middle.
#include <KelmarIdx_TermUnit.h>

#include <Faulter_Exceptions.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using StringW = Textura::StringT<char16_t>;

StringW Units(const std::uint8_t* data, std::size_t bytes)
{
    StringW s;
    const int n = static_cast<int>(bytes / 2);
    if (n > 0) {
        s.Alloc(n);
        std::memcpy(s.str(), data, static_cast<std::size_t>(n) * 2);
    }
    return s;
}

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    const unsigned choice = data[0];
    const auto typeA = static_cast<KelmarDef::FieldTypeEnum>(choice % 5);
    const auto typeB = static_cast<KelmarDef::FieldTypeEnum>(choice / 5 % 5);
    const bool reversed = choice & 0x80;
    const unsigned long flags = 0x1000 | ((choice >> 6) & 1);
    const std::size_t half = (size - 1) / 2;
    const KelmarIdx::TermUnit a(Units(data + 1, half), typeA);
    const KelmarIdx::TermUnit b(Units(data + 1 + half, size - 1 - half), typeB);

    KelmarIdx::BinarySortKeyWriteStream stream(1031);
    a.WriteKey(&stream, reversed);
    KelmarIdx::BinarySearchKeyWriteStream search(1031);
    b.WriteKey(&search, reversed);

    if (Sign(a.SortCompareEx(1031, flags, reversed, b)) != -Sign(b.SortCompareEx(1031, flags, reversed, a)))
        std::abort();
    if (Sign(a.SearchCompareEx(1031, flags, reversed, b)) !=
        -Sign(b.SearchCompareEx(1031, flags, reversed, a)))
        std::abort();
    // The partial forms raise their documented errors for terms of the wrong kind.
    try {
        a.SortComparePartialEx(1031, flags, reversed, b);
    } catch (const Faulter::InformativeException&) {
    }
    try {
        a.SearchComparePartialEx(1031, flags, reversed, b);
    } catch (const Faulter::InformativeException&) {
    }
    Textura::StringT<char> key;
    const bool text = a.GetTextSortKey(1031, key);
    char room[512];
    const int capacity = static_cast<int>(std::min<std::size_t>(half / 2, sizeof room));
    const int length = a.WriteTextSortKey(1031, room, capacity);
    if (!text ? length != -1
              : length != key.Length() ||
                    (length > 0 && length <= capacity && std::memcmp(room, key.c_str(), length) != 0))
        std::abort();
    a.SortComparePartialRightEx(1031, flags, reversed, b);
    a.SortComparePartialBothSidesEx(1031, flags, reversed, b);
    return 0;
}
