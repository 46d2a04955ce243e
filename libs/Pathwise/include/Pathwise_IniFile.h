// INI files: named sections of key and value pairs, held in memory, read from text
// and written back.
//
// Text form (narrow text):
//
//   | line                         | meaning                                           |
//   |------------------------------|---------------------------------------------------|
//   | "[" name "]"                 | section line: at least one character between the  |
//   |                              | brackets, nothing after the closing one; the name  |
//   |                              | is taken as it stands                              |
//   | key "=" value                | key line, split at the first "="; blanks belong to |
//   |                              | key and value; a line without "=" is a key with an |
//   |                              | empty value                                        |
//   | empty or blank               | ignored (leading blanks of every line are skipped) |
//
// There is no comment syntax: ";x" is a key. Lines end in LF or CR LF. Keys before the
// first section line belong to the section with the empty name. A section line that
// names an existing section makes it current again, and its keys merge into it.
//
// Writing joins lines with CR LF and ends without one: each section as its bracket
// line followed by its keys. The section with the empty name is written first, as its
// keys alone without a bracket line (an empty pair of brackets would read back as a
// key), so that it reads back as it was.
//
// Names compare exactly (case matters). Sections keep the order in which they were
// created, keys the order in which they were first set.
#pragma once

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <vosk_Lists.h>

// The types of the typed values of IniFileBase, for declaring and defining their
// accessors alike.
#define PATHWISE_INI_VALUE_TYPES(X)                                                                          \
    X(short)                                                                                                 \
    X(unsigned short) X(int) X(unsigned int) X(long long) X(unsigned long long) X(float) X(double) X(bool)

namespace Pathwise {

using Textura::LightStringT;
using Textura::StringT;

class IniFileEntry : public Holdwell::RefObject
{
public:
    IniFileEntry() = default;
    IniFileEntry(const IniFileEntry& other) = default;
    IniFileEntry(const StringT<char>& name, const StringT<char>& value) : m_strName(name), m_strValue(value)
    {}
    IniFileEntry& operator=(const IniFileEntry& other) = default;

    // 0 when equal (exactly).
    int CompareName(const LightStringT<char>& name) const;
    StringT<char> GetName() const { return m_strName; }
    StringT<char> GetValue() const { return m_strValue; }
    void SetName(const StringT<char>& name) { m_strName = name; }
    void SetValue(const StringT<char>& value) { m_strValue = value; }
    // name "=" value
    void WriteTo(Streams::ITextWriteStreamAPtr stream) const;

private:
    StringT<char> m_strName;
    StringT<char> m_strValue;
};

// A copy shares the entry objects of its source: changing an existing key through
// one is seen through the other; keys added later belong to one list only.
class IniFileSection : public Holdwell::RefObject
{
public:
    IniFileSection() = default;
    IniFileSection(const IniFileSection& other) = default;
    explicit IniFileSection(const StringT<char>& name) : m_strName(name) {}
    IniFileSection& operator=(const IniFileSection& other) = default;

    int CompareName(const LightStringT<char>& name) const;
    StringT<char> GetName() const { return m_strName; }
    void SetName(const StringT<char>& name) { m_strName = name; }
    void GetValue(const LightStringT<char>& key, StringT<char>& value,
                  const LightStringT<char>& defaultValue) const;
    void SetValue(const LightStringT<char>& key, const StringT<char>& value);
    bool ValueExists(const LightStringT<char>& key) const;
    // The bracket line, then CR LF and each entry.
    void WriteTo(Streams::ITextWriteStreamAPtr stream) const;
    // The entries alone, joined by CR LF; false when there is none.
    bool WriteEntriesTo(Streams::ITextWriteStreamAPtr stream) const;

private:
    Holdwell::AutoPtrC<IniFileEntry> Find_(const LightStringT<char>& key) const;

    StringT<char> m_strName;
    vosk::ListT<Holdwell::AutoPtr<IniFileEntry>> m_Entries;
};

// Typed access over the three operations of a store of texts. A typed value that
// cannot be read gives the default.
class IniFileBase
{
public:
    virtual ~IniFileBase() = default;
    virtual bool ValueExists(const LightStringT<char>& section, const LightStringT<char>& key) const = 0;
    virtual void _GetValue(const LightStringT<char>& section, const LightStringT<char>& key,
                           StringT<char>& value, const LightStringT<char>& defaultValue) const = 0;
    virtual void _SetValue(const LightStringT<char>& section, const LightStringT<char>& key,
                           const StringT<char>& value) = 0;

    // Text, unchanged.
    void GetValue(const LightStringT<char>& section, const LightStringT<char>& key, StringT<char>& value,
                  const LightStringT<char>& defaultValue) const;
    void SetValue(const LightStringT<char>& section, const LightStringT<char>& key,
                  const StringT<char>& value);
    void SetValue(const LightStringT<char>& section, const LightStringT<char>& key, const char* value);
    // Integers in decimal; read with a radix prefix ("0x", "0") or in decimal, after
    // blanks, an optional "-", characters after the number ignored. Unsigned types are
    // read in the signed type of their width ("-1" gives 65535 as unsigned short).
    // Floating-point numbers are written with six fraction digits; bools as "true" or
    // "false", read as true/yes/false/no ignoring case, a single t/y/f/n, or a number.
#define PATHWISE_INI_TYPED(T)                                                                                \
    void GetValue(const LightStringT<char>& section, const LightStringT<char>& key, T& value,                \
                  T defaultValue) const;                                                                     \
    void SetValue(const LightStringT<char>& section, const LightStringT<char>& key, T value);
    PATHWISE_INI_VALUE_TYPES(PATHWISE_INI_TYPED)
#undef PATHWISE_INI_TYPED
    // The display form of the user's locale.
    void GetValue(const LightStringT<char>& section, const LightStringT<char>& key, Chronel::DateTime& value,
                  const Chronel::DateTime& defaultValue) const;
    void SetValue(const LightStringT<char>& section, const LightStringT<char>& key,
                  const Chronel::DateTime& value);
};

class IniFile : public IniFileBase
{
public:
    IniFile() = default;
    ~IniFile() override = default;

    // Adds what the stream holds; never removes anything. Failures of the stream
    // pass on; what was read before stays.
    void ReadFrom(Streams::ITextReadStreamAPtr stream);
    void ReadFromString(const LightStringT<char>& text);
    // An existing file; a file that cannot be opened raises the file stream's error
    // naming it, and nothing is read.
    void ReadFromFile(const LightStringT<char16_t>& name);
    void WriteTo(Streams::ITextWriteStreamAPtr stream) const;
    // Writes the file under a temporary name beside it and renames it over the name
    // (a link there is replaced, not followed; an existing file keeps its mode), so
    // that a failure leaves the old file as it was. A failure to create, write or
    // close raises the file stream's error; an existing file that may not be written
    // is refused the same way.
    void WriteToFile(const LightStringT<char16_t>& name) const;
    // Replaces `text` with the content.
    void WriteToString(StringT<char>& text) const;

    bool SectionExists(const LightStringT<char>& section) const;
    bool ValueExists(const LightStringT<char>& section, const LightStringT<char>& key) const override;
    void _GetValue(const LightStringT<char>& section, const LightStringT<char>& key, StringT<char>& value,
                   const LightStringT<char>& defaultValue) const override;
    // Creates the section (at the end) when it is missing. A section name or value
    // holding a line break, or a key holding one or "=", would not read back as
    // written: each raises an error naming it, and nothing changes.
    void _SetValue(const LightStringT<char>& section, const LightStringT<char>& key,
                   const StringT<char>& value) override;
    bool FindSection(const LightStringT<char>& section, Holdwell::AutoPtr<IniFileSection>& found);
    bool FindSection(const LightStringT<char>& section, Holdwell::AutoPtrC<IniFileSection>& found) const;

private:
    // One line of text, without its line end.
    void ReadLine_(LightStringT<char> line, StringT<char>& currentSection);
    void Store_(const LightStringT<char>& section, const LightStringT<char>& key, const StringT<char>& value);

    vosk::ListT<Holdwell::AutoPtr<IniFileSection>> m_Sections;
};

} // namespace Pathwise
