// The clipboard object over a fresh in-memory clipboard.
#include "platform/vcl/clipbrd.h"
#include "platform/vcl/graphics.h"

#include <platform/clipboard_testing.h>
#include <platform/globalmem.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace Vcl {
namespace {

// The tests put and read data through the clipboard object and check it from the other side with
// the platform's own calls, or the reverse. Each starts with a TemporaryClipboard, so nothing
// carries over from the one before. Bytes and PutUnicode open and close the clipboard themselves
// and are used only while the object does not hold it open. Narrow turns an AnsiString into a
// std::string for comparing.
std::string Narrow(const AnsiString& text)
{
    return text.IsEmpty() ? std::string() : std::string(text.c_str());
}

// The bytes the clipboard holds under `format`.
std::string Bytes(UINT format)
{
    EXPECT_TRUE(platform::OpenClipboard(nullptr));
    std::string bytes;
    // The block still belongs to the clipboard: it is locked, copied and unlocked, but not freed.
    // The copy takes the whole block, so terminators and inner zeros are kept.
    if (const platform::HGLOBAL block = platform::GetClipboardData(format)) {
        bytes.assign(static_cast<const char*>(platform::GlobalLock(block)), platform::GlobalSize(block));
        platform::GlobalUnlock(block);
    }
    platform::CloseClipboard();
    return bytes;
}

void PutUnicode(const std::u16string& text)
{
    ASSERT_TRUE(platform::OpenClipboard(nullptr));
    // Emptying first leaves the Unicode text as the only form, so AsText has to convert it.
    platform::EmptyClipboard();
    // The terminator is counted: five characters take 12 bytes, an empty text 2.
    const std::size_t size = (text.size() + 1) * 2;
    const platform::HGLOBAL block = platform::GlobalAlloc(platform::GMEM_MOVEABLE, size);
    std::memcpy(platform::GlobalLock(block), text.c_str(), size);
    platform::GlobalUnlock(block);
    // From here the clipboard owns the block, so it is not freed.
    platform::SetClipboardData(CF_UNICODETEXT, block);
    platform::CloseClipboard();
}

TEST(Clipboard, TextIsPutInBothFormsAndReadPreferringUnicode)
{
    platform::TemporaryClipboard fresh;
    Clipboard()->SetTextBuf("Z\xfc"
                            "rich");
    // Six characters and the terminator make 7 bytes here and 14 in the Unicode form.
    EXPECT_EQ(std::string("Z\xfcrich\0", 7), Bytes(CF_TEXT));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(u"Z\u00fcrich"), 14), Bytes(CF_UNICODETEXT));
    EXPECT_EQ(2, Clipboard()->FormatCount());
    EXPECT_EQ(CF_TEXT, Clipboard()->Formats(0));
    EXPECT_EQ(CF_UNICODETEXT, Clipboard()->Formats(1));
    EXPECT_THROW(Clipboard()->Formats(2), EListError);

    const struct
    {
        std::u16string unicode;
        // The literal in the first case is split because the d after \xf3 would otherwise be read
        // as a further hexadecimal digit.
        std::string text; // AsText: 1252 with "?" for what it lacks
    } cases[] = {
        {u"\u0141\u00f3d\u017a", "?\xf3"
                                 "d?"},
        {u"", ""},
        {std::u16string(u"ab\0cd", 5), "ab"}, // up to the first zero
    };
    for (const auto& c : cases) {
        PutUnicode(c.unicode);
        EXPECT_EQ(c.text, Narrow(Clipboard()->AsText()));
    }

    // GetTextBuf cuts to the buffer and terminates.
    Clipboard()->SetAsText("abcdef");
    char buffer[4] = "xyz";
    // A buffer of 4 holds three characters and the terminator, and the result counts only the
    // characters. With size 0 not even the terminator fits, and the result is 0.
    EXPECT_EQ(3, Clipboard()->GetTextBuf(buffer, 4));
    EXPECT_STREQ("abc", buffer);
    EXPECT_EQ(0, Clipboard()->GetTextBuf(buffer, 0));
}

TEST(Clipboard, OpensNestAndTheFirstPutWithinOneEmptiesTheOthersAdd)
{
    platform::TemporaryClipboard fresh;
    const UINT rtf = RegisterClipboardFormat("Rich Text Format");
    ASSERT_GE(rtf, platform::kFirstRegisteredClipboardFormat);
    // Format names are compared without regard to case, so both spellings give one number.
    EXPECT_EQ(rtf, RegisterClipboardFormat("rich text format"));
    Clipboard()->SetAsText("old");

    Clipboard()->Open();
    Clipboard()->Open();
    // This is the first put since the outer Open, so it removes "old"; the handle put below joins
    // the new text instead of replacing it.
    Clipboard()->SetTextBuf("new");
    const char data[] = "{\\rtf1 new}";
    const platform::HGLOBAL block = platform::GlobalAlloc(platform::GMEM_MOVEABLE, sizeof data);
    std::memcpy(platform::GlobalLock(block), data, sizeof data);
    platform::GlobalUnlock(block);
    Clipboard()->SetAsHandle(rtf, block);
    // This matches only the inner Open, so the clipboard stays held.
    Clipboard()->Close();
    {
        // Still open for the object: another thread cannot have it.
        bool opened = true;
        std::thread([&] { opened = platform::OpenClipboard(nullptr); }).join();
        EXPECT_FALSE(opened);
    }
    Clipboard()->Close();
    // The two forms of the text and the rich text make three.
    EXPECT_EQ(3, Clipboard()->FormatCount());
    EXPECT_TRUE(Clipboard()->HasFormat(rtf));
    EXPECT_EQ(std::string(data, sizeof data), Bytes(rtf));
    EXPECT_EQ("new", Narrow(Clipboard()->AsText()));

    Clipboard()->Clear();
    EXPECT_EQ(0, Clipboard()->FormatCount());
    Clipboard()->Close(); // without an Open: nothing
}

TEST(Clipboard, HeldByAnotherThreadOpenRaises)
{
    platform::TemporaryClipboard fresh;
    platform::ClipboardHeldElsewhere held;
    // The message is checked as well as the type, which EXPECT_THROW alone could not do.
    try {
        Clipboard()->Open();
        ADD_FAILURE() << "opened";
    } catch (const Exception& e) {
        EXPECT_STREQ("Cannot open clipboard", e.what());
    }
    // Reading and putting text open the clipboard on their own, so they fail in the same way.
    EXPECT_THROW(Clipboard()->AsText(), Exception);
    EXPECT_THROW(Clipboard()->SetTextBuf("x"), Exception);
}

TEST(Clipboard, BitmapsGoAsPackedDibsAndComeBack)
{
    platform::TemporaryClipboard fresh;
    TOwnedPtr<TBitmap> bitmap = CreateOwned<TBitmap>();
    bitmap->SetSize(3, 2);
    bitmap->Canvas()->SetPixels(0, 0, clRed);
    bitmap->Canvas()->SetPixels(2, 1, clBlue);
    Clipboard()->Assign(bitmap.get());
    const std::string dib = Bytes(CF_DIB);
    ASSERT_EQ(40u + 3 * 2 * 4, dib.size()); // the info header and the pixels, no file header
    // The header begins with its own size, 40, whose low byte comes first.
    EXPECT_EQ(40, dib[0]);

    TOwnedPtr<TPicture> picture = CreateOwned<TPicture>();
    picture->Assign(Clipboard());
    ASSERT_NE(nullptr, dynamic_cast<TBitmap*>(picture->Graphic()));
    EXPECT_EQ(3, picture->Width());
    EXPECT_EQ(clRed, picture->Bitmap()->Canvas()->Pixels(0, 0));
    EXPECT_EQ(clBlue, picture->Bitmap()->Canvas()->Pixels(2, 1));
    // This pixel was never set and comes back white.
    EXPECT_EQ(clWhite, picture->Bitmap()->Canvas()->Pixels(1, 0));

    Clipboard()->SetAsText("no picture");
    // With only text on the clipboard the assignment raises, and the picture keeps its bitmap.
    EXPECT_THROW(picture->Assign(Clipboard()), EInvalidGraphic);
    EXPECT_EQ(3, picture->Width()); // as it was
}

} // namespace
} // namespace Vcl
