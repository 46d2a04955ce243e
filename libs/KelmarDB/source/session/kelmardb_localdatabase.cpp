/*
 * Creates an empty SQLite database file, builds connection strings and connection definitions,
 * generates schemas and runs SQL scripts. The schema steps feed one another: definition sets
 * become an XML schema, the XML schema and an XSLT file become a SQL script, and the script is run
 * against a database in one transaction. Running a script and merely splitting it share the same
 * splitter, so both see the same statements. The functions keep no state between calls and report
 * failures by throwing.
 */
#include <kelmardb_localdatabase.h>

#include "kelmardb_resources.h"
#include "kelmardb_textview.h"

#include <kelmardb_schemagenerator.h>
#include <kelmardb_sqlscriptgenerator.h>

#include <Faulter_Errors.h>
#include <Lexmoor_ConnectionString.h>
#include <Lexmoor_SqlScanner.h>
#include <Pathwise_Files.h>
#include <Pathwise_Paths.h>
#include <Tablora_Command.h>
#include <Tablora_Connection.h>

#include <platform/codepage.h>
#include <platform/syserror.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>
#include <utility>

namespace KelmarDB_MSAccessHelpers {

namespace {

constexpr const char* kFile = "source\\kelmardb_localdatabase";

// An ordinary function and not a macro, so the condition is checked in every build. A false
// condition throws with the caller's text and line, and the code after the call may rely on the
// condition.
void Assert(bool condition, const char* text, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(text, kFile, line);
}

using KelmarDB::Private::Make;
using KelmarDB::Private::View;

// The C file functions used below take narrow strings, so paths are passed to them as UTF-8.
std::string Native(const String& path)
{
    return platform::ToUtf8(View(path));
}

String ConnectionStringOf(const String& userID, const String& fileName)
{
    Lexmoor::ConnectionString pairs;
    pairs.SetValue(u"Provider", u"SQLite");
    pairs.SetValue(u"User ID", userID);
    pairs.SetValue(u"Data Source", fileName);
    return pairs.ToString();
}

// A name beside `fileName` that no file has yet.
String TemporaryNameBeside(const String& fileName)
{
    // The name is the full target path plus 16 random hex digits and ".new", for example
    // "data.db.0f3a91c27be4d658.new". Staying in the same directory lets the later rename work
    // without moving data between volumes. A name already taken leads to another draw.
    std::random_device random;
    const char16_t digits[] = u"0123456789abcdef";
    while (true) {
        String name = fileName + u".";
        for (int i = 0; i < 16; ++i)
            name += digits[random() % 16];
        name += u".new";
        if (!Pathwise::FileExists(Textura::LightStringT<char16_t>(name)))
            return name;
    }
}

[[noreturn]] void RaiseErrno(int error, const std::string& path)
{
    Faulter::ThrowSysError(platform::WinErrorFromErrno(error, path.c_str()));
}

// Line ends need no test here, because Statements turns those in code into blanks before the text
// is examined.
bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

std::u16string_view Trimmed(std::u16string_view text)
{
    return KelmarDB::Private::Trimmed(text, u" \t");
}

// Only the word is folded to upper case, and only for ASCII letters, so the keyword must be given
// in capitals: "create" matches u"CREATE" but would not match u"create".
bool SameWord(std::u16string_view word, std::u16string_view keyword)
{
    if (word.size() != keyword.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char16_t c = word[i];
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != keyword[i])
            return false;
    }
    return true;
}

// The statement with the table it names in braces. The words up to that name are
// joined by single blanks; the rest of the text stays as written, so that literals
// further on keep every blank.
std::u16string WrapTableName(std::u16string_view statement)
{
    struct Word
    {
        std::size_t start, end;
    };
    std::vector<Word> words;
    // Six words are enough: the longest form handled is CREATE UNIQUE INDEX name ON table, where
    // the table is word 5 counting from 0. Text after the sixth word is not split.
    for (std::size_t at = 0; at < statement.size() && words.size() < 6;) {
        while (at < statement.size() && IsBlank(statement[at]))
            ++at;
        const std::size_t start = at;
        while (at < statement.size() && !IsBlank(statement[at]))
            ++at;
        if (at > start)
            words.push_back({start, at});
    }
    auto word = [&](std::size_t i) {
        return statement.substr(words[i].start, words[i].end - words[i].start);
    };
    auto is = [&](std::size_t i, std::u16string_view keyword) {
        return words.size() > i && SameWord(word(i), keyword);
    };
    const bool createOrDrop = is(0, u"CREATE") || is(0, u"DROP");
    // An index equal to words.size() means that no table name was recognised, and the statement is
    // then returned unchanged.
    std::size_t target = words.size();
    if (createOrDrop && is(1, u"TABLE") && words.size() >= 3)
        target = 2;
    else if (createOrDrop && is(1, u"INDEX") && is(3, u"ON") && words.size() >= 5)
        target = 4;
    else if (is(0, u"CREATE") && is(1, u"UNIQUE") && is(2, u"INDEX") && is(4, u"ON") && words.size() >= 6)
        target = 5;
    if (target == words.size())
        return std::u16string(statement);
    // A name runs to an opening parenthesis written without a blank before it; a
    // quoted name is left to the database as it is.
    std::u16string_view name = word(target);
    name = name.substr(0, name.find(u'('));
    if (name.empty() || name.find_first_of(u"\"'`[") != std::u16string_view::npos)
        return std::u16string(statement);
    // For "CREATE  TABLE Orders(ID int)" the third word is "Orders(ID" and the name is "Orders".
    // The words before it are joined with single blanks, and the rest is taken from just after the
    // name, which gives "CREATE TABLE {Orders}(ID int)".
    std::u16string out;
    for (std::size_t i = 0; i < target; ++i)
        out.append(word(i)).push_back(u' ');
    out.append(u"{").append(name).append(u"}");
    out.append(statement.substr(words[target].start + name.size()));
    return out;
}

// Each statement of the script as written (trimmed) and as it runs.
std::vector<std::pair<String, String>> Statements(const String& script)
{
    std::vector<std::pair<String, String>> statements;
    std::u16string buffer;
    // Ends the current statement. Text that is empty after trimming is dropped, so doubled
    // separators or a comment on its own yield no statement. The trimmed text is a view into
    // buffer, so both strings must be made before the buffer is cleared.
    auto finish = [&] {
        const std::u16string_view text = Trimmed(buffer);
        if (!text.empty())
            statements.emplace_back(Make(text), Make(WrapTableName(text)));
        buffer.clear();
    };
    const std::u16string_view text = View(script);
    Lexmoor::SqlScanner scanner{Textura::LightStringT<char16_t>(script)};
    Lexmoor::SqlToken token;
    while (scanner.Next(token)) {
        const std::u16string_view part =
            text.substr(static_cast<std::size_t>(token.start), static_cast<std::size_t>(token.length));
        switch (token.kind) {
        case Lexmoor::SqlTokenKind::Separator:
            finish();
            break;
        case Lexmoor::SqlTokenKind::LineComment:
        case Lexmoor::SqlTokenKind::BlockComment:
            buffer.push_back(u' ');
            break;
        case Lexmoor::SqlTokenKind::Code:
            // Line ends between words are blanks.
            for (char16_t c : part)
                buffer.push_back(c == u'\r' || c == u'\n' ? u' ' : c);
            break;
        case Lexmoor::SqlTokenKind::Literal:
        case Lexmoor::SqlTokenKind::QuotedName:
            buffer.append(part);
            break;
        }
    }
    // The last statement may come without a separator after it, so whatever is left in the buffer
    // is finished here.
    finish();
    return statements;
}

// A null error gives an empty string.
String MessageOf(const Faulter::ExceptionInfoPtr& error)
{
    String text;
    if (error)
        text.Copy(error->GetMessage(), error->GetMessageLength());
    return text;
}

} // namespace

// Throws before touching any file if workgroupFile is empty. An existing database under fileName
// is replaced, not extended.
void CreateEmptyDatabase(const String& fileName, const String& workgroupFile, const String& userID)
{
    if (workgroupFile.IsEmpty())
        Faulter::ThrowException(
            KelmarDB::Private::LoadStringW(KelmarDB::Private::IDS_MSACCESS_MDW_ISNT_DEFINED,
                                           "IDS_MSACCESS_MDW_ISNT_DEFINED")
                .c_str());
    // The new database is made beside the old one and takes its name only once it
    // exists, so that a failure leaves the old file as it was.
    const String made = TemporaryNameBeside(fileName);
    // The connection is closed at once, so that it no longer holds the file when the rename comes.
    Tablora::CreateDatabase(ConnectionStringOf(userID, made))->Close();
    const std::string from = Native(made);
    const std::string to = Native(fileName);
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        // errno is saved first because std::remove may overwrite it, and the caller should learn
        // why the rename failed.
        const int error = errno;
        std::remove(from.c_str());
        RaiseErrno(error, to);
    }
    // A journal the old database left would be read as the new one's.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        std::remove((to + suffix).c_str());
}

String GenerateConnectionString(const String& userID, const String& fileName)
{
    return ConnectionStringOf(userID, fileName);
}

// Only fills in a definition; no connection is opened here. The string is parsed into its pairs,
// and data logging is switched off.
KelmarDoc::ConnectionDef CreateConnection(const String& connectionName, const String& connectionString,
                                          const String& definitionSetFileName)
{
    KelmarDoc::ConnectionDef def;
    def.m_strName = connectionName;
    def.m_ConnString = Lexmoor::ConnectionString(connectionString);
    def.m_bDataLogEnabled = false;
    def.m_strDefinitionSetFileName = definitionSetFileName;
    return def;
}

// Both definition sets must be non-null. The service and history tables are requested on every
// call, so a caller cannot leave them out through the arguments.
String GenerateXMLSchema(Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitionSet,
                         Holdwell::CoPtrC<KelmarDef::IDefinitionSet> storageDefinitionSet,
                         const String& definitionSetName, const String& extraColumnsFile)
{
    Assert(!definitionSet.IsNull(), "!pDefSet.IsEmpty()", __LINE__);
    Assert(!storageDefinitionSet.IsNull(), "!pStorageDefSet.IsEmpty()", __LINE__);
    KelmarDB_SqlScriptGen::DbXmlSchemaGenerator generator;
    generator.m_pDefinitionSet = definitionSet;
    generator.m_pStorageDefSet = storageDefinitionSet;
    generator.m_strDefinitionSetName = definitionSetName;
    generator.m_strExtraColumnsFile = extraColumnsFile;
    generator.m_bGenerateServiceTables = true;
    generator.m_bGenerateHistoryTables = true;
    return generator.GenerateXMLSchema();
}

// Reads the definition set from a file and passes it to the overload above, with the file name
// doubling as the name of the set. An extension other than xml is refused before anything is read.
String GenerateXMLSchema(const String& definitionFileName,
                         Holdwell::CoPtrC<KelmarDef::IDefinitionSet> storageDefinitionSet,
                         const String& extraColumnsFile)
{
    Assert(!definitionFileName.IsEmpty(), "!strDefFileName.IsEmpty()", __LINE__);
    Assert(!storageDefinitionSet.IsNull(), "!pStorageDefSet.IsEmpty()", __LINE__);
    if (Pathwise::GetFileExt(Textura::LightStringT<char16_t>(definitionFileName)).CompareIC(u"xml") != 0)
        Faulter::ThrowException(
            KelmarDB::Private::LoadStringW(KelmarDB::Private::IDS_UNSUPPORTED_DEFINITION_FILE_TYPE_ERR,
                                           "IDS_UNSUPPORTED_DEFINITION_FILE_TYPE_ERR")
                .c_str(),
            definitionFileName);
    // The new set takes its threading mode from the storage set, since the generator is given
    // both. The null check above has to come before this call.
    const KelmarDef::DefinitionSetPtr set =
        KelmarDef::CreateDefinitionSet(storageDefinitionSet->IsThreadSafe());
    set->ReadFromURL(definitionFileName);
    return GenerateXMLSchema(set, storageDefinitionSet, definitionFileName, extraColumnsFile);
}

// Both arguments must be non-empty. The script is asked for tables, indexes and default data but
// no drop statements, so it is meant for a database that does not hold these tables yet.
String GenerateSQLSchema(const String& xmlSchema, const String& xsltFileName)
{
    Assert(!xmlSchema.IsEmpty(), "!strXMLSchema.IsEmpty()", __LINE__);
    Assert(!xsltFileName.IsEmpty(), "!strXsltFileName.IsEmpty()", __LINE__);
    KelmarDB_SqlScriptGen::SqlScriptGenerator generator;
    generator.m_SqlXsltScriptFileName = xsltFileName;
    generator.m_bGenerateTables = true;
    generator.m_bGenerateDropTables = false;
    generator.m_bGenerateIndexes = true;
    generator.m_bGenerateDropIndexes = false;
    generator.m_bGenerateDefaultData = true;
    return generator.GenerateSQLSchema(xmlSchema);
}

// Runs the script's statements in order inside one transaction. If the third of five fails, the
// first two are rolled back, the connection is closed and the caller gets an exception with the
// failed statement and the database's message.
void UploadSqlSchema(String connectionString, const String& script)
{
    // The script is split before the connection is opened, so a failure while splitting leaves
    // nothing to close or roll back.
    const std::vector<std::pair<String, String>> statements = Statements(script);
    const Holdwell::CoPtr<Tablora::IConnection> connection = Tablora::CreateConnection();
    connection->Open(connectionString);
    // The first failure is the one reported: a rollback or close failing after it
    // only goes to the SQL log.
    auto quietly = [](const auto& step) {
        Faulter::ExceptionInfoPtr ignored;
        Faulter::SafeExecuteCall(step, ignored);
    };
    try {
        connection->BeginTransaction();
        const Holdwell::CoPtr<Tablora::DBCommand> command =
            Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
        for (const auto& statement : statements) {
            // The error is caught here so that it can be thrown again together with the statement.
            // The message shows the first text of the pair, without the braces added for running.
            Faulter::ExceptionInfoPtr error;
            Faulter::SafeExecuteCall(
                [&] {
                    command->SetTemplateCommandText(statement.second);
                    command->Execute();
                },
                error);
            if (error)
                Faulter::ThrowException(
                    KelmarDB::Private::LoadStringW(KelmarDB::Private::IDS_SQL_COMMAND_FAILED_ERR_MSG,
                                                   "IDS_SQL_COMMAND_FAILED_ERR_MSG")
                        .c_str(),
                    statement.first, MessageOf(error));
        }
        connection->CommitTransaction();
    } catch (...) {
        // The transaction is checked because BeginTransaction itself may be what failed. Rollback
        // and close are separate steps, so the close is tried even when the rollback fails, and
        // neither can keep the rethrow below from being reached.
        quietly([&] {
            if (connection->InTransaction())
                connection->RollbackTransaction();
        });
        quietly([&] { connection->Close(); });
        throw;
    }
    // Reached only after the commit and outside the try block, so an error from this close goes to
    // the caller with no rollback attempted.
    connection->Close();
}

// Returns the statements in the form in which they would run, with recognised table names in
// braces: "drop table T;" gives "drop table {T}". An empty script gives an empty list.
std::vector<String> SplitSqlScript(const String& script)
{
    std::vector<String> out;
    for (auto& statement : Statements(script))
        out.push_back(std::move(statement.second));
    return out;
}

} // namespace KelmarDB_MSAccessHelpers
