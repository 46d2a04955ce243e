// An index definition: one index of the system, with its kind, its labels, the term
// limits and descriptor delimiter its sections inherit, the tree of its sections and
// groups, its source indexes, positive words and easy-search sections. It writes
// itself as "kx:IndexDef", and its checksum (a hash of that element) lets a stored
// index notice that its definition changed.
#pragma once

#include <KelmarDef_Enums.h>
#include <KelmarDef_IndexSection.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MemPtr.h>
#include <Loomer_MTRefObject.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <ZEPT_UpdatableObject.h>
#include <vosk_Arrays.h>
#include <vosk_Inserters.h>
#include <vosk_Iterators.h>
#include <vosk_Pairs.h>

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDef {

struct IDefinitionSet;
class IndexDef;
using IndexDefPtr = Holdwell::AutoPtr<IndexDef>;
using IndexDefPtrC = Holdwell::AutoPtrC<IndexDef>;
using IndexDefCArray = vosk::ArrayT<IndexDefPtrC>;

// Made complete with Holdwell::AutoObjectBase (see Create). Built by one thread, then
// only read; no operation takes a lock.
class IndexDef : public Loomer::MTRefObject, public ZEPT::UpdatableObject
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;

    explicit IndexDef(bool threadSafe);
    ~IndexDef() override;

    static IndexDefPtr Create(bool threadSafe);
    IndexDefPtr Self();

    // ---- the tree. Pointers must not be empty. A node whose new parent (or, for a
    // root, the tree) holds another node of its ID is refused without an error.
    void Add(Holdwell::AutoPtr<IndexSectionGroup> group);
    void Add(Holdwell::AutoPtr<IndexSectionGroup> parentGroup, Holdwell::AutoPtr<IndexSectionGroup> group);
    void Add(IndexSectionPtr section);
    void Add(Holdwell::AutoPtr<IndexSectionGroup> parentGroup, IndexSectionPtr section);
    // Takes the root of the section's ID, with its subtree, out of the tree; nothing
    // when no root has that ID.
    void RemoveRootIndexSection(IndexSectionPtr section);

    // ---- look-ups, over every section and group at any depth (each ID once: the
    // first node of an ID holds it)
    bool Find(const String& id, IndexSectionPtr& section);
    bool Find(const String& id, IndexSectionPtrC& section) const;
    bool Contains(const String& id) const;
    bool Contains(IndexSectionPtrC section) const;
    bool Contains(Holdwell::AutoPtrC<IndexSectionGroup> group) const;
    // The first section whose reversed-section ID is `id` (ordinal).
    bool FindReversedTo(const String& id, IndexSectionPtr& section);
    bool FindReversedTo(const String& id, IndexSectionPtrC& section) const;
    // The IDs of the sections whose label in that language equals `label` in that
    // language's order; labels of other languages do not count.
    bool FindIndexSectionsByLabel(const LightString& label, unsigned long language,
                                  vosk::ArrayT<String>& ids) const;
    vosk::IteratorT_<IndexSectionPtr> GetIndexSectionsIterator() const;
    vosk::IteratorT_<IndexSectionPtr> GetRootIndexSectionsIterator() const;
    vosk::IteratorT_<IndexSectionGroupPtr> GetRootIndexSectionGroupsIterator() const;
    const IndexSectionTree& GetIndexSectionTree() const { return m_Tree; }

    // ---- attributes
    String GetID() const { return m_ID; }
    void SetID(const String& id) { m_ID = id; }
    IndexDefTypeEnum GetType() const { return m_Type; }
    void SetType(IndexDefTypeEnum type) { m_Type = type; }
    // Stored as given; wherever applied, 0 or less sets no limit.
    int GetMinTermLength() const { return m_MinTermLength; }
    void SetMinTermLength(int length) { m_MinTermLength = length; }
    int GetMaxTermLength() const { return m_MaxTermLength; }
    void SetMaxTermLength(int length) { m_MaxTermLength = length; }
    String GetHierarchicalDescriptorDelimiter() const { return m_HierarchicalDelimiter; }
    void SetHierarchicalDescriptorDelimiter(const String& d) { m_HierarchicalDelimiter = d; }

    // Labels by language id; exactly that language, no fallback.
    String GetDisplayLabel(unsigned long language) const;
    // The label in the set's language; fails "!pDefinitionSet.IsEmpty()" without a set.
    String GetDisplayLabel() const;
    // An empty label removes the language's entry.
    void SetDisplayLabel(unsigned long language, const String& label);
    vosk::IteratorT_<vosk::PairT<unsigned long, String>> GetDisplayLabelsIterator() const;

    // Sets of texts compared exactly, kept in the order added (written sorted).
    void AddSourceIndex(const String& id);
    void RemoveSourceIndex(const LightString& id);
    void GetSourceIndexes(vosk::ArrayT<String>& ids) const;
    void GetSourceIndexes(vosk::InserterT<const String&>& inserter) const;
    void AddPositiveWord(const String& word);
    void RemovePositiveWord(const LightString& word);
    void GetPositiveWords(vosk::ArrayT<String>& words) const;
    void GetPositiveWords(vosk::InserterT<const String&>& inserter) const;
    // In the order added, duplicates kept.
    void AddEasySearchSectionID(const String& id);
    vosk::IteratorT_<String> GetEasySearchSectionIDsIterator() const;

    // ---- the set
    Holdwell::CoPtr<IDefinitionSet> GetDefinitionSet();
    Holdwell::CoPtrC<IDefinitionSet> GetDefinitionSet() const;
    // Leaves the former set's table of index definitions (only if it holds this very
    // definition there) and enters the new one's (an entry of the same ID there stays),
    // then announces the change; nothing at all for the set already attached.
    void SetDefinitionSet(IDefinitionSet* set);
    // The set is going away: the back pointer must not outlive it.
    void ForgetDefinitionSet_(const IDefinitionSet* set);

    // ---- writing
    // The hash of exactly what WriteXML(stream, true) writes without indentation and
    // without what files hold beyond it: it depends only on the definition's content.
    int GetCheckSum() const;
    // "kx:IndexDef" with its children.
    void WriteXML(Markwell::XMLWriteStream& stream, bool sorted) const;

private:
    friend class IndexSectionTree;

    void WriteXML_(Markwell::XMLWriteStream& stream, bool sorted, bool checksumText) const;

    // A set of texts that keeps the order of addition.
    struct TextSet
    {
        std::vector<String> items;
        std::unordered_set<std::u16string> keys;
        void Add(const String& text);
        void Remove(const LightString& text);
    };

    Holdwell::MemPtr<IDefinitionSet> m_pDefinitionSet;
    String m_ID;
    std::map<unsigned long, String> m_Labels; // ascending language: the XML order
    int m_MinTermLength = -1;
    int m_MaxTermLength = -1;
    String m_HierarchicalDelimiter;
    IndexDefTypeEnum m_Type = itKelmar;
    // Destroyed after the tables below: while the tree takes its nodes down, the
    // tables are gone and the tree's own hooks no longer run.
    IndexSectionTree m_Tree;
    Private::IndexNodeTableT<IndexSection> m_RootSections;
    Private::IndexNodeTableT<IndexSection> m_AllSections;
    Private::IndexNodeTableT<IndexSectionGroup> m_RootGroups;
    Private::IndexNodeTableT<IndexSectionGroup> m_AllGroups;
    TextSet m_SourceIndexes;
    TextSet m_PositiveWords;
    std::vector<String> m_EasySearchSectionIDs;
};

} // namespace KelmarDef
