// The bulk-update requests against the scripted server over HTTP on loopback: the
// bodies they write for the updater's items, the assertions of the body and the
// constructor, and the reading of the task answer.
#include "kelmarnetcli_TestSupport.h"

#include <kelmardoc_documentupdater.h>
#include <kelmarnetcli_request_updatedocuments.h>
#include <kelmarnetcli_request_updatesqldests.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
namespace R = KelmarNetCli::Requests;
using KelmarDoc::FieldAssociation::pfCurrentBlock;
using KelmarDoc::FieldAssociation::pfGroupField;
using KelmarDoc::FieldAssociation::pfRootBlock;
using UpdaterPtr = Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase>;
using ItemPtr = KelmarDoc::UpdateDocumentSpecItemPtr;

template <class Kind, class... A>
Holdwell::AutoPtr<Kind> Make(A&&... args)
{
    return Holdwell::AutoPtr<Kind>(
        new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

const std::string kTask = "3F4DACA4-160D-11D2-A8E9-00104B365C9F";

// An updater whose items the server could not be told.
class OtherUpdater : public KelmarDoc::DocumentUpdaterBase
{
public:
    OtherUpdater()
        : DocumentUpdaterBase(
              Holdwell::AutoPtr<KelmarDoc::UpdateSpecBase>(new KelmarDoc::UpdateSpecBase(WStr(u"SELECT 1"))))
    {}
    void DoUpdate(KelmarDoc::PersistentDocumentPtr) override {}
};

ItemPtr Item(const char16_t* groupPath)
{
    const ItemPtr item(new KelmarDoc::UpdateDocumentSpecItem);
    item->SetTagPath(WStr(groupPath));
    return item;
}

UpdaterPtr Updater(const char16_t* sql, const std::vector<ItemPtr>& items)
{
    const Holdwell::AutoPtr<KelmarDoc::UpdateDocumentSpec> spec(new KelmarDoc::UpdateDocumentSpec(WStr(sql)));
    for (const ItemPtr& item : items)
        spec->Add(item);
    return UpdaterPtr(new KelmarDoc::DocumentUpdater(spec));
}

// The body's lines joined without their layout: the element as compact XML.
std::string CompactBody(const std::string& received)
{
    std::string compact;
    const std::string lines = BodyLines(received);
    for (std::size_t at = 0; at < lines.size();) {
        std::size_t end = lines.find("\r\n", at);
        if (end == std::string::npos)
            end = lines.size();
        std::size_t begin = lines.find_first_not_of(' ', at);
        if (begin < end)
            compact += lines.substr(begin, end - begin);
        at = end + 2;
    }
    return compact;
}

class BulkUpdateRequests : public ::testing::Test
{
protected:
    BulkUpdateRequests()
    {
        server.SetScript(LogonScript());
        connection = OpenAt(server);
        answer.emplace(server);
        answer->Set("<Task ID=\"" + kTask + "\"/>");
    }
    // The body the request sent, after executing it.
    std::string Sent(ClientRequest& request)
    {
        EXPECT_TRUE(request.Execute(true));
        return CompactBody(server.Received().back());
    }

    ScriptedKelmarServer server;
    NetConnectionPtr connection;
    std::optional<Answering> answer;
};

TEST_F(BulkUpdateRequests, TheUpdaterIsWrittenItemByItemAndItemsThatSayNothingAreLeftOut)
{
    const ItemPtr person = Item(u"ROOT/PERS");
    person->AddSearchFieldData(u"NAME", u"M*", pfGroupField);
    person->AddTargetFieldData(u"STATUS", u"done", pfRootBlock);
    const ItemPtr searchOnly = Item(u"");
    searchOnly->AddSearchFieldData(u"ID", u"", pfCurrentBlock);
    const ItemPtr pathOnly = Item(u"ROOT/X");
    pathOnly->AddTargetFieldData(u"Y", u"1", pfCurrentBlock);
    const auto request = Make<R::UpdateDocuments::Request>(
        connection.Get(), Updater(u"SELECT DOCKEY FROM {DOC}", {person, Item(u""), searchOnly, pathOnly}),
        WStr(u"DOC"));
    EXPECT_EQ(Sent(*request),
              "<DocumentUpdater DocumentDefID=\"DOC\" SQL=\"SELECT DOCKEY FROM {DOC}\">"
              "<Item><SearchFields GroupPath=\"ROOT/PERS\"><Field ID=\"NAME\" Value=\"M*\" "
              "Parent=\"pfGroupField\"/></SearchFields><TargetFields><Field ID=\"STATUS\" Value=\"done\" "
              "Parent=\"pfRootBlock\"/></TargetFields></Item>"
              "<Item><SearchFields><Field ID=\"ID\" Value=\"\" Parent=\"pfCurrentBlock\"/></SearchFields>"
              "<TargetFields/></Item>"
              "<Item><SearchFields GroupPath=\"ROOT/X\"/><TargetFields><Field ID=\"Y\" Value=\"1\" "
              "Parent=\"pfCurrentBlock\"/></TargetFields></Item></DocumentUpdater>");
    EXPECT_NE(BodyOf(server.Received().back()).find(" Type=\"UpdateDocuments\""), std::string::npos);
    EXPECT_EQ(Text(Str(request->GetTaskID().GetString())), kTask);

    const auto empties = Make<R::UpdateDocuments::Request>(
        connection.Get(), Updater(u"", {Item(u""), Item(u"")}), WStr(u"DOC"));
    EXPECT_EQ(Sent(*empties), "<DocumentUpdater DocumentDefID=\"DOC\" SQL=\"\"/>");

    const auto other =
        Make<R::UpdateDocuments::Request>(connection.Get(), UpdaterPtr(new OtherUpdater), WStr(u"DOC"));
    EXPECT_EQ(BodyLine((other->Execute(true), server.Received().back())), "<none>");

    const auto dests = Make<R::UpdateSqlDests::Request>(connection.Get(), WStr());
    EXPECT_EQ(Sent(*dests), "<DocumentUpdater DocumentDefID=\"\"/>");
    EXPECT_NE(BodyOf(server.Received().back()).find(" Type=\"UpdateSqlDests\""), std::string::npos);
    EXPECT_EQ(Text(Str(dests->GetTaskID().GetString())), kTask);
}

TEST_F(BulkUpdateRequests, TheConstructorAndTheBodyAssertWhatTheyNeed)
{
    const auto raised = [](const std::function<void()>& call) { return KelmarTest::RaisedText(call); };
    EXPECT_NE(raised([&] {
                  Make<R::UpdateDocuments::Request>(connection.Get(), UpdaterPtr(), WStr());
              }).find("!pUpdater.IsEmpty()"),
              std::string::npos);
    EXPECT_NE(raised([&] {
                  Make<R::UpdateDocuments::Request>(connection.Get(), Updater(u"", {}), WStr());
              }).find("!docDefID.IsEmpty()"),
              std::string::npos);
    const int before = static_cast<int>(server.Received().size());
    const auto noItems = Make<R::UpdateDocuments::Request>(connection.Get(), Updater(u"", {}), WStr(u"DOC"));
    EXPECT_NE(raised([&] { noItems->Execute(true); }).find("pUpdateDocSpec->Count() > 0"), std::string::npos);
    EXPECT_EQ(static_cast<int>(server.Received().size()), before);
}

TEST_F(BulkUpdateRequests, TheTaskAnswerNeedsItsIDAndNothingElse)
{
    const struct
    {
        std::string inner;
        std::string raised;
    } cases[] = {
        {"<Task/>", "Missing attribute 'ID' for element 'Task'."},
        {"<Task ID=\"\"/>", "Missing attribute 'ID' for element 'Task'."},
        {"<Task ID=\"" + kTask + "\" Extra=\"1\"/>", "Unrecognized attribute 'Extra' of 'Task' element."},
        {"<Progress ID=\"" + kTask + "\"/>", "Unrecognized element 'Progress'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner);
        answer->Set(c.inner);
        const std::vector<Holdwell::AutoPtr<ClientRequest>> requests = {
            Holdwell::AutoPtr<ClientRequest>(
                Make<R::UpdateSqlDests::Request>(connection.Get(), WStr(u"DOC"))),
            Holdwell::AutoPtr<ClientRequest>(Make<R::UpdateDocuments::Request>(
                connection.Get(), Updater(u"SELECT 1", {[] {
                                              const ItemPtr item = Item(u"G");
                                              item->AddTargetFieldData(u"A", u"1", pfRootBlock);
                                              return item;
                                          }()}),
                WStr(u"DOC"))),
        };
        for (const auto& request : requests) {
            SCOPED_TRACE(Text(request->GetRequestType()));
            EXPECT_EQ(KelmarTest::RaisedTextOr([&] { request->Execute(true); }, "<none>"), c.raised);
        }
    }
}

} // namespace
