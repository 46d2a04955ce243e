/*
 * Reads the ADO error collection of a connection and carries database error messages into
 * exceptions. The DBErrors getters go through Entry, which fetches the collection afresh and picks
 * one error from it; each COM result passes through CheckComError before the value is used.
 * DBExceptionInfo is independent of this and holds only a message text.
 */
#include "Tablora_Errors.h"

#include "Tablora_Keys.h"

#include <vosk_ComErrors.h>
#include <vosk_ComString.h>

namespace Tablora {

namespace {

Textura::StringT<char16_t> Taken(vosk::ComString& text)
{
    return text.ToStringW();
}

} // namespace

// The connection must not be null, as it is dereferenced at once.
DBErrors::DBErrors(IErrorsOwner_* connection)
    : m_outer(connection->GetControllingUnknown_()), m_connection(connection)
{}

Holdwell::CoPtr<IUnknown> DBErrors::GetErrors()
{
    const Holdwell::CoPtr<ADOConnection> connection = m_connection->GetADOConnection_();
    // COM hands out this pointer already counted for the caller; the CoPtr below takes charge of
    // it.
    ADOErrors* errors = nullptr;
    vosk::CheckComError(connection->get_Errors(&errors));
    return Holdwell::CoPtr<IUnknown>(Holdwell::CoPtr<ADOErrors>(errors));
}

Holdwell::CoPtr<IUnknown> DBErrors::GetError(int index)
{
    return Holdwell::CoPtr<IUnknown>(Entry(index));
}

// ADO counts errors from 0, so with a count of 2 the valid indexes are 0 and 1.
Holdwell::CoPtr<ADOError> DBErrors::Entry(int index)
{
    const Holdwell::CoPtr<ADOErrors> errors(GetErrors());
    ADOError* error = nullptr;
    vosk::CheckComError(errors->get_Item(Private::IndexKey(index), &error));
    return Holdwell::CoPtr<ADOError>(error);
}

// Not a snapshot: the collection is fetched again on each call, so an earlier count holds only
// until the connection's errors change.
int DBErrors::GetCount()
{
    const Holdwell::CoPtr<ADOErrors> errors(GetErrors());
    LONG count = 0;
    vosk::CheckComError(errors->get_Count(&count));
    return count;
}

Textura::StringT<char16_t> DBErrors::GetDescription(int index)
{
    vosk::ComString text;
    vosk::CheckComError(Entry(index)->get_Description(text.GetAddress()));
    return Taken(text);
}

int DBErrors::GetErrorNumber(int index)
{
    LONG number = 0;
    vosk::CheckComError(Entry(index)->get_Number(&number));
    return number;
}

int DBErrors::GetNativeErrorNumber(int index)
{
    LONG number = 0;
    vosk::CheckComError(Entry(index)->get_NativeError(&number));
    return number;
}

Textura::StringT<char16_t> DBErrors::GetSource(int index)
{
    vosk::ComString text;
    vosk::CheckComError(Entry(index)->get_Source(text.GetAddress()));
    return Taken(text);
}

Textura::StringT<char16_t> DBErrors::GetSQLState(int index)
{
    vosk::ComString text;
    vosk::CheckComError(Entry(index)->get_SQLState(text.GetAddress()));
    return Taken(text);
}

void Delete_DBErrors(const DBErrors* errors)
{
    delete errors;
}

// A null message becomes an empty one, since a string must not be built from null.
DBExceptionInfo::DBExceptionInfo(const char* message) : m_message(message ? message : "") {}

DBExceptionInfo::DBExceptionInfo(const Textura::StringT<char>& message) : m_message(message) {}

// A null source leaves the message empty. Otherwise the text is copied by its stated length,
// without relying on a terminator.
DBExceptionInfo::DBExceptionInfo(const zunt::Pointers::RefPtr<Faulter::IExceptionInfo>& other)
{
    if (other)
        m_message = Textura::StringT<char>(other->GetMessage(), other->GetMessageLength());
}

int DBExceptionInfo::GetMessage(char* buffer, int length) const
{
    return Faulter::Private::CopyMessage(m_message.c_str(), m_message.Length(), buffer, length);
}

void DBExceptionInfo::Write(Faulter::WriteStreamPtr stream) const
{
    const Textura::StringT<char> text = "Database Exception = " + m_message.SQuote();
    stream->Write(text.c_str(), text.Length());
}

} // namespace Tablora
