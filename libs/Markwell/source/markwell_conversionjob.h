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

} // namespace Markwell
