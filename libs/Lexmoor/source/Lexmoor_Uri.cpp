/*
 * Takes URIs, file paths and UNC paths apart into scheme, user, host, port, path, query and
 * fragment, and writes them back as text. Parse first sorts out platform paths, then finds the
 * scheme and cuts pieces off a shrinking `rest` in a fixed order until only the host is left. A
 * small table of known schemes supplies delimiters and default ports to parsing and writing alike.
 * UriBuilderT copies the parsed parts through Init, lets the scheme be changed, and joins them in
 * ToString.
 */
#include "Lexmoor_Uri.h"

#include <Faulter_Errors.h>
#include <Textura_NumberText.h>
#include <ZEPT_TextUtils.h>
#include <vosk_Arrays.h>

#include <vector>

namespace Lexmoor {
namespace {

const char kUriHeader[] = "Lexmoor_Uri";
const char kUriSource[] = "lexmoor_uri";

template <class T>
using String = Textura::StringT<T>;

// The system's fixed texts (ASCII) in either character type.
template <class T>
String<T> Lit(const char* text)
{
    // The narrow text is widened through the constructor that takes a length, which gives the
    // right text only because these literals are ASCII.
    if constexpr (std::is_same_v<T, char>)
        return String<T>(text);
    else
        return String<T>(text, static_cast<int>(std::char_traits<char>::length(text)));
}

template <class T>
String<T> Mid(const String<T>& s, int start, int count = -1)
{
    // A negative count means up to the end. Nothing is clamped, so `start` must lie within 0 and
    // the length; at the length itself the result is empty.
    if (count < 0)
        count = s.Length() - start;
    return String<T>(s.c_str() + start, count);
}

template <class T>
int Find(const String<T>& s, T c)
{
    for (int i = 0; i < s.Length(); ++i)
        if (s[i] == c)
            return i;
    return -1;
}

template <class T>
int FindLast(const String<T>& s, T c)
{
    for (int i = s.Length() - 1; i >= 0; --i)
        if (s[i] == c)
            return i;
    return -1;
}

template <class T>
bool StartsWith(const String<T>& s, const char* prefix)
{
    int i = 0;
    for (; prefix[i]; ++i)
        if (i >= s.Length() || s[i] != T(prefix[i]))
            return false;
    return true;
}

template <class T>
bool Equals(const String<T>& s, const char* text)
{
    return StartsWith(s, text) && s.Length() == static_cast<int>(std::char_traits<char>::length(text));
}

template <class T>
T AsciiLower(T c)
{
    // Only A to Z change, so comparing schemes does not depend on the locale.
    return c >= T('A') && c <= T('Z') ? T(c - T('A') + T('a')) : c;
}

template <class T>
bool EqualsIC(const String<T>& a, const String<T>& b)
{
    if (a.Length() != b.Length())
        return false;
    for (int i = 0; i < a.Length(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

template <class T>
String<T> LowerAscii(const String<T>& s)
{
    String<T> lower;
    for (int i = 0; i < s.Length(); ++i)
        lower += AsciiLower(s[i]);
    return lower;
}

template <class T>
bool IsLetter(T c)
{
    return (c >= T('a') && c <= T('z')) || (c >= T('A') && c <= T('Z'));
}

template <class T>
bool IsDigit(T c)
{
    return c >= T('0') && c <= T('9');
}

[[noreturn]] void Raise(const char* message)
{
    Faulter::ThrowException_(message, static_cast<int>(std::char_traits<char>::length(message)));
}

template <class T>
const std::vector<UriSchemeT<T>>& SchemeTable()
{
    // Built once, on first use (thread-safe), and only read afterwards.
    static const std::vector<UriSchemeT<T>> table = {
        {Lit<T>("http"), Lit<T>("://"), 80},  {Lit<T>("https"), Lit<T>("://"), 443},
        {Lit<T>("file"), Lit<T>("://"), -1},  {Lit<T>("ftp"), Lit<T>("://"), 21},
        {Lit<T>("nntp"), Lit<T>("://"), 119}, {Lit<T>("gopher"), Lit<T>("://"), 70},
        {Lit<T>("mailto"), Lit<T>(":"), 25},  {Lit<T>("news"), Lit<T>(":"), -1},
    };
    return table;
}

template <class T>
const UriSchemeT<T>* FindScheme(const String<T>& scheme)
{
    // The row belongs to a static table, so the pointer stays valid for the caller.
    for (const UriSchemeT<T>& row : SchemeTable<T>())
        if (EqualsIC(row.m_strScheme, scheme))
            return &row;
    return nullptr;
}

} // namespace

// ---- UriSchemeT ---------------------------------------------------------------------

template <class T>
UriSchemeT<T>::UriSchemeT(const Textura::StringT<T>& scheme, const Textura::StringT<T>& delim,
                          int defaultPort)
    : m_strScheme(scheme), m_strDelim(delim), m_nDefaultPort(defaultPort)
{
    if (scheme.IsEmpty())
        Faulter::ThrowAssertException("!scheme.IsEmpty()", kUriHeader, __LINE__);
    if (delim.IsEmpty())
        Faulter::ThrowAssertException("!delim.IsEmpty()", kUriHeader, __LINE__);
}

// ---- UriT: the tables ---------------------------------------------------------------

template <class T>
bool UriT<T>::FindSchemaMap(const String& prefix, String& scheme)
{
    static const char* const map[][2] = {{"www", "http"}, {"ftp", "ftp"}, {"news", "news"}};
    if (prefix.IsEmpty())
        return false;
    for (const auto& row : map) {
        if (Equals(prefix, row[0])) {
            scheme = Lit<T>(row[1]);
            return true;
        }
    }
    // An unknown prefix empties `scheme`, while an empty prefix returns earlier and leaves it
    // alone.
    scheme.Empty();
    return false;
}

template <class T>
int UriT<T>::GetDefaultPort(const String& scheme)
{
    const UriSchemeT<T>* row = FindScheme(scheme);
    return row ? row->m_nDefaultPort : -1;
}

template <class T>
bool UriT<T>::IsPredefinedScheme(const String& scheme)
{
    return FindScheme(scheme) != nullptr;
}

template <class T>
typename UriT<T>::String UriT<T>::GetProtocolDelimiter(const String& scheme)
{
    const UriSchemeT<T>* row = FindScheme(scheme);
    // A scheme outside the table is assumed to have a hierarchy and gets "://".
    return row ? row->m_strDelim : Lit<T>("://");
}

// ---- UriT: parsing ------------------------------------------------------------------

template <class T>
void UriT<T>::Parse(String text)
{
    // A parse starts from nothing, so that no part of an earlier text survives it.
    *this = UriT();
    if (text.IsEmpty())
        return;
    // File paths of this platform: "/usr/x" is a local file, "//host/share" a file on
    // another computer, whatever colons they hold.
    if (text[0] == T('/')) {
        if (text.Length() > 1 && text[1] == T('/')) {
            String unc = text;
            // ParseAsWindowsUNC splits at backslashes, so the slashes are turned round for it
            // first; it turns those of the path back.
            unc.ReplaceAllOccurrences(T('/'), T('\\'));
            ParseAsWindowsUNC(unc);
        } else {
            ParseAsWindowsAbsoluteFilePath(text);
        }
        return;
    }

    // One character cannot hold a scheme and a host; a lone "/" has already been taken as a file
    // path above.
    if (text.Length() == 1) {
        Textura::StringT<char> narrow;
        if constexpr (std::is_same_v<T, char>)
            narrow = text;
        else
            narrow.CopyCP(0, text.c_str(), text.Length());
        const Textura::StringT<char> message = "Invalid URI " + narrow.SQuote();
        Faulter::ThrowException_(message.c_str(), message.Length());
    }
    String rest;
    const int colon = Find(text, T(':'));
    if (colon == 0)
        Raise("Invalid URI: The format of the URI could not be determined.");
    // One letter before the colon is a drive, as in C:\data, so a one-letter scheme cannot be
    // used.
    if (colon == 1) {
        if (!IsLetter(text[0]))
            Raise("URI scheme must start with alphabet character.");
        ParseAsWindowsAbsoluteFilePath(text);
        return;
    }
    if (colon < 0) {
        if (StartsWith(text, "\\\\")) {
            // What follows the host and share of a UNC path is all path: the parse ends here.
            ParseAsWindowsUNC(text);
            return;
        }
        const int dot = Find(text, T('.'));
        if (dot > 0) {
            const String prefix = Mid(text, 0, dot);
            // With "ftp.example.com" the first label is itself a scheme name; otherwise the map is
            // asked, which is how "www" becomes http.
            if (IsPredefinedScheme(prefix))
                m_strScheme = prefix;
            else
                FindSchemaMap(prefix, m_strScheme);
        }
        if (m_strScheme.IsEmpty())
            Raise("URI scheme was not recognized, nor input string is not recognized as an absolute file "
                  "path.");
        rest = text;
    } else {
        // Written in lower case so that the exact comparisons with "file", "mailto" and "news"
        // below hold for "FILE:" too.
        m_strScheme = LowerAscii(Mid(text, 0, colon));
        rest = Mid(text, colon + 1);
    }

    // The scheme is not empty here: either at least two characters stood before the colon, or the
    // check above has thrown.
    if (!IsLetter(m_strScheme[0]))
        Raise("URI scheme must start with alphabet character.");
    for (int i = 1; i < m_strScheme.Length(); ++i) {
        const T c = m_strScheme[i];
        if (!IsLetter(c) && !IsDigit(c) && c != T('+') && c != T('-') && c != T('.'))
            Raise("URI scheme must consist of one of alphabet, digits, '+', '-' or '.' character.");
    }

    // The fragment must be cut before the query, since a "?" behind "#" belongs to the fragment.
    // Both parts keep their leading mark, which lets ToString simply append them.
    const int hash = Find(rest, T('#'));
    if (hash >= 0) {
        m_strFragment = Mid(rest, hash);
        rest = Mid(rest, 0, hash);
    }
    const int question = Find(rest, T('?'));
    if (question >= 0) {
        m_strQuery = Mid(rest, question);
        rest = Mid(rest, 0, question);
    }

    const bool isFile = Equals(m_strScheme, "file");
    bool fileRoot = EqualsIC(m_strScheme, Lit<T>("file")) && StartsWith(rest, "///");
    if (StartsWith(rest, "//")) {
        if (StartsWith(rest, "////"))
            fileRoot = false;
        int slashes = 0;
        while (slashes < rest.Length() && rest[slashes] == T('/'))
            ++slashes;
        rest = Mid(rest, slashes);
        if (rest.Length() >= 2 && rest[1] == T(':')) {
            fileRoot = false;
            if (isFile) {
                ParseAsWindowsAbsoluteFilePath(rest);
                return;
            }
        }
    } else if (!IsPredefinedScheme(m_strScheme)) {
        // Without "//" and without a known scheme there is no host to look for: "urn:isbn:1" keeps
        // isbn:1 as its path.
        m_strPath = rest;
        m_bOpaque = true;
        return;
    }

    // For these schemes the path stays as written: it gets no default "/" and does not go through
    // Reduce.
    const bool keepsPath = isFile || Equals(m_strScheme, "mailto") || Equals(m_strScheme, "news");
    // A rooted file path has no host to split off, so its slashes are left in `rest` and the whole
    // of it becomes the path below.
    const int slash = fileRoot ? -1 : Find(rest, T('/'));
    if (slash >= 0) {
        m_strPath = Mid(rest, slash);
        rest = Mid(rest, 0, slash);
    } else if (!keepsPath) {
        m_strPath = Lit<T>("/");
    }

    // The path has been cut off already, so an "@" within it is not mistaken for the end of the
    // user part.
    const int at = Find(rest, T('@'));
    if (at >= 0) {
        m_strUserInfo = Mid(rest, 0, at);
        rest = Mid(rest, at + 1);
    }

    if (!fileRoot) {
        // The last colon is used because an IPv6 host has its own: "[::1]:80" gives port 80, while
        // "[::1]" ends in a bracket and has no port.
        const int portColon = FindLast(rest, T(':'));
        if (portColon >= 0 && portColon < rest.Length() - 1 && rest[rest.Length() - 1] != T(']')) {
            Textura::StringIteratorT<T> it(rest.c_str() + portColon + 1, rest.Length() - portColon - 1);
            int port = -1;
            if (!it._GetInt(port, 0)) {
                m_nPort = -1;
                Raise("Invalid URI: invalid port number");
            }
            m_nPort = port;
            rest = Mid(rest, 0, portColon);
        }
    }
    if (m_nPort == -1)
        m_nPort = GetDefaultPort(m_strScheme);

    m_strHost = rest;
    if (fileRoot) {
        m_strPath = Lit<T>("/") + rest;
        m_strHost.Empty();
    } else if (m_strHost.Length() == 2 && m_strHost[1] == T(':')) {
        m_strPath = m_strHost + m_strPath;
        m_strHost.Empty();
    } else if (m_strHost.IsEmpty()) {
        Raise("Invalid URI: The hostname could not be parsed");
    } else if (isFile) {
        m_bUnc = true;
    }
    if (!keepsPath)
        m_strPath = Reduce(m_strPath);
}

// Through the installed guard, not a catch of our own: the installed exception factory
// may raise a class of its own (the user-interface bridge's), and a text that does not
// parse must come back as error information whatever was raised.
template <class T>
bool UriT<T>::SafeParse(String text, Faulter::ExceptionInfoPtr& error)
{
    Faulter::SafeExecuteCall([&] { Parse(text); }, error);
    return error.IsNull();
}

template <class T>
void UriT<T>::ParseAsWindowsAbsoluteFilePath(String text)
{
    m_strScheme = Lit<T>("file");
    m_nPort = GetDefaultPort(m_strScheme);
    if (m_nPort != -1)
        Faulter::ThrowAssertException("m_nPort == -1", kUriSource, __LINE__);
    // The text becomes the path unchanged, so a "?" or "#" in a file name stays part of it.
    m_strPath = text;
    // Parse may already have cut a query or fragment off before it came here by way of a drive
    // letter, so both are cleared.
    m_strQuery.Empty();
    m_strFragment.Empty();
}

template <class T>
void UriT<T>::ParseAsWindowsUNC(String text)
{
    m_strScheme = Lit<T>("file");
    m_nPort = GetDefaultPort(m_strScheme);
    if (m_nPort != -1)
        Faulter::ThrowAssertException("m_nPort == -1", kUriSource, __LINE__);
    m_strFragment.Empty();
    m_strQuery.Empty();
    m_bUnc = true;
    // However many backslashes lead, they are all skipped: \\host\share\f gives the host "host"
    // and the path /share/f.
    int start = 0;
    while (start < text.Length() && text[start] == T('\\'))
        ++start;
    text = Mid(text, start);
    const int backslash = Find(text, T('\\'));
    if (backslash < 0) {
        // A host alone is accepted and has an empty path.
        m_strHost = text;
        m_strPath.Empty();
    } else {
        m_strHost = Mid(text, 0, backslash);
        m_strPath = Mid(text, backslash);
        m_strPath.ReplaceAllOccurrences(T('\\'), T('/'));
    }
}

template <class T>
typename UriT<T>::String UriT<T>::Reduce(String path)
{
    path.ReplaceAllOccurrences(T('\\'), T('/'));
    // Works as a stack: segments a, b, .. and c leave a and c. A ".." with nothing left to take
    // back is an error, so no path can climb above its root.
    std::vector<String> taken;
    vosk::ArrayT<String> segments;
    ZEPT::Split(path, segments, T('/'), true);
    for (int i = 0; i < segments.Count(); ++i) {
        const String& segment = segments[i];
        if (Equals(segment, "."))
            continue;
        if (Equals(segment, "..")) {
            if (taken.empty())
                Raise("Invalid path.");
            taken.pop_back();
            continue;
        }
        taken.push_back(segment);
    }
    String result = Lit<T>("/");
    for (size_t i = 0; i < taken.size(); ++i) {
        if (i > 0)
            result += T('/');
        result += taken[i];
    }
    // Splitting loses a final slash, so it is restored from the input. When no segment is left,
    // the result is already "/" and must not get a second one.
    if (!taken.empty() && path.Length() > 0 && path[path.Length() - 1] == T('/'))
        result += T('/');
    return result;
}

// ---- UriBuilderT --------------------------------------------------------------------

template <class T>
void UriBuilderT<T>::Init(const UriT<T>& uri)
{
    m_strScheme = uri.m_strScheme;
    m_strHost = uri.m_strHost;
    m_nPort = uri.m_nPort;
    m_strPath = uri.m_strPath;
    m_strQuery = uri.m_strQuery;
    m_strFragment = uri.m_strFragment;
    // Split at the first colon, so a password may contain more of them: "u:p:q" gives the user u
    // and the password p:q.
    const int colon = Find(uri.m_strUserInfo, T(':'));
    if (colon < 0) {
        m_strUser = uri.m_strUserInfo;
        m_strPassword.Empty();
    } else {
        m_strUser = Mid(uri.m_strUserInfo, 0, colon);
        m_strPassword = Mid(uri.m_strUserInfo, colon + 1);
    }
}

template <class T>
void UriBuilderT<T>::_SetScheme(String scheme)
{
    const int colon = Find(scheme, T(':'));
    if (colon >= 0)
        scheme = Mid(scheme, 0, colon);
    if (EqualsIC(scheme, m_strScheme))
        return;
    // Must be tested while m_strScheme is still the old one. A default port follows the change, so
    // http with 80 becomes https with 443, but an explicit 8080 stays.
    if (m_nPort != -1 && m_nPort == UriT<T>::GetDefaultPort(m_strScheme))
        m_nPort = -1;
    m_strScheme = LowerAscii(scheme);
    if (m_nPort == -1)
        m_nPort = UriT<T>::GetDefaultPort(m_strScheme);
}

template <class T>
typename UriBuilderT<T>::String UriBuilderT<T>::ToString(bool shortForm, bool withPassword) const
{
    String text;
    if (!shortForm) {
        text += m_strScheme;
        // An opaque URI ("urn:isbn:1") has no "//" to write back.
        text += m_uri.m_bOpaque ? Lit<T>(":") : UriT<T>::GetProtocolDelimiter(m_strScheme);
        // A local file's path already begins with "/" ("/usr/x" gives "file:///usr/x");
        // a host stands right after the "//".
        if (Equals(m_strScheme, "file") && m_strHost.IsEmpty() &&
            !(m_strPath.Length() > 0 && m_strPath[0] == T('/')))
            text += T('/');
    }
    if (!m_strUser.IsEmpty()) {
        text += m_strUser;
        // Without `withPassword` the user is still written, and only the password is left out.
        if (withPassword && !m_strPassword.IsEmpty()) {
            text += T(':');
            text += m_strPassword;
        }
        text += T('@');
    }
    text += m_strHost;
    // A port is written only if it tells something: -1 and 0 mean none, and the default is
    // implied, so http with 80 shows no port.
    if (m_nPort > 0 && m_nPort != UriT<T>::GetDefaultPort(m_strScheme)) {
        String port;
        port.FromInt(m_nPort, 10, false);
        text += T(':');
        text += port;
    }
    // An empty path is written as "/" only where the scheme has a hierarchy: a
    // "mailto:" or "news:" address ends with its host.
    if (!shortForm && m_strPath.IsEmpty() && !m_uri.m_bOpaque &&
        Equals(UriT<T>::GetProtocolDelimiter(m_strScheme), "://"))
        text += T('/');
    if (!(shortForm && Equals(m_strPath, "/")))
        text += m_strPath;
    text += m_strQuery;
    text += m_strFragment;
    return text;
}

// The member bodies are in this source file, so the types they are to serve must be instantiated
// here; use with another character type would fail to link.
template struct UriSchemeT<char>;
template struct UriSchemeT<char16_t>;
template class UriT<char>;
template class UriT<char16_t>;
template class UriBuilderT<char>;
template class UriBuilderT<char16_t>;

} // namespace Lexmoor
