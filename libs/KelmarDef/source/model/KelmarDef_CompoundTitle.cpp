/*
 * Builds titles for a segment from a mask of expressions and files them in the segment's table by
 * language. The table holds counted references to the titles while a title names its segment by a
 * plain pointer, so both sides must change together: SetSegment and SetLCID call
 * CompoundTitleLeft_ and CompoundTitleEntered_ on the segment, and the segment uses ForgetSegment_
 * to cut the pointer of a title it drops. GetTitle sets up the mask's fields and evaluates them
 * under the title's own lock.
 */
#include "KelmarDef_CompoundTitleImpl.h"

#include "KelmarDef_SegmentImpl.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <Faulter_Errors.h>
#include <Loomtrace_ThreadDebugger.h>
#include <markwell_xmlwritestream.h>
#include <vosk_HashTraits.h>

#include <string>
#include <vector>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "kelmardef_compoundtitle";

// The line is a parameter because __LINE__ expands where it is written: callers pass their own, so
// the exception points at the failed check and not at this helper.
void Check(bool condition, const char* expression, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(expression, kFile, line);
}

PathPanelMask::Field& AsField(const PathPanelMask::ExpressionPtr& node)
{
    auto* field = dynamic_cast<PathPanelMask::Field*>(node.Get());
    Check(field != nullptr, "pField != NULL", __LINE__);
    return *field;
}

class FindFieldFunctor : public PathPanelMask::Expression::ProcessExpressionFunctor
{
public:
    explicit FindFieldFunctor(const Textura::LightStringT<char16_t>& tagIDPath) : m_TagIDPath(tagIDPath) {}

    void operator()(const PathPanelMask::ExpressionPtr& node) override
    {
        // Once a field has matched, later nodes are skipped; otherwise the assignment below would
        // overwrite the hit with the result for the next field.
        if (m_bFound || !node->IsField())
            return;
        // Tag paths are identifiers: equal code units, not a linguistic match.
        const Textura::StringT<char16_t> path = AsField(node).GetTagIDPath();
        m_bFound = path.Length() == m_TagIDPath.Length() &&
                   std::char_traits<char16_t>::compare(path.c_str(), m_TagIDPath.c_str(),
                                                       static_cast<std::size_t>(path.Length())) == 0;
    }
    bool Found() const { return m_bFound; }

private:
    Textura::LightStringT<char16_t> m_TagIDPath;
    bool m_bFound = false;
};

// Limits the fields it visits to their first term, except those set to ermAllTerms, which keep
// their mode. The mode is written into the mask itself and stays there after the walk.
class SetFirstTermOnlyToFieldsFunctor : public PathPanelMask::Expression::ProcessExpressionFunctor
{
public:
    void operator()(const PathPanelMask::ExpressionPtr& node) override
    {
        if (!node->IsField())
            return;
        PathPanelMask::Field& field = AsField(node);
        if (field.GetEvaluateResultMode() != PathPanelMask::Field::ermAllTerms)
            field.SetEvaluateResultMode(PathPanelMask::Field::ermFirstTermOnly);
    }
};

} // namespace

// ---- the title ----------------------------------------------------------------------------

Holdwell::CoPtr<CompoundTitleImpl> CompoundTitleImpl::Create(bool threadSafe)
{
    return Holdwell::CoPtr<CompoundTitleImpl>(new Holdwell::UnknownImplT<CompoundTitleImpl>(threadSafe));
}

CompoundTitleImpl* CompoundTitleImpl::From(ICompoundTitle* title)
{
    if (!title)
        return nullptr;
    void* answer = nullptr;
    if (FAILED(title->QueryInterface(uuidT<CompoundTitleImpl>::uuid(), &answer)) || !answer)
        return nullptr;
    // This cast is right only because QueryInterface_ stores a CompoundTitleImpl pointer for this
    // identifier. A pointer to one of the base interfaces could have another address under
    // multiple inheritance.
    CompoundTitleImpl* impl = static_cast<CompoundTitleImpl*>(answer);
    impl->Release(); // the caller holds the title
    return impl;
}

HRESULT CompoundTitleImpl::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<ICompoundTitle>(iid, this, object) ||
        Holdwell::AnswerInterface<vosk::IObjectWithLCID>(iid, this, object))
        return S_OK;
    if (IsEqualGUID(iid, uuidT<CompoundTitleImpl>::uuid())) {
        AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

int CompoundTitleImpl::CompareLCID(unsigned long lcid) const
{
    // Subtracted as unsigned 32-bit values, so a smaller language wraps and the cast turns it into
    // the negative difference: 1031 against 1033 gives 0xFFFFFFFE, that is -2.
    return static_cast<std::int32_t>(m_nLCID - static_cast<std::uint32_t>(lcid));
}

int CompoundTitleImpl::CompareLCID(const Holdwell::CoPtrC<vosk::IObjectWithLCID>& other) const
{
    return CompareLCID(other->GetLCID());
}

int CompoundTitleImpl::GetLCIDHashValue() const
{
    return vosk::HashTraits<unsigned int>::HashValue(m_nLCID);
}

void CompoundTitleImpl::SetLCID(unsigned long lcid)
{
    if (m_pSegment == nullptr) {
        m_nLCID = static_cast<std::uint32_t>(lcid);
        return;
    }
    // Re-filed, so that leaving the segment later takes out this title's entry and
    // not another title's of the new language.
    const Holdwell::CoPtr<ICompoundTitle> self(static_cast<ICompoundTitle*>(this), true);
    // The table may hold the last reference to this title, so `self` must exist before the title
    // leaves; without it the object could end in the middle of this method.
    m_pSegment->CompoundTitleLeft_(this);
    m_nLCID = static_cast<std::uint32_t>(lcid);
    m_pSegment->CompoundTitleEntered_(this, m_nLCID);
}

void CompoundTitleImpl::SetSegment(SegmentImpl* segment)
{
    if (segment == m_pSegment)
        return;
    const Holdwell::CoPtr<ICompoundTitle> self(static_cast<ICompoundTitle*>(this), true);
    if (m_pSegment)
        m_pSegment->CompoundTitleLeft_(this);
    // Set before entering, so that the title already names the new segment when that segment's
    // table takes it. A null segment leaves the title unattached.
    m_pSegment = segment;
    if (segment)
        segment->CompoundTitleEntered_(this, m_nLCID);
}

Holdwell::CoPtr<ISegment> CompoundTitleImpl::GetSegment()
{
    return Holdwell::CoPtr<ISegment>(static_cast<ISegment*>(m_pSegment), true);
}

Holdwell::CoPtrC<ISegment> CompoundTitleImpl::GetSegment() const
{
    return Holdwell::CoPtrC<ISegment>(static_cast<const ISegment*>(m_pSegment), true);
}

bool CompoundTitleImpl::ContainsField(const LightString& tagIDPath) const
{
    if (m_pMask.IsNull())
        return false;
    FindFieldFunctor find(tagIDPath);
    m_pMask->ProcessExpressions(find);
    return find.Found();
}

CompoundTitleImpl::String CompoundTitleImpl::GetTitle(EvalContextBase* context)
{
    // Checked before the context, so a missing mask is an error even when no context is given. A
    // null context yields an empty text only for a title that has a mask.
    Check(!m_pMask.IsNull(), "!m_pExpression.IsEmpty()", __LINE__);
    if (!context)
        return String();
    const Loomtrace::DbgMTLock<CompoundTitleImpl> lock(this, kFile, __LINE__);
    context->SetDelimiterRule(m_pRule);
    SetFirstTermOnlyToFieldsFunctor firstTermOnly;
    m_pMask->ProcessExpressions(firstTermOnly);
    String title;
    m_pMask->Evaluate(*context, title);
    return title;
}

void CompoundTitleImpl::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:CompoundTitle", false);
    stream.WriteAttributeHex(u"Language", static_cast<int>(m_nLCID));
    if (!m_pRule.IsNull())
        stream.WriteAttribute(u"TitleDelimiterRule", m_pRule->GetID());
    if (!m_pMask.IsNull()) {
        const auto* literal = dynamic_cast<const PathPanelMask::Literal*>(m_pMask.Get());
        // A mask that is a single literal becomes the Value attribute, and any other mask a nested
        // element. Attributes belong to the start tag, so the language and the rule have to be
        // written before that element opens.
        if (m_pMask->IsLiteral() && literal) {
            stream.WriteAttribute(u"Value", literal->GetValue());
        } else {
            stream.BeginWriteElement(u"kx:Mask", false);
            m_pMask->WriteXML(stream);
            stream.EndWriteElement(u"kx:Mask");
        }
    }
    stream.EndWriteElement(u"kx:CompoundTitle");
}

// ---- the segment's table of titles --------------------------------------------------------

void SegmentImpl::CompoundTitleEntered_(ICompoundTitle* title, unsigned long lcid)
{
    Holdwell::CoPtr<ICompoundTitle> replaced;
    {
        const Loomtrace::DbgMTLock<SegmentImpl> lock(this, kFile, __LINE__);
        Holdwell::CoPtr<ICompoundTitle>& entry = m_CompoundTitles[lcid];
        replaced = entry;
        entry = Holdwell::CoPtr<ICompoundTitle>(title, true);
        if (!replaced.IsNull() && replaced.Get() != title) {
            bool stillHeld = false;
            // AddCompoundTitle can file one title under several languages, so losing one entry is
            // not the same as leaving the table. If a title stands under 1031 and 1033 and only
            // 1031 is overwritten, the scan still meets it under 1033 and it goes on naming this
            // segment.
            for (const auto& [other, held] : m_CompoundTitles)
                stillHeld = stillHeld || held.Get() == replaced.Get();
            if (!stillHeld) {
                if (CompoundTitleImpl* impl = CompoundTitleImpl::From(replaced.Get()))
                    impl->ForgetSegment_(this);
            }
        }
    }
    // `replaced` may hold the title's last reference: it goes here, outside the lock.
}

void SegmentImpl::CompoundTitleLeft_(const ICompoundTitle* title)
{
    // Released after the lock: a title may go with its last reference.
    std::vector<Holdwell::CoPtr<ICompoundTitle>> leaving;
    const Loomtrace::DbgMTLock<SegmentImpl> lock(this, kFile, __LINE__);
    // Searches by object and not by language, so that each entry of this title goes, whatever
    // language it was filed under. erase returns the next position, hence the increment only in
    // the other branch.
    for (auto it = m_CompoundTitles.begin(); it != m_CompoundTitles.end();) {
        if (it->second.Get() == title) {
            leaving.push_back(it->second);
            it = m_CompoundTitles.erase(it);
        } else {
            ++it;
        }
    }
}

void SegmentImpl::AddCompoundTitle(unsigned long lcid, Holdwell::CoPtr<ICompoundTitle> title)
{
    Check(!title.IsNull(), "!pCompoundTitle.IsEmpty()", __LINE__);
    // Only the table changes here: the title's own language and segment pointer are left as they
    // were.
    CompoundTitleEntered_(title.Get(), lcid);
}

Holdwell::CoPtr<ICompoundTitle> SegmentImpl::CreateCompoundTitle(unsigned long lcid)
{
    const Holdwell::CoPtr<CompoundTitleImpl> title = CompoundTitleImpl::Create(m_bThreadSafe);
    // The language is set while the title has no segment, which makes it a plain assignment, and
    // SetSegment then files the title once. In the other order the title would first enter under
    // language 0 and push out a title held there.
    title->SetLCID(lcid);
    title->SetSegment(this);
    return Holdwell::CoPtr<ICompoundTitle>(static_cast<ICompoundTitle*>(title.Get()), true);
}

ISegment::String SegmentImpl::GetCompoundTitle(unsigned long lcid, EvalContextBase* context) const
{
    const auto it = m_CompoundTitles.find(lcid);
    return it == m_CompoundTitles.end() ? String() : it->second->GetTitle(context);
}

bool SegmentImpl::CompoundTitleContainsField(unsigned long lcid, const LightString& tagID) const
{
    const auto it = m_CompoundTitles.find(lcid);
    return it != m_CompoundTitles.end() && it->second->ContainsField(tagID);
}

int SegmentImpl::GetCompoundTitleCount() const
{
    // Counts entries, so a title filed under two languages counts twice.
    return static_cast<int>(m_CompoundTitles.size());
}

vosk::IteratorT_<vosk::PairT<unsigned long, Holdwell::CoPtr<ICompoundTitle>>>
SegmentImpl::GetCompoundTitlesIterator() const
{
    // The pairs are copied with a reference to each title, so a later change to the table does not
    // disturb a caller who is still iterating.
    std::vector<vosk::PairT<unsigned long, Holdwell::CoPtr<ICompoundTitle>>> items;
    for (const auto& [lcid, title] : m_CompoundTitles)
        items.emplace_back(lcid, title);
    return Private::Snapshot(std::move(items));
}

// Cuts the titles' pointers to this segment, so that a title held elsewhere does not name a
// segment that is gone. The entries themselves stay in the table.
void SegmentImpl::ReleaseCompoundTitles_()
{
    for (const auto& entry : m_CompoundTitles) {
        if (CompoundTitleImpl* impl = CompoundTitleImpl::From(entry.second.Get()))
            impl->ForgetSegment_(this);
    }
}

// Ascending language.
void SegmentImpl::WriteCompoundTitlesXML_(Markwell::XMLWriteStream& stream) const
{
    if (m_CompoundTitles.empty())
        return;
    stream.BeginWriteElement(u"kx:CompoundTitles", false);
    for (const auto& entry : m_CompoundTitles)
        entry.second->WriteXML(stream);
    stream.EndWriteElement(u"kx:CompoundTitles");
}

} // namespace KelmarDef
