/*
 * Accepts or refuses names and pieces of SQL text before they are placed in a statement. Names are
 * judged here, character by character; pieces of text go to CheckSqlFragmentText, which in turn
 * calls IsSafeSqlName for the quoted names it meets. The Check functions return silently or throw
 * with a message loaded from the string table below. QuotedSqlName checks nothing and only changes
 * how a name is quoted.
 */
#include "Lexmoor_SqlName.h"

#include "Lexmoor_SqlScanner.h"

#include <Faulter_Errors.h>
#include <Textura_Resources.h>
#include <Textura_String.h>

#include <platform/resources.h>

namespace Lexmoor {

namespace {

enum : unsigned
{
    IDS_ERR_UNSAFE_SQL_NAME = 2001,
    IDS_ERR_UNSAFE_SQL_FRAGMENT = 2002,
};

// Each row holds the id, the German and the English text. Both texts must keep their two %s in the
// same order, since the arguments are passed as name and owner, or text and table, whatever the
// language.
constexpr platform::ResourceString kStrings[] = {
    {IDS_ERR_UNSAFE_SQL_NAME,
     u"Der SQL-Name %s von %s ist nicht erlaubt: er k\u00F6nnte die Anweisung ver\u00E4ndern, in der er "
     u"verwendet "
     u"wird.",
     u"SQL name %s of %s is not allowed: it could change the statement it is used in."},
    {IDS_ERR_UNSAFE_SQL_FRAGMENT,
     u"Der SQL-Text %s einer Abfrage auf die Tabelle %s ist nicht erlaubt: er k\u00F6nnte die Anweisung "
     u"ver\u00E4ndern, in der er verwendet wird.",
     u"The SQL text %s of a query on table %s is not allowed: it could change the statement it is used in."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

bool IsControl(char16_t c)
{
    // Besides the ASCII control characters this covers 0x80 to 0x9F and the Unicode line and
    // paragraph separators.
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

} // namespace

bool IsSafeSqlName(const Textura::LightStringT<char16_t>& name)
{
    const char16_t* s = name.c_str();
    const int n = name.Length();
    // One pair of brackets may enclose the whole name; no other bracket may appear.
    const bool enclosed = n >= 2 && s[0] == u'[' && s[n - 1] == u']';
    // [Order Details] passes, while a[b] and a lone [ are refused. An empty name never enters the
    // loop and is accepted.
    for (int i = 0; i < n; ++i) {
        const char16_t c = s[i];
        // At the last character the zero stands in for a neighbour, so the pair tests below need
        // no length check.
        const char16_t next = i + 1 < n ? s[i + 1] : u'\0';
        if (IsControl(c) || c == u';' || c == u'\'' || c == u'"' || c == u'`' || c == u'{' || c == u'}')
            return false;
        if ((c == u'[' || c == u']') && !(enclosed && (i == 0 || i == n - 1)))
            return false;
        // Only the pairs that open or close a comment are refused; a single "-" or "/" may stand
        // in a name, as in order-id.
        if ((c == u'-' && next == u'-') || (c == u'/' && next == u'*') || (c == u'*' && next == u'/'))
            return false;
    }
    return true;
}

void CheckSqlName(const Textura::LightStringT<char16_t>& name, const Textura::LightStringT<char16_t>& owner)
{
    if (IsSafeSqlName(name))
        return;
    const Textura::StringT<char16_t> format =
        Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), IDS_ERR_UNSAFE_SQL_NAME,
                                           "IDS_ERR_UNSAFE_SQL_NAME", "source\\lexmoor_sqlname", 0);
    Faulter::ThrowException(format.c_str(), Textura::StringT<char16_t>(name).SQuote(),
                            Textura::StringT<char16_t>(owner).SQuote());
}

void CheckSqlFragment(const Textura::LightStringT<char16_t>& text,
                      const Textura::LightStringT<char16_t>& table, bool allowSubquery, SqlDialect dialect)
{
    // The kind of refusal is not passed on: the message names the text and the table only.
    if (CheckSqlFragmentText(text, allowSubquery, dialect) != FragmentRefusal::None)
        ErrUnsafeSqlFragment(text, table);
}

void ErrUnsafeSqlFragment(const Textura::LightStringT<char16_t>& text,
                          const Textura::LightStringT<char16_t>& table)
{
    const Textura::StringT<char16_t> format =
        Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), IDS_ERR_UNSAFE_SQL_FRAGMENT,
                                           "IDS_ERR_UNSAFE_SQL_FRAGMENT", "source\\lexmoor_sqlname", 0);
    Faulter::ThrowException(format.c_str(), Textura::StringT<char16_t>(text).SQuote(),
                            Textura::StringT<char16_t>(table).SQuote());
}

Textura::StringT<char16_t> QuotedSqlName(const Textura::StringT<char16_t>& name)
{
    const int n = name.Length();
    // The brackets must come off first, or they would become part of the name: [Order] is to give
    // "Order", not "[Order]".
    if (n >= 2 && name[0] == u'[' && name[n - 1] == u']')
        return Textura::StringT<char16_t>(name.c_str() + 1, n - 2).Quote(u'"', u'"');
    return name.Quote(u'"', u'"');
}

} // namespace Lexmoor
