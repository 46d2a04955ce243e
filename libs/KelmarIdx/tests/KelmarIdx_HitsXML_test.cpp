/*
 * Checks that term-hit lists survive being written as XML and read back, and that malformed lists
 * are refused with the expected message. The readers deliver what they find through events, so a
 * sink is bound before a list is read, and the lines it collected are compared afterwards. Fields
 * turns a hit into one such line, so a single string comparison covers ten values. Written files
 * are read by the reader and, where python3 is installed, by a separate XML parser as well.
 */
#include <KelmarIdx_HitsXML.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <markwell_xmlwritestream.h>
#include <vosk_Arrays.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace KelmarIdx;
using KelmarTest::Narrow;
using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

namespace {

// Joins the values with bars, so an empty text shows as two bars in a row. Reliability is asked
// through a second interface, IReliableIndexItem, obtained from the same hit. The hit must not be
// null.
std::string Fields(const TermHitPtrC& hit)
{
    const Holdwell::CoPtrC<IReliableIndexItem> reliable(hit);
    return std::to_string(hit->GetDocInfoID()) + "|" + std::to_string(hit->GetBlockInfoID()) + "|" +
           std::to_string(hit->GetZoneID()) + "|" + std::to_string(hit->GetTermAdjacency()) + "|" +
           Narrow(StringA(hit->GetDocKey())) + "|" + Narrow(StringA(hit->GetBlockKey())) + "|" +
           Narrow(StringA(hit->GetDocTypeDescr())) + "|" + Narrow(StringA(hit->GetDisplayLabel())) + "|" +
           Narrow(StringA(hit->GetTermPath())) + "|" + (reliable->IsReliable() ? "true" : "false");
}

struct Sink
{
    // Holds the query and the hits in order of arrival, so comparing it also checks that the query
    // is reported before the hits.
    std::vector<std::string> lines;
    void Query(TermHits_XMLReader*, const Textura::LightStringT<char16_t>& q)
    {
        lines.push_back("Q:" + Narrow(StringA(StringW(q))));
    }
    void Hit(TermHits_XMLReader*, TermHitPtr hit) { lines.push_back(Fields(TermHitPtrC(hit))); }
};

std::vector<std::string> ReadList(const std::u16string& xml)
{
    TermHits_XMLReader reader;
    Sink sink;
    // The handlers must be bound before the read, since the events fire during it.
    reader.OnReadQuery.Bind<Sink, &Sink::Query>(&sink);
    reader.OnReadHit.Bind<Sink, &Sink::Hit>(&sink);
    reader.ReadFromString(Textura::LightStringT<char16_t>(xml.c_str(), static_cast<int>(xml.size())));
    return sink.lines;
}

// The lines read before the error are dropped; only the error text counts.
std::string ListError(const std::u16string& xml)
{
    return KelmarTest::RaisedText([&] { ReadList(xml); });
}

struct HitArray
{
    vosk::ArrayT<TermHitPtr> hits;
    // The iterator works on the address of hits, so the HitArray must outlive it.
    vosk::ArrayIteratorT<TermHitPtr> Iterator() { return vosk::ArrayIteratorT<TermHitPtr>(&hits, 0); }
};

} // namespace

TEST(KelmarIdxHitsXML, WriteAndReadBack)
{
    KelmarTest::TemporaryFolder dir("kelmaridx-xml");
    const std::string path = dir.Path("hits.xml").string();
    HitArray array;
    // The four numbers differ, so swapped fields would show. The angle brackets here and the
    // quotes in the next hit need escaping in XML, and -1 and 0 cover a negative and a zero id.
    array.hits.Add(CreateTermHit(1, 2, 3, 4, u"D1", u"B1", u"Akte", u"L<a>", u"A.B", true));
    array.hits.Add(CreateTermHit(-1, 0, 7, 0, u"", u"", u"", u"\"q\"", u"", false));
    {
        // The block ends the writer's life before the file is read back.
        TermHits_XMLWriter writer;
        writer.SetQuery(u"Titel = 'x'");
        auto it = array.Iterator();
        writer.WriteFile(StringW(path.c_str()), it, Markwell::XMLUTF8);
    }
    TermHits_XMLReader reader;
    Sink sink;
    reader.OnReadQuery.Bind<Sink, &Sink::Query>(&sink);
    reader.OnReadHit.Bind<Sink, &Sink::Hit>(&sink);
    reader.ReadFromURL(StringW(path.c_str()));
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"Q:Titel = 'x'", "1|2|3|4|D1|B1|Akte|L<a>|A.B|true",
                                                    "-1|0|7|0||||\"q\"||false"}));

    // Python's ElementTree finds the same elements and attributes.
    if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
        // A separate parser would also reveal a mistake that the writer and reader share and that
        // cancels out between them.
        const std::string command =
            "python3 -c \"import sys,xml.etree.ElementTree as E; r=E.parse(sys.argv[1]).getroot(); "
            "print(r.tag, r.get('Query')); [print(h.tag, h.get('DocInfoID'), h.get('DisplayLabel'), "
            "h.get('Reliable')) for h in r]\" " +
            path;
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[1024];
        // Reads in pieces of up to 1024 bytes until fread returns 0, so the output may have any
        // length.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
        // The first hit has no Reliable attribute: it is written only when false, and the reader
        // takes a missing one as true.
        EXPECT_EQ(out, "TermHits Titel = 'x'\nTermHit 1 L<a> None\nTermHit -1 \"q\" false\n");
    }

    // An empty list without a query.
    const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
    {
        // Stream and writer end with this block, before the text is fetched below.
        Markwell::XMLWriteStream stream(Streams::ITextWriteStreamAPtr(text), false);
        TermHits_XMLWriter writer;
        HitArray none;
        auto it = none.Iterator();
        writer.WriteStream(stream, it);
    }
    EXPECT_EQ(Narrow(text->GetString()), "<TermHits/>");
}

TEST(KelmarIdxHitsXML, Reading)
{
    // The query event comes even without a Query attribute, with empty text.
    EXPECT_EQ(ReadList(u"<TermHits/>"), (std::vector<std::string>{"Q:"}));
    // Numbers are read from the front: '12ab' gives 12, '0x10' is hexadecimal and gives 16, and '
    // 3' gives 3. Missing optional attributes give 0, empty texts and true.
    EXPECT_EQ(ReadList(u"<TermHits><TermHit DocInfoID='12ab' BlockInfoID='0x10' ZoneID=' 3'/></TermHits>"),
              (std::vector<std::string>{"Q:", "12|16|3|0||||||true"}));

    struct Case
    {
        std::u16string xml;
        std::string message;
    };
    // 'ab' is refused because no number stands at its front, unlike '12ab' above. The unknown
    // element Other is noticed only at its end tag, so the message names the enclosing TermHits.
    const Case cases[] = {
        {u"<TermHit DocInfoID='1' BlockInfoID='1' ZoneID='1'/>",
         "Element 'TermHit' is not valid as root element."},
        {u"<TermHits><TermHit DocInfoID='1' BlockInfoID='1'/></TermHits>",
         "Missing attribute 'ZoneID' for element 'TermHit'."},
        {u"<TermHits><TermHit BlockInfoID='1' ZoneID='1'/></TermHits>",
         "Missing attribute 'DocInfoID' for element 'TermHit'."},
        {u"<TermHits><TermHit DocInfoID='ab' BlockInfoID='1' ZoneID='1'/></TermHits>",
         "Attribute 'DocInfoID' of element 'TermHit' may not have value 'ab'."},
        {u"<TermHits><Other/></TermHits>", "Missing closing tag for element 'TermHits'."},
        {u"<TermHits><TermHit DocInfoID='1' BlockInfoID='1' ZoneID='1' X='1'/></TermHits>",
         "Unrecognized attribute 'X' of 'TermHit' element."},
    };
    for (const Case& c : cases) {
        const std::string error = ListError(c.xml);
        // Looks for the message as a part of the error, so further text around it does no harm.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }

    // One hit from a string; Reliable read when present.
    TermHit_XMLReader one;
    // The reader fills a hit made beforehand. TermHit is the root here, which the list reader
    // refuses.
    const TermHitPtr hit = CreateTermHit();
    one.ReadFromString(u"<TermHit DocInfoID='5' BlockInfoID='6' ZoneID='7' Reliable='false' DocKey='K'/>",
                       hit);
    EXPECT_EQ(Fields(TermHitPtrC(hit)), "5|6|7|0|K|||||false");

    // Document-hit lists without TermPath give empty paths.
    DocumentHits_XMLReader docs;
    struct DocSink
    {
        std::vector<std::string> lines;
        void Hit(DocumentHits_XMLReader*, DocumentHitPtr hit)
        {
            lines.push_back(std::to_string(hit->GetDocInfoID()) + "|" + Narrow(StringA(hit->GetDocKey())) +
                            "|" + Narrow(StringA(hit->GetTermPath())));
        }
    } docSink;
    // The XML below has a Query, yet only the hit handler is bound; the list must still be read.
    docs.OnReadHit.Bind<DocSink, &DocSink::Hit>(&docSink);
    docs.ReadFromString(Textura::LightStringT<char16_t>(
        u"<DocumentHits Query='q'><DocumentHit DocInfoID='9' DocKey='D'/></DocumentHits>"));
    // The last bar with nothing after it is the empty term path.
    EXPECT_EQ(docSink.lines, (std::vector<std::string>{"9|D|"}));
}
