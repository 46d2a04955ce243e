/*
 * Pairs the ADO cursor type, lock type and cursor location constants with their names and supplies
 * the three tables to VOSK_DEFINE_ENUM_TEXTS.
 */
#include "Tablora_EnumNames.h"

#include <vosk_EnumNames.h>

namespace Tablora {

namespace {

// Built on first use, once, whichever thread comes first.
const vosk::EnumNameTableT<CursorTypeEnum>& CursorTypes()
{
    // Being local to the function, the table does not depend on the initialization order of other
    // globals, and the returned reference stays valid until the program shuts down. The texts are
    // typed by hand, so a new constant needs its own row here.
    static const vosk::EnumNameTableT<CursorTypeEnum> table{{adOpenUnspecified, "adOpenUnspecified"},
                                                            {adOpenForwardOnly, "adOpenForwardOnly"},
                                                            {adOpenKeyset, "adOpenKeyset"},
                                                            {adOpenDynamic, "adOpenDynamic"},
                                                            {adOpenStatic, "adOpenStatic"}};
    return table;
}

const vosk::EnumNameTableT<LockTypeEnum>& LockTypes()
{
    // The unspecified value has a row of its own, so it is named like the real lock types.
    static const vosk::EnumNameTableT<LockTypeEnum> table{{adLockUnspecified, "adLockUnspecified"},
                                                          {adLockReadOnly, "adLockReadOnly"},
                                                          {adLockPessimistic, "adLockPessimistic"},
                                                          {adLockOptimistic, "adLockOptimistic"},
                                                          {adLockBatchOptimistic, "adLockBatchOptimistic"}};
    return table;
}

const vosk::EnumNameTableT<CursorLocationEnum>& CursorLocations()
{
    static const vosk::EnumNameTableT<CursorLocationEnum> table{
        {adUseNone, "adUseNone"}, {adUseServer, "adUseServer"}, {adUseClient, "adUseClient"}};
    return table;
}

} // namespace

// The macros stand outside the unnamed namespace, while the tables they use stay private to it.
VOSK_DEFINE_ENUM_TEXTS(CursorTypeEnum, CursorTypes())
VOSK_DEFINE_ENUM_TEXTS(LockTypeEnum, LockTypes())
VOSK_DEFINE_ENUM_TEXTS(CursorLocationEnum, CursorLocations())

} // namespace Tablora
