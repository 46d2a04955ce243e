// Stop-word and positive-word lists from XML text: any bytes give words or the
// reader's error through both readers, never a crash or a hang.
#include <KelmarIdx_WordListsXML.h>

#include <Faulter_Exceptions.h>
#include <vosk_Arrays.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Textura::StringT<char16_t> text(
        Textura::StringT<char>(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    vosk::ArrayT<Textura::StringT<char16_t>> words;
    try {
        KelmarIdx::XMLStopWordsReader reader;
        reader.ReadFromString(
            text, KelmarIdx::WordInserter(vosk::ArrayInserterT<Textura::StringT<char16_t>>(&words)));
    } catch (const Faulter::InformativeException&) {
    }
    try {
        KelmarIdx::XMLPositiveWordsReader reader;
        reader.ReadFromString(
            text, KelmarIdx::WordInserter(vosk::ArrayInserterT<Textura::StringT<char16_t>>(&words)));
    } catch (const Faulter::InformativeException&) {
    }
    return 0;
}
