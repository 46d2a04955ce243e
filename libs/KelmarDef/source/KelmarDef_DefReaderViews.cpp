// The view records of definition files, and what the structure records give views
// and compound titles. Until segments hold views and compound titles of their own,
// "fmt" and "ftg" records are passed over and no title is built.
#include "KelmarDef_DefReaderRecords.h"

namespace KelmarDef {
namespace Private {

void DefRecordReader::Fmt() {}

void DefRecordReader::Ftg() {}

void DefRecordReader::RenameLevelOneViews(const SegmentPtr&, const String (&)[3]) {}

void DefRecordReader::JoinCompoundTitle(const SegmentPtr&, const FieldDefPtr&) {}

} // namespace Private
} // namespace KelmarDef
