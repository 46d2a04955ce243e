/*
 * Checks the smaller services: looking up and lending services, event listeners, the dirty lock,
 * fixed interface ids and name keys that ignore case. Small reference-counted classes stand in for
 * real ones, and the tests read their counts to see who holds what. Inner blocks are used
 * throughout so that smart pointers and guards end before the counts are checked again. The event
 * source is tested as an aggregated part of an Owner, whose identity and lifetime its interfaces
 * share.
 */
#include <KelmarDef_LogonEvents.h>
#include <vosk_EventSource.h>
#include <vosk_HashTables.h>
#include <vosk_LockDirty.h>
#include <vosk_NameAttribute.h>
#include <vosk_ServiceEnvironment.h>
#include <vosk_Transactions.h>
#include <vosk_XMLWriteStream.h>

#include "vosk_TestSupport.h"

#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace voskServicesTest {

using voskTest::RaisedText;

struct IAlpha : public IUnknown
{
    virtual int Alpha() = 0;

protected:
    ~IAlpha() = default;
};
struct IBeta : public IUnknown
{
    virtual int Beta() = 0;

protected:
    ~IBeta() = default;
};
// Has an id but no methods. None of the classes here answers it, so it serves as the service that
// cannot be found.
struct IGamma : public IUnknown
{
protected:
    ~IGamma() = default;
};

} // namespace voskServicesTest

// The ids of the test interfaces differ in the last byte alone, so a new one needs a value of its
// own there; two equal ids would make a query answer with the wrong interface.
PLATFORM_DEFINE_UUID(voskServicesTest::IAlpha, 0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55,
                     0x55, 0x01);
PLATFORM_DEFINE_UUID(voskServicesTest::IBeta, 0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55,
                     0x55, 0x02);
PLATFORM_DEFINE_UUID(voskServicesTest::IGamma, 0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55,
                     0x55, 0x03);

namespace voskServicesTest {

class AlphaService : public Holdwell::UnknownImplBase, public IAlpha
{
public:
    int Alpha() override { return 1; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IAlpha>(iid, this, object))
            return S_OK;
        *object = nullptr;
        // COM requires the out pointer to be null on refusal, so it is cleared before the error is
        // returned.
        return E_NOINTERFACE;
    }
};

class BetaService : public Holdwell::UnknownImplBase, public IBeta
{
public:
    int Beta() override { return 2; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IBeta>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// Offers one Alpha and one Beta; lends the Alpha.
class Environment : public Holdwell::UnknownImplBase, public vosk::IServiceEnvironment
{
public:
    Environment()
        : m_pAlpha(new Holdwell::UnknownImplT<AlphaService>), m_pBeta(new Holdwell::UnknownImplT<BetaService>)
    {}

    using vosk::IServiceEnvironment::GetService;
    // The service goes out with a reference that the caller must release. Declaring this override
    // hides the base's GetService template for callers on Environment, which is why the
    // using-declaration brings it back in.
    HRESULT GetService(REFIID iid, void** service) override
    {
        if (Holdwell::AnswerInterface<IAlpha>(iid, m_pAlpha.Get(), service) ||
            Holdwell::AnswerInterface<IBeta>(iid, m_pBeta.Get(), service))
            return S_OK;
        *service = nullptr;
        return E_NOINTERFACE;
    }

    void* LendService(REFIID iid) override
    {
        // Hands out the pointer without counting it, so the borrower must not release it and may
        // use it only while the environment lives. Beta gets null here, which sends UseService to
        // GetService.
        return IsEqualGUID(iid, uuidT<IAlpha>::uuid()) ? static_cast<IAlpha*>(m_pAlpha.Get()) : nullptr;
    }

    Holdwell::CoPtr<IAlpha> m_pAlpha;
    Holdwell::CoPtr<IBeta> m_pBeta;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

int RefCount(IUnknown* object)
{
    // Release returns the count that is left, so the pair gives the count before the call: 2 goes
    // to 3 and back, and 2 is returned.
    object->AddRef();
    return static_cast<int>(object->Release());
}

TEST(ServiceEnvironment, AnswersItsServicesAndRefusesOthers)
{
    Holdwell::CoPtr<Holdwell::UnknownImplT<Environment>> env(new Holdwell::UnknownImplT<Environment>);
    // The starting counts are measured and the later checks are relative to them, so they do not
    // depend on how many pointers hold a service at rest.
    const int alphaCount = RefCount(env->m_pAlpha.Get());
    const int betaCount = RefCount(env->m_pBeta.Get());
    {
        void* service = nullptr;
        EXPECT_EQ(S_OK, env->GetService(uuidT<IAlpha>::uuid(), &service));
        ASSERT_EQ(static_cast<IAlpha*>(env->m_pAlpha.Get()), service);
        EXPECT_EQ(alphaCount + 1, RefCount(env->m_pAlpha.Get()));
        // The raw pointer carries a reference that no smart pointer owns; without this Release the
        // final count would be one too high.
        static_cast<IAlpha*>(service)->Release();

        // The pointer starts as a non-null value so that the null check below proves it was
        // written by the refused call.
        service = reinterpret_cast<void*>(1);
        // 0x80004002 is E_NOINTERFACE, spelled out so that the value itself is checked.
        EXPECT_EQ(HRESULT(0x80004002), env->GetService(uuidT<IGamma>::uuid(), &service));
        EXPECT_EQ(nullptr, service);

        const vosk::IServiceEnvironment* typed = env.Get();
        // The typed call returns a temporary holder that lets go at the end of the statement, so
        // the counts after the block are back at the start.
        EXPECT_EQ(1, typed->GetService<IAlpha>()->Alpha());
        EXPECT_EQ(2, typed->GetService<IBeta>()->Beta());
        // FindService answers a missing service with an empty pointer, where GetService raises
        // with the name of the type.
        EXPECT_FALSE(typed->FindService<IGamma>());
        EXPECT_EQ("Service 'Holdwell::CoPtr<voskServicesTest::IGamma>' is not supported.",
                  RaisedText([&] { typed->GetService<IGamma>(); }));
    }
    EXPECT_EQ(alphaCount, RefCount(env->m_pAlpha.Get()));
    EXPECT_EQ(betaCount, RefCount(env->m_pBeta.Get()));
}

// A lent service is used without a reference; one the environment does not lend is
// held for the use and let go after it; a missing one raises as GetService does.
TEST(ServiceEnvironment, UsesLentServicesWithoutAReference)
{
    Holdwell::CoPtr<Holdwell::UnknownImplT<Environment>> env(new Holdwell::UnknownImplT<Environment>);
    const vosk::IServiceEnvironment* typed = env.Get();
    const int alphaCount = RefCount(env->m_pAlpha.Get());
    const int betaCount = RefCount(env->m_pBeta.Get());
    {
        const vosk::UsedService<IAlpha> alpha = typed->UseService<IAlpha>();
        const vosk::UsedService<IBeta> beta = typed->UseService<IBeta>();
        ASSERT_EQ(static_cast<IAlpha*>(env->m_pAlpha.Get()), alpha.Get());
        ASSERT_EQ(static_cast<IBeta*>(env->m_pBeta.Get()), beta.Get());
        EXPECT_EQ(1, alpha->Alpha());
        EXPECT_EQ(2, beta->Beta());
        EXPECT_EQ(alphaCount, RefCount(env->m_pAlpha.Get()));
        // Beta is not lent, so its holder took a reference through GetService and keeps it until
        // the block ends. Alpha was lent and its count has not moved.
        EXPECT_EQ(betaCount + 1, RefCount(env->m_pBeta.Get()));
        EXPECT_EQ("Service 'Holdwell::CoPtr<voskServicesTest::IGamma>' is not supported.",
                  RaisedText([&] { typed->UseService<IGamma>(); }));
    }
    EXPECT_EQ(betaCount, RefCount(env->m_pBeta.Get()));
    // An environment that lends nothing answers through GetService.
    void* none = env->vosk::IServiceEnvironment::LendService(uuidT<IAlpha>::uuid());
    EXPECT_EQ(nullptr, none);
}

// A listener that records its calls and may unregister listeners while called.
struct ICall : public IUnknown
{
    virtual void Call() = 0;

protected:
    ~ICall() = default;
};

} // namespace voskServicesTest

PLATFORM_DEFINE_UUID(voskServicesTest::ICall, 0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55,
                     0x55, 0x04);

namespace voskServicesTest {

class Listener : public Holdwell::UnknownImplBase, public ICall
{
public:
    // Keeps references to the caller's log and counter, so both must outlive the listener; the
    // destructor still writes to the counter.
    Listener(std::vector<std::string>& log, std::string name, int& alive)
        : m_Log(log), m_Name(std::move(name)), m_nAlive(alive)
    {
        ++m_nAlive;
    }
    ~Listener() override { --m_nAlive; }

    void Call() override
    {
        // The name is logged before anything is unregistered, so the log shows the call even when
        // the listener removes itself during it.
        m_Log.push_back(m_Name);
        if (m_pSource) {
            for (IUnknown* listener : m_Unregister)
                m_pSource->UnregisterListener(listener);
        }
    }

    // A counted pointer, and the source's interfaces count the owner. A listener that stays
    // registered with this set would hold the object that holds it, and neither would be
    // destroyed.
    Holdwell::CoPtr<vosk::IEventSource> m_pSource;
    // Not counted: the test must keep these listeners alive until the call is over.
    std::vector<IUnknown*> m_Unregister;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<ICall>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
    int& m_nAlive;
};

// An object that aggregates an event source.
class Owner : public Holdwell::UnknownImplBase, public IAlpha
{
public:
    // The event source is created as a part of this object and gets the owner's identity to pass
    // its own reference counting and queries on to.
    Owner() : m_pEvents(vosk::CreateEventSource(GetUnknown_())) {}
    int Alpha() override { return 0; }

    void Announce()
    {
        // Starts from the owner's identity, so the listeners are found by querying the owner for
        // its event list, as outside code would.
        vosk::ForEachListener<ICall>(GetUnknown_(), [](ICall& listener) { listener.Call(); });
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IAlpha>(iid, this, object))
            return S_OK;
        // What the owner does not know is asked of the part's inner unknown. That one must answer
        // by itself: if it turned back to the owner, the two would query each other without end.
        return m_pEvents->QueryInterface(iid, object);
    }

private:
    Holdwell::CoPtr<IUnknown> m_pEvents;
};

TEST(EventSource, AggregatedListenersInRegistrationOrder)
{
    std::vector<std::string> log;
    int alive = 0;
    {
        // Four pointers now stand on one object: self, owner, source and list. That is the 4
        // expected below, and it shows that m_pEvents adds nothing to the owner's count.
        Holdwell::CoPtr<Holdwell::UnknownImplT<Owner>> self(new Holdwell::UnknownImplT<Owner>);
        const Holdwell::CoPtr<IAlpha> owner(self);
        const Holdwell::CoPtr<vosk::IEventSource> source(owner);
        const Holdwell::CoPtr<vosk::IEventList> list(owner);
        // A source without listeners gives a walk that has already ended, not an error.
        EXPECT_TRUE(vosk::GetEventListeners(static_cast<IAlpha*>(self.Get())).AtEnd());
        // The source's interfaces count the owner and answer the owner's ids.
        EXPECT_EQ(4, RefCount(owner.Get()));
        // A query from the source's interface leads back to the owner, whose Alpha returns 0.
        EXPECT_EQ(0, Holdwell::CoPtr<IAlpha>(source)->Alpha());

        Holdwell::CoPtr<Holdwell::UnknownImplT<Listener>> a(
            new Holdwell::UnknownImplT<Listener>(log, "A", alive));
        Holdwell::CoPtr<Holdwell::UnknownImplT<Listener>> b(
            new Holdwell::UnknownImplT<Listener>(log, "B", alive));
        Holdwell::CoPtr<Holdwell::UnknownImplT<Listener>> c(
            new Holdwell::UnknownImplT<Listener>(log, "C", alive));
        source->RegisterListener(static_cast<ICall*>(a.Get()));
        source->RegisterListener(static_cast<ICall*>(b.Get()));
        source->RegisterListener(static_cast<ICall*>(c.Get()));
        // The repeat does not move B either: the order below is still A, B, C.
        source->RegisterListener(static_cast<ICall*>(b.Get())); // held once
        source->UnregisterListener(owner.Get());                // not registered: no error
        std::vector<IUnknown*> listed;
        for (vosk::ListenerIterator it = list->GetListeners(); !it.AtEnd(); it.Next())
            listed.push_back(it.c_At().Get());
        // The list holds identity pointers although ICall pointers were registered. This lets a
        // listener be recognised and unregistered through whichever of its interfaces the caller
        // has.
        EXPECT_EQ((std::vector<IUnknown*>{a->GetUnknown_(), b->GetUnknown_(), c->GetUnknown_()}), listed);

        // A unregisters itself and B while it is called; the walk runs on its copy.
        a->m_pSource = source;
        // A names itself and B through plain pointers, which stay good because the locals a and b
        // still hold the objects.
        a->m_Unregister = {static_cast<ICall*>(a.Get()), static_cast<ICall*>(b.Get())};
        self->Announce();
        EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), log);
        // Drops A's hold on the owner, which would otherwise last as long as A does.
        a->m_pSource = nullptr;
        log.clear();
        self->Announce();
        EXPECT_EQ((std::vector<std::string>{"C"}), log);
        a = nullptr;
        b = nullptr;
        c = nullptr;
        // A and B were unregistered, so clearing the locals destroyed them.
        EXPECT_EQ(1, alive); // C, held by the source
    }
    EXPECT_EQ(0, alive); // releasing the owner released its listeners
}

class Dirty : public Holdwell::UnknownImplBase, public vosk::ILockDirty
{
public:
    // A bare counter without checks, so a guard that unlocks twice or not at all shows as a wrong
    // number.
    void LockDirty() override { ++m_nCount; }
    void UnlockDirty() override { --m_nCount; }
    int m_nCount = 0;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::ILockDirty>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

TEST(LockDirty, NestedGuardsCountAndUnlockOnException)
{
    Holdwell::CoPtr<Holdwell::UnknownImplT<Dirty>> dirty(new Holdwell::UnknownImplT<Dirty>);
    {
        vosk::LockDirty outer(dirty.Get());
        EXPECT_EQ(1, dirty->m_nCount);
        {
            // Braces are needed: with round ones the line would declare a function called inner
            // and lock nothing. This guard is built from a counted pointer, the others from a
            // plain one.
            vosk::LockDirty inner{Holdwell::CoPtr<vosk::ILockDirty>(dirty)};
            EXPECT_EQ(2, dirty->m_nCount);
        }
        EXPECT_EQ(1, dirty->m_nCount);
        try {
            vosk::LockDirty inner(dirty.Get());
            // The guard is destroyed on the way to the handler, so the count is back at 1 once the
            // handler has run.
            throw std::runtime_error("inside");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(1, dirty->m_nCount);
    }
    EXPECT_EQ(0, dirty->m_nCount);
}

std::string Text(const GUID& id)
{
    // The text takes 32 hex digits and 4 dashes, 36 characters, plus the terminator, so 40 is
    // enough. The format writes capitals, and the expected texts must do so too.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", id.Data1,
                  id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4],
                  id.Data4[5], id.Data4[6], id.Data4[7]);
    return buffer;
}

TEST(InterfaceIds, AreTheFixedOnes)
{
    // An interface is found by its id at run time, so a changed id would compile and then make
    // queries from code built with the old one fail.
    const struct
    {
        const GUID& id;
        const char* text;
    } cases[] = {
        {uuidT<vosk::IEventSource>::uuid(), "3AB187AC-B331-4B9E-817E-E32C3F255C2D"},
        {uuidT<vosk::ILockDirty>::uuid(), "6CCB8696-8BC5-4B77-AFF4-08012933BDE5"},
        {uuidT<vosk::ISupportTransactions>::uuid(), "EC511DB9-0C93-4712-85B9-D80D696BA36E"},
        {uuidT<KelmarDef::ILogonEvents>::uuid(), "6E924D3C-C7C9-429E-B009-2B6B1A357146"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, Text(c.id));
}

struct Named
{
    Textura::StringT<char16_t> name;
    const Textura::StringT<char16_t>& GetName() const { return name; }
};

TEST(AttributeName, IgnoresCaseWithAgreeingHashes)
{
    using Traits = vosk::HashTableTraits_ByAttr<const Named*, vosk::Attribute_Name<1>>;
    vosk::HashTableT<const Named*, Traits> table;
    const Named admin{u"ADMINISTRATOR"};
    vosk::HashTableT<const Named*, Traits>::Item* item = nullptr;
    table.Insert(&admin, item);
    // A lookup goes by hash first and compares afterwards, so ignoring case in the comparison
    // alone would not find the name; both spellings must also hash alike.
    EXPECT_TRUE(table.Contains(Textura::StringT<char16_t>(u"administrator")));
    const Named lower{u"administrator"};
    // The key can be an element as well as a text. This is a different object from the inserted
    // one, so names are compared and not addresses.
    EXPECT_TRUE(table.Contains(&lower));
    EXPECT_FALSE(table.Contains(Textura::StringT<char16_t>(u"administrators")));

    using Exact = vosk::HashTableTraits_ByAttr<const Named*, vosk::Attribute_Name<0>>;
    // With the parameter 0 the same two names differ by their case.
    EXPECT_FALSE(Exact::Equal(&admin, &lower));

    // Over random names of ASCII and Latin-1 letters: equal ignoring case, equal hashes.
    std::mt19937 random(38);
    // Includes U+00DF and U+00FF, which have no capital 0x20 below them and must stay as they are.
    const std::u16string letters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                   u"\u00C0\u00C9\u00D6\u00DE\u00DF\u00E0\u00E9\u00F6\u00FE\u00FF";
    for (int i = 0; i < 2000; ++i) {
        std::u16string a, b;
        const int length = 1 + static_cast<int>(random() % 8);
        for (int k = 0; k < length; ++k) {
            const char16_t ch = letters[random() % letters.size()];
            a += ch;
            // About half the time a letter is copied. Otherwise a small letter becomes its capital
            // by subtracting 0x20, as in 0x61 to 0x41 or 0xE9 to 0xC9, and capitals stay. The test
            // leaves out 0xF7, the division sign, which lies among the small letters but is not
            // one.
            b += random() % 2 ? ch
                 : (ch >= u'a' && ch <= u'z') || (ch >= 0xE0 && ch != 0xF7 && ch <= 0xFE)
                     ? static_cast<char16_t>(ch - 0x20)
                     : ch;
        }
        const Named na{Textura::StringT<char16_t>(a.c_str())}, nb{Textura::StringT<char16_t>(b.c_str())};
        ASSERT_TRUE(Traits::Equal(&na, &nb));
        // The property the table depends on: names that compare equal must have equal hashes,
        // though different names may share one.
        ASSERT_EQ(Traits::HashValue(&na), Traits::HashValue(&nb));
    }
}

} // namespace voskServicesTest
