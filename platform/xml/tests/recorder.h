// A SAX handler that writes every event as one line of text, for exact comparison.
#pragma once

#include "platform/codepage.h"
#include "platform/xmlsax.h"

#include <string>
#include <vector>

#include <kelmar/testing/TreePaths.h>

namespace xmltest {

inline std::string U8(std::u16string_view text)
{
    return platform::ToUtf8(text);
}

inline std::u16string U16(std::string_view text)
{
    return platform::FromUtf8(text);
}

inline std::u16string DataPath(const char* name)
{
    return U16(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/" + name);
}

class Recorder : public platform::xml::ISaxHandler
{
public:
    // Adjacent text pieces are joined: the parser may split text anywhere.
    std::vector<std::string> events;
    // Kept apart from events, so that a reported error does not disturb an exact comparison of the
    // events.
    std::vector<platform::xml::ErrorInfo> errors;

    void StartDocument() override { Add("doc{"); }
    void EndDocument() override { Add("}doc"); }
    void StartElement(std::u16string_view uri, std::u16string_view local, std::u16string_view qName,
                      const platform::xml::Attributes& attributes) override
    {
        // The form is the name as written, the namespace in braces and the local name, then the
        // attributes in their order: "<k:Doc {urn:k}Doc k:a=1". Without a namespace the braces
        // stay empty, as in "<r {}r".
        std::string line = "<" + U8(qName) + " {" + U8(uri) + "}" + U8(local);
        for (int i = 0; i < attributes.Count(); ++i)
            line += " " + U8(attributes.QName(i)) + "=" + U8(attributes.Value(i));
        Add(line);
    }
    void EndElement(std::u16string_view, std::u16string_view, std::u16string_view qName) override
    {
        Add("</" + U8(qName));
    }
    void Characters(std::u16string_view text) override
    {
        // rfind with position 0 tests only the start of the event, so it is a prefix check. After
        // "text:a", a piece "b" gives "text:ab"; after a tag it begins a new event.
        if (!events.empty() && events.back().rfind("text:", 0) == 0)
            events.back() += U8(text);
        else
            Add("text:" + U8(text));
    }
    // Returns normally, so recording an error does not itself end the parse.
    void Error(const platform::xml::ErrorInfo& error) override { errors.push_back(error); }

private:
    void Add(std::string line) { events.push_back(std::move(line)); }
};

} // namespace xmltest
