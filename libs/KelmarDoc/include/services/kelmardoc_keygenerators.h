// Key generators: where new block keys come from.
//
// A segment key generator serves one block type (segment ID) for every user of a
// session; the local key service of a back end holds one per block type and calls it
// under its own lock. Behind it a user key generator serves one user, or everybody
// for the common block types, from the user's key ranges in the store.
//
// UserKeyGeneratorBase is that user key generator's bookkeeping, written once for
// every store: keys come first from the returned ranges (loaded from the store once
// per cycle and then held in memory), then from the keys reserved in memory, and
// only then does the store advance the current key of the active range. Flush gives
// the unused tail of the reservation, merged with a returned range that adjoins it,
// back to the active range and hands every other returned range to the store. The
// store's six operations are its virtual members; their texts, log lines and tables
// are the store's own.
#pragma once

#include <kelmardoc_keyrange.h>

#include <Holdwell_ComObj.h>
#include <Holdwell_RefCounted.h>
#include <Holdwell_RefPtr.h>
#include <KelmarDef_Keys.h>
#include <KelmarUser_IDs.h>
#include <Textura_String.h>
#include <vosk_HashMaps.h>
#include <vosk_HashTables.h>
#include <vosk_ServiceEnvironment.h>

#include <platform/com.h>

namespace KelmarDoc {

// The generator of one block type for all users of a session. The user ID names the
// user on whose behalf keys are wanted; a common generator ignores it.
struct ISegmentKeyGenerator : public IUnknown
{
    using String = Textura::StringT<char16_t>;
    using UserID = KelmarUser::UserID;

    // Unused keys of every user go back to the store.
    virtual void Flush() = 0;
    // `range` holds one key that has come into use: it is never handed out again.
    virtual void ExcludeUsedKeyRange(const UserID& userID, const KeyRange& range) = 0;
    virtual BlockKey GenerateKey(const UserID& userID) = 0;
    // At most `count` keys (at least one), registered under the context name.
    virtual KeyRangePtr GenerateKeyRange(const UserID& userID, const String& contextName, int count) = 0;
    // Keys handed out under the context name come back; a name that never received a
    // range changes nothing.
    virtual void ReturnKeyRange(const UserID& userID, const String& contextName, const KeyRange& range) = 0;
    virtual void ReturnKeyRange(const UserID& userID, const KeyRange& range) = 0;
    virtual HRESULT QueryInterface_(REFIID iid, void** object) = 0;
    // Keys are reserved in blocks (15 for one key, the count asked for a range)
    // rather than one reservation per key.
    virtual bool ReservesKeyBlocks() const = 0;
    virtual String GetBlockType() const = 0;
    virtual vosk::IServiceEnvironment* GetServiceEnvironment() const = 0;
    // The keys belong to the shared user "Common".
    virtual bool IsCommon() const = 0;

protected:
    ~ISegmentKeyGenerator() = default;
};

// The user key generator's bookkeeping over the six operations of its store. The
// object has no lock: its owner serialises every call.
class UserKeyGeneratorBase : public Holdwell::RefCounted
{
public:
    using String = Textura::StringT<char16_t>;

    // Algorithm of a single key: the lowest returned key, else the next reserved key,
    // else a new reservation (15 keys with block reservation, else one).
    BlockKey GenerateKey();
    // The lowest returned range whole (whatever its size), else at most `count` of the
    // reserved keys, reserving first when none are left; registered under the name.
    KeyRangePtr GenerateKeyRange(const String& contextName, int count);
    // The reserved keys and `range` join the returned ranges; nothing is written.
    void ReturnKeyRange(const KeyRange& range);
    // The keys of `range` leave the name's register first; a name without one
    // changes nothing.
    void ReturnKeyRange(const String& contextName, const KeyRange& range);
    // Cuts the one key of `used` out of the reserved range, or else out of the
    // returned ranges in memory.
    void ExcludeUsedKeyRange(const KeyRange& used);
    void Flush();

    const KeyRange& GetReservedRange() const { return m_ReservedRange; }
    const KeyRangePtrArray& GetReturnedKeyRanges() const { return m_ReturnedKeyRanges; }
    bool ReturnedRangesLoaded() const { return m_bReturnedRangesLoaded; }

    // What a store makes of the active range's keys before it reserves.
    enum class ActiveRangeState
    {
        valid,
        invalid, // a bound missing, the bounds out of order, the current key outside
        usedUp,  // the current key is the max key
    };
    // The current key may be empty (none reserved yet) or one below the min key,
    // which means the same.
    static ActiveRangeState CheckActiveRange(const BlockKey& currentKey, const BlockKey& minKey,
                                             const BlockKey& maxKey);
    // The next `count` keys (fewer at the end of the range) after the current key of
    // a range that CheckActiveRange found valid.
    static KeyRange NextKeyBlock(const BlockKey& currentKey, const BlockKey& minKey, const BlockKey& maxKey,
                                 int count);

protected:
    UserKeyGeneratorBase() = default;
    ~UserKeyGeneratorBase() override = default;

    // ---- the store ----

    // Whether keys are reserved in blocks.
    virtual bool ReservesKeyBlocks() const = 0;
    // Appends the returned ranges of the user and block type that the store holds,
    // lowest first, and takes them out of the store: a range appended here is this
    // generator's alone.
    virtual void LoadReturnedKeyRanges(KeyRangePtrArray& ranges) = 0;
    // Reserves the next `count` keys of the active range (fewer at its end) and
    // returns them; the store has moved its current key past them when it returns.
    virtual KeyRange ReserveKeyRange(int count) = 0;
    // [current key, max key] of the active range; empty when the store has none or
    // no key of it is reserved yet.
    virtual KeyRangePtr GetFreeKeyRange() = 0;
    // [min key, max key] of the active range; empty when there is none.
    virtual KeyRangePtr GetActiveKeyRange() = 0;
    // Sets the current key of the active range (an empty key: none reserved) provided
    // it still holds what the last read of the range found; false when another
    // session moved it meanwhile and nothing was written.
    virtual bool UpdateCurrentKey(const BlockKey& key) = 0;
    virtual void SaveReturnedRange(const KeyRangePtr& range) = 0;

private:
    struct KeySet : public Holdwell::RefCounted
    {
        vosk::HashTableT<KelmarDef::DocKey> keys;
    };
    using KeySetPtr = Holdwell::RefPtr<KeySet>;

    void Reserve_(int count);
    void AddReturnedKeyRange(const KeyRangePtr& range);
    KeyRangePtr TakeReturnedKeyRange();
    void SaveReturnedKeyRanges();
    void RegisterGeneratedKeyRange(const String& contextName, const KeyRange& range);
    // Merges at most one returned range into the free part of the active range.
    void GiveBackToActiveRange_();

    KeyRange m_ReservedRange;
    KeyRangePtrArray m_ReturnedKeyRanges;
    vosk::HashMapT<String, KeySetPtr> m_GeneratedKeys;
    bool m_bReturnedRangesLoaded = false;
};

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::ISegmentKeyGenerator, 0x6B0E5D21, 0x3C7A, 0x4F19, 0x9A, 0x42, 0x1E, 0x8D,
                     0x57, 0xC3, 0x0B, 0x94);

namespace KelmarDoc {

// What a store's user key generator asks of the segment generator that owns it.
struct IUserKeyGeneratorOwner
{
    virtual bool ReservesKeyBlocks() const = 0;
    virtual Textura::StringT<char16_t> GetBlockType() const = 0;
    virtual vosk::IServiceEnvironment* GetServiceEnvironment() const = 0;
    // USERID is bound as "Common".
    virtual bool IsCommon() const = 0;

protected:
    ~IUserKeyGeneratorOwner() = default;
};

// The frame every store's two segment generators share: the three values given at
// creation, the owner's answers, and each call passed to the user generator that
// serves the user id. `UserGenerator` is the store's user key generator over
// UserKeyGeneratorBase, made as UserGenerator(owner, userID).
template <class UserGenerator>
class SegmentKeyGeneratorT : public Holdwell::UnknownImplBase,
                             public ISegmentKeyGenerator,
                             public IUserKeyGeneratorOwner
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    using String = Textura::StringT<char16_t>;
    using UserID = KelmarUser::UserID;
    using UserGeneratorPtr = Holdwell::RefPtr<UserGenerator>;

    void ExcludeUsedKeyRange(const UserID& userID, const KeyRange& range) override
    {
        GetUserKeyGenerator(userID)->ExcludeUsedKeyRange(range);
    }
    BlockKey GenerateKey(const UserID& userID) override { return GetUserKeyGenerator(userID)->GenerateKey(); }
    KeyRangePtr GenerateKeyRange(const UserID& userID, const String& contextName, int count) override
    {
        return GetUserKeyGenerator(userID)->GenerateKeyRange(contextName, count);
    }
    void ReturnKeyRange(const UserID& userID, const String& contextName, const KeyRange& range) override
    {
        GetUserKeyGenerator(userID)->ReturnKeyRange(contextName, range);
    }
    void ReturnKeyRange(const UserID& userID, const KeyRange& range) override
    {
        GetUserKeyGenerator(userID)->ReturnKeyRange(range);
    }
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<ISegmentKeyGenerator>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
    bool ReservesKeyBlocks() const override { return m_bReservesKeyBlocks; }
    String GetBlockType() const override { return m_BlockType; }
    vosk::IServiceEnvironment* GetServiceEnvironment() const override { return m_pServiceEnvironment; }

    // The generator that serves the user.
    virtual UserGeneratorPtr GetUserKeyGenerator(const UserID& userID) = 0;

protected:
    SegmentKeyGeneratorT(vosk::IServiceEnvironment* environment, const String& blockType,
                         bool reservesKeyBlocks)
        : m_pServiceEnvironment(environment), m_BlockType(blockType), m_bReservesKeyBlocks(reservesKeyBlocks)
    {}
    ~SegmentKeyGeneratorT() override = default;

    vosk::IServiceEnvironment* m_pServiceEnvironment;
    String m_BlockType;
    bool m_bReservesKeyBlocks;
};

// One user key generator for everybody, on the ranges of "Common".
template <class UserGenerator>
class CommonKeyGeneratorT : public SegmentKeyGeneratorT<UserGenerator>
{
    using Base = SegmentKeyGeneratorT<UserGenerator>;

public:
    using typename Base::String;
    using typename Base::UserGeneratorPtr;
    using typename Base::UserID;

    CommonKeyGeneratorT(vosk::IServiceEnvironment* environment, const String& blockType,
                        bool reservesKeyBlocks)
        : Base(environment, blockType, reservesKeyBlocks),
          m_pUserKeyGenerator(new UserGenerator(this, UserID()))
    {}

    void Flush() override { m_pUserKeyGenerator->Flush(); }
    bool IsCommon() const override { return true; }
    UserGeneratorPtr GetUserKeyGenerator(const UserID&) override { return m_pUserKeyGenerator; }

private:
    UserGeneratorPtr m_pUserKeyGenerator;
};

// One user key generator per user ID, made when the user first asks (also when that
// call then fails); it stays until the segment generator goes.
template <class UserGenerator>
class MultiUserKeyGeneratorT : public SegmentKeyGeneratorT<UserGenerator>
{
    using Base = SegmentKeyGeneratorT<UserGenerator>;

public:
    using typename Base::String;
    using typename Base::UserGeneratorPtr;
    using typename Base::UserID;

    MultiUserKeyGeneratorT(vosk::IServiceEnvironment* environment, const String& blockType,
                           bool reservesKeyBlocks)
        : Base(environment, blockType, reservesKeyBlocks)
    {}

    // Every user generator in turn; the first that raises ends the walk.
    void Flush() override
    {
        for (vosk::HashMapIteratorT<String, UserGeneratorPtr> it(&m_UserKeyGenerators); !it.AtEnd();
             it.Next())
            it.cref_At().second->Flush();
    }
    bool IsCommon() const override { return false; }
    int GetUserKeyGeneratorCount() const { return m_UserKeyGenerators.GetCount(); }
    UserGeneratorPtr GetUserKeyGenerator(const UserID& userID) override
    {
        UserGeneratorPtr generator;
        if (!m_UserKeyGenerators.Lookup(userID.Get(), generator)) {
            generator = UserGeneratorPtr(new UserGenerator(this, userID));
            m_UserKeyGenerators.Set(userID.Get(), generator);
        }
        return generator;
    }

private:
    vosk::HashMapT<String, UserGeneratorPtr> m_UserKeyGenerators;
};

} // namespace KelmarDoc
