// Synonym sets from XML text: any bytes fill a set or end in the reader's error;
// whatever was read keeps the set's invariants (every word found again in its ring).
#include <KelmarIdx_SynonymsXML.h>

#include <Faulter_Exceptions.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Textura::StringT<char16_t> text(
        Textura::StringT<char>(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    const KelmarIdx::SynonymSetPtr set(new KelmarIdx::SynonymSet(false));
    try {
        KelmarIdx::XMLSynonymSetReader reader;
        reader.ReadFromString(text, set);
    } catch (const Faulter::InformativeException&) {
    }
    int words = 0;
    vosk::ArrayT<KelmarIdx::SynonymRingPtr> rings;
    set->GetRings(rings);
    for (int i = 0; i < rings.Count(); ++i) {
        vosk::ArrayT<Textura::StringT<char16_t>> values;
        rings[i]->GetSynonyms(values);
        words += values.Count();
        for (int j = 0; j < values.Count(); ++j) {
            KelmarIdx::SynonymRingPtr ring;
            if (!set->FindRingBySynonym(values[j], ring) || ring.Get() != rings[i].Get())
                std::abort();
        }
    }
    if (words != set->GetSynonymCount())
        std::abort();
    return 0;
}
