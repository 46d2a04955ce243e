// The element handler of the block insert reader (kelmardoc_xmlblockinsertreader.h):
// it builds a pasted "kx:Block" fragment in a clone of the target document and, once
// the text has been read without an error, places the finished block in the target
// document in one step.
//
// The fragment holds one "kx:Block" with its "kx:Field", nested "kx:Block",
// "kx:OwnerHistory" and "kx:OwnerHistoryItem" elements; any other element is
// refused at its start. A block's type is resolved with fallbacks (as given,
// qualified with the target's document definition, among the parent's child
// definitions) and mapped to a definition the position allows; once a block could
// not keep the definition the text names, fields that do not fit are dropped
// without a warning. Whatever lies inside a dropped element is dropped with it.
//
// Keys: a copy drops the key field of the source definition and gives every pasted
// block a new key; a cut within the target document keeps the key value (under the
// key tag of the new definition), and the source leaves the document in the same
// step as the pasted block arrives, so the two never stand in it together.
#pragma once

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_session.h>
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

// What an open block element carries: the block it fills (in the clone) and the
// definition its "Type" names.
class MoveBlockData : public Loomer::MTRefObject
{
public:
    MoveBlockData(const BlockPtr& block, const Textura::StringT<char16_t>& sourceBlockDefID, bool threadSafe);

    Holdwell::CoPtrC<KelmarDef::IBlockDef> m_pSourceBlockDef;
    BlockPtr m_pBlock;
    Textura::StringT<char16_t> m_SourceBlockDefID;
};

class XMLBlockInsertReaderImpl : public XMLInsertReaderImplBase
{
public:
    using BlockDefPtrC = Holdwell::CoPtrC<KelmarDef::IBlockDef>;

    explicit XMLBlockInsertReaderImpl(Markwell::XMLReaderWrapper* reader);
    ~XMLBlockInsertReaderImpl() override;

    // Declares the paste a cut of that block.
    void SetSourceDocument(const KelmarDef::DocKey& docKey, const KelmarDef::BlockKey& blockKey);
    // True: the pasted block becomes the last child of the target block; false: it
    // takes the target block's place.
    void SetCreateSubBlock(bool createSubBlock) { m_bCreateSubBlock = createSubBlock; }
    bool GetCreateSubBlock() const { return m_bCreateSubBlock; }
    bool GetEffectiveCut() const { return !m_SourceDocKey.IsEmpty() && !m_SourceBlockKey.IsEmpty(); }
    int GetOpenedXMLElementsCount() const { return static_cast<int>(m_TokenStack.size()); }

    // Pops every open element and releases the broadcasters; the finished block, the
    // clone and the configuration stay for the placement.
    void Reset() override;

    // The end of a read: after a read without an error, places the block it finished
    // in the target document (a failure puts both documents back as they were and
    // raises); then drops the clone.
    void FinishRead(bool succeeded);

    virtual void DoGotBlock(const BlockPtr& block);

    // An element the fragment may not hold: refused at its start.
    void DoStartElement(const XMLView& uri, const XMLView& localName, const XMLView& qName,
                        Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const XMLView& uri, const XMLView& localName, const XMLView& qName) override;

    void WarnFieldDefNotFoundInSegment(const String& segmentID, const String& tagID);
    void WarnFieldDefNotFoundInFieldDef(const String& parentTagID, const String& tagID);

    vosk::ClosureT<void(XMLBlockInsertReaderImpl*, const BlockPtr&)> OnGotBlock;

private:
    // One open element; a dropped one (or one inside a dropped one) carries nothing.
    struct Token
    {
        String name;
        Holdwell::AutoPtr<MoveBlockData> block;
        FieldPtr field;
        bool dropped = false;
    };

    void StartBlock_(const Markwell::XMLAttributesPtr& attributes);
    void EndBlock_();
    void StartField_(const Markwell::XMLAttributesPtr& attributes);
    void EndField_();
    void StartOwnerHistory_(const XMLView& name, const XMLView& parent);
    Token& Push_(const XMLView& name);
    void Pop_(const XMLView& name);
    // The clone and its copy of the target block, at the start of the fragment.
    BlockPtr BeginBlockWork_();
    // The source definition of a "Type", with the fallbacks; empty when the element is
    // to be dropped.
    BlockDefPtrC ResolveSourceDef_(String& type, const MoveBlockData* parent);
    // The definition the block takes under `parentBlock`, and the block.
    BlockPtr CreateBlock_(const BlockPtr& parentBlock, const BlockDefPtrC& sourceDef, bool nested);
    // The user's pick among the parent's child definitions, else its first one.
    BlockDefPtrC SelectChildBlockDef_(const BlockDefPtrC& parent) const;
    void SetStamps_(const BlockPtr& block, const Markwell::XMLAttributesPtr& attributes);
    bool IsSameDocumentCut_() const;
    void Place_(const BlockPtr& block);

    std::vector<Token> m_TokenStack;
    KelmarDef::DocKey m_SourceDocKey;
    KelmarDef::BlockKey m_SourceBlockKey;
    // The top-level block once its element ended, waiting for the end of the read.
    BlockPtr m_pFinishedBlock;
    bool m_bExtraneousInsert = false;
    bool m_bCreateSubBlock = true;
};

} // namespace KelmarDoc
