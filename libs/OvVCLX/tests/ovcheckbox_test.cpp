// The check box on a shown form, clicked through the forms' test driver: its defaults
// and what the form file keeps, toggling by clicks, the read-only and enabled states
// reaching the native button, the assertions and the caption following a rename.
#include "ovcheckbox.h"

#include "ovvclx_controlform.h"
#include "ovvclx_testcomponents.h"
#include "ovvclx_testhelpers.h"

#include <kelmar/testing/Raised.h>

#include <platform/winuser.h>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::TOvCheckBox;

// Works a check box named "chk" on the shown form and compares three views of it: its own getters,
// the native button window inside it, and the text written for a form file. Clicks go through
// driver_ and come back as entries in events_.log, while NativeWindow and Stored give the other
// two views. Changes made by property are followed by running the driver until idle where the
// native window or a click depends on them.
class OvCheckBoxTest : public ControlFormTest
{
protected:
    void SetUp() override
    {
        ControlFormTest::SetUp();
        box_ = Place<TOvCheckBox>("chk", 10, 10, 120, 21);
        box_->OnClick = {&events_, &Recorder::Click};
    }
    platform::HWND NativeWindow() const { return box_->NativeControl()->GetHandle(); }
    bool Stored(const char* name) const
    {
        // Matches a whole property name at its indentation, so "State" is not found inside a
        // longer name.
        return WrittenText(box_).find(std::string("  ") + name + " =") != std::string::npos;
    }
    TOvCheckBox* box_ = nullptr;
};

TEST_F(OvCheckBoxTest, ANewCheckBoxIsUncheckedAndStoresNoneOfItsDefaults)
{
    EXPECT_EQ(box_->_GetState(), TOvCheckBox::stUnchecked);
    EXPECT_FALSE(box_->_GetAllowGrayed());
    EXPECT_EQ(box_->_GetAlignment(), TOvCheckBox::taRightText);
    EXPECT_EQ(PalettePage(TOvCheckBox::ClassInfo()), "orv Std");
    for (const char* name : {"Alignment", "AllowGrayed", "State", "Checked", "Caption", "ReadOnly"})
        EXPECT_FALSE(Stored(name)) << name << " in\n" << WrittenText(box_);

    box_->_SetState(TOvCheckBox::stChecked);
    box_->_SetAllowGrayed(true);
    box_->_SetAlignment(TOvCheckBox::taLeftText);
    const std::string written = WrittenText(box_);
    for (const char* line :
         {"  Alignment = taLeftText\r\n", "  AllowGrayed = True\r\n", "  State = stChecked\r\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line << " in\n" << written;
    // The box is checked at this point, yet only State is written, which already carries that
    // fact.
    EXPECT_FALSE(Stored("Checked"));
}

TEST_F(OvCheckBoxTest, ClicksToggleButNeverReachTheGrayedState)
{
    // Grayed can be set by property although AllowGrayed is off, and it does not count as checked.
    // From there the clicks give unchecked, checked, unchecked.
    box_->_SetState(TOvCheckBox::stGrayed);
    EXPECT_FALSE(box_->_GetChecked());
    const TOvCheckBox::StateEnum expected[] = {TOvCheckBox::stUnchecked, TOvCheckBox::stChecked,
                                               TOvCheckBox::stUnchecked};
    std::vector<std::string> clicks;
    for (TOvCheckBox::StateEnum state : expected) {
        // One log entry is awaited per pass, which also keeps the next click from being taken as
        // the second half of a double click.
        driver_->Click("frm.chk");
        clicks.push_back("Click");
        // OnClick waits for the double-click time to pass.
        driver_->RunUntil([&] { return events_.log.size() == clicks.size(); }, 5000, "the click");
        EXPECT_EQ(box_->_GetState(), state);
        EXPECT_EQ(events_.log, clicks);
    }
    box_->_SetChecked(true);
    EXPECT_EQ(box_->_GetState(), TOvCheckBox::stChecked);
    box_->_SetChecked(false);
    EXPECT_EQ(box_->_GetState(), TOvCheckBox::stUnchecked);
}

TEST_F(OvCheckBoxTest, ReadOnlyDisablesTheNativeButtonAndIsStored)
{
    box_->_SetReadOnly(true);
    driver_->RunUntilIdle();
    EXPECT_TRUE(box_->_GetReadOnly());
    // Read-only works by disabling the native window, which is why the click below changes
    // nothing.
    EXPECT_FALSE(platform::IsWindowEnabled(NativeWindow()));
    driver_->Click("frm.chk");
    driver_->RunUntilIdle();
    EXPECT_EQ(box_->_GetState(), TOvCheckBox::stUnchecked);
    EXPECT_TRUE(Stored("ReadOnly"));

    box_->_SetReadOnly(false);
    EXPECT_FALSE(box_->_GetReadOnly());
    EXPECT_TRUE(platform::IsWindowEnabled(NativeWindow()));
    // The same click as before now toggles, so it was the read-only state that held the first one
    // back.
    driver_->Click("frm.chk");
    driver_->RunUntilIdle();
    EXPECT_EQ(box_->_GetState(), TOvCheckBox::stChecked);
}

TEST_F(OvCheckBoxTest, EnabledReachesTheNativeButtonBothWays)
{
    // False comes first, so that the pass with true has to enable the window again and does not
    // just find it as it was created.
    for (bool enabled : {false, true}) {
        box_->SetEnabled(enabled);
        driver_->RunUntilIdle();
        EXPECT_EQ(bool(platform::IsWindowEnabled(NativeWindow())), enabled);
    }
}

TEST_F(OvCheckBoxTest, OutOfRangeValuesAreAssertionsAndChangeNothing)
{
    // Checked is not the default, so a refused value that reset the state would show at the end.
    box_->_SetState(TOvCheckBox::stChecked);
    std::string raised = KelmarTest::RaisedText([&] { box_->_SetState(TOvCheckBox::StateEnum(3)); });
    // The condition names the last state alone, although the other two are accepted as well; the
    // alignment check below has the same form.
    EXPECT_EQ(KelmarTest::AssertedCondition(raised), "value == stGrayed");
    EXPECT_NE(raised.find("ovcheckbox"), std::string::npos) << raised;
    raised = KelmarTest::RaisedText([&] { box_->_SetAlignment(TOvCheckBox::AlignmentEnum(5)); });
    EXPECT_EQ(KelmarTest::AssertedCondition(raised), "value == taRightText");
    EXPECT_EQ(box_->_GetState(), TOvCheckBox::stChecked);
    EXPECT_EQ(box_->_GetAlignment(), TOvCheckBox::taRightText);
}

TEST_F(OvCheckBoxTest, TheCaptionFollowsARenameOnlyWhileItEqualsTheName)
{
    EXPECT_EQ(box_->_GetCaption(), Vcl::WideString(u"chk"));
    box_->SetName("chkActive");
    EXPECT_EQ(box_->_GetCaption(), Vcl::WideString(u"chkActive"));
    EXPECT_FALSE(Stored("Caption"));
    // From here caption and name differ. The next rename leaves the caption alone, and it has to
    // be stored, since the name no longer supplies it.
    box_->_SetCaption(u"Aktiv");
    box_->SetName("chkOther");
    EXPECT_EQ(box_->_GetCaption(), Vcl::WideString(u"Aktiv"));
    EXPECT_TRUE(Stored("Caption"));
}

} // namespace
} // namespace OvVclxTest
