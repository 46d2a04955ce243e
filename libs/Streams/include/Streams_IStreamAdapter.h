// The OLE IStream view of a byte stream, for components that take nothing else (an
// XSLT processor writing its output, a request body read from a stream).
//
// The adapter passes Read to the stream's SoftRead and Write to its SoftWrite, at the
// stream's own position, and refuses every other IStream method with E_NOTIMPL. It
// reads and writes in whatever directions the object supports, whichever of its
// interfaces it was made from, and holds the object while OLE holds the adapter.
//
//   Read, Write    S_FALSE after every transfer, full or short (the count tells);
//                  E_FAIL when the object has no such direction (count untouched)
//   at the end     Read answers S_FALSE with a count of 0, whatever the stream does
//                  at its end (a memory stream raises there)
//   failures       no exception leaves the adapter: a failed read answers
//                  STG_E_READFAULT, a write to a full fixed block STG_E_MEDIUMFULL,
//                  any other failed write STG_E_WRITEFAULT, lack of memory
//                  E_OUTOFMEMORY; the count is then 0
//   counts         of 2 GiB or more are cut to the largest int: a soft transfer may
//                  move fewer bytes anyway
#pragma once

#include "Streams_Interfaces.h"

#include <Holdwell_CoPtr.h>

#include <platform/stream.h>

namespace Streams {

Holdwell::CoPtr<IStream> CreateIStreamAdapter(Holdwell::CoPtr<IReadWriteStream> stream);
Holdwell::CoPtr<IStream> CreateIStreamAdapter(Holdwell::CoPtr<IReadStream> stream);
Holdwell::CoPtr<IStream> CreateIStreamAdapter(Holdwell::CoPtr<IWriteStream> stream);

} // namespace Streams
