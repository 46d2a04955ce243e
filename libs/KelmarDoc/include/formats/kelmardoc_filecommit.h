// XMLFileCommit: a document-XML file that takes the place of the file at its path only
// once it is complete, so that a write that fails half way, or a crash, leaves either
// the previous file or the whole new one.
//
//   1. The content goes to a temporary file created exclusively (mode 0600, a random
//      name ending in ".tmp") in the target's folder, so that the rename never
//      crosses file systems. It begins with the byte order mark of the encoding, as a
//      file the XML writers create themselves.
//   2. Commit flushes it to disk (fdatasync), gives it the mode of the file it
//      replaces (a new file: 0666 less the umask), renames it over the target, then
//      syncs the folder, so that the rename itself survives a crash. The no-replace
//      form renames only where no file of the target's name exists (renameat2 with
//      RENAME_NOREPLACE, or link and unlink), so that two writers of one new file
//      cannot both win.
// Until Commit the target is untouched; without a successful Commit the temporary
// file is removed.
// The writer writes into memory, not into the file: the file streams make one system
// call per write, and the XML writer writes many small pieces. The bytes go to the
// temporary file in large writes by WriteOut, or by Commit before its first durable
// step, so that a failed write (a full disk) is raised there, before anything is
// renamed.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_FileTypedStreams.h>
#include <Textura_String.h>
#include <markwell_xmlencoding.h>
#include <markwell_xmlwriter2.h>

#include <string>

namespace KelmarDoc {

class XMLFileCommit
{
public:
    // Raises the stream library's error when the temporary file cannot be created.
    XMLFileCommit(const Textura::StringT<char16_t>& target, Markwell::XMLEncoding encoding);
    ~XMLFileCommit();
    XMLFileCommit(const XMLFileCommit&) = delete;
    XMLFileCommit& operator=(const XMLFileCommit&) = delete;

    // Starts the writer on the temporary file, with the XML declaration.
    void BeginWrite(Markwell::XMLWriter2& writer);
    // Raises the system's error when the file cannot be completed or renamed; the
    // target is then as it was. Without `replace`, false when the target exists (it
    // is left as it is and the temporary file goes).
    bool Commit(bool replace = true);
    // Writes what the writer has written so far to the temporary file, when it is at
    // least `atLeast` bytes; raises the system's error when it cannot. For a caller
    // that must know the file is complete before it acts on the old one (Commit does
    // it too), or that writes much and keeps the memory bounded.
    void WriteOut(int atLeast = 0);
    // The most bytes of one write to the temporary file; also what a long writer may
    // gather in memory before it writes out.
    static constexpr int kWriteOutBlock = 1 << 20;

private:
    Streams::FileStreamCore* Core_() const;

    Textura::StringT<char16_t> m_Target;
    std::string m_TargetPath; // the system's path of the target
    std::string m_TempPath;
    Holdwell::CoPtr<Streams::FileTextWriteStreamT<char>> m_pNarrow;   // UTF-8
    Holdwell::CoPtr<Streams::FileTextWriteStreamT<char16_t>> m_pWide; // UTF-16
    // What the writer writes, until WriteOut takes it to the file.
    Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<char>> m_pNarrowBuffer;
    Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<char16_t>> m_pWideBuffer;
    bool m_bClosed = false;
    bool m_bCommitted = false;
};

} // namespace KelmarDoc
