// Helpers of the query model's tests: XML writers into memory and libxml2's
// reading of what they wrote.
#pragma once

#include <Askwell_QueryParam.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <markwell_xmlwritestream.h>
#include <vosk_XMLWriteStream.h>

#include <kelmar/testing/FakeRequestService.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace AskwellTest {

using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;

struct XmlDocument
{
    XmlDocument()
        : memory(Streams::DynamicMemTextWriteStreamT<char>::Create()),
          xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), false)
    {}
    std::string Text() const
    {
        const Textura::StringT<char> text = memory->GetString();
        return std::string(text.IsEmpty() ? "" : text.c_str(), text.Length());
    }

    Holdwell::CoPtr<Streams::DynamicMemTextWriteStreamT<char>> memory;
    Markwell::XMLWriteStream xml;
};

// The UTF-8 text that `write` writes through a vosk XML write stream.
inline std::string Written(const std::function<void(const vosk::IXMLWriteStreamPtr&)>& write)
{
    const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    write(vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), 65001));
    const Textura::StringT<char> text = memory->GetString();
    return std::string(text.IsEmpty() ? "" : text.c_str(), text.Length());
}

// What xmllint prints for `arguments` on a file holding `xml`, errors included.
inline std::string Xmllint(const std::string& xml, const std::string& arguments)
{
    char path[] = "/tmp/askwell-xml-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "<no file>";
    close(fd);
    std::ofstream(path, std::ios::binary) << xml;
    const std::string command = "xmllint " + arguments + " " + path + " 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    std::remove(path);
    if (!out.empty() && out.back() == '\n') // xmllint ends its output with a line end
        out.pop_back();
    return out;
}

// What libxml2's xmllint reads at `xpath` of `xml` (a string value, UTF-8).
inline std::string ReadBack(const std::string& xml, const std::string& xpath)
{
    return Xmllint(xml, "--xpath 'string(" + xpath + ")'");
}

// Whether libxml2 finds `xml` well-formed, namespaces included (its complaint if not).
inline ::testing::AssertionResult WellFormed(const std::string& xml)
{
    const std::string complaint = Xmllint(xml, "--noout");
    if (complaint.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << complaint << "\n" << xml;
}

using Request = Holdwell::CoPtr<Askwell::IDynamicRequest>;
using Props = ZEPT::IEditPropertiesPtr;
using PropsC = Holdwell::CoPtrC<ZEPT::IProperties>;

// A new request of a fake service.
inline Holdwell::CoPtr<Askwell::IDynamicRequest> NewRequest(const char16_t* name = u"",
                                                            const char16_t* ns = u"")
{
    static const auto service = KelmarTest::FakeRequestService::Create();
    const Holdwell::CoPtr<Askwell::IDynamicRequest> request = service->CreateRequest();
    request->SetName(name);
    request->SetNamespace(ns);
    return request;
}

inline Textura::LightStringT<char> View(const std::string& xml)
{
    return Textura::LightStringT<char>(xml.data(), static_cast<int>(xml.size()));
}

inline std::u16string Wide(const Textura::StringT<char16_t>& s)
{
    return std::u16string(s.IsEmpty() ? u"" : s.c_str(), s.Length());
}

// Texts beyond ASCII as a document holds them and as they read: letters of two, three
// and four bytes, a text longer than a short value, and references.
struct TextBeyondASCII
{
    std::string written;
    std::u16string read;
};
inline std::vector<TextBeyondASCII> TextsBeyondASCII()
{
    TextBeyondASCII longer{"", u""};
    for (int i = 0; i < 40; ++i) {
        longer.written += "\xC3\xA4";
        longer.read += u'\u00e4';
    }
    return {{"Gr\xC3\xBC\303\237e \xE2\x82\xAC \xF0\x9F\x98\x80", u"Gr\u00fc\u00dfe \u20ac \U0001F600"},
            longer,
            {"&#xE4;&amp; &lt;\xC3\xA4", u"\u00e4& <\u00e4"}};
}

// The message of what `raise` raises, as UTF-16.
inline std::u16string WideRaised(const std::function<void()>& raise)
{
    const auto info = KelmarTest::Raised(raise);
    Textura::StringT<char16_t> message;
    if (info)
        message.CopyCP(0, info->GetMessage(), info->GetMessageLength());
    return Wide(message);
}

inline Holdwell::CoPtr<Askwell::IQueryParam> Param(const char16_t* name, const char* type,
                                                   const char16_t* text)
{
    return Holdwell::CoPtr<Askwell::IQueryParam>(
        Askwell::QueryParam::Create(name, Askwell::QueryValue(Askwell::QueryParam::CreateValue(type, text))));
}

} // namespace AskwellTest
