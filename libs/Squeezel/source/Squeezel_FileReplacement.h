// FileReplacement: writes a file that takes the place of another only when it is
// complete.
//
// The new content goes to a temporary file created exclusively, mode 0600, in the
// target's folder (so that the final rename never crosses file systems). Commit
// flushes it to disk, gives it the mode of the file it replaces (a new file: 0666
// less the umask), and renames it over the target. Until then the target is
// untouched; without Commit the temporary file is removed. A target that is a
// symbolic link is replaced where the link points.
#pragma once

#include <Streams_FileTypedStreams.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>

#include <string>

namespace Squeezel {

class FileReplacement
{
public:
    // Raises the stream library's error when an existing target cannot be opened for
    // writing or the temporary file cannot be created.
    explicit FileReplacement(const Textura::StringT<char16_t>& target);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    Streams::IWriteStreamPtr Stream() const { return Streams::IWriteStreamPtr(m_pFile); }
    // Raises the system's error when the file cannot be completed or renamed; the
    // target is then as it was.
    void Commit();

private:
    Textura::StringT<char16_t> m_sTarget;
    std::string m_sTargetPath; // the system's path of the file that is replaced
    std::string m_sTempPath;
    Streams::FileBinaryWriteStreamPtr m_pFile;
    bool m_bCommitted = false;
};

} // namespace Squeezel
