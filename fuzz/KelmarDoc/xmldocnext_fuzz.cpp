// Arbitrary bytes as the stream of a streaming read through a session of the memory
// store: GetNextDocument hands out documents until it answers empty, then stays
// empty; no document is left locked, and nothing crashes or hangs.
//
// Input: the bytes of the stream.
#include "kelmardoc_TextSource.h"
#include "xmldocreader_fuzz.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16384)
        return 0;
    KelmarDocFuzz::ReaderCase read(true);
    const std::string text(reinterpret_cast<const char*>(data), size);
    read.reader->SetSource(KelmarDocTest::TextSource::Create(text));
    // Each document costs at least its start and end texts.
    for (std::size_t i = 0; i <= size / 26 + 1; ++i) {
        KelmarDoc::DocumentPtr document;
        try {
            document = read.reader->GetNextDocument();
        } catch (...) {
            std::abort(); // errors go to the reader's error event
        }
        if (document.IsNull()) {
            if (!read.reader->GetNextDocument().IsNull())
                std::abort();
            read.Check();
            return 0;
        }
        read.Keep(document);
    }
    std::abort(); // more documents than the bytes can hold
}
