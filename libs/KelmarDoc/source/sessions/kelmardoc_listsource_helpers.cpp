/*
 * Turns the filter of a field's list source into a parsed query. Run takes the caller's text or,
 * when that is empty, the one GetDefaultFilter reads through the field's definition, and has the
 * query service of the document's session parse it against the field's block. The constructor
 * rejects a null field, so the other methods use it unchecked.
 */
#include <kelmardoc_block.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_listsource_helpers.h>
#include <kelmardoc_persistentdocument.h>

#include "documents/kelmardoc_interfacequery.h"

#include <Askwell_Query.h>
#include <Faulter_Errors.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_ListSources.h>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "kelmardoc_listsource_helpers";

} // namespace

ListSource_FilterParser::ListSource_FilterParser(Holdwell::AutoPtrC<Field> field) : m_pField(field)
{
    if (m_pField.IsNull())
        Faulter::ThrowAssertException("!m_pField.IsEmpty()", kFile, __LINE__);
}

ListSource_FilterParser::String ListSource_FilterParser::GetDefaultFilter() const
{
    const Holdwell::AutoPtrC<KelmarDef::FieldDef> fieldDef = m_pField->GetFieldDef();
    if (fieldDef.IsNull())
        return String();
    const Holdwell::CoPtrC<KelmarDef::IListSource> source = fieldDef->GetListSource(m_pField->GetLanguage());
    if (const auto sql = Private::QueryOrEmpty<KelmarDef::ISQLListSource>(source))
        return sql->GetFilter();
    // Reached only when the source does not answer ISQLListSource; a source answering both gives
    // the first one's filter, even an empty one.
    if (const auto sql2 = Private::QueryOrEmpty<KelmarDef::ISQLListSource2>(source))
        return sql2->GetFilter();
    return String();
}

Holdwell::AutoPtrC<Session> ListSource_FilterParser::GetSession() const
{
    const Holdwell::AutoPtrC<Document> document = m_pField->GetDocument();
    const auto* persistent = document.IsNull() ? nullptr : document->AsPersistentDocument();
    if (!persistent)
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kFile, __LINE__);
    return persistent->GetSession();
}

Holdwell::CoPtrC<Askwell::SQLQuery> ListSource_FilterParser::Run(const String& filter) const
{
    const String text = filter.IsEmpty() ? GetDefaultFilter() : filter;
    // No given and no default filter yields a null query, not an error, and this return comes
    // before GetSession can throw for a field outside a persistent document.
    if (text.IsEmpty())
        return Holdwell::CoPtrC<Askwell::SQLQuery>();
    Holdwell::CoPtr<Askwell::SQLQuery> query;
    if (!GetSession()->GetQueryService()->ParseStatement(m_pField->GetBlock(), text, query, true))
        Faulter::ThrowException(u"Could not parse filter: %s", text.Quote(u'"', u'\\'));
    return query;
}

} // namespace KelmarDoc
