// The corpus records (corpus.h) as the documents the index-build and query
// benchmarks index: documents AKTE of the indexer tests' definition set (language
// 1033) with the key KEY and the title TI, indexed through the Indexer into a new
// index on files.
#pragma once

#include "corpus.h"

#include <KelmarIdxStream_Index.h>
#include <KelmarIdxStream_IndexTermInserter.h>
#include <KelmarIdxStream_Indexer.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_XMLDefReader.h>
#include <kelmardoc_block.h>
#include <kelmardoc_document.h>

#include <Holdwell_RefObject.h>

#include <stdexcept>
#include <string>

namespace KelmarBench {

class CorpusIndexing
{
public:
    using String = Textura::StringT<char16_t>;

    // A new index at the base name, and its indexer.
    explicit CorpusIndexing(const std::string& baseName)
    {
        definitions = KelmarDef::CreateDefinitionSet(true);
        KelmarDef::XMLDefReader reader(true);
        reader.ReadFromURL(Wide(std::string(KELMAR_TEST_DATA) + "/indexer.xml"), definitions);
        definitions->SetLanguage(1033);
        if (!definitions->FindDocumentDef(String(u"AKTE"), documentDef))
            throw std::runtime_error("no AKTE");
        index = KelmarIdxStream::Index::Create(true);
        index->OpenFile(Wide(baseName), KelmarDoc::liomCreate,
                        Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions), String(u"Bench@Test"),
                        String(u"Main"));
        indexer =
            Holdwell::AutoPtr<KelmarIdxStream::Indexer>(new Holdwell::AutoObject<KelmarIdxStream::Indexer>(
                KelmarIdxStream::IndexTermInserter::Create(index)));
        indexer->SetIndex(index);
    }

    static String Wide(const std::string& text)
    {
        return String(Textura::StringT<char>(text.c_str(), static_cast<int>(text.size())));
    }

    KelmarDoc::DocumentPtr Document(const CorpusRecord& record) const
    {
        KelmarDoc::DocumentPtr document(new KelmarDoc::Document(false));
        const KelmarDoc::BlockPtr root = document->CreateRootBlock(documentDef->GetRootBlockDef());
        root->SetChildFieldValue(u"KEY", Wide(std::to_string(record.number)).c_str());
        root->SetChildFieldValue(u"TI", Wide(record.title).c_str());
        return document;
    }

    KelmarDef::DefinitionSetPtr definitions;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    KelmarIdxStream::IndexPtr index;
    Holdwell::AutoPtr<KelmarIdxStream::Indexer> indexer;
};

} // namespace KelmarBench
