/*
 * Builds term hits and document hits through the factory functions and checks their interfaces,
 * property sets, XML elements, debug texts and CSV form. Many checks reduce a hit to one string
 * with Fields, Xml or Debug and compare it with a literal, so a wrong value shows as a plain text
 * difference. The literals also fix field order, escaping and default values, so a change of
 * format has to change them too. The CSV tests write hits to a temporary file, read that file back
 * through the reader's callbacks, and then feed the reader short texts straight from memory.
 */
#include <KelmarIdx_Hits.h>
#include <KelmarIdx_HitsCSV.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <Holdwell_ComObj.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>
#include <ZEPT_Value.h>
#include <markwell_xmlwritestream.h>
#include <vosk_Arrays.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

using namespace KelmarIdx;
using KelmarTest::Narrow;
using KelmarTest::Wide;
using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

namespace {

// The four numbers and five texts all differ, so two swapped fields show up in the string that
// Fields makes. Only the flag varies between callers.
TermHitPtr SampleHit(bool reliable = true)
{
    return CreateTermHit(1, 2, 3, 4, u"D1", u"B1", u"Akte", u"Label", u"A.B", reliable);
}

// Joins the ten values with '|' in the order CreateTermHit takes them; SampleHit() gives
// "1|2|3|4|D1|B1|Akte|Label|A.B|true". The reliable flag is not read from the hit pointer but
// through IReliableIndexItem, so the conversion of the pointer is exercised on every call. Texts
// are not escaped, so test values should not contain '|' themselves.
std::string Fields(const TermHitPtrC& hit)
{
    const Holdwell::CoPtrC<IReliableIndexItem> reliable(hit);
    return std::to_string(hit->GetDocInfoID()) + "|" + std::to_string(hit->GetBlockInfoID()) + "|" +
           std::to_string(hit->GetZoneID()) + "|" + std::to_string(hit->GetTermAdjacency()) + "|" +
           Narrow(StringA(hit->GetDocKey())) + "|" + Narrow(StringA(hit->GetBlockKey())) + "|" +
           Narrow(StringA(hit->GetDocTypeDescr())) + "|" + Narrow(StringA(hit->GetDisplayLabel())) + "|" +
           Narrow(StringA(hit->GetTermPath())) + "|" + (reliable->IsReliable() ? "true" : "false");
}

std::string Debug(const Holdwell::CoPtrC<IUnknown>& object)
{
    return Narrow(Streams::GetTextDebug(object));
}

// A template because term hits and document hits share no pointer type here; a hit only needs a
// WriteToXML that takes the stream.
template <class Hit>
std::string Xml(const Hit& hit)
{
    const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
    {
        // The inner block ends the XML stream before the text is read, so whatever it writes up to
        // its destruction is in the result.
        Markwell::XMLWriteStream stream(Streams::ITextWriteStreamAPtr(text), false);
        hit->WriteToXML(stream);
    }
    return Narrow(text->GetString());
}

// A term-hit iterator over an array.
struct HitArray
{
    // The iterator is given the address of this array, so the HitArray has to live longer than the
    // iterators it hands out.
    vosk::ArrayT<TermHitPtr> hits;
    vosk::ArrayIteratorT<TermHitPtr> Iterator() { return vosk::ArrayIteratorT<TermHitPtr>(&hits, 0); }
};

} // namespace

TEST(KelmarIdxHits, DefaultsAndInterfaces)
{
    const TermHitPtr hit = CreateTermHit();
    // Four zeros, five empty texts and "true": a hit made without arguments counts as reliable.
    EXPECT_EQ(Fields(hit), "0|0|0|0||||||true");
    const DocumentHitPtr doc = CreateDocumentHit();
    EXPECT_EQ(doc->GetDocInfoID(), 0);
    EXPECT_TRUE(doc->GetDocKey().IsEmpty() && doc->GetTermPath().IsEmpty());

    // The IDs are spelled out rather than taken from the headers, because callers ask for
    // interfaces by these exact values and a changed ID would make their requests fail.
    // CompareGUIDs answers 0 for equal IDs.
    const GUID termHitId = {0xD34F13B6, 0x5270, 0x448E, {0x93, 0xC5, 0x66, 0x8C, 0x43, 0x2A, 0xAC, 0xE7}};
    const GUID reliableId = {0xC9E681BD, 0xDE9F, 0x48C3, {0x8D, 0xD8, 0x9A, 0xFD, 0xFF, 0x7E, 0xDC, 0xEC}};
    EXPECT_EQ(Holdwell::CompareGUIDs(uuidT<ITermHit>::uuid(), termHitId), 0);
    EXPECT_EQ(Holdwell::CompareGUIDs(uuidT<IReliableIndexItem>::uuid(), reliableId), 0);
    EXPECT_NE(Holdwell::CompareGUIDs(uuidT<IDocumentHit>::uuid(), termHitId), 0);

    // Starting from a pointer that is not null proves that a refusal writes null, and does not
    // merely leave the variable as it was.
    void* answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(hit->QueryInterface(uuidT<IDocumentHit>::uuid(), &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
    answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(doc->QueryInterface(uuidT<ITermHit>::uuid(), &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
    // A document hit carries no reliable flag. The matcher check at the end of this test relies on
    // that refusal.
    EXPECT_EQ(doc->QueryInterface(uuidT<IReliableIndexItem>::uuid(), &answer), E_NOINTERFACE);

    // Labels ignore case in any locale; keys do not.
    const TermHitPtr upper = CreateTermHit(0, 0, 0, 0, u"KEY", u"", u"", u"STRASSE", u"", true);
    // 1031 is German and 1033, which is 0x409 in hexadecimal, is US English.
    for (std::uint32_t locale : {1031u, 1033u, 0x409u})
        EXPECT_EQ(upper->CompareDisplayLabel(locale, Textura::LightStringT<char16_t>(u"strasse")), 0);
    // CompareDocKey is called with a text here and with another hit below. Case counts, so "KEY"
    // and "key" differ.
    EXPECT_NE(upper->CompareDocKey(Textura::LightStringT<char16_t>(u"key")), 0);
    EXPECT_EQ(upper->CompareDocKey(TermHitPtrC(upper)), 0);
    EXPECT_LT(CreateTermHit()->CompareDocKey(TermHitPtrC(upper)), 0); // empty first

    const Holdwell::CoPtr<vosk::_IMatch> reliable = CreateMatchReliableIndexItem();
    // The matcher takes any IUnknown and finds the flag by itself, so the hits are passed without
    // their own type.
    EXPECT_TRUE(reliable->Match(Holdwell::CoPtrC<IUnknown>(SampleHit(true))));
    EXPECT_FALSE(reliable->Match(Holdwell::CoPtrC<IUnknown>(SampleHit(false))));
    // A successful QueryInterface adds a reference, which no smart pointer takes over here. It is
    // released at once through the same object, while "reliable" still keeps the object alive. The
    // ASSERT stops the test before that Release if no reference was given.
    void* self = nullptr;
    ASSERT_EQ(reliable->QueryInterface(uuidT<MatchReliableIndexItem>::uuid(), &self), S_OK);
    reliable->Release(); // the reference the answer added
    // An object without IReliableIndexItem is an error to the matcher, not a plain "no match".
    // Only part of the message is checked, so the rest of its wording may change.
    EXPECT_NE(KelmarTest::RaisedText([&] {
                  reliable->Match(Holdwell::CoPtrC<IUnknown>(doc));
              }).find("Could not cast"),
              std::string::npos);
}

TEST(KelmarIdxHits, PropertySets)
{
    // Both flag values run, because an adapter or factory that always gave true would pass
    // unnoticed with a reliable hit alone.
    for (bool reliableHit : {true, false}) {
        const TermHitPtr hit = SampleHit(reliableHit);
        const Holdwell::CoPtrC<ZEPT::IProperties> set = TermHitPropertiesAdapter(TermHitPtrC(hit));
        // The iteration order is part of what is tested: the names are matched by position, and
        // the same index then selects the expected type, 0 to 3 for numbers, 4 to 8 for texts and
        // 9 for the flag.
        const char16_t* names[] = {u"DocInfoID", u"BlockInfoID", u"ZoneID",       u"TermAdjacency",
                                   u"DocKey",    u"BlockKey",    u"DocTypeDescr", u"DisplayLabel",
                                   u"TermPath",  u"Reliable"};
        ASSERT_EQ(set->PropertyCount(), 10);
        int i = 0;
        for (auto it = set->PropertiesBegin(); !it.AtEnd(); it.Next(), ++i) {
            EXPECT_EQ(Wide(it.c_At().first), std::u16string(names[i]));
            // The reported name says wchar_t although these tests pass char16_t texts, so it is
            // compared as a literal and not derived from a C++ type.
            const char* type = i < 4 ? "int" : i < 9 ? "Textura::StringT<wchar_t>" : "bool";
            EXPECT_EQ(Narrow(it.c_At().second.GetTypeName()), type) << i;
        }
        // The way back: a hit made from the adapter's properties has to equal the hit the adapter
        // was made from, in all ten values.
        EXPECT_EQ(Fields(CreateTermHit(set)), Fields(hit));
    }

    // The five texts are left out and come back empty, so a missing text is no error. The numbers
    // and the flag have no such default, as the next two cases show.
    const ZEPT::IEditPropertiesPtr partial = ZEPT::CreateEditProperties();
    partial->SetProperty(u"Reliable", ZEPT::VariantValue(true));
    for (const char16_t* name : {u"DocInfoID", u"BlockInfoID", u"ZoneID", u"TermAdjacency"})
        partial->SetProperty(name, ZEPT::VariantValue(7));
    EXPECT_EQ(Fields(CreateTermHit(Holdwell::CoPtrC<ZEPT::IProperties>(partial))), "7|7|7|7||||||true");

    // Three of the four numbers are missing here as well, yet the message names bool. So the flag
    // is converted before the first missing number is reached, and reordering those reads would
    // change which error is raised.
    const ZEPT::IEditPropertiesPtr noReliable = ZEPT::CreateEditProperties();
    noReliable->SetProperty(u"DocInfoID", ZEPT::VariantValue(1));
    EXPECT_EQ(KelmarTest::RaisedText([&] { CreateTermHit(Holdwell::CoPtrC<ZEPT::IProperties>(noReliable)); }),
              "Could not convert null variant to type bool");
    // With the flag present, the missing numbers are what fails, and the message names int.
    const ZEPT::IEditPropertiesPtr noZone = ZEPT::CreateEditProperties();
    noZone->SetProperty(u"Reliable", ZEPT::VariantValue(true));
    EXPECT_EQ(KelmarTest::RaisedText([&] { CreateTermHit(Holdwell::CoPtrC<ZEPT::IProperties>(noZone)); }),
              "Could not convert null variant to type int");

    // A null pointer gives a null pointer in both directions, without raising.
    EXPECT_TRUE(CreateTermHit(Holdwell::CoPtrC<ZEPT::IProperties>()).IsNull());
    EXPECT_TRUE(TermHitPropertiesAdapter(TermHitPtrC()).IsNull());
}

TEST(KelmarIdxHits, ElementsAndDebugTexts)
{
    // Empty texts are still written as empty attributes of a term hit. "Reliable" is the
    // exception, since it appears only when it is false; the next check shows that a reliable hit
    // leaves it out.
    EXPECT_EQ(Xml(CreateTermHit(1, 2, 3, 4, u"", u"", u"", u"", u"", false)),
              "<TermHit DocInfoID=\"1\" BlockInfoID=\"2\" ZoneID=\"3\" TermAdjacency=\"4\" DocKey=\"\" "
              "BlockKey=\"\" "
              "DocTypeDescr=\"\" DisplayLabel=\"\" TermPath=\"\" Reliable=\"false\"/>");
    EXPECT_EQ(Xml(CreateTermHit(1, 2, 3, 4, u"", u"", u"", u"", u"", true)).find("Reliable"),
              std::string::npos);
    // Unlike a term hit, a document hit leaves out an empty "TermPath" altogether.
    EXPECT_EQ(Xml(CreateDocumentHit(5, u"", u"", u"", u"", u"")),
              "<DocumentHit DocInfoID=\"5\" DocKey=\"\" BlockKey=\"\" DocTypeDescr=\"\" DisplayLabel=\"\"/>");
    EXPECT_EQ(Xml(CreateDocumentHit(5, u"D", u"", u"", u"", u"P")),
              "<DocumentHit DocInfoID=\"5\" DocKey=\"D\" BlockKey=\"\" DocTypeDescr=\"\" DisplayLabel=\"\" "
              "TermPath=\"P\"/>");

    // The document type is empty here and has no entry in the debug text; with "Akte" in the next
    // check it is added at the end. The label "x" does not appear in either case.
    EXPECT_EQ(
        Debug(Holdwell::CoPtrC<IUnknown>(CreateTermHit(0, 0, 0, 3, u"D1", u"B1", u"", u"x", u"A.B", true))),
        "TermHit(DocKey='D1', BlockKey='B1', TermPath='A.B', TermAdjacency=3)");
    EXPECT_EQ(Debug(Holdwell::CoPtrC<IUnknown>(SampleHit())),
              "TermHit(DocKey='D1', BlockKey='B1', TermPath='A.B', TermAdjacency=4, DocTypeDescr='Akte')");
    // The term path "P" is set but not shown, so the debug text of a document hit is not a full
    // picture of its values.
    EXPECT_EQ(Debug(Holdwell::CoPtrC<IUnknown>(CreateDocumentHit(0, u"D1", u"B1", u"", u"", u"P"))),
              "DocumentHit(DocKey='D1', BlockKey='B1')");
    // A quote inside a value is doubled, so D'1 reads 'D''1' and the end of the value stays
    // recognisable.
    EXPECT_EQ(Debug(Holdwell::CoPtrC<IUnknown>(CreateDocumentHit(0, u"D'1", u"B1", u"Akte", u"", u""))),
              "DocumentHit(DocKey='D''1', BlockKey='B1', DocTypeDescr='Akte')");
}

// A document hit's element reads the same written alone, among others, and into held
// output: numbers as plain decimals, texts escaped, "TermPath" only when not empty.
TEST(KelmarIdxHits, ADocumentHitsElementIsTheSameHeldOrNot)
{
    struct Case
    {
        DocumentHitPtr hit;
        const char* xml;
    };
    // The numbers are 0 and both ends of the int range. The smallest is written as -2147483647 - 1
    // because 2147483648 does not fit an int literal. In the second case <, >, & and the double
    // quote are escaped while the apostrophe stays; in the third, the run of spaces in the keys is
    // kept.
    const Case cases[] = {
        {CreateDocumentHit(0, u"", u"", u"", u"", u""),
         "<DocumentHit DocInfoID=\"0\" DocKey=\"\" BlockKey=\"\" DocTypeDescr=\"\" DisplayLabel=\"\"/>"},
        {CreateDocumentHit(-2147483647 - 1, u"D<1>", u"B&1", u"T\"y'", u"L <&> \"x\"", u"A.B"),
         "<DocumentHit DocInfoID=\"-2147483648\" DocKey=\"D&lt;1&gt;\" BlockKey=\"B&amp;1\" "
         "DocTypeDescr=\"T&quot;y'\" DisplayLabel=\"L &lt;&amp;&gt; &quot;x&quot;\" TermPath=\"A.B\"/>"},
        {CreateDocumentHit(2147483647, u"DOC     00000001", u"DOC     00000001", u"Akte", u"Label", u""),
         "<DocumentHit DocInfoID=\"2147483647\" DocKey=\"DOC     00000001\" BlockKey=\"DOC     00000001\" "
         "DocTypeDescr=\"Akte\" DisplayLabel=\"Label\"/>"},
    };
    for (bool held : {false, true}) {
        std::string all;
        for (const Case& c : cases) {
            // Each hit is first written on its own. The same text, with two spaces of indentation
            // in front, then becomes its part of the expected list.
            EXPECT_EQ(Xml(c.hit), c.xml);
            all += std::string("  ") + c.xml; // indented inside its parent
        }
        const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
        {
            Markwell::XMLWriteStream stream(Streams::ITextWriteStreamAPtr(text), false);
            // Holding is set before the first element and switched off after the root element is
            // closed, so whole elements pass through the held state. The hits have to come out the
            // same in both rounds.
            stream.SetHoldOutput(held);
            stream.BeginWriteElement(u"Hits");
            for (const Case& c : cases)
                c.hit->WriteToXML(stream);
            stream.EndWriteElement(u"Hits");
            stream.SetHoldOutput(false);
        }
        // Line breaks are dropped so that the comparison does not depend on where they fall. The
        // indentation stays and is compared.
        std::string bare;
        for (char c : Narrow(text->GetString()))
            if (c != '\r' && c != '\n')
                bare += c;
        EXPECT_EQ(bare, "<Hits>" + all + "</Hits>") << held;
    }
}

// Hits made together are each what CreateDocumentHit makes of the same values, with
// their own values and identity, and each outlives the others (ASan sees a hit freed
// early or twice, or never).
TEST(KelmarIdxHits, HitsMadeInOneBlockAreTheHitsMadeAlone)
{
    // Plain literals, not finished strings, because CreateDocumentHits empties the values it is
    // given; each round and each single hit can start from these again.
    struct Case
    {
        int id;
        const char16_t* docKey;
        const char16_t* blockKey;
        const char16_t* type;
        const char16_t* label;
        const char16_t* path;
    };
    const Case cases[] = {
        {5, u"", u"", u"", u"", u""},
        {1, u"D1", u"B1", u"Akte", u"Label", u"A.B"},
        {-3, u"D'2", u"D'2", u"", u"<&>", u""},
        {7, u"D3", u"B3", u"Urkunde", u"", u"P"},
    };
    constexpr int n = static_cast<int>(std::size(cases));
    // Each round makes a new set of hits and lets a different one outlive the rest, so the first,
    // the middle ones and the last all take a turn as sole survivor.
    for (int keep = 0; keep < n; ++keep) {
        std::vector<DocumentHitValues> values(n);
        for (int i = 0; i < n; ++i)
            values[static_cast<std::size_t>(i)] = {cases[i].id,   cases[i].docKey, cases[i].blockKey,
                                                   cases[i].type, cases[i].label,  cases[i].path};
        std::vector<DocumentHitPtr> hits(n);
        // The caller provides the output array, so "hits" already has n slots when its address is
        // passed.
        CreateDocumentHits(values.data(), n, hits.data());
        // Case 1 started with "D1" and "A.B", so finding both empty shows that the texts were
        // moved out. Case 0 would prove nothing, since it was empty from the start. Code that
        // needs the values after the call has to keep its own copy.
        EXPECT_TRUE(values[1].docKey.IsEmpty() && values[1].termPath.IsEmpty()); // taken
        for (int i = 0; i < n; ++i) {
            const Case& c = cases[i];
            // The reference for the comparison is made by the single factory from the same case,
            // so the test holds no second set of expected texts.
            const DocumentHitPtr alone =
                CreateDocumentHit(c.id, c.docKey, c.blockKey, c.type, c.label, c.path);
            const DocumentHitPtr& hit = hits[static_cast<std::size_t>(i)];
            EXPECT_EQ(Xml(hit), Xml(alone)) << i;
            EXPECT_EQ(Debug(Holdwell::CoPtrC<IUnknown>(hit)), Debug(Holdwell::CoPtrC<IUnknown>(alone))) << i;
            EXPECT_EQ(hit->CompareDocKey(DocumentHitPtrC(alone)), 0) << i;
            void* answer = reinterpret_cast<void*>(1);
            EXPECT_EQ(hit->QueryInterface(uuidT<ITermHit>::uuid(), &answer), E_NOINTERFACE);
            EXPECT_EQ(answer, nullptr);
        }
        // One identity per hit, and a setter changes its own hit alone.
        EXPECT_NE(Holdwell::CoPtrC<IUnknown>(hits[0]).Get(), Holdwell::CoPtrC<IUnknown>(hits[1]).Get());
        // COM identifies an object by its IUnknown pointer, so two pointers to the same hit have
        // to lead to the same address, just as two different hits must not.
        EXPECT_EQ(Holdwell::CoPtrC<IUnknown>(hits[2]).Get(),
                  Holdwell::CoPtrC<IUnknown>(DocumentHitPtr(hits[2])).Get());
        // Hit 0 had an empty key and hit 1 has "D1". If the hits shared their values, the second
        // check would read "X". This change stays in place and matters again when hit 0 is the one
        // kept.
        hits[0]->SetDocKey(u"X");
        EXPECT_EQ(Narrow(StringA(hits[0]->GetDocKey())), "X");
        EXPECT_EQ(Narrow(StringA(hits[1]->GetDocKey())), "D1");
        // Every hit but one goes; the one left still reads as made.
        const DocumentHitPtr kept = hits[static_cast<std::size_t>(keep)];
        // "kept" took its own reference on the line before, so clearing the vector releases the
        // other hits but not this one.
        hits.clear();
        // With keep == 0 the key is the "X" set above, not the empty key of the case; for the
        // other rounds the case values still hold.
        const DocumentHitPtr alone =
            CreateDocumentHit(cases[keep].id, keep == 0 ? u"X" : cases[keep].docKey, cases[keep].blockKey,
                              cases[keep].type, cases[keep].label, cases[keep].path);
        EXPECT_EQ(Xml(kept), Xml(alone)) << keep;
    }
    // With a count of 0 neither pointer may be touched, so null has to be accepted for both.
    CreateDocumentHits(nullptr, 0, nullptr); // nothing to make
}

TEST(KelmarIdxHitsCSV, Writing)
{
    KelmarTest::TemporaryFolder dir("kelmaridx-csv");
    const std::string path = dir.Path("hits.csv").string();
    const StringW widePath(path.c_str());
    HitArray array;
    array.hits.Add(SampleHit());
    // This hit gathers the awkward values: a negative number, a space, the separator inside a
    // text, empty texts and a character that the file's narrow encoding does not have.
    array.hits.Add(CreateTermHit(-5, 0, 0, 0, u"a b", u"\u0101", u"", u"x;y", u"", false));
    {
        // The block ends the writer before the file is read, so nothing can still be waiting in
        // it.
        TermHits_CSVWriter writer(widePath);
        auto it = array.Iterator();
        writer.Write(it);
    }
    // Fields with a space or a semicolon are quoted, and empty fields are written with nothing
    // between the separators. U+0101 becomes '?', so that character is lost for good. Without a
    // query there is no line before the hits.
    EXPECT_EQ(KelmarTest::ReadFile(path), "1;2;3;4;D1;B1;Akte;Label;A.B;true\r\n"
                                          "-5;0;0;0;\"a b\";?;;\"x;y\";;false\r\n");
    {
        TermHits_CSVWriter writer(widePath);
        // The query has to be set before Write, as it becomes the first line of the file. It is
        // quoted because of its semicolon and spaces, and a reader can then take it as one field.
        writer.SetQuery("Titel = 'a;b'");
        auto it = array.Iterator();
        writer.Write(it);
    }
    const std::string withQuery = KelmarTest::ReadFile(path);
    EXPECT_EQ(withQuery.substr(0, withQuery.find("\r\n")), "\"Titel = 'a;b'\"");

    // Read back: the query as one field, then both hits.
    TermHits_CSVReader reader;
    // Records the calls in the order they arrive, so the test also shows that the query is
    // reported before the hits. The reader is given the sink's address, so the sink has to exist
    // for as long as reading goes on.
    struct Sink
    {
        std::vector<std::string> lines;
        void Query(TermHits_CSVReader*, const Textura::LightStringT<char16_t>& q)
        {
            lines.push_back("Q:" + Narrow(StringA(StringW(q))));
        }
        void Hit(TermHits_CSVReader*, TermHitPtr hit) { lines.push_back(Fields(TermHitPtrC(hit))); }
    } sink;
    reader.OnReadQuery.Bind<Sink, &Sink::Query>(&sink);
    reader.OnReadTermHit.Bind<Sink, &Sink::Hit>(&sink);
    EXPECT_TRUE(reader.ReadFromURL(widePath));
    // Two hits and no more: the second writer replaced the file of the first instead of adding to
    // it. The quotes are gone again, while the '?' stays, since the file no longer holds the
    // original character.
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"Q:Titel = 'a;b'", "1|2|3|4|D1|B1|Akte|Label|A.B|true",
                                                    "-5|0|0|0|a b|?||x;y||false"}));

    // Python's csv module reads the same fields.
    if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
        // This part runs only where a shell finds python3. Opening with newline='' leaves the CR
        // LF line ends to the csv module, and the output uses '|' so that it can be compared with
        // the same kind of text as above.
        const std::string command =
            "python3 -c \"import csv,sys; [print('|'.join(r)) for r in "
            "csv.reader(open(sys.argv[1], newline='', encoding='cp1252'), delimiter=';')]\" " +
            path;
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[1024];
        // The output can arrive in several pieces, so reading goes on until fread returns 0.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
        EXPECT_EQ(out, "Titel = 'a;b'\n1|2|3|4|D1|B1|Akte|Label|A.B|true\n-5|0|0|0|a b|?||x;y||false\n");
    }
}

TEST(KelmarIdxHitsCSV, Reading)
{
    // "lines" is the expected sequence of callbacks, with "Q:" marking a query. A null handler for
    // the query is a case of its own.
    struct Case
    {
        std::string file;
        bool withQueryHandler;
        std::vector<std::string> lines;
    };
    // A first line of "Titel" or of an empty quoted field is a query; without a handler it is
    // still skipped and never becomes a hit. "1;2" as first line is a hit already, while blank or
    // empty quoted lines further down give nothing. Missing numbers become 0, missing texts empty
    // and a missing flag true, but a flag of "maybe" reads as false, and columns after the tenth
    // are ignored. Numbers are read as far as they go: "12ab" gives 12, "ab" gives 0 and "0x10"
    // gives 16.
    const Case cases[] = {
        {"Titel\r\n1;2\r\n", true, {"Q:Titel", "1|2|0|0||||||true"}},
        {"Titel\r\n1;2\r\n", false, {"1|2|0|0||||||true"}},
        {"\"\"\r\n7\r\n", true, {"Q:", "7|0|0|0||||||true"}},
        {"1;2\r\n3\r\n", true, {"1|2|0|0||||||true", "3|0|0|0||||||true"}},
        {"1;2\r\n\r\n\"\"\r\n", true, {"1|2|0|0||||||true"}},
        {"1;2;3;4;a;b;c;d;e\r\n", true, {"1|2|3|4|a|b|c|d|e|true"}},
        {"1;2;3;4;a;b;c;d;e;false\r\n", true, {"1|2|3|4|a|b|c|d|e|false"}},
        {"1;2;3;4;a;b;c;d;e;maybe;extra\r\n", true, {"1|2|3|4|a|b|c|d|e|false"}},
        {"12ab;ab;0x10\r\n", true, {"12|0|16|0||||||true"}},
    };
    // Reader and sink are new for each case, so neither a handler nor a remembered first line
    // carries over.
    for (const Case& c : cases) {
        TermHits_CSVReader reader;
        struct Sink
        {
            std::vector<std::string> lines;
            void Query(TermHits_CSVReader*, const Textura::LightStringT<char16_t>& q)
            {
                lines.push_back("Q:" + Narrow(StringA(StringW(q))));
            }
            void Hit(TermHits_CSVReader*, TermHitPtr hit) { lines.push_back(Fields(TermHitPtrC(hit))); }
        } sink;
        if (c.withQueryHandler)
            reader.OnReadQuery.Bind<Sink, &Sink::Query>(&sink);
        reader.OnReadTermHit.Bind<Sink, &Sink::Hit>(&sink);
        // The stream is given the begin and end of the text, so its length comes from the string
        // and not from a terminating zero.
        reader.ReadFromStream(Streams::ITextReadStreamAPtr(
            Streams::MemTextReadStreamT<char>::Create(c.file.data(), c.file.data() + c.file.size())));
        EXPECT_EQ(sink.lines, c.lines) << c.file;
    }

    // Document hits: six columns.
    DocumentHits_CSVReader docs;
    // Keeps the first, second and sixth column only, which is enough to show a shift of the
    // columns.
    struct DocSink
    {
        std::vector<std::string> lines;
        void Hit(DocumentHits_CSVReader*, DocumentHitPtr hit)
        {
            lines.push_back(std::to_string(hit->GetDocInfoID()) + "|" + Narrow(StringA(hit->GetDocKey())) +
                            "|" + Narrow(StringA(hit->GetTermPath())));
        }
    } docSink;
    docs.OnReadDocumentHit.Bind<DocSink, &DocSink::Hit>(&docSink);
    // "q" is taken as the query and dropped, since no handler is bound. The seventh column "x" is
    // ignored.
    const std::string file = "q\r\n4;D;B;T;L;P;x\r\n";
    docs.ReadFromStream(Streams::ITextReadStreamAPtr(
        Streams::MemTextReadStreamT<char>::Create(file.data(), file.data() + file.size())));
    EXPECT_EQ(docSink.lines, (std::vector<std::string>{"4|D|P"}));
}
