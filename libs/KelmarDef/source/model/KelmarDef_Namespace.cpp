/*
 * Holds the UTF-16 text of the model's XML schema namespace.
 */
#include <KelmarDef_Namespace.h>

namespace KelmarDef {

const Textura::LightStringT<char16_t>
    g_KelmarDefinitionNameSpace(u"http://kelmar.org/Kelmar/DefService/XMLSchema");

} // namespace KelmarDef
