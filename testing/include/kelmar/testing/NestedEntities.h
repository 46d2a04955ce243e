// A document type whose entities expand ten times a level, "l3" the outermost: a
// reference to it makes the parser's guard against entity amplification report
// after its first expansions have come and gone, so a reader's error handler runs
// between expansions.
#pragma once

#include <string>

namespace KelmarTest {

inline std::string NestedEntities()
{
    return "<!DOCTYPE x [<!ENTITY l0 \"lollollollollollollollollollol\">"
           "<!ENTITY l1 \"&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;\">"
           "<!ENTITY l2 \"&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;\">"
           "<!ENTITY l3 \"&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;\">]>";
}

} // namespace KelmarTest
