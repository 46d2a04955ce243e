// Time range values read from stored data: no bytes may crash or reach an
// assertion; what reads as a value writes back to bytes that read as the same
// value, and every operation on it that takes no precondition runs safely.
#include <KelmarLtm_TimeRange.h>

#include <Faulter_Errors.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void CheckNoAssertion(const char* message)
{
    if (std::strncmp(message, "ASSERTION FAILED", 16) == 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 100000)
        return 0;
    KelmarLtm::TimeRange range;
    try {
        Streams::MemBinaryReadStream in(reinterpret_cast<const char*>(data), static_cast<int>(size));
        range.ReadFrom(in);
    } catch (const Faulter::InformativeException& e) {
        CheckNoAssertion(e.what());
        if (!range.IsEmpty())
            std::abort(); // a failed read leaves the former (empty) range
        return 0;
    }

    Streams::DynamicMemBinaryWriteStream out;
    range.WriteTo(out);
    if (out.GetByteSize() != range.GetBinaryStreamSize())
        std::abort();
    const Textura::StringT<char> bytes = out.GetBuffer();
    KelmarLtm::TimeRange back;
    try {
        Streams::MemBinaryReadStream again(bytes);
        back.ReadFrom(again);
    } catch (...) {
        std::abort();
    }
    if (back.Compare(range) != 0 || back.GetHashValue() != range.GetHashValue())
        std::abort();

    Faulter::ExceptionInfoPtr info;
    range.Validate(info);
    static_cast<void>(range.ToString(1031));
    static_cast<void>(range.ToStringYear(1033));
    static_cast<void>(range.GetDbgString(1031));
    static_cast<void>(range.Intersects(back));
    static_cast<void>(range.GetReversed());
    for (int type = 0; type < 4; ++type) {
        try {
            static_cast<void>(range.GetModification(static_cast<KelmarLtm::ModificationTypeEnum>(type)));
        } catch (const Faulter::InformativeException& e) {
            CheckNoAssertion(e.what());
        }
    }
    for (int part = 0; part < 5; ++part) {
        try {
            static_cast<void>(range.GetPart(part, KelmarLtm::ptQuarter));
        } catch (const Faulter::InformativeException& e) {
            CheckNoAssertion(e.what());
        }
    }
    return 0;
}
