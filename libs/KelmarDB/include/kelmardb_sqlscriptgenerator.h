// The SQL script of a schema description: an XSLT stylesheet, named by the caller,
// turns the description into the statements of one database product. The generator
// only drives the transformation and hands the stylesheet five string parameters,
// each "true" or "false":
//
//   | parameter           | asks the stylesheet for          |
//   |---------------------|----------------------------------|
//   | GenerateTables      | the tables                       |
//   | GenerateDropTables  | statements dropping the tables   |
//   | GenerateIndexes     | the indexes                      |
//   | GenerateDropIndexes | statements dropping the indexes  |
//   | GenerateDefaultData | the rows a new store starts with |
//
// The library's own stylesheets (sqlite.xsl, postgresql.xsl, mssql.xsl, oracle.xsl)
// are installed with its data.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Textura_String.h>
#include <markwell_xsltransformer.h>

namespace KelmarDB_SqlScriptGen {

class SqlScriptGenerator
{
public:
    using String = Textura::StringT<char16_t>;

    String m_SqlXsltScriptFileName; // required
    String m_strXmlSchemaFile;      // the description the file form transforms
    bool m_bGenerateDefaultData = false;
    bool m_bGenerateDropIndexes = false;
    bool m_bGenerateIndexes = false;
    bool m_bGenerateDropTables = false;
    bool m_bGenerateTables = false;

    // A fresh transformer over the stylesheet with the five parameters.
    Holdwell::CoPtr<Markwell::IXSLTransformer> InitTransformer() const;
    // Transforms m_strXmlSchemaFile into the output file. Without `overwrite` an
    // existing output file raises "Datei '<path>' existiert bereits" before anything
    // is loaded; with it the file is replaced only once the transformation succeeded.
    void GenerateSQLSchema(const String& OutputSqlFileName, bool overwrite) const;
    // The script of a description given as text.
    String GenerateSQLSchema(const String& xmlSchema) const;
};

} // namespace KelmarDB_SqlScriptGen
