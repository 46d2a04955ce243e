// A block's index terms: the walk over its subtree that hands the terms of its
// fields, then the virtual terms its segment computes, to an index-term inserter.
#include <kelmardoc_block.h>

#include "documents/kelmardoc_interfacequery.h"

#include <kelmardoc_document.h>
#include <kelmardoc_evalcontextforexpr.h>
#include <kelmardoc_indexterms_helpers.h>

#include <Faulter_Errors.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_VirtualIndexTerm.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_block";

using String = Textura::StringT<char16_t>;

// Strips every leading and trailing occurrence but leaves inner ones: with '-' as symbol, "--a-b-"
// gives first = 2 and last = 5, hence "a-b".
String WithoutSymbolAtEnds(const String& text, char16_t symbol)
{
    int first = 0;
    int last = text.Length();
    while (first < last && text[first] == symbol)
        ++first;
    // The bound is first, not 0: a text made up only of the symbol ends with last == first and
    // yields an empty string.
    while (last > first && text[last - 1] == symbol)
        --last;
    if (first == 0 && last == text.Length())
        return text;
    return String(text.c_str() + first, last - first);
}

// An empty text counts as blank, since the loop then finds nothing to reject.
bool IsBlank(const String& text)
{
    for (int i = 0; i < text.Length(); ++i) {
        if (!Textura::IsSpace(text[i]))
            return false;
    }
    return true;
}

// Compares by code units and explicit lengths, so tags that differ only in case are different.
bool SameUnits(const String& a, const String& b)
{
    return Textura::StrCompareBinary(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

// Builds the locus text of one occurrence: tag "T" and index 2 give "T[2]".
String Indexed(const String& tag, int index)
{
    return tag + String::_Format(u"[%d]", index);
}

} // namespace

// One walk state is made for each call and passed by reference through all nested blocks and
// fields, so they share it.
void Block::GenerateAutomaticIndexTerms(const IIndexTermInserterPtr& inserter, bool recursive) const
{
    Field::IndexTermWalk_ walk;
    GenerateAutomaticIndexTerms_(inserter, recursive, walk);
}

// The order matters to the inserter: all field terms of the subtree arrive before the first
// virtual term.
void Block::GenerateAutomaticIndexTerms_(const IIndexTermInserterPtr& inserter, bool recursive,
                                         Field::IndexTermWalk_& walk) const
{
    GenerateFieldIndexTerms_(inserter, recursive, walk);
    GenerateVirtualIndexTerms_(inserter, recursive);
}

// Child blocks come before the block's own fields. The recursive flag covers blocks only;
// subfields are visited in either case. The child arrays are dereferenced only inside loops
// bounded by the counts.
void Block::GenerateFieldIndexTerms_(const IIndexTermInserterPtr& inserter, bool recursive,
                                     Field::IndexTermWalk_& walk) const
{
    if (recursive) {
        for (int i = 0; i < GetChildBlockCount(); ++i)
            (*m_pChildBlocks)[i]->GenerateFieldIndexTerms_(inserter, true, walk);
    }
    for (int i = 0; i < GetChildFieldCount(); ++i)
        GenerateFieldIndexTerms_(inserter, FieldPtrC((*m_pChildFields)[i]), true, walk);
}

// Post-order: the subfields hand over their terms before the field itself does. The field must not
// be null.
void Block::GenerateFieldIndexTerms_(const IIndexTermInserterPtr& inserter, const FieldPtrC& field,
                                     bool recursive, Field::IndexTermWalk_& walk) const
{
    if (recursive) {
        for (int i = 0; i < field->GetChildFieldCount(); ++i)
            GenerateFieldIndexTerms_(inserter, field->GetChildField(i), true, walk);
    }
    field->GetAutomaticIndexTerms_(inserter, field, Field::imAllIndexTerms, 0, walk);
}

void Block::GenerateVirtualIndexTerms_(const IIndexTermInserterPtr& inserter, bool recursive) const
{
    if (recursive) {
        for (int i = 0; i < GetChildBlockCount(); ++i)
            (*m_pChildBlocks)[i]->GenerateVirtualIndexTerms_(inserter, true);
    }
    // The empty field switches off the filter on the primary tag, so all definitions of the
    // segment are considered.
    GenerateVirtualIndexTerms__(inserter, FieldPtrC());
}

void Block::GenerateVirtualIndexTerms__(const IIndexTermInserterPtr& inserter, const FieldPtrC& field) const
{
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = GetSegment();
    if (segment.IsNull())
        return;
    vosk::ArrayT<KelmarDef::VirtualIndexTermPtrC> definitions;
    segment->GetVirtualIndexTerms(definitions);
    // Most segments compute none: nothing else is looked up for them.
    if (definitions.Count() == 0)
        return;
    // May come back empty when the inserter does not offer this interface; it is tested before use
    // below.
    const Holdwell::CoPtr<KelmarIdx::IVirtualIndexTermsCollector> collector =
        Private::QueryOrEmpty<KelmarIdx::IVirtualIndexTermsCollector>(inserter);
    const DocumentPtrC document = GetDocument();
    const BlockPtrC self = Self();
    // Finding the source field may create a field, which the const walk allows.
    Block* mutableSelf = const_cast<Block*>(this);
    for (int d = 0; d < definitions.Count(); ++d) {
        const KelmarDef::VirtualIndexTermPtrC& definition = definitions[d];
        const String primaryTag = definition->GetPrimaryFieldTagID();
        // A given field limits the work to definitions that have its tag as primary tag.
        if (!field.IsNull() && !SameUnits(field->GetTagID(), primaryTag))
            continue;
        const KelmarDef::IndexSectionPtrC section = definition->GetIndexSection();
        // Tested before the expression is evaluated, so a section outside the inserter's index
        // costs no evaluation.
        if (!inserter->GetIndexDef()->Contains(section))
            continue;
        const Holdwell::AutoPtrC<KelmarDef::PathPanelMask::Expression> expression =
            definition->GetExpression();
        if (expression.IsNull())
            Faulter::ThrowAssertException("!pExpression.IsEmpty()", kFile, __LINE__);
        // Built anew for each definition, because the delimiter rule belongs to the definition.
        const EvalContextPtr context(new EvalContext(self, definition->GetDelimiterRule()));
        KelmarDef::PathPanelMask::StringList strings;
        if (!expression->Evaluate(*context, strings))
            continue;
        bool added = false;
        for (int i = 0; i < strings.Count(); ++i) {
            String value = strings[i];
            // Trimming precedes the blank test, so a value consisting only of trim symbols is
            // dropped as empty.
            if (definition->IsTrimSymbolSet())
                value = WithoutSymbolAtEnds(value, definition->GetTrimSymbol());
            // A skipped value still uses up its index: with "A", "" and "C", the source of "C" is
            // looked up at index 2, not 1.
            if (value.IsEmpty() || IsBlank(value))
                continue;
            FieldPtr source;
            // Tries the occurrence that matches the value's position first, then the plain tag.
            // The definitions below are consulted only if both fail; an empty primary tag skips
            // the search and leaves source null.
            if (!primaryTag.IsEmpty() &&
                !mutableSelf->FindDescendantField(Indexed(primaryTag, i), source, false) &&
                !mutableSelf->FindChildField(primaryTag, source, true)) {
                if (m_pBlockDef.IsNull())
                    Faulter::ThrowAssertException("!m_pBlockDef.IsEmpty()", kFile, __LINE__);
                KelmarDef::FieldDefPtr fieldDef;
                if (const_cast<KelmarDef::ISegment*>(segment.Get())->FindFieldDef(primaryTag, fieldDef)) {
                    const KelmarDef::FieldDef* parentDef = fieldDef->GetParent_();
                    if (!parentDef)
                        Faulter::ThrowAssertException("!pParentFieldDef.IsEmpty()", kFile, __LINE__);
                    const String groupTag = parentDef->GetTagID();
                    // Looks for the primary field inside the group occurrence of the same index,
                    // e.g. "G[1].P" for group "G", tag "P" and i = 1. Failing that, the group
                    // field at locus 0 serves as source instead.
                    if (!mutableSelf->FindDescendantField(Indexed(groupTag, i) + u"." + primaryTag, source,
                                                          false))
                        mutableSelf->FindChildField(FieldLocus(groupTag, 0), source);
                }
            }
            IIndexTermSourcePtr holder;
            // The raw pointer only serves to fill in the term; holder keeps it alive and is what
            // the inserter receives, after all properties are set.
            IndexTermSource* term = IndexTermSource::Create(holder);
            term->SetIndexSection(section);
            term->SetTermValue(value);
            term->SetDocument(document);
            term->SetBlock(self);
            // May be null when no source was found; the term is added all the same.
            term->SetField(FieldPtrC(source));
            term->SetKind(itkManual);
            inserter->Add(Holdwell::CoPtrC<IUnknown>(holder));
            // The collector hears of a definition once, at its first term: three usable values
            // give three terms but one call, and only blank values give none.
            if (!added) {
                added = true;
                if (collector)
                    collector->AddVirtualIndexTerm(definition);
            }
        }
    }
}

} // namespace KelmarDoc
