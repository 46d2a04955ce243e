// Texts in the document XML format, read whole into documents of a small definition
// set: any text reads or fails without crashing, and whatever it does no document
// it built keeps its dirty state or creator lock, and the reader reads a valid text
// afterwards.
//
// Input: the first byte chooses the read (bit 0: the wide form with UTF-16 units,
// else the narrow form with one byte per character; bit 1: with a session of the
// memory store, whose documents are persistent and pooled, else plain documents);
// the rest is the text.
#include "xmldocreader_fuzz.h"

#include <kelmar/testing/FuzzInput.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    const bool wide = data[0] & 1;
    KelmarDocFuzz::ReaderCase read(data[0] & 2);
    if (wide) {
        const std::u16string chars = KelmarTest::FuzzText(data, size, true);
        read.reader->ReadFromString(
            Textura::LightStringT<char16_t>(chars.c_str(), static_cast<int>(chars.size())),
            read.Definitions());
    } else {
        const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
        read.reader->ReadFromString(
            Textura::LightStringT<char>(bytes.c_str(), static_cast<int>(bytes.size())), read.Definitions());
    }
    read.Check();
    return 0;
}
