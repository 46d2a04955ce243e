// A reference: fields of its segment that are filled from a source, either a document
// of a given document definition or a block of a given segment. Each pair names a
// field of the owning segment (the Tag) and the source field that feeds it (the
// Source); the foreign key is the Tag whose field holds the key of the referenced
// source, and it is also the reference's ID. A reference marked broken is kept and
// written out inside an XML comment.
#pragma once

#include <KelmarDef_SqlDest.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MemPtr.h>
#include <Loomer_MTRefObject.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <ZEPT_UpdatableObject.h>
#include <vosk_Iterators.h>
#include <vosk_Pairs.h>

#include <platform/com.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarDef {

class FieldDef;
class SegmentImpl;
struct ISegment;
struct IDocumentDef;

// Marks a definition that a reader of older files found faulty and kept.
struct IBreakage : public IUnknown
{
    virtual Textura::StringT<char16_t> GetBreakageMessage() const = 0;
    virtual bool IsBroken() const = 0;
    // A message that is not empty also marks the object broken; an empty one leaves
    // the mark as it was.
    virtual void SetBreakageMessage(const Textura::StringT<char16_t>& message) = 0;
    virtual void SetIsBreakage(bool broken) = 0;

protected:
    ~IBreakage() = default;
};

class Reference;
using ReferencePtr = Holdwell::AutoPtr<Reference>;
using ReferencePtrC = Holdwell::AutoPtrC<Reference>;

// Made complete with Holdwell::AutoObjectBase (see Create). Counted pointers of
// either kind (AutoPtr, or CoPtr through IBreakage) share the one count.
class Reference : public Loomer::MTRefObject, public ZEPT::UpdatableObject, public IBreakage
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;
    using FieldPair = vosk::PairT<String, String>;

    enum SourceType
    {
        stDocument = 0,
        stBlock = 1
    };
    enum RelevanceType
    {
        rtIndex = 0,
        rtData = 1,
        rtIndexData = 2
    };
    // "Document"/"Block" and "Index"/"Data"/"IndexData"; empty for a value out of range.
    static String SourceTypeToString(SourceType type);
    static String RelevanceTypeToString(RelevanceType relevance);

    explicit Reference(bool threadSafe);
    ~Reference() override;

    static ReferencePtr Create(bool threadSafe);

    // IUnknown: IUnknown and IBreakage; the count is the object's own.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    Holdwell::CoPtrC<Reference> Self() const;

    // The foreign key, which is the ID.
    String GetID() const { return m_ForeignKey; }
    String GetForeignKey() const { return m_ForeignKey; }
    // Code units, case-sensitive; the foreign key must be set ("!m_strForeignKey.IsEmpty()").
    int CompareID(const LightString& id) const;
    int CompareID(const ReferencePtrC& other) const;

    // The Tag keeps its place in the order when it is given a source again.
    void SetFieldSource(const String& tag, const String& source);
    int GetFieldsCount() const { return static_cast<int>(m_Fields.size()); }
    // Tags, and (Tag, Source) pairs, in the order the Tags were first given a source.
    vosk::IteratorT_<String> GetKeysIterator() const;
    vosk::IteratorT_<FieldPair> GetValuesIterator() const;
    // Whether the Tag (exactly) has a source.
    bool HasFieldSource(const LightString& tag) const { return FindField_(tag) != m_Fields.end(); }
    // The Tag of the first pair, in that order, whose Source is exactly `source`.
    bool FindForeignFieldDef(const LightString& source, String& tag) const;
    // The Tag must be one of the reference's; otherwise raises and keeps the earlier key.
    void SetForeignKey(const String& tag);
    // The Source paired with the foreign key; empty when there is none.
    String GetSourceKeyTagID() const;

    SourceType GetSourceType() const { return m_SourceType; }
    void SetSourceType(SourceType type) { m_SourceType = type; }
    String GetSourceDocumentDefID() const { return m_SourceDocumentDefID; }
    void SetSourceDocumentDefID(const String& id) { m_SourceDocumentDefID = id; }
    String GetSourceSegmentID() const { return m_SourceSegmentID; }
    void SetSourceSegmentID(const String& id) { m_SourceSegmentID = id; }
    RelevanceType GetRelevanceType() const { return m_Relevance; }
    void SetRelevanceType(RelevanceType relevance) { m_Relevance = relevance; }

    // The owning segment; empty while no segment holds the reference.
    Holdwell::CoPtrC<ISegment> GetSegment() const;
    // The resolutions below go through the owning segment's definition set; a missing
    // segment, set, source document definition or source segment fails an assertion.
    Holdwell::CoPtr<IDocumentDef> GetSourceDocumentDef();
    Holdwell::CoPtrC<IDocumentDef> GetSourceDocumentDef() const;
    // The root segment of the source document definition, or for a block source the
    // segment named by the source segment ID.
    Holdwell::CoPtr<ISegment> GetSourceSegment();
    Holdwell::CoPtrC<ISegment> GetSourceSegment() const;
    // The source key Tag's field in the source segment (any depth); empty when absent.
    Holdwell::AutoPtr<FieldDef> GetPrimaryFieldDef();
    Holdwell::AutoPtrC<FieldDef> GetPrimaryFieldDef() const;
    // For a document source: the destination of the Tag's source field that writes to
    // the source document definition's table, else its first destination. Always
    // false for a block source and for a field that is not found.
    bool FindSourceSqlDest(const LightString& tag, Holdwell::AutoPtrC<SqlDest>& sqlDest) const;
    Holdwell::AutoPtr<SqlDest> GetPrimarySqlDest();
    Holdwell::AutoPtrC<SqlDest> GetPrimarySqlDest() const;

    void AddQuestionMark(const String& term, const String& replacement);
    // Stores the rule's name and empties the question marks; with `resolve`, takes the
    // terms of that rule of the definition set (none when the set has no such rule).
    void SetQuestionMarkRule(const String& name, bool resolve);
    String GetQuestionMarkRule() const { return m_QuestionMarkRule; }
    int GetQuestionMarkCount() const { return static_cast<int>(m_QuestionMarks.size()); }
    // The key with question-mark terms replaced: at each position the longest term
    // that stands there (equal lengths in code-unit order) is replaced and skipped;
    // empty terms never match.
    String NormalizeKey(const LightString& key) const;

    // IBreakage
    String GetBreakageMessage() const override { return m_BreakageMessage; }
    bool IsBroken() const override { return m_bBroken; }
    void SetBreakageMessage(const String& message) override;
    void SetIsBreakage(bool broken) override { m_bBroken = broken; }

    // "kx:Reference" with its "kx:FieldDefRef" elements in Tag order; a broken
    // reference writes all of it inside a comment that carries the message.
    void WriteXML(Markwell::XMLWriteStream& stream) const;

    // Kept by the segment that takes or releases the reference.
    void SetSegment_(SegmentImpl* segment) { m_pSegment = segment; }
    const SegmentImpl* GetSegmentImpl_() const { return m_pSegment.Get(); }

private:
    // Longer terms first, equal lengths in code-unit order.
    struct LongerFirst
    {
        bool operator()(const std::u16string& a, const std::u16string& b) const
        {
            return a.size() != b.size() ? a.size() > b.size() : a < b;
        }
    };

    std::vector<FieldPair>::const_iterator FindField_(const LightString& tag) const;
    SegmentImpl& Segment_() const;
    Holdwell::CoPtrC<ISegment> SourceSegment_() const;
    Holdwell::AutoPtrC<FieldDef> SourceField_(const LightString& tag) const;

    Holdwell::MemPtr<SegmentImpl> m_pSegment;
    std::vector<FieldPair> m_Fields; // (Tag, Source) in the order the Tags came
    String m_ForeignKey;
    String m_SourceDocumentDefID;
    String m_SourceSegmentID;
    SourceType m_SourceType = stDocument;
    RelevanceType m_Relevance = rtData;
    std::map<std::u16string, String, LongerFirst> m_QuestionMarks;
    bool m_bBroken = false;
    String m_BreakageMessage;
    String m_QuestionMarkRule;
};

} // namespace KelmarDef

PLATFORM_DEFINE_UUID(KelmarDef::IBreakage, 0x58E371F6, 0x2857, 0x4AAD, 0xA9, 0x11, 0xCD, 0xAC, 0x81, 0x69,
                     0x01, 0x24);
