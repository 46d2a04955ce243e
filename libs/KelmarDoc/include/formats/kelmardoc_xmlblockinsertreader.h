// The block insert reader: pastes a "kx:Block" fragment of the document XML format
// (as the block writer writes it, usually from the clipboard) into a document that
// exists, as the last child of a target block or in place of it. Everything is built
// in a clone of the target document; the target changes only after the whole text has
// been read without an error, in one step, and a failure leaves the target and the
// cut source as they were. After a cut (SetSourceDocument) the source block leaves
// its document when the pasted block is placed.
//
// Calling order: construct; SetCreateSubBlock; SetSourceDocument after a cut;
// SetTargetDocument; SetSession; OnError; ReadFromString with the text and the
// document's definition set; GetResult. One reader serves one paste.
#pragma once

#include <kelmardoc_xmlblockinsertreaderimpl.h>

#include <Holdwell_AutoPtr.h>
#include <Textura_LightString.h>
#include <markwell_xmlreaderwrapper.h>
#include <vosk_Closures.h>

namespace KelmarDoc {

class XMLBlockInsertReader : public Markwell::XMLReaderWrapper
{
public:
    using DefinitionSetPtrC = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>;

    // The flag is the wrapper's, which does not use it.
    explicit XMLBlockInsertReader(bool threadSafe = false);
    ~XMLBlockInsertReader() override;

    void SetSession(const Holdwell::AutoPtr<Session>& session) { Impl_()->SetSession(session); }
    Holdwell::AutoPtr<Session> GetSession() { return Impl_()->GetSession(); }
    Holdwell::AutoPtrC<Session> GetSession() const { return Impl_()->GetSession(); }
    void SetTargetDocument(const DocumentPtr& document, const BlockPtr& block)
    {
        Impl_()->SetTargetDocument(document, block);
    }
    DocumentPtr GetTargetDocument() { return Impl_()->GetTargetDocument(); }
    DocumentPtrC GetTargetDocument() const { return Impl_()->GetTargetDocument(); }
    void SetSourceDocument(const KelmarDef::DocKey& docKey, const KelmarDef::BlockKey& blockKey)
    {
        Impl_()->SetSourceDocument(docKey, blockKey);
    }
    void SetCreateSubBlock(bool createSubBlock) { Impl_()->SetCreateSubBlock(createSubBlock); }
    bool GetCreateSubBlock() const { return Impl_()->GetCreateSubBlock(); }

    // True when the read and the placement went through without an error.
    bool ReadFromString(const Textura::LightStringT<char>& text, DefinitionSetPtrC definitions);
    bool ReadFromString(const Textura::LightStringT<char16_t>& text, DefinitionSetPtrC definitions);

    // The block placed last; empty until one was.
    BlockPtr GetResult() { return m_pResult; }
    BlockPtrC GetResult() const { return m_pResult; }

    XMLBlockInsertReaderImpl* GetReaderImpl() const { return Impl_(); }
    void ReaderImpl_GotBlock(XMLBlockInsertReaderImpl* sender, const BlockPtr& block);

    vosk::ClosureT<void(Lexmoor::ReaderBase*, const BlockPtr&)> OnGotBlock;

protected:
    // Keeps the block as the result, then raises OnGotBlock.
    virtual void DoGotBlock(const BlockPtr& block);

private:
    XMLBlockInsertReaderImpl* Impl_() const { return static_cast<XMLBlockInsertReaderImpl*>(m_pImpl.get()); }
    template <class Parse>
    bool Read_(const DefinitionSetPtrC& definitions, const Parse& parse);

    BlockPtr m_pResult;
};

} // namespace KelmarDoc
