/*
 * Turns a command line into a map of named items, checks the names and runs the program's work or
 * its help text. Run fixes the order: ParseCommandLine fills m_Items, CheckCommandLineParams
 * rejects unknown names through the two virtual IsKnown methods, and only then are the help
 * options looked up. GetChunk and the name reader define the line's syntax, and JoinCommandLine at
 * the end writes the same syntax, so a change to quoting in one must be matched in the other.
 */
#include "Argvane_Application.h"

#include <Faulter_Errors.h>
#include <Pathwise_Files.h>
#include <Pathwise_Paths.h>
#include <Streams_MemTypedStreams.h>
#include <Textura_Functions.h>

namespace Argvane {

using StringA = Textura::StringT<char>;

namespace {

constexpr const char* kSource = "source\\argvane_application";

bool IsSpaceOrEquals(char c)
{
    return c == '=' || Textura::IsSpace(c);
}

} // namespace

Application::Application(const StringA& commandLine, TextReadStreamPtr input, TextWriteStreamPtr output,
                         TextWriteStreamPtr errorOutput)
    : m_pInput(std::move(input)), m_pOutput(std::move(output)), m_pErrorOutput(std::move(errorOutput)),
      m_strCommandLine(commandLine),
      m_strProgramFileName(Pathwise::GetFileName(Pathwise::GetModuleFileNameA(nullptr)))
{}

Application::~Application() = default;

void Application::Run()
{
    // The banner comes first and so appears even when the line is rejected. Checking precedes the
    // help test, so "/?" together with an unknown option raises an error instead of showing the
    // help.
    ShowBanner();
    ParseCommandLine();
    CheckCommandLineParams();
    if (ContainsCommandLineOption("?") || ContainsCommandLineOption("help"))
        ShowCommandLineSyntax();
    else
        DoRun();
}

StringA Application::GetChunk(TextReadStreamPtr stream)
{
    StringA chunk;
    stream->SkipWhiteSpace();
    // An unclosed quote falls through to the plain read: 'ab cd gives the chunk 'ab with its
    // quote. That needs ReadQuoted to leave the stream at the quote when it fails.
    if (stream->IsNext('\'') && stream->ReadQuoted(chunk, '\'', '\''))
        return chunk;
    if (stream->IsNext('"') && stream->ReadQuoted(chunk, '"', '\\'))
        return chunk;
    stream->ReadUntil(chunk, &Textura::IsSpace);
    return chunk;
}

void Application::ParseCommandLine()
{
    const StringA line = m_strCommandLine; // the stream reads it in place
    TextReadStreamPtr stream(
        Streams::MemTextReadStreamT<char>::Create(line.c_str(), line.c_str() + line.Length()));
    GetChunk(stream); // the program
    stream->SkipWhiteSpace();
    while (!stream->AtEnd()) {
        StringA name;
        // For /out = 'a b' x the first pass stores "/out" with "a b" and the second "x" with an
        // empty value. An item such as =x gives an empty name, but the "=" is consumed, so the
        // loop still moves on.
        stream->ReadUntil(name, &IsSpaceOrEquals);
        stream->SkipWhiteSpace();
        StringA value;
        if (stream->Match('='))
            value = GetChunk(stream);
        m_Items.Set(name, value);
        stream->SkipWhiteSpace();
    }
}

void Application::CheckCommandLineParams()
{
    for (vosk::HashMapIteratorT<StringA, StringA, vosk::HashTableTraits_String<StringA, true>> it(&m_Items);
         !it.AtEnd(); it.Next()) {
        const StringA& name = it.cref_At().first;
        // ParseCommandLine stores an empty name for an item that starts with "="; it must be
        // caught before name[0] is read.
        if (name.IsEmpty())
            Faulter::ThrowAssertException("!strParamName.IsEmpty()", kSource, __LINE__);
        if (name[0] == '/' || name[0] == '-') {
            const StringA option = name.Substring(1, name.Length() - 1);
            if (!IsKnownCommandLineOption(option))
                ErrUnknownCommandLineOption(option);
        } else if (!IsKnownCommandLineParam(name)) {
            ErrUnknownCommandLineParam(name);
        }
    }
}

bool Application::ContainsCommandLineOption(const Textura::LightStringT<char>& name) const
{
    return m_Items.Contains(StringA("/") + name) || m_Items.Contains(StringA("-") + name);
}

bool Application::FindCommandLineOption(const Textura::LightStringT<char>& name, StringA& value) const
{
    return m_Items.Lookup(StringA("/") + name, value) || m_Items.Lookup(StringA("-") + name, value);
}

bool Application::ContainsCommandLineParam(const Textura::LightStringT<char>& name) const
{
    return m_Items.Contains(StringA(name));
}

bool Application::FindCommandLineParam(const Textura::LightStringT<char>& name, StringA& value) const
{
    return m_Items.Lookup(StringA(name), value);
}

bool Application::IsKnownCommandLineOption(const Textura::LightStringT<char>& name) const
{
    // Run checks names before it looks for the help options, so an override that leaves out "?"
    // and "help" makes them raise an error instead of showing the help.
    const StringA lowered = StringA(name).LowerCase();
    return lowered == "?" || lowered == "help";
}

bool Application::IsKnownCommandLineParam(const Textura::LightStringT<char>&) const
{
    return false;
}

void Application::DoRun() {}

void Application::ShowBanner()
{
    m_pOutput->WriteString(Pathwise::GetFileNameNoExt(m_strProgramFileName));
    m_pOutput->WriteEndOfLine();
    m_pOutput->WriteEndOfLine();
}

void Application::ShowCommandLineSyntax()
{
    m_pOutput->WriteString("Command line syntax:");
    m_pOutput->WriteEndOfLine();
    m_pOutput->WriteString(Pathwise::GetFileNameNoExt(m_strProgramFileName));
    m_pOutput->WriteString(" /?");
    m_pOutput->WriteString(" - shows this help");
    m_pOutput->WriteEndOfLine();
}

void Application::ErrCommandLineV(const char* format, platform::FormatArgs args) const
{
    // The caller's message is formatted on its own and then inserted as an argument, so a percent
    // sign in a name is not read as a format.
    const StringA message = StringA::_FormatV(format, args);
    const StringA text = StringA::_Format("%s.\r\nEnter %s /? for help on command-line syntax.", message,
                                          m_strProgramFileName);
    Faulter::ThrowException_(text.c_str(), text.Length());
}

void Application::ErrUnknownCommandLineOption(const StringA& name) const
{
    ErrCommandLine("Unrecognized command-line option %s", name.SQuote());
}

void Application::ErrUnknownCommandLineParam(const StringA& name) const
{
    ErrCommandLine("Unrecognized command-line parameter %s", name.SQuote());
}

void Application::ErrMissingCommandLineParam(const StringA& name) const
{
    ErrCommandLine("Missing command-line parameter %s", name.SQuote());
}

void Application::ErrInvalidCommandLineParamValue(const StringA& name, const StringA& value) const
{
    ErrCommandLine("Command-line parameter %s has invalid value %s", name.SQuote(), value.SQuote());
}

void Application::ErrFileDoesNotExist(const StringA& fileName) const
{
    Faulter::ThrowException("File %s does not exist", fileName.SQuote());
}

// ---- joining an argument vector --------------------------------------------------------

namespace {

bool NeedsQuotes(const StringA& chunk)
{
    // An empty value needs quotes because GetChunk skips blanks: in a= b=1 the value of a would be
    // "b=1". A quote matters only at the start, so it's stays as it is, while 'x' is quoted and
    // its own quotes doubled.
    if (chunk.IsEmpty() || chunk[0] == '\'' || chunk[0] == '"')
        return true;
    for (int i = 0; i < chunk.Length(); ++i) {
        if (Textura::IsSpace(chunk[i]))
            return true;
    }
    return false;
}

// A chunk that GetChunk reads back as it is: single quotes, each one inside doubled.
void AppendChunk(StringA& line, const StringA& chunk)
{
    line += NeedsQuotes(chunk) ? chunk.SQuote() : chunk;
}

StringA FromUtf8(const char* text)
{
    Textura::StringT<char16_t> wide;
    wide.CopyCP(65001, text, Textura::StrLen(text));
    return StringA(wide);
}

} // namespace

StringA JoinCommandLine(int argc, const char* const* argv)
{
    StringA line;
    for (int i = 0; i < argc; ++i) {
        const StringA argument = FromUtf8(argv[i] ? argv[i] : "");
        if (i > 0 && argument.IsEmpty())
            continue; // an empty item has no form on the line
        // The program is read back as one chunk, so an "=" in its path does not split it.
        if (i == 0) {
            AppendChunk(line, argument);
            continue;
        }
        line += ' ';
        // Only the first "=" separates: --out=a=b c becomes --out='a=b c', and the later "=" stays
        // in the value.
        int equals = -1;
        for (int j = 0; j < argument.Length() && equals < 0; ++j) {
            if (argument[j] == '=')
                equals = j;
        }
        const StringA name = equals < 0 ? argument : argument.Left(equals);
        // The parser ends a name at white space, so a b=1 would come back as the two items "a" and
        // "b"; such a name is refused here instead.
        bool representable = !name.IsEmpty();
        for (int j = 0; j < name.Length(); ++j)
            representable = representable && !Textura::IsSpace(name[j]);
        if (!representable)
            Faulter::ThrowException(
                "The command-line item %s cannot be passed: its name is empty or holds white space",
                argument.SQuote());
        line += name;
        if (equals >= 0) {
            line += '=';
            AppendChunk(line, argument.Substring(equals + 1, argument.Length() - 1));
        }
    }
    return line;
}

} // namespace Argvane
