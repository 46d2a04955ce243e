#include "KelmarDef_TestSupport.h"
#include "KelmarDef_XMLDefReaderTestSupport.h"
#include "model/KelmarDef_DefinitionSetImpl.h"

#include <KelmarDef_DefinitionSet.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::Wide;

namespace {

// A document definition whose root block definition has the ID, its SQL table and,
// unless empty, a segment of the ID.
Holdwell::CoPtr<IDocumentDef> MakeDocumentDef(const std::u16string& id, const std::u16string& sqlDest,
                                              const std::u16string& segment = u"")
{
    const Holdwell::CoPtr<IBlockDef> root = CreateBlockDef(false);
    root->SetID(S(id));
    if (!segment.empty()) {
        const SegmentPtr rootSegment = CreateSegment(false);
        rootSegment->SetID(S(segment));
        root->SetSegment(rootSegment);
    }
    const Holdwell::CoPtr<IDocumentDef> def = CreateDocumentDef(false);
    def->SetSqlDest(S(sqlDest));
    def->SetRootBlockDef(root);
    return def;
}

TagPtr Tag(const std::u16string& id)
{
    const TagPtr tag = CreateTag(false);
    tag->SetID(S(id));
    return tag;
}

TEST(DefinitionSet, NewSetAndMissingKeys)
{
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    EXPECT_TRUE(set->IsThreadSafe());
    EXPECT_EQ(0x409u, set->GetLanguage());
    EXPECT_EQ(0x409u, LCID_KELMAR_DEFAULT);
    const DefinitionSetPtrC constSet(set);
    EXPECT_EQ("Document definition 'X' is not found in definition file.",
              KelmarTest::RaisedText([&] { GetDocumentDef(constSet, u"X"); }));
    EXPECT_EQ("Document definition 'X' is not found in definition file.",
              KelmarTest::RaisedText([&] { set->GetDocumentDef(u"X"); }));
    EXPECT_EQ("Field definition 'S/F' is not found in definition file",
              KelmarTest::RaisedText([&] { GetFieldDef(constSet, u"S/F"); }));
    EXPECT_EQ("Segment 'X' is not found in definition file",
              KelmarTest::RaisedText([&] { GetSegment(constSet, u"X"); }));
    set->SetName(u"maindefinitionset");
    EXPECT_FALSE(set->IsMainDefinitionSet());
    set->SetName(u"MainDefinitionSet");
    EXPECT_TRUE(set->IsMainDefinitionSet());
    set->SetName(u"KelmarStorageDefinitionSet");
    EXPECT_TRUE(set->IsStorageDefinitionSet());

    Holdwell::AutoPtr<FieldDef> field;
    for (const char16_t* path : {u"", u"/", u"   ", u"//S/F", u"/Nowhere/F", u" /  /F"})
        EXPECT_FALSE(set->FindFieldDef(S(path), field))
            << std::string(path, path + std::u16string(path).size());
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([&] { set->ReadFromURL(u"file.xml"); }).find("'file.xml'"));
}

TEST(DefinitionSet, TagsWhoseIDsDifferInCase)
{
    const DefinitionSetPtr set = CreateDefinitionSet(true);
    const TagPtr first = Tag(u"Title");
    const TagPtr second = Tag(u"TITLE");
    set->AddTag(first);
    set->AddTag(second);
    TagPtr found;
    ASSERT_TRUE(set->FindTag(u"Title", found));
    EXPECT_EQ(first.Get(), found.Get());
    ASSERT_TRUE(set->FindTag(u"TITLE", found));
    EXPECT_EQ(second.Get(), found.Get());
    EXPECT_FALSE(set->FindTag(u"title", found));
    EXPECT_TRUE(found.IsNull());
    ASSERT_TRUE(set->FindTagIgnoreCase(u"tItLe", found));
    EXPECT_EQ(first.Get(), found.Get());
    EXPECT_EQ(2, set->GetTagCount());
    EXPECT_EQ(2, set->GetTagIDCount(u"title"));

    // Removing the first: the second takes the entry ignoring case.
    EXPECT_TRUE(set->RemoveTag(first));
    ASSERT_TRUE(set->FindTagIgnoreCase(u"title", found));
    EXPECT_EQ(second.Get(), found.Get());
    EXPECT_FALSE(set->FindTag(u"Title", found));
    EXPECT_EQ(1, set->GetTagCount());
    EXPECT_EQ(1, set->GetTagIDCount(u"TITLE"));
    EXPECT_FALSE(set->RemoveTag(first));
    EXPECT_FALSE(set->RemoveTag(TagPtr()));

    // A present ID keeps the first tag and still counts.
    set->AddTag(Tag(u"TITLE"));
    ASSERT_TRUE(set->FindTag(u"TITLE", found));
    EXPECT_EQ(second.Get(), found.Get());
    EXPECT_EQ(2, set->GetTagIDCount(u"Title"));
}

// The folded key of a look-up folds ASCII four units at a time and the rest, from the
// first unit beyond ASCII on, by the full folding: it equals the full folding of the
// whole text at every length (the last four overlapping those before them, a text
// longer than the inline room) and wherever a unit beyond ASCII stands, the capitals'
// neighbours '@', '[', '`' and '{' unchanged.
TEST(DefinitionSet, FoldedKeyForALookUpIsTheFullFolding)
{
    const std::u16string ascii = u"@AZ[`az{0~\x7fTag_Seg.Q";
    for (std::size_t length = 0; length <= 70; ++length) {
        std::u16string text;
        for (std::size_t i = 0; i < length; ++i)
            text += ascii[(i * 7) % ascii.size()];
        std::vector<std::u16string> texts{text};
        for (std::size_t at = 0; at < length; ++at) {
            for (const char16_t unit :
                 {char16_t(0x80), char16_t(0xc4), char16_t(0x130), char16_t(0x1e9e), char16_t(0xff21)}) {
                texts.push_back(text);
                texts.back()[at] = unit;
            }
        }
        for (const std::u16string& each : texts) {
            const Textura::LightStringT<char16_t> id(each.c_str(), static_cast<int>(each.size()));
            EXPECT_EQ(FoldedKey(id), std::u16string(FoldedView(id).View()))
                << "length " << length << ", text " << &each - texts.data();
        }
    }
}

// The count of an ID ignoring case and the tag that answers for it, where they part: a
// tag of a present ID counts without being held, and a tag renamed in the set (which
// is not told) can take the place of a removed one under the ID it has now.
TEST(DefinitionSet, TagCountsAndFirstTagsIgnoringCaseApart)
{
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    const TagPtr first = Tag(u"x");
    set->AddTag(first);
    set->AddTag(Tag(u"x")); // present: counts, stays out
    EXPECT_EQ(1, set->GetTagCount());
    EXPECT_EQ(2, set->GetTagIDCount(u"X"));
    EXPECT_TRUE(set->RemoveTag(first));
    TagPtr found;
    EXPECT_FALSE(set->FindTagIgnoreCase(u"x", found));
    EXPECT_TRUE(found.IsNull());
    EXPECT_EQ(1, set->GetTagIDCount(u"x"));
    const TagPtr upper = Tag(u"X");
    set->AddTag(upper);
    ASSERT_TRUE(set->FindTagIgnoreCase(u"x", found));
    EXPECT_EQ(upper.Get(), found.Get());
    EXPECT_EQ(2, set->GetTagIDCount(u"x"));
    EXPECT_TRUE(set->RemoveTag(upper));
    EXPECT_EQ(1, set->GetTagIDCount(u"x"));
    EXPECT_FALSE(set->FindTagIgnoreCase(u"X", found));

    const TagPtr y = Tag(u"y");
    const TagPtr q = Tag(u"Q");
    set->AddTag(y);
    set->AddTag(q);
    q->SetID(S(u"Y"));
    EXPECT_TRUE(set->RemoveTag(y));
    EXPECT_EQ(0, set->GetTagIDCount(u"y"));
    ASSERT_TRUE(set->FindTagIgnoreCase(u"y", found));
    EXPECT_EQ(q.Get(), found.Get());
    ASSERT_TRUE(set->FindTagIgnoreCase(u"q", found));
    EXPECT_EQ(q.Get(), found.Get());
    EXPECT_EQ(1, set->GetTagIDCount(u"q"));
    set->AddTag(Tag(u"Y"));
    EXPECT_EQ(1, set->GetTagIDCount(u"y"));
    ASSERT_TRUE(set->FindTagIgnoreCase(u"y", found));
    EXPECT_EQ(q.Get(), found.Get());
    set->Clear();
    EXPECT_EQ(0, set->GetTagIDCount(u"y"));
    EXPECT_FALSE(set->FindTagIgnoreCase(u"q", found));
}

// The tags as a set gives them out, in its order.
std::vector<const ITag*> Iterated(const DefinitionSetPtr& set)
{
    std::vector<const ITag*> tags;
    for (auto it = set->GetTagsIterator(); !it.AtEnd(); it.Next())
        tags.push_back(it.c_At().Get());
    return tags;
}

// What a set of tags holds, kept as a standard unordered table of the tags' exact IDs
// as they came in, the first of an ID kept: its order is the order the set's callers
// see (a store's schema takes the tags' columns in it).
struct TagModel
{
    std::unordered_map<std::u16string, const ITag*> table;
    std::vector<TagPtr> made; // every tag made, so none ends before the test

    const ITag* Add(const DefinitionSetPtr& set, const std::u16string& id)
    {
        made.push_back(Tag(id));
        set->AddTag(made.back());
        table.emplace(id, made.back().Get());
        return made.back().Get();
    }
    // The first tag in the table's order whose ID is the given one ignoring case.
    const ITag* FirstIgnoringCase(const std::u16string& id) const
    {
        for (const auto& entry : table) {
            if (FoldedKey(entry.second->GetID()) == FoldedKey(S(id)))
                return entry.second;
        }
        return nullptr;
    }
    std::vector<const ITag*> Order() const
    {
        std::vector<const ITag*> order;
        for (const auto& entry : table)
            order.push_back(entry.second);
        return order;
    }
};

// The set's order of tags is that of the model through additions (present IDs, IDs that
// differ in case, beyond ASCII, longer than a short key), a rename in the set (the tag
// keeps the place of the ID it came in with), removals, and a clearing that keeps the
// table's room for the next fill. After a removal, the look-up ignoring case answers the
// first remaining tag of that ID in the same order.
TEST(DefinitionSet, TagsKeepTheOrderOfAnUnorderedTableOfTheirIDs)
{
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    TagModel model;
    const std::vector<std::u16string> odd = {u"t5",
                                             u"T5",
                                             u"T\u00fcte",
                                             u"T\u00dcTE",
                                             u"ALongerTagIdentifier17",
                                             u"T7",
                                             u"",
                                             u"\u00c4rger",
                                             u"\u00e4rger",
                                             u"along"
                                             u"ertagidentifier17"};
    for (int i = 0; i < 300; ++i) {
        model.Add(set, U16("T" + std::to_string(i)));
        if (i % 30 == 0)
            model.Add(set, odd[static_cast<std::size_t>(i / 30)]);
    }
    EXPECT_EQ(model.Order(), Iterated(set));
    EXPECT_EQ(static_cast<int>(model.table.size()), set->GetTagCount());

    // A tag renamed in the set keeps its place and is still found by the ID it came in
    // with (the set is not told).
    const ITag* renamed = model.table.at(u"T3");
    const_cast<ITag*>(renamed)->SetID(S(u"Renamed"));
    EXPECT_EQ(model.Order(), Iterated(set));
    TagPtr found;
    ASSERT_TRUE(set->FindTag(u"T3", found));
    EXPECT_EQ(renamed, found.Get());

    const std::vector<std::u16string> removed = {u"T10", u"T\u00fcte", u"t5", u"T299", u"\u00e4rger", u"T0"};
    for (std::size_t i = 0; i < removed.size(); ++i) {
        const std::u16string& id = removed[i];
        ASSERT_TRUE(set->RemoveTag(Tag(id))) << i;
        model.table.erase(id);
        EXPECT_EQ(model.FirstIgnoringCase(id), set->FindTagIgnoreCase(S(id), found) ? found.Get() : nullptr)
            << i;
    }
    EXPECT_EQ(model.Order(), Iterated(set));
    EXPECT_EQ(static_cast<int>(model.table.size()), set->GetTagCount());

    // More tags, not walked before the clearing: the table's room after it is that of
    // all of them.
    for (int i = 0; i < 400; ++i)
        model.Add(set, U16("M" + std::to_string(i)));
    EXPECT_EQ(static_cast<int>(model.table.size()), set->GetTagCount());
    set->Clear();
    model.table.clear();
    EXPECT_TRUE(Iterated(set).empty());
    for (int i = 0; i < 40; ++i)
        model.Add(set, U16("N" + std::to_string(i * 7)));
    model.Add(set, u"n0");
    EXPECT_EQ(model.Order(), Iterated(set));
    ASSERT_TRUE(set->RemoveTag(Tag(u"N0")));
    model.table.erase(u"N0");
    EXPECT_EQ(model.Order(), Iterated(set));
    EXPECT_EQ(model.table.at(u"n0"), set->FindTagIgnoreCase(u"N0", found) ? found.Get() : nullptr);
}

// A set read from a file over another holds its tags in the model's order of the IDs in
// the file's order (an ID present already stays out, one that differs in case comes in),
// the model's table cleared of the tags before as the set was; and the tags of the set
// before, still held by a caller, stay whole.
TEST(DefinitionSet, ReadTagsKeepTheOrderOfAnUnorderedTableOfTheirIDs)
{
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    std::unordered_map<std::u16string, int> table;
    std::vector<TagPtr> held;
    for (int i = 0; i < 500; ++i) {
        const std::u16string id = U16("Old" + std::to_string(i));
        held.push_back(Tag(id));
        set->AddTag(held.back());
        table.emplace(id, i);
    }
    table.clear();

    // The IDs as the file has them (UTF-8) and as the set holds them.
    std::vector<std::pair<std::string, std::u16string>> ids;
    for (int i = 0; i < 120; ++i) {
        const std::string id = std::to_string(i * 13);
        ids.emplace_back("R" + id, U16("R" + id));
        if (i % 20 == 0)
            ids.emplace_back("r" + id, U16("r" + id)); // differs in case
        if (i % 25 == 0)
            ids.emplace_back("R" + id, U16("R" + id)); // present already
    }
    ids.emplace_back("\xc3\x84rger", u"\u00c4rger");
    ids.emplace_back("\xc3\xa4rger", u"\u00e4rger");
    ids.emplace_back("ALongerTagIdentifierThanAShortKey", u"ALongerTagIdentifierThanAShortKey");
    std::string body = "<kx:Tags>\n";
    for (const auto& id : ids) {
        body += "<kx:Tag ID='" + id.first + "'/>\n";
        table.emplace(id.second, 0);
    }
    body += "</kx:Tags>";
    ReportingReader reader;
    ASSERT_TRUE(reader.Read(Document(body), set));
    EXPECT_TRUE(reader.errors.empty());
    EXPECT_EQ(5u + 7u, reader.warnings.size()); // the present IDs, the case variants

    std::vector<std::u16string> expected;
    for (const auto& entry : table)
        expected.push_back(entry.first);
    std::vector<std::u16string> read;
    for (const ITag* tag : Iterated(set))
        read.push_back(KelmarTest::Wide(tag->GetID()));
    EXPECT_EQ(expected, read);
    EXPECT_EQ(static_cast<int>(table.size()), set->GetTagCount());

    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(U16("Old" + std::to_string(i)),
                  KelmarTest::Wide(held[static_cast<std::size_t>(i)]->GetID()));
}

TEST(DefinitionSet, PresentKeysKeepTheFirstObject)
{
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    const DelimiterRulePtr rule = DelimiterRule::Create(true, DelimiterSetW());
    rule->SetID(u"R");
    set->AddDelimiterRule(rule);
    const DelimiterRulePtr other = DelimiterRule::Create(true, DelimiterSetW());
    other->SetID(u"r");
    set->AddDelimiterRule(other);
    DelimiterRulePtr foundRule;
    ASSERT_TRUE(set->FindDelimiterRule(u"r", foundRule));
    EXPECT_EQ(rule.Get(), foundRule.Get());
    EXPECT_EQ(1, set->GetDelimiterRuleCount());

    const EnumTypeDefPtr type = EnumTypeDef::Create(u"DocumentStatus", true);
    set->AddEnumTypeDef(type);
    set->AddEnumTypeDef(EnumTypeDef::Create(u"DOCUMENTSTATUS", true));
    EnumTypeDefPtrC foundType;
    ASSERT_TRUE(set->FindEnumTypeDef(u"documentstatus", foundType));
    EXPECT_EQ(type.Get(), foundType.Get());

    EXPECT_TRUE(set->AddBTextValidCode(u"ab"));
    EXPECT_FALSE(set->AddBTextValidCode(u"ab"));
    EXPECT_TRUE(set->AddBTextValidCode(u"AB"));

    QuestionMarkTermsPtr terms(new QuestionMarkTermsHashMap);
    terms->Set(S(u"?"), S(u"unknown"));
    set->SetQuestionMarkTerms(u"Q", terms);
    QuestionMarkTermsPtr found;
    ASSERT_TRUE(set->FindQuestionMarkTerms(u"Q", found));
    EXPECT_EQ(u"unknown", Wide(found->Get(S(u"?"))));
    EXPECT_FALSE(set->FindQuestionMarkTerms(u"q", found));
    QuestionMarkTermsPtr replaced(new QuestionMarkTermsHashMap);
    set->SetQuestionMarkTerms(u"Q", replaced);
    ASSERT_TRUE(set->FindQuestionMarkTerms(u"Q", found));
    EXPECT_EQ(0, found->GetCount());
    set->SetQuestionMarkTerms(u"Q", QuestionMarkTermsPtr());
    EXPECT_FALSE(set->FindQuestionMarkTerms(u"Q", found));
}

struct Changes
{
    std::vector<std::string> calls;
    void Before() { calls.push_back("begin"); }
    void Changed() { calls.push_back("changed"); }
    void After() { calls.push_back("end"); }
};

TEST(DefinitionSet, AdditionsAndClearNotifyInOneBracket)
{
    const DefinitionSetPtr set = CreateDefinitionSet(true);
    DefinitionSetImpl* impl = DefinitionSetImpl::From(set.Get());
    Changes changes;
    impl->GetUpdatablePart_().OnBeforeChange.Bind<Changes, &Changes::Before>(&changes);
    impl->GetUpdatablePart_().OnChanged.Bind<Changes, &Changes::Changed>(&changes);
    impl->GetUpdatablePart_().OnAfterChange.Bind<Changes, &Changes::After>(&changes);
    set->AddTag(Tag(u"A"));
    set->AddTag(Tag(u"A")); // also for a present key
    EXPECT_EQ((std::vector<std::string>{"begin", "end", "changed", "begin", "end", "changed"}),
              changes.calls);
    changes.calls.clear();

    set->SetName(u"Name");
    impl->SetTitle_(u"Title");
    impl->SetAbstract_(u"Abstract");
    const Actwell::ScriptStoragePtr storage(new Holdwell::AutoObjectBase<NoStorage>());
    set->SetScriptStorage(storage);
    set->AddBTextValidCode(u"c");
    set->SetQuestionMarkTerms(u"Q", QuestionMarkTermsPtr(new QuestionMarkTermsHashMap));
    set->SetLanguage(0x407);
    const DelimiterRulePtr rule = DelimiterRule::Create(true, DelimiterSetW());
    set->AddDelimiterRule(rule);
    set->AddEnumTypeDef(EnumTypeDef::Create(u"E", true));
    MakeDocumentDef(u"Doc", u"DOCS")->SetDefinitionSet(set.Get());
    const IndexDefPtr index = IndexDef::Create(true);
    index->SetID(u"FieldIndex");
    set->AttachIndexDef(index);
    EXPECT_EQ(1, set->GetIndexDefCount());
    changes.calls.clear();

    set->Clear();
    EXPECT_EQ((std::vector<std::string>{"begin", "end", "changed"}), changes.calls);
    EXPECT_EQ(0, set->GetTagCount());
    EXPECT_EQ(0, set->GetTagIDCount(u"A"));
    EXPECT_EQ(0, set->GetDelimiterRuleCount());
    EXPECT_EQ(0, set->GetEnumTypeDefCount());
    EXPECT_EQ(0, set->GetDocumentDefCount());
    EXPECT_EQ(0, set->GetIndexDefCount());
    EXPECT_EQ(0, set->GetSegmentCount());
    EXPECT_TRUE(index->GetDefinitionSet().IsNull());
    EXPECT_EQ(u"Name", Wide(set->GetName()));
    EXPECT_EQ(u"Title", Wide(set->GetTitle()));
    EXPECT_EQ(u"Abstract", Wide(set->GetAbstract()));
    EXPECT_EQ(storage.Get(), set->GetScriptStorage().Get());
    EXPECT_EQ(0x407u, set->GetLanguage());
    EXPECT_FALSE(set->GetBTextValidCodesIterator().AtEnd());
    QuestionMarkTermsPtr terms;
    EXPECT_TRUE(set->FindQuestionMarkTerms(u"Q", terms));
}

class Listener : public Holdwell::UnknownImplBase
{
public:
    vosk::Messages_::CoReceiverT<Listener> m_Receiver{
        GetUnknown_(), &vosk::Messages_::CoReceiverT<Listener>::Thunk<&Listener::OnMessage>, this};
    std::vector<int> ids;
    Holdwell::CoPtr<vosk::Messages_::IReceiver> Receiver()
    {
        return Holdwell::CoPtr<vosk::Messages_::IReceiver>(&m_Receiver, true);
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return m_Receiver.QueryInterface_(iid, object);
    }

private:
    void OnMessage(const vosk::Messages_::MessagePtr& message) { ids.push_back(message->GetID()); }
};

TEST(DefinitionSet, LanguageChangesAreBroadcast)
{
    const DefinitionSetPtr set = CreateDefinitionSet(true);
    void* answer = nullptr;
    ASSERT_EQ(S_OK, set->QueryInterface(uuidT<vosk::Messages_::IBroadcaster>::uuid(), &answer));
    const Holdwell::CoPtr<vosk::Messages_::IBroadcaster> broadcaster(
        static_cast<vosk::Messages_::IBroadcaster*>(answer));
    Holdwell::CoPtr<Listener> listener(new Holdwell::UnknownImplT<Listener>());
    broadcaster->BindReceiver(listener->Receiver(), true);
    set->SetLanguage(0x409);
    EXPECT_TRUE(listener->ids.empty());
    set->SetLanguage(0x407);
    EXPECT_EQ((std::vector<int>{MID_KELMARDEF_DEFINITIONSET_LANGUAGE_CHANGED}), listener->ids);
    listener = Holdwell::CoPtr<Listener>(); // leaves while bound
    set->SetLanguage(0x40C);
    EXPECT_EQ(0x40Cu, set->GetLanguage());
}

// The set's look-ups of document definitions, with documents filed as they attach.
TEST(DefinitionSet, DocumentDefinitions)
{
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    const auto fonds = MakeDocumentDef(u"FONDS", u"DOCS", u"Series");
    const auto other = MakeDocumentDef(u"fonds", u"OTHER", u"Series");
    const auto item = MakeDocumentDef(u"Item", u"ITEMS", u"ITEM");
    for (const auto& def : {fonds, other, item})
        def->SetDefinitionSet(set.Get());
    EXPECT_EQ(2, set->GetDocumentDefCount());
    Holdwell::CoPtr<IDocumentDef> found;
    ASSERT_TRUE(set->FindDocumentDef(u"fonds", found));
    EXPECT_EQ(fonds.Get(), found.Get());
    Holdwell::CoPtrC<IDocumentDef> constFound;
    ASSERT_TRUE(DefinitionSetPtrC(set)->FindDocumentDef(u"Fonds", constFound));
    EXPECT_EQ(fonds.Get(), constFound.Get());
    EXPECT_EQ(item.Get(), set->GetDocumentDef(u"ITEM").Get());

    // By SQL table: exactly, case included.
    EXPECT_TRUE(set->HasDocumentDefWithSqlDest(u"DOCS"));
    EXPECT_FALSE(set->HasDocumentDefWithSqlDest(u"OTHER")); // never filed: its ID was taken
    ASSERT_TRUE(DefinitionSetPtrC(set)->FindDocumentDefBySqlDest(u"ITEMS", constFound));
    EXPECT_EQ(item.Get(), constFound.Get());
    EXPECT_FALSE(set->FindDocumentDefBySqlDest(u"docs", found));
    EXPECT_TRUE(found.IsNull());

    // The lists empty their destination first.
    vosk::ArrayT<Holdwell::CoPtr<IDocumentDef>> defs;
    defs.Add(fonds);
    defs.Add(fonds);
    defs.Add(fonds);
    set->GetDocumentDefs(vosk::InserterT_<const Holdwell::CoPtr<IDocumentDef>&>(
        vosk::ArrayInserterT<Holdwell::CoPtr<IDocumentDef>>(&defs)));
    EXPECT_EQ(2, defs.Count());
    EXPECT_EQ(2, [&] {
        int n = 0;
        for (auto it = set->GetDocumentDefsIterator(); !it.AtEnd(); it.Next())
            ++n;
        return n;
    }());
    const auto bySegment = [&](const char16_t* segment) {
        set->GetDocumentDefsBySegment(segment,
                                      vosk::InserterT_<const Holdwell::CoPtr<IDocumentDef>&>(
                                          vosk::ArrayInserterT<Holdwell::CoPtr<IDocumentDef>>(&defs)));
        return defs.Count() == 1 ? defs[0].Get() : nullptr;
    };
    EXPECT_EQ(fonds.Get(), bySegment(u"Series"));
    EXPECT_EQ(nullptr, bySegment(u"series")); // segments of a document respect case
    EXPECT_EQ(0, defs.Count());
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([&] {
                  set->GetDocumentDefs(vosk::InserterT_<const Holdwell::CoPtr<IDocumentDef>&>());
              }).find("!m_pIns.IsEmpty()"));

    // Leaving takes out only the very object: the other "fonds" takes nothing with it.
    other->SetDefinitionSet(nullptr);
    EXPECT_TRUE(set->FindDocumentDef(u"FONDS", found));
    Holdwell::CoPtr<IBlockDef> block;
    EXPECT_TRUE(set->FindBlockDef(u"FONDS", block));
    EXPECT_EQ(fonds->GetRootBlockDef().Get(), block.Get());
    fonds->SetDefinitionSet(nullptr);
    EXPECT_EQ(1, set->GetDocumentDefCount());
    EXPECT_FALSE(set->FindBlockDef(u"FONDS", block));
    item->SetDefinitionSet(nullptr);
}

// Threads clear two sets while others move document definitions from one into the
// other and give them new roots, round after round: nothing waits for ever, and in the
// end each definition and its block are filed in the set it points to and in no other.
// Walks of a set without a lock of its own, read by one thread and then shared for
// reading, may start at once while the tags still wait to enter the order: every walk
// gives the whole set in the one order.
TEST(DefinitionSet, ConcurrencyFirstWalksOfAReadSet)
{
    constexpr int kWalkers = 6;
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    TagModel model;
    for (int i = 0; i < 2000; ++i)
        model.Add(set, U16("W" + std::to_string(i)));
    std::latch start(kWalkers);
    std::vector<std::vector<const ITag*>> walked(kWalkers);
    std::vector<std::thread> threads;
    for (int w = 0; w < kWalkers; ++w)
        threads.emplace_back([&, w] {
            start.arrive_and_wait();
            walked[static_cast<std::size_t>(w)] = Iterated(set);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::vector<const ITag*>& order : walked)
        EXPECT_EQ(model.Order(), order);
}

TEST(DefinitionSet, ConcurrencyClearWhileDefinitionsMoveIn)
{
    constexpr int kRounds = 300;
    constexpr int kDocuments = 4;
    const DefinitionSetPtr sets[2] = {CreateDefinitionSet(true), CreateDefinitionSet(true)};
    // A root of the ID with one child block, "<ID>.Part".
    const auto root = [](int i) {
        const std::u16string id = u"Doc" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        const Holdwell::CoPtr<IBlockDef> block = CreateBlockDef(true), part = CreateBlockDef(true);
        block->SetID(S(id));
        part->SetID(S(id + u".Part"));
        AddChildBlockDef(block, part);
        return block;
    };
    std::vector<Holdwell::CoPtr<IDocumentDef>> docs;
    for (int i = 0; i < kDocuments; ++i) {
        docs.push_back(CreateDocumentDef(true));
        docs.back()->SetRootBlockDef(root(i));
    }
    std::latch start(5);
    std::vector<std::thread> threads;
    for (int s = 0; s < 2; ++s)
        threads.emplace_back([&, s] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round)
                sets[s]->Clear();
        });
    for (int mover = 0; mover < 2; ++mover)
        threads.emplace_back([&, mover] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round)
                for (int i = mover; i < kDocuments; i += 2)
                    docs[i]->SetDefinitionSet(sets[(round + i) % 2].Get());
        });
    threads.emplace_back([&] {
        start.arrive_and_wait();
        for (int round = 0; round < kRounds; ++round)
            docs[round % kDocuments]->SetRootBlockDef(root(round % kDocuments));
    });
    for (auto& thread : threads)
        thread.join();

    int filed[2] = {0, 0};
    for (int i = 0; i < kDocuments; ++i) {
        const Holdwell::CoPtr<IDocumentDef>& doc = docs[i];
        const IDefinitionSet* owner = doc->GetDefinitionSet().Get();
        const auto id = doc->GetID();
        for (int s = 0; s < 2; ++s) {
            Holdwell::CoPtr<IDocumentDef> found;
            Holdwell::CoPtr<IBlockDef> part, own;
            const bool here = owner == sets[s].Get();
            EXPECT_EQ(here, sets[s]->FindDocumentDef(id, found) && found.Get() == doc.Get()) << i;
            ASSERT_TRUE(doc->FindBlockDef(id + u".Part", own));
            EXPECT_EQ(here, sets[s]->FindBlockDef(id + u".Part", part) && part.Get() == own.Get()) << i;
            filed[s] += here ? 1 : 0;
        }
    }
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(filed[s], sets[s]->GetDocumentDefCount());
        sets[s]->Clear();
        EXPECT_EQ(0, sets[s]->GetDocumentDefCount());
    }
    for (const auto& doc : docs)
        EXPECT_TRUE(doc->GetDefinitionSet().IsNull());
}

// Document definitions read from a file into a set (the reader names each new block
// under the set's lock) have their blocks renamed by one thread while another moves
// them between two sets and a third clears the sets, round after round: nothing waits
// for ever, and in the end each definition and its block are filed under their last
// IDs in the set the definition points to, and under no ID in the other.
TEST(DefinitionSet, ConcurrencyRenameBlocksWhileDefinitionsMoveAndSetsClear)
{
    constexpr int kRounds = 200;
    constexpr int kDocuments = 3;
    const auto id = [](const char16_t* name, int i) { return name + std::u16string(1, char16_t(u'0' + i)); };
    std::string documentDefs;
    for (int i = 0; i < kDocuments; ++i)
        documentDefs += "<kx:DocumentDef><kx:BlockDef ID='Doc" + std::to_string(i) +
                        "' Segment='S'><kx:BlockDef ID='Part' Segment='S'/></kx:BlockDef></kx:DocumentDef>";
    KelmarTest::TemporaryFolder folder("kelmardef");
    KelmarTest::WriteFile(
        folder.Path("d.xml"),
        Document("<kx:Tags><kx:Tag ID='K'/></kx:Tags><kx:Segments><kx:Segment ID='S' "
                 "KeyTag='K'><kx:FieldDefs><kx:FieldDef Tag='K'/></kx:FieldDefs></kx:Segment>"
                 "</kx:Segments><kx:DocumentDefs>" +
                 documentDefs + "</kx:DocumentDefs>"));
    const DefinitionSetPtr sets[2] = {CreateDefinitionSet(true), CreateDefinitionSet(true)};
    sets[0]->ReadFromURL(S(U16(folder.Path("d.xml").string())));
    std::vector<Holdwell::CoPtr<IDocumentDef>> docs;
    std::vector<Holdwell::CoPtr<IBlockDef>> roots, parts;
    for (int i = 0; i < kDocuments; ++i) {
        docs.push_back(sets[0]->GetDocumentDef(S(id(u"Doc", i))));
        ASSERT_FALSE(docs.back().IsNull()) << i;
        roots.push_back(docs.back()->GetRootBlockDef());
        parts.emplace_back();
        ASSERT_TRUE(docs.back()->FindBlockDef(S(id(u"Doc", i) + u".Part"), parts.back())) << i;
    }
    // Odd rounds give the names "Rec<i>", even ones "Doc<i>" again.
    const auto name = [&](int round, int i) { return id(round % 2 ? u"Rec" : u"Doc", i); };
    std::latch start(3);
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        start.arrive_and_wait();
        for (int round = 0; round < kRounds; ++round)
            for (int i = 0; i < kDocuments; ++i) {
                roots[i]->SetID(S(name(round, i)));
                parts[i]->SetID(S(name(round, i) + u".Part"));
            }
    });
    threads.emplace_back([&] {
        start.arrive_and_wait();
        for (int round = 0; round < kRounds; ++round)
            for (int i = 0; i < kDocuments; ++i)
                docs[i]->SetDefinitionSet(sets[(round + i) % 2].Get());
    });
    threads.emplace_back([&] {
        start.arrive_and_wait();
        for (int round = 0; round < kRounds; ++round)
            sets[round % 2]->Clear();
    });
    for (auto& thread : threads)
        thread.join();

    int filed[2] = {0, 0};
    for (int i = 0; i < kDocuments; ++i) {
        const IDefinitionSet* owner = docs[i]->GetDefinitionSet().Get();
        EXPECT_TRUE(name(kRounds - 1, i) == Wide(docs[i]->GetID())) << i;
        for (int s = 0; s < 2; ++s) {
            const bool here = owner == sets[s].Get();
            for (int round : {kRounds - 1, kRounds}) {
                const bool last = round == kRounds - 1;
                Holdwell::CoPtr<IDocumentDef> found;
                Holdwell::CoPtr<IBlockDef> part;
                EXPECT_EQ(here && last,
                          sets[s]->FindDocumentDef(S(name(round, i)), found) && found.Get() == docs[i].Get())
                    << i;
                EXPECT_EQ(here && last, sets[s]->FindBlockDef(S(name(round, i) + u".Part"), part) &&
                                            part.Get() == parts[i].Get())
                    << i;
            }
            filed[s] += here ? 1 : 0;
        }
    }
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(filed[s], sets[s]->GetDocumentDefCount());
        sets[s]->Clear();
    }
}

} // namespace
