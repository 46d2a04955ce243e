// Field paths: the look-up of a field below a block by its path, and the tag path of
// a field path. The grammar is the reader's (kelmardoc_fieldpaths.h).
#include <kelmardoc_block.h>
#include <kelmardoc_taghelpers.h>

#include "documents/kelmardoc_blockresources.h"
#include "documents/kelmardoc_fieldpaths.h"

#include <kelmardoc_document.h>

#include <Faulter_Errors.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>
#include <Textura_NumberText.h>
#include <zunt_Match.h>

namespace KelmarDoc {

namespace {

using String = Textura::StringT<char16_t>;

// The order of the placeholders is the order of the arguments where FindDescendantField_ raises
// the error: the quoted number text first, then the quoted path. Both languages must keep it.
constexpr platform::ResourceString kStrings[] = {
    {Private::IDS_IS_NOT_VALID_NUMBER_IN_BRACKETS,
     u"%s ist keine g\u00FCltige Zahl in Klammern im Feldpfad: %s",
     u"%s is not a valid number in brackets in FieldPath: %s"},
    {Private::IDS_UNCLOSED_BRACKETS, u"Nicht geschlossene Klammern im Feldpfad: %s",
     u"Unclosed brackets in FieldPath: %s"},
};

const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

// Takes off the blank character 32 alone, whereas SkipBlanks passes over whatever Textura::IsSpace
// accepts. A tab behind a tag therefore stays part of the tag.
String TrimmedSpaces(const char16_t* p, int n)
{
    String text(p, n);
    text.Trim(zunt::MatchValueT<char16_t>(u' '));
    return text;
}

} // namespace

// ---- the reader -----------------------------------------------------------------------------

namespace Private {

void FieldPathReader::SkipBlanks()
{
    while (m_nPos < m_nLength && Textura::IsSpace(m_pText[m_nPos]))
        ++m_nPos;
}

// Stops on the "[" or "." without consuming it, so that ReadRepetition and SkipSeparator can test
// for it: "A[2].B" gives "A" and leaves the position on "[". The result is empty when the position
// already stands on one of the two.
FieldPathReader::String FieldPathReader::ReadTag()
{
    const int start = m_nPos;
    while (m_nPos < m_nLength && m_pText[m_nPos] != u'[' && m_pText[m_nPos] != u'.')
        ++m_nPos;
    return TrimmedSpaces(m_pText + start, m_nPos - start);
}

// Call it directly after ReadTag, while the position stands behind the tag. Reading "[ 2 ]" sets
// the index to 2 and ends behind the "]"; without a "[" nothing moves.
FieldPathReader::RepetitionEnum FieldPathReader::ReadRepetition(int& index, String& numberText)
{
    if (m_nPos >= m_nLength || m_pText[m_nPos] != u'[')
        return repNone;
    ++m_nPos;
    SkipBlanks();
    const int start = m_nPos;
    while (m_nPos < m_nLength && m_pText[m_nPos] != u']')
        ++m_nPos;
    // Filled before the number is tested, because the message for an invalid number quotes it.
    numberText = TrimmedSpaces(m_pText + start, m_nPos - start);
    Textura::StringIteratorT<char16_t> number(numberText.c_str(), numberText.Length());
    int value = 0;
    // The number is judged before the closing bracket, so "A[x" is an invalid number and "A[2" is
    // unclosed.
    if (!number._GetInt(value, 0) || value < 0)
        return repInvalidNumber;
    if (m_nPos >= m_nLength)
        return repUnclosed;
    ++m_nPos; // "]"
    index = value;
    return repNumber;
}

void FieldPathReader::SkipSeparator()
{
    // The separator may be missing: "A[1]B" reads as the steps "A[1]" and "B", and "A." reads like
    // "A".
    if (m_nPos < m_nLength && m_pText[m_nPos] == u'.')
        ++m_nPos;
}

} // namespace Private

// ---- fields below a block -------------------------------------------------------------------

bool Block::ResolveFieldStep_(Field* current, const String& tag, int index, bool create, FieldPtr& out)
{
    const LightString tagView(tag);
    // A negative index means the step had no brackets; the child look-up then makes the field
    // itself if asked to. A null current stands for the block, so the first step searches the
    // block's own children.
    if (index < 0)
        return current ? current->FindChildField(tagView, out, create) : FindChildField(tagView, out, create);
    const FieldLocus locus(tag, index);
    if (current ? current->FindChildField(locus, out) : FindChildField(locus, out))
        return true;
    if (!create)
        return false;
    // Only the next repetition is made, at the end of the run: a number further on
    // names no field (a path from outside must not make fields without bound).
    int existing = 0;
    // Repetitions count from 0, so the number of children with this tag is the index of the next
    // one. With two present, index 2 is made and index 3 fails.
    for (auto it = current ? current->GetChildFieldsIterator() : GetChildFieldsIterator(); !it.AtEnd();
         it.Next()) {
        if (it.c_At()->CompareTagID(tagView) == 0)
            ++existing;
    }
    if (index != existing)
        return false;
    current ? current->CreateChildField(tagView, String()) : CreateChildField(tagView, String());
    return current ? current->FindChildField(locus, out) : FindChildField(locus, out);
}

// Walks the path step by step from this block or, for a prefix that is neither empty nor this
// block's key, from the block the document finds under that key. With create set, fields made for
// earlier steps remain when a later step fails, although the result is then false and out is null.
bool Block::FindDescendantField_(const LightString& path, FieldPtr& out, bool create)
{
    out.Reset();
    const char16_t* p = path.c_str();
    const int n = path.Length();
    if (n == 0)
        return false;
    int pos = 0;
    // The first "/" ends the prefix; a path without one starts in this block at position 0.
    while (pos < n && p[pos] != u'/')
        ++pos;
    Block* block = this;
    BlockPtr found;
    if (pos < n) {
        const LightString prefix(p, pos);
        ++pos;
        const String& own = m_Key.GetText();
        if (prefix.Length() != 0 &&
            Textura::StrCompareBinary(prefix.c_str(), prefix.Length(), own.c_str(), own.Length()) != 0) {
            Document* document = GetDocument_();
            if (!document || !document->FindBlockByKey(BlockKey(prefix), found))
                return false;
            block = found.Get();
        }
    } else {
        pos = 0;
    }
    Private::FieldPathReader reader(p, n, pos);
    reader.SkipBlanks();
    FieldPtr current;
    while (!reader.AtEnd()) {
        const String tag = reader.ReadTag();
        // Only the first step is refused here for an empty tag; a later one goes on to the child
        // look-up.
        if (tag.IsEmpty() && current.IsNull())
            return false;
        // Tells a step without brackets from an explicit "[0]".
        int index = -1;
        String numberText;
        switch (reader.ReadRepetition(index, numberText)) {
        case Private::FieldPathReader::repInvalidNumber:
            Private::ThrowBlockResourceError(Private::IDS_IS_NOT_VALID_NUMBER_IN_BRACKETS,
                                             "IDS_IS_NOT_VALID_NUMBER_IN_BRACKETS", numberText.SQuote(),
                                             String(path).SQuote());
        case Private::FieldPathReader::repUnclosed:
            Private::ThrowBlockResourceError(Private::IDS_UNCLOSED_BRACKETS, "IDS_UNCLOSED_BRACKETS",
                                             String(path).SQuote());
        case Private::FieldPathReader::repNone:
        case Private::FieldPathReader::repNumber:
            break;
        }
        reader.SkipSeparator();
        FieldPtr next;
        // Each step is resolved before the next is read, so a missing field gives false even if
        // malformed brackets follow it.
        if (!block->ResolveFieldStep_(current.Get(), tag, index, create, next))
            return false;
        current = next;
        reader.SkipBlanks();
    }
    // Still null when nothing but blanks followed the prefix, which counts as not found.
    out = current;
    return !out.IsNull();
}

bool Block::FindDescendantField(const LightString& path, FieldPtr& out, bool create)
{
    return FindDescendantField_(path, out, create);
}

// With create set this can add fields although the block is const.
bool Block::FindDescendantField(const LightString& path, FieldPtrC& out, bool create) const
{
    FieldPtr found;
    const bool result = const_cast<Block*>(this)->FindDescendantField_(path, found, create);
    out = found;
    return result;
}

// Makes missing fields on the way. The result is null if the path cannot be resolved, and
// malformed brackets still raise an error.
FieldPtr Block::GetDescendantField(const LightString& path)
{
    FieldPtr field;
    FindDescendantField_(path, field, true);
    return field;
}

FieldPtrC Block::GetDescendantField(const LightString& path) const
{
    return const_cast<Block*>(this)->GetDescendantField(path);
}

// ---- tag paths ------------------------------------------------------------------------------

namespace TagHelpers {

// Works on the text alone, without a block: "K/Addr[2].City[1]" gives "Addr.City" and a lastIndex
// of 1. The index is that of the last brackets read, not of the last step, so "A[2].B" gives 2.
String FieldPathToTagPath(const String& fieldPath, int& lastIndex, bool raiseErrors)
{
    lastIndex = 0;
    const char16_t* p = fieldPath.c_str();
    const int n = fieldPath.Length();
    int start = n;
    // Searches backwards, so the path starts behind the last "/", while the look-up of a field
    // splits at the first.
    while (start > 0 && p[start - 1] != u'/')
        --start;
    Private::FieldPathReader reader(p, n, start);
    String tagPath;
    reader.SkipBlanks();
    while (!reader.AtEnd()) {
        const String tag = reader.ReadTag();
        // An empty tag in any step empties the whole result, without an error even when
        // raiseErrors is set.
        if (tag.IsEmpty())
            return String();
        if (!tagPath.IsEmpty())
            tagPath += u'.';
        tagPath += tag;
        int index = 0;
        String numberText;
        // These texts are the library's own formats, not entries of its string table.
        switch (reader.ReadRepetition(index, numberText)) {
        case Private::FieldPathReader::repInvalidNumber:
            if (!raiseErrors)
                return String();
            Faulter::ThrowException(u"%s is not a valid number in brackets in FieldPath: %s",
                                    numberText.SQuote(), fieldPath.SQuote());
        case Private::FieldPathReader::repUnclosed:
            if (!raiseErrors)
                return String();
            Faulter::ThrowException(u"Unclosed brackets in FieldPath: %s", fieldPath.SQuote());
        case Private::FieldPathReader::repNumber:
            lastIndex = index;
            break;
        case Private::FieldPathReader::repNone:
            break;
        }
        reader.SkipSeparator();
        reader.SkipBlanks();
    }
    return tagPath;
}

String FieldPathToTagPath(const String& fieldPath, bool raiseErrors)
{
    int lastIndex = 0;
    return FieldPathToTagPath(fieldPath, lastIndex, raiseErrors);
}

} // namespace TagHelpers

} // namespace KelmarDoc
