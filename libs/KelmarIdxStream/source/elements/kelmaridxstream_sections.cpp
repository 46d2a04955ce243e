// Sections: the element, its traits and its key.
#include <KelmarIdxStream_Sections.h>

#include "kelmaridxstream_elementkeys.h"

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarIdx_TermUnit.h>

#include <Faulter_Errors.h>
#include <Laddera_Records.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <vosk_Arrays.h>

namespace KelmarIdxStream {
namespace {

using String = Textura::StringT<char16_t>;
using StringA = Textura::StringT<char>;

// Both assertion errors raised below and the traits' base constructor receive this name together
// with a number.
constexpr const char kSourceFile[] = "source\\kelmaridxstream_sections";

// An inserter as the list's collections look.
struct InserterCollection
{
    // Held by reference, so the adapter must not outlive the inserter; Collect builds one on its
    // stack for a single walk.
    KelmarIdx::SectionInserter& inserter;
    void clear() { inserter.Empty(); }
    void push_back(const Holdwell::CoPtr<KelmarIdx::ISection>& section) { inserter.Add(section); }
};

} // namespace

// ---- Section ----

Section::Section(Index* index) : IndexElementBase(index, index ? index->IsThreadSafe() : true) {}

// The index must not be null here, although the constructor accepts null: its language is read to
// build the spec.
Holdwell::CoPtr<Section> Section::Create(Index* index,
                                         const Holdwell::AutoPtrC<KelmarDef::IndexSection>& section)
{
    // The smart pointer takes the new object before the spec is built, so an exception from that
    // step still releases it. The raw pointer serves only to reach the member.
    auto* made = new Holdwell::UnknownImplT<Section>(index);
    Holdwell::CoPtr<Section> element(made);
    made->m_Spec = KelmarIdx::SectionSpec(section, index->GetLanguage());
    return element;
}

// The interfaces are tried in turn and the first match ends the chain. On refusal the out pointer
// is cleared, as COM requires.
HRESULT Section::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarIdx::ISection>(iid, this, object) ||
        Holdwell::AnswerInterface<Section>(iid, this, object) ||
        Holdwell::AnswerInterface<Streams::ITextDebugStreamable>(iid, this, object) ||
        Holdwell::AnswerInterface<KelmarIdx::IReliableIndexItem>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

Holdwell::CoPtr<KelmarIdx::IIndex> Section::GetIndex() const
{
    // The qualified name reaches the base's own GetIndex; unqualified, this method would call
    // itself without end.
    return Holdwell::CoPtr<KelmarIdx::IIndex>(IndexElementBase::GetIndex(), true);
}

// Needs an element that still has its index: the pointer is used untested here, while
// GetIndexSection copes with a null one.
Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> Section::GetDescriptorsBegin() const
{
    return IndexElementBase::GetIndex()->GetDescriptorsBegin(m_Spec, 0);
}

Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> Section::GetDescriptorsEnd() const
{
    return IndexElementBase::GetIndex()->GetDescriptorsEnd(m_Spec, 0);
}

// Each call searches from a fresh cursor at the section's beginning, so no position carries over
// between calls. A miss resets the caller's pointer, which therefore never keeps the descriptor of
// an earlier search.
bool Section::FindDescriptor(const KelmarIdx::TermUnit& term, KelmarIdx::ComparisonCaseEnum comparisonCase,
                             bool partial, Holdwell::CoPtr<KelmarIdx::IDescriptor>& descriptor,
                             bool bySortKey) const
{
    const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = GetDescriptorsBegin();
    // Must come before FindFirst, which searches in the mode set at that moment.
    cursor->SetFindBySortKey(bySortKey);
    if (cursor->FindFirst(term, comparisonCase, partial)) {
        descriptor = cursor->PeekDescriptor();
        return true;
    }
    descriptor.Reset();
    return false;
}

// One matching descriptor is enough, so the cursor is asked for at most 1 element instead of
// walking the whole section. A section with no descriptors is therefore not reliable.
bool Section::IsReliable() const
{
    vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> found;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> inserter(&found);
    GetDescriptorsBegin()->GetNextElements(
        inserter, Holdwell::CoPtrC<vosk::_IMatch>(KelmarIdx::CreateMatchReliableIndexItem()), 1);
    return found.Count() > 0;
}

// Looks the definition up again by id on each call. The result stays null when there is no index,
// no definition set, or no definition with that id; callers have to test for it.
Holdwell::AutoPtrC<KelmarDef::IndexSection> Section::GetIndexSection() const
{
    Holdwell::AutoPtrC<KelmarDef::IndexSection> section;
    const Index* index = IndexElementBase::GetIndex();
    if (index) {
        const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = index->GetDefinitionSet();
        if (!definitions.IsNull())
            definitions->FindIndexSection(m_Spec.GetID(), section);
    }
    return section;
}

// Takes the label from the present definition in the index's language, not from the stored spec,
// so it can differ from the label that GetSectionKey sorts by. Without an index or a definition
// the answer is an empty string.
String Section::GetDisplayLabel() const
{
    const Index* index = IndexElementBase::GetIndex();
    const Holdwell::AutoPtrC<KelmarDef::IndexSection> section = GetIndexSection();
    if (!index || section.IsNull())
        return String();
    return KelmarIdx::SectionSpec(section, index->GetLanguage()).GetDisplayLabel();
}

// A missing definition raises here, where GetDisplayLabel answers with an empty string: there is
// no neutral type to return.
KelmarDef::FieldTypeEnum Section::GetType() const
{
    const Holdwell::AutoPtrC<KelmarDef::IndexSection> section = GetIndexSection();
    if (section.IsNull())
        Faulter::ThrowAssertException("!pIndexSection.IsEmpty()", kSourceFile, 142);
    return section->GetType();
}

// Uses the stored label, so it needs neither index nor definition. A label People gives
// Section("People").
void Section::dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const
{
    stream->WriteString(StringA("Section(\"") + StringA(m_Spec.GetDisplayLabel()) + "\")");
}

// ---- SectionSkipListTraits ----

SectionSkipListTraitsPtr SectionSkipListTraits::Create(Index* pIndex)
{
    return SectionSkipListTraitsPtr(new SectionSkipListTraits(pIndex));
}

SectionSkipListTraits::SectionSkipListTraits(Index* pIndex) : IndexElementTraitsT(pIndex, kSourceFile, 195) {}

// The fields carry no tags, so the order of the reads is the format: label, id, descriptor count,
// exactly as WriteElement puts them. A change to one method needs the same change in the other.
void SectionSkipListTraits::ReadElement(const ElementContent& content, Element& element) const
{
    auto* section = new Holdwell::UnknownImplT<Section>(GetIndex());
    const Holdwell::CoPtr<Section> read(section);
    Streams::MemBinaryReadStream stream(content);
    String label;
    String id;
    Laddera::Records::Read(stream, label);
    Laddera::Records::Read(stream, id);
    Laddera::Records::Read(stream, section->m_nDescriptorCount);
    // Rebuilt from the stored texts, not from the definition set, so a definition relabelled since
    // does not alter the key that GetElementKey derives.
    section->m_Spec = KelmarIdx::SectionSpec(label, id);
    element = Element(read);
}

// For a label of 6 units and an id of 2, the room reserved is 4 + 12 + 4 + 4 + 4 = 28 bytes.
void SectionSkipListTraits::WriteElement(ElementContent& content, const Element& element) const
{
    const KelmarIdx::SectionSpec spec = element->GetSectionSpec();
    const String label = spec.GetDisplayLabel();
    const String id = spec.GetID();
    // Room for the whole record at once: the two texts (each a count and its UTF-16
    // units) and the count.
    Streams::DynamicMemBinaryWriteStream stream(4 + 2 * label.Length() + 4 + 2 * id.Length() + 4);
    stream.WriteString(label);
    stream.WriteString(id);
    // The cast fixes the width at four bytes, the last 4 in the reserved size, whatever integer
    // type the getter returns.
    stream.WriteValue(static_cast<std::int32_t>(element->GetDescriptorCount()));
    TakeContent(stream, content);
}

// Shares GetSectionKey with SectionCursor::Find, so stored elements and searches are encoded
// alike; a key built differently in one place would make searches miss.
vosk::BinaryKey SectionSkipListTraits::GetElementKey(const Element& element) const
{
    return GetSectionKey(GetIndex()->GetLanguage(), element->GetSectionSpec());
}

// ---- SectionCursor ----

Holdwell::CoPtr<KelmarIdx::ISectionCursor> SectionCursor::Create(const Index* index, SectionSkipList& list,
                                                                 bool atLast)
{
    // The cursor's constructor takes a non-const index, hence the cast.
    return Holdwell::CoPtr<KelmarIdx::ISectionCursor>(new Holdwell::UnknownImplT<SectionCursor>(
        const_cast<Index*>(index), atLast ? Position::Last(&list) : Position::First(&list)));
}

HRESULT SectionCursor::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarIdx::ISectionCursor>(iid, this, object) ||
        Holdwell::AnswerInterface<vosk::IObjectWithID>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

Holdwell::CoPtr<KelmarIdx::ISectionCursor> SectionCursor::CreateClone() const
{
    return Holdwell::CoPtr<KelmarIdx::ISectionCursor>(
        new Holdwell::UnknownImplT<SectionCursor>(m_Index.Get(), m_Position));
}

// The closed test stands first so that short-circuiting keeps the position untouched once the
// index is closed.
bool SectionCursor::AtFirst() const
{
    return !m_Index.IsClosed() && m_Position.HasElement() && m_Position.IsFirst();
}

bool SectionCursor::AtLast() const
{
    return !m_Index.IsClosed() && m_Position.HasElement() && m_Position.IsLast();
}

// With a closed index both this and AtEnd are true, while AtFirst and AtLast are false, so a loop
// in either direction stops.
bool SectionCursor::AtStart() const
{
    return m_Index.IsClosed() || m_Position.AtHead();
}

bool SectionCursor::AtEnd() const
{
    return m_Index.IsClosed() || m_Position.AtTail();
}

// A closed index gives false and leaves the position where it was.
bool SectionCursor::Find(const KelmarIdx::SectionSpec& spec, bool last)
{
    if (m_Index.IsClosed())
        return false;
    Laddera::CompareAdapter<SectionSkipListTraits, vosk::BinaryKey> key(
        GetSectionKey(m_Index.Get()->GetLanguage(), spec));
    return last ? m_Position.SeekLast(key) : m_Position.Seek(key);
}

// Differs from FindPrev only in the seek chosen: Seek here, SeekLast there.
bool SectionCursor::FindNext(const KelmarIdx::SectionSpec& spec)
{
    return Find(spec, false);
}

bool SectionCursor::FindPrev(const KelmarIdx::SectionSpec& spec)
{
    return Find(spec, true);
}

// Works on the position it is given: the Get methods pass the cursor's own, which moves, and the
// Peek methods pass a copy.
void SectionCursor::Collect(Position& position, KelmarIdx::SectionInserter& inserter, int count,
                            bool forward) const
{
    // Emptied before the early return, so a closed index or a count of 0 yields an empty result,
    // not leftovers from an earlier call.
    inserter.Empty();
    if (m_Index.IsClosed() || count == 0)
        return;
    InserterCollection collection{inserter};
    if (forward)
        position.GetAll(collection, count);
    else
        position.GetAllBackward(collection, count);
}

void SectionCursor::GetNextElements(KelmarIdx::SectionInserter& inserter, int count)
{
    Collect(m_Position, inserter, count, true);
}

void SectionCursor::GetPrevElements(KelmarIdx::SectionInserter& inserter, int count)
{
    Collect(m_Position, inserter, count, false);
}

void SectionCursor::PeekNextElements(KelmarIdx::SectionInserter& inserter, int count) const
{
    Position copy(m_Position);
    Collect(copy, inserter, count, true);
}

void SectionCursor::PeekPrevElements(KelmarIdx::SectionInserter& inserter, int count) const
{
    Position copy(m_Position);
    Collect(copy, inserter, count, false);
}

void SectionCursor::MoveFirst()
{
    if (!m_Index.IsClosed())
        m_Position.MoveFirst();
}

void SectionCursor::MoveLast()
{
    if (!m_Index.IsClosed())
        m_Position.MoveLast();
}

// A closed index reports 0 steps, as if there were nowhere to go.
int SectionCursor::MoveNext(int count)
{
    return m_Index.IsClosed() ? 0 : m_Position.MoveNext(count);
}

int SectionCursor::MovePrev(int count)
{
    return m_Index.IsClosed() ? 0 : m_Position.MovePrev(count);
}

// There is no element to return once the index is closed, so this raises where the moves and tests
// above answer quietly.
Holdwell::CoPtr<KelmarIdx::ISection> SectionCursor::PeekSection() const
{
    if (m_Index.IsClosed())
        Faulter::ThrowAssertException("m_pIndex != NULL", kSourceFile, 385);
    return m_Position.GetElement();
}

// The label goes in first, so the id decides only between equal labels: two sections labelled Name
// with ids a and b get distinct keys, a before b. The language shapes the key, so keys are
// comparable only when made with the same one.
vosk::BinaryKey GetSectionKey(unsigned long language, const KelmarIdx::SectionSpec& spec)
{
    KelmarIdx::BinarySortKeyWriteStream stream(language);
    stream.PutString(spec.GetDisplayLabel(), false);
    stream.PutString(spec.GetID(), false);
    return stream.GetBinaryKey();
}

std::string DebugText(const Holdwell::CoPtr<KelmarIdx::ISection>& element)
{
    return Private::DebugTextOf(element);
}

} // namespace KelmarIdxStream
