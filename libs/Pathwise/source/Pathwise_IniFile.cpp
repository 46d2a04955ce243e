/*
 * Keeps an INI file in memory as an ordered list of sections, each with an ordered list of
 * name=value entries, and converts it from and to text. Typed getters and setters turn values into
 * text and pass through _GetValue and _SetValue, so storage knows only strings. Reading splits the
 * text into lines and stores them through Store_, the step that _SetValue also reaches after its
 * checks. Entries that stand before any header belong to a section with an empty name, which is
 * written first and without a header. Changes stay in memory until one of the write methods is
 * called.
 */
#include "Pathwise_IniFile.h"
#include "Pathwise_FileSearch.h"

#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_FileTypedStreams.h>
#include <Streams_MemTypedStreams.h>
#include <Streams_TextStreams.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>
#include <Textura_NumberText.h>

#include <Faulter_Errors.h>

#include <platform/syserror.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace Pathwise {
namespace {

// The user's default locale: date-times are written and read in its display form.
constexpr LCID kUserLocale = 1024;

// Names are identifiers: compared by code units, never linguistically.
int CompareExactly(const StringT<char>& a, const LightStringT<char>& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length());
}

// The bool test has to come first: bool is an integer type too and would otherwise be written by
// the last branch. Types other than bool and floating point must be integers, since Read applies
// make_signed to them.
template <class V>
StringT<char> TextOf(V value)
{
    StringT<char> text;
    if constexpr (std::is_same_v<V, bool>)
        text.FromBool(value);
    else if constexpr (std::is_floating_point_v<V>)
        text.FromFloat(value, 6);
    else
        text.FromInt(value, 10, false);
    return text;
}

// Reads V from the start of the text; false when the text holds no value of it.
template <class V>
bool Read(const StringT<char>& text, V& value)
{
    Textura::StringIteratorT<char> it(text.c_str(), text.Length());
    if constexpr (std::is_same_v<V, bool>) {
        return it.GetBool(value);
    } else if constexpr (std::is_floating_point_v<V>) {
        return it._GetFloat(value);
    } else {
        // Unsigned types go through the signed type of their width.
        std::make_signed_t<V> read{};
        if (!it._GetInt(read, 0))
            return false;
        value = static_cast<V>(read);
        return true;
    }
}

// The default travels as text as well: for a missing key _GetValue hands back
// TextOf(defaultValue), which is then read like a stored value. Text that does not read as a V
// gives the default itself, so the value is set in either case.
template <class V>
void GetTyped(const IniFileBase& ini, const LightStringT<char>& section, const LightStringT<char>& key,
              V& value, V defaultValue)
{
    StringT<char> text;
    ini._GetValue(section, key, text, TextOf(defaultValue));
    if (!Read(text, value))
        value = defaultValue;
}

} // namespace

// ---- entries and sections -----------------------------------------------------------

int IniFileEntry::CompareName(const LightStringT<char>& name) const
{
    return CompareExactly(m_strName, name);
}

void IniFileEntry::WriteTo(Streams::ITextWriteStreamAPtr stream) const
{
    stream->WriteString(m_strName);
    stream->WriteChar('=');
    stream->WriteString(m_strValue);
}

int IniFileSection::CompareName(const LightStringT<char>& name) const
{
    return CompareExactly(m_strName, name);
}

// Gives a null pointer when no entry has the key; the callers test for that before using it.
Holdwell::AutoPtrC<IniFileEntry> IniFileSection::Find_(const LightStringT<char>& key) const
{
    for (auto it = m_Entries.GetFirstIterator(); !it.AtEnd(); it.Next())
        if (it.At()->CompareName(key) == 0)
            return it.At();
    return {};
}

// The default stands in only for a missing key. An entry stored as "key=" is present and gives an
// empty string.
void IniFileSection::GetValue(const LightStringT<char>& key, StringT<char>& value,
                              const LightStringT<char>& defaultValue) const
{
    const Holdwell::AutoPtrC<IniFileEntry> entry = Find_(key);
    value = entry.IsNull() ? StringT<char>(defaultValue) : entry->GetValue();
}

// An existing key keeps its place in the list and gets the new value; a new key goes to the end.
// Keys set through here therefore stay unique within the section, and writing keeps the order in
// which they first appeared.
void IniFileSection::SetValue(const LightStringT<char>& key, const StringT<char>& value)
{
    for (auto it = m_Entries.GetFirstIterator(); !it.AtEnd(); it.Next()) {
        if (it.At()->CompareName(key) == 0) {
            it.At()->SetValue(value);
            return;
        }
    }
    m_Entries.AddTail(Holdwell::AutoPtr<IniFileEntry>(
        new Holdwell::AutoObjectBase<IniFileEntry>(StringT<char>(key), value)));
}

bool IniFileSection::ValueExists(const LightStringT<char>& key) const
{
    return !Find_(key).IsNull();
}

// Line ends go before each entry, not after it, so the last line is left open: a section "a" with
// x=1 gives "[a]", a line end, then "x=1". The caller separates one section from the next.
void IniFileSection::WriteTo(Streams::ITextWriteStreamAPtr stream) const
{
    stream->WriteChar('[');
    stream->WriteString(m_strName);
    stream->WriteChar(']');
    for (auto it = m_Entries.GetFirstIterator(); !it.AtEnd(); it.Next()) {
        stream->WriteEndOfLine();
        it.At()->WriteTo(stream);
    }
}

// Writes the entries without a header and returns whether there were any, which tells the caller
// if a line end is due before the next section.
bool IniFileSection::WriteEntriesTo(Streams::ITextWriteStreamAPtr stream) const
{
    for (auto it = m_Entries.GetFirstIterator(); !it.AtEnd(); it.Next()) {
        if (!it.AtFirst())
            stream->WriteEndOfLine();
        it.At()->WriteTo(stream);
    }
    return !m_Entries.IsEmpty();
}

// ---- typed access -----------------------------------------------------------------------

void IniFileBase::GetValue(const LightStringT<char>& section, const LightStringT<char>& key,
                           StringT<char>& value, const LightStringT<char>& defaultValue) const
{
    _GetValue(section, key, value, defaultValue);
}

void IniFileBase::SetValue(const LightStringT<char>& section, const LightStringT<char>& key,
                           const StringT<char>& value)
{
    _SetValue(section, key, value);
}

// A pointer converts to bool by a built-in conversion, which C++ prefers to building a StringT.
// This overload keeps a string literal from being taken by a bool setter.
void IniFileBase::SetValue(const LightStringT<char>& section, const LightStringT<char>& key,
                           const char* value)
{
    _SetValue(section, key, StringT<char>(value));
}

// Defines one getter and one setter for each type that PATHWISE_INI_VALUE_TYPES lists. The bodies
// differ only in T; the real work is in GetTyped and TextOf.
#define PATHWISE_INI_TYPED(T)                                                                                \
    void IniFileBase::GetValue(const LightStringT<char>& section, const LightStringT<char>& key, T& value,   \
                               T defaultValue) const                                                         \
    {                                                                                                        \
        GetTyped(*this, section, key, value, defaultValue);                                                  \
    }                                                                                                        \
    void IniFileBase::SetValue(const LightStringT<char>& section, const LightStringT<char>& key, T value)    \
    {                                                                                                        \
        _SetValue(section, key, TextOf(value));                                                              \
    }
PATHWISE_INI_VALUE_TYPES(PATHWISE_INI_TYPED)
#undef PATHWISE_INI_TYPED

void IniFileBase::GetValue(const LightStringT<char>& section, const LightStringT<char>& key,
                           Chronel::DateTime& value, const Chronel::DateTime& defaultValue) const
{
    // A missing key is settled before any parsing, so the default is returned exactly and does not
    // pass through the display form.
    if (!ValueExists(section, key)) {
        value = defaultValue;
        return;
    }
    StringT<char> text;
    _GetValue(section, key, text, LightStringT<char>());
    value.FromString(text, defaultValue, kUserLocale);
}

void IniFileBase::SetValue(const LightStringT<char>& section, const LightStringT<char>& key,
                           const Chronel::DateTime& value)
{
    _SetValue(section, key, value.ToStringA(kUserLocale));
}

// ---- the file ---------------------------------------------------------------------------

bool IniFile::FindSection(const LightStringT<char>& section, Holdwell::AutoPtr<IniFileSection>& found)
{
    // found is set on both outcomes, to the section or to null. It refers to the section held in
    // the list, so a change made through it changes the file's contents.
    for (auto it = m_Sections.GetFirstIterator(); !it.AtEnd(); it.Next()) {
        if (it.At()->CompareName(section) == 0) {
            found = it.At();
            return true;
        }
    }
    found = nullptr;
    return false;
}

// Shares the search of the non-const overload. The cast is harmless because that search changes
// nothing in the object, and the result is handed out as a pointer to const.
bool IniFile::FindSection(const LightStringT<char>& section, Holdwell::AutoPtrC<IniFileSection>& found) const
{
    Holdwell::AutoPtr<IniFileSection> section_;
    const bool exists = const_cast<IniFile*>(this)->FindSection(section, section_);
    found = section_;
    return exists;
}

bool IniFile::SectionExists(const LightStringT<char>& section) const
{
    Holdwell::AutoPtrC<IniFileSection> found;
    return FindSection(section, found);
}

bool IniFile::ValueExists(const LightStringT<char>& section, const LightStringT<char>& key) const
{
    Holdwell::AutoPtrC<IniFileSection> found;
    return FindSection(section, found) && found->ValueExists(key);
}

void IniFile::_GetValue(const LightStringT<char>& section, const LightStringT<char>& key,
                        StringT<char>& value, const LightStringT<char>& defaultValue) const
{
    Holdwell::AutoPtrC<IniFileSection> found;
    if (FindSection(section, found))
        found->GetValue(key, value, defaultValue);
    else
        value = StringT<char>(defaultValue);
}

namespace {

bool Holds(const LightStringT<char>& text, const char* characters)
{
    for (int i = 0; i < text.Length(); ++i)
        for (const char* c = characters; *c; ++c)
            if (text[i] == *c)
                return true;
    return false;
}

} // namespace

// What the text form cannot hold is refused, so that a value cannot end its line
// and add sections or keys of its own, and a key reads back as the same key.
void IniFile::_SetValue(const LightStringT<char>& section, const LightStringT<char>& key,
                        const StringT<char>& value)
{
    // All three checks run before anything is stored, so a refused call leaves the contents as
    // they were. '=' is refused in a key only: a line is split at its first '=', so a value may
    // hold more of them.
    if (Holds(section, "\r\n"))
        Faulter::ThrowException("The INI section name %s holds a line break",
                                StringT<char>(section).SQuote());
    if (Holds(key, "\r\n="))
        Faulter::ThrowException("The INI key %s holds a line break or '='", StringT<char>(key).SQuote());
    if (Holds(value, "\r\n"))
        Faulter::ThrowException("The value of the INI key %s holds a line break",
                                StringT<char>(key).SQuote());
    Store_(section, key, value);
}

// Creates the section on first use, at the end of the list. The list and found share the new
// section, so the value set afterwards lands in the stored one. The text is not checked here;
// lines that were read come straight to this method.
void IniFile::Store_(const LightStringT<char>& section, const LightStringT<char>& key,
                     const StringT<char>& value)
{
    Holdwell::AutoPtr<IniFileSection> found;
    if (!FindSection(section, found)) {
        found = Holdwell::AutoPtr<IniFileSection>(
            new Holdwell::AutoObjectBase<IniFileSection>(StringT<char>(section)));
        m_Sections.AddTail(found);
    }
    found->SetValue(key, value);
}

void IniFile::ReadLine_(LightStringT<char> line, StringT<char>& currentSection)
{
    const int n = line.Length();
    // Without this an empty line would be stored as an entry with an empty key.
    if (n == 0)
        return;
    // At least one character is needed between the brackets, so "[]" is not a header and is stored
    // as a key. For "[net]", n is 5 and the name is the 3 characters from index 1.
    if (n >= 3 && line[0] == '[' && line[n - 1] == ']') {
        currentSection = StringT<char>(line.c_str() + 1, n - 2);
        Holdwell::AutoPtr<IniFileSection> found;
        // A header is recorded even if no entry follows, so empty sections survive a read and
        // write. A name seen before adds no second section; its further entries join the first
        // one.
        if (!FindSection(currentSection, found))
            m_Sections.AddTail(Holdwell::AutoPtr<IniFileSection>(
                new Holdwell::AutoObjectBase<IniFileSection>(currentSection)));
        return;
    }
    // Splits at the first '=': "a=b=c" gives key "a" and value "b=c". A line without '=' becomes a
    // key with an empty value, and is written back with '=' after it.
    int equals = 0;
    while (equals < n && line[equals] != '=')
        ++equals;
    const LightStringT<char> key(line.c_str(), equals);
    const StringT<char> value =
        equals < n ? StringT<char>(line.c_str() + equals + 1, n - equals - 1) : StringT<char>();
    Store_(currentSection, key, value);
}

// Existing sections are not cleared: what is read is merged into them, and a key that is already
// there takes the new value. currentSection starts empty, so entries before the first header go to
// the unnamed section.
void IniFile::ReadFrom(Streams::ITextReadStreamAPtr stream)
{
    StringT<char> currentSection, line;
    while (!stream->AtEnd()) {
        stream->SkipWhiteSpace(); // leading blanks, and blank lines whole
        stream->ReadLine(line, '\n', '\r');
        ReadLine_(line, currentSection);
    }
}

void IniFile::ReadFromString(const LightStringT<char>& text)
{
    ReadFrom(Streams::ITextReadStreamAPtr(
        Streams::MemTextReadStreamT<char>::Create(text.c_str(), text.c_str() + text.Length())));
}

void IniFile::ReadFromFile(const LightStringT<char16_t>& name)
{
    ReadFrom(Streams::ITextReadStreamAPtr(Streams::FileTextReadStreamT<char>::Create(
        StringT<char16_t>(name), Streams::amRead, Streams::crOpenExisting,
        Streams::smShareRead | Streams::smShareWrite, true)));
}

// The file is written beside its name under a temporary name and renamed over it:
// a failure leaves the old file whole, and a link at the name is replaced, never
// written through. The new file takes the old one's mode, or that of a file made
// now (the umask applied).
void IniFile::WriteToFile(const LightStringT<char16_t>& name) const
{
    const std::string target = NativePath(name);
    struct stat st
    {};
    mode_t mode = 0;
    // lstat looks at the name itself, not at what a link points to. For a link or a name that does
    // not exist, mode stays 0, which later means "take the mode of a newly made file".
    if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // As writing in place would, a file that may not be written is refused,
        // with the file stream's error naming it.
        Streams::FileTextWriteStreamT<char>::Create(StringT<char16_t>(name), Streams::amWrite,
                                                    Streams::crOpenExisting, Streams::smShareRead, true);
        mode = st.st_mode & 07777;
    }
    // Cuts the name after its last separator: "/etc/app/x.ini" gives "/etc/app/". The temporary
    // file has to be in the target's own folder because rename cannot move a file to another file
    // system.
    int folderEnd = name.Length();
    while (folderEnd > 0 && name[folderEnd - 1] != u'/' && name[folderEnd - 1] != u'\\')
        --folderEnd;
    const auto file = Streams::FileTextWriteStreamT<char>::Create();
    file->CreateTempFile(StringT<char16_t>(name.c_str(), folderEnd), Streams::amWrite, Streams::crCreateNew,
                         Streams::smShareRead);
    const std::string temporary = NativePath(LightStringT<char16_t>(file->FileName()));
    try {
        WriteTo(Streams::ITextWriteStreamAPtr(file));
        if (mode == 0) {
            // Creates an empty file with 0666 and reads back the mode the system gave it, for
            // example 0644 under a umask of 022. Asking through umask() would mean changing it for
            // the whole process for a moment. If the probe cannot be made, the file is readable
            // and writable by its owner only.
            const std::string probe = temporary + ".mode";
            const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            mode = fd >= 0 && ::fstat(fd, &st) == 0 ? st.st_mode & 07777 : 0600;
            if (fd >= 0) {
                ::close(fd);
                ::unlink(probe.c_str());
            }
        }
        ::fchmod(file->GetCore()->Handle(), mode);
        // Closed here, not by the last reference, so that a failure to write the rest
        // out is raised.
        file->Close();
        // The target is first touched here, when the new contents are complete and closed. rename
        // swaps the name in one step, so a reader opening it finds the old file or the new one,
        // never a part.
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            Faulter::ThrowSysErrorV(
                platform::WinErrorFromErrno(errno), u"Could not replace file '%s'",
                platform::PackedFormatArgs<StringT<char16_t>>(StringT<char16_t>(name)).args());
    } catch (...) {
        // Errors on this close are set aside so that the exception already under way is the one
        // the caller sees.
        file->GetCore()->SetIgnoreErrorsOnClose(true);
        file->Close();
        ::unlink(temporary.c_str());
        throw;
    }
}

void IniFile::WriteTo(Streams::ITextWriteStreamAPtr stream) const
{
    bool first = true;
    Holdwell::AutoPtrC<IniFileSection> unnamed;
    // The unnamed section must come first wherever it stands in the list: it has no header, so
    // after another section its entries would be read back as part of that one.
    if (FindSection(LightStringT<char>(), unnamed))
        first = !unnamed->WriteEntriesTo(stream);
    for (auto it = m_Sections.GetFirstIterator(); !it.AtEnd(); it.Next()) {
        // Already written above.
        if (it.At()->CompareName(LightStringT<char>()) == 0)
            continue;
        // first stays true while nothing has been written, so the text does not begin with an
        // empty line. An unnamed section without entries does not count as written.
        if (!first)
            stream->WriteEndOfLine();
        it.At()->WriteTo(stream);
        first = false;
    }
}

void IniFile::WriteToString(StringT<char>& text) const
{
    const auto stream = Streams::DynamicMemTextWriteStreamT<char>::Create();
    WriteTo(Streams::ITextWriteStreamAPtr(stream));
    text = stream->GetString();
}

} // namespace Pathwise
