/*
 * Turns format errors found while reading XML into exceptions and tells a stream's encoding from
 * its first bytes. An Err function loads its message by number from the string table registered
 * here and hands it with its arguments to Faulter::ThrowException, so control does not come back
 * to the caller. Most go through Raise, which puts quotes round the names; two prepare their
 * arguments themselves. GetXMLEncoding stands apart and shares only the namespace with the rest.
 */
#include "markwell_xmlhelpers.h"

#include <Faulter_Errors.h>
#include <Textura_Resources.h>

#include <platform/resources.h>

#include <cstring>

namespace Markwell {

namespace {

// These numbers are the keys under which kStrings holds the texts, so a change here has to match
// the table. The parent messages take up 1010 to 1016, which is why the next name starts at 1017.
enum : unsigned
{
    IDS_ERR_ATTRIBUTE_MISSING = 1001,
    IDS_ERR_INCONSISTENT_ATTRIBUTES = 1002,
    IDS_ERR_INVALID_ATTRIBUTES = 1003,
    IDS_ERR_INVALID_ATTRIBUTE_VALUE = 1004,
    IDS_ERR_INVALID_CHARACTERS = 1005,
    IDS_ERR_INVALID_ROOT_ELEMENT = 1006,
    IDS_ERR_MISSING_CLOSING_TAG = 1007,
    IDS_ERR_MISSING_OPENING_TAG = 1008,
    IDS_ERR_MUST_BE_ROOT_ELEMENT = 1009,
    IDS_ERR_PARENT_ELEMENT_EXPECTED_1 = 1010, // 1010 + n - 1 for n parents, up to 7
    IDS_ERR_UNRECOGNIZED_ATTRIBUTE = 1017,
    IDS_ERR_UNRECOGNIZED_ELEMENT = 1018,
    IDS_ERR_INVALID_ATTRIBUTE = 1019,
};

// The format errors have always been English, whatever the language.
#define MARKWELL_STRING(id, text)                                                                            \
    {                                                                                                        \
        id, text, text                                                                                       \
    }
// The %s placeholders are filled strictly from left to right. Rewording a text so that its names
// change places, or adding a placeholder, means changing the argument list of the function that
// loads it as well.
constexpr platform::ResourceString kStrings[] = {
    MARKWELL_STRING(IDS_ERR_ATTRIBUTE_MISSING, u"Missing attribute %s for element %s."),
    MARKWELL_STRING(IDS_ERR_INCONSISTENT_ATTRIBUTES, u"Inconsistent attributes in element %s."),
    MARKWELL_STRING(IDS_ERR_INVALID_ATTRIBUTES,
                    u"Combination of values of attributes %s and %s is not valid in element %s."),
    MARKWELL_STRING(IDS_ERR_INVALID_ATTRIBUTE_VALUE, u"Attribute %s of element %s may not have value %s."),
    MARKWELL_STRING(IDS_ERR_INVALID_CHARACTERS, u"Invalid characters: %s"),
    MARKWELL_STRING(IDS_ERR_INVALID_ROOT_ELEMENT, u"Element %s is not valid as root element."),
    MARKWELL_STRING(IDS_ERR_MISSING_CLOSING_TAG, u"Missing closing tag for element %s."),
    MARKWELL_STRING(IDS_ERR_MISSING_OPENING_TAG, u"Missing opening tag for element %s."),
    MARKWELL_STRING(IDS_ERR_MUST_BE_ROOT_ELEMENT, u"Element %s must be a root element."),
    MARKWELL_STRING(1010, u"%s element must have parent element of type %s."),
    MARKWELL_STRING(1011, u"%s element must have parent element of type %s or %s."),
    MARKWELL_STRING(1012, u"%s element must have parent element of type %s or %s or %s."),
    MARKWELL_STRING(1013, u"%s element must have parent element of type %s or %s or %s or %s."),
    MARKWELL_STRING(1014, u"%s element must have parent element of type %s or %s or %s or %s or %s."),
    MARKWELL_STRING(1015, u"%s element must have parent element of type %s or %s or %s or %s or %s or %s."),
    MARKWELL_STRING(1016,
                    u"%s element must have parent element of type %s or %s or %s or %s or %s or %s or %s."),
    MARKWELL_STRING(IDS_ERR_UNRECOGNIZED_ATTRIBUTE, u"Unrecognized attribute %s of %s element."),
    MARKWELL_STRING(IDS_ERR_UNRECOGNIZED_ELEMENT, u"Unrecognized element %s."),
    MARKWELL_STRING(IDS_ERR_INVALID_ATTRIBUTE, u"Attribute %s is not valid in element %s. %s"),
};
#undef MARKWELL_STRING
// Built during static initialization; kStrings is constexpr, so the table already exists by then,
// whatever order other globals are set up in.
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdGerman);

constexpr const char* kSource = "source\\markwell_xmlhelpers";

Textura::StringT<char16_t> Load(unsigned id, const char* idName)
{
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idName, kSource, 0);
}

// The # operator takes the argument as spelled, so Load receives both the number and the
// enumerator's name from one token. It suits only ids that have an enumerator; 1011 to 1016 have
// none, and their callers pass number and name to Load by hand.
#define MARKWELL_LOAD(id) Load(id, #id)

Textura::StringT<char16_t> Quoted(const XMLName& name)
{
    return Textura::StringT<char16_t>(name).SQuote();
}

// Raises the text `id` with the quoted names in placeholder order.
template <class... Names>
[[noreturn]] void Raise(const Textura::StringT<char16_t>& format, const Names&... names)
{
    // The quoted strings are temporaries that live until the end of this full expression, so the
    // pointers from c_str() stay valid while the call uses them. Nothing checks that the number of
    // names equals the number of %s in the format; each caller has to get that right.
    Faulter::ThrowException(format.c_str(), Quoted(names).c_str()...);
}

} // namespace

// Callers give the element first, but the text names the attribute first, so the two are swapped
// on the way to Raise. For element item and attribute id the message reads: Missing attribute 'id'
// for element 'item'.
void ErrAttributeMissing(const XMLName& element, const XMLName& attribute)
{
    Raise(MARKWELL_LOAD(IDS_ERR_ATTRIBUTE_MISSING), attribute, element);
}

void ErrInconsistentAttributes(const XMLName& element)
{
    Raise(MARKWELL_LOAD(IDS_ERR_INCONSISTENT_ATTRIBUTES), element);
}

void ErrInvalidAttributes(const XMLName& element, const XMLName& attribute1, const XMLName& attribute2)
{
    Raise(MARKWELL_LOAD(IDS_ERR_INVALID_ATTRIBUTES), attribute1, attribute2, element);
}

void ErrInvalidAttributeValue(const XMLName& element, const XMLName& attribute, const XMLName& value)
{
    Raise(MARKWELL_LOAD(IDS_ERR_INVALID_ATTRIBUTE_VALUE), attribute, element, value);
}

// Bypasses Raise because the offending text is shown as it is, without quotes.
void ErrInvalidCharacters(const XMLName& text)
{
    Faulter::ThrowException(MARKWELL_LOAD(IDS_ERR_INVALID_CHARACTERS).c_str(),
                            Textura::StringT<char16_t>(text).c_str());
}

void ErrInvalidRootElement(const XMLName& element)
{
    Raise(MARKWELL_LOAD(IDS_ERR_INVALID_ROOT_ELEMENT), element);
}

void ErrElementNotClosed(const XMLName& element)
{
    Raise(MARKWELL_LOAD(IDS_ERR_MISSING_CLOSING_TAG), element);
}

void ErrElementNotOpen(const XMLName& element)
{
    Raise(MARKWELL_LOAD(IDS_ERR_MISSING_OPENING_TAG), element);
}

void ErrMustBeRootElement(const XMLName& element)
{
    Raise(MARKWELL_LOAD(IDS_ERR_MUST_BE_ROOT_ELEMENT), element);
}

// Serves a list whose length is known only at run time. It borrows the one-parent text and fills
// its single parent placeholder with the whole list: parents a and b give 'a', 'b' there. An empty
// list would leave that place blank.
void ErrParentElementExpected(const XMLName& element, const vosk::ArrayT<Textura::StringT<char16_t>>& parents)
{
    Textura::StringT<char16_t> joined;
    for (int i = 0; i < parents.Count(); ++i) {
        if (i > 0)
            joined += u", ";
        joined += parents[i].SQuote();
    }
    // Raise would put a second pair of quotes round the joined list, whose entries are quoted
    // already, so the exception is thrown directly.
    Faulter::ThrowException(MARKWELL_LOAD(IDS_ERR_PARENT_ELEMENT_EXPECTED_1).c_str(), Quoted(element).c_str(),
                            joined.c_str());
}

// This overload and the six below serve one to seven parents. The number loaded is 1009 plus the
// count of parents, so three parents load 1012, whose text has four placeholders: the element and
// its three parents.
void ErrParentElementExpected(const XMLName& element, XMLName parent1)
{
    Raise(Load(1010, "IDS_ERR_PARENT_ELEMENT_EXPECTED_1"), element, parent1);
}

void ErrParentElementExpected(const XMLName& element, const XMLName& parent1, XMLName parent2)
{
    Raise(Load(1011, "IDS_ERR_PARENT_ELEMENT_EXPECTED_2"), element, parent1, parent2);
}

void ErrParentElementExpected(const XMLName& element, const XMLName& parent1, const XMLName& parent2,
                              XMLName parent3)
{
    Raise(Load(1012, "IDS_ERR_PARENT_ELEMENT_EXPECTED_3"), element, parent1, parent2, parent3);
}

void ErrParentElementExpected(const XMLName& element, const XMLName& parent1, const XMLName& parent2,
                              const XMLName& parent3, XMLName parent4)
{
    Raise(Load(1013, "IDS_ERR_PARENT_ELEMENT_EXPECTED_4"), element, parent1, parent2, parent3, parent4);
}

void ErrParentElementExpected(const XMLName& element, const XMLName& parent1, const XMLName& parent2,
                              const XMLName& parent3, const XMLName& parent4, XMLName parent5)
{
    Raise(Load(1014, "IDS_ERR_PARENT_ELEMENT_EXPECTED_5"), element, parent1, parent2, parent3, parent4,
          parent5);
}

void ErrParentElementExpected(const XMLName& element, const XMLName& parent1, const XMLName& parent2,
                              const XMLName& parent3, const XMLName& parent4, const XMLName& parent5,
                              XMLName parent6)
{
    Raise(Load(1015, "IDS_ERR_PARENT_ELEMENT_EXPECTED_6"), element, parent1, parent2, parent3, parent4,
          parent5, parent6);
}

void ErrParentElementExpected(const XMLName& element, const XMLName& parent1, const XMLName& parent2,
                              const XMLName& parent3, const XMLName& parent4, const XMLName& parent5,
                              const XMLName& parent6, XMLName parent7)
{
    Raise(Load(1016, "IDS_ERR_PARENT_ELEMENT_EXPECTED_7"), element, parent1, parent2, parent3, parent4,
          parent5, parent6, parent7);
}

void ErrUnrecognizedAttribute(const XMLName& element, const XMLName& attribute)
{
    Raise(MARKWELL_LOAD(IDS_ERR_UNRECOGNIZED_ATTRIBUTE), attribute, element);
}

void ErrUnrecognizedElement(const XMLName& element)
{
    Raise(MARKWELL_LOAD(IDS_ERR_UNRECOGNIZED_ELEMENT), element);
}

void ErrInvalidAttribute(const XMLName& element, const XMLName& attribute, const XMLName& remark)
{
    Raise(MARKWELL_LOAD(IDS_ERR_INVALID_ATTRIBUTE), attribute, element, remark);
}

// Answers UTF-16 only on positive evidence, either a leading FF FE or the ten bytes of
// kUtf16Declaration; everything else, an empty stream included, counts as UTF-8. The bytes read
// are not put back here.
XMLEncoding GetXMLEncoding(const Holdwell::CoPtr<Streams::IReadStream>& stream)
{
    static const unsigned char kUtf16Declaration[] = {0x3C, 0, 0x3F, 0, 0x78, 0, 0x6D, 0, 0x6C, 0};
    if (stream->AtEnd())
        return XMLUTF8;
    unsigned char head[10] = {};
    // Two bytes are asked for first so that, when they are the mark FF FE, nothing beyond them is
    // read.
    const int got = stream->SoftRead(head, 2);
    if (got == 2 && head[0] == 0xFF && head[1] == 0xFE)
        return XMLUTF16;
    // Continues behind what the first read delivered: after 2 bytes it asks for 8 more, after 1
    // byte for 9.
    const int more = stream->SoftRead(head + got, 10 - got);
    // The total is checked before the comparison, so a stream of 5 bytes gives 2 + 3 and falls
    // through to UTF-8.
    if (got + more == 10 && std::memcmp(head, kUtf16Declaration, 10) == 0)
        return XMLUTF16;
    return XMLUTF8;
}

} // namespace Markwell
