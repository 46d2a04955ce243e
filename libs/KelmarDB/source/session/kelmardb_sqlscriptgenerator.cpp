/*
 * Turns an XML description of tables into an SQL script by running an XSLT stylesheet over it.
 * Both GenerateSQLSchema overloads get a newly configured transformer from InitTransformer; one
 * goes from file to file, the other from text to text. The stylesheet's name must be set before
 * either is called.
 */
#include <kelmardb_sqlscriptgenerator.h>

#include <Faulter_Errors.h>
#include <Pathwise_Files.h>

namespace KelmarDB_SqlScriptGen {

namespace {

constexpr const char* kFile = "source\\kelmardb_sqlscriptgenerator";

// The stylesheet receives strings, not XPath booleans. In XPath the non-empty string "false"
// converts to true, so a stylesheet has to compare the text.
Textura::StringT<char16_t> BoolText(bool value)
{
    return value ? u"true" : u"false";
}

} // namespace

Holdwell::CoPtr<Markwell::IXSLTransformer> SqlScriptGenerator::InitTransformer() const
{
    if (m_SqlXsltScriptFileName.IsEmpty())
        Faulter::ThrowAssertException("!m_SqlXsltScriptFileName.IsEmpty()", kFile, __LINE__);
    const Holdwell::CoPtr<Markwell::IXSLTransformer> transformer =
        Markwell::XSLTransformer1::Create(Markwell::XMLSpec::FileName(m_SqlXsltScriptFileName), true);
    transformer->AddStringParameter(u"GenerateTables", BoolText(m_bGenerateTables));
    transformer->AddStringParameter(u"GenerateDropTables", BoolText(m_bGenerateDropTables));
    transformer->AddStringParameter(u"GenerateIndexes", BoolText(m_bGenerateIndexes));
    transformer->AddStringParameter(u"GenerateDropIndexes", BoolText(m_bGenerateDropIndexes));
    transformer->AddStringParameter(u"GenerateDefaultData", BoolText(m_bGenerateDefaultData));
    return transformer;
}

void SqlScriptGenerator::GenerateSQLSchema(const String& OutputSqlFileName, bool overwrite) const
{
    if (OutputSqlFileName.IsEmpty())
        Faulter::ThrowAssertException("!OutputSqlFileName.IsEmpty()", kFile, __LINE__);
    // An empty stylesheet name skips this test and meets the assertion in InitTransformer, unless
    // the output check below raises its error first.
    if (!m_SqlXsltScriptFileName.IsEmpty() &&
        !Pathwise::FileExists(Textura::LightStringT<char16_t>(m_SqlXsltScriptFileName)))
        Faulter::ThrowException(u"Datei %s existiert nicht", m_SqlXsltScriptFileName.SQuote());
    // The transformer writes the output only once it has succeeded, so an old script
    // is replaced, never lost to a failed run.
    if (!overwrite && Pathwise::FileExists(Textura::LightStringT<char16_t>(OutputSqlFileName)))
        Faulter::ThrowException(u"Datei %s existiert bereits", OutputSqlFileName.SQuote());
    InitTransformer()->TransformToFile(Markwell::XMLSpec::FileName(m_strXmlSchemaFile), OutputSqlFileName,
                                       false);
}

// Neither file test of the other overload is made here; only the empty stylesheet name is checked,
// in InitTransformer.
SqlScriptGenerator::String SqlScriptGenerator::GenerateSQLSchema(const String& xmlSchema) const
{
    return InitTransformer()->TransformToStringW(Markwell::XMLSpec::String(xmlSchema), false);
}

} // namespace KelmarDB_SqlScriptGen
