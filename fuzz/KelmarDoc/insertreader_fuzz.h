// What the fuzz targets of the block and field insert readers share: a session of the
// memory store over the small definitions of the document reader's targets, a pooled
// fonds (root 1 with series 2 and 3) to paste into, a second pooled fonds (root 7
// with series 8) that a cut may come from, and a dump of both documents that tells
// whether a failed paste changed anything.
//
// Input: the first byte chooses the paste (bits 0-1: the target block, root, series 2
// or series 3; bit 2: with cut information, bit 3: a cut from the other fonds, else
// from the target's; bit 4: for a block, append, else replace; bit 5: the wide form);
// the rest is the text.
#pragma once

#include "xmldocreader_fuzz.h"

#include <kelmardoc_documentservice.h>

#include <kelmar/testing/FuzzInput.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

namespace KelmarDocFuzz {

class InsertCase
{
public:
    using String = Textura::StringT<char16_t>;

    InsertCase(const std::uint8_t* data, std::size_t size)
        : session(new KelmarDocTest::MemorySession(
              Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(FuzzDefinitions())))
    {
        for (int i = 100; i < 400; ++i)
            session->environment->keys->toHand.push_back(Key(i));
        target = Fonds(1, {2, 3});
        source = Fonds(7, {8});
        const std::uint8_t choice = data[0];
        const int pick = choice & 3;
        targetBlock = pick == 0 ? target->GetRootBlock() : Block(target, pick == 1 ? 2 : 3);
        cut = choice & 4;
        fromOther = choice & 8;
        append = choice & 16;
        wide = choice & 32;
        text = KelmarTest::FuzzText(data, size, wide);
        before = Dump(target) + "|" + Dump(source);
    }
    // The documents go before the session they belong to.
    ~InsertCase()
    {
        targetBlock.Reset();
        target.Reset();
        source.Reset();
    }

    static KelmarDef::BlockKey Key(int n) { return KelmarDef::BlockKey(String::_Format(u"ARCH    %08d", n)); }
    KelmarDef::DocKey CutDocument() const { return fromOther ? source->GetKey() : target->GetKey(); }
    // The series of the chosen fonds.
    KelmarDef::BlockKey CutBlock() const { return Key(fromOther ? 8 : 3); }

    // The narrow text or the wide one, as the input chose.
    template <class Reader>
    bool Read(Reader& reader) const
    {
        const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions(FuzzDefinitions());
        if (wide)
            return reader.ReadFromString(
                Textura::LightStringT<char16_t>(text.c_str(), static_cast<int>(text.size())), definitions);
        std::string narrow(text.begin(), text.end());
        return reader.ReadFromString(
            Textura::LightStringT<char>(narrow.c_str(), static_cast<int>(narrow.size())), definitions);
    }

    // A failed paste changed neither document; every paste leaves the target able
    // to take another.
    void Check(bool read, const std::function<bool()>& pasteAgain) const
    {
        if (!read && Dump(target) + "|" + Dump(source) != before)
            std::abort();
        if (!pasteAgain())
            std::abort();
    }

    // Takes the reports of a reader, which then stops at the first error as the
    // editor's readers do.
    void Error(Lexmoor::ReaderBase*, int, int, const Lexmoor::ReaderBase::InfoPtr&) { ++errors; }

    Holdwell::AutoPtr<KelmarDocTest::MemorySession> session;
    KelmarDoc::PersistentDocumentPtr target;
    KelmarDoc::PersistentDocumentPtr source;
    KelmarDoc::BlockPtr targetBlock;
    bool cut = false, fromOther = false, append = false, wide = false;
    std::u16string text;
    std::string before;
    int errors = 0;

private:
    KelmarDoc::PersistentDocumentPtr Fonds(int key, std::initializer_list<int> series) const
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
        FuzzDefinitions()->FindDocumentDef(String(u"FOND"), documentDef);
        const KelmarDoc::PersistentDocumentPtr document = session->CreateDocument(documentDef);
        const KelmarDoc::BlockPtr root = document->GetRootBlock();
        root->SetChildFieldValue(u"KEY", String::_Format(u"%d", key));
        root->SetChildFieldValue(u"A", u"root");
        for (int n : series) {
            const KelmarDoc::BlockPtr child =
                root->CreateChildBlock(documentDef->GetRootBlockDef()->GetChildBlockDefs().c_At());
            child->SetChildFieldValue(u"KEY", String::_Format(u"%d", n));
            child->CreateChildField(u"T", u"t");
            child->CreateChildField(u"G", u"g")->CreateChildField(u"M", u"m");
        }
        document->SetClearState();
        const KelmarDoc::DocumentService::LockDocumentPool lock(session->documents.Get(), __FILE__, __LINE__);
        session->documents->AddDocumentToPool(document);
        return document;
    }
    static KelmarDoc::BlockPtr Block(const KelmarDoc::DocumentPtr& document, int n)
    {
        KelmarDoc::BlockPtr block;
        document->FindBlockByKey(Key(n), block);
        return block;
    }
    static std::string Dump(const KelmarDoc::DocumentPtr& document)
    {
        std::string text;
        for (int i = 0; i < document->GetBlockCount(); ++i) {
            const KelmarDoc::BlockPtr block = document->GetBlock(i);
            text += "[" + Narrow(block->GetKey().GetText()) + "@" +
                    (block->IsRoot() ? std::string() : Narrow(block->GetParentBlock()->GetKey().GetText())) +
                    "]";
        }
        for (auto it = document->GetFieldsIterator(); !it.AtEnd(); it.Next())
            text += Narrow(it.c_At()->GetPathInBlock()) + "=" + Narrow(it.c_At()->GetValue()) + ";";
        return text + (document->IsDirty() ? "dirty" : "");
    }
    static std::string Narrow(const String& s)
    {
        std::string out;
        for (int i = 0; i < s.Length(); ++i)
            out += static_cast<char>(s.c_str()[i]);
        return out;
    }
};

} // namespace KelmarDocFuzz
