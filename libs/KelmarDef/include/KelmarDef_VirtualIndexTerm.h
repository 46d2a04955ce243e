// A virtual index term: index terms that no single field holds. The document layer
// evaluates the term's path-panel mask on each block of its segment (with the
// term's delimiter rule); every resulting text, less the trim symbol when one is
// set, becomes a term of the term's index section, attributed to the primary field.
// An index records each virtual index term it was built with by key and checksum
// and refuses to open when a checksum no longer matches.
#pragma once

#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_PathPanelMaskExpressions.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MemPtr.h>
#include <Loomer_MTRefObject.h>
#include <Streams_Interfaces.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <utility>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDef {

class SegmentImpl;
struct ISegment;
class VirtualIndexTerm;
using VirtualIndexTermPtr = Holdwell::AutoPtr<VirtualIndexTerm>;
using VirtualIndexTermPtrC = Holdwell::AutoPtrC<VirtualIndexTerm>;

// Made complete with Holdwell::AutoObjectBase (see Create). The term holds back
// pointers only: its segment and its section hold it.
class VirtualIndexTerm : public Loomer::MTRefObject
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;

    // Identifies a term across definitions and index files: segment ID, section ID,
    // primary field, in this order.
    class Key
    {
    public:
        Key() = default;
        Key(String segmentID, String sectionID, String primaryFieldTagID)
            : m_SegmentID(std::move(segmentID)), m_SectionID(std::move(sectionID)),
              m_PrimaryFieldTagID(std::move(primaryFieldTagID))
        {}

        const String& GetSegmentID() const { return m_SegmentID; }
        const String& GetSectionID() const { return m_SectionID; }
        const String& GetPrimaryFieldTagID() const { return m_PrimaryFieldTagID; }

        // Segment, then section, then primary field, each with the locale comparison
        // (case-sensitive); the first difference decides.
        int Compare(const Key& other) const;
        // The three strings in order, in the binary stream's string form (the form an
        // index's information file keeps).
        void WriteTo(const Holdwell::CoPtr<Streams::BinaryWriteStreamT<Streams::null_t>>& stream) const;
        // Raises the stream read error, and keeps the key, when the data end early.
        void ReadFrom(const Holdwell::CoPtr<Streams::BinaryReadStreamT<Streams::null_t>>& stream);

    private:
        String m_SegmentID;
        String m_SectionID;
        String m_PrimaryFieldTagID;
    };

    // Orders terms by their sections' IDs, code unit by code unit.
    struct CompareByIndexSectionID
    {
        static int Compare(const VirtualIndexTermPtrC& a, const VirtualIndexTermPtrC& b);
    };

    explicit VirtualIndexTerm(bool threadSafe);
    ~VirtualIndexTerm() override;

    static VirtualIndexTermPtr Create(bool threadSafe);

    void SetPathPanelExpression(PathPanelMask::ExpressionPtr expression) { m_pExpression = expression; }
    PathPanelMask::ExpressionPtr GetPathPanelExpression() { return m_pExpression; }
    Holdwell::AutoPtrC<PathPanelMask::Expression> GetExpression() const
    {
        return Holdwell::AutoPtrC<PathPanelMask::Expression>(m_pExpression);
    }
    void SetDelimiterRule(const DelimiterRulePtr& rule) { m_pDelimiterRule = rule; }
    DelimiterRulePtrC GetDelimiterRule() const { return m_pDelimiterRule; }

    // Set the primary field before the term joins its segment: the segment files the
    // term by it when it joins and does not re-file it later.
    void SetPrimaryFieldTagID(const String& tagID) { m_PrimaryFieldTagID = tagID; }
    String GetPrimaryFieldTagID() const { return m_PrimaryFieldTagID; }
    int ComparePrimaryFieldTagID(const LightString& tagID) const;
    int ComparePrimaryFieldTagID(const VirtualIndexTerm& other) const;
    int GetPrimaryFieldTagIDHashValue() const { return m_PrimaryFieldTagID.GetHashValue(); }

    // Setting a symbol, a space too, makes it apply.
    void SetTrimSymbol(char16_t symbol)
    {
        m_TrimSymbol = symbol;
        m_bTrimSymbolSet = true;
    }
    char16_t GetTrimSymbol() const { return m_TrimSymbol; }
    bool IsTrimSymbolSet() const { return m_bTrimSymbolSet; }

    void SetName(const String& name) { m_Name = name; }
    String GetName() const { return m_Name; }

    // Leaves the former section's list and joins the new one's (none for null).
    void SetIndexSection(IndexSection* section);
    IndexSectionPtr GetIndexSection();
    IndexSectionPtrC GetIndexSection() const;
    // Without a section these raise the null-pointer error.
    String GetIndexSectionID() const;
    int CompareIndexSectionID(const VirtualIndexTerm& other) const;

    // Leaves the former segment's list and table and joins the new one's (none for
    // null); see SegmentImpl::AttachVirtualIndexTerm.
    void SetSegment(SegmentImpl* segment);
    Holdwell::CoPtr<ISegment> GetSegment();
    Holdwell::CoPtrC<ISegment> GetSegment() const;

    // Needs segment and section.
    Key GetKey() const;
    // The string hash of exactly what WriteXML writes as checksum text with
    // indentation off. Indexes keep it: the checksum text must never change.
    int GetCheckSum() const;

    // <kx:VirtualIndexTerm Section= [DelimiterRule=] [PrimaryField=] [TrimSymbol=] [Name=]>
    //   [<kx:Mask> the mask's own elements </kx:Mask>]
    // </kx:VirtualIndexTerm>
    // "TrimSymbol" is written for a symbol other than a space. Into files (not into
    // the checksum text) a space that was set is written too, as "&#x20;", so that
    // the trimming survives reading the file again.
    void WriteXML(Markwell::XMLWriteStream& stream, bool checksumText = false) const;

    // Called by a section or segment that goes while the term still points to it.
    void SectionGone_(const IndexSection* section);
    void SegmentGone_(const SegmentImpl* segment);

private:
    VirtualIndexTermPtr Self();

    DelimiterRulePtrC m_pDelimiterRule;
    Holdwell::MemPtr<IndexSection> m_pSection;
    PathPanelMask::ExpressionPtr m_pExpression;
    String m_PrimaryFieldTagID;
    Holdwell::MemPtr<SegmentImpl> m_pSegment;
    char16_t m_TrimSymbol = u' ';
    bool m_bTrimSymbolSet = false;
    String m_Name;
};

// The segment's table of its terms by primary field: the string hash of the primary
// field, equal when the primary fields are equal code unit by code unit.
struct HashTableTraits_ByPrimaryFieldTagID
{
    static int HashValue(const VirtualIndexTermPtr& term) { return term->GetPrimaryFieldTagIDHashValue(); }
    static int HashValue(const VirtualIndexTermPtrC& term) { return term->GetPrimaryFieldTagIDHashValue(); }
    static int HashValue(const Textura::LightStringT<char16_t>& tagID);
    static bool Equal(const VirtualIndexTermPtr& a, const VirtualIndexTermPtr& b)
    {
        return a->ComparePrimaryFieldTagID(*b) == 0;
    }
    static bool Equal(const VirtualIndexTermPtr& a, const VirtualIndexTermPtrC& b)
    {
        return a->ComparePrimaryFieldTagID(*b) == 0;
    }
    static bool Equal(const VirtualIndexTermPtr& a, const Textura::LightStringT<char16_t>& tagID)
    {
        return a->ComparePrimaryFieldTagID(tagID) == 0;
    }
};

} // namespace KelmarDef
