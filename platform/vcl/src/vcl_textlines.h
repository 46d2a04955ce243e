// The lines of a text form file by the offsets of what ObjectTextToBinary made of
// them: the offset of each object's first byte and each property's name in the
// binary stream, with the line of its keyword or name in the text. The reader of a
// memory stream that carries them (TMemoryStream::TextLines_) names the line in its
// errors.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Vcl::Private {

struct TextLines
{
    struct Entry
    {
        std::int64_t offset;
        int line;
    };

    std::int64_t begin = 0; // the bytes the conversion wrote: [begin, end)
    std::int64_t end = 0;
    std::vector<Entry> entries; // ascending offsets

    // The line of what begins at `offset` or, failing that, of the last entry before
    // it; 0 outside the bytes the conversion wrote.
    int LineAt(std::int64_t offset) const
    {
        if (offset < begin || offset >= end)
            return 0;
        const auto after = std::upper_bound(entries.begin(), entries.end(), offset,
                                            [](std::int64_t o, const Entry& e) { return o < e.offset; });
        return after == entries.begin() ? 0 : std::prev(after)->line;
    }
};

} // namespace Vcl::Private
