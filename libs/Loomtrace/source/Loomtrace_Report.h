// The pieces of the deadlock report: the XML writer it goes through and the texts
// of its attribute values. Internal to the library.
#pragma once

#include <Chronel_DateTime.h>
#include <Textura_String.h>

#include <cstdint>
#include <string>

namespace Loomtrace {

// Writes UTF-8 XML: elements opened and closed in order, attributes of the element
// just opened. Values are escaped; characters XML 1.0 forbids become U+FFFD.
class ReportWriter
{
public:
    void OpenElement(const char* name);
    void WriteAttribute(const char* name, const Textura::StringT<char>& value);
    void CloseElement();
    // The document, with its declaration; every open element is closed first.
    Textura::StringT<char> Text();

private:
    void FinishStartTag();

    std::string m_Text;
    std::basic_string<const char*> m_Open;
    bool m_bStartTagOpen = false;
};

// "0x" and upper-case hexadecimal digits of the id as a signed 32-bit number; "0" for 0.
Textura::StringT<char> ThreadIdText(std::uint32_t id);
// The last component of a source path: after the last "\", else after the last ":";
// a trailing "." is dropped.
Textura::StringT<char> ReduceFileName(const char* path);
// A recorded time in the display form of the user's locale, as UTF-8.
Textura::StringT<char> TimeText(const Chronel::DateTime& time);

// The "Time", "FileName" and "Line" attributes of a lock or a wait.
void WriteWhere(ReportWriter& xml, const Chronel::DateTime& time, const char* file, int line);

} // namespace Loomtrace
