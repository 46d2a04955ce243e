// The writer of documents in the ULD line text format: 8-bit text in one code page
// (1, the OEM code page, unless set), no byte order mark, every line ended by CR LF.
// A document is its blocks depth-first, each block a run of lines:
//
//   blk= FOND              opens a block: the root block's whole definition id, a
//   blk= SER               nested block's id after the first "." (all of it when
//                          there is none)
//   LV= 1.2.               with the level option, when the block definition has a
//                          level tag: the dotted positions among sibling blocks
//   TI= first line of      a field: tag, "= ", the value wrapped so that no line
//    the value             carries more than 60 characters; a line wrapped at a
//                          space continues with that space
//   R= a &                 every occurrence of a repeated tag in one line group:
//    b &                   " &" (the field's main delimiter) and a line break after
//    c                     each value but the last, one space before each but the
//                          first; rich text is joined with " <<*>>"
//   G= group value         a group field, then one line for each direct child
//   M= member
//
// A line break inside a value ends the output line; consecutive breaks give one line
// end and a break at the end of a value none. No key, date, user or index term is
// written: the format carries the tree of blocks and fields only.
//
// The writer is reference counted once; it may live on the stack when no interface
// pointer outlives it. It is used by one thread at a time: the word and line being
// built are members.
#pragma once

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_documentwriter.h>
#include <kelmardoc_field.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <KelmarDef_FieldDef.h>
#include <Streams_Interfaces.h>
#include <Streams_MemTypedStreams.h>
#include <Textura_String.h>
#include <vosk_Closures.h>

#include <string>

namespace KelmarDoc {

class ULDDocWriter : public Holdwell::UnknownImplBase, public IDocumentWriter
{
public:
    using String = Textura::StringT<char16_t>;

    ULDDocWriter();
    ~ULDDocWriter() override;

    // IUnknown over the writer's one count; IDocumentWriter is the one interface.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    // The stream becomes the output; OnBeginWrite follows.
    void BeginWrite(const Holdwell::CoPtr<Streams::IWriteStream>& stream);
    // A new file, replacing one of the name; a failure raises the stream's error.
    void BeginWriteFile(const String& fileName);
    // Calls OnEndWrite. The stream stays the output until the next begin or the
    // writer's end, which closes a file.
    void EndWrite();
    Holdwell::CoPtr<Streams::IWriteStream> GetStream() const { return m_pStream; }
    void WriteToFile(const String& fileName, const DocumentPtrC& document);

    // The document's root block with everything below it.
    void Write(const DocumentPtrC& document);
    // The block's delimiter line, its level line, its fields and child blocks.
    void Write(const BlockPtrC& block);
    // The field's line unless the options leave it out, then (withChildren) a line
    // for each direct child field.
    void Write(const FieldPtrC& field, bool withChildren);
    // The text in the code page, as it is: no wrapping, no line end.
    void Write(const String& text);
    // The text as wrapped output lines, each ended by CR LF.
    void WriteLine(const String& text);

    // The values of every field of the field's tag in its block, joined; the field's
    // own value when it is the only one.
    String GetRepeatedFieldValue(const FieldPtrC& field) const;
    // The block holds several occurrences of the group and none has a child value,
    // with m_bConcatGroupWithoutChildren set.
    bool CanConcatenateRepeatedGroup(const BlockPtrC& block,
                                     const Holdwell::AutoPtrC<KelmarDef::FieldDef>& groupDef) const;

    // IDocumentWriter: each a complete text. The output current before is current
    // again afterwards, and neither event is called. The wide text is the narrow
    // text read back in the writer's code page.
    void Write(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
               const DocumentPtrC& document) override;
    void Write(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
               const DocumentPtrC& document) override;

    // Options, read when they are used.
    int m_nCodePage = 1;
    vosk::ClosureT<void(ULDDocWriter*)> OnBeginWrite;
    vosk::ClosureT<void(ULDDocWriter*)> OnEndWrite;
    bool m_bExportPlainText = false;
    bool m_bConcatGroupWithoutChildren = false;
    bool m_bWriteLevelID = false;
    bool m_bLevelIDWithRoot = false;
    bool m_bWriteEmptyFields = false;
    bool m_bWriteForeignFields = false;
    bool m_bWriteSensitiveData = true;
    bool m_bWriteHierarchicalFields = false;
    bool m_bApostropheBreak = false;
    bool m_bWriteLeadingWhitespace = true;

protected:
    void Destroy_() override { delete this; }
    HRESULT QueryInterface_(REFIID iid, void** object) override;

    // Whether a spaced dash (afterSpace: the cursor stands after a space) or a dash
    // (the cursor stands after it) must move to the next output line: the line of
    // the value ends behind it (atLineEnd), or the word after it would pass column 59.
    // The cursor is where it was afterwards.
    bool DetectApostropheBreak(Streams::MemTextReadStreamT<char>& text, int column, bool& atLineEnd,
                               bool afterSpace) const;
    void FlushWordBuffer(bool withSpace);
    void FlushLineBuffer();

private:
    bool IsConcatenated_(const Field& field, const BlockPtrC& block) const;
    void WriteBytes_(const char* bytes, int count);
    // Writes a text that fits on one line without the wrapping; false for any other.
    bool WriteShortLine_(const Textura::StringT<char>& bytes);
    bool WriteShortField_(const String& tag, const String& value);

    Holdwell::CoPtr<Streams::IWriteStream> m_pStream;
    // The bytes of the output line and of the word being built; emptied, they keep
    // their room for the next line.
    std::string m_LineBuffer;
    std::string m_WordBuffer;
    bool m_bLineStarted = true;
};

} // namespace KelmarDoc
