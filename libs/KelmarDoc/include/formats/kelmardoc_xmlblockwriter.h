// The writer of one block of the document XML format with everything below it:
//
//   <kx:Block [xmlns:kx="..."]      the namespace only on a block written on its own
//       Type="FOND.SER"             the block definition id; inside a document a block
//                                   below the top level writes the part after the
//                                   first "." ("SER"), which the reader puts back
//       CreationDate CreatorID      set values of the block; below the root block
//       ChangeDate ChangerID        only those that differ from the document's (the
//       OwnerID                     root block's), which the reader takes as defaults
//       FieldsCount="11"            more than 10 child fields
//       LevelID="1.3.">             with the level option: the positions among the
//                                   sibling blocks, outermost first
//     <kx:OwnerHistory>...          when the history says more than the owner and
//     <kx:Field .../> <kx:Block/>   the creation date; then the children in tree order
//   </kx:Block>
//
// A child field is written (by the field writer, which has its own rules) unless it
// is reference data and foreign fields are off, hierarchical and hierarchical fields
// are off, or sensitive and sensitive data is off; those tests run in this order.
#pragma once

#include <kelmardoc_block.h>
#include <kelmardoc_xmlfieldwriter.h>

#include <markwell_xmlwriter2.h>
#include <vosk_Closures.h>

namespace KelmarDoc {

class XMLBlockWriter : public Markwell::XMLWriter2
{
public:
    // The flag is the base's and changes nothing.
    explicit XMLBlockWriter(bool threadSafe);

    // Level 0: the block stands alone; a document's root block is written at 1.
    // A block outside a document fails "!pDocument.IsEmpty()".
    void Write(const BlockPtrC& block, int level);
    void WriteContent(const BlockPtrC& block, int level);

    // The field options live in the field writer.
    bool _GetWriteEmptyFields() const { return m_FieldWriter.m_bWriteEmptyFields; }
    void _SetWriteEmptyFields(bool value) { m_FieldWriter.m_bWriteEmptyFields = value; }
    bool _GetWriteForeignFields() const { return m_FieldWriter.m_bWriteForeignFields; }
    void _SetWriteForeignFields(bool value) { m_FieldWriter.m_bWriteForeignFields = value; }
    void SetExportPlainText(bool value) { m_FieldWriter.SetExportPlainText(value); }
    void SetKeepHyperlinksInPlainText(bool value) { m_FieldWriter.SetKeepHyperlinksInPlainText(value); }

    void FieldWriter_BeforeFieldWriting(XMLFieldWriter* sender, const FieldPtrC& field);
    void FieldWriter_FieldAttributesWriting(XMLFieldWriter* sender, const FieldPtrC& field);

    bool m_bWriteLevelID = false;
    bool m_bLevelIDWithRoot = false;
    bool m_bWriteSensitiveData = true;
    bool m_bWriteHierarchicalFields = false;
    // While the block's start tag is open, after its own attributes.
    vosk::ClosureT<void(XMLBlockWriter*, const BlockPtrC&)> OnBlockAttributesWriting;
    vosk::ClosureT<void(XMLBlockWriter*, const FieldPtrC&)> OnFieldAttributesWriting;
    // Before the block's element is opened.
    vosk::ClosureT<void(XMLBlockWriter*, const BlockPtrC&)> BeforeBlockWriting;
    vosk::ClosureT<void(XMLBlockWriter*, const FieldPtrC&)> BeforeFieldWriting;

protected:
    // Begins the field writer on the same stream, without a declaration.
    void DoBeginWrite(bool writeDeclaration) override;

private:
    void ForwardFieldEvents_();
    bool WritesChildField_(const Field& field) const;
    struct StartTag;
    struct Stamps;
    struct Inherited;
    // The stamps the block writes, as attributes of `tag` whose values `stamps` keeps.
    void AddStamps_(StartTag& tag, Stamps& stamps, const Block& block, const Inherited& inherited) const;
    // The text of a date the block writes (set, and below the root not the document's),
    // lent by the thread's kept texts of dates.
    static bool DateText_(const Chronel::DateTime& value, const Chronel::DateTime& inherited, bool root,
                          Textura::LightStringT<char16_t>& text);

    XMLFieldWriter m_FieldWriter;
    // The document's stamps (its root block's), which the blocks below the root are
    // compared with: read when a block of the document is written, for it and the
    // blocks inside it, and dropped when it is done.
    const Inherited* m_pInherited = nullptr;
    const Document* m_pInheritedOf = nullptr;
};

} // namespace KelmarDoc
