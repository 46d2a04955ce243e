// The attributes of one start element of the document XML format as its readers pass
// them on: views of names and values, namespace declarations left out.
#pragma once

#include <markwell_xmlcontenthandler.h>

namespace KelmarDoc::Private {

// One attribute of a start element.
struct XMLAttribute
{
    Markwell::XMLView name;
    Markwell::XMLView value;
};

// The attributes of one start element but its namespace declarations, in document
// order: views into the parser's memory during its start event, or into a copy that
// outlives the parse.
struct XMLAttributeList
{
    const XMLAttribute* items = nullptr;
    int count = 0;
};

} // namespace KelmarDoc::Private
