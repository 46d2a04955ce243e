// Any bytes as the body of the server's answer to "GetSQLData", in either encoding (the
// first byte's bit 0), read by a request that takes an answer in the server's own form
// without the parser and by one that parses every answer: every outcome is a result or
// an error of the system's family, and both reads end alike with the same table and
// column names.
#include "responsebody.h"

#include <Askwell_Query.h>
#include <Faulter_Exceptions.h>
#include <Holdwell_RefObject.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_request_sqldata.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

namespace R = KelmarNetCli::Requests;
using Request = R::SQLData::Request;

// The read's result or the raised message, then the table and the names.
std::string Read(Request& request, const char* body, int length, Markwell::XMLEncoding encoding)
{
    std::string read;
    try {
        read = request.DoReadResponse(body, length, encoding) ? "true" : "false";
    } catch (const Faulter::InformativeException& e) {
        read = std::string("raised: ") + e.what();
    }
    Request::Table table;
    Request::StringArray names;
    request.GetData(table, names);
    const auto add = [&read](const Textura::StringT<char16_t>& text) {
        read += '|';
        for (int i = 0; i < text.Length(); ++i)
            read += std::to_string(static_cast<unsigned>(text[i])) + ',';
    };
    read += " columns " + std::to_string(table.GetColCount());
    for (int r = 0; r < table.GetRowCount(); ++r) {
        read += " row";
        for (int c = 0; c < table.GetColCount(); ++c)
            add(table.GetAt(c, r));
    }
    read += " names";
    for (int i = 0; i < names.Count(); ++i)
        add(names[i]);
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<KelmarNetCliFuzz::ResponseBody> input =
        KelmarNetCliFuzz::ResponseBody::Of(data, size, 1);
    if (!input)
        return 0;
    const auto& [body, length, encoding] = *input;
    const KelmarNetCli::NetConnectionPtr& connection = KelmarNetCliFuzz::Connection();
    const Holdwell::CoPtrC<Askwell::IQuery> query(
        Askwell::SelectQuery::Create(u"A, B", u"T", Holdwell::CoPtrC<Askwell::IFilter>(), u"A", false));
    Holdwell::AutoObject<Request, Holdwell::RefObject> parsed(connection.Get(), query, 0);
    Holdwell::AutoObject<Request, Holdwell::RefObject> direct(connection.Get(), query, 0);
    parsed.SetRequestID(KelmarNetCliFuzz::SeedRequestID());
    direct.SetRequestID(KelmarNetCliFuzz::SeedRequestID());
    parsed.SetParserOnly(true);
    if (Read(direct, body, length, encoding) != Read(parsed, body, length, encoding))
        std::abort();
    return 0;
}
