/*
 * Fixes how enumeration items keep labels per language and how a type definition finds, counts,
 * removes and writes its items. An item is created on its own, given texts by language number,
 * then handed to a type under an integer value; each later question goes through that value and,
 * for texts, the language too. Written elements are compared character for character, so a changed
 * attribute, indentation or line end fails here.
 */
#include "KelmarDef_TestSupport.h"

#include <KelmarDef_EnumTypeDef.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

TEST(EnumItem, LabelsPerLanguageWithoutFallBack)
{
    const EnumItemPtr item = EnumItem::Create(0, true);
    item->SetDisplayLabel(0x407, u"offen", u"o");
    item->SetDisplayLabel(0x409, u"open", u"op");
    // 0x40C was never set, so the answer is empty, not the text of 0x407 or 0x409.
    EXPECT_EQ(u"", Wide(item->GetDisplayLabel(0x40C)));
    EXPECT_EQ(u"offen", Wide(item->GetDisplayLabel(0x407)));
    EXPECT_EQ(u"op", Wide(item->GetAbbreviation(0x409)));
    // An empty label clears the language as a whole: the abbreviation passed with it, "gone", is
    // not kept. The texts of 0x407 stay.
    item->SetDisplayLabel(0x409, u"", u"gone");
    EXPECT_EQ(u"", Wide(item->GetDisplayLabel(0x409)));
    EXPECT_EQ(u"", Wide(item->GetAbbreviation(0x409)));
    EXPECT_EQ(u"o", Wide(item->GetAbbreviation(0x407)));
}

TEST(EnumTypeDef, ItemsByValueWithoutSlots)
{
    const EnumTypeDefPtr type = EnumTypeDef::Create(u"DocumentStatus", false);
    EXPECT_TRUE(type->GetEnumItem(0).IsNull());
    EXPECT_EQ(u"", Wide(type->GetDisplayLabel(0x409, 0)));
    const EnumItemPtr zero = EnumItem::Create(0, false);
    zero->SetDisplayLabel(0x409, u"draft", u"d");
    const EnumItemPtr three = EnumItem::Create(3, false);
    three->SetDisplayLabel(0x409, u"final", u"f");
    type->SetEnumItem(3, three);
    type->SetEnumItem(0, zero);
    // Counts as one item beside 0 and 3; a table with a slot per value would need two billion
    // entries.
    type->SetEnumItem(2000000000, EnumItem::Create(2000000000, false));
    EXPECT_EQ(3, type->GetEnumItemCount());
    // Gaps and a negative value answer with nothing when asked for; it is setting a negative value
    // that raises.
    for (int value : {1, 2, 4, -1, 1999999999}) {
        EXPECT_EQ(u"", Wide(type->GetDisplayLabel(0x409, value))) << value;
        EXPECT_EQ(u"", Wide(type->GetAbbreviation(0x409, value))) << value;
        EXPECT_TRUE(type->GetEnumItem(value).IsNull()) << value;
    }
    EXPECT_EQ(u"final", Wide(type->GetDisplayLabel(0x409, 3)));
    EXPECT_EQ(u"d", Wide(type->GetAbbreviation(0x409, 0)));
    EXPECT_EQ("Value -2 of an item of enumeration type 'DocumentStatus' is negative.",
              KelmarTest::RaisedText([&] { type->SetEnumItem(-2, zero); }));

    // Removal leaves the other items at their values.
    type->RemoveEnumItemSorted(zero, true);
    EXPECT_TRUE(type->GetEnumItem(0).IsNull());
    EXPECT_EQ(three.Get(), type->GetEnumItem(3).Get());
}

TEST(EnumTypeDef, WritesItsElement)
{
    const EnumTypeDefPtr empty = EnumTypeDef::Create(u"LockState", false);
    EXPECT_EQ("<kx:EnumTypeDef ID=\"LockState\"/>", Written(*empty));

    const EnumTypeDefPtr type = EnumTypeDef::Create(u"S", false);
    const EnumItemPtr one = EnumItem::Create(1, false);
    one->SetDisplayLabel(0x409, u"b", u"");
    one->SetDisplayLabel(0x407, u"B", u"bb");
    const EnumItemPtr zero = EnumItem::Create(0, false);
    zero->SetDisplayLabel(0x409, u"a", u"A");
    // Value 1 goes in before 0, and 0x409 before 0x407, yet both are written in ascending order.
    // An empty abbreviation is still written.
    type->SetEnumItem(1, one);
    type->SetEnumItem(0, zero);
    EXPECT_EQ("<kx:EnumTypeDef ID=\"S\">\r\n"
              "  <kx:EnumItem Value=\"0\">\r\n"
              "    <kx:DisplayLabel Language=\"0x409\" Value=\"a\" Abbreviation=\"A\"/>\r\n"
              "  </kx:EnumItem>\r\n"
              "  <kx:EnumItem Value=\"1\">\r\n"
              "    <kx:DisplayLabel Language=\"0x407\" Value=\"B\" Abbreviation=\"bb\"/>\r\n"
              "    <kx:DisplayLabel Language=\"0x409\" Value=\"b\" Abbreviation=\"\"/>\r\n"
              "  </kx:EnumItem>\r\n"
              "</kx:EnumTypeDef>",
              Written(*type));
}

} // namespace
