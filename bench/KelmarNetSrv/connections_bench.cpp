// Eight threads reserving a connection, running "SELECT 1" on it and releasing it,
// through the server session's connection provider (the connection service's pool
// behind the environment's choice of connection) and on a connection pool used
// directly, over the same SQLite store.
#include "kelmarnetsrv_testing.h"

#include <Tablora_ConnectionPool.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>

namespace {

using namespace KelmarNetSrvTest;

constexpr int kThreads = 8;
constexpr int kCycles = 10000;

// One store and one logged-on server session for the whole program.
struct Fixture
{
    Fixture()
    {
        server = KelmarNetSrv::Server::CreateServer(false);
        server->GetSession_()->GetConnectionService_()->Logon(store.LogonDef());
        provider = server->GetSession()->GetServices()->GetService<Tablora::IConnectionProvider>();
        pool = Tablora::CreateConnectionPool(100, 120000);
        pool->Logon(Lexmoor::ConnectionString(store.ConnString()), Tablora::SessionCommands());
    }

    ServerStore store;
    Holdwell::CoPtr<KelmarNetSrv::Server> server;
    Holdwell::CoPtr<Tablora::IConnectionProvider> provider;
    Holdwell::CoPtr<Tablora::IConnectionPool> pool;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

const String kSelect(u"SELECT 1");

void BM_ReserveRunRelease(benchmark::State& state)
{
    Tablora::IConnectionProvider& provider = *Shared().provider;
    for (auto _ : state) {
        provider.ReserveConnectionForThread();
        provider.GetConnection()->ExecuteCommand(kSelect);
        provider.ReleaseConnectionForThread();
    }
}
BENCHMARK(BM_ReserveRunRelease)->Threads(kThreads)->Iterations(kCycles)->UseRealTime();

void BM_ReserveRunRelease__pool(benchmark::State& state)
{
    Tablora::IConnectionPool& pool = *Shared().pool;
    const Holdwell::CoPtr<Tablora::IConnection> any;
    for (auto _ : state) {
        pool.ReserveConnectionForThread(any);
        pool.GetConnection()->ExecuteCommand(kSelect);
        pool.ReleaseConnectionForThread(any);
    }
}
BENCHMARK(BM_ReserveRunRelease__pool)->Threads(kThreads)->Iterations(kCycles)->UseRealTime();

} // namespace
