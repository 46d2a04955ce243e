/*
 * Checks how a singular storage loads and stores form and control placements, using fakes that
 * keep the rectangle they were last given and count the calls that set it. The storage keeps Left,
 * Top, Width and Height as text, while the fakes hold edges, so expected right and bottom values
 * are sums. Tests seed properties through Set, call a load or store, then look at the fake or read
 * back through Get. The fixture is built anew for each test, with an empty storage belonging to
 * user u9.
 */
#include "kelmarstorage_TestSupport.h"

#include <kelmar/testing/Raised.h>

namespace KelmarStorageTest {
namespace {

using KelmarStorage::FormPlacementProperties;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;

// A form that records what it is given.
class FakeForm : public KelmarStorage::IForm, public Holdwell::RefObject
{
public:
    void GetFormPlacement(int& left, int& top, int& right, int& bottom, int& state) const override
    {
        left = placement.left;
        top = placement.top;
        right = placement.right;
        bottom = placement.bottom;
        // Comes from rawState rather than placement.state, so a test can report a number outside
        // the enum, such as 7.
        state = rawState;
    }
    String GetStoragePath() const override { return String(u"Form"); }
    void SetFormPlacement(int left, int top, int right, int bottom, int state) override
    {
        placement = FormPlacementProperties(left, top, right, bottom,
                                            static_cast<KelmarStorage::FormStateEnum>(state));
        rawState = state;
        // Lets a test tell a load that left the form alone from one that set the same values
        // again.
        ++sets;
    }

    // 100 wide and 50 high; the expected results below build on these sizes.
    FormPlacementProperties placement{10, 20, 110, 70, KelmarStorage::fsNormal};
    int rawState = 0;
    int sets = 0;
};

class FakeControl : public KelmarStorage::IControl, public Holdwell::RefObject
{
public:
    void GetControlPlacement(int& l, int& t, int& r, int& b) const override
    {
        l = left, t = top, r = right, b = bottom;
    }
    String GetStoragePath() const override { return String(u"Control"); }
    bool GetVisible() const override { return visible; }
    bool IsEmpty() const override { return empty; }
    void SetControlPlacement(int l, int t, int r, int b) override
    {
        left = l, top = t, right = r, bottom = b;
        ++sets;
    }
    void SetVisible(bool v) override { visible = v; }

    int left = 1, top = 2, right = 31, bottom = 42;
    bool visible = true;
    bool empty = false;
    int sets = 0;
};

class PlacementTest : public StorageFixture
{
protected:
    PlacementTest()
        : storage(SingularStorage::Create(Env(), String(u"Placement"), User(u"u9"))), form(new FakeForm),
          control(new FakeControl)
    {}

    void Set(const char16_t* name, const char16_t* value)
    {
        storage->SetProperty(path, String(name), String(value));
    }
    std::string Get(const char16_t* name) const
    {
        String value;
        // The default marks a property that is absent, which an empty string could not do clearly.
        storage->GetProperty(path, String(name), value, String(u"<none>"));
        return Text(value);
    }
    // Shows the state kept in placement, not rawState; the two agree once SetFormPlacement has
    // run.
    static std::string Show(const FormPlacementProperties& p)
    {
        return std::to_string(p.left) + "," + std::to_string(p.top) + "," + std::to_string(p.right) + "," +
               std::to_string(p.bottom) + " state " + std::to_string(p.state);
    }

    const String path{u"Forms/Main"};
    SingularStoragePtr storage;
    Holdwell::AutoPtr<FakeForm> form;
    Holdwell::AutoPtr<FakeControl> control;
};

TEST_F(PlacementTest, LoadingAFormAppliesWhatIsAskedFor)
{
    struct Case
    {
        const char* name;
        KelmarStorage::FormPlacementEnum what;
        const char16_t* state; // stored "WindowState"; null: none
        int formState;
        std::string expected;
    };
    // The stored rectangle is 5, 6 with size 50 by 40. Both parts give right 5+50=55 and bottom
    // 6+40=46. Position only keeps the form's 100 by 50, giving 105 and 56; size only keeps 10,
    // 20, giving 60 and 60. The lower-case "minimized" shows that the state's case doesn't matter.
    const Case cases[] = {
        {"position and size", KelmarStorage::fpPositionAndSize, u"Maximized", 0, "5,6,55,46 state 1"},
        {"position only keeps the size", KelmarStorage::fpPositionOnly, u"minimized", 0,
         "5,6,105,56 state 2"},
        {"size only keeps the position", KelmarStorage::fpSizeOnly, u"Normal", 0, "10,20,60,60 state 0"},
        {"no state makes a maximized form normal", KelmarStorage::fpPositionAndSize, nullptr, 1,
         "5,6,55,46 state 0"},
    };
    for (const Case& c : cases) {
        // Clears the previous case's WindowState, which would otherwise reach the last case, where
        // none is stored. The first pass has nothing to delete.
        storage->DeleteBlock(String(u"Forms"));
        Set(u"Left", u"5");
        Set(u"Top", u"6");
        Set(u"Width", u"50");
        Set(u"Height", u"40");
        if (c.state)
            Set(u"WindowState", c.state);
        // The form still holds the previous case's result, so its starting rectangle must be put
        // back.
        form->placement = FormPlacementProperties(10, 20, 110, 70, KelmarStorage::fsNormal);
        form->rawState = c.formState;
        EXPECT_TRUE(storage->LoadFormPlacement_(path, form, c.what)) << c.name;
        EXPECT_EQ(Show(form->placement), c.expected) << c.name;
    }
}

TEST_F(PlacementTest, LoadingAFormLeavesItAloneWhenNothingChangesOrNothingIsStored)
{
    // With nothing stored the load returns false, and it must not create blocks for the path it
    // looked up.
    EXPECT_FALSE(storage->LoadFormPlacement_(path, form, KelmarStorage::fpPositionAndSize));
    EXPECT_EQ(form->sets, 0);
    EXPECT_EQ(Tree(*storage), "");

    Set(u"Left", u"10");
    Set(u"Top", u"20");
    Set(u"Width", u"100");
    Set(u"Height", u"50");
    Set(u"WindowState", u"Normal");
    // True means that stored values were found, not that the form changed: 10+100=110 and 20+50=70
    // are its present edges, so it isn't set.
    EXPECT_TRUE(storage->LoadFormPlacement_(path, form, KelmarStorage::fpPositionAndSize));
    EXPECT_EQ(form->sets, 0);

    // A value that is no number keeps the form's own.
    Set(u"Left", u"far left");
    // Left stays 10, so the new width moves the right edge to 10+70=80.
    Set(u"Width", u"70");
    EXPECT_TRUE(storage->LoadFormPlacement_(path, form, KelmarStorage::fpPositionAndSize));
    EXPECT_EQ(Show(form->placement), "10,20,80,70 state 0");

    EXPECT_EQ(AssertedCondition(
                  RaisedText([&] { storage->LoadFormPlacement_(path, {}, KelmarStorage::fpSizeOnly); })),
              "!pForm.IsEmpty()");
    EXPECT_EQ(AssertedCondition(RaisedText(
                  [&] { storage->StoreFormPlacement_(path, {}, KelmarStorage::fpSizeOnly, false); })),
              "!pForm.IsEmpty()");
}

TEST_F(PlacementTest, StoringAFormWritesWhatIsAskedForAndLinksToTheCurrentUser)
{
    // Seeded so that the size-only store has a position to remove: storing replaces the earlier
    // placement instead of merging with it.
    Set(u"Left", u"1");
    Set(u"Top", u"2");
    // A number that is none of the known states is stored as Normal.
    form->rawState = 7;
    session->environment->agent->userID = u"u3";

    storage->StoreFormPlacement_(path, form, KelmarStorage::fpSizeOnly, false);

    EXPECT_EQ(Get(u"Left") + " " + Get(u"Top"), "<none> <none>");
    EXPECT_EQ(Get(u"Width") + " " + Get(u"Height") + " " + Get(u"WindowState"), "100 50 Normal");
    EXPECT_EQ(Text(storage->GetUserID()), "u3");
    EXPECT_TRUE(Store().savedEncodings.empty());

    form->rawState = KelmarStorage::fsMinimized;
    // The state is written in this mode too, while the width from the first store goes. The last
    // argument asks for a save, which appears as a single UTF-16 entry.
    storage->StoreFormPlacement_(path, form, KelmarStorage::fpPositionOnly, true);
    EXPECT_EQ(Get(u"Left") + " " + Get(u"Top") + " " + Get(u"WindowState"), "10 20 Minimized");
    EXPECT_EQ(Get(u"Width"), "<none>");
    EXPECT_EQ(Store().savedEncodings, (std::vector<Markwell::XMLEncoding>{Markwell::XMLUTF16}));
}

TEST_F(PlacementTest, ControlsTakeWhatIsStoredAndTheirVisibilityOnlyWhenAsked)
{
    // Left, Top and Height are absent, so the control keeps its own: right becomes 1+100=101 and
    // bottom stays 42.
    Set(u"Width", u"100");
    Set(u"Visible", u"false");

    storage->LoadControlPlacement_(path, control, false);
    EXPECT_EQ(std::to_string(control->left) + "," + std::to_string(control->top) + "," +
                  std::to_string(control->right) + "," + std::to_string(control->bottom),
              "1,2,101,42");
    EXPECT_TRUE(control->visible);
    storage->LoadControlPlacement_(path, control, true);
    EXPECT_FALSE(control->visible);

    // An empty control is skipped by both calls, so sets stays at 2 from the loads above. The
    // second of those set the control although its rectangle was unchanged, unlike a form.
    control->empty = true;
    storage->LoadControlPlacement_(path, control, true);
    storage->StoreControlPlacement_(path, control);
    EXPECT_EQ(control->sets, 2);
    // A null control is ignored, whereas a null form raises an assertion.
    storage->LoadControlPlacement_(path, {}, true);
    storage->StoreControlPlacement_(path, {});

    control->empty = false;
    control->visible = true;
    // Differs from the storage's u9, so that a link to the current user would show.
    session->environment->agent->userID = u"u3";
    // A fresh path keeps the values seeded under the other one out of the result. The width
    // written is 101-1=100, taken from the earlier load.
    storage->StoreControlPlacement_(String(u"Controls/Grid"), control);
    String stored;
    for (const char16_t* name : {u"Left", u"Top", u"Width", u"Height", u"Visible"}) {
        String value;
        storage->GetProperty(String(u"Controls/Grid"), String(name), value, String(u"?"));
        stored += value + u" ";
    }
    EXPECT_EQ(Text(stored), "1 2 100 40 " + Text(String().FromBool(true)) + " ");
    // A control's placement neither links the storage to the user nor saves it.
    EXPECT_EQ(Text(storage->GetUserID()), "u9");
    EXPECT_TRUE(Store().savedEncodings.empty());
}

} // namespace
} // namespace KelmarStorageTest
