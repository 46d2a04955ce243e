// Command lines from outside: the parser must stay inside the text and either
// fill its items or raise; and an argument vector joined into a command line must
// read back to the same items (the last of equal names winning).
//
// Input: the bytes as a command line, then the same bytes split at NUL bytes into
// an argument vector.
#include <Argvane_Application.h>

#include <Faulter_Exceptions.h>
#include <Textura_Compare.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using StringA = Textura::StringT<char>;

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

StringA Ansi(const std::string& utf8)
{
    Textura::StringT<char16_t> wide;
    wide.CopyCP(65001, utf8.data(), static_cast<int>(utf8.size()));
    return StringA(wide);
}

void ParseLine(const std::string& text)
{
    Argvane::Application app(StringA(text.data(), static_cast<int>(text.size())), {}, {}, {});
    app.ParseCommandLine();
    try {
        app.CheckCommandLineParams();
    } catch (const Faulter::InformativeException&) {
        // unknown items and empty names are raised, never crash
    }
}

void RoundTrip(const std::string& data)
{
    std::vector<std::string> parts(1);
    for (char c : data) {
        if (c == '\0')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    std::vector<const char*> argv;
    for (const std::string& part : parts)
        argv.push_back(part.c_str());
    StringA line;
    try {
        line = Argvane::JoinCommandLine(static_cast<int>(argv.size()), argv.data());
    } catch (const Faulter::InformativeException&) {
        return; // a name that has no form on the line
    }
    Argvane::Application app(line, {}, {}, {});
    app.ParseCommandLine();
    // The items the arguments stand for, set in order as the parser sets them.
    Argvane::CommandLineItems expected;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].empty())
            continue;
        const StringA argument = Ansi(parts[i]);
        int equals = -1;
        for (int j = 0; j < argument.Length() && equals < 0; ++j)
            if (argument[j] == '=')
                equals = j;
        expected.Set(equals < 0 ? argument : argument.Left(equals),
                     equals < 0 ? StringA() : argument.Substring(equals + 1, argument.Length() - 1));
    }
    Check(expected.GetCount() == app.GetItems().GetCount());
    for (vosk::HashMapIteratorT<StringA, StringA, vosk::HashTableTraits_String<StringA, true>> it(&expected);
         !it.AtEnd(); it.Next()) {
        StringA read;
        Check(app.GetItems().Lookup(it.cref_At().first, read));
        const StringA& value = it.cref_At().second;
        Check(Textura::StrCompareBinary(read.c_str(), read.Length(), value.c_str(), value.Length()) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ParseLine(text);
    RoundTrip(text);
    return 0;
}
