// Helpers of the time-range tests: dates and ranges written the way people read
// them, and the errors they raise.
#pragma once

#include "KelmarLtm_TimeObjects.h"

#include <KelmarLtm_TimeRange.h>

#include <platform/registry_testing.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/Text.h>

#include <cstdio>
#include <string>

namespace KelmarLtmTest {

using KelmarTest::AssertedCondition;
using KelmarTest::Narrow;
using KelmarTest::RaisedText;
using KelmarTest::Wide;

inline Chronel::Date D(int year, int month, int day)
{
    return Chronel::Date(year, month, day, Chronel::Date::calAuto);
}

inline KelmarLtm::TimeRange R(const Chronel::Date& start, const Chronel::Date& end)
{
    return KelmarLtm::TimeRange(start, end);
}

inline std::string Show(const Chronel::Date& date)
{
    if (date.IsEmpty())
        return "-";
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.GetYear(), date.GetMonth(), date.GetDay());
    return text;
}

// "1950-01-01..1950-12-31" for an interval, "{a..b, c..d}" for a set, "empty".
inline std::string Show(const KelmarLtm::TimeRange& range)
{
    using namespace KelmarLtm::Private;
    if (range.IsEmpty())
        return "empty";
    const TimeObject& object = *range.GetObject_();
    if (object.IsTimeInterval())
        return Show(object.GetStartDate()) + ".." + Show(object.GetEndDate());
    const auto& set = static_cast<const TimeSet&>(object);
    std::string text = "{";
    for (int i = 0; i < set.GetCount(); ++i) {
        if (i > 0)
            text += ", ";
        text += Show(set.GetAt(i).Start()) + ".." + Show(set.GetAt(i).End());
    }
    return text + "}";
}

// The language of this program's string tables ("DEU" or "ENU"), in a temporary
// registry for the life of the object.
class ResourceLanguage
{
public:
    explicit ResourceLanguage(const std::u16string& extension) { KelmarTest::SetResourceLanguage(extension); }

private:
    platform::TemporaryRegistry m_registry;
};

} // namespace KelmarLtmTest
