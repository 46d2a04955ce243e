#include "KelmarThes_Requests.h"
#include "KelmarThes_TestSupport.h"
#include "KelmarThes_ThesService.h"

#include <KelmarThes_LinkTypes.h>
#include <KelmarThes_Records.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace KelmarThesTest;
using KelmarTest::RaisedText;
using KelmarThes::LinkTypeEnum;
namespace Requests = KelmarThes::Requests;

namespace {

std::string N(const Textura::StringT<char>& s)
{
    return std::string(s.IsEmpty() ? "" : s.c_str(), s.Length());
}

KelmarThes::ThesService& Service(const Holdwell::CoPtr<KelmarThes::IThesService>& service)
{
    return static_cast<KelmarThes::ThesService&>(*service.Get());
}

} // namespace

TEST(KelmarThesLinkTypes, TextFormsOneTable)
{
    const struct
    {
        int value;
        const char* text;
    } rows[] = {{0, "ParentChild"}, {1, "SeeAlso"}, {2, "Synonym"}, {3, ""}, {-1, ""}};
    for (const auto& row : rows) {
        const auto value = static_cast<LinkTypeEnum>(row.value);
        EXPECT_EQ(row.text, N(KelmarThes::EnumToStringA(value))) << row.value;
        EXPECT_EQ(Narrow(U(KelmarThes::EnumToStringW(value))), row.text) << row.value;
        if (row.value < 0 || row.value > 2)
            continue;
        LinkTypeEnum back = static_cast<LinkTypeEnum>(7);
        EXPECT_TRUE(KelmarThes::StringAToEnum(row.text, back));
        EXPECT_EQ(row.value, back);
        back = static_cast<LinkTypeEnum>(7);
        EXPECT_TRUE(KelmarThes::StringWToEnum(KelmarThes::EnumToStringW(value), back));
        EXPECT_EQ(row.value, back);
    }
    for (const char16_t* refused : {u"parentchild", u" SeeAlso", u"", u"Synonym ", u"SYNONYM"}) {
        LinkTypeEnum untouched = KelmarThes::SeeAlso;
        EXPECT_FALSE(KelmarThes::StringWToEnum(refused, untouched)) << Narrow(refused);
        EXPECT_EQ(KelmarThes::SeeAlso, untouched);
        EXPECT_FALSE(KelmarThes::StringAToEnum(Narrow(refused).c_str(), untouched));
        EXPECT_EQ(KelmarThes::SeeAlso, untouched);
    }
    std::multiset<std::string> narrow, wide;
    for (auto it = KelmarThes::LinkTypeEnum_GetEnumStringsA(); !it.AtEnd(); it.Next())
        narrow.insert(N(it.c_At()));
    for (auto it = KelmarThes::LinkTypeEnum_GetEnumStringsW(); !it.AtEnd(); it.Next())
        wide.insert(Narrow(U(it.c_At())));
    const std::multiset<std::string> all = {"ParentChild", "SeeAlso", "Synonym"};
    EXPECT_EQ(all, narrow);
    EXPECT_EQ(all, wide);
}

TEST(KelmarThesLinkTypes, LinkHashMixesBothIDsAndType)
{
    // h = rotl5(h ^ v) over "A", "B", 1: ((0x41 << 5) ^ 0x42) << 5 ^ 1, rotated once more.
    const std::uint32_t a = 0x41u << 5;
    const std::uint32_t b = (a ^ 0x42u) << 5;
    const std::uint32_t expected = ((b ^ 1u) << 5) & 0x7FFFFFFF;
    EXPECT_EQ(static_cast<int>(expected),
              KelmarThes::HashTableTraits_Link::HashValue(KelmarThes::Link(u"A", u"B", KelmarThes::SeeAlso)));
    EXPECT_NE(KelmarThes::HashTableTraits_Link::HashValue(KelmarThes::Link(u"A", u"B", KelmarThes::SeeAlso)),
              KelmarThes::HashTableTraits_Link::HashValue(KelmarThes::Link(u"A", u"B", KelmarThes::Synonym)));
}

// Every request as the recorder sees it: URI, namespace, name, parameters in order with
// their types, one executed request per call.
TEST(KelmarThesRequests, SentAsTheVocabularyFixes)
{
    const auto store = MemoryThesStore::Create();
    store->AddThesaurus(u"T1", u"Places", Day(1));
    store->AddNode(u"T1", u"N1", u"Bern", 1);
    const auto env = ThesEnvironment::Create(store);
    const Holdwell::CoPtr<KelmarThes::IThesService> service = KelmarThes::CreateThesService(env.Get());
    KelmarThes::ThesService& s = Service(service);
    EXPECT_TRUE(env->Executed().empty()); // making the service sends nothing

    const std::string S = "Textura::StringT<wchar_t>";
    Requests::Record record;
    Requests::Dataset nodes, links;
    const struct
    {
        std::function<void()> call;
        std::u16string name;
        std::vector<std::string> params;
    } rows[] = {
        {[&] { Requests::FindNodeByID(s, u"N1", record); }, u"FindNodeByID", {"ID:" + S}},
        {[&] { Requests::AppendNodesByDescriptor(s, u"T1", u"Bern"); },
         u"AppendNodesByDescriptor",
         {"THES_ID:" + S, "DESCR:" + S}},
        {[&] { Requests::AppendNodesBySynonymTarget(s, u"T1", u"Bern"); },
         u"AppendNodesBySynonymTarget",
         {"THES_ID:" + S, "DESCR:" + S}},
        {[&] { Requests::GetAllThesData(s, u"T1", nodes, links); }, u"GetAllThesData", {"THES_ID:" + S}},
        {[&] { Requests::GetRootNodeCount(s, u"T1"); }, u"GetRootNodeCount", {"THES_ID:" + S}},
        {[&] { Requests::GetTreeNodeCount(s, u"T1"); }, u"GetTreeNodeCount", {"THES_ID:" + S}},
        {[&] { Requests::SetThesLock(s, u"Places", true); }, u"SetThesLock", {"THES_NAME:" + S, "LOCK:bool"}},
        {[&] { Requests::GetThesaurusChangeDate(s, u"T1"); }, u"GetThesaurusChangeDate", {"ID:" + S}},
        {[&] { Requests::LoadRootNodes(s, u"T1"); }, u"LoadRootNodes", {"THES_ID:" + S}},
        {[&] { Requests::LoadNodes(s, Requests::NodeList::Children, u"T1", u"N1"); },
         u"LoadChildNodes",
         {"THES_ID:" + S, "ID_FROM:" + S}},
        {[&] { Requests::LoadNodes(s, Requests::NodeList::Parents, u"T1", u"N1"); },
         u"LoadParentNodes",
         {"THES_ID:" + S, "ID_TO:" + S}},
        {[&] { Requests::LoadNodes(s, Requests::NodeList::SeeAlso, u"T1", u"N1"); },
         u"LoadSeeAlsoNodes",
         {"THES_ID:" + S, "ID_FROM:" + S}},
        {[&] { Requests::LoadNodes(s, Requests::NodeList::Synonyms, u"T1", u"N1"); },
         u"LoadSynonymNodes",
         {"THES_ID:" + S, "ID_FROM:" + S}},
        {[&] { Requests::LoadNodes(s, Requests::NodeList::SynonymsBack, u"T1", u"N1"); },
         u"LoadSynonymBackNodes",
         {"THES_ID:" + S, "ID_TO:" + S}},
        {[&] { Requests::GetThesauriNames(s); }, u"GetThesauriNames", {}},
        {[&] { service->ThesaurusWithNameExists(u"Places"); }, u"ThesaurusWithNameExists", {"NAME:" + S}},
        {[&] { service->RemoveThesaurusByName(u"Other"); }, u"RemoveThesaurusByName", {"Name:" + S}},
        {[&] { Requests::FindThesaurusByName(s, u"Places", record); }, u"FindThesaurusByName", {"NAME:" + S}},
    };
    for (const auto& row : rows) {
        env->Recorder().ClearExecuted();
        row.call();
        ASSERT_EQ(1u, env->Executed().size()) << Narrow(row.name);
        const auto& sent = env->Executed().front();
        EXPECT_EQ(u"Kelmar/ThesService", sent.uri);
        EXPECT_EQ(u"http://www.kelmar.org/Kelmar/ThesService/XMLSchema", sent.ns);
        EXPECT_EQ(row.name, sent.name);
        EXPECT_EQ(row.params, ParamSignature(sent)) << Narrow(row.name);
    }
}

TEST(KelmarThesRequests, SaveSendsOnlyTheSetsThatHoldChanges)
{
    const auto env = ThesEnvironment::Create(MemoryThesStore::Create());
    const Holdwell::CoPtr<KelmarThes::IThesService> service = KelmarThes::CreateThesService(env.Get());
    const std::string S = "Textura::StringT<wchar_t>";
    const std::vector<std::string> head = {"ID:" + S, "Name:" + S, "SaveDate:Chronel::DateTime", "IsNew:bool",
                                           "IsDirty:bool"};

    const auto empty = RowSaveSource::Create(u"T1", u"Places");
    Requests::SaveThesaurus(Service(service), *empty);
    EXPECT_EQ(head, ParamSignature(env->Executed().back()));

    const auto full = RowSaveSource::Create(u"T1", u"Places");
    full->isNew = false;
    full->deletedLinks.Add(RowSaveSource::LinkRow(u"0", u"N9", KelmarThes::ParentChild));
    full->deletedNodes.Add(u"N9");
    full->AddNode(u"N1", u"Bern", 1);
    full->insertedLinks.Add(RowSaveSource::LinkRow(u"0", u"N1", KelmarThes::ParentChild));
    Requests::SaveThesaurus(Service(service), *full);
    std::vector<std::string> all = head;
    for (const char* set : {"DeletedLinks:Holdwell::CoPtr<Askwell::IDataset>",
                            "DeletedThesNodes:Holdwell::CoPtr<Askwell::IStringset>",
                            "DirtyThesNodes:Holdwell::CoPtr<Askwell::IDataset>",
                            "InsertedLinks:Holdwell::CoPtr<Askwell::IDataset>"})
        all.push_back(set);
    EXPECT_EQ(all, ParamSignature(env->Executed().back()));
    EXPECT_TRUE(env->Store().HasLink(u"0", u"N1", u"ParentChild"));
    ASSERT_NE(nullptr, env->Store().Node(u"N1"));

    // One set at a time: only that one is sent.
    const auto links = RowSaveSource::Create(u"T1", u"Places");
    links->isNew = false;
    links->insertedLinks.Add(RowSaveSource::LinkRow(u"N1", u"N1", KelmarThes::SeeAlso));
    Requests::SaveThesaurus(Service(service), *links);
    std::vector<std::string> one = head;
    one.push_back("InsertedLinks:Holdwell::CoPtr<Askwell::IDataset>");
    EXPECT_EQ(one, ParamSignature(env->Executed().back()));
}

TEST(KelmarThesRequests, ServiceAndExecutionErrorsReachTheCaller)
{
    const auto bare = ThesEnvironment::CreateWithoutRequests();
    const Holdwell::CoPtr<KelmarThes::IThesService> lonely = KelmarThes::CreateThesService(bare.Get());
    EXPECT_EQ("Service 'Holdwell::CoPtr<Askwell::IDynamicRequestService>' is not supported.",
              RaisedText([&] { lonely->ThesaurusWithNameExists(u"Places"); }));

    const auto env = ThesEnvironment::Create(MemoryThesStore::Create());
    const Holdwell::CoPtr<KelmarThes::IThesService> service = KelmarThes::CreateThesService(env.Get());
    env->Recorder().SetError(u"Kelmar/ThesService", u"ThesaurusWithNameExists", "network is down");
    EXPECT_EQ("network is down", RaisedText([&] { service->ThesaurusWithNameExists(u"Places"); }));
    EXPECT_EQ(1u, env->Executed().size());

    // Results that are absent or of another type raise the conversion errors.
    env->Recorder().SetResults(u"Kelmar/ThesService", u"ThesaurusWithNameExists",
                               ZEPT::CreateEditProperties());
    EXPECT_EQ("Could not convert null variant to type bool",
              RaisedText([&] { service->ThesaurusWithNameExists(u"Places"); }));
    env->Recorder().SetResult(u"Kelmar/ThesService", u"LoadRootNodes", ZEPT::VariantValue(String(u"rows")));
    EXPECT_EQ("Could not convert value of type Textura::StringT<wchar_t> to type "
              "Holdwell::CoPtr<Askwell::IDataset>",
              RaisedText([&] { Requests::LoadRootNodes(Service(service), u"T1"); }));
    env->Recorder().SetResults(u"Kelmar/ThesService", u"LoadRootNodes", ZEPT::CreateEditProperties());
    EXPECT_EQ("Could not convert null variant to type Holdwell::CoPtr<Askwell::IDataset>",
              RaisedText([&] { Requests::LoadRootNodes(Service(service), u"T1"); }));
}

namespace {

// A node of values only, for the save record.
class ValueNode : public Holdwell::UnknownImplBase, public KelmarThes::IThesNode
{
public:
    ASKWELL_UNKNOWN_IMPL

    void AddChild(KelmarThes::IThesNodePtr) override {}
    void AddSeeAlso(KelmarThes::IThesNodePtr) override {}
    void AddSynonym(KelmarThes::IThesNodePtr) override {}
    bool Delete() override { return false; }
    int GetChildCount() const override { return 3; }
    void GetChildNodes(const KelmarThes::NodeInserter&) override {}
    String GetComment() const override { return u"note"; }
    Chronel::DateTime GetCreationDate() const override { return Day(5); }
    String GetDescriptor() const override { return u"Bern"; }
    int GetExternLinkCount() const override { return 4; }
    String GetID() const override { return u"N1"; }
    String GetOrigID() const override { return u"O1"; }
    int GetParentLinkCount() const override { return 2; }
    void GetParentNodes(const KelmarThes::NodeInserter&) override {}
    void GetSeeAlsoNodes(const KelmarThes::NodeInserter&) override {}
    void GetSynonymNodes(const KelmarThes::NodeInserter&) override {}
    Holdwell::CoPtr<KelmarThes::IThesaurus> GetThesaurus() override { return {}; }
    Holdwell::CoPtrC<KelmarThes::IThesaurus> GetThesaurus() const override { return {}; }
    bool IsAncestorOf(KelmarThes::IThesNodePtrC) override { return false; }
    bool IsDescendantOf(KelmarThes::IThesNodePtrC) override { return false; }
    bool IsDirty() const override { return true; }
    bool IsNew() const override { return true; }
    void RemoveChild(KelmarThes::IThesNodePtr) override {}
    void RemoveSeeAlso(KelmarThes::IThesNodePtr) override {}
    void RemoveSynonym(KelmarThes::IThesNodePtr) override {}
    void SetComment(const String&) override {}
    void SetDescriptor(const String&) override {}
    void SetCreationDate(const Chronel::DateTime&) override {}
    void SetOrigID(const String&) override {}

protected:
    HRESULT QueryInterface_(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

std::vector<std::string> Signature(const Row& row)
{
    KelmarTest::FakeRequestService::Executed executed;
    executed.params = ZEPT::CopyProperties(row);
    return ParamSignature(executed);
}

} // namespace

TEST(KelmarThesRecords, SaveRecordsInTheirOrder)
{
    const Holdwell::CoPtr<ValueNode> node(new ValueNode);
    const Row record = KelmarThes::ThesNode2Prop_AdapterTraits::Convert(node.Get());
    const std::string S = "Textura::StringT<wchar_t>";
    EXPECT_EQ((std::vector<std::string>{"ID:" + S, "THES_ID:" + S, "DESCR:" + S, "THES_COMMENT:" + S,
                                        "CRDATE:Chronel::DateTime", "ORIG_ID:" + S, "CHILD_COUNT:int",
                                        "PARENT_LINK_COUNT:int", "EXTERN_LINK_COUNT:int", "IsNew:bool"}),
              Signature(record));
    // What a handler stores reads back as the node's values.
    const KelmarThes::NodeRecord read = KelmarThes::ReadNodeRecord(record);
    EXPECT_EQ(u"N1", U(read.m_ID));
    EXPECT_EQ(u"Bern", U(read.m_Descriptor));
    EXPECT_EQ(u"note", U(read.m_Comment));
    EXPECT_EQ(u"O1", U(read.m_OrigID));
    EXPECT_EQ(Day(5), read.m_CreationDate);
    EXPECT_EQ(3, read.m_nChildCount);
    EXPECT_EQ(2, read.m_nParentLinkCount);
    EXPECT_EQ(4, read.m_nExternLinkCount);

    const Row link =
        KelmarThes::Link2Prop_AdapterTraits::Convert(KelmarThes::Link(u"A", u"B", KelmarThes::Synonym));
    EXPECT_EQ((std::vector<std::string>{"IDFrom:" + S, "IDTo:" + S, "RelType:" + S}), Signature(link));
    EXPECT_EQ(u"Synonym", U(ZEPT::GetStringProperty(link, u"reltype", String())));
}

TEST(KelmarThesRecords, ReadingNeverRaises)
{
    // Absent, null and unconvertible properties read as their defaults.
    const Holdwell::CoPtr<ZEPT::IEditProperties> odd = ZEPT::CreateEditProperties();
    odd->SetProperty(u"id", ZEPT::VariantValue(String(u"N7")));
    odd->SetProperty(u"Descr", ZEPT::VariantValue(String(u"Zug")));
    odd->SetProperty(u"THES_COMMENT", ZEPT::VariantValue());
    odd->SetProperty(u"CHILD_COUNT", ZEPT::VariantValue(Holdwell::CoPtr<ZEPT::IProperties>(odd)));
    odd->SetProperty(u"crdate", ZEPT::VariantValue(String(u"no date")));
    const KelmarThes::NodeRecord node = KelmarThes::ReadNodeRecord(Row(odd));
    EXPECT_EQ(u"N7", U(node.m_ID));
    EXPECT_EQ(u"Zug", U(node.m_Descriptor));
    EXPECT_EQ(u"", U(node.m_Comment));
    EXPECT_EQ(u"", U(node.m_OrigID));
    EXPECT_TRUE(node.m_CreationDate.IsEmpty());
    EXPECT_EQ(0, node.m_nChildCount);
    EXPECT_EQ(0, node.m_nParentLinkCount);
    odd->Empty(); // the set held itself

    const KelmarThes::NodeRecord none = KelmarThes::ReadNodeRecord(Row());
    EXPECT_EQ(u"", U(none.m_ID));

    const Holdwell::CoPtr<ZEPT::IEditProperties> root = ZEPT::CreateEditProperties();
    root->SetProperty(u"rel_type", ZEPT::VariantValue(String(u"ParentChild")));
    root->SetProperty(u"id_from", ZEPT::VariantValue(String(u"0")));
    root->SetProperty(u"Id_To", ZEPT::VariantValue(String(u"N1")));
    const KelmarThes::LinkRecord link = KelmarThes::ReadLinkRecord(Row(root));
    EXPECT_TRUE(link.IsRootLink());
    EXPECT_EQ(u"N1", U(link.m_IDTo));
    root->SetProperty(u"REL_TYPE", ZEPT::VariantValue(String(u"parentchild")));
    EXPECT_FALSE(KelmarThes::ReadLinkRecord(Row(root)).IsRootLink());
}
