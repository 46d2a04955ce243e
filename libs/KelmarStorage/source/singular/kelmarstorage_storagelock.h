// The scope lock that every operation of a singular storage holds: the storage's
// re-entrant mutex, traced with the file and line that took it.
#pragma once

#include <kelmarstorage_singularstorage.h>

#include <Loomtrace_ThreadDebugger.h>

#define KELMARSTORAGE_LOCK()                                                                                 \
    const Loomtrace::DbgMTLock<::KelmarStorage::SingularStorage> storageLock_(this, __FILE__, __LINE__)
