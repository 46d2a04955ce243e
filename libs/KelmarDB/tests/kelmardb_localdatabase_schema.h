// What the tests of new local databases share: reading rows as text, and the
// fixture's whole schema.
#pragma once

#include "kelmardb_schematesting.h"

#include <kelmardb_localdatabase.h>

#include <KelmarDef_XMLDefReader.h>
#include <Tablora_Connection.h>
#include <Tablora_FieldValues.h>
#include <Tablora_Fields.h>

#include <algorithm>
#include <string>
#include <vector>

#include <kelmar/testing/TreePaths.h>

namespace KelmarDBTest {

// Each row's columns joined by "|".
inline std::vector<std::string> Rows(const Holdwell::CoPtr<Tablora::IConnection>& connection,
                                     const std::string& sql)
{
    // Stays empty when the query finds no row. The separator goes before each column but the
    // first, so a row of 1 and O'Brien reads "1|O'Brien".
    std::vector<std::string> rows;
    const auto set = connection->OpenRecordset(Text(sql), adOpenStatic, adLockReadOnly, adUseClient);
    for (; !set->GetEOF(); set->MoveNext()) {
        const Tablora::FieldsC fields(set->GetFields());
        std::string row;
        for (int i = 0; i < fields->GetCount(); ++i)
            row += (i ? "|" : "") + Ascii(Tablora::GetStringValue(fields, i));
        rows.push_back(row);
    }
    return rows;
}

// Reads a definition file, named relative to the test data folder, into a new set on each call, so
// callers share no state.
inline KelmarDef::DefinitionSetPtr LoadFixtureSet(const std::string& name)
{
    const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
    KelmarDef::XMLDefReader reader(false);
    reader.ReadFromURL(Text(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/" + name), set);
    return set;
}

// The fixture's schema with an extra table whose Text default holds a quote.
inline Textura::StringT<char16_t> FixtureSchema(const std::string& extraColumnsFile)
{
    // The document definitions and the storage definitions come from two separate sets; the extra
    // table comes from the file whose path the caller passes.
    return KelmarDB_MSAccessHelpers::GenerateXMLSchema(LoadFixtureSet("schemagen_defs.xml"),
                                                       LoadFixtureSet("schemagen_storage.xml"), u"deeds.xml",
                                                       Text(extraColumnsFile));
}

// "table|<name>" for each table the description writes and "index|IX_<name>_<n>" for
// each of its indexes, sorted.
inline std::vector<std::string> SchemaObjects(const std::string& text)
{
    // Searches the text instead of parsing the XML, so it relies on Name being the first attribute
    // of each Table element, with one space before it.
    std::vector<std::string> objects;
    for (std::size_t at = text.find("<Table Name=\""); at != std::string::npos;
         at = text.find("<Table Name=\"", at + 1)) {
        // 13 is the length of <Table Name=" with its opening quote, so the name starts right
        // behind it and runs to the next quote.
        const std::size_t start = at + 13;
        const std::string table = text.substr(start, text.find('"', start) - start);
        const std::size_t end = text.find("</Table>", at);
        int indexes = 0;
        // The enclosing <Indexes element starts with the same letters and is not counted: one such
        // element around two <Index elements gives 2, hence IX_PEOPLE_1 and IX_PEOPLE_2 for a
        // table PEOPLE. When no further match is found, the position is the largest value and ends
        // the loop.
        for (std::size_t i = text.find("<Index", at); i < end; i = text.find("<Index", i + 1))
            if (text.compare(i, 8, "<Indexes") != 0)
                ++indexes;
        objects.push_back("table|" + table);
        for (int n = 1; n <= indexes; ++n)
            objects.push_back("index|IX_" + table + "_" + std::to_string(n));
    }
    // All "index|" entries come before the "table|" ones after this.
    std::sort(objects.begin(), objects.end());
    return objects;
}

// NAME may be left out of an insert, which is how a test gets at its default; the apostrophe in it
// is there to be escaped in the generated SQL.
inline const char* kExtraColumns = R"(<Tables>
  <Table Name="PEOPLE"><Column Name="ID" Type="Integer" NotNull="yes"/>
    <Column Name="NAME" Type="Text" Size="20" Default="O'Brien"/></Table>
</Tables>)";

} // namespace KelmarDBTest
