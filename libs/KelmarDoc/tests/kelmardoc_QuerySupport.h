// The fixture of the query tests: the definition set of tests/data/queries.xml (a
// fonds FONDS of segment UNIT in table FONDS) in English, and a session of the memory
// store over it.
#pragma once

#include "kelmardoc_MemoryStore.h"
#include "kelmardoc_TestSupport.h"

#include <Askwell_Query.h>
#include <Askwell_QueryParam.h>

#include <platform/registry_testing.h>

#include <gtest/gtest.h>

#include <string>

namespace KelmarDocTest {

class QueryFixture : public ::testing::Test
{
protected:
    QueryFixture()
        : definitions(LoadDefinitions("queries.xml")),
          session(new MemorySession(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions)))
    {
        definitions->SetLanguage(0x409);
    }

    Holdwell::CoPtrC<KelmarDef::IDocumentDef> FondsDef() const
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(definitions->FindDocumentDef(String(u"FONDS"), def));
        return def;
    }
    // A new fonds "FONDS   00000007" titled "Letters" of region "North".
    PersistentDocumentPtr NewFonds() const
    {
        const PersistentDocumentPtr document =
            session->CreateDocument(FondsDef(), KelmarDef::DocKey(String(u"FONDS   00000007")));
        document->GetRootBlock()->SetChildFieldValue(u"TITLE", u"Letters");
        document->GetRootBlock()->SetChildFieldValue(u"REGION", u"North");
        return document;
    }

    platform::TemporaryRegistry registry_;
    KelmarDef::DefinitionSetPtr definitions;
    // Declared after the definitions and before any document: it outlives them.
    Holdwell::AutoPtr<MemorySession> session;
};

// "name=value" for each parameter, joined by ", ".
inline std::string ParamsText(Askwell::QueryParamIterator it)
{
    std::string text;
    for (; !it.AtEnd(); it.Next()) {
        if (!text.empty())
            text += ", ";
        text += Text(it.c_At()->GetName()) + "=" + Text(Askwell::ValueText(it.c_At()->GetValue()));
    }
    return text;
}

} // namespace KelmarDocTest
