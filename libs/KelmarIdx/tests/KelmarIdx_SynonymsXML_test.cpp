/*
 * Checks the XML writer and reader of synonym sets against each other and against hand-written
 * documents. One test builds a set, writes it to memory and to a file, reads the file back and
 * compares both sets as sorted text, then reads the same rings from a second layout. The other
 * test gives each faulty document a new set and looks for a fragment of the raised message. Sets
 * are compared through text lines, so the order in which a set hands out its rings and words has
 * no bearing.
 */
#include <KelmarIdx_SynonymsXML.h>

#include <KelmarDef_Namespace.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <markwell_xmlwritestream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace KelmarIdx;
using KelmarTest::Narrow;
using KelmarTest::Wide;
using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

namespace {

SynonymSetPtr NewSet()
{
    return SynonymSetPtr(new SynonymSet(false));
}

// "ID:word,word" per ring, sorted, for comparing sets.
std::vector<std::string> Contents(const SynonymSetPtr& set)
{
    // A ring R1 holding Paris and Lutetia becomes "R1:Lutetia,Paris,", and a ring without words
    // becomes its bare ID and colon, so empty rings count in a comparison too.
    std::vector<std::string> out;
    vosk::ArrayT<SynonymRingPtr> rings;
    set->GetRings(rings);
    for (int i = 0; i < rings.Count(); ++i) {
        vosk::ArrayT<StringW> values;
        rings[i]->GetSynonyms(values);
        std::vector<std::string> words;
        for (int j = 0; j < values.Count(); ++j)
            words.push_back(Narrow(StringA(values[j])));
        std::sort(words.begin(), words.end());
        std::string line = Narrow(StringA(rings[i]->GetID())) + ":";
        for (const auto& w : words)
            line += w + ",";
        out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The new set for each call keeps rings left by one failed read from clashing with those of the
// next document.
std::string ReadError(const std::u16string& xml)
{
    const SynonymSetPtr set = NewSet();
    XMLSynonymSetReader reader;
    return KelmarTest::RaisedText([&] { reader.ReadFromString(StringW(xml.c_str()), set); });
}

} // namespace

TEST(KelmarIdxSynonymsXML, WriteAndReadBack)
{
    const SynonymSetPtr set = NewSet();
    set->SetName(u"Orte");
    const SynonymRingPtr r1 = set->CreateSynonymRing(u"R1");
    r1->AddSynonym(u"Paris");
    r1->AddSynonym(u"Lutetia");
    set->CreateSynonymRing(u"R2")->AddSynonym(u"K\u00f6ln");

    const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
    {
        // The stream lives in its own block so that it is destroyed before the text is fetched
        // below.
        Markwell::XMLWriteStream stream(Streams::ITextWriteStreamAPtr(text), false);
        XMLSynonymSetWriter writer;
        writer.WriteStream(stream, SynonymSetPtrC(set));
        writer.WriteStream(stream, SynonymSetPtrC()); // nothing
    }
    const std::string xml = Narrow(text->GetString());
    // Position 0 means that the element opens the output, with no XML declaration ahead of it. By
    // default the rings stand directly under the set, without a namespace, a content block or a
    // wrapper.
    EXPECT_EQ(xml.find("<kx:SynonymSet Name=\"Orte\">"), 0u) << xml;
    EXPECT_EQ(xml.find("xmlns:kx"), std::string::npos);
    EXPECT_EQ(xml.find("kx:ContentInfo"), std::string::npos);
    EXPECT_EQ(xml.find("kx:SynonymRings"), std::string::npos);
    EXPECT_NE(xml.find("<kx:SynonymWord Value=\"Paris\"/>"), std::string::npos) << xml;

    KelmarTest::TemporaryFolder dir("kelmaridx-syn");
    const std::string path = dir.Path("SynonymSetWords.xml").string();
    {
        XMLSynonymSetWriter writer;
        // The file needs the declaration for the ElementTree check further down: a namespace-aware
        // parser rejects the prefix kx when it is not bound.
        writer.m_bWriteNamespace = true;
        writer.WriteFile(StringW(path.c_str()), SynonymSetPtrC(set), Markwell::XMLUTF8);
    }
    const std::string file = KelmarTest::ReadFile(path);
    EXPECT_NE(
        file.find("xmlns:kx=\"" + Narrow(StringA(StringW(KelmarDef::g_KelmarDefinitionNameSpace))) + "\""),
        std::string::npos);

    const SynonymSetPtr read = NewSet();
    read->SetTitle(u"old");
    XMLSynonymSetReader reader;
    EXPECT_TRUE(reader.ReadFromURL(StringW(path.c_str()), read));
    EXPECT_EQ(Wide(read->GetName()), u"Orte");
    EXPECT_EQ(Contents(read), Contents(set));

    // Python's ElementTree sees the same elements and values.
    if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
        // The script walks two levels below the root, rings and then words, so a wrapper element
        // in the file would change what it prints.
        const std::string command =
            "python3 -c \"import sys,xml.etree.ElementTree as E; r=E.parse(sys.argv[1]).getroot(); "
            "print(sorted(w.get('Value') for g in r for w in g))\" " +
            path;
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[512];
        // The buffer has no terminating null, hence the append by count; a count of 0 ends the
        // loop.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
        EXPECT_EQ(out, "['K\xC3\xB6ln', 'Lutetia', 'Paris']\n");
    }

    // The wrapped layout with a content block reads alike.
    const SynonymSetPtr wrapped = NewSet();
    // Set beforehand to show that reading a set without a Name attribute clears the old name.
    wrapped->SetName(u"before");
    reader.ReadFromString(
        u"<kx:SynonymSet xmlns:kx='urn:k'><kx:ContentInfo><kx:Title>T</kx:Title><kx:Format/></kx:ContentInfo>"
        u"<kx:SynonymRings><kx:SynonymRing ID='R1'><kx:SynonymWord Value='Paris'/>"
        u"<kx:SynonymWord Value='Lutetia'/></kx:SynonymRing><kx:SynonymRing ID='R2'>"
        u"<kx:SynonymWord Value='K\u00f6ln'/></kx:SynonymRing></kx:SynonymRings>"
        u"<kx:SynonymRing ID='E'/></kx:SynonymSet>",
        wrapped);
    EXPECT_EQ(Wide(wrapped->GetName()), u"");
    std::vector<std::string> expected = Contents(set);
    // "E:" sorts before "R1:", so putting it first keeps the expected list in the order Contents
    // gives. The ring E stands outside the wrapper, which shows that both layouts may be mixed in
    // one document.
    expected.insert(expected.begin(), "E:");
    EXPECT_EQ(Contents(wrapped), expected);
}

TEST(KelmarIdxSynonymsXML, Errors)
{
    struct Case
    {
        std::u16string xml;
        std::string message;
    };
    // In the duplicate messages the ring being read comes first and the ring that already holds
    // the word second: PARIS in R2 against Paris in R1 gives 'R2' and 'R1'. Words and IDs clash
    // regardless of case, an empty Value counts as missing, and an element without the prefix is
    // not taken for a ring.
    const Case cases[] = {
        {u"<kx:SynonymSet xmlns:kx='urn:k'><kx:SynonymRing ID='R1'><kx:SynonymWord "
         u"Value='Paris'/></kx:SynonymRing>"
         u"<kx:SynonymRing ID='R2'><kx:SynonymWord Value='PARIS'/></kx:SynonymRing></kx:SynonymSet>",
         "Duplicate synonym word 'PARIS' found in SynonymRings 'R2' and 'R1'"},
        {u"<kx:SynonymSet xmlns:kx='urn:k'><kx:SynonymRing ID='R1'><kx:SynonymWord "
         u"Value='Paris'/><kx:SynonymWord Value='paris'/>"
         u"</kx:SynonymRing></kx:SynonymSet>",
         "Duplicate synonym word 'paris' found in SynonymRings 'R1' and 'R1'"},
        {u"<kx:SynonymSet xmlns:kx='urn:k'><kx:SynonymSet/></kx:SynonymSet>", "kx:SynonymSet"},
        {u"<kx:SynonymRing xmlns:kx='urn:k' ID='R'/>",
         "Element 'kx:SynonymRing' is not valid as root element."},
        {u"<kx:SynonymSet xmlns:kx='urn:k'><kx:ContentInfo><kx:SynonymRing "
         u"ID='R'/></kx:ContentInfo></kx:SynonymSet>",
         "kx:SynonymRings"},
        {u"<kx:SynonymSet xmlns:kx='urn:k'><kx:SynonymRing ID='R' X='1'/></kx:SynonymSet>",
         "Unrecognized attribute 'X' of 'kx:SynonymRing' element."},
        {u"<kx:SynonymSet xmlns:kx='urn:k'><kx:SynonymRing/></kx:SynonymSet>",
         "Missing attribute 'ID' for element 'kx:SynonymRing'."},
        {u"<kx:SynonymSet xmlns:kx='urn:k'><kx:SynonymRing ID='R'><kx:SynonymWord "
         u"Value=''/></kx:SynonymRing></kx:SynonymSet>",
         "Missing attribute 'Value' for element 'kx:SynonymWord'."},
        {u"<kx:SynonymSet xmlns:kx='urn:k'><kx:SynonymRing ID='R'/><kx:SynonymRing ID='r'/></kx:SynonymSet>",
         "Dynamic synonym ring with ID r already exists"},
        {u"<kx:SynonymSet xmlns:kx='urn:k'><SynonymRing ID='R'/></kx:SynonymSet>",
         "Missing closing tag for element 'kx:SynonymSet'."},
    };
    for (const Case& c : cases) {
        const std::string error = ReadError(c.xml);
        // A fragment is enough, so the message may carry more text around it.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // Extra attributes on the set and the content block are ignored.
    const SynonymSetPtr set = NewSet();
    XMLSynonymSetReader reader;
    // This differs from a ring, where the unknown attribute X raises an error in the table above.
    EXPECT_TRUE(reader.ReadFromString(
        u"<kx:SynonymSet xmlns:kx='urn:k' Name='N' Other='1'><kx:ContentInfo X='1'/></kx:SynonymSet>", set));
    EXPECT_EQ(Wide(set->GetName()), u"N");
}
