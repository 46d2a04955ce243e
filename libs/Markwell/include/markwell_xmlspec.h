// XMLSeqStreamSpec: an XML input given as bytes, read as a sequential stream.
#pragma once

#include "markwell_xmltoken.h"

#include <string>
#include <string_view>

namespace Markwell {

// Bytes of an XML document: UTF-16 little endian when unicode is set, else UTF-8
// (or whatever the document's own mark and declaration say). The bytes are copied.
class XMLSeqStreamSpec : public XMLSpec
{
public:
    XMLSeqStreamSpec(std::string_view bytes, bool unicode)
        : XMLSpec(tSeqStream), m_bytes(bytes), m_unicode(unicode)
    {}

    std::string_view GetBytes() const { return m_bytes; }
    bool IsUnicode() const { return m_unicode; }

private:
    std::string m_bytes;
    bool m_unicode;
};

} // namespace Markwell
