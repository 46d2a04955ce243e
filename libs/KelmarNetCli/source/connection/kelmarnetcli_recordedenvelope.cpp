#include "kelmarnetcli_recordedenvelope.h"

#include "kelmarnetcli_names.h"

#include <KelmarNetBase_ResponseConstants.h>
#include <Vexbind_COMID.h>
#include <kelmarnetcli_clientrequest.h>

#include <span>

namespace KelmarNetCli {

bool IsSuccessEnvelope(const KelmarDoc::Private::XMLRecording& recording, const XMLResponseReader& reader)
{
    namespace RC = KelmarNet::ResponseConstants;
    if (recording.EventCount() == 0 || recording.IsEnd(0) || recording.DeclaresNamespaces(0) ||
        !SameName(recording.Name(0), RC::XML_ELEM_W_RESPONSE))
        return false;
    Textura::StringT<char16_t> requestID, result;
    const KelmarDoc::Private::XMLAttributeList attributes = recording.Attributes(0);
    for (const KelmarDoc::Private::XMLAttribute& attribute : std::span(attributes.items, attributes.count)) {
        if (SameName(attribute.name, RC::XML_ATTR_W_REQUEST_ID))
            requestID = Textura::StringT<char16_t>(attribute.value);
        else if (SameName(attribute.name, RC::XML_ATTR_W_RESULT))
            result = Textura::StringT<char16_t>(attribute.value);
        else
            return false;
    }
    return SameWordIC(result, RC::RESULT_SUCCESS) &&
           SameName(Vexbind::COMID(requestID).GetString(), reader.GetExpectedRequestID().GetString()) &&
           reader.GetRequest()->RequestOutputExpected();
}

} // namespace KelmarNetCli
