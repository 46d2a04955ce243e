// Values made from outside data: from a type name and a text (the pair that a
// value's GetTypeName and text form give), and byte arrays from memory.
#pragma once

#include "ZEPT_Value.h"

namespace ZEPT {

// The names accepted are exactly the type names of the fourteen scalar types,
// compared case-sensitively as whole texts; the text is read as the text
// constructor of Value<T> reads it (0 or false when it does not read). Any other
// name raises "Function CreateValue could not interpret datatype <name>".
IValuePtr CreateValue(const Textura::LightStringT<char>& typeName, const Textura::StringT<char16_t>& text);

// A byte-array value holding a copy of the `count` bytes at `data`; an empty pointer
// (no value at all) for null data or a count below 1.
IValuePtr CreateByteArrayValue(const void* data, int count);

// While a batch stands on a thread, the small values that thread makes, the property
// sets and the blocks of texts are carved one after the other from chunks of 16 KiB
// instead of taking a heap block each (a Holdwell::BlockBatch stands with it). A chunk
// goes back when the last block carved from it is released, on whatever thread (a
// thread counts the blocks it releases from one chunk and settles them when it
// releases a block of another chunk or ends, so the last chunk a thread released
// from may wait until then); the thread keeps carving from its chunk across batches
// until it is full. Values made together and released together (the rows of a result
// set read from a request, some sixty thousand blocks at a time) then cost a few
// instructions to make and release, and the heap is spared a block per value. A value
// kept long keeps its chunk alive: a batch is for values that die together. Batches
// nest. Under AddressSanitizer every value keeps a heap block of its own, so that a
// use after release is reported.
class ValueBatch
{
public:
    ValueBatch() noexcept;
    ~ValueBatch();
    ValueBatch(const ValueBatch&) = delete;
    ValueBatch& operator=(const ValueBatch&) = delete;
};

} // namespace ZEPT
