/*
 * Checks that the change stamp rises with each change to the definitions a save reads, and stays
 * put while they are only read. The Definitions fixture links a set, a document definition, two
 * block definitions, a segment and a field with its destinations. The stamp is asked for without
 * naming an object, so both tests read it only after the fixture is built and compare it with a
 * later reading.
 */
#include "KelmarDef_TestSupport.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <KelmarDef_ChangeStamp.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_SqlDest.h>
#include <KelmarDef_Tag.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace KelmarDef;
using namespace KelmarDefTest;

namespace {

using String = Textura::StringT<char16_t>;

// A document type of a set with a root and a child block definition over one
// segment, whose field F goes to a column of the master table and to a detail
// table.
struct Definitions
{
    DefinitionSetPtr set = CreateDefinitionSet(true);
    SegmentPtr segment = CreateSegment(true);
    Holdwell::CoPtr<IBlockDef> root = CreateBlockDef(true);
    Holdwell::CoPtr<IBlockDef> child = CreateBlockDef(true);
    Holdwell::CoPtr<IDocumentDef> doc = CreateDocumentDef(true);
    FieldDefPtr field = FieldDef::Create(true);

    // Links the objects from the inside out: the segment and its field are complete before the
    // block definitions refer to them, and the set is given to the document definition last.
    Definitions()
    {
        segment->SetID(S(u"SEG"));
        set->AttachSegment(segment);
        field->SetTag(NamedTag(u"F"));
        segment->AddFieldDef(field);
        // The semicolon separates two destinations: TITLE names no table and so goes to the type's
        // own, PLACES.NAME goes to the detail table PLACES. DOC_ID becomes the document key column
        // of both tables.
        field->AddSqlDests(S(u"TITLE; PLACES.NAME"), S(u"DOC_ID"), S(u""), S(u""), S(u""), true, true);
        root->SetID(S(u"DOC"));
        root->SetSegment(segment);
        child->SetID(S(u"PART"));
        child->SetSegment(segment);
        doc->SetSqlDest(S(u"DOCS"));
        doc->SetRootBlockDef(root);
        AddChildBlockDef(root, child);
        doc->SetDefinitionSet(set.Get());
    }

    static TagPtr NamedTag(const std::u16string& id)
    {
        const TagPtr tag = CreateTag(true);
        tag->SetID(S(id));
        return tag;
    }
    // Reads the iterator without an end check, so the field must still have a destination.
    Holdwell::AutoPtr<SqlDest> FirstDest() const { return field->GetSqlDestsIterator().c_At(); }
    // The result of the search is not passed on, and the callers use the pointer directly; the
    // name must be that of a table the fixture made.
    Holdwell::AutoPtr<SqlDestTable> Table(const char16_t* name) const
    {
        Holdwell::AutoPtr<SqlDestTable> table;
        segment->FindSqlDestTable(name, table);
        return table;
    }
};

} // namespace

// Every change that something kept from a save's reading of the definitions depends
// on counts, each on its own.
TEST(ChangeStamp, EveryChangeOfWhatSavesReadCounts)
{
    // Declared before the cases because one of the lambdas refers to it and runs later.
    const std::vector<String> sources{String(u"A")};
    // Each change makes a real difference to the fixture. Both destinations start out sorted, for
    // example, as the reading test's count of 2 shows, so setting false is not a repeat of the old
    // value.
    const struct
    {
        const char* name;
        std::function<void(Definitions&)> change;
    } cases[] = {
        {"the document definition's table", [](Definitions& d) { d.doc->SetSqlDest(S(u"OTHER")); }},
        {"the root block definition",
         [](Definitions& d) {
             // The new root has the old one's ID and segment, so the exchange of the object itself
             // has to count, not a difference in its contents.
             const Holdwell::CoPtr<IBlockDef> root = CreateBlockDef(true);
             root->SetID(S(u"DOC"));
             root->SetSegment(d.segment);
             d.doc->SetRootBlockDef(root);
         }},
        {"a child block definition added",
         [](Definitions& d) {
             const Holdwell::CoPtr<IBlockDef> more = CreateBlockDef(true);
             more->SetID(S(u"MORE"));
             AddChildBlockDef(d.root, more);
         }},
        {"a child block definition detached", [](Definitions& d) { DetachBlockDef(d.child); }},
        {"a block definition's segment", [](Definitions& d) { d.child->SetSegment(CreateSegment(true)); }},
        {"the document definition's set", [](Definitions& d) { d.doc->SetDefinitionSet(nullptr); }},
        {"the segment's set", [](Definitions& d) { d.segment->SetDefinitionSet(nullptr); }},
        {"a field definition added",
         [](Definitions& d) {
             const FieldDefPtr more = FieldDef::Create(true);
             more->SetTag(Definitions::NamedTag(u"G"));
             d.segment->AddFieldDef(more);
         }},
        {"a field definition removed", [](Definitions& d) { d.segment->RemoveFieldDef(d.field); }},
        {"a destination added",
         [](Definitions& d) {
             d.field->AddSqlDests(S(u"SHELF"), S(u""), S(u""), S(u""), S(u""), true, true);
         }},
        {"a destination table's key columns",
         [](Definitions& d) {
             // Only one of the key columns is filled, so this column has to count by itself.
             d.Table(u"PLACES")->MergeKeyColumns_(String(), String(u"BLOCK_ID"), String(), String(),
                                                  String());
         }},
        {"the document key column set", [](Definitions& d) { d.Table(u"PLACES")->SetDocKeyColumn_(u"DK"); }},
        {"the destinations removed", [](Definitions& d) { d.field->RemoveSqlDests(); }},
        {"ConcatenateValues", [](Definitions& d) { d.field->SetConcatenateValues(true); }},
        {"RootSqlDest", [](Definitions& d) { d.field->SetRootSqlDest(false); }},
        {"SqlDestIgnoreParent", [](Definitions& d) { d.field->SetSqlDestIgnoreParent(true); }},
        {"a required condition",
         [](Definitions& d) {
             // A condition that is simply true counts as well, whatever effect it has on a save.
             d.field->SetRequiredCondition(
                 ConditionExpressions::ExpressionPtr(new ConditionExpressions::BoolLiteral(true)));
         }},
        {"a destination's sorting", [](Definitions& d) { d.FirstDest()->SetSortValues(false); }},
        {"a destination's duplicates",
         [](Definitions& d) { d.FirstDest()->SetRemoveDuplicateValues(false); }},
        {"a destination's source fields",
         [&](Definitions& d) { d.FirstDest()->SetSourceFields(Private::Snapshot(sources)); }},
        {"a destination's source fields emptied", [](Definitions& d) { d.FirstDest()->EmptySourceFields(); }},
    };
    for (const auto& c : cases) {
        // A new fixture for each case, so that no change builds on an earlier one.
        Definitions d;
        // Read after the fixture is built, because building it uses setters that count too.
        const std::uint64_t before = GetChangeStamp();
        c.change(d);
        // Greater rather than one more: a single change may count several times.
        EXPECT_GT(GetChangeStamp(), before) << c.name;
    }
}

// Reading what a save reads changes nothing.
TEST(ChangeStamp, ReadingCountsNothing)
{
    Definitions d;
    // Everything from here to the last line only reads, so the stamp must come out exactly equal.
    const std::uint64_t before = GetChangeStamp();
    EXPECT_EQ(d.doc->GetSqlDest(), String(u"DOCS"));
    vosk::ArrayT<SegmentPtr> segments;
    vosk::ArrayInserterT<SegmentPtr> into(&segments);
    d.doc->GetSegments(into);
    // The root and the child share one segment, and it is listed once.
    EXPECT_EQ(segments.Count(), 1);
    int tables = 0;
    // Counts the destination tables that have a document key column.
    for (auto it = d.segment->GetSqlDestTablesIterator(); !it.AtEnd(); it.Next())
        tables += it.c_At()->GetDocKeyColumn().IsEmpty() ? 0 : 1;
    EXPECT_EQ(tables, 3); // "" (the type's own) and PLACES with DOC_ID, DOCS with DOCKEY
    int dests = 0;
    for (auto it = d.field->GetSqlDestsIterator(); !it.AtEnd(); it.Next())
        dests += it.c_At()->GetSortValues() ? 1 : 0;
    EXPECT_EQ(dests, 2);
    Holdwell::CoPtrC<IDocumentDef> found;
    // The field finds its set through the segment it was added to, and the set finds the document
    // definition by its table name.
    EXPECT_TRUE(d.field->GetDefinitionSet()->FindDocumentDefBySqlDest(u"DOCS", found));
    EXPECT_EQ(GetChangeStamp(), before);
}
