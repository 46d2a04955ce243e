/*
 * Checks the request and response names through the list the library fills while it loads, and
 * through the constants themselves. The list gives the totals, the uniqueness of names, the match
 * of narrow and wide texts and the spelling of derived ones. Constants whose texts cannot be
 * worked out from their names are compared with literals. The last two tests look at the hash a
 * constant caches, and need constants whose hash has not been asked for before.
 */
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>

#include <Textura_Compare.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace KelmarNet;

std::string Narrow(const Textura::LightStringT<char>& s)
{
    return Textura::ToStdString(s);
}
std::u16string Wide(const Textura::LightStringT<char16_t>& s)
{
    return Textura::ToStdString(s);
}

// The text a name stands for: the tail after the prefix and letter, in words
// between underscores, each with a capital first letter.
std::string DerivedText(const std::string& name)
{
    // Stays empty when no prefix fits. The result is then empty too and cannot equal an entry's
    // text, so a derived name with an unknown prefix fails the check.
    std::string tail;
    for (const char* prefix : {"XML_ELEM_W_", "XML_ATTR_W_", "REQUEST_W_", "DOCINFOTYPE_", "RESULT_"}) {
        if (name.rfind(prefix, 0) == 0) {
            tail = name.substr(std::strlen(prefix));
            break;
        }
    }
    std::string text;
    bool first = true;
    for (char c : tail) {
        // An underscore adds nothing to the text and only makes the next letter a capital: TASK_ID
        // gives TaskId. A constant whose text is TaskID therefore cannot be marked as derived.
        if (c == '_') {
            first = true;
            continue;
        }
        // Lowers only A to Z, without regard to the locale; digits pass through unchanged.
        text += first ? c : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        first = false;
    }
    return text;
}

std::vector<VocabularyEntry> Entries()
{
    // The call sets count, so it has to finish before the vector is built from it. The vector
    // copies the entries, but their pointers still lead to the library's constants.
    std::size_t count = 0;
    const VocabularyEntry* entries = VocabularyEntries(count);
    return std::vector<VocabularyEntry>(entries, entries + count);
}

TEST(KelmarNetBaseVocabulary, CountsNamesNamespacesAndObjects)
{
    std::set<std::string> namespaces;
    std::set<std::string> names;
    int pairs = 0, wideOnly = 0, requestTypes = 0;
    for (const VocabularyEntry& e : Entries()) {
        // An empty kind stands for the side's outermost namespace, giving for example
        // "RequestConstants::", which counts as a namespace of its own.
        const std::string ns = std::string(e.side) + "::" + e.kind;
        namespaces.insert(ns);
        // The namespace is part of the key because names such as XML_ATTR_W_TASK_ID recur in
        // several namespaces. The wide name is used since an entry without a narrow form has no
        // narrow name.
        EXPECT_TRUE(names.insert(ns + "::" + e.wideName).second) << ns << "::" << e.wideName;
        ASSERT_NE(nullptr, e.wide);
        const std::u16string wide = Wide(*e.wide);
        EXPECT_FALSE(wide.empty()) << e.wideName;
        // Without a narrow object narrowName is null as well, so it may be read only inside this
        // branch.
        if (e.narrow) {
            ++pairs;
            const std::string narrow = Narrow(*e.narrow);
            // Widening character by character is enough for texts in plain ASCII.
            EXPECT_EQ(std::u16string(narrow.begin(), narrow.end()), wide) << ns << "::" << e.narrowName;
            if (std::string(e.side) == "RequestConstants" && !*e.kind &&
                std::strncmp(e.narrowName, "REQUEST_A_", 10) == 0)
                ++requestTypes;
        } else {
            ++wideOnly;
            EXPECT_TRUE(std::strncmp(e.wideName, "DOCINFOTYPE_", 12) == 0 ||
                        std::strncmp(e.wideName, "RESULT_", 7) == 0)
                << e.wideName;
        }
        if (e.derived) {
            const std::string derived = DerivedText(e.wideName);
            EXPECT_EQ(std::u16string(derived.begin(), derived.end()), wide) << ns << "::" << e.wideName;
        }
    }
    // The totals guard against lost or added rows and must be changed together with the tables.
    // They fit each other: 590 pairs and 6 wide-only names make 596 names, and 2 * 590 + 6 makes
    // 1186 objects.
    EXPECT_EQ(138u, namespaces.size());
    EXPECT_EQ(596u, names.size());
    EXPECT_EQ(590, pairs);
    EXPECT_EQ(6, wideOnly);
    EXPECT_EQ(1186, 2 * pairs + wideOnly);
    EXPECT_EQ(85, requestTypes);
}

TEST(KelmarNetBaseVocabulary, NamesWhoseTextsDoNotSpellThem)
{
    // The text can depend on the namespace: XML_ATTR_A_TASK_ID is "TaskID" in
    // IndexQueryCursorOpen2 but "ID" in TaskStatus.
    const struct
    {
        const Textura::LightStringT<char>* narrow;
        const Textura::LightStringT<char16_t>* wide;
        const char* text;
    } cases[] = {
        {&RequestConstants::IndexQueryCursorFetchElements2::XML_ATTR_A_TASK_ID,
         &RequestConstants::IndexQueryCursorFetchElements2::XML_ATTR_W_TASK_ID, "TaskID"},
        {&RequestConstants::IndexQueryCursorOpen2::XML_ATTR_A_TASK_ID,
         &RequestConstants::IndexQueryCursorOpen2::XML_ATTR_W_TASK_ID, "TaskID"},
        {&RequestConstants::TaskStatus::XML_ATTR_A_TASK_ID, &RequestConstants::TaskStatus::XML_ATTR_W_TASK_ID,
         "ID"},
        {&ResponseConstants::IndexQueryCursorOpen::XML_ATTR_A_TASK_ID,
         &ResponseConstants::IndexQueryCursorOpen::XML_ATTR_W_TASK_ID, "ID"},
        {&RequestConstants::REQUEST_A_SQLDATA, &RequestConstants::REQUEST_W_SQLDATA, "GetSQLData"},
        {&RequestConstants::REQUEST_A_GET_HISTORY_COUNT, &RequestConstants::REQUEST_W_GET_HISTORY_COUNT,
         "GetDocumentHistoryCount"},
        {&RequestConstants::REQUEST_A_INDEX_NESTEDDESCRIPTOR_CURSOR_OPEN,
         &RequestConstants::REQUEST_W_INDEX_NESTEDDESCRIPTOR_CURSOR_OPEN, "IndexNestedDescriptorsCursorOpen"},
        {&ResponseConstants::IndexFindDescriptorByID::XML_ATTR_A_NESTED_DESCRIPTOR_COUNT,
         &ResponseConstants::IndexFindDescriptorByID::XML_ATTR_W_NESTED_DESCRIPTOR_COUNT, "DescriptorCount"},
        {&ResponseConstants::IndexDescriptorCursorFetchElements::XML_ATTR_A_NESTED_DESCRIPTOR_COUNT,
         &ResponseConstants::IndexDescriptorCursorFetchElements::XML_ATTR_W_NESTED_DESCRIPTOR_COUNT,
         "NestedDescriptorCount"},
        {&ResponseConstants::IndexSectionCursorFetchElements::XML_ATTR_A_DESCRIPTOR_COUNT,
         &ResponseConstants::IndexSectionCursorFetchElements::XML_ATTR_W_DESCRIPTOR_COUNT, "Count"},
        {&ResponseConstants::GetEncodingTypes::XML_ELEM_A_ENCODING_TYPE,
         &ResponseConstants::GetEncodingTypes::XML_ELEM_W_ENCODING_TYPE, "Encoding"},
        {&ResponseConstants::XML_ELEM_A__ERROR, &ResponseConstants::XML_ELEM_W__ERROR, "Error"},
        {&RequestConstants::XML_ELEM_A_REQUEST, &RequestConstants::XML_ELEM_W_REQUEST, "Request"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, Narrow(*c.narrow));
        const std::string text = c.text;
        EXPECT_EQ(std::u16string(text.begin(), text.end()), Wide(*c.wide));
    }
    // These names exist only in wide characters, so they do not fit the table of pairs above.
    EXPECT_EQ(u"Success", Wide(ResponseConstants::RESULT_SUCCESS));
    EXPECT_EQ(u"DocumentIndexByPartialCompare",
              Wide(RequestConstants::DocumentInfoBase::DOCINFOTYPE_DOCUMENTINDEXBYPARTIALCOMPARE));
}

// The cached hash as the view holds it: the view is three words (length, pointer,
// hash), and no member shows the hash without computing it.
template <class T>
int CachedHash(const Textura::LightStringT<T>& s)
{
    struct Words
    {
        int length;
        const T* chars;
        int hash;
    } words;
    // Stops the build when the view's size no longer matches Words, since the copy below would
    // then read the wrong bytes.
    static_assert(sizeof(Words) == sizeof(Textura::LightStringT<T>));
    std::memcpy(&words, &s, sizeof words);
    return words.hash;
}

// Each test asks constants that no other test and nothing in the library asks.
TEST(KelmarNetBaseVocabulary, HashIsCachedOnFirstUse)
{
    // References, because the hash is cached inside the view: asking a copy would leave the
    // constant's own cache untouched.
    const auto& name = ResponseConstants::GetHistoryBlob::XML_ATTR_A_DOCUMENT_TITLE;
    const auto& wide = ResponseConstants::GetHistoryBlob::XML_ATTR_W_DOCUMENT_TITLE;
    // -1 marks a hash that has not been computed yet.
    EXPECT_EQ(-1, CachedHash(name));
    EXPECT_EQ(-1, CachedHash(wide));
    EXPECT_EQ(Textura::_HashValue(name.c_str(), name.Length()), name.GetHashValue());
    EXPECT_EQ(Textura::_HashValue(wide.c_str(), wide.Length()), wide.GetHashValue());
    EXPECT_EQ(name.GetHashValue(), CachedHash(name));
    EXPECT_EQ(wide.GetHashValue(), CachedHash(wide));
}

TEST(KelmarNetBaseVocabularyConcurrency, EightThreadsAskTheHashFirst)
{
    // If the hash were already cached, the threads would only read it and the first computation
    // would go untested, hence the ASSERT.
    const auto& name = ResponseConstants::GetHistoryBlobs::XML_ATTR_A_OWNER_ID;
    ASSERT_EQ(-1, CachedHash(name));
    // Computed from the characters by the free function, which leaves the constant's cache at -1
    // for the threads to fill.
    const int expected = Textura::_HashValue(name.c_str(), name.Length());
    // Sized before the threads start, so each writes to its own element and the vector never
    // reallocates under them.
    std::vector<int> seen(8, -1);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it while the threads run.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { seen[i] = name.GetHashValue(); });
    // Joining all threads first makes their results visible here and ends every access to seen
    // before it is read.
    for (std::thread& t : threads)
        t.join();
    for (int value : seen)
        EXPECT_EQ(expected, value);
    EXPECT_EQ(expected, CachedHash(name));
}

} // namespace
