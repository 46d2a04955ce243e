// The family of files of one index, all named after one base name whose extension
// the suffix replaces ("/idx/Archive" and "/idx/Archive.idx" name the same index):
//
//   suffix                  content
//   sel                     key-range sets, one per line, CR LF (optional)
//   IndexInfo               the header (layout in kelmaridxstream_indeximpl.cpp)
//   Sections ... ZonesByID  the eleven element lists, empty when the index is new
//
// The twelve files from IndexInfo on are the index; the "sel" file may be missing.
#pragma once

#include <kelmardoc_keyrangecollector.h>

#include <Textura_String.h>
#include <vosk_Inserters.h>

namespace KelmarIdxStream {

// The names of the file family, "sel" first, then IndexInfo, Sections, Descriptors,
// DescriptorsByID, DescriptorsByDocInfoID, DocPointers, BlockInfos, BlockInfosByID,
// DocInfos, DocInfosByID, Zones, ZonesByID.
void GetIndexFileNames(vosk::InserterT_<const Textura::StringT<char16_t>&> names,
                       const Textura::StringT<char16_t>& baseName);
// The file of one suffix ("IndexInfo", "sel" ...).
Textura::StringT<char16_t> GetIndexFileName(const Textura::StringT<char16_t>& baseName,
                                            const char16_t* suffix);

// All twelve index files exist ("sel" is not asked for).
bool AllIndexFilesExist(const Textura::StringT<char16_t>& baseName);
// The twelve files exist and the header says consistent and "Version 01.38". A
// failure of the probe itself (an IndexInfo file too short for its flag, one that
// cannot be opened) is an index error of severity esPhysicalAccess.
bool ValidIndex(const Textura::StringT<char16_t>& baseName);
// Deletes the whole family when one of the twelve files is missing.
void DeleteIndexIfFilesAreMissing(const Textura::StringT<char16_t>& baseName);
// Deletes the family, logging the free space and the total size deleted. A file that
// cannot be deleted (but exists) stops it with an index error of severity
// esPhysicalRead; the files before it are gone.
void DeleteIndexFiles(const Textura::StringT<char16_t>& baseName);
// The sets of the "sel" file, one per line (an empty line an empty set); none when
// the base name is empty or the file is missing.
void GetKeyRangeSets(const Textura::StringT<char16_t>& baseName,
                     vosk::InserterT_<const KelmarDoc::KeyRangeSetPtrC&> sets);

// Logs "<caller>: The folder '<folder>' has <n> Mb available" for the folder of the
// file (the drive for a name with a drive letter); nothing when that cannot be asked.
void LogFreeSpace(const char* caller, const Textura::StringT<char16_t>& fileName);

} // namespace KelmarIdxStream
