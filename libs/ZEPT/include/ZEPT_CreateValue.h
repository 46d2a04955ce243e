// Values made from outside data: from a type name and a text (the pair that a
// value's GetTypeName and text form give), and byte arrays from memory.
#pragma once

#include "ZEPT_Value.h"

#include <Holdwell_BlockBatch.h>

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
// instead of taking a heap block each (Holdwell_BlockBatch.h): a batch is for values
// that die together, as the rows of a result set read from a request do.
using ValueBatch = Holdwell::BlockBatch;

} // namespace ZEPT
