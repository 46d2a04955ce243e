// An index section: the part of an index that receives the terms of the fields bound
// to it, with the rule that cuts its terms out of field text, the characters its
// terms' keys leave out, its term lengths, its labels and its place in lists.
#pragma once

#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_Enums.h>

#include <Holdwell_AutoPtr.h>
#include <Loomer_MTRefObject.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <map>
#include <vector>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDef {

class IndexEntry;
class IndexSection;
using IndexSectionPtr = Holdwell::AutoPtr<IndexSection>;
using IndexSectionPtrC = Holdwell::AutoPtrC<IndexSection>;

// Made complete with Holdwell::AutoObjectBase (see Create).
class IndexSection : public Loomer::MTRefObject
{
public:
    // A fixed underlying type: a value out of range reaches the comparer's assertion.
    enum CompareTypeEnum : int
    {
        cmpByID = 0,
        cmpByDisplayLabel = 1
    };

    // Orders sections for lists: favourites first when asked (in both directions),
    // then by ID or by the label in one language; reversing turns round only the
    // order within favourites and within the others.
    class Comparer
    {
    public:
        Comparer(unsigned long language, CompareTypeEnum compareType, bool keepFavoriteSectionsOnTop,
                 bool reversed);
        int Compare(const IndexSectionPtr& a, const IndexSectionPtr& b) const;
        int Compare(const IndexSectionPtrC& a, const IndexSectionPtr& b) const;
        int Compare(const IndexSectionPtrC& a, const IndexSectionPtrC& b) const;
        CompareTypeEnum GetCompareType() const { return m_CompareType; }
        // A different type also clears the reversed flag.
        void SetCompareType(CompareTypeEnum compareType);
        bool IsReversed() const { return m_Reversed; }
        void SetReversed(bool reversed) { m_Reversed = reversed; }
        void ToggleDirection() { m_Reversed = !m_Reversed; }
        void SetKeepFavoriteSectionsOnTop(bool keep) { m_KeepFavoritesOnTop = keep; }
        void SetLanguage(unsigned long language) { m_Language = language; }

    private:
        int Compare_(const IndexSection& a, const IndexSection& b) const;

        unsigned long m_Language;
        CompareTypeEnum m_CompareType;
        bool m_Reversed;
        bool m_KeepFavoritesOnTop;
    };

    explicit IndexSection(bool threadSafe);
    ~IndexSection() override;

    static IndexSectionPtr Create(bool threadSafe);

    virtual Textura::StringT<char16_t> GetID() const { return m_ID; }
    void SetID(const Textura::StringT<char16_t>& id) { m_ID = id; }
    // Ordinal: code unit by code unit, a prefix before the longer text; -1, 0 or 1.
    int CompareID(const Textura::LightStringT<char16_t>& id) const;
    int CompareID(const IndexSection& other) const;

    FieldTypeEnum GetType() const { return m_Type; }
    void SetType(const FieldTypeEnum& type) { m_Type = type; }

    // The rule that splits values into the section's terms; empty when none. A rule
    // with an ID is a named rule of the definition set, one without is the section's own.
    virtual DelimiterRulePtrC GetDelimiterRule() const { return DelimiterRulePtrC(m_DelimiterRule); }
    void SetDelimiterRule(const DelimiterRulePtr& rule) { m_DelimiterRule = rule; }
    // The characters the sort and search keys of the section's terms leave out.
    DelimiterRulePtrC GetExcludeSymbols() const { return DelimiterRulePtrC(m_ExcludeSymbols); }
    void SetExcludeSymbols(const DelimiterRulePtr& rule) { m_ExcludeSymbols = rule; }
    // The rule's mode and characters; dmNoBlank and none without a rule.
    DelimiterModeEnum GetDelimiterMode() const;
    DelimiterSetW GetDelimiters() const;
    Textura::StringT<char16_t> GetDelimitersAsString() const;

    // Negative: the index definition's limit applies.
    int GetMinTermLength() const { return m_MinTermLength; }
    void SetMinTermLength(int length) { m_MinTermLength = length; }
    int GetMaxTermLength() const { return m_MaxTermLength; }
    void SetMaxTermLength(int length) { m_MaxTermLength = length; }

    // The section's own delimiter of descriptor levels; empty: the index definition's.
    Textura::StringT<char16_t> GetOwnHierarchicalDescriptorDelimiter() const
    {
        return m_HierarchicalDelimiter;
    }
    void SetHierarchicalDescriptorDelimiter(const Textura::StringT<char16_t>& d)
    {
        m_HierarchicalDelimiter = d;
    }
    Textura::StringT<char16_t> GetReversedSectionID() const { return m_ReversedSectionID; }
    void SetReversedSectionID(const Textura::StringT<char16_t>& id) { m_ReversedSectionID = id; }
    Textura::StringT<char16_t> GetThesName() const { return m_ThesName; }
    void SetThesName(const Textura::StringT<char16_t>& name) { m_ThesName = name; }
    bool IsFavorite() const { return m_Favorite; }
    void SetFavorite(bool favorite) { m_Favorite = favorite; }
    bool GetAllowCheckAgainstCandidates() const { return m_AllowCheckAgainstCandidates; }
    void SetAllowCheckAgainstCandidates(bool allow) { m_AllowCheckAgainstCandidates = allow; }
    bool IsIconClass() const { return m_IconClass; }
    void SetIconClass(bool iconClass) { m_IconClass = iconClass; }

    // Labels by language id, ascending; an empty label removes the language's entry.
    void SetDisplayLabel(unsigned long language, const Textura::StringT<char16_t>& label);
    // The label for exactly that language; empty when there is none.
    Textura::StringT<char16_t> GetDisplayLabel(unsigned long language) const;
    const std::map<unsigned long, Textura::StringT<char16_t>>& GetDisplayLabels() const { return m_Labels; }
    // The locale comparison of that language with string sort, case-sensitive; a
    // missing label counts as empty, which sorts first.
    int CompareDisplayLabel(const Textura::LightStringT<char16_t>& label, unsigned long language) const;
    int CompareDisplayLabel(const IndexSection& other, unsigned long language) const;

    // A new section (thread-safe count, in no tree) with this one's fields under the
    // given ID and type. The entry list is shared: the entries still point back here.
    IndexSectionPtr CreateCopy(Textura::StringT<char16_t> id, FieldTypeEnum type) const;

    // One "kx:IndexSection" element. The exclude-symbols rule is written (as
    // "ExcludeSymbols" with the rule's ID) only into files, not into the text an index
    // definition's checksum is taken over, so that checksums of stored indexes stay.
    // Sections hold no children here, so `sorted` changes nothing yet.
    void WriteXML(Markwell::XMLWriteStream& stream, bool sorted, bool checksumText = false) const;

    // Binds the entry to this section (IndexEntry::SetIndexSection).
    void Add(Holdwell::AutoPtr<IndexEntry> entry);
    // Unbinds the entry when it is bound to this section; otherwise nothing.
    void Remove(Holdwell::AutoPtr<IndexEntry> entry);
    // The bound entries in order of binding.
    const std::vector<Holdwell::AutoPtr<IndexEntry>>& GetIndexEntries() const { return m_IndexEntries; }
    int GetIndexEntryCount() const { return static_cast<int>(m_IndexEntries.size()); }
    // Kept by IndexEntry::SetIndexSection.
    void AttachIndexEntry_(Holdwell::AutoPtr<IndexEntry> entry);
    void DetachIndexEntry_(const IndexEntry* entry);

private:
    Textura::StringT<char16_t> m_ID;
    std::vector<Holdwell::AutoPtr<IndexEntry>> m_IndexEntries;
    FieldTypeEnum m_Type = ttText;
    Textura::StringT<char16_t> m_HierarchicalDelimiter;
    std::map<unsigned long, Textura::StringT<char16_t>> m_Labels;
    DelimiterRulePtr m_DelimiterRule;
    DelimiterRulePtr m_ExcludeSymbols;
    int m_MinTermLength = -1;
    int m_MaxTermLength = -1;
    Textura::StringT<char16_t> m_ReversedSectionID;
    bool m_AllowCheckAgainstCandidates = false;
    bool m_Favorite = false;
    bool m_IconClass = false;
    Textura::StringT<char16_t> m_ThesName;
};

} // namespace KelmarDef
