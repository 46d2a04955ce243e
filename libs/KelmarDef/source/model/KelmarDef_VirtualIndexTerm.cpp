/*
 * Ties an index term to one section and one segment, and derives its key, XML form and checksum
 * from those links and its own fields. Both setters tell the old owner first, then store the
 * pointer, then tell the new owner; the SectionGone_ and SegmentGone_ calls clear a link from the
 * owner's side. A section must be set before the key, the XML or the checksum is asked for, and
 * the key needs a segment too.
 */
#include <KelmarDef_VirtualIndexTerm.h>

#include "KelmarDef_SegmentImpl.h"
#include "support/KelmarDef_Ordinal.h"

#include <Holdwell_RefObject.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_Errors.h>
#include <Textura_Compare.h>
#include <markwell_xmlwritestream.h>

namespace KelmarDef {

namespace {

int LocaleCompare(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b)
{
    return Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length());
}

} // namespace

// ---- key --------------------------------------------------------------------------------

int VirtualIndexTerm::Key::Compare(const Key& other) const
{
    // The first part that differs decides. Keys (S1, A, F1) and (S1, B, F1) tie on the segment,
    // are decided by the section, and never reach the field comparison.
    if (const int segment = LocaleCompare(m_SegmentID, other.m_SegmentID))
        return segment;
    if (const int section = LocaleCompare(m_SectionID, other.m_SectionID))
        return section;
    return LocaleCompare(m_PrimaryFieldTagID, other.m_PrimaryFieldTagID);
}

void VirtualIndexTerm::Key::WriteTo(
    const Holdwell::CoPtr<Streams::BinaryWriteStreamT<Streams::null_t>>& stream) const
{
    // This order is the stored format: ReadFrom takes the strings back in the same sequence, so
    // change both together.
    stream->WriteString(m_SegmentID);
    stream->WriteString(m_SectionID);
    stream->WriteString(m_PrimaryFieldTagID);
}

void VirtualIndexTerm::Key::ReadFrom(
    const Holdwell::CoPtr<Streams::BinaryReadStreamT<Streams::null_t>>& stream)
{
    // Reading goes into locals and stops at the first string that fails. The members are assigned
    // only below the check, so an exception raised there leaves the key as it was.
    String segmentID;
    String sectionID;
    String primaryFieldTagID;
    if (!stream->ReadString(segmentID) || !stream->ReadString(sectionID) ||
        !stream->ReadString(primaryFieldTagID))
        Streams::ErrFailedToReadFromStream("KelmarDef::VirtualIndexTerm::Key::ReadFrom",
                                           "Textura::StringT<wchar_t>");
    m_SegmentID = segmentID;
    m_SectionID = sectionID;
    m_PrimaryFieldTagID = primaryFieldTagID;
}

int VirtualIndexTerm::CompareByIndexSectionID::Compare(const VirtualIndexTermPtrC& a,
                                                       const VirtualIndexTermPtrC& b)
{
    // Looks at the section ID alone: two terms of one section compare as equal even when their
    // primary fields differ. Both terms need a section.
    return a->CompareIndexSectionID(*b);
}

int HashTableTraits_ByPrimaryFieldTagID::HashValue(const Textura::LightStringT<char16_t>& tagID)
{
    return Textura::_HashValue(tagID.c_str(), tagID.Length());
}

// ---- the term ---------------------------------------------------------------------------

VirtualIndexTerm::VirtualIndexTerm(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}

VirtualIndexTerm::~VirtualIndexTerm() = default;

VirtualIndexTermPtr VirtualIndexTerm::Create(bool threadSafe)
{
    return VirtualIndexTermPtr(new Holdwell::AutoObjectBase<VirtualIndexTerm>(threadSafe));
}

VirtualIndexTermPtr VirtualIndexTerm::Self()
{
    VirtualIndexTermPtr self;
    // Takes an additional counted reference to this object, which the returned pointer gives back
    // when it goes.
    self.Attach(this, true);
    return self;
}

int VirtualIndexTerm::ComparePrimaryFieldTagID(const LightString& tagID) const
{
    // Uses the ordinal comparison, whereas Key::Compare goes through StrCompare; don't search a
    // list sorted by one with the other.
    return Private::OrdinalCompare(m_PrimaryFieldTagID, tagID);
}

int VirtualIndexTerm::ComparePrimaryFieldTagID(const VirtualIndexTerm& other) const
{
    return ComparePrimaryFieldTagID(other.m_PrimaryFieldTagID);
}

void VirtualIndexTerm::SetIndexSection(IndexSection* section)
{
    // Setting the present section again is a no-op, so the term is not detached and re-attached.
    if (m_pSection.Get() == section)
        return;
    // The old section's list may hold the last counted reference to this term.
    const VirtualIndexTermPtr keep = Self();
    if (m_pSection)
        m_pSection->DetachVirtualIndexTerm_(this);
    // Stored before the attach, so the new section already finds itself as this term's section
    // when it is called. A null section ends the move here, leaving the term without one.
    m_pSection = section;
    if (section)
        section->AttachVirtualIndexTerm_(keep);
}

IndexSectionPtr VirtualIndexTerm::GetIndexSection()
{
    IndexSectionPtr section;
    if (m_pSection)
        section.Attach(m_pSection.Get(), true);
    return section;
}

IndexSectionPtrC VirtualIndexTerm::GetIndexSection() const
{
    // The cast only shares the lookup with the overload above, which changes nothing in the term.
    return const_cast<VirtualIndexTerm*>(this)->GetIndexSection();
}

VirtualIndexTerm::String VirtualIndexTerm::GetIndexSectionID() const
{
    // Requires a section: unlike GetIndexSection, there is no empty answer for a term without one.
    return m_pSection->GetID();
}

int VirtualIndexTerm::CompareIndexSectionID(const VirtualIndexTerm& other) const
{
    return Private::OrdinalCompare(GetIndexSectionID(), other.GetIndexSectionID());
}

void VirtualIndexTerm::SectionGone_(const IndexSection* section)
{
    // Clears the link only if it still points to the caller, so a notice from a former section
    // cannot cut the tie to the present one. No detach call follows, as the section itself is
    // reporting.
    if (m_pSection.Get() == section)
        m_pSection = nullptr;
}

void VirtualIndexTerm::SetSegment(SegmentImpl* segment)
{
    if (m_pSegment.Get() == segment)
        return;
    // Holds the term through the move, since the old segment may let go of its reference in
    // VirtualIndexTermLeft_; the same pointer is then handed to the new segment.
    const VirtualIndexTermPtr keep = Self();
    if (m_pSegment)
        m_pSegment->VirtualIndexTermLeft_(this);
    m_pSegment = segment;
    if (segment)
        segment->VirtualIndexTermEntered_(keep);
}

void VirtualIndexTerm::SegmentGone_(const SegmentImpl* segment)
{
    if (m_pSegment.Get() == segment)
        m_pSegment = nullptr;
}

Holdwell::CoPtr<ISegment> VirtualIndexTerm::GetSegment()
{
    if (!m_pSegment)
        return Holdwell::CoPtr<ISegment>();
    return Holdwell::CoPtr<ISegment>(static_cast<ISegment*>(m_pSegment.Get()), true);
}

Holdwell::CoPtrC<ISegment> VirtualIndexTerm::GetSegment() const
{
    return const_cast<VirtualIndexTerm*>(this)->GetSegment();
}

VirtualIndexTerm::Key VirtualIndexTerm::GetKey() const
{
    // Reads both owners directly, so segment and section must be set. The key holds their IDs as
    // of this call and has to be built again after a move or a renaming.
    return Key(m_pSegment->GetID(), GetIndexSectionID(), m_PrimaryFieldTagID);
}

// Hashes the term's XML text, so whatever WriteXML emits in checksum mode becomes part of the
// result; changing names, order or conditions there changes the checksums of existing terms.
int VirtualIndexTerm::GetCheckSum() const
{
    const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create(1024);
    {
        // The inner scope destroys the writer before the text is fetched, so it has nothing left
        // to write once the hash is taken.
        Markwell::XMLWriteStream xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory), false);
        xml.SetIgnoreIndents(true);
        WriteXML(xml, true);
    }
    return memory->GetString().GetHashValue();
}

void VirtualIndexTerm::WriteXML(Markwell::XMLWriteStream& stream, bool checksumText) const
{
    const String section = GetIndexSectionID();
    stream.BeginWriteElement(u"kx:VirtualIndexTerm", false);
    stream.WriteAttribute(u"Section", section);
    if (m_pDelimiterRule)
        stream.WriteAttribute(u"DelimiterRule", m_pDelimiterRule->GetID());
    stream.WriteAttributeIfNotEmpty(u"PrimaryField", m_PrimaryFieldTagID);
    // A symbol other than a blank is written in both modes. With '0' the attribute always appears;
    // with a blank that was set explicitly it appears only outside checksum mode; with an unset
    // blank it never does. Setting the blank explicitly thus leaves the checksum unchanged.
    if (m_TrimSymbol != u' ')
        stream.WriteAttribute(u"TrimSymbol", String(&m_TrimSymbol, 1));
    else if (m_bTrimSymbolSet && !checksumText)
        stream.WriteAttribute(u"TrimSymbol", String(u" "), true);
    stream.WriteAttributeIfNotEmpty(u"Name", m_Name);
    if (m_pExpression) {
        stream.BeginWriteElement(u"kx:Mask", false);
        m_pExpression->WriteXML(stream);
        stream.EndWriteElement(u"kx:Mask");
    }
    stream.EndWriteElement(u"kx:VirtualIndexTerm");
}

} // namespace KelmarDef
