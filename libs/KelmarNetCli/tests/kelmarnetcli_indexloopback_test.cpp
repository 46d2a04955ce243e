// The descriptor-cursor and look-up requests against the real document server on
// loopback, over a live index "Main" of 50 stored documents; what they answer is
// compared with the same index opened in the server's own process.
#include "kelmarnetcli_SessionTestSupport.h"

#include <kelmarnetcli_netdocumentservicebase.h>
#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_request_indexdescriptorcursor_clone.h>
#include <kelmarnetcli_request_indexdescriptorcursor_close.h>
#include <kelmarnetcli_request_indexdescriptorcursor_fetchelements.h>
#include <kelmarnetcli_request_indexdescriptorcursor_findbytermunit.h>
#include <kelmarnetcli_request_indexdescriptorcursor_move.h>
#include <kelmarnetcli_request_indexdescriptorcursor_open.h>

#include <kelmardoc_block.h>
#include <kelmardoc_field.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarIdx_IndexProxies.h>
#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <vosk_Arrays.h>

#include <string>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using KelmarNetCli::NetIndex;
namespace R = KelmarNetCli::Requests;
using Descriptors = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDescriptor>>;
using Inserter = vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>>;

const char* const kDefinitions =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Loopback\">\n"
    "  <kx:Tags><kx:Tag ID=\"NUM\"/><kx:Tag ID=\"TITLE\" Size=\"100\"/></kx:Tags>\n"
    "  <kx:IndexDefs><kx:IndexDef ID=\"Main\"><kx:IndexSections>"
    "<kx:IndexSection ID=\"TI\" Delimiters=\" \"/></kx:IndexSections></kx:IndexDef></kx:IndexDefs>\n"
    "  <kx:Segments>\n"
    "    <kx:Segment ID=\"DOC\" KeyTag=\"NUM\" TitleTag1=\"TITLE\">\n"
    "      <kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/><kx:FieldDef Tag=\"TITLE\">"
    "<kx:IndexEntry Section=\"TI\"/></kx:FieldDef></kx:FieldDefs>\n"
    "    </kx:Segment>\n"
    "  </kx:Segments>\n"
    "  <kx:DocumentDefs>\n"
    "    <kx:DocumentDef SqlDest=\"KNS_DEEDS\"><kx:BlockDef ID=\"DOC\" Segment=\"DOC\"/></kx:DocumentDef>\n"
    "  </kx:DocumentDefs>\n"
    "</kx:DefinitionSet>\n";

std::string Narrow(const WStr& text)
{
    return Text(Str(text));
}

// "id term hits nested" of each descriptor.
std::vector<std::string> Shown(const Descriptors& descriptors)
{
    std::vector<std::string> out;
    for (int i = 0; i < descriptors.Count(); ++i)
        out.push_back(std::to_string(descriptors[i]->GetID()) + " " +
                      Narrow(descriptors[i]->GetTermUnitText()) + " " +
                      std::to_string(descriptors[i]->GetTermHitCount()) + " " +
                      std::to_string(descriptors[i]->GetNestedDescriptorCount()));
    return out;
}

template <class Kind, class... A>
Holdwell::AutoPtr<Kind> Make(A&&... args)
{
    return Holdwell::AutoPtr<Kind>(
        new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

class IndexLoopback : public ::testing::Test
{
protected:
    IndexLoopback() : server({{"U-KIM", "kim", "secret"}}, false, kDefinitions)
    {
        server.Start();
        definitions = server.ReadDefinitions();
        session = KelmarNetCli::Session::CreateSession();
        session->SetDefinitionSet(definitions);
        KelmarDoc::ConnectionDef logon;
        logon.m_strName = u"kim";
        logon.m_ConnString = server.ConnectionString("kim", "secret");
        logon.m_strAuthenticationMethod = u"UserLogon";
        session->Logon(logon);

        const Holdwell::CoPtr<vosk::IServiceEnvironment> services =
            server.Server().GetSession()->GetServices();
        const Tablora::ReserveConnectionForThread reservation(
            services->GetService<Tablora::IConnectionProvider>());
        const Holdwell::CoPtr<KelmarNetSrv::IServerIndexService> indexes =
            services->GetService<KelmarNetSrv::IServerIndexService>();
        indexes->SyncRemoteIndexDefinition(
            Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>(
                KelmarIdx::RemoteIndexProxy::Create(u"Main", u"Main", u"Main", true)),
            Wide(server.FolderPath("Main.kix").string()));

        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(definitions->FindDocumentDef(u"DOC", def));
        auto& documents = dynamic_cast<KelmarNetCli::NetDocumentServiceBase&>(*session->GetDocumentService());
        for (int i = 1; i <= 50; ++i) {
            std::string key = std::to_string(i);
            key = "DOC     " + std::string(8 - key.size(), '0') + key;
            const KelmarDoc::PersistentDocumentPtr document =
                documents.CreateDocument(def, KelmarDef::DocKey(Wide(key)));
            const std::string title = "t" + std::to_string(100 + i % 37) + " u" +
                                      std::to_string(200 + i % 11) + " v" + std::to_string(300 + i);
            document->GetRootBlock()->CreateChildField(u"TITLE", Wide(title));
            documents.SaveDocument(document, Markwell::XMLUTF8);
            indexes->IndexDocument(document->GetKey());
        }
        twin = services->GetService<KelmarDoc::IIndexService>()->OpenRemoteIndex(u"Main");
        index = NetIndex::Create();
        index->ConnectToRemoteIndex(session->GetServices(), u"Main");
    }

    // Every descriptor of the twin's section, from its start.
    Descriptors TwinSection() const
    {
        Holdwell::CoPtr<KelmarIdx::ISection> section;
        EXPECT_TRUE(twin->FindSection(kSection.GetSectionSpec(), section));
        Descriptors all;
        if (section) {
            Inserter inserter(&all);
            section->GetDescriptorsBegin()->GetNextElements(inserter, -1);
        }
        return all;
    }
    std::string Open() const
    {
        const auto open =
            Make<R::IndexDescriptorCursorOpen::Request>(index.Get(), kSection, KelmarNet::ocmBegin);
        open->Execute(true);
        EXPECT_TRUE(open->IsCursorOpened());
        return Narrow(open->GetCursorID());
    }
    Descriptors Fetch(const std::string& cursor, int count,
                      KelmarNet::CursorEdgeStatusEnum* edge = nullptr) const
    {
        Descriptors batch;
        Inserter inserter(&batch);
        const auto fetch = Make<R::IndexDescriptorCursorFetchElements::Request>(
            index.Get(), Wide(cursor), &inserter, count, KelmarNet::cfmGet, KelmarNet::cdiForward, false);
        fetch->Execute(true);
        if (edge)
            *edge = fetch->GetEdgeStatus();
        return batch;
    }

    inline static const KelmarIdx::DescriptorLocation kSection{KelmarIdx::SectionSpec(u"", u"TI"), 0};
    KelmarTest::LoopbackKelmarServer server;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    SessionPtr session;
    Holdwell::CoPtr<KelmarIdx::IIndex> twin;
    Holdwell::CoPtr<NetIndex> index;
};

TEST_F(IndexLoopback, TheCursorWalksTheSectionAsTheIndexHoldsIt)
{
    EXPECT_EQ("Main", Narrow(index->GetIndexDefID()));
    EXPECT_EQ(definitions->GetLanguage(), index->GetLanguage());
    EXPECT_EQ(twin->GetSectionCount(), index->GetSectionCount());

    const Descriptors expected = TwinSection();
    ASSERT_GT(expected.Count(), 60);
    const std::string cursor = Open();
    Descriptors walked;
    for (KelmarNet::CursorEdgeStatusEnum edge = KelmarNet::cesUnknown; walked.Count() <= expected.Count();) {
        const Descriptors batch = Fetch(cursor, 20, &edge);
        for (int i = 0; i < batch.Count(); ++i)
            walked.Add(batch[i]);
        if (batch.Count() < 20)
            break;
    }
    EXPECT_EQ(Shown(expected), Shown(walked));

    // Find by term, a move of 5, a clone that moves on its own, a look-up by id.
    const std::string again = Open();
    const auto find = [&](const char16_t* term) {
        const auto request = Make<R::IndexDescriptorCursorFindByTermUnit::Request>(
            index.Get(), Wide(again), KelmarIdx::TermUnit(term, KelmarDef::ttText),
            KelmarIdx::ccCaseInsensitive, false, KelmarNet::cdiForward);
        request->Execute(true);
        return request->GetFound();
    };
    EXPECT_TRUE(find(u"u205"));
    EXPECT_FALSE(find(u"nowhere"));

    const std::string start = Open();
    const auto move =
        Make<R::IndexDescriptorCursorMove::Request>(index.Get(), Wide(start), KelmarNet::cmvNext, 5);
    move->Execute(true);
    EXPECT_EQ(5, move->GetActualMoveCount());
    const auto clone = Make<R::IndexDescriptorCursorClone::Request>(index.Get(), Wide(start));
    clone->Execute(true);
    const std::string cloned = Narrow(clone->GetCloneCursorID());
    EXPECT_EQ(Shown(expected)[5], Shown(Fetch(cloned, 1)).at(0));
    EXPECT_EQ(Shown(expected)[6], Shown(Fetch(cloned, 1)).at(0));
    EXPECT_EQ(Shown(expected)[5], Shown(Fetch(start, 1)).at(0));

    Holdwell::CoPtr<KelmarIdx::IDescriptor> found;
    ASSERT_TRUE(index->FindDescriptorByID(expected[3]->GetID(), found));
    EXPECT_EQ(Narrow(expected[3]->GetTermUnitText()), Narrow(found->GetTermUnitText()));
    EXPECT_EQ("TI", Narrow(found->GetLocation().GetSectionSpec().GetID()));
    EXPECT_EQ(0, found->GetParentDescriptorID());

    Make<R::IndexDescriptorCursorClose::Request>(index.Get(), Wide(start))->Execute(true);
    EXPECT_FALSE(KelmarTest::RaisedText([&] { Fetch(start, 1); }).empty());
}

} // namespace
