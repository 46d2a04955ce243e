// The rich edit control of the class library: the selection's formats and the
// paragraph's, set through the properties and read back from the window, and its
// notices.
#include "stdctrls_fixture.h"
#include "vcl_test_classes.h"

#include <platform/vcl/comctrls.h>

namespace {

using namespace Vcl;
using VclStdTest::StdControlsTest;
using VclTest::Str;
using Events = std::vector<std::string>;

using RichEditTest = StdControlsTest;

TEST_F(RichEditTest, FormatsSetThroughThePropertiesReachTheWindow)
{
    TRichEdit* rich = Make<TRichEdit>("reText", form_, 10, 10);
    rich->Lines()->SetText("eins\r\nzwei\r\n");
    // The selection comes first, because SelAttributes works on whatever is selected at the time.
    // Characters 0 to 3 are "eins"; Paragraph then formats the whole paragraph holding them.
    rich->SetSelStart(0);
    rich->SetSelLength(4);
    rich->SelAttributes()->SetStyle({fsBold});
    rich->SelAttributes()->SetSize(14);
    rich->Paragraph()->SetAlignment(taCenter);
    rich->Paragraph()->SetNumbering(nsBullet);

    platform::CHARFORMAT2W chars{};
    // The size tells the control which version of the structure it is to fill, so it must be set
    // before the message is sent.
    chars.cbSize = sizeof chars;
    platform::SendMessageW(rich->Handle(), platform::EM_GETCHARFORMAT, platform::SCF_SELECTION,
                           LPARAM(&chars));
    EXPECT_NE(chars.dwEffects & platform::CFE_BOLD, 0u);
    EXPECT_EQ(chars.dwEffects & platform::CFE_ITALIC, 0u);
    // The window holds heights in twips, twenty to a point: 14 points are 280.
    EXPECT_EQ(chars.yHeight, 14 * 20);
    platform::PARAFORMAT2 para{};
    para.cbSize = sizeof para;
    platform::SendMessageW(rich->Handle(), platform::EM_GETPARAFORMAT, 0, LPARAM(&para));
    EXPECT_EQ(para.wAlignment, platform::PFA_CENTER);
    EXPECT_EQ(para.wNumbering, platform::PFN_BULLET);
    EXPECT_EQ(rich->SelAttributes()->Style(), TFontStyles{fsBold});
    EXPECT_EQ(rich->Paragraph()->Alignment(), taCenter);

    // The second paragraph kept its own formats.
    rich->SetSelStart(6);
    // Position 6 falls in "zwei" whether the line break counts as one character or two.
    EXPECT_EQ(rich->SelAttributes()->Style(), TFontStyles{});
    EXPECT_EQ(rich->Paragraph()->Alignment(), taLeftJustify);
    EXPECT_EQ(rich->Paragraph()->Numbering(), nsNone);
    // The break at the end of the text does not add an empty third line.
    EXPECT_EQ(rich->Lines()->Count(), 2);
    EXPECT_EQ(Str(rich->Lines()->Strings(1)), "zwei");
}

TEST_F(RichEditTest, ChangesAndSelectionsAreReportedOnce)
{
    TRichEdit* rich = Make<TRichEdit>("reText", form_, 10, 10);
    // The window is made before the handlers are attached, so nothing its creation may report gets
    // into the log.
    rich->HandleNeeded();
    rich->OnChange = log_.OnChange();
    rich->OnSelectionChange = log_.OnSelect();
    rich->SetText("abc");
    // Setting the text reports one change and no selection notice.
    EXPECT_EQ(log_.Take(), Events{"reText OnChange"});
    rich->SetSelStart(1);
    EXPECT_EQ(log_.Take(), Events{"reText OnSelect"});
}

} // namespace
