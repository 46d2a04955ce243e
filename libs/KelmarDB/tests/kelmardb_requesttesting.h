// What the tests of the SQL request handlers share: a request service bound to the
// handlers under test whose requests get the test's connection, and the transaction
// sequence that runs on both SQLite and the PostgreSQL test server.
#pragma once

#include <kelmardb_requesthandlers.h>

#include <Tablora_DynamicRequests.h>
#include <Tablora_FieldValues.h>
#include <ZEPT_Properties.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>
#include <kelmar/testing/UserStore.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace KelmarDBTest {

using String = Textura::StringT<char16_t>;
using RequestPtr = Holdwell::CoPtr<Askwell::IDynamicRequest>;

// The in-process request service of an environment whose connection provider hands
// out `connection`, with the handlers bound as a session binds them.
class RequestSession
{
public:
    explicit RequestSession(const Holdwell::CoPtr<Tablora::IConnection>& connection)
    {
        m_environment->Offer(uuidT<Tablora::IConnectionProvider>::uuid(),
                             Holdwell::CoPtr<Tablora::IConnectionProvider>(connection).Get());
        m_service = Tablora::CreateDynamicRequestService(m_environment.Get());
        Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder>(m_service)->BindHandler(
            u"Kelmar/TransactionService",
            KelmarDB::CreateDynamicRequestHandler_TransactionService(m_environment.Get()));
    }
    ~RequestSession()
    {
        // The service keeps the handlers, and the environment holds the connection.
        m_service = nullptr;
        m_environment->ClearOffers();
    }
    RequestSession(const RequestSession&) = delete;
    RequestSession& operator=(const RequestSession&) = delete;

    // The request, executed.
    RequestPtr Run(const char16_t* uri, const char16_t* name) const
    {
        const RequestPtr request = m_service->CreateRequest();
        request->SetURI(uri);
        request->SetName(name);
        request->Execute();
        return request;
    }
    RequestPtr Transaction(const char16_t* name) const { return Run(u"Kelmar/TransactionService", name); }
    bool InTransaction() const
    {
        bool answer = false;
        ZEPT::Convert(answer, Transaction(u"InTransaction")->GetResult(u"Result"));
        return answer;
    }

private:
    Holdwell::CoPtr<KelmarTest::Environment> m_environment{
        new Holdwell::UnknownImplT<KelmarTest::Environment>};
    Holdwell::CoPtr<Askwell::IDynamicRequestService> m_service;
};

inline std::vector<long> Ids(Tablora::IConnection& connection)
{
    std::vector<long> ids;
    const Holdwell::CoPtr<Tablora::IRecordset> rows =
        connection.OpenRecordset(Textura::StringT<char16_t>(u"SELECT ID FROM KDB_TXN ORDER BY ID"),
                                 adOpenStatic, adLockReadOnly, adUseClient);
    for (; !rows->GetEOF(); rows->MoveNext())
        ids.push_back(Tablora::GetLongValue(rows->GetFields(), 0));
    return ids;
}

// The counted levels of the transaction requests on `connection`, which holds the
// table KDB_TXN (ID integer); `other` opens a second connection to the same database,
// which sees only what was committed.
inline void CheckTransactionRequests(const Holdwell::CoPtr<Tablora::IConnection>& connection,
                                     const std::function<Holdwell::CoPtr<Tablora::IConnection>()>& other)
{
    const RequestSession session(connection);
    EXPECT_FALSE(session.InTransaction());

    session.Transaction(u"BeginTransaction");
    session.Transaction(u"BeginTransaction");
    session.Transaction(u"CommitTransaction");
    EXPECT_TRUE(session.InTransaction());
    session.Transaction(u"CommitTransaction");
    EXPECT_FALSE(session.InTransaction());

    // The inner level is a savepoint: its rollback takes back its own row only, and
    // the outer transaction stays open until its commit.
    session.Transaction(u"BeginTransaction");
    connection->ExecuteCommand(Textura::StringT<char16_t>(u"INSERT INTO KDB_TXN (ID) VALUES (1)"));
    session.Transaction(u"BeginTransaction");
    connection->ExecuteCommand(Textura::StringT<char16_t>(u"INSERT INTO KDB_TXN (ID) VALUES (2)"));
    EXPECT_EQ(Ids(*connection), (std::vector<long>{1, 2}));
    session.Transaction(u"RollbackTransaction");
    EXPECT_TRUE(session.InTransaction());
    EXPECT_EQ(Ids(*connection), (std::vector<long>{1}));
    session.Transaction(u"CommitTransaction");
    EXPECT_FALSE(session.InTransaction());
    const Holdwell::CoPtr<Tablora::IConnection> reader = other();
    EXPECT_EQ(Ids(*reader), (std::vector<long>{1}));
    reader->Close();

    // A rollback at the outermost level takes back the whole transaction.
    session.Transaction(u"BeginTransaction");
    connection->ExecuteCommand(Textura::StringT<char16_t>(u"INSERT INTO KDB_TXN (ID) VALUES (3)"));
    session.Transaction(u"RollbackTransaction");
    EXPECT_FALSE(session.InTransaction());
    EXPECT_EQ(Ids(*connection), (std::vector<long>{1}));
}

} // namespace KelmarDBTest
