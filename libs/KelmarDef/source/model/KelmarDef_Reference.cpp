/*
 * Ties tags to fields of a source segment as a list of pairs, one of which is the foreign key. The
 * segment that holds the reference leads to its definition set, and the set to the source document
 * or block; there the source field is looked up by path and, for a document, its SQL destination
 * picked. Nothing of that walk is cached, so the reference must be attached to a segment in a set
 * first. Question marks rewrite key text apart from this walk.
 */
#include <KelmarDef_Reference.h>

#include "KelmarDef_SegmentImpl.h"
#include "support/KelmarDef_Ordinal.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_FieldDef.h>

#include <Faulter_Errors.h>
#include <Holdwell_RefObject.h>
#include <markwell_xmlwritestream.h>

#include <algorithm>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "source\\kelmardef_reference";

// Callers pass their own __LINE__, so the assertion reports the place of the failed check and not
// this helper.
void Check(bool condition, const char* expression, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(expression, kFile, line);
}

bool SameUnits(const Textura::LightStringT<char16_t>& a, const Textura::LightStringT<char16_t>& b)
{
    return Private::OrdinalCompare(a, b) == 0;
}

} // namespace

Reference::String Reference::SourceTypeToString(SourceType type)
{
    switch (type) {
    case stDocument:
        return String(u"Document");
    case stBlock:
        return String(u"Block");
    }
    return String();
}

Reference::String Reference::RelevanceTypeToString(RelevanceType relevance)
{
    switch (relevance) {
    case rtIndex:
        return String(u"Index");
    case rtData:
        return String(u"Data");
    case rtIndexData:
        return String(u"IndexData");
    }
    return String();
}

Reference::Reference(bool threadSafe) : Loomer::MTRefObject(threadSafe) {}

Reference::~Reference() = default;

ReferencePtr Reference::Create(bool threadSafe)
{
    return ReferencePtr(new Holdwell::AutoObjectBase<Reference>(threadSafe));
}

// ---- identity -----------------------------------------------------------------------------

HRESULT Reference::QueryInterface(REFIID iid, void** object)
{
    // One pointer answers both IDs, which keeps to the COM rule that IUnknown is the same for
    // every query on an object. The count goes up before the pointer is handed out, so the caller
    // owes a Release.
    if (IsEqualGUID(iid, uuidT<IUnknown>::uuid()) || IsEqualGUID(iid, uuidT<IBreakage>::uuid())) {
        AddRef();
        *object = static_cast<IBreakage*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

std::uint32_t Reference::AddRef()
{
    return static_cast<std::uint32_t>(AddRef_());
}

std::uint32_t Reference::Release()
{
    return static_cast<std::uint32_t>(Release_());
}

Holdwell::CoPtrC<Reference> Reference::Self() const
{
    return Holdwell::CoPtrC<Reference>(this, true);
}

// The foreign key serves as the reference's ID, so SetForeignKey must have run before the
// reference is compared or kept in an order by ID; an empty key is an assertion.
int Reference::CompareID(const LightString& id) const
{
    Check(!m_ForeignKey.IsEmpty(), "!m_strForeignKey.IsEmpty()", __LINE__);
    return Private::OrdinalCompare(m_ForeignKey, id);
}

int Reference::CompareID(const ReferencePtrC& other) const
{
    return CompareID(other->GetForeignKey());
}

// ---- field sources ------------------------------------------------------------------------

std::vector<Reference::FieldPair>::const_iterator Reference::FindField_(const LightString& tag) const
{
    return std::find_if(m_Fields.begin(), m_Fields.end(),
                        [&](const FieldPair& pair) { return SameUnits(pair.first, tag); });
}

// Tags stay unique: a known tag gets its new source in its old place, a new one goes to the end.
// Setting A to x, B to y and then A to z leaves A=z, B=y. WriteXML writes the pairs in this order.
void Reference::SetFieldSource(const String& tag, const String& source)
{
    const auto found = FindField_(tag);
    if (found == m_Fields.end())
        m_Fields.emplace_back(tag, source);
    else
        m_Fields[static_cast<std::size_t>(found - m_Fields.begin())].second = source;
}

vosk::IteratorT_<Reference::String> Reference::GetKeysIterator() const
{
    std::vector<String> tags;
    for (const FieldPair& pair : m_Fields)
        tags.push_back(pair.first);
    return Private::Snapshot(std::move(tags));
}

vosk::IteratorT_<Reference::FieldPair> Reference::GetValuesIterator() const
{
    return Private::Snapshot(m_Fields);
}

// The reverse of FindField_. Several tags may share one source, and then the first pair in the
// list wins. On a miss the out value is emptied, so no old tag lingers.
bool Reference::FindForeignFieldDef(const LightString& source, String& tag) const
{
    for (const FieldPair& pair : m_Fields) {
        if (SameUnits(pair.second, source)) {
            tag = pair.first;
            return true;
        }
    }
    tag.Empty();
    return false;
}

// The tag needs its source first: SetFieldSource, then SetForeignKey. A tag without a pair throws
// before the member is touched, so the former key stays.
void Reference::SetForeignKey(const String& tag)
{
    if (FindField_(tag) == m_Fields.end())
        Faulter::ThrowException(
            u"You can't set TagID=%s as foreign key because TagID is not defined in reference set.", tag);
    m_ForeignKey = tag;
}

Reference::String Reference::GetSourceKeyTagID() const
{
    const auto found = FindField_(m_ForeignKey);
    return found == m_Fields.end() ? String() : found->second;
}

// ---- resolution ---------------------------------------------------------------------------

Holdwell::CoPtrC<ISegment> Reference::GetSegment() const
{
    if (!m_pSegment)
        return Holdwell::CoPtrC<ISegment>();
    return Holdwell::CoPtrC<ISegment>(static_cast<const ISegment*>(m_pSegment.Get()), true);
}

SegmentImpl& Reference::Segment_() const
{
    Check(m_pSegment.Get() != nullptr, "m_pSegment != NULL", __LINE__);
    return *m_pSegment;
}

// Every step of the chain from segment to set to document is checked, so the returned pointer is
// not null; an ID that yields no document ends in the assertion.
Holdwell::CoPtrC<IDocumentDef> Reference::GetSourceDocumentDef() const
{
    const SegmentImpl& segment = Segment_();
    const Holdwell::CoPtrC<IDefinitionSet> set = segment.GetDefinitionSet();
    Check(!set.IsNull(), "!pDef.IsEmpty()", __LINE__);
    Holdwell::CoPtrC<IDocumentDef> sourceDocDef;
    set->FindDocumentDef(m_SourceDocumentDefID, sourceDocDef);
    Check(!sourceDocDef.IsNull(), "!pSourceDocDef.IsEmpty()", __LINE__);
    return sourceDocDef;
}

Holdwell::CoPtr<IDocumentDef> Reference::GetSourceDocumentDef()
{
    // Without as_const the call would pick this same non-const overload and recurse without end.
    const Holdwell::CoPtrC<IDocumentDef> found = std::as_const(*this).GetSourceDocumentDef();
    return Holdwell::CoPtr<IDocumentDef>(const_cast<IDocumentDef*>(found.Get()), true);
}

// A document source stands for the segment of its root block; a block source names its segment by
// ID, looked up in the same definition set as the reference's own segment. Either way the result
// is not null.
Holdwell::CoPtrC<ISegment> Reference::SourceSegment_() const
{
    const SegmentImpl& segment = Segment_();
    const Holdwell::CoPtrC<IDefinitionSet> set = segment.GetDefinitionSet();
    Check(!set.IsNull(), "!pDef.IsEmpty()", __LINE__);
    Holdwell::CoPtrC<ISegment> sourceSegment;
    if (m_SourceType == stDocument) {
        const Holdwell::CoPtrC<IDocumentDef> sourceDocDef = GetSourceDocumentDef();
        const Holdwell::CoPtrC<IBlockDef> root = sourceDocDef->GetRootBlockDef();
        sourceSegment = root->GetSegment();
        Check(!sourceSegment.IsNull(), "!segment.IsEmpty()", __LINE__);
    } else {
        Check(stBlock == m_SourceType, "stBlock == m_SourceType", __LINE__);
        Check(!m_SourceSegmentID.IsEmpty(), "!m_strSourceSegmentID.IsEmpty()", __LINE__);
        set->FindSegment(m_SourceSegmentID, sourceSegment);
    }
    Check(!sourceSegment.IsNull(), "!pSourceSegment.IsEmpty()", __LINE__);
    return sourceSegment;
}

Holdwell::CoPtrC<ISegment> Reference::GetSourceSegment() const
{
    return SourceSegment_();
}

Holdwell::CoPtr<ISegment> Reference::GetSourceSegment()
{
    const Holdwell::CoPtrC<ISegment> found = SourceSegment_();
    return Holdwell::CoPtr<ISegment>(const_cast<ISegment*>(found.Get()), true);
}

// The path is searched at any depth, since the last argument does not limit it to the top level. A
// field that is not there gives null and no assertion, so callers must test the result.
Holdwell::AutoPtrC<FieldDef> Reference::SourceField_(const LightString& tag) const
{
    const Holdwell::CoPtrC<ISegment> sourceSegment = SourceSegment_();
    Holdwell::AutoPtrC<FieldDef> field;
    if (sourceSegment->FindFieldDefByPath(tag, field, false))
        Check(!field.IsNull(), "!pSourceField.IsEmpty()", __LINE__);
    return field;
}

Holdwell::AutoPtrC<FieldDef> Reference::GetPrimaryFieldDef() const
{
    return SourceField_(GetSourceKeyTagID());
}

Holdwell::AutoPtr<FieldDef> Reference::GetPrimaryFieldDef()
{
    Holdwell::AutoPtr<FieldDef> field;
    field.Attach(const_cast<FieldDef*>(std::as_const(*this).GetPrimaryFieldDef().Get()), true);
    return field;
}

// A block source gives false at once. The out pointer is cleared first and is null whenever the
// result is false.
bool Reference::FindSourceSqlDest(const LightString& tag, Holdwell::AutoPtrC<SqlDest>& sqlDest) const
{
    sqlDest = Holdwell::AutoPtrC<SqlDest>();
    if (m_SourceType == stBlock)
        return false;
    const String table = GetSourceDocumentDef()->GetSqlDest();
    const Holdwell::AutoPtrC<FieldDef> field = SourceField_(tag);
    if (field.IsNull())
        return false;
    // The destination in the document's own table wins; until one is found the first
    // destination stands in.
    for (auto it = field->GetSqlDestsIterator(); !it.AtEnd(); it.Next()) {
        // With the document's table T1, destinations in T2, T1, T3 give the one in T1;
        // destinations in T2 and T3 give the one in T2.
        const Holdwell::AutoPtr<SqlDest> dest = it.c_At();
        if (SameUnits(dest->GetTableName(), table)) {
            sqlDest = dest;
            break;
        }
        if (sqlDest.IsNull())
            sqlDest = dest;
    }
    return !sqlDest.IsNull();
}

Holdwell::AutoPtrC<SqlDest> Reference::GetPrimarySqlDest() const
{
    Holdwell::AutoPtrC<SqlDest> dest;
    if (m_SourceType != stBlock)
        FindSourceSqlDest(GetSourceKeyTagID(), dest);
    return dest;
}

Holdwell::AutoPtr<SqlDest> Reference::GetPrimarySqlDest()
{
    Holdwell::AutoPtr<SqlDest> dest;
    dest.Attach(const_cast<SqlDest*>(std::as_const(*this).GetPrimarySqlDest().Get()), true);
    return dest;
}

// ---- question marks -----------------------------------------------------------------------

void Reference::AddQuestionMark(const String& term, const String& replacement)
{
    m_QuestionMarks[Textura::ToStdString(term)] = replacement;
}

// The name is kept and the old marks go in any case. With resolve false nothing is looked up, so
// no segment is needed; with true the reference must sit in a segment of a definition set. A rule
// the set does not know leaves the name with no marks.
void Reference::SetQuestionMarkRule(const String& name, bool resolve)
{
    m_QuestionMarkRule = name;
    m_QuestionMarks.clear();
    if (!resolve)
        return;
    const Holdwell::CoPtr<IDefinitionSet> set = Segment_().GetDefinitionSet();
    Check(!set.IsNull(), "!pDef.IsEmpty()", __LINE__);
    QuestionMarkTermsPtr terms;
    if (!set->FindQuestionMarkTerms(name, terms) || terms.IsNull())
        return;
    for (vosk::HashMapIteratorT<String, String, vosk::HashTableTraits_Default<char16_t>> it(terms.Get());
         !it.AtEnd(); it.Next())
        AddQuestionMark(it.cref_At().first, it.cref_At().second);
}

// An empty term would stand at every position without consuming anything, so the
// walk would never end: such terms never match.
Reference::String Reference::NormalizeKey(const LightString& key) const
{
    if (m_QuestionMarks.empty())
        return String(key);
    const char16_t* const begin = key.c_str();
    const std::size_t length = static_cast<std::size_t>(key.Length());
    std::u16string result;
    result.reserve(length);
    std::size_t position = 0;
    while (position < length) {
        bool matched = false;
        // At each position the first term in the map's order that fits is replaced and skipped
        // whole, and the replacement is not scanned again. With ab replaced by x, the key cabd
        // gives c, then x for ab, then d: cxd.
        for (const auto& [term, replacement] : m_QuestionMarks) {
            // The length test comes before the comparison, which could otherwise read beyond the
            // end of the key.
            if (term.empty() || term.size() > length - position ||
                term.compare(0, term.size(), begin + position, term.size()) != 0)
                continue;
            result.append(replacement.c_str(), static_cast<std::size_t>(replacement.Length()));
            position += term.size();
            matched = true;
            break;
        }
        if (!matched)
            result.push_back(begin[position++]);
    }
    return String(result.c_str(), static_cast<int>(result.size()));
}

// ---- breakage and XML ---------------------------------------------------------------------

void Reference::SetBreakageMessage(const String& message)
{
    // An empty message is stored too but does not take back a breakage set before.
    m_BreakageMessage = message;
    if (!message.IsEmpty())
        SetIsBreakage(true);
}

// <kx:Reference SourceType= SourceDocumentDef= [SourceSegment=] Relevance=>
//   <kx:FieldDefRef Tag= Source= [ForeignKey="true" [QuestionMarkRule=]]/>   per Tag, in Tag order
// </kx:Reference>
// The question marks themselves are not written: a reader takes them again from the
// rule named on the foreign key's element.
void Reference::WriteXML(Markwell::XMLWriteStream& stream) const
{
    // A broken reference is written inside an XML comment, message first, so a parser passes over
    // it; the test at the end must match this one or the comment stays open.
    if (m_bBroken)
        stream.BeginWriteComment(m_BreakageMessage, true);
    stream.BeginWriteElement(u"kx:Reference", false);
    stream.WriteAttribute(u"SourceType", SourceTypeToString(m_SourceType));
    stream.WriteAttribute(u"SourceDocumentDef", m_SourceDocumentDefID);
    stream.WriteAttributeIfNotEmpty(u"SourceSegment", m_SourceSegmentID);
    stream.WriteAttribute(u"Relevance", RelevanceTypeToString(m_Relevance));
    for (const FieldPair& pair : m_Fields) {
        stream.BeginWriteElement(u"kx:FieldDefRef", false);
        stream.WriteAttribute(u"Tag", pair.first);
        stream.WriteAttribute(u"Source", pair.second);
        if (!m_ForeignKey.IsEmpty() && SameUnits(pair.first, m_ForeignKey)) {
            stream.WriteAttribute(u"ForeignKey", true);
            stream.WriteAttributeIfNotEmpty(u"QuestionMarkRule", m_QuestionMarkRule);
        }
        stream.EndWriteElement(u"kx:FieldDefRef");
    }
    stream.EndWriteElement(u"kx:Reference");
    if (m_bBroken)
        stream.EndWriteComment(true);
}

} // namespace KelmarDef
