// What the index requests of this folder share: the rows they add to the request
// table, and the reading of the body element that names an index by its id.
#pragma once

#include <kelmarnetsrv_xmlrequestreader.h>

#include <Textura_String.h>
#include <markwell_xmlcontenthandler.h>

#include <vector>

namespace KelmarNetSrv {

// "OpenIndex", "CloseIndex", "DiscoverIndexes" and the three default word lists, added
// by the server object after the rows of the downloads folder.
void AddRequestRows_indexservice(RequestTable& table);

// The root element `element` with the one attribute "IndexID". Another element raises
// the unrecognised-element error, one inside an open element the must-be-root error,
// another attribute the unrecognised-attribute error, an absent or empty id the
// missing-attribute error.
Textura::StringT<char16_t> ReadIndexIDElement(const Markwell::XMLView& qName,
                                              const Markwell::XMLAttributesPtr& attributes,
                                              const Textura::LightStringT<char16_t>& element,
                                              const std::vector<Textura::StringT<char16_t>>& openElements);

} // namespace KelmarNetSrv
