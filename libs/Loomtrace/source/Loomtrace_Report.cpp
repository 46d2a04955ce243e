#include "Loomtrace_Report.h"

#include <platform/codepage.h>

#include <cstring>
#include <string>

namespace Loomtrace {

void ReportWriter::FinishStartTag()
{
    if (m_bStartTagOpen) {
        m_Text += '>';
        m_bStartTagOpen = false;
    }
}

void ReportWriter::OpenElement(const char* name)
{
    FinishStartTag();
    m_Text += '<';
    m_Text += name;
    m_Open.push_back(name);
    m_bStartTagOpen = true;
}

void ReportWriter::WriteAttribute(const char* name, const Textura::StringT<char>& value)
{
    m_Text += ' ';
    m_Text += name;
    m_Text += "=\"";
    for (int i = 0; i < value.Length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value.c_str()[i]);
        switch (c) {
        case '&':
            m_Text += "&amp;";
            break;
        case '<':
            m_Text += "&lt;";
            break;
        case '>':
            m_Text += "&gt;";
            break;
        case '"':
            m_Text += "&quot;";
            break;
        case '\t':
            m_Text += "&#9;";
            break;
        case '\n':
            m_Text += "&#10;";
            break;
        case '\r':
            m_Text += "&#13;";
            break;
        default:
            if (c < 0x20)
                m_Text += "\xEF\xBF\xBD";
            else
                m_Text += static_cast<char>(c);
        }
    }
    m_Text += '"';
}

void ReportWriter::CloseElement()
{
    if (m_Open.empty())
        return;
    if (m_bStartTagOpen) {
        m_Text += "/>";
        m_bStartTagOpen = false;
    } else {
        m_Text += "</";
        m_Text += m_Open.back();
        m_Text += '>';
    }
    m_Open.pop_back();
}

Textura::StringT<char> ReportWriter::Text()
{
    while (!m_Open.empty())
        CloseElement();
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + m_Text;
    return Textura::StringT<char>(document.data(), static_cast<int>(document.size()));
}

Textura::StringT<char> ThreadIdText(std::uint32_t id)
{
    Textura::StringT<char> text;
    text.FromInt(static_cast<int>(id), 16, true);
    return text;
}

Textura::StringT<char> ReduceFileName(const char* path)
{
    if (!path)
        return Textura::StringT<char>();
    const char* start = std::strrchr(path, '\\');
    if (!start)
        start = std::strrchr(path, ':');
    start = start ? start + 1 : path;
    int length = static_cast<int>(std::strlen(start));
    if (length > 0 && start[length - 1] == '.')
        --length;
    return Textura::StringT<char>(start, length);
}

Textura::StringT<char> TimeText(const Chronel::DateTime& time)
{
    const Textura::StringT<char16_t> text = time.ToStringW(1024); // the user's default locale
    const std::string utf8 = platform::ToUtf8(std::u16string_view(text.c_str(), text.Length()));
    return Textura::StringT<char>(utf8.data(), static_cast<int>(utf8.size()));
}

void WriteWhere(ReportWriter& xml, const Chronel::DateTime& time, const char* file, int line)
{
    xml.WriteAttribute("Time", TimeText(time));
    xml.WriteAttribute("FileName", ReduceFileName(file));
    Textura::StringT<char> number;
    number.FromInt(line, 10, false);
    xml.WriteAttribute("Line", number);
}

} // namespace Loomtrace
