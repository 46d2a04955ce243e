// The document updater.
#include <kelmardoc_documentupdater.h>

#include "documents/kelmardoc_enumtexts.h"

#include <kelmardoc_document.h>
#include <kelmardoc_evalcontextforexpr.h>
#include <kelmardoc_field.h>

#include <Faulter_Errors.h>
#include <KelmarDef_PathPanelMaskParser.h>
#include <markwell_xmlencoding.h>

#include <exception>

namespace KelmarDoc {

namespace FieldAssociation {

namespace {

const vosk::EnumNameTableT<ParentOfFieldEnum> kParentOfField{"pfGroupField", "pfCurrentBlock", "pfRootBlock"};

} // namespace

KELMARDOC_DEFINE_ENUM_TEXTS(ParentOfFieldEnum, kParentOfField)

} // namespace FieldAssociation

namespace {

constexpr const char kFile[] = "source\\kelmardoc_documentupdater";

using String = Textura::StringT<char16_t>;
using FieldAssociation::pfGroupField;
using FieldAssociation::pfRootBlock;

// A target that the segment does not let exist where it is looked for.
[[noreturn]] void ErrTargetNotCreated(const String& tagPath, const BlockPtr& block)
{
    Faulter::ThrowException(u"The update's target field %s can be neither found nor created in block %s.",
                            tagPath.SQuote(), block->GetKey().GetText().SQuote());
}

// Writes a target whose lookup was allowed to create it. A field that is still null here raises an
// exception that reaches DoUpdate, and the document is then not saved.
void SetTarget(const FieldPtr& field, const String& tagPath, const BlockPtr& block, const String& value)
{
    if (field.IsNull())
        ErrTargetNotCreated(tagPath, block);
    field->SetValue(value);
}

// A group item's condition: an empty value matches a missing or empty field.
bool GroupConditionHolds(const FieldPtr& field, const String& value)
{
    // The test for an empty value comes first because a missing field has to count as a match
    // here; for other values a missing field is a mismatch. A null field gives true for "" and
    // false for "A".
    if (value.IsEmpty())
        return field.IsNull() || field->ValueIsEmpty();
    return !field.IsNull() && field->CompareValue(value) == 0;
}

// Applies one item to one block at a time. It holds nothing but the root block, taken once from
// the document, so a single object serves all items and blocks of a run.
class DocumentUpdate
{
public:
    DocumentUpdate(const PersistentDocumentPtr& document) : m_pRoot(document->GetRootBlock()) {}

    // The item's shape picks the way. Without a tag path, fields are sought at any depth of the
    // block. With a tag path and no search fields, one instance of the group is written and, if
    // need be, created. With both, the existing instances that meet the conditions are written and
    // no instance is created.
    void Apply(const UpdateDocumentSpecItem& item, const BlockPtr& block) const
    {
        if (item.GetTagPath().IsEmpty())
            ApplyToBlock(item, block);
        else if (item.GetSearchFields().Count() == 0)
            ApplyToFirstInstance(item, block);
        else
            ApplyToMatchingInstances(item, block);
    }

private:
    // Picks the block in which an association's path is looked up; pfGroupField falls to the
    // current block too. The result refers to m_pRoot or to the caller's own pointer, so it must
    // not outlive them.
    const BlockPtr& Place(const FieldAssoc& assoc, const BlockPtr& block) const
    {
        return assoc.GetParentType() == pfRootBlock ? m_pRoot : block;
    }

    // The search conditions are tested before the first target is written, so a failed condition
    // leaves the block untouched.
    void ApplyToBlock(const UpdateDocumentSpecItem& item, const BlockPtr& block) const
    {
        const FieldAssocArray& search = item.GetSearchFields();
        for (int i = 0; i < search.Count(); ++i) {
            const BlockPtr& place = Place(search[i], block);
            FieldPtr field;
            // Here a missing field fails the condition even when the expected value is empty,
            // unlike in GroupConditionHolds. Passing false keeps the mere test of a condition from
            // adding a field to the document.
            if (!place->FindDescendantField(search[i].GetTagPath(), field, false) ||
                field->CompareValue(search[i].GetValue(place)) != 0)
                return;
        }
        const FieldAssocArray& targets = item.GetTargetFields();
        for (int i = 0; i < targets.Count(); ++i) {
            const BlockPtr& place = Place(targets[i], block);
            FieldPtr field;
            place->FindDescendantField(targets[i].GetTagPath(), field, true);
            // The value is worked out against the block the target lies in: for a pfRootBlock
            // target the mask reads the root block, not the current one.
            SetTarget(field, targets[i].GetTagPath(), place, targets[i].GetValue(place));
        }
    }

    // A target outside the group: a child of the current or the root block.
    void ApplyToBlockChild(const FieldAssoc& target, const BlockPtr& block) const
    {
        const BlockPtr& place = Place(target, block);
        FieldPtr field;
        place->FindChildField(target.GetTagPath(), field, true);
        SetTarget(field, target.GetTagPath(), place, target.GetValue(place));
    }

    void ApplyToFirstInstance(const UpdateDocumentSpecItem& item, const BlockPtr& block) const
    {
        const FieldAssocArray& targets = item.GetTargetFields();
        for (int i = 0; i < targets.Count(); ++i) {
            if (targets[i].GetParentType() != pfGroupField) {
                ApplyToBlockChild(targets[i], block);
                continue;
            }
            // Group targets the group cannot hold are skipped, not refused.
            FieldPtr group, field;
            // The group is looked up inside the loop: the first group target creates it if it is
            // missing, the next ones find it again, and an item whose targets all lie outside the
            // group creates none.
            if (block->FindChildField(item.GetTagPath(), group, true) && !group.IsNull() &&
                group->FindChildField(targets[i].GetTagPath(), field, true) && !field.IsNull())
                field->SetValue(targets[i].GetValue(block));
        }
    }

    // Works in two stages. Conditions outside the group are the same for all instances, so they
    // are tested once and end the whole item if one fails; group conditions are then tested for
    // each instance. Of three instances where the first and third match, those two are written in
    // order, and a target outside the group is written twice.
    void ApplyToMatchingInstances(const UpdateDocumentSpecItem& item, const BlockPtr& block) const
    {
        const FieldAssocArray& search = item.GetSearchFields();
        for (int i = 0; i < search.Count(); ++i) {
            if (search[i].GetParentType() == pfGroupField)
                continue;
            const BlockPtr& place = Place(search[i], block);
            const String value = search[i].GetValue(place);
            FieldPtr field;
            place->FindChildField(search[i].GetTagPath(), field, false);
            if (!GroupConditionHolds(field, value))
                return;
        }
        // The instances are taken before any target is written: a target created in
        // the current block shifts the block's children.
        vosk::ArrayT<FieldPtr> instances;
        for (int i = 0; i < block->GetChildFieldCount(); ++i) {
            const FieldPtr child = block->GetChildField(i);
            if (child->CompareTagID(item.GetTagPath()) == 0)
                instances.Add(child);
        }
        const FieldAssocArray& targets = item.GetTargetFields();
        for (int n = 0; n < instances.Count(); ++n) {
            const FieldPtr& instance = instances[n];
            // An instance's conditions are read after the earlier instances were written, so
            // values set there can decide whether a later one still matches.
            bool holds = true;
            for (int i = 0; i < search.Count() && holds; ++i) {
                if (search[i].GetParentType() != pfGroupField)
                    continue;
                FieldPtr field;
                instance->FindChildField(search[i].GetTagPath(), field, false);
                holds = GroupConditionHolds(field, search[i].GetValue(block));
            }
            if (!holds)
                continue;
            for (int i = 0; i < targets.Count(); ++i) {
                if (targets[i].GetParentType() != pfGroupField) {
                    ApplyToBlockChild(targets[i], block);
                    continue;
                }
                FieldPtr field;
                instance->FindChildField(targets[i].GetTagPath(), field, true);
                SetTarget(field, instance->GetPathInBlock() + u'.' + targets[i].GetTagPath(), block,
                          targets[i].GetValue(block));
            }
        }
    }

    BlockPtr m_pRoot;
};

} // namespace

// ---- field associations and the updates they make up ------------------------------------

FieldAssoc::FieldAssoc(const String& tagPath, const String& mask, FieldAssociation::ParentOfFieldEnum parent)
    : m_Parent(parent), m_TagPath(tagPath), m_Mask(mask)
{}

// Parses the mask against the block's segment and evaluates the expression in that block. An empty
// mask, a mask that yields no expression and a failed evaluation all give the empty string: as a
// group condition it matches a missing or empty field, as a target it is written as an empty
// value.
String FieldAssoc::GetValue(const Holdwell::AutoPtrC<Block>& block) const
{
    if (m_Mask.IsEmpty())
        return String();
    if (block.IsNull())
        Faulter::ThrowAssertException("!pBlock.IsEmpty()", kFile, __LINE__);
    KelmarDef::PathPanelMask::Parser parser(block->GetSegment());
    KelmarDef::PathPanelMask::ExpressionPtr expression;
    parser.Run(m_Mask, expression);
    if (expression.IsNull())
        return String();
    const EvalContextPtr context(new EvalContext(block));
    String value;
    if (!expression->Evaluate(*context, value))
        return String();
    return value;
}

UpdateSpecBase::~UpdateSpecBase() = default;

UpdateDocumentSpecItem::UpdateDocumentSpecItem(const String& tagPath, const FieldAssocArray& searchFields,
                                               const FieldAssocArray& targetFields)
    : m_TagPath(tagPath), m_SearchFields(searchFields), m_TargetFields(targetFields)
{}

UpdateDocumentSpecItem::~UpdateDocumentSpecItem() = default;

void UpdateDocumentSpecItem::AddSearchFieldData(const String& path, const String& mask,
                                                FieldAssociation::ParentOfFieldEnum parent)
{
    // Only the path is required; the mask may be empty, and GetValue then gives the empty value.
    if (path.IsEmpty())
        Faulter::ThrowAssertException("!strPath.IsEmpty()", kFile, __LINE__);
    m_SearchFields.Add(FieldAssoc(path, mask, parent));
}

void UpdateDocumentSpecItem::AddTargetFieldData(const String& path, const String& mask,
                                                FieldAssociation::ParentOfFieldEnum parent)
{
    if (path.IsEmpty())
        Faulter::ThrowAssertException("!strPath.IsEmpty()", kFile, __LINE__);
    m_TargetFields.Add(FieldAssoc(path, mask, parent));
}

bool UpdateDocumentSpecItem::IsEmpty() const
{
    // An item with just a tag path does not count as empty, yet DoUpdate refuses it for having no
    // target fields.
    return m_TagPath.IsEmpty() && m_SearchFields.Count() == 0 && m_TargetFields.Count() == 0;
}

UpdateDocumentSpec::UpdateDocumentSpec(const String& sql, const Holdwell::RefDataPtr<ItemArray>& items)
    : UpdateSpecBase(sql), m_pSpecItems(items)
{}

UpdateDocumentSpec::~UpdateDocumentSpec() = default;

void UpdateDocumentSpec::Add(const UpdateDocumentSpecItemPtr& item)
{
    if (item.IsNull())
        Faulter::ThrowAssertException("!pItem.IsEmpty()", kFile, __LINE__);
    // The array may be missing until the first item arrives. Count takes a missing array as 0
    // items, so DoUpdate accepts a spec without items, changes nothing and still saves.
    if (m_pSpecItems.IsNull())
        m_pSpecItems = Holdwell::RefDataPtr<ItemArray>(new ItemArray);
    m_pSpecItems->Add(item);
}

int UpdateDocumentSpec::Count() const
{
    return m_pSpecItems.IsNull() ? 0 : m_pSpecItems->Count();
}

UpdateDocumentSpecItemPtr UpdateDocumentSpec::At(int index) const
{
    if (m_pSpecItems.IsNull())
        Faulter::ThrowAssertException("!m_pSpecItems.IsEmpty()", kFile, __LINE__);
    if (index < 0 || index >= Count())
        Faulter::ThrowAssertException("index < Count()", kFile, __LINE__);
    return (*m_pSpecItems)[index];
}

// ---- the updater --------------------------------------------------------------------

DocumentUpdaterBase::~DocumentUpdaterBase() = default;

// The handler receives the step since the last call rather than the position: after 40, a call
// with 55 passes 15. A position of -1 is handed on as -1, without the subtraction.
void DocumentUpdaterBase::DoProgress(int position)
{
    if (!OnProgress.IsEmpty())
        OnProgress(this, position == -1 ? -1 : position - m_nLastPosition);
    m_nLastPosition = position;
}

String DocumentUpdaterBase::GetSQL() const
{
    return m_pUpdateSpec->GetSQL();
}

bool DocumentUpdaterBase::TerminateRequested() const
{
    if (OnTerminate.IsEmpty())
        return false;
    bool terminate = false;
    OnTerminate(this, terminate);
    return terminate;
}

DocumentUpdater::DocumentUpdater(const Holdwell::AutoPtr<UpdateDocumentSpec>& spec)
    : DocumentUpdaterBase(Holdwell::AutoPtr<UpdateSpecBase>(spec))
{}

DocumentUpdater::~DocumentUpdater() = default;

// The order matters: the checks come first, then the changes, and a single save follows the last
// block, so an error while items are applied means that nothing was saved.
void DocumentUpdater::DoUpdate(PersistentDocumentPtr document)
{
    if (document.IsNull())
        Faulter::ThrowAssertException("!pDoc.IsEmpty()", kFile, __LINE__);
    if (m_pUpdateSpec.IsNull())
        Faulter::ThrowAssertException("!m_pUpdateSpec.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtr<UpdateDocumentSpec> spec(m_pUpdateSpec);

    // An item without targets would stop the document half way; it is refused before
    // anything is changed.
    for (int i = 0; i < spec->Count(); ++i) {
        const UpdateDocumentSpecItemPtr item = spec->At(i);
        if (item->GetTargetFields().Count() == 0)
            Faulter::ThrowException(u"Item %d of the update (group %s) has no target fields.", i + 1,
                                    item->GetTagPath().SQuote());
    }

    // Has to be read before the first item is applied, since the update itself makes the document
    // dirty.
    const bool wasClean = !document->IsDirty();
    try {
        const DocumentUpdate update(document);
        // Each block gets the whole item list before the next block, so an item sees what later
        // items and earlier blocks have written. A pfRootBlock target is written again for each
        // block where its item applies, and the last such block's value stays.
        for (int b = 0; b < document->GetBlockCount(); ++b) {
            const BlockPtr block = document->GetBlock(b);
            // From the last item to the first: where two items write one field, the
            // first item's value stays.
            for (int i = spec->Count() - 1; i >= 0; --i)
                update.Apply(*spec->At(i), block);
        }
        document->Save(Markwell::XMLUTF8);
    } catch (...) {
        // A clean document goes back to its stored state, so that the half-applied
        // update is not saved later by someone else; the update's own error is the one
        // that passes on, whatever the reload does.
        const std::exception_ptr error = std::current_exception();
        // A document that already had unsaved changes is left as it stands, because a reload would
        // throw those away too.
        if (wasClean) {
            try {
                document->Reload();
            } catch (...) {
            }
        }
        std::rethrow_exception(error);
    }
}

} // namespace KelmarDoc
