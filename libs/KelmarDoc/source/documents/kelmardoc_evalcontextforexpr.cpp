// The evaluation context over one block.
#include <kelmardoc_evalcontextforexpr.h>

#include <kelmardoc_document.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DataPathExpressions.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_IndexEntry.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_Keys.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_TagPaths.h>
#include <Streams_MemTypedStreams.h>
#include <Textura_Functions.h>
#include <vosk_Strings.h>

#include <string>
#include <string_view>

namespace KelmarDoc {

namespace {

constexpr const char kFile[] = "source\\kelmardoc_evalcontextforexpr";

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;

// The loose comparison, used for variable names and for block names where FollowReference is told
// to ignore case; SameText is the strict one.
bool SameName(const LightString& name, const char16_t* known)
{
    return vosk::HashTableTraits_String<String, true>::Equal(name, LightString(known));
}

String Decimal(int n)
{
    return String().FromInt(n);
}

// Works on a copy, so the caller's text stays as it was. The cast picks the char16_t form of
// IsSpace, which the match function needs as a plain function pointer.
String Trimmed(const String& text)
{
    using Space = bool (*)(char16_t);
    String copy = text;
    copy.Trim(zunt::MatchFuncT<char16_t>(static_cast<Space>(&Textura::IsSpace)));
    return copy;
}

} // namespace

// Without a delimiter rule the list form of GetFieldValue hands back the whole value as a single
// entry.
EvalContext::EvalContext(const BlockPtrC& block) : EvalContext(block, KelmarDef::DelimiterRulePtrC()) {}

// A null block is refused here because GetVariableValue and GetDataLinkValue use m_pBlock without
// testing it again.
EvalContext::EvalContext(const BlockPtrC& block, const KelmarDef::DelimiterRulePtrC& rule)
    : m_pBlock(block), m_pDelimiterRule(rule)
{
    if (m_pBlock.IsNull())
        Faulter::ThrowAssertException("!pBlock.IsEmpty()", kFile, __LINE__);
}

EvalContext::~EvalContext() = default;

Holdwell::CoPtrC<KelmarDef::ISegment> EvalContext::GetSegment() const
{
    return m_pBlock.IsNull() ? Holdwell::CoPtrC<KelmarDef::ISegment>() : m_pBlock->GetSegment();
}

namespace {

using View = std::u16string_view;

// The view borrows the characters, so the text must outlive it: callers keep the string in a named
// local for as long as they search the view.
View ViewOf(const LightString& text)
{
    return View(text.c_str(), static_cast<std::size_t>(text.Length()));
}

String StringOf(View text)
{
    return String(text.data(), static_cast<int>(text.size()));
}

// Returns the first position at or after the given one that holds no space, or the length of the
// text when only spaces are left, so callers must check the bound before they index.
std::size_t SkipSpace(View text, std::size_t at)
{
    while (at < text.size() && Textura::IsSpace(text[at]))
        ++at;
    return at;
}

String TrimmedOf(View text)
{
    return Trimmed(StringOf(text));
}

// Ordinal equality: the marks and the exact block names are compared character by
// character, never linguistically.
bool SameText(const String& a, View b)
{
    return ViewOf(a) == b;
}

// One block reference: the root block of the context block's document or the parent
// of the block reached; other names leave the block. False when the reference
// reaches nothing.
bool FollowReference(const BlockPtrC& context, const String& name, bool ignoreCase, BlockPtrC& block)
{
    const auto is = [&](const char16_t* known) {
        return ignoreCase ? SameName(name, known) : SameText(name, known);
    };
    // The root is looked up from the context block, but a parent from the block reached so far.
    // Two PARENTBLOCK references in a row therefore climb two levels, while a ROOTBLOCK reference
    // discards the climbing before it.
    if (is(u"ROOTBLOCK")) {
        const Holdwell::AutoPtrC<Document> document = context->GetDocument();
        if (document.IsNull() || !document->HasRootBlock())
            return false;
        block = document->GetRootBlock();
    } else if (is(u"PARENTBLOCK")) {
        const BlockPtrC parent = block->GetParentBlock();
        if (parent.IsNull())
            return false;
        block = parent;
    }
    return true;
}

} // namespace

// Peels the leading :NAME: references off the path and leaves the field path in rest. For
// ":PARENTBLOCK:.TITLE" the closing colon is at 12, the dot at 13 is skipped, block becomes the
// parent and rest is "TITLE". A path without references stays in the context block. On false,
// block may already have moved, so it counts only together with true.
bool EvalContext::LocateExecutionBlock(const LightString& tagIDPath, BlockPtrC& block, String& rest) const
{
    rest = String();
    block = m_pBlock;
    if (m_pBlock.IsNull())
        return false;
    const View path = ViewOf(tagIDPath);
    std::size_t at = SkipSpace(path, 0);
    while (at < path.size() && path[at] == u':') {
        const std::size_t close = path.find(u':', at + 1);
        // An opening colon without its partner is a malformed path and raises, whereas a
        // well-formed reference that reaches no block just gives false.
        if (close == View::npos)
            Faulter::ThrowException(u"Unclosed block reference in TagIDPath: %s", String(tagIDPath));
        const String name = TrimmedOf(path.substr(at + 1, close - at - 1));
        at = close + 1;
        if (!FollowReference(m_pBlock, name, true, block))
            return false;
        if (at < path.size() && path[at] == u'.')
            ++at;
    }
    rest = StringOf(path.substr(at));
    // A path that names a block and no field locates nothing.
    return !rest.IsEmpty();
}

// Recognises a group step that picks its instance by value instead of by number.
// "GRP[FindFirst('abc')].SUB" gives groupTag "GRP", groupPrefix "GRP[", value "abc" and childPath
// "SUB". The prefix keeps the bracket open so that the caller can append an index and close it.
// The outputs are set as a whole only on true.
bool EvalContext::HasFirstGroupMark(const String& tagPath, String& groupTag, String& groupPrefix,
                                    String& childPath, String& value) const
{
    const View path = ViewOf(tagPath);
    if (path.empty())
        return false;
    const std::size_t slash = path.find(u'/');
    const std::size_t start = SkipSpace(path, slash == View::npos ? 0 : slash + 1);
    // Whichever comes first decides: a dot before any bracket means that the first step carries no
    // mark, and marks in later steps are not looked for. Text up to the first slash is passed over
    // here but stays in groupPrefix, which is cut from the start of the path.
    const std::size_t stepEnd = path.find_first_of(u"[.", start);
    if (stepEnd == View::npos || path[stepEnd] != u'[')
        return false;
    const String step = TrimmedOf(path.substr(start, stepEnd - start));
    if (step.IsEmpty())
        return false;
    const std::size_t p = SkipSpace(path, stepEnd + 1);
    const std::size_t q = path.find(u']', p);
    if (q == View::npos)
        return false;
    const String bracket = TrimmedOf(path.substr(p, q - p));
    const View inside = ViewOf(bracket);
    // A plain index such as "[2]" ends here, and the caller goes on with the ordinary path lookup.
    if (inside.find(u"FindFirst") == View::npos)
        return false;
    value = String();
    // Without a pair of quotes the value stays empty, and the caller then looks for the first
    // instance whose own value is empty.
    const std::size_t open = inside.find(u'\'');
    const std::size_t close = open == View::npos ? View::npos : inside.find(u'\'', open + 1);
    if (close != View::npos)
        value = TrimmedOf(inside.substr(open + 1, close - open - 1));
    groupTag = step;
    groupPrefix = StringOf(path.substr(0, p));
    // Two characters are skipped, the closing bracket and the separator behind it. The length test
    // matters when the path ends at the bracket: q + 2 is then past the end, where substr would
    // throw.
    childPath = q + 2 < path.size() ? StringOf(path.substr(q + 2)) : String();
    return true;
}

// Finds the field of a path within one block. The definition is checked first, with the indexes
// taken out of the path, so a tag unknown to the segment raises, while a defined field that the
// block does not hold gives false.
bool EvalContext::LocateExecutionField(const BlockPtrC& block, const String& tagPath, bool firstTermOnly,
                                       FieldPtrC& field) const
{
    field.Reset();
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = block->GetSegment();
    Holdwell::AutoPtrC<KelmarDef::FieldDef> fieldDef;
    if (segment.IsNull() ||
        !segment->FindFieldDefByPath(KelmarDef::RemoveIndexFromRepeatedGroupPath(tagPath), fieldDef, false))
        Faulter::ThrowException(u"FieldDef %s is not found in segment %s.", tagPath.SQuote(),
                                block->GetSegmentID().SQuote());

    String groupTag, groupPrefix, childPath, marked;
    // The marked instance is found by trying each index in turn: with prefix "GRP[" and i = 0 the
    // path tried is "GRP[0]".
    if (HasFirstGroupMark(tagPath, groupTag, groupPrefix, childPath, marked)) {
        const int count = block->GetChildFieldCount(groupTag);
        for (int i = 0; i < count; ++i) {
            FieldPtrC instance;
            String instancePath = groupPrefix;
            instancePath += Decimal(i);
            instancePath += u']';
            if (!block->FindDescendantField(instancePath, instance, false))
                continue;
            // The group's own value is compared, not that of a child. With firstTermOnly just its
            // first term has to equal the marked text; the match is exact, including case.
            const String own = firstTermOnly ? instance->GetFirstTermFromValue(GetDelimiterRule())
                                             : instance->GetPlainValue();
            // The first matching instance settles the result. When it lacks the child, the answer
            // is false and later instances with the same value are not tried.
            if (SameText(own, ViewOf(marked)))
                return instance->FindChildField(childPath, field, false);
        }
        return false;
    }

    String path = tagPath;
    // The processor works with this context and the block's segment to bring the path into normal
    // form. When it gives no result, the path is used as written.
    KelmarDef::EvalContextStackProcessor processor(*this, segment);
    String normalized;
    if (processor.NormalizeTagPath(path, normalized))
        path = normalized;
    return block->FindDescendantField(path, field, false);
}

// The shared lookup behind the value and index term readers: first the block, then the field in
// it. The second step relies on block and rest, which are complete only when the first returned
// true. Malformed paths and undefined tags raise through here to the caller.
bool EvalContext::LocateField_(const LightString& tagIDPath, bool firstTermOnly, FieldPtrC& field) const
{
    field.Reset();
    BlockPtrC block;
    String rest;
    return LocateExecutionBlock(tagIDPath, block, rest) &&
           LocateExecutionField(block, rest, firstTermOnly, field);
}

// False means no text, whether the block, the field or its value is missing; callers cannot tell
// these apart. The firstTermOnly flag governs both the choice of a marked group instance and the
// reading of the value found.
bool EvalContext::GetFieldValue(const LightString& tagPath, String& value, bool firstTermOnly) const
{
    value = String();
    FieldPtrC field;
    if (!LocateField_(tagPath, firstTermOnly, field))
        return false;
    value = firstTermOnly ? field->GetFirstTermFromValue(GetDelimiterRule()) : field->GetPlainValue();
    return !value.IsEmpty();
}

// Adds to the caller's list without clearing it, unlike GetIndexTerms. The path is resolved
// against whole values, since the split comes afterwards.
bool EvalContext::GetFieldValue(const LightString& tagPath, StringArray& values) const
{
    String value;
    if (!GetFieldValue(tagPath, value, false))
        return false;
    if (m_pDelimiterRule.IsNull()) {
        values.Add(value);
        return true;
    }
    StringArray parts;
    KelmarDef::DelimiterRule::Split(parts, value, m_pDelimiterRule);
    for (int i = 0; i < parts.Count(); ++i)
        values.Add(parts[i]);
    return true;
}

bool EvalContext::GetDataLinkValue(Holdwell::AutoPtr<KelmarDef::DataPath::Expression> dataPath,
                                   String& value) const
{
    value = String();
    if (dataPath.IsNull())
        return false;
    // A new context for each evaluation, so the path starts at the context block and not at an
    // object pushed by an earlier path.
    const Holdwell::AutoPtr<DataPathEvalContext> context(new DataPathEvalContext(m_pBlock));
    return dataPath->Evaluate(*context, value);
}

// Splits a field's value as its index does: the delimiter rule comes from the field's definition,
// not from the rule this context was built with.
void EvalContext::GetIndexTerms(const LightString& tagPath, StringArray& terms) const
{
    terms.RemoveAll();
    FieldPtrC field;
    if (!LocateField_(tagPath, false, field))
        return;
    KelmarDef::DelimiterRulePtrC rule;
    const Holdwell::AutoPtrC<KelmarDef::FieldDef> fieldDef = field->GetFieldDef();
    if (!fieldDef.IsNull()) {
        // Stops at the first index section that has a rule; entries after it have no say in how
        // the value is split.
        for (auto it = fieldDef->GetIndexEntriesIterator(); !it.AtEnd() && rule.IsNull(); it.Next()) {
            const KelmarDef::IndexSectionPtrC section = it.c_At()->GetIndexSection();
            if (!section.IsNull())
                rule = section->GetDelimiterRule();
        }
    }
    const String value = field->GetPlainValue();
    // Without a rule the whole value is the one term, and it is added even when empty.
    if (rule.IsNull()) {
        terms.Add(value);
        return;
    }
    const KelmarDef::DelimiterSetW delimiters = rule->GetDelimiters();
    // The stream holds the read position from one term to the next, so it is set up once, outside
    // the loop.
    Streams::MemTextReadStreamT<char16_t> stream(value);
    String term;
    int counter = -1;
    while (field->ReadIndexTerm(term, counter, stream, delimiters, rule->GetDelimiterMode())) {
        if (term.IsEmpty())
            Faulter::ThrowAssertException("!term.IsEmpty()", kFile, __LINE__);
        terms.Add(term);
    }
}

// Splits a group statement into its block and the group's tag. It differs from
// LocateExecutionBlock in that block names must match exactly, including case, and an empty rest
// still counts as success. ":PARENTBLOCK:.GRP" gives the parent block and "GRP".
bool EvalContext::GetRepeatedGroupParentBlock(const LightString& statement, BlockPtrC& block,
                                              String& rest) const
{
    rest = String();
    block = m_pBlock;
    if (m_pBlock.IsNull())
        return false;
    const View text = ViewOf(statement);
    std::u16string collected;
    for (std::size_t at = SkipSpace(text, 0); at < text.size();) {
        const char16_t c = text[at];
        if (c == u':') {
            // References must come before any other text. A space behind a reference is already
            // collected text, so a further reference after it raises too.
            if (!collected.empty())
                Faulter::ThrowException(u"Unexpected statement in statement: %s", String(statement));
            const std::size_t close = text.find(u':', at + 1);
            if (close == View::npos)
                Faulter::ThrowException(u"Unclosed field value in statement: %s", String(statement));
            const String name = TrimmedOf(text.substr(at + 1, close - at - 1));
            at = close + 1;
            if (!FollowReference(m_pBlock, name, false, block))
                return false;
            continue;
        }
        // Dots are dropped only while nothing is collected, which removes the one after a
        // reference; in "GRP.SUB" the dot stays. Spaces are collected as they come, which is why
        // the callers trim the tag.
        if (c != u'.' || !collected.empty())
            collected += c;
        ++at;
    }
    rest = String(collected.data(), static_cast<int>(collected.size()));
    return true;
}

// Zero stands both for a block that cannot be reached and for a group without instances.
int EvalContext::GetRepeatedGroupFieldsCount(const LightString& groupTagPath) const
{
    BlockPtrC block;
    String tag;
    if (!GetRepeatedGroupParentBlock(groupTagPath, block, tag))
        return 0;
    return block->GetChildFieldCount(Trimmed(tag));
}

// Lists the tags within a group, added to whatever the caller's list already holds. The first
// instance, index 0, is asked when there is one, and its tags appear once per child field, repeats
// included. Otherwise the list comes from the group's definition.
void EvalContext::GetRepeatedGroupDefinedFields(const LightString& groupTagPath, StringArray& tagIDs) const
{
    BlockPtrC block;
    String tag;
    if (!GetRepeatedGroupParentBlock(groupTagPath, block, tag))
        return;
    tag = Trimmed(tag);
    FieldPtrC group;
    if (block->FindChildField(FieldLocus(tag, 0), group)) {
        for (int i = 0; i < group->GetChildFieldCount(); ++i)
            tagIDs.Add(group->GetChildField(i)->GetTagID());
        return;
    }
    Holdwell::AutoPtrC<KelmarDef::FieldDef> fieldDef;
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = block->GetSegment();
    if (!segment.IsNull())
        segment->FindFieldDefByPath(tag, fieldDef, false);
    // With neither an instance nor a definition there is nothing to list, and this is treated as a
    // broken precondition, not as an empty group.
    if (fieldDef.IsNull())
        Faulter::ThrowAssertException("!pFieldDef.IsEmpty()", kFile, __LINE__);
    for (auto it = fieldDef->GetChildFieldDefsIterator(); !it.AtEnd(); it.Next())
        tagIDs.Add(it.c_At()->GetTagID());
}

// Joins the group's own value and those of its direct children. With ';' as separator the parts
// "A", "" and "B" give "A; B": empty parts are passed over, so no separator stands alone. An
// instance that does not exist leaves the value empty.
void EvalContext::GetRepeatedGroupValue(const LightString& groupTagPath, int index, char16_t separator,
                                        String& value) const
{
    value = String();
    BlockPtrC block;
    String tag;
    FieldPtrC group;
    if (!GetRepeatedGroupParentBlock(groupTagPath, block, tag) ||
        !block->FindChildField(FieldLocus(Trimmed(tag), index), group))
        return;
    const auto append = [&](const String& part) {
        const String text = Trimmed(part);
        if (text.IsEmpty())
            return;
        if (!value.IsEmpty()) {
            value += separator;
            value += u' ';
        }
        value += text;
    };
    append(group->GetPlainValue());
    for (int i = 0; i < group->GetChildFieldCount(); ++i)
        append(group->GetChildField(i)->GetPlainValue());
}

// Answers the three counting variables as decimal text. For an unknown name it returns false and
// leaves value as the caller had it, unlike the other readers, which empty it first.
bool EvalContext::GetVariableValue(const LightString& name, String& value) const
{
    // Held as a DocNode pointer so that it can be compared by identity with parent nodes, which
    // may be the block itself or a field.
    const DocNode* block = m_pBlock.Get();
    if (SameName(name, u"ChildBlockCount")) {
        value = Decimal(m_pBlock->GetChildBlockCount());
        return true;
    }
    if (SameName(name, u"ChildFieldCount")) {
        // The current field comes first; without one, the parent node is used if it is a field,
        // and the block otherwise.
        if (!m_pField.IsNull())
            value = Decimal(m_pField->GetNonEmptyChildFieldCount());
        else if (m_pParentNode.IsNull() || m_pParentNode.Get() == block || !m_pParentNode->AsField_())
            value = Decimal(m_pBlock->GetNonEmptyChildFieldCount());
        else
            value = Decimal(m_pParentNode->AsField_()->GetChildFieldCount());
        return true;
    }
    if (SameName(name, u"NonEmptyNeighbourFieldCount")) {
        // An explicitly set parent node wins over the field's actual parent. A parent that is the
        // block or no field falls back to the block's count.
        const DocNode* parent = m_pParentNode.Get();
        if (!parent && !m_pField.IsNull())
            parent = m_pField->GetParent_();
        // The field itself is among its parent's children, so it is taken off when it has a value.
        // With three filled children, this one included, the answer is 2; if this one is empty, it
        // is 3.
        const int own = !m_pField.IsNull() && !m_pField->ValueIsEmpty() ? 1 : 0;
        const Field* parentField = parent && parent != block ? parent->AsField_() : nullptr;
        value = Decimal((parentField ? parentField->GetNonEmptyChildFieldCount()
                                     : m_pBlock->GetNonEmptyChildFieldCount()) -
                        own);
        return true;
    }
    return false;
}

// ---- as if the field did not exist --------------------------------------------------

EvalContext_EmptyField::EvalContext_EmptyField(const BlockPtrC& block) : m_pBlock(block) {}

EvalContext_EmptyField::~EvalContext_EmptyField() = default;

Holdwell::CoPtrC<KelmarDef::ISegment> EvalContext_EmptyField::GetSegment() const
{
    return {};
}

// The path is not even parsed, so one that would raise in EvalContext simply has no value here.
bool EvalContext_EmptyField::GetFieldValue(const LightString&, String& value, bool) const
{
    value = String();
    return false;
}

// Clears the list, where EvalContext adds to it.
bool EvalContext_EmptyField::GetFieldValue(const LightString&, StringArray& values) const
{
    values.RemoveAll();
    return false;
}

bool EvalContext_EmptyField::GetDataLinkValue(Holdwell::AutoPtr<KelmarDef::DataPath::Expression>,
                                              String& value) const
{
    value = String();
    return false;
}

void EvalContext_EmptyField::GetIndexTerms(const LightString&, StringArray& terms) const
{
    terms.RemoveAll();
}

int EvalContext_EmptyField::GetRepeatedGroupFieldsCount(const LightString&) const
{
    return 0;
}

void EvalContext_EmptyField::GetRepeatedGroupDefinedFields(const LightString&, StringArray& tagIDs) const
{
    tagIDs.RemoveAll();
}

void EvalContext_EmptyField::GetRepeatedGroupValue(const LightString&, int, char16_t, String& value) const
{
    value = String();
}

// Child counts are zero, as a field that does not exist has no children. Its neighbours are all
// the filled fields of the block, with nothing to subtract for the field itself. A null block is
// allowed here and counts as zero.
bool EvalContext_EmptyField::GetVariableValue(const LightString& name, String& value) const
{
    if (SameName(name, u"ChildBlockCount") || SameName(name, u"ChildFieldCount")) {
        value = Decimal(0);
        return true;
    }
    if (SameName(name, u"NonEmptyNeighbourFieldCount")) {
        value = Decimal(m_pBlock.IsNull() ? 0 : m_pBlock->GetNonEmptyChildFieldCount());
        return true;
    }
    return false;
}

// ---- data paths ------------------------------------------------------------------------

namespace {

// The object a stack value holds, when it is of class T.
template <class T>
Holdwell::AutoPtrC<T> HeldAs(const ZEPT::VariantValue& value)
{
    Holdwell::AutoPtrC<Holdwell::RefObjectBase> object;
    // A value that holds no object leaves the pointer null, and the cast below then fails just as
    // it does for an object of another class. Callers therefore see null in both cases and can try
    // one class after another.
    ZEPT::ConvertOrEmpty(object, value);
    if (!dynamic_cast<const T*>(object.Get()))
        return {};
    return Holdwell::AutoPtrC<T>(object);
}

} // namespace

// The block is where a path starts while the stack is empty; later steps work from the object on
// top.
DataPathEvalContext::DataPathEvalContext(const BlockPtrC& block) : m_block(block)
{
    if (m_block.IsNull())
        Faulter::ThrowAssertException("!m_block.IsEmpty()", kFile, __LINE__);
}

DataPathEvalContext::~DataPathEvalContext() = default;

// Resolves a document key through the definitions and session that the starting block belongs to:
// the key's type selects the document definition, and the session is asked for the document. A
// block outside a document has no session and gives false. Only a found document is pushed, so a
// failed step leaves the stack as it was.
bool DataPathEvalContext::GetDocument(String key, ZEPT::VariantValue& object)
{
    object = ZEPT::VariantValue();
    if (key.IsEmpty())
        return false;
    const KelmarDef::DocKey docKey(key);
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> blockDef = m_block->GetBlockDef();
    const Document* holder = m_block->GetDocument_();
    const DocumentSessionPtr session = holder ? holder->GetDocumentSession_() : DocumentSessionPtr();
    if (blockDef.IsNull() || session.IsNull())
        return false;
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = blockDef->GetDefinitionSet();
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    if (set.IsNull() || !set->FindDocumentDef(docKey.GetType_(), documentDef))
        return false;
    if (!session->FindDocumentValue_(documentDef, docKey, object))
        return false;
    Push(object);
    return true;
}

bool DataPathEvalContext::GetBlock(String blockRef, ZEPT::VariantValue& object)
{
    object = ZEPT::VariantValue();
    BlockPtrC found;
    // The references ".." and "\" have their special meaning only as the first step. With an
    // object on the stack they are looked up as ordinary block keys.
    if (IsEmptyStack()) {
        if (SameText(blockRef, u"..")) {
            found = m_block->GetParentBlock();
            // The root block has no parent, so ".." stays on the starting block instead of
            // failing.
            if (found.IsNull())
                found = m_block;
        } else if (SameText(blockRef, u"\\")) {
            const Holdwell::AutoPtrC<Document> document = m_block->GetDocument();
            if (!document.IsNull())
                found = document->GetRootBlock();
        } else {
            const Holdwell::AutoPtrC<Document> document = m_block->GetDocument();
            if (!document.IsNull())
                document->FindBlockByKey(KelmarDef::BlockKey(blockRef), found);
        }
    } else {
        // The top is read and left in place; the block found goes above it. It must be a document
        // or a block, and anything else, such as a field, raises.
        const ZEPT::VariantValue top = Peek(0);
        Holdwell::AutoPtrC<Document> document = HeldAs<Document>(top);
        if (document.IsNull()) {
            const BlockPtrC source = HeldAs<Block>(top);
            if (source.IsNull())
                Faulter::ThrowAssertException("!pSrcBlock.IsEmpty()", kFile, __LINE__);
            // The key is looked up in the whole document of that block, not just below the block.
            document = source->GetDocument();
        }
        if (!document.IsNull())
            document->FindBlockByKey(KelmarDef::BlockKey(blockRef), found);
    }
    if (found.IsNull())
        return false;
    object = ZEPT::VariantValue(found);
    Push(object);
    return true;
}

// Finds a child field by tag and repetition index, in the starting block for a first step and
// otherwise in the field or block on top of the stack. Pushing the result lets the next step go
// down into a group. A document on top has no fields of its own here, so the step gives false.
bool DataPathEvalContext::GetField(const LightString& tagID, int index, ZEPT::VariantValue& object)
{
    object = ZEPT::VariantValue();
    const FieldLocus locus{String(tagID), index};
    FieldPtrC found;
    if (IsEmptyStack()) {
        m_block->FindChildField(locus, found);
    } else {
        const ZEPT::VariantValue top = Peek(0);
        if (top.GetValue().IsNull())
            Faulter::ThrowAssertException("!::IsEmpty(varSrcObject)", kFile, __LINE__);
        if (const FieldPtrC field = HeldAs<Field>(top); !field.IsNull())
            field->FindChildField(locus, found);
        else if (const BlockPtrC block = HeldAs<Block>(top); !block.IsNull())
            block->FindChildField(locus, found);
    }
    if (found.IsNull())
        return false;
    object = ZEPT::VariantValue(found);
    Push(object);
    return true;
}

// Reads the field that the last step left on top, without removing it. An empty stack, a top that
// is no field and an empty text all give false.
bool DataPathEvalContext::GetFieldValue(String& value) const
{
    value = String();
    if (IsEmptyStack())
        return false;
    const FieldPtrC field = HeldAs<Field>(Peek(0));
    if (field.IsNull())
        return false;
    value = field->GetPlainValue();
    return !value.IsEmpty();
}

// Leaves the stack out of account: the tag is looked up among the starting block's own children,
// wherever the path has got to.
bool DataPathEvalContext::GetFieldValue(const LightString& tagID, int index, String& value) const
{
    value = String();
    FieldPtrC field;
    if (!m_block->FindChildField(FieldLocus{String(tagID), index}, field))
        return false;
    value = field->GetPlainValue();
    return !value.IsEmpty();
}

} // namespace KelmarDoc
