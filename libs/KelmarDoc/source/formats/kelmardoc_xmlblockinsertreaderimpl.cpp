#include "kelmardoc_insertresources.h"
#include "kelmardoc_xmlreadhelpers.h"

#include <kelmardoc_dynamicservices.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_xmlblockinsertreaderimpl.h>
#include <kelmardoc_xmldatetime.h>

#include <Faulter_Errors.h>
#include <Holdwell_Errors.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_SelectChildBlockDef.h>
#include <vosk_DynamicServices.h>

#include <algorithm>
#include <optional>
#include <string_view>

namespace KelmarDoc {

namespace {

using Markwell::XMLView;
using String = Textura::StringT<char16_t>;
using namespace Private;

const char kFile[] = "kelmardoc_xmlblockinsertreaderimpl";

// Where a node stands among its siblings, so that it can be put back there.
struct NodePlace
{
    explicit NodePlace(const DocNodePtr& node) : parent(node->GetParent()), next(node->GetNextSibling()) {}

    // In front of the node that followed, else as the last child.
    void Insert(const DocNodePtr& node) const
    {
        if (parent.IsNull())
            return;
        if (next.IsNull() || next->GetParent_() != parent.Get())
            parent->AddChild(node);
        else
            parent->AddChild(node, next->GetLocation(), true);
    }

    DocNodePtr parent;
    DocNodePtr next;
};

// A block whose definition is not the one named: its key field was that definition's.
bool KeyTagsDiffer(const BlockPtr& block, const Holdwell::CoPtrC<KelmarDef::IBlockDef>& sourceDef)
{
    return !SameXMLName(block->GetKeyFieldTagID(), sourceDef->GetKeyTagID());
}

} // namespace

MoveBlockData::MoveBlockData(const BlockPtr& block, const String& sourceBlockDefID, bool threadSafe)
    : Loomer::MTRefObject(threadSafe), m_pBlock(block), m_SourceBlockDefID(sourceBlockDefID)
{
    if (m_pBlock.IsNull())
        Faulter::ThrowAssertException("!m_pBlock.IsEmpty()", kFile, __LINE__);
    if (m_SourceBlockDefID.IsEmpty())
        Faulter::ThrowAssertException("!m_SourceBlockDefID.IsEmpty()", kFile, __LINE__);
}

XMLBlockInsertReaderImpl::XMLBlockInsertReaderImpl(Markwell::XMLReaderWrapper* reader)
    : XMLInsertReaderImplBase(reader)
{
    RegisterStartElementHandler(
        String(kXMLBlock),
        [this](XMLReaderImplBase*, const Markwell::XMLAttributesPtr& a) { StartBlock_(a); });
    RegisterStartElementHandler(
        String(kXMLField),
        [this](XMLReaderImplBase*, const Markwell::XMLAttributesPtr& a) { StartField_(a); });
    RegisterStartElementHandler(String(kXMLOwnerHistory),
                                [this](XMLReaderImplBase*, const Markwell::XMLAttributesPtr&) {
                                    StartOwnerHistory_(kXMLOwnerHistory, kXMLBlock);
                                });
    RegisterStartElementHandler(String(kXMLOwnerHistoryItem),
                                [this](XMLReaderImplBase*, const Markwell::XMLAttributesPtr&) {
                                    StartOwnerHistory_(kXMLOwnerHistoryItem, kXMLOwnerHistory);
                                });
    RegisterEndElementHandler(String(kXMLBlock), [this](XMLReaderImplBase*) { EndBlock_(); });
    RegisterEndElementHandler(String(kXMLField), [this](XMLReaderImplBase*) { EndField_(); });
}

XMLBlockInsertReaderImpl::~XMLBlockInsertReaderImpl()
{
    try {
        Reset();
    } catch (...) {
    }
}

// ---- configuration -----------------------------------------------------------------------

void XMLBlockInsertReaderImpl::SetSourceDocument(const KelmarDef::DocKey& docKey,
                                                 const KelmarDef::BlockKey& blockKey)
{
    m_SourceDocKey = docKey;
    m_SourceBlockKey = blockKey;
}

bool XMLBlockInsertReaderImpl::IsSameDocumentCut_() const
{
    return GetEffectiveCut() && !m_pTargetDocument.IsNull() &&
           SameXMLName(m_SourceDocKey.GetText(), m_pTargetDocument->GetKey().GetText());
}

// ---- locks, events and reset -------------------------------------------------------------

void XMLBlockInsertReaderImpl::Reset()
{
    m_TokenStack.clear();
    ResetShared_();
}

void XMLBlockInsertReaderImpl::DoGotBlock(const BlockPtr& block)
{
    if (!OnGotBlock.IsEmpty())
        OnGotBlock(this, block);
}

// ---- errors and warnings -----------------------------------------------------------------

void XMLBlockInsertReaderImpl::WarnFieldDefNotFoundInSegment(const String& segmentID, const String& tagID)
{
    _Warning(FieldDefNotFoundInSegmentText(segmentID, tagID));
}

void XMLBlockInsertReaderImpl::WarnFieldDefNotFoundInFieldDef(const String& parentTagID, const String& tagID)
{
    _Warning(FieldDefNotFoundInFieldDefText(parentTagID, tagID));
}

// ---- the element stack -------------------------------------------------------------------

XMLBlockInsertReaderImpl::Token& XMLBlockInsertReaderImpl::Push_(const XMLView& name)
{
    m_TokenStack.push_back(Token{String(name), {}, {}, false});
    return m_TokenStack.back();
}

void XMLBlockInsertReaderImpl::Pop_(const XMLView& name)
{
    if (m_TokenStack.empty())
        Markwell::ErrElementNotOpen(name);
    if (!SameXMLName(m_TokenStack.back().name, name))
        Markwell::ErrElementNotClosed(m_TokenStack.back().name);
    m_TokenStack.pop_back();
}

void XMLBlockInsertReaderImpl::DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                                              Markwell::XMLAttributesPtr)
{
    if (m_TokenStack.empty())
        KELMARDOC_INSERT_ERROR(IDS_FRAGMENT_ROOT_EXPECTED, String(qName).SQuote(),
                               String(kXMLBlock).SQuote());
    Markwell::ErrElementNotClosed(m_TokenStack.back().name);
}

void XMLBlockInsertReaderImpl::DoEndElement(const XMLView&, const XMLView&, const XMLView& qName)
{
    Pop_(qName);
}

void XMLBlockInsertReaderImpl::StartOwnerHistory_(const XMLView& name, const XMLView& parent)
{
    Push_(name);
    if (m_TokenStack.size() == 1)
        Markwell::ErrInvalidRootElement(name);
    const Token& below = m_TokenStack[m_TokenStack.size() - 2];
    if (!SameXMLName(below.name, parent))
        Markwell::ErrParentElementExpected(name, parent);
}

// ---- blocks ------------------------------------------------------------------------------

BlockPtr XMLBlockInsertReaderImpl::BeginBlockWork_()
{
    if (!m_pFinishedBlock.IsNull())
        KELMARDOC_INSERT_ERROR(IDS_FRAGMENT_HOLDS_SEVERAL_ROOTS, String(kXMLBlock).SQuote());
    const BlockPtr parentBlock = BeginWork_();
    if (IsSameDocumentCut_()) {
        BlockPtr source;
        if (m_pTargetDocument->FindBlockByKey(m_SourceBlockKey, source) &&
            (source.Get() == m_pTargetBlock.Get() || m_pTargetBlock->IsDescendantOf(source.Get())))
            KELMARDOC_INSERT_ERROR(IDS_CANT_COPY_BLOCK_TO_ITSELF);
        // The pasted block carries the source's key: the clone lets the source go so
        // that the two never meet in it.
        BlockPtr copy;
        if (m_pWorkDocument->FindBlockByKey(m_SourceBlockKey, copy) && !copy->IsRoot()) {
            const Holdwell::CoPtr<IKeyGenerator> generator = KeyGenerator_();
            std::optional<KeyGenerator_LockReturnKey> keepKeys;
            if (!generator.IsNull())
                keepKeys.emplace(generator, BlockPtrC(copy), true, true);
            const Document::LockCreatedBlockStatus stillUsed(m_pWorkDocument, BlockPtrC(copy), true, true);
            copy->GetParent()->RemoveChildNode(DocNodePtr(copy));
        }
    }
    return parentBlock;
}

XMLBlockInsertReaderImpl::BlockDefPtrC
XMLBlockInsertReaderImpl::ResolveSourceDef_(String& type, const MoveBlockData* parent)
{
    if (m_pDefinitionSet.IsNull())
        Holdwell::ThrowError_NullData_("KelmarDef::IDefinitionSet", kFile, __LINE__);
    BlockDefPtrC found;
    if (m_pDefinitionSet->FindBlockDef(type, found))
        return found;
    const String withDocument = m_pTargetDocument->GetDocumentDefID() + u"." + type;
    if (m_pDefinitionSet->FindBlockDef(withDocument, found)) {
        type = withDocument;
        return found;
    }
    const BlockDefPtrC parentDef = parent ? parent->m_pSourceBlockDef : BlockDefPtrC();
    if (parentDef.IsNull())
        ErrInvalidBlockDef(type);
    // The ID the type means below the parent's definition, compared with each child's.
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef = parentDef->GetDocumentDef();
    const bool qualified =
        std::u16string_view(type.c_str(), type.Length()).find(u'.') != std::u16string_view::npos;
    const String id = qualified || documentDef.IsNull() ? type : documentDef->GetID() + u"." + type;
    for (auto it = parentDef->GetChildBlockDefs(); !it.AtEnd(); it.Next()) {
        if (it.c_At()->CompareID(id) == 0)
            return BlockDefPtrC(it.c_At());
    }
    m_bExtraneousInsert = true;
    if (parentDef->GetChildBlockDefCount() == 0)
        return BlockDefPtrC();
    return SelectChildBlockDef_(parentDef);
}

XMLBlockInsertReaderImpl::BlockDefPtrC
XMLBlockInsertReaderImpl::SelectChildBlockDef_(const BlockDefPtrC& parent) const
{
    const Holdwell::AutoPtr<Session> session = Session_();
    if (session.IsNull())
        Faulter::ThrowAssertException("!session.IsEmpty()", kFile, __LINE__);
    if (session->SupportsService<vosk::IDynamicServices>()) {
        Holdwell::CoPtr<IUnknown> found;
        if (session->GetService<vosk::IDynamicServices>()->FindService(
                uuidT<KelmarDef::ISelectChildBlockDef>::uuid(), found) &&
            !found.IsNull()) {
            KelmarDef::ISelectChildBlockDef* select = nullptr;
            if (SUCCEEDED(found->QueryInterface(uuidT<KelmarDef::ISelectChildBlockDef>::uuid(),
                                                reinterpret_cast<void**>(&select))) &&
                select) {
                const Holdwell::CoPtr<KelmarDef::ISelectChildBlockDef> held(select, false);
                BlockDefPtrC pick;
                if (held->SelectChildBlockDef(parent, pick) && !pick.IsNull())
                    return pick;
            }
        }
    }
    auto first = parent->GetChildBlockDefs();
    return first.AtEnd() ? BlockDefPtrC() : BlockDefPtrC(first.c_At());
}

BlockPtr XMLBlockInsertReaderImpl::CreateBlock_(const BlockPtr& parentBlock, const BlockDefPtrC& sourceDef,
                                                bool nested)
{
    const BlockDefPtrC parentDef = parentBlock->GetBlockDef();
    if (!m_bCreateSubBlock && !nested) {
        // The paste takes the target's place: the clone's copy of the target block
        // receives the pasted content.
        if (sourceDef->CompareSegmentID(parentDef) != 0)
            m_bExtraneousInsert = true;
        return parentBlock;
    }
    if (parentDef->GetChildBlockDefCount() == 0)
        KELMARDOC_INSERT_ERROR(IDS_NESTED_LEVEL_EXCEEDING, parentDef->GetID().SQuote(),
                               static_cast<unsigned>(parentDef->GetLevel() + 1));
    BlockDefPtrC newDef;
    if (!parentDef->FindChildBlockDefBySegmentID(sourceDef->GetSegmentID(), newDef)) {
        m_bExtraneousInsert = true;
        newDef = SelectChildBlockDef_(parentDef);
    }
    if (newDef.IsNull())
        Faulter::ThrowAssertException("!pNewBlockDef.IsEmpty()", kFile, __LINE__);
    return parentBlock->CreateChildBlock(newDef);
}

void XMLBlockInsertReaderImpl::SetStamps_(const BlockPtr& block, const Markwell::XMLAttributesPtr& attributes)
{
    XMLStamps stamps;
    ForEachXMLAttribute(attributes,
                        [&](const XMLView& name, const XMLView& value) { stamps.Take(name, value); });
    // Only the block that replaces the root stands without parent; it takes the
    // defaults where the text says nothing.
    const bool root = block->GetParentBlock_() == nullptr;
    const auto date = [](const XMLView& text) {
        Chronel::DateTime value;
        ParseXMLDateTime(text, value);
        return value;
    };
    if (!stamps.creationDate.IsEmpty())
        block->SetCreationDate(date(stamps.creationDate));
    else if (root)
        block->SetCreationDate(m_Defaults.creationDate);
    if (!stamps.creatorID.IsEmpty())
        block->SetCreatorID(KelmarUser::UserID(String(stamps.creatorID)));
    else if (root)
        block->SetCreatorID(m_Defaults.creatorID);
    if (!stamps.changeDate.IsEmpty())
        block->SetChangeDate(date(stamps.changeDate));
    else if (root)
        block->SetChangeDate(m_Defaults.changeDate);
    if (!stamps.changerID.IsEmpty())
        block->SetChangerID(KelmarUser::UserID(String(stamps.changerID)));
    else if (root)
        block->SetChangerID(m_Defaults.changerID);
    if (!stamps.ownerID.IsEmpty())
        block->SetOwnerID(KelmarUser::UserID(String(stamps.ownerID)), false);
    else if (root)
        block->SetOwnerID(m_Defaults.ownerID.Get().IsEmpty() ? block->GetCreatorID() : m_Defaults.ownerID,
                          false);
}

void XMLBlockInsertReaderImpl::StartBlock_(const Markwell::XMLAttributesPtr& attributes)
{
    Push_(kXMLBlock);
    if (m_pTargetDocument.IsNull())
        Markwell::ErrParentElementExpected(kXMLBlock, kXMLDocument);
    const bool nested = m_TokenStack.size() > 1;
    BlockPtr parentBlock;
    const MoveBlockData* parent = nullptr;
    if (!nested) {
        parentBlock = BeginBlockWork_();
    } else {
        const Token& below = m_TokenStack[m_TokenStack.size() - 2];
        if (!SameXMLName(below.name, kXMLBlock))
            Markwell::ErrParentElementExpected(kXMLBlock, kXMLDocument);
        // Inside a dropped block everything is dropped.
        if (below.block.IsNull()) {
            m_TokenStack.back().dropped = true;
            return;
        }
        parent = below.block.Get();
        parentBlock = parent->m_pBlock;
    }
    if (parentBlock.IsNull())
        Faulter::ThrowAssertException("!pParentBlock.IsEmpty()", kFile, __LINE__);

    XMLView typeText, fieldsCount;
    ForEachXMLAttribute(attributes, [&](const XMLView& name, const XMLView& value) {
        if (SameXMLName(name, kXMLType))
            typeText = value;
        else if (SameXMLName(name, kXMLFieldsCount))
            fieldsCount = value;
    });
    if (typeText.IsEmpty())
        Markwell::ErrAttributeMissing(kXMLBlock, kXMLType);
    String type(typeText);
    const BlockDefPtrC sourceDef = ResolveSourceDef_(type, parent);
    if (sourceDef.IsNull()) {
        m_TokenStack.back().dropped = true;
        return;
    }
    const BlockPtr block = CreateBlock_(parentBlock, sourceDef, nested);
    if (block.IsNull() || block->GetDocument().IsNull())
        Faulter::ThrowAssertException("!pBlock.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtr<MoveBlockData> data(
        new MoveBlockData(block, sourceDef->GetID(), block->IsThreadSafe()));
    data->m_pSourceBlockDef = sourceDef;
    m_TokenStack.back().block = data;
    SetStamps_(block, attributes);
    // A hint from outside: never more room than the segment has field definitions.
    const int count = ReadXMLInteger(fieldsCount);
    if (count > 0) {
        const Holdwell::CoPtrC<KelmarDef::ISegment> segment = block->GetSegment();
        block->PreAllocateFields(std::min(count, segment.IsNull() ? 0 : segment->GetRootFieldDefCount()));
    }
}

void XMLBlockInsertReaderImpl::EndBlock_()
{
    if (m_TokenStack.empty())
        Markwell::ErrElementNotOpen(kXMLBlock);
    const Holdwell::AutoPtr<MoveBlockData> data = m_TokenStack.back().block;
    Pop_(kXMLBlock);
    if (data.IsNull())
        return;
    const BlockPtr block = data->m_pBlock;
    const BlockDefPtrC sourceDef = data->m_pSourceBlockDef;
    if (block.IsNull())
        Faulter::ThrowAssertException("!pBlock.IsEmpty()", kFile, __LINE__);
    if (sourceDef.IsNull())
        Faulter::ThrowAssertException("!pSourceBlockDef.IsEmpty()", kFile, __LINE__);
    // A block that changed its definition: the field of the old definition's key tag
    // holds no key of this block. The block's own key field stays.
    if (block->GetBlockDef()->CompareID(sourceDef->GetID()) != 0 && KeyTagsDiffer(block, sourceDef)) {
        FieldPtr oldKey;
        if (block->FindChildField(sourceDef->GetKeyTagID(), oldKey, true) && !oldKey.IsNull())
            oldKey->SetValue(String());
    }
    // Keys come before anything touches the source: a failure here leaves it alone.
    // The block that replaces the root takes the old root's key when it is placed.
    const bool replacesRoot = m_TokenStack.empty() && !m_bCreateSubBlock && block->IsRoot();
    if (!IsSameDocumentCut_() && !replacesRoot)
        block->GenerateKey();
    if (m_TokenStack.empty()) {
        m_pFinishedBlock = block;
        m_nCompletionStatus = 1;
    }
}

// ---- fields ------------------------------------------------------------------------------

void XMLBlockInsertReaderImpl::StartField_(const Markwell::XMLAttributesPtr& attributes)
{
    Token& token = Push_(kXMLField);
    if (m_TokenStack.size() == 1)
        Markwell::ErrInvalidRootElement(kXMLField);
    const Token& below = m_TokenStack[m_TokenStack.size() - 2];
    BlockPtr block;
    FieldPtr parentField;
    const MoveBlockData* data = nullptr;
    if (SameXMLName(below.name, kXMLBlock)) {
        data = below.block.Get();
        if (data)
            block = data->m_pBlock;
    } else if (SameXMLName(below.name, kXMLField)) {
        parentField = below.field;
        if (!parentField.IsNull())
            block = parentField->GetBlock();
    } else {
        Markwell::ErrParentElementExpected(kXMLField, kXMLBlock);
    }
    // Below a dropped block or field the field is dropped with it.
    if (below.dropped || block.IsNull()) {
        m_TokenStack.back().dropped = true;
        return;
    }
    const XMLFieldAttributes read(attributes);
    String type(read.type);
    CheckTag_(type);

    FieldPtr field;
    const auto drop = [this] { m_TokenStack.back().dropped = true; };
    if (parentField.IsNull()) {
        // The key field of the named definition: its value moves with a cut within
        // the document, under the key tag of the block's own definition; otherwise
        // the block gets a key of its own.
        if (!data->m_pSourceBlockDef.IsNull() && SameXMLName(data->m_pSourceBlockDef->GetKeyTagID(), type))
            type = IsSameDocumentCut_() ? block->GetKeyFieldTagID() : String();
        if (type.IsEmpty())
            return drop();
        const Holdwell::CoPtrC<KelmarDef::ISegment> segment = block->GetSegment();
        auto* editable = const_cast<KelmarDef::ISegment*>(segment.Get());
        KelmarDef::FieldDefPtr fieldDef;
        if (editable && editable->FindRootFieldDef(type, fieldDef)) {
            // A field that cannot repeat is overwritten; a repeatable one reuses an
            // empty first repetition.
            if (!block->FindChildField(type, field, false) || (fieldDef->IsRepeated() && !field->IsEmpty()))
                field = block->CreateChildField(KelmarDef::FieldDefPtrC(fieldDef), String());
        } else if (m_bExtraneousInsert) {
            return drop();
        } else if (editable && editable->FindFieldDef(type, fieldDef) && fieldDef->GetParent_()) {
            const FieldPtr group = block->CreateChildField(fieldDef->GetParent_()->Self(), String());
            if (!group->FindChildField(type, field, false))
                field = group->CreateChildField(KelmarDef::FieldDefPtrC(fieldDef), String());
        } else {
            WarnFieldDefNotFoundInSegment(block->GetSegmentID(), type);
            return drop();
        }
    } else {
        KelmarDef::FieldDefPtrC childDef;
        if (parentField->GetFieldDef().IsNull() ||
            !parentField->GetFieldDef()->FindChildFieldDef(type, childDef)) {
            if (!m_bExtraneousInsert)
                WarnFieldDefNotFoundInFieldDef(parentField->GetTagID(), type);
            return drop();
        }
        if (!parentField->FindChildField(type, field, false))
            field = parentField->CreateChildField(childDef, String());
    }
    token.field = field;
    read.ApplyTo(field);
}

void XMLBlockInsertReaderImpl::EndField_()
{
    Pop_(kXMLField);
}

// ---- placement ---------------------------------------------------------------------------

void XMLBlockInsertReaderImpl::FinishRead(bool succeeded)
{
    const BlockPtr block = m_pFinishedBlock;
    m_pFinishedBlock.Reset();
    try {
        if (succeeded && !block.IsNull())
            Place_(block);
    } catch (...) {
        m_pWorkDocument.Reset();
        throw;
    }
    m_pWorkDocument.Reset();
}

void XMLBlockInsertReaderImpl::Place_(const BlockPtr& block)
{
    const DocumentPtr target = m_pTargetDocument;
    const bool sameDocumentCut = IsSameDocumentCut_();
    const bool wasDirty = target->IsDirty();
    const Holdwell::AutoPtr<Session> session = Session_();
    const Holdwell::CoPtr<IKeyGenerator> generator = KeyGenerator_();
    BlockPtr source;
    if (sameDocumentCut)
        target->FindBlockByKey(m_SourceBlockKey, source);

    // The keys the pasted block keeps are neither handed back to the key generator
    // nor counted as created while nodes move.
    const Document::LockCreatedBlockStatus targetCreated(target, BlockPtrC(block), true, sameDocumentCut);
    const Document::LockCreatedBlockStatus workCreated(block->GetDocument(), BlockPtrC(block), true,
                                                       sameDocumentCut);
    std::optional<KeyGenerator_LockReturnKey> keepKeys;
    if (!generator.IsNull())
        keepKeys.emplace(generator, BlockPtrC(block), true, true);
    LockDocumentBroadcasts(target);
    // What has left the target, with where it stood, to be put back when the
    // placement fails.
    std::vector<std::pair<DocNodePtr, NodePlace>> removed;
    BlockPtr oldRoot;
    try {
        const auto remove = [&](const BlockPtr& node) {
            const DocNodePtr held(node);
            removed.emplace_back(held, NodePlace(held));
            node->GetParent()->RemoveChildNode(held);
        };
        if (m_bCreateSubBlock) {
            if (!source.IsNull())
                remove(source);
            m_pTargetBlock->AddChild(DocNodePtr(block));
        } else if (m_pTargetBlock->IsRoot()) {
            // The old root's content came along in the clone; the new root keeps the
            // old one's key, owner and creator.
            oldRoot = target->GetRootBlock();
            if (!(block->GetKey() == oldRoot->GetKey()))
                block->SetKey(oldRoot->GetKey());
            block->SetOwnerID(oldRoot->GetOwnerID(), true);
            block->SetCreatorID(oldRoot->GetCreatorID());
            BlockPtr newRoot = block;
            target->SetRootBlock(newRoot);
            target->SetDirtyState();
        } else {
            if (!source.IsNull() && !source->IsDescendantOf(m_pTargetBlock.Get()))
                remove(source);
            const NodePlace place{DocNodePtr(m_pTargetBlock)};
            remove(m_pTargetBlock);
            place.Insert(DocNodePtr(block));
            if (!block->GetDocument().IsNull())
                block->GetDocument()->SetDirtyState();
        }
        if (block->GetDocument_() != target.Get())
            Faulter::ThrowAssertException("pBlock->GetDocument() == m_pTargetDocument", kFile, __LINE__);
    } catch (...) {
        // Back as it was, the last removal first.
        if (oldRoot.IsNull() && block->GetDocument_() == target.Get())
            block->Detach();
        if (!oldRoot.IsNull() && target->GetRootBlock().Get() != oldRoot.Get())
            target->SetRootBlock(oldRoot);
        for (auto it = removed.rbegin(); it != removed.rend(); ++it)
            it->second.Insert(it->first);
        if (!wasDirty)
            target->SetClearState();
        UnlockDocumentBroadcasts_(true);
        throw;
    }
    target->Changed(true);
    UnlockDocumentBroadcasts_(false);
    DoGotBlock(block);
    // A block cut from another document leaves it once the paste stands.
    if (GetEffectiveCut() && !sameDocumentCut && !session.IsNull())
        session->GetDocumentService()->CutBlockFromDocument(m_SourceDocKey, m_SourceBlockKey, false);
}

} // namespace KelmarDoc
