/*
 * Exercises a document proxy, a table of named properties in which the document key and the block
 * key are entries like the others, and then the inserters that receive proxies. The helpers build
 * proxies and turn properties or XML into plain strings, so that expectations compare text.
 * Equality is asked by direct call and through the hash traits or a cache built on them, because
 * these answers must agree. The inserter tests compare pointers to see which proxy was kept, and a
 * recorder bound to the delegating inserter logs its callbacks in the order in which they arrive.
 */
#include "kelmardoc_TestSupport.h"

#include <kelmardoc_documentproxy.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <Textura_Compare.h>
#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Raised.h>
#include <vosk_Caches.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace KelmarDocTest;
using KelmarDef::BlockKey;
using KelmarDef::DocKey;
using KelmarDoc::DelegatingDocumentProxyInserter;
using KelmarDoc::DocumentProxy;
using KelmarDoc::DocumentProxyPtr;
using KelmarDoc::DocumentProxyPtrC;
using KelmarDoc::IDocumentProxy;
using InfoPtr = Holdwell::CoPtr<KelmarDoc::IDocumentInsertInfo>;
using Log = std::vector<std::string>;

// A null key text leaves that property out, which is not the same as setting an empty one: the
// property count and equality by names both see the difference. NewProxy(u"AKTE    00000001") has
// the single property DOCKEY and an empty block key.
DocumentProxyPtr NewProxy(const char16_t* docKey = nullptr, const char16_t* blockKey = nullptr)
{
    DocumentProxyPtr proxy(DocumentProxy::Create());
    if (docKey)
        proxy->SetDocKey(DocKey(String(docKey)));
    if (blockKey)
        proxy->SetBlockKey(BlockKey(String(blockKey)));
    return proxy;
}

// Reads the stored value through the variant conversion and not through a key accessor, so a test
// can check the property DOCKEY apart from what GetDocKey returns.
std::string PropertyText(const DocumentProxyPtrC& proxy, const char16_t* name)
{
    String text;
    ZEPT::Convert(text, proxy->GetProperty(String(name)));
    return Text(text);
}

std::string XMLUTF8(const DocumentProxyPtrC& proxy)
{
    // The stream is held by its own type because GetString is needed after the write, while the
    // proxy takes it only as a general text stream.
    const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
    proxy->WriteToXMLUTF8(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(text));
    return Text(text->GetString());
}

std::string XMLUTF16(const DocumentProxyPtrC& proxy)
{
    const Streams::DynamicMemTextWriteStreamWPtr text = Streams::DynamicMemTextWriteStreamW::Create();
    proxy->WriteToXMLUTF16(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(text));
    // Text brings the UTF-16 output to the same narrow form that XMLUTF8 returns, so the two
    // results can be compared directly.
    return Text(text->GetString());
}

// ---- the table -----------------------------------------------------------------------------------

TEST(DocumentProxy, AFreshProxyHasEmptyKeysAndNoBlockCount)
{
    const DocumentProxyPtr proxy = NewProxy();
    EXPECT_TRUE(proxy->GetDocKey().IsEmpty());
    EXPECT_TRUE(proxy->GetBlockKey().IsEmpty());
    EXPECT_FALSE(proxy->IsBlock());
    EXPECT_EQ(proxy->GetPropertyCount(), 0);
    // Reading a name that was not set gives a null variant and raises nothing.
    EXPECT_TRUE(proxy->GetProperty(String(u"FBTITLE")).IsNull());
    // Reading the keys above added no entry: an empty key here means that the property is absent.
    EXPECT_FALSE(proxy->ContainsProperty(String(u"DOCKEY")));
    // The count is converted from its property at the time of the call, and null does not convert
    // to int. A missing count therefore raises instead of reading as 0, and a caller has to know
    // that BLOCKCOUNT is set.
    EXPECT_EQ(KelmarTest::RaisedText([&] { proxy->GetBlockCount(); }),
              "Could not convert null variant to type int");

    // The property may hold text or a number, since both convert to int: "12" reads as 12. The
    // second call replaces the entry, so the table still has one property.
    proxy->SetProperty(String(u"BLOCKCOUNT"), ZEPT::VariantValue(String(u"12")));
    EXPECT_EQ(proxy->GetBlockCount(), 12);
    proxy->SetProperty(String(u"BLOCKCOUNT"), ZEPT::VariantValue(7));
    EXPECT_EQ(proxy->GetBlockCount(), 7);
    EXPECT_EQ(proxy->GetPropertyCount(), 1);
    proxy->Empty();
    EXPECT_EQ(proxy->GetPropertyCount(), 0);

    // The interface ID is spelled out so that a changed declaration fails here; COM clients find
    // the interface by this value alone.
    const GUID proxyID = {0x497E2B19, 0x3B7C, 0x49A7, {0x80, 0xCC, 0x0D, 0xB1, 0x61, 0x49, 0x20, 0x3A}};
    EXPECT_EQ(uuidT<IDocumentProxy>::uuid(), proxyID);
    void* answer = nullptr;
    // The inserter's info interface is not one the proxy answers to, and under the COM rules a
    // refused query must leave no pointer behind.
    EXPECT_EQ(proxy->QueryInterface(uuidT<KelmarDoc::IDocumentInsertInfo>::uuid(), &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
}

TEST(DocumentProxy, KeysAreOnePropertyEachAndClonesShareTheValues)
{
    const DocumentProxyPtr proxy = NewProxy(u"AKTE    00000001");
    // A key set by its property name reaches the key accessor as well. The spaces around the text
    // are gone when GetBlockKey returns it, while the four inside it belong to the key and stay.
    proxy->SetProperty(String(u"BLOCKKEY"), ZEPT::VariantValue(String(u"  UNIT    00000005  ")));
    // Replaces the document key given to NewProxy and adds no second entry, so the count below is
    // three: DOCKEY, BLOCKKEY and FBTITLE.
    proxy->SetDocKey(DocKey(String(u"AKTE    00000002")));
    proxy->SetProperty(String(u"FBTITLE"), ZEPT::VariantValue(String(u"Minutes")));
    EXPECT_EQ(proxy->GetPropertyCount(), 3);
    EXPECT_EQ(Text(proxy->GetDocKey().GetText()), "AKTE    00000002");
    EXPECT_EQ(PropertyText(proxy, u"DOCKEY"), "AKTE    00000002");
    EXPECT_EQ(Text(proxy->GetBlockKey().GetText()), "UNIT    00000005");
    EXPECT_FALSE(proxy->ContainsProperty(String(u"fbtitle"))); // names match exactly

    // A key must read as text; one that does not is refused and changes nothing.
    const ZEPT::VariantValue object{Holdwell::CoPtr<IUnknown>(DocumentProxy::Create())};
    const std::string refused =
        KelmarTest::RaisedText([&] { proxy->SetProperty(String(u"DOCKEY"), object); });
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The type named in the rest of the message is left open.
    EXPECT_EQ(refused.rfind("Could not convert value of type ", 0), 0u) << refused;
    // The property and the key accessor both still give the old text, so the value has to be tried
    // as text before anything is stored.
    EXPECT_EQ(PropertyText(proxy, u"DOCKEY"), "AKTE    00000002");
    EXPECT_EQ(Text(proxy->GetDocKey().GetText()), "AKTE    00000002");

    const DocumentProxyPtr clone = proxy->CreateClone();
    EXPECT_NE(clone.Get(), proxy.Get());
    // The clone has a table of its own, but its entries point to the same value objects as the
    // original's.
    EXPECT_EQ(clone->GetProperty(String(u"FBTITLE")).GetValue().Get(),
              proxy->GetProperty(String(u"FBTITLE")).GetValue().Get());
    // Setting a property swaps the clone's entry for a new value and does not write into the
    // shared one. If it did, the original would read "Letters" too.
    clone->SetProperty(String(u"FBTITLE"), ZEPT::VariantValue(String(u"Letters")));
    EXPECT_EQ(PropertyText(proxy, u"FBTITLE"), "Minutes");
    EXPECT_EQ(PropertyText(clone, u"FBTITLE"), "Letters");
}

TEST(DocumentProxy, IsABlockUnlessItsBlockKeyHasTheDocumentsNumberAndSuffix)
{
    struct Case
    {
        const char16_t* docKey;
        const char16_t* blockKey; // null: none
        bool isBlock;
    };
    // A key such as "AKTE    000000012024/a" is made of a type padded to eight characters, the
    // number 00000001 and the suffix 2024/a. Only the number and the suffix count, so UNIT against
    // AKTE in the second row is no block, while the last row, with the same type and number but no
    // suffix, is one.
    for (const Case& c : {
             Case{u"AKTE    00000001", nullptr, false},
             Case{u"AKTE    00000001", u"UNIT    00000001", false}, // the root block: only the type differs
             Case{u"AKTE    000000012024/a", u"UNIT    000000012024/a", false}, // the same suffix
             Case{u"AKTE    00000001", u"UNIT    00000002", true},              // another number
             Case{u"AKTE    000000012024/a", u"UNIT    000000012024/b", true},  // another suffix
             Case{u"AKTE    00000001", u"UNIT    000000012024/a", true},        // a suffix the document lacks
             Case{u"AKTE    000000012024/a", u"AKTE    00000001", true},
         }) {
        SCOPED_TRACE(Text(String(c.docKey)) + " / " + (c.blockKey ? Text(String(c.blockKey)) : "none"));
        EXPECT_EQ(NewProxy(c.docKey, c.blockKey)->IsBlock(), c.isBlock);
    }
}

// ---- comparisons -----------------------------------------------------------------------------------

TEST(DocumentProxy, ComparesAPropertysTextInTheLocalesStringSort)
{
    // The order of texts depends on the locale, so it is fixed for the length of this test; the
    // comparisons below pass the same number.
    const KelmarTest::PinnedLocale locale(1033);
    const DocumentProxyPtr proxy = NewProxy(u"AKTE    00000001");
    proxy->SetProperty(String(u"FBTITLE"), ZEPT::VariantValue(String(u"Minutes of the board")));
    // Set but empty, in contrast to ABSENT, which is never set. The rows below expect the same
    // results for both, so a missing property compares as an empty text.
    proxy->SetProperty(String(u"EMPTY"), ZEPT::VariantValue(String()));

    // The full comparison weighs the whole property against the text, the partial one only as many
    // leading characters as the text has. For "MINUTES" the full result is 1, as the property goes
    // on after the word, and the partial result is 0, as "Minutes" differs only in case.
    struct Case
    {
        const char16_t* name;
        const char16_t* text;
        int full;
        int partial;
    };
    for (const Case& c : {
             Case{u"FBTITLE", u"Minutes of the board", 0, 0},
             Case{u"FBTITLE", u"MINUTES", 1, 0},                      // a beginning in other case
             Case{u"FBTITLE", u"Minutes of the board, 1990", -1, -1}, // longer than the property
             Case{u"FBTITLE", u"Notes", -1, -1},
             Case{u"FBTITLE", u"", 1, 0}, // no characters to compare
             Case{u"EMPTY", u"", 0, 0},
             Case{u"ABSENT", u"", 0, 0},
             Case{u"ABSENT", u"a", -1, -1},
         }) {
        SCOPED_TRACE(Text(String(c.name)) + " / " + Text(String(c.text)));
        EXPECT_EQ(proxy->CompareProperty(String(c.name), String(c.text), 1033), c.full);
        EXPECT_EQ(proxy->ComparePropertyPartial(String(c.name), String(c.text), 1033), c.partial);
    }
    EXPECT_EQ(proxy->CompareDocKey(DocKey(String(u"AKTE    00000001"))), 0);
    // The sign is that of the proxy's key against the argument: number 1 sorts before number 2,
    // which gives -1.
    EXPECT_EQ(proxy->CompareDocKey(DocKey(String(u"AKTE    00000002"))), -1);
}

// ---- hashing and equality ------------------------------------------------------------------------

TEST(DocumentProxy, HashesTheTwoKeyTexts)
{
    // The text's own hash, made unsigned because std::rotl accepts only unsigned types.
    const auto hash = [](const char16_t* text) {
        return static_cast<std::uint32_t>(String(text).GetHashValue());
    };
    const DocumentProxyPtr proxy = NewProxy(u"AKTE    00000001", u"UNIT    00000007");
    // The document key's hash is rotated left by five bits before the XOR, so the two keys are not
    // interchangeable: without the rotation, swapping them would give the same value. The mask
    // clears the top bit, which keeps the result from being negative as a signed 32-bit number.
    const std::uint32_t expected =
        (std::rotl(hash(u"AKTE    00000001"), 5) ^ hash(u"UNIT    00000007")) & 0x7FFFFFFFu;
    EXPECT_EQ(static_cast<std::uint32_t>(proxy->GetKeysHashValue()), expected);
    // A proxy without keys can still be hashed, and gives 0.
    EXPECT_EQ(static_cast<std::uint32_t>(NewProxy()->GetKeysHashValue()), 0u);
}

TEST(DocumentProxy, HashTraitsCompareKeysAndPropertyNamesNotValues)
{
    using Traits = KelmarDoc::DocumentProxy_HashTraits;
    const DocumentProxyPtr first = NewProxy(u"AKTE    00000001", u"UNIT    00000007");
    const DocumentProxyPtr second = NewProxy(u"AKTE    00000001", u"UNIT    00000007");
    first->SetProperty(String(u"FBTITLE"), ZEPT::VariantValue(String(u"Minutes")));
    second->SetProperty(String(u"FBTITLE"), ZEPT::VariantValue(String(u"Letters")));
    // "Minutes" against "Letters" does not matter: both proxies have the same keys and the same
    // three names.
    EXPECT_TRUE(Traits::Equal(first, second));
    EXPECT_EQ(Traits::HashValue(first), Traits::HashValue(second));

    // CHDATE is now on one side only, and the answer must be no from whichever side it is asked.
    // The keys are unchanged, so only the comparison of names can tell the two apart.
    second->SetProperty(String(u"CHDATE"), ZEPT::VariantValue(String(u"2024-03-15")));
    EXPECT_FALSE(Traits::Equal(first, second));
    EXPECT_FALSE(Traits::Equal(second, first));
    // Four names on each side now, so comparing the number of properties would not be enough; the
    // names themselves have to be looked up.
    first->SetProperty(String(u"OTHER"), ZEPT::VariantValue(String()));
    EXPECT_FALSE(Traits::Equal(first, second)); // as many names, not the same ones

    // A cache finds a proxy by an equal one.
    vosk::CacheT<DocumentProxyPtr, Traits> cache(10);
    cache.Add(first);
    // The probe repeats the keys and names of the cached proxy but has null for the other values.
    // That is enough for a hit, since neither the hash nor the comparison looks at them.
    const DocumentProxyPtr probe = NewProxy(u"AKTE    00000001", u"UNIT    00000007");
    probe->SetProperty(String(u"FBTITLE"), ZEPT::VariantValue());
    probe->SetProperty(String(u"OTHER"), ZEPT::VariantValue());
    DocumentProxyPtr found;
    EXPECT_TRUE(cache.Find(probe, found));
    // The cache hands back the proxy that was added, not the probe, so the caller gets the real
    // values.
    EXPECT_EQ(found.Get(), first.Get());
    // A different block key is a miss, even though the document key is the same.
    EXPECT_FALSE(cache.Find(NewProxy(u"AKTE    00000001", u"UNIT    00000008"), found));
}

// Proxy classes a caller derives: the traits compare a plain proxy without a virtual
// call, so a derived class must still be met as one (both ways) and its own
// EqualByKeysAndPropNames must still decide where it overrides it.
class DerivedProxy : public DocumentProxy
{};
// Its rule is looser than the base one and makes equality depend on the side that is asked: with
// the same document key and another block key, this class says yes to a plain proxy that says no
// to it.
class ByDocKeyProxy : public DocumentProxy
{
public:
    bool EqualByKeysAndPropNames(const DocumentProxyPtrC& other) const override
    {
        return GetDocKey().GetText() == other->GetDocKey().GetText();
    }
};

// Builds an object of class T itself, which NewProxy has no way to ask for. Both texts must be
// given, because they are used without the null check that NewProxy makes.
template <class T>
DocumentProxyPtr NewDerived(const char16_t* docKey, const char16_t* blockKey)
{
    const DocumentProxyPtr proxy(new Holdwell::UnknownImplT<T>());
    proxy->SetDocKey(DocKey(String(docKey)));
    proxy->SetBlockKey(BlockKey(String(blockKey)));
    return proxy;
}

TEST(DocumentProxy, HashTraitsMeetDerivedProxyClassesAsTheirVirtualCallDoes)
{
    using Traits = KelmarDoc::DocumentProxy_HashTraits;
    const DocumentProxyPtr plain = NewProxy(u"AKTE    00000001", u"UNIT    00000007");
    const DocumentProxyPtr derived = NewDerived<DerivedProxy>(u"AKTE    00000001", u"UNIT    00000007");
    const DocumentProxyPtr otherBlock = NewDerived<DerivedProxy>(u"AKTE    00000001", u"UNIT    00000008");
    const DocumentProxyPtr byDocKey = NewDerived<ByDocKeyProxy>(u"AKTE    00000001", u"UNIT    00000008");
    struct Case
    {
        DocumentProxyPtr a, b;
    };
    // The order within a pair matters, since the first proxy's rule decides. The pairs therefore
    // include plain against derived both ways and the overriding class on either side.
    const Case cases[] = {{plain, derived},  {derived, plain},  {plain, otherBlock}, {otherBlock, derived},
                          {byDocKey, plain}, {plain, byDocKey}, {byDocKey, derived}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The second argument is passed once as an ordinary and once as a const proxy pointer, and
        // both forms must give the same answer.
        const DocumentProxyPtrC b(cases[i].b);
        EXPECT_EQ(Traits::Equal(cases[i].a, cases[i].b), cases[i].a->EqualByKeysAndPropNames(b)) << i;
        EXPECT_EQ(Traits::Equal(cases[i].a, b), cases[i].a->EqualByKeysAndPropNames(b)) << i;
    }
    // The loop shows only that the traits and the virtual call agree. These lines fix what the
    // answer is, so a change that altered both alike would still be noticed.
    EXPECT_TRUE(Traits::Equal(plain, derived));
    EXPECT_TRUE(Traits::Equal(derived, plain));
    EXPECT_FALSE(Traits::Equal(plain, otherBlock));
    EXPECT_TRUE(Traits::Equal(byDocKey, plain)); // its own rule: the document key alone
    // Here the plain proxy decides by the base rule, and the block keys end in 7 and 8.
    EXPECT_FALSE(Traits::Equal(plain, byDocKey));
}

// Equality by keys and names where a key's property is present with an empty text or
// absent, set under its reserved name or a fresh copy of it, in either order: each
// pair both ways, and a cache finds the first by the second exactly when they are equal.
TEST(DocumentProxy, EqualityByNamesCountsAKeyPropertyOnlyWhereItIsSet)
{
    using Props = std::vector<std::pair<const char16_t*, const char16_t*>>;
    // Sets the properties one by one in the order listed, each name as a newly made string, so the
    // insertion order of a row is part of what is tested.
    const auto build = [](const Props& props) {
        const DocumentProxyPtr proxy(DocumentProxy::Create());
        for (const auto& [name, text] : props)
            proxy->SetProperty(String(name), ZEPT::VariantValue(String(text)));
        return proxy;
    };
    struct Case
    {
        Props a, b;
        bool equal;
    };
    // In the second row both sides have two names and an empty document key, but one has DOCKEY
    // set to an empty text and the other has OTHER instead. Key texts and counts agree, and still
    // the two are unequal. The first row shows that order and values do not count, the last that
    // "A" and "a" are different names.
    const Case cases[] = {
        {{{u"DOCKEY", u"K"}, {u"LABEL", u"x"}}, {{u"LABEL", u""}, {u"DOCKEY", u"K"}}, true},
        {{{u"DOCKEY", u""}, {u"LABEL", u"x"}}, {{u"OTHER", u""}, {u"LABEL", u"x"}}, false},
        {{{u"DOCKEY", u""}, {u"BLOCKKEY", u"B"}}, {{u"OTHER", u""}, {u"BLOCKKEY", u"B"}}, false},
        {{{u"BLOCKKEY", u""}, {u"DOCKEY", u"K"}}, {{u"DOCKEY", u"K"}, {u"OTHER", u""}}, false},
        {{{u"BLOCKKEY", u""}, {u"DOCKEY", u"K"}}, {{u"DOCKEY", u"K"}, {u"BLOCKKEY", u""}}, true},
        {{{u"BLOCKKEY", u"B"}, {u"DOCKEY", u"K"}, {u"A", u""}},
         {{u"DOCKEY", u"K"}, {u"A", u"1"}, {u"BLOCKKEY", u"B"}},
         true},
        {{{u"BLOCKKEY", u"B"}, {u"DOCKEY", u"K"}, {u"A", u""}},
         {{u"DOCKEY", u"K"}, {u"a", u""}, {u"BLOCKKEY", u"B"}},
         false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const DocumentProxyPtr a = build(cases[i].a);
        const DocumentProxyPtr b = build(cases[i].b);
        EXPECT_EQ(a->EqualByKeysAndPropNames(b), cases[i].equal) << i;
        EXPECT_EQ(b->EqualByKeysAndPropNames(a), cases[i].equal) << i;
        // The reserved names' own texts as well as fresh copies of them.
        const DocumentProxyPtr keyed = NewProxy();
        for (const auto& [name, text] : cases[i].a) {
            // The view compares characters; comparing the raw pointers would test addresses.
            const std::u16string_view own(name);
            // The class's own name strings are used here and fresh ones in build, so a name must
            // be recognised by its text, whichever string object carries it.
            keyed->SetProperty(own == u"DOCKEY"     ? DocumentProxy::DOCKEY
                               : own == u"BLOCKKEY" ? DocumentProxy::BLOCKKEY
                                                    : String(name),
                               ZEPT::VariantValue(String(text)));
        }
        EXPECT_EQ(keyed->EqualByKeysAndPropNames(b), cases[i].equal) << i;
        EXPECT_EQ(b->EqualByKeysAndPropNames(keyed), cases[i].equal) << i;
        // A new cache for each row, so that a proxy from an earlier row cannot be the one found.
        vosk::CacheT<DocumentProxyPtr, KelmarDoc::DocumentProxy_HashTraits> cache(4);
        cache.Add(keyed);
        DocumentProxyPtr found;
        // In each row the two sides read the same key texts, which is all the hash covers. It is
        // left to the equality to decide between hit and miss.
        EXPECT_EQ(cache.Find(b, found), cases[i].equal) << i;
    }
}

// The collation gives no weight to a soft hyphen, so the two key texts sort as equal
// while their hashes differ: equality must be exact, or hash tables lose entries.
TEST(DocumentProxy, EqualityIsExactWhereTheLocaleCallsTextsEqual)
{
    const KelmarTest::PinnedLocale locale(1033);
    const String plain(u"AKTE    00000001");
    const String hyphenated(u"AKTE    0000\u00AD0001");
    // The rest has meaning only if the collation really treats the two texts as equal, so the test
    // stops here if it does not.
    ASSERT_EQ(Textura::StrCompare(plain.c_str(), plain.Length(), hyphenated.c_str(), hyphenated.Length()), 0);

    const DocumentProxyPtr a = NewProxy();
    const DocumentProxyPtr b = NewProxy();
    a->SetProperty(String(u"DOCKEY"), ZEPT::VariantValue(plain));
    b->SetProperty(String(u"DOCKEY"), ZEPT::VariantValue(hyphenated));
    EXPECT_NE(a->GetKeysHashValue(), b->GetKeysHashValue());
    EXPECT_FALSE(a->EqualByKeysAndPropNames(b));
    // The property comparison does follow the collation and gives 0 for the pair that was just
    // found unequal. A 0 from it means the same place in the sort order, not the same text.
    EXPECT_EQ(a->CompareProperty(String(u"DOCKEY"), hyphenated, Textura::LOCALE_USER_DEFAULT), 0);
}

// ---- the XML form ----------------------------------------------------------------------------------

TEST(DocumentProxy, WritesOnePropertyElementPerPropertyInBothEncodings)
{
    // Without properties the root element closes itself, and no line break follows.
    EXPECT_EQ(XMLUTF8(NewProxy()), "<Proxy/>");

    const DocumentProxyPtr proxy = NewProxy(u"AKTE    00000001");
    proxy->SetProperty(String(u"FBTITLE"), ZEPT::VariantValue(String(u"Minutes & \"notes\"")));
    proxy->SetProperty(String(u"BLOCKCOUNT"), ZEPT::VariantValue(3));
    // A null value is still written, as an empty Value attribute, so the name is not lost.
    proxy->SetProperty(String(u"EMPTY"), ZEPT::VariantValue());
    const std::string text = XMLUTF8(proxy);
    EXPECT_EQ(text.rfind("<Proxy>\r\n", 0), 0u) << text;
    // Each element is searched for by itself, which leaves the order of the properties open. The
    // text around it fixes the layout: a line of its own, indented by two spaces and ended by a
    // carriage return and line feed.
    for (const char* property :
         {"<Property Name=\"DOCKEY\" Value=\"AKTE    00000001\"/>",
          "<Property Name=\"FBTITLE\" Value=\"Minutes &amp; &quot;notes&quot;\"/>",
          "<Property Name=\"BLOCKCOUNT\" Value=\"3\"/>", "<Property Name=\"EMPTY\" Value=\"\"/>"})
        EXPECT_NE(text.find(std::string("\r\n  ") + property + "\r\n"), std::string::npos) << property;
    // "</Proxy>" is eight characters long and must be the very end, with no line break after it.
    EXPECT_EQ(text.substr(text.size() - 8), "</Proxy>");
    EXPECT_EQ(XMLUTF16(proxy), text);
}

// ---- the factory and the inserters ---------------------------------------------------------------

TEST(DocumentProxyFactory, CreatesEmptyDocumentProxies)
{
    KelmarDoc::DocumentProxyFactory factory;
    const DocumentProxyPtr proxy = factory.CreateDocumentProxy();
    ASSERT_FALSE(proxy.IsNull());
    EXPECT_EQ(proxy->GetPropertyCount(), 0);
    // A second call makes another object, so what one caller sets does not show up in another's
    // proxy.
    EXPECT_NE(factory.CreateDocumentProxy().Get(), proxy.Get());
}

// Stands in for the listeners of the delegating inserter. The log keeps the callbacks in the order
// they came, and the two switches choose the answers given to the inserter.
struct ProxyRecorder
{
    Log log;
    bool accept = true;
    bool terminate = false;

    void Skipped(const KelmarDoc::DocumentProxyInserter*, const String& reason)
    {
        log.push_back("skip " + Text(reason));
    }
    void QueryTerminate(const KelmarDoc::DocumentProxyInserter*, bool& flag)
    {
        // The flag is only ever raised; otherwise it keeps the value the inserter passed in.
        if (terminate)
            flag = true;
    }
    void Accept(DelegatingDocumentProxyInserter*, const DocumentProxyPtrC& proxy, bool& flag)
    {
        // Logged before the answer is given, so a rejected proxy leaves its "accept" entry too.
        log.push_back("accept " + Text(proxy->GetDocKey().GetText()));
        flag = accept;
    }
    void Warning(DelegatingDocumentProxyInserter*, const String& message)
    {
        log.push_back("warning " + Text(message));
    }
    void Added(DelegatingDocumentProxyInserter*, const DocumentProxyPtr& proxy)
    {
        log.push_back("add " + Text(proxy->GetDocKey().GetText()));
    }
};

TEST(DocumentProxyInserter, TheArrayAndSingleInsertersFillTheirTargets)
{
    const DocumentProxyPtr a = NewProxy(u"AKTE    00000001"), b = NewProxy(u"AKTE    00000002"),
                           c = NewProxy(u"AKTE    00000003");

    KelmarDoc::DocumentProxyArrayInserter::ProxyArray proxies;
    KelmarDoc::DocumentProxyArrayInserter array(proxies);
    array.Reset();
    // Makes room for four proxies at once. The two added next fill slots 0 and 1, the count stays
    // 4, and the unused slots are null, so a reader of the array has to expect nulls.
    array.Alloc(4);
    array.Add(a, InfoPtr());
    array.Add(b, InfoPtr());
    ASSERT_EQ(proxies.Count(), 4);
    EXPECT_EQ(proxies[1].Get(), b.Get());
    EXPECT_TRUE(proxies[2].IsNull());
    // Moves the insert position back to the start, so the next proxy overwrites slot 0.
    array.Reset();
    array.Add(c, InfoPtr());
    EXPECT_EQ(proxies[0].Get(), c.Get());
    KelmarDoc::DocumentProxyArrayInserter::ProxyArray grown;
    KelmarDoc::DocumentProxyArrayInserter growing(grown);
    // Without a call to Alloc the array grows with each proxy, and its count is the number added.
    growing.Add(a, InfoPtr());
    growing.Add(b, InfoPtr());
    EXPECT_EQ(grown.Count(), 2);

    DocumentProxyPtr target;
    KelmarDoc::SingleDocumentProxyInserter single(target);
    single.Add(a, InfoPtr());
    // There is one target only, so a later proxy replaces the earlier one.
    single.Add(b, InfoPtr());
    EXPECT_EQ(target.Get(), b.Get());
    // The caller's target is left as it is, so a proxy received before the reset is not lost.
    single.Reset(); // unlike the single document inserter
    EXPECT_EQ(target.Get(), b.Get());
}

TEST(DocumentProxyInserter, TheDelegatingInserterSkipsARejectedProxyWithItsKeyText)
{
    DelegatingDocumentProxyInserter inserter;
    EXPECT_FALSE(inserter.TerminateRequested());
    inserter.Skip(String(u"nobody listens"));
    inserter.Add(NewProxy(u"AKTE    00000009"), InfoPtr()); // no handlers: nothing happens
    // The current proxy is remembered even when no handler is bound.
    EXPECT_EQ(Text(inserter.GetCurrentProxy()->GetDocKey().GetText()), "AKTE    00000009");

    ProxyRecorder recorder;
    // Each binding stores the recorder's address, so the recorder has to exist for as long as the
    // inserter can call it.
    inserter.OnDocumentSkipped.Bind<ProxyRecorder, &ProxyRecorder::Skipped>(&recorder);
    inserter.OnQueryTerminateStatus.Bind<ProxyRecorder, &ProxyRecorder::QueryTerminate>(&recorder);
    inserter.OnAcceptDocumentProxy.Bind<ProxyRecorder, &ProxyRecorder::Accept>(&recorder);
    inserter.OnWarning.Bind<ProxyRecorder, &ProxyRecorder::Warning>(&recorder);
    inserter.OnAddDocumentProxy.Bind<ProxyRecorder, &ProxyRecorder::Added>(&recorder);
    // A bound handler that leaves the flag alone means no request to stop.
    EXPECT_FALSE(inserter.TerminateRequested());
    recorder.terminate = true;
    EXPECT_TRUE(inserter.TerminateRequested());

    const InfoPtr warning = KelmarDoc::DocumentInsertWarningInfo::Create(String(u"locked"));
    inserter.Add(NewProxy(u"AKTE    00000001"), warning);
    recorder.accept = false;
    const DocumentProxyPtr rejected = NewProxy(u"AKTE    00000002");
    inserter.Add(rejected, warning);
    // The proxy becomes the current one before or in spite of the verdict, so a rejected proxy can
    // still be looked up after Add.
    EXPECT_EQ(inserter.GetCurrentProxy().Get(), rejected.Get());
    // An accepted proxy is reported as accept, warning, add. A rejected one stops after the
    // question and is skipped with its key text as the reason; its warning is not passed on,
    // though it was given the same info object.
    EXPECT_EQ(recorder.log, (Log{"accept AKTE    00000001", "warning locked", "add AKTE    00000001",
                                 "accept AKTE    00000002", "skip AKTE    00000002"}));
    inserter.Reset();
    EXPECT_TRUE(inserter.GetCurrentProxy().IsNull());
}

} // namespace
