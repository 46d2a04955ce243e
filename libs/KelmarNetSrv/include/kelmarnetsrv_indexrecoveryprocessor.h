// The recovery of the live global indexes when the server starts: an index marked
// incomplete by its lock file is deleted and made anew; an empty index is rebuilt
// from every stored document (external sorting, under the lock file); any other index
// takes the documents changed since its time stamps. Documents that nobody may read
// (LOCKSTATE 2) stay out. The indexer thread is held back while an index is indexed.
// Progress and results go to the server log; the host reads whether a recovery runs
// and the time left.
//
// The lock file of an index is its base file name with the extension
// "IndexFileLock"; while a full rebuild runs it holds the text
// "External sorting algorithm is used so index is in inconsistent state".
//
// Threads: the recovery runs on the server's index recovery thread; the readers and
// the handlers share one mutex, under which no other lock is taken.
#pragma once

#include <Chronel_DateTime.h>
#include <Chronel_TimeSpan.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarIdx_IndexProxies.h>
#include <vosk_ServiceEnvironment.h>

#include <platform/com.h>

namespace KelmarNetSrv {

struct IIndexRecoveryProcessor : public IUnknown
{
    virtual bool GetRecoveringIndexes() const = 0;
    virtual Chronel::TimeSpan GetIndexRecoveryTimeLeft() const = 0;
    virtual void RecoverIndexes() = 0;
    virtual void RecoverIndex(const Holdwell::CoPtrC<KelmarIdx::IIndexProxy>& proxy) = 0;

protected:
    ~IIndexRecoveryProcessor() = default;
};

// The text of the lock file of an index under full rebuild.
extern const char kIndexFileLockText[];

Holdwell::CoPtr<IIndexRecoveryProcessor> CreateIndexRecoveryProcessor(vosk::IServiceEnvironment* environment);

} // namespace KelmarNetSrv

PLATFORM_DEFINE_UUID(KelmarNetSrv::IIndexRecoveryProcessor, 0x2C6A91E4, 0x7B3D, 0x4E58, 0xA0, 0x9F, 0x14,
                     0xE2, 0x6D, 0x3B, 0xC5, 0x80);
