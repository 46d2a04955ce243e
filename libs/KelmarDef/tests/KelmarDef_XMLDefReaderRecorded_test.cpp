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
#include <Streams_DynamicMemTypedStreams.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace KelmarDefTest {
namespace {

using namespace KelmarDef;

std::string WrittenSet(const DefinitionSetPtr& set)
{
    auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    Holdwell::AutoObjectBase<XMLDefWriter> writer(false);
    writer.BeginWriteUTF8(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), true);
    writer.Write(DefinitionSetPtrC(set));
    writer.EndWrite();
    static const std::regex date("<kx:CreationDate>[^<]*</kx:CreationDate>");
    return std::regex_replace(KelmarTest::Narrow(memory->GetString()), date, "<kx:CreationDate/>");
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
    const std::filesystem::path data(KELMAR_TEST_DATA);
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
                std::filesystem::path(KELMAR_DEF_READER_SEEDS) / (name.substr(5) + ".xml");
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

} // namespace
} // namespace KelmarDefTest
