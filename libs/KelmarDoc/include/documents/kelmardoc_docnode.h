// The node tree of a document: DocNode is the base of blocks and fields, DocNodeTree
// the tree every document owns. Every insertion, move and removal of a node is one
// move of the tree template (vosk_Trees.h), whose hooks run in this order:
//
//   announce   old parent ChildRemoving, or the old tree's root-leaving hook;
//              only when the tree changes: old tree Removing (children first),
//              new tree Adding (parent first); new parent ChildAdding or new tree
//              RootAdding. Any of them may refuse; nothing is relinked yet.
//   relink     parent, tree, sibling list, subtree counts, depths
//   report     old parent ChildRemoved or old tree RootRemoved; only when the tree
//              changes: Removed (children first), Added (parent first); new parent
//              ChildAdded or new tree RootAdded
//
// The tree's hooks keep the document's rules (one root block with a definition the
// document accepts, only blocks and fields, unique block keys) and its block list,
// key tables, key field, root block and definition in step with the tree.
//
// Content filters decide node by node what a clone or copy takes along; a node error
// (DocNodeExceptionInfo) names the block or field at fault.
#pragma once

#include <Faulter_ExceptionInfo.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_MemPtr.h>
#include <Holdwell_RefDataPtr.h>
#include <Holdwell_RefObject.h>
#include <Loomer_MTRefObject.h>
#include <Textura_String.h>
#include <ZEPT_TypeNames.h>
#include <vosk_HashMaps.h>
#include <vosk_HashTables.h>
#include <vosk_Trees.h>

#include <platform/com.h>
#include <platform/format.h>

namespace KelmarDef {
struct IGenerationRuleSet;
}

namespace KelmarDoc {

class Block;
class DocNode;
class DocNodeTree;
class Document;
class Field;
class Session;

// Nodes are held by AutoPtr and keyed among their siblings by identity.
struct DocNodeTreeTraits : vosk::Trees::TreeTraitsBaseT<DocNode, DocNodeTree, Holdwell::AutoPtr<DocNode>>
{};

using DocNodePtr = Holdwell::AutoPtr<DocNode>;
using DocNodePtrC = Holdwell::AutoPtrC<DocNode>;
using DocNodeInsertSpec = vosk::Trees::TreeInsertSpecT<DocNodeTreeTraits>;
using DocNodeLocation = vosk::Trees::TreeLocationT<DocNodeTreeTraits>;

// Whether a clone or copy takes a node along (a refused node goes with its subtree).
struct IDocumentContentFilter : public IUnknown
{
    virtual bool CanCopyDocNode(const DocNodePtrC& node) const = 0;

protected:
    ~IDocumentContentFilter() = default;
};

using IDocumentContentFilterPtrC = Holdwell::CoPtrC<IDocumentContentFilter>;

class DocNode : public vosk::Trees::TreeNodeT<DocNodeTreeTraits>, public virtual Holdwell::RefObjectBase
{
public:
    using String = Textura::StringT<char16_t>;
    // Pointers to nodes make the calls of the counting protocol from their own
    // routines, as for a class whose counting functions are final, and not from the
    // routine that pointers of every class share: there the calls of all classes meet
    // at one site whose target is guessed wrong whenever the class changes, while the
    // nodes are fields and blocks, whose few targets are guessed at sites of their own.
    using FinalCountingProtocol = DocNode;

    DocNode() = default;
    ~DocNode() override = default;

    virtual DocNodePtr CreateClone(DocNode* parent, const IDocumentContentFilterPtrC& filter) const = 0;
    virtual DocNodePtr CreateCopy(DocNode* parent, const IDocumentContentFilterPtrC& filter) const = 0;
    virtual void CreateGenerationCopy(DocNode* parent,
                                      const Holdwell::CoPtr<KelmarDef::IGenerationRuleSet>& rules, bool flag1,
                                      bool flag2) const = 0;
    // The node's path, for messages.
    virtual String GetPath() const = 0;
    virtual bool IsBlock() const { return false; }
    virtual bool IsField() const { return false; }
    virtual void Validate() = 0;

    // The document of the tree that holds the node; empty while it is in none.
    Holdwell::AutoPtr<Document> GetDocument();
    Holdwell::AutoPtrC<Document> GetDocument() const;
    Document* GetDocument_() const;
    // The parent when it is a block (a field); empty otherwise.
    Holdwell::AutoPtr<Block> GetParentBlock();
    Holdwell::AutoPtrC<Block> GetParentBlock() const;
    Block* GetParentBlock_() const;
    Holdwell::AutoPtr<Field> GetParentField();
    Holdwell::AutoPtrC<Field> GetParentField() const;
    Field* GetParentField_() const;

    DocNodePtr Self();
    DocNodePtrC Self() const;

    // Whether `node` is one of the direct children.
    bool ContainsChildNode(const DocNode* node) const;
    bool ContainsChildNode(const DocNodePtrC& node) const { return ContainsChildNode(node.Get()); }
    // Takes a direct child out of the tree (with its subtree).
    void RemoveChildNode(const DocNodePtr& node);
    // Takes every child out, the last first.
    void RemoveAllChildNodes();

    // The node as a block or field, or null.
    Block* AsBlock_();
    const Block* AsBlock_() const;
    Field* AsField_();
    const Field* AsField_() const;

protected:
    // What the node is, for AsBlock_ and AsField_, which the tree's hooks ask of every
    // node a document takes or lets go: a field or a block says so from its
    // constructor's body to its destructor's, and is then told apart without a call
    // through the table; any other node, and a field or block outside that span, is
    // asked through IsBlock and IsField.
    enum class NodeKindEnum_ : unsigned char
    {
        Other,
        Block,
        Field
    };
    NodeKindEnum_ m_NodeKind_ = NodeKindEnum_::Other;
};

class DocNodeTree : public vosk::Trees::TreeT<DocNodeTreeTraits>, public Loomer::MTRefObject
{
public:
    // The document holds the tree as a member and outlives it.
    explicit DocNodeTree(Document* document);
    // Detaches every root with the clearing flag set: the nodes leave, the document's
    // block list and key tables are left as they are, the root block is cleared.
    ~DocNodeTree() override;

    Holdwell::AutoPtr<Document> GetDocument();
    Holdwell::AutoPtrC<Document> GetDocument() const;
    Document* GetDocument_() const { return m_pDocument.Get(); }
    Holdwell::AutoPtr<DocNodeTree> Self();

    // Detaches every root, the first first.
    void Clear();

    void Added(DocNode* node) override;
    void Adding(DocNode* node) override;
    void Removed(DocNode* node) override;
    void Removing(DocNode* node) override;
    void RootAdded(DocNode* node) override;
    void RootAdding(DocNode* node) override;
    void RootRemoved(DocNode* node) override;

    // The blocks of a subtree that enters this tree must not share a key with each
    // other: the tree's Adding compares each with the blocks already here only. The
    // hook that sees the subtree's top node (the new parent's ChildAdding, the tree's
    // RootAdding) calls this before anything is relinked.
    void CheckArrivingBlocks_(DocNode* top) const;

private:
    Holdwell::MemPtr<Document> m_pDocument;
    bool m_bClearing = false;
};

// Takes blocks along or not, and key fields or not; every other field.
class DocContentFilter : public Holdwell::UnknownImplBase, public IDocumentContentFilter
{
public:
    DocContentFilter(bool blocks, bool keyFields) : m_bBlocks(blocks), m_bKeyFields(keyFields) {}

    bool CanCopyDocNode(const DocNodePtrC& node) const override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    bool m_bBlocks;
    bool m_bKeyFields;
};

using TagPathSet = vosk::HashTableT<Textura::StringT<char16_t>, vosk::HashTableTraits_Default<char16_t>>;

// Takes the fields whose tag paths a set lists: the root block and every block
// without a set of its own use the default set, other blocks the set kept for the
// text of their key.
class FieldTagsDocumentContentFilter : public Holdwell::UnknownImplBase, public IDocumentContentFilter
{
public:
    FieldTagsDocumentContentFilter(bool blocks, bool keyFields);
    FieldTagsDocumentContentFilter(const Holdwell::AutoPtrC<Block>& block, const TagPathSet& tagPaths,
                                   bool blocks, bool keyFields);
    ~FieldTagsDocumentContentFilter() override;

    // Replaces (never merges) the set of the block: the default set for a block
    // without parent.
    void AddBlockFields(const Holdwell::AutoPtrC<Block>& block, const TagPathSet& tagPaths);
    bool CanCopyDocNode(const DocNodePtrC& node) const override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    using TagPathSetPtr = Holdwell::RefDataPtr<TagPathSet>;

    bool m_bBlocks;
    bool m_bKeyFields;
    vosk::HashMapT<Textura::StringT<char16_t>, TagPathSetPtr, vosk::HashTableTraits_Default<char16_t>>
        m_BlockTagPaths;
    TagPathSet m_DefaultTagPaths;
};

// The part every field filter shares: a block is taken when `blocks` says so, a
// node that is neither block nor field never, a key field when `keyFields` says so;
// null for any other field, whose own test decides with its block, else the
// answer in `take`. A field outside any block is a caller's error.
const Block* FieldLeftToFilter(const DocNodePtrC& node, bool blocks, bool keyFields, bool& take);

// The settings of a tag filter as a plain value.
struct ContentFilterContext
{
    ContentFilterContext(const TagPathSet& tagPaths, bool blocks, bool keyFields);
    ~ContentFilterContext();
    ContentFilterContext(const ContentFilterContext&) = delete;
    ContentFilterContext& operator=(const ContentFilterContext&) = delete;

    bool m_bBlocks;
    bool m_bKeyFields;
    TagPathSet m_TagPaths;
};

// The part of the document layer's error informations that a session completes
// with its context.
struct IKelmarExceptionInfo
{
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual void SetErrorContext(const Holdwell::AutoPtrC<Session>& session) = 0;

protected:
    ~IKelmarExceptionInfo() = default;
};

// An error about one block or field. The full message is the context, CR LF CR LF
// and the message, or the message alone without context.
class DocNodeExceptionInfo : public Faulter::CountedImplT<Faulter::IExceptionInfo, IKelmarExceptionInfo>
{
public:
    DocNodeExceptionInfo(const DocNodePtr& node, const Textura::StringT<char>& message);
    ~DocNodeExceptionInfo() override;

    DocNodePtr GetDocNode() { return m_pNode; }
    DocNodePtrC GetDocNode() const { return m_pNode; }

    // Asks the session for the context; without a session nothing changes.
    void SetErrorContext(const Holdwell::AutoPtrC<Session>& session) override;
    // Replaces the message, then asks the session for the context.
    void SetMessage_(const Textura::StringT<char>& message, const Holdwell::AutoPtrC<Session>& session);
    Textura::StringT<char> GetMessage_() const;
    const Textura::StringT<char>& GetContext_() const { return m_Context; }

    const char* GetMessage() const override;
    int GetMessage(char* buffer, int bufferSize) const override;
    int GetMessageLength() const override;
    bool IsAbortException() const override { return false; }
    // "KelmarDoc::DocNodeExceptionInfo: Context='...' Msg='...'", " Context=" only
    // with a context.
    void Write(Faulter::WriteStreamPtr stream) const override;

private:
    void UpdateCachedMessage_() const;

    DocNodePtr m_pNode;
    Textura::StringT<char> m_Context;
    Textura::StringT<char> m_Message;
    mutable Textura::StringT<char> m_CachedMessage;
};

// Raises a DocNodeExceptionInfo for the node with the formatted narrow message.
[[noreturn]] void ThrowNodeExceptionV(const DocNodePtr& node, const char* format, platform::FormatArgs args);
template <class... A>
[[noreturn]] void ThrowNodeException(const DocNodePtr& node, const char* format, const A&... args)
{
    ThrowNodeExceptionV(node, format, platform::PackedFormatArgs<A...>(args...).args());
}

} // namespace KelmarDoc

// Nodes and documents travel in message values.
ZEPT_DEFINE_TYPE_NAME(KelmarDoc::DocNode, "KelmarDoc::DocNode");
ZEPT_DEFINE_TYPE_NAME(KelmarDoc::Block, "KelmarDoc::Block");
ZEPT_DEFINE_TYPE_NAME(KelmarDoc::Field, "KelmarDoc::Field");
ZEPT_DEFINE_TYPE_NAME(KelmarDoc::Document, "KelmarDoc::Document");

PLATFORM_DEFINE_UUID(KelmarDoc::IDocumentContentFilter, 0xE80F782C, 0x94D0, 0x47A1, 0x88, 0x53, 0x21, 0x84,
                     0x12, 0xC6, 0x44, 0x1C);
