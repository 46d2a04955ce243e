#include <kelmardoc_enums.h>

#include <vosk_EnumNames.h>

namespace KelmarDoc {

namespace {

// Built in this order when the library loads, before any export can run.
const vosk::EnumNameTableT<DocumentStatusEnum> kDocumentStatus{"dsNew", "dsUpdated", "dsReviewed",
                                                               "dsPublished"};
const vosk::EnumNameTableT<DocAdditionCriterionEnum> kAdditionCriterion{"dacIgnoreLockState",
                                                                        "dacConsiderLockState"};
const vosk::EnumNameTableT<EnumLockState> kLockState{"lsFree", "lsReadOnly", "lsNoReadWrite"};

} // namespace

#define KELMARDOC_DEFINE_ENUM_TEXTS(E, table)                                                                \
    Textura::StringT<char> EnumToStringA(E value)                                                            \
    {                                                                                                        \
        return table.ToStringA(value);                                                                       \
    }                                                                                                        \
    Textura::StringT<char16_t> EnumToStringW(E value)                                                        \
    {                                                                                                        \
        return table.ToStringW(value);                                                                       \
    }                                                                                                        \
    bool StringAToEnum(const Textura::LightStringT<char>& text, E& out)                                      \
    {                                                                                                        \
        return table.ToEnum(text, out);                                                                      \
    }                                                                                                        \
    bool StringWToEnum(const Textura::LightStringT<char16_t>& text, E& out)                                  \
    {                                                                                                        \
        return table.ToEnum(text, out);                                                                      \
    }                                                                                                        \
    vosk::IteratorT_<Textura::StringT<char>> E##_GetEnumStringsA()                                           \
    {                                                                                                        \
        return table.StringsA();                                                                             \
    }                                                                                                        \
    vosk::IteratorT_<Textura::StringT<char16_t>> E##_GetEnumStringsW()                                       \
    {                                                                                                        \
        return table.StringsW();                                                                             \
    }                                                                                                        \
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

KELMARDOC_DEFINE_ENUM_TEXTS(DocumentStatusEnum, kDocumentStatus)
KELMARDOC_DEFINE_ENUM_TEXTS(DocAdditionCriterionEnum, kAdditionCriterion)
KELMARDOC_DEFINE_ENUM_TEXTS(EnumLockState, kLockState)

#undef KELMARDOC_DEFINE_ENUM_TEXTS

} // namespace KelmarDoc
