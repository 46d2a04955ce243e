/*
 * Checks the IDs of the index interfaces, which interfaces each proxy and query object answers,
 * and that the values given at creation come back unchanged. The tests create objects through
 * their Create functions and move between interfaces with Ask, which turns a refusal into a null
 * pointer and checks that the output was cleared. Expected interface IDs are written as text and
 * parsed by GuidOf, so they do not depend on the headers under test.
 */
#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_IndexProxies.h>

#include <kelmar/testing/Text.h>

#include <Holdwell_ComObj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace KelmarIdx;
using KelmarTest::Wide;
using StringW = Textura::StringT<char16_t>;

namespace {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" as the GUID it names.
GUID GuidOf(const char* text)
{
    // The text splits into 11 numbers: the first three groups whole, then eight single bytes. For
    // "{51BFD2C6-2DF1-40CD-834E-CD5C525B6707}" these are 51BFD2C6, 2DF1, 40CD and the bytes 83,
    // 4E, CD and so on to 07. The last two groups are read byte by byte because Data4 is a byte
    // array in text order, with no swapping.
    unsigned d1, d2, d3, b[8];
    EXPECT_EQ(std::sscanf(text, "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d1, &d2, &d3, &b[0], &b[1], &b[2],
                          &b[3], &b[4], &b[5], &b[6], &b[7]),
              11)
        << text;
    GUID guid{};
    guid.Data1 = d1;
    guid.Data2 = static_cast<unsigned short>(d2);
    guid.Data3 = static_cast<unsigned short>(d3);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<unsigned char>(b[i]);
    return guid;
}

// Asks for the interface; null when refused with E_NOINTERFACE.
template <class I, class P>
Holdwell::CoPtr<I> Ask(P* object)
{
    void* answer = reinterpret_cast<void*>(object); // not null, so a refusal must clear it
    const HRESULT result = object->QueryInterface(uuidT<I>::uuid(), &answer);
    if (result == E_NOINTERFACE) {
        EXPECT_EQ(answer, nullptr);
        return {};
    }
    EXPECT_EQ(result, S_OK);
    return Holdwell::CoPtr<I>(static_cast<I*>(answer));
}

// Answers true, so a test can tell that the object it handed in is the one that replies. It is
// created wrapped in UnknownImplT.
class TerminateStatus : public Holdwell::UnknownImplBase, public vosk::IQueryTerminateStatus
{
public:
    bool IsTerminated() const override { return true; }
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // Follows the same rule that Ask checks: an interface that is not supported clears the
        // output before refusing.
        if (Holdwell::AnswerInterface<vosk::IQueryTerminateStatus>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

} // namespace

TEST(KelmarIdxIndexProxies, InterfaceIDs)
{
    // Clients find these interfaces by ID, so the values must stay as they are even if an
    // interface is renamed.
    EXPECT_EQ(uuidT<IIndexProxy>::uuid(), GuidOf("{51BFD2C6-2DF1-40CD-834E-CD5C525B6707}"));
    EXPECT_EQ(uuidT<ILocalIndexProxy>::uuid(), GuidOf("{3C6852FE-F298-4ABC-B0CB-9D8F0727A361}"));
    EXPECT_EQ(uuidT<IRemoteIndexProxy>::uuid(), GuidOf("{44189AE7-D7CE-43FC-966A-17920583E3B1}"));
    EXPECT_EQ(uuidT<IIndexQuery>::uuid(), GuidOf("{5BE80A34-F303-4979-ACFF-F39BD302478C}"));
    EXPECT_EQ(uuidT<IIndex>::uuid(), GuidOf("{F2D1E54B-3E05-470F-AD32-7477FDF758C1}"));
    EXPECT_EQ(uuidT<IVirtualIndexTermsCollector>::uuid(), GuidOf("{A52E9450-CE72-4BA8-BB0C-405AB82218D3}"));
}

TEST(KelmarIdxIndexProxies, EachProxyAnswersItsOwnInterfacesOnly)
{
    // The plain proxy answers the base interface but neither of the special ones, so a client can
    // tell the kinds apart by asking.
    const Holdwell::CoPtr<IndexProxy> plain = IndexProxy::Create(u"Orte@1", u"IDX", u"Ortsindex");
    EXPECT_EQ(Wide(Ask<IIndexProxy>(plain.Get())->GetID()), u"Orte@1");
    EXPECT_TRUE(Ask<ILocalIndexProxy>(plain.Get()).IsNull());
    EXPECT_TRUE(Ask<IRemoteIndexProxy>(plain.Get()).IsNull());
    EXPECT_TRUE(Ask<IIndexQuery>(plain.Get()).IsNull());

    const Holdwell::CoPtr<LocalIndexProxy> local =
        LocalIndexProxy::Create(u"/data/orte.idx", u"Orte@2", u"IDX", u"Lokal");
    const Holdwell::CoPtr<IIndexProxy> asProxy = Ask<IIndexProxy>(local.Get());
    // Asked from the base interface, not from the object, to show that the special interface can
    // be reached from either side. The ASSERT protects the calls below from a null pointer.
    const Holdwell::CoPtr<ILocalIndexProxy> asLocal = Ask<ILocalIndexProxy>(asProxy.Get());
    ASSERT_FALSE(asLocal.IsNull());
    EXPECT_EQ(Wide(asLocal->GetFileName()), u"/data/orte.idx");
    EXPECT_EQ(Wide(asLocal->GetID()), u"Orte@2");
    EXPECT_EQ(Wide(asLocal->GetIndexDefID()), u"IDX");
    EXPECT_EQ(Wide(asLocal->GetDescription()), u"Lokal");
    EXPECT_EQ(Wide(asProxy->GetDescription()), u"Lokal");
    // COM requires the same IUnknown address whichever interface is asked, since clients compare
    // objects by it.
    EXPECT_EQ(Ask<IUnknown>(asProxy.Get()).Get(), Ask<IUnknown>(asLocal.Get()).Get());
    EXPECT_TRUE(Ask<IRemoteIndexProxy>(asLocal.Get()).IsNull());

    const Holdwell::CoPtr<RemoteIndexProxy> remote =
        RemoteIndexProxy::Create(u"Orte@3", u"IDX", u"Server", true);
    const Holdwell::CoPtr<IRemoteIndexProxy> asRemote = Ask<IRemoteIndexProxy>(remote.Get());
    ASSERT_FALSE(asRemote.IsNull());
    EXPECT_TRUE(asRemote->IsLive());
    EXPECT_EQ(Wide(asRemote->GetID()), u"Orte@3");
    EXPECT_EQ(Wide(Ask<IIndexProxy>(asRemote.Get())->GetDescription()), u"Server");
    EXPECT_TRUE(Ask<ILocalIndexProxy>(asRemote.Get()).IsNull());
    // The counterpart to the live proxy above, which shows that the flag is stored and not fixed
    // at true. This proxy is a plain temporary, made without Create.
    EXPECT_FALSE(RemoteIndexProxy(u"", u"", u"", false).IsLive());
}

TEST(KelmarIdxIndexProxies, EmptyValuesAreKept)
{
    const Holdwell::CoPtr<LocalIndexProxy> local = LocalIndexProxy::Create(u"", u"", u"", u"");
    // Empty texts are legal and come back empty; no default is put in their place.
    EXPECT_TRUE(local->GetFileName().IsEmpty());
    EXPECT_TRUE(local->GetID().IsEmpty());
    EXPECT_TRUE(local->GetIndexDefID().IsEmpty());
    EXPECT_TRUE(local->GetDescription().IsEmpty());

    // Services that are not given come back as null, so users of a query have to check them before
    // a call.
    const Holdwell::CoPtr<IIndexQuery> empty(IndexQuery::Create(u"", {}, ccCaseSensitive, {}, true));
    EXPECT_TRUE(empty->GetQueryText().IsEmpty());
    EXPECT_TRUE(empty->GetThesService().IsNull());
    EXPECT_TRUE(empty->GetQueryTerminateStatus().IsNull());
    EXPECT_TRUE(Ask<IIndexProxy>(empty.Get()).IsNull());

    // A query that fails to parse is stored as it is; the services come back as given.
    const Holdwell::CoPtr<vosk::IQueryTerminateStatus> status(new Holdwell::UnknownImplT<TerminateStatus>);
    // The thesaurus is passed as a bare IUnknown, so its real type does not matter to the query.
    // It is a second object, different from "status", so mixing up the two services would show in
    // the pointer comparisons below.
    const Holdwell::CoPtr<IUnknown> thesaurus( // any other object will do
        Holdwell::CoPtr<vosk::IQueryTerminateStatus>(new Holdwell::UnknownImplT<TerminateStatus>));
    const Holdwell::CoPtr<IIndexQuery> query(
        IndexQuery::Create(u"Titel LIKE '(", thesaurus, ccCaseInsensitive, status, false));
    EXPECT_EQ(Wide(query->GetQueryText()), u"Titel LIKE '(");
    EXPECT_EQ(query->GetComparisonCase(), ccCaseInsensitive);
    // Addresses are compared, because the query has to hand back the very object it was given.
    EXPECT_EQ(query->GetThesService().Get(), thesaurus.Get());
    EXPECT_EQ(query->GetQueryTerminateStatus().Get(), status.Get());
    EXPECT_TRUE(query->GetQueryTerminateStatus()->IsTerminated());
}
