/*
 * Drives the script object of a document through late-bound calls and checks the contract scripts
 * rely on: member ids, results, refusals with their error texts, and which calls may create
 * fields. Each test builds a fresh document with NewFonds, so no state passes from one test to
 * another. Blocks and fields are compared by the pointer of their script object, because every
 * road to one block or field has to end at the same object. The last test takes the tree apart
 * step by step, so the order of its statements matters.
 */
#include "kelmarscript_TestSupport.h"

#include <kelmarscript_idocumentimpl.h>

namespace KelmarScriptTest {
namespace {

TEST_F(ScriptFixture, DocumentMembersAreNumberedInRegistrationOrderAndResolveIgnoringCase)
{
    const PersistentDocumentPtr document = NewFonds();
    const Dispatch object = DocumentObject(document);
    // A property takes two ids and a method one, which explains the gaps: Key holds 1 and 2,
    // RootBlock 3 and 4, then the methods run from 5 to 10. Inserting a member anywhere but at the
    // end shifts the ids after it. The last entry repeats RootBlock in lower case and has to give
    // the same id.
    const std::vector<std::pair<const char16_t*, DISPID>> ids = {
        {u"Key", 1},       {u"RootBlock", 3}, {u"ContainsBlock", 5}, {u"ContainsField", 6}, {u"FindField", 7},
        {u"FindBlock", 8}, {u"Field", 9},     {u"Block", 10},        {u"rootblock", 3},
    };
    for (const auto& [name, id] : ids)
        EXPECT_EQ(id, IdOf(object.Get(), name)) << Text(String(name));
    // The get member of a property answers as well as its put member.
    Vexbind::ComVariant result;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Id 4 is the reading half of RootBlock, one above the 3 that its name resolves to.
    EXPECT_EQ(S_OK, object->Invoke(4, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
    EXPECT_EQ(VT_DISPATCH, result.vt);
    // Block has the last id, 10, so 11 is the first number that belongs to no member.
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
              object->Invoke(11, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
}

TEST_F(ScriptFixture, vInvokeMatchesNamesCaseSensitively)
{
    // A derived class reaches vInvoke with any name; only the registered spelling runs.
    struct Probe : KelmarScript::IDocumentImpl
    {
        explicit Probe(KelmarDoc::Document* document) : IDocumentImpl(document) {}
        HRESULT Ask(const char16_t* name, VARIANT* result)
        {
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            // Registered ids start at 1, so the 0 passed here selects no member and the name alone
            // decides what runs.
            return vInvoke(name, 0, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result, nullptr, nullptr);
        }
    };
    const PersistentDocumentPtr document = NewFonds();
    const Holdwell::CoPtr<Probe> probe = Actwell::MakeDynamicObject<Probe>(document.Get());
    Vexbind::ComVariant result;
    EXPECT_EQ(S_OK, probe->Ask(u"Key", &result));
    EXPECT_EQ("FOND    00000042", TextOf(result.bstrVal));
    // Names are folded to one spelling only when they are turned into ids; "key" would resolve
    // there, but vInvoke compares it as it stands.
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, probe->Ask(u"key", &result));
    probe->ReleaseDocument_();
}

TEST_F(ScriptFixture, DocumentCallsFollowTheSharedConventions)
{
    const PersistentDocumentPtr document = NewFonds();
    const Dispatch object = DocumentObject(document);
    Vexbind::ComVariant empty = Bstr(u"");
    // This key does find the root block when passed by value, so the refusals of ByRef(key) below
    // come from the way it is passed and not from a missing block.
    Vexbind::ComVariant key = Bstr(u"FOND    42");
    Vexbind::ComVariant number(42);
    Vexbind::ComVariant variable;
    constexpr WORD kMethod = DISPATCH_METHOD;
    // Code and description are filled in only for DISP_E_EXCEPTION; the other refusals are told by
    // their HRESULT alone. The code does not identify an error by itself: 10012 stands both for
    // writing RootBlock and for a missing field, so the text has to be compared too.
    const std::vector<RefusedCall> cases = {
        {"empty key", u"Block", kMethod, {empty}, DISP_E_TYPEMISMATCH},
        {"empty path", u"Field", kMethod, {empty}, DISP_E_TYPEMISMATCH},
        {"text by reference", u"Block", kMethod, {ByRef(key)}, DISP_E_TYPEMISMATCH},
        {"text by reference", u"ContainsBlock", kMethod, {ByRef(key)}, DISP_E_TYPEMISMATCH},
        {"text by reference", u"ContainsField", kMethod, {ByRef(key)}, DISP_E_TYPEMISMATCH},
        {"number for text", u"Block", kMethod, {number}, DISP_E_TYPEMISMATCH},
        {"three arguments", u"Block", kMethod, {key, key, key}, DISP_E_BADPARAMCOUNT},
        {"property call", u"Block", DISPATCH_PROPERTYGET, {key}, DISP_E_BADPARAMCOUNT},
        {"result by value", u"FindBlock", kMethod, {key, variable}, DISP_E_TYPEMISMATCH},
        {"write Key",
         u"Key",
         DISPATCH_PROPERTYPUT,
         {key},
         DISP_E_EXCEPTION,
         10011,
         "\"Document.Key\" property is read only"},
        {"write RootBlock",
         u"RootBlock",
         DISPATCH_PROPERTYPUT,
         {key},
         DISP_E_EXCEPTION,
         10012,
         "\"Document.RootBlock\" property is read only"},
        {"method call of a property", u"Key", kMethod, {}, DISP_E_BADPARAMCOUNT},
        {"missing block",
         u"Block",
         kMethod,
         {Bstr(u"X")},
         DISP_E_EXCEPTION,
         10013,
         "\nBlock with Key=\"X\" doesn't exists in document with key FOND    00000042"},
        {"missing field",
         u"Field",
         kMethod,
         {Bstr(u"NOPE")},
         DISP_E_EXCEPTION,
         10012,
         "\nField with Path=\"NOPE\" doesn't exist in document with key FOND    00000042"},
    };
    ExpectRefused(object.Get(), cases, "KelmarScript::IDocumentImpl");
}

TEST_F(ScriptFixture, DocumentMembersReachBlocksAndFieldsAsOneObjectEach)
{
    const PersistentDocumentPtr document = NewFonds();
    const Dispatch object = DocumentObject(document);
    EXPECT_EQ("FOND    00000042", TextOf(Get(object.Get(), u"Key").value.bstrVal));

    // The number part without its zeros finds the stored key; both roads meet one object.
    const Outcome byKey = Method(object.Get(), u"Block", {Bstr(u"FOND    42")});
    // Stops the test here on failure, since the value is read as an object two lines further down.
    ASSERT_EQ(S_OK, byKey.hr);
    const Outcome root = Get(object.Get(), u"RootBlock");
    EXPECT_EQ(DispatchOf(root.value), DispatchOf(byKey.value));
    // A key is the block type filled up to eight columns, then the number: "SERIE" takes three
    // blanks, "FOND" four. With fewer blanks the text would no longer have the form of the stored
    // keys.
    EXPECT_EQ(VARIANT_TRUE, Method(object.Get(), u"ContainsBlock", {Bstr(u"SERIE   2")}).value.boolVal);
    EXPECT_EQ(VARIANT_FALSE, Method(object.Get(), u"ContainsBlock", {Bstr(u"SERIE   3")}).value.boolVal);

    Vexbind::ComVariant found;
    // FindBlock takes a number and converts it, whereas Block refuses one with
    // DISP_E_TYPEMISMATCH.
    Vexbind::ComVariant key(7); // converted: "7" is no block's key
    Outcome outcome = Method(object.Get(), u"FindBlock", {key, ByRef(found)});
    EXPECT_EQ(VARIANT_FALSE, outcome.value.boolVal);
    // A failed search leaves the caller's variable empty, and the call itself reports False
    // instead of raising an error as Block does.
    EXPECT_EQ(VT_EMPTY, found.vt);
    outcome = Method(object.Get(), u"FindBlock", {Bstr(u"SERIE   1"), ByRef(found)});
    EXPECT_EQ(VARIANT_TRUE, outcome.value.boolVal);
    EXPECT_EQ(BlockObject(document->GetRootBlock()->GetChildBlock(0)).Get(), DispatchOf(found));
}

TEST_F(ScriptFixture, FieldMembersCreateWhatTheDefinitionsAllowAndContainsFieldCreatesNothing)
{
    const PersistentDocumentPtr document = NewFonds();
    const Dispatch object = DocumentObject(document);
    const BlockPtr root = document->GetRootBlock();
    EXPECT_EQ(VARIANT_FALSE, Method(object.Get(), u"ContainsField", {Bstr(u"G.M")}).value.boolVal);
    // The definitions allow G.M, as the FindField call below shows, so a count of 0 proves that
    // ContainsField only looked.
    EXPECT_EQ(0, root->GetChildFieldCount(u"G"));

    Vexbind::ComVariant path = Bstr(u"G.M");
    Vexbind::ComVariant found;
    // Here the path may be passed by reference, which Block, ContainsBlock and ContainsField
    // refuse. The second argument must be a reference, because the found object is written back
    // through it.
    const Outcome outcome = Method(object.Get(), u"FindField", {ByRef(path), ByRef(found)});
    EXPECT_EQ(VARIANT_TRUE, outcome.value.boolVal);
    FieldPtr made;
    // The last argument is false so that this lookup does not create the field itself; otherwise
    // it would succeed even if FindField had made nothing.
    ASSERT_TRUE(root->FindDescendantField(u"G.M", made, false));
    EXPECT_EQ(FieldObject(made).Get(), DispatchOf(found));

    const Outcome field = Method(object.Get(), u"Field", {Bstr(u"G.N")});
    ASSERT_EQ(S_OK, field.hr);
    EXPECT_TRUE(root->FindDescendantField(u"G.N", made, false));
    EXPECT_EQ(FieldObject(made).Get(), DispatchOf(field.value));
    // True this time, because the Field call above has created G.N.
    EXPECT_EQ(VARIANT_TRUE, Method(object.Get(), u"ContainsField", {Bstr(u"G.N")}).value.boolVal);
}

// The object of a document that has gone answers as one without document, and the
// block objects of its blocks as ones without block.
TEST_F(ScriptFixture, ObjectsOutliveTheirDocumentAndItsBlocksCleanly)
{
    PersistentDocumentPtr document = NewFonds();
    const Dispatch object = DocumentObject(document);
    // The Outcome is a temporary that ends with this statement, so root needs a reference of its
    // own to be usable further down.
    const Dispatch root = Dispatch(DispatchOf(Get(object.Get(), u"RootBlock").value), true);
    const BlockPtr series = document->GetRootBlock()->GetChildBlock(1);
    const Dispatch child = BlockObject(series);

    // Taking the block out of the tree is enough to detach its object, even while the document
    // lives on. The object of the root block is not affected.
    document->GetRootBlock()->RemoveChildNode(series);
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Get(child.Get(), u"Key").hr);
    EXPECT_EQ(S_OK, Get(root.Get(), u"Key").hr);

    document = nullptr;
    for (const char16_t* member : {u"Key", u"RootBlock"})
        EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Get(object.Get(), member).hr);
    // FindBlock and FindField normally need a second argument, yet one argument gives
    // DISP_E_MEMBERNOTFOUND here: the missing document is noticed before the arguments are
    // checked.
    for (const char16_t* member : {u"Block", u"Field", u"ContainsField", u"FindBlock", u"FindField"})
        EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Method(object.Get(), member, {Bstr(u"x")}).hr);
    // ContainsBlock is the exception among the methods: without a document it succeeds and returns
    // an empty value, neither True nor False.
    const Outcome contains = Method(object.Get(), u"ContainsBlock", {Bstr(u"FOND    42")});
    EXPECT_EQ(S_OK, contains.hr);
    EXPECT_EQ(VT_EMPTY, contains.value.vt);
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Get(root.Get(), u"ChildBlockCount").hr);
}

} // namespace
} // namespace KelmarScriptTest
