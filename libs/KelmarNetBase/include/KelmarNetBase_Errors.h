// The texts of the network failures, the keep-alive interval and the system's own
// wire codes. The texts are format strings (%s, %x) that the sender fills and
// sends with the failure's code; they are loaded from the library's string table
// once, in the language in force when the library is loaded, and stay unchanged
// after that (a caller that needs another language loads the id itself).
#pragma once

#include <Chronel_TimeSpan.h>
#include <Textura_String.h>

namespace KelmarNet {

extern Textura::StringT<char> ERROR_NO_ERROR;
extern Textura::StringT<char> ERROR_ALREADYLOGGEDON;
extern Textura::StringT<char> ERROR_BAD_PASSWORD;
extern Textura::StringT<char> ERROR_BAD_REQUEST;
extern Textura::StringT<char> ERROR_DOCUMENT_NOT_FOUND;
extern Textura::StringT<char> ERROR_DOCUMENTLOCKED;
extern Textura::StringT<char> ERROR_INDEX_NOT_FOUND;
extern Textura::StringT<char> ERROR_INDEX_FILE_NOT_FOUND;
extern Textura::StringT<char> ERROR_OUTOFKEYRANGE;
extern Textura::StringT<char> ERROR_SERVERBUSY;
extern Textura::StringT<char> ERROR_SERVERDOESNOTANSWERPROPERLY;
extern Textura::StringT<char> ERROR_SERVERDOESNOTRESPOND;
extern Textura::StringT<char> ERROR_SERVERERROR;
extern Textura::StringT<char> ERROR_SESSIONEXPIRED;
extern Textura::StringT<char> ERROR_TASKSTILLRUNNING;
extern Textura::StringT<char> ERROR_UNAUTHORIZED_REQUEST;
extern Textura::StringT<char> ERROR_UNKNOWN_ERROR;
extern Textura::StringT<char> ERROR_UNKNOWN_USER_NAME;
extern Textura::StringT<char> ERROR_UNRECOGNIZED_REQUEST;
extern Textura::StringT<char> ERROR_BAD_AUTHENTICATION;
extern Textura::StringT<char> ERROR_BAD_AUTHENTICATION_METHOD;
extern Textura::StringT<char> ERROR_PROXYSERVERDOESNOTRESPOND;
extern Textura::StringT<char> ERROR_SERVER_IS_SHUTTING_DOWN;
extern Textura::StringT<char> ERROR_SERVER_INDEXER_THREAD_STOPPED;
extern Textura::StringT<char> ERROR_CLIENT_NOT_CONNECTED;
extern Textura::StringT<char> ERROR_NO_RESERVED_CONNECTION_1;
extern Textura::StringT<char> ERROR_NO_RESERVED_CONNECTION_2;

// The interval of the keep-alive requests: 60 seconds.
extern const Chronel::TimeSpan KELMAR_KEEPALIVE_INTERVAL;

// A logged-on client's request refused for lack of a right. Unlike code 17 (a
// request without a known session, on which the client closes its connection),
// the connection stays open.
inline constexpr int ERROR_CODE_ACCESS_DENIED = 18;

// The string ids of the texts: 1000 to 1026.
inline constexpr unsigned kFirstErrorTextId = 1000;
inline constexpr unsigned kLastErrorTextId = 1026;

} // namespace KelmarNet
