// Writing a static record set's changes back to its table. A record set can be
// changed only when every column it shows comes from one table whose whole primary
// key is among them; the row's key values as read identify it in the table.
//
//   | change | statement                                                         |
//   |--------|-------------------------------------------------------------------|
//   | add    | INSERT INTO "T" ("a", "b") VALUES (?, ?)   the columns given       |
//   |        | INSERT INTO "T" DEFAULT VALUES             when none was given      |
//   | change | UPDATE "T" SET "a" = ? WHERE "k" = ?       the columns changed      |
//   | delete | DELETE FROM "T" WHERE "k" = ?                                       |
//
// Names are the provider's own base names, quoted with double quotes (a double
// quote inside doubled); every value is a bound parameter. A change or deletion
// that does not meet exactly one row fails and changes nothing in the record set.
#pragma once

#include "provider.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::dataaccess {

struct WriteTarget
{
    std::u16string table;
    std::vector<std::size_t> keys; // result columns of the primary key, in key order
};

// The target of a record set with these columns; nullopt when it cannot be changed.
std::optional<WriteTarget> FindWriteTarget(Session& session, const std::vector<ColumnInfo>& columns);

// The name in double quotes.
std::u16string QuoteName(std::u16string_view name);

HRESULT InsertRow(Session& session, const WriteTarget& target, const std::vector<ColumnInfo>& columns,
                  std::span<const Value> row, const std::vector<bool>& given, LONG timeout,
                  ErrorList& errors);
HRESULT UpdateRow(Session& session, const WriteTarget& target, const std::vector<ColumnInfo>& columns,
                  std::span<const Value> original, std::span<const Value> row,
                  const std::vector<bool>& changed, LONG timeout, ErrorList& errors);
HRESULT DeleteRow(Session& session, const WriteTarget& target, const std::vector<ColumnInfo>& columns,
                  std::span<const Value> original, LONG timeout, ErrorList& errors);

} // namespace platform::dataaccess
