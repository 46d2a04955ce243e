/*
 * Turns line-based tagged text into Document objects: a line starting with blk opens a block, a
 * line such as "TI= text" a field, and other text continues the open field. BeginRead sets the
 * stream and the definitions, ReadDocument handles one document per call, and EndRead closes the
 * pass; the ReadFrom and ReadSingle methods wrap that sequence. Inside a document, ReadDocument_
 * sends lines to ReadBlockLine_ or ReadFieldLine_, which work on the stack of open nodes in
 * DocumentRead. Plain field lines take a short way through PlaceReadField_, which gathers them in
 * an unfiled run of one block, and FileRun_ files that run before blocks are closed or the longer
 * way is taken. A line that begins the next document is pushed back onto the stream for the next
 * call.
 */
#include "documents/kelmardoc_nodehelpers.h"
#include "kelmardoc_formatsresources.h"
#include "kelmardoc_uldformat.h"

#include <kelmardoc_documentservice.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_ulddocreader.h>

#include <Faulter_Errors.h>
#include <Streams_FileTypedStreams.h>
#include <Textura_Functions.h>
#include <ZEPT_TextUtils.h>
#include <vosk_Arrays.h>

#include <platform/resources.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;
using FieldDefPtrC = Holdwell::AutoPtrC<KelmarDef::FieldDef>;

const char kFile[] = "kelmardoc_ulddocreader";

enum : unsigned
{
    IDS_MSG_WARNING_EMPTY_REPEATED_GROUP = 1024,
    IDS_ERR_SEGMENT_DOESNT_CONTAIN_TAG = 1034,
    IDS_WARNING_DUPLICATED_FIELD = 1035,
    IDS_ERR_EQ_EXPECTED = 1036,
    IDS_ERR_DOCUMENT_TYPE_NOT_EXPECTED = 1037,
    IDS_ERR_DOCUMENT_FROM_ZERO_LEVEL_BLOCK_EXPECTED = 1038,
    IDS_ERR_BLOCK_NOT_EXPECTED_IN_DOC_TYPE = 1039,
    IDS_ERR_TAG_NOT_EXPECTED = 1040,
    IDS_WARNING_TAG_CASE_IGNORED = 1041,
    IDS_WARNING_TAG_NOT_VALID = 1042,
    IDS_ERR_UNRECOGNIZED_SEQUENCE = 1043,
    IDS_ERR_MISSED_BLOCK_DELIMITER = 1044,
    IDS_ERR_MISSED_KEY_FIELD = 1045,
    IDS_WARNING_POOLED_DOCUMENT_KEPT = 1921,
};

// The German and the English text of an entry are filled from the same arguments, so both need the
// same placeholders in the same order as the Error or Warning call that uses the ID. The
// block-not-allowed message, for example, takes the document type first and then the block type.
constexpr platform::ResourceString kStrings[] = {
    {IDS_MSG_WARNING_EMPTY_REPEATED_GROUP,
     u"Der Gruppe mit dem Tag %s in Block %s fehlt der führende Aspekt.",
     u"Group with tag %s in block %s has missed leading aspect."},
    {IDS_ERR_SEGMENT_DOESNT_CONTAIN_TAG, u"Die Definition des Segments %s enthält das Tag %s nicht.",
     u"Segment %s definition does not contain tag %s."},
    {IDS_WARNING_DUPLICATED_FIELD,
     u"Das doppelte Feld %s wurde in Block %s gefunden, möglicherweise wegen eines fehlenden "
     u"Blocktrenners (blk=).",
     u"The duplicated field %s has been met in block %s possibly because of missed block delimiter (blk=)."},
    {IDS_ERR_EQ_EXPECTED, u"'=' erwartet.", u"'=' expected."},
    {IDS_ERR_DOCUMENT_TYPE_NOT_EXPECTED, u"Unerwarteter Dokumenttyp %s im Definitionssatz",
     u"Unexpected document type %s in definition set"},
    {IDS_ERR_DOCUMENT_FROM_ZERO_LEVEL_BLOCK_EXPECTED,
     u"Falsche Schachtelungsebene des Blocks (%d). Stattdessen wird ein neuer Wurzelblock erwartet.",
     u"Wrong block nesting level (%d). New root block is expected instead."},
    {IDS_ERR_BLOCK_NOT_EXPECTED_IN_DOC_TYPE, u"Im Dokumenttyp %s ist der Blocktyp %s nicht erlaubt.",
     u"In document type %s the block type %s is not allowed."},
    {IDS_ERR_TAG_NOT_EXPECTED, u"Unerwartetes Tag %s im Definitionssatz",
     u"Unexpected tag %s in definition set"},
    {IDS_WARNING_TAG_CASE_IGNORED,
     u"Das Tag %s ist im Definitionssatz nicht vorhanden. Stattdessen wurde eines mit anderer "
     u"Groß-/Kleinschreibung gefunden.",
     u"Tag %s is not found in def-set. Another one is found instead with different case."},
    {IDS_WARNING_TAG_NOT_VALID, u"%s ist kein gültiger Tag-Bezeichner.",
     u"%s is not a valid tag identifier."},
    {IDS_ERR_UNRECOGNIZED_SEQUENCE,
     u"Unbekannte Zeichenfolge - %s. Falls es die Fortsetzung eines mehrzeiligen Feldwerts ist, wurde die "
     u"erste Zeile mit dem Tag nicht erkannt.",
     u"Unrecognized characters sequence - %s. If it is multi-line field value continuation then the first "
     u"line with tag is not detected."},
    {IDS_ERR_MISSED_BLOCK_DELIMITER,
     u"Das Feld %s gehört zu keinem Block, möglicherweise wegen eines fehlenden Blocktrenners (blk=).",
     u"a field %s doesn't belong to any block possibly because of missed block delimiter (blk=)."},
    {IDS_ERR_MISSED_KEY_FIELD, u"Fehlendes Dokumentschlüsselfeld für den Dokumenttyp: %s.",
     u"Missed document-key field for document type: %s."},
    {IDS_WARNING_POOLED_DOCUMENT_KEPT,
     u"Das Dokument %s ist im Dokumentpool geändert oder in Gebrauch; das gelesene Dokument wird ohne den "
     u"Pool geliefert.",
     u"Document %s is changed or in use in the document pool; the document read is delivered without the "
     u"pool."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

#define ULD_TEXT(id) KELMARDOC_FORMATS_STRING(id)

// Throws whenever the condition fails, with no debug-only switch. The expression text is passed by
// hand and only describes the test in the exception; it need not spell the condition as written in
// the code.
void Check(bool condition, const char* expression, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(expression, kFile, line);
}

// The text from `from` to the end.
String Tail(const String& text, int from)
{
    // Substring takes the index of the last character, not a length. A start at or past the end
    // gives an empty string, which callers use for lines that stop right after "= ".
    return from < text.Length() ? text.Substring(from, text.Length() - 1) : String();
}

// Strips the space character only; tabs stay.
String TrimmedSpaces(String text)
{
    text.Trim(zunt::MatchValueT<char16_t>(u' '));
    return text;
}

int SkipSpaces(const String& text, int at)
{
    while (at < text.Length() && Textura::IsSpace(text[at]))
        ++at;
    return at;
}

bool StartsAt(const String& text, int at, const char16_t* prefix)
{
    for (int i = 0; prefix[i]; ++i) {
        // The length is tested at each step, so a prefix longer than the rest of the line is
        // simply no match. The comparison is case-sensitive.
        if (at + i >= text.Length() || text[at + i] != prefix[i])
            return false;
    }
    return true;
}

bool IsAsciiAlnum(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The syntax of a tag: 1 to 8 letters or digits. It tells a tag missing from the
// definitions from the start of a continuation line.
bool IsTagIdentifier(const String& text)
{
    if (text.IsEmpty() || text.Length() > 8)
        return false;
    for (int i = 0; i < text.Length(); ++i) {
        if (!IsAsciiAlnum(text[i]))
            return false;
    }
    return true;
}

// The segment's field definition of the tag, at the root only or at any depth. A
// tag is looked up by itself, never read as a path.
bool FindFieldDef(const Holdwell::CoPtrC<KelmarDef::ISegment>& segment, const String& tagID, bool rootOnly,
                  FieldDefPtrC& out)
{
    out.Reset();
    if (segment.IsNull())
        return false;
    // FindFieldDefByPath would take these characters as path syntax, so a tag holding one of them
    // is refused before the lookup.
    for (int i = 0; i < tagID.Length(); ++i) {
        if (tagID[i] == u'.' || tagID[i] == u'[' || tagID[i] == u']')
            return false;
    }
    if (rootOnly && !segment->ContainsRootFieldDef(tagID))
        return false;
    return segment->FindFieldDefByPath(tagID, out, rootOnly) && !out.IsNull();
}

PersistentDocument* Persistent(const DocumentPtr& document)
{
    return document.IsNull() ? nullptr : document->AsPersistentDocument();
}

} // namespace

// The open nodes of the document being read: the document at the bottom, the chain
// of open blocks from the root down, and the open fields of the innermost block.
struct ULDDocReader::DocumentRead
{
    // One of the three pointers is set in a node. The loops that unwind the stack stop at the node
    // whose document is set, which is pushed once, just below the root block.
    struct Node
    {
        DocumentPtr document;
        BlockPtr block;
        FieldPtr field;
    };

    DocumentPtr document;
    std::vector<Node> stack;
    // Once false, it stays false for the rest of the document and turns the result into rtInvalid.
    bool valid = true;
    // While false, field lines are dropped unread. It is cleared after a block of unknown type or
    // a field outside any block, and a known child block sets it again.
    bool accepting = true;
    // The line that ended the document was pushed back for the next call.
    bool ended = false;
    // Stream offset of the document's first line, used as the position in the error about a key
    // field without a value.
    long long start = 0;

    // The block whose run of read fields is not filed yet (Block::FileReadFields_).
    Block* unfiled = nullptr;
    // The key tag of the block last asked, held by the reader meanwhile.
    const Block* keyBlock = nullptr;
    Holdwell::CoPtrC<KelmarDef::ITag> keyTag;

    bool TopIsField() const { return !stack.empty() && !stack.back().field.IsNull(); }
    bool TopIsBlock() const { return !stack.empty() && !stack.back().block.IsNull(); }
    void Push(const FieldPtr& field) { stack.push_back(Node{DocumentPtr(), BlockPtr(), field}); }
    void Push(const BlockPtr& block) { stack.push_back(Node{DocumentPtr(), block, FieldPtr()}); }
};

// What the definitions answered for a tag read in the blocks of a segment: the lines
// of a file repeat a few tags. An entry holds what it answers (the tag, the segment
// and its root definition of the tag's ID), so that what it names stays while it is
// kept.
struct ULDDocReader::KnownTags
{
    struct Key;
    struct Entry
    {
        Holdwell::CoPtrC<KelmarDef::ISegment> segment;
        Holdwell::CoPtr<KelmarDef::ITag> tag;
        String tagID;
        FieldDefPtrC fieldDef; // none: the segment has no root definition of the tag
        // A field of it is neither a group nor repeated and has no master or
        // dependents: it may join its block's run of read fields.
        bool plain = false;
        // Whether its tag is the key tag last asked about.
        bool keyAsked = false;
        Holdwell::CoPtrC<KelmarDef::ITag> keyTag;
        bool key = false;
        Block::ReadFieldFacts facts;
        // The entry asked for after this one last time: the lines of the blocks of a
        // file mostly repeat their tags in one order.
        std::pair<const Key, Entry>* next = nullptr;
    };
    // The key owns its text, because the line buffer it came from is overwritten by the next line.
    struct Key
    {
        const KelmarDef::ISegment* segment;
        std::u16string text;
    };
    // The lookup form of a key: it only views the text in the line buffer, so finding a known tag
    // copies no string.
    struct Probe
    {
        const KelmarDef::ISegment* segment;
        std::u16string_view text;
    };
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(const Probe& probe) const
        {
            // Key and Probe have to hash alike for the mixed lookup to work, so the Key overload
            // goes through a Probe. The shift drops the low address bits, which differ little
            // between aligned objects.
            return std::hash<std::u16string_view>()(probe.text) ^
                   (reinterpret_cast<std::uintptr_t>(probe.segment) >> 4);
        }
        std::size_t operator()(const Key& key) const { return (*this)(Probe{key.segment, key.text}); }
    };
    struct Equal
    {
        using is_transparent = void;
        static Probe Of(const Key& key) { return Probe{key.segment, key.text}; }
        static const Probe& Of(const Probe& probe) { return probe; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const
        {
            return Of(a).segment == Of(b).segment && Of(a).text == Of(b).text;
        }
    };
    using Item = std::pair<const Key, Entry>;
    // References to elements of an unordered_map survive a rehash. The next and last pointers, and
    // the facts handed to AppendReadField_, rely on that, so a container that moves its elements
    // would not do here.
    std::unordered_map<Key, Entry, Hash, Equal> entries;
    Item* last = nullptr; // the entry asked for last
};

ULDDocReader::ULDDocReader(bool threadSafe) : Loomer::MTRefObject(threadSafe), m_bThreadSafe(threadSafe) {}

ULDDocReader::~ULDDocReader() = default;

// ---- reading ------------------------------------------------------------------------------

void ULDDocReader::BeginRead(ReadStreamPtr stream, DefinitionSetPtrC definitions)
{
    // The stream has to be seekable: the size is found by going to the end and back, and
    // PushBackLine_ seeks as well.
    Check(!stream.IsNull(), "!pStream.IsEmpty()", __LINE__);
    m_nLine = 0;
    m_pStream = stream;
    m_pDefinitionSet = definitions;
    // The kept answers belong to the former definitions and would be wrong for new ones.
    ForgetKnownTags_();
    // Leading white space is passed over before the position is noted, so input made of nothing
    // else is at its end at once and the callers' loops never start.
    m_pStream->SkipWhiteSpace();
    const long long position = m_pStream->Pos64();
    m_pStream->Seek64(0, Streams::dirEnd);
    m_nStreamSize = m_pStream->Pos64();
    m_pStream->Seek64(position, Streams::dirBegin);
    DoBegin();
}

void ULDDocReader::BeginReadFile(const String& fileName, DefinitionSetPtrC definitions)
{
    const Holdwell::CoPtr<Streams::FileTextReadStreamT<char>> file =
        Streams::FileTextReadStreamT<char>::Create(fileName, Streams::amRead, Streams::crOpenExisting,
                                                   Streams::smShareRead | Streams::smShareWrite, true);
    BeginRead(ReadStreamPtr(file), definitions);
}

void ULDDocReader::EndRead()
{
    // A last progress report goes out before DoEnd, also after a failed read, since the callers
    // run EndRead on both ways out. Without a stream the position is given as 0.
    DoProgress(m_pStream.IsNull() ? 0 : m_pStream->Pos64(), 0, m_nStreamSize);
    DoEnd();
}

bool ULDDocReader::AtEnd() const
{
    // No stream counts as the end, so a loop on AtEnd finishes instead of using a null pointer.
    return m_pStream.IsNull() || m_pStream->AtEnd();
}

bool ULDDocReader::ReadFromFile(const String& fileName, DefinitionSetPtrC definitions)
{
    const Holdwell::CoPtr<Streams::FileTextReadStreamT<char>> file =
        Streams::FileTextReadStreamT<char>::Create(fileName, Streams::amRead, Streams::crOpenExisting,
                                                   Streams::smShareRead | Streams::smShareWrite, true);
    return ReadFromStream(ReadStreamPtr(file), definitions);
}

// Reads to the end of the stream and returns the outcome of the last document only: a good
// document followed by an invalid one gives false. Documents are delivered through the events, not
// through the return value.
bool ULDDocReader::ReadFromStream(ReadStreamPtr stream, DefinitionSetPtrC definitions)
{
    BeginRead(stream, definitions);
    bool result = false;
    try {
        while (!AtEnd()) {
            // ReadDocument_ stores its argument in m_pTargetDocument, so a document created here
            // is used again in the following rounds and emptied each time. A listener has to take
            // what it needs before it returns.
            const DocumentPtr document =
                m_pTargetDocument.IsNull() ? DocumentPtr(new Document(m_bThreadSafe)) : m_pTargetDocument;
            const long long before = m_pStream->Pos64();
            result = ReadDocument(document);
            // A call that failed without reading a line would fail again.
            if (!result && m_pStream->Pos64() == before)
                break;
        }
    } catch (...) {
        EndRead();
        throw;
    }
    EndRead();
    return result;
}

bool ULDDocReader::ReadSingleDocumentFromFile(const String& fileName, DefinitionSetPtrC definitions,
                                              DocumentPtr document)
{
    const Holdwell::CoPtr<Streams::FileTextReadStreamT<char>> file =
        Streams::FileTextReadStreamT<char>::Create(fileName, Streams::amRead, Streams::crOpenExisting,
                                                   Streams::smShareRead | Streams::smShareWrite, true);
    return ReadSingleDocumentFromStream(ReadStreamPtr(file), definitions, document);
}

bool ULDDocReader::ReadSingleDocumentFromStream(ReadStreamPtr stream, DefinitionSetPtrC definitions,
                                                DocumentPtr document)
{
    // Only the first document is read and whatever follows it stays unread. Input without content
    // gives false and leaves the caller's document untouched.
    BeginRead(stream, definitions);
    bool result = false;
    try {
        if (!AtEnd())
            result = ReadDocument(document);
    } catch (...) {
        EndRead();
        throw;
    }
    EndRead();
    return result;
}

bool ULDDocReader::ReadDocument(DocumentPtr document)
{
    DocReadResultTypeEnum result = rtNone;
    Faulter::ExceptionInfoPtr error;
    // Exceptions are caught into error, so that they can be reported with the current line before
    // it is decided whether they go further.
    Faulter::SafeExecuteCall([&] { ReadDocument_(document, result); }, error);
    if (error) {
        Error(m_nLine, 1, error);
        const zunt::Pointers::RefPtr<Faulter::IExceptionWithCodeInfo> coded(error);
        // An exception without code information counts as handled once an OnError listener exists,
        // and the call just returns false. Coded exceptions, aborts and failures with no listener
        // are thrown on.
        if (coded.IsNull() && !error->IsAbortException() && !OnError.IsEmpty())
            return false;
        Faulter::ThrowInformativeException(error);
    }
    // Nothing that makes a document was found, so no event is raised. An invalid document does
    // raise one, as a listener may want to see what was read of it.
    if (result == rtNone)
        return false;
    if (result == rtInvalid) {
        DoGotInvalidDocument(document);
        return false;
    }
    Check(result == rtGood, "result == rtGood", __LINE__);
    // Pooling comes before the event, so a listener that asks the pool for this key can already
    // find the document there.
    PlaceInPool_(document);
    DoGotDocument(document);
    return true;
}

// A clean pooled document that nobody else holds gives way to the one just read;
// a changed one or one in use stays, and the one read is delivered beside it.
void ULDDocReader::PlaceInPool_(DocumentPtr& document)
{
    PersistentDocument* persistent = Persistent(document);
    if (!m_bWorkWithPoolAllowed || !persistent)
        return;
    const Holdwell::AutoPtr<Session> session = persistent->GetSession();
    if (session.IsNull())
        return;
    const Holdwell::AutoPtr<DocumentService> service = session->GetDocumentService();
    const KelmarDef::DocKey key = document->GetKey();
    bool kept = false;
    {
        // The lock spans lookup, test, removal and insertion, so the state that was tested is the
        // state that gets replaced.
        const DocumentService::LockDocumentPool lock(service.Get(), kFile, __LINE__);
        PersistentDocumentPtr pooled;
        const bool found = service->FindDocumentInPool(key, pooled);
        // The document is already the pooled one, so there is nothing to replace.
        if (found && pooled.Get() == persistent)
            return;
        // The outside references of the pooled document are this pointer and any
        // other holder's.
        if (found && (pooled->IsDirty() || pooled->GetRefCount_() - pooled->GetPoolCount() >= 2)) {
            kept = true;
        } else {
            if (found) {
                // The local reference is dropped first, so it does not keep the old document alive
                // past its removal.
                pooled.Reset();
                service->RemoveDocumentFromPool(key);
            }
            service->AddDocumentToPool(persistent->Self());
        }
    }
    // Issued after the lock's scope has ended, so a listener does not run while the pool is
    // locked.
    if (kept)
        Warning(m_nLine, 1, ULD_TEXT(IDS_WARNING_POOLED_DOCUMENT_KEPT).c_str(), key.GetText().SQuote());
}

void ULDDocReader::ReadDocument_(DocumentPtr document, DocReadResultTypeEnum& result)
{
    // Reads lines until the document ends, the input ends or something throws. The order matters:
    // leave the pool, empty the document, read, file the last run, then judge the result in
    // EndDocument_.
    Check(!document.IsNull(), "!pDocument.IsEmpty()", __LINE__);
    Check(!m_pStream.IsNull(), "!m_pStream.IsEmpty()", __LINE__);
    m_pTargetDocument = document;
    PersistentDocument* persistent = Persistent(document);
    // A pooled target leaves the pool before its key changes with the content: the
    // pool finds its entries by the key they had when they entered.
    if (persistent && persistent->GetPoolCount() > 0 && !persistent->GetSession().IsNull()) {
        const Holdwell::AutoPtr<DocumentService> service = persistent->GetSession()->GetDocumentService();
        const DocumentService::LockDocumentPool lock(service.Get(), kFile, __LINE__);
        service->RemoveDocumentFromPool(persistent->GetKey());
    }
    document->Empty();
    // The result for input already at its end is rtInvalid, not rtNone, and so raises the
    // invalid-document event. That is why the reading loops ask AtEnd before each call.
    result = rtInvalid;
    if (AtEnd())
        return;

    DocumentRead read;
    read.document = document;
    read.start = m_pStream->Pos64();
    // The list holds plain field pointers, and those of the former document are no longer usable
    // after Empty.
    m_FieldLines.clear();
    if (persistent) {
        // While the content is incomplete the document may not enter the pool. The release lambda
        // below undoes this and the creator lock on both ways out.
        persistent->SetMayAddToDocumentPool(false);
        persistent->LockAutoSetBlockCreator();
    }
    bool building = false;
    const auto release = [&] {
        // EndUpdate runs only if BeginUpdate was reached; a listener of OnStartDocument may throw
        // before that.
        if (building)
            document->EndUpdate();
        building = false;
        if (persistent) {
            // Without permission to work with the pool the document keeps the false set above.
            if (m_bWorkWithPoolAllowed)
                persistent->SetMayAddToDocumentPool(true);
            if (persistent->IsAutoSetBlockCreatorLocked())
                persistent->UnLockAutoSetBlockCreator();
        }
    };
    try {
        DoStartDocument(document);
        document->BeginUpdate();
        building = true;
        for (;;) {
            // Progress goes out once per thousand lines, at line counts 0, 1000, 2000 and so on.
            // The run is filed first, so a listener meets a block whose fields are in place.
            if (m_nLine % 1000 == 0) {
                FileRun_(read);
                DoProgress(m_pStream->Pos64(), 0, m_nStreamSize);
            }
            if (!ReadLine_())
                break;
            const int cursor = SkipSpaces(m_Line, 0);
            if (cursor == m_Line.Length())
                continue;
            // Comment lines. They are tested behind any indentation and before everything else, so
            // an indented "***" inside a long value is skipped too and never becomes text of the
            // field.
            if (StartsAt(m_Line, cursor, u"***") || StartsAt(m_Line, cursor, u"#s") ||
                StartsAt(m_Line, cursor, u"#S"))
                continue;
            // Three letters decide: "blkx= 1" is sent to ReadBlockLine_ as well, which then
            // reports that '=' was expected.
            if (StartsAt(m_Line, cursor, u"blk")) {
                ReadBlockLine_(read, cursor + 3);
                if (read.ended)
                    break;
            } else if (read.accepting) {
                ReadFieldLine_(read, cursor);
            }
        }
        // Has to come before EndDocument_, which closes the blocks and asks the document for its
        // key value.
        FileRun_(read);
        EndDocument_(read, result);
    } catch (...) {
        // A run left by a failure is filed as far as it goes; the first error is the
        // one raised.
        try {
            FileRun_(read);
        } catch (...) {
        }
        release();
        throw;
    }
    release();
}

void ULDDocReader::FileRun_(DocumentRead& read)
{
    // The pointer is cleared before the filing starts. If FileReadFields_ throws, the handler in
    // ReadDocument_ calls this again and finds nothing to do, instead of filing the same run
    // twice.
    if (Block* block = std::exchange(read.unfiled, nullptr))
        block->FileReadFields_();
}

void ULDDocReader::ForgetKnownTags_()
{
    m_pKnownTags.reset();
}

bool ULDDocReader::ReadLine_()
{
    if (m_pStream->AtEnd())
        return false;
    // Kept for PushBackLine_, which can therefore return one line, the one read last.
    m_nLineStart = m_pStream->Pos64();
    m_pStream->ReadPast(m_Bytes, '\n');
    int length = m_Bytes.Length();
    // Lines may end in LF or CR LF; one CR before the LF is dropped and does not reach the value.
    if (length > 0 && m_Bytes[length - 1] == '\r')
        --length;
    ++m_nLine;
    Private::FromULDCodePageInto(m_nCodePage, m_Bytes.c_str(), length, m_Line);
    return true;
}

void ULDDocReader::PushBackLine_()
{
    // The line count goes back with the stream, so the next call reads the line again under the
    // same number.
    m_pStream->Seek64(m_nLineStart, Streams::dirBegin);
    --m_nLine;
}

// ---- block delimiter lines ----------------------------------------------------------------

void ULDDocReader::ReadBlockLine_(DocumentRead& read, int cursor)
{
    // The run belongs to the block that may be closed below, so it is filed first. The field lines
    // are forgotten too, because the check for duplicate fields looks at one block at a time.
    FileRun_(read);
    m_FieldLines.clear();
    cursor = SkipSpaces(m_Line, cursor);
    // The line is ignored after the error and the open block stays open, so following fields still
    // go to it.
    if (cursor >= m_Line.Length() || m_Line[cursor] != u'=') {
        Error(m_nLine, cursor + 1, ULD_TEXT(IDS_ERR_EQ_EXPECTED).c_str());
        return;
    }
    cursor = SkipSpaces(m_Line, cursor + 1);
    // Columns in messages count from 1.
    const int column = cursor + 1;
    const String id = TrimmedSpaces(Tail(m_Line, cursor));
    const DocumentPtr& document = read.document;

    Holdwell::CoPtrC<KelmarDef::IBlockDef> def;
    bool found = !m_pDefinitionSet.IsNull() && m_pDefinitionSet->FindBlockDef(id, def);
    // A block type may be registered under its document type. With a document type "DOC" and the
    // line "blk= TXT", the second try asks for "DOC.TXT", which is possible only once a root block
    // has set the type.
    if (!found && document->HasRootBlock()) {
        const Document::DocumentDefPtrC documentDef = document->GetDocumentDef();
        Check(!documentDef.IsNull(), "!pDocDef.IsEmpty()", __LINE__);
        found = m_pDefinitionSet->FindBlockDef(documentDef->GetID() + u"." + id, def);
    }
    if (!found || def.IsNull()) {
        Error(m_nLine, column, ULD_TEXT(IDS_ERR_DOCUMENT_TYPE_NOT_EXPECTED).c_str(), id.SQuote());
        // The first unknown block before any root makes this read invalid and starts skipping. A
        // second one is pushed back and ends the read, so each of them gets a call of its own.
        // Below an existing root, the document stays valid and only the lines of the unknown block
        // are skipped.
        if (!document->HasRootBlock() && read.stack.empty()) {
            if (!read.accepting) {
                PushBackLine_();
                read.ended = true;
                return;
            }
            read.valid = false;
        }
        read.accepting = false;
        return;
    }

    const int level = def->GetLevel();
    if (level == 0) {
        // A root block starts a new document. If one is open, or if lines were being skipped, the
        // line goes back for the next call, which starts with fresh flags. Going on here after
        // skipping would let the earlier valid = false spoil a good document.
        if (!read.stack.empty() || !read.accepting) {
            PushBackLine_();
            read.ended = true;
            return;
        }
        read.accepting = true;
        const BlockPtr root = document->CreateRootBlock(def);
        // The document node goes below the root block and marks the bottom for the loops that
        // unwind the stack.
        read.stack.push_back(DocumentRead::Node{document, BlockPtr(), FieldPtr()});
        read.Push(root);
        return;
    }

    // A known child block ends the skipping after an unknown one.
    read.accepting = true;
    // A child block before any root has nothing to hang on. The message counts levels from 1, so
    // level 1 is shown as 2.
    if (read.stack.empty()) {
        Error(m_nLine, column, ULD_TEXT(IDS_ERR_DOCUMENT_FROM_ZERO_LEVEL_BLOCK_EXPECTED).c_str(), level + 1);
        read.valid = false;
        return;
    }
    BlockPtr parent;
    // Closes open nodes until a block of a lower level is on top. With levels 0, 1 and 2 open, a
    // new level 1 block closes 2 and 1 and becomes a child of the root.
    while (!read.stack.empty() && read.stack.back().document.IsNull()) {
        const DocumentRead::Node top = read.stack.back();
        if (!top.block.IsNull()) {
            // Runs also for the parent that stays open, so a parent without a key gets one before
            // its child is created. Closing the parent later does no harm, since DoGotBlock leaves
            // a block with a key field alone.
            DoGotBlock(top.block);
            const Holdwell::CoPtrC<KelmarDef::IBlockDef> topDef = top.block->GetBlockDef();
            if (!topDef.IsNull() && topDef->GetLevel() < level) {
                parent = top.block;
                break;
            }
        } else {
            DoGotField(top.field);
        }
        read.stack.pop_back();
    }
    Check(!parent.IsNull(), "!pParentBlock.IsEmpty()", __LINE__);
    const Document::DocumentDefPtrC documentDef = document->GetDocumentDef();
    Check(!documentDef.IsNull(), "!pDocDef.IsEmpty()", __LINE__);
    if (!documentDef->ContainsBlockDef(def->GetID())) {
        Error(m_nLine, column, ULD_TEXT(IDS_ERR_BLOCK_NOT_EXPECTED_IN_DOC_TYPE).c_str(),
              documentDef->GetID().SQuote(), def->GetID().SQuote());
        return;
    }
    read.Push(parent->CreateChildBlock(def));
}

// ---- field lines --------------------------------------------------------------------------

void ULDDocReader::ReadFieldLine_(DocumentRead& read, int cursor)
{
    const int length = m_Line.Length();
    // Short way for lines such as "TI= text", with at least one character after "= ". If
    // PlaceReadField_ returns false it has changed nothing in the document or the stack, and the
    // line is handled from the start below.
    if (cursor == 0) {
        int end = 0;
        while (end < length && m_Line[end] != u'=' && m_Line[end] != u' ')
            ++end;
        if (end > 0 && end + 2 < length && m_Line[end] == u'=' && m_Line[end + 1] == u' ' &&
            PlaceReadField_(read, end, end + 2))
            return;
    }
    // The longer way searches the block and adds to it by other calls, so the gathered fields have
    // to be filed before it.
    FileRun_(read);
    String tagText;
    // An indented line can only continue a field. At the left margin, "TI= text" is a field, while
    // "TI=text", "TI text" and "= text" are continuations for want of a tag followed by "= ".
    bool continuation = cursor > 0;
    bool onlyEmpty = false;
    int valueStart = length;
    if (cursor == 0) {
        int end = 0;
        while (end < length && m_Line[end] != u'=' && m_Line[end] != u' ')
            ++end;
        tagText = m_Line.Left(end);
        if (end + 1 < length && m_Line[end] == u'=' && m_Line[end + 1] == u' ') {
            valueStart = end + 2;
            if (tagText.IsEmpty()) {
                continuation = true;
            } else if (valueStart >= length) {
                continuation = true;
                // "TI= " with nothing behind it is a field with an empty value if the definitions
                // know the tag exactly, and otherwise a piece of text.
                onlyEmpty = true;
            }
        } else {
            continuation = true;
        }
    }

    Holdwell::CoPtr<KelmarDef::ITag> tag;
    if (!m_pDefinitionSet.IsNull() && (!continuation || onlyEmpty)) {
        auto* set = const_cast<KelmarDef::IDefinitionSet*>(m_pDefinitionSet.Get());
        // Another spelling is accepted only if the set counts exactly one tag for this text. It is
        // not tried for lines without a value, which are more likely text.
        if (!set->FindTag(tagText, tag) && !continuation && set->GetTagIDCount(tagText) == 1 &&
            set->FindTagIgnoreCase(tagText, tag) && !tag.IsNull())
            Warning(m_nLine, 1, ULD_TEXT(IDS_WARNING_TAG_CASE_IGNORED).c_str(), tagText.SQuote(),
                    tag->GetID().SQuote());
        if (!tag.IsNull())
            continuation = false;
    }
    // The text has the place of a tag but the definitions do not know it. If it also looks like a
    // tag, it joins the open field as a new line, tag included, or is reported when no field is
    // open. Text such as "Something= x", 9 characters before the sign, is taken as an ordinary
    // continuation.
    if (!continuation && tag.IsNull()) {
        if (IsTagIdentifier(tagText)) {
            if (read.TopIsField()) {
                Warning(m_nLine, 1, ULD_TEXT(IDS_WARNING_TAG_NOT_VALID).c_str(), tagText.SQuote());
                read.stack.back().field->AppendLineToValue(m_Line);
            } else {
                Error(m_nLine, 1, ULD_TEXT(IDS_ERR_TAG_NOT_EXPECTED).c_str(), tagText.SQuote());
            }
            return;
        }
        continuation = true;
    }
    if (continuation) {
        // A continuation needs an open field on top of the stack. After a block line, or after a
        // field that was refused, there is none and the line is dropped with an error.
        if (!read.TopIsField()) {
            Error(m_nLine, cursor + 1, ULD_TEXT(IDS_ERR_UNRECOGNIZED_SEQUENCE).c_str(), tagText.SQuote());
            return;
        }
        ContinueField_(read.stack.back().field, m_Line);
        return;
    }
    // A field before any block makes the document invalid. Clearing accepting drops the lines up
    // to the next blk line, so one error is reported instead of one per field.
    if (read.stack.empty()) {
        Error(m_nLine, 1, ULD_TEXT(IDS_ERR_MISSED_BLOCK_DELIMITER).c_str(), tag->GetID().SQuote());
        read.valid = false;
        read.accepting = false;
        return;
    }
    PlaceField_(read, Holdwell::CoPtrC<KelmarDef::ITag>(tag), valueStart);
}

// A wrapped line (one leading space) continues the text directly, a line indented
// further starts a new line of the value, unless the tag or the reader joins lines
// with a space; rich text takes every line as it is.
void ULDDocReader::ContinueField_(const FieldPtr& field, const String& line)
{
    String text = line;
    // Removes the space that marks a wrapped line, because a space is put back when the lines are
    // joined below. "word" and " more" give "word more" either way.
    if (m_bIgnoreCRLF && !text.IsEmpty() && text[0] == u' ')
        text = Tail(text, 1);
    const String value = field->GetValue();
    // True for " more" and false for "  more". In the first case the leading space itself
    // separates the words, so the text is appended as it stands.
    const bool oneSpace = !text.IsEmpty() && text[0] == u' ' && (text.Length() == 1 || text[1] != u' ');
    if (value.IsRichText() || oneSpace) {
        field->SetValue(value + text);
        return;
    }
    const Holdwell::CoPtrC<KelmarDef::ITag> tag = field->GetTag();
    if (m_bIgnoreCRLF || (!tag.IsNull() && tag->GetIgnoreCRLF()))
        field->SetValue(value + u" " + text);
    else
        field->AppendLineToValue(text);
}

void ULDDocReader::PlaceField_(DocumentRead& read, const Holdwell::CoPtrC<KelmarDef::ITag>& tag,
                               int valueStart)
{
    Check(!tag.IsNull(), "!pTag.IsEmpty()", __LINE__);
    const String tagID = tag->GetID();
    // The value after "= " and one further space.
    const auto rest = [&] {
        // One extra space belongs to the syntax and further ones to the value: "TI=  x" gives "x"
        // and "TI=   x" gives " x".
        const int from =
            valueStart < m_Line.Length() && m_Line[valueStart] == u' ' ? valueStart + 1 : valueStart;
        return Tail(m_Line, from);
    };

    // The open fields: a member of the open group, a new occurrence of the group for
    // a member it already holds, or the field is complete.
    while (read.TopIsField()) {
        FieldPtr open = read.stack.back().field;
        FieldPtr child;
        // If the open group holds A and B and another A arrives, a second group is created with
        // the same definition and pushed above the first, and A goes into the new one. Without
        // this the first A would be overwritten.
        if (open->FindChildField(tagID, child, false)) {
            const BlockPtr block = open->GetBlock();
            Check(!block.IsNull(), "!pBlock.IsEmpty()", __LINE__);
            open = block->CreateChildField(open->GetFieldDef(), String());
            Check(!open.IsNull(), "!pField.IsEmpty()", __LINE__);
            read.Push(open);
        }
        if (open->FindChildField(tagID, child, true) && !child.IsNull()) {
            child->SetValue(rest());
            RecordField_(read, child);
            return;
        }
        // The tag has no place in this field, so the field is complete. The loop goes on with the
        // node below until a field takes the tag or the block is reached.
        DoGotField(open);
        read.stack.pop_back();
    }

    Check(read.TopIsBlock(), "!pBlock.IsEmpty()", __LINE__);
    const BlockPtr block = read.stack.back().block;
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = block->GetSegment();
    FieldDefPtrC def;
    if (FindFieldDef(segment, tagID, true, def)) {
        Check(!def.IsNull(), "!pFieldDef.IsEmpty()", __LINE__);
        FieldPtr existing;
        // A group repeats without the repeated flag: a group line met again is a
        // further occurrence, as the writer puts each on a line of its own.
        if (!def->IsRepeated() && !def->IsGroup() && block->FindChildField(tagID, existing, false) &&
            !existing.IsNull()) {
            // Its last line: the field found again is mostly the one placed last.
            const auto line =
                std::find_if(m_FieldLines.rbegin(), m_FieldLines.rend(),
                             [&](const auto& placed) { return placed.first == existing.Get(); });
            if (line != m_FieldLines.rend() && m_nLine > line->second + 1)
                Warning(m_nLine, 1, ULD_TEXT(IDS_WARNING_DUPLICATED_FIELD).c_str(), tagID.SQuote(),
                        block->GetKey().GetText().SQuote());
            existing->AppendLineToValue(rest());
            RecordField_(read, existing);
            return;
        }
        // The field starts with "*" so that the key check below looks for the new value before
        // this block carries it; otherwise ContainsBlock could meet this very block. The same "*"
        // later shows whether GenerateKey has set a key.
        const FieldPtr field = block->CreateChildField(def, String(u"*"));
        Check(!field.IsNull(), "!pField.IsEmpty()", __LINE__);
        const String value = rest();
        if (field->IsGroup() && value.IsEmpty()) {
            Warning(m_nLine, 1, ULD_TEXT(IDS_MSG_WARNING_EMPTY_REPEATED_GROUP).c_str(), tagID.SQuote(),
                    block->GetKey().GetText().SQuote());
            // The occurrence is kept, with "---" standing in for the text that is absent, so
            // members on the following lines have a group to join.
            field->SetValue(String(u"---"));
        } else if (field->IsKeyField() &&
                   read.document->ContainsBlock(KelmarDef::BlockKey(block->GetSegmentID(), value))) {
            // The key names another block of the document: the block gets a key of
            // its own. A document that cannot make keys (one outside a session) keeps
            // the value read rather than the placeholder.
            block->GenerateKey();
            if (field->CompareValue(String(u"*")) == 0)
                field->SetValue(value);
        } else {
            field->SetValue(value);
        }
        RecordField_(read, field);
        return;
    }
    // A member whose group is missing: the group comes first, empty.
    if (FindFieldDef(segment, tagID, false, def)) {
        const FieldDefPtrC parentDef(def->GetParent());
        if (!parentDef.IsNull()) {
            const FieldPtr group = block->CreateChildField(parentDef, String());
            Check(!group.IsNull(), "!pField.IsEmpty()", __LINE__);
            // Group and member both stay open, the member on top. Further members then find the
            // group in the loop at the start of this method instead of creating another one.
            read.Push(group);
            const FieldPtr child = group->CreateChildField(def, rest());
            Check(!child.IsNull(), "!pField.IsEmpty()", __LINE__);
            read.Push(child);
            return;
        }
    }
    Error(m_nLine, 1, ULD_TEXT(IDS_ERR_SEGMENT_DOESNT_CONTAIN_TAG).c_str(), block->GetSegmentID().SQuote(),
          tagID.SQuote());
    // A tag that is defined but foreign to this segment makes the whole document invalid. A tag
    // unknown to the definitions does not; ReadFieldLine_ reports it and goes on.
    read.valid = false;
}

void ULDDocReader::RecordField_(DocumentRead& read, const FieldPtr& field)
{
    // The pointer serves only for comparison with a field found again, and the list is emptied at
    // each block line and at the start of a document.
    m_FieldLines.emplace_back(field.Get(), m_nLine);
    read.Push(field);
}

bool ULDDocReader::PlaceReadField_(DocumentRead& read, int tagEnd, int valueStart)
{
    // Places a simple field without the searches of PlaceField_. The tests come first and changes
    // to the document last, since the caller repeats the line the longer way after a false.
    if (m_pDefinitionSet.IsNull() || read.stack.empty())
        return false;
    // The open block, below at most one open field that PlaceField_ would only close:
    // neither a group (no member to take the tag) nor repeated (nothing to split).
    std::size_t top = read.stack.size() - 1;
    const bool closesField = !read.stack[top].field.IsNull();
    if (closesField) {
        // A group could take the tag as a member and a repeated field may have to be split into
        // several, so both are left to PlaceField_.
        const KelmarDef::FieldDef* open = read.stack[top].field->GetFieldDef_();
        if (!open || open->IsGroup() || open->IsRepeated() || top == 0)
            return false;
        --top;
    }
    Block* block = read.stack[top].block.Get();
    const KelmarDef::ISegment* segment = block ? block->GetSegment_() : nullptr;
    if (!segment)
        return false;

    if (!m_pKnownTags)
        m_pKnownTags = std::make_unique<KnownTags>();
    const std::u16string_view text(m_Line.c_str(), static_cast<std::size_t>(tagEnd));
    KnownTags& known = *m_pKnownTags;
    // Tries the tag that followed the last one before. If blocks repeat TI, AU, DT in that order,
    // the entry for TI leads straight to AU, and the map is searched only when the guess is wrong.
    KnownTags::Item* item = known.last ? known.last->second.next : nullptr;
    if (!item || item->first.segment != segment || item->first.text != text) {
        auto found = known.entries.find(KnownTags::Probe{segment, text});
        item = found == known.entries.end() ? nullptr : &*found;
    }
    if (!item) {
        // As ReadFieldLine_ and PlaceField_ ask: the tag found exactly, then the
        // segment's root definition of its ID. A tag found only ignoring case is left
        // to them, with its warning.
        KnownTags::Entry entry;
        auto* set = const_cast<KelmarDef::IDefinitionSet*>(m_pDefinitionSet.Get());
        // A tag that is not found leaves no entry, so it is asked for again each time and reaches
        // the longer way with its message.
        if (!set->FindTag(Textura::LightStringT<char16_t>(m_Line.c_str(), tagEnd), entry.tag) ||
            entry.tag.IsNull())
            return false;
        entry.segment = block->GetSegment();
        entry.tagID = entry.tag->GetID();
        FindFieldDef(entry.segment, entry.tagID, true, entry.fieldDef);
        const KelmarDef::FieldDef* def = entry.fieldDef.Get();
        // Decided once per tag and segment. An entry that is not plain is kept as well, so that
        // the next such line is turned away without asking the definitions.
        entry.plain = def && def->GetTag_() && !def->IsGroup() && !def->IsRepeated() &&
                      !Private::HasLinkedFieldDefs(*def);
        entry.facts.linked = 0;
        item = &*known.entries.emplace(KnownTags::Key{segment, std::u16string(text)}, std::move(entry)).first;
    }
    // Linked before the tests below, so tags that go the longer way keep their place in the
    // guessed order.
    if (known.last)
        known.last->second.next = item;
    known.last = item;
    KnownTags::Entry& entry = item->second;
    if (!entry.plain)
        return false;
    const KelmarDef::FieldDef& def = *entry.fieldDef;
    // A key field takes the placeholder first (PlaceField_); the tag is compared as the
    // block compares it when it files the field.
    if (read.keyBlock != block) {
        read.keyBlock = block;
        read.keyTag = block->GetKeyFieldTag();
    }
    // The answer holds as long as the key tag is the same object. The entry keeps a reference to
    // it, so the address cannot come to mean another tag while it is compared.
    if (!entry.keyAsked || entry.keyTag.Get() != read.keyTag.Get()) {
        entry.keyAsked = true;
        entry.keyTag = read.keyTag;
        const KelmarDef::ITag* key = entry.keyTag.Get();
        entry.key = key && (def.GetTag_() == key || def.GetTag_()->CompareID(key->GetID()) == 0);
    }
    // A key value has to be checked against the other blocks of the document, which the short way
    // does not do.
    if (entry.key)
        return false;
    // Has to cut the value exactly as PlaceField_ does. If nothing remains, as in "TI=  ", the
    // line goes the longer way.
    const int from = valueStart < m_Line.Length() && m_Line[valueStart] == u' ' ? valueStart + 1 : valueStart;
    if (from >= m_Line.Length())
        return false;
    // A field of the tag already there takes the line as a further one.
    FieldPtr existing;
    if (block->FindChildField(entry.tagID, existing, false) || !block->TakesReadField_(def))
        return false;

    // From here on the line is accepted. Only now is the open field closed, because a return of
    // false after this point would leave the stack changed.
    if (closesField) {
        DoGotField(read.stack.back().field);
        read.stack.pop_back();
    }
    // A run belongs to one block, so a run of another block is filed before a new one starts.
    if (read.unfiled != block)
        FileRun_(read);
    read.unfiled = block;
    RecordField_(read, block->AppendReadField_(def, Tail(m_Line, from), &entry.facts));
    return true;
}

// ---- the end of a document ----------------------------------------------------------------

void ULDDocReader::EndDocument_(DocumentRead& read, DocReadResultTypeEnum& result)
{
    // Closes what is still open from the innermost node outwards, so the last repeated field is
    // split and blocks without a key get one, as on any other block change.
    while (!read.stack.empty() && read.stack.back().document.IsNull()) {
        const DocumentRead::Node top = read.stack.back();
        read.stack.pop_back();
        if (!top.block.IsNull())
            DoGotBlock(top.block);
        else
            DoGotField(top.field);
    }
    // The document node is pushed together with the root block, so an empty stack means that no
    // root was created.
    const bool hasRoot = !read.stack.empty();
    if (!hasRoot) {
        // Skipping before any root block, or nothing but comments and blank lines:
        // no document. One whose errors left it without a root is invalid.
        result = (!read.accepting && !AtEnd()) || read.valid ? rtNone : rtInvalid;
        return;
    }
    read.stack.pop_back();
    // A document whose last block was of an unknown type is complete without that
    // block's lines, whether the input ends or a further document follows.
    result = read.valid ? rtGood : rtInvalid;
    // A document has to have a key that is more than spaces, since the key identifies it in the
    // pool. The position passed here is the document's offset in the stream plus 1, not a column
    // of the line.
    if (TrimmedSpaces(read.document->GetKeyFieldValueFromDocument()).IsEmpty()) {
        read.valid = false;
        result = rtInvalid;
        Error(m_nLine, static_cast<int>(read.start + 1), ULD_TEXT(IDS_ERR_MISSED_KEY_FIELD).c_str(),
              read.document->GetKeyFieldTagID().SQuote());
    }
}

// ---- completing nodes ---------------------------------------------------------------------

void ULDDocReader::DoGotBlock(const BlockPtr& block)
{
    Check(!block.IsNull(), "!pBlock.IsEmpty()", __LINE__);
    // A block without a key field gets a generated key. The root has no parent and gets none;
    // EndDocument_ reports its absent key instead.
    if (block->GetKeyField().IsNull() && block->GetParentBlock_())
        block->GenerateKey();
}

void ULDDocReader::DoGotField(const FieldPtr& field)
{
    Check(!field.IsNull(), "!pField.IsEmpty()", __LINE__);
    // Splits the value of a repeated field into one field per piece. This waits until the field is
    // closed, because continuation lines may still add to the value.
    if (!field->IsRepeated() || field->IsGroup())
        return;
    const FieldDefPtrC def = field->GetFieldDef();
    const String value = field->GetValue();
    vosk::ArrayT<String> pieces;
    const bool richText = !def.IsNull() && def->IsRichText();
    if (richText) {
        ZEPT::Split(Textura::LightStringT<char16_t>(value), pieces, Textura::LightStringT<char16_t>(u"<<*>>"),
                    true);
    } else {
        const Private::ULDDelimiters delimiters(def);
        const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
        int at = 0;
        while (at < value.Length() && blank(value[at]))
            ++at;
        String piece;
        char16_t previous = 0;
        while (at < value.Length()) {
            const char16_t c = value[at++];
            piece += c;
            // The delimiter is already part of the piece here. In mode dmNoBlank each delimiter
            // cuts; otherwise it cuts only after a space. With ';' as delimiter, "a;b ;c" gives
            // "a", "b" and "c" in the first mode, and "a;b" and "c" in the others.
            if (delimiters.Is(c) && (delimiters.mode == KelmarDef::dmNoBlank || previous == u' ')) {
                piece = TrimmedSpaces(piece);
                if (!piece.IsEmpty())
                    pieces.Add(piece);
                piece = String();
                while (at < value.Length() && blank(value[at]))
                    ++at;
                // A delimiter directly after a cut does not count as one preceded by a space,
                // although blanks were just skipped.
                previous = 0;
                continue;
            }
            previous = c;
        }
        piece = TrimmedSpaces(piece);
        if (!piece.IsEmpty())
            pieces.Add(piece);
        // A piece that was the delimiter alone ("x ; y" with a space among the
        // delimiters) is no occurrence.
        vosk::ArrayT<String> kept;
        for (int i = 0; i < pieces.Count(); ++i) {
            String text = pieces[i];
            // Removes one main delimiter from the end, so "a;" becomes "a". A piece that ends in
            // another visible delimiter keeps it.
            if (!text.IsEmpty() && text[text.Length() - 1] == delimiters.main)
                text = TrimmedSpaces(text.Left(text.Length() - 1));
            if (!text.IsEmpty())
                kept.Add(text);
        }
        pieces = kept;
    }
    // A value made of nothing but delimiters and blanks yields no pieces, and the field keeps the
    // value it had.
    if (pieces.Count() == 0)
        return;
    // The first piece stays in the field that was read, and the others become new fields of the
    // same definition in the same block.
    field->SetValue(pieces[0]);
    const BlockPtr block = field->GetBlock();
    if (block.IsNull())
        return;
    for (int i = 1; i < pieces.Count(); ++i)
        block->CreateChildField(def, pieces[i]);
}

// ---- the document reader interface --------------------------------------------------------

DocumentPtr ULDDocReader::GetNextDocument()
{
    // Needs a stream and a session, so SetSource and SetSession come before the first call.
    Check(!m_pStream.IsNull(), "!m_pStream.IsEmpty()", __LINE__);
    Check(!m_pSession.IsNull(), "!m_pSession.IsEmpty()", __LINE__);
    while (!AtEnd()) {
        // A new document is made for each try, so a returned one is not touched by later calls.
        // Documents that fail are passed over, and a null pointer means that no further valid one
        // was found.
        const DocumentPtr document(m_pSession->CreateDocument());
        const long long before = m_pStream->Pos64();
        if (ReadDocument(document))
            return document;
        if (m_pStream->Pos64() == before)
            break;
    }
    return DocumentPtr();
}

void ULDDocReader::SetSession(Holdwell::AutoPtr<Session> session)
{
    m_pSession = session;
    Check(!m_pSession.IsNull(), "!m_pSession.IsEmpty()", __LINE__);
    // The session's definitions replace those given to BeginRead, so the later of the two calls
    // decides. The known tags were answers of the former set and are dropped with it.
    m_pDefinitionSet = m_pSession->GetDefinitionSet();
    ForgetKnownTags_();
}

void ULDDocReader::SetSource(Holdwell::CoPtr<IDocReaderSource> source)
{
    Check(!source.IsNull(), "!pSource.IsEmpty()", __LINE__);
    m_pSource = source;
    m_pStream = source->GetStream();
    ForgetKnownTags_();
}

void ULDDocReader::DoStartDocument(const DocumentPtr& document)
{
    // Raised when the document has been emptied and before its update begins, so a listener sees
    // no content of an earlier read.
    if (!OnStartDocument.IsEmpty())
        OnStartDocument(this, document);
}

void ULDDocReader::DoGotDocument(const DocumentPtr& document)
{
    if (!OnGotDocument.IsEmpty())
        OnGotDocument(this, document);
}

void ULDDocReader::DoGotInvalidDocument(const DocumentPtr& document)
{
    if (!OnGotInvalidDocument.IsEmpty())
        OnGotInvalidDocument(this, document);
}

} // namespace KelmarDoc
