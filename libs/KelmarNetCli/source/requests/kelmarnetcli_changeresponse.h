// The answer of the two batch changes (lock state, status), whose element carries
// the run's log text and its two counts:
//
//   <element [LogMessage="<text>"] ProcessedCount="<integer>" ProblematicCount="<integer>"/>
//
// "ProcessedCount" is required; "ProblematicCount" has no presence check of its
// own, so that an absent one fails as the invalid value ''. Both counts are read
// from their first digits, text after them ignored.
#pragma once

#include <Textura_LightString.h>
#include <Textura_String.h>
#include <markwell_xmlcontenthandler.h>

namespace KelmarNetCli::Requests {

struct ChangeCounts
{
    Textura::StringT<char16_t> logMessage;
    int processed = 0;
    int problematic = 0;
};

// The element's attributes into `counts`; a failure leaves `counts` to be dropped.
void ReadChangeCounts(const Textura::LightStringT<char16_t>& element,
                      const Markwell::XMLElementAttributes& attributes, ChangeCounts& counts);

} // namespace KelmarNetCli::Requests
