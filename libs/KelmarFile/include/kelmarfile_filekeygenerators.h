// The segment key generators of a file store: the user key generator's algorithm
// (KelmarDoc::UserKeyGeneratorBase) over a store that keeps no key ranges. Every
// operation that needs the store raises "UserKeyGenerator::<name> is not
// implemented", so a key or key-range request fails at its first load of returned
// ranges, while what works in memory (excluding a used range, returning ranges,
// a Flush while nothing is held) succeeds. New documents of a file store therefore
// take their keys from the session's key-generation handler or bring them along.
//
// FileMultiUserKeyGenerator keeps one user generator per user id (made on first
// mention, even when the call then fails); FileCommonKeyGenerator one for the empty
// user id, whoever asks.
#pragma once

#include <kelmardoc_keygenerators.h>

#include <Holdwell_ComObj.h>
#include <Holdwell_RefPtr.h>
#include <KelmarUser_IDs.h>
#include <vosk_HashMaps.h>

namespace KelmarFile {

using UserKeyGeneratorEnv = KelmarDoc::IUserKeyGeneratorOwner;

class UserKeyGenerator : public KelmarDoc::UserKeyGeneratorBase
{
public:
    using UserID = KelmarUser::UserID;

    // "pEnv != NULL".
    UserKeyGenerator(UserKeyGeneratorEnv* env, const UserID& userID);
    const UserID& GetUserID() const { return m_UserID; }
    UserKeyGeneratorEnv* GetEnv() const { return m_pEnv; }

protected:
    ~UserKeyGenerator() override = default;

    bool ReservesKeyBlocks() const override { return m_pEnv->ReservesKeyBlocks(); }
    void LoadReturnedKeyRanges(KelmarDoc::KeyRangePtrArray& ranges) override;
    KelmarDoc::KeyRange ReserveKeyRange(int count) override;
    KelmarDoc::KeyRangePtr GetFreeKeyRange() override;
    KelmarDoc::KeyRangePtr GetActiveKeyRange() override;
    bool UpdateCurrentKey(const KelmarDoc::BlockKey& key) override;
    void SaveReturnedRange(const KelmarDoc::KeyRangePtr& range) override;

private:
    UserKeyGeneratorEnv* m_pEnv;
    UserID m_UserID;
};

using UserKeyGeneratorPtr = Holdwell::RefPtr<UserKeyGenerator>;

using FileSegmentKeyGeneratorBase = KelmarDoc::SegmentKeyGeneratorT<UserKeyGenerator>;
using FileCommonKeyGenerator = KelmarDoc::CommonKeyGeneratorT<UserKeyGenerator>;
using FileMultiUserKeyGenerator = KelmarDoc::MultiUserKeyGeneratorT<UserKeyGenerator>;

// The caller holds the only reference.
Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator>
CreateFileCommonKeyGenerator(vosk::IServiceEnvironment* environment,
                             const Textura::StringT<char16_t>& blockType, bool reservesKeyBlocks);
Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator>
CreateFileMultiUserKeyGenerator(vosk::IServiceEnvironment* environment,
                                const Textura::StringT<char16_t>& blockType, bool reservesKeyBlocks);

} // namespace KelmarFile
