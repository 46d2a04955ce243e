// The reader builds the sets it built when these records were made: each recorded
// definition fixture (tests/data/recorded/definition.txt for the sample definition,
// seed-<name>.txt for the reader's fuzz seed <name>.xml) is read, and what the read
// reported and what the definition writer then writes of the set are compared byte
// for byte with its record.
//
// A record: "result: <read | not read | raised <line>: <message>>", each error and
// warning as "error <line>: <message>" / "warning <line>: <message>", then the set as
// the writer writes it in UTF-8 with indentation, its creation date cut out.
#include "KelmarDef_XMLDefReaderTestSupport.h"

#include <KelmarDef_XMLDefWriter.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Text.h>
#include <kelmar/testing/TreePaths.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace KelmarDefTest {
namespace {

using namespace KelmarDef;

std::string WrittenSet(const DefinitionSetPtr& set)
{
    static const std::regex date("<kx:CreationDate>[^<]*</kx:CreationDate>");
    return std::regex_replace(KelmarTest::Narrow(XMLDefWriter::WrittenUTF8(DefinitionSetPtrC(set))), date,
                              "<kx:CreationDate/>");
}

// Reads `xml` with errors raised, or with errors kept and the read going on.
std::string Record(const std::string& xml, bool keepReading)
{
    ReportingReader reader;
    if (keepReading)
        reader.KeepReading();
    else
        reader.RaiseErrors();
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    std::string result;
    try {
        result = reader.Read(xml, set) ? "read" : "not read";
    } catch (const Faulter::InformativeException& e) {
        const auto* info = dynamic_cast<const Lexmoor::ReaderExceptionInfo*>(e.GetExceptionInfo().Get());
        result = "raised " + (info ? std::to_string(info->GetLine()) + ": " : std::string()) + e.what();
    }
    std::string record = "result: " + result + "\n";
    for (const std::string& error : reader.errors)
        record += "error " + error + "\n";
    for (const std::string& warning : reader.warnings)
        record += "warning " + warning + "\n";
    return record + WrittenSet(set);
}

TEST(XMLDefReaderRecorded, EveryFixtureReadsIntoTheSetRecordedForIt)
{
    const std::filesystem::path data(KelmarTest::TreePath(KELMAR_TEST_DATA));
    int fixtures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data / "recorded")) {
        const std::string name = entry.path().stem().string();
        std::string xml;
        bool keepReading = false;
        if (name == "definition") {
            xml = KelmarTest::ReadFile(data / "definition.xml");
        } else {
            ASSERT_EQ(name.rfind("seed-", 0), 0u) << name;
            // A seed's first byte is the fuzz target's error policy: odd keeps errors.
            const std::filesystem::path seed =
                std::filesystem::path(KelmarTest::TreePath(KELMAR_DEF_READER_SEEDS)) /
                (name.substr(5) + ".xml");
            const std::string bytes = KelmarTest::ReadFile(seed);
            ASSERT_FALSE(bytes.empty()) << seed;
            xml = bytes.substr(1);
            keepReading = (bytes[0] & 1) != 0;
        }
        EXPECT_EQ(Record(xml, keepReading), KelmarTest::ReadFile(entry.path())) << name;
        ++fixtures;
    }
    EXPECT_GE(fixtures, 13);
}

// A read that reports with line and column, each error and warning in the order they
// came, and whose error handler may abort it at the `abortAt`-th error (0: never).
std::string PlacedRecord(const std::string& xml, bool keepReading, bool runs, int abortAt = 0)
{
    struct Reports
    {
        XMLDefReader* reader;
        int abortAt;
        int errors = 0;
        std::string text;
        void Error(Lexmoor::ReaderBase*, int line, int column, const Lexmoor::ReaderBase::InfoPtr& info)
        {
            text += "error " + std::to_string(line) + ":" + std::to_string(column) + ": " +
                    info->GetMessage() + "\n";
            if (++errors == abortAt)
                reader->HandleAbort();
        }
        void Warning(Lexmoor::ReaderBase*, int line, int column, const Textura::StringT<char16_t>& message)
        {
            text += "warning " + std::to_string(line) + ":" + std::to_string(column) + ": " +
                    Narrowed(message) + "\n";
        }
    };
    Holdwell::AutoObjectBase<XMLDefReader> reader(false);
    Reports reports{&reader, abortAt};
    reader.SetElementRuns(runs);
    reader.OnWarning.Bind<Reports, &Reports::Warning>(&reports);
    if (keepReading) {
        reader.m_bThrowErrors = false;
        reader.OnError.Bind<Reports, &Reports::Error>(&reports);
    }
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    std::string result;
    try {
        result =
            reader.ReadFromString(Textura::LightStringT<char>(xml.c_str(), static_cast<int>(xml.size())), set)
                ? "read"
                : "not read";
    } catch (const Faulter::InformativeException& e) {
        const auto* info = dynamic_cast<const Lexmoor::ReaderExceptionInfo*>(e.GetExceptionInfo().Get());
        result = "raised " +
                 (info ? std::to_string(info->GetLine()) + ":" + std::to_string(info->GetPos()) + ": "
                       : std::string()) +
                 e.what();
    }
    return "result: " + result + (reader.IsAborted() ? " (aborted)" : "") + "\n" + reports.text +
           WrittenSet(set);
}

// 1,200 tags of two labels each, several times what one run holds, with faults at places that fall
// on and beside the seams of the runs: a size that is no number, an attribute the
// format does not know, an element it does not know, a tag ID met twice.
std::string ManyRuns()
{
    std::string body = "<kx:ContentInfo><kx:Title>Many\nruns</kx:Title><kx:Abstract> of tags </kx:Abstract>"
                       "</kx:ContentInfo>\n<kx:Tags>\n";
    for (int i = 0; i < 1200; ++i) {
        const std::string id = "T" + std::to_string(i % 71 == 70 ? i - 1 : i);
        body += "<kx:Tag ID='" + id + "' Size='" + (i % 37 == 5 ? "x" : "80") + "'" +
                (i % 53 == 7 ? " Unknown='1'" : "") + "><kx:DisplayLabel Language='0x409' Value='Label " +
                std::to_string(i) +
                " &amp; more'/><kx:DisplayLabel Language='0x407' Value='Feld'/></kx:Tag>\n";
        if (i % 97 == 50)
            body += "<kx:Stray At='" + std::to_string(i) + "'/>\n";
    }
    return Document(body + "</kx:Tags>");
}

// Elements come to the reader in runs, or each as the parser meets it (see
// Markwell::XMLReaderBase::ByteEventsOf): both reads report the same at the same line
// and column, end the same and build the same set, for every fixture with errors raised
// and kept, for a document of many runs with faults at their seams, for the same cut off
// inside a run (no longer well-formed there) and for reads that their error handler
// aborts.
TEST(XMLDefReaderRecorded, ElementsInRunsReadAsElementsOneByOne)
{
    const std::filesystem::path data(KelmarTest::TreePath(KELMAR_TEST_DATA));
    std::vector<std::pair<std::string, std::string>> texts{
        {"definition", KelmarTest::ReadFile(data / "definition.xml")}, {"many runs", ManyRuns()}};
    for (const auto& entry :
         std::filesystem::directory_iterator(KelmarTest::TreePath(KELMAR_DEF_READER_SEEDS)))
        texts.emplace_back(entry.path().stem().string(), KelmarTest::ReadFile(entry.path()).substr(1));
    const std::string many = ManyRuns();
    texts.emplace_back("cut off", many.substr(0, many.size() * 2 / 3));
    for (const auto& [name, xml] : texts) {
        for (const bool keepReading : {false, true}) {
            const std::string oneByOne = PlacedRecord(xml, keepReading, false);
            EXPECT_EQ(PlacedRecord(xml, keepReading, true), oneByOne)
                << name << (keepReading ? ", kept" : "");
            if (name == "many runs" && keepReading) {
                // The faults of every run are reported, the first at its place.
                int sizes = 0;
                for (std::size_t at = 0;
                     (at = oneByOne.find("may not have value 'x'", at)) != std::string::npos; ++at)
                    ++sizes;
                EXPECT_EQ(sizes, 33);
                EXPECT_NE(oneByOne.find("error 10:25: Attribute 'Size'"), std::string::npos);
                for (const int abortAt : {2, 3}) // at a start tag, at an end tag
                    EXPECT_EQ(PlacedRecord(xml, true, true, abortAt),
                              PlacedRecord(xml, true, false, abortAt));
            }
        }
    }
}

} // namespace
} // namespace KelmarDefTest
