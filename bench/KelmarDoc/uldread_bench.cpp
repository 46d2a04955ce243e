// Reading the document set of the XML benchmarks (1,000 documents of 50 fields in
// three blocks), as the ULD writer writes it in code page 850, into documents with
// the ULD reader; beside the same bytes cut into lines, converted from code page 850
// to UTF-16 line by line with glibc's iconv and split into tag and value, which is
// the text work of the reader without building documents.
#include "bench_documentset.h"

#include <kelmardoc_ulddocreader.h>
#include <kelmardoc_ulddocwriter.h>

#include <Streams_MemTypedStreams.h>

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace KelmarDocBench;

// The text is written once, on the first call, and stays in memory until the program ends. Both
// benchmarks read these same bytes, and the read stream can point straight into them.
const std::string& ULDText()
{
    static const std::string text = [] {
        const Streams::DynamicMemTextWriteStreamAPtr out = Streams::DynamicMemTextWriteStreamA::Create();
        KelmarDoc::ULDDocWriter writer;
        writer.BeginWrite(Streams::IWriteStreamPtr(out));
        for (const KelmarDoc::DocumentPtr& document : Documents())
            writer.Write(KelmarDoc::DocumentPtrC(document));
        // The writing has to be finished before the bytes are taken from the stream.
        writer.EndWrite();
        const Textura::StringT<char> bytes = out->GetString();
        return std::string(bytes.c_str(), static_cast<std::size_t>(bytes.Length()));
    }();
    return text;
}

void BM_DocumentSetReadULD(benchmark::State& state)
{
    const std::string& text = ULDText();
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions(Definitions());
    for (auto _ : state) {
        // Reader and counter are new in each iteration, so the count starts afresh and setting up
        // the reader is part of the time.
        const Holdwell::AutoPtr<KelmarDoc::ULDDocReader> reader(new KelmarDoc::ULDDocReader(false));
        Counter counter;
        // Bound before the read starts, since the documents are counted as the reader hands them
        // over.
        reader->OnGotDocument.Bind<Counter, &Counter::Got>(&counter);
        Expect(reader->ReadFromStream(
            KelmarDoc::ULDDocReader::ReadStreamPtr(
                Streams::MemTextReadStreamT<char>::Create(text.data(), text.data() + text.size())),
            definitions));
        // Checked in each pass, so that a read which stops early is not taken for a fast one.
        Expect(counter.count == kDocuments);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_DocumentSetReadULD)->Unit(benchmark::kMillisecond);

void BM_DocumentSetReadULD__iconv(benchmark::State& state)
{
    const std::string& text = ULDText();
    // One converter serves all lines; code page 850 has no shift states, so nothing carries over
    // between them. Naming the byte order keeps iconv from writing a byte order mark, which plain
    // UTF-16 could put in front.
    const iconv_t cd = iconv_open("UTF-16LE", "CP850");
    std::size_t fields = 0;
    for (auto _ : state) {
        std::vector<std::pair<std::u16string, std::u16string>> parsed;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            // A last line without a newline runs to the end of the text; start then passes the
            // size and the loop ends.
            if (end == std::string::npos)
                end = text.size();
            std::size_t length = end - start;
            // The length test comes first, as an empty line has no last character to look at.
            if (length > 0 && text[start + length - 1] == '\r')
                --length;
            // A byte of code page 850 becomes one UTF-16 unit, so lines of up to 512 bytes fit.
            char16_t buffer[512];
            char* in = const_cast<char*>(text.data() + start);
            std::size_t inLeft = length;
            char* out = reinterpret_cast<char*>(buffer);
            std::size_t outLeft = sizeof buffer;
            iconv(cd, &in, &inLeft, &out, &outLeft);
            // iconv has moved out past the last byte written; half that distance is the number of
            // units, so 20 bytes make 10.
            const std::u16string line(buffer,
                                      static_cast<std::size_t>(out - reinterpret_cast<char*>(buffer)) / 2);
            // Splits at the first "= " only: "KEY= a= b" gives "KEY" and "a= b". Lines without it
            // are left out.
            const std::size_t equals = line.find(u"= ");
            if (equals != std::u16string::npos)
                parsed.emplace_back(line.substr(0, equals), line.substr(equals + 2));
            start = end + 1;
        }
        fields = parsed.size();
        benchmark::DoNotOptimize(parsed.data());
    }
    iconv_close(cd);
    // 50 fields and 3 further lines make 53 per document, 53,000 for the 1,000 documents. The
    // count is that of the last pass.
    Expect(fields == static_cast<std::size_t>(kDocuments) * (20 + 20 + 10 + 3));
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_DocumentSetReadULD__iconv)->Unit(benchmark::kMillisecond);

} // namespace
