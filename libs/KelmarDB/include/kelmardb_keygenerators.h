// The segment key generators of the SQL back end: one block type's keys from the
// key ranges of KEY_RANGES, for every user of a session (one user key generator per
// user ID, exact and case-sensitive) or for everybody from the ranges of the shared
// user "Common". The local key service makes one per block type and calls it under
// its own lock; several sessions may draw from one database at the same time.
#pragma once

#include <kelmardoc_keygenerators.h>

#include <Holdwell_CoPtr.h>
#include <Textura_String.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarDB {

// Each returns the only reference to the new generator; the environment must
// outlive it and offer the connection provider and the user service.
Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator>
CreateDBCommonKeyGenerator(vosk::IServiceEnvironment* environment,
                           const Textura::StringT<char16_t>& blockType, bool reservesKeyBlocks);
Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator>
CreateDBMultiUserKeyGenerator(vosk::IServiceEnvironment* environment,
                              const Textura::StringT<char16_t>& blockType, bool reservesKeyBlocks);

} // namespace KelmarDB
