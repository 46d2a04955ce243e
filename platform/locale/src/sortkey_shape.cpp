#include "sortkey_shape.h"

namespace platform::detail {
namespace {

constexpr std::uint8_t kSeparator = 0x01;
constexpr std::uint8_t kEscape = 0x02;
constexpr int kSections = 5;

// Writes a key section by section. Bytes beyond the room are counted, not
// written, so one pass gives both the size and (when it fits) the key.
class KeyWriter
{
public:
    KeyWriter(std::uint8_t* out, std::size_t room) : out_(out), room_(out ? room : 0) {}

    // Writes one section and the separator after it (0x00 after the last one).
    template <class Body>
    void Section(Body body)
    {
        body();
        ++sections_;
        Byte(sections_ < kSections ? kSeparator : 0x00);
    }
    void SectionByte(std::uint8_t b)
    {
        if (b <= kEscape) {
            Byte(kEscape);
            Byte(static_cast<std::uint8_t>(b + 2));
        } else {
            Byte(b);
        }
    }
    void SectionBytes(const std::uint8_t* p, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            SectionByte(p[i]);
    }
    // Adds the empty sections up to the fifth and returns the key's size.
    std::size_t Finish()
    {
        while (sections_ < kSections)
            Section([] {});
        return size_;
    }

private:
    void Byte(std::uint8_t b)
    {
        if (size_ < room_)
            out_[size_] = b;
        ++size_;
    }

    std::uint8_t* out_;
    std::size_t room_;
    std::size_t size_ = 0;
    int sections_ = 0;
};

} // namespace

std::size_t ReshapeIcuSortKey(const std::uint8_t* icuKey, std::size_t n, std::uint8_t* out, std::size_t room)
{
    KeyWriter writer(out, room);
    std::size_t end = n > 0 && icuKey[n - 1] == 0x00 ? n - 1 : n;
    std::size_t start = 0;
    // Primary and secondary end at ICU's level separators; everything after them
    // (the tertiary level) is the third section, escaped as a whole.
    for (int level = 0; level < 2; ++level) {
        std::size_t stop = start;
        while (stop < end && icuKey[stop] != kSeparator)
            ++stop;
        writer.Section([&] { writer.SectionBytes(icuKey + start, stop - start); });
        start = stop < end ? stop + 1 : end;
    }
    writer.Section([&] { writer.SectionBytes(icuKey + start, end - start); });
    return writer.Finish();
}

std::size_t CodeUnitSortKey(const char16_t* text, std::size_t n, std::uint8_t* out, std::size_t room)
{
    KeyWriter writer(out, room);
    writer.Section([&] {
        for (std::size_t i = 0; i < n; ++i) {
            writer.SectionByte(static_cast<std::uint8_t>(text[i] >> 8));
            writer.SectionByte(static_cast<std::uint8_t>(text[i] & 0xFF));
        }
    });
    return writer.Finish();
}

} // namespace platform::detail
