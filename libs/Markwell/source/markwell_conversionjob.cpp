/*
 * Builds a ConversionJob from element start and end events and reports a broken rule as a
 * JobFault. StartElement checks where an element stands and which attributes it has, stores its
 * values in m_job and pushes its name on m_open; EndElement pops that name. The top of m_open is
 * thus the current parent, which CheckParent compares against. An empty JobFault means success,
 * and the events have to arrive in document order.
 */
#include "markwell_conversionjob.h"

#include <Textura_NumberText.h>

#include <algorithm>

namespace Markwell {

bool ReadJobFlag(const Textura::LightStringT<char16_t>& text, bool fallback)
{
    if (text.IsEmpty())
        return fallback;
    Textura::StringIteratorT<char16_t> it(text.c_str(), text.Length());
    bool value = fallback;
    // The value counts only when GetBool reports success, so unreadable text gives the fallback
    // even if GetBool has touched value.
    return it.GetBool(value) ? value : fallback;
}

JobFault ConversionJobCollector::CheckParent(std::u16string_view qName, std::u16string_view parent) const
{
    if (m_open.empty())
        return {JobFault::InvalidRootElement, std::u16string(qName), {}};
    if (m_open.back() != parent)
        return {JobFault::ParentElementExpected, std::u16string(qName), std::u16string(parent)};
    return {};
}

JobFault ConversionJobCollector::StartElement(std::u16string_view qName, const AttributeLookup& attribute)
{
    using namespace JobNames;
    // A required attribute: absent and empty are the same.
    std::u16string_view value;
    const auto require = [&](std::u16string_view name) {
        value = attribute(name);
        return value.empty()
                   ? JobFault{JobFault::AttributeMissing, std::u16string(qName), std::u16string(name)}
                   : JobFault{};
    };
    const auto text = [](std::u16string_view v) {
        return Textura::StringT<char16_t>(v.data(), int(v.size()));
    };

    if (qName == kRoot) {
        if (!m_open.empty())
            return {JobFault::MustBeRootElement, std::u16string(qName), {}};
        const struct
        {
            const char16_t* name;
            bool* flag;
            bool fallback; // when absent or unreadable
        } flags[] = {{kSendOutputToSystem, &m_job.m_bSendOutputToSystem, true},
                     {kExitAfterConvertion, &m_job.m_bExitAfterConvertion, false},
                     {kDeleteSourceAfterConversion, &m_job.m_bDeleteSourceDataAfterConversion, false}};
        for (const auto& f : flags)
            *f.flag = ReadJobFlag(text(attribute(f.name)), f.fallback);
    } else if (qName == kXMLFile || qName == kXSLTFile || qName == kOutputFile) {
        // Position is tested before attributes, so a misplaced element is reported for its parent
        // even if Path is missing too.
        if (JobFault fault = CheckParent(qName, kRoot))
            return fault;
        if (JobFault fault = require(kPath))
            return fault;
        Textura::StringT<char16_t>& path = qName == kXMLFile    ? m_job.m_strXMLFileName
                                           : qName == kXSLTFile ? m_job.m_strXSLTFileName
                                                                : m_job.m_strOutputFileName;
        path = text(value);
    } else if (qName == kParameters) {
        if (JobFault fault = CheckParent(qName, kRoot))
            return fault;
    } else if (qName == kParameter) {
        if (JobFault fault = CheckParent(qName, kParameters))
            return fault;
        if (JobFault fault = require(kName))
            return fault;
        // Copied before the next require call, which overwrites the shared value; otherwise the
        // name would be replaced by the parameter's value.
        const Textura::StringT<char16_t> name = text(value);
        if (JobFault fault = require(kValue))
            return fault;
        m_job.m_Parameters.emplace_back(name, text(value));
    } else {
        return {JobFault::UnrecognizedElement, std::u16string(qName), {}};
    }
    // Reached only when the checks have passed, so a refused element is never on the stack.
    m_open.emplace_back(qName);
    return {};
}

JobFault ConversionJobCollector::EndElement(std::u16string_view qName)
{
    if (m_open.empty())
        return {JobFault::ElementNotOpen, std::u16string(qName), {}};
    // With Parameters open inside XSLTConvertionData, an end tag for XSLTConvertionData gives
    // ElementNotClosed naming Parameters, the element still open, not the tag that arrived.
    if (m_open.back() != qName)
        return {JobFault::ElementNotClosed, m_open.back(), {}};
    m_open.pop_back();
    return {};
}

} // namespace Markwell
