// Field paths from clients and scripts, looked up in a small document: any text finds
// a field of the document or nothing, and raises nothing but the errors of a bad
// number in brackets and of an unclosed bracket, both only for a text holding "[".
// With the create flag, a field found lies in the document and is found again by the
// same path without creating anything.
//
// The document: KelmarDocFuzz::ArchiveDocument.
//
// Input: the first byte chooses the create flag (bit 0) and the text's encoding
// (bit 1: UTF-16 units, KelmarTest::FuzzText); the rest is the path.
#include "fuzz_documents.h"

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>

#include <Faulter_Errors.h>
#include <kelmar/testing/FuzzInput.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using String = Textura::StringT<char16_t>;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KelmarDocFuzz::PathInput input;
    if (!KelmarDocFuzz::ReadPathInput(data, size, input))
        return 0;
    const bool create = input.create;
    const String& path = input.text;

    const KelmarDoc::DocumentPtr document = KelmarDocFuzz::ArchiveDocument();
    const int fields = document->GetFieldCount();
    KelmarDoc::FieldPtr found;
    bool result = false;
    try {
        result = document->FindFieldByPath(path, found, create);
    } catch (const Faulter::InformativeException&) {
        if (KelmarDocFuzz::Count(path, u'[') == 0)
            std::abort();
        return 0;
    }
    if (result == found.IsNull())
        std::abort();
    if (!found.IsNull() && found->GetDocument().Get() != document.Get())
        std::abort();
    if (!create && document->GetFieldCount() != fields)
        std::abort();
    if (create && result) {
        // Found again, nothing more made.
        const int now = document->GetFieldCount();
        KelmarDoc::FieldPtr again;
        if (!document->FindFieldByPath(path, again, false) || again.Get() != found.Get() ||
            document->GetFieldCount() != now)
            std::abort();
    }
    return 0;
}
