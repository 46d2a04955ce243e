// Reproducing a field with its subtree under a new parent (a block or a group field):
// a clone takes the definition, the value and every child node the filter lets
// through; a copy carries the value into a field found or made at the target by tag
// id, with a fresh key for a key field, and only the children the target admits.
// Both bracket their work with the target document's update and, as the outermost
// bracket, announce the new subtree once.
#include <kelmardoc_field.h>

#include "blocks/kelmardoc_nodehelpers.h"

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>

#include <Faulter_Errors.h>
#include <Textura_Resources.h>

#include <platform/resources.h>

namespace KelmarDoc {

namespace {

// Rebuilds a field below another parent by recursion: CreateClone and CreateCopy settle the field
// itself, then call the same operation on its children with the new field as parent. Each level
// opens an update bracket on the parent's document and finishes in Announce, which reads the
// document's update count to tell the outermost level from the nested ones. When a level fails
// after its field is in place, it detaches the field if it made it and rethrows, so the levels
// above undo their own part in turn.
constexpr const char kFile[] = "source\\kelmardoc_field";

using String = Textura::StringT<char16_t>;

enum : unsigned
{
    IDS_CANNOT_COPY_FIELD_TO_BLOCK = 1072,
};

// The first %s takes the tag ID and the second the block definition ID, in the order CreateCopy
// passes them; both texts must keep that order.
constexpr platform::ResourceString kStrings[] = {
    {IDS_CANNOT_COPY_FIELD_TO_BLOCK,
     u"Das Feld mit TagID=%s kann nicht in den Block mit der Blockdefinition %s kopiert werden",
     u"Could not copy field with TagID=%s to block with BlockDef=%s"},
};

const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

// The target's update bracket; at its end, as the outermost one, the new field and
// its subtree are announced once, then the change is reported.
void Announce(Document* document, DocNode* parent, const FieldPtr& field)
{
    if (!document)
        return;
    // Nested levels run while the outer bracket is still open, so they see a higher count. For a
    // group field with two children Announce runs three times, but only the call for the group
    // finds 1 and announces.
    if (document->GetUpdateCount() == 1) {
        if (Field* parentField = parent->AsField_()) {
            document->RecursiveFieldChildAdded(parentField->Self(), DocNodePtr(field));
        } else if (Block* parentBlock = parent->AsBlock_()) {
            // A block parent gets both the adding and the added notice, one after the other, when
            // the field already stands in the tree; a field parent gets only the added one.
            document->RecursiveBlockChildAdding(parentBlock->Self(), DocNodePtr(field));
            document->RecursiveBlockChildAdded(parentBlock->Self(), DocNodePtr(field));
        }
    }
    document->Changed(true);
}

Block* RequireBlock(DocNode* parent)
{
    Block* block = parent->AsBlock_();
    if (!block)
        Faulter::ThrowAssertException("pNewParentBlock != NULL", kFile, __LINE__);
    return block;
}

} // namespace

bool Field::CanCreateCopy(DocNode* parent, const DocNodePtr& child) const
{
    if (child.IsNull())
        Faulter::ThrowAssertException("!pChildNode.IsEmpty()", kFile, __LINE__);
    // A child that is not a field raises an assertion here instead of being skipped, which ends
    // the whole copy.
    if (!child->IsField())
        Faulter::ThrowAssertException("pChildNode->IsField()", kFile, __LINE__);
    const Field* field = child->AsField_();
    // Both parent kinds are asked by tag ID, not by definition object, so a child can be admitted
    // under a parent from another segment. A block admits only root fields of its segment, a field
    // only the children its own definition lists.
    if (const Block* block = parent->AsBlock_())
        return block->GetSegment()->ContainsRootFieldDef(field->GetTagID());
    const Field* parentField = parent->AsField_();
    if (!parentField)
        Faulter::ThrowAssertException("newParentField != NULL", kFile, __LINE__);
    return parentField->GetFieldDef()->ContainsChildFieldDef(field->GetTagID());
}

DocNodePtr Field::CreateClone(DocNode* parent, const IDocumentContentFilterPtrC& filter) const
{
    if (!parent)
        Faulter::ThrowAssertException("pNewParent != NULL", kFile, __LINE__);
    Document* document = parent->GetDocument_();
    const Private::UpdateBracket update(document);
    const String value = GetValue();
    FieldPtr clone;
    // The clone takes over the source's definition object as it is; unlike CreateCopy, no matching
    // definition is looked up in the target's segment.
    if (Field* parentField = parent->AsField_())
        clone = parentField->CreateChildField(m_pFieldDef, value);
    else
        clone = RequireBlock(parent)->CreateChildField(m_pFieldDef, value);
    if (clone.IsNull())
        Faulter::ThrowAssertException("!pThisClone.IsEmpty()", kFile, __LINE__);
    clone->m_bIsHierarchical = m_bIsHierarchical;
    try {
        // The lock covers only the building of the children. It has to be released on the failing
        // path as well, and before Announce, which reports the finished subtree.
        clone->m_MessageBroadcaster.Lock(kFile, __LINE__);
        try {
            for (auto it = GetChildren().GetFirst(); it.IsValid(); it.Next()) {
                const DocNodePtr child = it.cref_At();
                if (filter.IsNull() || filter->CanCopyDocNode(child))
                    child->CreateClone(clone.Get(), filter);
            }
        } catch (...) {
            clone->m_MessageBroadcaster.CancelAndUnLock();
            throw;
        }
        clone->m_MessageBroadcaster.CancelAndUnLock();
        Announce(document, parent, clone);
    } catch (...) {
        // Also reached when Announce throws, so a clone that could not be completed or announced
        // does not stay under the parent.
        clone->Detach();
        throw;
    }
    return clone;
}

DocNodePtr Field::CreateCopy(DocNode* parent, const IDocumentContentFilterPtrC& filter) const
{
    if (!parent)
        Faulter::ThrowAssertException("pNewParent != NULL", kFile, __LINE__);
    String value = GetValue();
    Document* document = parent->GetDocument_();
    const Private::UpdateBracket update(document);
    const String tagID = GetTagID();
    FieldPtr target;
    bool made = false;
    if (Field* parentField = parent->AsField_()) {
        // Must be asked before FindChildField, which may create the child; afterwards an existing
        // field could not be told from a new one, and the cleanup below depends on that.
        made = !parentField->ContainsChildField(tagID);
        parentField->FindChildField(tagID, target, true);
        if (target.IsNull())
            Faulter::ThrowAssertException("!pThisCopy.IsEmpty()", kFile, __LINE__);
        // The hierarchical lock spans just the setting of the value and is released on both paths;
        // the flag itself is taken from the source further down.
        target->LockHierarchical_();
        try {
            target->SetValue(value);
        } catch (...) {
            target->UnlockHierarchical_();
            throw;
        }
        target->UnlockHierarchical_();
    } else {
        Block* parentBlock = RequireBlock(parent);
        if (IsKeyField()) {
            // A copy never carries the source's key.
            const Holdwell::AutoPtrC<Document> own = GetDocument();
            value = own->GenerateKey(GetBlock_()->GetBlockDef()).GetCode();
        }
        if (IsRepeated()) {
            FieldPtr last;
            // A trailing empty entry is filled instead of adding one behind it. With entries "A"
            // and "" a copied "B" gives "A", "B"; with "A" and "C" it becomes a third entry. An
            // empty source does not reuse the entry but is appended. On reuse made stays false,
            // and old children are removed so that they do not mix with the copied ones.
            if (parentBlock->FindLastChildField(tagID, last) && last->IsEmpty() && !IsEmpty()) {
                target = last;
                target->SetValue(value);
                target->RemoveAllChildNodes();
            } else {
                FieldDefPtrC fieldDef = m_pFieldDef;
                const Holdwell::CoPtrC<KelmarDef::ISegment> targetSegment = parentBlock->GetSegment();
                // A definition belongs to its segment, so for a block of another segment the one
                // with the same tag ID is used; if there is none, the copy fails before anything
                // is created.
                if (targetSegment.Get() != m_pFieldDef->GetSegment().Get()) {
                    KelmarDef::FieldDefPtr found;
                    if (!const_cast<KelmarDef::ISegment*>(targetSegment.operator->())
                             ->FindFieldDef(tagID, found))
                        Faulter::ThrowException(Textura::_DbgLoadResStrFromModuleW(
                                                    PLATFORM_THIS_MODULE(), IDS_CANNOT_COPY_FIELD_TO_BLOCK,
                                                    "IDS_CANNOT_COPY_FIELD_TO_BLOCK", kFile, __LINE__)
                                                    .c_str(),
                                                tagID.SQuote(), parentBlock->GetBlockDefID().SQuote());
                    fieldDef = found;
                }
                target = parentBlock->CreateChildField(fieldDef, value);
                made = true;
            }
        } else {
            // A field that is not repeated occurs once, so an existing one gets the new value. As
            // above, made has to be determined before the call that may create it.
            made = !parentBlock->ContainsChildField(tagID);
            if (parentBlock->FindChildField(tagID, target, true))
                target->SetValue(value);
        }
    }
    if (target.IsNull())
        Faulter::ThrowAssertException("!pThisCopy.IsEmpty()", kFile, __LINE__);
    target->m_bIsHierarchical = m_bIsHierarchical;
    try {
        for (auto it = GetChildren().GetFirst(); it.IsValid(); it.Next()) {
            const DocNodePtr child = it.cref_At();
            // Here the new parent is a field, so its definition decides. The filter is asked only
            // about children that the definition admits, and a null filter lets them all through.
            if (CanCreateCopy(target.Get(), child) && (filter.IsNull() || filter->CanCopyDocNode(child)))
                child->CreateCopy(target.Get(), filter);
        }
        Announce(document, parent, target);
    } catch (...) {
        // Only a field created by this call is removed again; one that was already at the target
        // stays there.
        if (made)
            target->Detach();
        throw;
    }
    return target;
}

} // namespace KelmarDoc
