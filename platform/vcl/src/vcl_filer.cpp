/*
 * Provides the base of the stream filers and a process-wide table that maps an integer type to its
 * pair of name conversion functions. Registration and lookup share one table under one mutex,
 * while the two map functions at the end search a table given by the caller and need no lock.
 */
#include "platform/vcl/vcl_filer.h"

#include "platform/vcl/vcl_classinfo.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Vcl {

// A buffer size of zero or less falls back to 4096.
TFiler::TFiler(TStream* stream, int bufSize) : m_stream(stream), m_bufSize(bufSize > 0 ? bufSize : 4096)
{
    FAULTER_ASSERT(stream != nullptr, "vcl_filer", __LINE__);
}

TClass TFiler::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TFiler", &TObject::ClassInfo};
    return &kClass;
}

TClass TFiler::ClassType() const
{
    return ClassInfo();
}

// ---- identifiers of integer types ----------------------------------------------------

namespace {

struct IntegerConsts
{
    const TTypeInfo* type;
    TIdentToInt identToInt;
    TIntToIdent intToIdent;
};

struct IntegerConstsTable
{
    std::mutex lock;
    std::vector<IntegerConsts> entries;
};

IntegerConstsTable& TheTable()
{
    // Built at the first call, so a registration made from another file's static initialiser
    // already finds it.
    static IntegerConstsTable table;
    return table;
}

const IntegerConsts* Find(const IntegerConstsTable& table, const TTypeInfo* type)
{
    // Types are told apart by the address of their record, not by name. The pointer returned goes
    // into the vector, so it may be used just while the caller holds the lock.
    const auto it = std::find_if(table.entries.begin(), table.entries.end(),
                                 [&](const IntegerConsts& e) { return e.type == type; });
    return it == table.entries.end() ? nullptr : &*it;
}

} // namespace

void RegisterIntegerConsts(const TTypeInfo* integerType, TIdentToInt identToInt, TIntToIdent intToIdent)
{
    IntegerConstsTable& table = TheTable();
    const std::lock_guard<std::mutex> hold(table.lock);
    // An earlier entry of the type is dropped first: registering again replaces the pair, and a
    // type has at most one entry.
    std::erase_if(table.entries, [&](const IntegerConsts& e) { return e.type == integerType; });
    table.entries.push_back({integerType, identToInt, intToIdent});
}

void UnregisterIntegerConsts(const TTypeInfo* integerType)
{
    IntegerConstsTable& table = TheTable();
    const std::lock_guard<std::mutex> hold(table.lock);
    std::erase_if(table.entries, [&](const IntegerConsts& e) { return e.type == integerType; });
}

TIdentToInt FindIdentToInt(const TTypeInfo* integerType)
{
    IntegerConstsTable& table = TheTable();
    const std::lock_guard<std::mutex> hold(table.lock);
    const IntegerConsts* entry = Find(table, integerType);
    // The function pointer is copied out under the lock; the caller runs the function after it is
    // released.
    return entry ? entry->identToInt : nullptr;
}

TIntToIdent FindIntToIdent(const TTypeInfo* integerType)
{
    IntegerConstsTable& table = TheTable();
    const std::lock_guard<std::mutex> hold(table.lock);
    const IntegerConsts* entry = Find(table, integerType);
    return entry ? entry->intToIdent : nullptr;
}

bool IdentToInt(const AnsiString& ident, std::int32_t& value, std::span<const TIdentMapEntry> map)
{
    // The first match wins, and value keeps its old content when there is none.
    for (const TIdentMapEntry& entry : map)
        if (SameText(entry.Name, ident)) {
            value = entry.Value;
            return true;
        }
    return false;
}

bool IntToIdent(std::int32_t value, AnsiString& ident, std::span<const TIdentMapEntry> map)
{
    // Where two names share a value, the one listed first is given back.
    for (const TIdentMapEntry& entry : map)
        if (entry.Value == value) {
            ident = entry.Name;
            return true;
        }
    return false;
}

} // namespace Vcl
