/*
 * Checks how column definitions and their groups build SQL column lists, find columns, refuse
 * certain names and write themselves as XML elements. A column is made first and then added to a
 * group, which merges its columns with separately added SQL names and a primary key. Results are
 * compared as whole strings, so order and spacing count as well.
 */
#include "KelmarDef_TestSupport.h"

#include <KelmarDef_ColumnDefs.h>

#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

ColumnDefPtr Column(const std::u16string& name, const std::u16string& sql, const std::u16string& sort = u"")
{
    return ColumnDef::Create(S(name), S(sql), S(sort), S(u""), false);
}

TEST(ColumnDefs, SqlColumnLists)
{
    const KelmarTest::PinnedLocale locale(0x409);
    const ColumnDefGroupPtr group = ColumnDefGroup::Create(u"Default", true, u"DOCS");
    group->AddSQLColumns(u"A");
    group->AddSQLColumns(u"B, C");
    EXPECT_EQ(u"A, B, C", Wide(group->GetAdditionSQLColumns()));

    const ColumnDefGroupPtr first = ColumnDefGroup::Create(u"G", false, u"DOCS");
    first->AddSQLColumns(u"A, B");
    first->SetPrimaryKeyColumn(u"ID");
    first->AddColumnDef(Column(u"b", u"B"));
    first->AddColumnDef(Column(u"t", u"TITLE"));
    // B is named both by the added list and by a column, yet appears once.
    EXPECT_EQ(u"A, B, ID, TITLE", Wide(first->GetSQLColumns()));

    const ColumnDefGroupPtr second = ColumnDefGroup::Create(u"G", false, u"DOCS");
    second->AddColumnDef(Column(u"d", u"DATE", u"DATESORT"));
    second->AddColumnDef(Column(u"t", u"TITLE"));
    second->AddSQLColumns(u"TITLE, OTHER.X");
    second->SetPrimaryKeyColumn(u"ID");
    // Names come out in alphabetical order, not in the order of the calls. DOCS goes before the
    // names without a table, while OTHER.X and the extra X.Y keep their own; TITLE, given twice,
    // becomes a single DOCS.TITLE.
    EXPECT_EQ(u"DOCS.DATE, DOCS.DATESORT, DOCS.ID, DOCS.TITLE, OTHER.X, X.Y",
              Wide(second->GetSQLColumns(u"DOCS", u"X.Y")));
}

TEST(ColumnDefs, ColumnsFoundAndSorted)
{
    const ColumnDefPtr plain = Column(u"Title", u"TITLE");
    // Without a sort name the getter falls back to the SQL name, but the comparison looks at the
    // stored, empty name: TITLE differs, the empty text matches.
    EXPECT_EQ(u"TITLE", Wide(plain->GetSQLSortColumnName()));
    EXPECT_NE(0, plain->CompareSQLSortName(u"TITLE"));
    EXPECT_EQ(0, plain->CompareSQLSortName(u""));

    const ColumnDefGroupPtr group = ColumnDefGroup::Create(u"G", false, u"");
    ColumnDefPtrC found;
    EXPECT_FALSE(group->GetDefaultSortingColumnDef(found));
    const ColumnDefPtr second = Column(u"Date", u"DATE");
    group->AddColumnDef(plain);
    group->AddColumnDef(second);
    ASSERT_TRUE(group->GetDefaultSortingColumnDef(found));
    EXPECT_EQ(plain.Get(), found.Get());
    // Marking works on a column already in the group and overrides the fallback to the first one
    // added.
    second->SetDefaultSorting();
    ASSERT_TRUE(group->GetDefaultSortingColumnDef(found));
    EXPECT_EQ(second.Get(), found.Get());
    EXPECT_TRUE(group->FindColumnDefByName(u"Date", found));
    // Lookup is case-sensitive, and a miss clears the pointer left by the hit before it.
    EXPECT_FALSE(group->FindColumnDefByName(u"date", found));
    EXPECT_TRUE(found.IsNull());
    EXPECT_TRUE(group->FindColumnDefBySQLName(u"TITLE", found));
    ColumnDefPtr removed = plain;
    group->RemoveColumnDef(removed);
    EXPECT_EQ(1, group->GetColumnDefCount());
}

TEST(ColumnDefs, NamesThatCouldChangeAStatementAreRefused)
{
    const ColumnDefGroupPtr group = ColumnDefGroup::Create(u"G", false, u"DOCS");
    EXPECT_EQ("SQL name 'B;DROP TABLE X' of 'G' is not allowed: it could change the statement it is used in.",
              KelmarTest::RaisedText([&] { group->AddSQLColumns(u"A, B;DROP TABLE X"); }));
    // The list is taken as a whole or not at all: the A before the refused name was not kept
    // either.
    EXPECT_EQ(u"", Wide(group->GetAdditionSQLColumns()));
    EXPECT_NE(std::string::npos, KelmarTest::RaisedText([&] { group->SetTable(u"T--"); }).find("'T--'"));
    // The message doubles the quote, so I'D shows as 'I''D'.
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([&] { group->SetPrimaryKeyColumn(u"I'D"); }).find("'I''D'"));
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([&] { Column(u"C", u"A\nB"); }).find("of 'C' is not allowed"));
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([&] { group->GetSQLColumns(u"DOCS", u"X;Y"); }).find("'X;Y'"));
    // A blank inside a table name passes; brackets around the same name do not.
    group->SetTable(u"dbo.My Docs");
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([&] { group->SetTable(u"dbo.[My Docs]"); }).find("'G'"));
}

TEST(ColumnDefs, WriteTheirElements)
{
    // Tag is written even when empty, whereas SQLSortName, Caption and DefaultSorting are missing
    // until set.
    EXPECT_EQ(
        "<kx:ColumnDef Name=\"N\" SQLName=\"S\" Tag=\"\" Type=\"String\" Width=\"-1\" SizingMode=\"Default\" "
        "TextAlignment=\"Left\"/>",
        Written(*Column(u"N", u"S")));
    const ColumnDefPtr column = ColumnDef::Create(u"N", u"S", u"SS", u"Title", true);
    column->SetColumnCaption(u"Caption");
    column->SetDataType(cdtInteger);
    // Zero is a width of its own, distinct from the default -1.
    column->SetColumnWidth(0);
    column->SetSizingMode(csmRelative);
    column->SetTextAlignment(ctaRight);
    column->SetDefaultSorting();
    EXPECT_EQ("<kx:ColumnDef Name=\"N\" SQLName=\"S\" Tag=\"Title\" SQLSortName=\"SS\" Caption=\"Caption\" "
              "Type=\"Integer\" Width=\"0\" SizingMode=\"Relative\" TextAlignment=\"Right\" "
              "DefaultSorting=\"true\"/>",
              Written(*column));
    const ColumnDefGroupPtr group = ColumnDefGroup::Create(u"Default", false, u"DOCS");
    group->SetPrimaryKeyColumn(u"ID");
    group->AddSQLColumns(u"A");
    EXPECT_EQ("<kx:ColumnDefGroup ID=\"Default\" Table=\"DOCS\" PrimaryKeyColumn=\"ID\" SqlColumns=\"A\"/>",
              Written(*group));
}

} // namespace
