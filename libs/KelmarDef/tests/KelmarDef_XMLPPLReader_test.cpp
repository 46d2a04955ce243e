/*
 * Feeds short XML documents to XMLPPLReader and checks the path panel mask it builds, or the error
 * it raises, by comparing strings. Doc wraps content in the root element, Read parses it against
 * an optional segment, and Dbg turns the resulting expression into text. FrontReader and
 * ProbingHandler put the handler class XMLPPLReaderImpl under another wrapper, which makes its
 * state visible during a read. Written sends a mask through XMLPPLWriter, so that round trips can
 * be compared as text.
 */
#include <KelmarDef_ConditionExpressionsParser.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_PathPanelMaskExpressions.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>
#include <KelmarDef_XMLPPLReader.h>
#include <KelmarDef_XMLPPLWriter.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KelmarDef::PathPanelMask;
using KelmarTest::Narrow;
using KelmarTest::RaisedText;
using Markwell::XMLView;

namespace {

Textura::StringT<char16_t> S(const std::u16string& text)
{
    return Textura::StringT<char16_t>(text.c_str(), static_cast<int>(text.size()));
}

// Suits ASCII documents only, as each char becomes one UTF-16 unit. The test documents keep to
// that.
std::u16string U(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// The debug text, or the error that writing it raises (a truncation without
// content has no text form).
std::string Dbg(const ExpressionPtr& mask)
{
    if (mask.IsNull())
        return "<none>";
    try {
        return Narrow(Textura::StringT<char>(mask->GetDbgString()));
    } catch (const Faulter::InformativeException& e) {
        return e.what();
    }
}

Holdwell::AutoPtr<KelmarDef::FieldDef> Field(const std::u16string& id)
{
    const KelmarDef::TagPtr tag = KelmarDef::CreateTag(false);
    tag->SetID(S(id));
    const Holdwell::AutoPtr<KelmarDef::FieldDef> def = KelmarDef::FieldDef::Create(false);
    def->SetTag(tag);
    return def;
}

// Segment "S": Title, Date, C, D and the group G with the child Name.
Holdwell::CoPtrC<KelmarDef::ISegment> TestSegment()
{
    const KelmarDef::SegmentPtr segment = KelmarDef::CreateSegment(false);
    segment->SetID(S(u"S"));
    // These names decide which conditions can be resolved: "C", "D", "Title" and "Date" are
    // top-level fields, while "Name" exists only below "G". Names such as "Other" and "Missing"
    // are left out on purpose for the error cases.
    for (const char16_t* id : {u"Title", u"Date", u"C", u"D"})
        segment->AddFieldDef(Field(id));
    const Holdwell::AutoPtr<KelmarDef::FieldDef> group = Field(u"G");
    group->AddChild(Field(u"Name"));
    segment->AddFieldDef(group);
    return Holdwell::CoPtrC<KelmarDef::ISegment>(segment);
}

// The content inside a "kx:PathPanelMask" document.
std::string Doc(const std::string& content)
{
    return "<kx:PathPanelMask xmlns:kx=\"x-schema:PathPanelMask-schema.xml\">" + content +
           "</kx:PathPanelMask>";
}

// The mask of a document (debug text), or the error that ended the reading.
std::string Read(const std::string& xml,
                 Holdwell::CoPtrC<KelmarDef::ISegment> segment = Holdwell::CoPtrC<KelmarDef::ISegment>())
{
    // Each call uses a new reader, so no case depends on an earlier one. Without the second
    // argument the segment is null, which the tests on conditions make use of.
    XMLPPLReader reader(1033, segment);
    try {
        // A read can end in three ways: false gives "<read failed>", an exception gives its
        // message, and success gives the debug text. One string comparison therefore covers both
        // the good and the bad documents.
        if (!reader.ReadFromString(XMLView(S(U(xml)))))
            return "<read failed>";
    } catch (const Faulter::InformativeException& e) {
        return e.what();
    }
    return Dbg(reader.GetExpression());
}

// A front reader of its own: any wrapper can take the handler as its current one and
// see after each end tag whether the mask is complete.
class FrontReader : public Markwell::XMLReaderWrapper
{
public:
    explicit FrontReader(std::unique_ptr<XMLPPLReaderImpl> handler) { m_pImpl = std::move(handler); }
    // The cast holds because the constructor accepts nothing but an XMLPPLReaderImpl for m_pImpl.
    XMLPPLReaderImpl& Handler() { return static_cast<XMLPPLReaderImpl&>(*m_pImpl); }

    void DoEndElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName) override
    {
        // The base class goes first, as it passes the end tag to the handler; asked earlier, the
        // status would still be that of the previous tag.
        Markwell::XMLReaderWrapper::DoEndElement(namespaceURI, localName, qName);
        statuses += std::to_string(m_pImpl->GetCompletionStatus());
    }

    // One digit for each end tag, in document order.
    std::string statuses;
};

// Records what FindAncestorExpression answers when a kx:Literal opens.
class ProbingHandler : public XMLPPLReaderImpl
{
public:
    using XMLPPLReaderImpl::XMLPPLReaderImpl;

    void DoStartElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName,
                        Markwell::XMLAttributesPtr attributes) override
    {
        // The question is put before the base class handles the start tag, so the answer covers
        // the elements already open around the literal and not the literal itself.
        if (Textura::StringT<char16_t>(qName) == u"kx:Literal") {
            Holdwell::AutoPtrC<Expression> group;
            // The answer comes back through the second argument and is used only when the call
            // returns true. What is recorded is the tag path of the group found, which tells
            // nested groups apart.
            if (FindAncestorExpression(S(u"kx:RepeatedGroup"), group))
                seen.push_back(Narrow(
                    Textura::StringT<char>(dynamic_cast<const RepeatedGroup&>(*group).GetTagIDPath())));
            else
                seen.push_back("none");
        }
        XMLPPLReaderImpl::DoStartElement(namespaceURI, localName, qName, attributes);
    }

    std::vector<std::string> seen;
};

TEST(XMLPPLReader, ErrorsOfTheFormat)
{
    // The parents that the error text lists for several elements, in the order in which the reader
    // names them. Where 'kx:Wrap' is allowed as well, the cases append it.
    const std::string group = "'kx:Group' or 'kx:PathPanelMask' or 'kx:If' or 'kx:IndexTerms' or "
                              "'kx:RepeatedGroup' or 'kx:Truncate'";
    const std::string a = "<kx:Literal Value=\"a\"/>";
    // Each case pairs a document with the exact message that ends its reading. They run from
    // misplaced elements through wrong or missing attributes to operators without an operand,
    // empty containers and unknown fields. "0", "-3" and "abc" all give the same MaxLength error,
    // and an empty Cond counts as a missing one.
    const struct
    {
        std::string xml;
        std::string error;
    } cases[] = {
        {"<R xmlns:kx=\"x\">" + a + "<kx:PathPanelMask/></R>",
         "Element 'kx:Literal' is not valid as root element."},
        {Doc("<kx:Group><kx:PathPanelMask/></kx:Group>"),
         "Element 'kx:PathPanelMask' must be a root element."},
        {"<kx:Literal xmlns:kx=\"x\" Value=\"a\"/>", "Element 'kx:Literal' is not valid as root element."},
        {Doc("<kx:Wrap><kx:Group>" + a + "</kx:Group></kx:Wrap>"),
         "'kx:Group' element must have parent element of type " + group + "."},
        {Doc("<kx:Literal Value=\"a\"><kx:Wrap/></kx:Literal>"),
         "'kx:Wrap' element must have parent element of type " + group + " or 'kx:Wrap'."},
        {Doc("<kx:Truncate MaxLength=\"3\"><kx:Truncate MaxLength=\"2\"/></kx:Truncate>"),
         "'kx:Truncate' element must have parent element of type 'kx:Group' or 'kx:PathPanelMask' or 'kx:If' "
         "or 'kx:RepeatedGroup'."},
        {Doc("<kx:Group><kx:Else/></kx:Group>"),
         "'kx:Else' element must have parent element of type 'kx:If'."},
        {Doc("<kx:Group><kx:ElseIf Cond=\"C eq 'c'\"/></kx:Group>"),
         "'kx:ElseIf' element must have parent element of type 'kx:If'."},
        {Doc("<kx:Truncate MaxLength=\"3\"><kx:DataLink DataPath=\"Field('f')\"/></kx:Truncate>"),
         "'kx:DataLink' element must have parent element of type 'kx:Group' or 'kx:Wrap' or "
         "'kx:PathPanelMask' or 'kx:If'."},
        // kx:IndexTerms needs a parent that builds a node to hold it.
        {Doc("<kx:Field TagIDPath=\"F\"><kx:IndexTerms TagIDPath=\"K\"/></kx:Field>"),
         "'kx:IndexTerms' element must have parent element of type " + group + " or 'kx:Wrap'."},
        {Doc("<kx:Literal Value=\"a\" Other=\"b\"/>"),
         "Unrecognized attribute 'Other' of 'kx:Literal' element."},
        {Doc("<kx:Field/>"), "Missing attribute 'TagIDPath' for element 'kx:Field'."},
        {Doc("<kx:If Cond=\"\"/>"), "Missing attribute 'Cond' for element 'kx:If'."},
        {Doc("<kx:Truncate MaxLength=\"3\" Ellipsis=\"maybe\"/>"),
         "Attribute 'Ellipsis' of element 'kx:Truncate' may not have value 'maybe'."},
        {Doc(a + "<kx:Separator Value=\",\" Mode=\"both\"/>" + a),
         "Attribute 'Mode' of element 'kx:Separator' may not have value 'both'."},
        {Doc("<kx:Field TagIDPath=\"F\" FirstTermOnly=\"x\"/>"),
         "Attribute 'FirstTermOnly' of element 'kx:Field' may not have value 'x'."},
        {Doc("<kx:Truncate MaxLength=\"0\"/>"), "MaxLength must be positive"},
        {Doc("<kx:Truncate MaxLength=\"-3\"/>"), "MaxLength must be positive"},
        {Doc("<kx:Truncate MaxLength=\"abc\"/>"), "MaxLength must be positive"},
        {Doc("<kx:Group><kx:And/>" + a + "</kx:Group>"), "Left part of expression 'kx:And' is invalid."},
        {Doc("<kx:Wrap><kx:Separator Value=\",\"/>" + a + "</kx:Wrap>"),
         "Left part of expression 'kx:Separator' is invalid."},
        {Doc("<kx:If Cond=\"C eq\"/>"), "Expression is not complete."},
        {Doc("<kx:DataLink DataPath=\"Field(\"/>"), "Expression expected"},
        {"<kx:Unknown xmlns:kx=\"x\"/>", "Missing opening tag for element 'kx:Unknown'."},
        {Doc("<kx:Unknown/>"), "Missing closing tag for element 'kx:PathPanelMask'."},
        {"<kx:Unknown xmlns:kx=\"x\">" + a + "</kx:Unknown>",
         "Element 'kx:Literal' is not valid as root element."},
        // Content the writer and an evaluation could not handle.
        {Doc(a + "<kx:And/>"), "Expression is not complete."},
        {Doc("<kx:Group>" + a + "<kx:Or/></kx:Group>"), "Expression is not complete."},
        {Doc(a + "<kx:Or/><kx:Or/>" + a), "Binary expression is not complete."},
        {Doc(a + "<kx:Separator Value=\",\"/><kx:And/>" + a), "Binary expression is not complete."},
        {Doc(a + "<kx:Or/><kx:And/>" + a), "Expression is not complete."},
        {Doc(a + "<kx:Or/>" + a + "<kx:Separator Value=\",\"/><kx:And/>" + a), "Expression is not complete."},
        {Doc("<kx:If Cond=\"C eq 'c'\">" + a + "<kx:And/><kx:Else/>" + a + "</kx:If>"),
         "Expression is not complete."},
        {Doc("<kx:If Cond=\"C eq 'c'\"><kx:Else/>" + a + "<kx:Or/></kx:If>"), "Expression is not complete."},
        {Doc("<kx:Group/>"), "Element 'kx:Group' cannot be empty."},
        {Doc("<kx:Wrap Prefix=\"(\"></kx:Wrap>"), "Element 'kx:Wrap' cannot be empty."},
        {Doc(""), "Mask may not be empty."},
        {Doc("<kx:RepeatedGroup TagIDPath=\"Missing\"><kx:If Cond=\"C eq 'c'\"/></kx:RepeatedGroup>"),
         "FieldDef 'Missing' is not found in segment 'S'."},
        {Doc("<kx:If Cond=\"Other eq 'c'\"/>"), "Field definition 'Other' not found"},
    };
    // The segment is passed in each case, so that the conditions with unknown fields fail on the
    // lookup and not on a missing segment.
    for (const auto& c : cases)
        EXPECT_EQ(c.error, Read(c.xml, TestSegment())) << c.xml;
}

// The reader refuses a mask so long that its tree could not be written, evaluated
// or freed without exhausting the stack (sibling terms nest to the right).
TEST(XMLPPLReader, MasksAreBounded)
{
    // The root element does not count towards the limit: this many fields inside it are still
    // accepted.
    std::string many;
    for (int i = 0; i < XMLPPLReaderImpl::kMaxElements; ++i)
        many += "<kx:Field TagIDPath=\"Title\"/>";
    XMLPPLReader reader(1033, TestSegment());
    ASSERT_TRUE(reader.ReadFromString(XMLView(S(U(Doc(many))))));
    const ExpressionPtr longest = reader.GetExpression();
    // The longest mask allowed must also survive being written and asked for completeness, since
    // both have to go through the whole nested tree.
    Holdwell::AutoPtr<XMLPPLWriter> writer(new XMLPPLWriter(false));
    auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    writer->BeginWriteUTF16(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory), true);
    writer->Write(longest);
    writer->EndWrite();
    EXPECT_TRUE(longest->IsComplete());

    // One element more than the accepted mask, and the reading ends with an error.
    EXPECT_EQ("The mask has more than 512 elements.", Read(Doc(many + "<kx:Literal Value=\"x\"/>")));
}

TEST(XMLPPLReader, Building)
{
    const auto segment = TestSegment();
    const std::string a = "<kx:Literal Value=\"a\"/>";
    const std::string x = "<kx:Field TagIDPath=\"X\"/>";
    // Content and the debug text of its mask. An operator takes everything after it as its right
    // side, so a, Or, X, And, a becomes ('a' | (X & 'a')). Neighbours without an operator are
    // joined in sequence. MaxLength "12px" is read as 12: the digits at the start count and the
    // rest is dropped.
    const struct
    {
        std::string content;
        std::string mask;
    } cases[] = {
        {a + x, "'a', Field('X')"},
        {a + "<kx:And/>" + x, "('a' & Field('X'))"},
        {a + "<kx:Or/>" + x + "<kx:And/>" + a, "('a' | (Field('X') & 'a'))"},
        {"<kx:Group>" + a + "</kx:Group>", "'(''a'')'"},
        {"<kx:Wrap Prefix=\"[\" Postfix=\"]\">" + a + "<kx:Separator Value=\", \"/>" + x + "</kx:Wrap>",
         "'('[,],'a' ', ' Field('X')')'"},
        // The content after kx:Else is replaced by the conditional of kx:ElseIf.
        {"<kx:If Cond=\"C eq 'c'\">" + a + "<kx:Else/>" + x + "<kx:ElseIf Cond=\"D eq 'd'\"/>" + a +
             "</kx:If>",
         "if[C eq 'c']{'a'}else if[D eq 'd']{'a'}"},
        {"<kx:If Cond=\"C eq 'c'\"><kx:Else/>" + a + x + "</kx:If>", "if[C eq 'c']{}else{'a' Field(X)}"},
        {"<kx:Truncate MaxLength=\"12px\" Ellipsis=\"no\"><kx:Group>" + a + "</kx:Group></kx:Truncate>",
         " Truncate( MaxLength='12', Ellipsis='false''(''a'')')"},
        {"<kx:IndexTerms TagIDPath=\"K\"/>", "' IndexTerms( TagID='K'')'"},
        {"<kx:RepeatedGroup TagIDPath=\"G\" Delimiter=\"; \"><kx:If Cond=\"Name eq 'n'\">" + a +
             "<kx:ElseIf Cond=\"Title eq 't'\"/>" + x + "</kx:If></kx:RepeatedGroup>",
         "' RepeatedGroup( TagID='G'if[Name eq 'n']{'a'}else if[Title eq 't']{Field(X)}')'"},
        // Characters between elements are nothing; so are the root's attributes.
        {" text " + a + " more ", "'a'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.mask, Read(Doc(c.content), segment)) << c.content;

    // Fields keep their result mode and implicit-child flag.
    XMLPPLReader reader(1033, segment);
    // "yes" and "0" are accepted as spellings of true and false here, while the error cases show
    // that "x" is not.
    ASSERT_TRUE(reader.ReadFromString(XMLView(
        S(U(Doc("<kx:Field TagIDPath=\"A\" FirstTermOnly=\"yes\" ImplicitRepeatedGroupChild=\"0\"/>"))))));
    // A mask with a single element is that element's own expression, with no node for the root
    // around it. A cast to a reference throws if the type is another, so a wrong node fails the
    // test at this point.
    const auto& field = dynamic_cast<const KelmarDef::PathPanelMask::Field&>(*reader.GetExpression());
    EXPECT_EQ(KelmarDef::PathPanelMask::Field::ermFirstTermOnly, field.GetEvaluateResultMode());
    EXPECT_FALSE(field.IsImplicitRepeatedGroupChild());
}

// A conditional in a repeated group looks its fields up through the group's field
// definition, which the segment must have; an else-if there uses the segment.
TEST(XMLPPLReader, ConditionsInRepeatedGroups)
{
    const auto segment = TestSegment();
    const std::string missing = Doc("<kx:RepeatedGroup TagIDPath=\"Missing\"><kx:If Cond=\"Title eq 't'\"/>"
                                    "</kx:RepeatedGroup>");
    // The same document fails differently with and without a segment: with one the group's field
    // is reported as not found, without one the lookup has nothing to search and raises the null
    // pointer error.
    EXPECT_EQ("FieldDef 'Missing' is not found in segment 'S'.", Read(missing, segment));
    EXPECT_NE(std::string::npos, Read(missing).find("Attempt to dereference null pointer")) << Read(missing);
    // Outside a repeated group and without a segment, names in conditions are taken as they stand:
    // "Other" passes here although no field definition exists for it.
    EXPECT_EQ("if[Title eq 't']{}else if[Other eq 'u']{}",
              Read(Doc("<kx:If Cond=\"Title eq 't'\"><kx:ElseIf Cond=\"Other eq 'u'\"/></kx:If>")));

    // The "%" marks the place where the lambda below puts the else-if's condition. The first
    // condition names both a child of G and a field of the segment, and both must be accepted.
    const std::string inGroup =
        "<kx:RepeatedGroup TagIDPath=\"G\"><kx:If Cond=\"Name eq 'n' and Title eq 't'\">"
        "<kx:ElseIf Cond=\"%\"/></kx:If></kx:RepeatedGroup>";
    auto with = [&](const std::string& condition) {
        std::string content = inGroup;
        content.replace(content.find('%'), 1, condition);
        return Read(Doc(content), segment);
    };
    // "Date" is a field of the segment and not a child of G, so finding it shows that the else-if
    // searches the segment. The "and" of the input comes out as "AND".
    EXPECT_EQ("' RepeatedGroup( TagID='G'if[Name eq 'n' AND Title eq 't']{}else if[Date eq 'd']{}')'",
              with("Date eq 'd'"));
    EXPECT_EQ("Field definition 'Other' not found", with("Other eq 'd'"));
}

TEST(XMLPPLReader, HandlerState)
{
    const auto segment = TestSegment();
    // A reader that has read nothing yet returns a null mask, not an empty expression.
    XMLPPLReader fresh(1033, segment);
    EXPECT_TRUE(fresh.GetExpression().IsNull());

    // A front reader's own wrapper: completion after the root's end tag only, the
    // innermost open group found, the mask kept through Reset.
    auto probing = std::make_unique<ProbingHandler>(nullptr);
    // The reference is taken before the pointer is moved into the front reader. The object itself
    // stays where it is, so the reference remains valid for as long as the front reader lives.
    ProbingHandler& handler = *probing;
    FrontReader front(std::move(probing));
    // The handler was made with a null reader because the front reader needs it for its own
    // construction; the link back is set here, before the first read.
    handler.SetReader(&front);
    handler.SetSegment(segment);
    handler.SetLanguage(0x407);
    handler.SetRootElementName(u"kx:Mask");
    ASSERT_TRUE(
        front.ReadFromString(XMLView(S(U("<kx:Mask xmlns:kx=\"x\"><kx:Literal Value=\"a\"/>"
                                         "<kx:RepeatedGroup TagIDPath=\"G\"><kx:Group>"
                                         "<kx:RepeatedGroup TagIDPath=\"H\"><kx:Literal Value=\"b\"/>"
                                         "</kx:RepeatedGroup></kx:Group></kx:RepeatedGroup></kx:Mask>")))));
    // Six end tags: literal "a", literal "b", the group "H", the kx:Group, the group "G" and the
    // root. Only the last one completes the mask.
    EXPECT_EQ("000001", front.statuses);
    // The first literal stands directly below the root and has no group around it. The second lies
    // inside both "G" and "H", and the nearer one, "H", is the answer.
    EXPECT_EQ((std::vector<std::string>{"none", "H"}), handler.seen);
    EXPECT_EQ(0, handler.GetCompletionStatus()) << "every read ends with the handler reset";
    // The language set before the read is still there after the reset that ends it.
    EXPECT_EQ(0x407u, handler.GetLanguage());
    EXPECT_EQ("'a', ' RepeatedGroup( TagID='G''('' RepeatedGroup( TagID='H''b'')'')'')'",
              Dbg(handler.GetExpression()));
    // An explicit second Reset must leave the finished mask alone too, so a caller can fetch it at
    // any time before the next read.
    handler.Reset();
    EXPECT_EQ("'a', ' RepeatedGroup( TagID='G''('' RepeatedGroup( TagID='H''b'')'')'')'",
              Dbg(handler.GetExpression()));

    // A reader that goes on after errors hands out no mask built around one.
    XMLPPLReader collecting(1033, segment);
    // With throwing turned off the read goes on past the bad field. Its return value is not
    // checked, as the messages and the missing mask are what matters.
    collecting.m_bThrowErrors = false;
    collecting.ReadFromString(
        XMLView(S(U(Doc("<kx:Literal Value=\"a\"/><kx:Field/><kx:Literal Value=\"b\"/>")))));
    vosk::ArrayT<Textura::StringT<char16_t>> messages;
    collecting.GetErrorMessages(messages);
    // Stops the test if no message was collected, because the next check reads the first one.
    // Later errors may follow from the first, so only the least number is fixed.
    ASSERT_LE(1, messages.Count());
    EXPECT_EQ("Missing attribute 'TagIDPath' for element 'kx:Field'.",
              Narrow(Textura::StringT<char>(messages[0])));
    // Both literals were valid, yet the mask is withheld as a whole: a mask without the failed
    // field would differ from what the document says.
    EXPECT_TRUE(collecting.GetExpression().IsNull());

    // Below "kx:Mask" a "kx:PathPanelMask" document opens nothing: its first known
    // child has no root.
    EXPECT_EQ("Element 'kx:Literal' is not valid as root element.",
              RaisedText([&] { front.ReadFromString(XMLView(S(U(Doc("<kx:Literal Value=\"a\"/>"))))); }));
}

std::string Written(const ExpressionPtr& mask)
{
    Holdwell::AutoPtr<XMLPPLWriter> writer(new XMLPPLWriter(false));
    // A growing UTF-16 stream, narrowed at the end so that the tests can print and compare the
    // text. EndWrite has to come before the text is fetched.
    auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    writer->BeginWriteUTF16(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory), true);
    writer->Write(mask);
    writer->EndWrite();
    return Narrow(Textura::StringT<char>(memory->GetString()));
}

// Write, read and write again gives the same text for every node kind.
TEST(XMLPPLReader, RoundTrips)
{
    const auto segment = TestSegment();
    const std::string a = "<kx:Literal Value=\"a\"/>";
    const std::string t = "<kx:Field TagIDPath=\"Title\"/>";
    // Each entry is the content of one document. Together they cover the node kinds, optional
    // attributes present and absent, empty containers that are allowed, nested wraps, chains of
    // else-ifs and mixed operators.
    const std::string contents[] = {
        "<kx:Literal Value=\"q&quot;&lt;&amp;'\"/>",
        "<kx:Field TagIDPath=\"G.Name\" FirstTermOnly=\"false\" ImplicitRepeatedGroupChild=\"false\"/>",
        "<kx:Field TagIDPath=\"Title\" FirstTermOnly=\"true\"/>",
        "<kx:DataLink DataPath=\"Block('b').Field('f')\"/>",
        "<kx:Group>" + a + t + "</kx:Group>",
        "<kx:Wrap Prefix=\"&lt;\" Postfix=\"&gt;\">" + t + "</kx:Wrap>",
        "<kx:Wrap Postfix=\")\"><kx:Wrap Prefix=\"(\">" + t + "</kx:Wrap></kx:Wrap>",
        "<kx:IndexTerms TagIDPath=\"Title\"/>",
        "<kx:IndexTerms TagIDPath=\"Title\" Delimiter=\"; \">" + t + "</kx:IndexTerms>",
        "<kx:RepeatedGroup TagIDPath=\"G\"/>",
        "<kx:RepeatedGroup TagIDPath=\"G\" Delimiter=\", \"><kx:If Cond=\"Name eq 'n'\">" + a +
            "</kx:If></kx:RepeatedGroup>",
        "<kx:Truncate MaxLength=\"4\"/>",
        "<kx:Truncate MaxLength=\"4\" Ellipsis=\"no\"><kx:IndexTerms TagIDPath=\"Title\"/></kx:Truncate>",
        "<kx:If Cond=\"C eq 'c'\">" + a + "<kx:ElseIf Cond=\"D eq 'd'\"/><kx:ElseIf Cond=\"Title eq 't'\"/>" +
            t + "<kx:Else/>" + a + "</kx:If>",
        "<kx:If Cond=\"C eq 'c'\"><kx:Else/><kx:If Cond=\"D eq 'd'\">" + a + "</kx:If></kx:If>",
        "<kx:If Cond=\"MatchRegExp(Title,'^a') OR MatchRegExp(C,'b$')\">" + a + "</kx:If>",
        a + "<kx:Separator Value=\", \"/>" + t,
        a + "<kx:Separator Value=\"\" Mode=\"Left\"/>" + t,
        a + "<kx:Separator Value=\"-\" Mode=\"Right\"/>" + t + a + t,
        a + t + a,
        a + "<kx:And/>" + t + "<kx:Or/>" + a + t + "<kx:And/><kx:Group>" + a + "<kx:Or/>" + t + "</kx:Group>",
    };
    for (const std::string& content : contents) {
        SCOPED_TRACE(content);
        XMLPPLReader first(1033, segment);
        ASSERT_TRUE(first.ReadFromString(XMLView(S(U(Doc(content)))))) << content;
        ASSERT_FALSE(first.GetExpression().IsNull());
        // The first written text is the reference, not the input, because the writer may spell the
        // same mask differently: an Ellipsis of "no" is written as "false".
        const std::string written = Written(first.GetExpression());
        XMLPPLReader second(1033, segment);
        ASSERT_TRUE(second.ReadFromString(XMLView(S(U(written))))) << written;
        EXPECT_EQ(written, Written(second.GetExpression())) << content;
        // The written texts alone could agree even if writer and reader dropped the same detail;
        // the debug texts compare the two masks themselves.
        EXPECT_EQ(Dbg(first.GetExpression()), Dbg(second.GetExpression())) << content;
    }

    // "no" comes back as "false"; a mask read below "kx:Mask" is written as a whole document.
    XMLPPLReader reader(1033, segment);
    // Changes only the name that the reader expects for the root. The mask does not carry that
    // name, so the writer still uses "kx:PathPanelMask".
    reader.GetHandler().SetRootElementName(u"kx:Mask");
    ASSERT_TRUE(reader.ReadFromString(
        XMLView(S(U("<kx:Mask xmlns:kx=\"x\"><kx:Truncate MaxLength=\"4\" Ellipsis=\"no\">" + a +
                    "</kx:Truncate></kx:Mask>")))));
    const std::string written = Written(reader.GetExpression());
    EXPECT_NE(std::string::npos,
              written.find("<kx:PathPanelMask xmlns:kx=\"x-schema:PathPanelMask-schema.xml\">"))
        << written;
    EXPECT_NE(std::string::npos, written.find("<kx:Truncate MaxLength=\"4\" Ellipsis=\"false\">")) << written;
}

} // namespace
