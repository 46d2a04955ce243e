// The template service's requests through the request service, on the store's own
// TEMPLATES in an SQLite file: the naming rules of private and common templates,
// the two saves, and the requests refused before they touch anything.
#include "kelmardb_templatetesting.h"

namespace KelmarDBTest {
namespace {

using KelmarTest::RaisedText;

// Stores templates and documents in an SQLite store, sends named requests to the template service
// and compares the resulting rows or error texts. AddTemplate and StoreDocument write rows
// directly, so no naming rule applies to the starting state. The save helpers build a parameter
// list and hand it to Run, which goes through the request service to the bound handler. Titled,
// Rows and Templates then read the outcome by SQL, independently of the service being tested.
ZEPT::VariantValue T(const char16_t* text)
{
    return ZEPT::VariantValue(String(text));
}

ZEPT::VariantValue B(bool value)
{
    return ZEPT::VariantValue(value);
}

constexpr char16_t kBobs[] = u"{B0B00000-0000-0000-0000-000000000001}";
constexpr char16_t kCommon[] = u"{C0000000-0000-0000-0000-000000000001}";
constexpr char16_t kKims[] = u"{C1110000-0000-0000-0000-000000000001}";
constexpr char16_t kGhosts[] = u"{D0000000-0000-0000-0000-000000000001}";

class TemplateService : public TemplateStore
{
protected:
    void SaveContent(const char16_t* title, bool privateTemplate, std::vector<Param> more = {})
    {
        std::vector<Param> params{{u"Document", Bytes("<content/>")},
                                  {u"DocumentDefID", T(u"DOC")},
                                  {u"Title", T(title)},
                                  {u"PrivateTemplate", B(privateTemplate)}};
        params.insert(params.end(), more.begin(), more.end());
        Run(u"SaveDocumentContentAsTemplate", params);
    }
    // Only the key of the stored document is sent, neither content nor definition, so both have to
    // be found by way of the key. A key is the definition name filled up with blanks to eight
    // characters, then eight digits.
    void SaveDocument(const char16_t* key, const char16_t* title, bool privateTemplate,
                      std::vector<Param> more = {})
    {
        std::vector<Param> params{
            {u"DocKey", T(key)}, {u"Title", T(title)}, {u"PrivateTemplate", B(privateTemplate)}};
        params.insert(params.end(), more.begin(), more.end());
        Run(u"SaveDocumentAsTemplate", params);
    }
    // An empty blob goes in as the one byte "-" with a BLOBLEN of 0, so the row exists and its
    // length alone says that it has no content.
    void StoreDocument(const char16_t* key, const std::string& blob)
    {
        InsertRow(*connection, u"KDBDOC_DEEDS",
                  {{u"DOCKEY", T(key)},
                   {u"BLOB", Bytes(blob.empty() ? std::string("-") : blob)},
                   {u"BLOBLEN", ZEPT::VariantValue(static_cast<int>(blob.size()))},
                   {u"BLOBENCODING", ZEPT::VariantValue(0)}});
    }
    // The title goes into the SQL literal as it is, so it must not contain an apostrophe. Ordering
    // by USERID puts a common template, whose USERID is a blank, ahead of the private ones.
    std::vector<std::string> Titled(const char* title) const
    {
        return Rows(
            std::string("SELECT USERID, CREATORID, OWNERID, CATALOGKEY FROM TEMPLATES WHERE DOCTITLE='") +
            title + "' ORDER BY USERID");
    }
};

TEST_F(TemplateService, PrivateAndCommonNames)
{
    AddTemplate(kBobs, u"Akte", u"U-BOB");
    AddTemplate(kGhosts, u"Mappe", u"U-GHOST");
    AddTemplate(kCommon, u"Brief", u" ");

    // A common title clashes with every user's private one; the clash names him.
    EXPECT_EQ(
        RaisedText([&] { SaveContent(u"Akte", false); }),
        "Cannot create common template with name \"Akte\".\r\nThe name is reserved by user \"Bob\". Please "
        "specify another name.");
    // U-GHOST has templates but no user entry, so the message falls back to the ID where the one
    // above has a name.
    EXPECT_EQ(
        RaisedText([&] { SaveContent(u"Mappe", false); }),
        "Cannot create common template with name \"Mappe\".\r\nThe name is reserved by user \"U-GHOST\". "
        "Please specify another name.");
    // Another user's private title is free for a private template.
    SaveContent(u"Akte", true);
    EXPECT_EQ(Titled("Akte"), (std::vector<std::string>{"U-BOB|U-BOB|U-BOB| ", "U-KIM|U-KIM|U-KIM| "}));
    // A common title blocks a private one too, and the next check shows that the user's own
    // private title does the same.
    EXPECT_EQ(RaisedText([&] { SaveContent(u"Brief", true); }),
              "Template with name \"Brief\" already exists.\r\nPlease specify another name.");
    EXPECT_EQ(RaisedText([&] { SaveContent(u"Akte", true); }),
              "Template with name \"Akte\" already exists.\r\nPlease specify another name.");
    // Three added rows and one successful save make 4; the four refused saves left no row.
    EXPECT_EQ(Templates().size(), 4u);

    // A rename to the template's own title passes, for a common one too.
    const std::string kims = Rows("SELECT ID FROM TEMPLATES WHERE USERID='U-KIM'").at(0);
    Run(u"RenameDocTemplate", {{u"TemplateId", T(String(kims.c_str()).c_str())}, {u"NewName", T(u"Akte")}});
    Run(u"RenameDocTemplate", {{u"TemplateId", T(kCommon)}, {u"NewName", T(u"Brief")}});
    // Renaming follows the same rule as saving: another user's private title blocks a common
    // template.
    EXPECT_EQ(
        RaisedText([&] {
            Run(u"RenameDocTemplate", {{u"TemplateId", T(kCommon)}, {u"NewName", T(u"Mappe")}});
        }),
        "Cannot create common template with name \"Mappe\".\r\nThe name is reserved by user \"U-GHOST\". "
        "Please specify another name.");
    Run(u"RenameDocTemplate", {{u"TemplateId", T(kCommon)}, {u"NewName", T(u"Post")}});
    // The rename leaves user, creator, owner and catalog key as the four blanks that AddTemplate
    // wrote.
    EXPECT_EQ(Titled("Post"), (std::vector<std::string>{" | | | "}));
    // An unknown ID renames nothing.
    Run(u"RenameDocTemplate",
        {{u"TemplateId", T(u"{E0000000-0000-0000-0000-000000000001}")}, {u"NewName", T(u"X")}});
    EXPECT_EQ(Titled("X"), std::vector<std::string>{});
}

// The title is taken twice here, once privately and once by a common template. Without
// OverwriteTemplate either of them would refuse the save.
TEST_F(TemplateService, OverwritingReplacesThePrivateTemplateOfTheTitleOnly)
{
    AddTemplate(kKims, u"Akte", u"U-KIM");
    AddTemplate(kCommon, u"Akte", u" ");
    StoreDocument(u"DOC     00000001", "stored content");
    SaveDocument(u"DOC     00000001", u"Akte", true, {{u"OverwriteTemplate", B(true)}});
    const std::vector<std::string> rows =
        Rows("SELECT ID, USERID FROM TEMPLATES WHERE DOCTITLE='Akte' ORDER BY USERID");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], Text(String(kCommon)) + "| ");
    // The private row has a different ID than before: the old template was removed and a new one
    // inserted, not updated in place. An ID kept from before the save no longer finds a row.
    EXPECT_NE(rows[1], Text(String(kKims)) + "|U-KIM");
    // The new ID is not known in advance, so only the last six characters, "|U-KIM", are compared.
    EXPECT_EQ(rows[1].substr(rows[1].size() - 6), "|U-KIM");
}

TEST_F(TemplateService, SavingAStoredDocumentCopiesItsBlob)
{
    StoreDocument(u"DOC     00000001", "");
    EXPECT_EQ(RaisedText([&] { SaveDocument(u"DOC     00000001", u"Akte", true); }),
              "Couldn't create template because document with key=\"DOC     00000001\" is not valid.");
    EXPECT_EQ(Templates(), std::vector<std::string>{});

    // These 2 bytes and 300 from the loop give the BLOBLEN of 302 below. The loop's values run
    // from 0 to 255 and again from 0 to 43, so there are zero bytes among them, and a copy that
    // stopped at one would be too short.
    std::string bytes = "x\x9c";
    for (int i = 0; i < 300; ++i)
        bytes += static_cast<char>(i);
    StoreDocument(u"DOC     00000002", bytes);
    SaveDocument(u"DOC     00000002", u"Akte", false, {{u"CATALOGKEY", T(u"")}});
    EXPECT_EQ(StoredBlob("SELECT BLOB FROM TEMPLATES"),
              StoredBlob("SELECT BLOB FROM KDBDOC_DEEDS WHERE DOCKEY='DOC     00000002'"));
    // SaveDocument sends no definition, so DOC has to come by way of the document. BLOBENCODING
    // keeps the 0 that StoreDocument wrote, which fits the bytes being copied unchanged.
    EXPECT_EQ(Rows("SELECT DOCDEF, BLOBLEN, BLOBENCODING FROM TEMPLATES"),
              (std::vector<std::string>{"DOC|302|0"}));
    EXPECT_EQ(Titled("Akte"), (std::vector<std::string>{" |U-KIM|U-KIM| "}));
}

TEST_F(TemplateService, SavingContentNewAndOverAGivenTemplate)
{
    SaveContent(u"Akte", false, {{u"CATALOGKEY", T(u"")}});
    EXPECT_EQ(Titled("Akte"), (std::vector<std::string>{" |U-KIM|U-KIM| "}));
    EXPECT_EQ(StoredBlob("SELECT BLOB FROM TEMPLATES"), "<content/>");

    // The given template is updated and becomes private; its creator stays.
    AddTemplate(kCommon, u"Brief", u" ");
    // AddTemplate wrote blanks for creator and owner, and they stay blank although U-KIM saves.
    // USERID, the catalog key and the content follow the request.
    SaveContent(u"Brief", true, {{u"TemplateID", T(kCommon)}, {u"CATALOGKEY", T(u"K1")}});
    EXPECT_EQ(Titled("Brief"), (std::vector<std::string>{"U-KIM| | |K1"}));
    EXPECT_EQ(StoredBlob("SELECT BLOB FROM TEMPLATES WHERE ID='" + Text(String(kCommon)) + "'"),
              "<content/>");

    // Overwriting spares the template being saved, and removes the other of its
    // title and scope.
    AddTemplate(kKims, u"Brief", u"U-KIM");
    // Since the step above kCommon is private to U-KIM, so kKims is the other template of this
    // title and scope, and the one to go.
    SaveContent(u"Brief", true, {{u"TemplateID", T(kCommon)}, {u"OverwriteTemplate", B(true)}});
    EXPECT_EQ(Rows("SELECT ID FROM TEMPLATES WHERE DOCTITLE='Brief'"),
              (std::vector<std::string>{Text(String(kCommon))}));
}

TEST_F(TemplateService, CountAndSelectionListEveryUsersTemplates)
{
    AddTemplate(kBobs, u"Akte", u"U-BOB");
    AddTemplate(kCommon, u"Brief", u" ");
    // Inserted directly because AddTemplate fixes DOCDEF to DOC, and the counts need a second
    // definition.
    InsertRow(*connection, u"TEMPLATES",
              {{u"ID", T(kGhosts)},
               {u"DOCDEF", T(u"NOTE")},
               {u"DOCTITLE", T(u"Notiz")},
               {u"CRDATE", ZEPT::VariantValue(Date(2026, 5, 1))},
               {u"CHDATE", ZEPT::VariantValue(Date(2026, 5, 1))},
               {u"CREATORID", T(u" ")},
               {u"OWNERID", T(u" ")},
               {u"USERID", T(u" ")}});
    const auto count = [&](std::vector<Param> params) {
        int n = -1;
        ZEPT::Convert(n, Run(u"GetDocTemplatesCount", params)->GetResult(u"Count"));
        return n;
    };
    EXPECT_EQ(count({}), 3);
    EXPECT_EQ(count({{u"DocumentDefID", T(u"DOC")}}), 2);
    // "Table" does not turn the count to USERS: the result is still the one NOTE template.
    EXPECT_EQ(count({{u"DocumentDefID", T(u"NOTE")}, {u"Table", T(u"USERS")}}), 1);

    // The client's proxies, through the same handler.
    vosk::ArrayT<Holdwell::CoPtr<KelmarDoc::ITemplateProxy>> proxies;
    // The filter pointer is null and sets no condition, so the proxies include U-BOB's template;
    // the second argument gives the order in which the titles are compared.
    templates->SelectTemplateProxies(
        vosk::InserterT_<const Holdwell::CoPtr<KelmarDoc::ITemplateProxy>&>(
            vosk::ArrayInserterT<Holdwell::CoPtr<KelmarDoc::ITemplateProxy>>(&proxies)),
        KelmarDoc::TemplateQuery(Holdwell::CoPtrC<Askwell::IFilter>(), u"DOCTITLE"));
    std::vector<std::string> titles;
    for (int i = 0; i < proxies.Count(); ++i) {
        String title;
        ZEPT::Convert(title, proxies[i]->GetProperty(u"DOCTITLE"));
        titles.push_back(Text(title));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Akte", "Brief", "Notiz"}));
}

TEST_F(TemplateService, UnsafeRequestsAreRefusedAndStoreNothing)
{
    AddTemplate(kBobs, u"Akte", u"U-BOB");
    AddTemplate(kCommon, u"Brief", u" ");
    StoreDocument(u"DOC     00000001", "stored content");
    // Every column is kept, so a refused request that had changed as little as a date would show
    // in the comparison.
    const std::vector<std::string> before = Rows("SELECT * FROM TEMPLATES ORDER BY ID");
    const std::string refused = "is not allowed: it could change the statement it is used in.";
    const std::string foreign = "Template \"" + Text(String(kBobs)) + "\" belongs to another user.";
    store->unreadable = {u"U-KIM"};
    KelmarSecurity::AccessInfo reason;
    // The expected text is taken from the security check itself. An empty text would be found in
    // any message, so the ASSERT ends the test here if the document turns out to be readable.
    ASSERT_FALSE(KelmarSecurity::CanReadDocument(session->environment.Get(), DocKey(u"DOC     00000001"),
                                                 false, KelmarUser::UserID(u"U-KIM"), &reason));
    struct Case
    {
        const char* name;
        std::function<void()> request;
        std::string message;
    };
    const Case cases[] = {
        {"a subquery in the select list",
         [&] {
             Run(u"SelectTemplates", {{u"SelectColumns", T(u"(SELECT PASSWD FROM USERS)")}});
         },
         refused},
        {"a second statement in the select list",
         [&] {
             Run(u"SelectTemplates", {{u"SelectColumns", T(u"ID; DELETE FROM TEMPLATES")}});
         },
         refused},
        {"a subquery in the order",
         [&] {
             Run(u"SelectTemplates", {{u"OrderBy", T(u"(SELECT PASSWD FROM USERS)")}});
         },
         refused},
        {"a statement after the order",
         [&] {
             Run(u"GetDocTemplatesCount", {{u"OrderBy", T(u"ID; DROP TABLE USERS")}});
         },
         refused},
        {"a filter that leaves its parentheses",
         [&] {
             // The parentheses balance in number, but the first one closes a group that the text
             // did not open. Put in parentheses it would read (1=1) OR (1=1), and a condition on
             // DOC joined to it with AND would no longer bind both halves. Counting parentheses is
             // therefore not enough.
             Run(u"SelectTemplateProxies", {{u"Filter", T(u"1=1) OR (1=1")}, {u"DocumentDefID", T(u"DOC")}});
         },
         refused},
        {"another user's template deleted",
         [&] {
             Run(u"DeleteDocTemplate", {{u"TemplateId", T(kBobs)}});
         },
         foreign},
        {"another user's template renamed",
         [&] {
             Run(u"RenameDocTemplate", {{u"TemplateId", T(kBobs)}, {u"NewName", T(u"Mine")}});
         },
         foreign},
        {"another user's template overwritten",
         [&] {
             // The title alone would pass, since U-KIM has no private "Akte"; the owner of the
             // given ID decides.
             SaveContent(u"Akte", true, {{u"TemplateID", T(kBobs)}});
         },
         foreign},
        {"a document the user may not read", [&] { SaveDocument(u"DOC     00000001", u"Copy", true); },
         Text(reason.GetReason())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = RaisedText(c.request);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(Rows("SELECT * FROM TEMPLATES ORDER BY ID"), before);
    }

    // A "Table" outside the templates reads TEMPLATES.
    const Holdwell::CoPtr<Askwell::IDataset> rows;
    Holdwell::CoPtr<IUnknown> result;
    ZEPT::Convert(result, Run(u"SelectTemplates", {{u"Table", T(u"USERS")}})->GetResult(u"Result"));
    const Holdwell::CoPtr<Tablora::IRecordset> set(result);
    EXPECT_EQ(set->GetCount(), 2);
    int column = -1;
    EXPECT_TRUE(set->FindField(u"DOCTITLE", column));
    EXPECT_FALSE(set->FindField(u"PASSWD", column));

    // Common templates stay open to everybody; an administrator acts on any.
    Run(u"RenameDocTemplate", {{u"TemplateId", T(kCommon)}, {u"NewName", T(u"Post")}});
    // Set only now, because the refusals above need U-KIM to be an ordinary user. The same delete
    // that was refused there passes with the flag.
    agent->admin = true;
    Run(u"DeleteDocTemplate", {{u"TemplateId", T(kBobs)}});
    EXPECT_EQ(Templates(), (std::vector<std::string>{Text(String(kCommon)) + "|Post| "}));
}

TEST_F(TemplateService, TheOwnerMayDeleteAndOthersTemplatesNeedAnOwner)
{
    AddTemplate(kKims, u"Akte", u"U-KIM");
    Run(u"DeleteDocTemplate", {{u"TemplateId", T(kKims)}});
    // The second delete finds no row and raises nothing.
    Run(u"DeleteDocTemplate", {{u"TemplateId", T(kKims)}});
    EXPECT_EQ(Templates(), std::vector<std::string>{});
    EXPECT_EQ(
        RaisedText([&] { Run(u"DeleteDocTemplate", {}); }),
        "Request 'DeleteDocTemplate' of 'Kelmar/DocumentTemplateService' needs the parameter 'TemplateId'.");
    EXPECT_EQ(
        RaisedText([&] { Run(u"DeleteTemplate", {}); }),
        "Could not handle request 'DeleteTemplate' in the context of URI='Kelmar/DocumentTemplateService'");
}

} // namespace
} // namespace KelmarDBTest
