// What the document reader's fuzz targets share: a small definition set (a fonds of
// series, segment ARCH keyed by KEY with A, a repeated T and a group G of M), a
// reader that collects its errors and the documents it builds, optionally bound to a
// session of the memory store of the tests, and the check that every document it
// built is left unlocked.
#pragma once

#include "kelmardoc_MemoryStore.h"

#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_xmldocreader.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace KelmarDocFuzz {

inline const KelmarDef::DefinitionSetPtr& FuzzDefinitions()
{
    static const KelmarDef::DefinitionSetPtr set = [] {
        static const char kDefinitions[] =
            "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Fuzz\">"
            "<kx:Tags><kx:Tag ID=\"KEY\"/><kx:Tag ID=\"A\"/><kx:Tag ID=\"T\"/><kx:Tag ID=\"G\"/>"
            "<kx:Tag ID=\"M\"/></kx:Tags><kx:Segments><kx:Segment ID=\"ARCH\" KeyTag=\"KEY\"><kx:FieldDefs>"
            "<kx:FieldDef Tag=\"KEY\"/><kx:FieldDef Tag=\"A\"/><kx:FieldDef Tag=\"T\" Repeated=\"true\"/>"
            "<kx:FieldDef Tag=\"G\"><kx:FieldDef Tag=\"M\"/></kx:FieldDef></kx:FieldDefs></kx:Segment>"
            "</kx:Segments><kx:DocumentDefs><kx:DocumentDef SqlDest=\"F\"><kx:BlockDef ID=\"FOND\" "
            "Segment=\"ARCH\"><kx:BlockDef ID=\"SER\" Segment=\"ARCH\"/></kx:BlockDef></kx:DocumentDef>"
            "</kx:DocumentDefs></kx:DefinitionSet>";
        KelmarDef::DefinitionSetPtr read = KelmarDef::CreateDefinitionSet(true);
        KelmarDef::XMLDefReader reader(true);
        reader.ReadFromString(Textura::StringT<char16_t>(Textura::StringT<char>(kDefinitions)), read);
        return read;
    }();
    return set;
}

class ReaderCase
{
public:
    explicit ReaderCase(bool withSession) : reader(new KelmarDoc::XMLDocReader(false))
    {
        if (withSession) {
            session = Holdwell::AutoPtr<KelmarDocTest::MemorySession>(new KelmarDocTest::MemorySession(
                Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(FuzzDefinitions())));
            reader->SetSession(session);
        }
        reader->OnError.Bind<ReaderCase, &ReaderCase::Error>(this);
        reader->OnGotDocument.Bind<ReaderCase, &ReaderCase::Got>(this);
        reader->OnGotInvalidDocument.Bind<ReaderCase, &ReaderCase::Got>(this);
        reader->OnStartDocument.Bind<ReaderCase, &ReaderCase::Got>(this);
    }
    // The documents and the reader go before the session they belong to.
    ~ReaderCase()
    {
        documents.clear();
        reader.Reset();
    }

    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> Definitions() const
    {
        return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(FuzzDefinitions());
    }
    void Keep(const KelmarDoc::DocumentPtr& document) { documents.push_back(document); }

    // Every document seen is unlocked, and a valid text reads (errors before it are
    // the input's).
    void Check()
    {
        for (const KelmarDoc::DocumentPtr& document : documents) {
            if (document->IsDirtyStateLocked())
                std::abort();
            auto* persistent = dynamic_cast<KelmarDoc::PersistentDocument*>(document.Get());
            if (persistent &&
                (persistent->IsAutoSetBlockCreatorLocked() || !persistent->GetMayAddToDocumentPool()))
                std::abort();
        }
        if (reader->GetReaderImpl()->GetOpenedXMLElementsCount() != 0)
            std::abort();
        // Let go, so that a pooled document of the same key does not stand in the way.
        documents.clear();
        static const char kValid[] = "<kx:DocumentSet xmlns:kx=\"urn:k\"><kx:Document><kx:Block "
                                     "Type=\"FOND\"><kx:Field Type=\"KEY\" Value=\"1\"/>"
                                     "</kx:Block></kx:Document></kx:DocumentSet>";
        const int before = errors;
        if (!reader->ReadFromString(Textura::LightStringT<char>(kValid), Definitions()) || errors != before)
            std::abort();
    }

    Holdwell::AutoPtr<KelmarDocTest::MemorySession> session;
    Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader;
    std::vector<KelmarDoc::DocumentPtr> documents;
    int errors = 0;

private:
    void Error(Lexmoor::ReaderBase*, int, int, const Lexmoor::ReaderBase::InfoPtr&) { ++errors; }
    void Got(const KelmarDoc::IDocReader*, const KelmarDoc::DocumentPtr& document) { Keep(document); }
};

} // namespace KelmarDocFuzz
