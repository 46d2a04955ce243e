// Reproducing a block with its subtree into a new document (as its root block) or
// under a new parent block. Each child node reproduces itself through its own class,
// appending its reproduction to the new block, so the order stays the same.
//
// None of the reproductions copies the key itself: each new block takes its key
// from its key field. A clone carries the key field's value (a key the target
// document holds already is regenerated there); a copy's and a generation copy's
// key fields hold fresh keys.
#include <kelmardoc_block.h>

#include "documents/kelmardoc_copyhelpers.h"
#include "documents/kelmardoc_nodehelpers.h"

#include <kelmardoc_document.h>

#include <Faulter_Errors.h>
#include <Textura_Compare.h>

#include <typeinfo>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_block";

using String = Textura::StringT<char16_t>;

Block* RequireBlock(DocNode* parent)
{
    Block* block = parent ? parent->AsBlock_() : nullptr;
    if (!block)
        Faulter::ThrowAssertException("pNewParentBlock != NULL", kFile, __LINE__);
    return block;
}

void RequireDocument(const Holdwell::AutoPtr<Document>& document)
{
    if (document.IsNull())
        Faulter::ThrowAssertException("!pNewDocument.IsEmpty()", kFile, __LINE__);
}

// A block that a clone fills: cloning until the scope ends, also on failure. Made
// before the update bracket, so that the flag falls after the bracket's end.
class CloningScope
{
public:
    CloningScope() = default;
    ~CloningScope()
    {
        if (!m_pBlock.IsNull())
            m_pBlock->SetCloning_(false);
    }
    CloningScope(const CloningScope&) = delete;
    CloningScope& operator=(const CloningScope&) = delete;

    void Begin(const BlockPtr& block)
    {
        m_pBlock = block;
        m_pBlock->SetCloning_(true);
    }

private:
    BlockPtr m_pBlock;
};

// A new persistent document hands the keys of a root block that a failed copy made
// back to its session's key generator. The copy's own failure is what the caller
// sees: keys that cannot go back are merely not handed out again.
void GiveBackKeys(Document& document, const BlockPtr& root)
{
    if (!document.IsNewPersistent_())
        return;
    try {
        const DocumentSessionPtr session = document.GetDocumentSession_();
        if (!session.IsNull())
            session->GetKeyGenerator_()->ReturnBlockKeys(BlockPtrC(root), true);
    } catch (...) {
    }
}

// A clone takes the source's stamps and history, then its children (taken before
// the clone was made) as far as the filter lets them through.
void FillCloneFiltered(Block& clone, const BlockPtrC& source, const std::vector<DocNodePtr>& children,
                       const IDocumentContentFilterPtrC& filter)
{
    clone.CopyPersistentAttributesFrom(source);
    clone.CopyOwnershipHistoryFrom(source);
    for (const DocNodePtr& child : children) {
        if (!Private::Admits(filter, child))
            continue;
        // A field of another class may clone itself otherwise.
        const Field* field = child->AsField_();
        if (field && typeid(*field) == typeid(Field) && field->GetChildren().IsEmpty())
            field->CloneChildlessInto_(clone, false);
        else
            child->CreateClone(&clone, filter);
    }
}

// FillCloneFiltered without a filter: the childless fields may join the block's run of fields
// filed later, as a reader's do (Block::TakesReadField_ decides for each: nobody hears
// the block's arrivals, the field goes behind every child). Until the run is filed,
// only the making of the next childless fields runs, which does not look into the
// block (a filter could: with one, every field is filed as it arrives). The run is
// filed before any other child is cloned and at the end, also when the clone fails.
void FillCloneUnfiltered(Block& clone, const BlockPtrC& source, const std::vector<DocNodePtr>& children)
{
    clone.CopyPersistentAttributesFrom(source);
    clone.CopyOwnershipHistoryFrom(source);
    try {
        for (const DocNodePtr& child : children) {
            const Field* field = child->AsField_();
            if (field && typeid(*field) == typeid(Field) && field->GetChildren().IsEmpty()) {
                field->CloneChildlessInto_(clone, true);
            } else {
                clone.FileReadFields_();
                child->CreateClone(&clone, IDocumentContentFilterPtrC());
            }
        }
        clone.FileReadFields_();
    } catch (...) {
        // The clone's own failure is what the caller sees.
        try {
            clone.FileReadFields_();
        } catch (...) {
        }
        throw;
    }
}

void FillClone(Block& clone, const BlockPtrC& source, const std::vector<DocNodePtr>& children,
               const IDocumentContentFilterPtrC& filter)
{
    if (filter.IsNull())
        FillCloneUnfiltered(clone, source, children);
    else
        FillCloneFiltered(clone, source, children, filter);
}

// The reproduction as a block; empty when it is none.
BlockPtr AsBlock(const DocNodePtr& node)
{
    Block* block = node.IsNull() ? nullptr : node->AsBlock_();
    return block ? block->Self() : BlockPtr();
}

bool SameTag(const String& a, const String& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

} // namespace

// ---- clones -------------------------------------------------------------------------------

BlockPtr Block::CreateClone(const Holdwell::AutoPtr<Document>& newDocument,
                            const IDocumentContentFilterPtrC& filter) const
{
    RequireDocument(newDocument);
    // The new document may be this block's own: emptying it must not end the source.
    const BlockPtrC self = Self();
    const std::vector<DocNodePtr> children = Private::ChildNodes(*this);
    CloningScope cloning;
    BlockPtr clone;
    {
        const Private::UpdateBracket update(newDocument.Get());
        clone = newDocument->CreateRootBlock(m_pBlockDef);
        cloning.Begin(clone);
        try {
            FillClone(*clone, self, children, filter);
            newDocument->Changed(true);
        } catch (...) {
            clone->Detach();
            throw;
        }
    }
    return clone;
}

DocNodePtr Block::CreateClone(DocNode* parent, const IDocumentContentFilterPtrC& filter) const
{
    if (!parent)
        Faulter::ThrowAssertException("pNewParent != NULL", kFile, __LINE__);
    Block* parentBlock = RequireBlock(parent);
    const BlockPtrC self = Self();
    const std::vector<DocNodePtr> children = Private::ChildNodes(*this);
    Document* document = parent->GetDocument_();
    CloningScope cloning;
    BlockPtr clone;
    {
        const Private::UpdateBracket update(document);
        clone = parentBlock->CreateChildBlock(m_pBlockDef);
        cloning.Begin(clone);
        try {
            FillClone(*clone, self, children, filter);
            Private::AnnounceReproduction(document, *parentBlock, DocNodePtr(clone));
        } catch (...) {
            clone->Detach();
            throw;
        }
    }
    return DocNodePtr(clone);
}

BlockPtr Block::CreateClone_(DocNode* parent, const IDocumentContentFilterPtrC& filter) const
{
    return AsBlock(CreateClone(parent, filter));
}

// ---- copies -------------------------------------------------------------------------------

namespace {

// The source's children (taken before the target was made) into `target`, then the
// key value of a source keyed by another tag into the target's key field.
void CopyContent(Block& target, const Block& source, const std::vector<DocNodePtr>& children,
                 const IDocumentContentFilterPtrC& filter)
{
    const Private::UpdateBracket update(target.GetDocument_());
    for (const DocNodePtr& child : children) {
        if (Private::Admits(filter, child))
            child->CreateCopy(&target, filter);
    }
    const String ownKeyTag = target.GetKeyFieldTagID();
    const String sourceKeyTag = source.GetKeyFieldTagID();
    // Looked up without creating it: a field made here would stay behind empty when
    // the source's key field was not copied. A target without key tag keeps the field.
    FieldPtr sourceKey;
    if (!ownKeyTag.IsEmpty() && !SameTag(ownKeyTag, sourceKeyTag) &&
        target.FindChildField(sourceKeyTag, sourceKey, false) && !sourceKey->IsEmpty()) {
        if (!target.CreateField(ownKeyTag, sourceKey->GetValue()).IsNull())
            sourceKey->Detach();
    }
    if (Document* document = target.GetDocument_())
        document->Changed(true);
}

} // namespace

BlockPtr Block::CreateCopy(const Holdwell::AutoPtr<Document>& newDocument,
                           const IDocumentContentFilterPtrC& filter) const
{
    RequireDocument(newDocument);
    const BlockPtrC self = Self();
    const std::vector<DocNodePtr> children = Private::ChildNodes(*this);
    BlockPtr copy;
    {
        const Private::UpdateBracket update(newDocument.Get());
        copy = newDocument->CreateRootBlock(m_pBlockDef);
        try {
            for (const DocNodePtr& child : children) {
                if (Private::Admits(filter, child))
                    child->CreateCopy(copy.Get(), filter);
            }
            newDocument->Changed(true);
        } catch (...) {
            GiveBackKeys(*newDocument, copy);
            copy->Detach();
            throw;
        }
    }
    return copy;
}

DocNodePtr Block::CreateCopy(DocNode* parent, const IDocumentContentFilterPtrC& filter) const
{
    Block* parentBlock = RequireBlock(parent);
    const DocNodeInsertSpec place(parentBlock->GetTree(), parentBlock,
                                  parentBlock->GetChildren().IsEmpty() ? DocNodeLocation()
                                                                       : parentBlock->GetChildren().GetLast(),
                                  false);
    return CreateCopy(parent, filter, place);
}

DocNodePtr Block::CreateCopy(DocNode* parent, const IDocumentContentFilterPtrC& filter,
                             const DocNodeInsertSpec& place) const
{
    Block* parentBlock = RequireBlock(parent);
    const BlockPtrC self = Self();
    const std::vector<DocNodePtr> children = Private::ChildNodes(*this);
    Document* document = parent->GetDocument_();
    const Private::UpdateBracket update(document);
    const BlockPtr copy = parentBlock->CreateChildBlock(m_pBlockDef, place);
    try {
        CopyContent(*copy, *this, children, filter);
        document->Changed(true);
    } catch (...) {
        copy->Detach();
        throw;
    }
    return DocNodePtr(copy);
}

BlockPtr Block::CreateCopy_(DocNode* parent, const IDocumentContentFilterPtrC& filter) const
{
    return AsBlock(CreateCopy(parent, filter));
}

void Block::CopyContentFromBlock(const Block* source, const IDocumentContentFilterPtrC& filter)
{
    if (!source)
        Faulter::ThrowAssertException("pBlock != NULL", kFile, __LINE__);
    const BlockPtrC holder = source->Self();
    CopyContent(*this, *source, Private::ChildNodes(*source), filter);
}

// ---- generation copies --------------------------------------------------------------------

// No update bracket, no filter and no change report: the caller finds the new root
// block in the new document.
void Block::CreateGenerationCopy(const Holdwell::AutoPtr<Document>& newDocument,
                                 const Holdwell::CoPtr<KelmarDef::IGenerationRuleSet>& rules,
                                 bool ruleSetOnly, bool keepEmpty) const
{
    if (newDocument.IsNull())
        Faulter::ThrowAssertException("!pNewParent.IsEmpty()", kFile, __LINE__);
    const BlockPtrC self = Self();
    const std::vector<DocNodePtr> children = Private::ChildNodes(*this);
    const BlockPtr root = newDocument->CreateRootBlock(m_pBlockDef);
    if (root.IsNull())
        return;
    for (const DocNodePtr& child : children)
        child->CreateGenerationCopy(root.Get(), rules, ruleSetOnly, keepEmpty);
}

void Block::CreateGenerationCopy(DocNode* parent, const Holdwell::CoPtr<KelmarDef::IGenerationRuleSet>& rules,
                                 bool ruleSetOnly, bool keepEmpty) const
{
    Block* parentBlock = RequireBlock(parent);
    const std::vector<DocNodePtr> children = Private::ChildNodes(*this);
    const BlockPtr block = parentBlock->CreateChildBlock(m_pBlockDef);
    for (const DocNodePtr& child : children)
        child->CreateGenerationCopy(block.Get(), rules, ruleSetOnly, keepEmpty);
}

} // namespace KelmarDoc
