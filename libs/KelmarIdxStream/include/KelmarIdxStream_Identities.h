// The interface identifiers of the index engine's classes, for the pointer
// conversions between them and the index interfaces (each compared as a whole
// 16-byte identifier):
//
//   KelmarIdxStream::Index                {488EBEA4-15D8-4CF7-BF86-7C9FA9901FFA}
//   KelmarIdxStream::Section              {E8DA208C-FC72-4519-8243-2571B65FBD4C}
//   KelmarIdxStream::IIndexTermStorage    {521698F0-F0C1-435D-9554-B47B9757E73B}
//   KelmarIdxStream::IExtFileTermStorage  {F83168FA-F2A0-413B-AD61-D0AA0A4DB509}
//
// The classes are declared where they are built; the identifiers stand here so that
// a conversion names the same value wherever the class is still incomplete.
#pragma once

#include <platform/com.h>

namespace KelmarIdxStream {

class Index;
class Section;
struct IIndexTermStorage;
struct IExtFileTermStorage;

} // namespace KelmarIdxStream

// clang-format off
PLATFORM_DEFINE_UUID(KelmarIdxStream::Index, 0x488EBEA4, 0x15D8, 0x4CF7, 0xBF, 0x86, 0x7C, 0x9F, 0xA9, 0x90, 0x1F, 0xFA);
PLATFORM_DEFINE_UUID(KelmarIdxStream::Section, 0xE8DA208C, 0xFC72, 0x4519, 0x82, 0x43, 0x25, 0x71, 0xB6, 0x5F, 0xBD, 0x4C);
PLATFORM_DEFINE_UUID(KelmarIdxStream::IIndexTermStorage, 0x521698F0, 0xF0C1, 0x435D, 0x95, 0x54, 0xB4, 0x7B, 0x97, 0x57, 0xE7, 0x3B);
PLATFORM_DEFINE_UUID(KelmarIdxStream::IExtFileTermStorage, 0xF83168FA, 0xF2A0, 0x413B, 0xAD, 0x61, 0xD0, 0xAA, 0x0A, 0x4D, 0xB5, 0x09);
// clang-format on
