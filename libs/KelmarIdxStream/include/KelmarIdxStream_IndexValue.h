// The index as a value: the payload of MID_KELMARIDXSTREAM_INDEX_CLOSED.
//
// A closing index broadcasts a variant holding ZEPT::Value<Holdwell::CoPtr<Index> >,
// which keeps the index object alive until every receiver has let go of the
// message. A receiver that knows the index reads the payload back with
// ZEPT::Convert into an IndexPtr (the value is read as the object's IUnknown and
// asked for the index); one that does not reads it as Holdwell::CoPtr<IUnknown>.
//
//   | member        | index value                                                |
//   |---------------|------------------------------------------------------------|
//   | GetCategory   | 7, an interface pointer; IsBinary false                    |
//   | GetTypeName   | "Holdwell::CoPtr<KelmarIdxStream::Index>"                  |
//   | Compare       | another index value by the objects' addresses, other       |
//   |               | values by type name                                        |
//   | GetConversion | to Holdwell::CoPtr<IUnknown> and its const form            |
#pragma once

#include "KelmarIdxStream_Index.h"

#include <ZEPT_Notifications.h>
#include <ZEPT_TypeNames.h>
#include <ZEPT_Value.h>

namespace ZEPT {
extern template class Value<KelmarIdxStream::IndexPtr>;
extern template class PointerConversion_UsingBasePointer<KelmarIdxStream::IndexPtr,
                                                         Holdwell::CoPtr<IUnknown>>;
} // namespace ZEPT

namespace KelmarIdxStream {

using IndexValue = ZEPT::Value<IndexPtr>;

// What an index does last when it closes: the closing message with the index as its
// payload, to every receiver linked to the broadcaster.
void BroadcastIndexClosed(ZEPT::Notifications::Broadcaster& broadcaster, Index* index);

} // namespace KelmarIdxStream
