// A document read while nobody watches it takes its new fields through the node
// template's load road; one read while something listens takes every field through
// a full move. Both must leave the same document behind.
#include "kelmardoc_XMLReaderSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace KelmarDocTest;

// Everything a reader leaves in a document that a caller can see: per node its place,
// numbering, value, link and key roles and whether its parent finds it by locus; per
// block its key, key field, dirty flag, arrays and the document's key table; per
// document its key, key field, flags and counts.
void DescribeNode(std::ostringstream& out, const KelmarDoc::DocNodePtr& node, KelmarDoc::Document& document)
{
    out << std::string(static_cast<std::size_t>(2 * node->GetLevel()), ' ') << "level " << node->GetLevel()
        << " subtree " << node->GetSubtreeCount();
    if (KelmarDoc::Block* block = node->AsBlock_()) {
        BlockPtr found;
        out << " block " << Text(block->GetKey().GetText()) << " keyfield "
            << (block->GetKeyField().IsNull() ? "-" : Text(block->GetKeyField()->GetValue())) << " dirty "
            << block->IsDirty() << " fields " << block->GetChildFieldCount() << " blocks "
            << block->GetChildBlockCount() << " registered "
            << (document.FindBlock(block->GetKey(), found) && found.Get() == block);
        for (int i = 0; i < block->GetChildFieldCount(); ++i) {
            FieldPtr byLocus;
            const FieldPtr child = block->GetChildField(i);
            out << " [" << Text(child->GetTagID()) << ":" << child->GetRepeatedIndex() << " "
                << (block->FindChildField(child->GetLocus(), byLocus) && byLocus.Get() == child.Get()) << "]";
        }
    } else if (KelmarDoc::Field* field = node->AsField_()) {
        out << " field " << Text(field->GetTagID()) << "=" << Text(field->GetValue()) << " index "
            << field->GetRepeatedIndex() << "/" << field->GetRepeatedIndexBeforeDeletion() << " link "
            << field->GetLinkState() << " hierarchical " << field->IsHierarchical() << " empty "
            << field->IsEmpty() << " key " << field->IsKeyField() << " title '"
            << Text(field->GetTitlePlainValue()) << "' members " << field->GetChildFieldCount();
        for (int i = 0; i < field->GetChildFieldCount(); ++i) {
            FieldPtr byLocus;
            const FieldPtr child = field->GetChildField(i);
            out << " [" << Text(child->GetTagID()) << ":" << child->GetRepeatedIndex() << " "
                << (field->FindChildField(child->GetLocus(), byLocus) && byLocus.Get() == child.Get()) << "]";
        }
    }
    out << "\n";
    for (auto it = node->GetChildren().GetFirst(); it.IsValid(); it.Next())
        DescribeNode(out, it.cref_At(), document);
}

// The writer's text without the time of writing.
std::string Written(const DocumentPtr& document)
{
    static const std::regex kWritingTime("<kx:CreationDate>[^<]*</kx:CreationDate>");
    return std::regex_replace(WrittenText(document), kWritingTime, "");
}

std::string Describe(const DocumentPtr& document)
{
    std::ostringstream out;
    out << "document " << Text(document->GetKey().GetText()) << " keyfield "
        << (document->GetKeyField().IsNull() ? "-" : Text(document->GetKeyField()->GetValue())) << " dirty "
        << document->IsDirty() << " locked " << document->IsDirtyStateLocked() << " reference "
        << document->GetReferenceState() << " fields " << document->GetFieldCount() << " blocks "
        << document->GetBlockCount() << " updates " << document->GetUpdateCount() << "\n";
    DescribeNode(out, KelmarDoc::DocNodePtr(document->GetRootBlock()), *document);
    return out.str();
}

// A fonds with a series and a file below it: keys on every level, rich text,
// repetitions, a group with members, a hierarchical field and a broken link.
DocumentPtr Original()
{
    const DocumentPtr document = NewWriterDocument(u"7");
    const BlockPtr root = document->GetRootBlock();
    StampRoot(root);
    root->CreateChildField(u"A", String(u"line one\r\nline two"));
    root->CreateChildField(u"RT", String(u"{\\rtf1 Hello {\\b bold}\\par}"));
    root->CreateChildField(u"T", String(u"first"));
    root->CreateChildField(u"T", String(u"second"))->SetLinkState(KelmarDoc::Field::lsNotLinked);
    const FieldPtr group = root->CreateChildField(u"G", String());
    group->CreateChildField(u"M", String(u"m1"));
    group->CreateChildField(u"N", String(u"n1"));
    root->CreateChildField(u"B", String(u"hidden"))->SetHierarchical(true);
    const BlockPtr series = AddWriterBlock(root, u"FOND.SER", u"8");
    series->CreateChildField(u"A", String(u"series"));
    series->CreateChildField(u"RT", String(u"{\\rtf1 {\\i series}\\par}"));
    const BlockPtr file = AddWriterBlock(series, u"FOND.SER.FILE", u"9");
    file->CreateChildField(u"S5", String(u"12345"));
    AddWriterBlock(root, u"FOND.SER", u"10")->CreateChildField(u"A", String(u"second series"));
    return document;
}

// The tree events an observer of a document receives, in order.
struct TreeEvents
{
    void Block(KelmarDoc::Document*, const BlockPtr& parent, const KelmarDoc::DocNodePtr& child)
    {
        log.push_back(Text(parent->GetKey().GetText()) + " < " + Text(child->GetPath()));
        ++blockChildren;
    }
    void Field(KelmarDoc::Document*, const FieldPtr& parent, const KelmarDoc::DocNodePtr& child)
    {
        log.push_back(Text(parent->GetTagID()) + " < " + Text(child->GetPath()));
    }
    void Watch(KelmarDoc::Document& document)
    {
        document.OnBlockChildAdded.Bind<TreeEvents, &TreeEvents::Block>(this);
        document.OnFieldChildAdded.Bind<TreeEvents, &TreeEvents::Field>(this);
    }
    void Unwatch(KelmarDoc::Document& document)
    {
        document.OnBlockChildAdded.Clear();
        document.OnFieldChildAdded.Clear();
    }
    std::vector<std::string> log;
    int blockChildren = 0;
};

// Hears a document's messages live while it is read: the reader's hold on them is
// lifted when the document starts, so that every announcement reaches the listener
// and the reader builds the document with full moves.
struct LiveListener
{
    LiveListener()
    {
        ZEPT::Notifications::MessageHandler adding;
        adding.Bind<LiveListener, &LiveListener::Adding>(this);
        receiver.RegisterMessageHandler(KelmarDoc::MID_KELMARDOC_DOCUMENT_BLOCK_CHILD_ADDING, adding, true);
    }
    void Started(const KelmarDoc::IDocReader*, const DocumentPtr& document)
    {
        document->GetNotificationBroadcaster().UnLock();
        document->RegisterReceiver_Messages(&receiver, true);
        events.Watch(*document);
    }
    void Adding(const ZEPT::Notifications::Message&) { ++announced; }

    ZEPT::Notifications::Receiver receiver;
    TreeEvents events;
    int announced = 0;
};

// Reads the original's text, heard live from the start of the document or not.
DocumentPtr Read(const std::string& xml, LiveListener* listener,
                 const KelmarDef::DefinitionSetPtr& definitions = WriterDefinitions())
{
    LoggedReader reader;
    if (listener)
        reader.reader->OnStartDocument.Bind<LiveListener, &LiveListener::Started>(listener);
    EXPECT_TRUE(reader.Read(xml, definitions));
    EXPECT_EQ(reader.Entries("error"), std::vector<std::string>{});
    EXPECT_EQ(reader.documents.size(), 1u);
    return reader.documents.empty() ? DocumentPtr() : reader.documents[0];
}

TEST(DocumentLoad, AReadNobodyHearsLeavesTheDocumentAReadHeardLiveLeaves)
{
    const std::string xml = WrittenText(Original());
    LiveListener listener;
    const DocumentPtr notifying = Read(xml, &listener);
    const DocumentPtr loaded = Read(xml, nullptr);
    ASSERT_FALSE(notifying.IsNull());
    ASSERT_FALSE(loaded.IsNull());
    // The heard read went the notifying way: every child of a block was announced.
    EXPECT_EQ(listener.announced, listener.events.blockChildren);
    EXPECT_GT(listener.announced, 10);
    EXPECT_EQ(listener.events.log.size(), static_cast<std::size_t>(notifying->GetFieldCount() +
                                                                   notifying->GetBlockCount() - 1));
    listener.events.Unwatch(*notifying);
    notifying->RegisterReceiver_Messages(&listener.receiver, false);

    EXPECT_EQ(Describe(loaded), Describe(notifying));
    EXPECT_EQ(Written(loaded), Written(notifying));

    // An observer that comes afterwards sees the two documents alike, and so does
    // every later edit.
    TreeEvents onNotifying, onLoaded;
    onNotifying.Watch(*notifying);
    onLoaded.Watch(*loaded);
    for (const DocumentPtr& document : {notifying, loaded}) {
        const BlockPtr root = document->GetRootBlock();
        root->CreateChildField(u"T", String(u"third"));
        FieldPtr group;
        ASSERT_TRUE(root->FindChildField(KelmarDoc::FieldLocus(String(u"G"), 0), group));
        group->CreateChildField(u"M", String(u"m2"));
        root->GetChildBlock(0)->GetChildField(0)->SetValue(String(u"renamed"));
    }
    EXPECT_EQ(onLoaded.log, onNotifying.log);
    EXPECT_FALSE(onLoaded.log.empty());
    EXPECT_EQ(Describe(loaded), Describe(notifying));
    onNotifying.Unwatch(*notifying);
    onLoaded.Unwatch(*loaded);
}

// Unheard, a field read from the text arrives with its value; heard, it arrives empty
// and takes the value afterwards. Master and dependents, titles, keys and a value
// longer than its tag allows end alike either way.
TEST(DocumentLoad, AFieldReadWithItsValueEndsAsOneGivenItsValueAfterwards)
{
    const KelmarDef::DefinitionSetPtr definitions = LoadDefinitions();
    Holdwell::AutoPtr<KelmarDef::FieldDef> master, dependent, other;
    ASSERT_TRUE(definitions->FindFieldDef(String(u"ARCH/T"), master));
    ASSERT_TRUE(definitions->FindFieldDef(String(u"ARCH/A"), dependent));
    ASSERT_TRUE(definitions->FindFieldDef(String(u"ARCH/B"), other));
    master->AddDependentFieldDef(dependent);
    master->AddDependentFieldDef(other);

    DocumentPtr document(new KelmarDoc::Document(false));
    const BlockPtr root = document->CreateRootBlock(BlockDef(u"FOND", definitions));
    root->SetChildFieldValue(u"KEY", String(u"7"));
    StampRoot(root);
    root->CreateChildField(u"B", String(u"shared"));
    root->CreateChildField(u"T", String(u"shared"));
    root->CreateChildField(u"T", String(u"Title, second"));
    root->CreateChildField(u"S5", String(u"12345"));
    const BlockPtr series = root->CreateChildBlock(BlockDef(u"FOND.SER", definitions));
    series->CreateChildField(u"T", String(u"series"));
    series->SetChildFieldValue(u"KEY", String(u"8"));
    std::string xml = WrittenText(document);
    // A value longer than its tag allows is cut as it is read.
    const std::size_t at = xml.find("12345");
    ASSERT_NE(at, std::string::npos);
    xml.replace(at, 5, "1234567");

    LiveListener listener;
    const DocumentPtr notifying = Read(xml, &listener, definitions);
    const DocumentPtr loaded = Read(xml, nullptr, definitions);
    ASSERT_FALSE(notifying.IsNull());
    ASSERT_FALSE(loaded.IsNull());
    listener.events.Unwatch(*notifying);
    notifying->RegisterReceiver_Messages(&listener.receiver, false);
    EXPECT_EQ(Describe(loaded), Describe(notifying));
    FieldPtr cut;
    ASSERT_TRUE(loaded->GetRootBlock()->FindChildField(KelmarDoc::FieldLocus(String(u"S5"), 0), cut));
    EXPECT_EQ(Text(cut->GetValue()), "12345");
    FieldPtr title;
    ASSERT_TRUE(loaded->GetRootBlock()->FindChildField(KelmarDoc::FieldLocus(String(u"T"), 1), title));
    EXPECT_EQ(Text(title->GetTitlePlainValue()), "Title, second");

    // The two go on alike: a change of the master reaches its dependents in both.
    for (const DocumentPtr& read : {notifying, loaded}) {
        FieldPtr first;
        ASSERT_TRUE(read->GetRootBlock()->FindChildField(KelmarDoc::FieldLocus(String(u"T"), 0), first));
        first->SetValue(String(u"changed"));
    }
    EXPECT_EQ(Describe(loaded), Describe(notifying));
}

// Fields of one definition appended one behind the other to a block's run take over
// what the first of them learnt of the definition; a change of the set's language
// between them asks the title again. Each ends with the title text a field given its
// value in that language has. A makes a title only in the compound title of 0x409
// (the segment names no title tag).
TEST(DocumentLoad, RepetitionsOfARunTakeTheTitleTextOfTheirLanguage)
{
    const KelmarDef::DefinitionSetPtr definitions = LoadDefinitions("indexing.xml");
    Holdwell::CoPtr<KelmarDef::ISegment> segment;
    ASSERT_TRUE(definitions->FindSegment(String(u"TITLED"), segment));
    segment->SetTitleTag1(Holdwell::CoPtr<KelmarDef::ITag>());
    Holdwell::AutoPtr<KelmarDef::FieldDef> a;
    ASSERT_TRUE(definitions->FindFieldDef(String(u"TITLED/A"), a));
    const unsigned long languages[] = {0x409, 0x409, 0x407, 0x407, 0x409};

    const DocumentPtr read(new KelmarDoc::Document(false));
    const BlockPtr readRoot = read->CreateRootBlock(BlockDef(u"TITLED", definitions));
    const DocumentPtr given(new KelmarDoc::Document(false));
    const BlockPtr givenRoot = given->CreateRootBlock(BlockDef(u"TITLED", definitions));
    std::vector<FieldPtr> readFields, givenFields;
    for (std::size_t i = 0; i < std::size(languages); ++i) {
        definitions->SetLanguage(languages[i]);
        const String value = String(u"Rome ") + String(std::to_string(i).c_str());
        readFields.push_back(readRoot->AppendReadField_(*a, value));
        givenFields.push_back(givenRoot->CreateChildField(KelmarDef::FieldDefPtrC(a), String()));
        givenFields.back()->SetValue(value);
    }
    readRoot->FileReadFields_();
    for (std::size_t i = 0; i < std::size(languages); ++i) {
        EXPECT_EQ(Text(readFields[i]->GetTitlePlainValue()), Text(givenFields[i]->GetTitlePlainValue())) << i;
        EXPECT_EQ(readFields[i]->GetTitlePlainValue().IsEmpty(), languages[i] != 0x409) << i;
    }

    // What the definition answered, kept from document to document as a reader keeps
    // it: each document's first field takes it, and a language other than its own asks
    // the title again.
    KelmarDoc::Block::ReadFieldFacts facts;
    for (std::size_t i = 0; i < std::size(languages); ++i) {
        definitions->SetLanguage(languages[i]);
        const DocumentPtr next(new KelmarDoc::Document(false));
        const BlockPtr nextRoot = next->CreateRootBlock(BlockDef(u"TITLED", definitions));
        const FieldPtr field = nextRoot->AppendReadField_(*a, String(u"Rome"), &facts);
        nextRoot->FileReadFields_();
        EXPECT_EQ(Text(field->GetTitlePlainValue()), languages[i] == 0x409 ? "Rome" : "") << i;
        EXPECT_EQ(facts.title, languages[i] == 0x409 ? 1 : 0) << i;
    }
}

} // namespace
