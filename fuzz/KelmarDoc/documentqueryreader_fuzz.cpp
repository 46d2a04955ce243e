// Document-query XML as a client might send it, read against a small definition set:
// any text reads or fails without crashing, every query it delivers is of a known
// document definition, names a table that passes the SQL-name check, and asks for
// the right Any only when the text says so; the same reader then reads a valid text.
//
// Input: the first byte chooses the form (bit 0: UTF-16 units, KelmarTest::FuzzText,
// else one byte per character, read as UTF-8); the rest is the text.
#include "fuzz_definitions.h"

#include <kelmardoc_documentquery_xmlreader.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DocumentDef.h>
#include <Lexmoor_SqlName.h>
#include <kelmar/testing/FuzzInput.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kDefinitions[] =
    "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Fuzz\">"
    "<kx:Tags><kx:Tag ID=\"KEY\"/><kx:Tag ID=\"A\"/></kx:Tags><kx:Segments><kx:Segment ID=\"ARCH\" "
    "KeyTag=\"KEY\"><kx:FieldDefs><kx:FieldDef Tag=\"KEY\"/><kx:FieldDef Tag=\"A\"/></kx:FieldDefs>"
    "</kx:Segment></kx:Segments><kx:DocumentDefs><kx:DocumentDef SqlDest=\"F\"><kx:BlockDef ID=\"FOND\" "
    "Segment=\"ARCH\"/></kx:DocumentDef></kx:DocumentDefs></kx:DefinitionSet>";

const char16_t kValid[] = u"<Query DocAdditionCriterion=\"dacIgnoreLockState\"><DocumentSQLQuery "
                          u"DocumentDefID=\"FOND\" Statement=\"S\"/></Query>";

struct Collector
{
    void Got(KelmarDoc::XMLDocumentQueryReaderImpl*, const KelmarDoc::DocumentQueryPtr& query)
    {
        queries.push_back(query);
    }
    std::vector<KelmarDoc::DocumentQueryPtr> queries;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    static const KelmarDef::DefinitionSetPtr definitions = KelmarDocFuzz::ReadDefinitions(kDefinitions);
    KelmarDoc::XMLDocumentQueryReader reader;
    Collector collector;
    reader.GetImpl().SetDefinitionSet(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions));
    reader.GetImpl().OnGotQuery.Bind<Collector, &Collector::Got>(&collector);

    const std::u16string chars = KelmarTest::FuzzText(data, size, data[0] & 1);
    try {
        if (data[0] & 1) {
            reader.ReadFromString(
                Textura::LightStringT<char16_t>(chars.c_str(), static_cast<int>(chars.size())));
        } else {
            const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
            reader.ReadFromString(Textura::LightStringT<char>(bytes.c_str(), static_cast<int>(bytes.size())));
        }
    } catch (const Faulter::InformativeException&) {
    }
    const bool saysAny = chars.find(u"Any") != std::u16string::npos;
    for (const KelmarDoc::DocumentQueryPtr& query : collector.queries) {
        if (query->GetDocumentDef().IsNull() || !Lexmoor::IsSafeSqlName(query->GetTableName()))
            std::abort();
        if (query->GetAccessRight() == KelmarDoc::arAny && !saysAny)
            std::abort();
    }

    collector.queries.clear();
    if (!reader.ReadFromString(Textura::LightStringT<char16_t>(kValid)) || collector.queries.size() != 1)
        std::abort();
    return 0;
}
