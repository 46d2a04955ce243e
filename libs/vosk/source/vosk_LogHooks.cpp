#include "vosk_LogHooks.h"

namespace vosk {

WriteLogFunc g_WriteLog = nullptr;
WriteLogVFunc g_WriteLogV = nullptr;

} // namespace vosk
