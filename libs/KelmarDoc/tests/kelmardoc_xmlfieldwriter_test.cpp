/*
 * Builds small documents, writes their fields with XMLFieldWriter, directly or through
 * XMLBlockWriter, and compares the resulting XML text. The first tests settle which fields and
 * groups are written under which options; the next ones check the extra attributes for time
 * ranges, rich text, flags and an event handler. The last two follow hyperlinks through the plain
 * text export, where their targets survive only if the RTF is rewritten before it is converted,
 * and repeat that export from several threads at once.
 */
#include "kelmardoc_XMLWriterSupport.h"

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace KelmarDocTest;
using KelmarDoc::XMLBlockWriter;
using KelmarDoc::XMLFieldWriter;

using BlockSetup = std::function<void(XMLBlockWriter&)>;

// Which child fields of a block reach its element, judged by the block writer and
// then by the field writer, under each option that may let them through.
TEST(XMLFieldWriter, WritesOrLeavesOutEachKindOfFieldUnderEachOption)
{
    // Each of these setups changes at most one option, so a difference between two cases with the
    // same field comes from that option alone.
    const BlockSetup defaults = [](XMLBlockWriter&) {};
    const BlockSetup emptyFields = [](XMLBlockWriter& w) { w._SetWriteEmptyFields(true); };
    const BlockSetup foreignFields = [](XMLBlockWriter& w) { w._SetWriteForeignFields(true); };
    const BlockSetup hierarchicalFields = [](XMLBlockWriter& w) { w.m_bWriteHierarchicalFields = true; };
    const BlockSetup noSensitiveData = [](XMLBlockWriter& w) { w.m_bWriteSensitiveData = false; };
    const auto empty = [](const BlockPtr& b) { b->CreateChildField(u"A", String()); };
    const auto emptyParagraph = [](const BlockPtr& b) { b->CreateChildField(u"P", String()); };
    const auto foreign = [](const BlockPtr& b) { b->CreateChildField(u"C", String(u"x")); };
    const auto hierarchical = [](const BlockPtr& b) {
        // The flag is set on the created field, so this one has a value and would be written if it
        // were not hierarchical.
        b->CreateChildField(u"A", String(u"x"))->SetHierarchical(true);
    };
    const auto sensitive = [](const BlockPtr& b) { b->CreateChildField(u"B", String(u"x")); };
    const struct
    {
        const char* name;
        std::function<void(const BlockPtr&)> add;
        BlockSetup setup;
        // The whole element is compared, so an unexpected attribute fails the case as well.
        const char* expected; // the field's element, or null when it is left out
    } cases[] = {
        {"empty", empty, defaults, nullptr},
        {"empty, empty fields", empty, emptyFields, "<kx:Field Type=\"A\"/>"},
        {"empty paragraph", emptyParagraph, defaults, "<kx:Field Type=\"P\"/>"},
        {"foreign", foreign, defaults, nullptr},
        {"foreign, empty fields", foreign, emptyFields, nullptr},
        {"foreign, foreign fields", foreign, foreignFields,
         "<kx:Field Type=\"C\" Value=\"x\" Virtual=\"true\"/>"},
        {"hierarchical", hierarchical, defaults, nullptr},
        {"hierarchical, hierarchical fields", hierarchical, hierarchicalFields,
         "<kx:Field Type=\"A\" Value=\"x\" Hierarchical=\"true\"/>"},
        {"sensitive", sensitive, defaults, "<kx:Field Type=\"B\" Value=\"x\"/>"},
        {"sensitive, no sensitive data", sensitive, noSensitiveData, nullptr},
        {"sensitive, no sensitive data, empty fields", sensitive,
         [](XMLBlockWriter& w) {
             // Allowing empty fields must not bring the withheld field back as an element without
             // its value, so nothing at all is expected here.
             w.m_bWriteSensitiveData = false;
             w._SetWriteEmptyFields(true);
         },
         nullptr},
    };
    for (const auto& c : cases) {
        // A new document for each case keeps fields of earlier cases out of the count below.
        const DocumentPtr document = NewWriterDocument();
        const BlockPtr root = document->GetRootBlock();
        c.add(root);
        const std::string xml = BlockXML(root, 0, c.setup);
        // Each child field ends one line and the block's opening tag ends another. Three line
        // breaks thus give 2 fields, the one the block already had and the added one; two line
        // breaks give 1.
        const int fields = static_cast<int>(std::count(xml.begin(), xml.end(), '\n')) - 1;
        if (c.expected) {
            EXPECT_TRUE(Has(xml, std::string("\r\n  ") + c.expected + "\r\n")) << c.name << "\n" << xml;
            EXPECT_EQ(fields, 2) << c.name << "\n" << xml;
        } else {
            // The count alone proves the omission: a field written in any form would raise it to
            // 2.
            EXPECT_EQ(fields, 1) << c.name << "\n" << xml;
        }
    }
}

TEST(XMLFieldWriter, AGroupKeepsItsNonEmptyChildrenAndIsLeftOutWhenAllAreEmpty)
{
    const DocumentPtr document = NewWriterDocument();
    const BlockPtr root = document->GetRootBlock();
    // The group's own value is empty, so whether it is written depends on its members.
    const FieldPtr mixed = root->CreateChildField(u"G", String());
    mixed->CreateChildField(u"M", String());
    mixed->CreateChildField(u"N", String(u"n"));
    const FieldPtr allEmpty = root->CreateChildField(u"G", String());
    allEmpty->CreateChildField(u"M", String());
    allEmpty->CreateChildField(u"N", String());

    // The namespace is declared on the outermost element only; nested fields are expected without
    // it.
    const std::string ns = "xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\"";
    EXPECT_EQ(FieldXML(mixed),
              "<kx:Field " + ns + " Type=\"G\">\r\n  <kx:Field Type=\"N\" Value=\"n\"/>\r\n</kx:Field>");
    // Nothing is written, not even an empty group element, when the group and all its members are
    // empty.
    EXPECT_EQ(FieldXML(allEmpty), "");
    // Empty fields written: the group, but its children only beside a non-empty one.
    EXPECT_EQ(FieldXML(allEmpty, [](XMLFieldWriter& w) { w.m_bWriteEmptyFields = true; }),
              "<kx:Field " + ns + " Type=\"G\"/>");
    // The empty M now appears because its sibling N has a value; in the group above, the same
    // option wrote neither member.
    EXPECT_EQ(FieldXML(mixed, [](XMLFieldWriter& w) { w.m_bWriteEmptyFields = true; }),
              "<kx:Field " + ns +
                  " Type=\"G\">\r\n  <kx:Field Type=\"M\"/>\r\n  <kx:Field Type=\"N\" "
                  "Value=\"n\"/>\r\n</kx:Field>");
    EXPECT_EQ(FieldXML(FieldPtr()), "");
}

TEST(XMLFieldWriter, WritesTheBoundsOfATimeRangeThatParsesAndThePlainTextOfRichEditValues)
{
    const DocumentPtr document = NewWriterDocument();
    const BlockPtr root = document->GetRootBlock();
    // The bounds are expected in the field's language, taken here from the key field of the same
    // block.
    const unsigned long language = root->GetChildField(u"KEY")->GetLanguage();
    // Formatted by the date class itself, so the test fixes which days are the bounds and not how
    // they are spelled. The range 1950-1960 runs from the first day of 1950 to the last day of
    // 1960.
    const std::string first = Text(Chronel::Date(1950, 1, 1, Chronel::Date::calAuto).ToStringW(language));
    const std::string last = Text(Chronel::Date(1960, 12, 31, Chronel::Date::calAuto).ToStringW(language));
    const std::string rtf = "{\\rtf1 Hello {\\b bold}\\par}";
    // The same text "1950-1960" gets bounds in DATE but none in A, and a DATE text that does not
    // parse keeps only its value. In the plain text, the paragraph end of the RTF becomes a
    // carriage return and a line feed, written as character references.
    const struct
    {
        const char16_t* tag;
        String value;
        std::string attributes; // after Type
    } cases[] = {
        {u"DATE", String(u"1950-1960"),
         " Value=\"1950-1960\" ValueMin=\"" + first + "\" ValueMax=\"" + last + "\""},
        {u"DATE", String(u"nicht datierbar ]["), " Value=\"nicht datierbar ][\""},
        {u"A", String(u"1950-1960"), " Value=\"1950-1960\""},
        // Display type 4 (RichEdit) only; P is RichEdit1.
        {u"RT", String(rtf.c_str()), " Value=\"" + rtf + "\" value_plain=\"Hello bold&#x0d;&#x0a;\""},
        {u"P", String(rtf.c_str()), " Value=\"" + rtf + "\""},
    };
    for (const auto& c : cases) {
        // The fields pile up in one block, which does no harm because only the field passed to
        // FieldXML is written.
        const FieldPtr field = root->CreateChildField(c.tag, c.value);
        const std::string xml = FieldXML(field);
        const std::string start =
            "<kx:Field xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Type=\"";
        EXPECT_EQ(xml, start + Text(String(c.tag)) + "\"" + c.attributes + "/>");
    }
}

TEST(XMLFieldWriter, WritesItsFlagsOnlyAsTrueAndLetsAnEventAddAttributesToGroupsAndFields)
{
    const DocumentPtr document = NewWriterDocument();
    const BlockPtr root = document->GetRootBlock();
    const FieldPtr group = root->CreateChildField(u"G", String());
    group->CreateChildField(u"M", String(u"m"));
    group->SetHierarchical(true); // and its members
    const FieldPtr foreign = root->CreateChildField(u"C", String(u"c"));

    std::vector<std::string> seen;
    // Bound to the writer by address, so the handler and the list it points to have to outlive
    // each FieldXML call that uses the setup.
    struct Handler
    {
        std::vector<std::string>* seen;
        void Add(XMLFieldWriter* sender, const KelmarDoc::FieldPtrC& field)
        {
            seen->push_back(Text(field->GetTagID()));
            // Runs while the start tag is still open, after the writer's own attributes: "Seen"
            // comes last in the tag, and the group's members follow it.
            sender->GetStream()->WriteAttribute(u"Seen", true);
        }
    } handler{&seen};
    const auto setup = [&](XMLFieldWriter& w) {
        // Needed for C, which is foreign to the block's definition and would otherwise be left
        // out.
        w.m_bWriteForeignFields = true;
        w.FieldAttributesWriting.Bind<Handler, &Handler::Add>(&handler);
    };
    const std::string groupXML = FieldXML(group, setup);
    EXPECT_TRUE(Has(groupXML, " Type=\"G\" Hierarchical=\"true\" Seen=\"true\">\r\n"
                              "  <kx:Field Type=\"M\" Value=\"m\" Hierarchical=\"true\" Seen=\"true\"/>\r\n"))
        << groupXML;
    const std::string foreignXML = FieldXML(foreign, setup);
    EXPECT_TRUE(Has(foreignXML, " Type=\"C\" Value=\"c\" Virtual=\"true\" Seen=\"true\"/>")) << foreignXML;
    // One call for each field written, a group before its member, in the order of the two exports.
    EXPECT_EQ(seen, (std::vector<std::string>{"G", "M", "C"}));
    // A field follows its master until the link is broken: no "BrokenLink" for it,
    // and no flag is ever written as false.
    for (const std::string& xml : {groupXML, foreignXML, FieldXML(root->GetChildField(u"KEY"))}) {
        EXPECT_FALSE(Has(xml, "BrokenLink")) << xml;
        EXPECT_FALSE(Has(xml, "\"false\"")) << xml;
    }
}

// Two hyperlink fields in one text; around them groups whose braces must stay.
const char16_t kHyperlinks[] = u"{\\rtf1{\\b{\\i x}} see {\\field{\\*\\fldinst HYPERLINK "
                               u"\"http://a.example/\"}{\\fldrslt{\\ul Site A}}} and "
                               u"{\\field{\\*\\fldinst HYPERLINK \"file:b.pdf\"}{\\fldrslt B}}\\par}";

TEST(XMLFieldWriter, KeepsTheTargetsOfHyperlinksInPlainText)
{
    EXPECT_EQ(Text(XMLFieldWriter::KeepHyperlinks(String(kHyperlinks))),
              "{\\rtf1{\\b{\\i x}} see \\{HYPERLINK http://a.example/ {\\ul Site A\\}} and "
              "\\{HYPERLINK file:b.pdf  B\\}\\par}");
    // A hyperlink without its middle marker: only its opening marker is rewritten, and
    // the search for the closing one goes on from there, not from the start of the
    // text, where it would take the braces of the bold group.
    EXPECT_EQ(Text(XMLFieldWriter::KeepHyperlinks(
                  String(u"{\\rtf1{\\b{\\i a}}{\\field{\\*\\fldinst HYPERLINK \"u\"}}}z}"))),
              "{\\rtf1{\\b{\\i a}}\\{HYPERLINK u\"\\}}z}");
    EXPECT_EQ(Text(XMLFieldWriter::KeepHyperlinks(String(u"{\\rtf1 {\\b no links}}"))),
              "{\\rtf1 {\\b no links}}");
    EXPECT_EQ(Text(XMLFieldWriter::KeepHyperlinks(String())), "");

    const DocumentPtr document = NewWriterDocument();
    const FieldPtr field = document->GetRootBlock()->CreateChildField(u"P", String(kHyperlinks));
    // Plain text alone keeps the visible link texts and drops the targets.
    const std::string plain = FieldXML(field, [](XMLFieldWriter& w) { w.SetExportPlainText(true); });
    EXPECT_TRUE(Has(plain, " Value=\"x see Site A and B&#x0d;&#x0a;\"")) << plain;
    // With both options the rewriting has to come before the conversion: an escaped brace is
    // literal text in RTF, so the target passes through as ordinary characters and the backslashes
    // disappear.
    const std::string kept = FieldXML(field, [](XMLFieldWriter& w) {
        w.SetExportPlainText(true);
        w.SetKeepHyperlinksInPlainText(true);
    });
    EXPECT_TRUE(Has(kept, " Value=\"x see {HYPERLINK http://a.example/ Site A} and {HYPERLINK file:b.pdf  B}"
                          "&#x0d;&#x0a;\""))
        << kept;
    // Keeping hyperlinks alone changes nothing, nor does plain text for plain fields.
    EXPECT_TRUE(Has(FieldXML(field, [](XMLFieldWriter& w) { w.SetKeepHyperlinksInPlainText(true); }),
                    " Value=\"{\\rtf1"));
    // A is no rich text field, so its braces and backslash are content and must come out
    // unconverted.
    const FieldPtr text = document->GetRootBlock()->CreateChildField(u"A", String(u"{\\b x}"));
    EXPECT_TRUE(
        Has(FieldXML(text, [](XMLFieldWriter& w) { w.SetExportPlainText(true); }), " Value=\"{\\b x}\""));
}

// Each thread exports a field of its own document, so the threads share no document data, only
// what the export code itself may share.
TEST(XMLFieldWriter, ConcurrencyExportsHyperlinksFromManyThreadsAtOnce)
{
    constexpr int kThreads = 8;
    std::vector<DocumentPtr> documents;
    std::vector<FieldPtr> fields;
    for (int i = 0; i < kThreads; ++i) {
        documents.push_back(NewWriterDocument());
        fields.push_back(documents.back()->GetRootBlock()->CreateChildField(u"P", String(kHyperlinks)));
    }
    // A starting gate: each thread counts itself in and spins until the last one has arrived, so
    // that the exports overlap instead of running one after another.
    std::atomic<int> waiting{kThreads};
    std::vector<std::string> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The index is copied because the loop changes it while threads are starting; the rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            // The vector already has its full size and each thread writes only its own element, so
            // no lock is needed.
            results[static_cast<std::size_t>(i)] =
                FieldXML(fields[static_cast<std::size_t>(i)], [](XMLFieldWriter& w) {
                    w.SetExportPlainText(true);
                    w.SetKeepHyperlinksInPlainText(true);
                });
        });
    }
    // All threads must have ended before the results are read and before the captured locals go
    // out of scope.
    for (std::thread& t : threads)
        t.join();
    for (const std::string& result : results)
        EXPECT_TRUE(Has(result, "{HYPERLINK http://a.example/ Site A} and {HYPERLINK file:b.pdf  B}"))
            << result;
}

} // namespace
