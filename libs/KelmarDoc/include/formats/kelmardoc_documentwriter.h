// The sink of documents that the exporters and the external sorter write through,
// whatever the format: one document at a time into a wide or a narrow text stream.
// What one call writes (a lone document element, a complete text) is the format's.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Streams_Interfaces.h>

#include <platform/com.h>

namespace KelmarDoc {

class Document;

struct IDocumentWriter : public IUnknown
{
    virtual void Write(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                       const Holdwell::AutoPtrC<Document>& document) = 0;
    virtual void Write(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
                       const Holdwell::AutoPtrC<Document>& document) = 0;

protected:
    ~IDocumentWriter() = default;
};

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IDocumentWriter, 0x0FB2C96F, 0x06C2, 0x4781, 0x96, 0x44, 0xB4, 0xF9, 0xC2,
                     0x43, 0x40, 0x85);
