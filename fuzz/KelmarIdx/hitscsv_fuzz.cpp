// Hit lists from CSV files: any bytes read through both readers without failing
// other than with the CSV layer's error for a file that ends after an escape.
#include <KelmarIdx_HitsCSV.h>

#include <Faulter_Exceptions.h>
#include <Streams_MemTypedStreams.h>

#include <cstdint>

namespace {

struct Sink
{
    int count = 0;
    void Term(KelmarIdx::TermHits_CSVReader*, KelmarIdx::TermHitPtr hit)
    {
        count += hit->GetDocInfoID() != 0;
    }
    void Doc(KelmarIdx::DocumentHits_CSVReader*, KelmarIdx::DocumentHitPtr hit)
    {
        count += hit->GetDocKey().Length();
    }
    void TermQuery(KelmarIdx::TermHits_CSVReader*, const Textura::LightStringT<char16_t>& q)
    {
        count += q.Length();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* begin = reinterpret_cast<const char*>(data);
    Sink sink;
    try {
        KelmarIdx::TermHits_CSVReader terms;
        terms.OnReadTermHit.Bind<Sink, &Sink::Term>(&sink);
        terms.OnReadQuery.Bind<Sink, &Sink::TermQuery>(&sink);
        terms.ReadFromStream(
            Streams::ITextReadStreamAPtr(Streams::MemTextReadStreamT<char>::Create(begin, begin + size)));
    } catch (const Faulter::InformativeException&) {
    }
    try {
        KelmarIdx::DocumentHits_CSVReader docs;
        docs.OnReadDocumentHit.Bind<Sink, &Sink::Doc>(&sink);
        docs.ReadFromStream(
            Streams::ITextReadStreamAPtr(Streams::MemTextReadStreamT<char>::Create(begin, begin + size)));
    } catch (const Faulter::InformativeException&) {
    }
    return 0;
}
