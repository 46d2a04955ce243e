#include <kelmardoc_ulddocwriter.h>

#include "kelmardoc_fieldfilter.h"
#include "kelmardoc_uldformat.h"

#include <Faulter_Errors.h>
#include <KelmarDef_DocumentDef.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_FileStreams.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>
#include <vosk_Arrays.h>
#include <vosk_RTF.h>
#include <zunt_TempAssignment.h>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;
using Narrow = Textura::StringT<char>;
using Cursor = Streams::MemTextReadStreamT<char>;

const char kSource[] = "kelmardoc_ulddocwriter";

// No output line carries more than this many characters of value text; a
// continuation line may carry its one leading space besides.
constexpr int kLineWidth = 60;

void Check(bool condition, const char* expression, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(expression, kSource, line);
}

// The part of a nested block's definition id after the first "." (everything after
// it, further dots included); the whole id when it has none.
String OwnName(const String& id)
{
    for (int i = 0; i < id.Length(); ++i) {
        if (id[i] == u'.')
            return id.Substring(i + 1, id.Length() - 1);
    }
    return id;
}

bool AtLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

ULDDocWriter::ULDDocWriter() = default;

ULDDocWriter::~ULDDocWriter() = default;

// ---- IUnknown ----------------------------------------------------------------------------

HRESULT ULDDocWriter::QueryInterface(REFIID iid, void** object)
{
    return UnknownImplBase::QueryInterface(iid, object);
}

std::uint32_t ULDDocWriter::AddRef()
{
    return UnknownImplBase::AddRef();
}

std::uint32_t ULDDocWriter::Release()
{
    return UnknownImplBase::Release();
}

HRESULT ULDDocWriter::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IDocumentWriter>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- the output ----------------------------------------------------------------------------

void ULDDocWriter::BeginWrite(const Holdwell::CoPtr<Streams::IWriteStream>& stream)
{
    m_pStream = stream;
    OnBeginWrite(this);
}

void ULDDocWriter::BeginWriteFile(const String& fileName)
{
    const Streams::FileWriteStreamPtr file = Streams::FileWriteStream::Create(
        fileName, Streams::amWrite, Streams::crCreateAlways, Streams::smShareRead, true);
    BeginWrite(Holdwell::CoPtr<Streams::IWriteStream>(file));
}

void ULDDocWriter::EndWrite()
{
    OnEndWrite(this);
}

void ULDDocWriter::WriteToFile(const String& fileName, const DocumentPtrC& document)
{
    Check(!fileName.IsEmpty(), "!strFileName.IsEmpty()", __LINE__);
    Check(!document.IsNull(), "!pDocument.IsEmpty()", __LINE__);
    BeginWriteFile(fileName);
    Write(document);
    EndWrite();
}

void ULDDocWriter::Write(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
                         const DocumentPtrC& document)
{
    Check(!stream.IsNull(), "!pStream.IsEmpty()", __LINE__);
    Check(!document.IsNull(), "!pDoc.IsEmpty()", __LINE__);
    const zunt::TempAssignmentT<Holdwell::CoPtr<Streams::IWriteStream>> previous(
        m_pStream, Holdwell::CoPtr<Streams::IWriteStream>(stream));
    Write(document);
}

void ULDDocWriter::Write(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                         const DocumentPtrC& document)
{
    Check(!stream.IsNull(), "!pStream.IsEmpty()", __LINE__);
    Check(!document.IsNull(), "!pDoc.IsEmpty()", __LINE__);
    const Streams::DynamicMemTextWriteStreamAPtr bytes = Streams::DynamicMemTextWriteStreamA::Create();
    Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(bytes), document);
    // The bytes are in the writer's code page, so they are read back in it.
    const Narrow text = bytes->GetString();
    stream->WriteString(Private::FromULDCodePage(m_nCodePage, text.c_str(), text.Length()));
}

void ULDDocWriter::WriteBytes_(const char* bytes, int count)
{
    Check(!m_pStream.IsNull(), "!m_pStream.IsEmpty()", __LINE__);
    if (count > 0)
        m_pStream->Write(bytes, count);
}

void ULDDocWriter::Write(const String& text)
{
    const Narrow bytes = Private::ToULDCodePage(m_nCodePage, text);
    WriteBytes_(bytes.c_str(), bytes.Length());
}

// ---- documents, blocks and fields ------------------------------------------------------------

void ULDDocWriter::Write(const DocumentPtrC& document)
{
    Check(!document.IsNull(), "!pDocument.IsEmpty()", __LINE__);
    Write(document->GetRootBlock());
}

bool ULDDocWriter::IsConcatenated_(const Field& field, const BlockPtrC& block) const
{
    if (field.IsGroup())
        return CanConcatenateRepeatedGroup(block, field.GetFieldDef());
    return field.IsRepeated();
}

void ULDDocWriter::Write(const BlockPtrC& block)
{
    Check(!block.IsNull(), "!pBlock.IsEmpty()", __LINE__);
    const Block::BlockDefPtrC def = block->GetBlockDef();
    const String id = block->GetBlockDefID();
    WriteLine(u"blk= " + (!def.IsNull() && def->GetLevel() != 0 ? OwnName(id) : id));
    if (m_bWriteLevelID && !def.IsNull()) {
        const String levelTag = def->GetLevelTagID();
        if (!levelTag.IsEmpty()) {
            Write(levelTag + u"= ");
            WriteLine(block->GetNestedLevelAsString(false, m_bLevelIDWithRoot));
        }
    }
    // The first occurrence of a joined tag carries every value; the later ones are
    // left out while no other joined tag came in between.
    String joinedTag;
    for (auto it = block->GetChildren().GetFirst(); it.IsValid(); it.Next()) {
        const DocNode* node = it.cref_At().Get();
        if (const Block* child = node->AsBlock_()) {
            Write(child->Self());
        } else if (const Field* field = node->AsField_()) {
            if (IsConcatenated_(*field, block)) {
                const String tag = field->GetTagID();
                if (Textura::StrCompareBinary(tag.c_str(), tag.Length(), joinedTag.c_str(),
                                              joinedTag.Length()) == 0)
                    continue;
                joinedTag = tag;
            }
            Write(field->Self(), true);
        }
    }
}

void ULDDocWriter::Write(const FieldPtrC& field, bool withChildren)
{
    Check(!field.IsNull(), "!pField.IsEmpty()", __LINE__);
    const Private::FieldFilter filter{.writeForeignFields = m_bWriteForeignFields,
                                      .writeHierarchicalFields = m_bWriteHierarchicalFields,
                                      .writeSensitiveData = m_bWriteSensitiveData};
    const bool passes = filter.Passes(*field);
    if (passes && (m_bWriteEmptyFields || !field->IsEmpty())) {
        const BlockPtrC block = field->GetBlock();
        const String value = !block.IsNull() && IsConcatenated_(*field, block) ? GetRepeatedFieldValue(field)
                                                                               : field->GetValue();
        const String tag = field->GetTagID();
        if (!WriteShortField_(tag, value)) {
            Write(tag + u"= ");
            WriteLine(value);
        }
    }
    if (withChildren && passes) {
        const int count = field->GetChildFieldCount();
        for (int i = 0; i < count; ++i)
            Write(field->GetChildField(i), false);
    }
}

String ULDDocWriter::GetRepeatedFieldValue(const FieldPtrC& field) const
{
    Check(!field.IsNull(), "!pField.IsEmpty()", __LINE__);
    // A group repeats without the repeated flag of its definition, and its
    // occurrences are joined like those of a repeated field.
    Check(field->IsRepeated() || field->IsGroup(), "pField->IsRepeated()", __LINE__);
    const BlockPtrC block = field->GetBlock();
    const String tag = field->GetTagID();
    if (block.IsNull() || !block->HasSeveralChildFields(tag))
        return field->GetValue();
    const bool richText = field->IsRichText();
    const Private::ULDDelimiters delimiters(field->GetFieldDef());
    // The occurrences in the block's order. A look-up by locus would create a field
    // that is missing, and writing must not change the document.
    String joined;
    String previous;
    bool first = true;
    for (auto it = block->GetChildFieldsIterator(); !it.AtEnd(); it.Next()) {
        const Field& occurrence = *it.c_At();
        if (occurrence.CompareTagID(tag) != 0)
            continue;
        if (!first) {
            if (richText) {
                joined += u" <<*>>";
            } else if (!delimiters.Ends(previous)) {
                joined += u' ';
                joined += delimiters.main;
            }
            joined += u"\r\n ";
        }
        previous = occurrence.GetValue();
        joined += previous;
        first = false;
    }
    return joined;
}

bool ULDDocWriter::CanConcatenateRepeatedGroup(const BlockPtrC& block,
                                               const Holdwell::AutoPtrC<KelmarDef::FieldDef>& groupDef) const
{
    Check(!block.IsNull(), "!pBlock.IsEmpty()", __LINE__);
    Check(!groupDef.IsNull(), "!pFieldDef.IsEmpty()", __LINE__);
    Check(groupDef->IsGroup(), "pFieldDef->IsGroup()", __LINE__);
    const String tag = groupDef->GetTagID();
    if (!m_bConcatGroupWithoutChildren || !block->HasSeveralChildFields(tag))
        return false;
    for (auto it = block->GetChildFieldsIterator(); !it.AtEnd(); it.Next()) {
        if (it.c_At()->CompareTagID(tag) != 0)
            continue;
        for (auto child = it.c_At()->GetChildFieldsIterator(); !child.AtEnd(); child.Next()) {
            if (!child.c_At()->IsEmpty())
                return false;
        }
    }
    return true;
}

// ---- output lines --------------------------------------------------------------------------

void ULDDocWriter::FlushWordBuffer(bool withSpace)
{
    if (m_WordBuffer.empty())
        return;
    if (withSpace && (m_bWriteLeadingWhitespace || m_bLineStarted))
        m_LineBuffer.push_back(' ');
    m_LineBuffer += m_WordBuffer;
    m_bLineStarted = true;
    m_WordBuffer.clear();
}

void ULDDocWriter::FlushLineBuffer()
{
    if (m_LineBuffer.empty())
        return;
    WriteBytes_(m_LineBuffer.data(), static_cast<int>(m_LineBuffer.size()));
    m_LineBuffer.clear();
}

bool ULDDocWriter::DetectApostropheBreak(Cursor& text, int column, bool& atLineEnd, bool afterSpace) const
{
    if (text.AtEnd())
        return false;
    const int start = text.PosChar32();
    const auto answer = [&](bool result) {
        text.SeekChar32(start, Streams::dirBegin);
        return result;
    };
    while (!text.AtEnd() && text.PeekChar() == ' ')
        text.GetChar();
    if (afterSpace) {
        if (text.AtEnd() || text.PeekChar() != '-')
            return answer(false);
        text.GetChar();
    }
    while (!text.AtEnd() && (text.PeekChar() == ' ' || text.PeekChar() == '\r'))
        text.GetChar();
    if (!text.AtEnd() && text.PeekChar() == '\n') {
        atLineEnd = true;
        return answer(true);
    }
    while (!text.AtEnd() && !Textura::IsSpace(text.PeekChar()))
        text.GetChar();
    atLineEnd = false;
    return answer(column + (text.PosChar32() - start) > kLineWidth - 1);
}

// A text shorter than a line and without line breaks is neither wrapped nor broken
// at a dash (both need a column of 60): the state machine below would give its bytes
// as they are, less the last of the spaces they end with (a pending space is only
// written before a word), and the line end.
bool ULDDocWriter::WriteShortLine_(const Textura::StringT<char>& bytes)
{
    const int length = bytes.Length();
    if (length >= kLineWidth)
        return false;
    const char* text = bytes.c_str();
    for (int i = 0; i < length; ++i) {
        if (AtLineBreak(text[i]))
            return false;
    }
    const int kept = length > 0 && text[length - 1] == ' ' ? length - 1 : length;
    m_WordBuffer.clear();
    m_LineBuffer.assign(text, static_cast<std::size_t>(kept));
    m_LineBuffer += "\r\n";
    WriteBytes_(m_LineBuffer.data(), static_cast<int>(m_LineBuffer.size()));
    m_LineBuffer.clear();
    return true;
}

// A field line whose tag and value are ASCII in a code page that keeps ASCII, with a
// value that WriteShortLine_ takes, goes out as one piece: the same bytes as the tag
// written with its "= " and the value written as a line.
bool ULDDocWriter::WriteShortField_(const String& tag, const String& value)
{
    const int length = value.Length();
    if (m_bExportPlainText || length >= kLineWidth || !Private::KeepsAscii(m_nCodePage))
        return false;
    const char16_t* chars = value.c_str();
    for (int i = 0; i < length; ++i) {
        if (chars[i] >= 0x80 || AtLineBreak(static_cast<char>(chars[i])))
            return false;
    }
    const char16_t* tagChars = tag.c_str();
    for (int i = 0; i < tag.Length(); ++i) {
        if (tagChars[i] >= 0x80)
            return false;
    }
    const int kept = length > 0 && chars[length - 1] == u' ' ? length - 1 : length;
    m_bLineStarted = true;
    m_WordBuffer.clear();
    m_LineBuffer.clear();
    for (int i = 0; i < tag.Length(); ++i)
        m_LineBuffer.push_back(static_cast<char>(tagChars[i]));
    m_LineBuffer += "= ";
    for (int i = 0; i < kept; ++i)
        m_LineBuffer.push_back(static_cast<char>(chars[i]));
    m_LineBuffer += "\r\n";
    WriteBytes_(m_LineBuffer.data(), static_cast<int>(m_LineBuffer.size()));
    m_LineBuffer.clear();
    return true;
}

// A state machine over the bytes of the text: the word being read collects in the
// word buffer, finished words go onto the line buffer, and the line goes to the
// stream when it is ended by a line break of the text, a wrap at column 60 or an
// apostrophe break.
void ULDDocWriter::WriteLine(const String& text)
{
    const String source = m_bExportPlainText ? vosk::RTFToPlain(text, vosk::rtfLineEndCrLf) : text;
    const Narrow bytes = Private::ToULDCodePage(m_nCodePage, source);
    m_bLineStarted = true;
    if (WriteShortLine_(bytes))
        return;
    Cursor cursor(bytes);

    int column = 0;
    bool pendingSpace = false;
    bool lineEnded = false;
    bool wrapped = false;
    bool apostropheBroken = false;
    bool brokenAtLineEnd = false;
    m_WordBuffer.clear();
    m_LineBuffer.clear();

    // A pending space before an empty word is kept as a word of its own, so that runs
    // of spaces survive.
    const auto flushPending = [&] {
        if (pendingSpace && m_WordBuffer.empty()) {
            m_WordBuffer.push_back(' ');
            FlushWordBuffer(false);
        } else {
            FlushWordBuffer(pendingSpace);
        }
    };
    const auto endLine = [&] { WriteBytes_("\r\n", 2); };
    // The dash or space moves with the word before it to a new line; the broken line
    // keeps a space at its end.
    const auto breakBefore = [&](char c, bool atLineEnd) {
        m_WordBuffer.push_back(c);
        if (pendingSpace)
            m_LineBuffer.push_back(' ');
        FlushLineBuffer();
        endLine();
        column = static_cast<int>(m_WordBuffer.size());
        FlushWordBuffer(false);
        apostropheBroken = true;
        brokenAtLineEnd = atLineEnd;
    };

    while (!cursor.AtEnd()) {
        const char c = cursor.GetChar();
        if (AtLineBreak(c)) {
            if (c == '\r' && !cursor.AtEnd() && cursor.PeekChar() == '\n')
                cursor.GetChar();
            if (!brokenAtLineEnd) {
                column = 0;
                if (!lineEnded || wrapped) {
                    lineEnded = true;
                    flushPending();
                    FlushLineBuffer();
                    wrapped = false;
                    endLine();
                }
                pendingSpace = false;
            }
            apostropheBroken = false;
            brokenAtLineEnd = false;
            continue;
        }
        bool atLineEnd = false;
        const bool mayBreak = m_bApostropheBreak && !apostropheBroken;
        if (c == ' ') {
            if (mayBreak && pendingSpace && DetectApostropheBreak(cursor, column, atLineEnd, true)) {
                breakBefore(c, atLineEnd);
                pendingSpace = false;
            } else {
                flushPending();
                pendingSpace = true;
            }
        } else if (c == '-' && mayBreak && DetectApostropheBreak(cursor, column, atLineEnd, false)) {
            breakBefore(c, atLineEnd);
        } else {
            m_WordBuffer.push_back(c);
        }

        wrapped = false;
        ++column;
        lineEnded = false;
        if (column >= kLineWidth) {
            if (m_LineBuffer.empty()) {
                // A word as long as the line is cut here.
                FlushWordBuffer(pendingSpace);
                pendingSpace = false;
            }
            FlushLineBuffer();
            wrapped = true;
            column = static_cast<int>(m_WordBuffer.size());
            if (!cursor.AtEnd()) {
                lineEnded = true;
                endLine();
            }
            m_bLineStarted = false;
        }
    }
    FlushWordBuffer(pendingSpace);
    FlushLineBuffer();
    if (!lineEnded)
        endLine();
}

} // namespace KelmarDoc
