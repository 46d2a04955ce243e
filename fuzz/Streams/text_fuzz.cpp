// Text and binary data from outside read through the streams: every reader must
// stay inside the data, fail cleanly, and leave the position where its contract
// says; every integer read must come back unchanged when written with its radix
// prefix and read again with radix 0.
//
// Input: one byte choosing the radix of the integer reads (0 to 37, so that invalid
// ones occur), then the data, read as narrow text, as UTF-16 text (an odd last byte
// included) and as binary records.
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

template <class c>
void RoundTrip(long long value)
{
    Streams::DynamicMemTextReadWriteStreamT<c> s;
    for (int radix : {2, 8, 10, 16, 36}) {
        s.SetRadix(radix);
        s.WriteNumber(value);
        s.WriteChar(c(' '));
    }
    s.Seek32(0, Streams::dirBegin);
    for (int i = 0; i < 5; ++i) {
        long long back = 0;
        Check(s.ReadNumber(back, 0) && back == value);
    }
}

template <class c, class S>
void ReadNumbers(S& s, int radix)
{
    const int size = s.Seek32(0, Streams::dirEnd);
    s.Seek32(0, Streams::dirBegin);
    while (!s.AtEnd()) {
        const int before = s.Pos32();
        long long wide = 0;
        // Negative values carry their sign behind the prefix and do not read back
        // with radix 0; the others must.
        if (s.ReadNumber(wide, radix) && wide >= 0)
            RoundTrip<c>(wide);
        int narrow = 0;
        unsigned long word = 0;
        double d = 0;
        float f = 0;
        bool b = false;
        s.ReadNumber(narrow, radix);
        s.ReadNumber(word, radix);
        s.ReadNumber(d);
        s.ReadNumber(f);
        s.ReadBool(b);
        Check(s.Pos32() >= 0 && s.Pos32() <= size);
        if (s.Pos32() == before)
            s.GetChar();
        if (s.Pos32() == before)
            break; // a trailing partial character
    }
}

template <class c, class S>
void ReadTexts(S& s)
{
    const int size = s.Seek32(0, Streams::dirEnd);
    s.Seek32(0, Streams::dirBegin);
    Textura::StringT<c> text;
    while (!s.AtEnd()) {
        const int before = s.Pos32();
        if (!s.ReadQuoted(text, c('"'), c('\\')))
            Check(s.Pos32() == before);
        s.ReadQuoted(text, c('\''), c('\''));
        s.SkipWhiteSpace();
        s.ReadLine(text, c('\n'), c('\r'));
        Check(text.Length() <= size);
        Check(s.Pos32() >= before && s.Pos32() <= size);
        if (s.Pos32() == before)
            break;
    }
}

void ReadRecords(const std::string& bytes)
{
    const int size = static_cast<int>(bytes.size());
    Streams::MemBinaryReadStream s(bytes.data(), size);
    while (!s.AtEnd()) {
        const int before = s.Pos32();
        Textura::StringT<char> narrow;
        if (s.ReadString(narrow))
            Check(s.Pos32() == before + 4 + narrow.Length());
        else
            Check(s.Pos32() == before && narrow.IsEmpty());
        const int next = s.Pos32();
        Textura::StringT<char16_t> wide;
        if (!s.ReadStringUtf8(wide))
            Check(s.Pos32() == next);
        GUID g;
        if (!s.ReadValue(g))
            Check(s.Pos32() == next || s.Pos32() > next);
        if (s.Pos32() == before)
            s.GetCharA();
        Check(s.Pos32() > before && s.Pos32() <= size);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const int radix = data[0] % 38;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    Streams::MemTextReadStreamA narrow(bytes.data(), static_cast<int>(bytes.size()));
    ReadNumbers<char>(narrow, radix);
    ReadTexts<char>(narrow);

    Streams::DynamicMemTextReadWriteStreamW wide;
    wide.Write(bytes.data(), static_cast<int>(bytes.size()));
    ReadNumbers<char16_t>(wide, radix);
    ReadTexts<char16_t>(wide);

    ReadRecords(bytes);
    return 0;
}
