// SOAP bodies from the network read as the results of a request named Find (see requestxml_fuzz.h).
#include <Askwell_SOAP.h>

#include "requestxml_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AskwellFuzz::Read(&Askwell::SOAP::ReadDynamicRequestResultsFromXML, data, size);
    return 0;
}
