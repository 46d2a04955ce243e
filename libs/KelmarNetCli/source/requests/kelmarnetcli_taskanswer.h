// The answer of a request that starts a server task: one "Task" element whose
// required "ID" names the task; any other element or attribute is refused.
#pragma once

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <KelmarNetBase_ResponseConstants.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>
#include <markwell_xmlhelpers.h>

namespace KelmarNetCli::Private {

// The task id's text of the element; raises for anything but a "Task" with an "ID".
inline Textura::StringT<char16_t> ReadTaskAnswer(const Markwell::XMLView& qName,
                                                 const Markwell::XMLElementAttributes& attributes)
{
    namespace RS = KelmarNet::ResponseConstants::UpdateDocuments;
    using Attributes = ResponseAttributeReader;
    if (!SameName(qName, RS::XML_ELEM_W_TASK))
        Markwell::ErrUnrecognizedElement(qName);
    Textura::StringT<char16_t> id;
    Attributes::Slot slots[] = {Attributes::Required(RS::XML_ATTR_W_TASK_ID, id)};
    Attributes::Read(qName, attributes, slots);
    return id;
}

} // namespace KelmarNetCli::Private
