// Statements that refer to fields of a block, turned into queries whose values are
// bound parameters: the block's data never becomes part of the SQL text.
#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>
#include <kelmardoc_interfaces.h>

#include <Askwell_Query.h>
#include <Faulter_Errors.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>

#include <string_view>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "kelmardoc_queryservice";

using String = Textura::StringT<char16_t>;
using View = std::u16string_view;

// Only the view's bounds move, so the result still points into the statement's text. Spaces alone
// are cut, not tabs or line breaks, and a text of nothing but spaces ends as an empty view.
View Trimmed(View text)
{
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);
    return text;
}

String StringOf(View text)
{
    return String(text.data(), static_cast<int>(text.size()));
}

} // namespace

// One pass from left to right copies the text outside the references and puts a question mark for
// each reference. For example, "a = :DOCKEY: AND b = :BLOCKKEY:" gives "a = ? AND b = ?" with the
// parameters PARAM_0 and PARAM_1. False means that the block has no field for a defined path; an
// unclosed or undefined reference throws.
bool QueryService::ParseStatement(Holdwell::AutoPtrC<Block> block, const String& statement,
                                  Holdwell::CoPtr<Askwell::SQLQuery>& query, bool createMissingFields) const
{
    if (block.IsNull())
        Faulter::ThrowAssertException("!pBlock.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtrC<Document> document = block->GetDocument();
    if (document.IsNull())
        Faulter::ThrowAssertException("!pBlock->GetDocument().IsEmpty()", kFile, __LINE__);
    // Emptied before the parse, so that neither a false result nor an exception from here on
    // leaves an earlier query with the caller.
    query.Reset();

    const View text(statement.c_str(), static_cast<std::size_t>(statement.Length()));
    std::u16string output;
    Askwell::QueryParamArray params;
    // Mark and parameter are added together, which keeps their order equal. The name takes the
    // count before the addition, so numbering starts at 0.
    const auto addParam = [&params, &output](const String& value) {
        output += u'?';
        params.Add(Askwell::QueryParam::Create(String(u"PARAM_") + String().FromInt(params.Count()),
                                               Askwell::QueryValue(value)));
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find(u':', at);
        output.append(text.substr(at, open == View::npos ? View::npos : open - at));
        if (open == View::npos)
            break;
        const std::size_t close = text.find(u':', open + 1);
        if (close == View::npos)
            Faulter::ThrowException(u"Unclosed field value in statement: %s", statement);
        // In "a = : DOCKEY :" the colons stand at 4 and 13, so the 8 units between them are taken
        // and trimmed to DOCKEY.
        const View reference = Trimmed(text.substr(open + 1, close - open - 1));
        at = close + 1;

        // Both reserved names are matched exactly, case included, and ahead of the field look-up.
        if (reference == u"DOCKEY") {
            addParam(document->GetKey().GetText());
            continue;
        }
        if (reference == u"BLOCKKEY") {
            addParam(block->GetKey().GetText());
            continue;
        }
        const String path = StringOf(reference);
        const Holdwell::CoPtrC<KelmarDef::ISegment> segment = block->GetSegment();
        Holdwell::AutoPtrC<KelmarDef::FieldDef> fieldDef;
        // The definition is checked before the block's data: a path unknown to the segment is an
        // error in the statement, whereas a defined field without data only yields false below.
        if (segment.IsNull() || !segment->FindFieldDefByPath(path, fieldDef, false) || fieldDef.IsNull())
            Faulter::ThrowException(u"Cannot find FieldDef specified by FieldPath %s in Segment %s",
                                    path.Quote(u'"', u'\\'),
                                    segment.IsNull() ? String().SQuote() : segment->GetID().SQuote());
        // With createMissingFields the look-up makes the empty field that the segment
        // defines and the block lacks: the one change the parse makes.
        FieldPtrC field;
        block->FindDescendantField(path, field, createMissingFields);
        if (field.IsNull())
            return false;
        addParam(field->GetValue());
    }
    query = Askwell::SQLQuery::Create(String(output.data(), static_cast<int>(output.size())), params);
    return true;
}

} // namespace KelmarDoc
