// The checks a document runs before it is saved: the required fields that are empty
// or missing, and the fields whose terms an index does not confirm reliably. Both
// walk the block and every block below it and report field paths.
#include <kelmardoc_block.h>

#include <kelmardoc_evalcontextforexpr.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexEntry.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarIdx_Hits.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_SectionSpec.h>
#include <KelmarIdx_TermUnit.h>
#include <Streams_MemTypedStreams.h>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_block";

using String = Textura::StringT<char16_t>;
using FieldDefPtr = Holdwell::AutoPtr<KelmarDef::FieldDef>;

// Whether the field's own definition has a required condition: a field whose
// definition has none is never required.
bool MayBeRequired(const Field& field)
{
    const KelmarDef::FieldDef* fieldDef = field.GetFieldDef_();
    return fieldDef && fieldDef->HasRequiredCondition();
}

// The check of one field definition of the block's segment.
void CheckFieldDef_(Block& block, const FieldDefPtr& fieldDef, vosk::ArrayT<String>& paths)
{
    const String tag = fieldDef->GetTagID();
    const KelmarDef::FieldDef* groupDef = fieldDef->GetParent_();
    if (!groupDef) {
        FieldPtr field;
        if (block.FindChildField(tag, field, false)) {
            if (field->IsRequired() && (field->ValueIsEmpty() || field->IsHierarchical()))
                paths.Add(field->GetPath());
        } else if (fieldDef->HasRequiredCondition()) {
            // A definition without a condition is never required: no context for it.
            const EvalContextPtr context(new EvalContext(block.Self()));
            if (fieldDef->IsRequired(*context))
                paths.Add(block.GetPath() + u"/" + tag);
        }
    } else {
        const String groupTag = groupDef->GetTagID();
        const int occurrences = block.GetChildFieldCount(groupTag);
        for (int j = 0; j < occurrences; ++j) {
            FieldPtr group;
            if (!block.FindChildField(FieldLocus(groupTag, j), group))
                Faulter::ThrowAssertException("!pParentField.IsEmpty()", kFile, __LINE__);
            FieldPtr member;
            if (group->FindChildField(tag, member, false)) {
                if (!member->IsHierarchical() && member->IsRequired() && member->ValueIsEmpty())
                    paths.Add(member->GetPath());
                continue;
            }
            if (!fieldDef->HasRequiredCondition())
                continue;
            const EvalContextPtr context(new EvalContext(block.Self()));
            context->SetParentDocNode(DocNodePtrC(group->Self()));
            if (fieldDef->IsRequired(*context))
                paths.Add(block.GetPath() + u"/" + groupTag + String::_Format(u"[%d].", j) + tag);
        }
    }
}

// The checks of one field definition, then those of its members. When no field of
// the block may be required, a definition without a condition reports nothing,
// whether its fields are there or not, and is not looked for.
void CollectEmptyRequiredFields_(Block& block, const FieldDefPtr& fieldDef, bool fieldsMayBeRequired,
                                 vosk::ArrayT<String>& paths)
{
    if (fieldDef.IsNull())
        Faulter::ThrowAssertException("!pFieldDef.IsEmpty()", kFile, __LINE__);
    if (fieldsMayBeRequired || fieldDef->HasRequiredCondition())
        CheckFieldDef_(block, fieldDef, paths);
    if (!fieldDef->ContainsChildFieldDefs())
        return;
    for (auto it = fieldDef->GetChildFieldDefsIterator(); !it.AtEnd(); it.Next())
        CollectEmptyRequiredFields_(block, it.c_At(), fieldsMayBeRequired, paths);
}

} // namespace

// The segment's field definitions are visited in the order of their tree, each
// top-level definition followed by its members. When no field of the block may be
// required only the definitions with a required condition report anything, and the
// segment keeps the list of those: the other definitions are not visited.
void Block::CollectEmptyRequiredFields(vosk::ArrayT<String>& paths)
{
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = GetSegment();
    if (segment.IsNull())
        Faulter::ThrowAssertException("!pSegment.IsEmpty()", kFile, __LINE__);
    // Whether a field of the block, or a member of one, may be required: read where
    // the block and its fields hold them, without a counted pointer each.
    bool fieldsMayBeRequired = false;
    const int fieldCount = GetChildFieldCount();
    for (int i = 0; i < fieldCount && !fieldsMayBeRequired; ++i) {
        const Field& field = *(*m_pChildFields)[i];
        fieldsMayBeRequired = MayBeRequired(field);
        const FieldArray* members = field.ChildArray_();
        for (int m = 0; members && m < members->Count() && !fieldsMayBeRequired; ++m)
            fieldsMayBeRequired = MayBeRequired(*(*members)[m]);
    }
    if (fieldsMayBeRequired) {
        for (auto it = segment->GetRootFieldDefsIterator(); !it.AtEnd(); it.Next())
            CollectEmptyRequiredFields_(*this, it.c_At(), true, paths);
    } else {
        const auto required = segment->GetRequiredFieldDefs();
        for (const FieldDefPtr& fieldDef : *required)
            CheckFieldDef_(*this, fieldDef, paths);
    }

    for (int i = 0; i < GetChildBlockCount(); ++i)
        (*m_pChildBlocks)[i]->CollectEmptyRequiredFields(paths);
}

void Block::CollectIndexUncheckedFields(const Holdwell::CoPtrC<KelmarIdx::IIndex>& index,
                                        vosk::InserterT_<const String&> paths) const
{
    for (int i = 0; i < GetChildFieldCount(); ++i) {
        const FieldPtrC field = (*m_pChildFields)[i];
        if (!CheckFieldThroughIndex(index, field))
            paths.Add(field->GetPath());
        for (int c = 0; c < field->GetChildFieldCount(); ++c) {
            const FieldPtrC child = field->GetChildField(c);
            if (!CheckFieldThroughIndex(index, child))
                paths.Add(child->GetPath());
        }
    }
    for (int i = 0; i < GetChildBlockCount(); ++i)
        (*m_pChildBlocks)[i]->CollectIndexUncheckedFields(index, paths);
}

bool Block::CheckFieldThroughIndex(const Holdwell::CoPtrC<KelmarIdx::IIndex>& index,
                                   const FieldPtrC& field) const
{
    if (field.IsNull())
        Faulter::ThrowAssertException("!pField.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtrC<KelmarDef::FieldDef> fieldDef = field->GetFieldDef();
    if (fieldDef.IsNull())
        return true;
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set =
        m_pBlockDef.IsNull() ? Holdwell::CoPtrC<KelmarDef::IDefinitionSet>()
                             : m_pBlockDef->GetDefinitionSet();
    const unsigned long language = set.IsNull() ? 0 : set->GetLanguage();
    const Holdwell::CoPtr<vosk::_IMatch> reliable = KelmarIdx::CreateMatchReliableIndexItem();

    for (auto it = fieldDef->GetIndexEntriesIterator(); !it.AtEnd(); it.Next()) {
        const Holdwell::AutoPtr<KelmarDef::IndexEntry> entry = it.c_At();
        if (!entry->GetCheckOnSave())
            continue;
        const String value = field->GetPlainValue();
        if (value.IsEmpty())
            continue;
        if (index.IsNull())
            return false;
        const KelmarDef::IndexSectionPtrC indexSection = entry->GetIndexSection();
        Holdwell::CoPtr<KelmarIdx::ISection> section;
        if (!index->FindSection(KelmarIdx::SectionSpec(indexSection, language), section))
            return false;
        const KelmarDef::DelimiterSetW delimiters = indexSection->GetDelimiters();
        const KelmarDef::DelimiterModeEnum mode = indexSection->GetDelimiterMode();
        Streams::MemTextReadStreamT<char16_t> stream(value);
        String term;
        int counter = -1;
        while (field->ReadIndexTerm(term, counter, stream, delimiters, mode)) {
            if (term.IsEmpty())
                Faulter::ThrowAssertException("!term.IsEmpty()", kFile, __LINE__);
            const KelmarIdx::TermUnit unit(indexSection, term, fieldDef->GetType());
            Holdwell::CoPtr<KelmarIdx::IDescriptor> descriptor;
            if (!section->FindDescriptor(unit, KelmarIdx::ccCaseInsensitive, false, descriptor, false))
                return false;
            vosk::ArrayT<KelmarIdx::TermHitPtr> hits;
            vosk::ArrayInserterT<KelmarIdx::TermHitPtr> inserter(&hits);
            descriptor->GetTermHitsBegin()->GetNextElements(inserter,
                                                            Holdwell::CoPtrC<vosk::_IMatch>(reliable), 1);
            if (hits.IsEmpty())
                return false;
        }
    }
    return true;
}

} // namespace KelmarDoc
