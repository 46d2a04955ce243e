// XMLSeqStreamSpec: an XML input given as bytes, read as a sequential stream.
#pragma once

#include "markwell_xmltoken.h"

#include <Holdwell_CoPtr.h>
#include <vosk_Arrays.h>

#include <platform/com.h>

namespace Markwell {

// Bytes of an XML document, read in place through a MemSequentialStream: UTF-16 little
// endian when unicode is set (the stream puts the mark FF FE in front), else UTF-8 (or
// whatever the document's own mark and declaration say). The array must outlive the
// descriptor and every use of its stream. The value is empty.
//
// Each GetStreamInterface gives a stream of its own from the first byte, so that the
// descriptor serves any number of reads (one stream, once read, would leave every
// later reader at its end).
class XMLSeqStreamSpec : public XMLSpec
{
public:
    XMLSeqStreamSpec(const vosk::ArrayT<unsigned char>& bytes, bool unicode);

    // A new stream over the bytes (it answers ISequentialStream).
    Holdwell::CoPtr<IUnknown> GetStreamInterface() const;
    bool IsUnicode() const { return m_unicode; }

private:
    const unsigned char* m_pBytes;
    int m_nCount;
    bool m_unicode;
};

} // namespace Markwell
