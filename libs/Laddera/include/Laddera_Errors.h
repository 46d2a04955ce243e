// The errors of the skip lists that are not broken invariants: a cursor asked for
// an element where it has none, two nodes out of order, a file whose records do not
// hold together, and a list used again after its write-out failed. Each raises a
// plain exception and never returns.
#pragma once

#include <Textura_String.h>

#include <cstdint>

namespace Laddera {

// "<name>: failed to peek current element - cursor positioned beyond start of data."
[[noreturn]] void ErrPeekElementAtHead(const char* name);
// "<name>: failed to peek current element - cursor positioned beyond end of data."
[[noreturn]] void ErrPeekElementAtTail(const char* name);
// name, ": SkipList nodes order is broken.", then the two nodes on lines of their own.
[[noreturn]] void ErrSortOrderBroken(const Textura::StringT<char>& name, const Textura::StringT<char>& node1,
                                     const Textura::StringT<char>& node2);
// "Skip list file is corrupt: the record at position <position> <what>."
[[noreturn]] void ErrCorruptRecord(std::int64_t position, const char* what);
// "Skip list: the record at position <position> was appended and let go before the
// commit; it is read once committed." (SkipListT::ReleaseAppendedAhead)
[[noreturn]] void ErrReleasedRecord(std::int64_t position);
// "Stream list: the page at position <position> was appended and let go before the
// commit; it is read once committed." (StreamListStorageT::ReleaseAppendedAhead)
[[noreturn]] void ErrReleasedPage(std::int64_t position);
// "Skip list file is corrupt: its header <what>."
[[noreturn]] void ErrCorruptHeader(const char* what);
// "Stream list file is corrupt: the page at position <position> gives a count of
// <count>, ..." for a count below 0 or past the end of the file.
[[noreturn]] void ErrCorruptPage(std::int64_t position, std::int32_t count);
// "Stream list file is corrupt: a page position <position> lies outside the file's pages."
[[noreturn]] void ErrPageOutsideFile(std::int64_t position);
// "Stream list file is corrupt: a count of <count> elements cannot grow by <added>."
[[noreturn]] void ErrCountOverflow(std::int32_t count, int added);
// "Stream list file is corrupt: the page at position <position> leads back into its own list."
[[noreturn]] void ErrPageCycle(std::int64_t position);
// "error in <operation>: could not move beyond end of data" and "...beyond
// beginning of data": the texts of the value framework's own iterators.
[[noreturn]] void ErrIteratorAtEnd(const char* operation);
[[noreturn]] void ErrIteratorAtBegin(const char* operation);
// A commit stopped part way through writing: the file may hold half of it.
[[noreturn]] void ErrWriteOutFailed();
// A change inside the transaction failed and was undone: committing the rest would
// write half a change.
[[noreturn]] void ErrInnerChangeFailed();

} // namespace Laddera
