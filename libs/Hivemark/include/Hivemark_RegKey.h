// RegKey: one open registry key, its typed values in fixed storage forms, ordered
// lists of texts, snapshots of its values, and whole key trees.
//
// Storage forms (each SetValue writes one type; each GetValue reads the types of
// its row and gives the caller's default for a missing value, a failed read and
// every other type):
//
//   | value type         | SetValue writes              | GetValue reads REG_DWORD as | reads REG_SZ as |
//   |--------------------|------------------------------|-----------------------------|-----------------------|
//   | wide text          | REG_SZ, UTF-16LE and one NUL | signed decimal text         | bytes / 2 units, all
//   | |                    | (an empty text: 1 zero byte) |                             | trailing NULs
//   removed | | narrow text        | -                            | as wide, then ANSI          | as wide,
//   then ANSI    | | int, unsigned      | REG_DWORD, 4 bytes           | the 32 bits                 | parsed
//   as int         | | long long, ulonglong| REG_SZ decimal text         | zero-extended 32 bits       |
//   parsed as long long   | | float, double      | REG_SZ, 6 fraction digits    | the unsigned 32-bit value
//   | parsed as a float     | | bool               | - (store an int)             | non-zero, see below | see
//   below             | | Chronel::DateTime  | REG_SZ, ToStringW(1024)      | via the text                |
//   FromString(1024)      |
//
// Numbers in REG_SZ text are read by Textura's iterator readers: leading blanks
// and a minus sign are accepted, "0x" reads hexadecimal, a leading 0 octal, "<n>r"
// radix n; text after the number is ignored; no number gives the default. A
// REG_DWORD of fewer than 4 bytes gives the default.
//
// A bool is read as int with the default -1: another result is (result != 0);
// -1 reads the text and takes "true", "t", "yes", "y" and "false", "f", "no", "n"
// ignoring case; anything else gives the default.
//
// A date is read as the text (the default's text as default) and converted with
// the zero date as default: a text that is no date gives the zero date.
//
// An ordered list of n texts is the REG_SZ values "0" ... "n-1"; reading stops at
// the first missing number.
//
// Errors: a throwing key raises its failures as system errors with the library's
// messages; a non-throwing key records the code (GetLastError) and returns. A
// missing value is never an error. Value operations need an open key.
#pragma once

#include "Hivemark_FormPlacement.h"
#include "Hivemark_RegStrings.h"
#include "Hivemark_RootKeys.h"

#include <Chronel_DateTime.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_Inserters.h>
#include <vosk_Iterators.h>

#include <cstdint>

namespace Hivemark {

using ByteArray = vosk::ArrayT<unsigned char>;
using TextArray = vosk::ArrayT<Textura::StringT<char16_t>>;
using TextInserter = vosk::InserterT<const Textura::StringT<char16_t>&>;
using TextIterator = vosk::IteratorT_<Textura::StringT<char16_t>>;

// One value of a snapshot.
struct CachedKeyValue
{
    Textura::StringT<char16_t> m_strName;
    ByteArray m_Data;
    std::uint32_t m_dwType = 0;
};

// The values of a key in enumeration order.
class CachedKey : public vosk::ArrayT<CachedKeyValue>
{
public:
    using CachedValue = CachedKeyValue;
};

// Access masks the tree operations use.
inline constexpr REGSAM kKeyReadWrite = 0x2001F; // KEY_READ | KEY_WRITE

class RegKey
{
public:
    explicit RegKey(bool throwExceptions);
    ~RegKey(); // closes; never raises
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Open an existing key, or create it with every missing key on the path. An
    // open key is closed first.
    void Open(HKEY root, const Textura::StringT<char16_t>& keyName, REGSAM access);
    void Create(HKEY root, const Textura::StringT<char16_t>& keyName, REGSAM access);
    // A failed close still gives the handle back to the system, so the key is
    // closed afterwards either way; the failure is raised or recorded.
    void Close();

    HKEY HKey() const { return m_hKey; }
    bool GetThrowExceptions() const { return m_bThrowExceptions; }
    bool IsOpen() const { return m_bIsOpen; }
    std::uint32_t GetLastError() const { return m_dwLastError; }
    // The root's name, "\" and the path as opened (empty while closed).
    Textura::StringT<char16_t> GetFullKeyName() const;

    // ---- static: each works with handles of its own ----

    static platform::LSTATUS OpenKey(HKEY root, const Textura::StringT<char16_t>& name, REGSAM access,
                                     HKEY& result);
    static platform::LSTATUS CreateKey(HKEY root, const Textura::StringT<char16_t>& name, REGSAM access,
                                       HKEY& result);
    static bool Exists(HKEY root, const Textura::StringT<char16_t>& name);
    // Deletes the key and its whole tree; nothing when it does not exist.
    static void Delete(HKEY root, const Textura::StringT<char16_t>& name);
    // Copies the tree; nothing when source and destination are the same key.
    static void Copy(HKEY root, const Textura::StringT<char16_t>& source,
                     const Textura::StringT<char16_t>& destination);
    static void Copy(HKEY sourceRoot, const Textura::StringT<char16_t>& source, HKEY destinationRoot,
                     const Textura::StringT<char16_t>& destination);
    // Copy, then delete the old tree; nothing when only the letter case differs. A
    // new path inside the old tree is refused (the delete would take the copy too).
    static void Rename(HKEY root, const Textura::StringT<char16_t>& oldPath,
                       const Textura::StringT<char16_t>& newPath);

    // ---- raw values ----

    // True with the bytes and the type when the value exists (an empty value leaves
    // the array empty); false, with the array emptied and type 0, when it does not
    // (nothing raised, last error unchanged).
    bool ReadData(const Textura::StringT<char16_t>& name, ByteArray& data, std::uint32_t& type) const;
    void WriteData(const Textura::StringT<char16_t>& name, const unsigned char* bytes, int byteCount,
                   std::uint32_t type) const;
    void WriteData(const Textura::StringT<char16_t>& name, const ByteArray& data, std::uint32_t type) const;
    bool ValueExists(const Textura::StringT<char16_t>& name) const;
    bool DeleteValue(const Textura::StringT<char16_t>& name) const; // never raises
    void DeleteAllValues();
    void CopyValuesFrom(const RegKey& source);
    void CacheAllValues(CachedKey& cache);
    void RestoreCachedValues(const CachedKey& cache);

    // ---- typed values (see the table above) ----

    void GetValue(const Textura::StringT<char16_t>& name, Textura::StringT<char16_t>& value,
                  const Textura::StringT<char16_t>& defaultValue) const;
    void GetValue(const Textura::StringT<char16_t>& name, Textura::StringT<char>& value,
                  const Textura::StringT<char>& defaultValue) const;
    void GetValue(const Textura::StringT<char16_t>& name, unsigned int& value,
                  unsigned int defaultValue) const;
    void GetValue(const Textura::StringT<char16_t>& name, int& value, int defaultValue) const;
    void GetValue(const Textura::StringT<char16_t>& name, unsigned long long& value,
                  unsigned long long defaultValue) const;
    void GetValue(const Textura::StringT<char16_t>& name, long long& value, long long defaultValue) const;
    void GetValue(const Textura::StringT<char16_t>& name, float& value, float defaultValue) const;
    void GetValue(const Textura::StringT<char16_t>& name, double& value, double defaultValue) const;
    void GetValue(const Textura::StringT<char16_t>& name, bool& value, bool defaultValue) const;
    void GetValue(const Textura::StringT<char16_t>& name, Chronel::DateTime& value,
                  const Chronel::DateTime& defaultValue) const;

    void SetValue(const Textura::StringT<char16_t>& name, const Textura::StringT<char16_t>& value) const;
    void SetValue(const Textura::StringT<char16_t>& name, unsigned int value) const;
    void SetValue(const Textura::StringT<char16_t>& name, int value) const;
    void SetValue(const Textura::StringT<char16_t>& name, unsigned long long value) const;
    void SetValue(const Textura::StringT<char16_t>& name, long long value) const;
    void SetValue(const Textura::StringT<char16_t>& name, float value) const;
    void SetValue(const Textura::StringT<char16_t>& name, double value) const;
    void SetValue(const Textura::StringT<char16_t>& name, const Chronel::DateTime& value) const;

    // ---- lists: the target is emptied first, names come in enumeration order ----

    void GetValueNames(TextInserter& target) const;
    void GetValueNames(TextArray& target) const;
    void GetValueNames(IRegStringsPtr target) const;
    void GetSubKeys(TextInserter& target) const;
    void GetSubKeys(IRegStringsPtr target) const;
    void GetOrderedValues(TextInserter& target) const;
    void GetOrderedValues(TextArray& target) const;
    void GetOrderedValues(IRegStringsPtr target) const;
    // Writes "0", "1" ...; numbered values beyond the new count stay.
    void SetOrderedValues(TextIterator source) const;
    void SetOrderedValues(const TextArray& source) const;
    void SetOrderedValues(IRegStringsPtr source) const;

    // ---- window placement ----

    void StoreFormPlacement(IRegFormPtr form, FormPlacementEnum which) const;
    void LoadFormPlacement(IRegFormPtr form, FormPlacementEnum which) const;
    void DeleteFormPlacement(IRegFormPtr form) const;

private:
    void OpenOrCreate_(HKEY root, const Textura::StringT<char16_t>& keyName, REGSAM access, bool create);
    void CheckOpen_(int line) const;
    // Writes the bytes as they are (an empty REG_SZ included): copies and snapshots.
    void WriteRaw_(const Textura::StringT<char16_t>& name, const unsigned char* bytes, int byteCount,
                   std::uint32_t type) const;
    void SetText_(const Textura::StringT<char16_t>& name, const Textura::StringT<char16_t>& text) const;

    Textura::StringT<char16_t> m_strRootName;
    Textura::StringT<char16_t> m_strKeyName;
    HKEY m_hKey = nullptr;
    bool m_bIsOpen = false;
    const bool m_bThrowExceptions;
    mutable std::uint32_t m_dwLastError = 0;
};

} // namespace Hivemark
