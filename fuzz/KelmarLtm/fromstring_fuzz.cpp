// Dating expressions typed by users or stored in fields: no text may crash, hang or
// reach an assertion, and the forms that return errors in an exception information
// never raise.
//
// Input: one byte choosing the language (German or the neutral English 9), then the
// text, each byte one character (Latin-1, so "ä" is one byte).
#include <KelmarLtm_Parser.h>
#include <KelmarLtm_TimeRange.h>

#include <Faulter_Errors.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void CheckNoAssertion(const char* message)
{
    if (std::strncmp(message, "ASSERTION FAILED", 16) == 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 20000)
        return 0;
    const unsigned long language = (data[0] & 1) ? 1031 : 9;
    Textura::StringT<char16_t> text;
    for (std::size_t i = 1; i < size; ++i)
        text += static_cast<char16_t>(data[i]);

    // The returning forms: never an exception.
    KelmarLtm::TimeRange range;
    Faulter::ExceptionInfoPtr info;
    try {
        range.FromString(text, language, info);
        if (info)
            CheckNoAssertion(info->GetMessage());
        KelmarLtm::Parser parser;
        KelmarLtm::ExpressionPtr tree;
        parser.Run(tree, text, false, info);
        if (info)
            CheckNoAssertion(info->GetMessage());
        if (tree)
            static_cast<void>(tree->GetDbgString());
    } catch (...) {
        std::abort();
    }

    // The raising form: only the system's messages.
    try {
        KelmarLtm::TimeRange raised(text, language);
        raised.Validate(info);
        static_cast<void>(raised.ToString(language));
        static_cast<void>(raised.ToStringYear(language));
        static_cast<void>(raised.GetDbgString(language));
        if (raised.Compare(range) != 0)
            std::abort(); // both forms agree
    } catch (const Faulter::InformativeException& e) {
        CheckNoAssertion(e.what());
    }
    return 0;
}
