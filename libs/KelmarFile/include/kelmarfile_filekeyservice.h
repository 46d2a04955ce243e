// The key service of a file session: the session's key generator (IKeyGenerator),
// its local key service (ILocalKeyService) and a listener of the logon events, in
// one object made by CreateKeyService. It keeps one segment key generator per
// segment id (common or multi-user, made on first use) and hands every request of
// a segment to it for the user the client represents; a new key whose document file
// exists already is refused with 1011. The administration of key ranges goes to the
// file store's key-range processor, which a file store cannot serve. One recursive
// mutex guards every member.
#pragma once

#include <kelmardoc_keygenerators.h>
#include <kelmardoc_keyservice.h>

#include <Holdwell_CoPtr.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarFile {

// The environment is kept without a reference; the caller holds the only one.
Holdwell::CoPtr<KelmarDoc::ILocalKeyService> CreateKeyService(vosk::IServiceEnvironment* environment);

// For tests: the key services make their segment generators with `factory` from now
// on (common tells which kind the segment asks for); null restores the file store's
// own generators. Process-wide.
using SegmentKeyGeneratorFactory = Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator> (*)(
    vosk::IServiceEnvironment* environment, const Textura::StringT<char16_t>& segmentID, bool common);
void SetSegmentKeyGeneratorFactory(SegmentKeyGeneratorFactory factory);

} // namespace KelmarFile
