// MoskXML bodies from the network read as a request (see requestxml_fuzz.h).
#include <Askwell_MoskXML.h>

#include "requestxml_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AskwellFuzz::Read(&Askwell::MoskXML::ReadDynamicRequestFromXML, data, size);
    return 0;
}
