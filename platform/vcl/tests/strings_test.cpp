// String lists: the rest of TStrings over a list with only its five overrides, text
// and comma text, names and values, and TStringList's sorting, duplicates, errors and
// change events.
#include "vcl_test_classes.h"

#include <kelmar/testing/PinnedLocale.h>

#include <gtest/gtest.h>

namespace VclTest {
namespace {

using namespace Vcl;
using Lines = std::vector<std::string>;

// Log() is shared by the tests, the light list and TListener, so a test compares whole logs and
// calls Log().clear() before the next thing it wants to check on its own.
class StringsTest : public ::testing::Test
{
protected:
    void SetUp() override { Log().clear(); }

    // Held for as long as the fixture. The orders expected below, such as "b" before "B" when case
    // counts, come from the locale's collation and could differ under the machine's own locale.
    KelmarTest::PinnedLocale locale_{1033};
};

// Reads through Count and Strings only, so it works on any TStrings.
Lines Of(TStrings& strings)
{
    Lines lines;
    for (int i = 0; i < strings.Count(); ++i)
        lines.push_back(Str(strings.Strings(i)));
    return lines;
}

// Records the change events of a list ("changing", "changed").
class TListener : public TObject
{
public:
    static TClass ClassInfo()
    {
        static constexpr TClassInfo kClass = {"TListener", &TObject::ClassInfo};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
    void Changing(TObject*) { Record("changing"); }
    void Changed(TObject*) { Record("changed"); }
    // Both events are bound to this one object, so they land in Log() in the order they fire.
    void Listen(TStringList& list)
    {
        list.OnChanging = {this, &TListener::Changing};
        list.OnChange = {this, &TListener::Changed};
    }
};

TEST_F(StringsTest, AListWithOnlyItsFiveOverridesHasTheRest)
{
    auto source = CreateOwned<TStringList>();
    source->SetText("a\r\nb\r\nPort=80=x\r\n");
    auto light = CreateOwned<TTestLightStrings>();
    // Set directly and so not logged. The old line shows that Assign empties its target: the log
    // starts with Clear.
    light->lines = {"old"};

    light->Assign(source.get());
    EXPECT_EQ(Log(), (Lines{"Clear", "Insert 0 a", "Insert 1 b", "Insert 2 Port=80=x"}));
    // Names and lines are compared without case here: "B" finds "b", and "port" below finds
    // "Port".
    EXPECT_EQ(light->IndexOf("B"), 1);
    EXPECT_EQ(light->IndexOf("c"), -1);
    EXPECT_EQ(Str(light->Text()), "a\r\nb\r\nPort=80=x\r\n");
    // The first "=" divides name and value, so "Port=80=x" has the value "80=x". A line without
    // "=" has an empty name.
    EXPECT_EQ(Str(light->Values("port")), "80=x");
    EXPECT_EQ(light->IndexOfName("Port"), 2);
    EXPECT_EQ(Str(light->Names(2)), "Port");
    EXPECT_EQ(Str(light->Names(0)), "");

    Log().clear();
    EXPECT_EQ(light->Add("c"), 3);
    light->SetStrings(0, "A");
    light->SetValues("Port", "81");
    // No line is named Host yet, so an empty line is added at 4 and then replaced: "Insert 4 ",
    // "Delete 4", "Insert 4 Host=h".
    light->SetValues("Host", "h");
    light->Move(3, 0);
    EXPECT_EQ(Log(), (Lines{"Insert 3 c", "Delete 0", "Insert 0 A", "Delete 2", "Insert 2 Port=81",
                            "Insert 4 ", "Delete 4", "Insert 4 Host=h", "Delete 3", "Insert 0 c"}));
    EXPECT_EQ(light->lines, (Lines{"c", "A", "b", "Port=81", "Host=h"}));
    // An empty value removes the whole line instead of leaving "Port=".
    light->SetValues("port", "");
    EXPECT_EQ(light->lines, (Lines{"c", "A", "b", "Host=h"}));
    EXPECT_EQ(light->Objects(0), nullptr);
    // Four lines are left, so 4 is the first index out of range.
    EXPECT_EQ(Raised([&] { light->Strings(4); }), "EStringListError: List index out of bounds (4)");
}

TEST_F(StringsTest, TextEndsEveryLineAndSplitsAtAnyLineBreak)
{
    auto list = CreateOwned<TStringList>();
    list->Add("a");
    list->Add("b");
    EXPECT_EQ(Str(list->Text()), "a\r\nb\r\n");
    struct Case
    {
        const char* text;
        Lines lines;
    };
    // "\r\n" is one break but "\n\r" is two, which gives the empty line in "a\n\rb". A break at
    // the end adds no further line, and a last line without one still counts.
    const Case cases[] = {
        {"x\ny\r\nz\r", {"x", "y", "z"}},
        {"x\r\n\r\ny", {"x", "", "y"}},
        {"\n", {""}},
        {"", {}},
        {"one", {"one"}},
        {"a\n\rb", {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        list->SetText(c.text);
        EXPECT_EQ(Of(*list), c.lines) << c.text;
    }
}

TEST_F(StringsTest, CommaTextQuotesWhatNeedsItAndReadsItBack)
{
    auto list = CreateOwned<TStringList>();
    for (const char* s : {"plain", "a b", "c,d", "e\"f", ""})
        list->Add(s);
    // A quote inside a quoted line is doubled. The empty last line shows only as the trailing
    // comma.
    EXPECT_EQ(Str(list->CommaText()), "plain,\"a b\",\"c,d\",\"e\"\"f\",");
    struct Case
    {
        const char* text;
        Lines lines;
    };
    // Outside quotes blanks separate like commas and pile up without making empty lines, while a
    // comma at the end does make one. A missing closing quote reads to the end of the text.
    const Case cases[] = {
        {"plain,\"a b\",\"c,d\",\"e\"\"f\",", {"plain", "a b", "c,d", "e\"f", ""}},
        {"  a , b  c ,", {"a", "b", "c", ""}},
        {"\"open", {"open"}},
        {"", {}},
        {"\"\"", {""}},
    };
    for (const Case& c : cases) {
        list->SetCommaText(c.text);
        EXPECT_EQ(Of(*list), c.lines) << c.text;
    }
    // One empty line has to be written as a quoted empty string: empty text reads back as no lines
    // at all.
    list->SetCommaText("\"\"");
    EXPECT_EQ(Str(list->CommaText()), "\"\"");
}

TEST_F(StringsTest, SortedListsKeepOrderAndRefuseWhatTheySay)
{
    auto list = CreateOwned<TStringList>();
    list->SetText("b\nC\na\n");
    list->AddObject("d", list.get());
    // Sorts the lines already there, without case, and each object moves with its line.
    list->SetSorted(true);
    EXPECT_EQ(Of(*list), (Lines{"a", "b", "C", "d"}));
    EXPECT_EQ(list->Objects(3), list.get());
    EXPECT_EQ(list->Add("B"), 1); // dupIgnore: the line already there
    EXPECT_EQ(list->Count(), 4);
    EXPECT_EQ(list->IndexOf("c"), 2);
    int at = -1;
    // When nothing matches, Find still sets the place to insert: "bb" belongs after "b" at 1 and
    // before "C" at 2.
    EXPECT_FALSE(list->Find("bb", at));
    EXPECT_EQ(at, 2);

    list->SetDuplicates(dupError);
    EXPECT_EQ(Raised([&] { list->Add("B"); }), "EStringListError: String list does not allow duplicates");
    EXPECT_EQ(Raised([&] { list->Insert(0, "z"); }),
              "EStringListError: Operation not allowed on sorted list");
    EXPECT_EQ(Raised([&] { list->SetStrings(0, "z"); }),
              "EStringListError: Operation not allowed on sorted list");
    EXPECT_EQ(Raised([&] { list->Strings(5); }), "EStringListError: List index out of bounds (5)");
    EXPECT_EQ(Raised([&] { list->Delete(-1); }), "EStringListError: List index out of bounds (-1)");
    // The refused calls above left the list as it was.
    EXPECT_EQ(list->Count(), 4);

    // A duplicate goes before the lines it equals.
    list->SetDuplicates(dupAccept);
    list->Add("B");
    EXPECT_EQ(Of(*list), (Lines{"a", "B", "b", "C", "d"}));

    // With case the locale orders lower before upper case; a sorted list sorts again.
    list->SetCaseSensitive(true);
    EXPECT_EQ(Of(*list), (Lines{"a", "b", "B", "C", "d"}));
    EXPECT_EQ(list->IndexOf("c"), -1);
    EXPECT_EQ(list->IndexOf("C"), 3);
    EXPECT_TRUE(list->Find("B", at));
    EXPECT_EQ(Str(list->Strings(at)), "B");
}

TEST_F(StringsTest, SortingAndCustomSortSeeTheListAsItIs)
{
    auto list = CreateOwned<TStringList>();
    for (const char* s : {"10", "9", "100", "1", "55", "9"})
        list->Add(s);
    // Sort compares text, so "100" comes before "9"; the custom sort below compares the numbers.
    list->Sort();
    EXPECT_EQ(Of(*list), (Lines{"1", "10", "100", "55", "9", "9"}));
    // The callback gets indices, not lines, and reads the lines from the list while it is being
    // sorted. A negative result puts i before j.
    list->CustomSort([](TStringList* l, int i, int j) {
        return std::stoi(Str(l->Strings(i))) - std::stoi(Str(l->Strings(j)));
    });
    EXPECT_EQ(Of(*list), (Lines{"1", "9", "9", "10", "55", "100"}));
    list->Exchange(0, 5);
    EXPECT_EQ(Str(list->Strings(0)), "100");
    EXPECT_EQ(Raised([&] { list->Exchange(0, 6); }), "EStringListError: List index out of bounds (6)");

    // Many lines in every order sort the same.
    auto many = CreateOwned<TStringList>();
    // 7919 and 2000 share no factor, so the products modulo 2000 give each number from 0 to 1999
    // exactly once, in mixed order.
    for (int i = 0; i < 2000; ++i)
        many->Add(std::to_string((i * 7919) % 2000).c_str());
    many->CustomSort([](TStringList* l, int i, int j) {
        return std::stoi(Str(l->Strings(i))) - std::stoi(Str(l->Strings(j)));
    });
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(Str(many->Strings(i)), std::to_string(i));
}

TEST_F(StringsTest, ChangeEventsFireOncePerOutermostUpdate)
{
    auto list = CreateOwned<TStringList>();
    TListener listener;
    listener.Listen(*list);
    // Filled without a listener, so these ten calls of Add leave nothing in the log.
    auto ten = CreateOwned<TStringList>();
    for (int i = 0; i < 10; ++i)
        ten->Add(std::to_string(i).c_str());

    list->Assign(ten.get());
    EXPECT_EQ(Log(), (Lines{"changing", "changed"}));
    EXPECT_EQ(list->Count(), 10);

    Log().clear();
    list->Delete(0);
    list->BeginUpdate();
    // The inner EndUpdate fires nothing. Delete gives the first pair of events, and the whole
    // nested block, with both of its additions, gives the second.
    list->BeginUpdate();
    list->Add("x");
    list->EndUpdate();
    list->Add("y");
    list->EndUpdate();
    EXPECT_EQ(Log(), (Lines{"changing", "changed", "changing", "changed"}));
}

} // namespace
} // namespace VclTest
