// What another process sends about windows: a frame's body read as a request and as a
// reply. No crash, hang or leak; what is decoded encodes back to the same body.
#include "winuser_desktop_wire.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform::winuser::desktop;
    const std::string body(reinterpret_cast<const char*>(data), size);
    if (const auto request = DecodeRequest(body)) {
        if (EncodeRequest(*request).substr(4) != body)
            std::abort();
    }
    if (const auto reply = DecodeReply(body)) {
        if (EncodeReply(*reply).substr(4) != body)
            std::abort();
    }
    return 0;
}
