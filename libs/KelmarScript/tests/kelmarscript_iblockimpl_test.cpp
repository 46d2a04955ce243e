/*
 * Checks what a script sees of a block: member numbers, refused calls, navigation, field lookup
 * and creation, the label, and what remains once the block is gone. BlockObject asks the fixture's
 * processor for the block's object, and the calls resolve each member by name before invoking it.
 * Returned objects are compared by address with those the fixture's helpers give, which works
 * because one document, block or field has one script object per processor. Changes made through
 * the object are checked on the document itself.
 */
#include "kelmarscript_TestSupport.h"

namespace KelmarScriptTest {
namespace {

TEST_F(ScriptFixture, BlockMembersAreNumberedInRegistrationOrder)
{
    const PersistentDocumentPtr document = NewFonds();
    const Dispatch object = BlockObject(document->GetRootBlock());
    // A property takes two numbers and a method one. Document is 1 and the next member 3, while
    // the method ContainsChildBlocks is 11 and is followed directly by 12. ChildBlockCount is a
    // property again, so ContainsField gets 14. A member inserted in the middle shifts all numbers
    // after it.
    const std::vector<std::pair<const char16_t*, DISPID>> ids = {
        {u"Document", 1},
        {u"HasParent", 3},
        {u"IsRoot", 5},
        {u"Key", 7},
        {u"Parent", 9},
        {u"ContainsChildBlocks", 11},
        {u"ChildBlockCount", 12},
        {u"ContainsField", 14},
        {u"FindField", 15},
        {u"Block", 16},
        {u"Field", 17},
        {u"GetChildFieldCount", 18},
        {u"FindChildFieldByPos", 19},
        {u"CreateGroupField", 20},
        {u"GetChildField", 21},
        {u"DisplayLabel", 22},
    };
    for (const auto& [name, id] : ids)
        EXPECT_EQ(id, IdOf(object.Get(), name)) << Text(String(name));
}

TEST_F(ScriptFixture, BlockCallsAreRefusedWithTheirCodesAndTexts)
{
    const PersistentDocumentPtr document = NewFonds();
    const Dispatch object = BlockObject(document->GetRootBlock());
    Vexbind::ComVariant text = Bstr(u"R");
    // NewFonds adds two series, so the valid positions are 0 and 1, and 2 is the first one past
    // the end.
    Vexbind::ComVariant count(2); // the number of child blocks
    Vexbind::ComVariant below(-1);
    Vexbind::ComVariant fields(100);
    Vexbind::ComVariant variable;
    constexpr WORD kPut = DISPATCH_PROPERTYPUT;
    const auto readOnly = [](const char* name) {
        return "\"" + std::string(name) + "\" property is read only";
    };
    // Rows that end after the HRESULT rely on the defaults of RefusedCall: code 0 and an empty
    // description. Read-only properties differ in how they refuse a write: Key answers an
    // exception with a text, while Document and ChildBlockCount answer a wrong argument count.
    // GetChildFieldCount is refused here because the flags lack DISPATCH_PROPERTYGET, so no value
    // is asked for. FindField and FindChildFieldByPos need their result variable by reference,
    // while ContainsField refuses its path when it comes that way.
    const std::vector<RefusedCall> cases = {
        {"write Key", u"Key", kPut, {text}, DISP_E_EXCEPTION, 10002, readOnly("Block.Key")},
        {"write HasParent", u"HasParent", kPut, {text}, DISP_E_EXCEPTION, 10003, readOnly("Block.HasParent")},
        {"write Parent", u"Parent", kPut, {text}, DISP_E_EXCEPTION, 10004, readOnly("Block.Parent")},
        {"write IsRoot", u"IsRoot", kPut, {text}, DISP_E_EXCEPTION, 10006, readOnly("Block.IsRoot")},
        {"write DisplayLabel",
         u"DisplayLabel",
         kPut,
         {text},
         DISP_E_EXCEPTION,
         10021,
         readOnly("Block.DisplayLabel")},
        {"write Document", u"Document", kPut, {text}, DISP_E_BADPARAMCOUNT},
        {"write ChildBlockCount", u"ChildBlockCount", kPut, {text}, DISP_E_BADPARAMCOUNT},
        {"parent of the root",
         u"Parent",
         DISPATCH_PROPERTYGET,
         {},
         DISP_E_EXCEPTION,
         10005,
         "Block with key \"FOND    00000042\" hasn't parent block"},
        {"Block(ChildBlockCount)", u"Block", DISPATCH_METHOD, {count}, DISP_E_TYPEMISMATCH},
        {"Block(-1)", u"Block", DISPATCH_METHOD, {below}, DISP_E_TYPEMISMATCH},
        {"child field out of range", u"GetChildField", DISPATCH_METHOD, {fields}, DISP_E_TYPEMISMATCH},
        {"child field below 0", u"GetChildField", DISPATCH_METHOD, {below}, DISP_E_TYPEMISMATCH},
        {"count as a statement", u"GetChildFieldCount", DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT},
        {"path by reference", u"ContainsField", DISPATCH_METHOD, {ByRef(text)}, DISP_E_TYPEMISMATCH},
        {"result by value", u"FindField", DISPATCH_METHOD, {text, variable}, DISP_E_TYPEMISMATCH},
        {"result by value",
         u"FindChildFieldByPos",
         DISPATCH_METHOD,
         {text, count, variable},
         DISP_E_TYPEMISMATCH},
        {"arguments to ContainsChildBlocks",
         u"ContainsChildBlocks",
         DISPATCH_METHOD,
         {text},
         DISP_E_BADPARAMCOUNT},
        {"undefined tag",
         u"Field",
         DISPATCH_METHOD,
         {Bstr(u"NOPE")},
         DISP_E_EXCEPTION,
         10001,
         "\nCouldn't create field with TagID=\"NOPE\" in block with key FOND    00000042"},
    };
    ExpectRefused(object.Get(), cases, "KelmarScript::IBlockImpl");
}

TEST_F(ScriptFixture, BlocksShowTheirPlaceInTheTree)
{
    const PersistentDocumentPtr document = NewFonds();
    const BlockPtr root = document->GetRootBlock();
    const Dispatch object = BlockObject(root);
    EXPECT_EQ(VARIANT_FALSE, Get(object.Get(), u"HasParent").value.boolVal);
    EXPECT_EQ(VARIANT_TRUE, Get(object.Get(), u"IsRoot").value.boolVal);
    EXPECT_EQ(2, Get(object.Get(), u"ChildBlockCount").value.lVal);
    EXPECT_EQ(VARIANT_TRUE, Method(object.Get(), u"ContainsChildBlocks").value.boolVal);
    EXPECT_EQ(DocumentObject(document).Get(), DispatchOf(Get(object.Get(), u"Document").value));

    const Outcome first = Method(object.Get(), u"Block", {Vexbind::ComVariant(0)});
    ASSERT_EQ(S_OK, first.hr);
    // DispatchOf returns the pointer without taking a reference. The variant in first keeps the
    // child object alive, so first must stay in scope as long as child is used.
    IDispatch* child = DispatchOf(first.value);
    EXPECT_EQ(BlockObject(root->GetChildBlock(0)).Get(), child);
    EXPECT_EQ("SERIE   00000001", TextOf(Get(child, u"Key").value.bstrVal));
    EXPECT_EQ(VARIANT_TRUE, Get(child, u"HasParent").value.boolVal);
    EXPECT_EQ(VARIANT_FALSE, Get(child, u"IsRoot").value.boolVal);
    // The way down to the child and back up must end at the same object, not at a second one for
    // the root.
    EXPECT_EQ(object.Get(), DispatchOf(Get(child, u"Parent").value));
    EXPECT_EQ(VARIANT_FALSE, Method(child, u"ContainsChildBlocks").value.boolVal);
}

TEST_F(ScriptFixture, RepeatedFieldsAreFoundByPositionAndRepetition)
{
    const PersistentDocumentPtr document = NewFonds();
    const BlockPtr root = document->GetRootBlock();
    const Dispatch object = BlockObject(root);
    FieldPtr second;
    // Repetitions count from 0, so locus 1 of R is the second field, the one NewFonds filled with
    // "r1".
    ASSERT_TRUE(root->FindChildField(KelmarDoc::FieldLocus(String(u"R"), 1), second));

    Vexbind::ComVariant tag = Bstr(u"R");
    Vexbind::ComVariant repetition(1);
    Vexbind::ComVariant found;
    Outcome outcome =
        Method(object.Get(), u"FindChildFieldByPos", {ByRef(tag), ByRef(repetition), ByRef(found)});
    EXPECT_EQ(VARIANT_TRUE, outcome.value.boolVal);
    EXPECT_EQ(FieldObject(second).Get(), DispatchOf(found));
    // R exists twice, at repetitions 0 and 1, so 2 is the first that cannot be found.
    repetition = Vexbind::ComVariant(2);
    outcome = Method(object.Get(), u"FindChildFieldByPos", {ByRef(tag), ByRef(repetition), ByRef(found)});
    EXPECT_EQ(VARIANT_FALSE, outcome.value.boolVal);
    // The variable still held the field of the first call. A miss has to reset it to empty, or a
    // script that ignores the returned value would go on with the wrong field.
    EXPECT_EQ(VT_EMPTY, found.vt);

    // Field takes the first of a repeated tag; GetChildField counts every child field.
    FieldPtr first;
    ASSERT_TRUE(root->FindChildField(u"R", first, false));
    EXPECT_EQ(FieldObject(first).Get(), DispatchOf(Method(object.Get(), u"Field", {ByRef(tag)}).value));
    // With a tag the count covers that tag only, here "r0" and "r1". Without an argument it covers
    // all child fields of the block.
    EXPECT_EQ(2, Method(object.Get(), u"GetChildFieldCount", {ByRef(tag)}).value.lVal);
    const int all = Method(object.Get(), u"GetChildFieldCount").value.lVal;
    EXPECT_EQ(root->GetChildFieldCount(), all);
    // Positions start at 0, so the count less one is the last valid position.
    Vexbind::ComVariant last(all - 1);
    EXPECT_EQ(FieldObject(root->GetChildField(all - 1)).Get(),
              DispatchOf(Method(object.Get(), u"GetChildField", {ByRef(last)}).value));
}

TEST_F(ScriptFixture, FieldsMissingButDefinedAreCreatedOnlyWhereAsked)
{
    const PersistentDocumentPtr document = NewFonds();
    const BlockPtr root = document->GetRootBlock();
    const Dispatch object = BlockObject(root);
    Vexbind::ComVariant path = Bstr(u"G.O");
    EXPECT_EQ(VARIANT_FALSE, Method(object.Get(), u"ContainsField", {path}).value.boolVal);
    // The group G is counted on the document itself to show that asking with ContainsField created
    // nothing on the way to O.
    EXPECT_EQ(0, root->GetChildFieldCount(u"G"));
    Vexbind::ComVariant found;
    // FindField answers true for a path that was absent a moment ago, because it creates the
    // missing fields. The same ContainsField call then turns from false to true.
    EXPECT_EQ(VARIANT_TRUE, Method(object.Get(), u"FindField", {ByRef(path), ByRef(found)}).value.boolVal);
    EXPECT_EQ(VT_DISPATCH, found.vt);
    EXPECT_EQ(VARIANT_TRUE, Method(object.Get(), u"ContainsField", {path}).value.boolVal);
}

TEST_F(ScriptFixture, AGroupFieldComesWithItsSubFieldsInDefinitionOrder)
{
    const PersistentDocumentPtr document = NewFonds();
    const BlockPtr root = document->GetRootBlock();
    const Dispatch object = BlockObject(root);
    // The second pass shows that CreateGroupField adds another G each time and does not hand back
    // the existing one. The new group is at repetition made - 1, so the second pass looks at locus
    // 1.
    for (int made = 1; made <= 2; ++made) {
        Vexbind::ComVariant created;
        const Outcome outcome = Method(object.Get(), u"CreateGroupField", {Bstr(u"G"), ByRef(created)});
        EXPECT_EQ(VARIANT_TRUE, outcome.value.boolVal);
        EXPECT_EQ(made, root->GetChildFieldCount(u"G"));
        const FieldPtr group = root->GetChildField(KelmarDoc::FieldLocus(String(u"G"), made - 1));
        EXPECT_EQ(FieldObject(group).Get(), DispatchOf(created));
        // This must be an ASSERT, since the loop below reads exactly three sub-fields by position.
        ASSERT_EQ(3, group->GetChildFieldCount());
        std::string tags;
        for (int i = 0; i < 3; ++i)
            tags += Text(group->GetChildField(i)->GetTagID());
        EXPECT_EQ("MNO", tags);
    }
}

TEST_F(ScriptFixture, TheDisplayLabelIsTheDefinitionsInTheDefinitionSetsLanguage)
{
    const PersistentDocumentPtr document = NewFonds();
    const BlockPtr root = document->GetRootBlock();
    // In a session the block would show its title.
    ASSERT_EQ("Fonds title", Text(root->GetDisplayLabel(0x407, 100, nullptr)));
    const Dispatch object = BlockObject(root);
    EXPECT_EQ("Bestand", TextOf(Get(object.Get(), u"DisplayLabel").value.bstrVal));
    // The object was made while German (0x407) was set. Changing the set to English (0x409) must
    // show in the next read, so the label may not be kept in the object.
    definitions->SetLanguage(0x409);
    EXPECT_EQ("Fonds", TextOf(Get(object.Get(), u"DisplayLabel").value.bstrVal));
}

TEST_F(ScriptFixture, ABlockDeletedFromItsDocumentLeavesAnObjectWithoutBlock)
{
    const PersistentDocumentPtr document = NewFonds();
    // The pointer is not const because it has to be given up below; while it holds the block,
    // removing it from the document does not destroy it.
    BlockPtr series = document->GetRootBlock()->GetChildBlock(0);
    const Dispatch object = BlockObject(series);
    document->GetRootBlock()->RemoveChildNode(series);
    series = nullptr; // destroyed
    Vexbind::ComVariant zero(0);
    Vexbind::ComVariant variable;
    for (const char16_t* member :
         {u"Key", u"Document", u"Parent", u"IsRoot", u"HasParent", u"ChildBlockCount", u"DisplayLabel"})
        EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Get(object.Get(), member).hr) << Text(String(member));
    // One argument does not fit all of these methods: ContainsChildBlocks takes none and
    // FindChildFieldByPos takes three. They still answer DISP_E_MEMBERNOTFOUND, so the missing
    // block has to be noticed before the arguments are checked.
    for (const char16_t* member :
         {u"Block", u"Field", u"ContainsChildBlocks", u"ContainsField", u"FindField", u"GetChildFieldCount",
          u"FindChildFieldByPos", u"CreateGroupField", u"GetChildField"})
        EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Method(object.Get(), member, {zero}).hr) << Text(String(member));
}

} // namespace
} // namespace KelmarScriptTest
