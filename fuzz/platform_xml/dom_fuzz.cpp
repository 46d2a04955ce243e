// DOM loading of any bytes: no crash, hang or leak, and whatever loads must save
// as a document that loads again (nothing malformed or forbidden is ever written).
#include "platform/xmldom.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform::xml;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Document doc;
    if (!doc.LoadBytes(bytes)) {
        if (doc.LastParseError().reason.empty())
            std::abort();
        return 0;
    }
    (void)doc.Xml();
    (void)doc.Text();
    std::string saved = doc.SaveToBytes();
    Document again;
    if (!again.LoadBytes(saved))
        std::abort();
    return 0;
}
