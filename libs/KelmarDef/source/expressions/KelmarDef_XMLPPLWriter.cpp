/*
 * Writes a mask as one kx:PathPanelMask element that declares the kx namespace, with the
 * expression tree writing itself inside. Both the mask and the stream must be set beforehand.
 */
#include "KelmarDef_XMLPPLWriter.h"

#include <Faulter_Errors.h>

namespace KelmarDef::PathPanelMask {

XMLPPLWriter::XMLPPLWriter(bool) {}

void XMLPPLWriter::Write(const Holdwell::AutoPtrC<Expression>& mask)
{
    const Expression& expression = *mask;
    Markwell::XMLWriteStream& stream = *GetStream();
    stream.BeginWriteElement(u"kx:PathPanelMask");
    stream.WriteAttribute(u"xmlns:kx", u"x-schema:PathPanelMask-schema.xml");
    expression.WriteXML(stream);
    stream.EndWriteElement(u"kx:PathPanelMask");
}

} // namespace KelmarDef::PathPanelMask
