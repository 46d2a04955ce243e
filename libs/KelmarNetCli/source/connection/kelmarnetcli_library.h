// The library's string table (ids 1000 to 1021 are the library's), its default
// authentication method, and the loading of its own texts.
#pragma once

#include <Textura_String.h>

#include <platform/resources.h>

namespace KelmarNetCli {

inline constexpr unsigned IDS_NETWORK_ERROR_OCCURRED = 1005;
inline constexpr unsigned IDS_IMCOMPATIBLE_VERSIONS = 1010;
inline constexpr unsigned IDS_IMCOMPATIBLE_VERSIONS2 = 1011;
inline constexpr unsigned IDS_USER_NAME_IS_EMPTY = 1012;
inline constexpr unsigned IDS_HOST_IS_NOT_DEFINED = 1013;
// The warnings of a selection for a document that another user edits.
inline constexpr unsigned IDS_DOC_IS_EDITED_BY_USER = 1000;
inline constexpr unsigned IDS_DOC_IS_EDITED_BY_USER2 = 1001;
// The downloads' inflation of what the server sent.
inline constexpr unsigned IDS_DOWNLOAD_NOT_DECOMPRESSED = 1020;
inline constexpr unsigned IDS_DOWNLOAD_EXCEEDS_LIMIT = 1021;
// A generated key whose document is already stored.
inline constexpr unsigned IDS_COULD_NOT_CREATE_DOC_EXISTS = 1003;
// A remote index export that its progress object interrupted.
inline constexpr unsigned IDS_INDEX_EXPORT_INTERRUPTED = 1006;
// The index service's remote creation and file transfer.
inline constexpr unsigned IDS_INDEX_REMOTE_INTERRUPTED = 1007;
inline constexpr unsigned IDS_CAND_INDEX_COPYING = 1008;
inline constexpr unsigned IDS_FILE_TRANSFER_INTERRUPTED = 1009;
// A file transfer past its announced size, a negative announced size, and two index
// files of one extension (ids 1101 to 1103 are the library's too).
inline constexpr unsigned IDS_FILE_TRANSFER_EXCEEDS_SIZE = 1101;
inline constexpr unsigned IDS_FILE_TRANSFER_BAD_SIZE = 1102;
inline constexpr unsigned IDS_INDEX_FILES_SAME_EXTENSION = 1103;

// "UserLogon".
extern const Textura::StringT<char16_t> DEFAULT_AUTHENTICATION_METHOD;

// The library's own module, which holds its texts.
platform::HMODULE GetModule();

// The text of one of the library's ids in the language in force; a missing id
// raises the resource error.
Textura::StringT<char> LoadText(unsigned id);

} // namespace KelmarNetCli
