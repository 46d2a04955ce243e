/*
 * Exercises the error list of a data-access connection and the exception object for database
 * failures. A small Connection class stands in as the owner: it holds the ADO connection and a
 * DBErrors, and hands the list out through QueryInterface under its own identity. The tests make
 * the ADO layer fail, then read number, source, state and description through IErrors. The
 * lifetime test counts destroyed connections in a static counter, which it resets first.
 */
#include <Tablora_Errors.h>

#include <Holdwell_ComObj.h>
#include <vosk_ComString.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

std::string Narrow(const Textura::StringT<char16_t>& text)
{
    const Textura::StringT<char> narrow(text);
    return std::string(narrow.c_str(), static_cast<std::size_t>(narrow.Length()));
}

// A connection as DBErrors sees one: its own identity, the data-access connection
// and the DBErrors living inside it.
class Connection : public Holdwell::UnknownImplBase, public Tablora::IErrorsOwner_
{
public:
    Connection()
    {
        ADOConnection* raw = nullptr;
        CreateADOConnection(&raw);
        m_ado = Holdwell::CoPtr<ADOConnection>(raw);
        // The list is given its owner rather than the ADO connection, and asks it for both the
        // controlling identity and the connection through the two IErrorsOwner_ methods.
        m_errors = Tablora::DBErrorsPtr(new Tablora::DBErrors(this));
    }
    ~Connection() override { ++destroyed; }

    IUnknown* GetControllingUnknown_() override { return GetUnknown_(); }
    Holdwell::CoPtr<ADOConnection> GetADOConnection_() override { return m_ado; }

    HRESULT Open(const char16_t* text)
    {
        return m_ado->Open(vosk::ComString(Textura::StringT<char16_t>(text)));
    }
    // A statement run through the data-access layer, as a command would.
    HRESULT Execute(const char16_t* sql)
    {
        // A new command is made for each statement, and its HRESULT is returned rather than
        // raised, so a test can compare the failure code and then look at the error list.
        ADOCommand* raw = nullptr;
        CreateADOCommand(&raw);
        const Holdwell::CoPtr<ADOCommand> command(raw);
        command->putref_ActiveConnection(m_ado.Get());
        command->put_CommandText(vosk::ComString(Textura::StringT<char16_t>(sql)));
        return command->Execute(nullptr, adExecuteNoRecords, nullptr);
    }

    // Shared by all instances, so a test that counts must set it to 0 before it makes its own
    // connection.
    static inline std::atomic<int> destroyed{0};

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // IErrors is answered with the member object, not with this class. Other interfaces that
        // reach this method are refused.
        if (Holdwell::AnswerInterface<Tablora::IErrors>(iid, m_errors.Get(), object))
            return S_OK;
        return E_NOINTERFACE;
    }

private:
    // Declared before the error list, so it is destroyed after it and the list never outlives the
    // ADO connection held here.
    Holdwell::CoPtr<ADOConnection> m_ado;
    Tablora::DBErrorsPtr m_errors;
};

Holdwell::CoPtr<Tablora::IErrors> ErrorsOf(Connection* connection)
{
    // Goes by way of IUnknown, so the list is obtained as an outside client would get it, through
    // QueryInterface_.
    return Holdwell::CoPtr<Tablora::IErrors>(Holdwell::CoPtr<IUnknown>(connection->GetUnknown()));
}

} // namespace

TEST(DBErrors, ReadTheProvidersListAfreshOnEveryCall)
{
    Holdwell::CoPtr<Connection> connection(new Holdwell::UnknownImplT<Connection>);
    ASSERT_EQ(connection->Open(u"Provider=SQLite;Data Source=:memory:"), S_OK);
    // Taken once, before any statement fails, and used to the end of the test. A list that copied
    // the errors when it was obtained would miss both the failure and the later emptying.
    const Holdwell::CoPtr<Tablora::IErrors> errors = ErrorsOf(connection.Get());

    EXPECT_EQ(connection->Execute(u"SELECT * FROM missing"), DB_E_ERRORSINCOMMAND);
    ASSERT_GE(errors->GetCount(), 1);
    EXPECT_NE(Narrow(errors->GetDescription(0)).find("no such table: missing"), std::string::npos);
    EXPECT_EQ(errors->GetErrorNumber(0), DB_E_ERRORSINCOMMAND);
    EXPECT_EQ(errors->GetNativeErrorNumber(0), 1); // SQLITE_ERROR
    EXPECT_EQ(Narrow(errors->GetSource(0)), "SQLite");
    EXPECT_EQ(Narrow(errors->GetSQLState(0)), "42000");

    // One failed statement leaves one error, at index 0, so index 1 is the first position outside
    // the list.
    const Faulter::ExceptionInfoPtr outside = KelmarTest::Raised([&] { errors->GetDescription(1); });
    EXPECT_EQ(KelmarTest::CodeOf(outside), static_cast<int>(ADO_E_ITEMNOTFOUND));
    EXPECT_STREQ(outside->GetMessage(),
                 "Item cannot be found in the collection corresponding to the requested name or ordinal.");

    // A statement that succeeds leaves no errors behind: the same list object now counts 0.
    EXPECT_EQ(connection->Execute(u"CREATE TABLE t (n INTEGER)"), S_OK);
    EXPECT_EQ(errors->GetCount(), 0);
}

TEST(DBErrors, ACountedListKeepsItsConnectionAlive)
{
    // Connections made by other tests in this process also raise the counter when they go.
    Connection::destroyed = 0;
    Holdwell::CoPtr<Tablora::IErrors> errors;
    {
        // The block ends the local reference to the connection, after which errors is the one
        // reference left.
        Holdwell::CoPtr<Connection> connection(new Holdwell::UnknownImplT<Connection>);
        errors = ErrorsOf(connection.Get());
        // One identity: the list answers the connection's IUnknown.
        void* identity = nullptr;
        // By the rules of COM the pointer returned here carries its own reference. Without the
        // Release below, the connection would survive the last assignment and the counter would
        // stay at 0.
        ASSERT_EQ(errors->QueryInterface(IID_IUnknown, &identity), S_OK);
        EXPECT_EQ(identity, connection->GetUnknown_());
        static_cast<IUnknown*>(identity)->Release();
    }
    EXPECT_EQ(Connection::destroyed, 0);
    EXPECT_EQ(errors->GetCount(), 0);
    // Dropping the list's last reference destroys the connection that contains it, which takes the
    // counter from 0 to 1.
    errors = nullptr;
    EXPECT_EQ(Connection::destroyed, 1);
    Tablora::Delete_DBErrors(nullptr);
}

TEST(DBErrors, ErrorTextsQuoteConnectionStringsWithoutThePassword)
{
    Holdwell::CoPtr<Connection> connection(new Holdwell::UnknownImplT<Connection>);
    // Both spellings of the password key are masked. The braces make the semicolon part of the
    // value, so {x;y} is replaced as a whole and no trailing y} is left over, while the user name
    // stays readable.
    EXPECT_EQ(connection->Open(u"Provider=Elsewhere;User ID=kim;Password=hunter2;PWD={x;y}"),
              ADO_E_PROVIDERNOTFOUND);
    const Holdwell::CoPtr<Tablora::IErrors> errors = ErrorsOf(connection.Get());
    ASSERT_EQ(errors->GetCount(), 1);
    EXPECT_EQ(Narrow(errors->GetDescription(0)),
              "No provider for the connection string: 'Provider=Elsewhere;User ID=kim;Password=***;PWD=***'");
}

TEST(DBExceptionInfo, MessageCopiesAndWrittenForm)
{
    const char* text = "Maximum number of opened connections reached. Cannot create a new connection.";
    const zunt::Pointers::RefPtr<Faulter::IExceptionInfo> info(new Tablora::DBExceptionInfo(text));
    EXPECT_EQ(KelmarTest::Written(*info),
              "Database Exception = 'Maximum number of opened connections reached. Cannot create a new "
              "connection.'");
    EXPECT_FALSE(info->IsAbortException());

    // Filled beforehand so that the terminator written by GetMessage is visible. The size of 5
    // includes that terminator: four characters are copied, the fifth place gets the zero, and the
    // result is 4.
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(info->GetMessage(buffer, 5), 4);
    EXPECT_STREQ(buffer, "Maxi");

    // Built from a pointer to another exception object, this takes over its message. A null
    // pointer, as used for the next object, gives an empty message of length 0.
    const Tablora::DBExceptionInfo copy(info);
    EXPECT_STREQ(copy.GetMessage(), text);
    const Tablora::DBExceptionInfo empty{zunt::Pointers::RefPtr<Faulter::IExceptionInfo>()};
    EXPECT_STREQ(empty.GetMessage(), "");
    EXPECT_EQ(empty.GetMessageLength(), 0);
    // A quote inside the message is doubled in the written form.
    const zunt::Pointers::RefPtr<Faulter::IExceptionInfo> quoted(
        new Tablora::DBExceptionInfo(Textura::StringT<char>("table 'T'")));
    EXPECT_EQ(KelmarTest::Written(*quoted), "Database Exception = 'table ''T'''");

    const Faulter::ExceptionInfoPtr raised =
        KelmarTest::Raised([&] { Faulter::ThrowInformativeException(info); });
    // The pointers are compared, not the messages: what is caught is the very object that was
    // thrown.
    EXPECT_EQ(raised.Get(), info.Get());
}
