#include "KelmarDef_DefReaderTestSupport.h"

#include <KelmarDef_Converters.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_Reference.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarDef_XMLDefWriter.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

// A legacy file with records of every kind: the "keymiss" section and compound titles of
// three fields; index sections with delimiters (XML's special characters among them) and
// options, children and stop words; index entries with their checks; the virtual index
// terms TITEL (TITEL;SACH;ORT) and PERS (the repeated group PERS of NAME;ROLLE); the link
// LNK from VERW of AKT, twice (the second reference is broken), to PNAME of PER, VERW
// being a question-mark section, and the link LNK2 from the group field PERS.NAME to PK;
// views, one of them made the "Standard" view by its document; a document type with a
// point, with a child block.
const std::string kLegacy = Lines({
    Cols({{1, "sys"}, {41, "keymiss"}}),
    Cols({{1, "dlt"}, {5, "2"}}),
    Cols({{1, "tag"}, {5, "ID"}, {14, "Signatur"}, {32, "Text"}, {41, "20"}}),
    Cols({{1, "tag"},
          {5, "TITEL"},
          {14, "Titel \x81"
               "ber"},
          {32, "Text"},
          {41, "200"}}),
    Cols({{1, "tag"}, {5, "DAT"}, {14, "Datierung"}, {32, "Datum"}, {41, "30"}}),
    Cols({{1, "tag"}, {5, "PERS"}, {14, "Personen"}, {32, "Text"}, {41, "1"}}),
    Cols({{1, "tag"}, {5, "NAME"}, {14, "Name"}, {32, "Text"}, {41, "80"}}),
    Cols({{1, "tag"}, {5, "ROLLE"}, {14, "Rolle"}, {32, "Text"}, {41, "20"}}),
    Cols({{1, "tag"}, {5, "SACH"}, {14, "Sachbegriff"}, {32, "Text"}, {41, "50"}}),
    Cols({{1, "tag"}, {5, "ORT"}, {14, "..."}, {32, "Text"}, {41, "50"}}),
    Cols({{1, "tag"}, {5, "VERW"}, {14, "Verweis"}, {32, "Text"}, {41, "80"}}),
    Cols({{1, "tag"}, {5, "BEM"}, {14, "Bemerkung"}, {32, "Freitext"}, {41, "1000"}}),
    Cols({{1, "tag"}, {5, "PK"}, {14, "Kennung"}, {32, "Text"}, {41, "20"}}),
    Cols({{1, "tag"}, {5, "PNAME"}, {14, "Personenname"}, {32, "Text"}, {41, "80"}}),
    Cols({{1, "tag"}, {5, "ICO"}, {14, "Ort <&> \"x\" 'y'"}, {32, "icosys"}, {41, "10"}}),
    Cols({{1, "tag"}, {5, "NUM"}, {14, "Nummer"}, {32, "Integer"}, {41, "10"}}),
    Cols({{1, "tag"}, {5, "VG"}, {14, "Vorgang"}, {32, "Text"}, {41, "10"}}),
    Cols({{1, "the"}, {5, "SACH"}, {23, "icoein"}, {32, ",;b\t&<\""}}),
    Cols({{1, "ths"}, {5, "der die das"}}),
    Cols({{1, "the"}, {5, "ORT"}, {23, "blank"}, {32, "/"}}),
    Cols({{1, "the"}, {5, "VERW"}, {23, "quest"}}),
    Cols({{1, "the"}, {5, "STW"}}),
    Cols({{1, "thc"}, {5, "SACH"}}),
    Cols({{1, "thc"}, {5, "ORT"}}),
    Cols({{1, "the"}, {5, "PERS"}, {23, "blank"}}),
    Cols({{1, "thc"}, {5, "NAME"}}),
    Cols({{1, "thc"}, {5, "ROLLE"}}),
    Cols({{1, "ths"}, {5, "und"}}),
    Cols({{1, "the"}, {5, "NAME"}}),
    Cols({{1, "the"}, {5, "ROLLE"}}),
    Cols({{1, "the"}, {5, "LNK"}}),
    Cols({{1, "the"}, {5, "LNK2"}}),
    Cols({{1, "seg"}, {5, "AKT"}, {14, "Akte"}, {32, "ID"}, {41, "TITEL"}}),
    Cols({{1, "sgt"}, {9, "ID"}, {17, "TITEL"}, {25, "DAT"}, {33, "SACH"}, {41, "ORT"}, {49, "PERS"}}),
    Cols({{1, "sgf"}, {9, "NAME"}, {17, "ROLLE"}}),
    Cols({{1, "sgt"}, {9, "VERW"}, {17, "BEM"}}),
    Cols({{1, "thr"}, {5, "ID"}, {14, "SACH"}, {23, "chk"}, {32, "error"}}),
    Cols({{1, "thr"}, {5, "TITEL"}, {14, "STW"}}),
    Cols({{1, "thr"}, {5, "SACH"}, {14, "SACH"}}),
    Cols({{1, "thr"}, {5, "ORT"}, {14, "ORT"}, {23, "inv"}}),
    Cols({{1, "thr"}, {5, "PERS"}, {14, "PERS"}}),
    Cols({{1, "thr"}, {5, "NAME"}, {14, "NAME"}}),
    Cols({{1, "thr"}, {5, "ROLLE"}, {14, "ROLLE"}}),
    Cols({{1, "thr"}, {5, "VERW"}, {14, "LNK"}, {41, "load"}}),
    Cols({{1, "thr"}, {5, "VERW"}, {14, "LNK"}, {41, "load"}}),
    Cols({{1, "thr"}, {5, "NAME"}, {14, "LNK2"}, {41, "load"}}),
    Cols({{1, "fmt"}, {5, "Kurz"}, {14, "AKT"}}),
    Cols({{1, "ftg"}, {5, "ID"}, {14, "TITEL"}}),
    Cols({{1, "seg"}, {5, "PER"}, {14, "Person"}, {32, "PK"}, {41, "PNAME"}}),
    Cols({{1, "sgt"}, {9, "PK"}, {17, "PNAME"}}),
    Cols({{1, "thr"}, {5, "PNAME"}, {14, "LNK"}, {41, "thes"}}),
    Cols({{1, "thr"}, {5, "PK"}, {14, "LNK2"}, {41, "thes"}}),
    Cols({{1, "fmt"}, {5, "Voll"}}),
    Cols({{1, "ftg"}, {5, "PK"}, {14, "PNAME"}}),
    Cols({{1, "seg"}, {5, "VOR"}, {14, "Vorgang"}, {32, "VG"}}),
    Cols({{1, "sgt"}, {9, "VG"}, {17, "ICO"}, {25, "NUM"}}),
    Cols({{1, "dtr"}, {5, "1"}, {7, "Akt.\x9A"}, {23, "AKT"}, {32, "ID"}, {41, "Kurz"}}),
    Cols({{1, "dtr"}, {5, "2"}, {7, "Vorgang"}, {23, "VOR"}, {32, "VG"}}),
    Cols({{1, "dtr"}, {5, "1"}, {7, "Personen"}, {23, "PER"}, {32, "PK"}, {50, "Voll"}}),
});

// What a conversion reports, in order: "begin", "read begin", "read error <line>:<column>
// <text>", "read warning ...", "read end", "write begin", "write end", "end"; progress
// events are counted only.
class Events
{
public:
    template <class Converter>
    void Bind(Converter& converter, bool errors = true)
    {
        converter.OnBegin.template Bind<Events, &Events::Begin<Converter>>(this);
        converter.OnEnd.template Bind<Events, &Events::End<Converter>>(this);
        converter.OnReadBegin.template Bind<Events, &Events::ReadBegin>(this);
        converter.OnReadEnd.template Bind<Events, &Events::ReadEnd>(this);
        if (errors)
            converter.OnReadError.template Bind<Events, &Events::ReadError>(this);
        converter.OnReadProgress.template Bind<Events, &Events::ReadProgress>(this);
        converter.OnWriteBegin.template Bind<Events, &Events::WriteBegin>(this);
        converter.OnWriteEnd.template Bind<Events, &Events::WriteEnd>(this);
        converter.OnWriteProgress.template Bind<Events, &Events::WriteProgress>(this);
    }
    void BindWarnings(DEF2XML& converter)
    {
        converter.OnReadWarning.Bind<Events, &Events::ReadWarning>(this);
    }

    std::vector<std::string> list;
    int readProgress = 0;
    int writeProgress = 0;

private:
    template <class Converter>
    void Begin(Converter*)
    {
        list.push_back("begin");
    }
    template <class Converter>
    void End(Converter*)
    {
        list.push_back("end");
    }
    void ReadBegin(Lexmoor::ReaderBase*) { list.push_back("read begin"); }
    void ReadEnd(Lexmoor::ReaderBase*) { list.push_back("read end"); }
    void ReadError(Lexmoor::ReaderBase*, int line, int column, const Textura::StringT<char16_t>& text)
    {
        list.push_back("read error " + std::to_string(line) + ":" + std::to_string(column) + " " +
                       Ascii(text));
    }
    void ReadWarning(Lexmoor::ReaderBase*, int line, int column, const Textura::StringT<char16_t>& text)
    {
        list.push_back("read warning " + std::to_string(line) + ":" + std::to_string(column) + " " +
                       Ascii(text));
    }
    void ReadProgress(Lexmoor::ReaderBase*, long long, long long, long long) { ++readProgress; }
    void WriteBegin(Markwell::XMLWriter2*) { list.push_back("write begin"); }
    void WriteEnd(Markwell::XMLWriter2*) { list.push_back("write end"); }
    void WriteProgress(Markwell::XMLWriter2*, long long, long long, long long) { ++writeProgress; }

    static std::string Ascii(const Textura::StringT<char16_t>& text)
    {
        Textura::StringT<char> narrow;
        narrow.CopyCP(0, text.c_str(), text.Length());
        return KelmarTest::Narrow(narrow);
    }
};

Textura::StringT<char16_t> Path(const std::filesystem::path& path)
{
    return S(Utf16(path.string()));
}

std::string ConvertToUTF8(DEF2XML& converter, const std::string& legacy)
{
    auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    converter.ConvertToUTF8(Stream(legacy), Streams::ITextWriteStreamAPtr(memory));
    return KelmarTest::Narrow(memory->GetString());
}

// The set the XML text reads into, and the reader's reports.
DefinitionSetPtr ReadXML(const std::string& xml, std::vector<std::string>& reports)
{
    const DefinitionSetPtr set = CreateDefinitionSet(true);
    Holdwell::AutoObjectBase<XMLDefReader> reader(true);
    struct Sink
    {
        std::vector<std::string>* reports;
        void Error(Lexmoor::ReaderBase*, int line, int column, const Lexmoor::ReaderBase::InfoPtr& info)
        {
            reports->push_back("error " + std::to_string(line) + ":" + std::to_string(column) + " " +
                               info->GetMessage());
        }
        void Warning(Lexmoor::ReaderBase*, int line, int column, const Textura::StringT<char16_t>& text)
        {
            Textura::StringT<char> narrow;
            narrow.CopyCP(0, text.c_str(), text.Length());
            reports->push_back("warning " + std::to_string(line) + ":" + std::to_string(column) + " " +
                               KelmarTest::Narrow(narrow));
        }
    } sink{&reports};
    reader.OnError.Bind<Sink, &Sink::Error>(&sink);
    reader.OnWarning.Bind<Sink, &Sink::Warning>(&sink);
    reader.ReadFromString(Textura::LightStringT<char>(xml.c_str(), static_cast<int>(xml.size())), set);
    return set;
}

// The whole document the XML writer writes of the set, but for its content information,
// which holds the time of writing.
std::string Written(const DefinitionSetPtr& set)
{
    auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    Holdwell::AutoObjectBase<XMLDefWriter> writer(true);
    writer.BeginWriteUTF8(Streams::ITextWriteStreamAPtr(memory), false);
    writer.Write(Holdwell::CoPtrC<IDefinitionSet>(set));
    writer.EndWrite();
    std::string text = KelmarTest::Narrow(memory->GetString());
    const std::string close = "</kx:ContentInfo>";
    const std::size_t start = text.find("<kx:ContentInfo>");
    const std::size_t end = text.find(close);
    if (start != std::string::npos && end != std::string::npos)
        text.erase(start, end + close.size() - start);
    return text;
}

TEST(DEF2XML, TheOutputReadsBackIntoTheSetOfTheLegacyRead)
{
    const DEF2XMLPtr converter = DEF2XML::Create(true);
    Events events;
    events.Bind(*converter);
    const std::string xml = ConvertToUTF8(*converter, kLegacy);
    EXPECT_EQ(
        (std::vector<std::string>{"begin", "read begin", "read end", "write begin", "write end", "end"}),
        events.list);

    std::vector<std::string> reports;
    const DefinitionSetPtr read = ReadXML(xml, reports);
    EXPECT_EQ(std::vector<std::string>{}, reports);

    Recorder legacyEvents;
    const DefinitionSetPtr legacy = ReadText(kLegacy, legacyEvents);
    EXPECT_EQ(std::vector<std::string>{}, legacyEvents.Reports());
    // What the XML form does not carry, or what its reader sets itself, made alike in
    // the legacy set:
    // - the set's name, which DEF2XML takes from the source file ("Definitions" for a
    //   stream);
    // - the label of "FieldIndex": the XML reader labels an index definition without a
    //   label in the set's language with its ID;
    // - "SourceSegment" of a Document reference: the reader ignores it, the source being
    //   the document's root segment;
    // - a broken reference (the second link of VERW): it is written inside a comment,
    //   which the reader skips.
    legacy->SetName(u"Definitions");
    Holdwell::AutoPtr<IndexDef> fieldIndex;
    ASSERT_TRUE(legacy->FindIndexDef(u"FieldIndex", fieldIndex));
    fieldIndex->SetDisplayLabel(LCID_KELMAR_DEFAULT, u"FieldIndex");
    int broken = 0;
    for (auto segments = legacy->GetSegmentsIterator(); !segments.AtEnd(); segments.Next()) {
        const SegmentPtr segment = segments.c_At();
        for (auto it = segment->GetReferencesIterator(); !it.AtEnd(); it.Next()) {
            const ReferencePtr reference = it.c_At();
            reference->SetSourceSegmentID(u"");
            if (reference->IsBroken()) {
                segment->RemoveReference(reference);
                ++broken;
            }
        }
    }
    EXPECT_EQ(1, broken);
    EXPECT_EQ(Written(legacy), Written(read));
}

std::u16string FromUtf16LE(const std::string& bytes)
{
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

std::vector<std::string> FolderEntries(const KelmarTest::TemporaryFolder& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Root()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DEF2XML, FilesBeginWithTheByteOrderMarkAndTheDeclarationOfTheirEncoding)
{
    const KelmarTest::TemporaryFolder folder("def2xml");
    KelmarTest::WriteFile(folder.Path("akten.def"), kLegacy);
    const DEF2XMLPtr converter = DEF2XML::Create(true);
    converter->Generator = u"Konverter 1.0";

    converter->Convert(Path(folder.Path("akten.def")), Path(folder.Path("utf8.xml")), Markwell::XMLUTF8);
    const std::string utf8 = KelmarTest::ReadFile(folder.Path("utf8.xml"));
    EXPECT_EQ("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>", utf8.substr(0, 41));
    EXPECT_NE(std::string::npos, utf8.find("<kx:Generator>Konverter 1.0</kx:Generator>"));
    EXPECT_NE(std::string::npos,
              utf8.find("<kx:SourceDocument>" + folder.Path("akten.def").string() + "</kx:SourceDocument>"));
    EXPECT_NE(std::string::npos, utf8.find("Name=\"akten\""));

    converter->Convert(Path(folder.Path("akten.def")), Path(folder.Path("utf16.xml")), Markwell::XMLUTF16);
    const std::string utf16 = KelmarTest::ReadFile(folder.Path("utf16.xml"));
    EXPECT_EQ("\xFF\xFE", utf16.substr(0, 2));
    const std::u16string text = FromUtf16LE(utf16.substr(2));
    EXPECT_EQ(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", text.substr(0, 39));
    EXPECT_NE(std::u16string::npos, text.find(u"Value=\"Titel \u00FCber\""));

    // Both read back; the reader takes the mark and the declaration.
    for (const char* name : {"utf8.xml", "utf16.xml"}) {
        const DefinitionSetPtr set = CreateDefinitionSet(true);
        Holdwell::AutoObjectBase<XMLDefReader> reader(true);
        EXPECT_TRUE(reader.ReadFromURL(Path(folder.Path(name)), set)) << name;
        TagPtr tag;
        EXPECT_TRUE(set->FindTag(u"TITEL", tag)) << name;
    }
    EXPECT_EQ((std::vector<std::string>{"akten.def", "utf16.xml", "utf8.xml"}), FolderEntries(folder));
}

TEST(DEF2XML, StreamsGetNeitherMarkNorSourceDocumentAndAnEmptyGeneratorIsLeftOut)
{
    const DEF2XMLPtr converter = DEF2XML::Create(true);
    converter->SourceFileName = u"left over";
    const std::string utf8 = ConvertToUTF8(*converter, kLegacy);
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", utf8.substr(0, 38));
    EXPECT_EQ(std::string::npos, utf8.find("kx:SourceDocument"));
    EXPECT_EQ(std::string::npos, utf8.find("kx:Generator"));
    EXPECT_NE(std::string::npos, utf8.find("Name=\"Definitions\""));

    auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    converter->ConvertToUnicode(Stream(kLegacy), Streams::ITextWriteStreamWPtr(memory));
    const std::u16string utf16 = Wide(memory->GetString());
    EXPECT_EQ(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", utf16.substr(0, 39));
}

TEST(DEF2XML, WhatOnBeginSetsReachesTheReaderAndTheWriter)
{
    // OnBegin comes before the conversion makes its set, reader and writer. "\x9A" is
    // Ü in code page 850 and š in code page 1252.
    struct Setter
    {
        void Begin(DEF2XML* converter)
        {
            converter->CodePage = 1252;
            converter->Generator = u"set on begin";
        }
    } setter;
    const DEF2XMLPtr converter = DEF2XML::Create(true);
    converter->OnBegin.Bind<Setter, &Setter::Begin>(&setter);
    const std::string xml =
        ConvertToUTF8(*converter, Lines({Cols({{1, "tag"}, {5, "A"}, {14, "\x9A"}, {32, "Text"}, {41, "5"}})}));
    EXPECT_NE(std::string::npos, xml.find("Value=\"\xC5\xA1\"")) << xml;
    EXPECT_NE(std::string::npos, xml.find("<kx:Generator>set on begin</kx:Generator>"));
}

TEST(DEF2XML, AnEncodingOutsideTheTwoIsRefusedBeforeTheTargetIsTouched)
{
    const KelmarTest::TemporaryFolder folder("def2xml");
    KelmarTest::WriteFile(folder.Path("akten.def"), kLegacy);
    const DEF2XMLPtr converter = DEF2XML::Create(true);
    const std::string message = KelmarTest::RaisedText([&] {
        converter->Convert(Path(folder.Path("akten.def")), Path(folder.Path("out.xml")),
                           static_cast<Markwell::XMLEncoding>(2));
    });
    EXPECT_EQ("encoding == XMLUTF8", KelmarTest::AssertedCondition(message));
    EXPECT_EQ(std::vector<std::string>{"akten.def"}, FolderEntries(folder));
}

TEST(DEF2XML, ReaderErrorsAndWarningsArriveWithTheirPlaceAndTheSetIsWrittenAllTheSame)
{
    const std::string faulty = kLegacy + Lines({
                                             Cols({{1, "tag"}, {5, "X"}, {32, "Text"}, {41, "0"}}),
                                             Cols({{1, "tag"}, {5, "Y"}, {32, "Foo"}, {41, "5"}}),
                                         });
    const DEF2XMLPtr converter = DEF2XML::Create(true);
    Events events;
    events.Bind(*converter);
    events.BindWarnings(*converter);
    const std::string xml = ConvertToUTF8(*converter, faulty);
    EXPECT_EQ(
        (std::vector<std::string>{"begin", "read begin", "read error 60:41 Invalid field size: 0",
                                  "read warning 61:32 Unknown field type 'Foo'. Will be replaced by \"Text\"",
                                  "read end", "write begin", "write end", "end"}),
        events.list);
    EXPECT_EQ(2, events.readProgress);
    EXPECT_NE(std::string::npos, xml.find("<kx:Tag ID=\"Y\" Size=\"5\"/>"));

    // Without the error event the errors go nowhere.
    const DEF2XMLPtr quiet = DEF2XML::Create(true);
    Events unbound;
    unbound.Bind(*quiet, false);
    EXPECT_NE(std::string::npos, ConvertToUTF8(*quiet, faulty).find("<kx:Tag ID=\"Y\""));
    EXPECT_EQ(
        (std::vector<std::string>{"begin", "read begin", "read end", "write begin", "write end", "end"}),
        unbound.list);
}

TEST(DEF2XML, AConversionThatFailsEndsAndLeavesTheTargetAsItWas)
{
    const KelmarTest::TemporaryFolder folder("def2xml");
    KelmarTest::WriteFile(folder.Path("akten.def"), kLegacy);
    KelmarTest::WriteFile(folder.Path("out.xml"), "before");
    const DEF2XMLPtr converter = DEF2XML::Create(true);
    Events events;
    events.Bind(*converter);
    converter->CodePage = 4711; // no code page: every line raises
    EXPECT_TRUE(KelmarTest::Raised([&] {
        converter->Convert(Path(folder.Path("akten.def")), Path(folder.Path("out.xml")), Markwell::XMLUTF8);
    }));
    EXPECT_EQ((std::vector<std::string>{"begin", "read begin", "read end", "end"}), events.list);
    EXPECT_EQ("before", KelmarTest::ReadFile(folder.Path("out.xml")));
    EXPECT_EQ((std::vector<std::string>{"akten.def", "out.xml"}), FolderEntries(folder));

    // A source that does not exist raises before anything begins.
    events.list.clear();
    EXPECT_TRUE(KelmarTest::Raised([&] {
        converter->Convert(Path(folder.Path("none.def")), Path(folder.Path("out.xml")), Markwell::XMLUTF8);
    }));
    EXPECT_EQ(std::vector<std::string>{}, events.list);
    EXPECT_EQ("before", KelmarTest::ReadFile(folder.Path("out.xml")));
}

TEST(DEF2XML, ATargetThatExistedKeepsItsPermissionsAndMayBeTheSource)
{
    const KelmarTest::TemporaryFolder folder("def2xml");
    const std::filesystem::path file = folder.Path("akten.def");
    KelmarTest::WriteFile(file, kLegacy);
    ASSERT_EQ(0, ::chmod(file.c_str(), 0640));
    const DEF2XMLPtr converter = DEF2XML::Create(true);
    converter->Convert(Path(file), Path(file), Markwell::XMLUTF8);
    EXPECT_EQ(0u, KelmarTest::ReadFile(file).find("\xEF\xBB\xBF<?xml"));
    struct stat st
    {};
    ASSERT_EQ(0, ::stat(file.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);

    // A new target gets the permissions of any new file.
    const mode_t mask = ::umask(022);
    converter->Convert(Path(file), Path(folder.Path("new.xml")), Markwell::XMLUTF8);
    ::umask(mask);
    ASSERT_EQ(0, ::stat(folder.Path("new.xml").c_str(), &st));
    EXPECT_EQ(0644u, st.st_mode & 07777);
    EXPECT_EQ((std::vector<std::string>{"akten.def", "new.xml"}), FolderEntries(folder));
}

// ---- XML2XML -----------------------------------------------------------------------

TEST(XML2XML, ReencodesADefinitionAndWritesNothingAfterAFailedRead)
{
    const KelmarTest::TemporaryFolder folder("xml2xml");
    const DEF2XMLPtr legacy = DEF2XML::Create(true);
    KelmarTest::WriteFile(folder.Path("akten.def"), kLegacy);
    legacy->Convert(Path(folder.Path("akten.def")), Path(folder.Path("utf8.xml")), Markwell::XMLUTF8);

    const XML2XMLPtr converter = XML2XML::Create(true);
    Events events;
    events.Bind(*converter);
    EXPECT_TRUE(converter->Convert(Path(folder.Path("utf8.xml")), Path(folder.Path("utf16.xml")),
                                   Markwell::XMLUTF16));
    EXPECT_EQ(
        (std::vector<std::string>{"begin", "read begin", "read end", "write begin", "write end", "end"}),
        events.list);
    const std::string utf16 = KelmarTest::ReadFile(folder.Path("utf16.xml"));
    EXPECT_EQ("\xFF\xFE", utf16.substr(0, 2));
    const std::u16string text = FromUtf16LE(utf16.substr(2));
    EXPECT_NE(std::u16string::npos, text.find(u"<kx:Tag ID=\"TITEL\" Size=\"200\">"));
    EXPECT_NE(std::u16string::npos,
              text.find(u"<kx:SourceDocument>" + Utf16(folder.Path("utf8.xml").string())));

    // The reader's warnings are not relayed: a tag given twice is one, and the read goes on.
    std::string twice = KelmarTest::ReadFile(folder.Path("utf8.xml"));
    twice.insert(twice.find("<kx:Tags>") + 9, "<kx:Tag ID=\"ID\" Size=\"5\"/>");
    std::vector<std::string> reports;
    ReadXML(twice.substr(3), reports);
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(0u, reports[0].find("warning ")) << reports[0];
    KelmarTest::WriteFile(folder.Path("utf8.xml"), twice);
    auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    events.list.clear();
    EXPECT_TRUE(
        converter->ConvertToUTF8(Path(folder.Path("utf8.xml")), Streams::ITextWriteStreamAPtr(memory)));
    EXPECT_EQ(
        (std::vector<std::string>{"begin", "read begin", "read end", "write begin", "write end", "end"}),
        events.list);
    EXPECT_EQ(std::string::npos, KelmarTest::Narrow(memory->GetString()).find("\xEF\xBB\xBF"));

    // A source that does not exist: false, the error reported, the target as it was.
    KelmarTest::WriteFile(folder.Path("out.xml"), "before");
    events.list.clear();
    EXPECT_FALSE(
        converter->Convert(Path(folder.Path("none.xml")), Path(folder.Path("out.xml")), Markwell::XMLUTF8));
    EXPECT_EQ((std::vector<std::string>{"begin",
                                        "read error 0:0 Error opening file '" +
                                            folder.Path("none.xml").string() + "': \r\nFile not found",
                                        "end"}),
              events.list);
    EXPECT_EQ("before", KelmarTest::ReadFile(folder.Path("out.xml")));
    EXPECT_EQ((std::vector<std::string>{"akten.def", "out.xml", "utf16.xml", "utf8.xml"}),
              FolderEntries(folder));
    EXPECT_EQ("encoding == XMLUTF8", KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] {
                  converter->Convert(Path(folder.Path("utf8.xml")), Path(folder.Path("out.xml")),
                                     static_cast<Markwell::XMLEncoding>(7));
              })));
}

} // namespace
