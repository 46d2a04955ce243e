/*
 * Links an index section to a field definition. The section and the field list their entries
 * through counted handles, while the entry's pointers back are cleared by SectionGone_ and
 * FieldGone_ when the other side goes. SetIndexSection and SetFieldDef are the places where a link
 * changes: they detach from the old side, store the pointer and attach to the new side. A change
 * of section also files the entry anew in the segment's table, which is keyed by section ID.
 */
#include <KelmarDef_IndexEntry.h>

#include "KelmarDef_SegmentImpl.h"
#include "support/KelmarDef_Ordinal.h"

#include <KelmarDef_FieldDef.h>

#include <Faulter_Errors.h>
#include <Holdwell_RefObject.h>
#include <markwell_xmlwritestream.h>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "source\\kelmardef_indexentry";

} // namespace

IndexEntry::~IndexEntry() = default;

IndexEntryPtr IndexEntry::Create(bool threadSafe, IndexSectionPtr section,
                                 Holdwell::AutoPtr<FieldDef> fieldDef)
{
    // Both arguments are checked before the entry exists, so a failure leaves no half-linked entry
    // in a section's list.
    if (!section)
        Faulter::ThrowAssertException("!pIndexSection.IsEmpty()", kFile, __LINE__);
    if (!fieldDef)
        Faulter::ThrowAssertException("!pFieldDef.IsEmpty()", kFile, __LINE__);
    const IndexEntryPtr entry(new Holdwell::AutoObjectBase<IndexEntry>(threadSafe));
    // The section comes first: with no field yet, Refile_ has no segment to work on, and by the
    // time the field attaches the entry, its section ID is known.
    entry->SetIndexSection(section.Get());
    entry->SetFieldDef(fieldDef.Get());
    return entry;
}

IndexEntryPtr IndexEntry::Self()
{
    IndexEntryPtr self;
    self.Attach(this, true);
    return self;
}

IndexSectionPtr IndexEntry::GetIndexSection()
{
    return m_pSection ? m_pSection->Self() : IndexSectionPtr();
}

IndexSectionPtrC IndexEntry::GetIndexSection() const
{
    return const_cast<IndexEntry*>(this)->GetIndexSection();
}

void IndexEntry::SetIndexSection(IndexSection* section)
{
    if (m_pSection.Get() == section)
        return;
    // The section's list may hold the last counted reference to this entry.
    const IndexEntryPtr keep = Self();
    if (m_pSection)
        m_pSection->DetachIndexEntry_(this);
    m_pSection = section;
    if (section)
        section->AttachIndexEntry_(keep);
    // The segment keys its table by the section's ID: left under the old key, the
    // entry would be found for a section it no longer feeds.
    Refile_();
}

// Returns true only if the entry was bound to this very section. A section made by CreateCopy
// lists entries that belong to the source section; when the copy dies, they stay as they are.
bool IndexEntry::SectionGone_(const IndexSection* section)
{
    if (m_pSection.Get() != section)
        return false;
    m_pSection = nullptr;
    return true;
}

void IndexEntry::FieldGone_(const FieldDef* fieldDef)
{
    if (m_pFieldDef.Get() == fieldDef)
        m_pFieldDef = nullptr;
}

void IndexEntry::Refile_()
{
    // The segment is reached through the field. Without a field or a segment there is no table to
    // correct.
    SegmentImpl* segment = m_pFieldDef ? m_pFieldDef->GetSegmentImpl_() : nullptr;
    if (!segment)
        return;
    segment->LeaveIndexEntry_(this);
    segment->EnterIndexEntry_(this);
}

Holdwell::AutoPtr<FieldDef> IndexEntry::GetFieldDef() const
{
    Holdwell::AutoPtr<FieldDef> field;
    if (m_pFieldDef)
        field.Attach(m_pFieldDef.Get(), true);
    return field;
}

void IndexEntry::SetFieldDef(FieldDef* fieldDef)
{
    if (m_pFieldDef.Get() == fieldDef)
        return;
    // The field's list may hold the last counted reference, so the entry holds itself until it is
    // attached again.
    const IndexEntryPtr keep = Self();
    if (m_pFieldDef)
        m_pFieldDef->DetachIndexEntry_(this);
    m_pFieldDef = fieldDef;
    if (fieldDef)
        fieldDef->AttachIndexEntry_(keep);
}

Textura::StringT<char16_t> IndexEntry::GetIndexSectionID() const
{
    // The entry must be bound to a section. The hash, the comparisons and WriteXML all go through
    // here, so they need one as well.
    return m_pSection->GetID();
}

int IndexEntry::GetIDHashValue() const
{
    return GetIndexSectionID().GetHashValue();
}

int IndexEntry::CompareID(const Textura::LightStringT<char16_t>& id) const
{
    return Private::OrdinalCompare(Textura::LightStringT<char16_t>(GetIndexSectionID()), id);
}

int IndexEntry::CompareIndexSectionID(const IndexEntryPtrC& other) const
{
    const Textura::StringT<char16_t> theirs = other->GetIndexSectionID();
    return CompareID(Textura::LightStringT<char16_t>(theirs));
}

void IndexEntry::WriteXML(Markwell::XMLWriteStream& stream) const
{
    // The ID is fetched before the element is opened. The two flags are written only when set, so
    // a missing attribute stands for false.
    const Textura::StringT<char16_t> section = GetIndexSectionID();
    stream.BeginWriteElement(u"kx:IndexEntry", false);
    stream.WriteAttribute(u"Section", section);
    if (m_CheckOnSave)
        stream.WriteAttribute(u"CheckOnSave", true);
    if (m_VerificationOnly)
        stream.WriteAttribute(u"VerificationOnly", true);
    stream.EndWriteElement(u"kx:IndexEntry");
}

} // namespace KelmarDef
