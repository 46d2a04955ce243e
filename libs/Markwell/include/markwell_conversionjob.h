// The content of a conversion-job file: the XML file, the stylesheet to apply to
// it, the output file, the stylesheet's parameters in file order (names may
// repeat), and three flags for the conversion program.
//
//   element               parent               attributes
//   XSLTConvertionData    none (the root)      SendOutputToSystem (default true),
//                                              ExitAfterConvertion (default false),
//                                              DeleteSourceAfterConversion (default false)
//   XMLFile               XSLTConvertionData   Path (required; the last element counts)
//   XSLTFile              XSLTConvertionData   Path (as above)
//   OutputFile            XSLTConvertionData   Path (as above)
//   Parameters            XSLTConvertionData   none; written only when there are parameters
//   Parameter             Parameters           Name and Value (both required)
//
// Names are compared exactly. Flags are written "true" and "false" and read with
// ReadJobFlag. A required attribute whose value is empty counts as missing, so a
// parameter with an empty value cannot be stored in a job.
#pragma once

#include <Textura_String.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Markwell {

namespace JobNames {
inline constexpr char16_t kRoot[] = u"XSLTConvertionData";
inline constexpr char16_t kXMLFile[] = u"XMLFile";
inline constexpr char16_t kXSLTFile[] = u"XSLTFile";
inline constexpr char16_t kOutputFile[] = u"OutputFile";
inline constexpr char16_t kParameters[] = u"Parameters";
inline constexpr char16_t kParameter[] = u"Parameter";
inline constexpr char16_t kPath[] = u"Path";
inline constexpr char16_t kName[] = u"Name";
inline constexpr char16_t kValue[] = u"Value";
inline constexpr char16_t kSendOutputToSystem[] = u"SendOutputToSystem";
inline constexpr char16_t kExitAfterConvertion[] = u"ExitAfterConvertion";
inline constexpr char16_t kDeleteSourceAfterConversion[] = u"DeleteSourceAfterConversion";
} // namespace JobNames

using JobParameter = std::pair<Textura::StringT<char16_t>, Textura::StringT<char16_t>>;

struct ConversionJob
{
    Textura::StringT<char16_t> m_strXMLFileName;
    Textura::StringT<char16_t> m_strXSLTFileName;
    Textura::StringT<char16_t> m_strOutputFileName;
    std::vector<JobParameter> m_Parameters;
    bool m_bDeleteSourceDataAfterConversion = false;
    bool m_bExitAfterConvertion = false;
    bool m_bSendOutputToSystem = true;
};

// A flag's text: after leading blanks and ignoring case, "true" and "yes" are
// true, "false" and "no" false, a single t or y true and f or n false, a whole
// number true unless 0; anything else gives `fallback`.
bool ReadJobFlag(const Textura::LightStringT<char16_t>& text, bool fallback);

inline const char16_t* WriteJobFlag(bool value)
{
    return value ? u"true" : u"false";
}

// Writes the job through an XML write stream (BeginWriteElement, WriteAttribute,
// EndWriteElement): the root with its three flags, the three paths (also when
// empty), then the parameters in list order when there are any.
template <class Stream>
void WriteConversionJob(Stream& stream, const ConversionJob& job)
{
    using namespace JobNames;
    stream.BeginWriteElement(kRoot);
    stream.WriteAttribute(kSendOutputToSystem, WriteJobFlag(job.m_bSendOutputToSystem));
    stream.WriteAttribute(kExitAfterConvertion, WriteJobFlag(job.m_bExitAfterConvertion));
    stream.WriteAttribute(kDeleteSourceAfterConversion, WriteJobFlag(job.m_bDeleteSourceDataAfterConversion));
    const std::pair<const char16_t*, const Textura::StringT<char16_t>*> files[] = {
        {kXMLFile, &job.m_strXMLFileName},
        {kXSLTFile, &job.m_strXSLTFileName},
        {kOutputFile, &job.m_strOutputFileName}};
    for (const auto& [element, path] : files) {
        stream.BeginWriteElement(element);
        stream.WriteAttribute(kPath, *path);
        stream.EndWriteElement(element);
    }
    if (!job.m_Parameters.empty()) {
        stream.BeginWriteElement(kParameters);
        for (const JobParameter& parameter : job.m_Parameters) {
            stream.BeginWriteElement(kParameter);
            stream.WriteAttribute(kName, parameter.first);
            stream.WriteAttribute(kValue, parameter.second);
            stream.EndWriteElement(kParameter);
        }
        stream.EndWriteElement(kParameters);
    }
    stream.EndWriteElement(kRoot);
}

// A format fault found while reading a job, with the arguments of the reading
// frame's error of the same name: MustBeRootElement, InvalidRootElement,
// UnrecognizedElement and ElementNotOpen (element); ParentElementExpected
// (element, expected parent); AttributeMissing (element, attribute);
// ElementNotClosed (the innermost open element).
struct JobFault
{
    enum Kind
    {
        None,
        MustBeRootElement,
        InvalidRootElement,
        ParentElementExpected,
        AttributeMissing,
        UnrecognizedElement,
        ElementNotOpen,
        ElementNotClosed
    };
    Kind kind = None;
    std::u16string element;
    std::u16string other;

    explicit operator bool() const { return kind != None; }
};

// Collects a job from the start and end elements of a read, by qualified name.
// It is not emptied between reads; a failed read keeps what came before the fault.
class ConversionJobCollector
{
public:
    // The value of the element's attribute of that name; empty when it is absent.
    using AttributeLookup = std::function<std::u16string_view(std::u16string_view name)>;

    JobFault StartElement(std::u16string_view qName, const AttributeLookup& attribute);
    JobFault EndElement(std::u16string_view qName);
    const ConversionJob& Job() const { return m_job; }

private:
    JobFault CheckParent(std::u16string_view qName, std::u16string_view parent) const;

    ConversionJob m_job;
    std::vector<std::u16string> m_open; // names of the open elements, innermost last
};

} // namespace Markwell
