// WriteRoom: a stream that holds what is written to it in memory of its own (a
// journal's capture) lends a list that room, so that the list lays out a run of
// records where the stream keeps it instead of in a buffer the write copies from.
//
// A list asks the stream object for IID_WriteRoom_ (WriteRoomOf). Room(at, count) gives
// room for a write of `count` bytes at `at`; asked again for the same `at` with a larger
// count, it keeps the bytes laid out so far. WriteFromRoom(at, count) then takes the
// first `count` bytes of the room as a write of them at `at` would: the stream's
// position ends past them. The stream may be read and sought between the two, and the
// room stays where it was; a write leaves it unused and its bytes lost. A stream that
// has no room to lend now (it writes through to its file) answers null, and the list
// writes as usual.
#pragma once

#include <platform/com.h>

#include <cstddef>

namespace Laddera {

inline constexpr IID IID_WriteRoom_ = {
    0x3C8E51A7, 0x92D4, 0x4B6E, {0xA1, 0x0F, 0x5D, 0x27, 0xC9, 0x84, 0x6B, 0xE3}};

class WriteRoom
{
public:
    // Room for `count` bytes of a write at `at`, valid until the next Room or write;
    // null where the stream lends none now.
    virtual char* Room(long long at, std::size_t count) = 0;
    // The write of the room's first `count` bytes at `at` (the `at` of the last Room).
    virtual void WriteFromRoom(long long at, std::size_t count) = 0;

protected:
    ~WriteRoom() = default;
};

// The WriteRoom of the stream object, or null when it has none. The pointer is valid
// while the object lives.
inline WriteRoom* WriteRoomOf(IUnknown* stream)
{
    void* room = nullptr;
    if (!stream || FAILED(stream->QueryInterface(IID_WriteRoom_, &room)) || !room)
        return nullptr;
    stream->Release();
    return static_cast<WriteRoom*>(room);
}

} // namespace Laddera
