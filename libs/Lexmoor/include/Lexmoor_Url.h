// A lenient web address: protocol, host, port, path, ordered query parameters and
// anchor, read by a small tokenizer and written back from its parts.
//
//   [protocol "://" | "mailto:"] [user [":" password] "@"] host [":" port]
//   ["/" path] ["?" name "=" value "&" ...] ["#" anchor]
//
// "://" and "mailto:" are recognised only as the prefix of the text. User info before
// an "@" stays in the host, except that a user with a password ("user:pw@host") is
// dropped whole, so that a password never ends up in a part. A port is 0 to 65535 in
// decimal; any other port text is ignored. Empty path segments vanish. Nothing is
// escaped or unescaped and no case is folded; parameter names compare exactly.
#pragma once

#include <Textura_String.h>

#include <utility>
#include <vector>

namespace Lexmoor {

template <class T>
class URLT
{
public:
    using String = Textura::StringT<T>;
    using Param = std::pair<String, String>;
    using Params = std::vector<Param>;

    enum URLTokenType
    {
        ttProtocol = 1,
        ttHost = 2,
        ttPort = 3,
        ttPath = 4,
        ttParams = 5,
        ttAnchor = 6,
    };

    URLT() = default;
    // Parsed, with the default protocol "http".
    explicit URLT(const String& url);

    // Both start from an empty URL (port 0 included).
    void ParseURL(const String& url);
    void SetURL(const String& url) { ParseURL(url); }
    void Empty();

    // Generated from the parts when a part changed since the last call.
    String GetURL() const;
    void GenerateURL() const;

    // The protocol, or the default protocol when there is none.
    String GetProtocol() const { return m_strProtocol.IsEmpty() ? m_strDefaultProtocol : m_strProtocol; }
    String GetHost() const { return m_strHost; }
    String GetPath() const { return m_strPath; }
    String GetAnchor() const { return m_strAnchor; }
    // The port, or the protocol's default when none was given.
    int GetPort() const { return m_nPort != 0 ? m_nPort : GetDefaultPort(GetProtocol()); }
    // 443 for https, 80 for every other protocol.
    int GetDefaultPort(const String& protocol) const;
    // The query text of the last parse (without "?").
    String GetQuery() const { return m_strParams; }

    void SetProtocol(const String& value);
    void SetHost(const String& value);
    void SetPath(const String& value);
    void SetAnchor(const String& value);
    // 0 (none) to 65535.
    void SetPort(int newValue);
    void SetDefaultProtocol(const String& value);

    const Params& GetParams() const { return m_params; }
    String GetParamsString() const { return MergeParams(m_params, m_chSplitSymbol, m_chEqualSymbol); }
    // An empty name: false, value untouched. An unknown name: false, value emptied.
    bool FindParam(const String& name, String& value) const;
    bool HasParam(const String& name) const;
    // A known name keeps its place; a new one goes to the end. Empty names are ignored.
    void SetParam(const String& name, const String& value);
    void DeleteParam(const String& name);

    // Items split at `splitSymbol` and trimmed, empty ones dropped; each cut at its
    // first `equalSymbol` into name and value (no symbol: an empty value); items with
    // an empty name dropped. A name given again moves to the end with the new value.
    static void SplitParams(const String& params, Params& into, T splitSymbol, T equalSymbol);
    // A parameter with an empty value is written as its bare name.
    static String MergeParams(const Params& params, T splitSymbol, T equalSymbol);

    void AppendToken(URLTokenType type, const String& token);

    // Protocol, host, path, query text and anchor are equal (exactly); the port, the
    // default protocol and later changes of the parameters do not count.
    bool Equal(const URLT& other) const;
    friend bool operator==(const URLT& a, const URLT& b) { return a.Equal(b); }
    friend bool operator!=(const URLT& a, const URLT& b) { return !a.Equal(b); }

private:
    String m_strProtocol;
    String m_strHost;
    int m_nPort = 0;
    String m_strPath;
    String m_strParams;
    String m_strAnchor;
    Params m_params;
    mutable String m_strURL;
    String m_strDefaultProtocol;
    T m_chSplitSymbol = T('&');
    T m_chEqualSymbol = T('=');
};

using URLA = URLT<char>;
using URLW = URLT<char16_t>;

extern template class URLT<char>;
extern template class URLT<char16_t>;

} // namespace Lexmoor
