// The RTF reader over outside bytes: anything is read without a crash, within the
// nesting bound, and what it read goes through the writer and back unchanged.
#include "richedit_internal.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace platform::richedit;

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libfontconfig.so\nleak:libglib-2.0.so\n"
           "leak:libqoffscreen.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 3;
    static char name[] = "fuzz", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    new QGuiApplication(argc, argv); // lives as long as the process
    return 0;
}

namespace {

std::u16string Read(std::string_view rtf, bool* accepted = nullptr)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    const bool ok = ReadRtf(cursor, rtf, DefaultCharFormat());
    if (accepted)
        *accepted = ok;
    return PlainText(doc, 0, TextLength(doc));
}

std::string Write(std::string_view rtf)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    ReadRtf(cursor, rtf, DefaultCharFormat());
    return WriteRtf(doc, 0, TextLength(doc));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view rtf(reinterpret_cast<const char*>(data), size);
    Read(rtf);
    // Written out, the text is 7-bit, ends with its brace, and reads back as the same
    // text; written again it is the same RTF.
    const std::string out = Write(rtf);
    if (out.empty() || out.back() != '}')
        std::abort();
    for (char c : out) {
        if (static_cast<unsigned char>(c) > 127)
            std::abort();
    }
    bool accepted = false;
    const std::u16string once = Read(out, &accepted);
    if (!accepted)
        std::abort();
    if (Write(out) != Write(Write(out)))
        std::abort();
    if (Read(Write(out)) != once)
        std::abort();
    return 0;
}
