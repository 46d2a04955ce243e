// The index-term records of definition files and the completion of a read: index
// entries, virtual index terms and references.
//
//   thr  tag(13) section(22) check(31) save check(40) link kind(49)
//        check "chk": the entry only verifies; neither "inv" nor "chk": the section
//        checks against candidates. Save check "error": checked on saving. Link kind
//        "load" (data) or "thes" (source), ignoring case, pairs the field with the
//        fields of other records of the same section ID (the link).
//
// A "thr" whose section has "thc" children opens a virtual index term of the field
// (its primary field); the "thr" records on those children that follow add their
// fields to the term's mask, joined by ";", the fields of one repeated group inside
// a group node of their own.
//
// At the end of the read every field of a link's data becomes a reference to each
// document definition whose root segment holds a source field of the link, and the
// source field gets the SQL destination "<table>.REF_<tag>" that the reference reads.
#include "KelmarDef_DefReaderRecords.h"
#include "model/KelmarDef_DefinitionSetImpl.h"

#include <KelmarDef_IndexEntry.h>
#include <KelmarDef_PathPanelMaskExpressions.h>
#include <KelmarDef_Reference.h>
#include <KelmarDef_VirtualIndexTerm.h>

#include <cstring>

namespace KelmarDef {
namespace Private {

namespace {

namespace Mask = PathPanelMask;

// Folds both sides to the same key, so "LOAD" and "load" compare equal. Blanks still count, so the
// caller passes a field that is already trimmed.
bool EqualsIC(const String& text, const char16_t* keyword)
{
    return FoldedKey(text) == FoldedKey(Textura::LightStringT<char16_t>(keyword));
}

Mask::ExpressionPtr FieldNode(const String& tagPath)
{
    return Mask::ExpressionPtr(Mask::New<Mask::Field>(tagPath));
}

// left ";" right
Mask::ExpressionPtr Joined(const Mask::ExpressionPtr& left, const Mask::ExpressionPtr& right)
{
    // The second AppendRight works on the result of the first, so the separator lands between the
    // two sides: A and B give A;B.
    return left->AppendRight(Mask::ExpressionPtr(Mask::New<Mask::Literal>(String(u";"))))->AppendRight(right);
}

Holdwell::AutoPtr<Mask::RepeatedGroup> GroupNode(const String& tagID, const Mask::ExpressionPtr& expression)
{
    const Holdwell::AutoPtr<Mask::RepeatedGroup> group = Mask::New<Mask::RepeatedGroup>(tagID);
    group->SetExpression(expression);
    return group;
}

} // namespace

// The mask grows by one field per call, in the order of the "thr" lines. With primary field P,
// top-level fields A and B give P;A and then P;A;B. Where P, A and B are children of group G, the
// result is G(P;A) and then G(P;A;B); a field C of another group H following that gives
// G(P;A;B);H(C).
void DefRecordReader::AppendToTerm(const VirtualIndexTermPtr& term, const FieldDefPtr& field)
{
    Mask::ExpressionPtr expression = term->GetPathPanelExpression();
    const String primary = term->GetPrimaryFieldTagID();
    const String tagID = field->GetTagID();
    const FieldDefPtr parent = field->GetParent();
    const Mask::ExpressionPtr node = FieldNode(tagID);
    // No mask yet: this is the first field added to the term, and the only time the primary field
    // can enter the mask, placed ahead of it.
    if (expression.IsNull()) {
        if (parent.IsNull()) {
            expression = primary.IsEmpty() ? node : Joined(FieldNode(primary), node);
        } else {
            // The primary field shares the group node only if the group has it as a child.
            // Otherwise the mask starts with the new field alone.
            const bool withPrimary = !primary.IsEmpty() && parent->ContainsChildFieldDef(primary);
            expression = Mask::ExpressionPtr(
                GroupNode(parent->GetTagID(), withPrimary ? Joined(FieldNode(primary), node) : node));
        }
    } else {
        const bool inGroup = expression->IsRepeatedGroup();
        // The two sides are equal in exactly two cases: a top-level field meets a mask that is a
        // group, or a group's child meets a mask that is not one. The error does not leave the
        // record, so unless the report raises, the field is still joined below, outside any group
        // node.
        if (parent.IsNull() == inGroup)
            ReportError(u"Wrong tag %s for index term.", tagID);
        if (!inGroup || parent.IsNull()) {
            expression = Joined(expression, node);
        } else {
            // A reference into the mask's own node: a field of the same group is added in place,
            // and `expression` itself need not change. A field of a different group gets a new
            // node behind the present mask.
            auto& group = dynamic_cast<Mask::RepeatedGroup&>(*expression);
            if (group.GetTagIDPath() == parent->GetTagID())
                group.SetExpression(Joined(group.GetExpression(), node));
            else
                expression = Joined(expression, Mask::ExpressionPtr(GroupNode(parent->GetTagID(), node)));
        }
    }
    term->SetPathPanelExpression(expression);
}

// Works in three steps: finds the field, opens or extends a virtual index term, then adds the
// index entry and notes the link. Contexts above the segment or term are popped before anything is
// checked, so they are gone even if the line then fails.
void DefRecordReader::Thr()
{
    if (!PopUntil(tokSegment, tokVirtualIndexTerm))
        Fail(u"THR must be inside of segment definition or VirtualIndexTerm definition.");
    const String tagField = m_Line.Field(13);
    TagPtr tag;
    if (!FindTag(tagField, tag))
        Fail(u"%s is not a valid tag.", tagField.SQuote());
    // Valid for both kinds of context, because a term's token also carries its segment. From here
    // on the tag's own ID is used, as the look-up may have matched the text ignoring case.
    const SegmentPtr segment = Top()->segment;
    FieldDefPtr field;
    if (!FindField(segment, tag->GetID(), field))
        Fail(u"Segment %s does not contain SGT or SGF entry for tag %s.", segment->GetID().SQuote(),
             tagField.SQuote());

    // The fields must be read in column order, since each call starts where the one before
    // stopped. With columns 14 to 22 blank and "chk" at column 23, skipping the blanks takes the
    // cursor past the end column, so the section comes back empty and the next call still reads
    // "chk".
    const String sectionID = m_Line.Field(22);
    // Kept now, because each later field moves the reported column on.
    const int sectionColumn = m_Line.FieldColumn();
    const String checkMode = m_Line.Field(31);
    const String saveCheck = m_Line.Field(40);
    const String linkKind = m_Line.Field(49);
    IndexSectionPtr section;
    // A missing section is no error yet: the ID may be that of a "thc" child, which needs no
    // section of its own.
    m_State.set->FindIndexSection(sectionID, section);
    // The comparison is exact, unlike that of the link kind, and an empty check field also allows
    // candidates. The flag is only ever switched on here, so one such line is enough for the whole
    // section.
    if (checkMode != u"inv" && checkMode != u"chk" && !section.IsNull())
        section->SetAllowCheckAgainstCandidates(true);

    const auto children = m_State.theChildren.find(Textura::ToStdString(sectionID));
    if (children != m_State.theChildren.end() && !children->second.empty()) {
        if (section.IsNull())
            FailAt(sectionColumn, u"%s does not match to existing THE entry.", sectionID.SQuote());
        VirtualIndexTermPtr term;
        // A segment has one term per primary tag here: a repeated line finds the earlier term, and
        // the fields that follow extend its mask.
        if (!segment->FindVirtualIndexTerm(tag->GetID(), term)) {
            term = VirtualIndexTerm::Create(m_State.threadSafe);
            term->SetIndexSection(section.Get());
            term->SetPrimaryFieldTagID(tag->GetID());
            segment->AttachVirtualIndexTerm(term);
        }
        // The new term replaces the open one instead of nesting in it, so the segment stays
        // directly beneath.
        if (TopIs(tokVirtualIndexTerm))
            m_State.tokens.pop_back();
        DefToken token{tokVirtualIndexTerm};
        token.segment = segment;
        token.term = term;
        Push(token);
    } else if (TopIs(tokVirtualIndexTerm)) {
        // The term stays open for the next line. A section that is not among its children leaves
        // the mask unchanged, and the line still goes on to its entry and link.
        const VirtualIndexTermPtr term = Top()->term;
        const auto termChildren = m_State.theChildren.find(Textura::ToStdString(term->GetIndexSectionID()));
        if (termChildren != m_State.theChildren.end() &&
            termChildren->second.count(Textura::ToStdString(sectionID)) > 0)
            AppendToTerm(term, field);
    } else if (section.IsNull()) {
        FailAt(sectionColumn, u"%s does not match to existing THE entry.", sectionID.SQuote());
    }

    // One entry per field and section: the first line decides its two check settings, and a
    // repeated line leaves them alone.
    if (!section.IsNull() && !field->ContainsIndexEntry(sectionID)) {
        const IndexEntryPtr entry = IndexEntry::Create(m_State.threadSafe, section, field);
        entry->SetVerificationOnly(checkMode == u"chk");
        entry->SetCheckOnSave(saveCheck == u"error");
    }

    // Links keep the field's whole path, while the mask above uses the bare tag ID. Only texts are
    // noted here; linking waits for the end of the read, so data and source may appear in either
    // order.
    const String tagPath = field->GetTagPath();
    if (EqualsIC(linkKind, u"load")) {
        m_State.referenceData.Add(sectionID, segment->GetID(), tagPath);
        if (m_Reader.DiagnosticLevel >= 2)
            Warn(u"Reference data. segment: %s, TagID: %s, id of link: %s.", segment->GetID(), tagPath,
                 sectionID);
    } else if (EqualsIC(linkKind, u"thes")) {
        m_State.referenceSources.Add(sectionID, segment->GetID(), tagPath);
        if (m_Reader.DiagnosticLevel >= 2)
            Warn(u"Reference source. segment: %s, TagID: %s, id of link: %s.", segment->GetID(), tagPath,
                 sectionID);
    }
}

// ---- the completion ----------------------------------------------------------------

namespace {

constexpr const char16_t* kQuestRule = u"QuestRule_Default";

// The first document definition whose root segment has exactly this ID.
Holdwell::CoPtr<IDocumentDef> DocumentOfRootSegment(const DefinitionSetPtr& set, const String& segmentID)
{
    // Walks the documents one by one and passes over those without a root block. The result is
    // null if none matches, and the caller then makes no reference.
    for (auto it = set->GetDocumentDefsIterator(); !it.AtEnd(); it.Next()) {
        const Holdwell::CoPtr<IDocumentDef> document = it.c_At();
        const Holdwell::CoPtr<IBlockDef> root = document->GetRootBlockDef();
        if (!root.IsNull() && root->GetSegmentID() == segmentID)
            return document;
    }
    return {};
}

void EnsureQuestRule(const DefinitionSetPtr& set)
{
    QuestionMarkTermsPtr terms;
    // Called for each reference that needs the rule, so a rule already stored under this name is
    // kept as it is.
    if (set->FindQuestionMarkTerms(kQuestRule, terms))
        return;
    terms = QuestionMarkTermsPtr(new QuestionMarkTermsHashMap);
    // Each pair maps a question mark beside another character to that character alone, as "?," to
    // ",".
    terms->Set(u")?", u")");
    terms->Set(u"?)", u")");
    terms->Set(u"?,", u",");
    terms->Set(u"? ", u" ");
    set->SetQuestionMarkTerms(kQuestRule, terms);
}

String MessageOf(const Faulter::InformativeException& e)
{
    const char* message = e.what();
    String text;
    text.CopyCP(Textura::CP_ACP, message, static_cast<int>(std::strlen(message)));
    return text;
}

// The notes of the completion: warnings without line and column.
template <class... A>
void Note(DefReader& reader, DefReadState& state, const char16_t* format, const A&... args)
{
    // If the warning raises, the flag stays set. That is how Completing tells a raised report from
    // an object's refusal.
    state.reporting = true;
    reader.Warning(0, 0, format, args...);
    state.reporting = false;
}

// A reference the objects refuse to complete (a tag path they cannot read) is the
// read's error, and the others are completed all the same. A note that raised
// passes on.
template <class Step>
void Completing(DefReader& reader, DefReadState& state, const Step& step)
{
    try {
        step();
    } catch (const Faulter::AbortException&) {
        throw;
    } catch (const Faulter::InformativeException& e) {
        // Cleared before passing on, so that the flag does not outlive the report it belongs to.
        if (state.reporting) {
            state.reporting = false;
            throw;
        }
        // The message goes in as an argument, so a percent sign in it is not read as a format.
        reader.Error(0, 0, u"%s", MessageOf(e));
    }
}

// Pairs every data field of a link with every source field: two data fields and three sources make
// six steps, each guarded on its own.
void LinkReferences(DefReader& reader, DefReadState& state)
{
    const DefinitionSetPtr& set = state.set;
    for (const String& link : state.referenceData.Links()) {
        // Never null, since an ID is listed only when its pairs are created.
        const LinkTable::Pairs& data = *state.referenceData.Find(link);
        const LinkTable::Pairs* sources = state.referenceSources.Find(link);
        if (sources == nullptr) {
            if (reader.DiagnosticLevel >= 2) {
                String places;
                for (const auto& [segmentID, tagPath] : data)
                    places +=
                        u"\r\n\t- segment id: " + segmentID.SQuote() + u", FieldDef: " + tagPath.SQuote();
                Note(reader, state,
                     u"Reference with id %s is defined, but not used.\r\n\tThere are no any reference "
                     u"source for this reference data.\r\n\tReference data: %s",
                     link.SQuote(), places);
            }
            continue;
        }
        // Named references, not structured bindings: the step's lambda captures them.
        for (const auto& dataPair : data) {
            const String& dataSegmentID = dataPair.first;
            const String& dataPath = dataPair.second;
            for (const auto& sourcePair : *sources) {
                const String& sourceSegmentID = sourcePair.first;
                const String& sourcePath = sourcePair.second;
                Completing(reader, state, [&] {
                    const Holdwell::CoPtr<IDocumentDef> document =
                        DocumentOfRootSegment(set, sourceSegmentID);
                    SegmentPtr segment;
                    // Leaves this step only; the loops go on with the next pair, and nothing is
                    // reported.
                    if (document.IsNull() || !set->FindSegment(dataSegmentID, segment))
                        return;
                    const ReferencePtr reference = Reference::Create(state.threadSafe);
                    ReferencePtr existing;
                    // An earlier reference on the same field does not stop the new one. It is
                    // added as well, carrying a breakage message that names the earlier source
                    // document.
                    if (segment->FindReference(dataPath, existing)) {
                        String message;
                        message.Format(
                            u"Reference with id %s already exists in segment %s with SourceDocumentDef=%s.",
                            dataPath.SQuote(), segment->GetID().SQuote(),
                            existing->GetSourceDocumentDefID().SQuote());
                        reference->SetBreakageMessage(message);
                        if (reader.DiagnosticLevel >= 2)
                            Note(reader, state, u"%s", message);
                    }
                    reference->SetSourceType(Reference::stDocument);
                    reference->SetSourceDocumentDefID(document->GetID());
                    reference->SetSourceSegmentID(sourceSegmentID);
                    reference->SetFieldSource(dataPath, sourcePath);
                    reference->SetForeignKey(dataPath);
                    // Looked up by the data field's path, not by the link ID, and matched exactly.
                    if (state.questSections.count(Textura::ToStdString(dataPath)) > 0) {
                        EnsureQuestRule(set);
                        // By name only: the reference follows the set's rule.
                        reference->SetQuestionMarkRule(kQuestRule, false);
                    }
                    // Added last, so a reference that refused one of the settings above never
                    // reaches the segment.
                    segment->AddReference(reference);
                    if (reader.DiagnosticLevel >= 1)
                        Note(reader, state, u"Link reference (%s, %s) -> (%s, %s) [%s].",
                             dataSegmentID.SQuote(), dataPath.SQuote(), sourceSegmentID.SQuote(),
                             sourcePath.SQuote(), document->GetID());
                });
            }
        }
    }
}

void GenerateSqlDests(DefReader& reader, DefReadState& state)
{
    for (auto segments = state.set->GetSegmentsIterator(); !segments.AtEnd(); segments.Next()) {
        for (auto references = segments.c_At()->GetReferencesIterator(); !references.AtEnd();
             references.Next()) {
            const ReferencePtr reference = references.c_At();
            Completing(reader, state, [&] {
                // A reference that already has a destination keeps it.
                if (!reference->GetPrimarySqlDest().IsNull())
                    return;
                const SegmentPtr source = reference->GetSourceSegment();
                const String keyPath = reference->GetSourceKeyTagID();
                FieldDefPtr field;
                if (source.IsNull() || !source->FindFieldDefByPath(keyPath, field, false))
                    return;
                // For a document with the SQL destination ORDERS and the field tag CUSTNO, this
                // gives ORDERS.REF_CUSTNO. The tag's ID is used, not its path.
                const String column =
                    reference->GetSourceDocumentDef()->GetSqlDest() + u".REF_" + field->GetTagID();
                field->AddSqlDest(column, String(), u"DOCKEY", u"BLOCKKEY", String(), String(), String(),
                                  String(), false, true, false);
                // The column is only entered in the definitions, and nothing here creates it in
                // the database, hence the note.
                if (reader.DiagnosticLevel >= 1)
                    Note(reader, state,
                         u"Make sure your database contains column %s.\r\n\tSQLDest for FieldDef %s in "
                         u"segment %s was generated.",
                         column.SQuote(), keyPath.SQuote(), source->GetID().SQuote());
            });
        }
    }
}

} // namespace

// Linking has to come first, because the second pass walks the references stored in the segments.
void CompleteReferences(DefReader& reader, DefReadState& state)
{
    // A read that an abort ended in the middle of a report is still completed, with the flag left
    // set. Completing could then mistake a refusal for a raised report.
    state.reporting = false;
    LinkReferences(reader, state);
    GenerateSqlDests(reader, state);
}

} // namespace Private
} // namespace KelmarDef
