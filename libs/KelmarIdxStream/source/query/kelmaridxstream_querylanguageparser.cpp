#include "kelmaridxstream_querylanguageparser.h"

#include <Textura_Functions.h>

namespace KelmarIdxStream_QueryLanguage {

bool IsTermDelimiter(char16_t ch)
{
    if (Textura::IsSpace(ch))
        return true;
    return ch == u'(' || ch == u')' || ch == u'=' || ch == u'<' || ch == u'>';
}

} // namespace KelmarIdxStream_QueryLanguage
