// Connection settings: an ordered list of key and value pairs.
//
// Text form:
//
//   | text            | meaning                                                     |
//   |-----------------|-------------------------------------------------------------|
//   | key "=" value   | one pair; "==" inside a key stands for one "="              |
//   | key '="' q '"'  | a quoted value: q with each '"' doubled, closed by ";" or   |
//   |                 | the end of the text                                         |
//   | ";"             | separates pairs; none before the first or after the last    |
//
// Every character is taken literally (no trimming; line ends are characters). A plain
// value may hold "=" but never ";" and never starts with "=" (that "=" joins the key);
// values that would, or that start with '"', are written quoted so that they read
// back as they were. A quote that does not close the value that way is an ordinary
// character. A ";" met while a key is read (before its "=") belongs to the key, and a
// key that never meets its "=" is dropped. A key given twice keeps its first place
// and its last value. Keys compare exactly (case matters).
#pragma once

#include <Textura_String.h>

#include <utility>
#include <vector>

namespace Lexmoor {

class ConnectionString
{
public:
    using String = Textura::StringT<char16_t>;
    using Pair = std::pair<String, String>;

    ConnectionString() = default;
    ConnectionString(const ConnectionString& other) = default;
    ConnectionString(const String& text) { Copy(text); }
    ConnectionString& operator=(const ConnectionString& other);
    ConnectionString& operator=(const String& text);

    void Copy(const ConnectionString& other) { *this = other; }
    void Copy(const String& text);
    void Empty() { m_Pairs.clear(); }
    bool IsEmpty() const { return m_Pairs.empty(); }
    int GetCount() const { return static_cast<int>(m_Pairs.size()); }

    bool ContainsKey(const Textura::LightStringT<char16_t>& key) const { return Find_(key) != nullptr; }
    // The pair of the key, or null.
    const Pair* FindByKey(const Textura::LightStringT<char16_t>& key) const { return Find_(key); }
    // False and an empty value when absent.
    bool FindValueByKey(const Textura::LightStringT<char16_t>& key, String& value) const;
    // Absent and empty are not told apart.
    String GetValueByKey(const Textura::LightStringT<char16_t>& key) const;
    // An existing key keeps its place; a new one goes to the end. An empty key, which
    // the text form cannot hold, is refused with an error.
    void SetValue(const String& key, const String& value);
    void RemoveKey(const Textura::LightStringT<char16_t>& key);

    // The pairs in their order.
    const std::vector<Pair>& GetPairs() const { return m_Pairs; }

    String ToString() const;
    operator String() const { return ToString(); }

    // Same pairs, whatever their order.
    bool IsEqual(const ConnectionString& other) const;
    bool IsEqual(const String& text) const { return IsEqual(ConnectionString(text)); }

private:
    const Pair* Find_(const Textura::LightStringT<char16_t>& key) const;
    void Store_(const String& key, const String& value);

    std::vector<Pair> m_Pairs;
};

inline bool operator==(const ConnectionString& a, const ConnectionString& b)
{
    return a.IsEqual(b);
}
inline bool operator!=(const ConnectionString& a, const ConnectionString& b)
{
    return !a.IsEqual(b);
}

} // namespace Lexmoor
