// The definitions the client's query and proxy targets make their requests with: one
// type "DOC" of one field "NUM", its key, stored in "T"; read once.
#pragma once

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>

namespace KelmarNetCliFuzz {

inline const KelmarDef::DefinitionSetPtr& NumberedDefinitions()
{
    static const KelmarDef::DefinitionSetPtr set = [] {
        const KelmarDef::DefinitionSetPtr read = KelmarDef::CreateDefinitionSet(false);
        KelmarDef::XMLDefReader reader(false);
        reader.ReadFromString(
            Textura::LightStringT<char>(
                "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"F\">"
                "<kx:Tags><kx:Tag ID=\"NUM\"/></kx:Tags><kx:Segments><kx:Segment ID=\"DOC\" KeyTag=\"NUM\">"
                "<kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/></kx:FieldDefs></kx:Segment></kx:Segments>"
                "<kx:DocumentDefs><kx:DocumentDef SqlDest=\"T\"><kx:BlockDef ID=\"DOC\" Segment=\"DOC\"/>"
                "</kx:DocumentDef></kx:DocumentDefs></kx:DefinitionSet>"),
            read);
        return read;
    }();
    return set;
}

} // namespace KelmarNetCliFuzz
