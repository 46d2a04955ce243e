// The fixture of the persistent-document and dynamic-view tests: the definition set
// of tests/data/persist.xml (a fonds BESTAND of files AKTE, segment UNIT with views,
// and a checked document PRUEF of eleven required fields) in English, and a session
// of the memory store over it.
#pragma once

#include "kelmardoc_MemoryStore.h"
#include "kelmardoc_TestSupport.h"

#include <platform/registry_testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KelmarDocTest {

using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using Log = std::vector<std::string>;

class PersistFixture : public ::testing::Test
{
protected:
    PersistFixture()
        : definitions(LoadDefinitions("persist.xml")),
          session(new MemorySession(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions)))
    {
        definitions->SetLanguage(0x409);
    }

    Holdwell::CoPtrC<KelmarDef::IDocumentDef> Def(const char16_t* id) const
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(definitions->FindDocumentDef(String(id), def));
        return def;
    }
    Holdwell::CoPtrC<KelmarDef::IBlockDef> FileDef() const
    {
        return Def(u"BESTAND")->GetRootBlockDef()->GetChildBlockDefs().c_At();
    }
    // The type padded to eight characters, then the number: "PRUEF   00000001".
    static KelmarDef::DocKey Key(const char16_t* type, int n)
    {
        String text(type);
        while (text.Length() < 8)
            text += u" ";
        return KelmarDef::DocKey(text + String::_Format(u"%08d", n));
    }
    // A new fonds of key n titled `title`.
    PersistentDocumentPtr NewFonds(int n, const char16_t* title = u"Fonds") const
    {
        const PersistentDocumentPtr document = session->CreateDocument(Def(u"BESTAND"), Key(u"BESTAND", n));
        document->GetRootBlock()->SetChildFieldValue(u"TITEL", title);
        return document;
    }
    // Saved and so stored and pooled.
    PersistentDocumentPtr StoredFonds(int n, const char16_t* title = u"Fonds") const
    {
        const PersistentDocumentPtr document = NewFonds(n, title);
        document->Save(Markwell::XMLUTF8);
        return document;
    }
    bool Pooled(const KelmarDef::DocKey& key, const KelmarDoc::PersistentDocument* document) const
    {
        PersistentDocumentPtr found;
        return Store().FindDocumentInPool(key, found) && found.Get() == document;
    }
    bool InPool(const KelmarDef::DocKey& key) const
    {
        PersistentDocumentPtr found;
        return Store().FindDocumentInPool(key, found);
    }
    MemoryDocumentService& Store() const { return *session->documents; }
    MemoryKeyGenerator& Keys() const { return *session->environment->keys; }

    platform::TemporaryRegistry registry_;
    KelmarDef::DefinitionSetPtr definitions;
    // Declared after the definitions and before any document: it outlives them.
    Holdwell::AutoPtr<MemorySession> session;
};

} // namespace KelmarDocTest
