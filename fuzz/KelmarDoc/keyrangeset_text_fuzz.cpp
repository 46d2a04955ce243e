// Key-range sets typed by users or carried in requests: a text either loads or
// raises one of the reader's messages (without validation also the order assertion
// of a reversed pair, which validation reports as a message), never another
// assertion, and its text form loads back. When every number is 8 digits, the set
// holds sorted, disjoint ranges whose key count agrees, and the set read back has the
// same keys and writes the same text again. (Numbers with other characters order by
// their text, linguistically, but count and join by their value; the two disagree
// for them, so only their safety is checked.)
//
// Input: one byte choosing validation (bit 0), then the text as UTF-8.
#include <kelmardoc_keyrangecollector.h>

#include <Faulter_Errors.h>

#include <platform/codepage.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool IsAssertion(const char* message)
{
    return std::strncmp(message, "ASSERTION FAILED", 16) == 0;
}

void CheckSet(const KelmarDoc::KeyRangeSet& set)
{
    long long keys = 0;
    for (int i = 0; i < set.Count(); ++i) {
        const KelmarDoc::KeyRange range = set.GetRange(i);
        if (range.IsEmpty() || !range.IsValidRange())
            std::abort();
        if (i > 0 && set.GetRange(i - 1).CompareMaxKey(range.GetMinKey()) >= 0)
            std::abort();
        keys += range.GetMaxKey().GetNumberDistance(range.GetMinKey()) + 1;
    }
    if (keys != set.GetKeyCount())
        std::abort();
}

bool HasPlainNumbers(const KelmarDoc::KeyRangeSet& set)
{
    for (int i = 0; i < set.Count(); ++i) {
        for (const KelmarDoc::BlockKey& key : {set.GetRange(i).GetMinKey(), set.GetRange(i).GetMaxKey()}) {
            const Textura::StringT<char16_t> number = key.GetNumber();
            if (number.Length() != 8)
                return false;
            for (int c = 0; c < 8; ++c) {
                if (number[c] < u'0' || number[c] > u'9')
                    return false;
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const bool validate = (data[0] & 1) != 0;
    const std::u16string text =
        platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    const Textura::StringT<char16_t> input(text.c_str(), static_cast<int>(text.size()));

    KelmarDoc::KeyRangeSet set;
    try {
        set.LoadFromString(input, validate);
    } catch (const Faulter::InformativeException& e) {
        if (IsAssertion(e.what()) && (validate || !std::strstr(e.what(), "m_MinKey <= m_MaxKey")))
            std::abort();
        return 0;
    }
    const bool plain = HasPlainNumbers(set);
    if (plain)
        CheckSet(set);

    Faulter::ExceptionInfoPtr error;
    KelmarDoc::KeyRangeSet quiet;
    quiet.LoadFromString_(input, error); // never raises

    const Textura::StringT<char16_t> written = set.ToStringW(true);
    KelmarDoc::KeyRangeSet back;
    try {
        back.LoadFromString(written, validate);
    } catch (const Faulter::InformativeException& e) {
        if (plain || (IsAssertion(e.what()) && !std::strstr(e.what(), "m_MinKey <= m_MaxKey")))
            std::abort();
        return 0;
    }
    if (!plain)
        return 0;
    CheckSet(back);
    const Textura::StringT<char16_t> again = back.ToStringW(true);
    if (back.GetKeyCount() != set.GetKeyCount() || again.Length() != written.Length() ||
        (written.Length() > 0 &&
         std::memcmp(again.c_str(), written.c_str(), sizeof(char16_t) * written.Length()) != 0))
        std::abort();
    return 0;
}
