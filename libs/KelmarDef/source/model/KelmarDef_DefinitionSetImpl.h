// The one implementation of IDefinitionSet, with the direct table access through
// which segments, document, block and index definitions file themselves when their
// set changes, and the definition-file reader and writer reach the set.
//
// Lock order: the set's lock comes before the locks of its document definitions. The
// set calls into them while it holds its lock (Clear detaches each one, and a file read
// under the lock builds them); a document definition whose change reaches the set's
// tables takes the set's lock before its own (KelmarDef_DocumentDefImpl.h).
#pragma once

#include "KelmarDef_TextTable.h"

#include <KelmarDef_DefinitionSet.h>

#include <Actwell_ScriptableObject.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <vosk_Messages.h>
#include <vosk_Updatable.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace KelmarDef {

// Keys of the tables that ignore case: the text after simple case folding.
std::u16string FoldedKey(const Textura::LightStringT<char16_t>& text);
std::u16string ExactKey(const Textura::LightStringT<char16_t>& text);

// A text as a key to search a table with, copying nothing.
inline std::u16string_view KeyView(const Textura::LightStringT<char16_t>& text)
{
    return std::u16string_view(text.c_str() ? text.c_str() : u"", static_cast<std::size_t>(text.Length()));
}

// The folded key of a text, for a look-up: a short text is folded here on the stack
// rather than into a new string.
class FoldedView
{
public:
    explicit FoldedView(const Textura::LightStringT<char16_t>& text);
    FoldedView(const FoldedView&) = delete;
    FoldedView& operator=(const FoldedView&) = delete;

    std::u16string_view View() const { return m_View; }

private:
    static constexpr std::size_t kInline = 64;
    char16_t m_Inline[kInline];
    std::unique_ptr<char16_t[]> m_pLong; // a longer text only: nothing to make or end for a short one
    std::u16string_view m_View;
};

// The hash of tables keyed by text and searched with views: the values of
// std::hash of the string itself.
struct KeyHash
{
    using is_transparent = void;
    std::size_t operator()(std::u16string_view key) const { return std::hash<std::u16string_view>()(key); }
};

// The tags under one folded ID, as a value of a text table: the first of them that the
// set holds (the look-up ignoring case answers it) and the number of tags that came in
// under it. The entry goes when both are gone: the count can stay without a first (a
// tag of a present ID counts but is not held), and a first without a count (a tag
// renamed in the set takes the place of one removed).
struct FoldedTags
{
    Holdwell::CoPtr<ITag> first;
    int count = 0;

    explicit operator bool() const { return count != 0 || !first.IsNull(); }
    void Swap(FoldedTags& other) noexcept
    {
        first.Swap(other.first);
        std::swap(count, other.count);
    }
    const void* Get() const { return first.Get(); }
};

class DefinitionSetImpl : public Holdwell::UnknownImplBase, public IDefinitionSet
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit DefinitionSetImpl(bool threadSafe);
    ~DefinitionSetImpl() override;

    // The implementation behind a set's interface (null for null); another class
    // raises the invalid-cast error.
    static DefinitionSetImpl* From(IDefinitionSet* set);
    static const DefinitionSetImpl* From(const IDefinitionSet* set);

    Holdwell::ThreadMutex* GetThreadMutex() const { return &m_Mutex; }

    void AddDelimiterRule(Holdwell::AutoPtr<DelimiterRule> rule) override;
    void AttachIndexDef(Holdwell::AutoPtr<IndexDef> indexDef) override;
    void AttachSegment(Holdwell::CoPtr<ISegment> segment) override;
    void AddTag(Holdwell::CoPtr<ITag> tag) override;
    void AddEnumTypeDef(Holdwell::AutoPtr<EnumTypeDef> type) override;
    bool HasDocumentDefWithSqlDest(const LightString& sqlDest) override;
    void Clear() override;
    bool FindBlockDef(const LightString& id, Holdwell::CoPtr<IBlockDef>& out) override;
    bool FindBlockDef(const LightString& id, Holdwell::CoPtrC<IBlockDef>& out) const override;
    bool FindEnumTypeDef(const LightString& id, Holdwell::AutoPtrC<EnumTypeDef>& out) const override;
    bool FindDelimiterRule(const LightString& id, Holdwell::AutoPtr<DelimiterRule>& out) override;
    bool FindDelimiterRule(const LightString& id, Holdwell::AutoPtrC<DelimiterRule>& out) const override;
    bool FindDocumentDef(const LightString& id, Holdwell::CoPtr<IDocumentDef>& out) override;
    bool FindDocumentDef(const LightString& id, Holdwell::CoPtrC<IDocumentDef>& out) const override;
    bool FindFieldDef(const String& path, Holdwell::AutoPtr<FieldDef>& out) override;
    bool FindFieldDef(const String& path, Holdwell::AutoPtrC<FieldDef>& out) const override;
    bool FindIndexDef(const String& id, Holdwell::AutoPtr<IndexDef>& out) override;
    bool FindIndexDef(const String& id, Holdwell::AutoPtrC<IndexDef>& out) const override;
    bool FindSegment(const LightString& id, Holdwell::CoPtr<ISegment>& out) override;
    bool FindSegment(const LightString& id, Holdwell::CoPtrC<ISegment>& out) const override;
    bool FindTag(const LightString& id, Holdwell::CoPtr<ITag>& out) override;
    // The tag of exactly that ID without a reference of the caller's (null when none),
    // held by the set: for a reader that takes its reference a little later.
    ITag* FindTag_(const LightString& id);
    bool FindTagIgnoreCase(const LightString& id, Holdwell::CoPtr<ITag>& out) override;
    // A tag ID hashed once, exactly and folded, for the look-ups a reader makes before a
    // new tag enters and for its entry.
    class TagKeys_
    {
    public:
        explicit TagKeys_(const LightString& id);
        TagKeys_(const TagKeys_&) = delete;
        TagKeys_& operator=(const TagKeys_&) = delete;
        // The hash of the folded ID, which the set's own tag keeps.
        std::size_t FoldedHash() const { return m_nFoldedHash; }

    private:
        friend class DefinitionSetImpl;
        std::u16string_view m_Exact;
        std::size_t m_nExactHash;
        FoldedView m_Folded;
        std::size_t m_nFoldedHash;
    };
    // AddTag of a tag whose ID (`id`) the keys were made from.
    void AddTag_(const TagKeys_& keys, const String& id, const Holdwell::CoPtr<ITag>& tag);
    // FindTag, and without one FindTagIgnoreCase, by the keys: the tag of exactly that
    // ID (`exact` set) or else the first of that ID in any case, without a reference of
    // the caller's, and the tag does not enter. When there is neither, AddTag_ at the
    // places the look-ups found, and null: then the set takes the caller's references of
    // the tag and its ID, which are left empty.
    ITag* AddTagUnlessNamesake_(const TagKeys_& keys, String& id, Holdwell::CoPtr<ITag>& tag, bool& exact);
    bool FindDocumentDefBySqlDest(const LightString& sqlDest, Holdwell::CoPtr<IDocumentDef>& out) override;
    bool FindDocumentDefBySqlDest(const LightString& sqlDest,
                                  Holdwell::CoPtrC<IDocumentDef>& out) const override;
    bool FindIndexSection(const String& id, Holdwell::AutoPtr<IndexSection>& out) override;
    bool FindIndexSection(const String& id, Holdwell::AutoPtrC<IndexSection>& out) const override;
    bool FindQuestionMarkTerms(const String& rule, QuestionMarkTermsPtr& out) override;
    String GetAbstract() const override;
    vosk::IteratorT_<Holdwell::AutoPtrC<DelimiterRule>> GetDelimiterRulesIterator() const override;
    int GetDelimiterRuleCount() const override;
    Holdwell::CoPtr<IDocumentDef> GetDocumentDef(const LightString& id) override;
    Holdwell::CoPtrC<IDocumentDef> GetDocumentDef(const LightString& id) const override;
    int GetDocumentDefCount() const override;
    vosk::IteratorT_<Holdwell::CoPtr<IDocumentDef>> GetDocumentDefsIterator() const override;
    void GetDocumentDefs(vosk::InserterT_<const Holdwell::CoPtr<IDocumentDef>&> out) const override;
    void GetDocumentDefsBySegment(const LightString& segmentID,
                                  vosk::InserterT_<const Holdwell::CoPtr<IDocumentDef>&> out) const override;
    int GetEnumTypeDefCount() const override;
    vosk::IteratorT_<Holdwell::AutoPtrC<EnumTypeDef>> GetEnumTypeDefsIterator() const override;
    int GetIndexDefCount() const override;
    vosk::IteratorT_<Holdwell::AutoPtrC<IndexDef>> GetIndexDefsIterator() const override;
    void GetIndexDefs(vosk::InserterT_<const Holdwell::AutoPtrC<IndexDef>&> out) const override;
    unsigned long GetLanguage() const override;
    String GetName() const override;
    Holdwell::AutoPtr<Actwell::ScriptStorage> GetScriptStorage() override;
    Holdwell::AutoPtrC<Actwell::ScriptStorage> GetScriptStorage() const override;
    int GetSegmentCount() const override;
    vosk::IteratorT_<Holdwell::CoPtr<ISegment>> GetSegmentsIterator() const override;
    int GetTagCount() const override;
    int GetTagIDCount(const LightString& id) const override;
    vosk::IteratorT_<Holdwell::CoPtr<ITag>> GetTagsIterator() const override;
    String GetTitle() const override;
    bool IsMainDefinitionSet() const override;
    bool IsStorageDefinitionSet() const override;
    bool IsThreadSafe() const override { return true; }
    void ReadFromURL(const String& url) override;
    vosk::IteratorT_<String> GetBTextValidCodesIterator() const override;
    bool AddBTextValidCode(const String& code) override;
    bool RemoveTag(Holdwell::CoPtr<ITag> tag) override;
    void SetLanguage(unsigned long lcid) override;
    void SetName(const String& name) override;
    void SetQuestionMarkTerms(const String& rule, QuestionMarkTermsPtr terms) override;
    void SetScriptStorage(Holdwell::AutoPtr<Actwell::ScriptStorage> storage) override;
    void WriteToXMLStream(Holdwell::RefPtr<Markwell::XMLWriteStream> stream) override;

    // ---- direct table access --------------------------------------------------------
    // Inserting keeps an entry present under the same key (false); removing takes
    // out only the entry that is this very object.
    bool InsertSegment_(const Holdwell::CoPtr<ISegment>& segment);
    void RemoveSegment_(const ISegment* segment);
    bool InsertDocumentDef_(const Holdwell::CoPtr<IDocumentDef>& documentDef);
    void RemoveDocumentDef_(const IDocumentDef* documentDef);
    bool InsertBlockDef_(const Holdwell::CoPtr<IBlockDef>& blockDef);
    void RemoveBlockDef_(const IBlockDef* blockDef);
    bool InsertIndexDef_(const Holdwell::AutoPtr<IndexDef>& indexDef);
    void RemoveIndexDef_(const IndexDef* indexDef);
    // Empties what Clear keeps: name, title, abstract, question-mark rules, valid codes.
    void ClearTexts_();
    void SetTitle_(const String& title);
    void SetAbstract_(const String& text);
    std::vector<std::pair<String, QuestionMarkTermsPtr>> GetQuestionMarkRules_() const;
    // The updatable part, for owners that follow its notifications.
    vosk::UpdatablePart& GetUpdatablePart_() { return *m_pUpdatable; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    void NotifyChanged();
    Holdwell::CoPtr<vosk::IUpdatable> Updatable();
    // A tag of a new exact ID, for the order of m_Tags.
    void QueueTag_(String id, Holdwell::CoPtr<ITag> tag);
    // m_Tags with the queued tags entered, in their order.
    void OrderTags_() const;
    // Empties m_Tags and the queue, the table left as the queued tags would have left it.
    void ClearTagOrder_();

    mutable Holdwell::ThreadMutex m_Mutex;
    vosk::Messages_::CoBroadcasterT<DefinitionSetImpl> m_Broadcaster;
    std::unique_ptr<vosk::UpdatablePart> m_pUpdatable;
    unsigned long m_nLanguage;
    String m_Abstract;
    String m_Title;
    String m_Name;
    // The tags' order, the iterators' order: a standard unordered table of the tags'
    // exact IDs as they came in. The look-ups need no order and use m_TagIndex, so a
    // tag enters this table only when the order is asked for (a walk, a removal): the
    // tags of new IDs wait in m_QueuedTags, in the order they came in, and enter in
    // that order, as they would have one by one. The table and the queue hold the tags
    // of m_TagIndex, each once. A table that is cleared keeps its buckets, which shape
    // the order of the next fill as before.
    using TagTable = std::unordered_map<std::u16string, Holdwell::CoPtr<ITag>, KeyHash, std::equal_to<>>;
    struct QueuedTag
    {
        String id; // as it came in
        Holdwell::CoPtr<ITag> tag;
    };
    mutable TagTable m_Tags;
    mutable std::vector<QueuedTag> m_QueuedTags;
    // Walks of a set without a lock of its own may run at once: the first enters the
    // queue, under this mutex, while the others wait.
    mutable std::atomic<bool> m_bTagsQueued{false};
    mutable std::mutex m_TagOrderMutex;
    // The look-ups: the tags by exact ID (m_Tags and m_QueuedTags hold them), and by
    // folded ID (the first tag and the count, found and entered in one probe).
    TextTableT<ITag*> m_TagIndex;
    TextTableT<FoldedTags> m_TagsIC;
    std::unordered_map<std::u16string, QuestionMarkTermsPtr> m_QuestionMarkRules; // exact name
    std::unordered_map<std::u16string, Holdwell::CoPtr<ISegment>> m_Segments;
    std::unordered_map<std::u16string, Holdwell::CoPtr<IBlockDef>> m_BlockDefs;
    std::unordered_map<std::u16string, Holdwell::CoPtr<IDocumentDef>> m_DocumentDefs;
    std::unordered_map<std::u16string, Holdwell::AutoPtr<DelimiterRule>> m_DelimiterRules;
    std::unordered_map<std::u16string, Holdwell::AutoPtr<IndexDef>> m_IndexDefs;
    std::unordered_map<std::u16string, Holdwell::AutoPtr<EnumTypeDef>> m_EnumTypes;
    Holdwell::AutoPtr<Actwell::ScriptStorage> m_pScriptStorage;
    std::vector<String> m_BTextCodes; // in the order added
    std::unordered_set<std::u16string> m_BTextCodeKeys;
};

} // namespace KelmarDef

PLATFORM_DEFINE_UUID(KelmarDef::DefinitionSetImpl, 0x4095d2d1, 0xe2d6, 0x4c08, 0xb6, 0x02, 0x5b, 0x81, 0x8c,
                     0xe3, 0x50, 0xb4);
