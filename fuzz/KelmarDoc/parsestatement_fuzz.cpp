// Statements with field references, parsed against a small block: any text gives a
// query whose parameters are "PARAM_0", "PARAM_1", ... one per pair of colons, or
// false without query, or one of the parse's errors: an unclosed reference (an odd
// number of colons), a path the segment does not define, or a bad repetition in
// brackets. Without the create flag the block keeps its fields.
//
// The block: the root FOND keyed 1 with A, two repetitions of T and a group G of M.
//
// Input: the first byte chooses the create flag (bit 0) and the text's encoding
// (bit 1: UTF-16 units, KelmarTest::FuzzText); the rest is the statement.
#include "fuzz_documents.h"
#include "kelmardoc_MemoryStore.h"

#include <kelmardoc_field.h>
#include <kelmardoc_interfaces.h>

#include <Askwell_Query.h>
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
    "<kx:Tag ID=\"B\"/></kx:Tags><kx:Segments><kx:Segment ID=\"ARCH\" KeyTag=\"KEY\"><kx:FieldDefs>"
    "<kx:FieldDef Tag=\"KEY\"/><kx:FieldDef Tag=\"A\"/><kx:FieldDef Tag=\"B\"/>"
    "<kx:FieldDef Tag=\"T\" Repeated=\"true\"/><kx:FieldDef Tag=\"G\"><kx:FieldDef Tag=\"M\"/></kx:FieldDef>"
    "</kx:FieldDefs></kx:Segment></kx:Segments><kx:DocumentDefs><kx:DocumentDef SqlDest=\"F\">"
    "<kx:BlockDef ID=\"FOND\" Segment=\"ARCH\"/></kx:DocumentDef></kx:DocumentDefs></kx:DefinitionSet>";

const KelmarDef::DefinitionSetPtr& Definitions()
{
    static const KelmarDef::DefinitionSetPtr set = KelmarDocFuzz::ReadDefinitions(kDefinitions);
    return set;
}

KelmarDoc::QueryService& Service()
{
    static const Holdwell::AutoPtr<KelmarDocTest::MemorySession> session(
        new KelmarDocTest::MemorySession(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(Definitions())));
    return *session->GetQueryService();
}

bool StartsWith(const std::string& text, const char* start)
{
    return text.compare(0, std::char_traits<char>::length(start), start) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const bool create = data[0] & 1;
    const std::u16string chars = KelmarTest::FuzzText(data, size, data[0] & 2);
    const String statement(chars.c_str(), static_cast<int>(chars.size()));

    const KelmarDoc::DocumentPtr document = KelmarDocFuzz::NewDocument(Definitions(), u"FOND", u"1");
    const KelmarDoc::BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"A", String(u"a"));
    root->CreateChildField(u"T", String(u"t0"));
    root->CreateChildField(u"T", String(u"t1"));
    root->GetChildField(u"G")->CreateChildField(u"M", String(u"m"));
    const int fields = document->GetFieldCount();
    const int colons = KelmarDocFuzz::Count(statement, u':');

    Holdwell::CoPtr<Askwell::SQLQuery> query;
    bool parsed = false;
    try {
        parsed = Service().ParseStatement(root, statement, query, create);
    } catch (const Faulter::InformativeException& e) {
        const std::string message = e.what();
        const bool expected =
            (colons % 2 == 1 && StartsWith(message, "Unclosed field value in statement: ")) ||
            StartsWith(message, "Cannot find FieldDef specified by FieldPath ") ||
            KelmarDocFuzz::Count(statement, u'[') > 0;
        if (!expected)
            std::abort();
        return 0;
    }
    // A reference to a field the block lacks stops the parse before a later one is read.
    if ((parsed && colons % 2 == 1) || parsed == query.IsNull())
        std::abort();
    if (!create && document->GetFieldCount() != fields)
        std::abort();
    if (parsed) {
        int n = 0;
        for (Askwell::QueryParamIterator it = query->GetParams(); !it.AtEnd(); it.Next(), ++n) {
            if (!(it.c_At()->GetName() == String(u"PARAM_") + String().FromInt(n)))
                std::abort();
        }
        if (n != colons / 2)
            std::abort();
    }
    return 0;
}
