/*
 * Reads a change answer through a table of slots that tie each attribute name to its target, then
 * converts the problematic count separately.
 */
#include "kelmarnetcli_changeresponse.h"

#include "connection/kelmarnetcli_responseattributereader.h"

#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlhelpers.h>

namespace KelmarNetCli::Requests {

void ReadChangeCounts(const Textura::LightStringT<char16_t>& element,
                      const Markwell::XMLElementAttributes& attributes, ChangeCounts& counts)
{
    // The two change answers share their attribute names.
    namespace RS = KelmarNet::ResponseConstants::ChangeDocumentLockState;
    using Attributes = ResponseAttributeReader;
    // Taken as text first: an optional slot lets an absent attribute through, and the conversion
    // below then reports it.
    Textura::StringT<char16_t> problematic;
    Attributes::Slot slots[] = {
        Attributes::Optional(RS::XML_ATTR_W_LOGMESSAGE, counts.logMessage),
        Attributes::Required(RS::XML_ATTR_W_PROCESSEDCOUNT, counts.processed),
        Attributes::Optional(RS::XML_ATTR_W_PROBLEMATICCOUNT, problematic),
    };
    Attributes::Read(element, attributes, slots);
    // Has to follow Read, which fills the text.
    if (!Attributes::ToInt(problematic, counts.problematic))
        Markwell::ErrInvalidAttributeValue(element, RS::XML_ATTR_W_PROBLEMATICCOUNT, problematic);
}

} // namespace KelmarNetCli::Requests
