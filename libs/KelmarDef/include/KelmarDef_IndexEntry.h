// An index entry: ties one field definition to one index section, whose terms the
// field's values feed. The entry's ID is its section's ID.
#pragma once

#include <KelmarDef_IndexSection.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_MemPtr.h>
#include <Loomer_MTRefObject.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDef {

class FieldDef;
class IndexEntry;
using IndexEntryPtr = Holdwell::AutoPtr<IndexEntry>;
using IndexEntryPtrC = Holdwell::AutoPtrC<IndexEntry>;
using IndexEntryArray = vosk::ArrayT<IndexEntryPtr>;
using IndexEntryCArray = vosk::ArrayT<IndexEntryPtrC>;

// Made complete with Holdwell::AutoObjectBase (see Create). The entry holds back
// pointers only; its section and its field definition hold it.
class IndexEntry : public Loomer::MTRefObject
{
public:
    explicit IndexEntry(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}
    ~IndexEntry() override;

    // A new entry bound to the section, then to the field definition; neither may be empty.
    static IndexEntryPtr Create(bool threadSafe, IndexSectionPtr section,
                                Holdwell::AutoPtr<FieldDef> fieldDef);

    // The section the entry files its terms in; empty when none.
    IndexSectionPtr GetIndexSection();
    IndexSectionPtrC GetIndexSection() const;
    // Leaves the former section's list of entries and joins the new one's (none for
    // null). Bound to a field of a segment, the entry also moves to the new ID's key of
    // the segment's table of entries.
    void SetIndexSection(IndexSection* section);
    Holdwell::AutoPtr<FieldDef> GetFieldDef() const;
    // Leaves the former field's list of entries and joins the new one's (none for
    // null); their segments' tables follow.
    void SetFieldDef(FieldDef* fieldDef);

    // The section's ID; without a section these raise the null-pointer error.
    Textura::StringT<char16_t> GetIndexSectionID() const;
    Textura::StringT<char16_t> GetID() const { return GetIndexSectionID(); }
    int GetIDHashValue() const;
    // Ordinal, as section IDs compare.
    int CompareID(const Textura::LightStringT<char16_t>& id) const;
    int CompareID(const IndexEntryPtrC& other) const { return CompareIndexSectionID(other); }
    int CompareIndexSectionID(const IndexEntryPtrC& other) const;

    bool GetCheckOnSave() const { return m_CheckOnSave; }
    void SetCheckOnSave(bool check) { m_CheckOnSave = check; }
    bool GetVerificationOnly() const { return m_VerificationOnly; }
    void SetVerificationOnly(bool only) { m_VerificationOnly = only; }

    // "kx:IndexEntry" with "Section", and "CheckOnSave"/"VerificationOnly" "true" when set.
    void WriteXML(Markwell::XMLWriteStream& stream) const;

    // Called by a section that goes while the entry may still be bound to it (copies
    // share entries): the back pointer would dangle otherwise. True when it was bound.
    bool SectionGone_(const IndexSection* section);
    // The same for a field definition that goes.
    void FieldGone_(const FieldDef* fieldDef);
    // Files the entry again in its field's segment under its present section ID (none
    // without a section).
    void Refile_();

private:
    IndexEntryPtr Self();

    Holdwell::MemPtr<FieldDef> m_pFieldDef;
    Holdwell::MemPtr<IndexSection> m_pSection;
    bool m_CheckOnSave = false;
    bool m_VerificationOnly = false;
};

} // namespace KelmarDef
