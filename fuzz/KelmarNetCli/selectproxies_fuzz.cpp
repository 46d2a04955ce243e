// Any bytes as the body of the server's answer to "SelectDocumentProxies", in either
// encoding (the first byte's bit 0), read by a request that takes a list in the
// server's own form without the parser and by one that parses every answer, each with
// an inserter that asks to stop after the second proxy: every outcome is a result or an
// error of the system's family, and both reads end alike with the same proxies and
// skipped keys in the same order.
#include "numbereddefinitions.h"
#include "responsebody.h"

#include <Askwell_Filter.h>
#include <Faulter_Exceptions.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentqueries.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_request_selectdocumentproxies.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

namespace R = KelmarNetCli::Requests;
using Request = R::SelectDocumentProxies::Request;
using Text = Textura::StringT<char16_t>;

// The query the requests are made with, over a type of its own; made once.
const Holdwell::AutoPtrC<KelmarDoc::DocumentQuery>& Query()
{
    static const Holdwell::AutoPtrC<KelmarDoc::DocumentQuery> query = [] {
        const KelmarDef::DefinitionSetPtr& set = KelmarNetCliFuzz::NumberedDefinitions();
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        if (!set->FindDocumentDef(u"DOC", def))
            std::abort();
        return Holdwell::AutoPtrC<KelmarDoc::DocumentQuery>(
            new KelmarDoc::DocumentSelectQuery(def, Holdwell::CoPtrC<Askwell::IFilter>(), Text(),
                                               KelmarDoc::arRead, KelmarDoc::DocAdditionCriterionEnum(0)));
    }();
    return query;
}

void Add(std::string& log, const Text& text)
{
    for (int i = 0; i < text.Length(); ++i)
        log += std::to_string(static_cast<unsigned>(text[i])) + ',';
    log += '|';
}

// Writes down each proxy in its XML form and each skipped key; asks to stop once
// it holds two proxies.
class Log : public KelmarDoc::DocumentProxyInserter
{
public:
    Log()
    {
        OnDocumentSkipped.Bind<Log, &Log::Skipped>(this);
        OnQueryTerminateStatus.Bind<Log, &Log::Stop>(this);
    }
    void Add(KelmarDoc::DocumentProxyPtr proxy, DocumentInfoPtr) override
    {
        ++m_nAdded;
        const Streams::DynamicMemTextWriteStreamAPtr xml = Streams::DynamicMemTextWriteStreamA::Create();
        proxy->WriteToXMLUTF8(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(xml));
        const Textura::StringT<char> written = xml->GetString();
        text += " proxy ";
        if (written.Length() > 0)
            text.append(written.c_str(), static_cast<std::size_t>(written.Length()));
    }
    void Alloc(int) override {}
    void Reset() override {}
    void Skipped(const KelmarDoc::DocumentProxyInserter*, const Text& key)
    {
        text += " skipped ";
        ::Add(text, key);
    }
    void Stop(const KelmarDoc::DocumentProxyInserter*, bool& stop) { stop = m_nAdded == 2; }

    std::string text;

private:
    int m_nAdded = 0;
};

// The read's result or the raised message, then what reached the inserter.
std::string Read(bool parserOnly, const char* body, int length, Markwell::XMLEncoding encoding)
{
    KelmarDoc::DocumentProxyFactory factory;
    Log log;
    Holdwell::AutoObject<Request, Holdwell::RefObject> request(KelmarNetCliFuzz::Connection().Get(), log,
                                                               factory, Query());
    request.SetRequestID(KelmarNetCliFuzz::SeedRequestID());
    request.SetParserOnly(parserOnly);
    std::string read;
    try {
        read = request.DoReadResponse(body, length, encoding) ? "true" : "false";
    } catch (const Faulter::InformativeException& e) {
        read = std::string("raised: ") + e.what();
    }
    return read + log.text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<KelmarNetCliFuzz::ResponseBody> input =
        KelmarNetCliFuzz::ResponseBody::Of(data, size, 1);
    if (!input)
        return 0;
    const auto& [body, length, encoding] = *input;
    if (Read(false, body, length, encoding) != Read(true, body, length, encoding))
        std::abort();
    return 0;
}
