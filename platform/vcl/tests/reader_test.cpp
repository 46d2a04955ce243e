// The reader of binary form files: trees read back equal to what was written, the
// load protocol (csLoading, references, Loaded in the order read), the legacy readers
// of older form files, errors, what a failure leaves, global loading, and the bounds
// that keep hostile input harmless.
#include "filer_test_classes.h"

#include <kelmar/testing/Hex.h>
#include <kelmar/testing/Memory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace VclTest {
namespace {

using namespace Vcl;
using KelmarTest::BytesFromHex;
using Lines = std::vector<std::string>;

// Reads the bytes into `root` (null: a root the reader makes, which `made` then owns).
TComponent* ReadInto(const std::string& bytes, TComponent* root, TOwnedPtr<TComponent>* made = nullptr)
{
    // WriteBuffer leaves the position behind the last byte, so the stream is rewound before the
    // read. An empty string gives an empty stream, which the failure cases use.
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    stream.SetPosition(0);
    TComponent* result = stream.ReadComponent(root);
    // This is reached only when the read returned. After an exception `made` keeps what it held,
    // which is how a caller can tell that nothing was handed over.
    if (!root && made)
        made->reset(result);
    return result;
}

// A form written value by value: root R, then what `body` writes (its children).
template <class F>
std::string Form(F body, const char* signature = "TPF0")
{
    TMemoryStream stream;
    {
        TWriter writer(&stream);
        // The signature goes out as four raw bytes without a length, unlike the class and the name
        // after it, which WriteStr puts behind a length byte.
        writer.Write(signature, 4);
        writer.WriteStr("TTestRoot");
        writer.WriteStr("R");
        // Ends the root's property list, which is empty here. What body writes next is therefore
        // read as child objects, and the second list end closes those.
        writer.WriteListEnd();
        body(writer);
        writer.WriteListEnd();
    }
    return Content(stream);
}

// One child object of the class and name, with the properties `props` writes.
template <class F>
void Child(TWriter& writer, const char* cls, const char* name, F props)
{
    writer.WriteStr(cls);
    writer.WriteStr(name);
    props(writer);
    // The first end closes the properties and the second the child's own, empty list of children.
    // With one missing, the reader would take the next object for a child of this one.
    writer.WriteListEnd();
    writer.WriteListEnd();
}

// Each test starts with the classes registered, since the reader finds a class by the name in the
// file, and with an empty log, since the log is shared and destructors of an earlier test's
// objects write to it too.
class ReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterFilerTestClasses();
        Log().clear();
    }
};

// The tree of the round trip: R holds a label with a value in every property kind, a
// grid with two columns, the menu the label refers to (read after the label) and a
// component with a defined and a binary property.
struct SampleTree
{
    // The root owns the components created below, so they live as long as the struct does, and
    // comparisons with the original must come before it goes out of scope.
    TOwnedPtr<TTestRoot> root = CreateOwned<TTestRoot>(nullptr);

    SampleTree()
    {
        root->SetName("R");
        TTestLabel* label = Create<TTestLabel>(root.get());
        label->SetName("Label1");
        // The caption holds characters outside ASCII, one of them beyond Latin-1, while hint below
        // is a narrow string with a single byte above 127. The two take different ways through the
        // string code.
        label->caption = u"Z\u00FCrich \u20AC";
        label->align = TAlign::alClient;
        label->anchors = {TAnchorKind::akLeft, TAnchorKind::akTop};
        label->SetTag(7);
        label->hint = "narrow \xE4";
        label->color = clBtnFace;
        label->enabled = false;
        label->accelerator = 'x';
        label->letter = u'\u20AC';
        // 0.1 has no exact binary form, so a detour through a narrower type would show. The 1.5 of
        // scale is exact, and the price has just the four decimals a currency keeps.
        label->ratio = 0.1;
        label->scale = 1.5f;
        label->price = 12.3456;
        label->stamp = 45000.75;
        // 2 to the 40th does not fit 32 bits, and the mask after it is above the largest signed
        // 32-bit value, so a reader that narrows or mixes up the sign would change them.
        label->big = std::int64_t(1) << 40;
        label->mask = 0xFFFFFFF0u;
        label->box.width = 30;
        label->lines.Add("a");
        label->lines.Add("\xE4");
        // The handler is a method of the root. The file holds only its name, and reading must bind
        // it to the new root, not to this one.
        label->OnClick = TNotifyEvent(root.get(), &TTestRoot::LabelClick);
        TTestColumnGrid* grid = Create<TTestColumnGrid>(root.get());
        grid->SetName("Grid1");
        auto* first = static_cast<TTestColumn*>(grid->columns.Add());
        first->width = 40;
        first->caption = "x";
        static_cast<TTestColumn*>(grid->columns.Add())->width = 60;
        TTestMenu* menu = Create<TTestMenu>(root.get());
        menu->SetName("Menu1");
        // Packs two 16-bit halves, 20 in the high word and 10 in the low one, which makes 1310730.
        menu->SetDesignInfo((20 << 16) | 10);
        // The menu is created after the label and so is written after it. When the label is read
        // its menu does not exist yet, and the reference has to be resolved later.
        label->SetPopupMenu(menu);
        TTestSecret* secret = Create<TTestSecret>(root.get());
        secret->SetName("Secret1");
        secret->secret = "s3";
        // The length is given because the first byte is zero; taken as a C string, the literal
        // would end there and the blob would be empty.
        secret->blob = std::string("\x00\xFF\x10", 3);
    }
};

TEST_F(ReaderTest, ATreeReadBackIsEqualAndWritesTheSameBytes)
{
    SampleTree tree;
    const std::string bytes = Written(tree.root.get());
    auto copy = CreateOwned<TTestRoot>(nullptr);
    // Drops whatever building and writing the sample logged, so that the list below holds the
    // lines of the read alone.
    Log().clear();
    ReadInto(bytes, copy.get());

    // The two callbacks of Secret1 run while it is still loading, before any Loaded. Loaded then
    // begins with the root and follows the order of the file.
    EXPECT_EQ(Log(), (Lines{"Secret_ loading", "Blob_ loading", "Loaded R", "Loaded Label1", "Loaded Grid1",
                            "Loaded Menu1", "Loaded Secret1"}));
    EXPECT_EQ(Dump(copy.get()), Dump(tree.root.get()));
    // Writing the copy again also catches differences that Dump does not print.
    EXPECT_EQ(Written(copy.get()), bytes);

    ASSERT_EQ(copy->ComponentCount(), 4);
    auto* label = dynamic_cast<TTestLabel*>(copy->FindComponent("Label1"));
    ASSERT_NE(label, nullptr);
    // Reading a named component also fills the root's field of the same name.
    EXPECT_EQ(copy->Label1, label);
    EXPECT_EQ(label->popupMenu, copy->FindComponent("Menu1"));
    // The method pointer must carry the copy as its object. Had it kept the original root, the
    // call below would still log the same line, as both are named R.
    EXPECT_EQ(label->OnClick.Data(), copy.get());
    Log().clear();
    label->OnClick(label);
    EXPECT_EQ(Log(), Lines{"LabelClick on R from Label1"});

    auto* grid = static_cast<TTestColumnGrid*>(copy->FindComponent("Grid1"));
    ASSERT_EQ(grid->columns.Count(), 2);
    EXPECT_EQ(grid->columns.Items(0)->ID(), 0);
    EXPECT_EQ(grid->columns.Items(1)->ID(), 1);
    for (int i = 0; i < copy->ComponentCount(); ++i)
        EXPECT_TRUE((copy->Components(i)->ComponentState() * TComponentState{csLoading, csReading}).Empty())
            << i;
    EXPECT_TRUE((copy->ComponentState() * TComponentState{csLoading, csReading}).Empty());
}

TEST_F(ReaderTest, ANullRootIsMadeOfTheClassTheFileNames)
{
    SampleTree tree;
    const std::string bytes = Written(tree.root.get());
    TOwnedPtr<TComponent> made;
    ReadInto(bytes, nullptr, &made);
    ASSERT_NE(made.get(), nullptr);
    // No root was given, so the class can only come from the name in the file.
    EXPECT_EQ(made->ClassType(), TTestRoot::ClassInfo());
    EXPECT_EQ(Dump(made.get()), Dump(tree.root.get()));
}

TEST_F(ReaderTest, AGivenRootKeepsItsClassAndTakesAUniqueName)
{
    SampleTree tree;
    const std::string bytes = Written(tree.root.get());
    auto first = CreateOwned<TTestRoot>(nullptr);
    auto second = CreateOwned<TTestRoot>(nullptr);
    auto third = CreateOwned<TTestRoot>(nullptr);
    ReadInto(bytes, first.get());
    ReadInto(bytes, second.get());
    ReadInto(bytes, third.get());
    // The three reads share one file and live at the same time, so the name R is taken at the
    // second read and R_1 at the third. The lookup below also shows that case does not matter.
    EXPECT_EQ(Str(first->Name()), "R");
    EXPECT_EQ(Str(second->Name()), "R_1");
    EXPECT_EQ(Str(third->Name()), "R_2");
    EXPECT_EQ(FindGlobalComponent("r_1"), second.get());
    // Destroying the second root must free its name in the global lookup. R and R_2 stay taken,
    // which is why the next root read below gets R_1 again.
    second.reset();
    EXPECT_EQ(FindGlobalComponent("R_1"), nullptr);

    // The root's class is its own whatever the file names.
    const std::string menuForm = Form([](TWriter& w) { Child(w, "TTestMenu", "Menu1", [](TWriter&) {}); });
    // The file names TTestRoot, but the object passed in is a menu. It stays one and still
    // receives the file's child.
    auto menuRoot = CreateOwned<TTestMenu>(nullptr);
    ReadInto(menuForm, menuRoot.get());
    EXPECT_EQ(menuRoot->ClassType(), TTestMenu::ClassInfo());
    EXPECT_EQ(Str(menuRoot->Name()), "R_1");
    EXPECT_EQ(menuRoot->ComponentCount(), 1);
}

TEST_F(ReaderTest, LegacyPropertiesAreReadAndDroppedAndNeverWritten)
{
    const std::string bytes = Form([](TWriter& w) {
        Child(w, "TTestLegacy", "Old1", [](TWriter& w) {
            // The old property names come before Title on purpose: if dropping one of them
            // consumed a byte too many or too few, Title would not be read as "after".
            w.WriteStr("PropertyDefinitionSet");
            w.WriteIdent("psDefault");
            w.WriteStr("ShowGroupName");
            w.WriteBoolean(true);
            w.WriteStr("VisibleFields");
            // The first item has an order value before its list and the second has none, so both
            // forms are read in one collection. Each item closes its own list, and one more end
            // closes the collection.
            w.WriteValue(vaCollection);
            w.WriteInteger(0); // an item's order value
            w.WriteListBegin();
            w.WriteStr("Width");
            w.WriteInteger(40);
            w.WriteListEnd();
            w.WriteListBegin();
            w.WriteStr("Caption");
            w.WriteString("y");
            w.WriteListEnd();
            w.WriteListEnd();
            w.WriteStr("Title");
            w.WriteString("after");
        });
    });
    auto root = CreateOwned<TTestRoot>(nullptr);
    ReadInto(bytes, root.get());
    auto* legacy = static_cast<TTestLegacy*>(root->FindComponent("Old1"));
    ASSERT_NE(legacy, nullptr);
    EXPECT_EQ(Str(legacy->title), "after");
    ASSERT_EQ(legacy->fields.Count(), 2);
    EXPECT_EQ(static_cast<TTestColumn*>(legacy->fields.Items(0))->width, 40);
    EXPECT_EQ(Str(static_cast<TTestColumn*>(legacy->fields.Items(1))->caption), "y");
    EXPECT_EQ(legacy->fields.updates, 1); // the whole collection in one update

    const std::string again = Written(root.get());
    // The items came in under the old name VisibleFields and must go out under the present one, so
    // that name and the dropped ones may not appear again.
    EXPECT_EQ(again.find("PropertyDefinitionSet"), std::string::npos);
    EXPECT_EQ(again.find("ShowGroupName"), std::string::npos);
    EXPECT_EQ(again.find("VisibleFields"), std::string::npos);
    EXPECT_EQ(again.find("Unused"), std::string::npos);
    EXPECT_EQ(legacy->unusedWrites, 0);
    // Length byte 6, the name, the collection's type byte and at once the start of an item's list:
    // the items are written without an order value.
    EXPECT_NE(again.find(BytesFromHex("06") + "Fields" + BytesFromHex("0E 01")), std::string::npos);
}

TEST_F(ReaderTest, FailuresRaiseTheClassLibrarysErrorsWithTheirTexts)
{
    // Builds a whole form around one Label1, so a case needs to give only the properties that
    // matter. The prop helper narrows this to one property name and one value.
    const auto label = [](auto props) {
        return Form([&](TWriter& w) { Child(w, "TTestLabel", "Label1", props); });
    };
    const auto prop = [&](const char* name, auto value) {
        return label([&](TWriter& w) {
            w.WriteStr(name);
            value(w);
        });
    };
    // Serves the truncation case. The form ends in three list-end bytes, so cutting 8 bytes takes
    // those and five bytes of the text, and the break falls inside the value.
    const std::string good = label([](TWriter& w) {
        w.WriteStr("Caption");
        w.WriteWideString(u"abcdef");
    });
    // `raised` is the exception's class and its message in one string, so a change in either is
    // noticed; `what` only labels a failed check.
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* raised;
    };
    // Two cases depend on byte offsets. The signature takes 4 bytes, TTestRoot with its length 10
    // and R with its length 2, so offset 16 is the end of the root's property list, which the
    // replacement turns into a property Nope followed by a new end. A cut after 8 bytes leaves the
    // length 9 and only the letters TTe of the class name.
    const Case cases[] = {
        {"unknown class", Form([](TWriter& w) { Child(w, "TNope", "X", [](TWriter&) {}); }),
         "EClassNotFound: Class TNope not found"},
        {"unknown property", prop("Captoin", [](TWriter& w) { w.WriteString("x"); }),
         "EReadError: Error reading Label1.Captoin: Property Captoin does not exist"},
        {"unknown identifier", prop("Align", [](TWriter& w) { w.WriteIdent("alSideways"); }),
         "EReadError: Error reading Label1.Align: Invalid property value"},
        {"unpublished method", prop("OnClick", [](TWriter& w) { w.WriteIdent("NoSuchMethod"); }),
         "EReadError: Error reading Label1.OnClick: Invalid property value"},
        {"wrong kind", prop("Tag", [](TWriter& w) { w.WriteString("7"); }),
         "EReadError: Error reading Label1.Tag: Invalid property value"},
        {"out of range", prop("Tag", [](TWriter& w) { w.WriteInt64(std::int64_t(1) << 40); }),
         "EReadError: Error reading Label1.Tag: Invalid property value"},
        {"beyond a currency", prop("Price", [](TWriter& w) { w.WriteFloat(1e300); }),
         "EReadError: Error reading Label1.Price: Invalid property value"},
        {"unknown colour", prop("Color", [](TWriter& w) { w.WriteIdent("clNope"); }),
         "EReadError: Error reading Label1.Color: Invalid property value"},
        {"unknown set element",
         prop("Anchors",
              [](TWriter& w) {
                  // A set is a run of element names closed by an empty string. The ending is
                  // correct here, so only the unknown name can cause the error.
                  w.WriteValue(vaSet);
                  w.WriteStr("akNowhere");
                  w.WriteStr("");
              }),
         "EReadError: Error reading Label1.Anchors: Invalid property value"},
        {"sub-object's unknown property", prop("Box.Wdth", [](TWriter& w) { w.WriteInteger(1); }),
         "EReadError: Error reading Label1.Box.Wdth: Property Wdth does not exist"},
        {"sub-object without setter", prop("Box", [](TWriter& w) { w.WriteInteger(1); }),
         "EReadError: Error reading Label1.Box: Property is read-only"},
        {"path through a reference", prop("PopupMenu.Tag", [](TWriter& w) { w.WriteInteger(1); }),
         "EReadError: Error reading Label1.PopupMenu.Tag: Invalid property path"},
        {"the root's own property",
         Form([](TWriter&) {}).replace(16, 1, BytesFromHex("04") + "Nope" + BytesFromHex("02 01 00")),
         "EReadError: Error reading R.Nope: Property Nope does not exist"},
        {"an item's property", Form([](TWriter& w) {
             Child(w, "TTestColumnGrid", "Grid1", [](TWriter& w) {
                 w.WriteStr("Columns");
                 w.WriteValue(vaCollection);
                 // The misspelled name stands inside the item, yet the expected path stops at
                 // Grid1.Columns: an item has no component name to add, and only the message tells
                 // which property was wrong.
                 w.WriteListBegin();
                 w.WriteStr("Wdth");
                 w.WriteInteger(1);
                 w.WriteListEnd();
                 w.WriteListEnd();
             });
         }),
         "EReadError: Error reading Grid1.Columns: Property Wdth does not exist"},
        {"a defined property's callback", Form([](TWriter& w) {
             Child(w, "TTestSecret", "Secret1", [](TWriter& w) {
                 w.WriteStr("Secret_");
                 // The property is known to the component, so the error arises while its own
                 // callback reads the value. It must still be reported with the component and
                 // property name.
                 w.WriteInteger(5);
             });
         }),
         "EReadError: Error reading Secret1.Secret_: Invalid property value"},
        {"inherited without ancestor", Form([](TWriter& w) {
             // The prefix comes before the class name and marks the object as changing an
             // inherited one. The fresh root holds no Ghost, so there is nothing to change.
             w.WritePrefix({ffInherited}, 0);
             Child(w, "TTestLabel", "Ghost", [](TWriter&) {});
         }),
         "EReadError: Ancestor for 'Ghost' not found"},
        {"two of one name", Form([](TWriter& w) {
             Child(w, "TTestMenu", "M", [](TWriter&) {});
             Child(w, "TTestMenu", "M", [](TWriter&) {});
         }),
         "EComponentError: A component named M already exists"},
        {"invalid name", Form([](TWriter& w) { Child(w, "TTestMenu", "1M", [](TWriter&) {}); }),
         "EComponentError: '1M' is not a valid component name"},
        {"wrong signature", Form([](TWriter&) {}, "TPF1"), "EReadError: Invalid stream format"},
        {"no type byte", prop("Tag", [](TWriter& w) { w.Write("\x55", 1); }),
         "EReadError: Invalid stream format"},
        {"cut in a value", good.substr(0, good.size() - 8), "EReadError: Stream read error"},
        {"cut in a name", good.substr(0, 8), "EReadError: Stream read error"},
        {"empty", std::string(), "EReadError: Stream read error"},
    };
    // Every case runs against a given root and again with a root the reader makes, and both must
    // raise the same text. A fresh root per case keeps components of a failed read out of the next
    // one.
    for (const Case& c : cases) {
        auto root = CreateOwned<TTestRoot>(nullptr);
        EXPECT_EQ(Raised([&] { ReadInto(c.bytes, root.get()); }), c.raised) << c.what;
        TOwnedPtr<TComponent> made;
        EXPECT_EQ(Raised([&] { ReadInto(c.bytes, nullptr, &made); }), c.raised) << c.what << " (made root)";
    }
}

TEST_F(ReaderTest, NumbersTakeThePrecisionOfTheirProperty)
{
    const std::string bytes = Form([](TWriter& w) {
        Child(w, "TTestLabel", "Label1", [](TWriter& w) {
            w.WriteStr("Price");
            // A currency keeps four decimals, so 1.23456 becomes 1.2346. The value for Scale is
            // written as a double and must come out as the nearest float.
            w.WriteFloat(1.23456);
            w.WriteStr("Scale");
            w.WriteFloat(0.1);
            w.WriteStr("Ratio");
            // A single widened to double keeps the single's error, so the expected ratio is 0.1f
            // as a double, which is not equal to 0.1.
            w.WriteSingle(0.1f);
        });
    });
    auto root = CreateOwned<TTestRoot>(nullptr);
    ReadInto(bytes, root.get());
    EXPECT_EQ(root->Label1->price, 1.2346);
    EXPECT_EQ(root->Label1->scale, 0.1f);
    EXPECT_EQ(root->Label1->ratio, static_cast<double>(0.1f));
    // A currency too small for a ten-thousandth is 0, and so is not written again.
    const std::string tiny = Form([](TWriter& w) {
        Child(w, "TTestLabel", "Label1", [](TWriter& w) {
            w.WriteStr("Price");
            w.WriteSingle(1e-30f);
        });
    });
    auto again = CreateOwned<TTestRoot>(nullptr);
    ReadInto(tiny, again.get());
    EXPECT_EQ(again->Label1->price, 0.0);
    EXPECT_EQ(Written(again.get()).find("Price"), std::string::npos);
}

TEST_F(ReaderTest, AFailedComponentGoesAndThoseBeforeItStayWithoutLoaded)
{
    const std::string bytes = Form([](TWriter& w) {
        for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5"})
            Child(w, "TTestLabel", name, [&](TWriter& w) {
                // Only the third label has the misspelled property. Two complete components come
                // before the failure, and two after it that are not reached.
                w.WriteStr(std::string(name) == "Label3" ? "Captoin" : "Caption");
                w.WriteWideString(u"x");
            });
    });
    auto root = CreateOwned<TTestRoot>(nullptr);
    EXPECT_EQ(Raised([&] { ReadInto(bytes, root.get()); }),
              "EReadError: Error reading Label3.Captoin: Property Captoin does not exist");
    // The single line shows two things: the failed label was destroyed, and no component got
    // Loaded, not even those read in full.
    EXPECT_EQ(Log(), Lines{"~Label3"});
    ASSERT_EQ(root->ComponentCount(), 2);
    EXPECT_EQ(Str(root->Components(0)->Name()), "Label1");
    EXPECT_EQ(Str(root->Components(1)->Name()), "Label2");
    // The states must be cleared on the failure path too, otherwise the surviving components would
    // go on behaving as if still loading.
    for (TComponent* c : {static_cast<TComponent*>(root.get()), root->Components(0), root->Components(1)})
        EXPECT_TRUE((c->ComponentState() * TComponentState{csLoading, csReading}).Empty()) << Str(c->Name());

    // A root the reader made goes with what it read.
    Log().clear();
    TOwnedPtr<TComponent> made;
    EXPECT_NE(Raised([&] { ReadInto(bytes, nullptr, &made); }), "returned");
    EXPECT_EQ(made.get(), nullptr);
    // The label being read goes first, as on a given root. The unfinished root then takes its
    // finished children with it, the last one first.
    EXPECT_EQ(Log(), (Lines{"~Label3", "~Label2", "~Label1", "~R"}));
}

// Root A holds Edit1; root B's label refers to A.Edit1.
struct TwoRoots
{
    // Both texts are made while the two roots exist, because B's reference is written by the name
    // of a component in A. The roots are gone when the constructor returns, so the tests can read
    // A and B under their own names.
    std::string a;
    std::string b;

    TwoRoots()
    {
        auto rootA = CreateOwned<TTestRoot>(nullptr);
        rootA->SetName("A");
        Create<TTestMenu>(rootA.get())->SetName("Edit1");
        auto rootB = CreateOwned<TTestRoot>(nullptr);
        rootB->SetName("B");
        TTestLabel* label = Create<TTestLabel>(rootB.get());
        label->SetName("Label1");
        label->SetPopupMenu(rootA->FindComponent("Edit1"));
        a = Written(rootA.get());
        b = Written(rootB.get());
    }
};

TEST_F(ReaderTest, GlobalLoadingResolvesReferencesBetweenRootsAndThenCallsLoaded)
{
    const TwoRoots forms;
    auto a = CreateOwned<TTestRoot>(nullptr);
    auto b = CreateOwned<TTestRoot>(nullptr);
    Log().clear();
    BeginGlobalLoading();
    // B is read first, so its reference points to a root that does not exist yet and has to stay
    // open until A has been read.
    ReadInto(forms.b, b.get());
    ReadInto(forms.a, a.get());
    // Inside the global bracket the end of a single read does not call Loaded; the components keep
    // csLoading until the notification.
    EXPECT_EQ(Log(), Lines{});
    EXPECT_TRUE(b->Label1->ComponentState().Contains(csLoading));
    // Must come before EndGlobalLoading, as it works on the roots collected since the begin.
    // Loaded runs root by root in the order read, so B and its label come before A.
    NotifyGlobalLoading();
    EndGlobalLoading();
    EXPECT_EQ(b->Label1->popupMenu, a->FindComponent("Edit1"));
    EXPECT_EQ(Log(), (Lines{"Loaded B", "Loaded Label1", "Loaded A", "Loaded Edit1"}));
}

TEST_F(ReaderTest, AReferenceToARootNotYetReadWaitsForIt)
{
    const TwoRoots forms;
    auto b = CreateOwned<TTestRoot>(nullptr);
    ReadInto(forms.b, b.get());
    // An unresolved reference is no error: the read succeeds and leaves the pointer null. Reading
    // A below fills it in without any further call for B.
    EXPECT_EQ(b->Label1->popupMenu, nullptr);
    auto a = CreateOwned<TTestRoot>(nullptr);
    ReadInto(forms.a, a.get());
    EXPECT_EQ(b->Label1->popupMenu, a->FindComponent("Edit1"));

    // A waiting reference goes with its component: the root read later finds none.
    a.reset();
    // A is gone by now, so this read leaves a waiting reference behind, and its owner is then
    // destroyed. Reading A again must not write into the destroyed label.
    auto gone = CreateOwned<TTestRoot>(nullptr);
    ReadInto(forms.b, gone.get());
    gone.reset();
    auto again = CreateOwned<TTestRoot>(nullptr);
    ReadInto(forms.a, again.get());
    EXPECT_EQ(b->Label1->popupMenu, nullptr); // cleared when the first A went
}

// ---- bounds ----------------------------------------------------------------------------

using KelmarTest::ResidentBytes;

// A stream over bytes that records the largest Read it was asked for beyond what it
// still held; with `sized` false it cannot tell its size.
class TRecordingStream : public TStream
{
public:
    TRecordingStream(std::string bytes, bool sized) : m_bytes(std::move(bytes)), m_sized(sized) {}

    std::int32_t Read(void* buffer, std::int32_t count) override
    {
        // Seek does not clamp, so the position can lie past the end and this can be negative; the
        // count below is then held at 0.
        const auto left = static_cast<std::int64_t>(m_bytes.size()) - m_position;
        if (count > left)
            overAsked = std::max<std::int64_t>(overAsked, count - left);
        const auto n =
            static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(count, left)));
        std::memcpy(buffer, m_bytes.data() + m_position, static_cast<std::size_t>(n));
        m_position += n;
        return n;
    }
    std::int32_t Write(const void*, std::int32_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override
    {
        // Seeking to the end is how a stream's size is found, so refusing it makes the size
        // unknown. The throw comes before the position changes, and reading can go on from where
        // it was.
        if (!m_sized && origin == soEnd)
            throw EStreamError("no size");
        m_position = origin == soBeginning ? offset
                     : origin == soCurrent ? m_position + offset
                                           : static_cast<std::int64_t>(m_bytes.size()) + offset;
        return m_position;
    }
    using TStream::Seek;

    // Keeps the largest excess over the stream's whole life; rewinding does not reset it. With 10
    // bytes left, a Read of 16 records 6.
    std::int64_t overAsked = 0;

private:
    std::string m_bytes;
    bool m_sized;
    std::int64_t m_position = 0;
};

TEST_F(ReaderTest, AHostileCountFailsBeforeAnythingIsAllocated)
{
    struct Case
    {
        // The value's type byte in hex; the count is put behind it when the bytes are built.
        const char* type;
        std::function<void(TReader&)> read;
    };
    const Case cases[] = {
        {"0C", [](TReader& r) { r.ReadString(); }},     {"12", [](TReader& r) { r.ReadWideString(); }},
        {"14", [](TReader& r) { r.ReadWideString(); }}, {"0A", [](TReader& r) { r.SkipValue(); }},
        {"0C", [](TReader& r) { r.SkipValue(); }},      {"12", [](TReader& r) { r.SkipValue(); }},
    };
    for (const Case& c : cases) {
        // The four count bytes are little-endian 0x7FFFFFFF, or 2147483647, with only 25 bytes of
        // data behind them. The count is positive as a signed number, so a check for negative
        // counts alone would let it pass.
        const std::string bytes = BytesFromHex(std::string(c.type) + " FF FF FF 7F") + std::string(25, 'a');
        for (const bool sized : {true, false}) {
            TRecordingStream stream(bytes, sized);
            // Rewinds and makes a new reader each time, so that no bytes buffered by the first
            // attempt are left for the second.
            const auto attempt = [&] {
                stream.SetPosition(0);
                TReader reader(&stream);
                EXPECT_EQ(Raised([&] { c.read(reader); }), "EReadError: Stream read error") << c.type;
            };
            attempt(); // the first raise warms up what raising needs
            const std::int64_t before = ResidentBytes();
            attempt();
            // The second attempt may add less than 1 MiB of resident memory, far below the 2 GiB
            // the count announces. This holds for streams without a size too.
            EXPECT_LT(ResidentBytes() - before, 1 << 20) << c.type;
            // Without a size the reader cannot know how much is left and may ask for more than
            // there is, so the excess is checked only for sized streams.
            if (sized) {
                EXPECT_EQ(stream.overAsked, 0) << c.type;
            }
        }
    }
}

TEST_F(ReaderTest, AStreamOfKnownSizeIsNeverAskedForMoreThanItHolds)
{
    SampleTree tree;
    const std::string bytes = Written(tree.root.get());
    TRecordingStream stream(bytes, true);
    auto copy = CreateOwned<TTestRoot>(nullptr);
    {
        // A buffer of 16 bytes is smaller than many values of the sample, so the reader refills
        // often and values cross the buffer's edge. The last refill must ask only for what is
        // left.
        TReader reader(&stream, 16);
        reader.ReadRootComponent(copy.get());
    }
    EXPECT_EQ(stream.overAsked, 0);
    EXPECT_EQ(Dump(copy.get()), Dump(tree.root.get()));

    // One that cannot tell reads the same tree.
    copy.reset();
    TRecordingStream unsized(bytes, false);
    // The first copy had to go before this read: with it alive the name R would be taken, this
    // root would become R_1 and the dumps would differ.
    auto other = CreateOwned<TTestRoot>(nullptr);
    {
        TReader reader(&unsized, 16);
        reader.ReadRootComponent(other.get());
    }
    EXPECT_EQ(Dump(other.get()), Dump(tree.root.get()));
}

TEST_F(ReaderTest, NestingDeeperThan256LevelsIsNoForm)
{
    TMemoryStream lists;
    // Each of the 100000 bytes opens a list inside the one before. Skipping goes down a level for
    // each, so without a limit the depth of the calls would be set by the file.
    const std::string deep(100000, '\x01');
    lists.WriteBuffer(deep.data(), static_cast<std::int32_t>(deep.size()));
    lists.SetPosition(0);
    TReader reader(&lists);
    EXPECT_EQ(Raised([&] { reader.SkipValue(); }), "EReadError: Invalid stream format");

    // Each object ends its property list and leaves its child list open, so the next one lands
    // inside it. The second loop closes the lists from the innermost outwards.
    const auto nested = [](int depth) {
        return Form([&](TWriter& w) {
            for (int i = 0; i < depth; ++i) {
                w.WriteStr("TTestMenu");
                w.WriteStr("");
                w.WriteListEnd();
            }
            for (int i = 0; i < depth; ++i)
                w.WriteListEnd();
        });
    };
    auto deepRoot = CreateOwned<TTestRoot>(nullptr);
    // 300 levels are over the limit of 256 and the 200 below are under it, so both sides are
    // covered without fixing the exact edge.
    EXPECT_EQ(Raised([&] { ReadInto(nested(300), deepRoot.get()); }), "EReadError: Invalid stream format");
    // Every object on the way failed with the innermost and went.
    EXPECT_EQ(deepRoot->ComponentCount(), 0);
    auto root = CreateOwned<TTestRoot>(nullptr);
    ReadInto(nested(200), root.get());
    // The root owns all 200 components, though each is nested in the one before: nesting in the
    // file does not change the owner.
    EXPECT_EQ(root->ComponentCount(), 200);
}

} // namespace
} // namespace VclTest
