// The writer of binary form files: the exact bytes of a component and of each value,
// the stored rule, and what a descendent writes against its ancestor.
#include "filer_test_classes.h"

#include <kelmar/testing/Hex.h>

#include <gtest/gtest.h>

namespace VclTest {
namespace {

using namespace Vcl;
using KelmarTest::BytesFromHex;

// The bytes of what `write` writes.
template <class F>
std::string Values(F write)
{
    // The stream outlives the writer declared below, which works on it through a plain pointer.
    TMemoryStream stream;
    {
        // The writer gets its own scope so that its destructor has run before Content reads the
        // stream; anything it still had to hand over at that point would otherwise be missing from
        // the result.
        TWriter writer(&stream);
        write(writer);
    }
    return Content(stream);
}

// Gives each test a fresh, ownerless root named R, so components created in one test cannot show
// up in the bytes of another.
class WriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterFilerTestClasses();
        // The log is reached through a free function and not held by the fixture, so entries left
        // by an earlier test would carry over without this.
        Log().clear();
        root_->SetName("R");
    }

    TOwnedPtr<TTestRoot> root_ = CreateOwned<TTestRoot>(nullptr);
};

TEST_F(WriterTest, ARootWithOnlyItsTagWritesTheTwentyFourBytesOfTheForm)
{
    root_->SetTag(5);
    // The form is counted out by hand: 4 bytes of signature, 1 + 9 for the class name, 1 + 1 for
    // the name, 1 + 3 for the property name, and 02 05 for the value. Of the last two zeros, the
    // first ends the property list and the second the list of children, which makes 24.
    const std::string expected = "TPF0" + BytesFromHex("09") + "TTestRoot" + BytesFromHex("01") + "R" +
                                 BytesFromHex("03") + "Tag" + BytesFromHex("02 05 00 00");
    // Checks the hand-built literal, not the writer, so that a slip in the expectation is reported
    // before the comparison.
    ASSERT_EQ(expected.size(), 24u);
    EXPECT_EQ(Written(root_.get()), expected);
}

TEST_F(WriterTest, IntegersTakeTheSmallestFormThatHoldsThem)
{
    struct Case
    {
        std::int64_t value;
        const char* bytes;
    };
    // The cases sit on both sides of each limit. Type byte 02 carries one signed byte, 03 two, 04
    // four and 13 eight, all little-endian. So -129, which is FF7F in 16 bits, becomes 03 7F FF,
    // and 40000 (9C40) needs the four-byte form because it exceeds 32767.
    const Case cases[] = {
        {0, "02 00"},
        {127, "02 7F"},
        {-128, "02 80"},
        {128, "03 80 00"},
        {-129, "03 7F FF"},
        {32767, "03 FF 7F"},
        {40000, "04 40 9C 00 00"},
        {-40000, "04 C0 63 FF FF"},
        {INT32_MAX, "04 FF FF FF 7F"},
        {std::int64_t(1) << 40, "13 00 00 00 00 00 01 00 00"},
        {INT64_MIN, "13 00 00 00 00 00 00 00 80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Values([&](TWriter& w) { w.WriteInt64(c.value); }), BytesFromHex(c.bytes)) << c.value;
    // The 32-bit entry point must narrow in the same way as WriteInt64.
    EXPECT_EQ(Values([](TWriter& w) { w.WriteInteger(-129); }), BytesFromHex("03 7F FF"));
}

TEST_F(WriterTest, StringsAreShortUpTo255BytesAndWideStringsKeepEveryUnit)
{
    // 255 is the largest length a single count byte can hold, so this string and the one of 256
    // below lie on either side of the switch between the two layouts.
    const AnsiString short255(std::string(255, 'a').c_str());
    const std::string written255 = Values([&](TWriter& w) { w.WriteString(short255); });
    EXPECT_EQ(written255.substr(0, 2), BytesFromHex("06 FF"));
    EXPECT_EQ(written255.size(), 2u + 255u);

    const AnsiString long256(std::string(256, 'b').c_str());
    const std::string written256 = Values([&](TWriter& w) { w.WriteString(long256); });
    // Type byte 0C is followed by a four-byte little-endian length: 256 is 00 01 00 00, giving 5
    // bytes ahead of the text instead of 2.
    EXPECT_EQ(written256.substr(0, 5), BytesFromHex("0C 00 01 00 00"));
    EXPECT_EQ(written256.size(), 5u + 256u);

    // The count is in UTF-16 units, not bytes: 8 units take 16 bytes after the five-byte head,
    // each with its low byte first, so U+20AC ends the value as AC 20.
    EXPECT_EQ(Values([](TWriter& w) { w.WriteWideString(u"Z\u00FCrich \u20AC"); }),
              BytesFromHex("12 08 00 00 00 5A 00 FC 00 72 00 69 00 63 00 68 00 20 00 AC 20"));
}

TEST_F(WriterTest, EachValueHasItsTypeByteAndLayout)
{
    struct Case
    {
        const char* what;
        std::function<void(TWriter&)> write;
        const char* bytes;
    };
    // An extended is an 8-byte mantissa with its leading 1 stored, then sign and exponent biased
    // by 16383: -2.5 is -1.25 x 2, so the mantissa starts at A0 and the last word is C000.
    // Currency is the value times 10000 in 64 bits: 1.25 gives 12500, or 30D4. The identifiers for
    // false, true, nil and null shrink to a lone type byte, whatever case they are spelled in
    // here.
    const Case cases[] = {
        {"false", [](TWriter& w) { w.WriteBoolean(false); }, "08"},
        {"true", [](TWriter& w) { w.WriteBoolean(true); }, "09"},
        {"char", [](TWriter& w) { w.WriteChar('x'); }, "06 01 78"},
        {"wide char", [](TWriter& w) { w.WriteWideChar(u'\u20AC'); }, "12 01 00 00 00 AC 20"},
        {"extended 1", [](TWriter& w) { w.WriteFloat(1.0); }, "05 00 00 00 00 00 00 00 80 FF 3F"},
        {"extended -2.5", [](TWriter& w) { w.WriteFloat(-2.5); }, "05 00 00 00 00 00 00 00 A0 00 C0"},
        {"single", [](TWriter& w) { w.WriteSingle(1.5f); }, "0F 00 00 C0 3F"},
        {"currency", [](TWriter& w) { w.WriteCurrency(1.25); }, "10 D4 30 00 00 00 00 00 00"},
        {"date", [](TWriter& w) { w.WriteDate(2.0); }, "11 00 00 00 00 00 00 00 40"},
        {"ident", [](TWriter& w) { w.WriteIdent("alTop"); }, "07 05 61 6C 54 6F 70"},
        {"ident False", [](TWriter& w) { w.WriteIdent("False"); }, "08"},
        {"ident true", [](TWriter& w) { w.WriteIdent("true"); }, "09"},
        {"ident nil", [](TWriter& w) { w.WriteIdent("nil"); }, "0D"},
        {"ident Null", [](TWriter& w) { w.WriteIdent("Null"); }, "00"},
        {"list",
         [](TWriter& w) {
             // A list has no count: 01 opens it, the values follow with their own type bytes, and
             // 00 closes it.
             w.WriteListBegin();
             w.WriteInteger(1);
             w.WriteListEnd();
         },
         "01 02 01 00"},
        {"prefix",
         [](TWriter& w) {
             // The flags share one byte with the marker F0: inherited is bit 0 and child position
             // bit 1, giving F3. The position then follows as an ordinary integer value, 02 03.
             // With no flags, as in the next case, not even the marker is written.
             w.WritePrefix({ffInherited, ffChildPos}, 3);
         },
         "F3 02 03"},
        {"no prefix", [](TWriter& w) { w.WritePrefix({}, 0); }, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Values(c.write), BytesFromHex(c.bytes)) << c.what;
    EXPECT_EQ(Values([](TWriter&) {}), "");
    TMemoryStream stream;
    TWriter writer(&stream);
    // Scaled by 10000, 1e300 is far outside 64 bits, and the writer must raise instead of storing
    // a wrapped number.
    EXPECT_EQ(Raised([&] { writer.WriteCurrency(1e300); }), "EWriteError: Invalid property value");
}

TEST_F(WriterTest, PropertiesAtTheirDefaultsAndEmptyStringsAreNotWritten)
{
    TTestLabel* label = Create<TTestLabel>(root_.get());
    label->SetName("L");
    // After the label's name come three zeros: the end of its properties, the end of its children
    // and the end of the root's children. The zero before its class name ends the root's own empty
    // property list.
    const std::string bare = Written(root_.get());
    // Only the object's names: every property is at its default or empty.
    EXPECT_EQ(bare, "TPF0" + BytesFromHex("09") + "TTestRoot" + BytesFromHex("01") + "R" +
                        BytesFromHex("00") + BytesFromHex("0A") + "TTestLabel" + BytesFromHex("01") + "L" +
                        BytesFromHex("00 00 00"));

    // The values are set in another order than the one expected below, so the order of the bytes
    // does not come from the order of assignment.
    label->color = clBtnFace;
    label->align = TAlign::alClient;
    label->anchors = {TAnchorKind::akLeft};
    label->enabled = false;
    const std::string written = Written(root_.get());
    // An enumeration value is an identifier (07), while a set is 0B followed by bare short strings
    // and a closing 00. That 00 stands in front of the 05 that is the length of "Color".
    const std::string properties = BytesFromHex("05") + "Align" + BytesFromHex("07 08") + "alClient" +
                                   BytesFromHex("07") + "Anchors" + BytesFromHex("0B 06") + "akLeft" +
                                   BytesFromHex("00 05") + "Color" + BytesFromHex("07 09") + "clBtnFace" +
                                   BytesFromHex("07") + "Enabled" + BytesFromHex("08");
    // The two zeros close the property and child lists, which proves that nothing follows Enabled.
    EXPECT_NE(written.find(properties + BytesFromHex("00 00")), std::string::npos);

    // A colour without a name is written as its number.
    label->color = 0x123456;
    EXPECT_NE(Written(root_.get()).find(BytesFromHex("05") + "Color" + BytesFromHex("04 56 34 12 00")),
              std::string::npos);
}

TEST_F(WriterTest, ReferencesAndEventsAreWrittenByName)
{
    TTestLabel* label = Create<TTestLabel>(root_.get());
    label->SetName("L");
    TTestMenu* menu = Create<TTestMenu>(root_.get());
    menu->SetName("Menu1");
    label->SetPopupMenu(menu);
    label->OnClick = TNotifyEvent(root_.get(), &TTestRoot::LabelClick);
    const std::string written = Written(root_.get());
    EXPECT_NE(written.find(BytesFromHex("09") + "PopupMenu" + BytesFromHex("07 05") + "Menu1" +
                           BytesFromHex("07") + "OnClick" + BytesFromHex("07 0A") + "LabelClick"),
              std::string::npos);

    // A component of another root is qualified by its owner; an unnamed one and an
    // unpublished method are not written.
    auto other = CreateOwned<TTestRoot>(nullptr);
    other->SetName("Other");
    TTestMenu* foreign = Create<TTestMenu>(other.get());
    foreign->SetName("Edit1");
    label->SetPopupMenu(foreign);
    // 0B is the length of the whole qualified name, 5 + 1 + 5, written as a single identifier.
    EXPECT_NE(Written(root_.get()).find(BytesFromHex("07 0B") + "Other.Edit1"), std::string::npos);
    // The label still refers to the menu, but there is no longer a name to write for it.
    foreign->SetName("");
    label->OnClick = TNotifyEvent(root_.get(), &TTestRoot::HiddenClick);
    const std::string without = Written(root_.get());
    EXPECT_EQ(without.find("PopupMenu"), std::string::npos);
    EXPECT_EQ(without.find("OnClick"), std::string::npos);
}

TEST_F(WriterTest, ADescendentWritesWhatDiffersFromItsAncestor)
{
    auto ancestor = CreateOwned<TTestRoot>(nullptr);
    ancestor->SetName("R");
    // Both trees are built by the same statements, so each difference the test finds comes from
    // the assignments after the loop.
    for (TComponent* owner :
         {static_cast<TComponent*>(ancestor.get()), static_cast<TComponent*>(root_.get())}) {
        TTestLabel* label = Create<TTestLabel>(owner);
        label->SetName("Label1");
        label->caption = u"Same";
        label->lines.Add("x");
        TTestSecret* secret = Create<TTestSecret>(owner);
        secret->SetName("Secret1");
        secret->secret = "s3";
    }
    root_->Label1->SetTag(7);
    const std::string written = Written(root_.get(), ancestor.get());
    EXPECT_EQ(written.find("Caption"), std::string::npos);
    EXPECT_EQ(written.find("Lines.Strings"), std::string::npos);
    EXPECT_EQ(written.find("Secret_"), std::string::npos);
    EXPECT_NE(written.find(BytesFromHex("03") + "Tag" + BytesFromHex("02 07")), std::string::npos);
    // Every component is marked inherited: F1 for the root and each child.
    EXPECT_EQ(written.substr(4, 2), BytesFromHex("F1 09"));
    EXPECT_NE(written.find(BytesFromHex("F1 0A") + "TTestLabel"), std::string::npos);

    static_cast<TTestSecret*>(root_->FindComponent("Secret1"))->secret = "s4";
    root_->Label1->caption = u"Other";
    const std::string changed = Written(root_.get(), ancestor.get());
    EXPECT_NE(changed.find(BytesFromHex("07") + "Secret_" + BytesFromHex("06 02") + "s4"), std::string::npos);
    EXPECT_NE(changed.find("Caption"), std::string::npos);

    // Against no ancestor the same component writes everything that is not empty.
    const std::string alone = Written(root_.get());
    EXPECT_NE(alone.find("Lines.Strings"), std::string::npos);
    // Without an ancestor there is no flag byte, so the length of the class name follows the
    // signature directly.
    EXPECT_EQ(alone.substr(4, 1), BytesFromHex("09"));
}

TEST_F(WriterTest, DesignPositionsAreWrittenAsLeftAndTop)
{
    TTestMenu* menu = Create<TTestMenu>(root_.get());
    menu->SetName("M");
    // The low word is Left and the high word Top. 200 does not fit a signed byte and takes the
    // two-byte form 03 C8 00, while 48 fits as 02 30. The 03 after C8 00 is already the length of
    // "Top".
    menu->SetDesignInfo((48 << 16) | 200);
    EXPECT_NE(Written(root_.get())
                  .find(BytesFromHex("04") + "Left" + BytesFromHex("03 C8 00 03") + "Top" +
                        BytesFromHex("02 30 00 00")),
              std::string::npos);
}

} // namespace
} // namespace VclTest
