// A document's XML blob forms and its reads from blobs and files.
#include "kelmardoc_SessionTestSupport.h"

#include <kelmardoc_clock.h>
#include <kelmardoc_xmldocreader.h>

#include <Squeezel_Compressor.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <kelmar/testing/Files.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace KelmarDocTest {

namespace {

using namespace KelmarDoc;
using Bytes = std::string;

// Passes the length along because a UTF-16 blob is full of zero bytes: "<" is 3C 00, and a copy by
// c_str() alone would end after the first character.
Bytes BytesOf(const Textura::StringT<char>& blob)
{
    return Bytes(blob.c_str(), static_cast<std::size_t>(blob.Length()));
}

// Gives the byte array the same form as the string blob, so that the two can be compared directly.
Bytes BytesOf(const vosk::ArrayT<unsigned char>& blob)
{
    return Bytes(reinterpret_cast<const char*>(blob.GetData()), static_cast<std::size_t>(blob.Count()));
}

// One moment for every stamp, so that two writes of a document are equal.
Chronel::DateTime FixedDateTime()
{
    // Set on the first call and kept for the life of the process, so all tests that install this
    // function share the moment.
    static const Chronel::DateTime now = Chronel::DateTime::Now();
    return now;
}

// Fixture for writing a document to its blob forms and reading them back. It replaces the
// library's clock for the duration of a test, which lets the tests compare separately written
// blobs byte for byte.
class DocumentXML : public SessionFixture
{
protected:
    DocumentXML() { SetCurrentDateTimeFunction(&FixedDateTime); }
    // The clock function is global state, so it is taken out again; otherwise later tests in the
    // same process would run with the frozen time.
    ~DocumentXML() override { SetCurrentDateTimeFunction(nullptr); }

    // Fonds 1 titled with a character beyond Latin-1, so that the encodings differ.
    PersistentDocumentPtr Fonds() const { return NewFonds(1, u"Bestand \u20ac"); }
    // Returns the string form as plain bytes. The char string is just a container here: with
    // UTF-16 or compression its contents are not readable text.
    Bytes Blob(const PersistentDocumentPtr& document, Markwell::XMLEncoding encoding, bool compress) const
    {
        Textura::StringT<char> blob;
        document->WriteToXMLBlob(blob, encoding, compress);
        return BytesOf(blob);
    }
    // Hands out a new reader for each read, so nothing from an earlier parse can influence the
    // next one.
    static Holdwell::AutoPtr<XMLDocReader> Reader()
    {
        return Holdwell::AutoPtr<XMLDocReader>(new XMLDocReader());
    }
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> Definitions() const
    {
        return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions);
    }
};

TEST_F(DocumentXML, TheUTF16FormHoldsTheWideTextsCodeUnitsLittleEndian)
{
    const PersistentDocumentPtr document = Fonds();
    String wide;
    document->WriteToXMLBlob(wide);
    Bytes littleEndian;
    // Splits each code unit low byte first, whatever the byte order of the machine: the euro sign
    // U+20AC becomes AC 20.
    for (int i = 0; i < wide.Length(); ++i) {
        littleEndian += static_cast<char>(wide[i] & 0xFF);
        littleEndian += static_cast<char>(wide[i] >> 8);
    }
    const Bytes blob = Blob(document, Markwell::XMLUTF16, false);
    // Exactly two bytes for each code unit means that the byte form adds nothing to the wide text,
    // such as a byte order mark.
    EXPECT_EQ(blob.size(), 2u * static_cast<std::size_t>(wide.Length()));
    EXPECT_EQ(blob, littleEndian);

    Textura::StringT<char> narrow;
    document->WriteToXMLBlob(narrow);
    EXPECT_EQ(Blob(document, Markwell::XMLUTF8, false), BytesOf(narrow));
    // Checks the UTF-8 form against fixed bytes, E2 82 AC for U+20AC. The comparison above would
    // also pass if both narrow writes encoded the character wrongly in the same way.
    EXPECT_NE(BytesOf(narrow).find("Bestand \xE2\x82\xAC"), std::string::npos);
}

// A blob's text is laid out in the thread's kept streams; it must be what the document
// writes to a text stream of its own, in both widths and blob after blob, with values
// to escape and blocks inside blocks.
TEST_F(DocumentXML, ABlobHoldsTheTextTheDocumentWritesToAStream)
{
    // The title brings in a character beyond Latin-1, the characters that need escaping and a line
    // break; the child block below adds the nesting.
    const PersistentDocumentPtr document = NewFonds(1, u"Bestand \u20ac & <\"Akten\">\nzwei");
    const BlockPtr file = document->GetRootBlock()->CreateChildBlock(FileDef());
    file->SetKey(BlockKey(String(u"UNIT    00000002")));
    file->SetChildFieldValue(u"TITEL", u"Akte");
    // Creates its own memory stream on each call and keeps a handle to it, since the text is
    // fetched from the stream after the document has written to it.
    const auto narrowStream = [&] {
        const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
        document->WriteToXMLStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory));
        return BytesOf(memory->GetString());
    };
    const auto wideStream = [&] {
        const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
        document->WriteToXMLStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory));
        const String text = memory->GetString();
        return std::u16string(text.c_str(), static_cast<std::size_t>(text.Length()));
    };
    const Bytes narrow = narrowStream();
    const std::u16string wide = wideStream();
    // Makes sure the reference text really contains the hard cases; without escapes or a nested
    // block the comparisons below would prove little.
    EXPECT_NE(narrow.find("&amp; &lt;&quot;Akten&quot;&gt;"), Bytes::npos);
    // Looks for a second block by searching from one past the first. If there is no first block,
    // npos + 1 wraps to 0 and the search fails again, so the check still reports it.
    EXPECT_NE(narrow.find("<kx:Block", narrow.find("<kx:Block") + 1), Bytes::npos);
    // Narrow, wide and byte forms take turns, and the second round finds the kept streams already
    // used. Text left over from an earlier blob would show up as a difference.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Textura::StringT<char> narrowBlob;
        document->WriteToXMLBlob(narrowBlob);
        EXPECT_EQ(narrow, BytesOf(narrowBlob));
        String wideBlob;
        document->WriteToXMLBlob(wideBlob);
        EXPECT_EQ(wide, std::u16string(wideBlob.c_str(), static_cast<std::size_t>(wideBlob.Length())));
        vosk::ArrayT<unsigned char> bytes;
        document->WriteToXMLBlob(bytes, Markwell::XMLUTF8, false);
        EXPECT_EQ(narrow, BytesOf(bytes));
    }
}

TEST_F(DocumentXML, TheByteArrayFormHoldsTheBytesOfTheStringForm)
{
    // Covers all four combinations of encoding and compression. The two forms are written
    // separately, so the comparison relies on the fixed clock and on compression giving the same
    // bytes for the same input.
    const PersistentDocumentPtr document = Fonds();
    for (const Markwell::XMLEncoding encoding : {Markwell::XMLUTF8, Markwell::XMLUTF16})
        for (const bool compress : {false, true}) {
            vosk::ArrayT<unsigned char> bytes;
            document->WriteToXMLBlob(bytes, encoding, compress);
            EXPECT_EQ(BytesOf(bytes), Blob(document, encoding, compress)) << encoding << compress;
        }
}

// zlib's own inflater, through Python, is the outside reference for the compressed form.
TEST_F(DocumentXML, ACompressedBlobInflatesWithZlibToThePlainBlob)
{
    const KelmarTest::TemporaryFolder folder("kelmardoc-blob");
    const PersistentDocumentPtr document = Fonds();
    for (const Markwell::XMLEncoding encoding : {Markwell::XMLUTF8, Markwell::XMLUTF16}) {
        const Bytes compressed = Blob(document, encoding, true);
        const Bytes plain = Blob(document, encoding, false);
        // Without this, a writer that ignored the compress flag would be noticed only as a failing
        // command further down.
        EXPECT_NE(compressed, plain);
        KelmarTest::WriteFile(folder.Path("in"), compressed);
        // The script writes through sys.stdout.buffer because the result is raw bytes; the text
        // layer of stdout would not accept them. The shell redirects that output into the file
        // "out".
        const std::string command =
            "python3 -c \"import sys, zlib; sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1], "
            "'rb').read()))\" '" +
            folder.Path("in").string() + "' > '" + folder.Path("out").string() + "'";
        // A failed shell or Python run gives a non-zero status. The test stops there, as the
        // output file would then hold nothing worth comparing.
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(KelmarTest::ReadFile(folder.Path("out")), plain) << encoding;

        // The explicit length keeps zero bytes inside the compressed data. Decompress replaces the
        // string's contents with the result, and the second argument caps the inflated size.
        Textura::StringT<char> inflated(compressed.data(), static_cast<int>(compressed.size()));
        ASSERT_TRUE(Squeezel::Compressor().Decompress(inflated, kMaxDocumentXMLBytes));
        EXPECT_EQ(BytesOf(inflated), plain);
    }
}

TEST_F(DocumentXML, AnEncodingOtherThanTheTwoFailsBeforeAnythingIsWritten)
{
    const PersistentDocumentPtr document = Fonds();
    // Both targets start with contents, so clearing them before the encoding is checked would be
    // noticed, not just writing to them.
    Textura::StringT<char> blob("stale");
    vosk::ArrayT<unsigned char> bytes;
    bytes.Add(7);
    // A value that is neither XMLUTF8 nor XMLUTF16. The raised condition names XMLUTF16 because
    // that is the comparison that fails once UTF-8 has been ruled out.
    const auto other = static_cast<Markwell::XMLEncoding>(2);
    EXPECT_EQ(AssertedCondition(RaisedText([&] { document->WriteToXMLBlob(blob, other, true); })),
              "encoding == XMLUTF16");
    EXPECT_EQ(AssertedCondition(RaisedText([&] { document->WriteToXMLBlob(bytes, other, false); })),
              "encoding == XMLUTF16");
    EXPECT_EQ(Text(blob), "stale");
    EXPECT_EQ(BytesOf(bytes), "\x07");
}

TEST_F(DocumentXML, EveryBlobFormAndTheFileReadBackIntoADocument)
{
    const PersistentDocumentPtr document = Fonds();
    Textura::StringT<char> expected;
    document->WriteToXMLBlob(expected);
    const KelmarTest::TemporaryFolder folder("kelmardoc-blob");
    const auto path = folder.Path("fonds.xml");
    KelmarTest::WriteFile(path, BytesOf(expected));

    // The four ways in are a UTF-8 string, a wide string, UTF-16 bytes and a file. They share one
    // signature, so that a single loop can check them all.
    const std::function<bool(const DocumentPtr&)> reads[] = {
        [&](const DocumentPtr& target) {
            Textura::StringT<char> blob;
            document->WriteToXMLBlob(blob);
            return target->ReadFromXMLBlob(Reader(), blob, Definitions(), {});
        },
        [&](const DocumentPtr& target) {
            String blob;
            document->WriteToXMLBlob(blob);
            return target->ReadFromXMLBlob(Reader(), blob, Definitions(), {});
        },
        [&](const DocumentPtr& target) {
            vosk::ArrayT<unsigned char> blob;
            document->WriteToXMLBlob(blob, Markwell::XMLUTF16, false);
            // The byte array does not say how it is encoded, so the reader is told, and the value
            // must match the one used for writing.
            return target->ReadFromXMLBlob(Reader(), blob, Definitions(), Markwell::XMLUTF16, {});
        },
        [&](const DocumentPtr& target) {
            return target->ReadFromXMLFile(String(Textura::StringT<char>(path.c_str())), Definitions(), {});
        },
    };
    int n = 0;
    for (const auto& read : reads) {
        // A plain document, which no reader enters into a pool.
        const DocumentPtr target(new Document(false));
        EXPECT_TRUE(read(target)) << n;
        Textura::StringT<char> written;
        // Whatever form was read, the target is written as narrow text and compared with the
        // source's narrow text, so a loss in either direction shows up.
        target->WriteToXMLBlob(written);
        EXPECT_EQ(Text(written), Text(expected)) << n++;
    }
}

TEST_F(DocumentXML, MalformedXMLFillsAGivenErrorListAndRaisesWithoutOne)
{
    // Breaks off inside the second start tag, with the document element still open.
    const Textura::StringT<char> broken("<kx:Document DocKey=\"BESTAND 00000001\"><kx:Block");
    const DocumentPtr target(new Document(false));
    const Holdwell::RefDataPtr<Document::StringArray> errors(new Document::StringArray);
    // Shows that a read replaces the list's contents: had the new messages been appended, "stale"
    // would still be the first entry.
    errors->Add(String(u"stale"));
    EXPECT_FALSE(target->ReadFromXMLBlob(Reader(), broken, Definitions(), errors));
    ASSERT_GT(errors->Count(), 0);
    EXPECT_NE(Text((*errors)[0]), "stale");

    // With no list to fill, the same input raises an error instead of returning false.
    EXPECT_FALSE(RaisedText([&] { target->ReadFromXMLBlob(Reader(), broken, Definitions(), {}); }).empty());

    // Bytes the parser passes without a document (a lone surrogate, then NUL): the
    // reader's own verdict reaches the list too, not only the parser's errors.
    vosk::ArrayT<unsigned char> noDocument;
    for (const unsigned char byte : {0x03, 0xDA, 0x00, 0x00, 0x28, 0x40})
        noDocument.Add(byte);
    EXPECT_EQ(RaisedText([&] {
                  target->ReadFromXMLBlob(Reader(), noDocument, Definitions(), Markwell::XMLUTF16, {});
              }),
              "Document content is corrupted.");
    // The list still holds the messages of the first read. A count of exactly one proves that they
    // were dropped and that the reader's verdict was added once.
    EXPECT_FALSE(target->ReadFromXMLBlob(Reader(), noDocument, Definitions(), Markwell::XMLUTF16, errors));
    ASSERT_EQ(errors->Count(), 1);
    EXPECT_EQ(Text((*errors)[0]), "Document content is corrupted.");
}

// Writing holds the document's lock throughout: a blob of a thread-safe document that
// another thread changes meanwhile is always one whole state of the document.
TEST_F(DocumentXML, ConcurrencyBlobsOfAThreadSafeDocumentAreWholeStates)
{
    // Has to be set before the document is created, since the store decides then whether it is
    // thread-safe; the assertion below confirms that it took effect.
    Store().threadSafeDocuments = true;
    const PersistentDocumentPtr document = NewFonds(1, u"0");
    ASSERT_TRUE(document->IsThreadSafe());
    std::atomic<bool> done{false};
    // The thread uses locals by reference, so it must be joined before they go out of scope. No
    // ASSERT may stand between here and the join: its early return would destroy a running
    // std::thread, which ends the process.
    std::thread changer([&] {
        for (int i = 1; i <= 200; ++i) {
            // Held across both assignments. With a lock for each call alone, a blob could catch
            // TITEL at 5 while NOTE is still 4.
            const Document::WriteLock lock(document.Get(), __FILE__, __LINE__);
            // Two fields that always carry the same number.
            document->GetRootBlock()->SetChildFieldValue(u"TITEL", String::_Format(u"%d", i));
            document->GetRootBlock()->SetChildFieldValue(u"NOTE", String::_Format(u"%d", i));
        }
        done = true;
    });
    int torn = 0;
    while (!done) {
        Textura::StringT<char> blob;
        document->WriteToXMLBlob(blob);
        const DocumentPtr copy(new Document(false));
        // A blob that cannot be parsed counts as torn too, and the copy is then left alone because
        // it may have no usable root block.
        if (!copy->ReadFromXMLBlob(Reader(), blob, Definitions(), {})) {
            ++torn;
            continue;
        }
        const BlockPtr root = copy->GetRootBlock();
        // Before the first change the document has TITEL "0" and no NOTE. That is a whole state as
        // well, so the two are compared only once NOTE exists.
        if (root->ContainsChildField(u"NOTE") &&
            root->GetChildFieldValue(u"TITEL") != root->GetChildFieldValue(u"NOTE"))
            ++torn;
    }
    changer.join();
    EXPECT_EQ(torn, 0);
}

} // namespace

} // namespace KelmarDocTest
