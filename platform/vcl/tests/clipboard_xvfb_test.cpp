// The clipboard object on the desktop's clipboard under the private X server: another
// program reads what it puts and puts what it reads.
#include "platform/vcl/clipbrd.h"

#include <kelmar/testing/ChildProcess.h>
#include <kelmar/testing/TreePaths.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace Vcl {
namespace {

// The peer's next line, the events pumped meanwhile: the X server asks this process
// for the clipboard's content while the peer reads it.
std::optional<std::string> ReadPumping(KelmarTest::ChildProcess& peer)
{
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < guard) {
        platform::winuser::ProcessEvents(10);
        if (std::optional<std::string> line = peer.ReadLine(std::chrono::milliseconds(10)))
            return line;
    }
    return std::nullopt;
}

TEST(ClipboardXvfbTest, AnotherProgramReadsAndPutsTheDesktopsText)
{
    const std::shared_ptr<platform::IClipboardBackend> desktop =
        platform::winuser::CreateDesktopClipboardBackend();
    ASSERT_NE(nullptr, desktop);
    const std::shared_ptr<platform::IClipboardBackend> previous = platform::SetClipboardBackend(desktop);
    ASSERT_NE(nullptr, previous);
    KelmarTest::ChildProcess peer({KelmarTest::TreePath(KELMAR_CLIPBOARD_PEER)});

    Clipboard()->SetTextBuf("Z\xfc"
                            "rich");
    ASSERT_TRUE(peer.WriteLine("read"));
    EXPECT_EQ("text 5ac3bc72696368", ReadPumping(peer).value_or("(nothing)")); // "Zürich" as UTF-8

    ASSERT_TRUE(peer.WriteLine("write c581c3b364c5ba")); // "Łódź"
    EXPECT_EQ("written", ReadPumping(peer).value_or("(nothing)"));
    std::string text;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (text != "?\xf3"
                   "d?" &&
           std::chrono::steady_clock::now() < guard) {
        platform::winuser::ProcessEvents(10); // the change of owner reaches the backend
        const AnsiString read = Clipboard()->AsText();
        text = read.IsEmpty() ? std::string() : read.c_str();
    }
    EXPECT_EQ("?\xf3"
              "d?",
              text);
    platform::SetClipboardBackend(previous);
}

} // namespace
} // namespace Vcl
