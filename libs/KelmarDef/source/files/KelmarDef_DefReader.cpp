// The definition-file reader: the read's frame (begin, lines, end), the line and
// field readers, and the dispatch of each line to its record.
//
// The file, as the reader takes it:
//
//   bytes      8-bit text in the reader's code page; a line ends at LF, CRs before it
//              are dropped; white space before the first record is skipped uncounted
//   line       leading white space, a three-letter lower-case keyword, then fields;
//              a line without a known keyword is a comment
//   field      ends at a fixed column (counted from 1): white space is skipped, the
//              text runs through the end column, blanks are removed at both ends; a
//              field whose start lies behind its end column is empty
//   tag cell   the 8 characters after white space ("sgt", "sgf" lists)
//
// Records and their contexts are the record units' (KelmarDef_DefReaderStructure.cpp,
// KelmarDef_DefReaderViews.cpp, KelmarDef_DefReaderIndex.cpp).
#include "KelmarDef_DefReaderRecords.h"

#include "model/KelmarDef_DefinitionSetImpl.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <Faulter_Errors.h>
#include <Streams_FileTypedStreams.h>
#include <vosk_Updatable.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

namespace KelmarDef {

namespace Private {

// ---- LinkTable ---------------------------------------------------------------------

void LinkTable::Add(const String& link, const String& segmentID, const String& tagPath)
{
    auto [it, added] = m_Pairs.try_emplace(Textura::ToStdString(link));
    if (added)
        m_Links.push_back(link);
    it->second.emplace_back(segmentID, tagPath);
}

const LinkTable::Pairs* LinkTable::Find(const String& link) const
{
    const auto it = m_Pairs.find(Textura::ToStdString(link));
    return it == m_Pairs.end() ? nullptr : &it->second;
}

// ---- DefLine -----------------------------------------------------------------------

void DefLine::SkipWhiteSpace()
{
    while (!AtEnd() && Textura::IsSpace(m_Text[m_Pos]))
        ++m_Pos;
}

bool DefLine::RestIsBlank() const
{
    for (int i = m_Pos; i < m_Text.Length(); ++i)
        if (!Textura::IsSpace(m_Text[i]))
            return false;
    return true;
}

bool DefLine::MatchKeyword(const char16_t* keyword)
{
    if (m_Text.Length() - m_Pos < 3 ||
        std::memcmp(m_Text.c_str() + m_Pos, keyword, 3 * sizeof(char16_t)) != 0)
        return false;
    m_Pos += 3;
    m_FieldColumn = m_Pos + 1;
    return true;
}

String DefLine::Field(int endColumn, FieldForm form)
{
    if (form != ffDirect)
        SkipWhiteSpace();
    m_FieldColumn = m_Pos + 1;
    if (m_Pos >= endColumn)
        return String();
    const int end = endColumn < m_Text.Length() ? endColumn : m_Text.Length();
    if (end <= m_Pos)
        return String();
    String field(m_Text.c_str() + m_Pos, end - m_Pos);
    m_Pos = end;
    if (form != ffUntrimmed)
        field.Trim(zunt::MatchValueT<char16_t>(u' '));
    return field;
}

bool DefLine::Integer(int& value)
{
    SkipWhiteSpace();
    m_FieldColumn = m_Pos + 1;
    int pos = m_Pos;
    const bool negative = pos < m_Text.Length() && m_Text[pos] == u'-';
    if (negative)
        ++pos;
    if (pos >= m_Text.Length() || m_Text[pos] < u'0' || m_Text[pos] > u'9')
        return false;
    long long magnitude = 0;
    for (; pos < m_Text.Length() && m_Text[pos] >= u'0' && m_Text[pos] <= u'9'; ++pos)
        if (magnitude <= INT_MAX)
            magnitude = magnitude * 10 + (m_Text[pos] - u'0');
    const long long signedValue = negative ? -magnitude : magnitude;
    value = signedValue > INT_MAX ? INT_MAX : signedValue < INT_MIN ? INT_MIN : static_cast<int>(signedValue);
    m_Pos = pos;
    return true;
}

bool DefLine::Cell(String& cell)
{
    SkipWhiteSpace();
    if (AtEnd())
        return false;
    m_FieldColumn = m_Pos + 1;
    const int count = m_Text.Length() - m_Pos < 8 ? m_Text.Length() - m_Pos : 8;
    cell = String(m_Text.c_str() + m_Pos, count);
    cell.Trim(zunt::MatchValueT<char16_t>(u' '));
    m_Pos += count;
    return true;
}

String DefLine::Rest()
{
    m_FieldColumn = m_Pos + 1;
    const String rest = AtEnd() ? String() : String(m_Text.c_str() + m_Pos, m_Text.Length() - m_Pos);
    m_Pos = m_Text.Length();
    return rest;
}

// ---- DefRecordReader ---------------------------------------------------------------

void DefRecordReader::Run()
{
    static const struct
    {
        const char16_t* keyword;
        void (DefRecordReader::*record)();
    } kRecords[] = {
        {u"sys", &DefRecordReader::Sys}, {u"tag", &DefRecordReader::Tag}, {u"the", &DefRecordReader::The},
        {u"thc", &DefRecordReader::Thc}, {u"ths", &DefRecordReader::Ths}, {u"seg", &DefRecordReader::Seg},
        {u"sgt", &DefRecordReader::Sgt}, {u"sgf", &DefRecordReader::Sgf}, {u"thr", &DefRecordReader::Thr},
        {u"dtr", &DefRecordReader::Dtr}, {u"fmt", &DefRecordReader::Fmt}, {u"ftg", &DefRecordReader::Ftg},
        {u"dlt", &DefRecordReader::Dlt},
    };

    m_Line.SkipWhiteSpace();
    if (m_Line.AtEnd())
        return;
    for (const auto& record : kRecords) {
        if (!m_Line.MatchKeyword(record.keyword))
            continue;
        m_State.reporting = false;
        try {
            (this->*record.record)();
        } catch (const DropLine&) {
        } catch (const Faulter::AbortException&) {
            throw;
        } catch (const Faulter::InformativeException& e) {
            // A report that raised passes on. Anything else is an object of the set
            // refusing what the line asked of it (a name too long for a key, a table
            // name that is no SQL name): the line's error, so that a read with an error
            // event drops the line and goes on.
            if (m_State.reporting) {
                m_State.reporting = false;
                throw;
            }
            const char* message = e.what();
            String text;
            text.CopyCP(Textura::CP_ACP, message, static_cast<int>(std::strlen(message)));
            try {
                Fail(u"%s", text);
            } catch (const DropLine&) {
            }
        }
        return;
    }
}

bool DefRecordReader::PopUntil(DefTokenTypeEnum type, DefTokenTypeEnum other)
{
    while (!m_State.tokens.empty() && !TopIs(type) && !TopIs(other))
        m_State.tokens.pop_back();
    return !m_State.tokens.empty();
}

bool DefRecordReader::FindTag(const String& id, TagPtr& tag) const
{
    return m_State.set->FindTag(id, tag) || m_State.set->FindTagIgnoreCase(id, tag);
}

bool DefRecordReader::FindField(const SegmentPtr& segment, const String& tagID, FieldDefPtr& field)
{
    return segment->FindRootFieldDef(tagID, field) || segment->FindFieldDef(tagID, field);
}

} // namespace Private

// ---- DefReader -----------------------------------------------------------------------

namespace {

constexpr const char* kFile = "kelmardef_defreader";

} // namespace

DefReader::DefReader(bool threadSafe) : Loomer::MTRefObject(threadSafe), Language(LCID_KELMAR_DEFAULT) {}

DefReader::~DefReader()
{
    // A read begun and never ended must not keep the set's notifications waiting.
    try {
        EndUpdate_();
    } catch (...) {
    }
}

DefReaderPtr DefReader::Create(bool threadSafe)
{
    return DefReaderPtr(new Holdwell::AutoObjectBase<DefReader>(threadSafe));
}

namespace {

// Opens the set's update and clears it; the caller ends the update should anything
// after this fail before the read has begun.
void OpenSet(Private::DefReadState& state, const DefinitionSetPtr& set)
{
    FAULTER_ASSERT(!set.IsNull(), kFile, __LINE__);
    const Holdwell::CoPtr<vosk::IUpdatable> updatable(set);
    updatable->BeginUpdate();
    state.updating = true;
    state.set = set;
    state.threadSafe = set->IsThreadSafe();
    try {
        set->Clear();
        state.fieldIndex = IndexDef::Create(state.threadSafe);
        state.fieldIndex->SetID(u"FieldIndex");
        set->AttachIndexDef(state.fieldIndex);
    } catch (...) {
        updatable->EndUpdate();
        throw;
    }
}

} // namespace

void DefReader::EndUpdate_()
{
    if (!m_pState || !m_pState->updating)
        return;
    m_pState->updating = false;
    Holdwell::CoPtr<vosk::IUpdatable>(m_pState->set)->EndUpdate();
}

void DefReader::BeginRead(Streams::ITextReadStreamAPtr stream, DefinitionSetPtr set)
{
    FAULTER_ASSERT(!stream.IsNull(), kFile, __LINE__);
    EndUpdate_();
    auto state = std::make_unique<Private::DefReadState>();
    OpenSet(*state, set);
    m_pState = std::move(state);
    Begin_(stream, String());
}

void DefReader::BeginReadFile(const String& fileName, DefinitionSetPtr set)
{
    EndUpdate_();
    auto state = std::make_unique<Private::DefReadState>();
    OpenSet(*state, set);
    m_pState = std::move(state);
    Streams::ITextReadStreamAPtr stream;
    try {
        stream = Streams::ITextReadStreamAPtr(
            Streams::FileTextReadStreamT<char>::Create(fileName, Streams::amRead, Streams::crOpenExisting,
                                                       Streams::smShareRead | Streams::smShareWrite, true));
    } catch (...) {
        // The set stays cleared, and its receivers hear of it now.
        EndUpdate_();
        m_pState.reset();
        throw;
    }
    Begin_(stream, fileName);
}

void DefReader::Begin_(const Streams::ITextReadStreamAPtr& stream, const String& fileName)
{
    try {
        m_pState->stream = stream;
        SetFileName(fileName);
        stream->SkipWhiteSpace();
        const long long start = stream->Pos64();
        m_pState->length = stream->Seek64(0, Streams::dirEnd);
        stream->Seek64(start, Streams::dirBegin);
        DoBegin();
    } catch (...) {
        EndUpdate_();
        m_pState.reset();
        throw;
    }
}

void DefReader::Progress_()
{
    // Also when the stream is empty: the callers' progress display learns that the
    // read is complete.
    OnProgress(this, m_pState->stream->Pos64(), 0, m_pState->length);
}

void DefReader::ReadLine()
{
    FAULTER_ASSERT(m_pState && !m_pState->stream.IsNull(), kFile, __LINE__);
    Private::DefReadState& state = *m_pState;
    if (state.line % 1000 == 0)
        Progress_();
    Textura::StringT<char> bytes;
    state.stream->ReadLine(bytes, '\n', '\r');
    ++state.line;
    String text;
    text.CopyCP(CodePage, bytes.c_str(), bytes.Length());
    Private::DefRecordReader(*this, state, text).Run();
}

void DefReader::EndRead()
{
    // Once per read: a second completion would link every reference again.
    FAULTER_ASSERT(m_pState && m_pState->updating, kFile, __LINE__);
    struct EndUpdate
    {
        DefReader& reader;
        ~EndUpdate() { reader.EndUpdate_(); }
    } endUpdate{*this};
    Progress_();
    DoEnd();
}

void DefReader::ReadFrom(Streams::ITextReadStreamAPtr stream, DefinitionSetPtr set)
{
    BeginRead(stream, set);
    try {
        while (!stream->AtEnd())
            ReadLine();
    } catch (...) {
        // The lines before the failing one stay read and completed.
        try {
            EndRead();
        } catch (...) {
        }
        throw;
    }
    EndRead();
}

void DefReader::ReadFromFile(const String& fileName, DefinitionSetPtr set)
{
    BeginReadFile(fileName, set);
    const Streams::ITextReadStreamAPtr stream = m_pState->stream;
    try {
        while (!stream->AtEnd())
            ReadLine();
    } catch (...) {
        try {
            EndRead();
        } catch (...) {
        }
        throw;
    }
    EndRead();
}

void DefReader::DoEnd()
{
    if (m_pState && !m_pState->set.IsNull()) {
        try {
            Private::CompleteReferences(*this, *m_pState);
        } catch (...) {
            // A report that raised: the end event still closes the read.
            Lexmoor::ReaderBase::DoEnd();
            throw;
        }
    }
    Lexmoor::ReaderBase::DoEnd();
}

vosk::IteratorT_<DefReader::String> DefReader::GetProtectedTags() const
{
    return Private::Snapshot(m_pState ? m_pState->protectedTags : std::vector<String>());
}

void DefReader::TranslateDescriptorDelimiters(const String& text, DelimiterModeEnum mode,
                                              DelimiterSetW& delimiters)
{
    delimiters.RemoveAll();
    if (mode != dmBlank) {
        delimiters.AddTail(u'\r');
        delimiters.AddTail(u'\n');
    }
    for (int i = 0; i < text.Length(); ++i)
        delimiters.AddTail(text[i] == u'b' ? u' ' : text[i]);
}

DefReader::String DefReader::TableNameFromBlockID(const String& blockID)
{
    // Blanks and the German letters the name of an SQL table cannot hold, spelled out.
    static constexpr struct
    {
        char16_t letter;
        const char16_t* spelled;
    } kSpelled[] = {{u' ', u"_"},       {u'\u00E4', u"ae"}, {u'\u00C4', u"Ae"}, {u'\u00EB', u"ee"},
                    {u'\u00CB', u"Ee"}, {u'\u00F6', u"oe"}, {u'\u00D6', u"Oe"}, {u'\u00FC', u"ue"},
                    {u'\u00DC', u"Ue"}, {u'\u00DF', u"ss"}};
    const String upper = blockID.UpperCase();
    String name;
    for (int i = 0; i < upper.Length(); ++i) {
        const char16_t c = upper[i];
        const auto* spelled = std::find_if(std::begin(kSpelled), std::end(kSpelled),
                                           [c](const auto& entry) { return entry.letter == c; });
        if (spelled != std::end(kSpelled))
            name += spelled->spelled;
        else
            name += c;
    }
    return name;
}

} // namespace KelmarDef
