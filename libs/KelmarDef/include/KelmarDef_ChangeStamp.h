// The definitions' change stamp: a count, for the whole process, of the changes made
// to the parts of definitions that readers keep facts about between calls (the SQL
// table of a document definition, its tree of block definitions and their segments,
// a segment's field definitions and destination tables, a field definition's SQL
// destinations, the flags that steer them and its required condition, a
// destination's settings, the document definitions of a set). A reader notes the stamp when it reads the
// definitions and may use what it read while the stamp is unchanged; any change
// made since, to any definition, tells it to read them again.
//
// A setter counts its change after making it: a reader that noted the stamp before
// the count reads again at its next use, even if it saw part of the change.
// Definitions are filled while they are read and rarely change afterwards, so one
// process-wide count costs the readers nothing while nothing changes. A definition
// file read counts all its changes, the clearing included, as one when the read ends
// (also when it fails), before the set's receivers hear of the update: the changes
// are made before that count all the same.
#pragma once

#include <cstdint>

namespace KelmarDef {

// The changes counted so far; never smaller than an earlier answer.
std::uint64_t GetChangeStamp();
// Counts one change; inside a definition file read, notes it for the read's count.
void NoteChange();

} // namespace KelmarDef
