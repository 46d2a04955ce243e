// The forms' test driver on small test forms: a scripted login, finding, the answers'
// failures, input and reading back.
#include "driver_scene.h"
#include "driver_scene_forms.h"
#include "driver_test_classes.h"

#include <kelmar/testing/Png.h>
#include <kelmar/testing/TreePaths.h>

#include <platform/vcl/testing.h>
#include <platform/winuser.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace Vcl;
using namespace VclDriverTest;
using Vcl::Testing::FormDriver;

// Gives a test a shown main form and a driver. The tests act through driver_ and read the outcome
// from the public fields of main_ and its controls: loginResult, keys, mouse and drags. TearDown
// releases both by hand, because their order matters.
class DriverTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Registered before the form is created, since streaming a form file looks up control
        // classes by name.
        RegisterDriverTestClasses();
        Application->Initialize();
        // Application is shared by the tests of the process, so a terminated state left over from
        // an earlier one is cleared before this one starts its loop.
        Application->ClearTerminated_();
        main_ = CreateOwned<TfrmMain>(nullptr);
        main_->Show();
        driver_ = std::make_unique<FormDriver>();
        // Handles the messages that showing the form caused, so that a test starts with a settled
        // queue.
        driver_->RunUntilIdle();
    }
    void TearDown() override
    {
        // The driver goes while the form still exists. Its end reports answers that were prepared
        // but not used, so the failure lands in the test that prepared them.
        driver_.reset();
        main_.reset();
        // Handles what closing the form left in the queue before the next test sets up.
        Application->ProcessMessages();
    }
    TOwnedPtr<TfrmMain> main_;
    std::unique_ptr<FormDriver> driver_;
};

// Both answers are prepared before the click on btnLogin, because that click runs ShowModal inside
// the button's handler and comes back after the login form has closed.
TEST_F(DriverTest, AScriptedLoginAnswersTheBoxAndTheForm)
{
    FormDriver& d = *driver_;
    std::string focusAfterTab;
    // Runs while the login form is modal. "falsch" makes btnOk open the message box and leaves the
    // form open; "geheim" then closes it with mrOk.
    d.AnswerNextModal("frmLogin", [&](FormDriver& in) {
        in.Click("frmLogin.edtUser");
        in.TypeText("anna");
        in.Tab();
        // Kept in a string and compared after the dialog, when the focus has long moved on. Tab
        // leads from edtUser (tab 0) to edtPassword (tab 1).
        focusAfterTab = in.FocusedPath();
        in.TypeText("falsch");
        in.Click("frmLogin.btnOk");
        EXPECT_EQ(1u, in.MessageBoxes().size());
        // The click gave the button the focus: back into the password.
        in.Click("frmLogin.edtPassword");
        // Selecting everything and deleting it makes room for the second attempt; without this the
        // new text would be added to "falsch" and be refused again.
        in.PressKeys("Ctrl+A");
        in.PressKeys("Back");
        in.TypeText("geheim");
        in.Click("frmLogin.btnOk");
    });
    // Used by the first click on btnOk, in the middle of the modal form's actions, although it is
    // prepared after them here.
    d.AnswerMessageBox("Wrong password.");
    std::string user;
    // btnLoginClick calls onLogin after ShowModal has returned but before its owned pointer
    // destroys the form, so the closed form's text can still be read. Were the form destroyed
    // earlier, user would be "gone".
    main_->onLogin = [&] { user = d.Exists("frmLogin.edtUser") ? d.TextOf("frmLogin.edtUser") : "gone"; };
    d.Click("frmMain.btnLogin");
    EXPECT_EQ(mrOk, main_->loginResult);
    EXPECT_EQ("anna", user);
    EXPECT_EQ("frmLogin.edtPassword", focusAfterTab);
    ASSERT_EQ(1u, d.MessageBoxes().size());
    // The box was opened with MB_OK | MB_ICONERROR, which is 0 | 0x10.
    EXPECT_EQ(0x10u, d.MessageBoxes()[0].style);
    EXPECT_EQ(u"Wrong password.", d.MessageBoxes()[0].text);
}

// Lookups compare names without regard to case, and a failed one names the nearest holder that was
// found together with what it contains, so that a mistyped path can be corrected from the message
// alone.
TEST_F(DriverTest, FindingFailsWithWhatThereIs)
{
    FormDriver& d = *driver_;
    TOwnedPtr<TfrmLogin> login = CreateOwned<TfrmLogin>(nullptr);
    login->Show();
    d.RunUntilIdle();
    EXPECT_EQ(login->edtPassword, &d.Find("frmLogin.edtpassword"));
    EXPECT_EQ(login->btnOk, &d.Find<TTestButton>("FRMLOGIN.btnOk"));
    EXPECT_TRUE(d.Exists("frmMain.blkRed"));
    EXPECT_FALSE(d.Exists("frmMain.blkBlue"));
    // The empty part between the dots matches no component, so the path is not read as
    // frmMain.blkRed.
    EXPECT_FALSE(d.Exists("frmMain..blkRed"));
    // The cases fail at different places: the last part, the form, the type asked for, and a part
    // below a control that owns nothing.
    const struct
    {
        std::function<void()> find;
        const char* failure;
    } cases[] = {
        {[&] { d.Find("frmLogin.edtPasswort"); },
         "no component frmLogin.edtPasswort: frmLogin holds btnCancel, btnOk, edtPassword, edtUser\n"},
        {[&] { d.Find("frmLogn.edtUser"); }, "no form frmLogn: the forms are frmLogin, frmMain\n"},
        {[&] { d.Find<TTestButton>("frmLogin.edtUser"); },
         "frmLogin.edtUser is a TTestEdit, not a TTestButton\n"},
        {[&] { d.Find("frmLogin.edtUser.nothing"); },
         "no component frmLogin.edtUser.nothing: frmLogin.edtUser holds nothing\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        // Each text is followed by the dump of the active form.
        EXPECT_NONFATAL_FAILURE(c.find(), std::string(c.failure) + "frmLogin (class TfrmLogin)");
    }
}

// An answer that does not fit must still let ShowModal return, or the click would hang the test.
// The driver reports the failure and the form ends with mrCancel.
TEST_F(DriverTest, AnswersThatDoNotFitFailAndCloseTheForm)
{
    FormDriver& d = *driver_;
    EXPECT_NONFATAL_FAILURE(d.Click("frmMain.btnLogin"), "unexpected modal form frmLogin (class TfrmLogin)");
    EXPECT_EQ(mrCancel, main_->loginResult);
    // This answer waits for another form. The failing click uses it up, so the answer prepared
    // next meets the next login form.
    d.AnswerModalResult("frmConfirm", mrOk);
    EXPECT_NONFATAL_FAILURE(d.Click("frmMain.btnLogin"),
                            "expected the modal form frmConfirm, got frmLogin (class TfrmLogin)");
    // The class name serves as well as the component name. The actions do nothing, so the form is
    // still open when they end, which is a failure of its own.
    d.AnswerNextModal("TfrmLogin", [](FormDriver&) {});
    EXPECT_NONFATAL_FAILURE(d.Click("frmMain.btnLogin"), "frmLogin was answered but did not close");
    EXPECT_EQ(mrCancel, main_->loginResult);
    // After three failures a fitting answer works as usual, so nothing of them is left in the
    // driver.
    d.AnswerModalResult("frmLogin", mrOk);
    d.Click("frmMain.btnLogin");
    EXPECT_EQ(mrOk, main_->loginResult);
}

// Modal forms nest: the actions that answer the outer form prepare an answer for a second one,
// which is opened and closed before the outer form goes on.
TEST_F(DriverTest, AnAnswersActionsAnswerTheFormsTheirFormShows)
{
    FormDriver& d = *driver_;
    // Starts at a value that is no modal result expected here, so actions that did not run would
    // show.
    int nested = -1;
    d.AnswerNextModal("frmLogin", [&](FormDriver& in) {
        in.AnswerModalResult("frmConfirm", mrOk);
        TOwnedPtr<TfrmLogin> confirm = CreateOwned<TfrmLogin>(nullptr);
        // A second TfrmLogin needs a name of its own, since the prepared answer is matched by name
        // and the outer form is frmLogin.
        confirm->SetName("frmConfirm");
        nested = confirm->ShowModal();
        // With the inner form closed, the outer one is active again and can take the click that
        // ends it.
        EXPECT_EQ("frmLogin", in.ActiveFormName());
        in.Click("frmLogin.btnCancel");
    });
    d.Click("frmMain.btnLogin");
    EXPECT_EQ(mrOk, nested);
    EXPECT_EQ(mrCancel, main_->loginResult);
}

TEST_F(DriverTest, MessageBoxesWithoutAFittingAnswerFail)
{
    FormDriver& d = *driver_;
    int answer = 0;
    // The style is MB_YESNO (0x4) with MB_DEFBUTTON2 (0x100). A box without an answer still
    // returns a value: here its default button, the second of Yes and No, hence IDNO.
    EXPECT_NONFATAL_FAILURE(answer = Application->MessageBox("Disk full.", "Kelmar",
                                                             platform::MB_YESNO | platform::MB_DEFBUTTON2),
                            "unexpected message box 'Disk full.' (caption Kelmar, style 0x104)");
    EXPECT_EQ(platform::IDNO, answer);
    // The button of an answer is checked against the box's style; MB_OK offers OK alone.
    d.AnswerMessageBox("x", platform::IDRETRY);
    EXPECT_NONFATAL_FAILURE(Application->MessageBox("x", "Kelmar", platform::MB_OK),
                            "IDRETRY is no button of MB_OK");
    // No button is named here, so the text is what fails to fit.
    d.AnswerMessageBox("Access denied");
    EXPECT_NONFATAL_FAILURE(Application->MessageBox("Wrong password.", "Kelmar", platform::MB_OK),
                            "message box said 'Wrong password.', expected 'Access denied'");
}

TEST_F(DriverTest, ADriverGoingWithAnAnswerLeftFails)
{
    // The inner driver lives inside the macro's statement, so that the failure reported by its
    // destructor is caught there and does not fail the test. The form frmConfirm is not shown
    // meanwhile.
    EXPECT_NONFATAL_FAILURE(
        {
            FormDriver inner;
            inner.AnswerModalResult("frmConfirm", mrOk);
        },
        "answer for frmConfirm was not used");
}

// Each obstacle is removed before the next is set up, so that a single reason applies to a click
// and its message can be checked.
TEST_F(DriverTest, ClicksThatWouldMissFail)
{
    FormDriver& d = *driver_;
    main_->btnLogin->SetEnabled(false);
    EXPECT_NONFATAL_FAILURE(d.Click("frmMain.btnLogin"), "cannot click frmMain.btnLogin: it is disabled");
    main_->btnLogin->SetEnabled(true);
    main_->btnLogin->SetVisible(false);
    EXPECT_NONFATAL_FAILURE(d.Click("frmMain.btnLogin"), "cannot click frmMain.btnLogin: it is not showing");
    main_->btnLogin->SetVisible(true);
    // The point counts from the control's client area: x = 200 lies beyond the width of 75, while
    // y = 5 would fit into 25.
    EXPECT_NONFATAL_FAILURE(d.Click("frmMain.btnLogin", Point(200, 5)),
                            "cannot click frmMain.btnLogin: (200, 5) lies outside its 75 × 25 client area");
}

// The driver checks which window would really receive the click, as a person's click would go to
// the form on top and not to the button below it.
TEST_F(DriverTest, AClickIntoAFormAboveFails)
{
    TOwnedPtr<TForm> progress = CreateOwned<TForm>(nullptr);
    progress->SetName("frmProgress");
    // Keeps the form above the main form even when that one is activated.
    progress->SetFormStyle(fsStayOnTop);
    // Placed at the button's screen position, the 200 x 100 form hides the 75 x 25 button. The
    // default point is its middle, (75 / 2, 25 / 2) = (37, 12).
    const TPoint at = main_->btnLogin->ClientToScreen(Point(0, 0));
    progress->SetBounds(at.x, at.y, 200, 100);
    progress->Show();
    driver_->RunUntilIdle();
    EXPECT_NONFATAL_FAILURE(driver_->Click("frmMain.btnLogin"),
                            "frmMain.btnLogin is covered at (37, 12) by frmProgress");
}

TEST_F(DriverTest, ADragReachesItsTargetAndDrops)
{
    // With dmAutomatic the press itself begins a drag, so the panel needs no handler for it.
    main_->pnlFace->SetDragMode(dmAutomatic);
    driver_->Drag("frmMain.pnlFace", std::nullopt, "frmMain.pnlTarget", std::nullopt);
    // The target is told that the drag leaves before it gets the drop. Moves in a row are recorded
    // once, so the number of steps the pointer takes does not matter.
    EXPECT_EQ((std::vector<std::string>{"enter", "move", "leave", "drop from pnlFace"}),
              main_->pnlTarget->drags);
}

TEST_F(DriverTest, TwoClicksAreNoDoubleClickButADoubleClickIs)
{
    FormDriver& d = *driver_;
    // Two presses at one point in quick succession would normally count as a double click; the
    // driver keeps separate calls apart.
    d.Click("frmMain.pnlFace", Point(5, 5));
    // A key between does not bring the second click nearer.
    d.PressKeys("Shift");
    d.Click("frmMain.pnlFace", Point(5, 5));
    EXPECT_EQ((std::vector<unsigned>{platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP,
                                     platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP}),
              main_->pnlFace->mouse);
    main_->pnlFace->mouse.clear();
    // The second press arrives as WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN, while both releases
    // stay the same.
    d.DoubleClick("frmMain.pnlFace", Point(5, 5));
    EXPECT_EQ((std::vector<unsigned>{platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP,
                                     platform::WM_LBUTTONDBLCLK, platform::WM_LBUTTONUP}),
              main_->pnlFace->mouse);
}

TEST_F(DriverTest, ThePointersOtherInputReachesTheControl)
{
    FormDriver& d = *driver_;
    using namespace platform;
    const std::string panel = "frmMain.pnlFace";
    const struct
    {
        const char* what;
        std::function<void()> input;
        std::vector<unsigned> messages;
    } cases[] = {
        {"press and release",
         [&] {
             d.Press(panel, Point(3, 3));
             d.Release(panel, Point(3, 3));
         },
         {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"right click", [&] { d.RightClick(panel); }, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        main_->pnlFace->mouse.clear();
        c.input();
        EXPECT_EQ(c.messages, main_->pnlFace->mouse);
    }
    // The wheel turns over the panel, and its message goes to the focus, as on Windows.
    d.Focus("frmMain.edtCity");
    // Cleared after the focus was set, so that keys[0] is the wheel message itself.
    main_->edtCity->keys.clear();
    main_->pnlFace->mouse.clear();
    d.Wheel(panel, -120);
    ASSERT_FALSE(main_->edtCity->keys.empty());
    EXPECT_EQ(WM_MOUSEWHEEL, main_->edtCity->keys[0].Msg);
    // The turn is the high word of WParam, which HIWORD gives unsigned: -120 is stored as 0xFF88
    // (65416) and becomes negative again through short.
    EXPECT_EQ(-120, short(HIWORD(main_->edtCity->keys[0].WParam)));
    EXPECT_TRUE(main_->pnlFace->mouse.empty());
}

TEST_F(DriverTest, TheLoopSettlesOrSaysWhatKeptItBusy)
{
    FormDriver& d = *driver_;
    const platform::HWND form = main_->Handle();
    // A timer whose next tick lies ahead leaves the loop idle.
    int ticks = 0;
    // The loop must count as idle although this timer is still set; waiting for its ticks would
    // keep RunUntilIdle from settling at all.
    platform::SetTimer(form, 7, 10,
                       [&](platform::HWND, std::uint32_t, std::uintptr_t, std::uint32_t) { ++ticks; });
    d.RunUntilIdle();
    platform::KillTimer(form, 7);
    // A message that posts itself again never lets it settle.
    main_->repost = true;
    // The first message starts the chain; TfrmMain::WndProc posts the next while repost holds, so
    // the queue is refilled as fast as it empties and the limit of 200 ms has to end the run.
    platform::PostMessageW(form, TfrmMain::kRepost, 0, 0);
    EXPECT_NONFATAL_FAILURE(
        d.RunUntilIdle(200),
        "the loop did not become idle within 200 ms; last message 0x8001 to frmMain (class TfrmMain)");
    // Stops the chain first; the run after it then takes the last message out and settles.
    main_->repost = false;
    d.RunUntilIdle();
    // RunUntil and RunFor wait for the queue, so timers' ticks come.
    bool set = false;
    // Ends itself at its first tick, so nothing calls back into the local `set` after the test.
    platform::SetTimer(form, 8, 30,
                       [&](platform::HWND hwnd, std::uint32_t, std::uintptr_t id, std::uint32_t) {
                           platform::KillTimer(hwnd, id);
                           set = true;
                       });
    // The limit is generous because it counts only on failure; the run ends as soon as the flag is
    // set. The last argument names the awaited thing in the message.
    d.RunUntil([&] { return set; }, 5000, "the one-shot timer");
    EXPECT_TRUE(set);
    ticks = 0;
    platform::SetTimer(form, 9, 30,
                       [&](platform::HWND, std::uint32_t, std::uintptr_t, std::uint32_t) { ++ticks; });
    d.RunFor(100);
    // Stopped before `ticks` goes out of scope, as the callback holds a reference to it.
    platform::KillTimer(form, 9);
    // About three ticks of 30 ms fit into 100 ms, but one is enough, so a slow machine does not
    // fail the test.
    EXPECT_GE(ticks, 1);
    EXPECT_NONFATAL_FAILURE(d.RunUntil([] { return false; }, 50, "a flag"),
                            "gave up waiting for a flag after 50 ms");
}

TEST_F(DriverTest, TypingSendsAPersonsKeysAndOthersAsUnicode)
{
    FormDriver& d = *driver_;
    d.Focus("frmMain.edtCity");
    EXPECT_EQ("frmMain.edtCity", d.FocusedPath());
    EXPECT_EQ("frmMain", d.ActiveFormName());
    // Drops what came with the focus, so that the list holds the typed keys alone.
    main_->edtCity->keys.clear();
    d.TypeText("Zürich");
    EXPECT_EQ(u"Zürich", d.TextOfW("frmMain.edtCity"));
    std::vector<std::pair<unsigned, unsigned>> got;
    for (const TMessage& m : main_->edtCity->keys)
        got.emplace_back(m.Msg, unsigned(m.WParam & 0xFFFF));
    using namespace platform;
    // "Z" needs Shift, which is pressed and released around it. "ü" (0xFC) has no key of its own
    // here and travels as VK_PACKET with its character; the remaining letters are plain key
    // presses.
    const std::vector<std::pair<unsigned, unsigned>> expected = {
        {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'Z'},       {WM_CHAR, 'Z'},    {WM_KEYUP, 'Z'},
        {WM_KEYUP, VK_SHIFT},   {WM_KEYDOWN, VK_PACKET}, {WM_CHAR, 0xFC},   {WM_KEYUP, VK_PACKET},
        {WM_KEYDOWN, 'R'},      {WM_CHAR, 'r'},          {WM_KEYUP, 'R'},   {WM_KEYDOWN, 'I'},
        {WM_CHAR, 'i'},         {WM_KEYUP, 'I'},         {WM_KEYDOWN, 'C'}, {WM_CHAR, 'c'},
        {WM_KEYUP, 'C'},        {WM_KEYDOWN, 'H'},       {WM_CHAR, 'h'},    {WM_KEYUP, 'H'}};
    EXPECT_EQ(expected, got);
    main_->edtCity->keys.clear();
    d.PressKeys("Ctrl+Shift+Home");
    got.clear();
    for (const TMessage& m : main_->edtCity->keys)
        got.emplace_back(m.Msg, unsigned(m.WParam & 0xFFFF));
    // Keys go down in the order written and come up in reverse, with the modifiers held around
    // Home. No WM_CHAR appears, as none of the three makes a character.
    EXPECT_EQ((std::vector<std::pair<unsigned, unsigned>>{{WM_KEYDOWN, VK_CONTROL},
                                                          {WM_KEYDOWN, VK_SHIFT},
                                                          {WM_KEYDOWN, VK_HOME},
                                                          {WM_KEYUP, VK_HOME},
                                                          {WM_KEYUP, VK_SHIFT},
                                                          {WM_KEYUP, VK_CONTROL}}),
              got);
    EXPECT_NONFATAL_FAILURE(d.PressKeys("Ctrl+Hyper"), "no key 'Hyper' in \"Ctrl+Hyper\"");
}

TEST_F(DriverTest, ReadingBackGivesWhatTheFormFileWrote)
{
    FormDriver& d = *driver_;
    // Values come back in the notation of form files: sets in brackets, colours by their names.
    EXPECT_EQ("[akLeft,akTop]", d.PropertyOf("frmMain.btnLogin", "Anchors"));
    EXPECT_EQ("clBtnFace", d.PropertyOf("frmMain.pnlFace", "Color"));
    EXPECT_EQ("Login", d.TextOf("frmMain.btnLogin"));
    // TTestPanel fills its client area with its Color, so any point inside shows clBtnFace, here
    // 240 for red, green and blue.
    EXPECT_EQ(0x00F0F0F0u, d.PixelOf("frmMain.pnlFace", 3, 3));
    const std::vector<std::uint32_t> red = d.PixelsOf("frmMain.blkRed");
    // A hundred equal pixels: the block is filled to its edges and nothing of its surroundings is
    // included.
    EXPECT_EQ(std::vector<std::uint32_t>(100, 0x00FF0000u), red);
    EXPECT_NONFATAL_FAILURE(d.PropertyOf("frmMain.pnlFace", "Colour"), "publishes no property Colour");
    // A system cursor is named by a number passed in place of a string pointer, hence the cast.
    // Handles of shared system cursors can be compared directly.
    EXPECT_EQ(
        platform::LoadCursorW(nullptr, reinterpret_cast<const char16_t*>(std::uintptr_t(platform::IDC_HAND))),
        d.CursorAt("frmMain.pnlFace"));
}

TEST_F(DriverTest, TheDumpListsTheControlsInZOrder)
{
    TOwnedPtr<TfrmLogin> login = CreateOwned<TfrmLogin>(nullptr);
    // The controls run from front to back, and later siblings lie in front of earlier ones, so the
    // list goes from tab 3 down to tab 0. The form was not shown; the dump does not need that.
    EXPECT_EQ("frmLogin (class TfrmLogin) (200, 150, 268 x 150) 'Login'\n"
              "  frmLogin.btnCancel: TTestButton (175, 85, 75 x 25) tab 3 'Cancel'\n"
              "  frmLogin.btnOk: TTestButton (90, 85, 75 x 25) tab 2 'OK'\n"
              "  frmLogin.edtPassword: TTestEdit (10, 40, 160 x 22) tab 1 ''\n"
              "  frmLogin.edtUser: TTestEdit (10, 10, 160 x 22) tab 0 ''\n",
              driver_->DumpForm(login.get()));
    // A component that is no control follows the controls.
    Create<TComponent>(login.get())->SetName("tmrIdle");
    EXPECT_NE(std::string::npos, driver_->DumpForm(login.get()).find("\n  frmLogin.tmrIdle: TComponent\n"));
    EXPECT_EQ("[akRight,akBottom]", driver_->PropertyOf("frmLogin.btnOk", "Anchors"));
}

TEST_F(DriverTest, TheOffscreenSceneEqualsTheGeneratedPictureAndADifferenceIsShown)
{
    TOwnedPtr<TForm> form = VclDriverScene::Make();
    driver_->RunUntilIdle();
    const Testing::Picture picture = Testing::OffscreenPicture(form->Handle());
    EXPECT_TRUE(Testing::ComparePicture(picture, KelmarTest::TreePath(KELMAR_TEST_DATA "/scene.png")));

    std::vector<std::uint32_t> changed = VclDriverScene::Expected();
    // Pixels lie row by row, so 4 * kWidth + 17 is the pixel at x = 17, y = 4. Black replaces the
    // grey there, and the comparison has to find this one difference.
    changed[4 * VclDriverScene::kWidth + 17] = 0;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kelmar-driver-scene";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "scene_changed.png").string();
    ASSERT_TRUE(KelmarTest::WritePng(path, changed, VclDriverScene::kWidth, VclDriverScene::kHeight));
    EXPECT_NONFATAL_FAILURE(
        Testing::ComparePicture(picture, path),
        "scene differs at (17, 4): expected (0, 0, 0), got (240, 240, 240); 1 of 9600 pixels differ");
    // A failed comparison writes the actual picture and the differences under relative names, that
    // is into the working directory. They are removed so that a later run cannot take old files
    // for its own.
    for (const char* written : {"scene_changed.actual.png", "scene_changed.diff.png"}) {
        EXPECT_TRUE(std::filesystem::exists(written)) << written;
        std::filesystem::remove(written);
    }
    std::filesystem::remove_all(folder);

    // Comes last, because the folder set here applies to captures made after it. Without a display
    // there, the capture has to fail with a message that names the folder.
    Testing::Private::SetSceneFixture("/nowhere/xvfb", false);
    EXPECT_NONFATAL_FAILURE(Testing::CaptureScene(*driver_, *form),
                            "the xvfb fixture is not running: no display in /nowhere/xvfb");
}

} // namespace
