// Reproducing a field with its subtree under a new parent (a block or a group field):
// a clone takes the definition, the value and every child node the filter lets
// through; a copy carries the value into a field found or made at the target by tag
// id, with a fresh key for a key field, and only the children the target admits; a
// generation copy makes a new field of a generated value (a fresh key for a key
// field), dropping what comes out empty unless told to keep it.
//
// Clones and copies bracket their work with the target document's update and, as the
// outermost bracket, announce the new subtree once. A generation copy opens no
// bracket, announces nothing and applies no filter.
#include <kelmardoc_field.h>

#include "documents/kelmardoc_copyhelpers.h"
#include "documents/kelmardoc_nodehelpers.h"

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>

#include <Faulter_Errors.h>
#include <KelmarDef_GenerationRules.h>
#include <Textura_Resources.h>

#include <platform/resources.h>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_field";

using String = Textura::StringT<char16_t>;

enum : unsigned
{
    IDS_CANNOT_COPY_FIELD_TO_BLOCK = 1072,
};

constexpr platform::ResourceString kStrings[] = {
    {IDS_CANNOT_COPY_FIELD_TO_BLOCK,
     u"Das Feld mit TagID=%s kann nicht in den Block mit der Blockdefinition %s kopiert werden",
     u"Could not copy field with TagID=%s to block with BlockDef=%s"},
};

const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

Block* RequireBlock(DocNode* parent)
{
    Block* block = parent->AsBlock_();
    if (!block)
        Faulter::ThrowAssertException("pNewParentBlock != NULL", kFile, __LINE__);
    return block;
}

// The value a copy of a key field holds in place of the source's: the code of a
// fresh key that the field's own document makes for its block's definition. Outside
// any document there is no key to be had.
String FreshKeyCode(const Field& field)
{
    const Holdwell::AutoPtrC<Document> document = field.GetDocument();
    if (document.IsNull())
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kFile, __LINE__);
    return document->GenerateKey(field.GetBlock_()->GetBlockDef()).GetCode();
}

} // namespace

bool Field::CanCreateCopy(DocNode* parent, const DocNodePtr& child) const
{
    if (child.IsNull())
        Faulter::ThrowAssertException("!pChildNode.IsEmpty()", kFile, __LINE__);
    if (!child->IsField())
        Faulter::ThrowAssertException("pChildNode->IsField()", kFile, __LINE__);
    const Field* field = child->AsField_();
    if (!field)
        Faulter::ThrowAssertException("!field.IsEmpty()", kFile, __LINE__);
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
    const FieldPtrC self = Self();
    const std::vector<DocNodePtr> children = Private::ChildNodes(*this);
    Document* document = parent->GetDocument_();
    const Private::UpdateBracket update(document);
    const String value = GetValue();
    FieldPtr clone;
    if (Field* parentField = parent->AsField_())
        clone = parentField->CreateChildField(m_pFieldDef, value);
    else
        clone = RequireBlock(parent)->CreateClonedChildField_(m_pFieldDef, value, false, false);
    if (clone.IsNull())
        Faulter::ThrowAssertException("!pThisClone.IsEmpty()", kFile, __LINE__);
    clone->m_bIsHierarchical = m_bIsHierarchical;
    try {
        // What the clone would send while its members arrive is dropped, not delivered
        // later. A field without members has nothing arriving, and its broadcaster is
        // not made for it.
        if (!children.empty()) {
            clone->m_MessageBroadcaster.Make().Lock(kFile, __LINE__);
            try {
                for (const DocNodePtr& child : children) {
                    if (Private::Admits(filter, child))
                        child->CreateClone(clone.Get(), filter);
                }
            } catch (...) {
                clone->m_MessageBroadcaster.Make().CancelAndUnLock();
                throw;
            }
            clone->m_MessageBroadcaster.Make().CancelAndUnLock();
        }
        Private::AnnounceReproduction(document, *parent, DocNodePtr(clone));
    } catch (...) {
        clone->Detach();
        throw;
    }
    return DocNodePtr(clone);
}

void Field::CloneChildlessInto_(Block& parent, bool run) const
{
    Document* document = parent.GetDocument_();
    const Private::UpdateBracket update(document);
    const FieldPtr clone = parent.CreateClonedChildField_(m_pFieldDef, GetValue(), true, run);
    if (clone.IsNull())
        Faulter::ThrowAssertException("!pThisClone.IsEmpty()", kFile, __LINE__);
    clone->m_bIsHierarchical = m_bIsHierarchical;
    try {
        Private::AnnounceReproduction(document, parent, *clone);
    } catch (...) {
        clone->Detach();
        throw;
    }
}

DocNodePtr Field::CreateCopy(DocNode* parent, const IDocumentContentFilterPtrC& filter) const
{
    if (!parent)
        Faulter::ThrowAssertException("pNewParent != NULL", kFile, __LINE__);
    const FieldPtrC self = Self();
    const std::vector<DocNodePtr> children = Private::ChildNodes(*this);
    String value = GetValue();
    Document* document = parent->GetDocument_();
    const Private::UpdateBracket update(document);
    const String tagID = GetTagID();
    FieldPtr target;
    bool made = false;
    if (Field* parentField = parent->AsField_()) {
        made = !parentField->ContainsChildField(tagID);
        parentField->FindChildField(tagID, target, true);
        if (target.IsNull())
            Faulter::ThrowAssertException("!pThisCopy.IsEmpty()", kFile, __LINE__);
        // The assignment leaves the hierarchical flags of the target and the fields
        // above it as they are.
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
        if (IsKeyField())
            value = FreshKeyCode(*this);
        if (IsRepeated()) {
            FieldPtr last;
            if (parentBlock->FindLastChildField(tagID, last) && last->IsEmpty() && !IsEmpty()) {
                target = last;
                target->SetValue(value);
                target->RemoveAllChildNodes();
            } else {
                // Into a block of another segment, the definition of that segment.
                FieldDefPtrC fieldDef = m_pFieldDef;
                const Block* ownBlock = GetBlock_();
                const Holdwell::CoPtrC<KelmarDef::ISegment> ownSegment =
                    ownBlock ? ownBlock->GetSegment() : m_pFieldDef->GetSegment();
                const Holdwell::CoPtrC<KelmarDef::ISegment> targetSegment = parentBlock->GetSegment();
                if (targetSegment.Get() != ownSegment.Get()) {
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
            made = !parentBlock->ContainsChildField(tagID);
            if (parentBlock->FindChildField(tagID, target, true))
                target->SetValue(value);
        }
    }
    if (target.IsNull())
        Faulter::ThrowAssertException("!pThisCopy.IsEmpty()", kFile, __LINE__);
    target->m_bIsHierarchical = m_bIsHierarchical;
    try {
        for (const DocNodePtr& child : children) {
            if (CanCreateCopy(target.Get(), child) && Private::Admits(filter, child))
                child->CreateCopy(target.Get(), filter);
        }
        Private::AnnounceReproduction(document, *parent, DocNodePtr(target));
    } catch (...) {
        if (made)
            target->Detach();
        throw;
    }
    return DocNodePtr(target);
}

void Field::CreateGenerationCopy(DocNode* parent, const Holdwell::CoPtr<KelmarDef::IGenerationRuleSet>& rules,
                                 bool ruleSetOnly, bool keepEmpty) const
{
    if (!parent)
        Faulter::ThrowAssertException("pNewParent != NULL", kFile, __LINE__);
    const FieldPtrC self = Self();
    const std::vector<DocNodePtr> children = Private::ChildNodes(*this);
    String value = GetValue();
    GenerateValue(value, ruleSetOnly, rules);
    FieldPtr copy;
    if (Field* parentField = parent->AsField_()) {
        copy = parentField->CreateChildField(m_pFieldDef, value);
    } else {
        Block* parentBlock = RequireBlock(parent);
        // The fresh key replaces what a rule generated.
        if (IsKeyField())
            value = FreshKeyCode(*this);
        copy = parentBlock->CreateChildField(m_pFieldDef, value);
    }
    if (copy.IsNull())
        Faulter::ThrowAssertException("!pThisGenerationCopy.IsEmpty()", kFile, __LINE__);
    for (const DocNodePtr& child : children)
        child->CreateGenerationCopy(copy.Get(), rules, ruleSetOnly, keepEmpty);
    if (!keepEmpty && copy->IsEmpty())
        copy->Detach();
}

} // namespace KelmarDoc
