// The desktop's clipboard behind platform/clipboard (Qt's clipboard of the offscreen
// platform here), and the bell.
#include "platform/clipboard.h"
#include "platform/messagebox.h"
#include "platform/winuser.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace platform {
namespace {

// The desktop backend for the test's lifetime.
class DesktopClipboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QGuiApplication::clipboard()->clear();
        m_backend = winuser::CreateDesktopClipboardBackend();
        ASSERT_NE(nullptr, m_backend);
        m_previous = SetClipboardBackend(m_backend);
        ASSERT_NE(nullptr, m_previous);
    }
    void TearDown() override
    {
        SetClipboardBackend(m_previous);
        QGuiApplication::clipboard()->clear();
    }

    std::shared_ptr<IClipboardBackend> m_backend, m_previous;
};

TEST_F(DesktopClipboardTest, TextGoesToTheDesktopAsUtf8AndComesBackFromIt)
{
    ASSERT_TRUE(PutClipboardText(nullptr, u"Z\u00fcrich"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(QByteArray("Z\xc3\xbcrich"), data->data("text/plain;charset=utf-8"));
    EXPECT_EQ(QString::fromUtf8("Z\xc3\xbcrich"),
              QGuiApplication::clipboard()->text()); // as other programs read it

    // Our own content is not taken back as another program's: one format stays one.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(1, CountClipboardFormats());
    CloseClipboard();

    const std::uint64_t before = m_backend->ChangeCount();
    QGuiApplication::clipboard()->setText(QString::fromUtf8("\xc5\x81\xc3\xb3"
                                                            "d\xc5\xba")); // another program copies
    EXPECT_NE(before, m_backend->ChangeCount());
    std::u16string text;
    ASSERT_TRUE(GetClipboardText(nullptr, text));
    EXPECT_EQ(u"\u0141\u00f3d\u017a", text);
}

TEST_F(DesktopClipboardTest, AnotherThreadReadsWhatWasLastSeenAndPublishesThroughTheQueue)
{
    ASSERT_TRUE(PutClipboardText(nullptr, u"first"));
    std::u16string read;
    std::thread([&] {
        GetClipboardText(nullptr, read);
        PutClipboardText(nullptr, u"second");
    }).join();
    EXPECT_EQ(u"first", read);
    winuser::ProcessEvents(); // the user-interface thread sets the desktop's content
    EXPECT_EQ(QStringLiteral("second"), QGuiApplication::clipboard()->text());
}

int gRings = 0;
UINT gLastRing = 0;

TEST(MessageBeep, RingsTheBellHookOnce)
{
    const winuser::BellHook previous = winuser::SetBellHook([](UINT type) {
        ++gRings;
        gLastRing = type;
    });
    EXPECT_TRUE(MessageBeep(MB_ICONERROR));
    winuser::SetBellHook(previous);
    EXPECT_EQ(1, gRings);
    EXPECT_EQ(MB_ICONERROR, gLastRing);
}

} // namespace
} // namespace platform
