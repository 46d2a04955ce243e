#include "Streams_Resources.h"

#include <platform/resources.h>

namespace Streams {
namespace Private {
namespace {

// The texts have always been shown in English, whatever the language; both columns
// keep them so. The blank before the line break in 1000, 1002 and 1003 (and its
// absence in 1001) is part of the texts.
constexpr platform::ResourceString kStrings[] = {
    {IDS_ERROR_CREATE_1, u"Error while creating file: \r\n%s", u"Error while creating file: \r\n%s"},
    {IDS_ERROR_OPEN_1, u"Error while opening file:\r\n%s", u"Error while opening file:\r\n%s"},
    {IDS_ERROR_CREATE_2, u"Error creating file %s: \r\n%s", u"Error creating file %s: \r\n%s"},
    {IDS_ERROR_OPEN_2, u"Error opening file %s: \r\n%s", u"Error opening file %s: \r\n%s"},
    {IDS_ERROR_FILENAME_EMPTY, u"Filename is empty", u"Filename is empty"},
    {IDS_ERROR_INVALID_NAME, u"Invalid filename", u"Invalid filename"},
    {IDS_ERROR_FILE_NOT_FOUND, u"File not found", u"File not found"},
    {IDS_ERROR_PATH_NOT_FOUND, u"Path not found", u"Path not found"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdGerman);

} // namespace
} // namespace Private
} // namespace Streams
