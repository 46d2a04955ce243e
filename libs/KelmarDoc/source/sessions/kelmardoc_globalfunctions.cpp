// Document definitions and document titles found through a service environment.
#include <kelmardoc_globalfunctions.h>

#include <kelmardoc_session.h>

#include <Askwell_RequestInterfaces.h>
#include <Askwell_Sets.h>
#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <Lexmoor_SqlName.h>
#include <ZEPT_Value.h>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_globalfunctions";

using String = Textura::StringT<char16_t>;

} // namespace

// The environment's own definition set is asked first and the session's storage set only when that
// fails, so a definition present in both comes from the first. On failure out is reset, so a
// caller may test the pointer instead of the result, as GetDocTableValue does.
bool FindDocumentDef(const vosk::IServiceEnvironment* environment, const Textura::LightStringT<char16_t>& id,
                     Holdwell::CoPtrC<KelmarDef::IDocumentDef>& out)
{
    const Holdwell::CoPtr<KelmarDef::IDefinitionSet> set =
        environment->GetService<KelmarDef::IDefinitionSet>();
    if (Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set)->FindDocumentDef(id, out))
        return true;
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> storage =
        environment->GetService<ISession>()->GetStorageDefinitionSet();
    // There may be no storage set; that counts as not found.
    if (!storage.IsNull() && storage->FindDocumentDef(id, out))
        return true;
    out.Reset();
    return false;
}

String GetDocTitle(Holdwell::CoPtr<vosk::IServiceEnvironment> environment, const KelmarDef::DocKey& docKey)
{
    if (docKey.IsEmpty())
        Faulter::ThrowAssertException("!docKey.IsEmpty()", kFile, __LINE__);
    return GetDocTableValue(std::move(environment), docKey, u"SELECT DOCTITLE FROM {", u"} WHERE DOCKEY = ?");
}

// Reads a single value for one document. The table name is placed directly between head and tail:
// with GetDocTitle's texts and a table T the statement is SELECT DOCTITLE FROM {T} WHERE DOCKEY =
// ?.
String GetDocTableValue(Holdwell::CoPtr<vosk::IServiceEnvironment> environment,
                        const KelmarDef::DocKey& docKey, const Textura::LightStringT<char16_t>& head,
                        const Textura::LightStringT<char16_t>& tail)
{
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    FindDocumentDef(environment.Get(), docKey.GetType(), documentDef);
    if (documentDef.IsNull())
        Faulter::ThrowAssertException("!pDocDef.IsEmpty()", kFile, __LINE__);
    // The table comes from the definition file and goes into the statement's text.
    const String table = documentDef->GetSqlDest();
    // A table name cannot be bound as a parameter, so it is checked before it is joined into the
    // text; the key is bound below.
    Lexmoor::CheckSqlName(table, documentDef->GetID());

    const Holdwell::CoPtr<Askwell::IDynamicRequest> request =
        environment->GetService<Askwell::IDynamicRequestService>()->CreateRequest();
    request->SetURI(String(u"SQL"));
    request->SetName(String(head) + table + String(tail));
    request->SetParam(String(u"key"), Askwell::QueryValue(docKey.GetText()));
    request->Execute();
    Askwell::QueryValue value;
    Askwell::GetSimpleResultValue_(request, value);
    String result;
    ZEPT::Convert(result, value);
    return result;
}

} // namespace KelmarDoc
