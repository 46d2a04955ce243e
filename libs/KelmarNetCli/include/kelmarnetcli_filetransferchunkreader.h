// The reader of one "ContinueFileTransfer" answer straight from its bytes: the chunk's
// hexadecimal text decoded into the reader's byte array without the XML parser, the
// UTF-16 value and its copy that the general results reader makes of every answer.
//
// It takes the MoskXML body in the one plain form the document server writes, and
// leaves every other body to the general reader (which reads the plain form to the
// same values and raises on what it refuses):
//
//   | part          | bytes                                                                  |
//   |---------------|------------------------------------------------------------------------|
//   | declaration   | `<?xml version="1.0" encoding="UTF-8"?>`, or none                      |
//   | root          | `<DynamicRequestResults>` … `</DynamicRequestResults>`                 |
//   | chunk         | `<Property Name="ReadBytes" Type="String" Value="`digits`"/>`          |
//   | end flag      | `<Property Name="EndOfFile" Type="Bool" Value="True"/>` (or `False`)   |
//   | digits        | pairs of hexadecimal digits in lines, each line ended by `&#13;&#10;`  |
//   | between tags  | spaces, tabs, CR and LF                                                 |
//
// The two properties stand in either order, once each. A line of an odd count of
// digits, any other reference, character or attribute, a second property of a name,
// or anything after the root is not the plain form.
#pragma once

#include <Textura_LightString.h>
#include <vosk_Arrays.h>
#include <wirely_dynamicrequests.h>

namespace KelmarNetCli {

class FileTransferChunkReader : public Wirely::IResultsBodyReader
{
public:
    FileTransferChunkReader() = default;
    FileTransferChunkReader(const FileTransferChunkReader&) = delete;
    FileTransferChunkReader& operator=(const FileTransferChunkReader&) = delete;
    virtual ~FileTransferChunkReader() = default;

    // True for a body of the plain form, with the chunk and the end flag then read;
    // false for any other, the chunk and the flag then in no state to use.
    bool ReadResultsBody(const Textura::LightStringT<char>& body) override;

    const vosk::ArrayT<unsigned char>& GetBytes() const { return m_Bytes; }
    // Hands the chunk over, taking `other`'s storage for the next one.
    void SwapBytes(vosk::ArrayT<unsigned char>& other) noexcept { m_Bytes.Swap(other); }
    bool IsEndOfFile() const { return m_bEndOfFile; }

private:
    bool ReadProperty_(const char*& p, const char* end, bool& chunkRead, bool& flagRead);
    const char* ReadDigits_(const char* p, const char* end);

    // Kept from chunk to chunk: the room of a chunk is taken once.
    vosk::ArrayT<unsigned char> m_Bytes;
    bool m_bEndOfFile = false;
};

} // namespace KelmarNetCli
