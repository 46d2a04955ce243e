/*
 * Checks when a field validates its text and when it may be edited, in documents with a session
 * and in one without. Each test builds a document, puts fields below its root block and compares
 * the raised text or the answered flag with the expected one. The session steers the outcome: its
 * time-range switch decides whether a text is looked at, its service callback lets a test call
 * back into a running validation, and its client user decides about fields with an access rule.
 * Expected messages are put together from the time range's own error, so they follow its wording.
 */
#include "kelmardoc_CopySupport.h"

#include <KelmarLtm_TimeRange.h>

namespace KelmarDocTest {

using namespace KelmarDoc;

namespace {

// The message of the time range's own error for a text that is no dating expression.
std::string TimeRangeError(const char16_t* text)
{
    return KelmarTest::RaisedText([&] { KelmarLtm::TimeRange(String(text), 0x409).Validate(); });
}

} // namespace

TEST(FieldValidation, ATimeRangeIsCheckedWhereTheSessionAsksForIt)
{
    // If the time range accepted this text, the message expected below would shrink to its prefix
    // and the unchecked cases would prove nothing.
    ASSERT_NE(TimeRangeError(u"not a date"), "");
    struct Case
    {
        const char* name;
        bool stored, checks;
        const char16_t* value;
        std::string raised; // "" for nothing
    } const cases[] = {
        {"checked, no dating expression", true, true, u"not a date",
         "Input error in field 'Label'. " + TimeRangeError(u"not a date")},
        {"checked, a year", true, true, u"1990", ""},
        {"checked, empty", true, true, u"", ""},
        {"not checked", true, false, u"not a date", ""},
        {"in a plain document", false, true, u"not a date", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StoredDocumentPtr stored = NewStoredDocument();
        stored->session->SetCheckTimeRanges(c.checks);
        // The switch was set on the stored document's session, which the plain document does not
        // have. That is why its case expects no error although checks is true.
        const DocumentPtr document = c.stored ? DocumentPtr(stored) : NewPlainDocument();
        const BlockPtr root = document->GetRootBlock();
        root->SetChildFieldValue(u"KEY", u"1");
        const FieldPtr date = root->CreateChildField(u"DATE", String(c.value));
        EXPECT_EQ(KelmarTest::RaisedTextOr([&] { date->Validate(); }, ""), c.raised);
        EXPECT_EQ(KelmarTest::RaisedTextOr([&] { root->Validate(); }, ""), c.raised); // through the block
        // The mark must be taken back even when Validate was left by an exception; otherwise the
        // call further down would return at once and raise nothing.
        EXPECT_FALSE(date->IsValidating());
        if (c.raised.empty())
            continue;
        // A repeated validation raises again. The raised information has to carry the field
        // itself, so that a caller can find the node and not just read its label.
        const Faulter::ExceptionInfoPtr info = KelmarTest::Raised([&] { date->Validate(); });
        const auto* nodeError = dynamic_cast<const DocNodeExceptionInfo*>(info.Get());
        ASSERT_NE(nodeError, nullptr);
        EXPECT_EQ(nodeError->GetDocNode(), DocNodePtrC(date));
    }
}

TEST(FieldValidation, ACallFromInsideTheRunningValidationReturnsAtOnce)
{
    const StoredDocumentPtr document = NewStoredDocument();
    document->session->SetCheckTimeRanges(true);
    const FieldPtr date = document->GetRootBlock()->CreateChildField(u"DATE", String(u"not a date"));
    int nested = 0;
    // The session calls this while the outer Validate is still under way, which makes the inner
    // call a true re-entry.
    document->session->onDocumentService = [&] {
        ++nested;
        EXPECT_TRUE(date->IsValidating());
        date->Validate(); // returns at once: it neither raises here nor asks again
    };
    EXPECT_EQ(KelmarTest::RaisedText([&] { date->Validate(); }),
              "Input error in field 'Label'. " + TimeRangeError(u"not a date"));
    // An inner call that asked the session again would run the callback again, and the count would
    // pass 1.
    EXPECT_EQ(nested, 1);
    EXPECT_FALSE(date->IsValidating());

    const FieldPtr bare(new Field(false)); // without definition: nothing to check
    bare->Validate();
    EXPECT_FALSE(bare->IsValidating());
}

TEST(FieldEditing, RequiredEditableAndReadOnly)
{
    const StoredDocumentPtr document = NewStoredDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"KEY", u"1");
    const FieldPtr G = root->GetChildField(u"G");
    const FieldPtr M = G->CreateChildField(u"M", String(u"m"));
    const FieldPtr N = G->CreateChildField(u"N", String(u"n"));
    const BlockPtr child = root->CreateChildBlock(CopyDef(u"FOND.SER"));
    child->SetChildFieldValue(u"KEY", u"2");
    child->CreateHierarchicalFields(false); // G with M and N, inherited from the root
    const FieldPtr inheritedM = child->GetChildField(u"G")->GetChildField(u"M");
    ASSERT_TRUE(inheritedM->IsHierarchical());
    const FieldPtr detached(new Field(false));
    // Shares M's definition but has no parent, to show that the definition alone does not make a
    // field required.
    detached->SetFieldDef(M->GetFieldDef());
    EXPECT_TRUE(M->IsRequired()); // Required="true"
    EXPECT_FALSE(N->IsRequired());
    // An inherited field is not required, although the root's M with the same tag is: the value
    // belongs to the block above.
    EXPECT_FALSE(inheritedM->IsRequired());
    EXPECT_FALSE(detached->IsRequired());

    const FieldPtr key = root->GetKeyField();
    const FieldPtr E = root->CreateChildField(u"E", String(u"e"));
    // The memory store's users: u1 in no group, u2 a reader, u3 an administrator.
    struct Case
    {
        const char* name;
        FieldPtr field;
        const char16_t* user;
        bool editable;
    } const cases[] = {
        {"the key field, its definition allowing", key, u"u2", false},
        {"a field without rule", root->GetChildField(u"A"), u"u1", true},
        {"readers only, for a reader", E, u"u2", true},
        {"readers only, for someone else", E, u"u3", false},
        {"readers only, for a user in no group", E, u"u1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The user is looked up at each question, so fields created once serve all the cases.
        document->session->SetClientUser(c.user);
        EXPECT_EQ(c.field->IsEditingAllowed(), c.editable);
        EXPECT_EQ(c.field->IsReadOnly(), !c.editable);
    }
    // In a document without session nobody is asked about.
    const DocumentPtr plain = NewPlainDocument();
    // The rule on E needs a user to be decided; with no session to name one, the answer is no.
    EXPECT_FALSE(plain->GetRootBlock()->CreateChildField(u"E", String(u"e"))->IsEditingAllowed());
}

} // namespace KelmarDocTest
