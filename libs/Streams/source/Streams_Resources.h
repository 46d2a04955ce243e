// The string table of the streams library (used inside the library only).
#pragma once

namespace Streams {
namespace Private {

// File-error texts: formats and the reasons put into them.
enum : unsigned
{
    IDS_ERROR_CREATE_1 = 1000,       // "Error while creating file: \r\n%s"
    IDS_ERROR_OPEN_1 = 1001,         // "Error while opening file:\r\n%s"
    IDS_ERROR_CREATE_2 = 1002,       // "Error creating file %s: \r\n%s"
    IDS_ERROR_OPEN_2 = 1003,         // "Error opening file %s: \r\n%s"
    IDS_ERROR_FILENAME_EMPTY = 1004, // "Filename is empty"
    IDS_ERROR_INVALID_NAME = 1005,   // "Invalid filename" (code 123)
    IDS_ERROR_FILE_NOT_FOUND = 1006, // "File not found" (code 2)
    IDS_ERROR_PATH_NOT_FOUND = 1007, // "Path not found" (code 3)
};

} // namespace Private
} // namespace Streams
