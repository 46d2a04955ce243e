// The fixture of the data-log tests: the session fixture's definitions and documents,
// a temporary folder for the journals, the library's clock pinned at local midnight of
// 1 January 2000, and what Python's xml.dom.minidom reads of a journal.
#pragma once

#include "kelmardoc_CopySupport.h"
#include "kelmardoc_SessionTestSupport.h"

#include <kelmardoc_datalogs.h>
#include <kelmardoc_keyrange.h>

#include <Askwell_Filter.h>
#include <kelmar/testing/Files.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace KelmarDocTest {

inline Chronel::DateTime LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    Chronel::DateTime time;
    time.Combine(year, month, day, hour, minute, second, 0);
    return time;
}

inline String Wide(const std::string& utf8)
{
    return String(Textura::StringT<char>(utf8.c_str()));
}

// The bytes the writer starts a journal with, for a connection name of plain ASCII.
inline std::string Opening(const std::string& connection)
{
    return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DataLog ConnectionDef=\"" +
           connection + "\">\r\n";
}

inline const std::string kClosing = "</DataLog>";
// The time stamp of the pinned clock.
inline const std::string kMidnight2000 = "125911584000000000";

// Runs Python's xml.dom.minidom over the file: the root's name and "ConnectionDef",
// then a line per element on the two levels below it, indented by level, with its
// attributes in document order as " name=value". "<not parsed>" and Python's error
// when the file is not well-formed; empty when there is no Python.
inline std::string MinidomView(const std::filesystem::path& file)
{
    static const char* const kScript = "import sys, xml.dom.minidom as m\n"
                                       "try:\n"
                                       "    r = m.parse(sys.argv[1]).documentElement\n"
                                       "except Exception as e:\n"
                                       "    sys.stdout.write('<not parsed> ' + str(e)); sys.exit(0)\n"
                                       "out = [r.tagName + ' ' + r.getAttribute('ConnectionDef')]\n"
                                       "def walk(e, depth):\n"
                                       "    for c in e.childNodes:\n"
                                       "        if c.nodeType == c.ELEMENT_NODE:\n"
                                       "            a = c.attributes\n"
                                       "            out.append('  ' * depth + c.tagName + ''.join(' %s=%s' % "
                                       "(a.item(i).name, a.item(i).value)"
                                       " for i in range(a.length)))\n"
                                       "            if depth < 1: walk(c, depth + 1)\n"
                                       "walk(r, 0)\n"
                                       "sys.stdout.write('\\n'.join(out))\n";
    const std::filesystem::path script = file.parent_path() / "minidom_view.py";
    KelmarTest::WriteFile(script, kScript);
    const std::string command =
        "PYTHONIOENCODING=utf-8 python3 '" + script.string() + "' '" + file.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

inline bool HavePython()
{
    return std::system("python3 -c 'import xml.dom.minidom' >/dev/null 2>&1") == 0;
}

class DataLogFixture : public SessionFixture
{
protected:
    std::filesystem::path PathOf(const std::string& leaf) const { return folder.Root() / leaf; }
    static String NameOf(const std::filesystem::path& path) { return Wide(path.string()); }
    std::string Bytes(const std::string& leaf) const { return KelmarTest::ReadFile(PathOf(leaf)); }

    // A writer on the journal `leaf` of the connection.
    Holdwell::CoPtr<KelmarDoc::IDataLogWriter>
    Writer(const std::string& leaf, const char16_t* connection = u"Archiv", bool overwrite = false) const
    {
        return KelmarDoc::CreateDataLogWriter(NameOf(PathOf(leaf)), String(connection), overwrite);
    }

    // The entry line of a deletion of document n at the pinned clock.
    static std::string DeleteLine(int n)
    {
        return "  <DeleteDocument Timestamp=\"" + kMidnight2000 + "\" DocKey=\"" +
               Text(FondsKey(n).GetText()) + "\"/>\r\n";
    }

    const KelmarTest::TemporaryFolder folder{"datalogs_test"};
    const FixedClock clock{LocalTime(2000, 1, 1, 0, 0, 0)};
};

} // namespace KelmarDocTest
