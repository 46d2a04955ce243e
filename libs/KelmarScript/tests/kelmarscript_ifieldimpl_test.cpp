/*
 * Checks the script object of a field: its value and text forms, its children, date range, list
 * filter and links to block and document. FieldFixture supplies a fresh document and prepares
 * fields directly below its root block, while the tests act on them through IDispatch and then
 * compare with the field itself. LoggedFixture adds a program log in a temporary folder, to see
 * which writes leave a line. Refusals are listed in tables, because the order in which a member
 * checks call kind, arguments and field type decides which error a script gets. The last tests use
 * objects built by hand, outside the registry or without any field.
 */
#include "kelmarscript_TestSupport.h"

#include <kelmarscript_ifieldimpl.h>

#include <KelmarDef_FieldDef.h>
#include <KelmarDef_ListSources.h>
#include <Ledgerly_LogFile.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Raised.h>

#include <sstream>

namespace KelmarScriptTest {
namespace {

constexpr WORD kPut = DISPATCH_PROPERTYPUT;
constexpr WORD kRead = DISPATCH_PROPERTYGET;
const std::string kFieldSource = "KelmarScript::IFieldImpl";

// Sends one value as a property write. The whole Outcome is returned, so that a caller can check a
// refusal as well as a success.
Outcome Put(IDispatch* object, const char16_t* name, Vexbind::ComVariant value)
{
    return Call(object, name, kPut, {std::move(value)});
}

// Reads the string only once vt says that the variant holds one. Any other type fails the test and
// gives an empty text, instead of reading the wrong member of the union. The call inside is
// qualified because this overload hides the one of the enclosing namespace.
std::string TextOf(const Outcome& outcome)
{
    EXPECT_EQ(VT_BSTR, outcome.value.vt);
    return outcome.value.vt == VT_BSTR ? KelmarScriptTest::TextOf(outcome.value.bstrVal) : std::string();
}

class FieldFixture : public ScriptFixture
{
protected:
    FieldFixture() : document(NewFonds()), root(document->GetRootBlock()) {}

    FieldPtr Field(const char16_t* tag, const char16_t* value = u"")
    {
        // The block's one field of the tag, which takes the value.
        FieldPtr field;
        // With true a missing field is created, so a second call for the same tag returns the same
        // field and overwrites its value, by default with an empty text.
        EXPECT_TRUE(root->FindChildField(tag, field, true));
        // Sets the value on the field itself and not through the script object, so no line goes to
        // the log that LoggedFixture reads.
        field->SetValue(value);
        return field;
    }
    // The group H with children of the tags given, in this order.
    FieldPtr Group(std::initializer_list<const char16_t*> children)
    {
        // The children are added and not looked up, so their positions follow the list:
        // Group({u"M", u"N"}) puts M at 0 and N at 1.
        const FieldPtr group = Field(u"H");
        for (const char16_t* tag : children)
            group->CreateChildField(tag, String(tag));
        return group;
    }

    // Must stay declared before root, which is read from it: the order of declaration decides the
    // order of initialisation, not the order in the constructor.
    PersistentDocumentPtr document;
    BlockPtr root;
};

TEST_F(FieldFixture, MembersAreNumberedInRegistrationOrderAndTheCountIsANumber)
{
    const Dispatch object = FieldObject(Group({u"M", u"N"}));
    // The ten properties from Document to DefIsRichText take two ids each, 1 to 20. The three
    // methods take 21 to 23, and the properties after them go on in steps of two from 24. A new
    // member in the middle would move all ids behind it.
    const std::vector<std::pair<const char16_t*, DISPID>> ids = {
        {u"Document", 1},
        {u"Block", 3},
        {u"Value", 5},
        {u"Path", 7},
        {u"PlainValue", 9},
        {u"TagID", 11},
        {u"ChildFieldCount", 13},
        {u"DisplayLabel", 15},
        {u"IsRichText", 17},
        {u"DefIsRichText", 19},
        {u"ChildField", 21},
        {u"ContainsChildField", 22},
        {u"FindField", 23},
        {u"StartDate", 24},
        {u"EndDate", 26},
        {u"Filter", 28},
    };
    for (const auto& [name, id] : ids)
        EXPECT_EQ(id, IdOf(object.Get(), name)) << Text(String(name));
    const Outcome count = Get(object.Get(), u"ChildFieldCount");
    EXPECT_EQ(VT_I4, count.value.vt);
    EXPECT_EQ(2, count.value.lVal);
}

// One child argument: what ChildField and ContainsChildField make of it.
struct ChildCase
{
    const char* what;
    Vexbind::ComVariant argument;
    const char* tag; // of the child found, "" for none
};

TEST_F(FieldFixture, ChildArgumentsArePositionsWhenTheyAreSixteenBitNumbersElseTagIDs)
{
    // The child with the tag 70000 sits at position 3, so the number 3 and the number 70000 lead
    // to the same field by different roads: 3 fits into sixteen bits and is a position, 70000 does
    // not and is taken as a tag. Cut down to sixteen bits it would be 4464, far past the four
    // children.
    const FieldPtr group = Group({u"M", u"N", u"O", u"70000"});
    const Dispatch object = FieldObject(group);
    const std::vector<ChildCase> cases = {
        {"the text 3 is position 3", Bstr(u"3"), "70000"},
        {"the number 3", Vexbind::ComVariant(3), "70000"},
        {"position 0 is the first child", Vexbind::ComVariant(0), "M"},
        {"70000 is the tag ID 70000", Vexbind::ComVariant(70000), "70000"},
        {"a tag ID", Bstr(u"N"), "N"},
        {"a number as text beyond 16 bits", Bstr(u"70000"), "70000"},
    };
    for (const ChildCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome child = Method(object.Get(), u"ChildField", {c.argument});
        ASSERT_EQ(S_OK, child.hr);
        // The cast down from IDispatch holds because ChildField returns objects of this class; it
        // gives access to the field behind the object.
        const FieldPtr field = static_cast<KelmarScript::IFieldImpl*>(DispatchOf(child.value))->GetField();
        EXPECT_EQ(c.tag, Text(field->GetTagID()));
        EXPECT_EQ(FieldObject(field).Get(), DispatchOf(child.value));
        EXPECT_EQ(VARIANT_TRUE, Method(object.Get(), u"ContainsChildField", {c.argument}).value.boolVal);
    }
    // Every tag asked for existed already, so nothing may have been added.
    EXPECT_EQ(4, group->GetChildFieldCount());
}

TEST_F(FieldFixture, PositionsAnswerExactlyWhatChildFieldFinds)
{
    const FieldPtr group = Group({u"M", u"N", u"O"});
    const Dispatch object = FieldObject(group);
    // With three children the positions 0 to 2 exist. A number outside them, -1 included, is still
    // taken as a position and never tried as a tag. ContainsChildField answers it with False,
    // while ChildField fails.
    for (const auto& [position, contained] : std::vector<std::pair<int, bool>>{
             {-1, false}, {0, true}, {1, true}, {2, true}, {3, false}, {32767, false}}) {
        SCOPED_TRACE(position);
        const Outcome answer = Method(object.Get(), u"ContainsChildField", {Vexbind::ComVariant(position)});
        EXPECT_EQ(VT_BOOL, answer.value.vt);
        EXPECT_EQ(contained ? VARIANT_TRUE : VARIANT_FALSE, answer.value.boolVal);
        EXPECT_EQ(contained ? S_OK : DISP_E_EXCEPTION,
                  Method(object.Get(), u"ChildField", {Vexbind::ComVariant(position)}).hr);
    }
    Vexbind::ComVariant variable;
    Vexbind::ComVariant tag = Bstr(u"70000");
    // The tag used in two of these calls, 70000, is one that H allows but the group does not have
    // yet. The calls are wrong only in form: a result variable passed by value, and a method
    // called as a property.
    ExpectRefused(
        object.Get(),
        {
            {"past the last child",
             u"ChildField",
             DISPATCH_METHOD,
             {Vexbind::ComVariant(3)},
             DISP_E_EXCEPTION,
             10025,
             "\nChild field with index =\"3\" doesn't exist in current field with TagID=\"H\""},
            {"result by value", u"FindField", DISPATCH_METHOD, {tag, variable}, DISP_E_TYPEMISMATCH},
            {"empty tag", u"FindField", DISPATCH_METHOD, {Bstr(u""), ByRef(variable)}, DISP_E_TYPEMISMATCH},
            {"empty tag", u"ChildField", DISPATCH_METHOD, {Bstr(u"")}, DISP_E_TYPEMISMATCH},
            {"no argument", u"ChildField", DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT},
            {"as a property", u"ContainsChildField", kRead, {tag}, DISP_E_BADPARAMCOUNT},
        },
        kFieldSource);
    // Still three children, so the refused calls stopped before they could create the field 70000.
    EXPECT_EQ(3, group->GetChildFieldCount());
    // A field without children has no position at all.
    const Outcome none = Method(FieldObject(Field(u"NOTE")).Get(), u"ChildField", {Vexbind::ComVariant(0)});
    EXPECT_EQ(10025, none.code);
    EXPECT_EQ("\nChild field with index =\"0\" doesn't exist in current field with TagID=\"NOTE\"",
              none.description);
}

TEST_F(FieldFixture, AChildTheDefinitionAllowsIsCreatedAndAnotherRaises)
{
    const FieldPtr group = Group({u"M"});
    const Dispatch object = FieldObject(group);
    // Unlike ContainsField of a document, this method creates the child when the definition of H
    // allows it: N was missing, the answer is True, and the count goes from 1 to 2.
    EXPECT_EQ(VARIANT_TRUE, Method(object.Get(), u"ContainsChildField", {Bstr(u"N")}).value.boolVal);
    EXPECT_EQ(2, Get(object.Get(), u"ChildFieldCount").value.lVal);
    EXPECT_EQ(S_OK, Method(object.Get(), u"ChildField", {Bstr(u"O")}).hr);
    EXPECT_EQ(3, group->GetChildFieldCount());
    Vexbind::ComVariant found;
    const Outcome find = Method(object.Get(), u"FindField", {Bstr(u"70000"), ByRef(found)});
    EXPECT_EQ(VARIANT_TRUE, find.value.boolVal);
    // M, N and O hold positions 0 to 2 by now, so the child that FindField has just created is at
    // 3.
    EXPECT_EQ(FieldObject(group->GetChildField(3)).Get(), DispatchOf(found));
    // A tag that the definition does not know is not reported through the HRESULT. The exception
    // leaves the call itself, which is why it is caught around Method.
    EXPECT_EQ("Could not create child field in field, because field definition 'H' does not contain child "
              "field definition with TagID='R'",
              KelmarTest::RaisedText([&] { Method(object.Get(), u"ChildField", {Bstr(u"R")}); }));
    EXPECT_EQ(4, group->GetChildFieldCount());
}

// The lines of the program log that the field object wrote.
class LoggedFixture : public FieldFixture
{
protected:
    LoggedFixture()
    {
        // Runs in the constructor body, when the member folder is already built although it is
        // declared at the end of the class.
        Ledgerly::OpenLogFile(String(folder.Path("program.log").u16string().c_str()),
                              Ledgerly::GetDefaultBufferLimit(), Ledgerly::GetDefaultFlushTimerInterval());
    }
    // The body of a destructor runs before the members are destroyed, so the log is closed before
    // its folder goes away.
    ~LoggedFixture() override { Ledgerly::CloseLogFile(); }

    // Returns the log entries from the marker " :> " on, so that whatever stands before it on a
    // line need not be known. Lines without the marker are skipped.
    std::vector<std::string> Logged()
    {
        // The log is buffered; without the flush the file could still lack the latest lines.
        Ledgerly::FlushLogFile();
        std::istringstream in(KelmarTest::ReadFile(folder.Path("program.log")));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            const std::size_t at = line.find(" :> ");
            // The length leaves out a carriage return at the end. For "abc :> x\r" the marker is
            // at 3 and the last other character at 7, so 7 + 1 - 3 = 5 characters remain: " :> x".
            // The search cannot come back empty, since the marker itself is on the line.
            if (at != std::string::npos)
                lines.push_back(line.substr(at, line.find_last_not_of('\r') + 1 - at));
        }
        return lines;
    }

    KelmarTest::TemporaryFolder folder{"kelmarscript-log"};
};

TEST_F(LoggedFixture, AChangedValueWritesOneSafeLineAndAnEqualOneNone)
{
    // The field line holds the expected entry. Quotes and backslashes in a value get a backslash
    // in front, line breaks are written as \r\n in letters, and a tab as \x09. A raw line break
    // would split the entry in two when Logged reads it. For SECRET both values appear as three
    // asterisks.
    struct
    {
        const char16_t* tag;
        const char16_t* before;
        const char16_t* after;
        const char* line;
    } const cases[] = {
        {u"NOTE", u"old", u"new", " :> Field.SetValue(), \"old\"->\"new\", TagID=\"NOTE\", StringW=\"FOND\""},
        {u"NOTE", u"a\"b", u"c\\d",
         " :> Field.SetValue(), \"a\\\"b\"->\"c\\\\d\", TagID=\"NOTE\", StringW=\"FOND\""},
        {u"NOTE", u"one\r\ntwo", u"x\ty",
         " :> Field.SetValue(), \"one\\r\\ntwo\"->\"x\\x09y\", TagID=\"NOTE\", StringW=\"FOND\""},
        {u"SECRET", u"pin 1234", u"pin 5678",
         " :> Field.SetValue(), \"***\"->\"***\", TagID=\"SECRET\", StringW=\"FOND\""},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        // Three of the cases share the field NOTE. Going from the "new" of the first case to the
        // start value of the second adds no line, because the fixture sets it past the script
        // object.
        const FieldPtr field = Field(c.tag, c.before);
        const Dispatch object = FieldObject(field);
        // Writes the value that the field already has, which must leave no line; only the next
        // write does. This is why four cases give exactly four lines.
        EXPECT_EQ(S_OK, Put(object.Get(), u"Value", Bstr(c.before)).hr);
        EXPECT_EQ(S_OK, Put(object.Get(), u"Value", Bstr(c.after)).hr);
        // Checked for SECRET as well: the asterisks stand only in the log, while the field holds
        // the real text.
        EXPECT_EQ(Text(String(c.after)), Text(field->GetValue()));
        expected.push_back(c.line);
    }
    EXPECT_EQ(expected, Logged());
}

TEST_F(LoggedFixture, WritesConvertTheirArgumentAndPlainValueWritesNoLine)
{
    const FieldPtr field = Field(u"NOTE", u"old");
    const Dispatch object = FieldObject(field);
    // The number is converted to the text "12", and the log line further down shows it in that
    // form.
    EXPECT_EQ(S_OK, Put(object.Get(), u"Value", Vexbind::ComVariant(12)).hr);
    EXPECT_EQ("12", Text(field->GetValue()));
    EXPECT_EQ(S_OK, Put(object.Get(), u"PlainValue", Bstr(u"plain")).hr);
    EXPECT_EQ("plain", Text(field->GetValue()));
    EXPECT_EQ(S_OK, Put(object.Get(), u"PlainValue", Bstr(u"")).hr);
    EXPECT_EQ("", Text(field->GetValue()));
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, Call(object.Get(), u"Value", kPut, {}).hr);
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, Call(object.Get(), u"Value", DISPATCH_METHOD, {Bstr(u"x")}).hr);
    // One line for five calls: the two writes to PlainValue changed the field without logging, and
    // the two refused calls did nothing.
    EXPECT_EQ(
        std::vector<std::string>{" :> Field.SetValue(), \"old\"->\"12\", TagID=\"NOTE\", StringW=\"FOND\""},
        Logged());
}

TEST_F(FieldFixture, PlainValueAndTheRichTextTests)
{
    // Blanks are cut at both ends only, and a tab stops the cutting: " two  words\t " keeps its
    // inner blanks and the tab. A lone \n or \r becomes \r\n, as does \par in rich text. The two
    // flags are independent: rich follows the value and defRich the definition, so NOTE can hold
    // rich text without being defined for it, and RT the reverse.
    struct
    {
        const char16_t* tag;
        const char16_t* value;
        const char* plain;
        bool rich;
        bool defRich;
    } const cases[] = {
        {u"NOTE", u"  word  ", "word", false, false},
        {u"NOTE", u" two  words\t ", "two  words\t", false, false},
        {u"NOTE", u"a\nb\rc", "a\r\nb\r\nc", false, false},
        {u"NOTE", u"{\\rtf1 a\\par b}", "a\r\nb", true, false},
        {u"RT", u"plain", "plain", false, true},
        {u"P", u"{\\rtf1 x}", "x", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(String(c.value)));
        const Dispatch object = FieldObject(Field(c.tag, c.value));
        EXPECT_EQ(c.plain, TextOf(Get(object.Get(), u"PlainValue")));
        // Value hands back the stored text untouched, blanks and rich text codes included.
        EXPECT_EQ(Text(String(c.value)), TextOf(Get(object.Get(), u"Value")));
        EXPECT_EQ(c.rich ? VARIANT_TRUE : VARIANT_FALSE, Get(object.Get(), u"IsRichText").value.boolVal);
        EXPECT_EQ(c.defRich ? VARIANT_TRUE : VARIANT_FALSE,
                  Get(object.Get(), u"DefIsRichText").value.boolVal);
    }
}

TEST_F(FieldFixture, PathTagAndLabel)
{
    const FieldPtr group = Group({u"M"});
    const Dispatch child = FieldObject(group->GetChildField(0));
    EXPECT_EQ(Text(group->GetChildField(0)->GetPath()), TextOf(Get(child.Get(), u"Path")));
    EXPECT_EQ("M", TextOf(Get(child.Get(), u"TagID")));
    // The label is a text of its own and not the tag: the field DATE answers "Datierung".
    EXPECT_EQ("Datierung", TextOf(Get(FieldObject(Field(u"DATE")).Get(), u"DisplayLabel")));
}

TEST_F(FieldFixture, TheDaysOfADateRangeInTheUsersDateFormat)
{
    // The range covers whole years, so it starts on the first day of 1950 and ends on the last day
    // of 1960.
    const FieldPtr date = Field(u"DATE", u"1950-1960");
    const Dispatch range = FieldObject(date);
    {
        // Each locale is pinned within its own block. One object answers differently in the two
        // blocks, so the text is formed anew at each read; between them only the separator
        // changes.
        const KelmarTest::PinnedLocale german(1031);
        EXPECT_EQ("01.01.1950", TextOf(Get(range.Get(), u"StartDate")));
        EXPECT_EQ("31.12.1960", TextOf(Get(range.Get(), u"EndDate")));
    }
    {
        const KelmarTest::PinnedLocale english(1033);
        EXPECT_EQ("01/01/1950", TextOf(Get(range.Get(), u"StartDate")));
        EXPECT_EQ("31/12/1960", TextOf(Get(range.Get(), u"EndDate")));
        // A date field without a value is no error: both ends answer with an empty text.
        date->SetValue(u"");
        EXPECT_EQ("", TextOf(Get(range.Get(), u"StartDate")));
        EXPECT_EQ("", TextOf(Get(range.Get(), u"EndDate")));
    }
    // Holds the same text as the date field above, so the refusals depend on the type of the field
    // and not on what is in it.
    const Dispatch text = FieldObject(Field(u"NOTE", u"1950-1960"));
    const auto onlyRanges = [](const char* name) {
        return "\"" + std::string(name) + "\" property available only for TimeRange fields";
    };
    const auto readOnly = [](const char* name) {
        return "\"" + std::string(name) + "\" property is read only";
    };
    Vexbind::ComVariant value = Bstr(u"1970");
    // On a field of another type the type is checked first: reading, writing and calling all end
    // in error 10000.
    ExpectRefused(
        text.Get(),
        {
            {"read on text", u"EndDate", kRead, {}, DISP_E_EXCEPTION, 10000, onlyRanges("Field.EndDate")},
            {"write on text",
             u"EndDate",
             kPut,
             {value},
             DISP_E_EXCEPTION,
             10000,
             onlyRanges("Field.EndDate")},
            {"read on text", u"StartDate", kRead, {}, DISP_E_EXCEPTION, 10000, onlyRanges("Field.StartDate")},
            {"call on text",
             u"StartDate",
             DISPATCH_METHOD,
             {},
             DISP_E_EXCEPTION,
             10000,
             onlyRanges("Field.StartDate")},
        },
        kFieldSource);
    // On a real date range the kind of call decides: a write raises the read-only error 10106, and
    // a method call gives DISP_E_TYPEMISMATCH.
    ExpectRefused(
        range.Get(),
        {
            {"write", u"EndDate", kPut, {value}, DISP_E_EXCEPTION, 10106, readOnly("Field.EndDate")},
            {"write", u"StartDate", kPut, {value}, DISP_E_EXCEPTION, 10106, readOnly("Field.StartDate")},
            {"method call", u"EndDate", DISPATCH_METHOD, {}, DISP_E_TYPEMISMATCH},
        },
        kFieldSource);
}

// Gets the SQL list source behind a field, so that a test can look at the filter without going
// through the script object. The number 0x407 is 1031, the one pinned as german in the date test.
// The pointer stays null if the source does not offer this interface.
Holdwell::CoPtr<KelmarDef::ISQLListSource> SqlList(const FieldPtr& field)
{
    void* list = nullptr;
    field->GetListSource(0x407)->QueryInterface(uuidT<KelmarDef::ISQLListSource>::uuid(), &list);
    return Holdwell::CoPtr<KelmarDef::ISQLListSource>(static_cast<KelmarDef::ISQLListSource*>(list));
}

TEST_F(FieldFixture, TheFilterOfAnSqlComboBoxHoldsForEveryFieldOfItsDefinition)
{
    // Two fields of one tag share one definition; the test writes through the first and reads
    // through the second.
    const FieldPtr first = root->CreateChildField(u"SQLC", u"");
    const FieldPtr second = root->CreateChildField(u"SQLC", u"");
    const Dispatch object = FieldObject(first);
    const Dispatch other = FieldObject(second);
    EXPECT_EQ("KIND = 1", TextOf(Get(object.Get(), u"Filter")));
    // Another definition has a filter of its own, so the sharing ends at the definition.
    EXPECT_EQ("KIND = 2", TextOf(Get(FieldObject(Field(u"SQL2C")).Get(), u"Filter")));
    const Holdwell::CoPtr<KelmarDef::ISQLListSource> list = SqlList(first);
    EXPECT_EQ(S_OK, Put(object.Get(), u"Filter", Bstr(u"KIND = 1")).hr);
    EXPECT_EQ("KIND = 1", Text(list->GetFilter()));
    EXPECT_EQ(S_OK, Put(object.Get(), u"Filter", Bstr(u"KIND = 3")).hr);
    EXPECT_EQ("KIND = 3", TextOf(Get(other.Get(), u"Filter")));
    // Both fields return the same list source, which is why a filter set on one shows on the
    // other.
    EXPECT_EQ(list.Get(), SqlList(second).Get());
    // A field name in a filter stands between two colons. With the second one missing the write
    // raises, and the earlier filter "KIND = 3" stays in force.
    EXPECT_EQ("Unclosed field value in statement: KIND = :NOTE",
              KelmarTest::RaisedText([&] { Put(object.Get(), u"Filter", Bstr(u"KIND = :NOTE")); }));
    EXPECT_EQ("KIND = 3", TextOf(Get(other.Get(), u"Filter")));
    EXPECT_EQ(S_OK, Put(object.Get(), u"Filter", Bstr(u"KIND = :NOTE:")).hr);
    // The placeholder comes back as it was written, not replaced by the value of NOTE.
    EXPECT_EQ("KIND = :NOTE:", TextOf(Get(other.Get(), u"Filter")));
    // An empty text is accepted and replaces the filter.
    EXPECT_EQ(S_OK, Put(object.Get(), u"Filter", Bstr(u"")).hr);
    EXPECT_EQ("", TextOf(Get(other.Get(), u"Filter")));

    const std::string onlyCombo = "\"Field.Filter\" property is available only for FieldControls with "
                                  "DisplayType=\"ComboBox\" and ListSourceType=\"SQL\"";
    Vexbind::ComVariant value = Bstr(u"KIND = 4");
    // For these fields the call is checked before the field: a method call or a write without
    // value gets the general refusal, and only a well-formed access reaches error 10106. StartDate
    // works the other way round, with the field type first.
    for (const char16_t* tag : {u"ENUMC", u"SQLE", u"NOTE"}) {
        SCOPED_TRACE(Text(String(tag)));
        ExpectRefused(FieldObject(Field(tag)).Get(),
                      {
                          {"read", u"Filter", kRead, {}, DISP_E_EXCEPTION, 10106, onlyCombo},
                          {"write", u"Filter", kPut, {value}, DISP_E_EXCEPTION, 10106, onlyCombo},
                          {"method call", u"Filter", DISPATCH_METHOD, {}, DISP_E_TYPEMISMATCH},
                          {"write without value", u"Filter", kPut, {}, DISP_E_BADPARAMCOUNT},
                      },
                      kFieldSource);
    }
}

TEST_F(FieldFixture, ReadOnlyPropertiesRefuseWritesWithTheirCodes)
{
    const Dispatch object = FieldObject(Group({u"M"}));
    const auto readOnly = [](const char* name) {
        return "\"" + std::string(name) + "\" property is read only";
    };
    Vexbind::ComVariant value = Bstr(u"x");
    // Several properties share a code, such as 10021 for Path, TagID and DisplayLabel, so only the
    // text names the property that was written.
    const std::vector<RefusedCall> cases = {
        {"Path", u"Path", kPut, {value}, DISP_E_EXCEPTION, 10021, readOnly("Field.Path")},
        {"TagID", u"TagID", kPut, {value}, DISP_E_EXCEPTION, 10021, readOnly("Field.TagID")},
        {"DisplayLabel",
         u"DisplayLabel",
         kPut,
         {value},
         DISP_E_EXCEPTION,
         10021,
         readOnly("Field.DisplayLabel")},
        {"ChildFieldCount",
         u"ChildFieldCount",
         kPut,
         {value},
         DISP_E_EXCEPTION,
         10022,
         readOnly("Field.ChildFieldCount")},
        {"Document", u"Document", kPut, {value}, DISP_E_EXCEPTION, 10023, readOnly("Field.Document")},
        {"Block", u"Block", kPut, {value}, DISP_E_EXCEPTION, 10024, readOnly("Field.Block")},
        {"IsRichText", u"IsRichText", kPut, {value}, DISP_E_EXCEPTION, 10006, readOnly("Field.IsRichText")},
        {"DefIsRichText",
         u"DefIsRichText",
         kPut,
         {value},
         DISP_E_EXCEPTION,
         10006,
         readOnly("Field.DefIsRichText")},
        {"a method call of a property", u"TagID", DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT},
    };
    ExpectRefused(object.Get(), cases, kFieldSource);
}

TEST_F(FieldFixture, BlockAndDocumentAreTheirObjectsOrNullWithoutObjectStorage)
{
    const FieldPtr group = Group({u"M"});
    const Dispatch object = FieldObject(group->GetChildField(0));
    // M lies inside the group H, yet Block answers with the root block that holds the group, not
    // with the parent field.
    EXPECT_EQ(BlockObject(root).Get(), DispatchOf(Get(object.Get(), u"Block").value));
    EXPECT_EQ(DocumentObject(document).Get(), DispatchOf(Get(object.Get(), u"Document").value));

    // Built directly and not through FieldObject, so it is not registered, although the field
    // behind it is a normal one. Block and Document then succeed with a null object instead of
    // failing.
    const Holdwell::CoPtr<KelmarScript::IFieldImpl> unregistered =
        Actwell::MakeDynamicObject<KelmarScript::IFieldImpl>(group.Get());
    for (const char16_t* name : {u"Block", u"Document"}) {
        const Outcome outcome = Get(unregistered.Get(), name);
        EXPECT_EQ(S_OK, outcome.hr);
        EXPECT_EQ(nullptr, DispatchOf(outcome.value));
    }
    // An object to return needs the registry.
    EXPECT_NE("", KelmarTest::RaisedTextOr(
                      [&] { Method(unregistered.Get(), u"ChildField", {Vexbind::ComVariant(0)}); }, ""));
}

TEST_F(FieldFixture, WithoutAFieldOnlyTheObjectMembersAnswer)
{
    const Holdwell::CoPtr<KelmarScript::IFieldImpl> object =
        Actwell::MakeDynamicObject<KelmarScript::IFieldImpl>(nullptr);
    for (const char16_t* name : {u"Block", u"Document", u"ChildFieldCount"})
        EXPECT_EQ(S_OK, Get(object.Get(), name).hr);
    // Called without arguments on purpose: with a field this gives DISP_E_BADPARAMCOUNT, so S_OK
    // shows that the missing field is noticed before the arguments are counted.
    for (const char16_t* name : {u"ChildField", u"ContainsChildField"})
        EXPECT_EQ(S_OK, Call(object.Get(), name, DISPATCH_METHOD, {}).hr);
    // Members that read from the field itself are reported as not found, as if the object did not
    // have them.
    for (const char16_t* name : {u"Value", u"Path", u"TagID", u"StartDate", u"Filter"})
        EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Get(object.Get(), name).hr);
    // S_OK does not mean a count of 0 here: the value is empty, so a caller has to look at vt
    // before reading lVal.
    EXPECT_EQ(VT_EMPTY, Get(object.Get(), u"ChildFieldCount").value.vt);
}

} // namespace
} // namespace KelmarScriptTest
