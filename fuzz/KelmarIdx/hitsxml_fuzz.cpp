// Hit lists and single hits from XML text: any bytes read through both list
// readers and the single-hit reader end in hits or in the reader's error, never
// in a crash or a hang.
#include <KelmarIdx_HitsXML.h>

#include <Faulter_Exceptions.h>

#include <cstdint>

namespace {

struct Sink
{
    int count = 0;
    void Term(KelmarIdx::TermHits_XMLReader*, KelmarIdx::TermHitPtr) { ++count; }
    void Doc(KelmarIdx::DocumentHits_XMLReader*, KelmarIdx::DocumentHitPtr) { ++count; }
};

template <class F>
void Guarded(F f)
{
    try {
        f();
    } catch (const Faulter::InformativeException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Textura::LightStringT<char> text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    Sink sink;
    Guarded([&] {
        KelmarIdx::TermHits_XMLReader reader;
        reader.OnReadHit.Bind<Sink, &Sink::Term>(&sink);
        reader.ReadFromString(text);
    });
    Guarded([&] {
        KelmarIdx::DocumentHits_XMLReader reader;
        reader.OnReadHit.Bind<Sink, &Sink::Doc>(&sink);
        reader.ReadFromString(text);
    });
    Guarded([&] {
        KelmarIdx::TermHit_XMLReader reader;
        reader.ReadFromString(Textura::StringT<char16_t>(Textura::StringT<char>(text)),
                              KelmarIdx::CreateTermHit());
    });
    return 0;
}
