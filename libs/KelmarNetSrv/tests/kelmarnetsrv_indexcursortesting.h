// What the index-cursor tests share: a started server on an SQLite store whose live
// index "Main" the background indexer fills from known deeds, and a logged-on client
// that sends requests over loopback.
//
// The section "TI" (values split at blanks, hierarchical terms at "/") holds 12
// top-level terms in this order:
//
//   alpha beta delta epsilon eta gamma iota kappa lambda north theta zeta
//
// "north" has the 3 nested terms "one", "three", "two"; "lambda" comes only from a new
// deed and is the one unreliable descriptor (the others come from reviewed deeds).
#pragma once

#include "kelmarnetsrv_documenttesting.h"
#include "kelmarnetsrv_indexservicetesting.h"

#include <kelmarnetsrv_serverlimits.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KelmarNetSrvTest {

inline const std::vector<std::string> kSectionTerms = {
    "alpha", "beta", "delta", "epsilon", "eta", "gamma", "iota", "kappa", "lambda", "north", "theta", "zeta"};

class IndexCursorStore : public IndexServiceStore
{
public:
    IndexCursorStore() : IndexServiceStore(std::string(), " HierarchicalDescriptorDelimiter=\"/\"") {}

    // Starts with the limits, indexes the deeds and logs the client on.
    void StartIndexed(const KelmarNetSrv::ServerLimits& limits = KelmarNetSrv::ServerLimits())
    {
        server->SetServerLimits(limits);
        Start();
        Register("Main", true, "Main index");
        Indexes()->StartIndexerThread();
        struct Deed
        {
            const char16_t* title;
            KelmarDoc::DocumentStatusEnum status;
        };
        const Deed deeds[] = {
            {u"alpha beta gamma", KelmarDoc::dsReviewed},
            {u"delta epsilon zeta", KelmarDoc::dsReviewed},
            {u"eta theta iota", KelmarDoc::dsPublished},
            {u"kappa north north/one north/two north/three", KelmarDoc::dsReviewed},
            {u"lambda", KelmarDoc::dsNew},
        };
        int number = 0;
        for (const Deed& deed : deeds) {
            ++number;
            AsClient(u"U-OTTO", [&] {
                const PersistentDocumentPtr document = Make(number, deed.title);
                document->SetDocumentStatus(deed.status);
                document->SetMayAddToDocumentPool(false);
                document->Save(Markwell::XMLUTF8);
            });
        }
        for (int i = 1; i <= number; ++i)
            ASSERT_TRUE(WaitFor("Document successfully indexed: " + Quoted(i)));
        port = server->_GetPortNumber();
        kim = LogOn(*server, u"U-KIM");
        other = LogOn(*server, u"U-WOLF");
    }

    Answer Send(const std::string& type, const std::string& inside,
                const LoggedOnClient* client = nullptr) const
    {
        Headers headers = Framework();
        headers.emplace_back("X-Kelmar-Session-ID", (client ? *client : kim).sessionID);
        return Post(port, "", headers, Envelope(type, inside, std::string()));
    }
    // "code: text" of a failure, "ok" of a success without content, else the body
    // without line ends.
    static std::string Outcome(const Answer& answer)
    {
        if (answer.status != 200)
            return answer.Header("X-Exception-Code") + ": " + answer.body;
        std::string bare;
        for (char c : answer.body)
            if (c != '\r' && c != '\n')
                bare += c;
        return bare == "<Response Result=\"Success\"></Response>" ? "ok" : bare;
    }
    std::string Request(const std::string& type, const std::string& inside,
                        const LoggedOnClient* client = nullptr) const
    {
        return Outcome(Send(type, "<" + type + " " + inside + "/>", client));
    }
    // The value of the first attribute of that name in the text, or "<none>".
    static std::string Attribute(const std::string& text, const std::string& name, std::size_t from = 0)
    {
        const std::string key = " " + name + "=\"";
        const std::size_t at = text.find(key, from);
        if (at == std::string::npos)
            return "<none>";
        const std::size_t begin = at + key.size();
        return text.substr(begin, text.find('"', begin) - begin);
    }
    // The "TermValue"s of the "Descriptor" elements, in order.
    static std::vector<std::string> TermsOf(const std::string& text)
    {
        std::vector<std::string> terms;
        for (std::size_t at = text.find("<Descriptor "); at != std::string::npos;
             at = text.find("<Descriptor ", at + 1))
            terms.push_back(Attribute(text, "TermValue", at));
        return terms;
    }
    // The id of a new cursor over the section (or the nested terms of `term`).
    std::string OpenSection(const std::string& mode = "ocmBegin", const std::string& section = "TI",
                            const LoggedOnClient* client = nullptr) const
    {
        return Attribute(Request("IndexDescriptorCursorOpen",
                                 "IndexID=\"Main\" SectionID=\"" + section + "\" Mode=\"" + mode + "\"",
                                 client),
                         "ID");
    }
    std::string OpenNested(const std::string& term) const
    {
        return Attribute(Request("IndexNestedDescriptorsCursorOpen", "IndexID=\"Main\" SectionID=\"TI\" "
                                                                     "TermType=\"ttText\" TermValue=\"" +
                                                                         term + "\" Mode=\"ocmBegin\""),
                         "ID");
    }
    std::string Fetch(const std::string& id, const std::string& extra,
                      const std::string& mode = "cfmGet") const
    {
        return Request("IndexDescriptorCursorFetchElements",
                       "ID=\"" + id + "\" Direction=\"cdiForward\" FetchMode=\"" + mode + "\" " + extra);
    }

    int port = -1;
    LoggedOnClient kim;
    LoggedOnClient other;
};

} // namespace KelmarNetSrvTest
