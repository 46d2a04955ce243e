// The criteria of Find and Filter and the keys of Sort, as record sets take them.
//
//   criteria  clause { (AND | OR) clause }        AND binds tighter than OR
//   clause    field op value
//   field     name | [name]                      matched ignoring case
//   op        = | <> | < | > | <= | >= | LIKE
//   value     number | 'text' ('' for ') | #YYYY-MM-DD[ HH:MM[:SS[.fff]]]# | NULL
//   sort      field [ASC | DESC] { , field [ASC | DESC] }
//
// Text compares ignoring case; LIKE takes * or % for any run and _ or ? for one
// character. A NULL field equals NULL only.
#pragma once

#include "value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dataaccess {

struct Clause
{
    enum Op
    {
        Equal,
        NotEqual,
        Less,
        Greater,
        LessEqual,
        GreaterEqual,
        Like
    };
    std::u16string field;
    Op op = Equal;
    Value value; // VT_NULL for NULL
};

// Clauses joined by AND inside each group, groups joined by OR.
struct Criteria
{
    std::vector<std::vector<Clause>> groups;
};

struct SortKey
{
    std::u16string field;
    bool descending = false;
};

// nullopt for a malformed text; `error` names what and where.
std::optional<Criteria> ParseCriteria(std::u16string_view text, std::u16string* error = nullptr);
std::optional<std::vector<SortKey>> ParseSort(std::u16string_view text, std::u16string* error = nullptr);

// Whether `value` passes the clause.
bool Matches(const Clause& clause, const VARIANT& value);
// Order of two cell values for Sort: NULL first, text ignoring case; -1, 0 or 1.
int CompareCells(const VARIANT& a, const VARIANT& b);

} // namespace platform::dataaccess
