// Finding a version record in an ELF file without loading it: the ELF header, the
// section headers and the section-name table are read, then the ".kelmar_version"
// section, in which the first valid record counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::versioninfo {

// Reads `size` bytes at `offset`; false when they are not all there.
using ReadAt = std::function<bool(std::uint64_t offset, void* buffer, std::size_t size)>;

// The record, or empty with `error` saying why there is none. Reads only what the
// headers point to, each read bounded by the file size and a fixed limit.
std::vector<std::uint8_t> FindVersionRecord(const ReadAt& read, std::uint64_t fileSize, std::string& error);

// The length of the valid record at the start of `bytes`, 0 when there is none.
std::size_t ValidRecordLength(const std::uint8_t* bytes, std::size_t size);

} // namespace platform::versioninfo
