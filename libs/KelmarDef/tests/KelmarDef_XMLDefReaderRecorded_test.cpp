// The reader builds the sets it built when these records were made: each definition
// fixture (the sample definition and the reader's fuzz seeds) is read, and what the
// read reported and what the definition writer then writes of the set are compared
// byte for byte with the record in tests/data/recorded/<fixture>.txt.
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
    const std::filesystem::path recorded = std::filesystem::path(KELMAR_TEST_DATA) / "recorded";
    struct Fixture
    {
        std::string name;
        std::string xml;
        bool keepReading;
    };
    std::vector<Fixture> fixtures{
        {"definition", KelmarTest::ReadFile(std::filesystem::path(KELMAR_TEST_DATA) / "definition.xml"),
         false}};
    // A seed's first byte is the fuzz target's error policy: odd keeps errors.
    for (const auto& entry : std::filesystem::directory_iterator(KELMAR_DEF_READER_SEEDS)) {
        const std::string bytes = KelmarTest::ReadFile(entry.path());
        ASSERT_FALSE(bytes.empty()) << entry.path();
        fixtures.push_back({"seed-" + entry.path().stem().string(), bytes.substr(1), (bytes[0] & 1) != 0});
    }
    ASSERT_GE(fixtures.size(), 12u);
    for (const Fixture& fixture : fixtures) {
        const std::filesystem::path file = recorded / (fixture.name + ".txt");
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(Record(fixture.xml, fixture.keepReading), KelmarTest::ReadFile(file)) << fixture.name;
    }
}

} // namespace
} // namespace KelmarDefTest
