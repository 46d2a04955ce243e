/*
 * Checks the script object that stands for an event listener: it names the interface it implements
 * and turns a disposing call into a disconnect. The fixture connects one listener and records
 * every later change of its connection in told. The tests read told to see whether a call got
 * through to the listener, and how often. Most calls go through IDispatch, the last test through
 * QueryInterface.
 */
#include "kelmarscript_TestSupport.h"

#include <kelmarscript_eventlistenerscriptassoc.h>
#include <kelmarscript_iclipboardimpl.h>
#include <kelmarscript_ieventlistenerimpl.h>

namespace KelmarScriptTest {
namespace {

using KelmarScript::IEventListenerImpl;

class ListenerFixture : public ::testing::Test
{
protected:
    // The callback is installed before connecting, and told is cleared afterwards, so that
    // whatever the first connect reports is dropped. Each test therefore starts connected with an
    // empty record, and one disconnect leaves exactly {false}.
    ListenerFixture()
    {
        listener->OnConnectedChanged = [this](bool connected) { told.push_back(connected); };
        listener->SetConnected(true);
        told.clear();
    }

    const Holdwell::AutoPtr<KelmarScript::EventListener> listener = KelmarScript::NewEventListener();
    // Has to stay below listener: members are initialised in the order of their declaration, and
    // the object is built from the listener.
    const Dispatch object{Actwell::MakeDynamicObject<IEventListenerImpl>(listener)};
    std::vector<bool> told;
};

TEST_F(ListenerFixture, MembersAreNumberedInRegistrationOrder)
{
    // A property takes two ids, the first for writing.
    EXPECT_EQ(1, IdOf(object.Get(), u"Bridge_ImplementedInterfaces"));
    EXPECT_EQ(3, IdOf(object.Get(), u"disposing"));
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{};
    EXPECT_EQ(S_OK, object->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
    EXPECT_EQ(VT_BSTR, result.vt);
    // A plain VARIANT frees nothing by itself, so the string is released by hand before result is
    // used again.
    VariantClear(&result);
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
              object->Invoke(4, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
}

TEST_F(ListenerFixture, TheInterfaceNameIsReadOnlyAndStays)
{
    const Vexbind::ComVariant other = Bstr(u"com.sun.star.lang.XOther");
    // Both refusals are a plain DISP_E_BADPARAMCOUNT without code or text, unlike a write to
    // Document.Key, which raises error 10011.
    ExpectRefused(
        object.Get(),
        {
            {"written", u"Bridge_ImplementedInterfaces", DISPATCH_PROPERTYPUT, {other}, DISP_E_BADPARAMCOUNT},
            {"called", u"Bridge_ImplementedInterfaces", DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT},
        },
        "");
    const Outcome read = Get(object.Get(), u"Bridge_ImplementedInterfaces");
    EXPECT_EQ(S_OK, read.hr);
    ASSERT_EQ(VT_BSTR, read.value.vt);
    EXPECT_EQ("com.sun.star.lang.XEventListener", TextOf(read.value.bstrVal));
    EXPECT_TRUE(told.empty());
}

TEST_F(ListenerFixture, DisposingDisconnectsTheListenerOnce)
{
    // Whatever the call kind and arguments.
    const Outcome first = Call(object.Get(), u"disposing", DISPATCH_PROPERTYGET, {Bstr(u"source")});
    EXPECT_EQ(S_OK, first.hr);
    EXPECT_EQ(VT_EMPTY, first.value.vt);
    EXPECT_EQ(std::vector<bool>{false}, told);
    EXPECT_FALSE(listener->IsConnected());
    // The second call succeeds as well but finds the listener disconnected, so told keeps its
    // single entry.
    EXPECT_EQ(S_OK, Call(object.Get(), u"disposing", DISPATCH_METHOD).hr);
    EXPECT_EQ(std::vector<bool>{false}, told);
    // The object stays usable.
    EXPECT_EQ(S_OK, Get(object.Get(), u"Bridge_ImplementedInterfaces").hr);
}

TEST_F(ListenerFixture, TheAssociationsObjectKeepsItsListener)
{
    KelmarScript::EventListenerScriptAssocFactory factory(listener, u"EventListener");
    const Actwell::ScriptAssocPtr assoc = factory.CreateScriptAssoc(true);
    const Dispatch made(assoc->GetDispatchObject());
    EXPECT_EQ(S_OK, Call(made.Get(), u"disposing", DISPATCH_METHOD).hr);
    // The call went through the object of the association, yet the entry appears in told, so both
    // objects share the fixture's listener.
    EXPECT_EQ(std::vector<bool>{false}, told);
}

TEST_F(ListenerFixture, TheClassIdAnswersTheObjectItself)
{
    const Holdwell::CoPtr<IEventListenerImpl> impl = Actwell::MakeDynamicObject<IEventListenerImpl>(listener);
    void* answer = nullptr;
    ASSERT_EQ(S_OK, impl->QueryInterface(uuidT<IEventListenerImpl>::uuid(), &answer));
    EXPECT_EQ(static_cast<IEventListenerImpl*>(impl.Get()), answer);
    // A successful QueryInterface adds a reference, which has to be given back. The void pointer
    // must be cast to the very type that was asked for, here and after the next query.
    static_cast<IEventListenerImpl*>(answer)->Release();
    ASSERT_EQ(S_OK, impl->QueryInterface(IID_IDispatch, &answer));
    static_cast<IDispatch*>(answer)->Release();
    // Any value other than null will do: the last check can then tell that the failed query itself
    // wrote the null.
    answer = &answer;
    EXPECT_EQ(E_NOINTERFACE, impl->QueryInterface(uuidT<KelmarScript::IClipboardImpl>::uuid(), &answer));
    EXPECT_EQ(nullptr, answer);
}

} // namespace
} // namespace KelmarScriptTest
