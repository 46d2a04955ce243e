// Script errors: the numbers and English texts scripts see through Err, and the
// exception that carries a failure up to the statement that handles it.
//
// A VBScript run-time error number n travels as the HRESULT 0x800A0000 | n (the
// "control" facility); Err.Number shows such codes as n and any other HRESULT as the
// signed 32-bit code itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::script {

using HResult = std::int32_t;

// The numbers of the run-time and compile errors the engines raise.
enum ErrorNumber : int
{
    kErrInvalidCall = 5,
    kErrOverflow = 6,
    kErrOutOfMemory = 7,
    kErrSubscript = 9,
    kErrArrayFixed = 10,
    kErrDivisionByZero = 11,
    kErrTypeMismatch = 13,
    kErrOutOfStringSpace = 14,
    kErrOutOfStack = 28,
    kErrProcNotDefined = 35,
    kErrObjectNotSet = 91,
    kErrForNotInitialised = 92,
    kErrInvalidNull = 94,
    kErrObjectRequired = 424,
    kErrCannotCreate = 429,
    kErrNoSuchMember = 438,
    kErrNamedArgs = 446,
    kErrArgCount = 450,
    kErrNotCollection = 451,
    kErrKeyExists = 457,
    kErrUnsupportedType = 458,
    kErrUndefinedVariable = 500,
    kErrIllegalAssignment = 501,
    kErrClassNotDefined = 506,
    kErrRegExpSyntax = 5017,
    kErrElementNotFound = 32811,

    kErrSyntax = 1002,
    kErrExpectedLParen = 1005,
    kErrExpectedRParen = 1006,
    kErrExpectedIdentifier = 1010,
    kErrExpectedEquals = 1011,
    kErrExpectedIf = 1012,
    kErrExpectedTo = 1013,
    kErrExpectedEnd = 1014,
    kErrExpectedFunction = 1015,
    kErrExpectedSub = 1016,
    kErrExpectedThen = 1017,
    kErrExpectedWend = 1018,
    kErrExpectedLoop = 1019,
    kErrExpectedNext = 1020,
    kErrExpectedCase = 1021,
    kErrExpectedSelect = 1022,
    kErrExpectedExpression = 1023,
    kErrExpectedStatement = 1024,
    kErrExpectedEndOfStatement = 1025,
    kErrExpectedInteger = 1026,
    kErrExpectedWhileUntil = 1027,
    kErrExpectedWhileUntilEnd = 1028,
    kErrExpectedWith = 1029,
    kErrIdentifierTooLong = 1030,
    kErrInvalidNumber = 1031,
    kErrInvalidCharacter = 1032,
    kErrUnterminatedString = 1033,
    kErrInvalidMe = 1037,
    kErrLoopWithoutDo = 1038,
    kErrInvalidExit = 1039,
    kErrInvalidForVariable = 1040,
    kErrNameRedefined = 1041,
    kErrMustBeFirst = 1042,
    kErrParensOnSubCall = 1044,
    kErrExpectedLiteral = 1045,
    kErrExpectedIn = 1046,
    kErrExpectedClass = 1047,
    kErrMustBeInClass = 1048,
    kErrExpectedLetSetGet = 1049,
    kErrExpectedProperty = 1050,
    kErrPropertyArgCount = 1051,
    kErrMultipleDefault = 1052,
    kErrInitTerminateArgs = 1053,
    kErrPropertyNeedsArg = 1054,
    kErrUnexpectedNext = 1055,
    kErrDefaultPlacement = 1056,
    kErrDefaultNeedsPublic = 1057,
    kErrDefaultOnlyGet = 1058,
};

inline constexpr HResult kFacilityControl = static_cast<HResult>(0x800A0000u);
inline constexpr HResult kHrTimeout = static_cast<HResult>(0x80004004u); // E_ABORT

constexpr HResult HResultFromNumber(std::int32_t number)
{
    return number > 0 && number <= 0xFFFF ? (kFacilityControl | number) : number;
}
constexpr std::int32_t NumberFromHResult(HResult hr)
{
    return (hr & static_cast<HResult>(0xFFFF0000u)) == kFacilityControl ? (hr & 0xFFFF) : hr;
}

// The code Err shows for an HRESULT: a Win32 failure (facility 7) that has a script
// error of its own becomes that error (E_OUTOFMEMORY is 7); any other code stays.
HResult ScriptCodeOfHResult(HResult code);

// The English text of an error number; "Unknown runtime error" for numbers without one.
std::u16string_view ErrorText(int number);

// A failure travelling through the engine. `line` is 0 until the statement that was
// running fills it; lines are 1-based, columns 0-based.
struct ScriptError
{
    HResult code = 0;
    std::u16string description;
    std::u16string source;
    std::u16string helpFile;
    std::int32_t helpContext = 0;
    int line = 0;
    int column = 0;
    bool uncatchable = false; // a time-out: On Error Resume Next does not hold it
};

[[noreturn]] void Raise(int number);
[[noreturn]] void Raise(int number, std::u16string_view description);
[[noreturn]] void RaiseHResult(HResult code, std::u16string_view description,
                               std::u16string_view source = {});

} // namespace platform::script
