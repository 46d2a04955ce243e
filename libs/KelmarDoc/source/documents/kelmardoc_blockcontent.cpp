// Creating and restructuring a block's content: child blocks and fields at their
// defined places, the fields of a view, missing and inherited (hierarchical) fields,
// default values, removal of empty and inherited fields, and the change of the
// block's definition.
//
// A new field stands in the order of the definitions: behind every field whose
// definition comes before or is its own, before the first whose definition comes
// after (Field::ComparerByFieldDefOrder). A repeated field is numbered one past the
// repetition it follows.
#include <kelmardoc_block.h>

#include "documents/kelmardoc_blockresources.h"
#include "documents/kelmardoc_fieldstore.h"
#include "documents/kelmardoc_nodehelpers.h"

#include <kelmardoc_document.h>
#include <kelmardoc_dynamicview.h>

#include <Faulter_Errors.h>
#include <KelmarDef_SegmentLookups.h>
#include <Textura_Compare.h>
#include <vosk_RTF.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_block";

using String = Textura::StringT<char16_t>;

constexpr platform::ResourceString kStrings[] = {
    {Private::IDS_CANNOT_CREATE_CHILD_FIELD_NOT_LINKED,
     u"Das Unterfeld kann im Block nicht angelegt werden, weil der Block mit keinem Segment verbunden ist",
     u"Could not create child field in block, because block is not linked to segment"},
    {Private::IDS_CANNOT_CREATE_CHILD_FIELD_NO_ROOT,
     u"Das Unterfeld kann im Block nicht angelegt werden, weil das Segment %s des Blocks keine "
     u"Wurzel-Felddefinition mit TagID=%s enth\u00E4lt",
     u"Could not create child field in block, because block's segment %s does not contain root field "
     u"definition "
     u"with TagID=%s"},
    {Private::IDS_CANNOT_CREATE_CHILD_FIELD_NOT_INSIDE,
     u"Das Unterfeld kann im Block nicht angelegt werden, weil der Block in keinem Dokument ist",
     u"Could not create child field in block, because block is not inside of document"},
};

const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

bool SameText(const String& a, const String& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

// Calls `visit` with each of the segment's root definitions in the segment's order
// until it answers false. The model's own segment lends them in place; another kind is
// walked through its iterator, each definition held while it is visited.
template <class Visit>
void ForEachRootFieldDef(const KelmarDef::ISegment& segment, Visit&& visit)
{
    if (const KelmarDef::FieldDefTree::ChildList* roots = KelmarDef::RootFieldDefsInPlace(segment)) {
        for (auto it = roots->GetFirst(); it.IsValid(); it.Next()) {
            if (!visit(*it.cref_At()))
                return;
        }
        return;
    }
    for (auto it = segment.GetRootFieldDefsIterator(); !it.AtEnd(); it.Next()) {
        const KelmarDef::FieldDefPtrC held(it.c_At());
        if (!visit(*held))
            return;
    }
}

// Whether the block's fields are exactly one run for each of the segment's root
// definitions they have, in the segment's order, a repeated one numbered from 0 and a
// plain one alone: then the first of each run is the field that the look-up of its
// tag's first locus finds, as no other field has that tag. Not so when the fields are
// otherwise (of another segment's definition, out of order, a plain field twice), and
// every field is looked up by its tag.
bool FieldsAreRunsInRootDefOrder(const KelmarDef::ISegment& segment, const FieldArray* fields)
{
    const int count = fields ? fields->Count() : 0;
    if (count == 0)
        return false;
    int next = 0;
    bool runs = true;
    ForEachRootFieldDef(segment, [&](const KelmarDef::FieldDef& fieldDef) {
        for (int index = 0; next < count && (*fields)[next]->GetFieldDef_() == &fieldDef; ++next, ++index) {
            const int expected = fieldDef.IsRepeated() ? index : 0;
            if ((*fields)[next]->GetRepeatedIndex() != expected || (index > 0 && !fieldDef.IsRepeated())) {
                runs = false;
                return false;
            }
        }
        return next < count;
    });
    return runs && next == count;
}

Document* RequireDocument(const Block& block)
{
    Document* document = block.GetDocument_();
    if (!document)
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kFile, __LINE__);
    return document;
}

// The block and every block below it in pre-order (array order), without recursion.
std::vector<BlockPtr> Subtree(Block* top, bool recursive)
{
    std::vector<BlockPtr> blocks;
    std::vector<Block*> pending{top};
    while (!pending.empty()) {
        Block* block = pending.back();
        pending.pop_back();
        blocks.push_back(block->Self());
        if (!recursive)
            continue;
        for (int i = block->GetChildBlockCount() - 1; i >= 0; --i)
            pending.push_back(block->GetChildBlock(i).Get());
    }
    return blocks;
}

} // namespace

// ---- child blocks and fields --------------------------------------------------------------

BlockPtr Block::CreateChildBlock(const BlockDefPtrC& blockDef)
{
    return CreateChildBlock(
        blockDef,
        DocNodeInsertSpec(GetTree(), this,
                          GetChildren().IsEmpty() ? DocNodeLocation() : GetChildren().GetLast(), false));
}

BlockPtr Block::CreateChildBlock(const BlockDefPtrC& blockDef, const DocNodeInsertSpec& place)
{
    Document* document = GetDocument_();
    if (!document)
        Faulter::ThrowAssertException("!pDoc.IsEmpty()", kFile, __LINE__);
    return document->CreateBlock(blockDef, place);
}

FieldPtr Block::CreateChildField(const char16_t* tagID, const String& value)
{
    return CreateChildField(LightString(tagID), value);
}

FieldPtr Block::CreateChildField(const LightString& tagID, const String& value)
{
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = GetSegment();
    if (segment.IsNull())
        Private::ThrowBlockResourceError(Private::IDS_CANNOT_CREATE_CHILD_FIELD_NOT_LINKED,
                                         "IDS_CANNOT_CREATE_CHILD_FIELD_NOT_LINKED");
    KelmarDef::FieldDefPtr fieldDef;
    if (!const_cast<KelmarDef::ISegment*>(segment.Get())->FindRootFieldDef(tagID, fieldDef))
        Private::ThrowBlockResourceError(Private::IDS_CANNOT_CREATE_CHILD_FIELD_NO_ROOT,
                                         "IDS_CANNOT_CREATE_CHILD_FIELD_NO_ROOT", segment->GetID().SQuote(),
                                         String(tagID).SQuote());
    return CreateChildField(FieldDefPtrC(fieldDef), value);
}

FieldPtr Block::CreateChildField(const FieldDefPtrC& fieldDef, const String& value)
{
    if (fieldDef.IsNull())
        Faulter::ThrowAssertException("!pFieldDef.IsEmpty()", kFile, __LINE__);
    if (!GetDocument_())
        Private::ThrowBlockResourceError(Private::IDS_CANNOT_CREATE_CHILD_FIELD_NOT_INSIDE,
                                         "IDS_CANNOT_CREATE_CHILD_FIELD_NOT_INSIDE");
    FieldPtr field(new Field(IsThreadSafe()));
    field->SetFieldDef(fieldDef);
    if (!value.IsEmpty())
        field->SetValue(value);
    AddField(field);
    return field;
}

FieldPtr Block::CreateClonedChildField_(const FieldDefPtrC& fieldDef, String value, bool asRead, bool run)
{
    if (fieldDef.IsNull())
        Faulter::ThrowAssertException("!pFieldDef.IsEmpty()", kFile, __LINE__);
    Document* document = GetDocument_();
    if (!document)
        Private::ThrowBlockResourceError(Private::IDS_CANNOT_CREATE_CHILD_FIELD_NOT_INSIDE,
                                         "IDS_CANNOT_CREATE_CHILD_FIELD_NOT_INSIDE");
    FieldPtr field;
    if (asRead || run) {
        // What SetFieldDef and SetValue do to a new field of this class outside any block:
        // nobody hears it, it has no display values, no master, no dependents and no
        // parent whose flag would change; what is left is the definition, the value as
        // SetValue prepares it and the title text, which is taken before the field joins.
        field = NewReadField_(*fieldDef, std::move(value));
        if (!field->m_Value.IsEmpty())
            field->UpdateTitlePlainValue_();
    } else {
        field = FieldPtr(new (document->m_pFieldStore) Field(IsThreadSafe()));
        field->SetFieldDef(fieldDef);
        if (!value.IsEmpty())
            field->SetValue(value);
    }
    if (run) {
        if (TakesReadField_(*fieldDef) &&
            !Private::HasTagID(*field, m_pBlockDef.IsNull() ? nullptr : m_pBlockDef->GetKeyTag_())) {
            const auto& children = GetChildren();
            const Field* last = children.IsEmpty() ? nullptr : children.GetLast().cref_At()->AsField_();
            field->SetRepeatedIndex_(Private::RepetitionBehind(last, *field));
            if (AppendLoadedUnreported_(DocNodePtr(field))) {
                ++m_nUnfiledFields;
                return field;
            }
        }
        FileReadFields_();
    }
    AddField(field);
    return field;
}

FieldPtr Block::CreateReadChildField_(const KelmarDef::FieldDef& fieldDef, String value)
{
    const Document* document = GetDocument_();
    if (value.IsEmpty() || !document || !document->OnBlockChildAdded.IsEmpty()) {
        const FieldPtr field = CreateChildField(fieldDef.Self(), String());
        field->SetValue(value);
        return field;
    }
    const FieldPtr field = NewReadField_(fieldDef, std::move(value));
    AddField(field);
    field->ReadValueJoined_();
    return field;
}

FieldPtr Block::NewReadField_(const KelmarDef::FieldDef& fieldDef, String&& value) const
{
    // The fields read into a document lie together in its store.
    Document* document = GetDocument_();
    FieldPtr field(document ? new (document->m_pFieldStore) Field(IsThreadSafe())
                            : new Field(IsThreadSafe()));
    // A new field has no children, no script association, no display values and
    // nobody listening: its definition is set without the steps that undo an old one.
    field->m_bNotifyOnChange = fieldDef.GetNotifyOnChange();
    field->m_pFieldDef.Attach(&fieldDef, true);
    field->TakeReadValue_(std::move(value));
    return field;
}

bool Block::TakesReadField_(const KelmarDef::FieldDef& fieldDef) const
{
    const Document* document = GetDocument_();
    if (!document || !document->OnBlockChildAdded.IsEmpty() || !document->AnnouncementsSuperseded_() ||
        m_bIsSortingChildBlocks || !GetTree())
        return false;
    if (!fieldDef.IsRoot() || fieldDef.GetSegment_() != GetSegment_())
        return false;
    const auto& children = GetChildren();
    if (children.IsEmpty())
        return true;
    const Field* last = children.GetLast().cref_At()->AsField_();
    if (!last || !last->GetFieldDef_())
        return false;
    if (last->GetFieldDef_() == &fieldDef)
        return fieldDef.IsRepeated();
    // Else it ranks behind only as a later sibling: a definition of the segment's
    // roots among them (Field::ComparerByFieldDefOrder).
    return Private::FollowsAmongSiblings(*last->GetFieldDef_(), fieldDef);
}

FieldPtr Block::AppendReadField_(const KelmarDef::FieldDef& fieldDef, String value, ReadFieldFacts* facts)
{
    const auto& children = GetChildren();
    const Field* last = children.IsEmpty() ? nullptr : children.GetLast().cref_At()->AsField_();
    // A field of the definition of the field this block read last, behind that field,
    // takes over what the definition answered it. That field holds the definition, so
    // that the addresses compared name the objects the answers came from.
    Document* document = GetDocument_();
    Private::LastReadDefinition* known =
        document ? Private::LastReadDefinitionOf(document->m_pFieldStore) : nullptr;
    const KelmarDef::FieldDef* definition = &fieldDef;
    const bool repeated = known && last && known->block == this && known->blockDef == m_pBlockDef.Get() &&
                          known->field == last && known->definition == definition &&
                          last->GetFieldDef_() == definition;
    // Its master and dependents are looked up by their tags among the filed fields.
    const bool given = !repeated && facts && facts->linked >= 0;
    const bool linked = repeated ? known->linked
                        : given  ? facts->linked > 0
                                 : Private::HasLinkedFieldDefs(*definition);
    signed char title = repeated ? known->title : given ? facts->title : -1;
    const unsigned long titleLanguage = repeated ? known->language : given ? facts->language : 0;
    if (linked)
        FileReadFields_();
    const FieldPtr field = NewReadField_(fieldDef, std::move(value));
    field->SetRepeatedIndex_(Private::RepetitionBehind(last, *field));
    if (AppendLoadedUnreported_(DocNodePtr(field))) {
        ++m_nUnfiledFields;
    } else {
        FileReadFields_();
        AddField(field);
    }
    // As ReadValueJoined_, with the title test of UpdateTitlePlainValue_ answered once
    // for the definition in a language.
    unsigned long language = titleLanguage;
    if (!field->m_Value.IsEmpty()) {
        const Document::WriteLock lock(document, kFile, __LINE__);
        if (linked) {
            field->UpdateLink(field->m_Value);
            field->UpdateDependentFields(String(), field->m_Value);
        }
        const KelmarDef::ISegment* segment = definition->GetSegment_();
        // The set is asked in place: the segment holds its place in it meanwhile.
        const KelmarDef::IDefinitionSet* definitions = segment ? segment->GetDefinitionSet_() : nullptr;
        if (definitions) {
            // The language only picks a compound title: without any, the set's lock is
            // left alone.
            language = segment->GetCompoundTitleCount() > 0 ? definitions->GetLanguage() : 0;
            if (title < 0 || language != titleLanguage)
                title = field->IsTitleField(language) ? 1 : 0;
            if (title > 0)
                field->m_TitlePlainValue = vosk::RTFToPlain(field->m_Value, vosk::rtfLineEndCrLf);
        }
    }
    if (Private::LastReadDefinition* note =
            Private::LastReadDefinitionOf(document ? document->m_pFieldStore : nullptr)) {
        note->block = this;
        note->blockDef = m_pBlockDef.Get();
        note->field = field.Get();
        note->definition = definition;
        note->linked = linked;
        note->title = title;
        note->language = language;
    }
    if (facts) {
        facts->linked = linked ? 1 : 0;
        if (title >= 0) {
            facts->title = title;
            facts->language = language;
        }
    }
    return field;
}

void Block::FileReadFields_()
{
    if (m_nUnfiledFields == 0)
        return;
    DocNodeLocation at = GetChildren().GetLast();
    for (int i = 1; i < m_nUnfiledFields; ++i)
        at.Prev();
    PrepareFieldRoom_();
    Document* document = GetDocument_();
    // Under a reader's lock of the broadcaster each arrival's message would only
    // replace the one before: the run's last is made, and the one before a filing that
    // raises, so that the broadcaster holds what it held before.
    const bool superseded = document->ArrivalMessagesSuperseded_();
    Field* unannounced = nullptr;
    try {
        // Counted down before each is filed: a field whose filing raises is left as its
        // arrival would have left it, and those behind it stay in the run.
        for (; m_nUnfiledFields > 0; at.Next()) {
            --m_nUnfiledFields;
            Field* field = at.cref_At()->AsField_();
            FileChildField_(field, true);
            const bool announce = !superseded || m_nUnfiledFields == 0;
            document->DoBlockChildAdded(this, field, announce);
            unannounced = announce ? nullptr : field;
        }
    } catch (...) {
        if (unannounced)
            document->AnnounceBlockChildAdded_(this, unannounced);
        throw;
    }
}

void Block::AddField(const FieldPtr& field)
{
    if (field.IsNull())
        Faulter::ThrowAssertException("!pField.IsEmpty()", kFile, __LINE__);
    // The shared definitions are asked in place: their counts are left alone.
    const KelmarDef::ISegment* segment = GetSegment_();
    // A definition of the block's own segment is found there by its tag: only a
    // field of another segment's definition needs the look-up.
    const KelmarDef::FieldDef* fieldDef = field->GetFieldDef_();
    const bool own = fieldDef && segment && fieldDef->GetSegment_() == segment;
    if (!own) {
        // Through the counted pointer, which raises the null-pointer error for a block
        // without a segment.
        const Holdwell::CoPtrC<KelmarDef::ISegment> counted = GetSegment();
        KelmarDef::FieldDefPtr anyDepth;
        if (!const_cast<KelmarDef::ISegment*>(counted.operator->())
                 ->FindFieldDef(field->GetTagID(), anyDepth))
            Faulter::ThrowException(
                u"Could not insert child field in block, because block's segment %s does not contain "
                u"root field definition with TagID=%s",
                counted->GetID().SQuote(), field->GetTagID().SQuote());
    }
    PrepareFieldRoom_();
    Private::InsertByDefinitionOrder(this, m_pChildFields, field, kFile);
}

void Block::PrepareFieldRoom_()
{
    // The first field makes room for one of each root definition, so that a block
    // read field by field does not grow its array at every power of two.
    const KelmarDef::ISegment* segment = GetSegment_();
    if (m_pChildFields.IsNull() && segment)
        PreAllocateFields(segment->GetRootFieldDefCount());
}

void Block::PreAllocateFields(int count)
{
    if (count < 0)
        Faulter::ThrowAssertException("nNewCount >= 0", kFile, __LINE__);
    if (!m_pChildFields.IsNull())
        return;
    m_pChildFields = FieldArrayPtr(new FieldArray);
    m_pChildFields->Reserve(count);
    m_ChildFieldsByLocus.Reserve(count);
}

FieldPtr Block::CreateField(const String& fieldPath, const String& value)
{
    FieldPtr field;
    if (!FindDescendantField(fieldPath, field, true))
        return FieldPtr();
    field->SetValue(value);
    return field;
}

// ---- the fields of a view, missing and inherited fields -----------------------------------

void Block::CreateAllDefinedFields(const String& viewID, bool recursive)
{
    if (viewID.IsEmpty())
        Faulter::ThrowAssertException("!strViewID.IsEmpty()", kFile, __LINE__);
    CreateAllDefinedFields(DynamicViewPtrC(DynamicView::CreateView(Self(), viewID)), recursive);
}

void Block::CreateAllDefinedFields(const Holdwell::AutoPtrC<DynamicView>& view, bool recursive)
{
    CreateAllDefinedFields_(view, recursive, nullptr);
}

void Block::CreateAllDefinedFields_(const Holdwell::AutoPtrC<DynamicView>& view, bool recursive,
                                    std::vector<const Block*>* settled)
{
    if (view.IsNull())
        Faulter::ThrowAssertException("!pDynamicView.IsEmpty()", kFile, __LINE__);
    Document* document = RequireDocument(*this);
    const Private::UpdateBracket update(document);
    const std::size_t known = settled ? settled->size() : 0;
    for (const BlockPtr& block : Subtree(this, recursive)) {
        if (known > 0 && std::binary_search(settled->begin(), settled->begin() + known, block.Get())) {
            document->Changed(true);
            continue;
        }
        const int fields = document->GetFieldCount();
        block->CreateAllDefinedFields_(view);
        document->Changed(true);
        if (settled && document->GetFieldCount() == fields)
            settled->push_back(block.Get());
    }
}

void Block::CreateAllDefinedFields_(const Holdwell::AutoPtrC<DynamicView>& view)
{
    if (view.IsNull())
        Faulter::ThrowAssertException("!pDynamicView.IsEmpty()", kFile, __LINE__);
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = GetSegment();
    if (segment.IsNull())
        Faulter::ThrowAssertException("!pSegment.IsEmpty()", kFile, __LINE__);
    static const String kStatusTag(u"Status");
    const BlockPtrC self = Self();
    // While the fields are runs in the definitions' order, the run of the definition
    // visited starts at `next` of the fields as they are now: a field made here joins
    // at its definition's place, where the cursor passes it.
    const bool runs = FieldsAreRunsInRootDefOrder(*segment, m_pChildFields.Get());
    int next = 0;
    const auto passRun = [&](const KelmarDef::FieldDef& fieldDef) -> Field* {
        const FieldArray* fields = m_pChildFields.Get();
        const int count = fields ? fields->Count() : 0;
        if (next >= count || (*fields)[next]->GetFieldDef_() != &fieldDef)
            return nullptr;
        Field* first = (*fields)[next].Get();
        while (next < count && (*fields)[next]->GetFieldDef_() == &fieldDef)
            ++next;
        return first;
    };
    ForEachRootFieldDef(*segment, [&](const KelmarDef::FieldDef& fieldDef) {
        Field* first = runs ? passRun(fieldDef) : nullptr;
        if (!view->ContainsDef_(self, fieldDef))
            return true;
        // The tag's ID is lent by the definition; one without a tag raises as ever.
        if (!fieldDef.GetTag_())
            fieldDef.GetTagID();
        String keep;
        const LightString tagID = fieldDef.GetTagIDView_(keep);
        // The status field exists only in the root block.
        if (GetParent_() && Textura::StrCompareBinary(tagID.c_str(), tagID.Length(), kStatusTag.c_str(),
                                                      kStatusTag.Length()) == 0)
            return true;
        // A run's first is asked again whether it is still the first of its tag: whoever
        // heard of a field made here may have renumbered it.
        FieldPtr field;
        if (first && first->GetRepeatedIndex() == 0) {
            if (!first->IsGroup())
                return true;
            field = first->Self();
        } else {
            FindChildField(tagID, field, true);
            if (runs)
                passRun(fieldDef);
        }
        if (!field.IsNull() && field->IsGroup())
            field->CreateAllDefinedFields(view, true);
        return true;
    });
}

void Block::CreateMissingFields(const vosk::IteratorT_<FieldDefPtrC>& fieldDefs, bool recursive)
{
    Document* document = RequireDocument(*this);
    const Private::UpdateBracket update(document);
    for (const BlockPtr& block : Subtree(this, recursive)) {
        for (vosk::IteratorT_<FieldDefPtrC> it(fieldDefs); !it.AtEnd(); it.Next()) {
            FieldPtr field;
            block->FindChildField(it.c_At()->GetTagID(), field, true);
        }
    }
}

void Block::CreateHierarchicalFields(bool recursive)
{
    Document* document = RequireDocument(*this);
    const Private::UpdateBracket update(document);
    for (const BlockPtr& block : Subtree(this, recursive)) {
        block->CreateHierarchicalFields_();
        document->Changed(true);
    }
}

void Block::CreateHierarchicalFields_()
{
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = GetSegment();
    if (segment.IsNull())
        Faulter::ThrowException(
            u"Could not create hierarchical fields in block, because block is not linked to segment");
    Document* document = GetDocument_();
    if (!document)
        Faulter::ThrowException(
            u"Could not create hierarchical fields in block, because block is not inside of the document.");
    const Document::LockDirtyState keepDirtyState(document->Self());
    RemoveEmptyFields(false);
    RemoveHierarchicalFields(false);
    const String ownKeyTagID = m_pBlockDef->GetKeyTagID();
    for (auto it = segment->GetRootFieldDefsIterator(); !it.AtEnd(); it.Next()) {
        const FieldDefPtrC fieldDef(it.c_At());
        if (fieldDef->IsParagraph())
            continue;
        const String tagID = fieldDef->GetTagID();
        if (ContainsChildField(tagID))
            continue;
        for (Block* ancestor = GetParentBlock_(); ancestor; ancestor = ancestor->GetParentBlock_()) {
            // Key fields are never inherited.
            const BlockDefPtrC ancestorDef = ancestor->GetBlockDef();
            if (SameText(tagID, ownKeyTagID) ||
                (!ancestorDef.IsNull() && SameText(tagID, ancestorDef->GetKeyTagID())))
                break;
            FieldPtr source;
            if (!ancestor->FindChildField(FieldLocus(tagID, 0), source) || source->IsHierarchical())
                continue;
            FieldArray sources;
            if (source->IsRepeated())
                ancestor->FindRepeatedGroups(
                    tagID, vosk::InserterT_<const FieldPtr&>(vosk::ArrayInserterT<FieldPtr>(&sources)));
            else
                sources.Add(source);
            for (int i = 0; i < sources.Count(); ++i) {
                const DocNodePtr copy = sources[i]->CreateCopy(this, IDocumentContentFilterPtrC());
                if (copy.IsNull())
                    Faulter::ThrowAssertException("!pField.IsEmpty()", kFile, __LINE__);
                copy->AsField_()->SetHierarchical(true);
            }
            break;
        }
    }
}

void Block::InitializeFieldsWithDefaultValues(vosk::ArrayT<String>& fieldPaths, unsigned long language)
{
    if (fieldPaths.IsEmpty())
        return;
    struct ByText
    {
        int Compare(const String& a, const String& b) const
        {
            return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length());
        }
    };
    fieldPaths.Sort(ByText());
    fieldPaths.RemoveDuplicates(ByText());
    Document* document = RequireDocument(*this);
    for (int i = 0; i < fieldPaths.Count(); ++i) {
        FieldPtr field;
        if (!FindDescendantField(fieldPaths[i], field, true) || !field->ValueIsEmpty())
            continue;
        vosk::ArrayT<String> displayTexts;
        vosk::ArrayT<String> defaults;
        vosk::ArrayT<String> values;
        document->GetFieldValues(field, language, displayTexts, defaults, values);
        // The first value marked as default: a display text is a label, not a value.
        if (!defaults.IsEmpty())
            field->SetValue(defaults[0]);
    }
}

// ---- removal ------------------------------------------------------------------------------

void Block::RemoveEmptyFields(bool recursive)
{
    Document* document = RequireDocument(*this);
    const Private::UpdateBracket update(document);
    for (const BlockPtr& block : Subtree(this, recursive)) {
        if (block->RemoveEmptyFields_())
            document->Changed(true);
    }
}

bool Block::RemoveEmptyFields_()
{
    bool removed = false;
    for (int i = GetChildFieldCount() - 1; i >= 0; --i) {
        if (i >= GetChildFieldCount())
            continue;
        const FieldPtr field = (*m_pChildFields)[i];
        if (field->IsEmpty() && !field->GetFieldDef()->IsParagraph()) {
            field->Detach();
            removed = true;
        } else if (field->IsGroup()) {
            removed = field->RemoveEmptyChildFields() || removed;
        }
    }
    return removed;
}

void Block::RemoveHierarchicalFields(bool recursive)
{
    Document* document = RequireDocument(*this);
    const Private::UpdateBracket update(document);
    for (const BlockPtr& block : Subtree(this, recursive)) {
        if (block->RemoveHierarchicalFields_())
            document->Changed(true);
    }
}

bool Block::RemoveHierarchicalFields_()
{
    bool removed = false;
    for (int i = GetChildFieldCount() - 1; i >= 0; --i) {
        if (i >= GetChildFieldCount())
            continue;
        const FieldPtr field = (*m_pChildFields)[i];
        if (field->IsHierarchical()) {
            field->Detach();
            removed = true;
        }
    }
    return removed;
}

// ---- definitions --------------------------------------------------------------------------

void Block::GetInsertableBlockDefs(vosk::InserterT_<const Holdwell::CoPtr<KelmarDef::IBlockDef>&> out) const
{
    m_pBlockDef->GetChildBlockDefs(out);
}

void Block::GetInsertableFieldDefs(vosk::ArrayT<FieldDefPtrC>& out) const
{
    m_pBlockDef->GetRootFieldDefs(out);
}

bool Block::CanContainChildBlock(const BlockPtrC& child) const
{
    if (m_pBlockDef.IsNull() || child.IsNull() || child.Get() == this || IsDescendantOf(child.Get()))
        return false;
    const BlockDefPtrC childDef = child->GetBlockDef();
    if (childDef.IsNull())
        return false;
    const int depth = child->GetMaxBlockLevel() - child->GetLevel() + 1;
    const bool fits = m_pBlockDef->GetMaxLevel() >= m_pBlockDef->GetLevel() + depth;
    if (m_pBlockDef->ContainsChildBlockDef(childDef))
        return fits;
    BlockDefPtrC bySegment;
    return m_pBlockDef->FindChildBlockDefBySegmentID(child->GetSegmentID(), bySegment) &&
           child->CanTransformToBlockDef(bySegment) && fits;
}

bool Block::CanTransform_(const BlockDefPtrC& blockDef, const Block*& failing) const
{
    // The subtree in document order without recursion: each block against the
    // definition it would take; the first that cannot take one is reported.
    std::vector<std::pair<const Block*, BlockDefPtrC>> pending{{this, blockDef}};
    while (!pending.empty()) {
        const auto [block, target] = pending.back();
        pending.pop_back();
        if (block->m_pBlockDef.IsNull() || target.IsNull() ||
            block->m_pBlockDef->CompareSegmentID(target) != 0) {
            failing = block;
            return false;
        }
        for (int i = block->GetChildBlockCount() - 1; i >= 0; --i) {
            const Block* child = block->ChildBlocks_()->operator[](i).Get();
            BlockDefPtrC childTarget;
            target->FindChildBlockDefBySegmentID(child->GetSegmentID(), childTarget);
            pending.emplace_back(child, childTarget);
        }
    }
    return true;
}

bool Block::CanTransformToBlockDef(const BlockDefPtrC& blockDef) const
{
    const Block* failing = nullptr;
    return CanTransform_(blockDef, failing);
}

void Block::TransformToBlockDef(const BlockDefPtrC& blockDef)
{
    if (m_pBlockDef.IsNull())
        Faulter::ThrowAssertException("!m_pBlockDef.IsEmpty()", kFile, __LINE__);
    if (blockDef.IsNull())
        Faulter::ThrowAssertException("!pBlockDef.IsEmpty()", kFile, __LINE__);
    if (m_pBlockDef->CompareSegmentID(blockDef) != 0)
        Faulter::ThrowAssertException("m_pBlockDef->CompareSegmentID(pBlockDef) == 0", kFile, __LINE__);
    // The whole subtree is checked first, so that a descendant that cannot follow
    // leaves everything as it was.
    const Block* failing = nullptr;
    if (!CanTransform_(blockDef, failing))
        Faulter::ThrowException(u"Could not transform block with Key=%s to block definition %s, because its "
                                u"descendant block with Key=%s has no matching child block definition.",
                                m_Key.GetText().SQuote(), blockDef->GetID().SQuote(),
                                failing->GetKey().GetText().SQuote());
    Transform_(blockDef);
}

void Block::Transform_(const BlockDefPtrC& blockDef)
{
    const Private::UpdateBracket update(GetDocument().operator->());
    // The subtree without recursion, each block before its children.
    std::vector<std::pair<BlockPtr, BlockDefPtrC>> pending{{Self(), blockDef}};
    while (!pending.empty()) {
        const auto [block, target] = pending.back();
        pending.pop_back();
        const String oldKeyTagID = block->GetKeyFieldTagID();
        const FieldPtr oldKeyField = block->m_pKeyField;
        block->m_pBlockDef = target;
        if (!oldKeyField.IsNull() && !SameText(target->GetKeyTagID(), oldKeyTagID)) {
            FieldPtr newKeyField;
            block->FindChildField(target->GetKeyTagID(), newKeyField, true);
            if (newKeyField.IsNull())
                Faulter::ThrowAssertException("!pNewKeyField.IsEmpty()", kFile, __LINE__);
            if (newKeyField.Get() == oldKeyField.Get())
                Faulter::ThrowAssertException("pOldKeyField != pNewKeyField", kFile, __LINE__);
            newKeyField->SetValue(oldKeyField->GetValue());
            oldKeyField->Detach();
        }
        for (int i = block->GetChildBlockCount() - 1; i >= 0; --i) {
            const BlockPtr child = block->GetChildBlock(i);
            BlockDefPtrC childDef;
            target->FindChildBlockDefBySegmentID(child->GetSegmentID(), childDef);
            pending.emplace_back(child, childDef);
        }
    }
}

void Block::SetBlockDef(const BlockDefPtrC& blockDef)
{
    if (blockDef.Get() == m_pBlockDef.Get())
        return;
    if (!m_pBlockDef.IsNull() && !blockDef.IsNull() && m_pBlockDef->CompareSegmentID(blockDef) == 0 &&
        CanTransformToBlockDef(blockDef)) {
        Transform_(blockDef);
        return;
    }
    RemoveAllChildNodes();
    m_pBlockDef = blockDef;
}

} // namespace KelmarDoc
