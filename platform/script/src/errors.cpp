/*
 * Supplies the message text for script error numbers, translates common Win32 failures to those
 * numbers, and throws ScriptError. Text lookup and translation each search a small constant table,
 * and both have a fallback for codes they don't list. The raising functions form a chain: a bare
 * number gets its text from the table, number and text become an HRESULT with the runtime's source
 * name, and RaiseHResult builds and throws the exception. Nothing here keeps state between calls.
 */
#include "errors.h"

namespace platform::script {

namespace {

// One row of the message table; `text` points at a string literal, so it stays valid for the whole
// run of the program.
struct ErrorEntry
{
    int number;
    std::u16string_view text;
};

// Runtime errors come first and compile errors after the blank line, but the lookup doesn't depend
// on the order. Each number should appear once, since the first match is the one returned. A
// number that is raised without its own description needs a row here to get a meaningful message.
constexpr ErrorEntry kErrors[] = {
    {kErrInvalidCall, u"Invalid procedure call or argument"},
    {kErrOverflow, u"Overflow"},
    {kErrOutOfMemory, u"Out of memory"},
    {kErrSubscript, u"Subscript out of range"},
    {kErrArrayFixed, u"This array is fixed or temporarily locked"},
    {kErrDivisionByZero, u"Division by zero"},
    {kErrTypeMismatch, u"Type mismatch"},
    {kErrOutOfStringSpace, u"Out of string space"},
    {17, u"Can't perform requested operation"},
    {kErrOutOfStack, u"Out of stack space"},
    {kErrProcNotDefined, u"Sub or Function not defined"},
    {51, u"Internal error"},
    {53, u"File not found"},
    {58, u"File already exists"},
    {61, u"Disk full"},
    {67, u"Too many files"},
    {70, u"Permission denied"},
    {76, u"Path not found"},
    {kErrObjectNotSet, u"Object variable not set"},
    {kErrForNotInitialised, u"For loop not initialized"},
    {kErrInvalidNull, u"Invalid use of Null"},
    {kErrObjectRequired, u"Object required"},
    {kErrCannotCreate, u"ActiveX component can't create object"},
    {kErrNoSuchMember, u"Object doesn't support this property or method"},
    {440, u"Automation error"},
    {kErrNamedArgs, u"Object doesn't support named arguments"},
    {kErrArgCount, u"Wrong number of arguments or invalid property assignment"},
    {kErrNotCollection, u"Object not a collection"},
    {kErrKeyExists, u"This key is already associated with an element of this collection"},
    {kErrUnsupportedType, u"Variable uses an Automation type not supported in VBScript"},
    {kErrUndefinedVariable, u"Variable is undefined"},
    {kErrIllegalAssignment, u"Illegal assignment"},
    {505, u"Invalid or unqualified reference"},
    {kErrClassNotDefined, u"Class not defined"},
    {507, u"An exception occurred"},
    {kErrRegExpSyntax, u"Syntax error in regular expression"},
    {kErrElementNotFound, u"Element not found"},

    {kErrSyntax, u"Syntax error"},
    {kErrExpectedLParen, u"Expected '('"},
    {kErrExpectedRParen, u"Expected ')'"},
    {kErrExpectedIdentifier, u"Expected identifier"},
    {kErrExpectedEquals, u"Expected '='"},
    {kErrExpectedIf, u"Expected 'If'"},
    {kErrExpectedTo, u"Expected 'To'"},
    {kErrExpectedEnd, u"Expected 'End'"},
    {kErrExpectedFunction, u"Expected 'Function'"},
    {kErrExpectedSub, u"Expected 'Sub'"},
    {kErrExpectedThen, u"Expected 'Then'"},
    {kErrExpectedWend, u"Expected 'Wend'"},
    {kErrExpectedLoop, u"Expected 'Loop'"},
    {kErrExpectedNext, u"Expected 'Next'"},
    {kErrExpectedCase, u"Expected 'Case'"},
    {kErrExpectedSelect, u"Expected 'Select'"},
    {kErrExpectedExpression, u"Expected expression"},
    {kErrExpectedStatement, u"Expected statement"},
    {kErrExpectedEndOfStatement, u"Expected end of statement"},
    {kErrExpectedInteger, u"Expected integer constant"},
    {kErrExpectedWhileUntil, u"Expected 'While' or 'Until'"},
    {kErrExpectedWhileUntilEnd, u"Expected 'While', 'Until' or end of statement"},
    {kErrExpectedWith, u"Expected 'With'"},
    {kErrIdentifierTooLong, u"Identifier too long"},
    {kErrInvalidNumber, u"Invalid number"},
    {kErrInvalidCharacter, u"Invalid character"},
    {kErrUnterminatedString, u"Unterminated string constant"},
    {kErrInvalidMe, u"Invalid use of 'Me' keyword"},
    {kErrLoopWithoutDo, u"'loop' without 'do'"},
    {kErrInvalidExit, u"Invalid 'exit' statement"},
    {kErrInvalidForVariable, u"Invalid 'for' loop control variable"},
    {kErrNameRedefined, u"Name redefined"},
    {kErrMustBeFirst, u"Must be first statement on the line"},
    {kErrParensOnSubCall, u"Cannot use parentheses when calling a Sub"},
    {kErrExpectedLiteral, u"Expected literal constant"},
    {kErrExpectedIn, u"Expected 'In'"},
    {kErrExpectedClass, u"Expected 'Class'"},
    {kErrMustBeInClass, u"Must be defined inside a Class"},
    {kErrExpectedLetSetGet, u"Expected Let or Set or Get in property declaration"},
    {kErrExpectedProperty, u"Expected 'Property'"},
    {kErrPropertyArgCount, u"Number of arguments must be consistent across property declarations"},
    {kErrMultipleDefault, u"Cannot have multiple default property/method in a Class"},
    {kErrInitTerminateArgs, u"Class initialize or terminate do not have arguments"},
    {kErrPropertyNeedsArg, u"Property Set or Let must have at least one argument"},
    {kErrUnexpectedNext, u"Unexpected 'Next'"},
    {kErrDefaultPlacement, u"'Default' can be specified only on 'Property' or 'Function' or 'Sub'"},
    {kErrDefaultNeedsPublic, u"'Default' declaration must also specify 'Public'"},
    {kErrDefaultOnlyGet, u"'Default' declaration can only be on Property Get"},
};

} // namespace

std::u16string_view ErrorText(int number)
{
    // A linear search is enough, as texts are looked up only when an error is being reported.
    for (const ErrorEntry& e : kErrors)
        if (e.number == number)
            return e.text;
    // The result is never empty, so callers can show it without a check of their own.
    return u"Unknown runtime error";
}

HResult ScriptCodeOfHResult(HResult code)
{
    // Win32 codes wrapped as HRESULTs (facility 7) that have a script error of their own.
    struct Win32Entry
    {
        // Only the low 16 bits of a wrapped HRESULT hold the Win32 code, so this width covers the
        // possible values.
        std::uint16_t win32;
        int number;
    };
    // Several system codes may share one script error: 80 and 183 both become 58, "File already
    // exists". Codes without a close script counterpart are left out and keep their original
    // value.
    static constexpr Win32Entry kWin32[] = {
        {2, 53},               // ERROR_FILE_NOT_FOUND
        {3, 76},               // ERROR_PATH_NOT_FOUND
        {4, 67},               // ERROR_TOO_MANY_OPEN_FILES
        {5, 70},               // ERROR_ACCESS_DENIED (E_ACCESSDENIED)
        {8, kErrOutOfMemory},  // ERROR_NOT_ENOUGH_MEMORY
        {14, kErrOutOfMemory}, // ERROR_OUTOFMEMORY (E_OUTOFMEMORY)
        {80, 58},              // ERROR_FILE_EXISTS
        {87, kErrInvalidCall}, // ERROR_INVALID_PARAMETER (E_INVALIDARG)
        {112, 61},             // ERROR_DISK_FULL
        {183, 58},             // ERROR_ALREADY_EXISTS
    };
    // The upper half of the HRESULT holds the failure bit and the facility, the lower half the
    // Win32 code. For 0x80070005 the upper half matches and the lower half is 5, so the result is
    // the HRESULT of script error 70. 0x80070006 matches too but has no row, and comes back
    // unchanged.
    if ((code & static_cast<HResult>(0xFFFF0000u)) == static_cast<HResult>(0x80070000u)) {
        for (const Win32Entry& e : kWin32)
            if (e.win32 == (code & 0xFFFF))
                return HResultFromNumber(e.number);
    }
    // Codes of other facilities, success codes among them, also end here untouched, so the
    // function can be applied to any HRESULT.
    return code;
}

void Raise(int number)
{
    // Picks the overload with a description, so a number without a row is still raised, with the
    // fallback text.
    Raise(number, ErrorText(number));
}

void Raise(int number, std::u16string_view description)
{
    // Errors raised by number carry this source whichever part of the program raises them. Code
    // that needs another source has to call RaiseHResult itself.
    RaiseHResult(HResultFromNumber(number), description, u"Microsoft VBScript runtime error");
}

void RaiseHResult(HResult code, std::u16string_view description, std::u16string_view source)
{
    // The end of the chain: both Raise overloads arrive here. The code is stored as given, without
    // translation or a check that it is a failure, so the caller has to pass a failing HRESULT.
    // Fields not set here, such as the help file, keep the defaults of ScriptError.
    ScriptError e;
    e.code = code;
    e.description = description;
    e.source = source;
    // Thrown by value, so handlers can catch it by const reference, as the COM-facing methods of
    // the bridge do.
    throw e;
}

} // namespace platform::script
