// What the element tests share: byte tables as hex, the fixture's definition set and
// documents on it, and element texts as standard strings.
#pragma once

#include "kelmaridxstream_TestIndex.h"

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_XMLDefReader.h>
#include <kelmardoc_block.h>
#include <kelmardoc_document.h>

#include <Laddera_DebugText.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <vosk_QueryTerminateStatus.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Hex.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>
#include <kelmar/testing/TreePaths.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace KelmarIdxStreamTest {

using KelmarTest::RaisedText;

// "2A 00 01" -> the bytes; and back.
inline std::string Bytes(const std::string& hex)
{
    return KelmarTest::BytesFromHex(hex);
}
inline std::string Hex(const char* bytes, int count)
{
    return Laddera::DebugText(vosk::BinaryKey(bytes, count));
}
inline std::string Hex(const Textura::StringT<char>& bytes)
{
    return Hex(bytes.c_str(), bytes.Length());
}
inline std::string Hex(const std::string& bytes)
{
    return Hex(bytes.data(), static_cast<int>(bytes.size()));
}
inline std::string Hex(const vosk::BinaryKey& key)
{
    return Laddera::DebugText(key);
}
inline Textura::StringT<char> Content(const std::string& bytes)
{
    return Textura::StringT<char>(bytes.data(), static_cast<int>(bytes.size()));
}

// What an element's dbg_WriteTo, or the traits' debug write, puts into a text stream.
template <class F>
std::string Written(F write)
{
    const auto stream = Streams::DynamicMemTextWriteStreamT<char>::Create();
    write(Streams::ITextWriteStreamAPtr(stream));
    return KelmarTest::Narrow(stream->GetString());
}

// Writes the element over stale content and expects `bytes`; reading them back
// gives an element with the same fields (as `fields` shows them).
template <class Traits, class F>
void ExpectElementBytes(Traits& traits, const typename Traits::Element& element, const std::string& bytes,
                        F fields)
{
    Textura::StringT<char> content("stale");
    traits.WriteElement(content, element);
    EXPECT_EQ(Hex(content), bytes);
    typename Traits::Element read;
    traits.ReadElement(content, read);
    EXPECT_EQ(fields(read), fields(element)) << bytes;
}

// Reading the bytes fails with the stream's read error naming the form, and gives
// no element.
template <class Traits>
void ExpectReadError(Traits& traits, const std::string& bytes, const char* form)
{
    typename Traits::Element read;
    EXPECT_EQ(RaisedText([&] { traits.ReadElement(Content(Bytes(bytes)), read); }),
              std::string("Streams::operator >> <Base> failed to read [") + form +
                  "] from stream - data format is not valid")
        << bytes;
    EXPECT_TRUE(read.IsNull());
}

// The definition set of tests/data/index.xml.
inline Holdwell::CoPtrC<KelmarDef::IDefinitionSet> Definitions()
{
    static const KelmarDef::DefinitionSetPtr set = [] {
        KelmarDef::DefinitionSetPtr read = KelmarDef::CreateDefinitionSet(true);
        KelmarDef::XMLDefReader reader(true);
        reader.ReadFromURL(Wide(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/index.xml"), read);
        return read;
    }();
    return set;
}

// The definition set of tests/data/index.xml with each text `from` replaced by `to`,
// in the language given (0: the set's default).
inline Holdwell::CoPtrC<KelmarDef::IDefinitionSet>
EditedDefinitions(const std::vector<std::pair<std::string, std::string>>& edits, unsigned long language = 0)
{
    std::string xml = KelmarTest::ReadFile(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/index.xml");
    for (const auto& [from, to] : edits) {
        const std::size_t at = xml.find(from);
        EXPECT_NE(std::string::npos, at) << from;
        if (at != std::string::npos)
            xml.replace(at, from.size(), to);
    }
    const KelmarTest::TemporaryFolder folder("kelmaridxstream-defs");
    KelmarTest::WriteFile(folder.Path("edited.xml"), xml);
    KelmarDef::DefinitionSetPtr read = KelmarDef::CreateDefinitionSet(true);
    KelmarDef::XMLDefReader reader(true);
    reader.ReadFromURL(Wide(folder.Path("edited.xml").string()), read);
    if (language != 0)
        read->SetLanguage(language);
    return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(read);
}

// A document of one block FOND whose key field holds `key`.
inline KelmarDoc::DocumentPtr NewDocument(const char16_t* key)
{
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    EXPECT_TRUE(Definitions()->FindDocumentDef(String(u"FOND"), documentDef));
    KelmarDoc::DocumentPtr document(new KelmarDoc::Document(false));
    document->CreateRootBlock(documentDef->GetRootBlockDef())->SetChildFieldValue(u"KEY", key);
    return document;
}

// The index definition's section of that ID.
inline Holdwell::AutoPtrC<KelmarDef::IndexSection> Section(const TestIndexPtr& index, const char16_t* id)
{
    Holdwell::AutoPtrC<KelmarDef::IndexSection> section;
    index->GetIndexDef()->Find(String(id), section);
    return section;
}

// A text descriptor with that ID, term and location, holding no doc pointers.
inline KelmarIdxStream::DescriptorPtr MakeDescriptor(const TestIndexPtr& index, int id, const char16_t* term,
                                                     const char16_t* label = u"Titel",
                                                     const char16_t* section = u"TI", int parent = 0)
{
    auto* descriptor = new Holdwell::UnknownImplT<KelmarIdxStream::Descriptor>(
        index.Get(),
        KelmarIdx::DescriptorLocation(KelmarIdx::SectionSpec(String(label), String(section)), parent),
        KelmarIdx::TermUnit(Section(index, section), String(term), KelmarDef::ttText));
    KelmarIdxStream::DescriptorPtr element(descriptor);
    descriptor->SetID(id);
    return element;
}

// A cancellation flag that turns on at its `stopAt`-th poll (never for 0), or when
// set by hand.
class Stop : public Holdwell::UnknownImplBase, public vosk::IQueryTerminateStatus
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Holdwell::UnknownImplBase::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return Holdwell::UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return Holdwell::UnknownImplBase::Release(); }
    bool IsTerminated() const override { return stop || (stopAt != 0 && ++polls >= stopAt); }

    bool stop = false;
    int stopAt = 0;
    mutable int polls = 0;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<vosk::IQueryTerminateStatus>(iid, this, object) ? S_OK
                                                                                         : E_NOINTERFACE;
    }
};

inline Holdwell::CoPtr<Holdwell::UnknownImplT<Stop>> NewStop()
{
    return Holdwell::CoPtr<Holdwell::UnknownImplT<Stop>>(new Holdwell::UnknownImplT<Stop>);
}

// A test index over lists in a folder of its own.
struct IndexFixture
{
    KelmarTest::TemporaryFolder folder{"kelmaridxstream"};
    TestIndexPtr index = NewTestIndex(Definitions());
    IndexFixture() { index->Open(folder.Root()); }
};

} // namespace KelmarIdxStreamTest
