// What the index object gives every index of the process.
#include <KelmarIdxStream_Index.h>

#include <ZEPT_Notifications.h>

namespace KelmarIdxStream {

int MID_KELMARIDXSTREAM_INDEX_CLOSED = ZEPT::Notifications::GenerateMessageID();

} // namespace KelmarIdxStream
