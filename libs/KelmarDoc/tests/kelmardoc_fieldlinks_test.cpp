/*
 * Checks how dependent fields follow a master field in the same block, and how fields act as keys
 * of references. Linked builds a document with a master and two dependents whose starting values
 * the test picks; its State joins value and link state, so one comparison covers both. A change of
 * the master is passed on by comparing old values, while SetLinkState and
 * ApplyLinkStateForDependentFields work from the state asked for. The reference tests load their
 * own definitions, and one of them alters these before it makes the document.
 */
#include "kelmardoc_FieldsFixture.h"
#include "kelmardoc_XMLWriterSupport.h"

namespace KelmarDocTest {

using namespace KelmarDoc;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;

namespace {

// The master MA with its dependents DE and DF in the root block (key 1).
struct Linked
{
    // The member initializers at the end of the struct have already run here, so `root` is ready
    // for use.
    explicit Linked(const char16_t* master = u"x", const char16_t* de = u"x", const char16_t* df = u"x")
    {
        // An empty text leaves the field unset. Linked(u"", u"q", u"") thus gives a block in which
        // DE has no master to find.
        for (const auto& [tag, value] :
             {std::pair{u"MA", master}, std::pair{u"DE", de}, std::pair{u"DF", df}})
            if (*value)
                root->SetChildFieldValue(tag, value);
    }
    FieldPtr Get(const char16_t* tag) { return root->GetChildField(tag); }
    std::string State(const char16_t* tag)
    {
        const FieldPtr field = Get(tag);
        return Text(field->GetValue()) +
               (field->GetLinkState() == Field::lsLinked ? " linked" : " not linked");
    }

    // Must stay declared before `root`, whose initializer reads it.
    DocumentPtr document = NewFieldsDocument();
    BlockPtr root = document->GetRootBlock();
};

} // namespace

TEST(LinkedFields, AMastersChangeReachesTheDependentsThatHoldItsOldValue)
{
    Linked l;
    // Compares addresses: the master found is the very field in the block, not a copy.
    EXPECT_EQ(l.Get(u"DE")->GetMasterField().Get(), l.Get(u"MA").Get());
    l.Get(u"MA")->SetValue(u"y");
    EXPECT_EQ(l.State(u"DE"), "y linked");
    EXPECT_EQ(l.State(u"DF"), "y linked");

    // The propagation looks at the value, not at the state.
    EXPECT_FALSE(Has(FieldXML(l.Get(u"DE")), "BrokenLink"));
    // Breaks the link but leaves the value at y, which is still what the master holds.
    l.Get(u"DE")->SetLinkState(Field::lsNotLinked);
    EXPECT_EQ(l.State(u"DE"), "y not linked");
    EXPECT_TRUE(Has(FieldXML(l.Get(u"DE")), " BrokenLink=\"true\"")) << FieldXML(l.Get(u"DE"));
    // DE holds the master's old value y, so it takes z and is linked again although it was marked
    // not linked.
    l.Get(u"MA")->SetValue(u"z");
    EXPECT_EQ(l.State(u"DE"), "z linked");

    // A dependent that holds another value keeps it, and its state, either way.
    for (const Field::LinkState state : {Field::lsLinked, Field::lsNotLinked}) {
        // DE starts with a value of its own; DF holds the master's value and shows that the change
        // was passed on at all.
        Linked other(u"x", u"own", u"x");
        if (state == Field::lsNotLinked)
            other.Get(u"DE")->SetLinkState(state);
        other.Get(u"MA")->SetValue(u"y");
        EXPECT_EQ(other.State(u"DE"), state == Field::lsLinked ? "own linked" : "own not linked");
        EXPECT_EQ(other.State(u"DF"), "y linked");
    }

    // A field of the master's tag in another block is no dependent of it, and has no master.
    Linked twice;
    // The DE in the sub-block holds x, the master's old value, so only the block boundary keeps it
    // from changing.
    const BlockPtr sub = AddUnitBlock(twice.root, u"U.SUB", u"2");
    sub->SetChildFieldValue(u"DE", u"x");
    twice.Get(u"MA")->SetValue(u"y");
    EXPECT_EQ(Text(sub->GetChildFieldValue(u"DE")), "x");
    EXPECT_TRUE(sub->GetChildField(u"DE")->GetMasterField().IsNull());
}

TEST(LinkedFields, LinkStatesFollowTheValues)
{
    Linked l(u"m", u"other", u"");
    FieldPtr de = l.Get(u"DE");
    de->SetLinkState(Field::lsNotLinked);
    // Another value that differs from the master's leaves the broken link as it is.
    de->SetValue(u"still other");
    EXPECT_EQ(l.State(u"DE"), "still other not linked");
    de->SetValue(u"m"); // the master's value
    EXPECT_EQ(l.State(u"DE"), "m linked");

    // A value of its own first, so that the takeover on the next line is visible.
    de->SetValue(u"mine");
    de->SetLinkState(Field::lsLinked); // takes the master's value over
    EXPECT_EQ(l.State(u"DE"), "m linked");

    // Without the master the value stays.
    Linked alone(u"", u"q", u"");
    // Broken first, so that setting it to linked is a real change; with no master there is no
    // value to take over and q stays.
    alone.Get(u"DE")->SetLinkState(Field::lsNotLinked);
    alone.Get(u"DE")->SetLinkState(Field::lsLinked);
    EXPECT_EQ(alone.State(u"DE"), "q linked");
    EXPECT_TRUE(alone.Get(u"DE")->GetMasterField().IsNull());
}

TEST(LinkedFields, ApplyingALinkStateToTheDependents)
{
    Linked l(u"x", u"x", u"other");
    l.Get(u"DE")->SetLinkState(Field::lsNotLinked);
    l.Get(u"DF")->SetLinkState(Field::lsNotLinked);
    // DE equals the master and is skipped, so its broken link stays. DF holds "other", takes x and
    // becomes linked.
    l.Get(u"MA")->ApplyLinkStateForDependentFields(Field::lsLinked);
    EXPECT_EQ(l.State(u"DE"), "x not linked") << "equal values: nothing happens";
    EXPECT_EQ(l.State(u"DF"), "x linked");
    // DF equals the master by now and is still marked not linked: the skip for equal values holds
    // for linking only.
    l.Get(u"MA")->ApplyLinkStateForDependentFields(Field::lsNotLinked);
    EXPECT_EQ(l.State(u"DE"), "x not linked");
    EXPECT_EQ(l.State(u"DF"), "x not linked");

    const FieldPtr loose(new Field(false));
    loose->SetFieldDef(UnitFieldDef(FieldsDefinitions(), u"MA"));
    loose->ApplyLinkStateForDependentFields(Field::lsLinked); // no block: nothing to do
    loose->SetValue(u"v");
    EXPECT_TRUE(loose->GetMasterField().IsNull());
}

TEST(LinkedFields, AMasterInsideAGroupIsNeverFound)
{
    const DocumentPtr document = NewFieldsDocument();
    const BlockPtr root = document->GetRootBlock();
    // MG lies in group GM while its dependent DG lies directly in the block. The search for a
    // master doesn't enter the group, so neither finds the other.
    const FieldPtr master = root->GetChildField(u"GM")->GetChildField(u"MG");
    master->SetValue(u"x");
    const FieldPtr dependent = root->GetChildField(u"DG");
    dependent->SetValue(u"x");
    EXPECT_TRUE(dependent->GetMasterField().IsNull());
    master->SetValue(u"y");
    EXPECT_EQ(Text(dependent->GetValue()), "x") << "a member has no dependents";
    dependent->SetLinkState(Field::lsNotLinked);
    // In a working pair, taking the master's value would restore the link. Here no master is
    // found, so the state stays.
    dependent->SetValue(u"y");
    EXPECT_EQ(dependent->GetLinkState(), Field::lsNotLinked);
    dependent->SetLinkState(Field::lsLinked);
    EXPECT_EQ(Text(dependent->GetValue()), "y");
}

TEST(FieldReferences, ReferenceValuesPredicatesAndTheRealizingLock)
{
    const KelmarDef::DefinitionSetPtr set = LoadFieldsDefinitions();
    // Set on the definitions before the document exists, so its fields see the marks from the
    // start.
    UnitFieldDef(set, u"KEY")->SetIsPrimaryRefField(true);
    UnitFieldDef(set, u"PR")->SetIsPrimaryRefField(true);
    const DocumentPtr document = NewFieldsDocument(set);
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"PR", u"value");
    root->SetChildFieldValue(u"NOTE", u"n");

    const FieldPtr key = root->GetKeyField();
    EXPECT_EQ(Text(key->GetValue()), "1");
    // A key field's reference value is the whole block key, with the number padded to eight
    // digits: 1 becomes 00000001. PR below, no key field, gives its plain value.
    EXPECT_EQ(Text(key->GetReferenceValue()), "UNIT    00000001");
    EXPECT_EQ(Text(key->GetReferenceValueA()), "UNIT    00000001");
    EXPECT_EQ(Text(root->GetChildField(u"PR")->GetReferenceValue()), "value");
    EXPECT_TRUE(root->GetChildField(u"PR")->IsPrimaryRefField());

    const FieldPtr note = root->GetChildField(u"NOTE");
    EXPECT_FALSE(note->IsPrimaryRefField());
    EXPECT_FALSE(note->IsReferenceData());
    EXPECT_FALSE(note->IsReference());
    EXPECT_FALSE(note->IsReferenceKey());
    // NOTE is neither a reference key nor marked as primary, so it meets neither half of the
    // condition.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { note->GetReferenceValue(); })),
              "IsReferenceKey() || GetFieldDef()->IsPrimaryRefField()");
    FieldPtr out = note;
    EXPECT_EQ(AssertedCondition(RaisedText([&] { note->FindReferenceKeyField(out); })), "IsReference()");
    FieldPtrC constOut;
    // Calling through a const reference picks the const overload, which makes the same check.
    const Field& constant = *note;
    EXPECT_EQ(AssertedCondition(RaisedText([&] { constant.FindReferenceKeyField(constOut); })),
              "IsReference()");

    const FieldPtr bare(new Field(false));
    EXPECT_FALSE(bare->IsPrimaryRefField());
    EXPECT_FALSE(bare->IsReferenceData());

    EXPECT_FALSE(note->IsRealizingReference());
    {
        const Field::RealizeReferenceLock outer(note);
        {
            // Locks on one field nest: the end of the inner one must not end the state, which
            // lasts until the outer one goes.
            const Field::RealizeReferenceLock inner(note);
            EXPECT_TRUE(note->IsRealizingReference());
        }
        EXPECT_TRUE(note->IsRealizingReference());
    }
    EXPECT_FALSE(note->IsRealizingReference());
}

// tests/data/references.xml: segment LINK keys its references with QUELLE, PLAIN (a
// tag not shown as a reference) and G.GREF in group G.
TEST(FieldReferences, AFieldIsAReferenceKeyWhenItsDefinitionIs)
{
    const KelmarDef::DefinitionSetPtr set = LoadDefinitions("references.xml");
    const DocumentPtr document(new KelmarDoc::Document(false));
    const BlockPtr root = document->CreateRootBlock(BlockDef(u"VERWEIS", set));
    root->SetChildFieldValue(u"KEY", u"1");
    // A group is no key because a member is: G says false and G.GREF true.
    const struct
    {
        const char16_t* path;
        bool key;
    } cases[] = {{u"QUELLE", true}, {u"QTITEL", false},   {u"QNOTE", false},
                 {u"PLAIN", true},  {u"PTITEL", false},   {u"G", false},
                 {u"G.GREF", true}, {u"G.GTITEL", false}, {u"KEY", false}};
    for (const auto& c : cases) {
        FieldPtr field;
        // The create flag makes fields that aren't there yet, so the Detach checks below have
        // PTITEL, QTITEL and QNOTE to remove.
        ASSERT_TRUE(root->FindDescendantField(String(c.path), field, true)) << Text(String(c.path));
        field->SetValue(u"v");
        EXPECT_EQ(field->IsReferenceKey(), c.key) << Text(String(c.path));
        // The key reference must be null exactly where the field is no key, so both answers agree.
        EXPECT_EQ(field->GetKeyReference().IsNull(), !c.key) << Text(String(c.path));
    }
    EXPECT_EQ(Text(root->GetChildField(u"PLAIN")->GetKeyReference()->GetID()), "PLAIN");

    // Without a definition, and with one outside any segment.
    const FieldPtr bare(new Field(false));
    EXPECT_FALSE(bare->IsReferenceKey());
    const FieldPtr outside(new Field(false));
    // A definition that belongs to no segment has no references to search, which gives false and
    // null, not an error.
    outside->SetFieldDef(KelmarDef::FieldDef::Create(false));
    EXPECT_FALSE(outside->IsReferenceKey());
    EXPECT_TRUE(outside->GetKeyReference().IsNull());

    // A key field leaving its block takes the fields its reference fills with it, also
    // one whose tag is not shown as a reference.
    root->GetChildField(u"PLAIN")->Detach();
    EXPECT_FALSE(root->ContainsChildField(u"PTITEL"));
    // QTITEL is filled by the reference that QUELLE keys, so the detaching of PLAIN leaves it
    // alone.
    EXPECT_TRUE(root->ContainsChildField(u"QTITEL"));
    root->GetChildField(u"QUELLE")->Detach();
    EXPECT_FALSE(root->ContainsChildField(u"QTITEL"));
    EXPECT_FALSE(root->ContainsChildField(u"QNOTE"));
}

} // namespace KelmarDocTest
