// The structure records of definition files: the file's head (sys, dlt), tags,
// segments with their fields, and the block structure of document definitions.
//
//   record  fields (end column)                                   context
//   sys     -(13) -(22) -(40) "keymiss"(50, untrimmed)             empty stack; pushes sys
//   dlt     compound-title field limit (rest of line)              sys on top
//   tag     ID(13) label(31) type(39) size(integer)                clears; pushes tag
//   seg     ID(13) label(31) key tag(40) title tags(49, 58, 67)    clears; pushes segment
//   sgt     tag cells of 8 columns                                 segment; pushes field
//   sgf     tag cells of 8 columns: children of the sgt field     field on top
//   dtr     level(integer) ID(22) segment(31) key tag(40)          block chain; pushes block
//           views Short(49) Standard(58) Extended(67), level 1 only
#include "KelmarDef_DefReaderRecords.h"
#include "KelmarDef_ScriptPathIDs.h"

#include <KelmarDef_DocumentDef.h>

namespace KelmarDef {
namespace Private {

namespace {

// Keywords of the files match in any letter case, so "TEXT" and "Text" choose the same field type.
// IDs don't go through here.
bool EqualsIC(const String& text, const char16_t* keyword)
{
    return text.CompareIC(Textura::LightStringT<char16_t>(keyword)) == 0;
}

// The deepest block level, the nesting the XML form of a definition set is held to:
// a deeper chain is no document structure but a file built to exhaust the reader.
constexpr int kMaxDtrLevel = 256;

} // namespace

// Opens the file's context. The record is accepted only while the token stack is empty, so a
// second sys, or one behind a tag or segment still in context, fails. The token pushed at the end
// is what Dlt looks for.
void DefRecordReader::Sys()
{
    if (!m_State.tokens.empty())
        Fail(u"sys element in the first line expected.");
    // These three values are not used. Reading them moves the line on, so that the fourth field
    // starts behind column 40.
    m_Line.Field(13);
    m_Line.Field(22);
    m_Line.Field(40);
    if (m_Line.Field(50, DefLine::ffUntrimmed) == u"keymiss") {
        // The section of documents whose reference target is missing.
        const IndexSectionPtr section = IndexSection::Create(m_State.threadSafe);
        section->SetID(u"keymiss");
        section->SetDisplayLabel(Language(), u"Referenzdokument fehlt");
        section->SetFavorite(true);
        m_State.fieldIndex->Add(section);
    }
    Push({tokSys});
}

// Sets the limit that JoinCompoundTitle later checks for each new field of a segment, so it has to
// be read before the "sgt" records it is to affect.
void DefRecordReader::Dlt()
{
    m_Line.SkipWhiteSpace();
    // The text is taken before the context is checked, because the error for a misplaced record
    // quotes it.
    String text = m_Line.Rest();
    text.Trim(zunt::MatchValueT<char16_t>(u' '));
    if (!TopIs(tokSys))
        FailText(IDS_DEF_DLT_OUTSIDE_SYS, "IDS_DEF_DLT_OUTSIDE_SYS", m_State.line, text.SQuote());
    int limit = 0;
    Textura::StringIteratorT<char16_t> number(text.c_str(), text.Length());
    if (!number.GetInt(limit, 0))
        Fail(u"Invalid title definition identifier 'dlt'. Expected integer number. Got: %s", text.SQuote());
    // Zero or a negative number is no error and leaves the earlier limit in force. With a limit of
    // 2, JoinCompoundTitle accepts a field at the counts 0, 1 and 2, which makes a title of three
    // fields.
    if (limit >= 1)
        m_State.titleLimit = limit;
}

// Reads the type at the line's current position, so Tag must call it after the label and before
// the size. A missing type ends the record, while an unknown one becomes text with a warning and
// the tag is kept.
void DefRecordReader::ReadTagType(const TagPtr& tag, const String& id)
{
    const String type = m_Line.Field(39);
    if (type.IsEmpty())
        Fail(u"Field type expected.");
    if (EqualsIC(type, u"Text")) {
        tag->SetType(ttText);
    } else if (EqualsIC(type, u"TimeRange") || EqualsIC(type, u"Datum")) {
        tag->SetType(ttTimeRange);
    } else if (EqualsIC(type, u"Integer")) {
        tag->SetType(ttInteger);
    } else if (EqualsIC(type, u"Freitext")) {
        // Free text is stored like plain text and differs in its memo display. Line breaks are
        // ignored only if the reader's option asks for it.
        tag->SetType(ttText);
        tag->SetDisplayType(dtMemo);
        if (m_Reader.IgnoreCRLFforFreitext)
            tag->SetIgnoreCRLF(true);
    } else if (EqualsIC(type, u"Protecte")) {
        // "Protected" written from column 32 leaves its "d" behind the 8-column field.
        tag->SetType(ttText);
        // The set drops repeated IDs and the list keeps the order in which they first came, so
        // both have to be updated together.
        if (m_State.protectedTagKeys.insert(Textura::ToStdString(id)).second)
            m_State.protectedTags.push_back(id);
        // The leftover letter must be passed before Tag reads the size. In "Protected 12" the
        // field yields "Protecte", the "d" is skipped here, and the integer read then finds 12.
        m_Line.SkipWhiteSpace();
        if (m_Line.Peek() == u'd' || m_Line.Peek() == u'D')
            m_Line.Skip();
    } else if (EqualsIC(type, u"icosys")) {
        tag->SetType(ttText);
        tag->SetDisplayType(dtIconClass);
    } else {
        tag->SetType(ttText);
        Warn(u"Unknown field type %s. Will be replaced by \"Text\"", type.SQuote());
    }
}

// Builds the tag completely before it enters the set, so a record that fails on its type or size
// adds no tag.
void DefRecordReader::Tag()
{
    // The context goes before anything can fail. After a bad record, the lines that follow can't
    // attach themselves to an earlier segment or block.
    m_State.tokens.clear();
    const TagPtr tag = CreateTag(m_State.threadSafe);
    const String id = m_Line.Field(13);
    // Taken at once, since the fields read later move the line on. The warnings about the ID
    // further down still point at its own column.
    const int idColumn = m_Line.FieldColumn();
    if (id.IsEmpty())
        Fail(u"Tag identifier expected.");
    WarnOfScriptPathID(id, u"tag", [&](const char16_t* format, const String& kind, const String& quoted) {
        WarnAt(idColumn, format, kind, quoted);
    });
    tag->SetID(id);
    const String label = m_Line.Field(31);
    if (!label.IsEmpty())
        tag->SetDisplayLabel(Language(), label);
    ReadTagType(tag, id);
    int size = 0;
    if (!m_Line.Integer(size))
        Fail(u"Field size expected.");
    if (size < 1)
        Fail(u"Invalid field size: %d", size);
    tag->SetSize(size);

    TagPtr existing;
    // The first definition wins: the new tag is dropped and no token is pushed, so the context
    // stays empty.
    if (m_State.set->FindTag(id, existing)) {
        WarnAt(idColumn, u"Duplicate tag definition: %s", existing->GetID().SQuote());
        return;
    }
    // IDs that differ only in case, such as "Name" and "NAME", are separate tags. The warning
    // doesn't stop the second one from being added.
    if (m_State.set->FindTagIgnoreCase(id, existing))
        WarnAt(idColumn, u"Duplicate tag definitions (case-insensitive comparison): %s and %s",
               existing->GetID().SQuote(), id.SQuote());
    m_State.set->AddTag(tag);
    DefToken token{tokTag};
    token.tag = tag;
    Push(token);
}

// Reads the whole record before the segment is attached, so a failing line leaves no half-filled
// segment in the set. The tags it names must already be defined, because they are looked up here.
// The "sgt" and "fmt" records that follow find the segment through the pushed token.
void DefRecordReader::Seg()
{
    m_State.tokens.clear();
    const SegmentPtr segment = CreateSegment(m_State.threadSafe);
    const String id = m_Line.Field(13);
    const int idColumn = m_Line.FieldColumn();
    if (id.IsEmpty())
        Fail(u"Segment identifier expected.");
    WarnOfScriptPathID(id, u"segment", [&](const char16_t* format, const String& kind, const String& quoted) {
        WarnAt(idColumn, format, kind, quoted);
    });
    segment->SetID(id);
    const String label = m_Line.Field(31);
    if (!label.IsEmpty())
        segment->SetDisplayLabel(Language(), label);

    // Without a valid key tag the first valid tag of the first "sgt" record becomes it.
    const String keyID = m_Line.Field(40);
    TagPtr keyTag;
    if (keyID.IsEmpty())
        Warn(u"Missing key tag for segment %s, first tag in segment will be used instead.", id.SQuote());
    else if (!FindTag(keyID, keyTag))
        Warn(u"%s is not a valid tag, first tag in segment will be used instead.", keyID.SQuote());

    TagPtr titles[3];
    const int ends[3] = {49, 58, 67};
    // An empty title cell is allowed, but an unknown title tag ends the record, unlike an unknown
    // key tag, which has a fallback.
    for (int i = 0; i < 3; ++i) {
        const String titleID = m_Line.Field(ends[i]);
        if (!titleID.IsEmpty() && !FindTag(titleID, titles[i]))
            Fail(u"%s is not a valid tag.", titleID.SQuote());
    }
    // The first title falls back to the key tag. If that is missing too, it stays unset here, even
    // when Sgt supplies a key tag later.
    if (titles[0].IsNull())
        titles[0] = keyTag;

    if (!keyTag.IsNull())
        segment->SetKeyTag(keyTag);
    if (!titles[0].IsNull())
        segment->SetTitleTag1(titles[0]);
    if (!titles[1].IsNull())
        segment->SetTitleTag2(titles[1]);
    if (!titles[2].IsNull())
        segment->SetTitleTag3(titles[2]);
    m_State.set->AttachSegment(segment);
    DefToken token{tokSegment};
    token.segment = segment;
    Push(token);
}

// Adds root fields to the open segment and leaves the last valid one as the parent for "sgf"
// records. Once an "fmt" record has put a view on the stack, a further "sgt" fails until a new
// segment is opened.
void DefRecordReader::Sgt()
{
    // Drops the field left by the previous "sgt" record, to get back to its segment. On a blank
    // line no field replaces it, so an "sgf" that follows fails.
    if (TopIs(tokFieldDef))
        m_State.tokens.pop_back();
    if (!TopIs(tokSegment))
        Fail(u"SGT must be inside of segment definition.");
    if (m_Line.RestIsBlank()) {
        Warn(u"Missing tag for SGT entry, empty line will be ignored.");
        return;
    }
    const SegmentPtr segment = Top()->segment;
    FieldDefPtr current;
    String cell;
    while (m_Line.Cell(cell)) {
        TagPtr tag;
        if (!FindTag(cell, tag)) {
            Warn(u"%s is not valid tag and will be ignored.", cell.SQuote());
            continue;
        }
        // Runs before the duplicate check and takes effect for the first valid tag only, since the
        // segment has a key tag from then on.
        if (segment->GetKeyTagID().IsEmpty())
            segment->SetKeyTag(tag);
        const String tagID = tag->GetID();
        FieldDefPtr existing;
        if (segment->FindRootFieldDef(tagID, existing)) {
            const String format =
                LoadStringW(IDS_WARN_FIELDDEF_EXISTS_IN_SEGMENT, "IDS_WARN_FIELDDEF_EXISTS_IN_SEGMENT");
            Warn(format.c_str(), tagID.SQuote(), segment->GetID().SQuote());
            // A repeated tag adds no second field and doesn't count towards the compound title,
            // but "sgf" records that follow extend the field already there.
            current = existing;
            continue;
        }
        if (segment->FindRootFieldDefIC(tagID, existing))
            Warn(u"Duplicate field definitions (case-insensitive comparison): %s and %s within segment %s",
                 existing->GetTagID().SQuote(), tagID.SQuote(), segment->GetID().SQuote());
        const FieldDefPtr field = FieldDef::Create(m_State.threadSafe);
        field->SetTag(tag);
        segment->AddFieldDef(field);
        current = field;
        JoinCompoundTitle(segment, field);
    }
    DefToken token{tokFieldDef};
    token.segment = segment;
    // For cells A, B and an unknown X this is B. If no cell was valid it is null, and the token is
    // pushed all the same, so that Sgf can report the missing field rather than a wrong context.
    token.fieldDef = current;
    Push(token);
}

// Adds children to the field that the last "sgt" record left on top. The stack isn't changed, so
// several "sgf" records in a row extend the same field and never nest deeper.
void DefRecordReader::Sgf()
{
    if (!TopIs(tokFieldDef))
        Fail(u"SGF must be inside of SGT definition.");
    if (m_Line.RestIsBlank())
        Fail(u"Missing tag for SGF entry");
    const FieldDefPtr parent = Top()->fieldDef;
    if (parent.IsNull()) {
        m_Line.SkipWhiteSpace();
        String tags = m_Line.Rest();
        tags.Trim(zunt::MatchValueT<char16_t>(u' '));
        FailText(IDS_DEF_SGF_WITHOUT_FIELD, "IDS_DEF_SGF_WITHOUT_FIELD", m_State.line, tags.SQuote());
    }
    String cell;
    while (m_Line.Cell(cell)) {
        TagPtr tag;
        if (!FindTag(cell, tag)) {
            Warn(u"%s is not a valid tag and will be ignored.", cell.SQuote());
            continue;
        }
        const String tagID = tag->GetID();
        FieldDefPtr existing;
        // Duplicates are looked for among this parent's children alone, so the same tag may also
        // stand under another field.
        if (parent->FindChildFieldDef(tagID, existing)) {
            const String format =
                LoadStringW(IDS_WARN_FIELDDEF_EXISTS_IN_FIELDDEF, "IDS_WARN_FIELDDEF_EXISTS_IN_FIELDDEF");
            Warn(format.c_str(), tagID.SQuote(), parent->GetTagID().SQuote());
            continue;
        }
        if (parent->FindChildFieldDefIC(tagID, existing)) {
            const SegmentPtr segment = existing->GetSegment();
            Warn(u"Duplicate field definitions (case-insensitive comparison): %s and %s within field %s.%s",
                 existing->GetTagID().SQuote(), tagID.SQuote(),
                 (segment.IsNull() ? String() : segment->GetID()).SQuote(), parent->GetTagID().SQuote());
        }
        const FieldDefPtr child = FieldDef::Create(m_State.threadSafe);
        child->SetTag(tag);
        parent->AddChild(child);
        // Set only once a child has really been added: a record whose tags are all unknown doesn't
        // make the parent repeated.
        parent->SetIsRepeated(true);
    }
}

// Keeps the stack as one chain of open blocks, where the token at the top is the possible parent.
// Segments and tags must be defined before the record that names them.
void DefRecordReader::Dtr()
{
    // Tokens of segments, views and fields go, but open blocks stay, so other blocks can still be
    // nested in them.
    while (!m_State.tokens.empty() && !TopIs(tokBlockDef))
        m_State.tokens.pop_back();
    int level = 0;
    if (!m_Line.Integer(level))
        Fail(u"DTR level expected.");
    if (level < 1) {
        // A block of no level would be attached nowhere; kept a warning, so that files
        // that hold one still load.
        Warn(u"DTR level expected.");
        return;
    }
    if (level > kMaxDtrLevel)
        Fail(u"DTR of level %d is nested deeper than the deepest level, %d.", level, kMaxDtrLevel);
    // Closes blocks of the same or a deeper level. With levels 1, 2, 3 open, a new level 2 closes
    // 3 and 2 and finds 1 as its parent. As this comes before the other fields are checked, the
    // children of a failed block can't slip under its closed sibling.
    while (TopIs(tokBlockDef) && Top()->level >= level)
        m_State.tokens.pop_back();
    const DefToken* parent = Top();
    // No level may be skipped: with 1 and 2 open, a level 4 finds 2 where it needs 3 and fails.
    // Level 1 has closed every block by now and has no parent.
    if (level >= 2 && (parent == nullptr || parent->level != level - 1))
        Fail(u"DTR of level %d must be nested to another DTR of level %d.", level, level - 1);
    // Holds its own reference to the parent block, so nothing below depends on the pointer into
    // the token stack.
    const Holdwell::CoPtr<IBlockDef> parentBlock = parent ? parent->blockDef : Holdwell::CoPtr<IBlockDef>();

    const String id = m_Line.Field(22);
    const int idColumn = m_Line.FieldColumn();
    if (id.IsEmpty())
        Fail(u"DTR identifier expected.");
    const String segmentID = m_Line.Field(31);
    if (segmentID.IsEmpty())
        Fail(u"Segment identifier expected.");
    SegmentPtr segment;
    if (!m_State.set->FindSegment(segmentID, segment))
        Fail(u"%s is not a valid segment identifier.", segmentID.SQuote());
    const String keyID = m_Line.Field(40);
    if (keyID.IsEmpty())
        Fail(u"DTR key tag expected.");
    TagPtr keyTag;
    if (!FindTag(keyID, keyTag))
        Fail(u"%s is not a valid tag.", keyID.SQuote());
    String views[3];
    if (level == 1) {
        views[0] = m_Line.Field(49);
        views[1] = m_Line.Field(58);
        views[2] = m_Line.Field(67);
    }

    const Holdwell::CoPtr<IBlockDef> blockDef = CreateBlockDef(m_State.threadSafe);
    // The warning checks the ID as written in the file, before a document's ID is put in front of
    // it.
    WarnOfScriptPathID(id, level == 1 ? u"document" : u"block",
                       [&](const char16_t* format, const String& kind, const String& quoted) {
                           WarnAt(idColumn, format, kind, quoted);
                       });
    String blockID = id;
    if (level >= 2) {
        const Holdwell::CoPtr<IDocumentDef> document = parentBlock->GetDocumentDef();
        // The prefix is the document's ID, not the path of blocks: a level 3 block "POS" under
        // "HEAD" in document "ORDER" becomes "ORDER.POS".
        blockID = (document.IsNull() ? parentBlock->GetID() : document->GetID()) + u"." + id;
    }
    blockDef->SetID(blockID);
    blockDef->SetSegment(segment);
    blockDef->SetKeyTag(keyTag);
    if (level == 1) {
        Holdwell::CoPtr<IDocumentDef> existing;
        // A second document of the same ID is dropped and no token pushed, so its level 2 blocks
        // find no parent and fail instead of joining the first document.
        if (m_State.set->FindDocumentDef(blockID, existing)) {
            WarnAt(idColumn, LoadStringW(IDS_DEF_DTR_TWICE, "IDS_DEF_DTR_TWICE").c_str(), blockID.SQuote(),
                   m_State.line);
            return;
        }
        // The document definition is made whole before anything of it reaches the set:
        // a refused table name or key type leaves the set as it was.
        const Holdwell::CoPtr<IDocumentDef> document = CreateDocumentDef(m_State.threadSafe);
        document->SetSqlDest(DefReader::TableNameFromBlockID(blockID));
        document->SetRootBlockDef(blockDef);
        document->SetDefinitionSet(m_State.set.Get());
        // Looks the named views up in the segment, so its "fmt" records must have been read by
        // now. It comes last because it changes a segment that is already in the set, which a
        // refused document must not do.
        RenameLevelOneViews(segment, views);
    } else if (!AddChildBlockDef(parentBlock, blockDef)) {
        WarnAt(idColumn, LoadStringW(IDS_DEF_DTR_TWICE, "IDS_DEF_DTR_TWICE").c_str(), blockID.SQuote(),
               m_State.line);
        // A refused block is not pushed, so blocks one level deeper fail rather than attach to the
        // parent.
        return;
    }
    DefToken token{tokBlockDef};
    token.blockDef = blockDef;
    token.segment = segment;
    // The level is what the next "dtr" record compares to decide which blocks to close.
    token.level = level;
    Push(token);
}

} // namespace Private
} // namespace KelmarDef
