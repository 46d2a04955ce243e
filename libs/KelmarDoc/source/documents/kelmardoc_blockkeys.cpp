// Block keys: the key built from the segment id and the key field's value, the
// document's two block tables, the regeneration of a colliding key, validation and
// the listings of descendant keys.
//
// A colliding key is regenerated through the document's key generation, at most
// three times: each new key is written into the key field and the key rebuilt from
// it; the block ends registered under a key of its own, or, when the generation
// gives no key, keeps the colliding key outside both tables and its key field the
// value it had.
#include <kelmardoc_block.h>

#include "documents/kelmardoc_blockresources.h"
#include "documents/kelmardoc_nodehelpers.h"

#include <kelmardoc_document.h>

#include <Faulter_Errors.h>
#include <Textura_Resources.h>
#include <zunt_Functor.h>
#include <zunt_Match.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_block";

// The blocks a walk of a subtree has yet to visit, the last pushed first. Most trees
// are small: their blocks wait on the stack, and only the blocks pushed beyond the
// room there (a wide or deep tree) on the heap, which the walk then takes first.
template <class T>
class PendingBlocks
{
public:
    bool Empty() const { return m_nInline == 0 && m_More.empty(); }
    void Push(T* block)
    {
        if (m_More.empty() && m_nInline < kInline)
            m_Inline[m_nInline++] = block;
        else
            m_More.push_back(block);
    }
    T* Pop()
    {
        if (m_More.empty())
            return m_Inline[--m_nInline];
        T* const block = m_More.back();
        m_More.pop_back();
        return block;
    }

private:
    static constexpr std::size_t kInline = 32;
    T* m_Inline[kInline];
    std::size_t m_nInline = 0;
    std::vector<T*> m_More;
};

using String = Textura::StringT<char16_t>;

constexpr platform::ResourceString kStrings[] = {
    {Private::IDS_MSG_GENERATE_KEY_FAILED,
     u"Das Dokument mit dem Schl\u00FCssel %s enth\u00E4lt bereits einen Block mit dem Schl\u00FCssel "
     u"%s.\r\nDer "
     u"Versuch, einen neuen Blockschl\u00FCssel zu erzeugen, ist aus folgendem Grund fehlgeschlagen:\r\n%s",
     u"Document with key %s already contains block with key %s.\r\nAttempt to generate new block key has "
     u"been failed "
     u"by following reason:\r\n%s"},
};

const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

constexpr int kMaxKeyRegenerations = 3;

// The block key from a segment id and a key-field value: the value trimmed of
// blanks and cut after 40 characters, its first 8 the number, the rest the suffix.
KelmarDef::BlockKey MakeBlockKey(const String& segmentID, const String& keyValue)
{
    // Only a value with a blank at an end is trimmed, in a copy of its own: most have
    // none.
    const int keyLength = keyValue.Length();
    const bool blankEnd = keyLength > 0 && (keyValue[0] == u' ' || keyValue[keyLength - 1] == u' ');
    String trimmed;
    if (blankEnd) {
        trimmed = keyValue;
        trimmed.Trim(zunt::MatchValueT<char16_t>(u' '));
    }
    const String& value = blankEnd ? trimmed : keyValue;
    const int numberLength = KelmarDef::KEY_NUMBER_LENGTH;
    const int codeLength = KelmarDef::KEY_NUMBER_LENGTH + KelmarDef::KEY_SUFFIX_LENGTH;
    // A type of 1 to 8 characters and a value that fits the code format into a text
    // that normalising again leaves as it is: formatted once, from type and code.
    int typeFirst = 0, typeEnd = segmentID.Length();
    while (typeFirst < typeEnd && segmentID[typeFirst] == u' ')
        ++typeFirst;
    while (typeEnd > typeFirst && segmentID[typeEnd - 1] == u' ')
        --typeEnd;
    if (typeEnd > typeFirst && typeEnd - typeFirst <= numberLength && value.Length() <= codeLength)
        return KelmarDef::BlockKey(segmentID, value);
    const String number = value.Left(numberLength);
    const String suffix =
        value.Length() > numberLength ? value.Substring(numberLength, codeLength - 1) : String();
    return KelmarDef::BlockKey(KelmarDef::BlockKey::Copy_(segmentID, number, suffix));
}

[[noreturn]] void ErrKeyRanges(const String& blockDefID, const KelmarDef::BlockKey& key,
                               const KelmarDef::DocKey& docKey)
{
    Faulter::ThrowException(
        u"Failed to generate key for block with definition id=%s.\r\nBlock with key=%s already "
        u"exists in document with key=%s.\r\nPlease check your key ranges.",
        blockDefID.SQuote(), key.GetText().SQuote(), docKey.GetText().SQuote());
}

// Counts the regeneration levels for a scope.
struct RegenerationLevel
{
    explicit RegenerationLevel(int& count) : m_Count(count) { ++m_Count; }
    ~RegenerationLevel() { --m_Count; }
    RegenerationLevel(const RegenerationLevel&) = delete;
    RegenerationLevel& operator=(const RegenerationLevel&) = delete;
    int& m_Count;
};

} // namespace

Holdwell::CoPtrC<KelmarDef::ITag> Block::GetKeyFieldTag() const
{
    return m_pBlockDef.IsNull() ? Holdwell::CoPtrC<KelmarDef::ITag>() : m_pBlockDef->GetKeyTag();
}

String Block::GetKeyFieldTagID() const
{
    const Holdwell::CoPtrC<KelmarDef::ITag> tag = GetKeyFieldTag();
    return tag.IsNull() ? String() : tag->GetID();
}

void Block::SetKeyField(const FieldPtr& field)
{
    // The tags are compared in place: the definitions hold them meanwhile.
    if (!field.IsNull() &&
        Private::TagInPlace(*field) != (m_pBlockDef.IsNull() ? nullptr : m_pBlockDef->GetKeyTag_()))
        Faulter::ThrowAssertException("pField->GetTag() == GetKeyFieldTag()", kFile, __LINE__);
    m_pKeyField = field;
    UpdateKey();
}

void Block::UpdateKey()
{
    const String segmentID = GetSegmentID();
    String value = m_pKeyField.IsNull() ? String() : m_pKeyField->GetValue();
    Document* document = GetDocument_();
    // A block mostly takes its key once, as a reader files its key field, and the key is
    // free: a key that changes and one that collides are laid out of that path's way.
    if (document && !m_KeyFieldValue.IsEmpty()) [[unlikely]] {
        UnRegisterScriptAssoc();
        document->RemoveFromKeyTables_(this);
    }
    m_Key = MakeBlockKey(segmentID, value);
    m_KeyFieldValue = std::move(value);
    if (!document || m_KeyFieldValue.IsEmpty())
        return;
    if (document->AddToKeyTables_(this)) [[likely]]
        return;
    // Another block of the document has the key. A regeneration already running
    // (the new key reaches here through the key field) looks at the outcome itself.
    if (m_nKeyRegenerations > 0)
        return;
    const BlockKey collided = m_Key;
    const RegenerationLevel level(m_nKeyRegenerations);
    for (int attempt = 0;; ++attempt) {
        Faulter::ExceptionInfoPtr error;
        bool generated = false;
        if (attempt == kMaxKeyRegenerations) {
            try {
                ErrKeyRanges(GetBlockDefID(), m_Key, document->GetKey());
            } catch (const Faulter::InformativeException& e) {
                error = e.GetExceptionInfo();
            }
        } else {
            struct Generate final : zunt::IFunctor
            {
                Block* block;
                bool* generated;
                void Invoke(void*) const override { *generated = block->GenerateKey_(); }
            } call;
            call.block = this;
            call.generated = &generated;
            Faulter::SafeExecute_(&call, nullptr, error);
        }
        if (!error.IsNull())
            Private::ThrowBlockResourceError(Private::IDS_MSG_GENERATE_KEY_FAILED,
                                             "IDS_MSG_GENERATE_KEY_FAILED",
                                             document->GetKey().GetText().SQuote(),
                                             collided.GetText().SQuote(), Textura::GetMessage(error));
        if (!generated)
            return; // no key to be had: the colliding key stays outside the tables
        UpdateKey();
        if (document->HoldsBlock_(this))
            return;
    }
}

bool Block::GenerateKey_()
{
    const Holdwell::AutoPtr<Document> document = GetDocument();
    BlockKey key = document->GenerateKey(m_pBlockDef);
    if (key.IsEmpty())
        return false;
    BlockPtr holder;
    if (document->FindBlockByKey(key, holder) && holder.Get() != this) {
        key = document->GenerateKey(m_pBlockDef);
        if (key.IsEmpty())
            return false;
        if (document->FindBlockByKey(key, holder) && holder.Get() != this)
            ErrKeyRanges(GetBlockDefID(), key, document->GetKey());
    }
    SetKey(key);
    return true;
}

void Block::GenerateKey()
{
    GenerateKey_();
}

void Block::SetKey(const BlockKey& key)
{
    Document* document = GetDocument_();
    const BlockPtr parent = document ? GetParentBlock() : BlockPtr();
    if (!parent.IsNull())
        document->DoBlockChildRemoved(parent, Self());
    try {
        FieldPtr field;
        FindChildField(GetKeyFieldTagID(), field, true);
        field->SetValue(key.GetCode());
    } catch (...) {
        if (!parent.IsNull())
            document->DoBlockChildAdded(parent.Get(), this);
        throw;
    }
    if (!parent.IsNull())
        document->DoBlockChildAdded(parent.Get(), this);
}

void Block::KeyField_Changed(const ZEPT::Notifications::Message&) {}

void Block::KeyField_DefinitionChanged(const ZEPT::Notifications::Message&) {}

void Block::KeyField_ValueChanged(const ZEPT::Notifications::Message&) {}

namespace {

// Asks for the nodes a block's field or child block array names; the walk of the
// child list then finds them on their way (see Private::FetchAhead).
template <class Node>
void FetchAhead(const vosk::ArrayT<Holdwell::AutoPtr<Node>>* nodes)
{
    if (!nodes)
        return;
    for (int i = 0; i < nodes->Count(); ++i)
        Private::FetchAhead((*nodes)[i].Get());
}

// Asks for the texts of the fields' values, which the document's writer reads next,
// once the walk has brought the fields themselves in: from the 16-byte header of the
// text's block (counts and length) just before the characters.
void FetchValuesAhead(const FieldArray* fields)
{
    if (!fields)
        return;
    for (int i = 0; i < fields->Count(); ++i)
        if (const char16_t* text = (*fields)[i]->GetValueRef_().c_str())
            __builtin_prefetch(reinterpret_cast<const char*>(text) - 16);
}

} // namespace

void Block::Validate()
{
    // The subtree in pre-order without recursion: a block's key, its fields, then
    // its child blocks.
    PendingBlocks<Block> pending;
    pending.Push(this);
    while (!pending.Empty()) {
        Block* block = pending.Pop();
        FetchAhead(block->m_pChildFields.Get());
        FetchAhead(block->m_pChildBlocks.Get());
        if (block->KeyIsEmpty())
            Faulter::ThrowException(u"Invalid block. Block key is empty.");
        for (auto it = block->GetChildren().GetFirst(); it.IsValid(); it.Next()) {
            DocNode* child = it.cref_At().Get();
            if (!child->IsBlock())
                child->Validate();
        }
        FetchValuesAhead(block->m_pChildFields.Get());
        for (int i = block->GetChildBlockCount() - 1; i >= 0; --i)
            pending.Push((*block->ChildBlocks_())[i].Get());
    }
}

namespace {

// The keys of every block below `top`, in pre-order.
template <class Add>
void WalkDescendantKeys(const Block* top, Add add)
{
    PendingBlocks<const Block> pending;
    for (int i = top->GetChildBlockCount() - 1; i >= 0; --i)
        pending.Push(top->GetChildBlock(i).Get());
    while (!pending.Empty()) {
        const Block* block = pending.Pop();
        add(block->GetKey());
        for (int i = block->GetChildBlockCount() - 1; i >= 0; --i)
            pending.Push(block->GetChildBlock(i).Get());
    }
}

} // namespace

void Block::AppendDescendantBlockKeys(BlockKeyArray& keys) const
{
    WalkDescendantKeys(this, [&keys](const BlockKey& key) { keys.Add(key); });
}

void Block::AppendDescendantBlockKeys(vosk::ArrayT<String>& keys) const
{
    WalkDescendantKeys(this, [&keys](const BlockKey& key) { keys.Add(key.GetText()); });
}

void Block::CollectDescendantBlockKeys(BlockKeyArray& keys) const
{
    WalkDescendantKeys(this, [&keys](const BlockKey& key) { keys.Add(key); });
}

void Block::GetDescendantBlockKeys(vosk::ArrayT<String>& keys) const
{
    keys.RemoveAll();
    AppendDescendantBlockKeys(keys);
}

} // namespace KelmarDoc
