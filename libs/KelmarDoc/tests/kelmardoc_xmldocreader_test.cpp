#include "kelmardoc_ReadDocumentShown.h"
#include "kelmardoc_XMLReaderSupport.h"

#include <kelmardoc_indexterms_helpers.h>
#include <kelmardoc_xmldatetime.h>

#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using namespace KelmarDocTest;
using KelmarDoc::XMLDocWriter;

using WriterSetup = std::function<void(XMLDocWriter&)>;

// A fonds with a series and a file below it, stamps on every level, an ownership
// history, values with line ends, tabs and rich text, repetitions, a group, a
// hierarchical and a foreign field, and a field whose link is broken.
DocumentPtr RichDocument()
{
    const DocumentPtr document = NewWriterDocument(u"7");
    const BlockPtr root = document->GetRootBlock();
    StampRoot(root);
    root->AddOwnershipHistoryItem(User(u"dora"), At(2023, 1, 1, 0, 0), At(2024, 3, 1, 8, 0));
    root->AddOwnershipHistoryItem(User(u"carl"), At(2024, 3, 1, 8, 0), Chronel::DateTime());
    root->CreateChildField(u"A", String(u"line one\r\nline two\tand a tab"));
    root->CreateChildField(u"RT", String(u"{\\rtf1 Hello {\\b bold}\\par}"));
    root->CreateChildField(u"T", String(u"first"));
    root->CreateChildField(u"T", String(u"second"))->SetLinkState(KelmarDoc::Field::lsNotLinked);
    const FieldPtr group = root->CreateChildField(u"G", String());
    group->CreateChildField(u"M", String(u"m & <m>"));
    group->CreateChildField(u"N", String(u"n \"quoted\""));
    root->CreateChildField(u"C", String(u"foreign"));
    root->CreateChildField(u"B", String(u"hidden"))->SetHierarchical(true);
    const BlockPtr series = AddWriterBlock(root, u"FOND.SER", u"8");
    series->SetChangeDate(At(2024, 4, 1, 12, 30));
    series->SetOwnerID(User(u"erik"), false);
    series->CreateChildField(u"A", String(u"series"));
    const BlockPtr file = AddWriterBlock(series, u"FOND.SER.FILE", u"9");
    file->CreateChildField(u"S5", String(u"12345"));

    Holdwell::CoPtr<KelmarDoc::IIndexTermProperties> holder;
    KelmarDoc::IndexTermProperties* term = KelmarDoc::IndexTermProperties::Create(holder);
    term->SetTermValue(String(u"Rom"));
    term->SetDisplayLabel(String(u"Roma"));
    term->SetTermLocation(String(u"A[0]"));
    term->SetDocKey(KelmarDef::DocKey(String(u"FOND    00000007")));
    term->SetIndexDefID(String(u"IDX"));
    term->SetTermAdjacency(3);
    term->SetActive(KelmarDoc::itaInactive);
    term->SetKind(KelmarDoc::itkManual);
    document->AddPersistentIndexTerm(Holdwell::CoPtr<IUnknown>(holder));
    document->AddDynamicPositiveWord(String(u"Rom"));
    document->AddDynamicStopWord(String(u"der"));
    document->AddDynamicStopWord(String(u"die"));
    document->CreateSynonymRing(String(u"R1"));
    document->AddSynonym(String(u"Rom"), String(u"R1"));
    document->AddSynonym(String(u"Roma"), String(u"R1"));
    document->CreateSynonymRing(String(u"R2"));
    document->AddSynonym(String(u"Wien"), String(u"R2"));
    return document;
}

TEST(XMLDocReader, ReadsBackWhatTheWriterWroteUnderEachOfItsOptions)
{
    const KelmarTest::PinnedLocale locale(1031);
    const struct
    {
        const char* name;
        WriterSetup setup;
    } cases[] = {
        {"defaults", {}},
        {"extended information", [](XMLDocWriter& w) { w.m_bWriteExtendedInfo = true; }},
        {"level ids", [](XMLDocWriter& w) { w.m_bWriteLevelID = true; }},
        {"foreign and hierarchical fields",
         [](XMLDocWriter& w) {
             w.m_bWriteForeignFields = true;
             w.m_bWriteHierarchicalFields = true;
         }},
        {"plain text export", [](XMLDocWriter& w) { w.SetExportPlainText(true); }},
    };
    const DocumentPtr original = RichDocument();
    for (const auto& c : cases) {
        LoggedReader reader;
        ASSERT_TRUE(reader.Read(WrittenText(original, c.setup))) << c.name;
        ASSERT_EQ(reader.documents.size(), 1u) << c.name;
        const DocumentPtr read = reader.documents[0];
        EXPECT_EQ(Element(read, c.setup), Element(original, c.setup)) << c.name;
        EXPECT_EQ(Text(read->GetKey().GetText()), "FOND    00000007") << c.name;
        const BlockPtr readRoot = read->GetRootBlock();
        EXPECT_EQ(readRoot->GetChildField(KelmarDoc::FieldLocus(String(u"T"), 0))->GetLinkState(),
                  KelmarDoc::Field::lsLinked)
            << c.name;
        EXPECT_EQ(readRoot->GetChildField(KelmarDoc::FieldLocus(String(u"T"), 1))->GetLinkState(),
                  KelmarDoc::Field::lsNotLinked)
            << c.name;
        EXPECT_FALSE(read->IsDirty()) << c.name;
        EXPECT_FALSE(read->IsDirtyStateLocked()) << c.name;
        const std::vector<std::string> warnings =
            c.setup && Has(WrittenText(original, c.setup), "kx:ExtendedInfo")
                ? std::vector<std::string>{"warning: XML element 'kx:ExtendedInfo' is ignored."}
                : std::vector<std::string>{};
        EXPECT_EQ(reader.Entries("warning"), warnings) << c.name;
        EXPECT_EQ(reader.Entries("error"), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(reader.log.front(), "start") << c.name;
    }
}

// Each text is a document set holding `body` inside one document of the writer
// definitions; the read fails with exactly the one error.
TEST(XMLDocReader, RefusesWhatTheFormatDoesNotAllowWithOneErrorNamingIt)
{
    const std::string key = "<kx:Field Type=\"KEY\" Value=\"1\"/>";
    const auto doc = [&](const std::string& body) {
        return InSet("<kx:Document>" + body + "</kx:Document>");
    };
    const struct
    {
        const char* name;
        std::string xml;
        std::string error;
    } cases[] = {
        {"unknown block type", doc("<kx:Block Type=\"NOPE\"/>"), "Block type 'NOPE' is not defined."},
        {"root block of level 1", doc("<kx:Block Type=\"FOND.SER\"/>"),
         "Invalid block level (1). Expected to have a root block here."},
        {"child two levels down",
         doc("<kx:Block Type=\"FOND\">" + key +
             "<kx:Block Type=\"SER\"><kx:Block Type=\"SER\"/></kx:Block></kx:Block>"),
         "Invalid block level (1). Expected to have block with level (2) here."},
        {"no root block", doc(""), "Document must have root block."},
        {"block without type", doc("<kx:Block/>"), "Missing attribute 'Type' for element 'kx:Block'."},
        {"field without type", doc("<kx:Block Type=\"FOND\"><kx:Field Value=\"v\"/></kx:Block>"),
         "Missing attribute 'Type' for element 'kx:Field'."},
        {"broken link no boolean",
         doc("<kx:Block Type=\"FOND\"><kx:Field Type=\"A\" BrokenLink=\"maybe\"/></kx:Block>"),
         "Attribute 'BrokenLink' of element 'kx:Field' may not have value 'maybe'."},
        {"unknown index term attribute",
         doc("<kx:Block Type=\"FOND\">" + key +
             "</kx:Block><kx:IndexTerm Value=\"v\" DocKey=\"K\" IndexDefID=\"I\" Weight=\"2\"/>"),
         "Unrecognized attribute 'Weight' of 'kx:IndexTerm' element."},
        {"index term without index", doc("<kx:IndexTerm Value=\"v\" DocKey=\"K\"/>"),
         "Missing attribute 'IndexDefID' for element 'kx:IndexTerm'."},
        {"field below the document", doc("<kx:Field Type=\"A\"/>"),
         "'kx:Field' element must have parent element of type 'kx:Block' or 'kx:Field'."},
        {"block below the set", InSet("<kx:Block Type=\"FOND\"/>"),
         "'kx:Block' element must have parent element of type 'kx:Document' or 'kx:Block'."},
        {"set below the root", InSet("<kx:Document><kx:DocumentSet/></kx:Document>"),
         "Element 'kx:DocumentSet' must be a root element."},
        {"stop word below a block",
         doc("<kx:Block Type=\"FOND\">" + key +
             "</kx:Block><kx:StopWords><kx:PositiveWord Value=\"w\"/></kx:StopWords>"),
         "'kx:PositiveWord' element must have parent element of type 'kx:PositiveWords' or 'kx:Block'."},
        {"ring without id", doc("<kx:SynonymSet><kx:SynonymRing/></kx:SynonymSet>"),
         "Missing attribute 'ID' for element 'kx:SynonymRing'."},
        {"title in an unknown element", InSet("<kx:Other><kx:Title/></kx:Other>"),
         "'kx:Title' element must have parent element of type 'kx:ContentInfo'."},
    };
    for (const auto& c : cases) {
        LoggedReader reader;
        EXPECT_FALSE(reader.Read(c.xml)) << c.name;
        const std::vector<std::string> errors = reader.Entries("error");
        ASSERT_EQ(errors.size(), 1u) << c.name << ": " << ::testing::PrintToString(reader.log);
        EXPECT_EQ(errors[0].substr(0, 7 + c.error.size()), "error: " + c.error)
            << c.name << ": " << errors[0];
        EXPECT_TRUE(reader.documents.empty()) << c.name;
    }
}

TEST(XMLDocReader, WarnsOfFieldsWithoutDefinitionAndReadsTheRestOfTheDocument)
{
    LoggedReader reader;
    ASSERT_TRUE(reader.Read(InSet("<kx:Document><kx:Block Type=\"FOND\"><kx:Field Type=\"KEY\" Value=\"1\"/>"
                                  "<kx:Field Type=\"ZZ\" Value=\"lost\"/>"
                                  "<kx:Field Type=\"G\"><kx:Field Type=\"Q\" Value=\"lost\"/>"
                                  "<kx:Field Type=\"M\" Value=\"kept\"/></kx:Field>"
                                  "<kx:Field Type=\"A\" Value=\"after\"/></kx:Block></kx:Document>")));
    EXPECT_EQ(
        reader.Entries("warning"),
        (std::vector<std::string>{
            "warning: Field definition with TagID='ZZ' is not found in segment 'ARCH'.",
            "warning: Field definition with TagID='Q' is not found in field definition with TagID='G'."}));
    ASSERT_EQ(reader.documents.size(), 1u);
    const BlockPtr root = reader.documents[0]->GetRootBlock();
    EXPECT_EQ(FieldPaths(root), (std::vector<std::string>{"KEY", "A", "G[0]"}));
    EXPECT_EQ(Text(root->GetChildField(u"G")->GetChildField(u"M")->GetValue()), "kept");
    EXPECT_EQ(Text(root->GetChildField(u"A")->GetValue()), "after");
}

// Fields are read with nobody listening, so their messages are never built; a
// receiver that joins afterwards hears every later change, and the block's key,
// whose receivers did listen while reading, follows its key field.
TEST(XMLDocReader, FieldsReadUnheardAnnounceLaterChangesToReceiversThatJoin)
{
    LoggedReader reader;
    ASSERT_TRUE(reader.Read(InSet("<kx:Document><kx:Block Type=\"FOND\"><kx:Field Type=\"KEY\" Value=\"1\"/>"
                                  "<kx:Field Type=\"A\" Value=\"read\"/></kx:Block></kx:Document>")));
    ASSERT_EQ(reader.documents.size(), 1u);
    const BlockPtr root = reader.documents[0]->GetRootBlock();
    const FieldPtr field = root->GetChildField(u"A");
    std::vector<std::string> log;
    Recorder onField(log);
    field->RegisterReceiver_Messages(&onField, true);
    field->SetValue(u"changed");
    EXPECT_EQ(log, std::vector<std::string>{"FIELD_VALUE_CHANGED read"});

    EXPECT_EQ(Text(root->GetKey().GetText()), "ARCH    00000001");
    root->GetChildField(u"KEY")->SetValue(u"2");
    EXPECT_EQ(Text(root->GetKey().GetText()), "ARCH    00000002");
}

// A field whose parent field was skipped lands in the block that holds it in the
// text, not in the root block.
TEST(XMLDocReader, AFieldBelowASkippedFieldBelongsToTheNearestBlock)
{
    LoggedReader reader;
    ASSERT_TRUE(reader.Read(InSet("<kx:Document><kx:Block Type=\"FOND\"><kx:Field Type=\"KEY\" Value=\"1\"/>"
                                  "<kx:Block Type=\"SER\"><kx:Field Type=\"KEY\" Value=\"2\"/>"
                                  "<kx:Field Type=\"ZZ\"><kx:Field Type=\"A\" Value=\"inner\"/></kx:Field>"
                                  "</kx:Block></kx:Block></kx:Document>")));
    ASSERT_EQ(reader.documents.size(), 1u);
    const BlockPtr root = reader.documents[0]->GetRootBlock();
    EXPECT_EQ(FieldPaths(root), std::vector<std::string>{"KEY"});
    const BlockPtr series = root->GetChildBlock(0);
    EXPECT_EQ(Text(series->GetChildField(u"A")->GetValue()), "inner");
}

// A block and its child block of another segment, both with a field of one type:
// each field has the definition of its own block's segment.
TEST(XMLDocReader, AFieldHasTheDefinitionOfItsOwnBlocksSegment)
{
    LoggedReader reader;
    ASSERT_TRUE(reader.Read(InSet("<kx:Document><kx:Block Type=\"FOND\"><kx:Field Type=\"KEY\" Value=\"1\"/>"
                                  "<kx:Field Type=\"A\" Value=\"fonds\"/><kx:Block Type=\"NOTE\">"
                                  "<kx:Field Type=\"SK\" Value=\"2\"/><kx:Field Type=\"A\" Value=\"note\"/>"
                                  "</kx:Block></kx:Block></kx:Document>"),
                            LoadDefinitions("paste.xml")))
        << ::testing::PrintToString(reader.log);
    ASSERT_EQ(reader.documents.size(), 1u);
    const BlockPtr root = reader.documents[0]->GetRootBlock();
    ASSERT_EQ(root->GetChildBlockCount(), 1);
    for (const BlockPtr& block : {root, root->GetChildBlock(0)}) {
        const FieldPtr field = block->GetChildField(u"A");
        EXPECT_EQ(field->GetFieldDef()->GetSegment_(), block->GetSegment_()) << Text(field->GetValue());
    }
}

// A field type longer than the reader keeps answers for is looked up at every field,
// as its only holder, in a run of the block's fields and outside one, document after
// document.
TEST(XMLDocReader, AFieldTypeTooLongToKeepIsReadWithItsDefinition)
{
    const KelmarDef::DefinitionSetPtr definitions = LoadDefinitions("paste.xml");
    Holdwell::CoPtr<KelmarDef::ISegment> segment;
    ASSERT_TRUE(definitions->FindSegment(String(u"ARCH"), segment));
    const char16_t* const type = u"A_TYPE_OF_THIRTY_CHARACTERS_30"; // behind every other
    const KelmarDef::TagPtr tag = KelmarDef::CreateTag(true);
    tag->SetID(String(type));
    const KelmarDef::FieldDefPtr added = KelmarDef::FieldDef::Create(true);
    added->SetTag(tag);
    segment->AddFieldDef(added);
    const std::string field = "<kx:Field Type=\"A_TYPE_OF_THIRTY_CHARACTERS_30\" Value=";
    const auto document = [&](const std::string& key) {
        return "<kx:Document><kx:Block Type=\"FOND\"><kx:Field Type=\"KEY\" Value=\"" + key + "\"/>" + field +
               "\"run " + key + "\"/><kx:Field Type=\"T\" Value=\"t\"/><kx:Block Type=\"SER\">" +
               "<kx:Field Type=\"KEY\" Value=\"2\"/><kx:Block Type=\"FILE\"><kx:Field Type=\"KEY\" " +
               "Value=\"3\"/></kx:Block>" + field + "\"behind " + key +
               "\"/></kx:Block></kx:Block></kx:Document>";
    };
    LoggedReader reader;
    ASSERT_TRUE(reader.Read(InSet(document("1") + document("2")), definitions))
        << ::testing::PrintToString(reader.log);
    ASSERT_EQ(reader.documents.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string key = std::to_string(i + 1);
        const BlockPtr root = reader.documents[i]->GetRootBlock();
        EXPECT_EQ(FieldPaths(root),
                  (std::vector<std::string>{"KEY", "T[0]", "A_TYPE_OF_THIRTY_CHARACTERS_30"}));
        const FieldPtr inRun = root->GetChildField(type);
        EXPECT_EQ(Text(inRun->GetValue()), "run " + key);
        EXPECT_EQ(inRun->GetFieldDef().Get(), added.Get());
        const FieldPtr behind = root->GetChildBlock(0)->GetChildField(type);
        EXPECT_EQ(Text(behind->GetValue()), "behind " + key);
        EXPECT_EQ(behind->GetFieldDef().Get(), added.Get());
    }
}

// One reader reads each document with the definitions as they are then: a root field
// definition removed from its segment (and gone) between two reads is not answered
// from what the reader kept of the first, and one of the same type added later is
// the one the next document's field gets.
TEST(XMLDocReader, AReaderReadsEachDocumentWithTheDefinitionsAsTheyAreThen)
{
    const KelmarDef::DefinitionSetPtr definitions = LoadDefinitions("paste.xml");
    Holdwell::CoPtr<KelmarDef::ISegment> segment;
    ASSERT_TRUE(definitions->FindSegment(String(u"ARCH"), segment));
    const auto define = [&] {
        const KelmarDef::TagPtr tag = KelmarDef::CreateTag(true);
        tag->SetID(String(u"LATE"));
        const KelmarDef::FieldDefPtr field = KelmarDef::FieldDef::Create(true);
        field->SetTag(tag);
        segment->AddFieldDef(field);
        return field;
    };
    const auto document = [](const std::string& key) {
        return InSet("<kx:Document><kx:Block Type=\"FOND\"><kx:Field Type=\"KEY\" Value=\"" + key +
                     "\"/><kx:Field Type=\"LATE\" Value=\"v" + key + "\"/></kx:Block></kx:Document>");
    };
    LoggedReader reader;
    const auto definitionRead = [&] {
        FieldPtr field;
        const bool found = reader.documents.back()->GetRootBlock()->FindChildField(u"LATE", field, false);
        return found ? field->GetFieldDef_() : nullptr;
    };
    {
        const KelmarDef::FieldDefPtr first = define();
        ASSERT_TRUE(reader.Read(document("1"), definitions)) << ::testing::PrintToString(reader.log);
        ASSERT_EQ(reader.documents.size(), 1u);
        EXPECT_EQ(definitionRead(), first.Get());
        reader.documents.clear();
        segment->RemoveFieldDef(first);
    }
    ASSERT_TRUE(reader.Read(document("2"), definitions));
    EXPECT_EQ(reader.Entries("warning"),
              std::vector<std::string>{
                  "warning: Field definition with TagID='LATE' is not found in segment 'ARCH'."});
    ASSERT_EQ(reader.documents.size(), 1u);
    EXPECT_EQ(definitionRead(), nullptr);
    const KelmarDef::FieldDefPtr second = define();
    ASSERT_TRUE(reader.Read(document("3"), definitions));
    ASSERT_EQ(reader.documents.size(), 2u);
    EXPECT_EQ(definitionRead(), second.Get());
}

TEST(XMLDocReader, FollowsTheRulesOfEachAttribute)
{
    const KelmarTest::PinnedLocale locale(1031);
    const std::string key = "<kx:Field Type=\"KEY\" Value=\"1\"/>";
    LoggedReader reader;
    ASSERT_TRUE(reader.Read(InSet(
        "<kx:Document DocKey=\"FOND    00000001\" CreationDate=\"01.03.2024 08:00:00\" CreatorID=\"anna\" "
        "ChangeDate=\"02.03.2024\" ChangerID=\"ben\">"
        "<kx:Block Type=\"FOND\">" +
        key +
        "<kx:Field Type=\"A\" Value=\"one\"/><kx:Field Type=\"A\" Value=\"two\"/>"
        "<kx:Field Type=\"M\" Value=\"m1\"/><kx:Field Type=\"M\" Value=\"m2\"/>"
        "<kx:Field Type=\"T\" Value=\"t1\"/><kx:Field Type=\"T\" Value=\"t2\"/>"
        "<kx:Block Type=\"SER\" CreatorID=\"carl\"><kx:Field Type=\"KEY\" Value=\"2\"/></kx:Block>"
        "</kx:Block></kx:Document>"
        "<kx:Document><kx:Block Type=\"FOND\" OwnerID=\"dora\">" +
        key + "</kx:Block></kx:Document>")))
        << ::testing::PrintToString(reader.log);
    ASSERT_EQ(reader.documents.size(), 2u);
    const BlockPtr root = reader.documents[0]->GetRootBlock();
    // Missing stamps of the root block come from the document, the owner from its creator.
    EXPECT_EQ(Text(KelmarDoc::FormatXMLDateTime(root->GetCreationDate())), "01.03.2024 08:00:00");
    EXPECT_EQ(Text(KelmarDoc::FormatXMLDateTime(root->GetChangeDate())), "02.03.2024");
    EXPECT_EQ(Text(root->GetCreatorID().Get()), "anna");
    EXPECT_EQ(Text(root->GetChangerID().Get()), "ben");
    EXPECT_EQ(Text(root->GetOwnerID().Get()), "anna");
    // A child block keeps only what it states.
    EXPECT_EQ(Text(root->GetChildBlock(0)->GetCreatorID().Get()), "carl");
    // One field of a plain tag with the second value, a group for each flattened
    // member, each repetition of a repeated tag.
    EXPECT_EQ(FieldPaths(root), (std::vector<std::string>{"KEY", "A", "T[0]", "T[1]", "G[0]", "G[1]"}));
    EXPECT_EQ(Text(root->GetChildField(u"A")->GetValue()), "two");
    EXPECT_EQ(Text(root->GetChildField(4)->GetChildField(u"M")->GetValue()), "m1");
    EXPECT_EQ(Text(root->GetChildField(5)->GetChildField(u"M")->GetValue()), "m2");
    // Without anything on the document, the owner is the root block's own.
    EXPECT_EQ(Text(reader.documents[1]->GetRootBlock()->GetOwnerID().Get()), "dora");
}

TEST(XMLDocReader, ReadsTheAttributesOfAnIndexTermInTheirOrder)
{
    const struct
    {
        const char* attributes;
        int adjacency;
        bool active;
        bool manual;
        const char* label;
    } cases[] = {
        {"Adjacency=\"3\" Offset=\"9\"", 0, true, false, "v"},
        {"Offset=\"9\" Adjacency=\"3\"", 3, true, false, "v"},
        {"Adjacency=\"x\"", 0, true, false, "v"},
        {"Permission=\"2\"", 0, false, false, "v"},
        {"Permission=\"1\" Manual=\"TRUE\" Display=\"w\"", 0, true, true, "w"},
        {"Manual=\"perhaps\"", 0, true, false, "v"},
    };
    for (const auto& c : cases) {
        LoggedReader reader;
        ASSERT_TRUE(
            reader.Read(InSet(std::string("<kx:Document><kx:Block Type=\"FOND\"><kx:Field Type=\"KEY\" "
                                          "Value=\"1\"/></kx:Block><kx:PersistentIndexTerms><kx:IndexTerm "
                                          "Value=\"v\" DocKey=\"FOND    00000002\" IndexDefID=\"I\" ") +
                              c.attributes + "/></kx:PersistentIndexTerms></kx:Document>")))
            << c.attributes << ::testing::PrintToString(reader.log);
        ASSERT_EQ(reader.documents.size(), 1u);
        ASSERT_EQ(reader.documents[0]->GetPersistentIndexTermsCount(), 1) << c.attributes;
        const KelmarDoc::IIndexTermPtr term = reader.documents[0]->GetPersistentIndexTermsIterator().c_At();
        EXPECT_EQ(term->GetTermAdjacency(), c.adjacency) << c.attributes;
        EXPECT_EQ(term->GetActive() == KelmarDoc::itaActive, c.active) << c.attributes;
        EXPECT_EQ(term->GetKind() == KelmarDoc::itkManual, c.manual) << c.attributes;
        EXPECT_EQ(Text(term->GetDisplayLabel()), c.label) << c.attributes;
        EXPECT_EQ(Text(term->GetDocKey().GetText()), "FOND    00000002") << c.attributes;
    }
}

// A file written under other regional settings keeps its dates; a date that no
// form reads is named in a warning instead of being lost without a word.
TEST(XMLDocReader, ReadsDatesOfTheUserLocaleTheGermanFormAndISOAndWarnsOfTheRest)
{
    const KelmarTest::PinnedLocale locale(1033);
    const Chronel::DateTime morning = At(2024, 3, 1, 8, 0);
    const struct
    {
        const char* text;
        Chronel::DateTime expected;
    } cases[] = {
        {"3/1/2024 08:00:00", morning},
        // German, with a day that no month can be.
        {"13.03.2024 08:00:00", At(2024, 3, 13, 8, 0)},
        {"2024-03-01T08:00:00", morning},
        {"2024-03-01T08:00", morning},
        {"2024-03-01", At(2024, 3, 1, 0, 0)},
        {"2024-02-30", Chronel::DateTime()},
        {"soon", Chronel::DateTime()},
    };
    for (const auto& c : cases) {
        Chronel::DateTime parsed;
        const String text{Textura::StringT<char>(c.text)};
        EXPECT_EQ(KelmarDoc::ParseXMLDateTime(text, parsed), !c.expected.IsEmpty()) << c.text;
        EXPECT_TRUE(parsed == c.expected) << c.text;
    }

    LoggedReader reader;
    ASSERT_TRUE(reader.Read(
        InSet("<kx:Document><kx:Block Type=\"FOND\" CreationDate=\"2024-03-01T08:00:00\" "
              "ChangeDate=\"soon\"><kx:Field Type=\"KEY\" Value=\"1\"/></kx:Block></kx:Document>")));
    EXPECT_EQ(reader.Entries("warning"),
              std::vector<std::string>{"warning: Attribute 'ChangeDate' of element "
                                       "'kx:Block' holds no readable date-time: 'soon'. "
                                       "It is taken as empty."});
    ASSERT_EQ(reader.documents.size(), 1u);
    EXPECT_TRUE(reader.documents[0]->GetCreationDate() == morning);
}

// Blocks of one type take the definition of their type in the definitions read
// with, document by document; a type that is not defined is refused also behind
// blocks of defined ones.
TEST(XMLDocReader, BlocksTakeTheDefinitionsOfTheirOwnRead)
{
    const std::string series = "<kx:Block Type=\"SER\"><kx:Field Type=\"KEY\" Value=\"8\"/></kx:Block>"
                               "<kx:Block Type=\"SER\"><kx:Field Type=\"KEY\" Value=\"9\"/></kx:Block>";
    const auto document = [](const std::string& key, const std::string& children) {
        return "<kx:Document><kx:Block Type=\"FOND\"><kx:Field Type=\"KEY\" Value=\"" + key + "\"/>" +
               children + "</kx:Block></kx:Document>";
    };
    const KelmarDef::DefinitionSetPtr first = LoadDefinitions();
    const KelmarDef::DefinitionSetPtr second = LoadDefinitions();
    LoggedReader reader;
    ASSERT_TRUE(reader.Read(InSet(document("1", series) + document("2", series)), first));
    ASSERT_TRUE(reader.Read(InSet(document("3", series)), second));
    ASSERT_EQ(reader.documents.size(), 3u);
    for (std::size_t i = 0; i < reader.documents.size(); ++i) {
        const KelmarDef::DefinitionSetPtr& set = i < 2 ? first : second;
        Holdwell::CoPtr<KelmarDef::IBlockDef> fonds, ser;
        ASSERT_TRUE(set->FindBlockDef(String(u"FOND"), fonds));
        ASSERT_TRUE(set->FindBlockDef(String(u"FOND.SER"), ser));
        const BlockPtr root = reader.documents[i]->GetRootBlock();
        EXPECT_EQ(root->GetBlockDef().Get(), fonds.Get()) << i;
        ASSERT_EQ(root->GetChildBlockCount(), 2) << i;
        for (int b = 0; b < 2; ++b)
            EXPECT_EQ(root->GetChildBlock(b)->GetBlockDef().Get(), ser.Get()) << i << " " << b;
    }
    EXPECT_FALSE(reader.Read(InSet(document("4", series + "<kx:Block Type=\"NONE\"/>")), second));
    EXPECT_EQ(reader.Entries("error: Block type"),
              std::vector<std::string>{"error: Block type 'FOND.NONE' is not defined."});
}

// A type that a child block of one document definition has is not one of another's,
// also after the first found its definition.
TEST(XMLDocReader, AChildBlockTypeIsLookedUpUnderItsOwnDocumentDefinition)
{
    const std::string fonds = "<kx:Document><kx:Block Type=\"FOND\"><kx:Field Type=\"KEY\" Value=\"1\"/>"
                              "<kx:Block Type=\"SER\"><kx:Field Type=\"KEY\" Value=\"2\"/></kx:Block>"
                              "</kx:Block></kx:Document>";
    const std::string library = "<kx:Document><kx:Block Type=\"LIB\"><kx:Field Type=\"SK\" Value=\"3\"/>"
                                "<kx:Block Type=\"SER\"/></kx:Block></kx:Document>";
    const KelmarDef::DefinitionSetPtr definitions = LoadDefinitions("paste.xml");
    LoggedReader reader;
    ASSERT_TRUE(reader.Read(InSet(fonds), definitions)) << ::testing::PrintToString(reader.log);
    EXPECT_FALSE(reader.Read(InSet(library), definitions));
    EXPECT_FALSE(reader.Read(InSet(fonds + library), definitions));
    EXPECT_EQ(reader.documents.size(), 2u);
    EXPECT_EQ(reader.Entries("error: Block type"),
              std::vector<std::string>(2, "error: Block type 'LIB.SER' is not defined."));
}

// A date-time text met again reads as it did only while the user's locale is the
// same; a text that reads as no date is warned of every time it is met.
TEST(XMLDocReader, ADateReadAgainReadsAsBeforeOnlyInTheSameLocale)
{
    const auto document = [](const std::string& key) {
        const std::string stamps = " CreationDate=\"3/1/2024 08:00:00\" ChangeDate=\"soon\"";
        return "<kx:Document><kx:Block Type=\"FOND\"" + stamps + "><kx:Field Type=\"KEY\" Value=\"" + key +
               "\"/><kx:Block Type=\"SER\"" + stamps +
               "><kx:Field Type=\"KEY\" Value=\"9\"/></kx:Block></kx:Block></kx:Document>";
    };
    const String text(u"3/1/2024 08:00:00");
    LoggedReader reader;
    Chronel::DateTime american, german;
    {
        const KelmarTest::PinnedLocale locale(1033);
        ASSERT_TRUE(KelmarDoc::ParseXMLDateTime(text, american));
        ASSERT_TRUE(reader.Read(InSet(document("1") + document("2"))));
    }
    {
        // In German settings the same text is another day.
        const KelmarTest::PinnedLocale locale(1031);
        ASSERT_TRUE(KelmarDoc::ParseXMLDateTime(text, german));
        ASSERT_TRUE(reader.Read(InSet(document("3"))));
    }
    ASSERT_TRUE(american == At(2024, 3, 1, 8, 0));
    ASSERT_FALSE(german == american);
    ASSERT_EQ(reader.documents.size(), 3u);
    for (std::size_t i = 0; i < reader.documents.size(); ++i) {
        const BlockPtr root = reader.documents[i]->GetRootBlock();
        const Chronel::DateTime& expected = i < 2 ? american : german;
        EXPECT_TRUE(root->GetCreationDate() == expected) << i;
        EXPECT_TRUE(root->GetChildBlock(0)->GetCreationDate() == expected) << i;
    }
    const std::string soon = "warning: Attribute 'ChangeDate' of element 'kx:Block' holds no readable "
                             "date-time: 'soon'. It is taken as empty.";
    EXPECT_EQ(reader.Entries("warning"), std::vector<std::string>(6, soon));
}

} // namespace

namespace {

// Counts the children a document's blocks gain, one by one.
struct ChildWatch
{
    void Added(KelmarDoc::Document*, const BlockPtr&, const KelmarDoc::DocNodePtr&) { ++count; }
    int count = 0;
};

// The one document of `text` read into a new document, with the reader's log after
// what it shows. Watched, a handler of OnBlockChildAdded sees every child arrive, so
// that each field joins its block by the road of a single arrival.
std::string ReadShown(const std::string& text, bool watched,
                      const KelmarDef::DefinitionSetPtr& definitions = WriterDefinitions())
{
    const DocumentPtr document(new KelmarDoc::Document(false));
    ChildWatch watch;
    if (watched)
        document->OnBlockChildAdded.Bind<ChildWatch, &ChildWatch::Added>(&watch);
    LoggedReader reader;
    reader.reader->ReadSingleDocumentFromString(
        Textura::LightStringT<char>(text.c_str(), static_cast<int>(text.size())),
        Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions), document);
    document->OnBlockChildAdded.Clear();
    EXPECT_EQ(watched, watch.count > 0);
    std::string shown = document->HasRootBlock() ? Shown(document) : "no root block";
    for (const std::string& entry : reader.log)
        shown += "\n" + entry;
    return shown;
}

// A block read in the order of its definitions takes its fields as one run and files
// them at its end; the document is the one that taking them one by one builds.
TEST(XMLDocReader, ABlockReadAsARunEqualsOneReadFieldByField)
{
    const KelmarTest::PinnedLocale locale(1031);
    const WriterSetup setups[] = {
        {},
        [](XMLDocWriter& w) { w.m_bWriteExtendedInfo = true; },
        [](XMLDocWriter& w) {
            w.m_bWriteForeignFields = true;
            w.m_bWriteHierarchicalFields = true;
        },
    };
    for (const WriterSetup& setup : setups) {
        const std::string text = WrittenText(RichDocument(), setup);
        EXPECT_EQ(ReadShown(text, false), ReadShown(text, true));
    }
}

// Fields out of the order of their definitions, and whatever else comes between the
// fields of a block, file the run first and take the road of a single arrival: the
// outcome is the same either way.
TEST(XMLDocReader, WhatBreaksTheOrderOfARunFilesItAndReadsAsOneByOne)
{
    const KelmarDef::DefinitionSetPtr linked = LoadDefinitions();
    Holdwell::AutoPtr<KelmarDef::FieldDef> master, dependent;
    ASSERT_TRUE(linked->FindFieldDef(String(u"ARCH/A"), master));
    ASSERT_TRUE(linked->FindFieldDef(String(u"ARCH/B"), dependent));
    dependent->SetMasterFieldDef(master.Get());
    const auto field = [](const char* type, const char* value) {
        return std::string("<kx:Field Type=\"") + type + "\" Value=\"" + value + "\"/>";
    };
    const std::string key = field("KEY", "1");
    const struct
    {
        const char* name;
        std::string fields;
        bool linkedDefinitions;
    } cases[] = {
        {"a definition before the last one's", field("A", "a") + key + field("B", "b"), false},
        {"a field that is not repeated, twice", key + field("A", "first") + field("A", "second"), false},
        {"repetitions around another field", key + field("T", "1") + field("A", "a") + field("T", "2"),
         false},
        {"an empty value", key + field("A", "") + field("B", "b"), false},
        {"a member without its group", key + field("M", "m") + field("RT", "r"), false},
        {"a group and its members",
         key + "<kx:Field Type=\"G\">" + field("M", "m") + field("N", "n") + "</kx:Field>" + field("RT", "r"),
         false},
        {"a field behind a child block",
         key + "<kx:Block Type=\"SER\">" + field("KEY", "2") + field("A", "s") + "</kx:Block>" +
             field("A", "late"),
         false},
        {"an unknown field", key + field("ZZ", "z") + field("A", "a"), false},
        {"a key that is empty", field("KEY", "") + field("A", "a"), false},
        {"a dependent behind its master", key + field("A", "same") + field("B", "same"), true},
        {"a dependent whose value differs", key + field("A", "one") + field("B", "other"), true},
        {"a master behind its dependent", key + field("B", "same") + field("A", "same"), true},
    };
    for (const auto& c : cases) {
        const std::string text =
            InSet("<kx:Document><kx:Block Type=\"FOND\">" + c.fields + "</kx:Block></kx:Document>");
        const KelmarDef::DefinitionSetPtr& definitions = c.linkedDefinitions ? linked : WriterDefinitions();
        EXPECT_EQ(ReadShown(text, false, definitions), ReadShown(text, true, definitions)) << c.name;
    }
}

KelmarDef::FieldDefPtrC WriterFieldDef(const char16_t* path)
{
    Holdwell::AutoPtr<KelmarDef::FieldDef> def;
    EXPECT_TRUE(WriterDefinitions()->FindFieldDef(String(path), def));
    return KelmarDef::FieldDefPtrC(def);
}

// A block takes a field into its run only behind all its children, in the order of
// the definitions, and only while the document takes no notice of its children.
TEST(XMLDocReader, ABlockTakesAFieldIntoItsRunOnlyBehindItsChildrenAndUnheard)
{
    const struct
    {
        const char* name;
        std::vector<const char16_t*> before; // child fields, or "SER" for a child block
        const char16_t* definition;
        bool heard;
        bool taken;
    } cases[] = {
        {"the first field", {}, u"ARCH/KEY", false, true},
        {"a later definition", {u"KEY"}, u"ARCH/A", false, true},
        {"a repetition of the last field", {u"KEY", u"T"}, u"ARCH/T", false, true},
        {"the last field's definition, not repeated", {u"KEY", u"A"}, u"ARCH/A", false, false},
        {"an earlier definition", {u"KEY", u"B"}, u"ARCH/A", false, false},
        {"behind a child block", {u"KEY", u"SER"}, u"ARCH/A", false, false},
        {"a member of a group", {u"KEY"}, u"ARCH/G.M", false, false},
        {"a heard document", {u"KEY"}, u"ARCH/A", true, false},
    };
    for (const auto& c : cases) {
        const DocumentPtr document(new KelmarDoc::Document(false));
        const BlockPtr root = document->CreateRootBlock(BlockDef(u"FOND", WriterDefinitions()));
        for (const char16_t* child : c.before) {
            if (String(child) == String(u"SER"))
                AddWriterBlock(root, u"FOND.SER", u"2");
            else
                root->CreateChildField(child, String(u"v"));
        }
        std::vector<std::string> messages;
        Recorder listener(messages);
        if (c.heard)
            document->RegisterReceiver_Messages(&listener, true);
        EXPECT_EQ(root->TakesReadField_(*WriterFieldDef(c.definition)), c.taken) << c.name;
        document->RegisterReceiver_Messages(&listener, false);
    }
}

// The fields of a run stand in the tree at once; the block's arrays, locus table and
// key have them once the run is filed.
TEST(XMLDocReader, AFieldOfARunIsInTheBlocksTablesOnceTheRunIsFiled)
{
    const DocumentPtr document(new KelmarDoc::Document(false));
    const BlockPtr root = document->CreateRootBlock(BlockDef(u"FOND", WriterDefinitions()));
    root->AppendReadField_(*WriterFieldDef(u"ARCH/KEY"), String(u"1"));
    root->AppendReadField_(*WriterFieldDef(u"ARCH/T"), String(u"x"));
    root->AppendReadField_(*WriterFieldDef(u"ARCH/T"), String(u"y"));
    EXPECT_EQ(root->GetChildren().GetCount(), 3);
    EXPECT_EQ(document->GetFieldCount(), 3);
    EXPECT_EQ(root->GetChildFieldCount(), 0);
    EXPECT_TRUE(root->GetKeyField().IsNull());
    root->FileReadFields_();
    EXPECT_EQ(FieldPaths(root), (std::vector<std::string>{"KEY", "T[0]", "T[1]"}));
    EXPECT_EQ(Text(root->GetKey().GetText()), "ARCH    00000001");
    EXPECT_EQ(Text(root->GetChildField(KelmarDoc::FieldLocus(String(u"T"), 1))->GetValue()), "y");
    EXPECT_TRUE(root->IsDirty());
}

// A run filed while the document's broadcaster is held (as a reader holds it) leaves
// the broadcaster holding what the same fields arriving one by one leave: the report
// of the last arrival; let go, the listener hears that one message either way.
TEST(XMLDocReader, ARunFiledUnderAHeldBroadcasterLeavesWhatArrivalsOneByOneLeave)
{
    for (const bool run : {true, false}) {
        const DocumentPtr document(new KelmarDoc::Document(false));
        const BlockPtr root = document->CreateRootBlock(BlockDef(u"FOND", WriterDefinitions()));
        std::vector<std::string> messages;
        Recorder listener(messages);
        document->RegisterReceiver_Messages(&listener, true);
        ZEPT::Notifications::Broadcaster& broadcaster = document->GetNotificationBroadcaster();
        broadcaster.Lock(__FILE__, __LINE__);
        FieldPtr last;
        for (const char16_t* value : {u"x", u"y", u"z"}) {
            last = run ? root->AppendReadField_(*WriterFieldDef(u"ARCH/T"), String(value))
                       : root->CreateChildField(WriterFieldDef(u"ARCH/T"), String(value));
        }
        root->FileReadFields_();
        EXPECT_EQ(FieldPaths(root), (std::vector<std::string>{"T[0]", "T[1]", "T[2]"})) << run;
        const ZEPT::Notifications::MessagePtrC pending = broadcaster.GetPendingMessage();
        ASSERT_FALSE(pending.IsNull()) << run;
        EXPECT_EQ(MessageName(pending->id), "BLOCK_CHILD_ADDED") << run;
        ASSERT_EQ(pending->values.Count(), 2) << run;
        EXPECT_EQ(Held<KelmarDoc::Block>(pending->values[0]), root.Get()) << run;
        EXPECT_EQ(Held<KelmarDoc::Field>(pending->values[1]), last.Get()) << run;
        EXPECT_TRUE(messages.empty()) << run;
        broadcaster.UnLock();
        EXPECT_EQ(messages, (std::vector<std::string>{"BLOCK_CHILD_ADDED"})) << run;
        document->RegisterReceiver_Messages(&listener, false);
    }
}

} // namespace

namespace {

// A document whose key generator answers a key that is taken: a second block with a
// taken key can be given no other.
class TakenKeysDocument : public KelmarDoc::Document
{
public:
    TakenKeysDocument() : Document(false) {}
    KelmarDef::BlockKey GenerateKey(const Holdwell::CoPtrC<KelmarDef::IBlockDef>& blockDef) const override
    {
        return KelmarDef::BlockKey(blockDef->GetSegmentID(), String(u"00000008"));
    }
};

} // namespace

// A read that breaks off where the last run of read fields cannot be filed (a series
// with a taken key, no other key to generate) still lets go of its document: the
// broadcasts are unlocked and no held message keeps the document's nodes (and so the
// document) alive, which ASan would report as a leak.
TEST(XMLDocReader, ARunThatCannotBeFiledWhenAReadBreaksOffLeavesItsDocumentFree)
{
    const std::string text =
        "<kx:Document xmlns:kx=\"urn:k\"><kx:Block Type=\"FOND\"><kx:Field Type=\"KEY\" "
        "Value=\"1\"/><kx:Block Type=\"SER\"><kx:Field Type=\"KEY\" Value=\"8\"/></kx:Block>"
        "<kx:Block Type=\"SER\"><kx:Field Type=\"KEY\" Value=\"8\"/></kx:Bl";
    const Holdwell::AutoPtr<TakenKeysDocument> document(new TakenKeysDocument);
    std::vector<std::string> messages;
    Recorder listener(messages);
    document->RegisterReceiver_Messages(&listener, true);
    {
        LoggedReader reader;
        EXPECT_FALSE(reader.reader->ReadSingleDocumentFromString(
            Textura::LightStringT<char>(text.c_str(), static_cast<int>(text.size())),
            Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(WriterDefinitions()), DocumentPtr(document)));
    }
    EXPECT_FALSE(document->GetNotificationBroadcaster().IsLocked());
    EXPECT_FALSE(document->GetChangedBroadcaster().IsLocked());
    EXPECT_TRUE(document->GetNotificationBroadcaster().GetPendingMessage().IsNull());
    document->RegisterReceiver_Messages(&listener, false);
}
