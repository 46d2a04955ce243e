// URIs split into scheme, user info, host, port, path, query and fragment, and a
// builder that changes the scheme and writes the text back.
//
// Known schemes (names compare ignoring case):
//
//   | scheme | delimiter | default port |
//   |--------|-----------|--------------|
//   | http   | ://       | 80           |
//   | https  | ://       | 443          |
//   | file   | ://       | -1 (none)    |
//   | ftp    | ://       | 21           |
//   | nntp   | ://       | 119          |
//   | gopher | ://       | 70           |
//   | mailto | :         | 25           |
//   | news   | :         | -1           |
//
// A text without a scheme takes one from its host prefix (the text before its first
// "."): a known scheme, or "www" for http, "ftp" and "news" (exact case). File paths
// become "file" URIs: "/usr/x" (path "/usr/x"), "//host/share" and "\\host\share"
// (host "host", path "/share"), "C:\dir" (path "C:\dir"). Nothing is percent-decoded
// or -encoded. The path of a hierarchical URI other than file, mailto and news is
// normalised (Reduce).
#pragma once

#include <Faulter_ExceptionInfo.h>
#include <Textura_String.h>

namespace Lexmoor {

template <class T>
struct UriSchemeT
{
    UriSchemeT() = default;
    UriSchemeT(const Textura::StringT<T>& scheme, const Textura::StringT<T>& delim, int defaultPort);

    Textura::StringT<T> m_strScheme;
    Textura::StringT<T> m_strDelim;
    int m_nDefaultPort = -1;
};

template <class T>
class UriT
{
public:
    using String = Textura::StringT<T>;

    UriT() = default;
    // Raises for an invalid text.
    explicit UriT(const String& text) { Parse(text); }

    // Every part is set from the text (parts the text lacks are empty, the port -1
    // unless the scheme has a default). Raises Faulter::InformativeException for an
    // invalid text.
    void Parse(String text);
    // False, with the error's information, when Parse raised; never raises itself,
    // whatever the installed exception factory throws.
    bool SafeParse(String text, Faulter::ExceptionInfoPtr& error);

    // False for an empty prefix (scheme untouched) and for an unknown one (scheme emptied).
    static bool FindSchemaMap(const String& prefix, String& scheme);
    static int GetDefaultPort(const String& scheme);
    static bool IsPredefinedScheme(const String& scheme);
    // "://" for an unknown or empty scheme.
    static String GetProtocolDelimiter(const String& scheme);
    // Backslashes become "/"; segments are trimmed, empty and "." segments dropped and
    // ".." removes the segment before it ("Invalid path." when there is none). Always
    // begins with "/"; ends with "/" when the path did.
    static String Reduce(String path);

    void ParseAsWindowsUNC(String text);
    void ParseAsWindowsAbsoluteFilePath(String text);

    String m_strScheme;
    String m_strHost;
    int m_nPort = -1;
    String m_strPath;
    String m_strQuery;    // with its "?"
    String m_strFragment; // with its "#"
    String m_strUserInfo;
    bool m_bUnc = false;
    bool m_bOpaque = false;
};

template <class T>
class UriBuilderT
{
public:
    using String = Textura::StringT<T>;

    explicit UriBuilderT(String text) : m_uri(text) { Init(m_uri); }
    explicit UriBuilderT(const UriT<T>& uri) : m_uri(uri) { Init(m_uri); }

    // The user info splits at its first ":" into user and password.
    void Init(const UriT<T>& uri);
    void SetScheme(const String& scheme) { _SetScheme(scheme); }
    // Text after a ":" is ignored. A port equal to the old scheme's default follows
    // the new scheme; a port chosen otherwise stays.
    void _SetScheme(String scheme);
    // The full text, or with `shortForm` the text from the user info or host on
    // without a bare "/" path. The password is written only when asked for: a text
    // for display never shows it.
    String ToString(bool shortForm, bool withPassword = false) const;

    String m_strScheme;
    String m_strHost;
    int m_nPort = -1;
    String m_strPath;
    String m_strQuery;
    String m_strFragment;
    String m_strUser;
    String m_strPassword;
    UriT<T> m_uri;
};

using UriA = UriT<char>;
using UriW = UriT<char16_t>;
using UriBuilderA = UriBuilderT<char>;
using UriBuilderW = UriBuilderT<char16_t>;

extern template struct UriSchemeT<char>;
extern template struct UriSchemeT<char16_t>;
extern template class UriT<char>;
extern template class UriT<char16_t>;
extern template class UriBuilderT<char>;
extern template class UriBuilderT<char16_t>;

} // namespace Lexmoor
