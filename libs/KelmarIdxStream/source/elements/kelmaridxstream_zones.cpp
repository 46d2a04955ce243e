// Zones: the element and its traits.
#include <KelmarIdxStream_Zones.h>

#include "kelmaridxstream_elementkeys.h"

#include <kelmardoc_indexterms.h>

#include <Laddera_Records.h>
#include <Textura_Compare.h>

namespace KelmarIdxStream {
namespace {

using String = Textura::StringT<char16_t>;
using StringA = Textura::StringT<char>;

// Passed with the line number to the base class when the traits are constructed.
constexpr const char kSourceFile[] = "source\\kelmaridxstream_zones";

} // namespace

// ---- Zone ----

Zone::Zone(Index* index) : Zone(index, index->IsThreadSafe()) {}

Zone::Zone(Index* index, bool threadSafe) : IndexElementBase(index, threadSafe) {}

Zone::Zone(Index* index, const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source)
    : Zone(index, source, index->IsThreadSafe())
{}

// Path and label come from the source, the label in the index's language. No ID is assigned here;
// ZoneSkipListTraits::CreateElement(source) does that afterwards.
Zone::Zone(Index* index, const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source, bool threadSafe)
    : IndexElementBase(index, threadSafe), m_TermPath(source->GetTermPath()),
      m_TagDisplayLabel(source->GetTagDisplayLabel(index->GetLanguage()))
{}

Zone::Zone(Index* index, const ZonePtrC& other) : Zone(index, other, index->IsThreadSafe()) {}

// The copy keeps the other zone's ID instead of drawing a new one, even when it is made for a
// different index.
Zone::Zone(Index* index, const ZonePtrC& other, bool threadSafe)
    : IndexElementBase(index, threadSafe), m_nID(other->GetID()), m_TermPath(other->GetTermPath()),
      m_TagDisplayLabel(other->GetTagDisplayLabel())
{}

int Zone::CompareID(const ZonePtrC& other) const
{
    // Both overloads go through the same helper, so comparing with a zone and comparing with a
    // bare ID give one order.
    return CompareElementIDs(m_nID, other->GetID());
}

int Zone::CompareID(int id) const
{
    return CompareElementIDs(m_nID, id);
}

int Zone::CompareTermPath(const ZonePtrC& other) const
{
    // Held in a local so that the characters outlive the comparison, which takes only a light
    // string.
    const String path = other->GetTermPath();
    return CompareTermPath(path);
}

int Zone::CompareTermPath(const Textura::LightStringT<char16_t>& termPath) const
{
    // The path alone decides: zones with different IDs or labels but the same path compare equal.
    return Textura::StrCompare(m_TermPath.c_str(), m_TermPath.Length(), termPath.c_str(), termPath.Length());
}

// A zone with ID 7 and path a/b gives Zone(ID=7, TermPath="a/b"). The path is narrowed to char for
// this, and the label is left out.
void Zone::dbg_WriteTo(Streams::ITextWriteStreamAPtr stream) const
{
    StringA id;
    id.FromInt(m_nID);
    stream->WriteString(StringA("Zone(ID=") + id + ", TermPath=\"" + StringA(m_TermPath) + "\")");
}

HRESULT Zone::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IZone>(iid, this, object) ||
        Holdwell::AnswerInterface<Streams::ITextDebugStreamable>(iid, this, object))
        return S_OK;
    return E_NOINTERFACE;
}

std::string DebugText(const ZonePtr& element)
{
    return Private::DebugTextOf(element);
}

// ---- ZoneSkipListTraits ----

ZoneSkipListTraitsPtr ZoneSkipListTraits::Create(Index* pIndex)
{
    return ZoneSkipListTraitsPtr(new ZoneSkipListTraits(pIndex));
}

ZoneSkipListTraits::ZoneSkipListTraits(Index* pIndex) : IndexElementTraitsT(pIndex, kSourceFile, __LINE__) {}

ZonePtr ZoneSkipListTraits::CreateElement(const Holdwell::CoPtrC<KelmarDoc::IIndexTermSource>& source)
{
    auto* zone = new Holdwell::UnknownImplT<Zone>(GetIndex(), source);
    // The smart pointer takes the zone before the ID is generated, so the zone is released if that
    // step throws. The raw pointer stays usable for SetID while element lives.
    ZonePtr element(zone);
    zone->SetID(GenerateID());
    return element;
}

// Makes a blank zone and uses up no ID, unlike the overload that takes a source.
ZonePtr ZoneSkipListTraits::CreateElement() const
{
    return ZonePtr(new Holdwell::UnknownImplT<Zone>(GetIndex()));
}

// The fields carry no tags, so they are told apart by position only: ID, term path, label. This
// order and the 32-bit ID must match WriteElement_; changing one side alone would misread stored
// zones.
void ZoneSkipListTraits::ReadElement_(Streams::MemBinaryReadStream& stream, Zone& element) const
{
    std::int32_t id = 0;
    String termPath;
    String label;
    Laddera::Records::Read(stream, id);
    element.SetID(id);
    Laddera::Records::Read(stream, termPath);
    element.SetTermPath(termPath);
    Laddera::Records::Read(stream, label);
    element.SetTagDisplayLabel(label);
}

void ZoneSkipListTraits::WriteElement_(Streams::DynamicMemBinaryWriteStream& stream,
                                       const ZonePtrC& element) const
{
    // The cast fixes the width of the stored ID to the 32 bits that ReadElement_ takes back.
    stream.WriteValue(static_cast<std::int32_t>(element->GetID()));
    stream.WriteString(element->GetTermPath());
    stream.WriteString(element->GetTagDisplayLabel());
}

void ZoneSkipListTraits::ReadElement(const ElementContent& content, Element& element) const
{
    auto* zone = new Holdwell::UnknownImplT<Zone>(GetIndex());
    ZonePtr read(zone);
    Streams::MemBinaryReadStream stream(content);
    ReadElement_(stream, *zone);
    // Assigned only after the whole record has been read: if reading throws, the caller's element
    // keeps its old value and the half-filled zone is released.
    element = read;
}

// The zone is written to a stream of its own first, so content is not touched until all three
// fields have been written.
void ZoneSkipListTraits::WriteElement(ElementContent& content, const Element& element) const
{
    Streams::DynamicMemBinaryWriteStream stream;
    WriteElement_(stream, element);
    TakeContent(stream, content);
}

} // namespace KelmarIdxStream
