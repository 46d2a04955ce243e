/*
 * Drives the scripting object of a session through calls by member name, with invocation flags and
 * variant arguments. The fixture builds the object anew for each test from the session and
 * definitions of its base class, and the tests compare result codes, error fields and returned
 * values. Opening finds what was saved in the session's store, so a test that expects a hit stores
 * a document first.
 */
#include "kelmarscript_TestSupport.h"

#include <kelmarscript_isessionimpl.h>
#include <kelmarscript_sessionscriptassocfactory.h>

#include <Faulter_Errors.h>

namespace KelmarScriptTest {
namespace {

const std::string kSessionSource = "KelmarScript::ISessionImpl";

class SessionFixture : public ScriptFixture
{
protected:
    SessionFixture()
    {
        // The factory dies with the constructor, so the object has to stay usable without it.
        KelmarScript::SessionScriptAssocFactory factory(session, definitions, String());
        object = ObjectOf(factory);
    }

    // A stored document of Best.
    PersistentDocumentPtr StoredFond(const char16_t* key)
    {
        const PersistentDocumentPtr document = session->CreateDocument(Def(u"Best"), KelmarDef::DocKey(key));
        // Saving is what puts the document in the store; CreateDocument alone would leave nothing
        // for the opening calls to find.
        document->Save(Markwell::XMLUTF8);
        return document;
    }

    Dispatch object;
};

TEST_F(SessionFixture, MembersAreNumberedInRegistrationOrder)
{
    // Ids start at 1 and follow this order, so id 4 is names[3], OpenFindingAid. A member
    // registered in the middle would shift the ids of those after it.
    const char16_t* const names[] = {u"DocumentExists", u"CreateDocument", u"OpenDocument",
                                     u"OpenFindingAid", u"OpenFond",       u"OpenDescUnit"};
    for (DISPID id = 1; id <= 6; ++id)
        EXPECT_EQ(id, IdOf(object.Get(), names[id - 1])) << Text(String(names[id - 1]));
}

TEST_F(SessionFixture, CallsAreRefusedWithTheirCodesAndTexts)
{
    StoredFond(u"Best    00000001");
    Vexbind::ComVariant fond = Bstr(u"Best"), key = Bstr(u"Best    00000001"), empty = Bstr(u"");
    Vexbind::ComVariant missing = Bstr(u"Best    00000009"), unknown = Bstr(u"X");
    const std::string noDefinition = "Could not find DocumentDef for DocumentDefID=\"X\"";
    // Each row gives the arguments in call order and the expected result; rows with
    // DISP_E_EXCEPTION add the error code and the text. The key in the OpenFindingAid row is that
    // of a stored document, so that refusal comes from the missing Fb definition and not from the
    // key. An empty text is a type mismatch, not a failed lookup.
    const std::vector<RefusedCall> cases = {
        {"empty key", u"OpenFond", DISPATCH_METHOD, {empty}, DISP_E_TYPEMISMATCH},
        {"missing document",
         u"OpenFond",
         DISPATCH_METHOD,
         {missing},
         DISP_E_EXCEPTION,
         10026,
         "\nCould not open document with DocumentDefID =\"Best\" and DocKey=\"Best    00000009\""},
        {"missing document",
         u"OpenDocument",
         DISPATCH_METHOD,
         {fond, missing},
         DISP_E_EXCEPTION,
         10026,
         "\nCould not open document with DocumentDefID =\"Best\" and DocKey=\"Best    00000009\""},
        {"finding aids are Fb",
         u"OpenFindingAid",
         DISPATCH_METHOD,
         {key},
         DISP_E_EXCEPTION,
         10003,
         "Could not find DocumentDef for DocumentDefID=\"Fb\""},
        {"three arguments", u"DocumentExists", DISPATCH_METHOD, {fond, key, key}, DISP_E_BADPARAMCOUNT},
        {"one argument", u"OpenDocument", DISPATCH_METHOD, {fond}, DISP_E_BADPARAMCOUNT},
        {"as a property", u"DocumentExists", DISPATCH_PROPERTYGET, {fond, key}, DISP_E_TYPEMISMATCH},
        {"unknown definition",
         u"DocumentExists",
         DISPATCH_METHOD,
         {unknown, key},
         DISP_E_EXCEPTION,
         10003,
         noDefinition},
        {"unknown definition",
         u"OpenDocument",
         DISPATCH_METHOD,
         {unknown, key},
         DISP_E_EXCEPTION,
         10003,
         noDefinition},
        {"unknown definition",
         u"CreateDocument",
         DISPATCH_METHOD,
         {unknown, key},
         DISP_E_EXCEPTION,
         10003,
         noDefinition},
        {"empty second text", u"CreateDocument", DISPATCH_METHOD, {fond, empty}, DISP_E_TYPEMISMATCH},
        {"empty definition", u"DocumentExists", DISPATCH_METHOD, {empty, key}, DISP_E_TYPEMISMATCH},
    };
    ExpectRefused(object.Get(), cases, kSessionSource);
}

TEST_F(SessionFixture, ADocumentOpenedTwiceIsOneObjectAndExists)
{
    const PersistentDocumentPtr document = StoredFond(u"Best    00000001");
    const Outcome first = Method(object.Get(), u"OpenFond", {Bstr(u"Best    00000001")});
    const Outcome second = Method(object.Get(), u"OpenDocument", {Bstr(u"Best"), Bstr(u"Best    00000001")});
    ASSERT_EQ(S_OK, first.hr);
    // Pointers are compared, so both ways of opening have to yield the one object that also stands
    // for the document the test holds.
    EXPECT_EQ(DocumentObject(document).Get(), DispatchOf(first.value));
    EXPECT_EQ(DispatchOf(first.value), DispatchOf(second.value));
    // A missing key is an ordinary false answer here, whereas opening it is an error.
    for (const auto& [key, exists] : std::vector<std::pair<const char16_t*, bool>>{
             {u"Best    00000001", true}, {u"Best    00000009", false}}) {
        const Outcome answer = Method(object.Get(), u"DocumentExists", {Bstr(u"Best"), Bstr(key)});
        EXPECT_EQ(VT_BOOL, answer.value.vt);
        EXPECT_EQ(exists ? VARIANT_TRUE : VARIANT_FALSE, answer.value.boolVal);
    }
}

TEST_F(SessionFixture, WhatTheSessionReportsFailsTheOpeningEvenWhenFound)
{
    StoredFond(u"Best    00000001");
    // The same two messages are reported for the stored key and the absent one. They are joined
    // with a line break and take the place of the usual text about a document that could not be
    // opened.
    session->documents->findMessages = {u"first", u"second"};
    for (const char16_t* key : {u"Best    00000001", u"Best    00000009"}) {
        SCOPED_TRACE(Text(String(key)));
        ExpectRefused(object.Get(),
                      {{"reported",
                        u"OpenFond",
                        DISPATCH_METHOD,
                        {Bstr(key)},
                        DISP_E_EXCEPTION,
                        10026,
                        "first\r\nsecond"}},
                      kSessionSource);
    }
}

TEST_F(SessionFixture, CreateDocumentMakesANewDocumentWhateverItsSecondText)
{
    // The memory store keeps no new document; the test does.
    std::vector<PersistentDocumentPtr> made;
    session->documents->onCreate = [&](const PersistentDocumentPtr& document) { made.push_back(document); };
    // The number 7 is accepted as second argument, while an empty text is refused in the table of
    // refusals.
    const Outcome created = Method(object.Get(), u"CreateDocument", {Bstr(u"Best"), Vexbind::ComVariant(7)});
    ASSERT_EQ(S_OK, created.hr);
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ(DocumentObject(made[0]).Get(), DispatchOf(created.value));
    EXPECT_EQ("Best", Text(made[0]->GetRootBlock()->GetBlockDef()->GetID()));
}

TEST_F(SessionFixture, AFailedCreationNamesTheDefinitionQuoted)
{
    session->documents->onCreate = [](const PersistentDocumentPtr&) { Faulter::ThrowException("disk full"); };
    const Outcome failed = Method(object.Get(), u"CreateDocument", {Bstr(u"a\"b\\c"), Bstr(u"x")});
    EXPECT_EQ(DISP_E_EXCEPTION, failed.hr);
    EXPECT_EQ(0, failed.code);
    EXPECT_EQ(kSessionSource, failed.source);
    // The quote and the backslash each get a backslash in front, so a"b\c becomes a\"b\\c. The
    // thrown text "disk full" does not reach the description, which is compared whole.
    EXPECT_EQ("\nCould not create document with DocumentDefTagID=\"a\\\"b\\\\c\"", failed.description);
    EXPECT_EQ(VT_EMPTY, failed.value.vt);
}

TEST_F(SessionFixture, WithoutASessionEveryMemberAnswersSOK)
{
    // Made directly rather than by the factory, with a null session but real definitions.
    const Holdwell::CoPtr<KelmarScript::ISessionImpl> bare =
        Actwell::MakeDynamicObject<KelmarScript::ISessionImpl>(
            Holdwell::AutoPtr<KelmarDoc::Session>(),
            Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions));
    for (const char16_t* name : {u"DocumentExists", u"CreateDocument", u"OpenDocument", u"OpenFindingAid",
                                 u"OpenFond", u"OpenDescUnit"}) {
        for (WORD flags : {WORD(DISPATCH_METHOD), WORD(DISPATCH_PROPERTYGET)}) {
            // DocumentExists refuses three arguments, an empty text and the property flag when it
            // has a session, so S_OK here means that the missing session is noticed before the
            // call is checked.
            const Outcome outcome = Call(bare.Get(), name, flags, {Bstr(u""), Bstr(u"X"), Bstr(u"Y")});
            EXPECT_EQ(S_OK, outcome.hr) << Text(String(name));
            EXPECT_EQ(VT_EMPTY, outcome.value.vt);
        }
    }
}

} // namespace
} // namespace KelmarScriptTest
