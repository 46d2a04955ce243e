// The criteria of Find and Filter and the keys of Sort, as callers hand them to a
// record set (UTF-16 little-endian input). Each parser must answer or refuse at
// once: a refusal names what it expected and the 1-based position where it stopped,
// never beyond the text's end; an answer holds only named fields, and what it
// parsed can be matched and compared against values of every kind.
#include "criteria.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace platform::dataaccess;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// "<what> at position <n>" with 1 <= n <= length + 1.
void RequirePosition(const std::u16string& error, std::size_t length)
{
    const std::u16string marker = u" at position ";
    const std::size_t at = error.rfind(marker);
    Require(at != std::u16string::npos && at > 0);
    std::size_t n = 0, digits = 0;
    for (std::size_t i = at + marker.size(); i < error.size(); ++i, ++digits) {
        Require(error[i] >= u'0' && error[i] <= u'9');
        n = n * 10 + static_cast<std::size_t>(error[i] - u'0');
    }
    Require(digits > 0 && n >= 1 && n <= length + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);

    const Value samples[] = {Value::Null(),     Value::I4(2),
                             Value::R8(-0.5),   Value::Text(text.substr(0, 64)),
                             Value::Bool(true), Value::Date(45000.25)};
    std::u16string error;
    if (const auto criteria = ParseCriteria(text, &error)) {
        Require(!criteria->groups.empty());
        for (const auto& group : criteria->groups) {
            Require(!group.empty());
            for (const auto& clause : group) {
                Require(!clause.field.empty());
                for (const Value& sample : samples)
                    Matches(clause, sample.Get());
            }
        }
    } else {
        RequirePosition(error, text.size());
    }

    error.clear();
    if (const auto keys = ParseSort(text, &error)) {
        for (const auto& key : *keys)
            Require(!key.field.empty());
    } else {
        RequirePosition(error, text.size());
    }
    for (const Value& a : samples)
        for (const Value& b : samples)
            Require(CompareCells(a.Get(), b.Get()) == -CompareCells(b.Get(), a.Get()));
    return 0;
}
