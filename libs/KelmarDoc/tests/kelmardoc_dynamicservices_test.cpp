// The registry of dynamic services and the guard that keeps block keys locked in
// the key generator while their blocks move.
#include "kelmardoc_PersistSupport.h"
#include "services/kelmardoc_dynamicservicesimpl.h"

#include <kelmardoc_dynamicservices.h>

#include <Faulter_Errors.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KelmarDocTest {
namespace {

using KelmarDef::BlockKey;
using KelmarDoc_Impl::HashTraits_GUID;

class Service : public Holdwell::UnknownImplBase
{
protected:
    HRESULT QueryInterface_(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

Holdwell::CoPtr<IUnknown> NewService()
{
    return Holdwell::CoPtr<IUnknown>(new Holdwell::UnknownImplT<Service>);
}

constexpr GUID kFirst = {0x0A0B0C0D, 0x1111, 0x2222, {0x33, 0x44, 0x55, 0x66, 0x01, 0x02, 0x03, 0x04}};
constexpr GUID kSecond = {0x0A0B0C0D, 0x1111, 0x2222, {0x33, 0x44, 0x55, 0x66, 0xF1, 0xF2, 0xF3, 0xF4}};

TEST(DynamicServices, ASecondServiceUnderOneIdReplacesAndReleasesTheFirst)
{
    const Holdwell::CoPtr<vosk::IDynamicServices> registry = KelmarDoc::CreateDynamicServices(false);
    const Holdwell::CoPtr<IUnknown> first = NewService(), second = NewService();
    registry->RegisterService(kFirst, first);
    registry->RegisterService(kFirst, second);
    Holdwell::CoPtr<IUnknown> found;
    ASSERT_TRUE(registry->FindService(kFirst, found));
    EXPECT_EQ(found.Get(), second.Get());
    EXPECT_EQ(static_cast<Service*>(static_cast<Holdwell::UnknownImplBase*>(first.Get()))->GetRefCount(), 1);
}

TEST(DynamicServices, AnUnknownIdAnswersFalseAndAnEmptyPointer)
{
    const Holdwell::CoPtr<vosk::IDynamicServices> registry = KelmarDoc::CreateDynamicServices(true);
    Holdwell::CoPtr<IUnknown> found = NewService();
    EXPECT_FALSE(registry->FindService(kFirst, found));
    EXPECT_TRUE(found.IsNull());
    registry->RegisterService(kFirst, NewService());
    found = NewService();
    EXPECT_FALSE(registry->FindService(kSecond, found));
    EXPECT_TRUE(found.IsNull());
}

TEST(DynamicServices, IdsThatDifferOnlyInTheirLastFourBytesShareAHashAndStayApart)
{
    EXPECT_EQ(HashTraits_GUID::HashValue(kFirst), HashTraits_GUID::HashValue(kSecond));
    EXPECT_FALSE(HashTraits_GUID::Equal(kFirst, kSecond));
    const Holdwell::CoPtr<vosk::IDynamicServices> registry = KelmarDoc::CreateDynamicServices(false);
    const Holdwell::CoPtr<IUnknown> first = NewService(), second = NewService();
    registry->RegisterService(kFirst, first);
    registry->RegisterService(kSecond, second);
    Holdwell::CoPtr<IUnknown> found;
    ASSERT_TRUE(registry->FindService(kFirst, found));
    EXPECT_EQ(found.Get(), first.Get());
    ASSERT_TRUE(registry->FindService(kSecond, found));
    EXPECT_EQ(found.Get(), second.Get());
}

TEST(DynamicServices, TheHashFoldsTheLeadingPartsInOrderRotatingByFive)
{
    // A single 1 bit is rotated by 5 for its own part and each part after it.
    const struct
    {
        GUID id;
        int hash;
    } cases[] = {
        {{1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}, 1 << 3}, // 7 rotations: 35 bits, 3 modulo 32
        {{0, 1, 0, {0, 0, 0, 0, 0, 0, 0, 0}}, 1 << 30},
        {{0, 0, 0, {0, 0, 0, 1, 0, 0, 0, 0}}, 1 << 5},
        {{0x80000000u, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}, 1 << 2},
        {{0, 0, 0, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}}, 0},
        {{0xFFFFFFFFu, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}, 0x7FFFFFFF}, // the top bit is dropped
    };
    for (const auto& c : cases)
        EXPECT_EQ(HashTraits_GUID::HashValue(c.id), c.hash) << std::hex << c.id.Data1;
}

TEST(DynamicServices, RegisteringAnEmptyServiceIsAnAssertionFailure)
{
    const Holdwell::CoPtr<vosk::IDynamicServices> registry = KelmarDoc::CreateDynamicServices(false);
    EXPECT_EQ(AssertedCondition(RaisedText([&] { registry->RegisterService(kFirst, {}); })), "!p.IsEmpty()");
    Holdwell::CoPtr<IUnknown> found;
    EXPECT_FALSE(registry->FindService(kFirst, found));
}

TEST_F(PersistFixture, TheSessionFindsTheRegistryInItsEnvironment)
{
    ASSERT_TRUE(session->SupportsService<vosk::IDynamicServices>());
    const Holdwell::CoPtr<IUnknown> service = NewService();
    session->GetService<vosk::IDynamicServices>()->RegisterService(kFirst, service);
    Holdwell::CoPtr<IUnknown> found;
    ASSERT_TRUE(session->GetService<vosk::IDynamicServices>()->FindService(kFirst, found));
    EXPECT_EQ(found.Get(), service.Get());
}

// Records "Lock <key>" and "Unlock <key>"; raises on locking or unlocking the named
// keys (after recording the attempt).
class LockRecorder : public Holdwell::UnknownImplBase, public KelmarDoc::IKeyGenerator
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    BlockKey GenerateKey(const String&) override { return {}; }
    void LockReturnKey(const BlockKey& key) override { Record("Lock", key, failLock); }
    void MarkKeyUsed(const BlockKey&) override {}
    void ReturnKey(const BlockKey&) override {}
    void ReturnBlockKeys(const Holdwell::AutoPtrC<KelmarDoc::Block>&, bool) override {}
    void UnlockReturnKey(const BlockKey& key) override { Record("Unlock", key, failUnlock); }

    std::vector<std::string> calls;
    std::string failLock, failUnlock;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IKeyGenerator>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    void Record(const char* what, const BlockKey& key, const std::string& failing)
    {
        const std::string text = Text(key.GetText());
        calls.push_back(what + (" " + text));
        if (text == failing)
            Faulter::ThrowException(u"the key generator is closed");
    }
};

class LockReturnKeyTest : public PersistFixture
{
protected:
    LockReturnKeyTest() : recorder(new Holdwell::UnknownImplT<LockRecorder>)
    {
        const PersistentDocumentPtr fonds = session->CreateDocument(Def(u"BESTAND"), Key(u"BESTAND", 1));
        document = fonds;
        root = fonds->GetRootBlock();
        root->CreateChildBlock(FileDef())->SetKey(BlockKey(String(u"UNIT    00000002")));
        root->CreateChildBlock(FileDef())->SetKey(BlockKey(String(u"UNIT    00000003")));
    }
    Holdwell::CoPtr<KelmarDoc::IKeyGenerator> Generator() const
    {
        return Holdwell::CoPtr<KelmarDoc::IKeyGenerator>(recorder);
    }

    Holdwell::CoPtr<LockRecorder> recorder;
    PersistentDocumentPtr document;
    KelmarDoc::BlockPtr root; // UNIT 1, with the files UNIT 2 and UNIT 3
};

TEST_F(LockReturnKeyTest, WithoutLockNothingIsCalled)
{
    {
        const KelmarDoc::KeyGenerator_LockReturnKey byKey(Generator(), root->GetKey(), false);
        const KelmarDoc::KeyGenerator_LockReturnKey byBlock(Generator(), root, true, false);
    }
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(LockReturnKeyTest, TheBlocksOwnKeyIsLockedAndUnlockedFirstThenItsDescendantsInOrder)
{
    {
        const KelmarDoc::KeyGenerator_LockReturnKey guard(Generator(), root, true, true);
        EXPECT_EQ(recorder->calls,
                  (Log{"Lock UNIT    00000001", "Lock UNIT    00000002", "Lock UNIT    00000003"}));
        recorder->calls.clear();
    }
    EXPECT_EQ(recorder->calls,
              (Log{"Unlock UNIT    00000001", "Unlock UNIT    00000002", "Unlock UNIT    00000003"}));
    recorder->calls.clear();
    {
        const KelmarDoc::KeyGenerator_LockReturnKey guard(Generator(), root, false, true);
    }
    EXPECT_EQ(recorder->calls, (Log{"Lock UNIT    00000001", "Unlock UNIT    00000001"}));
}

TEST_F(LockReturnKeyTest, AFailedLockUnlocksWhatWasLockedBeforeTheErrorPasses)
{
    recorder->failLock = "UNIT    00000003";
    EXPECT_EQ(RaisedText([&] { KelmarDoc::KeyGenerator_LockReturnKey guard(Generator(), root, true, true); }),
              "the key generator is closed");
    EXPECT_EQ(recorder->calls, (Log{"Lock UNIT    00000001", "Lock UNIT    00000002", "Lock UNIT    00000003",
                                    "Unlock UNIT    00000001", "Unlock UNIT    00000002"}));
}

TEST_F(LockReturnKeyTest, AFailedUnlockDoesNotKeepTheOtherKeysLocked)
{
    {
        const KelmarDoc::KeyGenerator_LockReturnKey guard(Generator(), root, true, true);
        recorder->calls.clear();
        recorder->failUnlock = "UNIT    00000001";
    }
    EXPECT_EQ(recorder->calls,
              (Log{"Unlock UNIT    00000001", "Unlock UNIT    00000002", "Unlock UNIT    00000003"}));
}

TEST_F(LockReturnKeyTest, AMissingGeneratorOrBlockIsAnAssertionFailure)
{
    EXPECT_EQ(AssertedCondition(
                  RaisedText([&] { KelmarDoc::KeyGenerator_LockReturnKey guard({}, root->GetKey(), true); })),
              "!m_pGenerator.IsEmpty()");
    EXPECT_EQ(AssertedCondition(RaisedText([&] {
                  KelmarDoc::KeyGenerator_LockReturnKey guard(Generator(), KelmarDoc::BlockPtrC(), true,
                                                              true);
              })),
              "!block.IsEmpty()");
    EXPECT_TRUE(recorder->calls.empty());
}

} // namespace
} // namespace KelmarDocTest
