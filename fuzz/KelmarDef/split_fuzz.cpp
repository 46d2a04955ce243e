// Field values and delimiter sets from outside: splitting and the term search never
// fail, and a found term lies inside the working text.
//
// The term reader with comments, also with an empty comment start, second part or
// end: every term it answers is read from the text, so that reading to the end ends;
// over a stream whose memory it sees it answers what it answers when it takes the
// text character by character.
//
// Input: byte 0 selects the mode and the position's low bits, byte 1 the count of
// delimiter characters (bits 0-2) and which comment patterns are empty (bits 3-5);
// then those delimiters and the text, as UTF-16 code units.
#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_Split.h>

#include <Streams_MemTypedStreams.h>
#include <vosk_RTF.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The text stream with its memory hidden from the term reader, which then takes the
// text character by character, as it takes a stream over a file.
class CharByCharStream : public Streams::MemTextReadStreamT<char16_t>
{
public:
    using MemTextReadStreamT::MemTextReadStreamT;

private:
    using MemTextReadStreamT::GetCurPtr;
};
static_assert(KelmarDef::Private::DirectTextReadStream<Streams::MemTextReadStreamT<char16_t>, char16_t>);
static_assert(!KelmarDef::Private::DirectTextReadStream<CharByCharStream, char16_t>);

// What one call of the term reader answered: the term, the count and start it set,
// and the stream's position after the call.
struct Answer
{
    std::u16string term;
    int count;
    int start;
    int next;
    bool operator==(const Answer&) const = default;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const KelmarDef::DelimiterModeEnum mode = (data[0] & 1) ? KelmarDef::dmBlank : KelmarDef::dmNoBlank;
    const int delimiterCount = data[1] % 8;
    std::size_t units = (size - 2) / 2;
    const char16_t* chars = reinterpret_cast<const char16_t*>(data + 2);
    char16_t buffer[4096];
    units = units > 4096 ? 4096 : units;
    std::memcpy(buffer, chars, units * 2);
    const int nDelims = static_cast<int>(units) < delimiterCount ? static_cast<int>(units) : delimiterCount;

    KelmarDef::DelimiterSetW set;
    KelmarDef::StringToDelimiters(buffer, nDelims, set);
    const Textura::StringT<char16_t> text(buffer + nDelims, static_cast<int>(units) - nDelims);

    vosk::ArrayT<Textura::StringT<char16_t>> terms;
    KelmarDef::Split(terms, text, set, false, mode, true, (data[0] & 2) != 0);

    const KelmarDef::DelimiterRulePtr rule = KelmarDef::DelimiterRule::Create(false, set, mode);
    const Textura::StringT<char16_t> working =
        text.IsRichText() ? vosk::RTFToPlain(text, vosk::rtfLineEndLf) : text;
    const int position = static_cast<int>(data[0] >> 2) * (working.Length() + 1) / 64 - 1;
    int start = 0;
    int length = 0;
    rule->LocateTermInString(text, position, start, length);
    if (length > 0 && (start < 0 || start + length > working.Length()))
        std::abort();
    const Textura::StringT<char16_t> term = rule->ExtractTermFromString(text, position);
    if (term.Length() != (length > 0 ? length : 0))
        std::abort();

    Textura::LightStringT<char16_t> commentStart;
    char16_t commentStart2Part1 = 0;
    Textura::LightStringT<char16_t> commentStart2Part2;
    Textura::LightStringT<char16_t> commentEnd;
    KelmarDef::GetCommentStartPattern(commentStart);
    KelmarDef::GetCommentStartPattern2_Part1(commentStart2Part1);
    KelmarDef::GetCommentStartPattern2_Part2(commentStart2Part2);
    KelmarDef::GetCommentEndPattern(commentEnd);
    const Textura::LightStringT<char16_t> empty;
    if (data[1] & 0x08)
        commentStart = empty;
    if (data[1] & 0x10)
        commentStart2Part2 = empty;
    if (data[1] & 0x20)
        commentEnd = empty;
    const auto readAll = [&](auto& stream) {
        std::vector<Answer> answers;
        Textura::StringT<char16_t> read;
        int count = 0;
        int at = 0;
        for (;;) {
            int start = -1;
            if (!KelmarDef::ReadTerm(read, count, start, stream, set, mode, true, commentStart,
                                     commentStart2Part1, commentStart2Part2, commentEnd))
                break;
            const int next = stream.PosChar32();
            if (next <= at || next > text.Length() || start < at || start > next ||
                read.Length() > next - start)
                std::abort();
            at = next;
            answers.push_back({std::u16string(read.c_str(), static_cast<std::size_t>(read.Length())), count,
                               start, next});
        }
        if (!stream.AtEnd() || !read.IsEmpty())
            std::abort();
        return answers;
    };
    Streams::MemTextReadStreamT<char16_t> stream(text);
    CharByCharStream slowly(text);
    if (readAll(stream) != readAll(slowly))
        std::abort();
    return 0;
}
