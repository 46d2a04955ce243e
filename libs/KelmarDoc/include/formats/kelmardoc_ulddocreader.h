// The reader of the ULD line text format (see kelmardoc_ulddocwriter.h for the
// lines): one document per ReadDocument, typed by a definition set. A document
// starts at a delimiter line of a root block type and ends before the next one or at
// the end of the input; blocks nest by the levels of their definitions, tag lines
// place fields (members under their open group), continuation lines extend the field
// read last, and the joined value of a repeated field is split into its occurrences
// when the field is complete.
//
// The reader accepts a wider grammar than the writer produces: "blk = X", "blk=X"
// and trailing spaces name the same block type; a nested block may be named by its
// whole definition ID; a tag found only ignoring case is taken with a warning.
// Errors and warnings carry the line (from 1) and the column (from 1) and go through
// the reader base: with an error handler every error is handed to it and the read
// goes on; without one the error is raised and ends the read.
//
// ULD files come from outside: the reader never loops on its input. A line that ends
// a document is read again by the next call, which always consumes it.
//
// The reader has no lock of its own; one thread uses it at a time.
#pragma once

#include <kelmardoc_document.h>
#include <kelmardoc_session.h>
#include <kelmardoc_xmldocreader.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <Lexmoor_Reader.h>
#include <Loomer_MTRefObject.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>

#include <memory>
#include <utility>
#include <vector>

namespace KelmarDoc {

class ULDDocReader : public Loomer::MTRefObject, public Lexmoor::ReaderBase, public IDocReader
{
public:
    using String = Textura::StringT<char16_t>;
    using DefinitionSetPtrC = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>;
    using ReadStreamPtr = Holdwell::CoPtr<Streams::TextReadStreamT<char>>;

    enum DocReadResultTypeEnum
    {
        rtNone = 0,    // no document was read
        rtGood = 1,    // a valid document
        rtInvalid = 2, // a document that is invalid, or nothing at the end of the input
    };

    // The flag makes the counts thread-safe and goes to every document the reader
    // creates itself.
    explicit ULDDocReader(bool threadSafe = false);
    ~ULDDocReader() override;

    // Keeps stream and definitions, skips the white space at the start and measures
    // the stream; then the reader base's begin.
    void BeginRead(ReadStreamPtr stream, DefinitionSetPtrC definitions);
    // An existing file; a failure to open raises the stream's error.
    void BeginReadFile(const String& fileName, DefinitionSetPtrC definitions);
    // The last progress, then the reader base's end.
    void EndRead();
    bool AtEnd() const;

    // The next document into `document`: true only for a valid one, which
    // OnGotDocument has been told; an invalid one goes to OnGotInvalidDocument.
    bool ReadDocument(DocumentPtr document);
    void ReadDocument_(DocumentPtr document, DocReadResultTypeEnum& result);

    // Every document of the input, each into the target when one is set (emptied
    // first), else into a new document: handlers keep a copy of what they need. The
    // result of the last document; false when there was none.
    bool ReadFromFile(const String& fileName, DefinitionSetPtrC definitions);
    bool ReadFromStream(ReadStreamPtr stream, DefinitionSetPtrC definitions);
    // The first document of the input into `document`.
    bool ReadSingleDocumentFromFile(const String& fileName, DefinitionSetPtrC definitions,
                                    DocumentPtr document);
    bool ReadSingleDocumentFromStream(ReadStreamPtr stream, DefinitionSetPtrC definitions,
                                      DocumentPtr document);

    // ---- IDocReader
    // The next valid document of the source, made by the session; documents that are
    // invalid or not delivered are passed over, so that an empty answer means the end
    // of the source (which announces nothing).
    DocumentPtr GetNextDocument() override;
    DocumentPtr GetTargetDocument() override { return m_pTargetDocument; }
    void SetSession(Holdwell::AutoPtr<Session> session) override;
    void SetSource(Holdwell::CoPtr<IDocReaderSource> source) override;
    void SetTargetDocument(DocumentPtr document) override { m_pTargetDocument = document; }
    void SetWorkWithPoolAllowed(bool allowed) override { m_bWorkWithPoolAllowed = allowed; }
    DocReaderEvent GetOnGotDocument() override { return OnGotDocument; }
    void SetOnGotDocument(DocReaderEvent event) override { OnGotDocument = event; }
    DocReaderEvent GetOnGotInvalidDocument() override { return OnGotInvalidDocument; }
    void SetOnGotInvalidDocument(DocReaderEvent event) override { OnGotInvalidDocument = event; }
    DocReaderEvent GetOnStartDocument() override { return OnStartDocument; }
    void SetOnStartDocument(DocReaderEvent event) override { OnStartDocument = event; }

    // ---- hooks
    void DoStartDocument(const DocumentPtr& document);
    void DoGotDocument(const DocumentPtr& document);
    void DoGotInvalidDocument(const DocumentPtr& document);
    // A nested block without key field gets a generated key.
    void DoGotBlock(const BlockPtr& block);
    // A repeated field that is not a group is split into its occurrences.
    void DoGotField(const FieldPtr& field);

    // ---- settings, read when they are used
    int m_nCodePage = 1;
    unsigned long m_nLanguage = 9;
    // Continuation lines lose one leading space and join with a space, for every tag.
    bool m_bIgnoreCRLF = false;
    DocReaderEvent OnGotDocument;
    DocReaderEvent OnGotInvalidDocument;
    DocReaderEvent OnStartDocument;

private:
    struct DocumentRead;
    struct KnownTags;

    void PlaceInPool_(DocumentPtr& document);
    // Reads the next line into m_Line; false at the end of the stream.
    bool ReadLine_();
    void PushBackLine_();
    void ReadBlockLine_(DocumentRead& read, int cursor);
    void ReadFieldLine_(DocumentRead& read, int cursor);
    void ContinueField_(const FieldPtr& field, const String& line);
    void PlaceField_(DocumentRead& read, const Holdwell::CoPtrC<KelmarDef::ITag>& tag, int valueStart);
    void RecordField_(DocumentRead& read, const FieldPtr& field);
    // A tag line of a plain field that goes behind every field of the open block, as
    // the block's run of read fields (Block::AppendReadField_); false, with nothing
    // changed, for any other line. The tag is the line's first `tagEnd` units.
    bool PlaceReadField_(DocumentRead& read, int tagEnd, int valueStart);
    // Files the open block's run: before anything else reaches the document.
    static void FileRun_(DocumentRead& read);
    void ForgetKnownTags_();
    void EndDocument_(DocumentRead& read, DocReadResultTypeEnum& result);

    const bool m_bThreadSafe;
    DocumentPtr m_pTargetDocument;
    Holdwell::CoPtr<IDocReaderSource> m_pSource;
    ReadStreamPtr m_pStream;
    DefinitionSetPtrC m_pDefinitionSet;
    int m_nLine = 0;
    long long m_nStreamSize = 0;
    bool m_bWorkWithPoolAllowed = true;
    // Each field placed in the current block with its line, in the order placed (a
    // field placed again comes again). A field found again is a root field of its
    // block's own tag, the one field placed at that path.
    std::vector<std::pair<const Field*, int>> m_FieldLines;
    // Forgotten with the definitions: each read, session and source.
    std::unique_ptr<KnownTags> m_pKnownTags;
    Holdwell::AutoPtr<Session> m_pSession;
    // The line being read and the stream position at its start.
    String m_Line;
    long long m_nLineStart = 0;
    Textura::StringT<char> m_Bytes;
};

} // namespace KelmarDoc
