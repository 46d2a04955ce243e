// Field paths from scripts and hyperlinks, resolved below a block with and without
// creating, and turned into tag paths. Every path of the input runs against one
// document, so that created fields accumulate:
//   - only a path holding "[" may raise, and only the error of a bad number in
//     brackets or of an unclosed bracket;
//   - a path makes at most one field per step (a step ends at "." or "]"), and none
//     without the create flag;
//   - a field found lies in the document, is found again by the same path without
//     creating, and, for a path with at most one "/" (the two read different
//     prefixes), its definition's tag path is the tag path of the path;
//   - the tag path never raises without its flag, gives "" exactly where the raising
//     form raises, and holds no "[" and no "/".
//
// The document: a root block U keyed 1 with two repetitions of the group A (members B
// and C), T and a child block keyed 2.
//
// Input: the first byte chooses the create flag (bit 0) and the encoding (bit 1:
// UTF-16 units, KelmarTest::FuzzText); the rest is a list of paths separated by line
// feeds.
#include "fuzz_documents.h"

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>
#include <kelmardoc_taghelpers.h>

#include <Faulter_Errors.h>
#include <Textura_Compare.h>
#include <kelmar/testing/FuzzInput.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using String = Textura::StringT<char16_t>;

const char kDefinitions[] =
    "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Fuzz\">"
    "<kx:Tags><kx:Tag ID=\"KEY\"/><kx:Tag ID=\"A\"/><kx:Tag ID=\"B\"/><kx:Tag ID=\"C\"/><kx:Tag ID=\"T\"/>"
    "</kx:Tags><kx:Segments><kx:Segment ID=\"UNIT\" KeyTag=\"KEY\"><kx:FieldDefs><kx:FieldDef Tag=\"KEY\"/>"
    "<kx:FieldDef Tag=\"A\" Repeated=\"true\"><kx:FieldDef Tag=\"B\"/><kx:FieldDef Tag=\"C\"/></kx:FieldDef>"
    "<kx:FieldDef Tag=\"T\" Repeated=\"true\"/></kx:FieldDefs></kx:Segment></kx:Segments><kx:DocumentDefs>"
    "<kx:DocumentDef SqlDest=\"U\"><kx:BlockDef ID=\"U\" Segment=\"UNIT\"><kx:BlockDef ID=\"SUB\" "
    "Segment=\"UNIT\"/></kx:BlockDef></kx:DocumentDef></kx:DocumentDefs></kx:DefinitionSet>";

KelmarDoc::DocumentPtr MakeDocument()
{
    static const KelmarDef::DefinitionSetPtr set = KelmarDocFuzz::ReadDefinitions(kDefinitions);
    const KelmarDoc::DocumentPtr document = KelmarDocFuzz::NewDocument(set, u"U", u"1");
    const KelmarDoc::BlockPtr root = document->GetRootBlock();
    root->CreateChildField(u"A", String())->SetChildFieldValue(u"B", String(u"b0"));
    root->CreateChildField(u"A", String())->SetChildFieldValue(u"C", String(u"c1"));
    root->SetChildFieldValue(u"T", String(u"t"));
    root->CreateChildBlock(root->GetBlockDef()->GetChildBlockDefs().c_At())
        ->SetChildFieldValue(u"KEY", String(u"2"));
    return document;
}

using KelmarDocFuzz::Count;

bool Same(const String& a, const String& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

void Check(const KelmarDoc::DocumentPtr& document, const String& path, bool create)
{
    const KelmarDoc::BlockPtr root = document->GetRootBlock();
    const int before = document->GetFieldCount();
    KelmarDoc::FieldPtr found;
    bool result = false;
    try {
        result = root->FindDescendantField(path, found, create);
    } catch (const Faulter::InformativeException&) {
        if (Count(path, u'[') == 0)
            std::abort();
    }
    if (result == found.IsNull())
        std::abort();
    const int made = document->GetFieldCount() - before;
    if (made < 0 || (!create && made != 0) || made > Count(path, u'.') + Count(path, u']') + 1)
        std::abort();

    int lastIndex = 0;
    const String tagPath = KelmarDoc::TagHelpers::FieldPathToTagPath(path, lastIndex, false);
    if (Count(tagPath, u'[') != 0 || Count(tagPath, u'/') != 0)
        std::abort();
    bool raised = false;
    try {
        if (!Same(KelmarDoc::TagHelpers::FieldPathToTagPath(path, true), tagPath))
            std::abort();
    } catch (const Faulter::InformativeException&) {
        raised = true;
    }
    if (raised && !tagPath.IsEmpty())
        std::abort();

    if (!result)
        return;
    if (found->GetDocument().Get() != document.Get())
        std::abort();
    if (Count(path, u'/') <= 1 && !Same(found->GetFieldDef()->GetTagPath(), tagPath))
        std::abort();
    const int now = document->GetFieldCount();
    KelmarDoc::FieldPtr again;
    if (!root->FindDescendantField(path, again, false) || again.Get() != found.Get() ||
        document->GetFieldCount() != now)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const bool create = data[0] & 1;
    const std::u16string chars = KelmarTest::FuzzText(data, size, data[0] & 2);
    const KelmarDoc::DocumentPtr document = MakeDocument();
    std::size_t start = 0;
    while (start <= chars.size()) {
        std::size_t end = chars.find(u'\n', start);
        if (end == std::u16string::npos)
            end = chars.size();
        Check(document, String(chars.c_str() + start, static_cast<int>(end - start)), create);
        start = end + 1;
    }
    return 0;
}
