// Document sort keys: building from documents, order, headers, records and the reader.
#include "kelmardoc_SortSupport.h"

#include <kelmardoc_extsorter_keys.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>

#include <kelmar/testing/PinnedLocale.h>

#include <cstring>
#include <vector>

namespace {

using KelmarDoc::DocSortKey;
using KelmarDoc::DocSortKeyItem_AlphaNum;
using KelmarDoc::DocSortKeyItem_Float;
using KelmarDoc::DocSortKeyItem_Int;
using KelmarDoc::DocSortKeyItem_String;
using KelmarDoc::DocSortKeyReader;
using KelmarDoc::SortObjectItemPtr;
using KelmarDoc::SortObjectPtr;
using KelmarDocTest::String;
using KelmarDocTest::Text;

using KelmarDocTest::kGerman;
using KelmarDocTest::ListDocument;
using Items = vosk::ArrayT<SortObjectItemPtr>;

// The iterator is built over the address of the caller's array, so the array must stay alive and
// in place for as long as the iterator is used. That is why the array is a parameter here and not
// a local.
vosk::IteratorT_<String> Tags(vosk::ArrayT<String>& tags, std::initializer_list<const char16_t*> names)
{
    for (const char16_t* name : names)
        tags.Add(String(name));
    return vosk::IteratorT_<String>(vosk::ArrayIteratorT<String>(&tags, 0));
}

// Builds a key the way the sorter does, from a document and the tags of its sort fields. The tag
// array is a local, so the iterator over it is good only until Create returns. Without a writer
// the key has no content.
Holdwell::CoPtr<DocSortKey> KeyOf(const KelmarDocTest::DocumentPtr& document,
                                  std::initializer_list<const char16_t*> tags,
                                  const Holdwell::CoPtr<KelmarDoc::IDocumentWriter>& writer = {})
{
    vosk::ArrayT<String> names;
    return DocSortKey::Create(document, Tags(names, tags), writer);
}

// Builds a key from ready-made items, with no document and no field definitions. The key text goes
// through DocKey, so "K1" comes back as "K1      00000000". The iterator points at the caller's
// items.
Holdwell::CoPtr<DocSortKey> Key(const char16_t* keyText, const Items& items, const char16_t* content = u"")
{
    return DocSortKey::Create(
        KelmarDef::DocKey(keyText), String(content),
        vosk::IteratorT_<SortObjectItemPtr>(vosk::ArrayIteratorT<SortObjectItemPtr>(&items, 0)));
}

// Sets the value from text through the item's own IStringableLCID and returns the same item, so a
// call can stand inside a list. It reaches states the Create calls do not offer: an integer item
// given u"" has no value and prints as nothing, while Create(0) holds the number 0.
SortObjectItemPtr Valued(const SortObjectItemPtr& item, const char16_t* text)
{
    Holdwell::CoPtr<KelmarDoc::IStringableLCID>(item)->FromString(String(text), kGerman);
    return item;
}

// Gives each item as its type number, a colon and its text, so one comparison checks the kind, the
// value and the order of the items. An integer item holding 1910 gives "2:1910", and a float item
// without a value gives "3:".
std::vector<std::string> ItemTexts(const KelmarDoc::ISortObject& key)
{
    std::vector<std::string> texts;
    for (auto it = key.GetSortObjectItems(); !it.AtEnd(); it.Next())
        texts.push_back(std::to_string(it.c_At()->GetType()) + ":" +
                        Text(Holdwell::CoPtr<KelmarDoc::IStringableLCID>(it.c_At())->ToString(kGerman)));
    return texts;
}

// The length is passed explicitly because a record is full of zero bytes. A string made from the
// pointer alone would end inside the first length field.
std::string Bytes(const SortObjectPtr& key)
{
    const auto memory = Streams::DynamicMemBinaryWriteStream::Create();
    key->Write(Streams::IBinaryWriteStreamPtr(memory), kGerman);
    const Textura::StringT<char> buffer = memory->GetBuffer();
    return std::string(buffer.c_str(), static_cast<std::size_t>(buffer.Length()));
}

// The stream gets two pointers into the string, so callers keep the bytes in a variable that lives
// as long as they read. A temporary string may only be used within the same full expression.
Streams::IBinaryReadStreamPtr Reading(const std::string& bytes)
{
    return Streams::IBinaryReadStreamPtr(
        Streams::MemBinaryReadStream::Create(bytes.data(), bytes.data() + bytes.size()));
}

// A length field as the records hold it: the four bytes of an int in the machine's own order. On a
// little-endian machine 20 becomes 14 00 00 00.
std::string Count(int n)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &n, 4);
    return bytes;
}

// Widens each character with a zero high byte, which is UTF-16 little-endian for ASCII only. Any
// byte above 127 would give a wrong code unit or a wrong number of them.
std::string Utf16(const char* ascii)
{
    std::string bytes;
    for (const char* p = ascii; *p; ++p) {
        bytes.push_back(*p);
        bytes.push_back('\0');
    }
    return bytes;
}

// Takes two digits at a time and stops at the end of the text, so a single digit left over is
// dropped. The p[1] test also keeps the loop from stepping over the terminator.
std::string FromHex(const char* hex)
{
    std::string bytes;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        bytes.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
    return bytes;
}

// Lays out a record by hand, without the code under test: header length, header, content length,
// content. The lengths count UTF-16 code units, not bytes. As the texts are ASCII, strlen gives
// that number: "x" is written as a length of 1 followed by two bytes.
std::string Record(const char* header, const char* content)
{
    return Count(static_cast<int>(std::strlen(header))) + Utf16(header) +
           Count(static_cast<int>(std::strlen(content))) + Utf16(content);
}

// Pins the German locale for the whole of each test, because the items are made, written and
// compared with kGerman and the expected texts are literals.
class SortKeys : public ::testing::Test
{
    KelmarTest::PinnedLocale m_Locale{kGerman};
};

// Document keys are normalised (type padded to 8, number to 8 digits), so the
// shortest key text is 16 characters long.
TEST_F(SortKeys, HeaderAndSize)
{
    Items items;
    items.Add(DocSortKeyItem_String::Create(u"Smith, J.", kGerman));
    items.Add(DocSortKeyItem_Int::Create(1910));
    // The comma in the name is written as %2C, since a bare comma separates the parts of a header.
    EXPECT_EQ(Text(Key(u"K1", items)->GetHeader(kGerman)),
              "{ K1      00000000, { ttText:Smith%2C J. }, { ttInteger:1910 } }");
    EXPECT_EQ(Text(Key(u"K1", Items())->GetHeader(kGerman)), "{ K1      00000000 }");
    // Padding counts the characters of the key itself, not of its escaped form: "A,B" has three,
    // so five spaces follow it, although the comma takes three characters in the header.
    EXPECT_EQ(Text(Key(u"A,B", Items())->GetHeader(kGerman)), "{ A%2CB     00000000 }");

    Items one;
    one.Add(DocSortKeyItem_Int::Create(1));
    const String hundred(std::u16string(100, u'x').c_str());
    const auto sized = Key(u"LIST    00000042", one, hundred.c_str());
    // The size below counts the key text with 16 characters, so this has to hold first.
    ASSERT_EQ(sized->GetDocumentKey().GetText().Length(), 16);
    // The key text counts twice, with a fixed 4 and the content length added, all at two bytes a
    // character. The integer item adds 4 bytes. Here that is 2 * (32 + 4 + 100) + 4 = 276, and
    // without item and content 2 * 36 = 72. The sorter's byte limit is measured in this size, so a
    // change here moves the point where it flushes.
    EXPECT_EQ(sized->GetByteSize(), 2 * (2 * 16 + 4 + 100) + 4);
    EXPECT_EQ(Key(u"LIST    00000042", Items())->GetByteSize(), 2 * (2 * 16 + 4));
}

// An item of a class derived from the library's text item, with a header form of
// its own.
class OwnFormItem : public DocSortKeyItem_String
{
public:
    // Ignores type and value and writes a fixed text. A header put together from GetType and the
    // item's text would therefore differ from what this item writes, which is how the test notices
    // a short cut that passes over the override.
    void WriteHeader(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                     unsigned long) const override
    {
        stream->WriteString(u"{ own }");
    }

protected:
    // The constructor is protected, so an object is made through a derived class, here
    // Holdwell::UnknownImplT<OwnFormItem>.
    OwnFormItem() : DocSortKeyItem_String(String(u"value"), kGerman) {}
};

// The header is built in one text where it can be; it must hold what the text stream
// of WriteHeader holds, line ends and item classes of other forms included.
TEST_F(SortKeys, HeaderIsWhatWriteHeaderWrites)
{
    const auto text = [](const char16_t* value) {
        return Valued(DocSortKeyItem_String::Create(String(), kGerman), value);
    };
    // The characters with a meaning in headers are escaped in keys and in items alike: % as %25,
    // comma as %2C, the braces as %7B and %7D. Floats show at least six decimals, but six is no
    // cut: 0.1 gives 0.100000 and 1.0000004 keeps its seventh. In the line end case the lone line
    // feed after a becomes \r\n, the run \r\r\n after b shrinks to one \r\n, and the \r before d
    // stays because no line feed follows it.
    const struct
    {
        const char16_t* key;
        std::vector<SortObjectItemPtr> items;
        const char* header;
    } cases[] = {
        {u"K1", {}, "{ K1      00000000 }"},
        {u"A%{B}",
         {text(u"%,{}"), text(u"")},
         "{ A%25%7BB%7D   00000000, { ttText:%25%2C%7B%7D }, { ttText: } }"},
        {u"K1",
         {DocSortKeyItem_Int::Create(-7), Valued(DocSortKeyItem_Int::Create(0), u" "),
          DocSortKeyItem_Float::Create(0.1), DocSortKeyItem_Float::Create(1.0000004),
          Valued(DocSortKeyItem_Float::Create(0.0), u""), Valued(DocSortKeyItem_AlphaNum::Create(), u"A12b")},
         "{ K1      00000000, { ttInteger:-7 }, { ttInteger: }, { ttFloat:0.100000 }, { ttFloat:1.0000004 }, "
         "{ ttFloat: }, "
         "{ ttAlphaNum:A12b } }"},
        // The stream writes every line feed, with the carriage returns before it, as one
        // line end.
        {u"K1", {text(u"a\nb\r\r\nc\rd")}, "{ K1      00000000, { ttText:a\r\nb\r\nc\rd } }"},
        {u"K1",
         {text(u"x"), SortObjectItemPtr(
                          static_cast<KelmarDoc::ISortObjectItem*>(new Holdwell::UnknownImplT<OwnFormItem>))},
         "{ K1      00000000, { ttText:x }, { own } }"},
    };
    // Both ways of getting the header are held against the same literal and not just against each
    // other, so an error they share would show too.
    for (const auto& c : cases) {
        Items items;
        for (const SortObjectItemPtr& item : c.items)
            items.Add(item);
        const auto key = Key(c.key, items);
        const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
        key->WriteHeader(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory), kGerman);
        EXPECT_EQ(Text(memory->GetString()), c.header);
        EXPECT_EQ(Text(key->GetHeader(kGerman)), c.header);
    }
}

TEST_F(SortKeys, BuiltFromDocuments)
{
    // The content is whatever the writer renders. This one puts the key text in angle brackets, so
    // it cannot be mistaken for the key itself.
    const auto writer = KelmarDocTest::RenderingWriter::Create(
        [](const KelmarDoc::Document& document) { return u"<" + document.GetKey().GetText() + u">"; });
    // Five tags give four items, in the order of the tags. The document has no SIZE, which still
    // takes its place as an item, so that keys of one type keep the same number of items. The tab
    // and the space in the name come out as a single space.
    const auto key =
        KeyOf(ListDocument(u"7", {{u"NAME", u"Meier,\t Anna"}, {u"YEAR", u"1910"}, {u"REF", u"A10"}}),
              {u"NAME", u"DATE", u"YEAR", u"SIZE", u"REF"}, writer);
    EXPECT_EQ(Text(key->GetDocumentKey().GetText()), "LIST    00000007");
    EXPECT_EQ(Text(key->GetDocumentContent()), "<LIST    00000007>");
    // The time range adds no item; the missing float is an item without value.
    EXPECT_EQ(ItemTexts(*key), (std::vector<std::string>{"0:Meier, Anna", "2:1910", "3:", "1:A10"}));
    // The comma is plain in the item and escaped only in the header, so escaping belongs to the
    // header and not to the value.
    EXPECT_EQ(Text(key->GetHeader(kGerman)), "{ LIST    00000007, { ttText:Meier%2C Anna }, { ttInteger:1910 "
                                             "}, { ttFloat: }, { ttAlphaNum:A10 } }");

    // A missing text field is an empty text; no writer, no content.
    const auto bare = KeyOf(ListDocument(u"8"), {u"NAME"});
    EXPECT_EQ(ItemTexts(*bare), (std::vector<std::string>{"0:"}));
    EXPECT_EQ(Text(bare->GetDocumentContent()), "");

    // An unknown tag raises even when the tags before it were found. It is not treated like a
    // field that is merely missing from the document.
    EXPECT_EQ(KelmarTest::RaisedText([] {
                  KeyOf(ListDocument(u"9"), {u"NAME", u"NOPE"});
              }),
              "Couldn't find FieldDef with tag NOPE");
    // Text that is no number raises when a key is built from a document. The reader is more
    // lenient: a number it cannot read in a header becomes 0.
    EXPECT_EQ(KelmarTest::RaisedText([] {
                  KeyOf(ListDocument(u"9", {{u"YEAR", u"about 1900"}}), {u"YEAR"});
              }),
              "Couldn't convert from string 'about 1900'");
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                  [] { DocSortKey::Create(KelmarDocTest::DocumentPtr(), vosk::IteratorT_<String>(), {}); })),
              "!pDoc.IsEmpty()");
}

TEST_F(SortKeys, Order)
{
    // Keys 1 and 4 agree in both fields and differ in the document number. Key 2 has a later year,
    // and key 3 has an earlier name but the latest year, so it can only come first if NAME decides
    // before YEAR.
    const auto smith1910 =
        KeyOf(ListDocument(u"1", {{u"NAME", u"Smith"}, {u"YEAR", u"1910"}}), {u"NAME", u"YEAR"});
    const auto smith1911 =
        KeyOf(ListDocument(u"2", {{u"NAME", u"smith"}, {u"YEAR", u"1911"}}), {u"NAME", u"YEAR"});
    const auto adams =
        KeyOf(ListDocument(u"3", {{u"NAME", u"Adams"}, {u"YEAR", u"2000"}}), {u"NAME", u"YEAR"});
    const auto smithAgain =
        KeyOf(ListDocument(u"4", {{u"NAME", u"Smith"}, {u"YEAR", u"1910"}}), {u"NAME", u"YEAR"});
    EXPECT_LT(smith1910->Compare(*smith1911), 0);
    EXPECT_GT(smith1910->Compare(*adams), 0);
    EXPECT_EQ(smith1910->Compare(*smithAgain), 0); // only the document numbers differ
    // The two overloads treat null differently. A null DocSortKey pointer sorts before every key,
    // hence the 1, while a null ISortObject pointer fails an assertion.
    EXPECT_EQ(smith1910->Compare(Holdwell::CoPtrC<DocSortKey>()), 1);
    EXPECT_LT(smith1910->Compare(KelmarDoc::SortObjectPtrC(smith1911)), 0);
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([&] { smith1910->Compare(KelmarDoc::SortObjectPtrC()); })),
              "!pObj.IsEmpty()");

    // The type parts decide before the items, whatever their count.
    const auto plain = KeyOf(ListDocument(u"5", {}, u"PLAIN"), {});
    // LIST comes before PLAIN although one key has two items and the other none, so the counts are
    // not looked at while the types differ. The second comparison checks that the sign turns round
    // with the operands.
    EXPECT_LT(smith1910->Compare(*plain), 0);
    EXPECT_GT(plain->Compare(*smith1910), 0);
    // The same type with another number of items is a misuse: keys of one type have to be built
    // from the same list of tags, or comparing them fails the assertion.
    const auto listWithout = KeyOf(ListDocument(u"6"), {});
    EXPECT_EQ(
        KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { smith1910->Compare(*listWithout); })),
        "m_KeyItems.Count() == other.m_KeyItems.Count()");
}

TEST_F(SortKeys, RecordBytes)
{
    // The header has 20 characters: two for the brace and space, 16 of key text and two for the
    // close. The record is therefore 4 + 40 + 4 + 2 = 50 bytes. The check against raw hex pins the
    // file layout without relying on Record.
    const std::string written = Bytes(Key(u"K", Items(), u"x"));
    EXPECT_EQ(written, Record("{ K       00000000 }", "x"));
    // The bytes of struct.pack('<i', 20) + '{ K       00000000 }'.encode('utf-16-le') +
    // struct.pack('<i', 1) + 'x'.encode('utf-16-le') in Python.
    EXPECT_EQ(written, FromHex("140000007b0020004b0020002000200020002000200020003000300030003000"
                               "30003000300030002000"
                               "7d00010000007800"));
}

TEST_F(SortKeys, RecordsReadBackAsWritten)
{
    std::vector<Holdwell::CoPtr<DocSortKey>> keys;
    // The smallest record: no items and no content, so its content length is 0 and the next record
    // follows at once.
    keys.push_back(Key(u"K", Items()));
    {
        Items items; // the empty document key
        items.Add(DocSortKeyItem_String::Create(u"x", kGerman));
        keys.push_back(Key(u"", items));
        // An empty key leaves its place before the first comma empty. The reader has to give back
        // an empty key here and not take the item for it.
        EXPECT_EQ(Text(keys.back()->GetHeader(kGerman)), "{ , { ttText:x } }");
    }
    {
        Items items;
        items.Add(DocSortKeyItem_String::Create(u"abc", kGerman));
        items.Add(DocSortKeyItem_Int::Create(1910));
        items.Add(DocSortKeyItem_Float::Create(2.25));
        // The sum has no short decimal form. The two comparisons at the end demand 0, so the
        // header must carry enough digits for the value read to compare equal to the value
        // written.
        items.Add(DocSortKeyItem_Float::Create(-0.1 - 0.2));
        items.Add(Valued(DocSortKeyItem_AlphaNum::Create(), u"A10, {b}"));
        keys.push_back(Key(u"LIST    00000042", items, u"<Document>\r\n  text, {braces} %2C\r\n</Document>"));
    }
    {
        Items items;
        items.Add(DocSortKeyItem_String::Create(u"", kGerman));
        items.Add(DocSortKeyItem_String::Create(u" A\tb ", kGerman));
        // This text already looks like escapes. It survives only because the percent sign is
        // escaped as well: %2C is written as %252C and read back as the three characters %2C, not
        // as a comma.
        items.Add(Valued(DocSortKeyItem_String::Create(u"", kGerman), u"%2C%7B%7D%25,{}%"));
        // Items without a value must come back without one. Turning into 0 would change both the
        // text and the order.
        items.Add(Valued(DocSortKeyItem_Int::Create(0), u""));
        items.Add(Valued(DocSortKeyItem_Float::Create(0.0), u""));
        items.Add(Valued(DocSortKeyItem_AlphaNum::Create(), u""));
        // The lowest int is computed because 2147483648 without its sign does not fit an int.
        items.Add(DocSortKeyItem_Int::Create(-2147483647 - 1));
        keys.push_back(Key(u"A,B{C}%7B", items));
    }
    // All records go into one stream back to back, as in a run file. A read that takes one byte
    // too many or too few spoils every record after it.
    const auto memory = Streams::DynamicMemBinaryWriteStream::Create();
    for (const auto& key : keys)
        key->Write(Streams::IBinaryWriteStreamPtr(memory), kGerman);
    const Textura::StringT<char> buffer = memory->GetBuffer();
    const std::string bytes(buffer.c_str(), static_cast<std::size_t>(buffer.Length()));
    const auto stream = Reading(bytes);

    // One reader serves all the records, so nothing of one key may carry over to the next, such as
    // the items of a key before one with fewer.
    const auto reader = DocSortKeyReader::Create();
    for (const auto& key : keys) {
        const SortObjectPtr back = reader->ReadSortObject(stream, kGerman);
        ASSERT_FALSE(back.IsNull());
        const Holdwell::CoPtr<DocSortKey> read(back);
        EXPECT_EQ(Text(read->GetDocumentKey().GetText()), Text(key->GetDocumentKey().GetText()));
        EXPECT_EQ(Text(read->GetDocumentContent()), Text(key->GetDocumentContent()));
        EXPECT_EQ(ItemTexts(*read), ItemTexts(*key));
        EXPECT_EQ(Text(read->GetHeader(kGerman)), Text(key->GetHeader(kGerman)));
        // Compared in both directions, since a difference seen from one side only would break the
        // sort order.
        EXPECT_EQ(read->Compare(*key), 0);
        EXPECT_EQ(key->Compare(*read), 0);
    }
    // At the end of the stream the reader answers null and raises nothing. Loops over a run file
    // end on this.
    EXPECT_TRUE(reader->ReadSortObject(stream, kGerman).IsNull());
}

// Headers of other shapes read as far as they can be taken (the answers of the
// reader that took the key text unit by unit): the key text is the first token
// that is not empty at a comma or the close, with its escapes; what follows it
// outside braces is dropped; an item without a known type name is text; a number
// that does not read is 0.
TEST_F(SortKeys, HeadersOfOtherShapes)
{
    // The key is the first non-empty token: ", , K%2Cx ," skips two empty ones and gives "K,x",
    // and a braced item before the key does not count as one. Escapes that are not valid stay as
    // they stand, as in K%zz%2%. An integer takes its leading digits, so 12abc is 12, and x is 0,
    // but an empty value is no value. Spaces around a type name go, while those after the colon
    // belong to the value, so "ttAlphaNum : A10" gives " A10". A missing close ends the item at
    // the end of the header.
    const struct
    {
        const char* header;
        const char* key;
        std::vector<std::string> items;
    } cases[] = {
        {"{ K, { ttText:a } }", "K       00000000", {"0:a"}},
        {"{ , , K%2Cx , { ttText:a } }", "K,x     00000000", {"0:a"}},
        {"{ K%zz%2%, { ttText:a%2Cb%zz } }", "K%zz%2% 00000000", {"0:a,b%zz"}},
        {"{ K tail, more text }", "K tail  00000000", {}},
        {"{ { ttInteger:12abc } K, { ttFloat:x } junk { ttAlphaNum : A10 } }",
         "K       00000000",
         {"2:12", "3:0.000000", "1: A10"}},
        {"{K,{ttText:a}{ ttText  b }}", "K       00000000", {"0:a", "0:b"}},
        {"{ K, { plain%2Ctext }, {  } }", "K       00000000", {"0:plain,text", "0:"}},
        {"{ K, { ttInteger: }, { ttFloat:2.5 } }", "K       00000000", {"2:", "3:2.500000"}},
        {"{ %7BK%7D }", "{K}     00000000", {}},
        {"K }", "K       00000000", {}},
        {"{ K", "K       00000000", {}},
        {"{ }", "", {}},
        {"", "", {}},
        {"{ K, { ttText:open", "K       00000000", {"0:open"}},
        {"{ \tK\t, { ttText:\ta\t } }", "K\t      00000000", {"0:\ta\t"}},
    };
    const auto reader = DocSortKeyReader::Create();
    for (const auto& c : cases) {
        // The record stays in a variable because the stream reads from its bytes.
        const std::string record = Record(c.header, "x");
        const auto stream = Reading(record);
        const Holdwell::CoPtr<DocSortKey> read(reader->ReadSortObject(stream, kGerman));
        const std::string key = Text(read->GetDocumentKey().GetText());
        EXPECT_EQ(key, c.key) << c.header;
        EXPECT_EQ(ItemTexts(*read), c.items) << c.header;
        // The content is found by the announced header length and not by the closing brace, so
        // even a header that is empty or never closed must leave it intact.
        EXPECT_EQ(Text(read->GetDocumentContent()), "x") << c.header;
    }
}

TEST_F(SortKeys, DamagedRecords)
{
    const auto reader = DocSortKeyReader::Create();
    const std::string header = Count(5) + Utf16("{ K }");
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // Lengths are announced in code units and checked against the bytes left: 5 units need 10
    // bytes, and "ab" supplies 4. The largest length is the edge case, since doubling 2147483647
    // overflows an int, and it must still end in the message about truncation. A negative length
    // has a message of its own.
    const Case cases[] = {
        {"header without content", header, KelmarTest::AssertionHead("!pStream->AtEnd()")},
        {"header cut", Count(1000) + std::string(12, 'a'),
         "Sort record is truncated: 1000 code units announced, 12 bytes left."},
        {"content cut", header + Count(5) + Utf16("ab"),
         "Sort record is truncated: 5 code units announced, 4 bytes left."},
        {"content length cut", header + std::string(2, '\0'),
         "Sort record is truncated: 2 bytes left where a length of 4 bytes was expected."},
        {"negative length", Count(-1) + std::string(8, 'a'),
         "Sort record is corrupt: a length of -1 code units."},
        {"huge length", Count(0x7FFFFFFF),
         "Sort record is truncated: 2147483647 code units announced, 0 bytes left."},
    };
    for (const Case& c : cases) {
        const auto stream = Reading(c.bytes);
        const std::string message = KelmarTest::RaisedText([&] { reader->ReadSortObject(stream, kGerman); });
        // Only the start of the message is compared, because an assertion text goes on after the
        // head that AssertionHead gives.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.name;
    }
    const std::string nothing;
    // No bytes at all is a regular end and gives null. A stream that ends after a header is an
    // error, as the first case shows.
    EXPECT_TRUE(reader->ReadSortObject(Reading(nothing), kGerman).IsNull());
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                  [&] { reader->ReadSortObject(Streams::IBinaryReadStreamPtr(), kGerman); })),
              "!pStream.IsEmpty()");

    // A header of another shape still reads: text outside braces after the key is
    // dropped, an unknown braced item is text.
    const std::string odd = Record("{ K, stray, { other } tail }", "");
    // The empty content is a length of 0 at the very end of the stream, which has to pass as a
    // whole record.
    const Holdwell::CoPtr<DocSortKey> read(reader->ReadSortObject(Reading(odd), kGerman));
    EXPECT_EQ(Text(read->GetDocumentKey().GetText()), "K       00000000");
    EXPECT_EQ(ItemTexts(*read), (std::vector<std::string>{"0:other"}));
}

} // namespace
