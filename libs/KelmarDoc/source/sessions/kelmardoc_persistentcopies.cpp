// Clones, copies and generation copies of persistent documents, and the documents
// shown in place of others through dynamic views.
#include <kelmardoc_dynamicview.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <KelmarDef_SegmentLookups.h>
#include <Textura_Compare.h>
#include <zunt_Functor.h>

#include <algorithm>
#include <vector>

namespace KelmarDoc {

namespace {

constexpr const char* kFile = "source\\kelmardoc_persistentcopies";

using String = Document::String;

PersistentDocumentPtr AsPersistent(const DocumentPtr& document)
{
    PersistentDocumentPtr result;
    if (auto* persistent = document.IsNull() ? nullptr : document->AsPersistentDocument())
        result.Attach(persistent, true);
    return result;
}

// Takes blocks and key fields as told, and each field the view of its block shows;
// a field of a block without a view stays behind. Given one view for every block, no
// block's key is asked.
class DynamicViewDocumentContentFilter : public Holdwell::UnknownImplBase, public IDocumentContentFilter
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    DynamicViewDocumentContentFilter(bool blocks, bool keyFields) : m_bBlocks(blocks), m_bKeyFields(keyFields)
    {}

    // Replaces an earlier view of the key.
    void Add(const Document::BlockKey& key, const DynamicViewPtr& view)
    {
        if (view.IsNull())
            Faulter::ThrowAssertException("!pDynamicView.IsEmpty()", kFile, __LINE__);
        m_Views.Set(key.GetText(), view);
        m_bAsked = false;
        m_pAnswer.Reset();
    }
    void AddForEveryBlock(const DynamicViewPtr& view)
    {
        if (view.IsNull())
            Faulter::ThrowAssertException("!pDynamicView.IsEmpty()", kFile, __LINE__);
        m_pEveryBlock = view;
    }

    bool CanCopyDocNode(const DocNodePtrC& node) const override
    {
        bool take;
        const Block* block = FieldLeftToFilter(node, m_bBlocks, m_bKeyFields, take);
        if (!block)
            return take;
        const DynamicViewPtr& view =
            m_pEveryBlock.IsNull() ? ViewOf(block->GetKeyRef_().GetText()) : m_pEveryBlock;
        if (view.IsNull())
            return false;
        return view->ContainsField_(*node->AsField_());
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IDocumentContentFilter>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // The view of a block's key, empty for a key without one. The fields of a block
    // are asked one after the other: the answer for the key asked last is kept, and
    // the same text answers the same view.
    const DynamicViewPtr& ViewOf(const String& keyText) const
    {
        const bool same = m_bAsked && keyText.Length() == m_AskedKeyText.Length() &&
                          (keyText.c_str() == m_AskedKeyText.c_str() ||
                           Textura::StrCompareBinary(keyText.c_str(), keyText.Length(),
                                                     m_AskedKeyText.c_str(), m_AskedKeyText.Length()) == 0);
        if (!same) {
            if (!m_Views.Lookup(keyText, m_pAnswer))
                m_pAnswer.Reset();
            m_AskedKeyText = keyText;
            m_bAsked = true;
        }
        return m_pAnswer;
    }

    PersistentDocument::DynamicViewMap m_Views;
    DynamicViewPtr m_pEveryBlock;
    bool m_bBlocks;
    bool m_bKeyFields;
    mutable bool m_bAsked = false;
    mutable String m_AskedKeyText;
    mutable DynamicViewPtr m_pAnswer;
};

// May-add-to-document-pool is off for good: the twin's key changes must not pool it.
PersistentDocumentPtr NewTwin(const PersistentDocument& source)
{
    const Holdwell::AutoPtrC<Session> session = source.GetSession();
    if (session.IsNull())
        return PersistentDocumentPtr();
    const PersistentDocumentPtr twin = session->CreateDocument();
    if (!twin.IsNull())
        twin->SetMayAddToDocumentPool(false);
    return twin;
}

class StampLock
{
public:
    explicit StampLock(PersistentDocument& document) : m_Document(document)
    {
        m_Document.LockAutoSetBlockCreator();
    }
    ~StampLock() { m_Document.UnLockAutoSetBlockCreator(); }
    StampLock(const StampLock&) = delete;
    StampLock& operator=(const StampLock&) = delete;

private:
    PersistentDocument& m_Document;
};

} // namespace

DocumentPtr PersistentDocument::CreateClone() const
{
    const PersistentDocumentPtr clone = NewTwin(*this);
    if (clone.IsNull())
        return DocumentPtr();
    {
        const LockBroadcasts quiet(clone);
        // The blocks take the source's stamps: none of their own first.
        const StampLock noStamps(*clone);
        if (HasRootBlock())
            GetRootBlock()->CreateClone(clone, IDocumentContentFilterPtrC());
        clone->CopyDynamicIndexData(*this);
        clone->Document::DoUnsafeCopy(const_cast<PersistentDocument*>(this));
    }
    return clone;
}

DocumentPtr PersistentDocument::CreateFilteredClone(const IDocumentContentFilterPtrC& filter) const
{
    const PersistentDocumentPtr clone = NewTwin(*this);
    if (clone.IsNull())
        return DocumentPtr();
    const StampLock noStamps(*clone);
    if (HasRootBlock())
        GetRootBlock()->CreateClone(clone, filter);
    clone->CopyDynamicIndexData(*this);
    return clone;
}

void PersistentDocument::CreateCopy__(DocumentPtr& out) const
{
    out.Reset();
    const Holdwell::AutoPtrC<Session> session = GetSession();
    if (session.IsNull())
        return;
    const PersistentDocumentPtr copy = session->CreateDocument();
    if (copy.IsNull())
        return;
    out = copy;
    const LockDirtyState keepState(copy);
    if (HasRootBlock())
        GetRootBlock()->CreateCopy(copy, IDocumentContentFilterPtrC());
    copy->CopyDynamicIndexData(*this);
}

DocumentPtr PersistentDocument::CreateCopy() const
{
    DocumentPtr copy;
    try {
        CreateCopy__(copy);
    } catch (...) {
        // The keys the copy took go back before the error passes on.
        if (!copy.IsNull() && copy->HasRootBlock())
            GetSession()->GetService<IKeyGenerator>()->ReturnBlockKeys(BlockPtrC(copy->GetRootBlock()), true);
        throw;
    }
    return copy;
}

DocumentPtr
PersistentDocument::CreateGenerationCopy(const Holdwell::CoPtr<KelmarDef::IGenerationRuleSet>& rules,
                                         bool ruleSetOnly, bool keepEmpty) const
{
    const Holdwell::AutoPtrC<Session> session = GetSession();
    if (session.IsNull())
        return DocumentPtr();
    const PersistentDocumentPtr copy = session->CreateDocument();
    if (copy.IsNull())
        return DocumentPtr();
    if (HasRootBlock())
        GetRootBlock()->CreateGenerationCopy(copy, rules, ruleSetOnly, keepEmpty);
    copy->CopyDynamicIndexData(*this);
    return copy;
}

PersistentDocumentPtr PersistentDocument::CreateClone_() const
{
    return AsPersistent(CreateClone());
}

PersistentDocumentPtr PersistentDocument::CreateCopy_() const
{
    return AsPersistent(CreateCopy());
}

PersistentDocumentPtr
PersistentDocument::CreateGenerationCopy_(const Holdwell::CoPtr<KelmarDef::IGenerationRuleSet>& rules,
                                          bool ruleSetOnly, bool keepEmpty) const
{
    return AsPersistent(CreateGenerationCopy(rules, ruleSetOnly, keepEmpty));
}

// ---- normalisation ------------------------------------------------------------------------

namespace {

// Whether the fields below `parent` are one of each of `fieldDefs` that the view shows,
// in their order, each numbered 0 and the members of a group the same of its member
// definitions, and no others: then the fields' pass of the view finds each in place and
// makes nothing there.
bool OneOfEachShown(const DynamicView& view, const BlockPtrC& block, const DocNode& parent,
                    const KelmarDef::FieldDefTree::ChildList& fieldDefs)
{
    auto next = fieldDefs.GetFirst();
    for (auto it = parent.GetChildren().GetFirst(); it.IsValid(); it.Next()) {
        const Field* field = it.cref_At()->AsField_();
        if (!field)
            continue;
        for (; next.IsValid() && next.cref_At().Get() != field->GetFieldDef_(); next.Next()) {
            if (view.ContainsDef_(block, *next.cref_At()))
                return false;
        }
        if (!next.IsValid() || field->GetRepeatedIndex() != 0)
            return false;
        const KelmarDef::FieldDef& fieldDef = *next.cref_At();
        if (fieldDef.IsGroup() ? !OneOfEachShown(view, block, *field, fieldDef.GetChildren())
                               : !field->GetChildren().IsEmpty())
            return false;
        next.Next();
    }
    for (; next.IsValid(); next.Next()) {
        if (view.ContainsDef_(block, *next.cref_At()))
            return false;
    }
    return true;
}

// Whether the view lets every node below the block through as the filter asks it: an
// all-fields view, and below the block nothing but blocks and fields, every field of a
// definition that is no paragraph. Meanwhile `complete` notes each block, in the order
// the fields' pass takes them (a block before its child blocks, those in order): the
// block when it holds one field of each root definition the view shows
// (OneOfEachShown), else null.
bool ShowsEverythingBelow(const DynamicView& view, const Block& top, std::vector<const Block*>& complete)
{
    if (view.GetType() != DynamicView::vtAllFields)
        return false;
    std::vector<const Block*> blocks{&top};
    std::vector<const Block*> children;
    std::vector<const DocNode*> pending;
    while (!blocks.empty()) {
        const Block* block = blocks.back();
        blocks.pop_back();
        children.clear();
        pending.assign(1, block);
        while (!pending.empty()) {
            const DocNode* node = pending.back();
            pending.pop_back();
            for (auto it = node->GetChildren().GetFirst(); it.IsValid(); it.Next()) {
                const DocNode* child = it.cref_At().Get();
                if (const Field* field = child->AsField_()) {
                    const KelmarDef::FieldDef* fieldDef = field->GetFieldDef_();
                    if (!fieldDef || fieldDef->IsParagraph())
                        return false;
                    if (!child->GetChildren().IsEmpty())
                        pending.push_back(child);
                } else if (const Block* childBlock = child->AsBlock_()) {
                    children.push_back(childBlock);
                } else {
                    return false;
                }
            }
        }
        const KelmarDef::ISegment* segment = block->GetSegment_();
        const KelmarDef::FieldDefTree::ChildList* roots =
            segment ? KelmarDef::RootFieldDefsInPlace(*segment) : nullptr;
        BlockPtrC held;
        held.Attach(block, true);
        complete.push_back(roots && OneOfEachShown(view, held, *block, *roots) ? block : nullptr);
        blocks.insert(blocks.end(), children.rbegin(), children.rend());
    }
    return true;
}

// The blocks of the tree below `top` in the fields' pass's order whose sources were
// noted complete, in the order of their addresses; none when the tree has another
// number of blocks, or a twin another number of fields than its source.
void NoteCompleteTwins(const BlockPtr& top, const std::vector<const Block*>& complete,
                       std::vector<const Block*>& out)
{
    std::vector<const Block*> found;
    std::vector<Block*> blocks;
    if (!top.IsNull())
        blocks.push_back(top.Get());
    std::size_t at = 0;
    while (!blocks.empty()) {
        Block* block = blocks.back();
        blocks.pop_back();
        if (at == complete.size())
            return;
        if (const Block* source = complete[at++]) {
            if (block->GetChildFieldCount() != source->GetChildFieldCount())
                return;
            found.push_back(block);
        }
        for (int i = block->GetChildBlockCount() - 1; i >= 0; --i)
            blocks.push_back(block->GetChildBlock(i).Get());
    }
    if (at != complete.size())
        return;
    std::sort(found.begin(), found.end());
    out = std::move(found);
}

// Each block through the view of its key, else the root's; through `everyBlock` alone
// when it is given.
DocumentPtr Normalize(const DocumentPtr& source, const PersistentDocument::DynamicViewMap& views,
                      const DynamicViewPtr& everyBlock)
{
    if (source.IsNull())
        Faulter::ThrowAssertException("!pSourceDocument.IsEmpty()", kFile, __LINE__);
    const PersistentDocumentPtr persistent = AsPersistent(source);
    if (persistent.IsNull())
        Faulter::ThrowAssertException("!pPersDocument.IsEmpty()", kFile, __LINE__);
    const Holdwell::CoPtr<DynamicViewDocumentContentFilter> filter(
        new Holdwell::UnknownImplT<DynamicViewDocumentContentFilter>(true, true));
    const BlockPtr root = source->GetRootBlock();
    // The view of a block of the source or of its clone: its key's, or the one view.
    const auto viewOf = [&](const Block& block, DynamicViewPtr& view) {
        if (!everyBlock.IsNull()) {
            view = everyBlock;
            return true;
        }
        return views.Lookup(block.GetKeyRef_().GetText(), view);
    };
    DynamicViewPtr rootView;
    if (root.IsNull() || !viewOf(*root, rootView))
        rootView.Reset();
    if (!everyBlock.IsNull()) {
        if (source->GetBlockCount() > 0)
            filter->AddForEveryBlock(everyBlock);
    } else {
        if (!rootView.IsNull())
            filter->Add(root->GetKey(), rootView);
        for (int i = 0; i < source->GetBlockCount(); ++i) {
            const BlockPtr block = source->GetBlock(i);
            if (block.Get() == root.Get())
                continue;
            DynamicViewPtr view;
            if (!views.Lookup(block->GetKey().GetText(), view))
                view = rootView;
            if (!view.IsNull())
                filter->Add(block->GetKey(), view);
        }
    }
    // A filter that would let every node through is left out of the clone.
    std::vector<const Block*> complete;
    const bool everything =
        !everyBlock.IsNull() && !root.IsNull() && ShowsEverythingBelow(*everyBlock, *root, complete);
    const DocumentPtr normalized = persistent->CreateFilteredClone(
        everything ? IDocumentContentFilterPtrC() : IDocumentContentFilterPtrC(filter.Get(), true));
    if (normalized.IsNull())
        Faulter::ThrowAssertException("!pNormDocument.IsEmpty()", kFile, __LINE__);
    // Heard by nobody, the fields made are made without a call out of the library: a
    // block where the root view made no field would get none from the same view again.
    const bool unheard = !normalized->ContentChangesAreHeard_();
    std::vector<const Block*> settled;
    // Cloned without a filter, each block is its source's twin, in the same order: one
    // that holds a field of each root definition the view shows gets none from it. Heard
    // by nobody, no one changes it before its turn.
    if (everything && unheard && !rootView.IsNull())
        NoteCompleteTwins(normalized->GetRootBlock(), complete, settled);
    if (!rootView.IsNull())
        normalized->CreateAllDefinedFields_(DynamicViewPtrC(rootView), settled);
    if (!unheard)
        settled.clear();
    std::sort(settled.begin(), settled.end());
    const BlockPtr normalizedRoot = normalized->GetRootBlock();
    for (int i = 0; i < normalized->GetBlockCount(); ++i) {
        const BlockPtr block = normalized->GetBlock(i);
        DynamicViewPtr view;
        if (block.Get() == normalizedRoot.Get() || !viewOf(*block, view))
            continue;
        if (view.Get() == rootView.Get() && std::binary_search(settled.begin(), settled.end(), block.Get()))
            continue;
        block->CreateAllDefinedFields(DynamicViewPtrC(view), false);
    }
    if (!rootView.IsNull() && rootView->GetType() == DynamicView::vtHierarchical && !normalizedRoot.IsNull())
        normalizedRoot->CreateHierarchicalFields(true);
    return normalized;
}

} // namespace

DocumentPtr PersistentDocument::NormalizeDocument(const DocumentPtr& source, const ViewIDMap& viewIDs,
                                                  bool& allFields)
{
    if (source.IsNull())
        Faulter::ThrowAssertException("!pSourceDocument.IsEmpty()", kFile, __LINE__);
    String viewID;
    if (!viewIDs.Lookup(source->GetDocumentDefID(), viewID)) {
        allFields = false;
        return source;
    }
    const String allFieldsID = KelmarDef::View::GetAllFieldsViewID();
    allFields = Textura::StrCompareBinary(viewID.c_str(), viewID.Length(), allFieldsID.c_str(),
                                          allFieldsID.Length()) == 0;
    const DynamicViewPtr view = DynamicView::CreateView(BlockPtrC(source->GetRootBlock()), viewID);
    // Every block of the source through the one view: as a map of each block's key to
    // it, without the map.
    return Normalize(source, DynamicViewMap(), view);
}

DocumentPtr PersistentDocument::NormalizeDocument(const DocumentPtr& source, const DynamicViewMap& views)
{
    return Normalize(source, views, DynamicViewPtr());
}

} // namespace KelmarDoc
