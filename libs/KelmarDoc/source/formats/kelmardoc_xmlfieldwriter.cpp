#include <kelmardoc_xmlfieldwriter.h>

#include "kelmardoc_xmlnames.h"

#include <KelmarDef_Namespace.h>
#include <KelmarDef_Tag.h>
#include <KelmarLtm_Parser.h>
#include <vosk_RTF.h>

#include <span>
#include <string>
#include <string_view>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;

struct Replacement
{
    std::u16string_view found;
    std::u16string_view replacement;
};

// Constant data: nothing is built at run time, so that every thread that reaches
// the first plain-text export reads the same finished table.
constexpr Replacement kHyperlinkReplacements[] = {
    {u"{\\field{\\*\\fldinst HYPERLINK \"", u"\\{HYPERLINK "},
    {u"\"}{\\fldrslt", u" "},
    {u"}}", u"\\}"},
};

// Replaces the first `step.found` at or after `from`; true and `from` at the
// replacement when there was one, `from` unchanged otherwise.
bool ReplaceNext(std::u16string& text, std::size_t& from, const Replacement& step)
{
    const std::size_t at = text.find(step.found, from);
    if (at == std::u16string::npos)
        return false;
    text.replace(at, step.found.size(), step.replacement);
    from = at;
    return true;
}

// The element of a field with a type and perhaps a value, and nothing else.
const Markwell::XMLEmptyElementTemplate& PlainField()
{
    static const Markwell::XMLEmptyElementTemplate field(Private::kXMLField,
                                                         {Private::kXMLType, Private::kXMLValue});
    return field;
}

} // namespace

XMLFieldWriter::XMLFieldWriter(bool) {}

Holdwell::AutoPtr<XMLFieldWriter> XMLFieldWriter::Self()
{
    Holdwell::AutoPtr<XMLFieldWriter> self;
    self.Attach(this, true);
    return self;
}

String XMLFieldWriter::KeepHyperlinks(const String& rtf)
{
    std::u16string text(rtf.c_str() ? rtf.c_str() : u"", static_cast<std::size_t>(rtf.Length()));
    std::size_t position = 0;
    while (ReplaceNext(text, position, kHyperlinkReplacements[0])) {
        ReplaceNext(text, position, kHyperlinkReplacements[1]);
        ReplaceNext(text, position, kHyperlinkReplacements[2]);
    }
    return String(text.c_str(), static_cast<int>(text.size()));
}

const String& XMLFieldWriter::ValueText_(const Field& field, String& made) const
{
    if (!m_bExportPlainText || !field.IsRichText())
        return field.GetValueRef_();
    made = m_bKeepHyperlinksInPlainText
               ? vosk::RTFToPlain(KeepHyperlinks(field.GetValueRef_()), vosk::rtfLineEndCrLf)
               : field.GetPlainValue();
    return made;
}

void XMLFieldWriter::WriteDateBounds_(Markwell::XMLWriteStream& out, const Field& field,
                                      const String& value) const
{
    const unsigned long language = field.GetLanguage();
    KelmarLtm::CompilationContext context;
    context.SetLanguage(language);
    KelmarLtm::TimeRange range;
    Faulter::ExceptionInfoPtr error;
    KelmarLtm::Parser parser;
    if (!parser.Run(range, value, context, error) || range.IsEmpty())
        return;
    out.WriteAttribute(u"ValueMin", range.GetStartDate().ToStringW(language));
    out.WriteAttribute(u"ValueMax", range.GetEndDate().ToStringW(language));
}

void XMLFieldWriter::Write(const FieldPtrC& field, int level)
{
    if (!field.IsNull())
        Write_(*field, &field, level);
}

void XMLFieldWriter::Write(const Field& field, int level)
{
    Write_(field, nullptr, level);
}

XMLFieldWriter::Shape XMLFieldWriter::Shape_(const Field& node, int level) const
{
    Shape shape;
    shape.valueIsEmpty = node.ValueIsEmpty();
    shape.nonEmptyChildren = node.GetNonEmptyChildFieldCount();
    const KelmarDef::FieldDef* const def = node.GetFieldDef_();
    shape.def = def;
    if (!m_bWriteEmptyFields && shape.valueIsEmpty && shape.nonEmptyChildren == 0 &&
        !(def && def->IsParagraph()))
        return shape;
    // The definition is asked for its display type once: only a reference may be
    // reference data, and only a rich edit has a plain value of its own.
    const KelmarDef::DisplayTypeEnum display = def ? def->GetDisplayType() : KelmarDef::dtUndefined;
    shape.referenceData = display == KelmarDef::dtReference && def->IsReferenceData();
    if (!m_bWriteForeignFields && shape.referenceData)
        return shape;
    shape.written = true;
    shape.richEdit = display == KelmarDef::dtRichEdit;
    // Most fields are a type and a value without children: their element goes out in
    // one step. The attributes that follow the value below, the namespace of a field
    // at the top and a handler of its own keep to the piecewise writes.
    shape.plain = level != 0 && shape.nonEmptyChildren == 0 && FieldAttributesWriting.IsEmpty() &&
                  !shape.referenceData && !node.IsHierarchical() && node.GetLinkState() != Field::lsNotLinked &&
                  (shape.valueIsEmpty || (!shape.richEdit && def->GetType() != KelmarDef::ttTimeRange));
    return shape;
}

void XMLFieldWriter::Write_(const Field& node, const FieldPtrC* held, int level)
{
    if (!BeforeFieldWriting.IsEmpty()) {
        if (held) {
            BeforeFieldWriting(this, *held);
        } else {
            const FieldPtrC made = node.Self();
            BeforeFieldWriting(this, made);
            WriteShaped_(node, &made, level, Shape_(node, level));
            return;
        }
    }
    WriteShaped_(node, held, level, Shape_(node, level));
}

void XMLFieldWriter::WriteInRun(const Field& node, int level)
{
    if (!BeforeFieldWriting.IsEmpty()) {
        EndRun();
        Write_(node, nullptr, level);
        return;
    }
    const Shape shape = Shape_(node, level);
    if (!shape.written)
        return;
    // Only views that stay valid while the field does wait: the definition's own tag
    // lends its ID, and the stored value is the one written unless plain text is.
    const KelmarDef::TagImpl* const tag = shape.plain && shape.def ? shape.def->GetTagImpl_() : nullptr;
    if (!tag || (m_bExportPlainText && !shape.valueIsEmpty)) {
        EndRun();
        WriteShaped_(node, nullptr, level, shape);
        return;
    }
    if (m_nRunFields == kRunFields)
        EndRun();
    RunValue* const values = RunValues_();
    ::new (&values[m_nRunValues++]) RunValue(tag->GetIDRef_());
    if (!shape.valueIsEmpty)
        ::new (&values[m_nRunValues++]) RunValue(node.GetValueRef_());
    m_RunCounts[m_nRunFields++] = shape.valueIsEmpty ? 1 : 2;
}

void XMLFieldWriter::EndRun()
{
    if (m_nRunFields == 0)
        return;
    const std::size_t fields = m_nRunFields;
    const std::size_t values = m_nRunValues;
    m_nRunFields = 0;
    m_nRunValues = 0;
    m_pXMLWriteStream->WriteEmptyElements(PlainField(), std::span<const RunValue>(RunValues_(), values),
                                          std::span(m_RunCounts, fields));
}

void XMLFieldWriter::WriteShaped_(const Field& node, const FieldPtrC* held, int level, const Shape& shape)
{
    if (!shape.written)
        return;
    FieldPtrC made;
    const auto pointer = [&]() -> const FieldPtrC& {
        if (held)
            return *held;
        if (made.IsNull())
            made = node.Self();
        return made;
    };
    const bool valueIsEmpty = shape.valueIsEmpty;
    const KelmarDef::FieldDef* const def = shape.def;
    const bool referenceData = shape.referenceData;
    const bool richEdit = shape.richEdit;
    const int nonEmptyChildren = shape.nonEmptyChildren;

    Markwell::XMLWriteStream& out = *m_pXMLWriteStream;
    if (shape.plain) {
        // The definition's own tag lends its ID; any other tag's is copied.
        String keptType;
        const Markwell::XMLView type = def && def->GetTag_() ? def->GetTagIDView_(keptType)
                                                             : Markwell::XMLView(keptType = node.GetTagID());
        String made;
        const Markwell::XMLView values[] = {type, valueIsEmpty ? Markwell::XMLView()
                                                               : Markwell::XMLView(ValueText_(node, made))};
        out.WriteEmptyElement(PlainField(), std::span(values, valueIsEmpty ? 1 : 2));
        return;
    }
    out.BeginWriteElement(Private::kXMLField);
    if (level == 0)
        out.WriteAttribute(u"xmlns:kx", KelmarDef::g_KelmarDefinitionNameSpace);
    out.WriteAttribute(Private::kXMLType, node.GetTagID());
    if (!valueIsEmpty) {
        String made;
        const String& value = ValueText_(node, made);
        out.WriteAttribute(Private::kXMLValue, value);
        if (node.GetType() == KelmarDef::ttTimeRange)
            WriteDateBounds_(out, node, value);
        if (richEdit)
            out.WriteAttribute(u"value_plain", vosk::RTFToPlain(value, vosk::rtfLineEndCrLf));
    }
    if (node.GetLinkState() == Field::lsNotLinked)
        out.WriteAttribute(Private::kXMLBrokenLink, true);
    if (referenceData)
        out.WriteAttribute(u"Virtual", true);
    if (node.IsHierarchical())
        out.WriteAttribute(u"Hierarchical", true);
    if (!FieldAttributesWriting.IsEmpty())
        FieldAttributesWriting(this, pointer());
    if (nonEmptyChildren > 0) {
        const int count = node.GetChildFieldCount();
        for (int i = 0; i < count; ++i)
            Write(node.GetChildField(i), level + 1);
    }
    out.EndWriteElement(Private::kXMLField);
}

} // namespace KelmarDoc
