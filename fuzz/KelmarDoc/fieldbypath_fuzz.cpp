// Field paths from clients and scripts, looked up in a small document: any text finds
// a field of the document or nothing, and raises nothing but the errors of a bad
// number in brackets and of an unclosed bracket, both only for a text holding "[".
// With the create flag, a field found lies in the document and is found again by the
// same path without creating anything.
//
// The document: a root block FOND keyed 1 with A, two repetitions of T and a group G
// holding M; below it a block SER keyed 2 with A.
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

const char kDefinitions[] =
    "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Fuzz\">"
    "<kx:Tags><kx:Tag ID=\"KEY\"/><kx:Tag ID=\"A\"/><kx:Tag ID=\"T\"/><kx:Tag ID=\"G\"/><kx:Tag ID=\"M\"/>"
    "</kx:Tags><kx:Segments><kx:Segment ID=\"ARCH\" KeyTag=\"KEY\"><kx:FieldDefs><kx:FieldDef Tag=\"KEY\"/>"
    "<kx:FieldDef Tag=\"A\"/><kx:FieldDef Tag=\"T\" Repeated=\"true\"/><kx:FieldDef Tag=\"G\">"
    "<kx:FieldDef Tag=\"M\"/></kx:FieldDef></kx:FieldDefs></kx:Segment></kx:Segments><kx:DocumentDefs>"
    "<kx:DocumentDef SqlDest=\"F\"><kx:BlockDef ID=\"FOND\" Segment=\"ARCH\"><kx:BlockDef ID=\"SER\" "
    "Segment=\"ARCH\"/></kx:BlockDef></kx:DocumentDef></kx:DocumentDefs></kx:DefinitionSet>";

KelmarDoc::DocumentPtr MakeDocument()
{
    static const KelmarDef::DefinitionSetPtr set = KelmarDocFuzz::ReadDefinitions(kDefinitions);
    const KelmarDoc::DocumentPtr document = KelmarDocFuzz::NewDocument(set, u"FOND", u"1");
    const KelmarDoc::BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"A", String(u"a"));
    root->CreateChildField(u"T", String(u"t0"));
    root->CreateChildField(u"T", String(u"t1"));
    root->GetChildField(u"G")->CreateChildField(u"M", String(u"m"));
    const KelmarDoc::BlockPtr series =
        root->CreateChildBlock(root->GetBlockDef()->GetChildBlockDefs().c_At());
    series->SetChildFieldValue(u"KEY", String(u"2"));
    series->SetChildFieldValue(u"A", String(u"s"));
    return document;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const bool create = data[0] & 1;
    const std::u16string chars = KelmarTest::FuzzText(data, size, data[0] & 2);
    const String path(chars.c_str(), static_cast<int>(chars.size()));

    const KelmarDoc::DocumentPtr document = MakeDocument();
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
