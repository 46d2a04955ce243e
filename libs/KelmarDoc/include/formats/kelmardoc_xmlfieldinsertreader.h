// The field insert reader: pastes a "kx:Field" fragment of the document XML format
// (as the field writer writes it, usually from the clipboard) into a block of a
// document that exists. The field is built in a clone of the target document; the
// target changes only after the whole text has been read without an error. A
// repeatable field is added as a further repetition and is the result; for any other
// the value is written into the block's field of the tag, after OnReplaceFieldValue
// could refuse to overwrite a non-empty value. After a cut (SetSourceDocument) the
// source field leaves its document once the pasted content reached the target.
//
// Calling order: construct; SetSourceDocument after a cut; SetTargetDocument;
// SetSession; OnError and OnReplaceFieldValue; ReadFromString with the text and the
// document's definition set; GetResult. One reader serves one paste.
#pragma once

#include <kelmardoc_xmlfieldinsertreaderimpl.h>

#include <Holdwell_AutoPtr.h>
#include <Textura_LightString.h>
#include <markwell_xmlreaderwrapper.h>
#include <vosk_Closures.h>

namespace KelmarDoc {

class XMLFieldInsertReader : public Markwell::XMLReaderWrapper
{
public:
    using DefinitionSetPtrC = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>;
    using String = Textura::StringT<char16_t>;

    // The flag is the wrapper's, which does not use it.
    explicit XMLFieldInsertReader(bool threadSafe = false);
    ~XMLFieldInsertReader() override;

    void SetSession(const Holdwell::AutoPtr<Session>& session) { Impl_()->SetSession(session); }
    Holdwell::AutoPtr<Session> GetSession() { return Impl_()->GetSession(); }
    Holdwell::AutoPtrC<Session> GetSession() const { return Impl_()->GetSession(); }
    void SetTargetDocument(const DocumentPtr& document, const BlockPtr& block)
    {
        Impl_()->SetTargetDocument(document, block);
    }
    void SetSourceDocument(const KelmarDef::DocKey& docKey, const String& fieldPath)
    {
        Impl_()->SetSourceDocument(docKey, fieldPath);
    }

    // True when the read went through without an error.
    bool ReadFromString(const Textura::LightStringT<char>& text, DefinitionSetPtrC definitions);
    bool ReadFromString(const Textura::LightStringT<char16_t>& text, DefinitionSetPtrC definitions);

    // The field written last; empty until one was.
    FieldPtr GetResult() { return m_pResult; }
    FieldPtrC GetResult() const { return m_pResult; }

    XMLFieldInsertReaderImpl* GetReaderImpl() const { return Impl_(); }
    void ReaderImpl_GotField(XMLFieldInsertReaderImpl* sender, const FieldPtr& field);
    void ReaderImpl_ReplaceFieldValue(XMLFieldInsertReaderImpl* sender, const FieldPtr& field,
                                      const String& value, bool& replace);

    vosk::ClosureT<void(Lexmoor::ReaderBase*, const FieldPtr&)> OnGotField;
    vosk::ClosureT<void(XMLFieldInsertReader*, const FieldPtr&, const String&, bool&)> OnReplaceFieldValue;

protected:
    // Keeps the field as the result, then raises OnGotField.
    virtual void DoGotField(const FieldPtr& field);

private:
    XMLFieldInsertReaderImpl* Impl_() const { return static_cast<XMLFieldInsertReaderImpl*>(m_pImpl.get()); }
    template <class Parse>
    bool Read_(const DefinitionSetPtrC& definitions, const Parse& parse);

    FieldPtr m_pResult;
};

} // namespace KelmarDoc
