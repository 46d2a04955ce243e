// Any bytes as the MoskXML body of a "ContinueFileTransfer" answer, read by the file
// transfer's own reader and by the general results reader with the decoding the
// transfer applies to its results: a body the own reader takes must read to the same
// bytes and end flag the general way (and never be refused there); every other
// outcome is a refusal or an error of the system's family.
#include <kelmarnetcli_filetransferchunkreader.h>

#include <Askwell_MoskXML.h>
#include <Faulter_Exceptions.h>
#include <ZEPT_Properties.h>
#include <ZEPT_TextUtils.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 262144)
        return 0;
    const Textura::LightStringT<char> body(reinterpret_cast<const char*>(data), static_cast<int>(size));
    static KelmarNetCli::FileTransferChunkReader reader; // kept between bodies, as in a transfer
    bool taken = false;
    try {
        taken = reader.ReadResultsBody(body);
    } catch (const Faulter::InformativeException&) {
        std::abort(); // the reader refuses by answering false, never by raising
    }
    vosk::ArrayT<unsigned char> bytes;
    bool endOfFile = false;
    try {
        const Holdwell::CoPtr<ZEPT::IEditProperties> results = ZEPT::CreateEditProperties();
        Askwell::MoskXML::ReadDynamicRequestResultsFromXML(results, {}, body);
        Textura::StringT<char16_t> text;
        ZEPT::Convert(text, ZEPT::GetProperty(ZEPT::IPropertiesPtrC(results), u"ReadBytes"));
        ZEPT::DecodeHex(text, bytes);
        ZEPT::Convert(endOfFile, ZEPT::GetProperty(ZEPT::IPropertiesPtrC(results), u"EndOfFile"));
    } catch (const Faulter::InformativeException&) {
        if (taken)
            std::abort();
        return 0;
    }
    if (taken && (endOfFile != reader.IsEndOfFile() || bytes.Count() != reader.GetBytes().Count() ||
                  (bytes.Count() > 0 &&
                   std::memcmp(bytes.GetData(), reader.GetBytes().GetData(), bytes.Count()) != 0)))
        std::abort();
    return 0;
}
