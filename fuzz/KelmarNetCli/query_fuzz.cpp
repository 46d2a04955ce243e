// Any bytes as the body of a server's answer to the query requests: the lookup array,
// the SQL data and the table test. Every outcome is a result or an error of the
// system's family; a table read has rows of exactly its column count, and its first
// column one value a row. The first byte chooses the reader (bits 2 and 3) and the
// encoding (bit 1).
#include "numbereddefinitions.h"
#include "responsebody.h"

#include <Faulter_Exceptions.h>
#include <Holdwell_RefObject.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_request_lookuparray.h>
#include <kelmarnetcli_request_sqldata.h>
#include <kelmarnetcli_request_tableexists.h>

#include <Askwell_Query.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_FieldDef.h>

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

namespace R = KelmarNetCli::Requests;
template <class T>
using Object = Holdwell::AutoObject<T, Holdwell::RefObject>;
using StringArray = vosk::ArrayT<Textura::StringT<char16_t>>;

// The field of the lookup, once.
const Holdwell::AutoPtrC<KelmarDef::FieldDef>& Field()
{
    static const Holdwell::AutoPtrC<KelmarDef::FieldDef> field = [] {
        const KelmarDef::DefinitionSetPtr& set = KelmarNetCliFuzz::NumberedDefinitions();
        return KelmarDef::GetFieldDef(KelmarDef::DefinitionSetPtrC(set), u"DOC/NUM");
    }();
    return field;
}

Holdwell::CoPtrC<Askwell::IQuery> Query()
{
    return Holdwell::CoPtrC<Askwell::IQuery>(
        Askwell::SelectQuery::Create(u"NUM", u"T", Holdwell::CoPtrC<Askwell::IFilter>(), u"NUM", false));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<KelmarNetCliFuzz::ResponseBody> input =
        KelmarNetCliFuzz::ResponseBody::Of(data, size, 2);
    if (!input)
        return 0;
    const auto& [body, length, encoding] = *input;
    const KelmarNetCli::NetConnectionPtr& connection = KelmarNetCliFuzz::Connection();
    const Vexbind::COMID& id = KelmarNetCliFuzz::SeedRequestID();
    try {
        switch ((data[0] >> 2) & 3) {
        case 0: {
            Object<R::LookupArray::Request> lookup(connection.Get(), Textura::StringT<char16_t>(u"K"),
                                                   Field(), 1031, Query());
            lookup.SetRequestID(id);
            lookup.DoReadResponse(body, length, encoding);
            bool result = false;
            StringArray values;
            StringArray names;
            lookup.GetResult(result, values, names);
            break;
        }
        case 1: {
            Object<R::SQLData::Request> select(connection.Get(), Query(), 0);
            select.SetRequestID(id);
            select.DoReadResponse(body, length, encoding);
            R::SQLData::Request::Table table;
            StringArray names;
            select.GetData(table, names);
            for (int r = 0; r < table.GetRowCount(); ++r) {
                StringArray row;
                table.GetRow(r, row);
                if (row.Count() != table.GetColCount())
                    std::abort();
            }
            StringArray first;
            select.GetFirstColumn(first);
            if (!select.IsEmpty() && first.Count() != table.GetRowCount())
                std::abort();
            break;
        }
        default: {
            Object<R::TableExists::Request> exists(connection.Get(), Textura::StringT<char16_t>(u"T_HIST"));
            exists.SetRequestID(id);
            exists.DoReadResponse(body, length, encoding);
            exists.GetResult();
        }
        }
    } catch (const Faulter::InformativeException&) {
    }
    return 0;
}
