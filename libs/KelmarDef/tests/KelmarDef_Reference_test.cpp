/*
 * Exercises a Reference from its own data outward: stored tag and source pairs, foreign key,
 * question-mark terms, breakage state and XML output, then lookup of the segment and SQL column it
 * points at. The early tests use free-standing references built by WithFields. The last three use
 * the Definitions fixture, because resolution goes from a reference to its owning segment, then to
 * the definition set, and from there to a document or segment. Small helpers flatten iterators and
 * destinations into strings, so that order and absence show up in plain comparisons.
 */
#include "KelmarDef_TestSupport.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <KelmarDef_DefinitionObjects.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Reference.h>
#include <KelmarDef_Segment.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

using String = Textura::StringT<char16_t>;

std::vector<std::u16string> Keys(const Reference& reference)
{
    std::vector<std::u16string> keys;
    for (auto it = reference.GetKeysIterator(); !it.AtEnd(); it.Next())
        keys.push_back(Wide(it.c_At()));
    return keys;
}

// Each pair becomes "tag=source" in iteration order, so one vector comparison checks both the
// contents and the order.
std::vector<std::u16string> Pairs(const Reference& reference)
{
    std::vector<std::u16string> pairs;
    for (auto it = reference.GetValuesIterator(); !it.AtEnd(); it.Next())
        pairs.push_back(Wide(it.c_At().first) + u"=" + Wide(it.c_At().second));
    return pairs;
}

// Takes a vector of pairs rather than a map, so the caller decides the order of insertion. An
// empty list gives a reference without fields.
ReferencePtr WithFields(std::vector<std::pair<std::u16string, std::u16string>> fields)
{
    const ReferencePtr reference = Reference::Create(false);
    for (const auto& [tag, source] : fields)
        reference->SetFieldSource(S(tag), S(source));
    return reference;
}

TEST(Reference, FieldSourcesKeepTheOrderTheTagsCameIn)
{
    // Z before A: an order that neither sorting nor hashing would give by accident.
    const ReferencePtr reference = WithFields({{u"Z", u"SZ"}, {u"A", u"SA"}, {u"M", u"SA"}});
    // Setting a source for a tag that is already there replaces the value in place: Z stays first
    // and the count stays 3.
    reference->SetFieldSource(S(u"Z"), S(u"SZ2"));
    EXPECT_EQ((std::vector<std::u16string>{u"Z", u"A", u"M"}), Keys(*reference));
    EXPECT_EQ((std::vector<std::u16string>{u"Z=SZ2", u"A=SA", u"M=SA"}), Pairs(*reference));
    EXPECT_EQ(3, reference->GetFieldsCount());

    String tag;
    // A and M both have the source SA; the reverse lookup answers with the one inserted first.
    ASSERT_TRUE(reference->FindForeignFieldDef(S(u"SA"), tag));
    EXPECT_EQ(u"A", Wide(tag));
    // The tag still holds "A" from the lookup before, so the empty check below shows that a failed
    // lookup clears its output. Sources are matched by case.
    EXPECT_FALSE(reference->FindForeignFieldDef(S(u"sa"), tag));
    EXPECT_TRUE(tag.IsEmpty());
}

TEST(Reference, ForeignKeyIsTheIDAndMustBeATag)
{
    const ReferencePtr reference = WithFields({{u"K", u"SK"}, {u"D", u"SD"}});
    EXPECT_TRUE(reference->GetID().IsEmpty());
    EXPECT_TRUE(reference->GetSourceKeyTagID().IsEmpty());
    // Without a foreign key the two getters above return empty strings, but CompareID treats the
    // missing key as a broken precondition and raises.
    EXPECT_EQ("!m_strForeignKey.IsEmpty()",
              KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { reference->CompareID(S(u"K")); })));

    reference->SetForeignKey(S(u"K"));
    // Tags are matched by case, so "k" is refused although "K" exists. The refused call leaves the
    // earlier key in force, as the next checks show.
    EXPECT_EQ("You can't set TagID=k as foreign key because TagID is not defined in reference set.",
              KelmarTest::RaisedText([&] { reference->SetForeignKey(S(u"k")); }));
    EXPECT_EQ(u"K", Wide(reference->GetID()));
    EXPECT_EQ(u"SK", Wide(reference->GetSourceKeyTagID()));
    EXPECT_EQ(0, reference->CompareID(S(u"K")));
    // The sign is that of the reference's own key against the argument: "K" sorts after "A", so
    // the result is positive.
    EXPECT_GT(reference->CompareID(S(u"A")), 0);
    EXPECT_NE(0, reference->CompareID(S(u"k")));
    reference->SetForeignKey(S(u"D"));
    EXPECT_EQ(u"SD", Wide(reference->GetSourceKeyTagID()));
}

TEST(Reference, NormalizeKey)
{
    const ReferencePtr plain = WithFields({});
    EXPECT_EQ(u"a?b", Wide(plain->NormalizeKey(S(u"a?b"))));

    const ReferencePtr reference = WithFields({});
    // Terms go in shortest first, and "ab" before "aa", the opposite of the order in which they
    // must be tried. The results therefore can't come from insertion order.
    reference->AddQuestionMark(S(u"?"), S(u"[1]"));
    reference->AddQuestionMark(S(u"??"), S(u"[2]"));
    reference->AddQuestionMark(S(u"ab"), S(u"X"));
    reference->AddQuestionMark(S(u"aa"), S(u"Y"));
    // An empty term would match everywhere and consume nothing.
    reference->AddQuestionMark(S(u""), S(u"E"));
    const struct
    {
        std::u16string key, normalized;
    } cases[] = {
        {u"", u""},      {u"x???y", u"x[2][1]y"}, // the longer term first
        {u"aab", u"Yb"},                          // equal lengths in code-unit order: "aa" before "ab"
        {u"cab", u"cX"}, {u"nothing", u"nothing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.normalized, Wide(reference->NormalizeKey(S(c.key))));
}

TEST(Reference, BreakageAndItsInterface)
{
    const ReferencePtr reference = WithFields({});
    EXPECT_FALSE(reference->IsBroken());
    reference->SetBreakageMessage(S(u"duplicate"));
    EXPECT_TRUE(reference->IsBroken());
    // The broken state is kept apart from the text: an empty message still marks the reference as
    // broken, and SetIsBreakage(false) takes the mark away.
    reference->SetBreakageMessage(S(u""));
    EXPECT_TRUE(reference->IsBroken());
    EXPECT_TRUE(reference->GetBreakageMessage().IsEmpty());
    reference->SetIsBreakage(false);
    EXPECT_FALSE(reference->IsBroken());

    // A counted pointer through the interface keeps the reference alive by itself.
    Holdwell::CoPtr<IBreakage> breakage;
    {
        const ReferencePtr held = WithFields({});
        void* answer = nullptr;
        ASSERT_EQ(S_OK, held->QueryInterface(uuidT<IBreakage>::uuid(), &answer));
        breakage = Holdwell::CoPtr<IBreakage>(static_cast<IBreakage*>(answer));
        GUID other{};
        other.Data1 = 1;
        // The answer still holds the pointer from the successful query, so the null check that
        // follows proves that a refused query resets it.
        EXPECT_EQ(E_NOINTERFACE, held->QueryInterface(other, &answer));
        EXPECT_EQ(nullptr, answer);
    }
    // The ReferencePtr went out of scope with the block above, so these calls reach an object that
    // only the interface pointer still holds.
    breakage->SetBreakageMessage(S(u"kept"));
    EXPECT_TRUE(breakage->IsBroken());
}

TEST(Reference, WriteXML)
{
    const ReferencePtr reference = WithFields({{u"Z", u"SZ"}, {u"K", u"SK"}});
    reference->SetSourceDocumentDefID(S(u"Doc"));
    reference->SetForeignKey(S(u"K"));
    reference->SetQuestionMarkRule(S(u"QM"), false);
    // Fields are written in insertion order, Z before K. The foreign key mark and the rule name
    // appear only on the field that is the foreign key.
    const std::string body =
        "<kx:Reference SourceType=\"Document\" SourceDocumentDef=\"Doc\" Relevance=\"Data\">\r\n"
        "  <kx:FieldDefRef Tag=\"Z\" Source=\"SZ\"/>\r\n"
        "  <kx:FieldDefRef Tag=\"K\" Source=\"SK\" ForeignKey=\"true\" "
        "QuestionMarkRule=\"QM\"/>\r\n"
        "</kx:Reference>";
    EXPECT_EQ(body, Written(*reference));

    // With no fields the element closes itself. The document attribute is written even when empty,
    // and a block source adds the segment attribute.
    const ReferencePtr block = WithFields({});
    block->SetSourceType(Reference::stBlock);
    block->SetSourceSegmentID(S(u"Seg"));
    block->SetRelevanceType(Reference::rtIndexData);
    EXPECT_EQ("<kx:Reference SourceType=\"Block\" SourceDocumentDef=\"\" SourceSegment=\"Seg\" "
              "Relevance=\"IndexData\"/>",
              Written(*block));

    reference->SetBreakageMessage(S(u"Duplicate reference"));
    // A broken reference is still written in full, but inside an XML comment that starts with the
    // message.
    const std::string broken = Written(*reference);
    EXPECT_EQ(0u, broken.find("<!-- \r\nDuplicate reference")) << broken;
    EXPECT_NE(std::string::npos, broken.find("<kx:Reference SourceType=\"Document\"")) << broken;
    EXPECT_NE(std::string::npos, broken.find("</kx:Reference>")) << broken;
    // The closing mark is three characters long, so finding it at size minus 3 means that nothing
    // follows it.
    EXPECT_EQ(broken.size() - 3, broken.rfind("-->")) << broken;
}

// The set holds the document definition Doc (table DOCS) whose root block holds the
// segment Src, a second segment Other, and the owning segment Own.
struct Definitions
{
    DefinitionSetPtr set = CreateDefinitionSet(false);
    Holdwell::CoPtr<IDocumentDef> doc = CreateDocumentDef(false);
    SegmentPtr source = CreateSegment(false);
    SegmentPtr other = CreateSegment(false);
    SegmentPtr own = CreateSegment(false);

    // The name Doc is set on the root block, not on the document, and references find the document
    // by it. Src is reached only through that root block, while Other and Own are attached to the
    // set directly.
    Definitions()
    {
        source->SetID(S(u"Src"));
        other->SetID(S(u"Other"));
        own->SetID(S(u"Own"));
        const Holdwell::CoPtr<IBlockDef> root = CreateBlockDef(false);
        root->SetID(S(u"Doc"));
        root->SetSegment(source);
        doc->SetRootBlockDef(root);
        doc->SetSqlDest(S(u"DOCS"));
        doc->SetDefinitionSet(set.Get());
        set->AttachSegment(other);
        set->AttachSegment(own);
        // The first destination lies outside DOCS and two lie inside, so picking DOCS.KEY shows
        // both the preference for the document's table and the choice of the first match there.
        // LOOSE has none in DOCS and exercises the fallback.
        Field(source, u"KEY", {u"ELSE.K1", u"DOCS.KEY", u"DOCS.KEY2"});
        Field(source, u"LOOSE", {u"ELSE.L1", u"ELSE.L2"});
        Field(other, u"KEY", {u"OTHER.KEY"});
    }
    // This body runs before any member is released, so the document lets go of the set while both
    // still exist, and the set then drops its contents.
    ~Definitions()
    {
        doc->SetDefinitionSet(nullptr);
        set->Clear();
    }

    static void Field(const SegmentPtr& segment, const char16_t* tagID, std::vector<const char16_t*> dests)
    {
        const FieldDefPtr field = FieldDef::Create(false);
        const TagPtr tag = CreateTag(false);
        tag->SetID(S(tagID));
        field->SetTag(tag);
        segment->AddFieldDef(field);
        for (const char16_t* dest : dests)
            field->AddSqlDest(S(dest), S(u""), S(u""), S(u""), S(u""), S(u""), S(u""), S(u""), true, true,
                              false);
    }

    // Both source IDs are filled in whatever the type, so a test can tell which one the type makes
    // count. The foreign key F leads to the source field KEY.
    ReferencePtr Owned(Reference::SourceType type)
    {
        const ReferencePtr reference = WithFields({{u"F", u"KEY"}, {u"G", u"LOOSE"}});
        reference->SetForeignKey(S(u"F"));
        reference->SetSourceType(type);
        reference->SetSourceDocumentDefID(S(u"Doc"));
        reference->SetSourceSegmentID(S(u"Other"));
        own->AddReference(reference);
        return reference;
    }
};

std::u16string Dest(const Holdwell::AutoPtrC<SqlDest>& dest)
{
    return dest.IsNull() ? u"<none>" : Wide(dest->GetTableName()) + u"." + Wide(dest->GetColumnName());
}

TEST(Reference, SourcesResolveThroughTheSegmentsSet)
{
    Definitions d;
    const ReferencePtr document = d.Owned(Reference::stDocument);
    EXPECT_EQ(d.own.Get(), std::as_const(*document).GetSegment().Get());
    EXPECT_EQ(d.doc.Get(), document->GetSourceDocumentDef().Get());
    // For a document source the segment is that of the root block, Src; the segment ID Other is
    // ignored.
    EXPECT_EQ(d.source.Get(), document->GetSourceSegment().Get());
    ASSERT_FALSE(document->GetPrimaryFieldDef().IsNull());
    EXPECT_EQ(u"KEY", Wide(document->GetPrimaryFieldDef()->GetTagID()));

    // The destination in the document's own table wins, else the first one.
    Holdwell::AutoPtrC<SqlDest> dest;
    EXPECT_TRUE(document->FindSourceSqlDest(S(u"KEY"), dest));
    EXPECT_EQ(u"DOCS.KEY", Dest(dest));
    EXPECT_TRUE(document->FindSourceSqlDest(S(u"LOOSE"), dest));
    EXPECT_EQ(u"ELSE.L1", Dest(dest));
    EXPECT_FALSE(document->FindSourceSqlDest(S(u"MISSING"), dest));
    EXPECT_EQ(u"<none>", Dest(dest));
    EXPECT_EQ(u"DOCS.KEY", Dest(std::as_const(*document).GetPrimarySqlDest()));

    const ReferencePtr block = d.Owned(Reference::stBlock);
    EXPECT_EQ(d.other.Get(), block->GetSourceSegment().Get());
    // Other does have a KEY field with the destination OTHER.KEY, yet a block source yields no SQL
    // destination.
    EXPECT_TRUE(block->GetPrimarySqlDest().IsNull());
    EXPECT_FALSE(block->FindSourceSqlDest(S(u"KEY"), dest));
    EXPECT_EQ(u"<none>", Dest(dest));
}

TEST(Reference, ResolutionPreconditions)
{
    Definitions d;
    const ReferencePtr loose = WithFields({});
    EXPECT_TRUE(std::as_const(*loose).GetSegment().IsNull());
    const ReferencePtr unknownDoc = d.Owned(Reference::stDocument);
    unknownDoc->SetSourceDocumentDefID(S(u"Nothing"));
    const ReferencePtr unnamedBlock = d.Owned(Reference::stBlock);
    unnamedBlock->SetSourceSegmentID(S(u""));
    const ReferencePtr unknownBlock = d.Owned(Reference::stBlock);
    unknownBlock->SetSourceSegmentID(S(u"Nothing"));
    // Each case stops at a different step: no owning segment, a document ID the set doesn't know,
    // an empty segment ID, and a segment ID the set doesn't know. The raw pointers stay valid
    // because the locals above hold the references.
    const struct
    {
        Reference* reference;
        const char* condition;
    } cases[] = {
        {loose.Get(), "m_pSegment != NULL"},
        {unknownDoc.Get(), "!pSourceDocDef.IsEmpty()"},
        {unnamedBlock.Get(), "!m_strSourceSegmentID.IsEmpty()"},
        {unknownBlock.Get(), "!pSourceSegment.IsEmpty()"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.condition, KelmarTest::AssertedCondition(
                                   KelmarTest::RaisedText([&] { c.reference->GetSourceSegment(); })));
}

TEST(Reference, QuestionMarkRuleComesFromTheSet)
{
    Definitions d;
    QuestionMarkTermsPtr terms(new QuestionMarkTermsHashMap);
    terms->Set(S(u"?"), S(u"-"));
    d.set->SetQuestionMarkTerms(S(u"QM"), terms);
    const ReferencePtr reference = d.Owned(Reference::stDocument);
    reference->AddQuestionMark(S(u"x"), S(u"y"));
    // Loading the rule from the set replaces the terms added by hand: "a?x" becomes "a-x", where a
    // surviving "x" term would have given "a-y".
    reference->SetQuestionMarkRule(S(u"QM"), true);
    EXPECT_EQ(u"QM", Wide(reference->GetQuestionMarkRule()));
    EXPECT_EQ(u"a-x", Wide(reference->NormalizeKey(S(u"a?x"))));
    // A rule name the set doesn't know leaves no terms at all, rather than keeping those of the
    // rule before.
    reference->SetQuestionMarkRule(S(u"Unknown"), true);
    EXPECT_EQ(0, reference->GetQuestionMarkCount());
}

} // namespace
