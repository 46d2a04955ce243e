// Writing the document set of the XML benchmarks (1,000 documents of 50 fields in
// three blocks) as ULD text in code page 850 into memory with the ULD writer, beside
// the same lines put together in a std::string and converted to code page 850 line
// by line with glibc's iconv. The values are shorter than a line, so that both write
// the same bytes, which the peer checks.
#include "bench_documentset.h"

#include <kelmardoc_ulddocwriter.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <string>
#include <vector>

namespace {

using namespace KelmarDocBench;

std::string WriteULD(const std::vector<KelmarDoc::DocumentPtr>& documents)
{
    const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
    KelmarDoc::ULDDocWriter writer;
    writer.BeginWrite(Streams::IWriteStreamPtr(text));
    for (const KelmarDoc::DocumentPtr& document : documents)
        writer.Write(KelmarDoc::DocumentPtrC(document));
    writer.EndWrite();
    const Textura::StringT<char> bytes = text->GetString();
    return std::string(bytes.c_str(), static_cast<std::size_t>(bytes.Length()));
}

void BM_DocumentSetWriteULD(benchmark::State& state)
{
    const std::vector<KelmarDoc::DocumentPtr> documents = Documents();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = WriteULD(documents).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_DocumentSetWriteULD)->Unit(benchmark::kMillisecond);

void BM_DocumentSetWriteULD__iconv(benchmark::State& state)
{
    // The lines as UTF-8, made before the clock starts.
    std::vector<std::string> lines;
    for (int d = 0; d < kDocuments; ++d) {
        for (int b = 0; b < 3; ++b) {
            lines.push_back(b == 0 ? "blk= FOND" : "blk= SER");
            lines.push_back("KEY= " + Narrow(KeyValue(d * 3 + b + 1)));
            for (int f = 1; f < kBlockFields[b]; ++f)
                lines.push_back(Narrow(FieldTag(f)) + "= " + Narrow(Value(d, b, f)));
        }
    }
    const iconv_t cd = iconv_open("CP850", "UTF-8");
    const auto write = [&] {
        std::string out;
        char buffer[256];
        for (const std::string& line : lines) {
            char* in = const_cast<char*>(line.data());
            std::size_t inLeft = line.size();
            char* at = buffer;
            std::size_t outLeft = sizeof buffer;
            iconv(cd, &in, &inLeft, &at, &outLeft);
            out.append(buffer, static_cast<std::size_t>(at - buffer));
            out += "\r\n";
        }
        return out;
    };
    if (write() != WriteULD(Documents()))
        state.SkipWithError("the peer writes other bytes");
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = write().size();
        benchmark::DoNotOptimize(bytes);
    }
    iconv_close(cd);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_DocumentSetWriteULD__iconv)->Unit(benchmark::kMillisecond);

} // namespace
