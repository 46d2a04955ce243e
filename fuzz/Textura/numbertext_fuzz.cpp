// Number text from outside (settings, attributes, user input): every parse must
// stay inside the text and fail cleanly, and every integer it reads must come back
// unchanged when written with a radix prefix and read again.
//
// Input: one byte choosing the radix (0 to 37, so that invalid ones occur), then
// the text, read once as narrow bytes and once as UTF-16 units.
#include "Textura_String.h"

#include <platform/locale.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <class T>
void Within(const Textura::StringIteratorT<T>& it, const T* begin, const T* end)
{
    if (it.Ptr() < begin || it.Ptr() > end)
        std::abort();
}

template <class T>
void RoundTrip(long long value)
{
    for (int radix : {2, 8, 10, 16, 36}) {
        T buffer[80];
        Textura::StringInserterT<T> out(buffer, 80);
        out.SetRadix(radix);
        out.Put(value);
        Textura::StringIteratorT<T> in(buffer, out.GetLength());
        long long back = 0;
        if (!in._GetInt(back, 0) || back != value || !in.AtEnd())
            std::abort();
    }
}

template <class T>
void Parse(const T* text, int n, int radix)
{
    const T* end = text + n;
    {
        Textura::StringIteratorT<T> it(text, n);
        long long value = 0;
        if (it._GetInt(value, radix))
            RoundTrip<T>(value);
        Within(it, text, end);
    }
    {
        Textura::StringIteratorT<T> it(text, n);
        unsigned short value = 0;
        it._GetInt(value, radix);
        Within(it, text, end);
    }
    for (bool ex : {false, true}) {
        Textura::StringIteratorT<T> it(text, n);
        double value = 0;
        const bool ok = ex ? it._GetFloatEx(value) : it._GetFloat(value);
        Within(it, text, end);
        if (ok) {
            T buffer[400];
            Textura::StringInserterT<T> out(buffer, 400);
            out.SetPrecision(radix);
            out.Put(value);
            if (out.GetLength() > 400)
                std::abort();
        }
        float single = 0;
        Textura::StringIteratorT<T> again(text, n);
        ex ? again._GetFloatEx(single) : again._GetFloat(single);
    }
    {
        Textura::StringIteratorT<T> it(text, n);
        bool value = false;
        it.GetBool(value);
        Within(it, text, end);
    }
    int out = 0;
    Textura::StringT<T>(text, n).ToInt(out, -1, radix, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool pinned = (platform::SetUserDefaultLCID(platform::kLcidGermanGermany), true);
    (void)pinned;
    if (size < 1 || size > 4096)
        return 0;
    const int radix = data[0] % 38;
    const std::string narrow(reinterpret_cast<const char*>(data + 1), size - 1);
    Parse(narrow.data(), static_cast<int>(narrow.size()), radix);
    std::u16string wide((size - 1) / 2, u'\0');
    std::memcpy(wide.data(), data + 1, wide.size() * 2);
    Parse(wide.data(), static_cast<int>(wide.size()), radix);
    return 0;
}
