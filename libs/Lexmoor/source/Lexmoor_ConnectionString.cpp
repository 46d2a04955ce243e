/*
 * Keeps settings as an ordered list of key and value pairs and converts them to and from one line
 * of text. Copy reads the text in a single pass into a temporary object and swaps the finished
 * list in; ToString writes the same grammar, doubling "=" in keys and quoting values where needed,
 * so that its output reads back as the same pairs. Single settings are reached through Find_ and
 * Store_, which keep each key unique, and IsEqual relies on that uniqueness.
 */
#include "Lexmoor_ConnectionString.h"

#include <Faulter_Errors.h>
#include <Textura_Compare.h>

#include <algorithm>

namespace Lexmoor {
namespace {

int CompareExactly(const Textura::LightStringT<char16_t>& a, const Textura::LightStringT<char16_t>& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length());
}

// A value written in double quotes ("" for each quote inside) holds what the plain
// form cannot: a ";" or a leading "=". It counts as quoted only when the closing
// quote ends the value (";" or the end of the text follows); anything else is read
// literally as before. On success `value` holds the content and `end` the closing
// quote's index.
bool ReadQuotedValue(const ConnectionString::String& text, int start, ConnectionString::String& value,
                     int& end)
{
    // Gathered in a local so that `value` stays untouched when false is returned, because the
    // caller then reads the same characters literally into it.
    ConnectionString::String content;
    for (int i = start + 1; i < text.Length(); ++i) {
        if (text[i] != u'"') {
            content += text[i];
        } else if (i + 1 < text.Length() && text[i + 1] == u'"') {
            content += u'"';
            ++i;
        } else {
            // A quote that is not doubled must close the value: "x;y" gives x;y, while "x"y
            // returns false and is kept with its quotes.
            if (i + 1 < text.Length() && text[i + 1] != u';')
                return false;
            value = content;
            end = i;
            return true;
        }
    }
    return false;
}

// Quoted when the plain form would read back otherwise: a ";" ends the value, a
// leading "=" joins the key, and a leading quote starts a quoted value.
bool NeedsQuotes(const ConnectionString::String& value)
{
    // An empty value needs no quotes, since "a=" already reads back as key a with an empty value.
    if (value.IsEmpty())
        return false;
    if (value[0] == u'=' || value[0] == u'"')
        return true;
    for (int i = 0; i < value.Length(); ++i)
        if (value[i] == u';')
            return true;
    return false;
}

} // namespace

ConnectionString& ConnectionString::operator=(const ConnectionString& other)
{
    // The copy is made before anything changes, so a failed allocation leaves this object as it
    // was, and assigning an object to itself works.
    std::vector<Pair> copy(other.m_Pairs);
    m_Pairs.swap(copy);
    return *this;
}

ConnectionString& ConnectionString::operator=(const String& text)
{
    Copy(text);
    return *this;
}

void ConnectionString::Copy(const String& text)
{
    // Parsing into a separate object keeps the old pairs until the whole text has been read.
    ConnectionString parsed;
    String key, value;
    bool inValue = false;
    // An "=" cannot be judged until the next character is seen: a second "=" makes it part of the
    // key, anything else makes it the separator.
    bool afterEquals = false;
    for (int i = 0; i < text.Length(); ++i) {
        const char16_t c = text[i];
        if (c == u';') {
            // Before a key and its "=" have been read, ";" is an ordinary key character: "a;b=1"
            // gives the key a;b.
            if (key.IsEmpty() || (!inValue && !afterEquals)) {
                key += c;
            } else {
                parsed.Store_(key, value);
                key.Empty();
                value.Empty();
                inValue = false;
            }
            afterEquals = false;
        } else if (c == u'=') {
            if (inValue) {
                value += c;
            } else if (afterEquals) {
                // A doubled "=" stands for one "=" in the key: "a==b=1" gives the key a=b with the
                // value 1.
                key += c;
                afterEquals = false;
            } else {
                afterEquals = true;
            }
        } else {
            int end = 0;
            if (inValue) {
                value += c;
            } else if (afterEquals && c == u'"' && !key.IsEmpty() && ReadQuotedValue(text, i, value, end)) {
                // Jumps to the closing quote; the loop's own step then lands on the ";" or the end
                // of the text.
                i = end;
                inValue = true;
            } else if (afterEquals) {
                value += c;
                inValue = true;
            } else {
                key += c;
            }
            afterEquals = false;
        }
    }
    // The last setting has no ";" to store it. A trailing piece without "=" is dropped, so "a=1;b"
    // yields only a.
    if (!key.IsEmpty() && (inValue || afterEquals))
        parsed.Store_(key, value);
    m_Pairs.swap(parsed.m_Pairs);
}

const ConnectionString::Pair* ConnectionString::Find_(const Textura::LightStringT<char16_t>& key) const
{
    // The pointer returned leads into m_Pairs and is valid only until the list is next changed.
    for (const Pair& pair : m_Pairs)
        if (CompareExactly(pair.first, key) == 0)
            return &pair;
    return nullptr;
}

void ConnectionString::Store_(const String& key, const String& value)
{
    // A repeated key takes the later value but keeps its first position: "a=1;b=2;a=3" becomes
    // a=3, b=2.
    if (const Pair* present = Find_(key))
        const_cast<Pair*>(present)->second = value;
    else
        m_Pairs.emplace_back(key, value);
}

bool ConnectionString::FindValueByKey(const Textura::LightStringT<char16_t>& key, String& value) const
{
    const Pair* pair = Find_(key);
    // `value` is overwritten on a miss too, so only the return value tells a missing key from an
    // empty setting.
    value = pair ? pair->second : String();
    return pair != nullptr;
}

ConnectionString::String ConnectionString::GetValueByKey(const Textura::LightStringT<char16_t>& key) const
{
    String value;
    FindValueByKey(key, value);
    return value;
}

void ConnectionString::SetValue(const String& key, const String& value)
{
    // Copy does not store an empty key either, so this check upholds the same rule for settings
    // made in code.
    if (key.IsEmpty())
        Faulter::ThrowException(u"A connection setting needs a key: %s", value.SQuote().c_str());
    Store_(key, value);
}

void ConnectionString::RemoveKey(const Textura::LightStringT<char16_t>& key)
{
    // The distance from data() is the pair's index, which erase needs as an iterator. An unknown
    // key changes nothing.
    if (const Pair* pair = Find_(key))
        m_Pairs.erase(m_Pairs.begin() + (pair - m_Pairs.data()));
}

ConnectionString::String ConnectionString::ToString() const
{
    String text;
    for (size_t i = 0; i < m_Pairs.size(); ++i) {
        if (i > 0)
            text += u';';
        const String& key = m_Pairs[i].first;
        for (int k = 0; k < key.Length(); ++k) {
            // Undoes to the key what Copy does when reading: without the doubling, the key a=b
            // would read back as a with a value starting with b.
            if (key[k] == u'=')
                text += u'=';
            text += key[k];
        }
        text += u'=';
        const String& value = m_Pairs[i].second;
        if (!NeedsQuotes(value)) {
            text += value;
            continue;
        }
        text += u'"';
        for (int k = 0; k < value.Length(); ++k) {
            if (value[k] == u'"')
                text += u'"';
            text += value[k];
        }
        text += u'"';
    }
    return text;
}

bool ConnectionString::IsEqual(const ConnectionString& other) const
{
    // Order does not count: "a=1;b=2" equals "b=2;a=1". With equal sizes, one index can walk both
    // sorted copies below.
    if (m_Pairs.size() != other.m_Pairs.size())
        return false;
    // Keys are unique in each list, so sorting both by key lines up equal pairs.
    const auto byKey = [](const Pair& a, const Pair& b) { return CompareExactly(a.first, b.first) < 0; };
    std::vector<Pair> mine(m_Pairs), theirs(other.m_Pairs);
    std::sort(mine.begin(), mine.end(), byKey);
    std::sort(theirs.begin(), theirs.end(), byKey);
    for (size_t i = 0; i < mine.size(); ++i)
        if (CompareExactly(mine[i].first, theirs[i].first) != 0 ||
            CompareExactly(mine[i].second, theirs[i].second) != 0)
            return false;
    return true;
}

} // namespace Lexmoor
