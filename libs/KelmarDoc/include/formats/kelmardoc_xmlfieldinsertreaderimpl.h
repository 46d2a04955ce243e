// The element handler of the field insert reader (kelmardoc_xmlfieldinsertreader.h):
// it builds a pasted "kx:Field" fragment, with its child fields, in a clone of the
// target document and, once the text has been read without an error, brings it into
// the target block: a repeatable field as a further repetition, any other by writing
// its value into the block's field of that tag. Only "kx:Field" elements may stand
// in the fragment; a field definition that cannot be found, and the block's key
// field, stop the paste.
#pragma once

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>
#include <kelmardoc_session.h>
#include <kelmardoc_xmlblockinsertreaderimpl.h>
#include <kelmardoc_xmlinsertreaderimplbase.h>

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Keys.h>
#include <KelmarUser_IDs.h>
#include <Loomer_MTRefObject.h>
#include <markwell_xmlreaderimplbase.h>
#include <markwell_xmlreaderwrapper.h>
#include <vosk_Closures.h>

#include <vector>

namespace KelmarDoc {

class XMLFieldInsertReaderImpl : public XMLInsertReaderImplBase
{
public:
    // What an open block element carries in the block reader; no block element
    // reaches this reader, so none is ever made.
    using MoveBlockData = KelmarDoc::MoveBlockData;

    explicit XMLFieldInsertReaderImpl(Markwell::XMLReaderWrapper* reader);
    ~XMLFieldInsertReaderImpl() override;

    // An empty block stands for the document's root block, which it must have.
    void SetTargetDocument(const DocumentPtr& document, const BlockPtr& block);
    // Declares the paste a cut of the field at the path ("<block key>/<tag path>").
    void SetSourceDocument(const KelmarDef::DocKey& docKey, const String& fieldPath);
    // Kept; nothing of this reader touches the pool.
    void SetWorkWithPoolAllowed(bool allowed) { m_bWorkWithPoolAllowed = allowed; }
    bool GetWorkWithPoolAllowed() const { return m_bWorkWithPoolAllowed; }
    bool GetEffectiveCut() const;
    int GetOpenedXMLElementsCount() const { return static_cast<int>(m_TokenStack.size()); }

    void Reset() override;

    // The end of a read: after a read without an error, brings the field it finished
    // into the target block; then drops the clone.
    void FinishRead(bool succeeded);

    virtual void DoGotField(const FieldPtr& field);

    void DoStartElement(const XMLView& uri, const XMLView& localName, const XMLView& qName,
                        Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const XMLView& uri, const XMLView& localName, const XMLView& qName) override;

    // Here both stop the paste.
    [[noreturn]] void WarnFieldDefNotFoundInSegment(const String& segmentID, const String& tagID);
    [[noreturn]] void WarnFieldDefNotFoundInFieldDef(const String& parentTagID, const String& tagID);

    vosk::ClosureT<void(XMLFieldInsertReaderImpl*, const FieldPtr&)> OnGotField;
    // Asked before a non-empty value is overwritten; leaving `replace` true writes.
    vosk::ClosureT<void(XMLFieldInsertReaderImpl*, const FieldPtr&, const String&, bool&)>
        OnReplaceFieldValue;

private:
    struct Token
    {
        String name;
        FieldPtr field;
    };

    void StartField_(const Markwell::XMLAttributesPtr& attributes);
    void EndField_();
    void Place_(const FieldPtr& field);
    // The cut pasted back into the block it came from.
    bool IsOwnBlock_() const;

    std::vector<Token> m_TokenStack;
    KelmarDef::DocKey m_SourceDocKey;
    String m_SourceFieldPath;
    FieldPtr m_pFinishedField;
    bool m_bWorkWithPoolAllowed = true;
};

} // namespace KelmarDoc
