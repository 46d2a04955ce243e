#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_Split.h>

#include <Faulter_Errors.h>
#include <Holdwell_BlockBatch.h>
#include <Holdwell_RefObject.h>
#include <Streams_MemTypedStreams.h>
#include <markwell_xmlwritestream.h>
#include <vosk_RTF.h>

#include <string_view>

namespace KelmarDef {

namespace Private {

std::basic_string<char16_t>& TermReaderBuffer(char16_t)
{
    thread_local std::basic_string<char16_t> buffer;
    return buffer;
}

std::basic_string<char>& TermReaderBuffer(char)
{
    thread_local std::basic_string<char> buffer;
    return buffer;
}

const TermCharKinds& TermCharKindsOfBlanks()
{
    static const TermCharKinds kinds = [] {
        TermCharKinds table{};
        for (unsigned ch = 0; ch < 128; ++ch)
            table.kinds[ch] = Textura::IsSpace(static_cast<char16_t>(ch)) ? kTermBlank : kTermPlain;
        return table;
    }();
    return kinds;
}

} // namespace Private

namespace {

constexpr const char* kModule = "KelmarDef_Split";

template <class c>
struct Patterns
{
    static constexpr c kStart[] = {c('\n'), c('*'), c('*'), c('*'), c(0)};
    static constexpr c kStart2Part2[] = {c('*'), c('*'), c(0)};
    static constexpr c kEnd[] = {c('\n'), c(0)};
};

template <class c>
void ToDelimiters(const c* text, int length, vosk::HashListT<c>& out)
{
    FAULTER_ASSERT(length >= 0, kModule, 24);
    FAULTER_ASSERT(!(text == nullptr && length != 0), kModule, 25);
    out.RemoveAll();
    for (int i = 0; i < length; ++i)
        out.AddTail(text[i]);
}

template <class c>
void FromDelimiters(const vosk::HashListT<c>& delimiters, Textura::StringT<c>& out)
{
    std::basic_string<c> chars;
    for (auto it = delimiters.GetFirst(); it.IsValid(); ++it)
        chars.push_back(it.cref_At());
    out = Textura::StringT<c>(chars.data(), static_cast<int>(chars.size()));
}

// The text is read from a copy of its own unless `inPlace` tells that emptying `out`
// cannot take it away (the text may lie in a string `out` holds).
template <class c>
void SplitInto(vosk::InserterT<const Textura::StringT<c>&>& out, const Textura::LightStringT<c>& text,
               const vosk::HashListT<c>& delimiters, DelimiterModeEnum mode, bool keepEmpty,
               bool inPlace = false)
{
    const vosk::HashListT<c> set(delimiters);
    out.Empty();
    const Textura::StringT<c> copy = inPlace ? Textura::StringT<c>() : Textura::StringT<c>(text);
    const Textura::LightStringT<c> source = inPlace ? text : Textura::LightStringT<c>(copy);
    Streams::MemTextReadStreamT<c> stream(source.c_str(), source.Length());
    const Textura::LightStringT<c> none;
    Textura::StringT<c> term;
    int count = 0;
    int start = 0;
    const TermReaderT<c> reader(set, mode, false, none, c(0), none, none);
    while (reader.Read(term, count, start, stream)) {
        if (keepEmpty || !term.IsEmpty())
            out.Add(term);
    }
}

} // namespace

void StringToDelimiters(const Textura::StringT<char16_t>& text, DelimiterSetW& out)
{
    ToDelimiters(text.c_str(), text.Length(), out);
}
void StringToDelimiters(const char16_t* text, int length, DelimiterSetW& out)
{
    ToDelimiters(text, length, out);
}
void StringToDelimiters(const Textura::LightStringT<char16_t>& text, DelimiterSetW& out)
{
    ToDelimiters(text.c_str(), text.Length(), out);
}
void StringToDelimiters(const Textura::StringT<char>& text, DelimiterSetA& out)
{
    ToDelimiters(text.c_str(), text.Length(), out);
}
void StringToDelimiters(const char* text, int length, DelimiterSetA& out)
{
    ToDelimiters(text, length, out);
}
void StringToDelimiters(const Textura::LightStringT<char>& text, DelimiterSetA& out)
{
    ToDelimiters(text.c_str(), text.Length(), out);
}

void DelimitersToString(const DelimiterSetW& delimiters, Textura::StringT<char16_t>& out)
{
    FromDelimiters(delimiters, out);
}
void DelimitersToString(const DelimiterSetA& delimiters, Textura::StringT<char>& out)
{
    FromDelimiters(delimiters, out);
}

void GetCommentStartPattern(Textura::LightStringT<char16_t>& out)
{
    out = Textura::LightStringT<char16_t>(Patterns<char16_t>::kStart, 4);
}
void GetCommentStartPattern(Textura::LightStringT<char>& out)
{
    out = Textura::LightStringT<char>(Patterns<char>::kStart, 4);
}
void GetCommentStartPattern2_Part1(char16_t& out)
{
    out = u'*';
}
void GetCommentStartPattern2_Part1(char& out)
{
    out = '*';
}
void GetCommentStartPattern2_Part2(Textura::LightStringT<char16_t>& out)
{
    out = Textura::LightStringT<char16_t>(Patterns<char16_t>::kStart2Part2, 2);
}
void GetCommentStartPattern2_Part2(Textura::LightStringT<char>& out)
{
    out = Textura::LightStringT<char>(Patterns<char>::kStart2Part2, 2);
}
void GetCommentEndPattern(Textura::LightStringT<char16_t>& out)
{
    out = Textura::LightStringT<char16_t>(Patterns<char16_t>::kEnd, 1);
}
void GetCommentEndPattern(Textura::LightStringT<char>& out)
{
    out = Textura::LightStringT<char>(Patterns<char>::kEnd, 1);
}

void Split(vosk::InserterT<const Textura::StringT<char16_t>&>& out,
           const Textura::LightStringT<char16_t>& text, const DelimiterSetW& delimiters, bool,
           DelimiterModeEnum mode, bool, bool keepEmpty)
{
    SplitInto(out, text, delimiters, mode, keepEmpty);
}

void Split(vosk::InserterT<const Textura::StringT<char>&>& out, const Textura::LightStringT<char>& text,
           const DelimiterSetA& delimiters, bool, DelimiterModeEnum mode, bool, bool keepEmpty)
{
    SplitInto(out, text, delimiters, mode, keepEmpty);
}

void Split(vosk::ArrayT<Textura::StringT<char16_t>>& out, const Textura::LightStringT<char16_t>& text,
           const DelimiterSetW& delimiters, bool, DelimiterModeEnum mode, bool, bool keepEmpty)
{
    // An empty array holds no string the text could lie in.
    const bool inPlace = out.Count() == 0;
    // Room for as many terms as the text has ASCII delimiters and one, made at once
    // instead of the array growing through every power of two on the way.
    if (inPlace && !text.IsEmpty()) {
        bool isDelimiter[128] = {};
        for (auto it = delimiters.GetFirst(); it.IsValid(); ++it)
            if (static_cast<unsigned>(it.cref_At()) < 128)
                isDelimiter[it.cref_At()] = true;
        int count = 1;
        for (const char16_t ch : std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length())))
            count += ch < 128 && isDelimiter[ch];
        out.Reserve(count);
    }
    vosk::ArrayInserterT<Textura::StringT<char16_t>> inserter(&out);
    // The terms of one array are made together and go together with it: their texts
    // are carved side by side instead of taking a heap block each.
    const Holdwell::BlockBatch batch;
    SplitInto<char16_t>(inserter, text, delimiters, mode, keepEmpty, inPlace);
}

// ---- DelimiterRule ----------------------------------------------------------------

DelimiterRule::DelimiterRule(bool threadSafe, const DelimiterSetW& delimiters)
    : DelimiterRule(threadSafe, delimiters, dmNoBlank)
{}

DelimiterRule::DelimiterRule(bool threadSafe, const DelimiterSetW& delimiters, DelimiterModeEnum mode)
    : Loomer::MTRefObject(threadSafe), m_Delimiters(delimiters), m_Mode(mode)
{}

DelimiterRule::~DelimiterRule() = default;

DelimiterRulePtr DelimiterRule::Create(bool threadSafe, const DelimiterSetW& delimiters,
                                       DelimiterModeEnum mode)
{
    return DelimiterRulePtr(new Holdwell::AutoObjectBase<DelimiterRule>(threadSafe, delimiters, mode));
}

Textura::StringT<char16_t> DelimiterRule::GetDelimitersAsString() const
{
    Textura::StringT<char16_t> text;
    DelimitersToString(m_Delimiters, text);
    return text;
}

void DelimiterRule::Split(vosk::ArrayT<Textura::StringT<char16_t>>& out,
                          const Textura::StringT<char16_t>& text, DelimiterRulePtrC rule)
{
    out.RemoveAll();
    if (rule.IsNull()) {
        out.Add(text);
        return;
    }
    KelmarDef::Split(out, text, rule->m_Delimiters, false, rule->m_Mode, true, false);
}

void DelimiterRule::Split_(vosk::ArrayT<Textura::StringT<char16_t>>& out,
                           const Textura::StringT<char16_t>& text, DelimiterRulePtrC rule)
{
    out.RemoveAll();
    if (rule.IsNull()) {
        out.Add(text);
        return;
    }
    KelmarDef::Split(out, text, rule->m_Delimiters, false, rule->m_Mode, true, true);
}

Textura::StringT<char16_t> DelimiterRule::Locate(const Textura::StringT<char16_t>& text, int position,
                                                 int& start, int& length) const
{
    const Textura::StringT<char16_t> working =
        text.IsRichText() ? vosk::RTFToPlain(text, vosk::rtfLineEndLf) : text;
    start = 0;
    length = 0;
    const int size = working.Length();
    if (size == 0)
        return working;
    int end = size - 1;

    Textura::LightStringT<char16_t> commentStart;
    Textura::LightStringT<char16_t> commentStart2;
    Textura::LightStringT<char16_t> commentEnd;
    char16_t commentStart1 = 0;
    GetCommentStartPattern(commentStart);
    GetCommentStartPattern2_Part1(commentStart1);
    GetCommentStartPattern2_Part2(commentStart2);
    GetCommentEndPattern(commentEnd);

    Streams::MemTextReadStreamT<char16_t> stream(working);
    Textura::StringT<char16_t> term;
    int count = 0;
    const TermReaderT<char16_t> reader(m_Delimiters, m_Mode, true, commentStart, commentStart1, commentStart2,
                                       commentEnd);
    while (stream.PosChar32() <= position && !stream.AtEnd()) {
        while (reader.Read(term, count, start, stream) && term.IsEmpty()) {
        }
        end = start + term.Length() - 1;
    }
    while (start < size && Textura::IsSpace(working[start]) && !m_Delimiters.Contains(working[start]))
        ++start;
    while (end > 0 && end < size && (Textura::IsSpace(working[end]) || m_Delimiters.Contains(working[end])))
        --end;
    length = end - start + 1;
    return working;
}

void DelimiterRule::LocateTermInString(const Textura::StringT<char16_t>& text, int position, int& start,
                                       int& length) const
{
    Locate(text, position, start, length);
}

Textura::StringT<char16_t> DelimiterRule::ExtractTermFromString(const Textura::StringT<char16_t>& text,
                                                                int position) const
{
    int start = 0;
    int length = 0;
    // Cut from the working text the positions refer to (the plain text of rich text).
    const Textura::StringT<char16_t> working = Locate(text, position, start, length);
    if (length < 1)
        return Textura::StringT<char16_t>();
    return working.Substring(start, start + length - 1);
}

void DelimiterRule::WriteXML(Markwell::XMLWriteStream& stream) const
{
    stream.BeginWriteElement(u"kx:DelimiterRule", false);
    stream.WriteAttribute(u"ID", m_ID);
    if (m_Mode != dmNoBlank)
        stream.WriteAttribute(u"DelimiterMode", EnumToStringW(m_Mode));
    if (!m_Delimiters.IsEmpty())
        stream.WriteAttribute(u"Delimiters", GetDelimitersAsString(), true);
    stream.EndWriteElement(u"kx:DelimiterRule");
}

} // namespace KelmarDef
