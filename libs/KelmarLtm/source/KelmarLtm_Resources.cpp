/*
 * Holds the German and English error texts of the library and turns an entry into a raised error.
 * The table is registered with the platform's resource layer under its numeric ids, and both
 * throwing functions fetch their text through one loader. Callers normally arrive through the
 * throw macros, which pass the id together with its spelled-out name, so a failed lookup can name
 * the entry.
 */
#include "KelmarLtm_Resources.h"

#include <Faulter_Errors.h>
#include <Textura_Resources.h>

#include <platform/resources.h>

namespace KelmarLtm {
namespace Private {

namespace {

// Each row gives the id, the German text and the English text. A "%s" has to stand in both
// languages of a row or in neither, because the caller picks the throwing overload by id, without
// knowing the language.
constexpr platform::ResourceString kStrings[] = {
    {IDS_ERR_AMBIGUOUS_DATE_FORMAT, u"Mehrdeutiges Datumsformat", u"Ambiguous date format"},
    {IDS_ERR_CLOSING_BRACKET_EXPECTED, u"Schlie\u00DFende eckige Klammer erwartet",
     u"Closing bracket expected"},
    {IDS_ERR_CLOSING_CURLY_BRACE_EXPECTED, u"Schlie\u00DFende geschweifte Klammer erwartet",
     u"Closing curly brace expected"},
    {IDS_ERR_CLOSING_PARENTHESIS_EXPECTED, u"Schlie\u00DFende runde Klammer erwartet",
     u"Closing parenthesis expected"},
    {IDS_ERR_COULD_NOT_COMPILE_EXPRESSION, u"Der Ausdruck %s konnte nicht \u00FCbersetzt werden",
     u"Could not compile expression %s"},
    {IDS_ERR_DATE_EXPECTED, u"Ein Datum wird erwartet", u"Date is expected"},
    {IDS_ERR_EXPRESSION_EXPECTED, u"Ein Ausdruck wird erwartet", u"Expression expected"},
    {IDS_ERR_EXPRESSION_INVALID, u"Der Ausdruck %s ist ung\u00FCltig", u"Expression %s is invalid"},
    {IDS_ERR_EXPRESSION_NOT_COMPLETE, u"Der Ausdruck %s ist unvollst\u00E4ndig.",
     u"%s expression is not complete."},
    {IDS_ERR_INCOMPLETE_DATE_FORMAT, u"Unvollst\u00E4ndiges Datumsformat", u"Incomplete date format"},
    {IDS_ERR_INVALID_DATE_FORMAT, u"Ung\u00FCltiges Datumsformat", u"Invalid date format"},
    {IDS_ERR_OPENING_BRACKET_EXPECTED, u"\u00D6ffnende eckige Klammer erwartet", u"Opening bracket expected"},
    {IDS_ERR_OPENING_PARENTHESIS_EXPECTED, u"\u00D6ffnende runde Klammer erwartet",
     u"Opening parenthesis expected"},
    {IDS_ERR_OPERATOR_EXPECTED, u"Ein Operator wird erwartet", u"Operator expected"},
    {IDS_ERR_OPERATOR_EXPECTED_BETWEEN_DATES, u"Zwischen Datumsangaben wird ein Operator erwartet",
     u"Operator expected between date values"},
    {IDS_ERR_OPERATOR_PRECEED_BY_NATURAL_NUMBER, u"Vor dem Operator %s muss eine positive ganze Zahl stehen",
     u"%s operator must be preceded by positive integer number"},
    {IDS_ERR_UNEXPECTED_CLOSING_BRACKET, u"Unerwartete schlie\u00DFende eckige Klammer",
     u"Unexpected closing bracket"},
    {IDS_ERR_UNEXPECTED_CLOSING_CURLY_BRACE, u"Unerwartete schlie\u00DFende geschweifte Klammer",
     u"Unexpected closing curly brace"},
    {IDS_ERR_UNEXPECTED_CLOSING_PARENTHESIS, u"Unerwartete schlie\u00DFende runde Klammer",
     u"Unexpected closing parenthesis"},
    {IDS_ERR_UNKNOWN, u"Unbekannter Fehler", u"Unknown error"},
    {IDS_ERR_UNRECOGNIZED_INPUT, u"Unbekannte Eingabe: %s", u"Unrecognized input: %s"},
    {IDS_ERR_START_DATE_LESS_END_DATE, u"Das Anfangsdatum darf nicht nach dem Enddatum liegen",
     u"Start date can not be less than End date"},
    {IDS_ERR_EXPRESSION_TOO_COMPLEX, u"Ausdruck ist zu komplex", u"Expression is too complex"},
};
// Nothing refers to this object by name; constructing it is what registers the table, so it has to
// stay although it looks unused.
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

constexpr const char* kSource = "source\\kelmarltm_resources";

} // namespace

// The module macro expands here, so the lookup addresses the module that this code is built into,
// where the table is registered.
Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText)
{
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idText, kSource, 0);
}

// For entries without "%s"; an entry that has one belongs to the overload with `insert`, since
// here the placeholder would stay in the message.
void ThrowResourceError(unsigned id, const char* idText)
{
    const Textura::StringT<char16_t> text = LoadStringW(id, idText);
    Faulter::ThrowException_(text.c_str(), text.Length());
}

// The loaded entry is the format and `insert` its argument: "Unrecognized input: %s" with "abc"
// gives "Unrecognized input: abc".
void ThrowResourceError(unsigned id, const char* idText, std::u16string_view insert)
{
    const Textura::StringT<char16_t> format = LoadStringW(id, idText);
    Faulter::ThrowException(format.c_str(), insert);
}

Textura::StringT<char16_t> Quoted(const Textura::StringT<char16_t>& text)
{
    return text.SQuote();
}

// Must not return: callers go straight on to a cast that holds only if the condition was true.
void Assert(const char* condition, const char* file, int line)
{
    Faulter::ThrowAssertException(condition, file, line);
}

} // namespace Private
} // namespace KelmarLtm
