// What opening a data-log journal finds in its file. The file:
//
//   | bytes                                        | what                                   |
//   |----------------------------------------------|----------------------------------------|
//   | EF BB BF                                     | the UTF-8 byte-order mark              |
//   | <?xml version="1.0" encoding="UTF-8"?> CR LF | the declaration                        |
//   | <DataLog ConnectionDef="name">               | the header: the connection's name,     |
//   |                                              | escaped as every attribute value       |
//   | CR LF, then per entry: the entry, CR LF      | entries, each on lines of its own      |
//   | </DataLog>                                   | the last ten bytes, nothing after them |
//
// The append position, where the next entry goes, is the start of the closing tag.
// A file cut by a crash may lack the closing tag or end inside an entry or inside
// the header: the scan finds where the last complete entry ends, so that a partly
// written entry is dropped and never spoils the entries that follow it.
#pragma once

#include <Streams_FileStreamCore.h>
#include <Textura_String.h>

namespace KelmarDoc::Private {

// The block in which the file is read; the scan holds no more than one of them, and
// no more of a connection name than one block either.
inline constexpr int kJournalBlockSize = 1048576;
inline constexpr char kJournalClosingTag[] = "</DataLog>";
inline constexpr int kJournalClosingTagLength = 10;

struct JournalScan
{
    enum Finding
    {
        ContinueJournal, // the header of the connection: continue at appendPosition
        StartAnew,       // empty, another connection's journal, or only the beginning
                         // of a journal's opening: start anew in place
        MoveAside,       // something that is no journal at all: keep it under another name
    };

    Finding finding = StartAnew;
    // For ContinueJournal: where the next entry goes, and whether the file must be
    // mended there first (a line break, when the last entry has none, and the closing
    // tag) because it does not end with the closing tag.
    long long appendPosition = 0;
    bool needsClosingTag = false;
    bool needsLineBreak = false;
};

// Reads the open file from its start; the position afterwards is unspecified.
JournalScan ScanJournal(Streams::FileStreamCore& file, const Textura::StringT<char16_t>& connectionDefName);

} // namespace KelmarDoc::Private
