// The string table of the server library and the loader of its texts.
#pragma once

#include <Textura_String.h>

namespace KelmarNetSrv {
namespace Private {

enum : unsigned
{
    IDS_INCOMPATIBLE_SERVER_CLIENT = 1059,
    IDS_USER_CONNECTED = 1060,
    IDS_SEGMENT_NOT_DEFINED = 1061,
    IDS_SERVER_STOPPED = 1062,
    IDS_SESSION_CLOSED = 1063,
    IDS_USER_DISCONNECTED = 1064,
    IDS_INDEX_JOB_SKIPPED = 1065,
    IDS_NOT_ENOUGH_SPACE = 1066,
    IDS_NOT_ENOUGH_SPACE2 = 1067,
    IDS_NOT_ADMIN_ACCOUNT = 1068,
    IDS_DEFINITION_FILE_NOT_SPECIFIED = 1069,
    IDS_CONNECTION_STRING_NOT_SPECIFIED = 1070,
    IDS_SERVER_LIMIT_OUT_OF_RANGE = 1120,
    IDS_TOO_MANY_CLIENT_TASKS = 1121,
    IDS_INDEX_RECOVERY_NOT_ENDED = 1122,
    IDS_CLIENT_TASKS_NOT_ENDED = 1123,
    // documents: the server document service
    IDS_OWNER_CHANGE_NEEDS_PERMISSIONS = 1105,
    // documents: what the server takes from clients
    IDS_CLIENT_SQL_NOT_ENABLED = 1101,
    IDS_CLIENT_SQL_REFUSED = 1102,
    IDS_CLIENT_TABLE_REFUSED = 1103,
    IDS_CLIENT_ACCESS_RIGHT_NONE = 1104,
    // downloads: the data-log download and the compression of both downloads
    IDS_DATALOG_TOO_LARGE = 1125,
    IDS_COMPRESSION_FAILED = 1126,
};

// The text of entry `id` in the current language; a missing entry raises the
// resource error naming `idText`.
Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText);

} // namespace Private
} // namespace KelmarNetSrv
