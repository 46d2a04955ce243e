// Application: the base of console programs. It splits the command line into
// options ("/name" or "-name", the prefix kept with the name) and named
// parameters, each with an optional value after "=", checks them against what the
// program knows, shows a banner and a help text, and runs the program's work.
//
// Command line (all text narrow, in the ANSI code page):
//
//   line  = chunk { item }                      the first chunk is the program
//   item  = name [ "=" chunk ]                  blanks around "=" are allowed
//   name  = characters up to white space or "=" (never quoted)
//   chunk = 'text' ('' inside for one ')        kept as is otherwise
//         | "text" (\x for x)
//         | characters up to white space         also an unclosed quote
//
// Names compare ignoring case and keep the spelling of their first occurrence; a
// later item with the same name replaces the value. Every failure leaves Run as an
// exception; nothing is written to the error stream.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Streams_Interfaces.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_HashMaps.h>
#include <vosk_Strings.h>

#include <platform/format.h>

namespace Argvane {

using TextReadStreamPtr = Holdwell::CoPtr<Streams::TextReadStreamT<char>>;
using TextWriteStreamPtr = Holdwell::CoPtr<Streams::TextWriteStreamT<char>>;
using CommandLineItems = vosk::HashMapT<Textura::StringT<char>, Textura::StringT<char>,
                                        vosk::HashTableTraits_String<Textura::StringT<char>, true>>;

class Application
{
public:
    Application(const Textura::StringT<char>& commandLine, TextReadStreamPtr input, TextWriteStreamPtr output,
                TextWriteStreamPtr errorOutput);
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Banner, parse, check, then the help text for "?" or "help", else DoRun.
    void Run();

    void ParseCommandLine();
    // One chunk of the stream (see the grammar above); empty at its end.
    static Textura::StringT<char> GetChunk(TextReadStreamPtr stream);
    // Raises for the first item the program does not know, in the map's order.
    void CheckCommandLineParams();

    bool ContainsCommandLineOption(const Textura::LightStringT<char>& name) const;
    // "/name" first, then "-name"; false with `value` emptied when neither is given.
    bool FindCommandLineOption(const Textura::LightStringT<char>& name, Textura::StringT<char>& value) const;
    bool ContainsCommandLineParam(const Textura::LightStringT<char>& name) const;
    bool FindCommandLineParam(const Textura::LightStringT<char>& name, Textura::StringT<char>& value) const;

    virtual bool IsKnownCommandLineOption(const Textura::LightStringT<char>& name) const; // "?" and "help"
    virtual bool IsKnownCommandLineParam(const Textura::LightStringT<char>& name) const;  // none

    const CommandLineItems& GetItems() const { return m_Items; }
    // The program's file name as the banner and the hint show it; the running
    // module's at first.
    const Textura::StringT<char>& GetProgramFileName() const { return m_strProgramFileName; }
    void SetProgramFileName(const Textura::StringT<char>& fileName) { m_strProgramFileName = fileName; }

    // Raise "<message>.\r\nEnter <program> /? for help on command-line syntax."
    [[noreturn]] void ErrCommandLineV(const char* format, platform::FormatArgs args) const;
    template <class... A>
    [[noreturn]] void ErrCommandLine(const char* format, const A&... args) const
    {
        ErrCommandLineV(format, platform::PackedFormatArgs<A...>(args...).args());
    }
    [[noreturn]] void ErrUnknownCommandLineOption(const Textura::StringT<char>& name) const;
    [[noreturn]] void ErrUnknownCommandLineParam(const Textura::StringT<char>& name) const;
    [[noreturn]] void ErrMissingCommandLineParam(const Textura::StringT<char>& name) const;
    [[noreturn]] void ErrInvalidCommandLineParamValue(const Textura::StringT<char>& name,
                                                      const Textura::StringT<char>& value) const;
    // "File <name> does not exist", without the hint line.
    [[noreturn]] void ErrFileDoesNotExist(const Textura::StringT<char>& fileName) const;

protected:
    virtual void DoRun();
    virtual void ShowBanner();
    virtual void ShowCommandLineSyntax();

    TextReadStreamPtr m_pInput;
    TextWriteStreamPtr m_pOutput;
    TextWriteStreamPtr m_pErrorOutput;
    Textura::StringT<char> m_strCommandLine;
    CommandLineItems m_Items;

private:
    Textura::StringT<char> m_strProgramFileName;
};

// The command line of a Linux argument vector (UTF-8, converted to the ANSI code
// page): the program and every value quoted where needed, so that the parser reads
// back exactly the arguments given. A name (the part before the first "=") that is
// empty or holds white space cannot be written so and raises an error; an empty
// argument after the program is left out.
Textura::StringT<char> JoinCommandLine(int argc, const char* const* argv);

} // namespace Argvane
