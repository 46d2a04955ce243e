// The namespace of the definition service's XML formats, bound to the prefix "kx".
#pragma once

#include <Textura_LightString.h>

namespace KelmarDef {

// "http://kelmar.org/Kelmar/DefService/XMLSchema"
extern const Textura::LightStringT<char16_t> g_KelmarDefinitionNameSpace;

} // namespace KelmarDef
