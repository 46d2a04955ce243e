// The handler of "Kelmar/DocumentLookupService": chosen columns of many stored
// documents in one round trip. The keys are grouped by document type; each type is
// read from its table with statements of at most kKeysPerStatement keys (SQLite
// refuses a compound SELECT of more than 500 terms), and the rows of every type go
// into one memory data set.
//
// A client's request reads only the documents the client may read: the other keys are
// left out before any statement, as if they named no document.
//
// Names joined into the statements are checked: the document table's name comes from
// the definitions and must pass the SQL-name check; a requested column is taken only
// when it passes that check and the table has it, and is written quoted. The keys are
// bound as values.
#include "kelmardb_clientrights.h"
#include "kelmardb_requesthandler.h"

#include <kelmardb_requesthandlers.h>

#include <kelmardoc_session.h>

#include <Askwell_QueryParam.h>
#include <Askwell_RequestParams.h>
#include <Askwell_Sets.h>
#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Keys.h>
#include <Lexmoor_SqlName.h>
#include <Tablora_Command.h>
#include <Tablora_TableDefs.h>
#include <ZEPT_TextUtils.h>

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace KelmarDB_DocumentLookupService_Impl {

using String = Textura::StringT<char16_t>;
using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;

namespace {

constexpr char kFile[] = "source\\kelmardb_drh_documentlookupservice";
constexpr size_t kKeysPerStatement = 500;

void Assert(bool holds, const char* text, int line)
{
    if (!holds)
        Faulter::ThrowAssertException(text, kFile, line);
}

// The keys of one document type, each once, in the order of their first listing.
struct TypeKeys
{
    String type;
    std::vector<DocKey> keys;
    std::unordered_set<std::u16string> texts;
};

std::u16string Text(const String& text)
{
    return std::u16string(text.c_str(), static_cast<size_t>(text.Length()));
}

} // namespace

class RequestHandler : public KelmarDB::DynamicRequestHandlerBase
{
public:
    explicit RequestHandler(vosk::IServiceEnvironment* environment) : DynamicRequestHandlerBase(environment)
    {
        RegisterRequest(u"GetDocumentsDetailedFields",
                        Callback<&RequestHandler::GetDocumentsDetailedFields_>(this));
    }

private:
    void GetDocumentsDetailedFields_(Results& results, Request request, Context context)
    {
        const Holdwell::CoPtr<Askwell::IStringset> keysSet =
            Askwell::ValueInterface<Askwell::IStringset>(Askwell::RequiredParam(*request, u"DocKeys"));
        if (keysSet.IsNull())
            Askwell::ThrowMissingParam(*request, u"DocKeys");
        String columns;
        ZEPT::ConvertOrEmpty(columns, request->GetParam(u"Columns"));

        const KelmarDB::ClientRights rights(GetEnvironment());
        std::vector<TypeKeys> byType;
        for (; !keysSet->AtEnd(); keysSet->Next()) {
            const DocKey key(keysSet->Peek());
            Assert(!key.GetType().IsEmpty(), "!key.GetType().IsEmpty()", __LINE__);
            TypeKeys* entry = nullptr;
            for (TypeKeys& held : byType)
                if (held.type.Compare(key.GetType()) == 0)
                    entry = &held;
            if (!entry) {
                byType.push_back(TypeKeys{key.GetType(), {}, {}});
                entry = &byType.back();
            }
            if (entry->texts.insert(Text(key.GetText())).second && rights.MayRead(key))
                entry->keys.push_back(key);
        }

        const Holdwell::CoPtr<Askwell::IDataset> rows = Askwell::CreateMemoryDataset();
        const Holdwell::CoPtr<Tablora::IConnection> connection = GetRequestConnection(context);
        for (const TypeKeys& entry : byType)
            if (!entry.keys.empty())
                AppendRowsOfType_(connection, entry, columns, Holdwell::CoPtr<Askwell::IEditDataset>(rows));
        GetFillingResults(results).SetProperty(u"Result",
                                               Askwell::QueryValue(Holdwell::CoPtr<IUnknown>(rows)));
    }

    void AppendRowsOfType_(const Holdwell::CoPtr<Tablora::IConnection>& connection, const TypeKeys& entry,
                           const String& columns, const Holdwell::CoPtr<Askwell::IEditDataset>& target) const
    {
        Assert(!entry.keys.empty(), "!it.AtEnd()", __LINE__);
        const String docType = entry.keys.front().GetType();
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> docDef;
        if (!GetEnvironment()->GetService<KelmarDoc::ISession>()->GetDefinitionSet()->FindDocumentDef(docType,
                                                                                                      docDef))
            return;
        const String table = docDef->GetSqlDest();
        Lexmoor::CheckSqlName(table, docDef->GetID());

        const Holdwell::CoPtrC<Tablora::ITableDefs> tables = connection->GetTableDefs();
        vosk::ArrayT<String> names;
        ZEPT::Split(columns, names, u',', true);
        String selected;
        std::unordered_set<std::u16string> taken;
        for (int i = 0; i < names.Count(); ++i) {
            const String& name = names[i];
            if (name.CompareIC(String(u"DOCKEY")) == 0 || !Lexmoor::IsSafeSqlName(name) ||
                !tables->ColumnExists(table, name))
                continue;
            if (!taken.insert(Text(name.UpperCase())).second)
                continue;
            selected += u", " + Lexmoor::QuotedSqlName(name);
        }
        const String member = u"SELECT DOCKEY" + selected + u" FROM {" + table + u"} WHERE DOCKEY=?";

        for (size_t first = 0; first < entry.keys.size(); first += kKeysPerStatement) {
            const size_t end = std::min(entry.keys.size(), first + kKeysPerStatement);
            String sql;
            const Holdwell::CoPtr<Tablora::ICommand> command =
                Tablora::CreateCommand(Holdwell::CoPtrC<Tablora::IConnection>(connection));
            for (size_t j = first; j < end; ++j) {
                const DocKey& key = entry.keys[j];
                Assert(docType.Compare(key.GetType()) == 0, "docType == key.GetType()", __LINE__);
                if (j > first)
                    sql += u" UNION ";
                sql += member;
                command->GetParams_()->CreateParam_(
                    String::_Format(u"DOCKEY_%d", static_cast<int>(j - first)),
                    Tablora::IParameters::Value(key.GetText()));
            }
            command->SetTemplateCommandText(sql);
            const Holdwell::CoPtr<Tablora::IRecordset> found =
                command->OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
            if (!found.IsNull() && !found->IsEmpty() && !found->GetEOF())
                Askwell::AppendFromDataset(target, Holdwell::CoPtr<Askwell::IDataset>(found));
        }
    }
};

} // namespace KelmarDB_DocumentLookupService_Impl

namespace KelmarDB {

Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_DocumentLookupService(vosk::IServiceEnvironment* environment)
{
    return CreateRequestHandlerT<KelmarDB_DocumentLookupService_Impl::RequestHandler>(environment);
}

} // namespace KelmarDB
