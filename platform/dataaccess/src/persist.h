// A record set's rows in ADO's XML persistence form: the rowset schema
// ("s:Schema" with one "s:AttributeType" per column) and then "rs:data" with one
// "z:row" per row, whose attributes are the row's non-null values.
#pragma once

#include "provider.h"

#include <span>
#include <string>
#include <vector>

namespace platform::dataaccess {

// Writes `rows`, in this order, with their `columns` into the open file `fd` as
// UTF-8. A failure to write is an HRESULT with `problem` naming it.
HRESULT WriteRowsetXml(const std::vector<ColumnInfo>& columns,
                       const std::vector<std::span<const Value>>& rows, int fd, std::u16string& problem);

} // namespace platform::dataaccess
