// The script generator: the stylesheet's parameters, the output file's rules, and
// the project's stylesheets pinned by their scripts for the dialects without a server
// here.
#include "kelmardb_schematesting.h"

#include <kelmardb_sqlscriptgenerator.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/TreePaths.h>

#include <gtest/gtest.h>

#include <platform/codepage.h>

#include <set>
#include <string>
#include <vector>

namespace {

using KelmarDB_SqlScriptGen::SqlScriptGenerator;
using KelmarDBTest::Ascii;
using KelmarDBTest::Text;
using KelmarTest::RaisedText;

const std::string kData = KelmarTest::TreePath(KELMAR_TEST_DATA);

SqlScriptGenerator Generator(const std::string& stylesheet)
{
    SqlScriptGenerator generator;
    generator.m_SqlXsltScriptFileName = Text(stylesheet);
    return generator;
}

TEST(SqlScriptGenerator, TheFiveParametersReachTheStylesheetAndDoNotCarryOver)
{
    SqlScriptGenerator generator = Generator(kData + "/schemagen_params.xsl");
    generator.m_bGenerateTables = true;
    generator.m_bGenerateIndexes = true;
    EXPECT_EQ("Tables true false true false false", Ascii(generator.GenerateSQLSchema(Text("<Tables/>"))));
    generator.m_bGenerateTables = false;
    generator.m_bGenerateDropTables = true;
    generator.m_bGenerateDropIndexes = true;
    generator.m_bGenerateDefaultData = true;
    EXPECT_EQ("Tables false true true true true", Ascii(generator.GenerateSQLSchema(Text("<Tables/>"))));
}

TEST(SqlScriptGenerator, TheOutputFile)
{
    KelmarTest::TemporaryFolder folder("kelmardb-script");
    const auto output = folder.Path("out.sql");
    SqlScriptGenerator generator = Generator(kData + "/schemagen_params.xsl");
    generator.m_strXmlSchemaFile = Text(kData + "/schemagen_small.xml");

    generator.GenerateSQLSchema(Text(output.string()), false);
    EXPECT_EQ("DatabaseDefinition false false false false false", KelmarTest::ReadFile(output));

    // An existing file is refused before the stylesheet is loaded: even one that is
    // no stylesheet.
    KelmarTest::WriteFile(output, "old");
    generator.m_SqlXsltScriptFileName = Text(kData + "/schemagen_small.xml");
    EXPECT_EQ("Datei '" + output.string() + "' existiert bereits",
              RaisedText([&] { generator.GenerateSQLSchema(Text(output.string()), false); }));
    EXPECT_EQ("old", KelmarTest::ReadFile(output));
    generator.m_SqlXsltScriptFileName = Text(kData + "/schemagen_params.xsl");
    generator.m_bGenerateTables = true;
    generator.GenerateSQLSchema(Text(output.string()), true);
    EXPECT_EQ("DatabaseDefinition true false false false false", KelmarTest::ReadFile(output));

    // A failing transformation leaves the old script.
    generator.m_strXmlSchemaFile = Text(folder.Path("missing.xml").string());
    EXPECT_FALSE(RaisedText([&] { generator.GenerateSQLSchema(Text(output.string()), true); }).empty());
    EXPECT_EQ("DatabaseDefinition true false false false false", KelmarTest::ReadFile(output));

    generator.m_SqlXsltScriptFileName = Text(folder.Path("none.xsl").string());
    EXPECT_EQ("Datei '" + folder.Path("none.xsl").string() + "' existiert nicht",
              RaisedText([&] { generator.GenerateSQLSchema(Text(output.string()), true); }));
    generator.m_SqlXsltScriptFileName = Textura::StringT<char16_t>();
    EXPECT_NE(std::string::npos, RaisedText([&] {
                                     generator.GenerateSQLSchema(Text(output.string()), true);
                                 }).find("!m_SqlXsltScriptFileName.IsEmpty()"));
    EXPECT_NE(std::string::npos, RaisedText([&] {
                                     generator.GenerateSQLSchema(Textura::StringT<char16_t>(), true);
                                 }).find("!OutputSqlFileName.IsEmpty()"));
}

// SQL Server and Oracle have no server here: their scripts are pinned.
TEST(SqlScriptGenerator, TheStylesheetsWithoutAServerWriteTheirGoldenScripts)
{
    for (const std::string dialect : {"mssql", "oracle", "sqlite", "postgresql"}) {
        SqlScriptGenerator generator =
            Generator(KelmarTest::TreePath(KELMARDB_STYLESHEETS) + "/" + dialect + ".xsl");
        generator.m_bGenerateTables = generator.m_bGenerateIndexes = generator.m_bGenerateDropTables =
            generator.m_bGenerateDropIndexes = generator.m_bGenerateDefaultData = true;
        const std::string script =
            Ascii(generator.GenerateSQLSchema(Text(KelmarTest::ReadFile(kData + "/schemagen_small.xml"))));
        EXPECT_EQ(KelmarTest::ReadFile(kData + "/schemagen_small." + dialect + ".sql"), script) << dialect;
    }
}

// Within one script no two index names are equal, however close the tables' names;
// a name too long becomes the longest prefix that leaves room for "_", eight hex
// digits and, after an earlier shortened name of the same hash, "_2", "_3", ...; a
// name that fits is kept. The drops name the same indexes.
TEST(SqlScriptGenerator, ShortenedIndexNamesNeverCollideAndNamesThatFitStay)
{
    using KelmarDBTest::kLongStem;
    std::vector<std::vector<std::string>> descriptions = KelmarDBTest::kCloseTableNames;
    // SQL Server's names only need shortening beyond 128 bytes.
    descriptions.push_back(
        {kLongStem + kLongStem + "ZUSATZ_BZ_HIST", kLongStem + kLongStem + "ZUSATZ_C9_HIST"});
    // Only the names beyond U+017F share their hash.
    const std::vector<std::string> counters[] = {{"", "", ""}, {"", ""}, {"", "_2", "_3"}, {"", ""}};
    const struct
    {
        const char* dialect;
        std::size_t maxBytes;
        const char* dropEnd;
    } dialects[] = {{"postgresql", 63, ";"}, {"oracle", 30, ";"}, {"mssql", 128, " ON "}};
    for (const auto& [dialect, maxBytes, dropEnd] : dialects) {
        SqlScriptGenerator generator =
            Generator(KelmarTest::TreePath(KELMARDB_STYLESHEETS) + "/" + dialect + ".xsl");
        generator.m_bGenerateIndexes = generator.m_bGenerateDropIndexes = true;
        for (std::size_t d = 0; d < descriptions.size(); ++d) {
            const std::vector<std::string>& tables = descriptions[d];
            const std::string where = std::string(dialect) + ", description " + std::to_string(d);
            const auto script = generator.GenerateSQLSchema(KelmarDBTest::OneIndexTables(tables));
            const std::vector<std::string> names = KelmarDBTest::CreatedIndexNames(script);
            ASSERT_EQ(tables.size(), names.size()) << where;
            EXPECT_EQ(names.size(), std::set<std::string>(names.begin(), names.end()).size()) << where;
            const std::string text = platform::ToUtf8(KelmarTest::Wide(script));
            for (std::size_t i = 0; i < names.size(); ++i) {
                const std::string full = "IX_" + tables[i] + "_1";
                const std::string& name = names[i];
                EXPECT_NE(std::string::npos, text.find("DROP INDEX " + name + dropEnd))
                    << where << ": " << name;
                if (full.size() <= maxBytes) {
                    EXPECT_EQ(full, name) << where;
                    continue;
                }
                // These prefixes are ASCII: a byte a character.
                const std::string& counter = counters[d][i];
                const std::size_t hashAt = maxBytes - 8 - counter.size();
                EXPECT_EQ(full.substr(0, hashAt - 1) + "_", name.substr(0, hashAt)) << where;
                EXPECT_EQ(std::string::npos, name.substr(hashAt, 8).find_first_not_of("0123456789ABCDEF"))
                    << where << ": " << name;
                EXPECT_EQ(counter, name.substr(hashAt + 8)) << where;
            }
        }
    }
}

} // namespace
