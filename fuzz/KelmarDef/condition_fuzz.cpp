// Condition texts from definition files and the document layer: any text parses
// or fails with one of the parser's messages, never crashes or recurses without
// bound, and every accepted text reads back from its stored form to the same form.
//
// Input: the first byte chooses the field check (odd: only the fields Title, Code,
// a, b, c exist), the rest is the text, one character per byte (Latin-1), so that
// keywords are easy to reach.
#include <KelmarDef_ConditionExpressionsParser.h>

#include <Faulter_Errors.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace KelmarDef::ConditionExpressions;

bool Listed(const std::string& message)
{
    static const char* const kExact[] = {
        "Expression expected",
        "Unexpected closing parenthesis",
        "Literal expected",
        "Field reference expected",
        "Operator expected",
        "Expression is not complete.",
        "Opening parenthesis expected",
        "Closing parenthesis expected",
        "Comma expected",
        "Variable expected",
    };
    for (const char* text : kExact)
        if (message == text)
            return true;
    static const char* const kPrefixes[] = {
        "Unexpected expression in statement: ",
        "Unclosed field value in statement: ",
        "Invalid Block path in statement: ",
        "Field definition '",
        "Method 'MatchRegExp' parameters error. Expected 2 parameter(s), got ",
        "The expression is nested too deeply at position ",
    };
    for (const char* prefix : kPrefixes)
        if (message.rfind(prefix, 0) == 0)
            return true;
    return false;
}

Parser::FieldLookup Lookup(bool checked)
{
    if (!checked)
        return {};
    return [](const Textura::StringT<char16_t>& path) {
        for (const char16_t* name : {u"Title", u"Code", u"a", u"b", u"c"})
            if (path == name)
                return true;
        return false;
    };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const bool checked = data[0] & 1;
    std::u16string chars;
    for (std::size_t i = 1; i < size; ++i)
        chars.push_back(static_cast<char16_t>(data[i]));
    const Textura::StringT<char16_t> text(chars.c_str(), static_cast<int>(chars.size()));

    ExpressionPtr tree;
    try {
        Parser(Lookup(checked)).Run(text, tree);
    } catch (const Faulter::InformativeException& e) {
        if (!Listed(e.what()))
            std::abort();
        return 0;
    }
    if (tree.IsNull())
        return 0;
    const Textura::StringT<char16_t> form = tree->GetDbgString();
    ExpressionPtr again;
    Parser(Lookup(checked)).Run(form, again);
    if (again.IsNull() || !(again->GetDbgString() == form))
        std::abort();
    return 0;
}
