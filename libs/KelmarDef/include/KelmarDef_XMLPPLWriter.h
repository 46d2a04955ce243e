// Writes a path-panel mask as a whole XML document: the root element
// "kx:PathPanelMask" with its namespace declaration around the mask's elements.
// The caller begins the writing (BeginWriteUTF8, BeginWriteUTF16, ...) before
// Write and ends it with EndWrite afterwards.
#pragma once

#include <KelmarDef_PathPanelMaskExpressions.h>

#include <markwell_xmlwriter2.h>

namespace KelmarDef::PathPanelMask {

class XMLPPLWriter : public Markwell::XMLWriter2
{
public:
    // The flag is kept for the callers that pass one; it changes nothing.
    explicit XMLPPLWriter(bool threadSafe = false);

    // An empty mask raises the null-data error.
    void Write(const Holdwell::AutoPtrC<Expression>& mask);
};

} // namespace KelmarDef::PathPanelMask
