// MultiFileCompressor: files packed one after another into one byte stream, each as
// a length-prefixed zlib stream.
//
// The container is its entries back to back, nothing before the first or after the
// last:
//
//   | offset | size    | field                                                      |
//   |--------|---------|------------------------------------------------------------|
//   | 0      | 8 bytes | N: bytes of compressed data that follow, signed, little-endian |
//   | 8      | N bytes | the zlib stream of the whole content of one file           |
//
// There is no magic, count, name, size or end marker: the caller decides which file
// goes into each entry and where each entry is unpacked, and reads the entries in the
// order they were written. An empty file makes an entry of 16 bytes. Both streams
// must seek: the output to fill in N, the input to learn how much follows.
#pragma once

#include "Squeezel_Compressor.h"

#include <Streams_Interfaces.h>
#include <Textura_String.h>

namespace Squeezel {

class MultiFileCompressor
{
public:
    MultiFileCompressor() = default;

    // Appends the entry of the file at the output's position and leaves the output
    // behind it. The entries are made at level 3 whatever `level` holds; readers do
    // not depend on the level. On failure (an abort) N stays 0 with the partial
    // stream behind it, and the container cannot be read past that entry.
    bool Compress(Textura::StringT<char16_t> fileName, const Streams::IWriteStreamPtr& out, int level);

    // Reads the entry at the input's position into the file, which is created or
    // replaced, and leaves the input behind the entry. The content is written under a
    // temporary name beside the file and takes its name only on success: on failure
    // an existing file is left as it was. The decompression never reads past the
    // entry (nor past a length field that is too short), so a damaged entry fails;
    // so does one whose content would pass `outputLimit` bytes.
    bool Decompress(Textura::StringT<char16_t> fileName, const Streams::IReadStreamPtr& in,
                    std::uint64_t outputLimit = kNoOutputLimit);

    // Aborts the running compression or decompression after its current step.
    void AbortProcess() { m_Compressor.AbortProcess(); }

    // Copied into the inner compressor by every Compress and Decompress.
    ProgressHandler OnProgress;

private:
    Compressor m_Compressor;
};

} // namespace Squeezel
