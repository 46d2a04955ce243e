// The references check at the end of "kx:DocumentDefs".
//
// The first pass repairs: a reference that names a missing document definition, a
// missing source segment or a missing source field is taken out of its segment and
// reported; the report lists, per segment,
//
//   Invalid segment definition: '<segment>'                      (once per run of its references)
//   - Broken Reference definition: ForeignKey='<key>' in segment '<source segment>'
//   - Reason: <reason>
//
// each line ended by "\r\n", and the error text holds the first 940 characters of it.
// The references of a segment are removed after its walk, so that the walk sees each
// once. The second pass, run only over a sound set, stops at the first source field
// that is missing or cannot be read from a table.
#include "KelmarDef_XMLDefReaderReferencesCheck.h"

#include "support/KelmarDef_Ordinal.h"
#include "support/KelmarDef_Resources.h"

#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Reference.h>
#include <KelmarDef_Segment.h>

#include <vector>

namespace KelmarDef {
namespace Private {

namespace {

using String = Textura::StringT<char16_t>;

constexpr int kReportLimit = 940;

template <class... A>
String Text(unsigned id, const char* idText, const A&... args)
{
    return String::_Format(LoadStringW(id, idText).c_str(), args...);
}

#define KELMARDEF_TEXT(id, ...) Text(id, #id, __VA_ARGS__)

bool Same(const Textura::LightStringT<char16_t>& a, const Textura::LightStringT<char16_t>& b)
{
    return OrdinalCompare(a, b) == 0;
}

// The source segment as the reference resolves it through the whole set: the root
// segment of its document definition, or for a block source the set's segment of its
// ID. Empty when it cannot be resolved.
SegmentPtr SourceSegmentOf(const DefinitionSetPtr& set, const Reference& reference)
{
    SegmentPtr segment;
    if (reference.GetSourceType() == Reference::stBlock) {
        set->FindSegment(reference.GetSourceSegmentID(), segment);
        return segment;
    }
    Holdwell::CoPtr<IDocumentDef> documentDef;
    if (!set->FindDocumentDef(reference.GetSourceDocumentDefID(), documentDef))
        return segment;
    const Holdwell::CoPtr<IBlockDef> root = documentDef->GetRootBlockDef();
    return root.IsNull() ? segment : root->GetSegment();
}

bool IsKeyTag(const FieldDef& field, const ISegment& segment)
{
    return field.CompareTagID(segment.GetKeyTagID()) == 0;
}

// Why the reference is broken; empty when it is not. Marks the source fields of the
// pairs that pass, and the foreign key's of a block reference, as primary reference
// fields on the way, also when a later pair breaks the reference.
String ReasonBroken(const DefinitionSetPtr& set, const Reference& reference)
{
    const String documentDefID = reference.GetSourceDocumentDefID();
    Holdwell::CoPtr<IDocumentDef> documentDef;
    if (!set->FindDocumentDef(documentDefID, documentDef))
        return KELMARDEF_TEXT(IDS_REFCHECK_NO_DOCUMENT_DEF, documentDefID.SQuote());

    const bool block = reference.GetSourceType() == Reference::stBlock;
    SegmentPtr source;
    if (block) {
        documentDef->FindSegment(reference.GetSourceSegmentID(), source);
    } else if (const Holdwell::CoPtr<IBlockDef> root = documentDef->GetRootBlockDef()) {
        source = root->GetSegment();
    }
    if (source.IsNull())
        return KELMARDEF_TEXT(IDS_REFCHECK_NO_SEGMENT, reference.GetSourceSegmentID().SQuote(),
                              documentDefID.SQuote());

    const String foreignKey = reference.GetForeignKey();
    const String sourceKey = reference.GetSourceKeyTagID();
    for (auto it = reference.GetValuesIterator(); !it.AtEnd(); it.Next()) {
        const String tag = it.c_At().first;
        const String path = it.c_At().second;
        if (!(block && Same(tag, foreignKey))) {
            FieldDefPtr field;
            if (path.IsEmpty() || !source->FindFieldDefByPath(path, field, false))
                return KELMARDEF_TEXT(IDS_REFCHECK_NO_FIELD_DEF, path.SQuote(), source->GetID().SQuote());
            if (field->CompareTagID(sourceKey) == 0 && !IsKeyTag(*field, *source) &&
                field->GetSqlDestCount() == 0)
                return KELMARDEF_TEXT(IDS_REFCHECK_KEY_WITHOUT_SQLDEST, field->GetTagPath().SQuote(),
                                      source->GetID().SQuote());
        }
        if (!path.IsEmpty())
            source->SetPrimaryRefField(path);
    }
    return String();
}

} // namespace

void CheckReferences(const DefinitionSetPtr& set)
{
    String report;
    const ISegment* lastReported = nullptr;
    for (auto segments = set->GetSegmentsIterator(); !segments.AtEnd(); segments.Next()) {
        const SegmentPtr segment = segments.c_At();
        std::vector<ReferencePtr> broken;
        for (auto it = segment->GetReferencesIterator(); !it.AtEnd(); it.Next()) {
            const ReferencePtr reference = it.c_At();
            const String reason = ReasonBroken(set, *reference);
            if (reason.IsEmpty())
                continue;
            if (lastReported != segment.Get())
                report += KELMARDEF_TEXT(IDS_REFCHECK_INVALID_SEGMENT, segment->GetID().SQuote()) + u"\r\n";
            lastReported = segment.Get();
            const SegmentPtr source = SourceSegmentOf(set, *reference);
            const String sourceID = source.IsNull() ? reference->GetSourceSegmentID() : source->GetID();
            report += KELMARDEF_TEXT(IDS_REFCHECK_BROKEN_REFERENCE, reference->GetForeignKey().SQuote(),
                                     sourceID.SQuote()) +
                      u"\r\n";
            report += KELMARDEF_TEXT(IDS_REFCHECK_REASON, reason) + u"\r\n";
            broken.push_back(reference);
        }
        for (const ReferencePtr& reference : broken)
            segment->RemoveReference(reference);
    }
    if (report.IsEmpty())
        return;
    if (report.Length() > kReportLimit)
        report = report.Left(kReportLimit) + u" ...";
    ThrowResourceError(IDS_ERR_REFERENCES_CHECK_FAILED, "IDS_ERR_REFERENCES_CHECK_FAILED", report);
}

void CheckReferenceSources(const DefinitionSetPtr& set)
{
    for (auto segments = set->GetSegmentsIterator(); !segments.AtEnd(); segments.Next()) {
        const SegmentPtr segment = segments.c_At();
        for (auto it = segment->GetReferencesIterator(); !it.AtEnd(); it.Next()) {
            const ReferencePtr reference = it.c_At();
            const SegmentPtr source = SourceSegmentOf(set, *reference);
            const String sourceID = source.IsNull() ? reference->GetSourceSegmentID() : source->GetID();
            for (auto pairs = reference->GetValuesIterator(); !pairs.AtEnd(); pairs.Next()) {
                const String tag = pairs.c_At().first;
                const String path = pairs.c_At().second;
                FieldDefPtr field;
                if (source.IsNull() || !source->FindFieldDefByPath(path, field, false))
                    ThrowResourceError(IDS_ERR_REFERENCE_SOURCE_NOT_FOUND,
                                       "IDS_ERR_REFERENCE_SOURCE_NOT_FOUND", segment->GetID().SQuote(),
                                       reference->GetID().SQuote(), path.SQuote(), sourceID.SQuote(),
                                       tag.SQuote());
                if (field->GetSqlDestCount() == 0 && !IsKeyTag(*field, *source))
                    ThrowResourceError(IDS_ERR_REFERENCE_SOURCE_NO_SQLDEST,
                                       "IDS_ERR_REFERENCE_SOURCE_NO_SQLDEST", segment->GetID().SQuote(),
                                       reference->GetID().SQuote(), path.SQuote(), sourceID.SQuote());
            }
        }
    }
}

#undef KELMARDEF_TEXT

} // namespace Private
} // namespace KelmarDef
