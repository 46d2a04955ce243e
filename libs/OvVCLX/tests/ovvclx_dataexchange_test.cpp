// The data-exchange values and proxies, the clipboard and drag-and-drop messages and
// the dispatcher's walk over a source's chain, with test controls that answer the
// messages as a package control would.
#include "ovvclx_clipboardhelpers.h"
#include "ovvclx_draganddrophelpers.h"

#include "winuser_test_util.h"

#include <kelmar/testing/Raised.h>

#include <platform/vcl/vcl_forms.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Vcl;
using namespace orvBasePkg;
using Lines = std::vector<std::string>;
using Str = Textura::StringT<char16_t>;

// One list shared by every control and dispatcher in the program, so their lines stand in the
// order in which things happened. It outlives each test, so a test that compares it must clear it
// first, as the fixtures' SetUp does.
Lines& Log()
{
    static Lines log;
    return log;
}

// Cuts each UTF-16 unit down to one char, which keeps ASCII intact and nothing wider. It serves
// only to compare and print the plain test strings.
std::string Narrow(const Str& s)
{
    std::string out;
    for (char16_t c : Textura::ToStdString(s))
        out += char(c);
    return out;
}

// A control of one package: it drags one kind of object, describes it by link items,
// and answers the clipboard messages for its own kind. Each message it receives is
// logged as "<name> <number>".
class TExchangeControl : public TCustomControl
{
public:
    explicit TExchangeControl(TComponent* owner) : TCustomControl(owner) {}
    static TClass ClassInfo()
    {
        // Ties each message number to a member function. The table is static because kClass refers
        // to it for as long as the program runs. A message without an entry here is left to the
        // inherited handling.
        static constexpr TMessageEntry kMessages[] = {
            MessageHandler<&TExchangeControl::AllowDrop_>(MSG_ALLOWDROP),
            MessageHandler<&TExchangeControl::SourceInfo_>(MSG_GET_DROP_SOURCE_INFO),
            MessageHandler<&TExchangeControl::AllowClipboard_>(MSG_ALLOW_CLIPBOARD_OPERATIONS),
            MessageHandler<&TExchangeControl::GetClipboard_>(MSG_GET_CLIPBOARD_DATA),
            MessageHandler<&TExchangeControl::AcceptPaste_>(MSG_ACCEPT_CLIPBOARD_PASTE),
            MessageHandler<&TExchangeControl::Paste_>(MSG_CLIPBOARD_PASTE),
        };
        static constexpr TClassInfo kClass = {
            "TExchangeControl", &TCustomControl::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
        return &kClass;
    }
    // Reports this class's own description, and with it the table above, for an object held
    // through a base pointer.
    TClass ClassType() const override { return ClassInfo(); }

    bool answers = true;                        // false: every handler leaves Result 0
    OvDragObjectInfo dragged{Str(u"Block"), 2}; // what is dragged from it
    std::vector<std::u16string> itemKeys;       // one link item per key
    // The default 0 equals none of the numbers handled here (10028 to 10033), so no handler raises
    // until a test sets it.
    unsigned raiseOn = 0;                       // the message whose handler raises
    std::u16string title;                       // "Title" of every item, when not empty
    std::u16string pasted;                      // "DocumentKey" of the last paste
    bool dragsOnPress = false;                  // a press starts a drag past the threshold

protected:
    // The inherited handling comes first, then the drag is requested. False with -1 asks for a
    // drag that begins only after the mouse has moved by the default threshold, so the press alone
    // drags nothing.
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override
    {
        TCustomControl::MouseDown(button, shift, x, y);
        if (dragsOnPress)
            BeginDrag(false, -1);
    }

private:
    // Each handler calls this first. The line is logged before the raise, so a failing handler
    // still leaves its trace, and a control that stays silent is logged like one that answers. An
    // unnamed control may have a null name pointer, which std::string must not be given.
    void Received(TMessage& message)
    {
        Log().push_back(std::string(Name().c_str() ? Name().c_str() : "") + " " +
                        std::to_string(message.Msg));
        if (message.Msg == raiseOn)
            throw std::runtime_error("handler failed");
    }
    void AllowDrop_(TMessage& message)
    {
        Received(message);
        // WParam carries the proxy's address, so the cast must name the very class whose
        // GetMessage filled the message. Each handler here relies on that pairing of number and
        // proxy class.
        const auto* proxy = reinterpret_cast<const AcceptDropProxy*>(message.WParam);
        const auto& kinds = proxy->GetSupportedDragObjects();
        // A silent control runs no round of the loop, and an empty list none either. Result then
        // keeps the 0 that GetMessage put there. With {Field 4, Block 2} offered and Block 2
        // dragged, the second round sets it to 1.
        for (int i = 0; answers && i < kinds.Count(); ++i)
            if (kinds[i] == dragged)
                message.Result = 1;
    }
    void SourceInfo_(TMessage& message)
    {
        Received(message);
        auto* proxy = reinterpret_cast<DropProxy*>(message.WParam);
        // Only link proxies are served: the items made below are links, and Add raises for an item
        // whose type differs from the proxy's.
        if (!answers || proxy->GetType() != ovddtLink)
            return;
        for (const std::u16string& key : itemKeys) {
            // A fresh item per key, held by a counted pointer from the start, so it is released
            // even if a later call raises. Its mask is the type of the dragged kind, 2 by default,
            // which the drop test reads back.
            DropProxyItemPtr item(new DropProxyItem(ovddtLink, dragged.GetDataType()));
            item->SetProperty(Str(u"DocumentKey"), Str(key.c_str()));
            // Without a title the property is left unset, and a reader then gets an empty string
            // for it.
            if (!title.empty())
                item->SetProperty(Str(u"Title"), Str(title.c_str()));
            proxy->Add(item);
        }
        // Set even when itemKeys is empty. "Answered, with no items" is thus different from "did
        // not answer", and the dispatcher treats the two differently: DoDrop returns true for the
        // first and false for the second.
        message.Result = 1;
    }
    // The negotiation rule: the first accepted kind equal to this control's kind.
    void AllowClipboard_(TMessage& message)
    {
        Received(message);
        const auto* proxy = reinterpret_cast<const OvClipboardAcceptProxy*>(message.WParam);
        // The drag kind restated as a clipboard kind, so that the one field `dragged` decides both
        // negotiations.
        const OvDataInfo own(dragged.GetClassName(), dragged.GetDataType());
        const auto& kinds = proxy->GetSupportedDataInfoObjects();
        for (int i = 0; answers && i < kinds.Count(); ++i)
            if (kinds[i] == own) {
                message.Result = 1;
                return;
            }
    }
    // The clipboard proxy has one set of properties and not a list of items, so only the first key
    // is handed over. The proxy must be a link parcel, as SetProperty raises on an object parcel.
    // Without keys there is nothing to give and Result stays 0.
    void GetClipboard_(TMessage& message)
    {
        Received(message);
        auto* proxy = reinterpret_cast<OvClipboardDataProxy*>(message.WParam);
        if (!answers || itemKeys.empty())
            return;
        proxy->SetProperty(Str(u"DocumentKey"), Str(itemKeys.front().c_str()));
        message.Result = 1;
    }
    void AcceptPaste_(TMessage& message)
    {
        Received(message);
        const auto* proxy = reinterpret_cast<const OvClipboardDataProxy*>(message.WParam);
        // Assigned in every case, so a refusal writes 0 and an acceptance 1. Unlike the
        // negotiation, this looks only at the parcel's type and not at the kind of the data.
        message.Result = answers && proxy->GetType() == ovdtLink;
    }
    void Paste_(TMessage& message)
    {
        Received(message);
        auto* proxy = reinterpret_cast<OvClipboardDataProxy*>(message.WParam);
        if (!answers)
            return;
        // Reads the key that GetClipboard_ of the source control wrote into the same proxy. This
        // is how the tests see that the data arrived.
        pasted = Textura::ToStdString(proxy->GetProperty(Str(u"DocumentKey")));
        message.Result = 1;
    }
};

// A windowed control with no entry for the messages.
class TPlainControl : public TWinControl
{
public:
    explicit TPlainControl(TComponent* owner) : TWinControl(owner) {}
};

// ---- values ------------------------------------------------------------------------------------

template <class Info>
class KindEquality : public ::testing::Test
{};
using InfoTypes = ::testing::Types<OvDataInfo, OvDragObjectInfo, OvClipboardDataInfo>;
// Each TYPED_TEST below runs once per type in InfoTypes. A type added there must be default
// constructible, copyable and constructible from a name and a type, and must offer GetClassName
// and ==.
TYPED_TEST_SUITE(KindEquality, InfoTypes);

TYPED_TEST(KindEquality, SameNameAndACommonBit)
{
    struct Row
    {
        const char16_t* name;
        std::uint16_t type;
        const char16_t* otherName;
        std::uint16_t otherType;
        bool equal;
    };
    // Equal means the same name, case included, and at least one shared type bit. 2 and 3 share
    // bit 2, as do 2 and 6 (binary 010 and 110), while 2 and 4 share none. The last row has equal
    // names and equal types, yet 0 has no bit to share.
    const Row rows[] = {
        {u"Block", 2, u"Block", 3, true},   {u"Block", 2, u"Block", 6, true},
        {u"Block", 2, u"Block", 4, false},  {u"Block", 2, u"BLOCK", 2, false},
        {u"Block", 2, u"Blocks", 2, false}, {u"Undefined", 0, u"Undefined", 0, false},
    };
    for (const Row& r : rows) {
        const TypeParam a(Str(r.name), r.type);
        const TypeParam b(Str(r.otherName), r.otherType);
        EXPECT_EQ(a == b, r.equal) << Narrow(Str(r.name)) << " " << r.type << " " << r.otherType;
    }
    // Data type 0 equals nothing, a copy of itself included.
    const TypeParam none(Str(u"Undefined"), 0);
    // Because of this rule == is not reflexive, so a search for a kind of type 0 finds nothing
    // even if the list holds it.
    const TypeParam copy(none);
    EXPECT_FALSE(copy == none);
    // A default-constructed value takes over both name and type by assignment.
    TypeParam assigned;
    assigned = TypeParam(Str(u"Field"), 4);
    EXPECT_TRUE(assigned == TypeParam(Str(u"Field"), 4));
    EXPECT_EQ(Narrow(assigned.GetClassName()), "Field");
}

// ---- typed parcels -----------------------------------------------------------------------------

const char* const kObjectForLink = "Object must have dataType Object, but currently it has dataType Link";
// The counterpart of the text above: property access on an object parcel gives this one, object
// access on a link parcel the other.
const char* const kLinkForObject = "Object must have dataType Link, but currently it has dataType Object";

TEST(TypedParcels, LinkAndObjectAccess)
{
    // A link parcel: properties, the empty string for a name never set, no object.
    OvClipboardDataProxy link(ovdtLink, ovcotCopy);
    EXPECT_EQ(Narrow(link.GetProperty(Str(u"DocumentKey"))), "");
    link.SetProperty(Str(u"DocumentKey"), Str(u"4711"));
    // The second value replaces the first under the same name. The next line reads it through the
    // property map, which shows that both ways reach the same data.
    link.SetProperty(Str(u"DocumentKey"), Str(u"4712"));
    EXPECT_EQ(Narrow(link.GetPropertyMap()->GetProperty(Str(u"DocumentKey"))), "4712");
    EXPECT_EQ(KelmarTest::RaisedText([&] { link.GetObject(); }), kObjectForLink);
    // Even an empty pointer is refused here, so the parcel's type decides and not what is being
    // stored.
    EXPECT_EQ(KelmarTest::RaisedText([&] { link.SetObject(Holdwell::RefObjectPtr()); }), kObjectForLink);

    // An object parcel: an empty pointer until it holds one; no properties.
    OvClipboardDataProxy object(ovdtObject, ovcotCut);
    EXPECT_TRUE(object.GetObject().IsNull());
    Holdwell::RefObjectPtr held(new Holdwell::RefObject);
    object.SetObject(held);
    // Compares addresses: the parcel holds the caller's object itself and no copy. The drop item
    // below is given the same object, so several counted pointers share it.
    EXPECT_EQ(object.GetObject().Get(), held.Get());
    EXPECT_EQ(KelmarTest::RaisedText([&] { object.GetProperty(Str(u"x")); }), kLinkForObject);
    // The const reference selects the const access to the map, which must make the same type
    // check.
    const OvClipboardDataProxy& constObject = object;
    EXPECT_EQ(KelmarTest::RaisedText([&] { constObject.GetPropertyMap(); }), kLinkForObject);

    // The drop items follow the same rules.
    DropProxyItemPtr item(new DropProxyItem(ovddtLink, 2));
    EXPECT_EQ(Narrow(item->GetProperty(Str(u"DocumentKey"))), "");
    EXPECT_EQ(KelmarTest::RaisedText([&] { item->GetObject(); }), kObjectForLink);
    DropProxyItemPtr objectItem(new DropProxyItem(ovddtObject, 2));
    EXPECT_TRUE(objectItem->GetObject().IsNull());
    objectItem->SetObject(held);
    EXPECT_EQ(objectItem->GetObject().Get(), held.Get());
    EXPECT_EQ(KelmarTest::RaisedText([&] { objectItem->SetProperty(Str(u"a"), Str(u"b")); }), kLinkForObject);

    // A type outside the enumeration is named "Undefined".
    DropProxyItemPtr odd(new DropProxyItem(OvDropDataTypeEnum(5), 1));
    // 5 is cast into the enumeration on purpose. The error text must still name some type, and 0
    // in the clipboard enumeration below gets the same name.
    EXPECT_EQ(KelmarTest::RaisedText([&] { odd->MustHaveType(ovddtLink); }),
              "Object must have dataType Link, but currently it has dataType Undefined");
    EXPECT_STREQ(DataTypeText(OvDataTypeEnum(0)), "Undefined");
}

TEST(TypedParcels, DropProxyItemsAndTheirChecks)
{
    DropProxy proxy(ovddtLink);
    proxy.Add(DropProxyItemPtr(new DropProxyItem(ovddtLink, 2)));
    // The refused item must not be counted, so Count is still 1 on the next check.
    EXPECT_EQ(KelmarTest::RaisedText([&] { proxy.Add(DropProxyItemPtr(new DropProxyItem(ovddtObject, 2))); }),
              kLinkForObject);
    EXPECT_EQ(proxy.Count(), 1);
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { proxy.Add(DropProxyItemPtr()); })),
              "!pItem.IsEmpty()");
    // The proxy holds one item, so 1 is the first index past the end. The index -1 below passes
    // this upper bound, so only the lower bound can stop it.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { proxy.GetItem(1); })),
              "index < m_nCount");
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { proxy.GetItem(-1); })),
              "0 <= index");
    EXPECT_EQ(proxy.Count(), 1);
    // The cast to const picks the const GetItem, and the mask 2 shows that the first item came
    // through the refused calls unchanged.
    EXPECT_EQ(static_cast<const DropProxy&>(proxy).GetItem(0)->GetDataTypeMask(), 2);
}

// ---- messages ----------------------------------------------------------------------------------

TEST(ExchangeMessages, EachProxyFillsItsMessage)
{
    vosk::ArrayT<OvDragObjectInfo> dragKinds;
    vosk::ArrayT<OvDataInfo> dataKinds;
    AcceptDropProxy acceptDrop(dragKinds);
    DropProxy drop(ovddtLink);
    OvClipboardAcceptProxy acceptClipboard(dataKinds, ovcotCut);
    OvClipboardDataProxy data(ovdtLink, ovcotCopy);
    EXPECT_EQ(acceptClipboard.GetOperationType(), ovcotCut);

    struct Row
    {
        std::function<void(TMessage&)> fill;
        unsigned msg;
        const void* proxy;
        bool keepsLParam; // the drag-and-drop proxies leave LParam as it is
    };
    // One row per message number. The last three rows share one proxy, since the single clipboard
    // data proxy serves the get, accept-paste and paste messages in turn.
    const Row rows[] = {
        {[&](TMessage& m) { acceptDrop.GetMessage(m); }, 10028, &acceptDrop, true},
        {[&](TMessage& m) { drop.GetMessage(m); }, 10029, &drop, true},
        {[&](TMessage& m) { acceptClipboard.GetMessage(m); }, 10030, &acceptClipboard, false},
        {[&](TMessage& m) { data.GetMessage(m); }, 10031, &data, false},
        {[&](TMessage& m) { OvClipboardDataProxy::GetAcceptPasteMessage(&data, m); }, 10032, &data, false},
        {[&](TMessage& m) { OvClipboardDataProxy::GetPasteMessage(&data, m); }, 10033, &data, false},
    };
    TOwnedPtr<TCustomForm> form = CreateOwned<TCustomForm>(nullptr);
    TPlainControl* windowed = Create<TPlainControl>(form.get());
    windowed->SetParent(form.get());
    // Forces the window to be created now. The second control gets no parent and no handle, so the
    // loop below covers the default handling on both paths.
    windowed->HandleNeeded();
    TPlainControl* windowless = Create<TPlainControl>(form.get());
    for (const Row& r : rows) {
        TMessage m;
        // LParam and Result start with values that no fill would produce, so the checks can tell a
        // field that was set to 0 from one that was left alone. The drag-and-drop proxies must
        // keep the 99, the clipboard proxies must clear it.
        m.LParam = 99;
        m.Result = 7;
        r.fill(m);
        EXPECT_EQ(m.Msg, r.msg);
        EXPECT_EQ(m.WParam, reinterpret_cast<WPARAM>(r.proxy));
        EXPECT_EQ(m.LParam, r.keepsLParam ? 99 : 0) << r.msg;
        EXPECT_EQ(m.Result, 0);
        // A control without an entry for the message ends in its default handling,
        // with its window and without one: nobody answers.
        for (TPlainControl* c : {windowed, windowless}) {
            c->Dispatch(m);
            EXPECT_EQ(m.Result, 0) << r.msg;
        }
    }
}

TEST(ExchangeMessages, CopyAndPasteBetweenTwoControls)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    TExchangeControl* source = Create<TExchangeControl>(owner.get());
    source->SetName("S");
    source->itemKeys = {u"4711"};
    TExchangeControl* target = Create<TExchangeControl>(owner.get());
    target->SetName("T");

    // The initiator: take the data from the source, ask the target, paste.
    OvClipboardDataProxy proxy(ovdtLink, ovcotCopy);
    // One message record serves the whole exchange. Each fill sets Result back to 0, so a 1 after
    // a dispatch is the answer of that control and not a leftover from the step before.
    TMessage m;
    proxy.GetMessage(m);
    source->Dispatch(m);
    EXPECT_EQ(m.Result, 1);
    OvClipboardDataProxy::GetAcceptPasteMessage(&proxy, m);
    target->Dispatch(m);
    EXPECT_EQ(m.Result, 1);
    OvClipboardDataProxy::GetPasteMessage(&proxy, m);
    target->Dispatch(m);
    EXPECT_EQ(m.Result, 1);
    EXPECT_EQ(target->pasted, u"4711");

    // The negotiation: refused for no accepted kind and for another kind, allowed for
    // the control's own among others.
    vosk::ArrayT<OvDataInfo> kinds;
    OvClipboardAcceptProxy accept(kinds, ovcotCopy);
    accept.GetMessage(m);
    source->Dispatch(m);
    EXPECT_EQ(m.Result, 0);
    // The list grows after the proxy was built on it, and the answers follow, so the proxy reads
    // the caller's list and the list must outlive it. Field 4 does not match the control's Block
    // 2, and the kind added next does.
    kinds.Add(OvDataInfo(Str(u"Field"), 4));
    accept.GetMessage(m);
    source->Dispatch(m);
    EXPECT_EQ(m.Result, 0);
    kinds.Add(OvDataInfo(Str(u"Block"), 2));
    accept.GetMessage(m);
    source->Dispatch(m);
    EXPECT_EQ(m.Result, 1);
}

// ---- the dispatcher ----------------------------------------------------------------------------

// Records the per-item calls as "<operation> <key>" and refuses the item whose key is
// `refused`; `raising` makes that item's operation raise instead.
class TRecordingDispatcher : public DragAndDropDispatcherBase
{
public:
    // The items DoDropProxy received, as "<mask> <DocumentKey> <Title>".
    mutable Lines dropped;

    std::u16string refused;
    bool raising = false;

    // The four overrides differ only in the name they log. Item decides for all of them, so a test
    // can refuse or fail one key under any operation.
    bool AllowCopyProxy(TControl* s, TControl* t, DropProxyItemPtrC item) const override
    {
        return Item("AllowCopy", s, t, item);
    }
    bool AllowDropProxy(TControl* s, TControl* t, DropProxyItemPtrC item) const override
    {
        return Item("AllowDrop", s, t, item);
    }
    bool DoCopyProxy(TControl* s, TControl* t, DropProxyItemPtrC item) const override
    {
        return Item("DoCopy", s, t, item);
    }
    bool DoDropProxy(TControl* s, TControl* t, DropProxyItemPtrC item) const override
    {
        // Recorded before Item decides, so an item that is refused or raises is in the list as
        // well. The list is mutable because the hook is const.
        dropped.push_back(std::to_string(item->GetDataTypeMask()) + " " +
                          Narrow(item->GetProperty(Str(u"DocumentKey"))) + " " +
                          Narrow(item->GetProperty(Str(u"Title"))));
        return Item("DoDrop", s, t, item);
    }

private:
    // Logs first, then raises, refuses or asks the base, so the log ends with the item that
    // stopped the run. The key is read before the base sees the item, so the item must be a
    // non-empty link item.
    bool Item(const char* what, TControl* s, TControl* t, const DropProxyItemPtrC& item) const
    {
        const std::u16string key = Textura::ToStdString(item->GetProperty(Str(u"DocumentKey")));
        Log().push_back(std::string(what) + " " + Narrow(Str(key.c_str())));
        if (key == refused && raising)
            throw std::runtime_error("hook failed");
        // A refused key never reaches the base. For other keys the base's AllowCopyProxy answers
        // whichever operation was called.
        return key != refused && DragAndDropDispatcherBase::AllowCopyProxy(s, t, item);
    }
};

// A source S inside a panel P on a form F, and a target T on the form.
class DispatcherTest : public ::testing::Test
{
protected:
    // The log still holds the lines of earlier tests, so it is cleared first. The parents form the
    // chain S, P, F that the dispatcher climbs, and the names make the log lines readable.
    void SetUp() override
    {
        Log().clear();
        form->SetName("F");
        panel->SetName("P");
        panel->SetParent(form.get());
        source->SetName("S");
        source->SetParent(panel);
        target->SetName("T");
        target->SetParent(form.get());
    }

    // Declared first because the controls below name the form as their owner while they are being
    // initialised. The form frees them, so the plain pointers must not be deleted.
    TOwnedPtr<TCustomForm> form = CreateOwned<TCustomForm>(nullptr);
    // The panel is an exchange control too, so it logs what it is asked and can answer in the
    // source's place.
    TExchangeControl* panel = Create<TExchangeControl>(form.get());
    TExchangeControl* source = Create<TExchangeControl>(form.get());
    TExchangeControl* target = Create<TExchangeControl>(form.get());
    TRecordingDispatcher dispatcher;
};

TEST_F(DispatcherTest, NegotiationAsksTheSourceThenItsParents)
{
    struct Row
    {
        std::vector<OvDragObjectInfo> offered;
        bool sourceAnswers;
        bool allowed;
        Lines sent;
    };
    const OvDragObjectInfo block(Str(u"Block"), 2), field(Str(u"Field"), 4);
    // With nothing offered, no message is sent. Field alone is refused by S and then by P. Field
    // and Block together satisfy S, so P is not asked.
    const Row rows[] = {
        {{}, true, false, {}},
        {{field}, true, false, {"S 10028", "P 10028"}},
        {{field, block}, true, true, {"S 10028"}},
        // Only the panel answers.
        {{block}, false, true, {"S 10028", "P 10028"}},
    };
    for (const Row& r : rows) {
        Log().clear();
        // Only the source is silenced. The panel keeps its default and drags Block 2 as well,
        // which is why the last row is still allowed.
        source->answers = r.sourceAnswers;
        vosk::ArrayT<OvDragObjectInfo> offered;
        for (const OvDragObjectInfo& k : r.offered)
            offered.Add(k);
        EXPECT_EQ(dispatcher.AllowNegotiation(source, offered), r.allowed) << r.offered.size();
        EXPECT_EQ(Log(), r.sent);
    }
    vosk::ArrayT<OvDragObjectInfo> offered;
    offered.Add(block);
    EXPECT_FALSE(dispatcher.AllowNegotiation(nullptr, offered));
}

TEST_F(DispatcherTest, ItemsAreAllowedAndCarriedOutInOrder)
{
    enum Op
    {
        AllowCopy,
        AllowDrop,
        DoCopy,
        DoDrop
    };
    struct Row
    {
        bool chainAnswers;
        std::vector<std::u16string> keys;
        std::u16string refused;
        Op op;
        bool result;
        Lines calls;
    };
    // When nobody describes the drag, both questions are allowed but neither operation is carried
    // out. An answer with no items succeeds, since no item can refuse.
    const Row rows[] = {
        // No control of the chain describes what it drags.
        {false, {}, u"", AllowCopy, true, {}},
        {false, {}, u"", AllowDrop, true, {}},
        {false, {}, u"", DoCopy, false, {}},
        {false, {}, u"", DoDrop, false, {}},
        // An answer without items.
        {true, {}, u"", AllowDrop, true, {}},
        {true, {}, u"", DoDrop, true, {}},
        // Three items, the second refused: the third is never asked about.
        {true, {u"1", u"2", u"3"}, u"2", DoDrop, false, {"DoDrop 1", "DoDrop 2"}},
        {true, {u"1", u"2", u"3"}, u"2", AllowCopy, false, {"AllowCopy 1", "AllowCopy 2"}},
        {true, {u"1", u"2", u"3"}, u"", DoCopy, true, {"DoCopy 1", "DoCopy 2", "DoCopy 3"}},
    };
    for (const Row& r : rows) {
        Log().clear();
        // Both controls are switched together. If only the source were silent, the panel would
        // answer with its own empty list, and the row would test an answer without items instead
        // of no answer.
        source->answers = panel->answers = r.chainAnswers;
        source->itemKeys = r.keys;
        dispatcher.refused = r.refused;
        const bool result = r.op == AllowCopy   ? dispatcher.AllowCopy(source, target, 5, 5)
                            : r.op == AllowDrop ? dispatcher.AllowDrop(source, target, 5, 5)
                            : r.op == DoCopy    ? dispatcher.DoCopy(source, target, 5, 5)
                                                : dispatcher.DoDrop(source, target, 5, 5);
        EXPECT_EQ(result, r.result) << r.op << " " << r.keys.size();
        Lines calls;
        // Drops the lines of the source-info messages, which name the number 10029, and keeps the
        // per-item calls. No key in the rows contains that number.
        for (const std::string& line : Log())
            if (line.find("10029") == std::string::npos)
                calls.push_back(line);
        EXPECT_EQ(calls, r.calls) << r.op;
    }
    // The walk reaches the form when nobody answers.
    Log().clear();
    source->answers = panel->answers = false;
    dispatcher.DoDrop(source, target, 0, 0);
    // The form is no exchange control and logs nothing, so only S and P appear, in the order in
    // which they are asked.
    EXPECT_EQ(Log(), (Lines{"S 10029", "P 10029"}));
}

TEST_F(DispatcherTest, NullEndsAndFailuresPassThrough)
{
    source->itemKeys = {u"1"};
    // Each round leaves out one end. All four operations must return false before any message is
    // sent or item checked, which the empty log afterwards proves.
    for (auto [s, t] : {std::pair<TControl*, TControl*>{nullptr, target}, {source, nullptr}}) {
        EXPECT_FALSE(dispatcher.AllowCopy(s, t, 0, 0));
        EXPECT_FALSE(dispatcher.AllowDrop(s, t, 0, 0));
        EXPECT_FALSE(dispatcher.DoCopy(s, t, 0, 0));
        EXPECT_FALSE(dispatcher.DoDrop(s, t, 0, 0));
    }
    EXPECT_EQ(Log(), Lines{});

    // A hook that raises, and a control that raises while it answers: the error
    // reaches the caller and the proxy's items go with the proxy.
    source->itemKeys = {u"1", u"2"};
    // Item 1 passes and item 2 raises, so the error leaves the dispatcher in the middle of its
    // walk over the items.
    dispatcher.refused = u"2";
    dispatcher.raising = true;
    EXPECT_THROW(dispatcher.DoDrop(source, target, 0, 0), std::runtime_error);
    dispatcher.raising = false;
    // Now the source itself fails while it is being asked, before it has added an item. Raising in
    // the hooks is switched off first, so the error can only come from the control.
    source->raiseOn = MSG_GET_DROP_SOURCE_INFO;
    EXPECT_THROW(dispatcher.AllowDrop(source, target, 0, 0), std::runtime_error);

    // The base's own per-item answers.
    const DragAndDropDispatcherBase base;
    const DropProxyItemPtrC item(new DropProxyItem(ovddtLink, 2));
    // The base accepts an item without a source but refuses it without a target, and it refuses an
    // empty item even when both ends are there.
    EXPECT_TRUE(base.DoDropProxy(nullptr, target, item));
    EXPECT_FALSE(base.AllowCopyProxy(source, nullptr, item));
    EXPECT_FALSE(base.DoCopyProxy(source, target, DropProxyItemPtrC()));
}

// ---- a drag between controls of two classes ----------------------------------------------------

// S and T on a shown form F. T's drag events make a dispatcher on the stack for each
// request, as a package's tree view does.
class DragBetweenControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Log().clear();
        form->SetBounds(100, 100, 400, 300);
        source->SetName("S");
        source->SetBounds(10, 10, 80, 40);
        source->SetParent(form.get());
        source->dragsOnPress = true;
        source->itemKeys = {u"4711"};
        source->title = u"Chapter 1";
        // The events hold the address of `events`, so that object must live for as long as the
        // controls can fire them.
        source->OnEndDrag = TEndDragEvent(&events, &Events::EndDrag);
        target->SetName("T");
        target->SetBounds(200, 10, 80, 40);
        target->SetParent(form.get());
        target->OnDragOver = TDragOverEvent(&events, &Events::DragOver);
        target->OnDragDrop = TDragDropEvent(&events, &Events::DragDrop);
        // Handle creates the window, and the pump lets it appear before any mouse input is aimed
        // at it.
        platform::ShowWindow(form->Handle(), platform::SW_SHOW);
        WinTest::Pump();
    }
    void TearDown() override
    {
        // The order matters. A drag still running after a failed check is ended while its controls
        // exist, and then the form goes with them. `events` is declared last and would be
        // destroyed before the form, so the form is released here, while its handlers are still
        // valid.
        CancelDrag();
        form.reset();
        WinTest::Pump();
    }

    struct Events : TObject
    {
        std::vector<OvDragObjectInfo> accepted;
        TRecordingDispatcher dispatcher; // remembers what the drops received
        TObject* endTarget = nullptr;
        // Tells a drag that ended over no accepting control from one that never ended, as
        // endTarget is null in both cases.
        bool ended = false;

        void DragOver(TObject* sender, TObject* src, int x, int y, TDragState, bool& accept)
        {
            // Binding the temporary to a const reference keeps it alive until the function
            // returns. What it records is lost with it, so drops go through the member dispatcher
            // instead.
            const DragAndDropDispatcherBase& d = TRecordingDispatcher();
            vosk::ArrayT<OvDragObjectInfo> offered;
            for (const OvDragObjectInfo& k : accepted)
                offered.Add(k);
            // A sender that is no control becomes null here, and the dispatcher refuses null ends.
            auto* from = dynamic_cast<TControl*>(src);
            auto* to = dynamic_cast<TControl*>(sender);
            // The items are asked for only after the kinds have matched, so a refused kind sends
            // no source-info message.
            accept = d.AllowNegotiation(from, offered) && d.AllowDrop(from, to, x, y);
        }
        void DragDrop(TObject* sender, TObject* src, int x, int y)
        {
            dispatcher.DoDrop(dynamic_cast<TControl*>(src), dynamic_cast<TControl*>(sender), x, y);
        }
        void EndDrag(TObject*, TObject* target, int, int)
        {
            ended = true;
            endTarget = target;
        }
    };

    // Presses in S, passes the threshold, moves over T, and reports the cursor there
    // before the release.
    platform::HCURSOR DragToTarget()
    {
        // The press is pumped before the mouse moves, because BeginDrag is called in the handling
        // of the press. The move from x 5 to 15 stays inside S, which is 80 wide.
        const platform::POINT start = source->ClientToScreen(Point(5, 5));
        WinTest::MoveTo(start);
        WinTest::Button(platform::MOUSEEVENTF_LEFTDOWN, start);
        WinTest::Pump();
        WinTest::MoveTo(source->ClientToScreen(Point(15, 5)));
        WinTest::Pump();
        const platform::POINT over = target->ClientToScreen(Point(10, 10));
        WinTest::MoveTo(over);
        WinTest::Pump();
        // Read while the button is still down, since the drag's cursor no longer applies after the
        // release.
        const platform::HCURSOR cursor = platform::GetCursor();
        WinTest::Button(platform::MOUSEEVENTF_LEFTUP, over);
        WinTest::Pump();
        return cursor;
    }

    TOwnedPtr<TCustomForm> form = CreateOwned<TCustomForm>(nullptr);
    TExchangeControl* source = Create<TExchangeControl>(form.get());
    TExchangeControl* target = Create<TExchangeControl>(form.get());
    Events events;
};

TEST_F(DragBetweenControlsTest, TheTargetReceivesTheSourcesLinkItems)
{
    events.accepted = {OvDragObjectInfo(Str(u"Block"), 2), OvDragObjectInfo(Str(u"Field"), 4)};
    EXPECT_EQ(DragToTarget(), CursorHandle(crDrag));
    // Mask, key and title of one single item: the source has one key, and the drop is delivered
    // once.
    EXPECT_EQ(events.dispatcher.dropped, Lines{"2 4711 Chapter 1"});
    EXPECT_TRUE(events.ended);
    EXPECT_EQ(events.endTarget, target);
}

TEST_F(DragBetweenControlsTest, AnotherKindIsRefused)
{
    // Field 4 shares neither name nor bit with the Block 2 that S drags, so DragOver refuses. The
    // release then ends the drag with a null target and without a drop.
    events.accepted = {OvDragObjectInfo(Str(u"Field"), 4)};
    EXPECT_EQ(DragToTarget(), CursorHandle(crNoDrop));
    EXPECT_EQ(events.dispatcher.dropped, Lines{});
    EXPECT_TRUE(events.ended);
    EXPECT_EQ(events.endTarget, nullptr);
}

} // namespace
