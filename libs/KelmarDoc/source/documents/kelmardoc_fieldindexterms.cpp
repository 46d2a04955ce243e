// A field's index terms: the sources it hands to an inserter, and reading its value
// term by term with the delimiter rules' term reader.
#include <kelmardoc_field.h>

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_indexterms_helpers.h>

#include <Faulter_Errors.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexEntry.h>
#include <KelmarDef_IndexSection.h>
#include <Streams_MemTypedStreams.h>

#include <atomic>
#include <utility>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_field";

using String = Textura::StringT<char16_t>;
using Stream = Streams::MemTextReadStreamT<char16_t>;

// The comment markers of the term reader, made once.
struct CommentPatterns
{
    CommentPatterns()
    {
        KelmarDef::GetCommentStartPattern(start);
        KelmarDef::GetCommentStartPattern2_Part1(start2Part1);
        KelmarDef::GetCommentStartPattern2_Part2(start2Part2);
        KelmarDef::GetCommentEndPattern(end);
    }

    Textura::LightStringT<char16_t> start;
    char16_t start2Part1 = 0;
    Textura::LightStringT<char16_t> start2Part2;
    Textura::LightStringT<char16_t> end;
};

const CommentPatterns& Comments()
{
    static const CommentPatterns patterns;
    return patterns;
}

// One call of the term reader, comments left out; the term may be empty.
bool ReadOneTerm(String& term, int& counter, Stream& stream, const KelmarDef::TermReaderT<char16_t>& reader)
{
    int start = 0;
    return reader.Read(term, counter, start, stream);
}

bool IsTitleTrimCharacter(char16_t c)
{
    return c == u',' || c == u':' || c == u';' || c == u'~';
}

// The source of a field's last term, emptied, when its inserter kept no reference to
// it (a source lives for its Add only): the next term is set into it instead of a
// new one. One per thread, holding nothing between terms.
struct SpareSource
{
    IIndexTermSourcePtr holder;
    IndexTermSource* source = nullptr;
};
thread_local SpareSource t_Spare;

IndexTermSource* NewSource(IIndexTermSourcePtr& holder)
{
    SpareSource& spare = t_Spare;
    if (!spare.source)
        return IndexTermSource::Create(holder);
    holder = std::move(spare.holder);
    return std::exchange(spare.source, nullptr);
}

void KeepSource(IIndexTermSourcePtr& holder, IndexTermSource* source)
{
    SpareSource& spare = t_Spare;
    if (spare.source || source->GetRefCount() != 1)
        return;
    // Orders the writes below after whatever a thread that held the source did with
    // it before its last Release.
    std::atomic_thread_fence(std::memory_order_acquire);
    source->Clear_();
    spare.holder = std::move(holder);
    spare.source = source;
}

} // namespace

void Field::GetAutomaticIndexTerms(const IIndexTermInserterPtr& inserter, GetIndexTermModeEnum mode,
                                   int offset) const
{
    IndexTermWalk_ walk;
    GetAutomaticIndexTerms_(inserter, Self(), mode, offset, walk);
}

void Field::GetAutomaticIndexTerms_(const IIndexTermInserterPtr& inserter, const FieldPtrC& self,
                                    GetIndexTermModeEnum mode, int offset, IndexTermWalk_& walk) const
{
    if (!inserter->CanIndexField(self))
        return;
    if (mode == imVirtualIndexTerms) {
        GetBlock()->GenerateVirtualIndexTerms__(inserter, self);
        return;
    }
    if (walk.indexDef.IsNull()) {
        walk.indexDef = inserter->GetIndexDef();
        if (walk.indexDef.IsNull())
            Faulter::ThrowAssertException("!pIndexDef.IsEmpty()", kFile, __LINE__);
    }
    const KelmarDef::IndexDef* const indexDef = walk.indexDef.Get();
    const Document* const documentOf = GetDocument_();
    if (walk.document.IsNull() || documentOf != walk.documentOf) {
        walk.document = GetDocument();
        walk.documentOf = documentOf;
    }
    if (walk.document.IsNull())
        Faulter::ThrowAssertException("!pDocument.IsEmpty()", kFile, __LINE__);
    const DocumentPtrC& document = walk.document;
    // A field whose definition files it in no section (most of a document's fields)
    // hands over nothing: its value is not read.
    if (m_pFieldDef.IsNull() || m_pFieldDef->GetIndexEntryCount() == 0)
        return;
    const Holdwell::AutoPtrC<Block> block = GetBlock();
    const String plainValue = GetPlainValue();
    // The entries are read in place; the count is asked again after every term, as
    // an inserter may change the definitions.
    for (int i = 0; i < m_pFieldDef->GetIndexEntryCount(); ++i) {
        KelmarDef::IndexEntry& entry = *m_pFieldDef->GetIndexEntry(i);
        if (entry.GetVerificationOnly())
            continue;
        const KelmarDef::IndexSectionPtrC section = entry.GetIndexSection();
        // As Contains(section), without a copy of the pointer.
        if (section.IsNull() || !indexDef->Contains(section->GetID()))
            continue;
        IIndexTermSourcePtr holder;
        IndexTermSource* source = NewSource(holder);
        source->SetIndexSection(section);
        source->SetDocument(document);
        if (!block.IsNull())
            source->SetBlock(block);
        source->SetField(self);
        source->SetKind(itkAutomatic);
        if (mode == imAllIndexTerms) {
            source->SetTermValue(plainValue);
        } else {
            if (mode != imSpecificIndexTerm)
                Faulter::ThrowAssertException("mode == imSpecificIndexTerm", kFile, __LINE__);
            String term;
            int index = -1;
            ReadIndexTermAtOffset(term, index, section->GetDelimiters(), section->GetDelimiterMode(), offset);
            source->SetTermValue(term);
            source->SetTermAdjacency(index);
        }
        inserter->Add(Holdwell::CoPtrC<IUnknown>(holder));
        KeepSource(holder, source);
    }
}

KelmarDef::TermReaderT<char16_t> Field::MakeIndexTermReader(const KelmarDef::DelimiterSetW& delimiters,
                                                            KelmarDef::DelimiterModeEnum mode)
{
    const CommentPatterns& comments = Comments();
    return KelmarDef::TermReaderT<char16_t>(delimiters, mode, true, comments.start, comments.start2Part1,
                                            comments.start2Part2, comments.end);
}

// Adjacent delimiters make the term reader report empty terms; they are no terms of
// the value and are passed over, so that every term delivered has text and the
// counter numbers the terms a reader of the value sees. Whether the field is its
// block's key field is asked once per value, at the stream's start: a key field's
// one term takes the whole stream, so that a later call finds it at its end.
bool Field::ReadIndexTerm(String& term, int& counter, Stream& stream,
                          const KelmarDef::DelimiterSetW& delimiters, KelmarDef::DelimiterModeEnum mode) const
{
    return ReadIndexTerm(term, counter, stream, MakeIndexTermReader(delimiters, mode));
}

bool Field::ReadIndexTerm(String& term, int& counter, Stream& stream,
                          const KelmarDef::TermReaderT<char16_t>& reader) const
{
    if (stream.PosChar32() == 0 && !stream.AtEnd() && IsKeyField()) {
        term = GetParentBlock_()->GetKey().GetText();
        stream.SeekChar32(0, Streams::dirEnd);
        counter = 0;
        return true;
    }
    for (;;) {
        const int before = counter;
        if (!ReadOneTerm(term, counter, stream, reader))
            return false;
        if (!term.IsEmpty())
            return true;
        counter = before;
    }
}

void Field::ReadIndexTermAtOffset(String& term, int& index, const KelmarDef::DelimiterSetW& delimiters,
                                  KelmarDef::DelimiterModeEnum mode, int offset) const
{
    if (IsKeyField()) {
        term = GetParentBlock_()->GetKey().GetText();
        index = 0;
        return;
    }
    const String value = GetPlainValue();
    Stream stream(value);
    index = -1;
    term = String();
    String next;
    const KelmarDef::TermReaderT<char16_t> reader = MakeIndexTermReader(delimiters, mode);
    while (stream.PosChar32() <= offset && !stream.AtEnd()) {
        if (!ReadIndexTerm(next, index, stream, reader))
            break;
        term = next;
    }
}

String Field::GetFirstTermFromValue(const KelmarDef::DelimiterRulePtrC& rule) const
{
    const String text = IsTitleField(GetLanguage()) ? GetTitlePlainValue() : GetPlainValue();
    if (rule.IsNull())
        return text;
    Stream stream(text);
    String term;
    int counter = -1;
    ReadOneTerm(term, counter, stream, MakeIndexTermReader(rule->GetDelimiters(), rule->GetDelimiterMode()));
    int first = 0;
    int last = term.Length();
    while (first < last && IsTitleTrimCharacter(term[first]))
        ++first;
    while (last > first && IsTitleTrimCharacter(term[last - 1]))
        --last;
    if (first == 0 && last == term.Length())
        return term;
    return String(term.c_str() + first, last - first);
}

} // namespace KelmarDoc
