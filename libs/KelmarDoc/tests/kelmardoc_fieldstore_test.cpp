// The fields a document reads from stored data share the blocks of its store, which
// go back when their last field does, wherever and whenever that is.
#include "kelmardoc_SessionTestSupport.h"

#include <kelmardoc_xmldocreader.h>

#include <thread>
#include <vector>

namespace KelmarDocTest {

namespace {

using namespace KelmarDoc;

class FieldStore : public SessionFixture
{
protected:
    // A fonds with `files` child blocks titled by their number: a few hundred fields
    // read, beyond the room of one block of the store.
    DocumentPtr ReadFonds(int files) const
    {
        const PersistentDocumentPtr source = NewFonds(1, u"Fonds");
        for (int i = 0; i < files; ++i) {
            const BlockPtr file = source->GetRootBlock()->CreateChildBlock(FileDef());
            file->SetChildFieldValue(u"TITEL", String::_Format(u"file %d", i));
        }
        Textura::StringT<char> blob;
        source->WriteToXMLBlob(blob);
        const DocumentPtr read(new Document(true));
        EXPECT_TRUE(read->ReadFromXMLBlob(Holdwell::AutoPtr<XMLDocReader>(new XMLDocReader()), blob,
                                          Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions), {}));
        return read;
    }
    static std::vector<FieldPtr> Titles(const DocumentPtr& document)
    {
        std::vector<FieldPtr> titles;
        for (int i = 0; i < document->GetBlockCount(); ++i)
            titles.push_back(document->GetBlock(i)->GetChildField(u"TITEL"));
        return titles;
    }
};

TEST_F(FieldStore, FieldsHeldPastTheirDocumentKeepTheirValues)
{
    DocumentPtr document = ReadFonds(100);
    std::vector<FieldPtr> titles = Titles(document);
    ASSERT_EQ(titles.size(), 101u);
    document.Reset();
    // Every other one is let go: the blocks of the store stay while one of theirs does.
    for (std::size_t i = 0; i < titles.size(); i += 2)
        titles[i].Reset();
    for (std::size_t i = 1; i < titles.size(); i += 2) {
        EXPECT_EQ(Text(titles[i]->GetValue()), "file " + std::to_string(i - 1));
        EXPECT_EQ(titles[i]->GetDocument_(), nullptr);
    }
}

TEST_F(FieldStore, ConcurrencyFieldsOfOneBlockDieOnSeveralThreads)
{
    DocumentPtr document = ReadFonds(100);
    std::vector<FieldPtr> titles = Titles(document);
    document.Reset();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&titles, t] {
            for (std::size_t i = static_cast<std::size_t>(t); i < titles.size(); i += 4)
                titles[i].Reset();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const FieldPtr& title : titles)
        EXPECT_TRUE(title.IsNull());
}

} // namespace
} // namespace KelmarDocTest
