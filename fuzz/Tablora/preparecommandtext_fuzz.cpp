// Statement templates, which carry names from definition files and clients: the
// rewriting for the dialect must end, stay inside the text and keep literals and
// quoted names as they were. Without a catalogue a text either comes back unchanged
// or raises, and raises only when it holds a brace, SUBSTR or UPPER; an opened
// connection, whose catalogue rewrites those, raises only for a brace (one that never
// closes, a name that would leave its quoting).
//
// Input: the first byte chooses UTF-16 units (odd) or one character per byte (even)
// for the rest.
#include <Tablora_Connection.h>

#include <Faulter_Exceptions.h>

#include <kelmar/testing/FakeTableDefs.h>
#include <kelmar/testing/FuzzInput.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool NeedsCatalogue(const std::u16string& text)
{
    std::u16string upper = text;
    for (char16_t& c : upper)
        c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
    return upper.find(u'{') != std::u16string::npos || upper.find(u"SUBSTR") != std::u16string::npos ||
           upper.find(u"UPPER") != std::u16string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const KelmarTest::FakeTableDefsScope catalogue;
    static const auto bare = Tablora::DBConnection::Create(false);
    static const auto opened = [] {
        const auto connection = Tablora::DBConnection::Create(false);
        connection->Open(Tablora::String(u"Provider=SQLite;Data Source=:memory:"));
        return connection;
    }();
    if (size < 1)
        return 0;
    const std::u16string chars = KelmarTest::FuzzText(data, size, (data[0] & 1) != 0);
    const Tablora::String text(chars.data(), static_cast<int>(chars.size()));

    try {
        opened->PrepareCommandText(text);
    } catch (const Faulter::InformativeException&) {
        if (chars.find(u'{') == std::u16string::npos)
            std::abort();
    }
    try {
        const Tablora::String same = bare->PrepareCommandText(text);
        if (std::u16string(same.IsEmpty() ? u"" : same.c_str(), static_cast<std::size_t>(same.Length())) !=
            chars)
            std::abort();
    } catch (const Faulter::InformativeException&) {
        if (!NeedsCatalogue(chars))
            std::abort();
    }
    return 0;
}
