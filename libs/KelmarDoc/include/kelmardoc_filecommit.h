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
#pragma once

#include <Holdwell_CoPtr.h>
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

private:
    Streams::FileStreamCore* Core_() const;

    Textura::StringT<char16_t> m_Target;
    std::string m_TargetPath; // the system's path of the target
    std::string m_TempPath;
    Holdwell::CoPtr<Streams::FileTextWriteStreamT<char>> m_pNarrow;   // UTF-8
    Holdwell::CoPtr<Streams::FileTextWriteStreamT<char16_t>> m_pWide; // UTF-16
    bool m_bClosed = false;
    bool m_bCommitted = false;
};

} // namespace KelmarDoc
