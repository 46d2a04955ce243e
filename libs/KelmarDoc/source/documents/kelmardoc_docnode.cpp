/*
 * Gives document nodes typed access to their surroundings and keeps a document in step with its
 * node tree. The tree's hooks check blocks and fields before they enter, then register blocks, set
 * the root block and follow the key field, and undo this as nodes leave. A dying tree skips that
 * upkeep and, where no node has more to do, releases its nodes in one pass. Also here are the
 * content filters that decide which nodes a copy takes, and the exception information that carries
 * a node with its message.
 */
#include <kelmardoc_docnode.h>

#include "documents/kelmardoc_nodehelpers.h"

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>

#include <Faulter_Errors.h>
#include <Textura_Format.h>

#include <platform/typename.h>

#include <typeinfo>
#include <vector>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_docnode";

Textura::StringT<char16_t> QuotedClassName(const DocNode* node)
{
    // The typeid of the dereferenced node gives its actual class, not DocNode.
    const std::string name = platform::TypeName(typeid(*node));
    return Textura::StringT<char16_t>(Textura::StringT<char>(name.c_str(), static_cast<int>(name.size())))
        .SQuote();
}

void CopyTagPaths(const TagPathSet& from, TagPathSet& to)
{
    // The target is replaced, not merged: paths it held before are gone afterwards.
    to.RemoveAll();
    for (auto it = from.GetFirst(); !it.AtEnd(); it.Next())
        to.Add(it.cref_At());
}

} // namespace

// ---- DocNode ------------------------------------------------------------------------------

Document* DocNode::GetDocument_() const
{
    // The cast relies on document nodes living in a DocNodeTree. A node in no tree has no document
    // and answers null.
    const auto* tree = static_cast<const DocNodeTree*>(GetTree());
    return tree ? tree->GetDocument_() : nullptr;
}

// The getters ending in an underscore answer bare pointers and leave the counts alone; those
// without it wrap the same answer in a counted pointer, empty where the bare one is null.
Holdwell::AutoPtr<Document> DocNode::GetDocument()
{
    Document* document = GetDocument_();
    return document ? document->Self() : Holdwell::AutoPtr<Document>();
}

Holdwell::AutoPtrC<Document> DocNode::GetDocument() const
{
    return const_cast<DocNode*>(this)->GetDocument();
}

// Looks one level up only: a root and a field inside a group field both answer null.
Block* DocNode::GetParentBlock_() const
{
    DocNode* parent = GetParent_();
    return parent ? parent->AsBlock_() : nullptr;
}

Field* DocNode::GetParentField_() const
{
    DocNode* parent = GetParent_();
    return parent ? parent->AsField_() : nullptr;
}

Holdwell::AutoPtr<Block> DocNode::GetParentBlock()
{
    Block* block = GetParentBlock_();
    return block ? block->Self() : Holdwell::AutoPtr<Block>();
}

Holdwell::AutoPtrC<Block> DocNode::GetParentBlock() const
{
    return const_cast<DocNode*>(this)->GetParentBlock();
}

Holdwell::AutoPtr<Field> DocNode::GetParentField()
{
    Field* field = GetParentField_();
    return field ? field->Self() : Holdwell::AutoPtr<Field>();
}

Holdwell::AutoPtrC<Field> DocNode::GetParentField() const
{
    return const_cast<DocNode*>(this)->GetParentField();
}

DocNodePtr DocNode::Self()
{
    return DocNodeTreeTraits::MakePtr(this);
}

DocNodePtrC DocNode::Self() const
{
    return const_cast<DocNode*>(this)->Self();
}

// True for direct children only; a grandchild or null is not contained.
bool DocNode::ContainsChildNode(const DocNode* node) const
{
    return node && node->GetParent_() == this;
}

void DocNode::RemoveChildNode(const DocNodePtr& node)
{
    FAULTER_ASSERT(ContainsChildNode(node.Get()), kFile, __LINE__);
    node->Detach();
}

void DocNode::RemoveAllChildNodes()
{
    while (!GetChildren().IsEmpty()) {
        // Held in a local so that the node outlives its own detaching. The children are asked for
        // anew each round, so the loop ends when the list is really empty.
        const DocNodePtr last = GetLastChild();
        last->Detach();
    }
}

Block* DocNode::AsBlock_()
{
    return const_cast<Block*>(static_cast<const DocNode*>(this)->AsBlock_());
}

const Block* DocNode::AsBlock_() const
{
    // The stored kind settles the common classes; for Other the node itself is asked. Only after a
    // positive answer is the downcast below valid, and otherwise the result is null.
    const bool block = m_NodeKind_ == NodeKindEnum_::Other ? IsBlock() : m_NodeKind_ == NodeKindEnum_::Block;
    return block ? static_cast<const Block*>(this) : nullptr;
}

Field* DocNode::AsField_()
{
    return const_cast<Field*>(static_cast<const DocNode*>(this)->AsField_());
}

const Field* DocNode::AsField_() const
{
    const bool field = m_NodeKind_ == NodeKindEnum_::Other ? IsField() : m_NodeKind_ == NodeKindEnum_::Field;
    return field ? static_cast<const Field*>(this) : nullptr;
}

// ---- DocNodeTree --------------------------------------------------------------------------

DocNodeTree::DocNodeTree(Document* document)
    : Loomer::MTRefObject(document->IsThreadSafe()), m_pDocument(document)
{}

namespace {

// Whether the node would do more when it leaves a dying document than what its
// destruction does anyway: a node of a class that may hear of its leaving, or with
// a script association, which leaving gives back.
bool LeavesAudibly(DocNode* node)
{
    // Fields first: most nodes are, and a type that is not the one asked about is
    // told apart only by its name.
    const std::type_info& type = typeid(*node);
    // Stays null for a class derived from Field or Block as well, since the typeid comparison
    // matches the exact class. Such a node counts as audible without a further question, because
    // its class may react to leaving.
    const Actwell::ScriptAssocSource* source = nullptr;
    if (type == typeid(Field))
        source = static_cast<Field*>(node);
    else if (type == typeid(Block))
        source = static_cast<Block*>(node);
    return !source || !source->GetScriptAssoc().IsNull();
}

} // namespace

namespace Private {

// Pre-order, without recursion (block chains may be deep), the places of the first
// levels kept in place.
bool AnyLeavesAudibly(const DocNodeTree& tree)
{
    // The first 16 levels use the local array, so a shallow tree needs no allocation. `depth`
    // counts both stores: the 17th push finds depth 16, goes to the vector and makes depth 17,
    // from where top and pop use the vector until depth is back at 16.
    constexpr std::size_t kRoom = 16;
    DocNodeLocation room[kRoom];
    std::vector<DocNodeLocation> deeper;
    std::size_t depth = 0;
    const auto push = [&](const DocNodeLocation& at) {
        if (depth < kRoom)
            room[depth] = at;
        else
            deeper.push_back(at);
        ++depth;
    };
    const auto top = [&]() -> DocNodeLocation& { return depth > kRoom ? deeper.back() : room[depth - 1]; };
    const auto pop = [&] {
        if (depth > kRoom)
            deeper.pop_back();
        --depth;
    };
    if (tree.GetRoots().IsEmpty())
        return false;
    push(tree.GetRoots().GetFirst());
    while (depth > 0) {
        DocNodeLocation& at = top();
        // This level has no more siblings, so the walk returns to the parent's level, whose place
        // already points at the next node.
        if (!at.IsValid()) {
            pop();
            continue;
        }
        DocNode* node = at.cref_At().Get();
        // Moved on before the push: `at` refers into the stack, and a push may make the vector
        // reallocate and leave that reference dangling.
        at.Next();
        if (LeavesAudibly(node))
            return true;
        if (!node->GetChildren().IsEmpty())
            push(node->GetChildren().GetFirst());
    }
    return false;
}

} // namespace Private

// The tree dies with its document, which nothing watches any more. Leaving, a node
// gives back its script association and reports to the clearing tree, which does
// nothing with the report: when no node does more, the nodes go in one pass,
// without the moves' hooks, and end as the detach of the root leaves them (in no
// tree; one that someone still holds keeps its subtree).
DocNodeTree::~DocNodeTree()
{
    // Tells Removing and Removed to leave the key field and the block index alone, since the
    // document that owns them is going away.
    m_bClearing = true;
    if (Private::AnyLeavesAudibly(*this)) {
        Clear();
    } else {
        // The root's report of its leaving would let the document's hold go.
        m_pDocument->m_pRootBlock.Reset();
        ReleaseRootsQuietly_();
    }
    m_bClearing = false;
    // Comes last because RootRemoved, which runs on the Clear path, still reaches the document
    // through this pointer.
    m_pDocument.Reset();
}

Holdwell::AutoPtr<Document> DocNodeTree::GetDocument()
{
    return m_pDocument.Get() ? m_pDocument->Self() : Holdwell::AutoPtr<Document>();
}

Holdwell::AutoPtrC<Document> DocNodeTree::GetDocument() const
{
    return const_cast<DocNodeTree*>(this)->GetDocument();
}

Holdwell::AutoPtr<DocNodeTree> DocNodeTree::Self()
{
    Holdwell::AutoPtr<DocNodeTree> self;
    self.Attach(this, true);
    return self;
}

void DocNodeTree::Clear()
{
    while (!GetRoots().IsEmpty()) {
        // Keeps the root alive while its removal is reported; without it, the tree's own reference
        // might be the last one.
        const DocNodePtr root = GetRoots().GetFirst().cref_At();
        root->Detach();
    }
}

namespace {

[[noreturn]] void ErrDuplicateBlockKey(const Block& block, const Document& document)
{
    Faulter::ThrowException(
        u"Could not add block { Key=%s } to document { Key=%s }, because document already has "
        u"block with that key.",
        block.GetKey().GetText().SQuote(), document.GetKey().GetText().SQuote());
}

} // namespace

void DocNodeTree::Adding(DocNode* node)
{
    TreeT::Adding(node);
    if (const Block* block = node->AsBlock_()) {
        // A block already in this tree is merely moving, and its own entry in the index must not
        // count as a duplicate. A block without an indexed key cannot collide.
        if (node->GetTree() == this || !block->HasIndexedKey_())
            return;
        // Compares with blocks the document already has. Two arriving blocks that share a key are
        // not in the index yet; CheckArrivingBlocks_ finds those.
        if (m_pDocument->ContainsBlock(block->GetKey()))
            ErrDuplicateBlockKey(*block, *m_pDocument);
        return;
    }
    if (node->IsField())
        return;
    Faulter::ThrowException(
        u"Document may not contain elements of type %s. The only valid child types are 'Block' and "
        u"'Field'.",
        QuotedClassName(node));
}

// Looks for a key used twice within an arriving subtree, before its blocks are registered. If root
// A brings children B and C with the same key, C is taken from the stack first and its key stored;
// B then fails to add the key and the exception names B. A subtree already in this tree brings
// nothing new and is skipped.
void DocNodeTree::CheckArrivingBlocks_(DocNode* top) const
{
    // A node without children (a block just made) has no keys to collide among.
    if (!top || top->GetTree() == this || top->GetChildren().IsEmpty())
        return;
    // Walks the subtree without recursion: block chains may be deep.
    vosk::HashTableT<KelmarDef::BlockKey, vosk::HashTableTraits_Default<void>> keys;
    std::vector<const DocNode*> pending{top};
    while (!pending.empty()) {
        const DocNode* node = pending.back();
        pending.pop_back();
        const Block* block = node->AsBlock_();
        if (!block)
            continue; // fields hold no blocks
        if (block->HasIndexedKey_() && !keys.Add(block->GetKey()))
            ErrDuplicateBlockKey(*block, *m_pDocument);
        for (auto it = node->GetChildren().GetFirst(); it.IsValid(); it.Next())
            pending.push_back(it.cref_At().Get());
    }
}

void DocNodeTree::Added(DocNode* node)
{
    TreeT::Added(node);
    if (Block* block = node->AsBlock_()) {
        // From here on the index knows the block, so the next arrival with the same key is refused
        // in Adding.
        m_pDocument->RegisterBlock_(block);
        return;
    }
    Field* field = node->AsField_();
    if (!field)
        return;
    // The key tag straight from the definition, uncounted: GetKeyFieldTag would count
    // it twice for every field the root block takes.
    const Block* parent = field->GetParentBlock_();
    const Document::DocumentDefPtrC& definition = m_pDocument->m_pDocumentDef;
    // The key field must sit directly under the root block. A field inside a group has a field as
    // parent, so `parent` is null and its tag is not even compared.
    if (parent && parent == m_pDocument->m_pRootBlock.Get() && m_pDocument->HasRootBlock() &&
        Private::HasTagID(*field, definition.IsNull() ? nullptr : definition->GetKeyTag_()))
        m_pDocument->SetKeyField(field->Self());
}

// The key field is given up here and not in Removed, because the test needs the field's parent,
// which it still has before it leaves.
void DocNodeTree::Removing(DocNode* node)
{
    TreeT::Removing(node);
    if (m_bClearing)
        return;
    Field* field = node->AsField_();
    if (!field)
        return;
    const Block* parent = field->GetParentBlock_();
    if (parent && parent == m_pDocument->m_pRootBlock.Get() &&
        field->CompareTagID(m_pDocument->GetKeyFieldTagID()) == 0)
        m_pDocument->SetKeyField(FieldPtr());
}

void DocNodeTree::Removed(DocNode* node)
{
    TreeT::Removed(node);
    if (m_bClearing)
        return;
    // Fields need nothing at this point; blocks leave the index, which makes their key free for
    // another block.
    if (Block* block = node->AsBlock_())
        m_pDocument->UnregisterBlock_(block);
}

// Refuses an unsuitable root by exception before RootAdded changes the document's definition or
// root pointer. The type test comes first because the later tests need a block.
void DocNodeTree::RootAdding(DocNode* node)
{
    TreeT::RootAdding(node);
    Block* block = node->AsBlock_();
    if (!block)
        Faulter::ThrowException(
            u"Document may not have root element of type %s. The only valid root element type is 'Block'.",
            QuotedClassName(node));
    if (!GetRoots().IsEmpty())
        Faulter::ThrowException(u"Document may have only one root block.");
    // RootAdded takes the document's definition from the block's definition, so a root without one
    // would leave nothing to take it from.
    if (block->GetBlockDef().IsNull())
        Faulter::ThrowException(u"Document may have only root block related with BlockDef object.");
    if (!m_pDocument->CanContainRootBlock(block->Self()))
        Faulter::ThrowException(
            u"Could not assign block { Key=%s } as root block in document { Key=%s },because this "
            u"document may not contain blocks of type %s.",
            block->GetKey().GetText().SQuote(), m_pDocument->GetKey().GetText().SQuote(),
            block->GetBlockDefID());
    CheckArrivingBlocks_(node);
}

void DocNodeTree::RootAdded(DocNode* node)
{
    TreeT::RootAdded(node);
    Block* block = node->AsBlock_();
    if (!block)
        Faulter::ThrowAssertException("pBlock != NULL", kFile, 305);
    // Asked again after RootAdding had it answered with yes; a different answer now means the
    // state changed in between, hence an assertion and not an ordinary exception.
    if (!m_pDocument->CanContainRootBlock(block->Self()))
        Faulter::ThrowAssertException("m_pDocument->CanContainRootBlock(pBlock->Self())", kFile, 307);
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> blockDef = block->GetBlockDef();
    // The document adopts the definition its root block belongs to, so exchanging the root may
    // exchange the document's definition too.
    m_pDocument->m_pDocumentDef = blockDef->GetDocumentDef();
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> rootDef =
        m_pDocument->m_pDocumentDef.IsNull() ? Holdwell::CoPtrC<KelmarDef::IBlockDef>()
                                             : m_pDocument->m_pDocumentDef->GetRootBlockDef();
    // Transforms the block when the definition names a root block definition and it is not the
    // very object the block has; without a named one, the block stays as it is.
    if (!rootDef.IsNull() && rootDef.Get() != blockDef.Get())
        block->TransformToBlockDef(rootDef);
    m_pDocument->m_pRootBlock = block->Self();
}

void DocNodeTree::RootRemoved(DocNode* node)
{
    TreeT::RootRemoved(node);
    // Not tied to m_bClearing: the document's counted hold on the root has to go in a clearing as
    // well.
    m_pDocument->m_pRootBlock.Reset();
}

// ---- content filters ----------------------------------------------------------------------

bool DocContentFilter::CanCopyDocNode(const DocNodePtrC& node) const
{
    if (node->IsBlock())
        return m_bBlocks;
    const Field* field = node->AsField_();
    if (!field)
        return false;
    // Ordinary fields pass regardless of the settings; a key field passes when key fields are
    // wanted.
    return m_bKeyFields || !field->IsKeyField();
}

// Follows the COM rule that a refused interface also leaves a null pointer in the caller's
// variable.
HRESULT DocContentFilter::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IDocumentContentFilter>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

FieldTagsDocumentContentFilter::FieldTagsDocumentContentFilter(bool blocks, bool keyFields)
    : m_bBlocks(blocks), m_bKeyFields(keyFields)
{}

FieldTagsDocumentContentFilter::FieldTagsDocumentContentFilter(const Holdwell::AutoPtrC<Block>& block,
                                                               const TagPathSet& tagPaths, bool blocks,
                                                               bool keyFields)
    : FieldTagsDocumentContentFilter(blocks, keyFields)
{
    AddBlockFields(block, tagPaths);
}

FieldTagsDocumentContentFilter::~FieldTagsDocumentContentFilter() = default;

void FieldTagsDocumentContentFilter::AddBlockFields(const Holdwell::AutoPtrC<Block>& block,
                                                    const TagPathSet& tagPaths)
{
    if (block.IsNull())
        Faulter::ThrowAssertException("!pBlock.IsEmpty()", "source\\kelmardoc_documentcontentfilter", 72);
    // The root's paths become the default, used also for blocks that have no entry of their own.
    // Other blocks are entered by key text, so adding the same block again replaces its earlier
    // paths.
    if (!block->GetParent_()) {
        CopyTagPaths(tagPaths, m_DefaultTagPaths);
        return;
    }
    // The filter keeps its own copy, so later changes to the caller's set do not alter what it
    // lets through.
    TagPathSetPtr copy(new TagPathSet);
    CopyTagPaths(tagPaths, *copy);
    m_BlockTagPaths.Set(block->GetKey().GetText(), copy);
}

// Settles what needs no tag path. A null result means `take` is the final answer; otherwise the
// field's block comes back, and the caller must decide by its tag paths while `take` is still
// false.
const Block* FieldLeftToFilter(const DocNodePtrC& node, bool blocks, bool keyFields, bool& take)
{
    take = false;
    if (node->IsBlock()) {
        take = blocks;
        return nullptr;
    }
    const Field* field = node->AsField_();
    if (!field)
        return nullptr;
    // A wanted key field passes whatever the tag paths say. With keyFields off it is not refused
    // here but goes on to the tag path test like any other field.
    if (keyFields && field->IsKeyField()) {
        take = true;
        return nullptr;
    }
    const Block* block = field->GetBlock_();
    if (!block)
        Faulter::ThrowAssertException("!pBlock.IsEmpty()", "source\\kelmardoc_documentcontentfilter", 92);
    return block;
}

bool FieldTagsDocumentContentFilter::CanCopyDocNode(const DocNodePtrC& node) const
{
    bool take;
    const Block* block = FieldLeftToFilter(node, m_bBlocks, m_bKeyFields, take);
    if (!block)
        return take;
    const Field* field = node->AsField_();
    const TagPathSet* set = &m_DefaultTagPaths;
    TagPathSetPtr own;
    // Fields of the root use the default set, others their block's own set if there is one. Say
    // the default holds path X and block B was added with path Y: in B, Y passes and X does not,
    // while in a block never added X passes.
    if (block->GetParent_() && m_BlockTagPaths.Lookup(block->GetKey().GetText(), own) && !own.IsNull())
        set = own.Get();
    return set->Contains(field->GetFieldDef()->GetTagPath());
}

HRESULT FieldTagsDocumentContentFilter::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IDocumentContentFilter>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

ContentFilterContext::ContentFilterContext(const TagPathSet& tagPaths, bool blocks, bool keyFields)
    : m_bBlocks(blocks), m_bKeyFields(keyFields)
{
    // A copy of its own, independent of the set the caller passed in.
    CopyTagPaths(tagPaths, m_TagPaths);
}

ContentFilterContext::~ContentFilterContext() = default;

// ---- node errors --------------------------------------------------------------------------

DocNodeExceptionInfo::DocNodeExceptionInfo(const DocNodePtr& node, const Textura::StringT<char>& message)
    : m_pNode(node), m_Message(message)
{}

DocNodeExceptionInfo::~DocNodeExceptionInfo() = default;

Textura::StringT<char> DocNodeExceptionInfo::GetMessage_() const
{
    UpdateCachedMessage_();
    return m_CachedMessage;
}

// Rebuilt at each request, so a context set after an earlier reading is included. Context
// "Loading" and message "Bad key" give "Loading", an empty line, then "Bad key"; without a context
// the message stands alone.
void DocNodeExceptionInfo::UpdateCachedMessage_() const
{
    if (m_Context.IsEmpty()) {
        m_CachedMessage = m_Message;
        return;
    }
    m_CachedMessage = m_Context;
    m_CachedMessage += "\r\n\r\n";
    m_CachedMessage += m_Message;
}

const char* DocNodeExceptionInfo::GetMessage() const
{
    UpdateCachedMessage_();
    // The pointer belongs to the cached string, which the next message request assigns anew;
    // callers who need the text longer must copy it.
    return m_CachedMessage.c_str();
}

int DocNodeExceptionInfo::GetMessage(char* buffer, int bufferSize) const
{
    UpdateCachedMessage_();
    return Faulter::Private::CopyMessage(m_CachedMessage.c_str(), m_CachedMessage.Length(), buffer,
                                         bufferSize);
}

int DocNodeExceptionInfo::GetMessageLength() const
{
    // Refreshed first, so that the length covers the context and the empty line and fits the text
    // the other getters give.
    UpdateCachedMessage_();
    return m_CachedMessage.Length();
}

// Writes one line of text from the separate parts, not the cached message: class name and colon,
// the quoted context if there is one, then the quoted message. The name is that of the actual
// class.
void DocNodeExceptionInfo::Write(Faulter::WriteStreamPtr stream) const
{
    const std::string name = platform::TypeName(typeid(*this));
    Textura::StringT<char> text(name.c_str(), static_cast<int>(name.size()));
    text += ":";
    if (!m_Context.IsEmpty()) {
        text += " Context=";
        text += m_Context.SQuote();
    }
    text += " Msg=";
    text += m_Message.SQuote();
    stream->Write(text.c_str(), text.Length());
}

void ThrowNodeExceptionV(const DocNodePtr& node, const char* format, platform::FormatArgs args)
{
    Textura::StringT<char> message;
    // The arguments are formatted before the throw, so the exception carries finished text and
    // does not depend on them while it travels. The node goes along by counted pointer.
    message.FormatV(format, args);
    Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(new DocNodeExceptionInfo(node, message)));
}

} // namespace KelmarDoc
