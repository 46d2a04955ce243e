// The segment's references, virtual index terms, paragraph definitions and
// path-panel masks.
#include "KelmarDef_DefinitionSetImpl.h"
#include "KelmarDef_SegmentImpl.h"
#include "support/KelmarDef_Ordinal.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <KelmarDef_Reference.h>
#include <KelmarDef_VirtualIndexTerm.h>

#include <Faulter_Errors.h>
#include <Loomtrace_ThreadDebugger.h>
#include <markwell_xmlwritestream.h>

#include <algorithm>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "kelmardef_segmentimpl";

void Check(bool condition, const char* expression, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(expression, kFile, line);
}

template <class Out, class Table>
bool Found(const Table& table, const std::u16string& key, Out& out)
{
    const auto it = table.find(key);
    out = it == table.end() ? Out() : Out(it->second);
    return !out.IsNull();
}

} // namespace

void SegmentImpl::ReleaseMembers_()
{
    for (const Holdwell::AutoPtr<Reference>& reference : m_References) {
        if (reference->GetSegmentImpl_() == this)
            reference->SetSegment_(nullptr);
    }
    for (const Holdwell::AutoPtr<VirtualIndexTerm>& term : m_VirtualIndexTerms)
        term->SegmentGone_(this);
}

// ---- references ---------------------------------------------------------------------------

void SegmentImpl::AddReference(Holdwell::AutoPtr<Reference> reference)
{
    Check(!reference.IsNull(), "!pReference.IsEmpty()", __LINE__);
    m_References.push_back(reference);
    const String id = reference->GetID();
    m_ReferencesByID.emplace(FoldedKey(id), reference);
    for (auto it = reference->GetValuesIterator(); !it.AtEnd(); it.Next())
        m_ReferenceOfField[ExactKey(it.c_At().first)] = id;
    reference->SetSegment_(this);
}

// Only entries that name this very reference go; a remaining reference with that ID,
// or the last remaining one that names a field, takes its place.
void SegmentImpl::RemoveReference(Holdwell::AutoPtr<Reference> reference)
{
    Check(!reference.IsNull(), "!pReference.IsEmpty()", __LINE__);
    const auto listed = std::find_if(m_References.begin(), m_References.end(),
                                     [&](const Holdwell::AutoPtr<Reference>& r) { return r == reference; });
    if (listed == m_References.end())
        return;
    m_References.erase(listed);

    const String id = reference->GetID();
    const std::u16string folded = FoldedKey(id);
    const auto byID = m_ReferencesByID.find(folded);
    if (byID != m_ReferencesByID.end() && byID->second == reference) {
        m_ReferencesByID.erase(byID);
        for (const Holdwell::AutoPtr<Reference>& other : m_References) {
            if (FoldedKey(other->GetID()) == folded) {
                m_ReferencesByID.emplace(folded, other);
                break;
            }
        }
    }
    for (auto it = reference->GetKeysIterator(); !it.AtEnd(); it.Next()) {
        const String tag = it.c_At();
        const auto field = m_ReferenceOfField.find(ExactKey(tag));
        if (field == m_ReferenceOfField.end() || Private::OrdinalCompare(field->second, id) != 0)
            continue;
        m_ReferenceOfField.erase(field);
        const auto last =
            std::find_if(m_References.rbegin(), m_References.rend(),
                         [&](const Holdwell::AutoPtr<Reference>& r) { return r->HasFieldSource(tag); });
        if (last != m_References.rend())
            m_ReferenceOfField[ExactKey(tag)] = (*last)->GetID();
    }
    if (reference->GetSegmentImpl_() == this)
        reference->SetSegment_(nullptr);
}

bool SegmentImpl::FindReference(const LightString& id, Holdwell::AutoPtr<Reference>& out)
{
    return Found(m_ReferencesByID, FoldedKey(id), out);
}

bool SegmentImpl::FindReference(const LightString& id, Holdwell::AutoPtrC<Reference>& out) const
{
    return Found(m_ReferencesByID, FoldedKey(id), out);
}

bool SegmentImpl::FindReferenceByFieldTagID(const LightString& tagID, Holdwell::AutoPtr<Reference>& out)
{
    const auto field = m_ReferenceOfField.find(ExactKey(tagID));
    if (field == m_ReferenceOfField.end()) {
        out = Holdwell::AutoPtr<Reference>();
        return false;
    }
    Check(!field->second.IsEmpty(), "!strReferenceID.IsEmpty()", __LINE__);
    return FindReference(field->second, out);
}

bool SegmentImpl::FindReferenceByFieldTagID(const LightString& tagID,
                                            Holdwell::AutoPtrC<Reference>& out) const
{
    Holdwell::AutoPtr<Reference> found;
    const bool result = const_cast<SegmentImpl*>(this)->FindReferenceByFieldTagID(tagID, found);
    out = found;
    return result;
}

vosk::IteratorT_<Holdwell::AutoPtr<Reference>> SegmentImpl::GetReferencesIterator() const
{
    return Private::Snapshot(m_References);
}

void SegmentImpl::WriteReferencesXML_(Markwell::XMLWriteStream& stream) const
{
    if (m_References.empty())
        return;
    stream.BeginWriteElement(u"kx:References", false);
    for (const Holdwell::AutoPtr<Reference>& reference : m_References)
        reference->WriteXML(stream);
    stream.EndWriteElement(u"kx:References");
}

// ---- virtual index terms ------------------------------------------------------------------

void SegmentImpl::AttachVirtualIndexTerm(Holdwell::AutoPtr<VirtualIndexTerm> term)
{
    term->SetSegment(this);
}

void SegmentImpl::DetachVirtualIndexTerm(Holdwell::AutoPtr<VirtualIndexTerm> term)
{
    if (!term.IsNull() && std::as_const(*term).GetSegment().Get() == static_cast<const ISegment*>(this))
        term->SetSegment(nullptr);
}

void SegmentImpl::VirtualIndexTermEntered_(const Holdwell::AutoPtr<VirtualIndexTerm>& term)
{
    m_VirtualIndexTerms.push_back(term);
    const String field = term->GetPrimaryFieldTagID();
    if (!field.IsEmpty())
        m_VirtualIndexTermsByField.emplace(ExactKey(field), term);
}

void SegmentImpl::VirtualIndexTermLeft_(const VirtualIndexTerm* term)
{
    const auto listed =
        std::find_if(m_VirtualIndexTerms.begin(), m_VirtualIndexTerms.end(),
                     [&](const Holdwell::AutoPtr<VirtualIndexTerm>& t) { return t.Get() == term; });
    if (listed != m_VirtualIndexTerms.end())
        m_VirtualIndexTerms.erase(listed);
    // The entry is found by the term itself: its primary field may have changed since
    // it was filed.
    const auto filed = std::find_if(m_VirtualIndexTermsByField.begin(), m_VirtualIndexTermsByField.end(),
                                    [&](const auto& entry) { return entry.second.Get() == term; });
    if (filed == m_VirtualIndexTermsByField.end())
        return;
    const std::u16string key = filed->first;
    m_VirtualIndexTermsByField.erase(filed);
    for (const Holdwell::AutoPtr<VirtualIndexTerm>& other : m_VirtualIndexTerms) {
        if (ExactKey(other->GetPrimaryFieldTagID()) == key) {
            m_VirtualIndexTermsByField.emplace(key, other);
            break;
        }
    }
}

bool SegmentImpl::FindVirtualIndexTerm(const LightString& primaryFieldTagID,
                                       Holdwell::AutoPtr<VirtualIndexTerm>& out)
{
    return Found(m_VirtualIndexTermsByField, ExactKey(primaryFieldTagID), out);
}

bool SegmentImpl::FindVirtualIndexTerm(const LightString& primaryFieldTagID,
                                       Holdwell::AutoPtrC<VirtualIndexTerm>& out) const
{
    return Found(m_VirtualIndexTermsByField, ExactKey(primaryFieldTagID), out);
}

void SegmentImpl::GetVirtualIndexTerms(vosk::ArrayT<Holdwell::AutoPtr<VirtualIndexTerm>>& out) const
{
    out.RemoveAll();
    for (const auto& term : m_VirtualIndexTerms)
        out.Add(term);
}

void SegmentImpl::GetVirtualIndexTerms(vosk::ArrayT<Holdwell::AutoPtrC<VirtualIndexTerm>>& out) const
{
    out.RemoveAll();
    for (const auto& term : m_VirtualIndexTerms)
        out.Add(Holdwell::AutoPtrC<VirtualIndexTerm>(term));
}

void SegmentImpl::GetVirtualIndexTerms(vosk::InserterT<const Holdwell::AutoPtr<VirtualIndexTerm>&>& out) const
{
    out.Empty();
    for (const auto& term : m_VirtualIndexTerms)
        out.Add(term);
}

void SegmentImpl::GetVirtualIndexTerms(
    vosk::InserterT<const Holdwell::AutoPtrC<VirtualIndexTerm>&>& out) const
{
    out.Empty();
    for (const auto& term : m_VirtualIndexTerms)
        out.Add(Holdwell::AutoPtrC<VirtualIndexTerm>(term));
}

int SegmentImpl::GetVirtualIndexTermCount() const
{
    return static_cast<int>(m_VirtualIndexTerms.size());
}

vosk::IteratorT_<Holdwell::AutoPtr<VirtualIndexTerm>> SegmentImpl::GetVirtualIndexTermsIterator() const
{
    return Private::Snapshot(m_VirtualIndexTerms);
}

void SegmentImpl::WriteVirtualIndexTermsXML_(Markwell::XMLWriteStream& stream) const
{
    if (m_VirtualIndexTerms.empty())
        return;
    stream.BeginWriteElement(u"kx:VirtualIndexTerms", false);
    for (const Holdwell::AutoPtr<VirtualIndexTerm>& term : m_VirtualIndexTerms)
        term->WriteXML(stream);
    stream.EndWriteElement(u"kx:VirtualIndexTerms");
}

// ---- paragraph definitions ----------------------------------------------------------------

const IParagraphDef* SegmentImpl::FindParagraphDef_(const LightString& id) const
{
    const std::u16string key = FoldedKey(id);
    for (const Holdwell::CoPtr<IParagraphDef>& paragraph : m_Paragraphs) {
        if (FoldedKey(paragraph->GetTagID()) == key)
            return paragraph.Get();
    }
    return nullptr;
}

void SegmentImpl::AddParagraphDef(Holdwell::CoPtr<IParagraphDef> paragraph)
{
    Check(!paragraph.IsNull(), "!pParagraphDef.IsEmpty()", __LINE__);
    const Loomtrace::DbgMTLock<SegmentImpl> lock(this, kFile, __LINE__);
    if (!FindParagraphDef_(paragraph->GetTagID()))
        m_Paragraphs.push_back(paragraph);
}

bool SegmentImpl::FindParagraphDef(const LightString& id, Holdwell::CoPtr<IParagraphDef>& out)
{
    out = Holdwell::CoPtr<IParagraphDef>(const_cast<IParagraphDef*>(FindParagraphDef_(id)), true);
    return !out.IsNull();
}

bool SegmentImpl::FindParagraphDef(const LightString& id, Holdwell::CoPtrC<IParagraphDef>& out) const
{
    out = Holdwell::CoPtrC<IParagraphDef>(FindParagraphDef_(id), true);
    return !out.IsNull();
}

vosk::IteratorT_<Holdwell::CoPtr<IParagraphDef>> SegmentImpl::GetParagraphDefsIterator() const
{
    return Private::Snapshot(m_Paragraphs);
}

int SegmentImpl::GetParagraphDefCount() const
{
    return static_cast<int>(m_Paragraphs.size());
}

void SegmentImpl::WriteParagraphsXML_(Markwell::XMLWriteStream& stream) const
{
    if (m_Paragraphs.empty())
        return;
    stream.BeginWriteElement(u"kx:Paragraphs", false);
    for (const Holdwell::CoPtr<IParagraphDef>& paragraph : m_Paragraphs)
        paragraph->WriteXML(stream);
    stream.EndWriteElement(u"kx:Paragraphs");
}

// ---- path-panel masks ---------------------------------------------------------------------

void SegmentImpl::SetPathPanelMask(unsigned long lcid, Holdwell::AutoPtr<PathPanelMask::Expression> mask)
{
    m_PathPanelMasks.erase(lcid);
    if (!mask.IsNull())
        m_PathPanelMasks.emplace(lcid, mask);
}

int SegmentImpl::GetPathPanelMaskCount() const
{
    return static_cast<int>(m_PathPanelMasks.size());
}

Holdwell::AutoPtr<PathPanelMask::Expression> SegmentImpl::GetPathPanelMask(unsigned long lcid) const
{
    const auto it = m_PathPanelMasks.find(lcid);
    return it == m_PathPanelMasks.end() ? Holdwell::AutoPtr<PathPanelMask::Expression>() : it->second;
}

vosk::IteratorT_<vosk::PairT<unsigned long, Holdwell::AutoPtr<PathPanelMask::Expression>>>
SegmentImpl::GetPathPanelMasksIterator() const
{
    std::vector<vosk::PairT<unsigned long, Holdwell::AutoPtr<PathPanelMask::Expression>>> items;
    for (const auto& [lcid, mask] : m_PathPanelMasks)
        items.emplace_back(lcid, mask);
    return Private::Snapshot(std::move(items));
}

// One "kx:PathPanelMask" a language, ascending, with "Language" in hexadecimal.
void SegmentImpl::WritePathPanelMasksXML_(Markwell::XMLWriteStream& stream) const
{
    for (const auto& [lcid, mask] : m_PathPanelMasks) {
        stream.BeginWriteElement(u"kx:PathPanelMask", false);
        stream.WriteAttributeHex(u"Language", static_cast<int>(lcid));
        mask->WriteXML(stream);
        stream.EndWriteElement(u"kx:PathPanelMask");
    }
}

} // namespace KelmarDef
