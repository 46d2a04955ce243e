// The filter of a field's list of values: the filter text of the field's SQL list
// source (or one the caller gives), with its ":field:" references resolved against
// the field's block into a query of bound parameters.
#pragma once

#include <kelmardoc_field.h>
#include <kelmardoc_session.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Textura_String.h>

namespace Askwell {
class SQLQuery;
}

namespace KelmarDoc {

class ListSource_FilterParser
{
public:
    using String = Textura::StringT<char16_t>;

    // Asserts "!m_pField.IsEmpty()".
    explicit ListSource_FilterParser(Holdwell::AutoPtrC<Field> field);

    // The filter of the field's SQL list source (either kind) in the language of the
    // field's definition set; empty for any other list source or none.
    String GetDefaultFilter() const;
    // The session of the persistent document that holds the field; asserts
    // "!pDocument.IsEmpty()" for a field of any other document.
    Holdwell::AutoPtrC<Session> GetSession() const;
    // `filter`, or the default filter when it is empty, as a query through
    // QueryService::ParseStatement, missing fields made empty; an empty pointer when
    // both are empty. A reference that still finds no field raises "Could not parse
    // filter: %s" with the text in double quotes.
    Holdwell::CoPtrC<Askwell::SQLQuery> Run(const String& filter) const;

private:
    Holdwell::AutoPtrC<Field> m_pField;
};

} // namespace KelmarDoc
