// The requests and replies between processes about their windows: one request and
// one reply per connection, each a frame of a 32-bit length and its body, integers
// little-endian, text in UTF-16 units. Every size read is bounded; a frame that is
// short, too long or holds more than it says is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::winuser::desktop {

inline constexpr std::size_t kMaxText = 1 << 16;     // units of text in a frame
inline constexpr std::size_t kMaxHandles = 1 << 16;  // windows in a list
inline constexpr std::size_t kMaxFrame = 4 + 64 + 2 * kMaxText + 8 * kMaxHandles;

enum class Op : std::uint8_t
{
    List = 1,       // the process's top-level windows
    IsWindow = 2,
    ThreadId = 3,   // the window's thread
    ClassName = 4,
    Text = 5,       // the window's own text, as GetWindowText reads it
    Visible = 6,
    Send = 7,       // a message with integer parameters, or a marshalled text message
    SetPos = 8,
    Show = 9,
    Foreground = 10,
};

struct Request
{
    Op op = Op::List;
    std::uint64_t hwnd = 0;
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    std::uint32_t flags = 0;
    std::uint32_t timeout = 0;
    std::int32_t args[4] = {};
    std::u16string text;
};

struct Reply
{
    bool ok = false;
    std::uint32_t error = 0;
    std::int64_t result = 0;
    std::vector<std::uint64_t> handles;
    std::u16string text;
};

// The frame with its length in front.
std::string EncodeRequest(const Request& request);
std::string EncodeReply(const Reply& reply);
// A body (the bytes after the length); none when it is malformed.
std::optional<Request> DecodeRequest(const std::string& body);
std::optional<Reply> DecodeReply(const std::string& body);

} // namespace platform::winuser::desktop
