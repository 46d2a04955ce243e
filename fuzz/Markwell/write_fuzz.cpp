// Arbitrary UTF-16 text (unpaired surrogates, controls, "]]>", "--" and all) in every
// place the write stream takes text must still give a document that libxml2 reads,
// in both encodings. The first byte picks the encode-whitespaces flag (bit 0) and
// whether the writer holds its output (bit 1).
#include <markwell_xmlwritestream.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <libxml/parser.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The order of calls is that of a document: the declaration first, a comment before the root, then
// the attribute of "r" before any of its content. Everything from there to EndWriteElement lies
// inside "r", so the result has a single root.
void Write(Markwell::XMLWriteStream& xml, const Textura::LightStringT<char16_t>& text)
{
    xml.WritePI(Markwell::MakeXMLDeclaration(xml.GetEncoding()));
    xml.WriteComment(text);
    xml.BeginWriteElement(u"r", false);
    xml.WriteAttribute(u"a", text);
    xml.WriteText(text);
    xml.WriteCData(text);
    xml.BeginWriteComment(text, false);
    xml.EndWriteComment(false);
    Markwell::XMLElement tree(u"t");
    tree.AddAttribute(u"v", text);
    tree.SetText(text);
    xml.WriteElement(tree);
    // Static, so the template is built once and serves every input and both encodings; the values
    // match its names by position.
    static const Markwell::XMLEmptyElementTemplate element(u"e", {u"a", u"b"});
    const Textura::LightStringT<char16_t> values[] = {text, text};
    xml.WriteEmptyElement(element, values);
    xml.EndWriteElement();
    xml.FlushHeldOutput();
}

void CheckWellFormed(const char* bytes, std::size_t size, const char* encoding)
{
    // The encoding is passed explicitly, and the parser may not use the network. Its messages are
    // silenced, so a null document is the only sign of malformed output; recovery is not
    // requested, so broken markup is not quietly repaired.
    xmlDocPtr doc = xmlReadMemory(bytes, static_cast<int>(size), "fuzz.xml", encoding,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        std::abort();
    xmlFreeDoc(doc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool encodeWhitespaces = data[0] & 1;
    const bool hold = data[0] & 2;
    // An odd byte at the end is dropped: 6 bytes give (6 - 1) / 2 = 2 units. With 1 or 2 bytes the
    // text is empty and is still written everywhere. The units are copied because data + 1 need
    // not be aligned for char16_t.
    std::u16string text((size - 1) / 2, u'\0');
    std::memcpy(text.data(), data + 1, text.size() * 2);
    const Textura::LightStringT<char16_t> view(text.data(), static_cast<int>(text.size()));

    auto narrow = Streams::DynamicMemTextWriteStreamT<char>::Create();
    {
        // The inner block destroys the writer before the string is taken; narrow keeps the stream
        // reachable afterwards.
        Markwell::XMLWriteStream xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(narrow),
                                     encodeWhitespaces);
        xml.SetHoldOutput(hold);
        Write(xml, view);
    }
    const Textura::StringT<char> bytes = narrow->GetString();
    CheckWellFormed(bytes.c_str(), static_cast<std::size_t>(bytes.Length()), "UTF-8");

    auto wide = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    {
        Markwell::XMLWriteStream xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(wide),
                                     encodeWhitespaces);
        xml.SetHoldOutput(hold);
        Write(xml, view);
    }
    const Textura::StringT<char16_t> units = wide->GetString();
    // Length counts UTF-16 units, the parser wants bytes: 10 units are 20 bytes.
    CheckWellFormed(reinterpret_cast<const char*>(units.c_str()),
                    static_cast<std::size_t>(units.Length()) * 2, "UTF-16LE");
    return 0;
}
