/*
 * Checks which kind of clipboard content the detector reports for a text: document set, document,
 * block, field or none. A table of texts goes through a helper that builds a new detector for
 * each, so no row depends on an earlier one. A second test keeps one detector over three texts, to
 * show that an answer does not carry over.
 */
#include <kelmardoc_xmlcontentdetector.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using KelmarDoc::ClipboardContentType;

// Must open a text exactly: the same field element gives cctNone without it, or with a space or
// U+FEFF in front.
const char16_t kDeclaration[] = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
// Binds the prefix kx, which counts in itself: the row that binds d to the same URI expects
// cctNone.
const char16_t kNamespace[] = u"xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\"";

std::u16string Xml(const std::u16string& body)
{
    return std::u16string(kDeclaration) + body;
}

ClipboardContentType Detect(const std::u16string& text)
{
    KelmarDoc::XMLContentDetector detector(false);
    return detector.GetType(Textura::StringT<char16_t>(text.c_str(), static_cast<int>(text.size())));
}

TEST(XMLContentDetector, TellsTheKindByTheRootElement)
{
    // A string object, because two literals cannot be joined with +.
    const std::u16string ns(kNamespace);
    // The root's start tag has to be complete: a block followed by "<<<" is still cctBlock, but a
    // field cut off before its ">" is cctNone.
    const struct
    {
        std::u16string text;
        ClipboardContentType kind;
    } cases[] = {
        {Xml(u"<kx:DocumentSet " + ns + u"><kx:Document DocKey=\"x\"/></kx:DocumentSet>"),
         KelmarDoc::cctDocumentSet},
        {Xml(u"<kx:Document " + ns + u" DocKey=\"x\"><kx:Block Type=\"FOND\"/></kx:Document>"),
         KelmarDoc::cctDocument},
        {Xml(u"<kx:Block " + ns + u" Type=\"FOND\"><kx:Field Type=\"A\"/></kx:Block>"), KelmarDoc::cctBlock},
        {Xml(u"<kx:Field " + ns + u" Type=\"A\"/>"), KelmarDoc::cctField},
        // Only the start of the text is read: what follows the root's start tag may be
        // cut off or broken.
        {Xml(u"<kx:Block " + ns + u" Type=\"FOND\"><kx:Field <<<"), KelmarDoc::cctBlock},
        // Names are compared as written.
        {Xml(u"<KX:Field xmlns:KX=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Type=\"A\"/>"),
         KelmarDoc::cctNone},
        {Xml(u"<kx:field " + ns + u" Type=\"A\"/>"), KelmarDoc::cctNone},
        {Xml(u"<d:Document xmlns:d=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" DocKey=\"x\"/>"),
         KelmarDoc::cctNone},
        {Xml(u"<kx:DefinitionSet " + ns + u"/>"), KelmarDoc::cctNone},
        {Xml(u"<Field/>"), KelmarDoc::cctNone},
        // Not recognised before the first element.
        {u"", KelmarDoc::cctNone},
        {u"<kx:Field " + ns + u" Type=\"A\"/>", KelmarDoc::cctNone},
        {u" " + Xml(u"<kx:Field " + ns + u" Type=\"A\"/>"), KelmarDoc::cctNone},
        {u"\uFEFF" + Xml(u"<kx:Field " + ns + u" Type=\"A\"/>"), KelmarDoc::cctNone},
        {u"<?XML version=\"1.0\"?><kx:Field " + ns + u" Type=\"A\"/>", KelmarDoc::cctNone},
        {u"<?xml", KelmarDoc::cctNone},
        {Xml(u"<kx:Field " + ns), KelmarDoc::cctNone},
        {Xml(u"<!-- no element -->"), KelmarDoc::cctNone},
        {u"plain text", KelmarDoc::cctNone},
    };
    // The text labels a failing row; each char16_t is narrowed to char, so U+FEFF prints as one
    // byte, which affects the message only.
    for (const auto& c : cases)
        EXPECT_EQ(Detect(c.text), c.kind) << std::string(c.text.begin(), c.text.end());
}

TEST(XMLContentDetector, OneDetectorAnswersTextAfterText)
{
    KelmarDoc::XMLContentDetector detector(false);
    const std::u16string field = Xml(u"<kx:Field " + std::u16string(kNamespace) + u" Type=\"A\"/>");
    // Well-formed despite the name; only its root is not a known one.
    const std::u16string broken = Xml(u"<Other/>");
    EXPECT_EQ(detector.GetType(Textura::StringT<char16_t>(field.c_str())), KelmarDoc::cctField);
    EXPECT_EQ(detector.GetType(Textura::StringT<char16_t>(broken.c_str())), KelmarDoc::cctNone);
    // Asked again after a miss, so cctNone must not stick either.
    EXPECT_EQ(detector.GetType(Textura::StringT<char16_t>(field.c_str())), KelmarDoc::cctField);
}

} // namespace
