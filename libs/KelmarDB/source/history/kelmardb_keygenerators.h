// The user key generator over KEY_RANGES and RETURNED_KEY_RANGES, and the segment
// key generators that own it.
//
// Several sessions draw keys from one database. Every write that hands keys to this
// generator is a compare-and-set on what it read, so two sessions never hold one key:
//
//   | operation             | statement's condition beyond user, block type, active row |
//   |-----------------------|------------------------------------------------------------|
//   | reserve, give back    | MINKEY and CURRENTKEY as read (NULL, '' or ' ' read as none) |
//   | load returned ranges  | each row deleted by its own key; kept only when deleted    |
//
// A reservation that finds the row moved reads it again, at most 50 times.
#pragma once

#include <kelmardb_keygenerators.h>

#include <kelmardoc_keygenerators.h>

#include <Holdwell_ComObj.h>
#include <Holdwell_RefPtr.h>
#include <KelmarUser_IDs.h>
#include <Tablora_Interfaces.h>
#include <vosk_HashMaps.h>

#include <memory>

namespace KelmarDB {

class MasterCommandCache;

// What a user key generator asks the segment key generator that owns it.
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

class UserKeyGenerator : public KelmarDoc::UserKeyGeneratorBase
{
public:
    using UserID = KelmarUser::UserID;
    using BlockKey = KelmarDoc::BlockKey;
    using KeyRange = KelmarDoc::KeyRange;
    using KeyRangePtr = KelmarDoc::KeyRangePtr;

    // A reservation gives up after this many rows found moved by other sessions.
    static constexpr int kReserveAttempts = 50;

    UserKeyGenerator(IUserKeyGeneratorOwner* owner, const UserID& userID);

    const UserID& GetUserID() const { return m_UserID; }

protected:
    ~UserKeyGenerator() override;

    bool ReservesKeyBlocks() const override { return m_pOwner->ReservesKeyBlocks(); }
    void LoadReturnedKeyRanges(KelmarDoc::KeyRangePtrArray& ranges) override;
    KeyRange ReserveKeyRange(int count) override;
    KeyRangePtr GetFreeKeyRange() override;
    KeyRangePtr GetActiveKeyRange() override;
    bool UpdateCurrentKey(const BlockKey& key) override;
    void SaveReturnedRange(const KeyRangePtr& range) override;

private:
    Holdwell::CoPtr<Tablora::IConnection> Connection_() const;
    // The USERID of the rows: "Common" for the common generator.
    String StoredUserID_() const;
    // A command of the text with USERID and BLOCKTYPE bound first.
    Holdwell::CoPtr<Tablora::ICommand> Command_(const String& text);
    Holdwell::CoPtr<Tablora::IRecordset> OpenRows_(Tablora::ICommand& command) const;
    // [low column, MAXKEY] of the active row, the low column's text as stored kept in
    // `storedLow`; empty when there is no row or no range in it.
    KeyRangePtr ReadActiveRange_(const char16_t* lowColumn, String& storedLow);
    // The message of the string table with the user's description and the block
    // type, each in single quotes.
    [[noreturn]] void Raise_(unsigned id, const char* idText) const;

    IUserKeyGeneratorOwner* m_pOwner;
    UserID m_UserID;
    // The active row's MINKEY and CURRENTKEY as the last read found them stored (NULL
    // read as empty): the condition of the next update of CURRENTKEY.
    String m_ReadMinKey;
    String m_ReadCurrentKey;
    // The commands of the read and the compare-and-set of a reservation, which run for
    // every key drawn without block reservation; kept by connection and text.
    std::unique_ptr<MasterCommandCache> m_pCommands;
};

using UserKeyGeneratorPtr = Holdwell::RefPtr<UserKeyGenerator>;

// What both segment key generators share: the three values given at creation and
// the answers of the owner interface.
class DBSegmentKeyGeneratorBase : public Holdwell::UnknownImplBase,
                                  public KelmarDoc::ISegmentKeyGenerator,
                                  public IUserKeyGeneratorOwner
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

protected:
    DBSegmentKeyGeneratorBase(vosk::IServiceEnvironment* environment, const String& blockType,
                              bool reservesKeyBlocks)
        : m_pServiceEnvironment(environment), m_BlockType(blockType), m_bReservesKeyBlocks(reservesKeyBlocks)
    {}
    ~DBSegmentKeyGeneratorBase() override = default;

    // The generator that serves the user.
    virtual UserKeyGeneratorPtr GetUserKeyGenerator(const UserID& userID) = 0;

    vosk::IServiceEnvironment* m_pServiceEnvironment;
    String m_BlockType;
    bool m_bReservesKeyBlocks;
};

// One user key generator for everybody, on the ranges of "Common".
class DBCommonKeyGenerator : public DBSegmentKeyGeneratorBase
{
public:
    DBCommonKeyGenerator(vosk::IServiceEnvironment* environment, const String& blockType,
                         bool reservesKeyBlocks);

    void Flush() override { m_pUserKeyGenerator->Flush(); }
    bool IsCommon() const override { return true; }

protected:
    UserKeyGeneratorPtr GetUserKeyGenerator(const UserID&) override { return m_pUserKeyGenerator; }

private:
    UserKeyGeneratorPtr m_pUserKeyGenerator;
};

// One user key generator per user ID, made when the user first asks; it stays until
// the segment key generator goes.
class DBMultiUserKeyGenerator : public DBSegmentKeyGeneratorBase
{
public:
    DBMultiUserKeyGenerator(vosk::IServiceEnvironment* environment, const String& blockType,
                            bool reservesKeyBlocks)
        : DBSegmentKeyGeneratorBase(environment, blockType, reservesKeyBlocks)
    {}

    void Flush() override;
    bool IsCommon() const override { return false; }
    int GetUserKeyGeneratorCount() const { return m_UserKeyGenerators.GetCount(); }

protected:
    UserKeyGeneratorPtr GetUserKeyGenerator(const UserID& userID) override;

private:
    vosk::HashMapT<String, UserKeyGeneratorPtr> m_UserKeyGenerators;
};

} // namespace KelmarDB
