/*
 * Keeps one table of member names for each of five document enumerations and, through the macro
 * expansions at the end, defines the text functions and the narrow and wide stream operators that
 * read those tables. A table is passed to the expansion for its own enumeration, so adding an
 * enumeration takes both a table and an expansion line.
 */
#include <kelmardoc_enums.h>

#include "kelmardoc_enumtexts.h"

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
const vosk::EnumNameTableT<DocumentClientType> kClientType{"dctAny", "dctReadOnly", "dctEdit"};

} // namespace

KELMARDOC_DEFINE_ENUM_TEXTS(DocumentStatusEnum, kDocumentStatus)
KELMARDOC_DEFINE_ENUM_TEXTS(DocAdditionCriterionEnum, kAdditionCriterion)
KELMARDOC_DEFINE_ENUM_TEXTS(EnumLockState, kLockState)
KELMARDOC_DEFINE_ENUM_TEXTS(AccessRight, kAccessRight)
KELMARDOC_DEFINE_ENUM_TEXTS(DocumentClientType, kClientType)

} // namespace KelmarDoc
