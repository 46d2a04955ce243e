#include "Tablora_TableDefs.h"

#include <mutex>

namespace Tablora {

namespace {

std::mutex g_hookLock;
CreateTableDefsDo g_hook;

} // namespace

Holdwell::CoPtr<ITableDefs> CreateTableDefs(DriverType type, DBConnection* connection)
{
    CreateTableDefsDo hook;
    {
        std::lock_guard guard(g_hookLock);
        hook = g_hook;
    }
    return hook ? hook(type, connection) : Holdwell::CoPtr<ITableDefs>();
}

CreateTableDefsDo SetCreateTableDefsDo(CreateTableDefsDo hook)
{
    std::lock_guard guard(g_hookLock);
    std::swap(g_hook, hook);
    return hook;
}

} // namespace Tablora
