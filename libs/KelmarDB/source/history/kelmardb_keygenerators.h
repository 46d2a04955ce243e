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
// A reservation that finds the row moved reads it again, until it has lost 50 times
// and the reservation wait has passed.
#pragma once

#include <kelmardb_keygenerators.h>

#include <kelmardoc_keygenerators.h>

#include <Holdwell_ComObj.h>
#include <Holdwell_RefPtr.h>
#include <KelmarUser_IDs.h>
#include <Tablora_Interfaces.h>
#include <vosk_HashMaps.h>

#include <chrono>
#include <memory>

namespace KelmarDB {

class MasterCommandCache;

// What a user key generator asks the segment key generator that owns it.
using IUserKeyGeneratorOwner = KelmarDoc::IUserKeyGeneratorOwner;

class UserKeyGenerator : public KelmarDoc::UserKeyGeneratorBase
{
public:
    using UserID = KelmarUser::UserID;
    using BlockKey = KelmarDoc::BlockKey;
    using KeyRange = KelmarDoc::KeyRange;
    using KeyRangePtr = KelmarDoc::KeyRangePtr;

    // A reservation gives up once it has found the row moved by other sessions this
    // many times and for at least the reservation wait: a session that loses to a busy
    // one over and over (a slow connection beside a fast one) keeps its place until the
    // other is done, and only a row that others move for longer is given up on.
    static constexpr int kReserveAttempts = 50;
    static std::chrono::milliseconds GetReserveWait();
    // The wait for every generator of the process (10 s unless set); returns the last.
    static std::chrono::milliseconds SetReserveWait(std::chrono::milliseconds wait);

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

using DBSegmentKeyGeneratorBase = KelmarDoc::SegmentKeyGeneratorT<UserKeyGenerator>;
using DBCommonKeyGenerator = KelmarDoc::CommonKeyGeneratorT<UserKeyGenerator>;
using DBMultiUserKeyGenerator = KelmarDoc::MultiUserKeyGeneratorT<UserKeyGenerator>;

} // namespace KelmarDB
