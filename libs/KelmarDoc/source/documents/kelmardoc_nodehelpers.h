// Small pieces that blocks, fields and documents share.
#pragma once

#include <kelmardoc_document.h>

#include <Holdwell_RefDataPtr.h>
#include <ZEPT_Notifications.h>
#include <vosk_Arrays.h>
#include <vosk_Iterators.h>

#include <cstddef>

namespace KelmarDoc {
namespace Private {

// A receiver's handler bound to a member function.
template <class C, void (C::*Method)(const ZEPT::Notifications::Message&)>
ZEPT::Notifications::MessageHandler Handler(C* object)
{
    ZEPT::Notifications::MessageHandler handler;
    handler.template Bind<C, Method>(object);
    return handler;
}

// Asks for every line of `object` at once, ahead of a walk that reads it here and
// there. A document saved long after it was built is out of the cache, and a walk
// that goes from node to node through links inside the nodes waits for each line in
// turn; asked for together, the lines come in side by side.
template <class T>
void FetchAhead(const T* object)
{
    for (std::size_t offset = 0; offset < sizeof(T); offset += 64)
        __builtin_prefetch(reinterpret_cast<const char*>(object) + offset);
}

// One level of a document's update bracket for a scope; the end also runs when the
// scope is left by an error. Without a document it does nothing.
class UpdateBracket
{
public:
    explicit UpdateBracket(Document* document) : m_pDocument(document)
    {
        if (m_pDocument)
            m_pDocument->BeginUpdate();
    }
    ~UpdateBracket()
    {
        if (m_pDocument)
            m_pDocument->EndUpdate();
    }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
    Document* m_pDocument;
};

// Whether `child` stands first (last) among the node's children; asked without
// taking a reference, as every arriving child is.
inline bool IsFirstChild(const DocNode& node, const DocNode* child)
{
    const auto& children = node.GetChildren();
    return !children.IsEmpty() && children.GetFirst().cref_At().Get() == child;
}
inline bool IsLastChild(const DocNode& node, const DocNode* child)
{
    const auto& children = node.GetChildren();
    return !children.IsEmpty() && children.GetLast().cref_At().Get() == child;
}

// Numbers the run of consecutive same-tag siblings around a field of a repeated
// definition 0, 1, 2 ...: the field and those after it follow the ones before it.
// Removing, the field gets -1 (its index kept as the one before deletion) and those
// after it move up. A field of a definition that is not repeated gets 0 (-1
// removing). A field of another tag that arrives inside a run splits it, and one that
// leaves joins the runs on either side: the run behind the field is renumbered too.
void RenumberRepetitions(Field* field, bool removing);

// Whether the field's tag ID is the ID of `tag` (the empty ID without a tag), as
// field.CompareTagID(tag->GetID()) == 0 answers it, without copies of either ID: a
// field of the tag itself answers at once, as most key fields do.
bool HasTagID(const Field& field, const KelmarDef::ITag* tag);

// The field's tag, as Field::GetTag gives it, without a counted reference: its
// definition holds it.
inline const KelmarDef::ITag* TagInPlace(const Field& field)
{
    const KelmarDef::FieldDef* fieldDef = field.GetFieldDef_();
    return fieldDef ? fieldDef->GetTag_() : field.GetTag().Get();
}

// Whether a node of the tree would do more when it leaves a dying document than its
// destruction does anyway: a node of a class that may hear of its leaving, or one
// with a script association, which leaving gives back. Without such a node the
// document's nodes go in one pass (DocNodeTree::ReleaseRootsQuietly_).
bool AnyLeavesAudibly(const DocNodeTree& tree);

// Links (or unlinks) the two receivers of a key field's holder: `changes` on the
// field's updatable-object broadcaster and its message broadcaster (definition and
// update changes), `values` on its message broadcaster (value changes).
void LinkKeyFieldReceivers(Field& field, ZEPT::Notifications::Receiver& changes,
                           ZEPT::Notifications::Receiver& values, bool link);

// Puts a field that is in no parent at its defined place among the child fields of
// `parent` (`childFields` is the parent's array, made when missing): behind every
// field whose definition comes before or is its own (Field::ComparerByFieldDefOrder),
// numbered one past the repetition it follows; `file` names the caller's source in
// the assertions.
void InsertByDefinitionOrder(DocNode* parent, FieldArrayPtr& childFields, const FieldPtr& field,
                             const char* file);

// Whether a field of `fieldDef` goes behind `last` (a field with a definition) among
// its siblings: `last` is of that definition, or its definition ranks before or with
// it (Field::ComparerByFieldDefOrder).
bool SortsBehind(const Field& last, const KelmarDef::FieldDef& fieldDef);

// Whether `fieldDef` comes after `before` among the sibling definitions that hold
// `before` (false for one that is not among them).
bool FollowsAmongSiblings(const KelmarDef::FieldDef& before, const KelmarDef::FieldDef& fieldDef);

// The repetition number of a field that goes directly behind `before` (none when
// null): one past it for a repeated field behind a repetition of its tag, else 0.
int RepetitionBehind(const Field* before, const Field& field);

// Whether fields of the definition look up others by their definitions' tags when
// their value arrives: it has a master, or dependents.
bool HasLinkedFieldDefs(const KelmarDef::FieldDef& fieldDef);

// Where a child lands among a block's children: fields first, then blocks. A field
// that would follow a block goes before the first child block; a block that would
// precede a field goes before the first child block, or after the last child. Other
// targets are kept.
DocNodeInsertSpec KeepFieldsBeforeBlocks(const DocNode* node, const DocNodeInsertSpec& spec);

// Appends a node just made (a field or a block) behind every child of its parent
// without the announcements of a move, when the document takes no notice of them;
// false, with nothing changed, when the node must be moved there instead.
bool AppendLoaded(DocNode* parent, const DocNodePtr& node);

// Raises the error of a block that may not hold `child`, and of a subtree arriving
// with blocks of one key.
void CheckChildBlock(const Block& parent, Block& child);

// An iterator over a shared array that keeps the array alive: the node's arrays may
// be replaced while the iterator is read.
template <class T>
class SharedArrayIteratorT : public vosk::Private::IteratorImplT<SharedArrayIteratorT<T>, T>
{
public:
    explicit SharedArrayIteratorT(const Holdwell::RefDataPtr<vosk::ArrayT<T>>& array) : m_pArray(array) {}
    SharedArrayIteratorT(const SharedArrayIteratorT&) = default;

    bool AtEnd() const override { return m_pArray.IsNull() || m_nIndex >= m_pArray->Count(); }
    bool AtLast() const override { return !m_pArray.IsNull() && m_nIndex + 1 == m_pArray->Count(); }
    T c_At() const override { return (*m_pArray)[m_nIndex]; }
    void Next() override
    {
        if (!AtEnd())
            ++m_nIndex;
    }
    void Reset() override { m_nIndex = 0; }

private:
    Holdwell::RefDataPtr<vosk::ArrayT<T>> m_pArray;
    int m_nIndex = 0;
};

// An empty iterator for a missing array.
template <class T>
vosk::IteratorT_<T> IterateShared(const Holdwell::RefDataPtr<vosk::ArrayT<T>>& array)
{
    if (array.IsNull())
        return vosk::IteratorT_<T>();
    return vosk::IteratorT_<T>(Holdwell::RefPtr<vosk::IteratorT<T>>(new SharedArrayIteratorT<T>(array)));
}

} // namespace Private
} // namespace KelmarDoc
