/*
 * Checks what ADO parameters a command makes from generic values, by dialect, and what arrives at
 * the provider when it runs. CommandOn opens a connection of the wanted dialect, and Inspect reads
 * type, size and stored value straight from the ADO parameter. Other tests cover lookup, refusal
 * and reuse of names. For execution, the scripted database records each call, and values bound by
 * position are compared with the same values sent as named parameters.
 */
#include "Tablora_TestConnection.h"

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ScriptedDatabase.h>

#include <ZEPT_CreateValue.h>

#include <functional>
#include <regex>

using namespace TabloraTest;
using Tablora::String;
using Value = Tablora::IParameters::Value;

namespace {

class Parameters : public ConnectionTest
{
protected:
    // A command on a connection of the dialect (the scripted provider stands in for
    // the dialects without a database here).
    Holdwell::CoPtr<Tablora::DBCommand> CommandOn(Tablora::DriverType type)
    {
        connection = Tablora::DBConnection::Create(false);
        // The dialect follows from the connection string. The default branch knows Oracle and
        // takes any other type for SQL Server, so a new dialect needs a case of its own or the
        // check after the switch fails.
        switch (type) {
        case Tablora::dtSQLITE:
            connection->Open(String(u"Provider=SQLite;Data Source=:memory:"));
            break;
        case Tablora::dtPOSTGRESQL:
            connection->Open(String(u"Provider=Scripted;Driver={PostgreSQL Unicode}"));
            break;
        default:
            connection->Open(String(KelmarTest::ScriptedDatabase::ConnectionString(
                                        type == Tablora::dtORACLE ? u"Oracle" : u"SQLOLEDB")
                                        .c_str()));
        }
        // A fatal assertion returns void and cannot be used in a function with a result, so a
        // wrong dialect is reported here and the test goes on.
        EXPECT_EQ(connection->GetDriverType(), type);
        return Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    }
    // The reference points into the command, so the caller has to keep the command for as long as
    // it uses the parameters.
    static Tablora::DBParameters& Params(const Holdwell::CoPtr<Tablora::DBCommand>& command)
    {
        return *static_cast<Tablora::DBParameters*>(command->GetParams_());
    }

    // Declared before connection, so the connection member is destroyed first and does not outlive
    // the scripted database it may be using.
    KelmarTest::ScriptedDatabase db;
    Holdwell::CoPtr<Tablora::DBConnection> connection;
};

struct Made
{
    DataTypeEnum type;
    LONG size;
    VARTYPE vt;
    double number; // the value as a number, where it is one
};

Made Inspect(Tablora::DBParameters& params, int index)
{
    const Holdwell::CoPtr<ADOParameter> param = params.GetParam(index);
    // Zeroed, so number stays 0 when the value does not convert to a double, as with the text
    // "abcd". The expected rows for text, NULL and blobs rely on this.
    Made made{};
    param->get_Type(&made.type);
    param->get_Size(&made.size);
    KelmarTest::OwnedVariant value;
    param->get_Value(&value.v);
    made.vt = value.v.vt;
    KelmarTest::OwnedVariant number;
    if (SUCCEEDED(VariantChangeType(&number.v, &value.v, 0, VT_R8)))
        made.number = number.v.dblVal;
    return made;
}

Chronel::DateTime ZeroDateTime()
{
    return Chronel::DateTime();
}

} // namespace

TEST_F(Parameters, ChooseTheTypeByTheValueAndTheDialect)
{
    double earliest = 0; // the zero date-time as an automation date: 1 January 1601
    ZeroDateTime().CopyTo(earliest);
    Chronel::DateTime moment; // 15 March 2023, 06:00, as an automation date
    moment.Copy(45000.25);
    double momentDate = 0;
    // Read back from the date-time and not repeated as 45000.25, so the expected number passes
    // through the same conversion as the parameter.
    moment.CopyTo(momentDate);
    const unsigned char three[] = {1, 2, 3};
    struct Case
    {
        const char* what;
        Tablora::DriverType dialect;
        std::function<void(Tablora::DBParameters&)> create;
        Made expected;
    };
    // An empty text or blob becomes NULL with size 1, since there is no length to take. Text
    // counts characters, so "abcd" has size 4, but a blob counts bytes, so five wide characters
    // give 10. True is -1 as an automation boolean, while Oracle gets the integer 1. The zero
    // date-time stays typed adDate everywhere but differs in value: the integer 0 on SQL Server,
    // the earliest date on Oracle, and a date of 0 on SQLite and PostgreSQL.
    const Case cases[] = {
        {"empty text",
         Tablora::dtMSSQL,
         [](auto& p) { p.CreateParam_(u"A", Value(String())); },
         {adVarWChar, 1, VT_NULL, 0}},
        {"text",
         Tablora::dtMSSQL,
         [](auto& p) { p.CreateParam_(u"A", Value(String(u"abcd"))); },
         {adVarWChar, 4, VT_BSTR, 0}},
        {"integer",
         Tablora::dtMSSQL,
         [](auto& p) { p.CreateParam_(u"A", Value(7)); },
         {adInteger, 4, VT_I4, 7}},
        {"double",
         Tablora::dtMSSQL,
         [](auto& p) { p.CreateParam_(u"A", Value(2.5)); },
         {adDouble, 8, VT_R8, 2.5}},
        {"bool",
         Tablora::dtMSSQL,
         [](auto& p) { p.CreateParam_(u"A", Value(true)); },
         {adBoolean, 1, VT_BOOL, -1}},
        {"bool on Oracle",
         Tablora::dtORACLE,
         [](auto& p) { p.CreateParam_(u"A", Value(true)); },
         {adInteger, 1, VT_I4, 1}},
        {"date-time",
         Tablora::dtSQLITE,
         [&](auto& p) { p.CreateParam_(u"A", Value(moment)); },
         {adDate, 1, VT_DATE, momentDate}},
        {"date-time on SQL Server",
         Tablora::dtMSSQL,
         [&](auto& p) { p.CreateParam_(u"A", Value(moment)); },
         {adDate, 1, VT_DATE, momentDate}},
        {"zero date-time on SQL Server",
         Tablora::dtMSSQL,
         [](auto& p) { p.CreateParam_(u"A", Value(ZeroDateTime())); },
         {adDate, 4, VT_I4, 0}},
        {"zero date-time on Oracle",
         Tablora::dtORACLE,
         [](auto& p) { p.CreateParam_(u"A", Value(ZeroDateTime())); },
         {adDate, 1, VT_DATE, earliest}},
        {"zero date-time on SQLite",
         Tablora::dtSQLITE,
         [](auto& p) { p.CreateParam_(u"A", Value(ZeroDateTime())); },
         {adDate, 1, VT_DATE, 0}},
        {"zero date-time on PostgreSQL",
         Tablora::dtPOSTGRESQL,
         [](auto& p) { p.CreateParam_(u"A", Value(ZeroDateTime())); },
         {adDate, 1, VT_DATE, 0}},
        {"blob of nothing",
         Tablora::dtMSSQL,
         [](auto& p) { p.CreateBlobParam(u"B", nullptr, 0); },
         {adVarBinary, 1, VT_NULL, 0}},
        {"blob of a value holding nothing",
         Tablora::dtMSSQL,
         [](auto& p) { p.CreateBlobParam(u"B", Value()); },
         {adVarBinary, 1, VT_NULL, 0}},
        {"blob of 3 bytes",
         Tablora::dtMSSQL,
         [&](auto& p) { p.CreateBlobParam(u"B", three, 3); },
         {adVarBinary, 3, VT_ARRAY | VT_UI1, 0}},
        {"blob of 5 wide characters",
         Tablora::dtMSSQL,
         [](auto& p) { p.CreateBlobParam(u"B", Value(String(u"abcde"))); },
         {adVarBinary, 10, VT_ARRAY | VT_UI1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new connection and command, so the parameter it creates is the only one
        // and sits at index 0.
        const auto command = CommandOn(c.dialect);
        Tablora::DBParameters& params = Params(command);
        c.create(params);
        // Stops here when the count is wrong, because the checks below read the parameter at index
        // 0.
        ASSERT_EQ(params.GetCount(), 1);
        EXPECT_FALSE(params.IsEmpty());
        const Made made = Inspect(params, 0);
        EXPECT_EQ(made.type, c.expected.type);
        EXPECT_EQ(made.size, c.expected.size);
        EXPECT_EQ(made.vt, c.expected.vt);
        EXPECT_DOUBLE_EQ(made.number, c.expected.number);
        // A parameter counts as null exactly when its stored variant is VT_NULL; a zero number or
        // date does not.
        EXPECT_EQ(params.ParamIsNull(0), c.expected.vt == VT_NULL);
    }
}

TEST_F(Parameters, TextValuesSetTheSize)
{
    const auto command = CommandOn(Tablora::dtMSSQL);
    Tablora::DBParameters& params = Params(command);
    params.CreateParam_(u"A", Value(String(u"abc")));
    // The parameter was created as "A" and is found as "a". Setting empty text gives size 0,
    // unlike creating a parameter from empty text, which gives size 1; in both cases the value is
    // NULL.
    params.SetValue(u"a", Tablora::LightString(u""));
    EXPECT_EQ(Inspect(params, 0).size, 0);
    EXPECT_TRUE(params.ParamIsNull(0));
    const String long300 = String(std::u16string(300, u'x').c_str());
    // The size follows the new value, from 0 up to 300, and is not held to the length the
    // parameter was created with.
    params.SetValue(0, long300);
    EXPECT_EQ(Inspect(params, 0).size, 300);
    // Read back through the generic value to show that the long text was stored whole and not just
    // that its size was raised.
    Value read;
    params.GetValue_(0, read);
    String text;
    ZEPT::Convert(text, read);
    EXPECT_EQ(text.Length(), 300);
}

TEST_F(Parameters, AreFoundDeletedAndRefusedWithTheirOwnMessages)
{
    const auto command = CommandOn(Tablora::dtMSSQL);
    Tablora::DBParameters& params = Params(command);
    // Creates P0, P1 and P2, so index 5 and the name Q both miss.
    for (int i = 0; i < 3; ++i)
        params.CreateParam_(u"P" + String(std::to_string(i).c_str()), Value(i));
    EXPECT_EQ(KelmarTest::RaisedText([&] { params.GetParam(5); }), "Could not get parameter with index 5");
    EXPECT_EQ(KelmarTest::RaisedText([&] { params.GetParam(Tablora::LightString(u"Q")); }),
              "Could not find parameter with name 'Q'");
    EXPECT_EQ(KelmarTest::RaisedText([&] { params.DeleteParam(Tablora::LightString(u"Q")); }),
              "Could not delete parameter with name 'Q'");
    // A value that holds nothing gives no type to choose from, so creation is refused.
    // CreateBlobParam accepts the same value, because there the type is fixed. The pattern leaves
    // the type's name in the message open.
    const std::string refused = KelmarTest::RaisedText([&] { params.CreateParam_(u"N", Value()); });
    EXPECT_TRUE(std::regex_match(
        refused, std::regex("DBParameters::CreateParam_: parameter type .+ is not supported")))
        << refused;
    // None of the refused calls added or removed a parameter.
    EXPECT_EQ(params.GetCount(), 3);
    params.Empty();
    EXPECT_EQ(params.GetCount(), 0);
    EXPECT_TRUE(params.IsEmpty());
}

TEST_F(Parameters, ReachTheStatementInCreationOrder)
{
    const auto command = CommandOn(Tablora::dtMSSQL);
    command->SetCommandText(u"INSERT INTO T VALUES (?, ?, ?)");
    Tablora::DBParameters& params = Params(command);
    // The names play no part in the statement, which has three question marks; the order of these
    // calls decides which value goes where.
    params.CreateParam_(u"A", Value(String(u"x")));
    params.CreateParam_(u"B", Value(3));
    params.CreateParam_(u"C", Value(String()));
    command->Execute();
    const auto calls = db.Calls();
    // The last recorded call has to be the statement before its values can be read.
    ASSERT_EQ(calls.back().kind, ScriptedRequest::Statement);
    EXPECT_EQ(calls.back().ValueText(0), u"x");
    EXPECT_EQ(calls.back().ValueText(1), u"3");
    // The empty text of the third parameter arrives as NULL, not as an empty string.
    EXPECT_EQ(calls.back().ValueText(2), u"NULL");
}

// Names are kept by the command for the next rows; each parameter still carries its
// own, also when more names pass than are kept and earlier ones come back.
TEST_F(Parameters, KeepTheirOwnNamesRowAfterRow)
{
    const auto command = CommandOn(Tablora::dtMSSQL);
    Tablora::DBParameters& params = Params(command);
    // P0 to P2 occur in each round and P3 to P19 in the middle one. The last round therefore asks
    // again for names that seventeen others have followed.
    for (const int names : {3, 20, 3}) {
        params.Empty();
        for (int i = 0; i < names; ++i)
            params.CreateParam_(u"P" + String(std::to_string(i).c_str()), Value(i));
        for (int i = 0; i < names; ++i) {
            const String name = u"P" + String(std::to_string(i).c_str());
            // Looked up by position and then by name, so a name kept for one parameter but
            // attached to another would show in one of the two.
            EXPECT_EQ(params.GetParamName(params.GetParam(i)), name);
            EXPECT_EQ(params.GetParamName(params.GetParam(Tablora::LightString(name))), name);
        }
    }
}

// Values bound by position reach the provider as the parameters made of them do: the
// same types and values for every kind and dialect, the command's own parameters
// left as they are.
TEST_F(Parameters, ValuesBoundByPositionReachTheStatementAsParametersDo)
{
    Chronel::DateTime moment;
    moment.Copy(45000.25);
    const unsigned char three[] = {1, 2, 3};
    // One value for each way of choosing a type: text, empty text, integer, double, boolean,
    // date-time, zero date-time and bytes. The statement below needs as many question marks as
    // there are values here.
    const std::vector<Value> values{Value(String(u"abcd")),
                                    Value(String()),
                                    Value(7),
                                    Value(2.5),
                                    Value(true),
                                    Value(moment),
                                    Value(ZeroDateTime()),
                                    Value(ZEPT::CreateByteArrayValue(three, 3))};
    // These dialects run on the scripted provider, whose recorded calls are what gets compared.
    // SQLite is left out because CommandOn opens a real database for it.
    for (const Tablora::DriverType dialect : {Tablora::dtMSSQL, Tablora::dtORACLE, Tablora::dtPOSTGRESQL}) {
        SCOPED_TRACE(dialect);
        const auto command = CommandOn(dialect);
        command->SetCommandText(u"INSERT INTO T VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        const auto name = [](std::size_t i) { return u"P" + String(std::to_string(i).c_str()); };
        for (std::size_t i = 0; i < values.size(); ++i)
            Params(command).CreateParam_(name(i), values[i]);
        command->Execute();
        // Kept as the reference for both passes, and taken before the next execution adds a call
        // of its own.
        const auto byParameters = db.Calls().back();
        // Emptied so that the values bound by position are the sole source for the next calls. The
        // check after the passes shows that binding put nothing back.
        Params(command).Empty();
        // Makes room before the first Bind: eight places for the positions 0 to 7.
        command->GetBoundValues_().Resize(static_cast<int>(values.size()));
        // Twice: the second time over the values of the first.
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < values.size(); ++i)
                command->Bind(static_cast<int>(i), name(i), values[i]);
            command->ExecuteBound();
            const auto byPosition = db.Calls().back();
            EXPECT_EQ(byPosition.types, byParameters.types);
            // Checked first because the loop below uses the number of values as its limit.
            ASSERT_EQ(byPosition.values.size(), values.size());
            for (std::size_t i = 0; i < values.size(); ++i) {
                EXPECT_EQ(byPosition.values[i].v.vt, byParameters.values[i].v.vt) << i;
                EXPECT_EQ(byPosition.ValueText(i), byParameters.ValueText(i)) << i;
            }
        }
        EXPECT_TRUE(Params(command).IsEmpty());
    }
    const auto command = CommandOn(Tablora::dtMSSQL);
    command->GetBoundValues_().Resize(1);
    // Binding a value that holds nothing is refused with the same text as creating a parameter
    // from it, so a caller sees one message whichever way it passes values.
    EXPECT_EQ(KelmarTest::RaisedText([&] { command->Bind(0, u"N", Value()); }),
              KelmarTest::RaisedText([&] { Params(command).CreateParam_(u"N", Value()); }));
}
