// The root element "kx:DefinitionSet", the content information, the valid B-text codes
// and the retired "kx:ViewFormat".
//
//   | element                | parent                 | read                                   |
//   |------------------------|------------------------|----------------------------------------|
//   | "kx:DefinitionSet"     | none (the root)        | "Name" (required), "xmlns:kx" (required, |
//   |                        |                        | compared with the namespace); others ignored |
//   | "kx:ContentInfo"       | "kx:DefinitionSet"     | attributes ignored                     |
//   | "kx:Title", "kx:Abstract" | "kx:ContentInfo"    | character data, untrimmed              |
//   | "kx:Format", "kx:Generator", "kx:CreationDate", "kx:SourceDocument" | "kx:ContentInfo" | nothing |
//   | "kx:BTextValidCodes"   | "kx:DefinitionSet"     | attributes ignored                     |
//   | "kx:Code"              | "kx:BTextValidCodes"   | "Value" (required), a valid code       |
//   | "kx:ViewFormat"        | any                    | a warning at every occurrence          |
#include "KelmarDef_ScriptPathIDs.h"
#include "KelmarDef_XMLDefReaderElements.h"
#include "model/KelmarDef_DefinitionSetImpl.h"
#include "support/KelmarDef_Resources.h"

#include <KelmarDef_Namespace.h>

#include <Textura_Functions.h>

#include <string>

namespace KelmarDef {
namespace Private {

namespace {

using String = Textura::StringT<char16_t>;

// The checks run in order: the name is fetched first, then the namespace is tested for presence
// and then for its value, and the set is named last. If reader.Error raises on a foreign
// namespace, the set's name is left untouched; if it returns, the name is still stored.
XMLDefStarted StartDefinitionSet(XMLDefReaderImpl& reader, const XMLDefElement& element,
                                 const XMLDefAttributeList& attributes)
{
    const auto a = XMLDefAttributes::Lenient(element.name, attributes, {u"Name", u"xmlns:kx"});
    const String name = a.Required(u"Name");
    // A value made only of white space is reported as a missing attribute, not as a wrong
    // namespace.
    const String space = a.Get(u"xmlns:kx");
    if (Textura::ContainsOnlySpaces(space.c_str(), space.Length()))
        Markwell::ErrAttributeMissing(element.name, u"xmlns:kx");
    const Textura::LightStringT<char16_t>& ours = g_KelmarDefinitionNameSpace;
    // The match is exact, by length and by code unit: a difference in case or a single trailing
    // space already counts as another namespace.
    if (std::u16string_view(space.c_str(), static_cast<std::size_t>(space.Length())) !=
        std::u16string_view(ours.c_str(), static_cast<std::size_t>(ours.Length())))
        // Reported, not raised: whether the read goes on is the caller's error policy.
        reader.Error(LoadStringW(IDS_ERR_INVALID_NAMESPACE, "IDS_ERR_INVALID_NAMESPACE").c_str(),
                     space.SQuote(), String(ours).SQuote());
    // Only a warning: the name is stored below whatever this finds.
    WarnOfScriptPathID(name, u"definition set",
                       [&](const char16_t* format, const String& kind, const String& quoted) {
                           reader.Warning(format, kind, quoted);
                       });
    // The root can be read without a set, and its name then goes nowhere. The handlers further
    // down dereference the set untested, so they need one to be present.
    if (const DefinitionSetPtr& set = reader.GetDefinitionSet())
        set->SetName(name);
    return {};
}

// Title and abstract gather their pieces of character data here and reach the set at
// their end tag, each piece copied once.
struct ContentTexts
{
    // The reader keeps this state between handlers, so the pieces "Ab" and "cd" add up to "Abcd"
    // by the end tag.
    std::u16string title;
    std::u16string abstract;
};

// Gives access to SetTitle_ and SetAbstract_, which are called on the implementation class. The
// reference is borrowed from the set the reader holds, so it must not be kept beyond that.
DefinitionSetImpl& SetImpl(XMLDefReaderImpl& reader)
{
    return *DefinitionSetImpl::From(reader.GetDefinitionSet().Get());
}

XMLDefStarted StartTitle(XMLDefReaderImpl& reader, const XMLDefElement&, const XMLDefAttributeList&)
{
    // Emptied at once, so a read that stops before the end tag leaves an empty title, not an
    // earlier one.
    SetImpl(reader).SetTitle_(String());
    // The buffer outlives the element: without this, a second title would be appended to the
    // first.
    reader.GetReadState<ContentTexts>().title.clear();
    return {};
}

void TitleText(XMLDefReaderImpl& reader, XMLDefToken&, const Markwell::XMLView& text)
{
    // Copies by the view's length and so does not rely on a terminator.
    reader.GetReadState<ContentTexts>().title.append(text.c_str(), static_cast<std::size_t>(text.Length()));
}

// Replaces the title as a whole; an element without character data stores an empty one.
void EndTitle(XMLDefReaderImpl& reader, XMLDefToken&)
{
    const std::u16string& title = reader.GetReadState<ContentTexts>().title;
    SetImpl(reader).SetTitle_(String(title.c_str(), static_cast<int>(title.size())));
}

// Follows the same three steps as the title, but with its own buffer, so neither text disturbs the
// other.
XMLDefStarted StartAbstract(XMLDefReaderImpl& reader, const XMLDefElement&, const XMLDefAttributeList&)
{
    SetImpl(reader).SetAbstract_(String());
    reader.GetReadState<ContentTexts>().abstract.clear();
    return {};
}

void AbstractText(XMLDefReaderImpl& reader, XMLDefToken&, const Markwell::XMLView& text)
{
    reader.GetReadState<ContentTexts>().abstract.append(text.c_str(),
                                                        static_cast<std::size_t>(text.Length()));
}

void EndAbstract(XMLDefReaderImpl& reader, XMLDefToken&)
{
    const std::u16string& text = reader.GetReadState<ContentTexts>().abstract;
    SetImpl(reader).SetAbstract_(String(text.c_str(), static_cast<int>(text.size())));
}

XMLDefStarted StartCode(XMLDefReaderImpl& reader, const XMLDefElement& element,
                        const XMLDefAttributeList& attributes)
{
    const XMLDefAttributes a(element.name, attributes, {u"Value"});
    // The value is fetched before the call, so no code is added when Required raises.
    reader.GetDefinitionSet()->AddBTextValidCode(a.Required(u"Value"));
    return {};
}

// Leaves the set unchanged and looks at none of the attributes.
XMLDefStarted StartViewFormat(XMLDefReaderImpl& reader, const XMLDefElement& element,
                              const XMLDefAttributeList&)
{
    reader.Warning(LoadStringW(IDS_WARN_ELEMENT_DEPRECATED, "IDS_WARN_ELEMENT_DEPRECATED").c_str(),
                   String(element.name));
    return {};
}

constexpr const char16_t* kRoot = u"kx:DefinitionSet";
constexpr const char16_t* kContentInfo = u"kx:ContentInfo";

// Entries without handlers still declare the element's name and its permitted parent. Designated
// initialisers must follow the order in which XMLDefElement declares its members, so a new handler
// has to be slotted in accordingly.
const XMLDefElement kElements[] = {
    {.name = kRoot, .place = XMLDefElement::Place::Root, .start = StartDefinitionSet},
    {.name = kContentInfo, .parents = {kRoot}},
    {.name = u"kx:Title",
     .parents = {kContentInfo},
     .start = StartTitle,
     .end = EndTitle,
     .characters = TitleText},
    {.name = u"kx:Abstract",
     .parents = {kContentInfo},
     .start = StartAbstract,
     .end = EndAbstract,
     .characters = AbstractText},
    {.name = u"kx:Format", .parents = {kContentInfo}},
    {.name = u"kx:Generator", .parents = {kContentInfo}},
    {.name = u"kx:CreationDate", .parents = {kContentInfo}},
    {.name = u"kx:SourceDocument", .parents = {kContentInfo}},
    {.name = u"kx:BTextValidCodes", .parents = {kRoot}},
    {.name = u"kx:Code", .parents = {u"kx:BTextValidCodes"}, .start = StartCode},
    {.name = u"kx:ViewFormat", .place = XMLDefElement::Place::Anywhere, .start = StartViewFormat},
};
// Must stay below the table it is handed: within one source file, objects with dynamic
// initialisation are set up in the order of their definitions.
const XMLDefElements kRegistration(kElements);

} // namespace

} // namespace Private
} // namespace KelmarDef
