// What the definition-file reader keeps during one read, and the reader of one line
// and its record. The records live in several units: structure (sys, dlt, tag, seg,
// sgt, sgf, dtr), views (fmt, ftg), index and references (the, thc, ths, thr), and
// the completion that links references at the end of the read.
#pragma once

#include "support/KelmarDef_Resources.h"

#include <KelmarDef_DefReader.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>
#include <KelmarDef_View.h>
#include <KelmarDef_VirtualIndexTerm.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace KelmarDef {
namespace Private {

using String = Textura::StringT<char16_t>;

// The kind of record a context stands for.
enum DefTokenTypeEnum
{
    tokSys,
    tokTag,
    tokBlockDef,
    tokSegment,
    tokFieldDef,
    tokIndexSection,
    tokVirtualIndexTerm,
    tokView,
    tokViewField,
};

// One record context: its kind and the object its record made. A block definition
// also keeps the level of its "dtr" record; a view context may hold no view (its
// "ftg" records are then skipped), and so may a field context (every cell of its
// "sgt" record was skipped).
struct DefToken
{
    DefTokenTypeEnum type;
    TagPtr tag;
    SegmentPtr segment;
    FieldDefPtr fieldDef;
    IndexSectionPtr section;
    Holdwell::CoPtr<IBlockDef> blockDef;
    int level = 0;
    Holdwell::AutoPtr<View> view;
    Holdwell::AutoPtr<VirtualIndexTerm> term;
};

// Text pairs (segment ID, field tag path) per link ID, link IDs in the order first seen.
class LinkTable
{
public:
    using Pairs = std::vector<std::pair<String, String>>;

    void Add(const String& link, const String& segmentID, const String& tagPath);
    const Pairs* Find(const String& link) const;
    const std::vector<String>& Links() const { return m_Links; }

private:
    std::vector<String> m_Links;
    std::unordered_map<std::u16string, Pairs> m_Pairs;
};

// Everything one read keeps; BeginRead starts each read with a new one.
struct DefReadState
{
    DefinitionSetPtr set;
    IndexDefPtr fieldIndex;
    Streams::ITextReadStreamAPtr stream;
    bool threadSafe = true;
    // The set's update is open: from BeginRead to EndRead.
    bool updating = false;
    int line = 0;
    long long length = 0;
    // Set while a report is handed to the reader base, whose raising must pass
    // through the line's own error handling untouched.
    bool reporting = false;
    std::vector<DefToken> tokens; // the innermost context last
    // Section ID (exact) to the IDs of its "thc" records.
    std::unordered_map<std::u16string, std::set<std::u16string>> theChildren;
    std::vector<String> protectedTags;
    std::unordered_set<std::u16string> protectedTagKeys;
    LinkTable referenceData;
    LinkTable referenceSources;
    std::unordered_set<std::u16string> questSections;
    int titleLimit = 0;
    std::unordered_map<std::u16string, int> titleCounts; // segment ID (exact)
};

// Where the cursor of a line stands and how its fields are read. Columns count
// from 1; a field reports the column at which it starts.
class DefLine
{
public:
    enum FieldForm
    {
        ffTrimmed = 0,   // white space skipped before, blanks removed at both ends
        ffUntrimmed = 1, // white space skipped before, nothing removed
        ffDirect = 2,    // nothing skipped before, blanks removed
    };

    explicit DefLine(const String& text) : m_Text(text) {}

    bool AtEnd() const { return m_Pos >= m_Text.Length(); }
    int Column() const { return m_Pos + 1; }
    int FieldColumn() const { return m_FieldColumn; }
    void SkipWhiteSpace();
    // Whether only white space is left.
    bool RestIsBlank() const;
    // The three characters at the cursor equal the keyword exactly; consumed when so.
    bool MatchKeyword(const char16_t* keyword);
    // The text from the cursor through the column `endColumn` (or the line's end);
    // empty when the cursor already stands behind that column.
    String Field(int endColumn, FieldForm form = ffTrimmed);
    // White space, an optional "-" and decimal digits (clamped to int); false, the
    // cursor after the white space, when no digit follows.
    bool Integer(int& value);
    // White space, then the next 8 characters with blanks removed at both ends;
    // false at the line's end.
    bool Cell(String& cell);
    // The characters from the cursor to the line's end.
    String Rest();
    // The character at the cursor, 0 at the end; Skip moves past it.
    char16_t Peek() const { return AtEnd() ? u'\0' : m_Text[m_Pos]; }
    void Skip() { ++m_Pos; }

private:
    String m_Text;
    int m_Pos = 0;
    int m_FieldColumn = 1;
};

// Leaves a record after its error has been reported.
struct DropLine
{};

// Reads one line into the set.
class DefRecordReader
{
public:
    DefRecordReader(DefReader& reader, DefReadState& state, const String& text)
        : m_Reader(reader), m_State(state), m_Line(text)
    {}

    void Run();

    // ---- the records
    void Sys();
    void Dlt();
    void Tag();
    void Seg();
    void Sgt();
    void Sgf();
    void Dtr();
    void Fmt();
    void Ftg();
    void The();
    void Thc();
    void Ths();
    void Thr();

private:
    // The report at the column where the current field starts, then the line is left.
    template <class... A>
    [[noreturn]] void Fail(const char16_t* format, const A&... args)
    {
        FailAt(m_Line.FieldColumn(), format, args...);
    }
    template <class... A>
    [[noreturn]] void FailAt(int column, const char16_t* format, const A&... args)
    {
        m_State.reporting = true;
        m_Reader.Error(m_State.line, column, format, args...);
        m_State.reporting = false;
        throw DropLine();
    }
    // A resource text, as Fail.
    template <class... A>
    [[noreturn]] void FailText(unsigned id, const char* idText, const A&... args)
    {
        const String format = LoadStringW(id, idText);
        Fail(format.c_str(), args...);
    }
    // An error after which the record goes on.
    template <class... A>
    void ReportError(const char16_t* format, const A&... args)
    {
        m_State.reporting = true;
        m_Reader.Error(m_State.line, m_Line.FieldColumn(), format, args...);
        m_State.reporting = false;
    }
    template <class... A>
    void Warn(const char16_t* format, const A&... args)
    {
        WarnAt(m_Line.FieldColumn(), format, args...);
    }
    template <class... A>
    void WarnAt(int column, const char16_t* format, const A&... args)
    {
        m_State.reporting = true;
        m_Reader.Warning(m_State.line, column, format, args...);
        m_State.reporting = false;
    }

    // ---- contexts
    bool TopIs(DefTokenTypeEnum type) const
    {
        return !m_State.tokens.empty() && m_State.tokens.back().type == type;
    }
    DefToken* Top() { return m_State.tokens.empty() ? nullptr : &m_State.tokens.back(); }
    // Pops until the top is one of the two kinds (the second may repeat the first);
    // false, the stack empty, when none is left.
    bool PopUntil(DefTokenTypeEnum type, DefTokenTypeEnum other);
    void Push(const DefToken& token) { m_State.tokens.push_back(token); }

    // ---- look-ups
    bool FindTag(const String& id, TagPtr& tag) const;
    // The segment's field definition of the tag: the top level first, then any level.
    static bool FindField(const SegmentPtr& segment, const String& tagID, FieldDefPtr& field);
    unsigned long Language() const { return m_Reader.Language; }

    // ---- pieces of the records
    void ReadTagType(const TagPtr& tag, const String& id);
    void JoinCompoundTitle(const SegmentPtr& segment, const FieldDefPtr& field);
    void AppendToTerm(const Holdwell::AutoPtr<VirtualIndexTerm>& term, const FieldDefPtr& field);
    void RenameLevelOneViews(const SegmentPtr& segment, const String (&views)[3]);

    DefReader& m_Reader;
    DefReadState& m_State;
    DefLine m_Line;
};

// The first part of the end of a read: links the reference data to their sources and
// gives the new references' source fields their SQL destinations.
void CompleteReferences(DefReader& reader, DefReadState& state);

} // namespace Private
} // namespace KelmarDef
