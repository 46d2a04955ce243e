// Any bytes as an indexer jobs file, read by the jobs-file reader: every outcome is a
// list of jobs read (each with a key and one of the three types) or an error of the
// system's family, never a crash.
#include <kelmarnetsrv_indexerthreadjobs.h>

#include <Faulter_Errors.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    namespace Jobs = KelmarNetSrv::IndexerThreadJobs::XMLPersistency;
    int count = 0;
    Jobs::XMLReader reader(
        [&count](const KelmarNetSrv::IndexerThreadJob& job) {
            if (job.GetKey().IsEmpty() || job.GetType() < KelmarNetSrv::jtUnknown ||
                job.GetType() > KelmarNetSrv::jtUnindexing)
                std::abort(); // the reader hands over whole jobs only
            ++count;
        },
        nullptr);
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([&] { reader.ReadFromByteArray(data, static_cast<int>(size)); }, error);
    return 0;
}
