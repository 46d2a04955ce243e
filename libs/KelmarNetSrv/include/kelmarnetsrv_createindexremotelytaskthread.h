// The remote index creation task: builds a new index over the documents of key-range
// sets in the server's temporary folder ("RemoteIndex_" and a new GUID), for a client
// that copies its files with the file transfer task and ends the task afterwards.
//
// Progress, as "TaskStatus" reports it:
//
//   | state                  | min | max       | current                               |
//   |------------------------|-----|-----------|---------------------------------------|
//   | before the count       | -1  | -1        | 0                                     |
//   | selecting and indexing | 0   | count + 2 | documents indexed and skipped         |
//   | final sort and write   | 0   | count + 2 | count + 1, then the storage's count   |
//   | built                  | 0   | count + 2 | count + 2                             |
//
// The documents are counted and selected by the client's own access right (Read for a
// client that is not an administrator). Once built, the file names and their total
// size become readable in one step; the task then waits at the lowest priority until
// it is terminated, and its end deletes the files. A failed build deletes the index
// files of its placement and fails with code 4 and "Kelmar-Server experienced the
// following error(s) while remote index creation:", two line breaks and the message.
#pragma once

#include <kelmarnetsrv_clienttaskthread.h>

#include <kelmardoc_keyrangecollector.h>

#include <Askwell_QueryInterfaces.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MultiThreading.h>
#include <Holdwell_RefPtr.h>
#include <KelmarIdxStream_Index.h>
#include <KelmarIdxStream_Indexer.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <platform/com.h>

#include <cstdint>

namespace KelmarNetSrv {

class CreateIndexRemotelyTaskThread : public ClientTaskThread
{
public:
    using String = Textura::StringT<char16_t>;
    using KeyRangeSets = vosk::ArrayT<Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>>;

    struct Properties
    {
        Holdwell::CoPtr<KelmarIdx::IIndex> checkupIndex;
        String indexID;
        String indexDefID;
        bool checkupAllowedIndexSectionsOnly = false;
        bool checkupReliableDescriptorsOnly = false;
        bool indexHierarchicalFields = false;
        KeyRangeSets keyRangeSets;
        Holdwell::CoPtrC<Askwell::IFilter> filter;
        bool fastIndexing = false;
        std::int64_t allFilesSize = 0;
        vosk::ArrayT<String> fileNames;
    };

    // Suspended and registered.
    CreateIndexRemotelyTaskThread(NetClientTokenPtr token, Holdwell::CoPtr<KelmarIdx::IIndex> checkupIndex,
                                  const String& indexID, const String& indexDefID,
                                  bool checkupAllowedIndexSectionsOnly, bool checkupReliableDescriptorsOnly,
                                  bool indexHierarchicalFields, KeyRangeSets keyRangeSets,
                                  Holdwell::CoPtrC<Askwell::IFilter> filter, bool fastIndexing);

    bool IsFinished();
    std::int64_t GetAllFilesSize();
    // A copy of the list, made under the task's lock: empty until the build is over.
    vosk::ArrayT<String> GetFileNames();

    void GetProgress(std::int64_t& minimum, std::int64_t& maximum, std::int64_t& current,
                     Textura::StringT<char16_t>& message) override;

    // Whether a creation task of this client that has not ended lists the file (an
    // absolute path, compared exactly).
    static bool ListsFileForClient(const NetClientToken& token, const String& fileName);

protected:
    ~CreateIndexRemotelyTaskThread() override;

    HRESULT QueryInterface_(REFIID iid, void** object) override;
    // A terminated task deletes the files it listed, then the base's.
    void DoAfterExecute() override;
    void DoExecute() override;

private:
    void Build_();
    void OnDocumentAdded_(KelmarIdxStream::IndexDocumentInserter* inserter,
                          KelmarDoc::PersistentDocumentPtr document, std::int32_t);
    void OnTermProgress_(KelmarIdxStream::IndexerBase* indexer, std::int32_t count);
    void OnStorageProgress_(const String& message, int count, bool& terminate);
    void OnQueryIndexClone_(KelmarIdxStream::IndexerBase* indexer, const KelmarDef::DocKey& key, bool& clone);

    Properties m_Properties;
    Holdwell::ThreadMutex m_FinishedLock{true};
    bool m_bFinished = false;
    // Guards the progress, the pulse counters and the transaction.
    Holdwell::ThreadMutex m_ProgressLock{true};
    Holdwell::RefPtr<KelmarIdxStream::Transaction> m_pTransaction;
    std::int64_t m_nMinimum = -1;
    std::int64_t m_nMaximum = -1;
    std::int64_t m_nCurrent = 0;
    std::int32_t m_nDocumentsSincePulse = 0;
    std::int32_t m_nLastTermCount = 0;
    std::int32_t m_nTermsSincePulse = 0;
};

} // namespace KelmarNetSrv

PLATFORM_DEFINE_UUID(KelmarNetSrv::CreateIndexRemotelyTaskThread, 0x5B1E7C42, 0x0D9A, 0x4F3B, 0x8E, 0x61,
                     0x27, 0xC4, 0x9A, 0x15, 0xD3, 0x7E);
