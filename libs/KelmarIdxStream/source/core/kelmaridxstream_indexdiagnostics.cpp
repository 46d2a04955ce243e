// The index's consistency check and its diagnostic dumps: read-only walks over the
// lists, each element described by its own debug text.
#include "kelmaridxstream_indeximpl.h"

#include <KelmarIdxStream_DocPointerCursors.h>

#include <Faulter_Errors.h>
#include <Laddera_Cursors.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_TextDebug.h>

namespace KelmarIdxStream {
namespace {

using Text = Textura::StringT<char>;
using TextStream = Streams::DynamicMemTextWriteStreamT<char>;

// Doc pointers read from a cursor at a time.
constexpr int kBatch = 512;

// Writes what `write` puts into a fresh text stream, one item per call of `line`.
template <class F>
Text Collect(F write)
{
    // Both pointers refer to the same stream: the elements write through the interface in `out`,
    // while the typed `stream` stays at hand to give the collected text back at the end.
    const Holdwell::CoPtr<TextStream> stream = TextStream::Create();
    const Streams::ITextWriteStreamAPtr out(stream);
    write([&](const Holdwell::CoPtrC<Streams::ITextDebugStreamable>& element) {
        element->dbg_WriteTo(out);
        out->WriteEndOfLine();
    });
    return stream->GetString();
}

// Every element of the list, a cursor step (and its lock) at a time.
template <class List>
Text DumpList(List& list)
{
    return Collect([&](const auto& line) {
        for (auto cursor = list.GetFirst(); cursor.HasElement(); cursor.MoveNext())
            line(Holdwell::CoPtrC<Streams::ITextDebugStreamable>(cursor.GetElement()));
    });
}

// The doc pointers of one descriptor must not go back in block-info ID.
void CheckDocPointerOrder(const DescriptorPtr& descriptor)
{
    DocPointer buffer[kBatch];
    // The pointers come in batches of up to 512, and a count of zero or less ends the loop.
    // `first` and `previous` live outside both loops, so the last pointer of one batch is still
    // compared with the first of the next.
    const DocPointerCursorPtr cursor = descriptor->GetDocPointersBegin();
    bool first = true;
    int previous = 0;
    for (int n; (n = cursor->GetNextElements(buffer, kBatch)) > 0;)
        for (int i = 0; i < n; ++i) {
            const int current = buffer[i].BlockInfoID;
            // Equal IDs are allowed, since several pointers may share a block info: 3, 3, 5
            // passes, while 5 followed by 4 gives 1 and throws. The first pointer has no
            // predecessor, so the initial 0 in `previous` is not compared.
            if (!first && previous - current > 0)
                Faulter::ThrowException(
                    "DocPointers order is broken for { section='%s', descriptor '%s' }\r\n"
                    "DocPointer1.BlockInfoID=%d\r\nDocPointer2.BlockInfoID=%d",
                    descriptor->GetSectionDisplayLabel(), descriptor->GetTermUnitText(), previous, current);
            first = false;
            previous = current;
        }
}

} // namespace

void IndexImpl::CheckInvariants()
{
    m_Descriptors.CheckInvariants("m_Descriptors");
    m_DescriptorsByID.CheckInvariants("m_DescriptorsByID");
    GetDescriptorsByDocInfoID().CheckInvariants("m_SkipList_DescriptorsByDocInfoID");
    // The pointer may be null, in which case there is no list to check. The dump functions below
    // return empty text for the same state.
    if (m_pBlockInfos)
        m_pBlockInfos->CheckInvariants("m_pBlockInfos");
    m_BlockInfosByID.CheckInvariants("m_BlockInfosByID");
    if (m_pDocInfos)
        m_pDocInfos->CheckInvariants("m_pDocInfos");
    m_DocInfosByID.CheckInvariants("m_DocInfosByID");
    m_Zones.CheckInvariants("m_Zones");
    m_ZonesByID.CheckInvariants("m_ZonesByID");
    // This walk follows the links of m_Descriptors, so it comes after the check of that list. The
    // first descriptor out of order throws, and those behind it are not looked at.
    for (auto cursor = m_Descriptors.GetFirst(); cursor.HasElement(); cursor.MoveNext())
        CheckDocPointerOrder(cursor.GetElement());
}

Text IndexImpl::dbg_DumpBlockInfos()
{
    return m_pBlockInfos ? DumpList(*m_pBlockInfos) : Text();
}

Text IndexImpl::dbg_DumpDocInfos()
{
    return m_pDocInfos ? DumpList(*m_pDocInfos) : Text();
}

Text IndexImpl::dbg_DumpDescriptors()
{
    return DumpList(m_Descriptors);
}

Text IndexImpl::dbg_DumpSections()
{
    return DumpList(m_Sections);
}

// An unknown ID gives empty text, as does a descriptor without pointers. Collect does not fit
// here, because it takes elements that describe themselves, whereas these are plain values in a
// buffer, written by the dbg_WriteTo call below.
Text IndexImpl::dbg_DumpDocPointers(int descriptorID)
{
    Holdwell::CoPtr<KelmarIdx::IDescriptor> found;
    if (!FindDescriptorByID(descriptorID, found))
        return Text();
    const Holdwell::CoPtr<TextStream> stream = TextStream::Create();
    const Streams::ITextWriteStreamAPtr out(stream);
    const DocPointerCursorPtr cursor = DescriptorPtr(found)->GetDocPointersBegin();
    DocPointer buffer[kBatch];
    for (int n; (n = cursor->GetNextElements(buffer, kBatch)) > 0;)
        for (int i = 0; i < n; ++i) {
            dbg_WriteTo(out, buffer[i]);
            out->WriteEndOfLine();
        }
    return stream->GetString();
}

Text IndexImpl::dbg_DumpTermHits(int descriptorID)
{
    Holdwell::CoPtr<KelmarIdx::IDescriptor> found;
    if (!FindDescriptorByID(descriptorID, found))
        return Text();
    return Collect([&](const auto& line) {
        // PeekTermHit leaves the cursor where it is, so the loop has to advance it by one itself.
        for (const auto cursor = found->GetTermHitsBegin(); !cursor->AtEnd(); cursor->MoveNext(1))
            line(Holdwell::CoPtrC<Streams::ITextDebugStreamable>(cursor->PeekTermHit()));
    });
}

} // namespace KelmarIdxStream
