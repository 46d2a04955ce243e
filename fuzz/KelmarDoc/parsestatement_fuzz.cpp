// Statements with field references, parsed against a small block: any text gives a
// query whose parameters are "PARAM_0", "PARAM_1", ... one per pair of colons, or
// false without query, or one of the parse's errors: an unclosed reference (an odd
// number of colons), a path the segment does not define, or a bad repetition in
// brackets. Without the create flag the block keeps its fields.
//
// The block: the root of KelmarDocFuzz::ArchiveDocument, where "T[2]" is a field
// the segment defines and the block lacks.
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

KelmarDoc::QueryService& Service()
{
    static const Holdwell::AutoPtr<KelmarDocTest::MemorySession> session(
        new KelmarDocTest::MemorySession(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>()));
    return *session->GetQueryService();
}

bool StartsWith(const std::string& text, const char* start)
{
    return text.compare(0, std::char_traits<char>::length(start), start) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KelmarDocFuzz::PathInput input;
    if (!KelmarDocFuzz::ReadPathInput(data, size, input))
        return 0;
    const bool create = input.create;
    const String& statement = input.text;

    const KelmarDoc::DocumentPtr document = KelmarDocFuzz::ArchiveDocument();
    const KelmarDoc::BlockPtr root = document->GetRootBlock();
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
