// A block's title, title fields, display label, nested numbering and the time range
// of its dated fields. Lengths are UTF-16 code units.
//
// Without a compound title the title is made of up to three elements, the first
// terms of the title fields: element 1, then " - " and each further non-empty one,
// each shortened to the maximum. A title that does not come out shorter than the
// maximum is built again with the budget shared among the non-empty elements; what
// short elements leave unused goes to the others (the separators are not counted).
#include <kelmardoc_block.h>
#include <kelmardoc_document.h>

#include <kelmardoc_evalcontextforexpr.h>

#include <KelmarDef_DefinitionSet.h>
#include <Textura_Functions.h>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;

constexpr char16_t kTitleSeparator[] = u" - ";
constexpr char16_t kEllipsis[] = u"...";
constexpr int kLevelTitleLength = 60;

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

unsigned long DefinitionLanguage(const Holdwell::CoPtrC<KelmarDef::IBlockDef>& blockDef)
{
    if (blockDef.IsNull())
        return 0;
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = blockDef->GetDefinitionSet();
    return set.IsNull() ? 0 : set->GetLanguage();
}

// Whether the units hold a CR or an LF; with SSE2 eight units are tested at once.
bool HasLineEnd(const char16_t* units, int count)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    for (; i + 8 <= count; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(block, cr), _mm_cmpeq_epi16(block, lf))) != 0)
            return true;
    }
#endif
    for (; i < count; ++i) {
        if (units[i] == u'\r' || units[i] == u'\n')
            return true;
    }
    return false;
}

String BuildTitle(const String (&elements)[3], int maxLength)
{
    String title = Block::FormatTitleElement(elements[0], maxLength);
    for (int k = 1; k < 3; ++k) {
        if (elements[k].IsEmpty())
            continue;
        title += kTitleSeparator;
        title += Block::FormatTitleElement(elements[k], maxLength);
    }
    return title;
}

} // namespace

String Block::GetTitle(int maxLength) const
{
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = GetSegment();
    if (segment.IsNull())
        return String();
    // The context a compound title is evaluated in is made only for a segment that has one.
    if (segment->GetCompoundTitleCount() > 0) {
        const EvalContextPtr context(new EvalContext(Self()));
        const String compound = segment->GetCompoundTitle(DefinitionLanguage(m_pBlockDef), context.Get());
        if (!compound.IsEmpty())
            return compound;
    }

    const KelmarDef::DelimiterRulePtrC rule = segment->GetTitleTagsDelimiterRule();
    const FieldPtrC fields[3] = {TitleField_(segment->GetTitleTag1()), TitleField_(segment->GetTitleTag2()),
                                 TitleField_(segment->GetTitleTag3())};
    String elements[3];
    for (int k = 0; k < 3; ++k) {
        if (!fields[k].IsNull())
            elements[k] = fields[k]->GetFirstTermFromValue(rule);
    }
    const String title = BuildTitle(elements, maxLength);
    if (title.Length() < maxLength)
        return title;

    int nonEmpty = 0;
    for (const String& element : elements)
        nonEmpty += element.IsEmpty() ? 0 : 1;
    if (nonEmpty == 0)
        return String();
    int share = maxLength / nonEmpty;
    // Empty elements keep counting as receivers of the surplus.
    int receivers = 3;
    int surplus = 0;
    for (const String& element : elements) {
        const int length = element.Length();
        if (length > 0 && length < share) {
            surplus += share - length;
            --receivers;
        }
    }
    if (receivers != 0)
        share += surplus / receivers;
    return BuildTitle(elements, share);
}

String Block::FormatTitleElement(const String& text, int maxLength)
{
    const int length = text.Length();
    const char16_t* const units = text.c_str();
    int start = 0;
    while (start < length && Textura::IsSpace(units[start]))
        ++start;
    // The units the budget takes, from `start` to `end`: a CR costs nothing. Without
    // a line end among as many units as the budget counts, as most titles have none,
    // every unit costs one and the budget ends there; what lies beyond is not looked at.
    int end = start;
    bool lineEnds = false;
    const int reach = std::min(std::max(maxLength, 0), length - start);
    if (!HasLineEnd(units + start, reach)) {
        end = start + reach;
    } else {
        int budget = maxLength;
        while (end < length && budget > 0) {
            const char16_t c = units[end++];
            if (c == u'\r' || c == u'\n')
                lineEnds = true;
            if (c != u'\r')
                --budget;
        }
    }
    // Those units without their CRs and with a blank for every LF: a part of the text
    // itself when it has no line ends.
    String copy;
    if (lineEnds) {
        copy.PreAlloc(end - start);
        for (int i = start; i < end; ++i) {
            if (units[i] != u'\r')
                copy += units[i] == u'\n' ? u' ' : units[i];
        }
        if (end == length)
            return copy;
    } else if (end == length) {
        return start == 0 ? text : String(units + start, end - start);
    }
    const char16_t* const cut = lineEnds ? copy.c_str() : units + start;
    const int copied = lineEnds ? copy.Length() : end - start;
    int kept = maxLength > 3 ? maxLength - 3 : 0;
    if (kept > copied)
        kept = copied;
    // Never the first half of a surrogate pair without its second.
    if (kept > 0 && IsHighSurrogate(cut[kept - 1]))
        --kept;
    String result(cut, kept);
    result += kEllipsis;
    return result;
}

FieldPtrC Block::TitleField_(const Holdwell::CoPtrC<KelmarDef::ITag>& tag) const
{
    FieldPtrC field;
    if (tag.IsNull())
        return field;
    // A field of the block itself, as most title fields are, is looked up by the tag's
    // own ID; FindField, which would copy the ID into a locus of its own, finds the
    // others inside their groups.
    const String id = tag->GetID();
    if (!FindChildField(FieldLocus(id, 0), field))
        FindField(id, field);
    return field;
}

FieldPtrC Block::GetTitleField1() const
{
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = GetSegment();
    return segment.IsNull() ? FieldPtrC() : TitleField_(segment->GetTitleTag1());
}

FieldPtrC Block::GetTitleField2() const
{
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = GetSegment();
    return segment.IsNull() ? FieldPtrC() : TitleField_(segment->GetTitleTag2());
}

FieldPtrC Block::GetTitleField3() const
{
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = GetSegment();
    return segment.IsNull() ? FieldPtrC() : TitleField_(segment->GetTitleTag3());
}

// The session's label of a block is its title; language and cache do not change it.
String Block::GetDisplayLabel(unsigned long language, int maxLength,
                              vosk::CacheT<Holdwell::CoPtr<IDocumentProxy>, DocumentProxy_HashTraits>*) const
{
    const Document* document = GetDocument_();
    if (document && !document->GetDocumentSession_().IsNull())
        return GetTitle(maxLength);
    return m_pBlockDef.IsNull() ? String() : m_pBlockDef->GetDisplayLabel(language);
}

String Block::GetNestedLevelAsString(bool withTitles, bool includeRoot) const
{
    String result;
    bool first = true;
    for (const Block* block = this; block && (includeRoot || block->GetParent_());
         block = block->GetParentBlock_()) {
        String level = String::_Format(u"%d", block->GetBlockIndex() + 1);
        if (withTitles && !first) {
            level += u' ';
            level += block->GetTitle(kLevelTitleLength);
        }
        level += u'.';
        result = level + result;
        first = false;
    }
    return result;
}

KelmarLtm::TimeRange Block::GetTimeRange() const
{
    KelmarLtm::TimeRange range;
    const unsigned long language = DefinitionLanguage(m_pBlockDef);
    for (int i = 0; i < GetChildFieldCount(); ++i) {
        const FieldPtr& field = (*m_pChildFields)[i];
        if (field->GetType() != KelmarDef::ttTimeRange)
            continue;
        Faulter::ExceptionInfoPtr error;
        const KelmarLtm::TimeRange parsed(field->GetValue(), language, error);
        if (error.IsNull() && !parsed.IsEmpty())
            range.Add(parsed);
    }
    return range;
}

} // namespace KelmarDoc
