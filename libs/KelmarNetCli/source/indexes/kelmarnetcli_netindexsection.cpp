/*
 * Presents one section of a remote index. Comparisons are answered from the section spec held
 * here, while calls that need descriptors open a new cursor on the server through one shared
 * helper. The label and the type come from the index's definition set, which may be missing or may
 * not know the section. No cursor is kept between calls, so one lookup does not disturb the
 * position of another.
 */
#include <kelmarnetcli_netindexsection.h>

#include "indexes/kelmarnetcli_remotecursor.h"

#include <kelmarnetcli_netindexdescriptorcursor.h>
#include <kelmarnetcli_request_indexdescriptorcursor_open.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarIdx_Hits.h>
#include <vosk_Arrays.h>

namespace KelmarNetCli {
namespace {

// Names the place in the assertion that GetType raises.
constexpr const char* kSource = "kelmarnetcli_netindexsection";

using Private::Made;

} // namespace

// The parameter is const but the member points to a non-const index, hence the cast.
NetIndexSection::NetIndexSection(const NetIndex* index, const KelmarIdx::SectionSpec& spec,
                                 int descriptorCount)
    : m_pIndex(const_cast<NetIndex*>(index), true), m_SectionSpec(spec), m_nDescriptorCount(descriptorCount)
{}

Holdwell::CoPtr<NetIndexSection>
NetIndexSection::Create(const NetIndex* index, const KelmarIdx::SectionSpec& spec, int descriptorCount)
{
    return Holdwell::CoPtr<NetIndexSection>(
        new Holdwell::UnknownImplT<NetIndexSection>(index, spec, descriptorCount));
}

int NetIndexSection::CompareID(const Textura::LightStringT<char16_t>& id) const
{
    return m_SectionSpec.CompareID(id);
}

int NetIndexSection::CompareIDPartial(const Textura::LightStringT<char16_t>& id) const
{
    return m_SectionSpec.CompareIDPartial(id);
}

int NetIndexSection::CompareKey(unsigned long language, const KelmarIdx::SectionSpec& spec) const
{
    return m_SectionSpec.Compare(language, spec);
}

int NetIndexSection::CompareLabel(unsigned long language, const Textura::LightStringT<char16_t>& label) const
{
    return m_SectionSpec.CompareLabel(language, label);
}

int NetIndexSection::CompareLabelPartial(unsigned long language,
                                         const Textura::LightStringT<char16_t>& label) const
{
    return m_SectionSpec.CompareLabelPartial(language, label);
}

// Opens its own cursor at the beginning, so each call costs at least one request, and peeks at the
// descriptor on which the search stopped. The out parameter is set on both outcomes: it becomes
// null when nothing matches, so no earlier value is left in it. The unnamed last flag has no
// effect.
bool NetIndexSection::FindDescriptor(const KelmarIdx::TermUnit& term,
                                     KelmarIdx::ComparisonCaseEnum comparisonCase, bool partial,
                                     Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor, bool) const
{
    const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = GetDescriptorsBegin();
    if (cursor->FindFirst(term, comparisonCase, partial)) {
        descriptor = cursor->PeekDescriptor();
        return true;
    }
    descriptor = Holdwell::CoPtr<KelmarIdx::IDescriptor>();
    return false;
}

Holdwell::CoPtr<KelmarIdx::IIndex> NetIndexSection::GetIndex() const
{
    return Holdwell::CoPtr<KelmarIdx::IIndex>(m_pIndex);
}

namespace {

Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>
OpenDescriptors(const NetIndex* index, const KelmarIdx::SectionSpec& spec, KelmarNet::OpenCursorModeEnum mode)
{
    const KelmarIdx::DescriptorLocation location(spec, 0);
    Made<Requests::IndexDescriptorCursorOpen::Request> request(index, location, mode);
    request.Execute(true);
    // The server may answer without opening a cursor. A stub at the same location then stands in,
    // because FindDescriptor and IsReliable use the result with no null check.
    if (!request.IsCursorOpened())
        return StubDescriptorCursor::Create(location);
    return Holdwell::CoPtr<KelmarIdx::IDescriptorCursor>(
        NetIndexDescriptorCursor::Create(index, location, request.GetCursorID()));
}

} // namespace

Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> NetIndexSection::GetDescriptorsBegin() const
{
    return OpenDescriptors(m_pIndex.Get(), m_SectionSpec, KelmarNet::ocmBegin);
}

Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> NetIndexSection::GetDescriptorsEnd() const
{
    return OpenDescriptors(m_pIndex.Get(), m_SectionSpec, KelmarNet::ocmEnd);
}

Textura::StringT<char16_t> NetIndexSection::GetDisplayLabel() const
{
    const Holdwell::AutoPtrC<KelmarDef::IndexSection> indexSection = GetIndexSection();
    // A section without a definition still gets a label: an ID of abc is shown as "abc (Unknown
    // section)".
    if (indexSection.IsNull())
        return m_SectionSpec.GetID() + String(u" (Unknown section)");
    return indexSection->GetDisplayLabel(m_pIndex->GetLanguage());
}

// Null is an ordinary answer here: the pointer stays empty when the index has no definition set,
// and the outcome of the search is not reported apart from it. Callers have to test for null
// before use.
Holdwell::AutoPtrC<KelmarDef::IndexSection> NetIndexSection::GetIndexSection() const
{
    Holdwell::AutoPtrC<KelmarDef::IndexSection> indexSection;
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = m_pIndex->GetDefinitionSet();
    if (definitions)
        definitions->FindIndexSection(m_SectionSpec.GetID(), indexSection);
    return indexSection;
}

KelmarDef::FieldTypeEnum NetIndexSection::GetType() const
{
    const Holdwell::AutoPtrC<KelmarDef::IndexSection> indexSection = GetIndexSection();
    // Unlike the label, the type has no fallback, so a section without a definition raises.
    if (indexSection.IsNull())
        Faulter::ThrowAssertException("!pIndexSection.IsEmpty()", kSource, __LINE__);
    return indexSection->GetType();
}

// A section is reliable as soon as one of its descriptors passes the match. The limit of 1 keeps
// the read short: with a passing descriptor the array holds 1 entry and the answer is true, with
// none it holds 0 and the answer is false. Nothing is cached, so each call asks the server again.
bool NetIndexSection::IsReliable() const
{
    const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = GetDescriptorsBegin();
    vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> found;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> inserter(&found);
    cursor->GetNextElements(inserter,
                            Holdwell::CoPtrC<vosk::_IMatch>(KelmarIdx::CreateMatchReliableIndexItem()), 1);
    return found.Count() > 0;
}

HRESULT NetIndexSection::QueryInterface_(REFIID iid, void** object)
{
    return Holdwell::AnswerInterface<KelmarIdx::ISection>(iid, this, object) ||
                   Holdwell::AnswerInterface<KelmarIdx::IReliableIndexItem>(iid, this, object) ||
                   Holdwell::AnswerInterface<NetIndexSection>(iid, this, object)
               ? S_OK
               : E_NOINTERFACE;
}

} // namespace KelmarNetCli
