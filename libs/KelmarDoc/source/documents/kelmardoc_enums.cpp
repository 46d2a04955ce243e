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
const vosk::EnumNameTableT<AccessRight> kAccessRight{"None", "Read", "Write", "Full", "Any"};

} // namespace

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

KELMARDOC_DEFINE_ENUM_TEXTS(DocumentStatusEnum, kDocumentStatus)
KELMARDOC_DEFINE_ENUM_TEXTS(DocAdditionCriterionEnum, kAdditionCriterion)
KELMARDOC_DEFINE_ENUM_TEXTS(EnumLockState, kLockState)
KELMARDOC_DEFINE_ENUM_TEXTS(AccessRight, kAccessRight)

#undef KELMARDOC_DEFINE_ENUM_TEXTS

} // namespace KelmarDoc
