// The document layer's enumerations that travel as text (the data log, document
// queries, the requests between client and server). The text forms are part of files
// and of the protocol: they are produced and accepted exactly as listed, with no
// case folding and no trimming.
#pragma once

#include <Streams_Interfaces.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Iterators.h>

namespace KelmarDoc {

// The editorial status of a document.
enum DocumentStatusEnum
{
    dsNew = 0,
    dsUpdated = 1,
    dsReviewed = 2,
    dsPublished = 3,
};

// Whether a document selection takes the lock state of the stored documents into
// account when it adds documents.
enum DocAdditionCriterionEnum
{
    dacIgnoreLockState = 0,
    dacConsiderLockState = 1,
};

// The lock state of a stored document.
enum EnumLockState
{
    lsFree = 0,
    lsReadOnly = 1,
    lsNoReadWrite = 2,
};

// The right a user needs on a document: what a selection or count asks for, and
// what a session grants by default.
enum AccessRight
{
    arNone = 0,
    arRead = 1,
    arWrite = 2,
    arFull = 3,
    arAny = 4,
};

// The kind of client registered for a document.
enum DocumentClientType
{
    dctAny = 0,
    dctReadOnly = 1,
    dctEdit = 2,
};

#define KELMARDOC_DECLARE_ENUM_TEXTS(E)                                                                      \
    /* The member's text; empty for a value that is no member. */                                            \
    Textura::StringT<char> EnumToStringA(E value);                                                           \
    Textura::StringT<char16_t> EnumToStringW(E value);                                                       \
    /* True with the member whose text it is; false, `out` unchanged, otherwise. */                          \
    bool StringAToEnum(const Textura::LightStringT<char>& text, E& out);                                     \
    bool StringWToEnum(const Textura::LightStringT<char16_t>& text, E& out);                                 \
    /* Each text once, in no particular order. */                                                            \
    vosk::IteratorT_<Textura::StringT<char>> E##_GetEnumStringsA();                                          \
    vosk::IteratorT_<Textura::StringT<char16_t>> E##_GetEnumStringsW();                                      \
    /* Write the text form (nothing for a value that is no member). */                                       \
    Streams::TextWriteStreamT<char>& operator<<(Streams::TextWriteStreamT<char>& stream, E value);           \
    Streams::TextWriteStreamT<char16_t>& operator<<(Streams::TextWriteStreamT<char16_t>& stream, E value);

KELMARDOC_DECLARE_ENUM_TEXTS(DocumentStatusEnum)
KELMARDOC_DECLARE_ENUM_TEXTS(DocAdditionCriterionEnum)
KELMARDOC_DECLARE_ENUM_TEXTS(EnumLockState)
KELMARDOC_DECLARE_ENUM_TEXTS(AccessRight)
KELMARDOC_DECLARE_ENUM_TEXTS(DocumentClientType)

#undef KELMARDOC_DECLARE_ENUM_TEXTS

} // namespace KelmarDoc
