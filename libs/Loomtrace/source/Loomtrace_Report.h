// The attribute values of the deadlock report. Internal to the library.
#pragma once

#include <Chronel_DateTime.h>
#include <Textura_String.h>
#include <vosk_XMLWriteStream.h>

#include <cstdint>

namespace Loomtrace {

// "0x" and upper-case hexadecimal digits of the id as a signed 32-bit number; "0" for 0.
Textura::StringT<char16_t> ThreadIdText(std::uint32_t id);
// The last component of a source path: after the last "\", else after the last ":";
// a trailing "." is dropped.
Textura::StringT<char16_t> ReduceFileName(const char* path);

// The "Time" (the user's display form), "FileName" and "Line" attributes of a lock
// or a wait.
void WriteWhere(vosk::IXMLWriteStream& xml, const Chronel::DateTime& time, const char* file, int line);

} // namespace Loomtrace
