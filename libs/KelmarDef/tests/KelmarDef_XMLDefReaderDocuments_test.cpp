// The references check at the end of "kx:DocumentDefs", over sets built in code.
#include "KelmarDef_XMLDefReaderReferencesCheck.h"
#include "KelmarDef_XMLDefReaderTestSupport.h"

#include <KelmarDef_DefinitionObjects.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Reference.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace KelmarDef;
using namespace KelmarDefTest;

namespace {

using String = Textura::StringT<char16_t>;

// ---- the references check over sets built in code -------------------------------------

// The document definition D (table DOCS) whose root block holds the segment SRC (key
// tag KEY; fields KEY and Q without SQL destination, P with one), a segment OTHER in
// no document definition, and the segments S and T that hold the references.
struct Definitions
{
    DefinitionSetPtr set = CreateDefinitionSet(false);
    Holdwell::CoPtr<IDocumentDef> doc = CreateDocumentDef(false);
    SegmentPtr source = Segment(u"SRC", u"KEY");
    SegmentPtr other = Segment(u"OTHER", u"KEY");
    SegmentPtr s = Segment(u"S", u"OWN");
    SegmentPtr t = Segment(u"T", u"OWN");

    Definitions()
    {
        Field(source, u"KEY", nullptr);
        Field(source, u"P", u"DOCS.P");
        Field(source, u"Q", nullptr);
        Field(other, u"KEY", nullptr);
        const Holdwell::CoPtr<IBlockDef> root = CreateBlockDef(false);
        root->SetID(S(u"D"));
        root->SetSegment(source);
        doc->SetSqlDest(S(u"DOCS"));
        doc->SetRootBlockDef(root);
        doc->SetDefinitionSet(set.Get());
        for (const SegmentPtr& segment : {source, other, s, t})
            set->AttachSegment(segment);
    }
    ~Definitions()
    {
        doc->SetDefinitionSet(nullptr);
        set->Clear();
    }

    static SegmentPtr Segment(const char16_t* id, const char16_t* keyTag)
    {
        const SegmentPtr segment = CreateSegment(false);
        segment->SetID(S(id));
        segment->SetKeyTag(Tag(keyTag));
        return segment;
    }
    static TagPtr Tag(const char16_t* id)
    {
        const TagPtr tag = CreateTag(false);
        tag->SetID(S(id));
        return tag;
    }
    static void Field(const SegmentPtr& segment, const char16_t* tagID, const char16_t* dest)
    {
        const FieldDefPtr field = FieldDef::Create(false);
        field->SetTag(Tag(tagID));
        segment->AddFieldDef(field);
        if (dest)
            field->AddSqlDest(S(dest), S(u""), S(u""), S(u""), S(u""), S(u""), S(u""), S(u""), true, true,
                              false);
    }

    // A reference of `segment` with the pairs (tag, source path), the first pair's
    // tag being its foreign key.
    ReferencePtr Add(const SegmentPtr& segment, Reference::SourceType type, const char16_t* documentDef,
                     const char16_t* sourceSegment,
                     std::vector<std::pair<std::u16string, std::u16string>> pairs)
    {
        const ReferencePtr reference = Reference::Create(false);
        reference->SetSourceType(type);
        reference->SetSourceDocumentDefID(S(documentDef));
        reference->SetSourceSegmentID(S(sourceSegment));
        for (const auto& [tag, path] : pairs)
            reference->SetFieldSource(S(tag), S(path));
        reference->SetForeignKey(S(pairs.front().first));
        segment->AddReference(reference);
        return reference;
    }

    static std::vector<std::string> ReferenceIDs(const SegmentPtr& segment)
    {
        std::vector<std::string> ids;
        for (auto it = segment->GetReferencesIterator(); !it.AtEnd(); it.Next())
            ids.push_back(Narrowed(it.c_At()->GetID()));
        return ids;
    }
};

constexpr auto kDocument = Reference::stDocument;
constexpr auto kBlock = Reference::stBlock;

std::string Failed(const std::string& report)
{
    return "References check has failed.\r\n\r\n" + report + "\r\nAll invalid references have been removed";
}

TEST(XMLDefReaderReferencesCheck, BrokenReferencesOfASegmentAreReportedTogetherAndRemoved)
{
    Definitions d;
    d.Add(d.s, kDocument, u"NOPE", u"", {{u"K1", u"P"}});
    d.Add(d.s, kBlock, u"D", u"X", {{u"K2", u"P"}});
    d.Add(d.s, kDocument, u"D", u"", {{u"K3", u"P"}, {u"V", u"Q"}});
    EXPECT_EQ(Failed("Invalid segment definition: 'S'\r\n"
                     "- Broken Reference definition: ForeignKey='K1' in segment ''\r\n"
                     "- Reason: Couldn't find Document definition with id='NOPE'\r\n"
                     "- Broken Reference definition: ForeignKey='K2' in segment 'X'\r\n"
                     "- Reason: Couldn't find segment with id='X' in Document definition with id='D'\r\n"),
              KelmarTest::RaisedText([&] { Private::CheckReferences(d.set); }));
    EXPECT_EQ(std::vector<std::string>{"K3"}, Definitions::ReferenceIDs(d.s));
    // The sound pairs mark their source fields.
    EXPECT_TRUE(d.source->IsPrimaryRefField(u"P"));
    EXPECT_TRUE(d.source->IsPrimaryRefField(u"Q"));
    // Now sound, the set passes.
    Private::CheckReferences(d.set);
}

TEST(XMLDefReaderReferencesCheck, TheFirstReasonThatApplies)
{
    const struct
    {
        Reference::SourceType type;
        const char16_t* sourceSegment;
        std::vector<std::pair<std::u16string, std::u16string>> pairs;
        std::string expected; // the reference's two lines, or "" when it is sound
    } cases[] = {
        {kBlock,
         u"OTHER",
         {{u"K", u"KEY"}},
         "- Broken Reference definition: ForeignKey='K' in segment 'OTHER'\r\n"
         "- Reason: Couldn't find segment with id='OTHER' in Document definition with id='D'\r\n"},
        {kDocument,
         u"",
         {{u"K", u"P"}, {u"V", u""}},
         "- Broken Reference definition: ForeignKey='K' in segment 'SRC'\r\n"
         "- Reason: Couldn't find Field definition with path='' in segment with id='SRC'\r\n"},
        {kDocument,
         u"",
         {{u"K", u"NOPE"}},
         "- Broken Reference definition: ForeignKey='K' in segment 'SRC'\r\n"
         "- Reason: Couldn't find Field definition with path='NOPE' in segment with id='SRC'\r\n"},
        {kDocument,
         u"",
         {{u"K", u"Q"}},
         "- Broken Reference definition: ForeignKey='K' in segment 'SRC'\r\n"
         "- Reason: You can't use Field definition with path='Q' as foreign key because it hasn't any "
         "SqlDest in "
         "segment 'SRC'\r\n"},
        // The source segment's key needs no destination; nor does a field that is
        // not the foreign key's source.
        {kDocument, u"", {{u"K", u"KEY"}, {u"V", u"Q"}}, ""},
        // The foreign key of a block reference is not looked at.
        {kBlock, u"SRC", {{u"K", u"NOPE"}, {u"V", u"P"}}, ""},
    };
    for (const auto& c : cases) {
        Definitions d;
        d.Add(d.s, c.type, u"D", c.sourceSegment, c.pairs);
        const std::string expected =
            c.expected.empty() ? "none" : Failed("Invalid segment definition: 'S'\r\n" + c.expected);
        EXPECT_EQ(expected, KelmarTest::RaisedTextOr([&] { Private::CheckReferences(d.set); }, "none"))
            << c.expected;
        EXPECT_EQ(c.expected.empty() ? 1u : 0u, Definitions::ReferenceIDs(d.s).size()) << c.expected;
    }
}

TEST(XMLDefReaderReferencesCheck, EachSegmentOpensItsOwnLinesAndALongReportIsCut)
{
    Definitions d;
    for (int i = 0; i < 15; ++i) {
        const std::u16string key = u"KEY_" + std::u16string(100, u'x') + U16(std::to_string(10 + i));
        d.Add(d.t, kDocument, u"NOPE", u"", {{key, u"P"}});
    }
    d.Add(d.s, kDocument, u"NOPE", u"", {{u"K", u"P"}});
    const std::string text = KelmarTest::RaisedText([&] { Private::CheckReferences(d.set); });
    EXPECT_TRUE(d.s->GetReferencesIterator().AtEnd());
    EXPECT_TRUE(d.t->GetReferencesIterator().AtEnd());

    const std::string head = "References check has failed.\r\n\r\n";
    const std::string tail = " ...\r\nAll invalid references have been removed";
    ASSERT_EQ(head.size() + 940 + tail.size(), text.size()) << text;
    EXPECT_EQ(head, text.substr(0, head.size()));
    EXPECT_EQ(tail, text.substr(text.size() - tail.size()));
    // T's line comes once, before its references; S's, in the set's order of segments,
    // before T's or past the cut (T's references alone fill more than 940 characters).
    const std::size_t lineOfT = text.find("Invalid segment definition: 'T'\r\n- Broken");
    ASSERT_NE(std::string::npos, lineOfT) << text;
    EXPECT_EQ(lineOfT, text.rfind("Invalid segment definition: 'T'"));
    const std::size_t lineOfS = text.find("Invalid segment definition: 'S'\r\n- Broken Reference definition: "
                                          "ForeignKey='K' in segment ''\r\n");
    EXPECT_TRUE(lineOfS == head.size() || lineOfS == std::string::npos) << text;
}

TEST(XMLDefReaderReferencesCheck, TheSecondPassStopsAtTheFirstSourceFieldItCannotUse)
{
    const struct
    {
        Reference::SourceType type;
        std::vector<std::pair<std::u16string, std::u16string>> pairs;
        std::string expected;
    } cases[] = {
        {kDocument, {{u"K", u"KEY"}, {u"V", u"P"}}, "none"},
        {kDocument,
         {{u"K", u"KEY"}, {u"V", u"Q"}},
         "Error in segment: 'S', reference: 'K'.\r\nSource field definition: 'Q' from source segment: 'SRC' "
         "has no "
         "SqlDest."},
        {kBlock,
         {{u"K", u"NOPE"}, {u"V", u"P"}},
         "Error in segment: 'S', reference: 'K'.\r\nSource field definition: 'NOPE' not found in source "
         "segment: "
         "'SRC' for tag: 'K'."},
    };
    for (const auto& c : cases) {
        Definitions d;
        d.Add(d.s, c.type, u"D", u"SRC", c.pairs);
        Private::CheckReferences(d.set);
        EXPECT_EQ(c.expected,
                  KelmarTest::RaisedTextOr([&] { Private::CheckReferenceSources(d.set); }, "none"));
        EXPECT_EQ(1u, Definitions::ReferenceIDs(d.s).size()) << "the second pass removes nothing";
    }
}

} // namespace
