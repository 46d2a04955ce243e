// Combo boxes on a shown form: the events of a choice by the keys, the type-ahead by
// the input's clock and the dropped list's height.
#include "stdctrls_fixture.h"
#include "vcl_test_classes.h"

#include <chrono>

namespace {

using namespace Vcl;
using VclStdTest::StdControlsTest;
using VclTest::Str;
using Events = std::vector<std::string>;

// A drop-down list of "eins", "zwei", "drei" with the focus.
class ComboBoxTest : public StdControlsTest
{
protected:
    void SetUp() override
    {
        StdControlsTest::SetUp();
        combo_ = Make<TComboBox>("cbo", form_, 10, 10);
        combo_->SetStyle(TComboBoxStyle::csDropDownList);
        for (const char* s : {"eins", "zwei", "drei"})
            combo_->Items()->Add(s);
        combo_->SetItemIndex(0);
        combo_->OnClick = log_.OnClick();
        combo_->OnChange = log_.OnChange();
        combo_->SetFocus();
        VclFocusTest::Run();
    }
    TComboBox* combo_ = nullptr;
};

TEST_F(ComboBoxTest, AChoiceByTheKeysClicksThenSelectsOrChanges)
{
    EXPECT_EQ(Str(combo_->Text()), "eins");
    combo_->OnSelect = log_.OnSelect();
    WinTest::Tap(platform::VK_DOWN);
    VclFocusTest::Run();
    EXPECT_EQ(log_.Take(), (Events{"cbo OnClick", "cbo OnSelect"}));
    EXPECT_EQ(Str(combo_->Text()), "zwei");
    EXPECT_EQ(combo_->ItemIndex(), 1);

    combo_->OnSelect = nullptr;
    WinTest::Tap(platform::VK_DOWN);
    VclFocusTest::Run();
    EXPECT_EQ(log_.Take(), (Events{"cbo OnClick", "cbo OnChange"}));
    EXPECT_EQ(Str(combo_->Text()), "drei");
}

TEST_F(ComboBoxTest, TypingChoosesTheItemThatBeginsWithTheLettersTypedWithinHalfASecond)
{
    // The keys' own times decide, as the input's clock gives them.
    const auto base = ::DWORD(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
    struct Step
    {
        int key;
        ::DWORD after; // ms after base
        const char* text;
    };
    const Step steps[] = {
        {'D', 0, "drei"},    // "d"
        {'Z', 100, "drei"},  // "dz" begins no item
        {'Z', 700, "zwei"},  // a new search: "z"
        {'E', 800, "zwei"},  // "ze" begins none, though "e" alone would
        {'E', 1400, "eins"}, // a new search: "e"
    };
    for (const Step& step : steps) {
        WinTest::Tap(step.key, base + step.after);
        VclFocusTest::Run(); // the class library's loop translates the keys into characters
        EXPECT_EQ(Str(combo_->Text()), step.text) << char(step.key) << " +" << step.after;
    }
    EXPECT_EQ(log_.Take(), (Events{"cbo OnClick", "cbo OnChange", "cbo OnClick", "cbo OnChange",
                                   "cbo OnClick", "cbo OnChange"}));
}

TEST_F(ComboBoxTest, DropDownCountSetsTheDroppedListsHeightInItems)
{
    combo_->SetDropDownCount(2);
    combo_->SetDroppedDown(true);
    WinTest::Pump();
    ASSERT_TRUE(combo_->DroppedDown());
    TRect dropped{};
    platform::SendMessageW(combo_->Handle(), platform::CB_GETDROPPEDCONTROLRECT, 0,
                           reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.bottom - dropped.top - combo_->Height() - 2, 2 * combo_->ItemHeight());
    combo_->SetDroppedDown(false);
    WinTest::Pump();
}

TEST_F(ComboBoxTest, ItemsAndTheChoiceSurviveRecreation)
{
    combo_->SetItemIndex(2);
    combo_->SetSorted(true); // makes the window again, the items sorted
    EXPECT_EQ(combo_->Items()->Count(), 3);
    EXPECT_EQ(Str(combo_->Items()->Strings(0)), "drei");
    EXPECT_EQ(Str(combo_->Text()), "drei");
}

} // namespace
