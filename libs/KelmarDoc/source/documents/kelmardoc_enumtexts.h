// The definitions behind the text functions of the document layer's enumerations, for
// use in the namespace that declares them, over a vosk::EnumNameTableT built when the
// library loads.
#pragma once

#include <Streams_Interfaces.h>
#include <vosk_EnumNames.h>

// The text functions, and the stream operators that write the text (nothing for a
// value that is no member).
#define KELMARDOC_DEFINE_ENUM_TEXTS(E, table)                                                                \
    VOSK_DEFINE_ENUM_TEXTS(E, table)                                                                         \
    Streams::TextWriteStreamT<char>& operator<<(Streams::TextWriteStreamT<char>& stream, E value)            \
    {                                                                                                        \
        const Textura::StringT<char> text = table.ToStringA(value);                                          \
        if (!text.IsEmpty())                                                                                 \
            stream.WriteString(text);                                                                        \
        return stream;                                                                                       \
    }                                                                                                        \
    Streams::TextWriteStreamT<char16_t>& operator<<(Streams::TextWriteStreamT<char16_t>& stream, E value)    \
    {                                                                                                        \
        const Textura::StringT<char16_t> text = table.ToStringW(value);                                      \
        if (!text.IsEmpty())                                                                                 \
            stream.WriteString(text);                                                                        \
        return stream;                                                                                       \
    }
