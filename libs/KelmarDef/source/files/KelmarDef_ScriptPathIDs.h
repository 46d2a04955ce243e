// IDs that a script path cannot hold as one of its parts. The script paths join the
// IDs of tags, segments, documents, indexes and sections unchanged
// ("/Scripts/Fields/<segment>/<tag>"), so an ID with '/' or '\', a control character,
// or "." or ".." names another object's scripts (tag "a/OnEnter" of a segment names
// the OnEnter script of its tag "a"), and a storage that mapped script paths to files
// another file. The IDs stay as they are (they compare exactly); the readers warn.
#pragma once

#include "support/KelmarDef_Resources.h"

#include <Textura_String.h>

namespace KelmarDef {
namespace Private {

inline bool BreaksScriptPath(const Textura::StringT<char16_t>& id)
{
    const int length = id.Length();
    if ((length == 1 && id[0] == u'.') || (length == 2 && id[0] == u'.' && id[1] == u'.'))
        return true;
    for (int i = 0; i < length; ++i) {
        const char16_t c = id[i];
        if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

// Warns through the reader's Warn(text, kind, quoted ID) when the ID breaks a script path.
template <class Warn>
void WarnOfScriptPathID(const Textura::StringT<char16_t>& id, const char16_t* kind, Warn warn)
{
    if (BreaksScriptPath(id))
        warn(LoadStringW(IDS_WARN_ID_BREAKS_SCRIPT_PATH, "IDS_WARN_ID_BREAKS_SCRIPT_PATH").c_str(),
             Textura::StringT<char16_t>(kind), id.SQuote());
}

} // namespace Private
} // namespace KelmarDef
