// The fixture of the sort-key and sorter tests: the definition set of
// tests/data/sortkeys.xml, in German (1031) and, read a second time, in English
// (1033), and documents built on it.
#pragma once

#include "kelmardoc_TestSupport.h"

#include <kelmardoc_documentwriter.h>

#include <Holdwell_ComObj.h>

#include <functional>
#include <utility>
#include <vector>

namespace KelmarDocTest {

constexpr unsigned long kGerman = 1031;
constexpr unsigned long kEnglish = 1033;

inline KelmarDef::DefinitionSetPtr SortDefinitionsIn(unsigned long language)
{
    KelmarDef::DefinitionSetPtr read = LoadDefinitions("sortkeys.xml");
    read->SetLanguage(language);
    return read;
}

inline const KelmarDef::DefinitionSetPtr& SortDefinitions()
{
    static const KelmarDef::DefinitionSetPtr set = SortDefinitionsIn(kGerman);
    return set;
}

inline const KelmarDef::DefinitionSetPtr& EnglishSortDefinitions()
{
    static const KelmarDef::DefinitionSetPtr set = SortDefinitionsIn(kEnglish);
    return set;
}

// A document LIST (or PLAIN) with the key and the given field values.
inline DocumentPtr ListDocument(const char16_t* key,
                                std::vector<std::pair<const char16_t*, const char16_t*>> fields = {},
                                const char16_t* def = u"LIST",
                                const KelmarDef::DefinitionSetPtr& set = SortDefinitions())
{
    DocumentPtr document(new KelmarDoc::Document(false));
    const BlockPtr root = document->CreateRootBlock(BlockDef(def, set));
    root->SetChildFieldValue(u"KEY", key);
    for (const auto& [tag, value] : fields)
        root->SetChildFieldValue(tag, value);
    return document;
}

// A document writer that renders each document as the text `render` makes of it.
class RenderingWriter : public Holdwell::UnknownImplBase, public KelmarDoc::IDocumentWriter
{
public:
    using Render = std::function<String(const KelmarDoc::Document&)>;

    static Holdwell::CoPtr<KelmarDoc::IDocumentWriter> Create(Render render)
    {
        return Holdwell::CoPtr<KelmarDoc::IDocumentWriter>(
            new Holdwell::UnknownImplT<RenderingWriter>(std::move(render)));
    }

    void Write(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
               const Holdwell::AutoPtrC<KelmarDoc::Document>& document) override
    {
        stream->WriteString(m_Render(*document));
    }
    void Write(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>&,
               const Holdwell::AutoPtrC<KelmarDoc::Document>&) override
    {}

protected:
    explicit RenderingWriter(Render render) : m_Render(std::move(render)) {}
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<KelmarDoc::IDocumentWriter>(iid, this, object) ? S_OK
                                                                                        : E_NOINTERFACE;
    }

private:
    Render m_Render;
};

} // namespace KelmarDocTest
