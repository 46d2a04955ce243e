// Checking field texts before they are stored: the chains as a conversion reads
// them, the balance of the switches, the allowed codes and the characters. The
// messages are the system's German texts in code page 1252.
#include <KelmarDef_BText.h>

#include <cstring>

namespace KelmarDef_BText {
namespace {

using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;

constexpr const char* kUnpairedSwitch = "Unpaarige Umschaltung";
constexpr const char* kInvalidMarkup = "Ung\xFCltige Auszeichnung - ";
constexpr const char* kInvalidSequences = " Ung?ltige Auszeichnung mit ^";
constexpr const char* kControlChar = "ASCII Zeichen unter 32";
constexpr const char* kTwoBlanks = "Zwei Blanks in einer Zeile";
constexpr const char* kBrackets = "Klammern nicht paarig";
constexpr const char* kQuotes = "Anf\xFChrungen nicht paarig";

// An empty prefix matches nothing; otherwise an empty entry among the valid codes would make every
// "^" pass. The length is compared first, so memcmp stays within the text.
bool StartsWith(const char* text, int length, const char* prefix, int prefixLength)
{
    return prefixLength > 0 && length >= prefixLength && std::memcmp(text, prefix, prefixLength) == 0;
}

// Counts what both character checks count; `fault` hears of each faulty byte and
// answers whether the walk goes on.
template <class Fault>
bool WalkChars(const StringA& text, int& balance, int& quotes, Fault fault)
{
    // True while the byte before was a blank. Each further blank in a run is a fault of its own:
    // "a", three blanks, "b" gives faults at positions 2 and 3.
    bool blank = false;
    balance = 0;
    quotes = 0;
    for (int i = 0; i < text.Length(); ++i) {
        // Unsigned, so that umlauts and other bytes from 0x80 on count as characters and not as
        // values below 0x20.
        const auto c = static_cast<unsigned char>(text[i]);
        // A line break ends a run of blanks, so a blank at the end of one line and one at the
        // start of the next are not a pair.
        if (c == '\n' || c == '\r' || c >= 0x21) {
            blank = false;
        } else if (c == ' ') {
            if (blank && !fault(i, kTwoBlanks))
                return false;
            blank = true;
        } else {
            if (!fault(i, kControlChar))
                return false;
            blank = false;
        }
        if (c == '(')
            ++balance;
        else if (c == ')')
            --balance;
        else if (c == '"')
            ++quotes;
    }
    return true;
}

} // namespace

// Stops at the first fault, since the callback answers false. `message` is written only when the
// result is false.
bool ValidateChars(const StringA& text, StringA& message)
{
    int balance;
    int quotes;
    const bool clean = WalkChars(text, balance, quotes, [&message](int, const char* fault) {
        message = fault;
        return false;
    });
    // After an early stop the two counts cover only the text before the fault, so they must not be
    // judged.
    if (!clean)
        return false;
    if (balance != 0) {
        message = kBrackets;
        return false;
    }
    if (quotes % 2 != 0) {
        message = kQuotes;
        return false;
    }
    return true;
}

// Runs on the converter's own reading state: input text, read position and font modifiers are
// overwritten.
bool BTextConverterBase::CheckSyntax(const StringA& text, StringA& message)
{
    Init(text);
    const int n = m_InputText.Length();
    StringA chain;
    while (m_nReadPosition < n) {
        bool valid = false;
        const int p = GetControlChain(chain, valid);
        // An empty chain is no error: it means that no "^" is left, and the position is then the
        // end of the text, which ends the loop.
        if (!valid && !chain.IsEmpty()) {
            message = StringA(kInvalidMarkup) + chain;
            return false;
        }
        // Has to come before the chain is processed, because processing "^ma" removes the last
        // open switch.
        if (chain.Length() == 3 && std::memcmp(chain.c_str(), "^ma", 3) == 0 && m_FontModifiers.IsEmpty()) {
            message = kUnpairedSwitch;
            return false;
        }
        // Called for its effect on m_FontModifiers: "^fe" adds a letter, "^ma" takes the last one
        // off.
        bool handled = false;
        ProcessStandaloneChain(chain, p, handled);
        m_nReadPosition = p + chain.Length();
    }
    // A switch still open at the end of the text, as in "^feabc", is unpaired too.
    if (!m_FontModifiers.IsEmpty()) {
        message = kUnpairedSwitch;
        return false;
    }
    return ValidateChars(text, message);
}

bool BTextConverterBase::ValidateFormattingMarkers(const StringA& text) const
{
    int depth = 0;
    return ValidateFormattingMarkers(text, depth);
}

// `depth` is added to and not reset, so a caller can carry it over several texts: "^feab" leaves 1
// and returns false, then "cd^ma" brings it back to 0 and returns true.
bool BTextConverterBase::ValidateFormattingMarkers(const StringA& text, int& depth) const
{
    const char* p = text.c_str();
    const int n = text.Length();
    for (int i = 0; i < n; ++i) {
        if (p[i] != '^')
            continue;
        const char* rest = p + i + 1;
        const int length = n - i - 1;
        if (StartsWith(rest, length, "ka", 2) || StartsWith(rest, length, "ku", 2) ||
            StartsWith(rest, length, "gr", 2) || StartsWith(rest, length, "fe", 2))
            ++depth;
        else if (StartsWith(rest, length, "ma", 2))
            --depth;
    }
    return depth == 0;
}

// `rest` starts at the "^" itself. The five switches count as valid even where m_ValidCodes does
// not list them.
bool BTextConverterBase::IsValidSequence_(const char* rest, int length) const
{
    for (const char* chain : {"^ka", "^ku", "^gr", "^fe", "^ma"})
        if (StartsWith(rest, length, chain, 3))
            return true;
    for (auto it = m_ValidCodes.GetFirst(); !it.AtEnd(); it.Next()) {
        const StringA code(it.cref_At());
        if (StartsWith(rest, length, code.c_str(), code.Length()))
            return true;
    }
    return false;
}

bool BTextConverterBase::isValidSequence(const StringA& rest) const
{
    return IsValidSequence_(rest.c_str(), rest.Length());
}

// Appends the zero-based byte positions of the faulty "^"; what `positions` already holds stays.
void BTextConverterBase::ValidateSymbols(const StringA& text, vosk::ArrayT<int>& positions) const
{
    const char* p = text.c_str();
    for (int i = 0; i < text.Length(); ++i)
        if (p[i] == '^' && !IsValidSequence_(p + i, text.Length() - i))
            positions.Add(i);
}

void BTextConverterBase::ValidateBText(const StringA& text, vosk::ArrayT<StringA>& messages) const
{
    if (!ValidateFormattingMarkers(text))
        messages.Add(kUnpairedSwitch);
    vosk::ArrayT<int> positions;
    ValidateSymbols(text, positions);
    if (positions.IsEmpty())
        return;
    // All positions share one message, joined like "3, 17" ahead of the fixed text.
    StringA message;
    for (int i = 0; i < positions.Count(); ++i) {
        if (i > 0)
            message += ", ";
        StringA number;
        number.FromInt(positions[i]);
        message += number;
    }
    message += kInvalidSequences;
    messages.Add(message);
}

// Unlike ValidateChars, this gathers everything: the callback answers true, so the walk reaches
// the end and the counts cover the whole text. A byte raises at most one fault, so no entry
// replaces another from the same walk.
void BTextConverterBase::ValidateCharacters(const StringA& text, vosk::HashMapT<int, StringA>& faults,
                                            vosk::ArrayT<StringA>& messages) const
{
    int balance;
    int quotes;
    WalkChars(text, balance, quotes, [&faults](int position, const char* fault) {
        faults.Set(position, fault);
        return true;
    });
    if (balance != 0)
        messages.Add(kBrackets);
    if (quotes % 2 != 0)
        messages.Add(kQuotes);
}

} // namespace KelmarDef_BText
