#include "Lexmoor_Url.h"

#include <Faulter_Errors.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>
#include <ZEPT_TextUtils.h>
#include <vosk_Arrays.h>

namespace Lexmoor {
namespace {

const char kUrlSource[] = "lexmoor_url";

template <class T>
bool Same(const Textura::StringT<T>& a, const Textura::StringT<T>& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

template <class T>
bool Is(const Textura::StringT<T>& s, const char* text)
{
    int i = 0;
    for (; text[i]; ++i)
        if (i >= s.Length() || s[i] != T(text[i]))
            return false;
    return i == s.Length();
}

template <class T>
bool At(const T* p, const T* end, const char* text)
{
    for (; *text; ++text, ++p)
        if (p >= end || *p != T(*text))
            return false;
    return true;
}

template <class T>
Textura::StringT<T> Lit(const char* text)
{
    Textura::StringT<T> s;
    for (; *text; ++text)
        s += T(*text);
    return s;
}

template <class T>
typename URLT<T>::Params::iterator FindIn(typename URLT<T>::Params& params, const Textura::StringT<T>& name)
{
    auto it = params.begin();
    while (it != params.end() && !Same(it->first, name))
        ++it;
    return it;
}

} // namespace

template <class T>
URLT<T>::URLT(const String& url)
{
    ParseURL(url);
    m_strDefaultProtocol = Lit<T>("http");
}

template <class T>
void URLT<T>::Empty()
{
    m_strProtocol.Empty();
    m_strHost.Empty();
    m_nPort = 0;
    m_strPath.Empty();
    m_strParams.Empty();
    m_strAnchor.Empty();
    m_params.clear();
    m_strURL.Empty();
}

template <class T>
void URLT<T>::ParseURL(const String& url)
{
    Empty();
    const T* p = url.c_str();
    const T* const end = p + url.Length();
    while (p < end && Textura::IsSpace(*p))
        ++p;

    URLTokenType state = ttHost;
    String buffer;
    const auto store = [&](URLTokenType type) {
        AppendToken(type, buffer);
        buffer.Empty();
    };
    if (At(p, end, "mailto:")) {
        AppendToken(ttProtocol, Lit<T>("mailto"));
        p += 7;
    }
    // Until one of these is met, the buffer holds everything from the start and may
    // still turn out to be the protocol.
    bool atPrefix = true;
    while (p < end) {
        const T c = *p;
        if (atPrefix && At(p, end, "://")) {
            store(ttProtocol);
            state = ttHost;
            p += 3;
            atPrefix = false;
            continue;
        }
        ++p;
        if (c == T('/')) {
            atPrefix = false;
            if (state == ttHost || state == ttPort) {
                store(state);
                state = ttPath;
            } else if (state == ttPath) {
                store(ttPath);
            } else {
                buffer += c;
            }
        } else if (c == T('?')) {
            atPrefix = false;
            store(state);
            state = ttParams;
        } else if (c == T('#')) {
            atPrefix = false;
            store(state);
            state = ttAnchor;
        } else if (c == T(':') && state == ttHost) {
            atPrefix = false;
            store(ttHost);
            state = ttPort;
        } else if (c == T('@') && state == ttPort) {
            // "user:password@": neither part is kept.
            m_strHost.Empty();
            buffer.Empty();
            state = ttHost;
        } else {
            buffer += c;
        }
    }
    store(state);
    if (!m_strParams.IsEmpty())
        SplitParams(m_strParams, m_params, m_chSplitSymbol, m_chEqualSymbol);
}

template <class T>
void URLT<T>::AppendToken(URLTokenType type, const String& token)
{
    if (token.IsEmpty())
        return;
    switch (type) {
    case ttProtocol:
        m_strProtocol = token;
        break;
    case ttHost:
        m_strHost = token;
        break;
    case ttPort: {
        int port = 0;
        for (int i = 0; i < token.Length(); ++i) {
            const T c = token[i];
            if (c < T('0') || c > T('9'))
                return;
            port = port * 10 + (c - T('0'));
            if (port > 65535)
                return;
        }
        m_nPort = port;
        break;
    }
    case ttPath:
        if (!m_strPath.IsEmpty())
            m_strPath += T('/');
        m_strPath += token;
        break;
    case ttParams:
        m_strParams += token;
        break;
    case ttAnchor:
        m_strAnchor = token;
        break;
    default:
        Faulter::ThrowAssertException("type == ttAnchor", kUrlSource, __LINE__);
    }
}

template <class T>
int URLT<T>::GetDefaultPort(const String& protocol) const
{
    return Textura::StrCompareIC(protocol.c_str(), protocol.Length(), Lit<T>("https").c_str(), 5) == 0 ? 443
                                                                                                       : 80;
}

template <class T>
typename URLT<T>::String URLT<T>::GetURL() const
{
    if (m_strURL.IsEmpty())
        GenerateURL();
    return m_strURL;
}

template <class T>
void URLT<T>::GenerateURL() const
{
    String text;
    const String protocol = GetProtocol();
    const bool mailto = Is(protocol, "mailto");
    if (!protocol.IsEmpty()) {
        text += protocol;
        text += mailto ? Lit<T>(":") : Lit<T>("://");
    }
    if (!m_strHost.IsEmpty()) {
        text += m_strHost;
        if (!mailto) {
            if (m_nPort != 0) {
                String port;
                port.FromInt(m_nPort, 10, false);
                text += T(':');
                text += port;
            }
            text += T('/');
        }
    }
    if (!m_strPath.IsEmpty()) {
        const bool leadingSlash = m_strPath[0] == T('/');
        text += leadingSlash ? String(m_strPath.c_str() + 1, m_strPath.Length() - 1) : m_strPath;
        bool hasDot = false;
        for (int i = 0; i < m_strPath.Length(); ++i)
            hasDot = hasDot || m_strPath[i] == T('.');
        // A path with a "." names a file; any other names a folder.
        if (m_strPath[m_strPath.Length() - 1] != T('/') && !hasDot)
            text += T('/');
    }
    if (!m_params.empty()) {
        text += T('?');
        text += GetParamsString();
    }
    if (!m_strAnchor.IsEmpty()) {
        text += T('#');
        text += m_strAnchor;
    }
    m_strURL = text;
}

template <class T>
void URLT<T>::SetProtocol(const String& value)
{
    m_strProtocol = value;
    m_strURL.Empty();
}

template <class T>
void URLT<T>::SetHost(const String& value)
{
    m_strHost = value;
    m_strURL.Empty();
}

template <class T>
void URLT<T>::SetPath(const String& value)
{
    m_strPath = value;
    m_strURL.Empty();
}

template <class T>
void URLT<T>::SetAnchor(const String& value)
{
    m_strAnchor = value;
    m_strURL.Empty();
}

template <class T>
void URLT<T>::SetPort(int newValue)
{
    if (newValue < 0)
        Faulter::ThrowAssertException("newValue >= 0", kUrlSource, __LINE__);
    if (newValue > 65535)
        Faulter::ThrowAssertException("newValue <= 65535", kUrlSource, __LINE__);
    m_nPort = newValue;
    m_strURL.Empty();
}

template <class T>
void URLT<T>::SetDefaultProtocol(const String& value)
{
    m_strDefaultProtocol = value;
    m_strURL.Empty();
}

template <class T>
bool URLT<T>::FindParam(const String& name, String& value) const
{
    if (name.IsEmpty())
        return false;
    for (const Param& param : m_params) {
        if (Same(param.first, name)) {
            value = param.second;
            return true;
        }
    }
    value.Empty();
    return false;
}

template <class T>
bool URLT<T>::HasParam(const String& name) const
{
    String scratch;
    return FindParam(name, scratch);
}

template <class T>
void URLT<T>::SetParam(const String& name, const String& value)
{
    if (name.IsEmpty())
        return;
    const auto it = FindIn<T>(m_params, name);
    if (it != m_params.end())
        it->second = value;
    else
        m_params.emplace_back(name, value);
    m_strURL.Empty();
}

template <class T>
void URLT<T>::DeleteParam(const String& name)
{
    if (name.IsEmpty())
        return;
    const auto it = FindIn<T>(m_params, name);
    if (it != m_params.end())
        m_params.erase(it);
    m_strURL.Empty();
}

template <class T>
void URLT<T>::SplitParams(const String& params, Params& into, T splitSymbol, T equalSymbol)
{
    if (params.IsEmpty())
        Faulter::ThrowAssertException("!strParams.IsEmpty()", kUrlSource, __LINE__);
    vosk::ArrayT<String> items;
    ZEPT::Split(params, items, splitSymbol, true);
    for (int i = 0; i < items.Count(); ++i) {
        const String& item = items[i];
        int equal = 0;
        while (equal < item.Length() && item[equal] != equalSymbol)
            ++equal;
        if (equal == 0)
            continue;
        String name(item.c_str(), equal);
        String value =
            equal < item.Length() ? String(item.c_str() + equal + 1, item.Length() - equal - 1) : String();
        const auto present = FindIn<T>(into, name);
        if (present != into.end())
            into.erase(present);
        into.emplace_back(std::move(name), std::move(value));
    }
}

template <class T>
typename URLT<T>::String URLT<T>::MergeParams(const Params& params, T splitSymbol, T equalSymbol)
{
    if (splitSymbol == equalSymbol)
        Faulter::ThrowAssertException("splitSymbol != equalSymbol", kUrlSource, __LINE__);
    String text;
    bool first = true;
    for (const Param& param : params) {
        if (param.first.IsEmpty())
            Faulter::ThrowAssertException("!strName.IsEmpty()", kUrlSource, __LINE__);
        if (!first)
            text += splitSymbol;
        first = false;
        text += param.first;
        if (!param.second.IsEmpty()) {
            text += equalSymbol;
            text += param.second;
        }
    }
    return text;
}

template <class T>
bool URLT<T>::Equal(const URLT& other) const
{
    return Same(m_strProtocol, other.m_strProtocol) && Same(m_strHost, other.m_strHost) &&
           Same(m_strPath, other.m_strPath) && Same(m_strParams, other.m_strParams) &&
           Same(m_strAnchor, other.m_strAnchor);
}

template class URLT<char>;
template class URLT<char16_t>;

} // namespace Lexmoor
