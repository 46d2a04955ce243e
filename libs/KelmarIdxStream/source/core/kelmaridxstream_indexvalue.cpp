// The index value and its conversion, compiled once for every library that reads
// the closing message.
#include <KelmarIdxStream_IndexValue.h>

namespace ZEPT {
template class Value<KelmarIdxStream::IndexPtr>;
template class PointerConversion_UsingBasePointer<KelmarIdxStream::IndexPtr, Holdwell::CoPtr<IUnknown>>;
} // namespace ZEPT

namespace KelmarIdxStream {

void BroadcastIndexClosed(ZEPT::Notifications::Broadcaster& broadcaster, Index* index)
{
    broadcaster.Broadcast(MID_KELMARIDXSTREAM_INDEX_CLOSED, ZEPT::VariantValue(IndexPtr(index, true)));
}

} // namespace KelmarIdxStream
