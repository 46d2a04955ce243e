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

// What a user generator asks of its segment generator.
struct UserKeyGeneratorEnv
{
    virtual bool ReservesKeyBlocks() const = 0;
    virtual Textura::StringT<char16_t> GetBlockType() const = 0;
    virtual vosk::IServiceEnvironment* GetServiceEnvironment() const = 0;
    virtual bool IsCommon() const = 0;

protected:
    ~UserKeyGeneratorEnv() = default;
};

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

// The frame both segment generators share: each call goes to the user generator of
// the user id.
class FileSegmentKeyGeneratorBase : public Holdwell::UnknownImplBase,
                                    public KelmarDoc::ISegmentKeyGenerator,
                                    public UserKeyGeneratorEnv
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    using String = Textura::StringT<char16_t>;

    void ExcludeUsedKeyRange(const UserID& userID, const KelmarDoc::KeyRange& range) override;
    KelmarDoc::BlockKey GenerateKey(const UserID& userID) override;
    KelmarDoc::KeyRangePtr GenerateKeyRange(const UserID& userID, const String& contextName,
                                            int count) override;
    void ReturnKeyRange(const UserID& userID, const String& contextName,
                        const KelmarDoc::KeyRange& range) override;
    void ReturnKeyRange(const UserID& userID, const KelmarDoc::KeyRange& range) override;
    HRESULT QueryInterface_(REFIID iid, void** object) override;
    bool ReservesKeyBlocks() const override { return m_bReservesKeyBlocks; }
    String GetBlockType() const override { return m_BlockType; }
    vosk::IServiceEnvironment* GetServiceEnvironment() const override { return m_pServiceEnvironment; }

    virtual UserKeyGeneratorPtr GetUserKeyGenerator(const UserID& userID) = 0;

protected:
    FileSegmentKeyGeneratorBase(vosk::IServiceEnvironment* environment, const String& blockType,
                                bool reservesKeyBlocks)
        : m_pServiceEnvironment(environment), m_BlockType(blockType), m_bReservesKeyBlocks(reservesKeyBlocks)
    {}
    ~FileSegmentKeyGeneratorBase() override = default;

    vosk::IServiceEnvironment* m_pServiceEnvironment;
    String m_BlockType;
    bool m_bReservesKeyBlocks;
};

class FileCommonKeyGenerator : public FileSegmentKeyGeneratorBase
{
public:
    FileCommonKeyGenerator(vosk::IServiceEnvironment* environment, const String& blockType,
                           bool reservesKeyBlocks);
    void Flush() override { m_pUserKeyGenerator->Flush(); }
    bool IsCommon() const override { return true; }
    UserKeyGeneratorPtr GetUserKeyGenerator(const UserID&) override { return m_pUserKeyGenerator; }

private:
    UserKeyGeneratorPtr m_pUserKeyGenerator;
};

class FileMultiUserKeyGenerator : public FileSegmentKeyGeneratorBase
{
public:
    FileMultiUserKeyGenerator(vosk::IServiceEnvironment* environment, const String& blockType,
                              bool reservesKeyBlocks)
        : FileSegmentKeyGeneratorBase(environment, blockType, reservesKeyBlocks)
    {}
    // Every user generator in turn; the first that raises ends the walk.
    void Flush() override;
    bool IsCommon() const override { return false; }
    int GetUserKeyGeneratorCount() const { return m_UserKeyGenerators.GetCount(); }
    UserKeyGeneratorPtr GetUserKeyGenerator(const UserID& userID) override;

private:
    vosk::HashMapT<String, UserKeyGeneratorPtr> m_UserKeyGenerators;
};

// The caller holds the only reference.
Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator>
CreateFileCommonKeyGenerator(vosk::IServiceEnvironment* environment,
                             const Textura::StringT<char16_t>& blockType, bool reservesKeyBlocks);
Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator>
CreateFileMultiUserKeyGenerator(vosk::IServiceEnvironment* environment,
                                const Textura::StringT<char16_t>& blockType, bool reservesKeyBlocks);

} // namespace KelmarFile
