/*
 * Turns the elements of a path panel mask into an expression tree while the XML is being read. A
 * stack of open elements drives the work: a start tag is checked against kElements, becomes a node
 * and is joined to the content of the element on top, while a container waits for its end tag.
 * Markers such as kx:Or stand between their operands and rely on the tree built so far. The root's
 * end tag publishes the tree as the result, unless something failed since the root opened.
 * XMLPPLReader wraps the handler and hands that result out.
 */
#include "KelmarDef_XMLPPLReader.h"

#include "KelmarDef_ConditionExpressionsParser.h"
#include "KelmarDef_DefinitionSet.h"
#include "KelmarDef_FieldDef.h"
#include "KelmarDef_Segment.h"
#include "support/KelmarDef_Resources.h"

#include <Holdwell_Errors.h>
#include <Textura_NumberText.h>
#include <markwell_xmlhelpers.h>

#include <array>
#include <string_view>

namespace KelmarDef::PathPanelMask {

namespace {

using String = Textura::StringT<char16_t>;
using Markwell::XMLView;

// The known elements, in the order their names are tried.
enum Kind : int
{
    kGroup,
    kWrap,
    kLiteral,
    kField,
    kSeparator,
    kDataLink,
    kOr,
    kAnd,
    kIf,
    kElse,
    kElseIf,
    kIndexTerms,
    kRepeatedGroup,
    kTruncate,
    kKindCount,
    kRoot = kKindCount, // the root element, whatever its name
};

constexpr int kNoAttributesRead = -1;

// Parents are listed in the order the wrong-parent message names them. Elements
// that read no attributes ignore any they carry; the others refuse every attribute
// not listed. kx:IndexTerms may stand in any element that builds a node.
struct ElementRule
{
    const char16_t* name;
    // Slots past parentCount hold zero, which is also kGroup, so a search must stop at the count
    // and not at the end of the array.
    std::array<int, 7> parents;
    int parentCount;
    // The position here is also the position of the value that StartElement_ collects: for
    // kx:Field, FirstTermOnly is number 1 and is read from values[1].
    std::array<const char16_t*, 3> attributes;
    int attributeCount; // kNoAttributesRead: none read
    // Null when nothing is required; otherwise it must be the first attribute in the list, since
    // StartElement_ tests just values[0].
    const char16_t* required;
};

// clang-format off
constexpr ElementRule kElements[kKindCount] = {
    {u"kx:Group", {kGroup, kRoot, kIf, kIndexTerms, kRepeatedGroup, kTruncate}, 6,
     {}, kNoAttributesRead, nullptr},
    {u"kx:Wrap", {kGroup, kRoot, kIf, kIndexTerms, kRepeatedGroup, kTruncate, kWrap}, 7,
     {u"Prefix", u"Postfix"}, 2, nullptr},
    {u"kx:Literal", {kGroup, kRoot, kIf, kIndexTerms, kRepeatedGroup, kTruncate, kWrap}, 7,
     {u"Value"}, 1, nullptr},
    {u"kx:Field", {kGroup, kWrap, kRoot, kIf, kIndexTerms, kRepeatedGroup, kTruncate}, 7,
     {u"TagIDPath", u"FirstTermOnly", u"ImplicitRepeatedGroupChild"}, 3, u"TagIDPath"},
    {u"kx:Separator", {kGroup, kRoot, kIf, kIndexTerms, kRepeatedGroup, kTruncate, kWrap}, 7,
     {u"Value", u"Mode"}, 2, nullptr},
    {u"kx:DataLink", {kGroup, kWrap, kRoot, kIf}, 4,
     {u"DataPath"}, 1, u"DataPath"},
    {u"kx:Or", {kGroup, kRoot, kIf, kIndexTerms, kRepeatedGroup, kTruncate}, 6,
     {}, kNoAttributesRead, nullptr},
    {u"kx:And", {kGroup, kRoot, kIf, kIndexTerms, kRepeatedGroup, kTruncate}, 6,
     {}, kNoAttributesRead, nullptr},
    {u"kx:If", {kGroup, kWrap, kRoot, kIf, kIndexTerms, kRepeatedGroup, kTruncate}, 7,
     {u"Cond"}, 1, u"Cond"},
    {u"kx:Else", {kIf}, 1,
     {}, kNoAttributesRead, nullptr},
    {u"kx:ElseIf", {kIf}, 1,
     {u"Cond"}, 1, u"Cond"},
    {u"kx:IndexTerms", {kGroup, kRoot, kIf, kIndexTerms, kRepeatedGroup, kTruncate, kWrap}, 7,
     {u"TagIDPath", u"Delimiter"}, 2, u"TagIDPath"},
    {u"kx:RepeatedGroup", {kGroup, kWrap, kRoot, kIndexTerms, kIf, kTruncate}, 6,
     {u"TagIDPath", u"Delimiter"}, 2, u"TagIDPath"},
    {u"kx:Truncate", {kGroup, kRoot, kIf, kRepeatedGroup}, 4,
     {u"MaxLength", u"Ellipsis"}, 2, u"MaxLength"},
};
// clang-format on

std::u16string_view View(const XMLView& text)
{
    return std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length()));
}

// Names compare by their code units, exactly.
bool Is(const XMLView& a, const XMLView& b)
{
    return View(a) == View(b);
}

// The position in kElements is the Kind itself, so the table's rows must keep the order of the
// enumeration. A name that is not listed gives -1.
int FindKind(const XMLView& qName)
{
    for (int kind = 0; kind < kKindCount; ++kind)
        if (Is(qName, kElements[kind].name))
            return kind;
    return -1;
}

using Attributes = std::array<String, 3>;

// Called just for attributes that are present, so an absent one keeps the node's own default.
bool ReadBool(const XMLView& element, const XMLView& attribute, const String& value)
{
    bool result = false;
    Textura::StringIteratorT<char16_t> reader(value.c_str(), value.Length());
    if (!reader.GetBool(result))
        Markwell::ErrInvalidAttributeValue(element, attribute, value);
    return result;
}

// A marker takes its left operand from the content already read, so it can't come first in its
// element.
bool IsMarker(int kind)
{
    return kind == kSeparator || kind == kAnd || kind == kOr;
}

// A container is joined to its parent at its end tag. kx:If also holds content but is not one of
// these: it is joined at its start tag and filled afterwards through its token.
bool IsContainer(int kind)
{
    return kind == kGroup || kind == kWrap || kind == kIndexTerms || kind == kRepeatedGroup ||
           kind == kTruncate;
}

// Where content goes in the node of an open element: the sub-expression of a
// container, the branch being filled of a conditional.
ExpressionPtr GetTarget(const ExpressionPtr& holder)
{
    if (auto* inner = dynamic_cast<InnerTerm*>(holder.Get()))
        return inner->GetExpression();
    // A holder is either an InnerTerm or an IfOperator; the reference cast throws std::bad_cast
    // for anything else.
    auto& conditional = dynamic_cast<IfOperator&>(*holder);
    return conditional.IsExpectingFalseExpression() ? conditional.GetFalseExpression()
                                                    : conditional.GetTrueExpression();
}

void SetTarget(const ExpressionPtr& holder, ExpressionPtr value)
{
    if (auto* inner = dynamic_cast<InnerTerm*>(holder.Get())) {
        inner->SetExpression(value);
        return;
    }
    auto& conditional = dynamic_cast<IfOperator&>(*holder);
    if (conditional.IsExpectingFalseExpression())
        conditional.SetFalseExpression(value);
    else
        conditional.SetTrueExpression(value);
}

[[noreturn]] void ErrNotComplete()
{
    Private::ThrowResourceError(Private::IDS_ERR_MASK_EXPRESSION_NOT_COMPLETE,
                                "IDS_ERR_MASK_EXPRESSION_NOT_COMPLETE");
}

// Null passes: whether an element may be empty is decided by the caller.
void CheckComplete(const ExpressionPtr& content)
{
    if (!content.IsNull() && !content->IsComplete())
        ErrNotComplete();
}

// Every branch of a chain of conditionals must be complete: the content after a
// marker is checked here, when the chain's element closes.
void CheckBranches(const ExpressionPtr& head)
{
    const IfOperator* node = dynamic_cast<const IfOperator*>(head.Get());
    while (node) {
        CheckComplete(node->GetTrueExpression());
        const ExpressionPtr rest = node->GetFalseExpression();
        if (rest.IsNull())
            return;
        if (!rest->IsIfOperator()) {
            CheckComplete(rest);
            return;
        }
        node = dynamic_cast<const IfOperator*>(rest.Get());
    }
}

} // namespace

XMLPPLReaderImpl::XMLPPLReaderImpl(Markwell::XMLReaderWrapper* reader)
    : Markwell::XMLReaderImplBase(reader), m_Language(LCID_KELMAR_DEFAULT),
      m_RootElementName(u"kx:PathPanelMask")
{}

XMLPPLReaderImpl::~XMLPPLReaderImpl() = default;

// Drops the elements left open by a document that was broken off, so the next root finds an empty
// stack. The mask already read stays until that root opens.
void XMLPPLReaderImpl::Reset()
{
    Markwell::XMLReaderImplBase::Reset();
    m_Tokens.clear();
}

// Searches from the innermost open element outwards, so within nested groups the nearest one is
// found. The node is the one kept in the token, and the argument is left untouched when nothing
// matches.
bool XMLPPLReaderImpl::FindAncestorExpression(const String& name, Holdwell::AutoPtrC<Expression>& node) const
{
    for (auto it = m_Tokens.rbegin(); it != m_Tokens.rend(); ++it) {
        if (Is(it->name, name)) {
            node = it->node;
            return true;
        }
    }
    return false;
}

void XMLPPLReaderImpl::ErrBinaryExpressionLeft(const Textura::LightStringT<char16_t>& element) const
{
    Private::ThrowResourceError(Private::IDS_ERR_MASK_LEFT_PART_INVALID, "IDS_ERR_MASK_LEFT_PART_INVALID",
                                String(element).SQuote());
}

void XMLPPLReaderImpl::ErrInvalidMaxLengthAttribute() const
{
    Private::ThrowResourceError(Private::IDS_ERR_MASK_MAXLENGTH_NOT_POSITIVE,
                                "IDS_ERR_MASK_MAXLENGTH_NOT_POSITIVE");
}

// Whatever fails inside an open root spoils its mask: in a reader that goes on
// after errors the root's end must not hand out what was built around the failure.
void XMLPPLReaderImpl::DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                                      Markwell::XMLAttributesPtr attributes)
{
    try {
        StartElement_(qName, attributes);
    } catch (...) {
        m_bFailed = true;
        throw;
    }
}

void XMLPPLReaderImpl::DoEndElement(const XMLView&, const XMLView&, const XMLView& qName)
{
    try {
        EndElement_(qName);
    } catch (...) {
        m_bFailed = true;
        throw;
    }
}

// Parses a condition and accepts it only when it is complete. With inRepeatedGroup set and a
// kx:RepeatedGroup open around the element, field paths are tried in that group before the
// segment; otherwise the segment alone resolves them.
ConditionExpressions::ExpressionPtr XMLPPLReaderImpl::ParseCondition(const String& text,
                                                                     bool inRepeatedGroup) const
{
    ConditionExpressions::ExpressionPtr condition;
    Holdwell::AutoPtrC<Expression> group;
    if (inRepeatedGroup && FindAncestorExpression(String(u"kx:RepeatedGroup"), group)) {
        // Field references are looked up among the group's children first. Without a
        // segment there is nothing to find the group in: the null segment raises.
        const String path = dynamic_cast<const RepeatedGroup&>(*group).GetTagIDPath();
        Holdwell::AutoPtrC<FieldDef> groupDef;
        if (!m_pSegment->FindFieldDefByPath(path, groupDef, false))
            Private::ThrowResourceError(Private::IDS_ERR_MASK_FIELDDEF_NOT_FOUND,
                                        "IDS_ERR_MASK_FIELDDEF_NOT_FOUND", path.SQuote(),
                                        m_pSegment->GetID().SQuote());
        // The lambda keeps its own reference to the segment and the group's definition, and it
        // answers just whether a path exists; the field it finds is dropped.
        const Holdwell::CoPtrC<ISegment> segment = m_pSegment;
        ConditionExpressions::Parser parser([groupDef, segment](const String& fieldPath) {
            Holdwell::AutoPtrC<FieldDef> found;
            return groupDef->FindChildFieldDef(fieldPath, found) ||
                   segment->FindFieldDefByPath(fieldPath, found, false);
        });
        parser.Run(text, condition);
    } else {
        ConditionExpressions::Parser parser(m_pSegment);
        parser.Run(text, condition);
    }
    if (condition.IsNull() || !condition->IsComplete())
        Private::ThrowResourceError(Private::IDS_ERR_MASK_INVALID_CONDITION,
                                    "IDS_ERR_MASK_INVALID_CONDITION");
    return condition;
}

void XMLPPLReaderImpl::StartElement_(const XMLView& qName, const Markwell::XMLAttributesPtr& attributes)
{
    if (Is(qName, m_RootElementName)) {
        if (!m_Tokens.empty())
            Markwell::ErrMustBeRootElement(m_RootElementName);
        // A new mask: what an earlier root gave is not this one's.
        m_pResult = ExpressionPtr();
        m_nElements = 0;
        m_bFailed = false;
        // The root gets a Parentheses node as a holder, so that GetTarget and SetTarget treat it
        // like a group. It is taken off again at the end tag.
        m_Tokens.push_back(Token{m_RootElementName, kRoot, ExpressionPtr(New<Parentheses>())});
        return;
    }
    const int kind = FindKind(qName);
    if (kind < 0)
        return; // unknown: nothing opens, so its end tag fails
    if (m_Tokens.empty())
        Markwell::ErrInvalidRootElement(qName);
    const ElementRule& rule = kElements[kind];

    const int parentKind = m_Tokens.back().kind;
    bool parentAccepted = false;
    for (int i = 0; i < rule.parentCount; ++i)
        parentAccepted = parentAccepted || rule.parents[static_cast<std::size_t>(i)] == parentKind;
    if (!parentAccepted) {
        std::array<XMLView, 7> names;
        for (int i = 0; i < rule.parentCount; ++i) {
            const int parent = rule.parents[static_cast<std::size_t>(i)];
            names[static_cast<std::size_t>(i)] =
                parent == kRoot ? XMLView(m_RootElementName) : XMLView(kElements[parent].name);
        }
        // The counts in kElements are 1, 4, 6 and 7, with 7 handled by the default. The cases have
        // no break and rely on the error call not returning. A rule with another count needs its
        // own case here.
        switch (rule.parentCount) {
        case 1:
            Markwell::ErrParentElementExpected(qName, names[0]);
        case 4:
            Markwell::ErrParentElementExpected(qName, names[0], names[1], names[2], names[3]);
        case 6:
            Markwell::ErrParentElementExpected(qName, names[0], names[1], names[2], names[3], names[4],
                                               names[5]);
        default:
            Markwell::ErrParentElementExpected(qName, names[0], names[1], names[2], names[3], names[4],
                                               names[5], names[6]);
        }
    }

    // An attribute that is absent and one that is empty both leave an empty string here; present
    // tells them apart where the difference matters, as for Mode. A required attribute that is
    // empty counts as missing.
    Attributes values;
    std::array<bool, 3> present{};
    if (rule.attributeCount != kNoAttributesRead) {
        const int count = attributes ? attributes->Count() : 0;
        for (int i = 0; i < count; ++i) {
            XMLView name;
            XMLView value;
            attributes->Get(i, name, value);
            int index = 0;
            while (index < rule.attributeCount && !Is(name, rule.attributes[static_cast<std::size_t>(index)]))
                ++index;
            if (index == rule.attributeCount)
                Markwell::ErrUnrecognizedAttribute(qName, name);
            values[static_cast<std::size_t>(index)] = String(value);
            present[static_cast<std::size_t>(index)] = true;
        }
        // Every element has at most one required attribute, the first it reads.
        if (rule.required && values[0].IsEmpty())
            Markwell::ErrAttributeMissing(qName, rule.required);
    }

    // Counted after the checks above, once for each accepted element, markers included. The root
    // is not counted: it sets the count back to zero.
    if (++m_nElements > kMaxElements)
        Private::ThrowResourceError(Private::IDS_ERR_MASK_TOO_MANY_ELEMENTS, "IDS_ERR_MASK_TOO_MANY_ELEMENTS",
                                    kMaxElements);

    // This reference is used just up to the push that ends each path, because a push may
    // invalidate it.
    Token& parent = m_Tokens.back();
    if (kind == kElse) {
        // kx:Else holds nothing itself: it switches the conditional to its false branch, so that
        // siblings after it go there. In a kx:If with the literal a, kx:Else and the literal b, a
        // becomes the true branch and b the false one.
        dynamic_cast<IfOperator&>(*parent.node).SetExpectingFalseExpression();
        m_Tokens.push_back(Token{String(qName), kind, ExpressionPtr()});
        return;
    }
    if (kind == kElseIf) {
        // Its condition is the segment's, also inside a repeated group.
        const ExpressionPtr next(PathPanelMask::New<IfOperator>(ParseCondition(values[0], false),
                                                                ExpressionPtr(), ExpressionPtr()));
        dynamic_cast<IfOperator&>(*parent.node).SetFalseExpression(next);
        // The open kx:If now stands for the new conditional, so the siblings that follow, and a
        // later kx:Else, go to it.
        parent.node = next;
        m_Tokens.push_back(Token{String(qName), kind, ExpressionPtr()});
        return;
    }

    ExpressionPtr node;
    switch (kind) {
    case kGroup:
        node = ExpressionPtr(New<Parentheses>());
        break;
    case kWrap:
        node = ExpressionPtr(New<Wrap>(values[0], values[1]));
        break;
    case kLiteral:
        node = ExpressionPtr(New<Literal>(values[0]));
        break;
    case kField: {
        // Both switches are touched only when written, so a field without them keeps the defaults
        // of its constructor.
        const Holdwell::AutoPtr<Field> field = New<Field>(values[0]);
        if (present[1])
            field->SetEvaluateResultMode(ReadBool(qName, rule.attributes[1], values[1])
                                             ? Field::ermFirstTermOnly
                                             : Field::ermAllTerms);
        if (present[2])
            field->SetImplicitRepeatedGroupChild(ReadBool(qName, rule.attributes[2], values[2]));
        node = ExpressionPtr(field);
        break;
    }
    case kSeparator: {
        const Holdwell::AutoPtr<Separator> separator = New<Separator>(values[0]);
        if (present[1]) {
            SeparatorMode mode = smBoth;
            if (!StringWToEnum(values[1], mode))
                Markwell::ErrInvalidAttributeValue(qName, rule.attributes[1], values[1]);
            separator->SetMode(mode);
        }
        node = ExpressionPtr(separator);
        break;
    }
    case kDataLink:
        node = ExpressionPtr(New<DataLink>(values[0]));
        break;
    case kOr:
        node = ExpressionPtr(New<Alter>());
        break;
    case kAnd:
        node = ExpressionPtr(New<Concat>());
        break;
    case kIf:
        // Here a surrounding repeated group takes part in the lookup, which is not so for
        // kx:ElseIf above.
        node = ExpressionPtr(PathPanelMask::New<IfOperator>(ParseCondition(values[0], true), ExpressionPtr(),
                                                            ExpressionPtr()));
        break;
    case kIndexTerms: {
        const Holdwell::AutoPtr<IndexTerms> terms = New<IndexTerms>(values[0]);
        terms->SetDelimiter(values[1]);
        node = ExpressionPtr(terms);
        break;
    }
    case kRepeatedGroup: {
        const Holdwell::AutoPtr<RepeatedGroup> group = New<RepeatedGroup>(values[0]);
        group->SetDelimiter(values[1]);
        node = ExpressionPtr(group);
        break;
    }
    case kTruncate: {
        // The decimal number at the start counts; what follows it is ignored.
        int maxLength = 0;
        // By this, 12abc counts as 12, while 0 and -3 are refused.
        if (!values[0].ToInt(maxLength, 0, 10, false) || maxLength <= 0)
            ErrInvalidMaxLengthAttribute();
        const Holdwell::AutoPtr<Truncate> truncate = New<Truncate>(maxLength);
        if (present[1])
            truncate->SetEllipsis(ReadBool(qName, rule.attributes[1], values[1]));
        node = ExpressionPtr(truncate);
        break;
    }
    }

    if (IsContainer(kind)) {
        // Joined when it closes, with its content read.
        m_Tokens.push_back(Token{String(qName), kind, node});
        return;
    }
    const ExpressionPtr target = GetTarget(parent.node);
    if (IsMarker(kind)) {
        // No left operand: a marker as the first child raises this, and so does one directly after
        // kx:Else, where the branch being filled is still empty.
        if (target.IsNull())
            ErrBinaryExpressionLeft(qName);
        // Two markers in a row: where the open operator binds at least as tightly,
        // placing the marker reports it; elsewhere the marker would be placed around
        // or inside the open operator and leave a tree that cannot be written.
        if (!target->IsComplete() && target->GetPriority() < node->GetPriority())
            ErrNotComplete();
    }
    // The first node becomes the content itself. Later ones go through AppendRight, whose result
    // must be stored back, since the new node may have become the top of the tree.
    SetTarget(parent.node, target.IsNull() ? node : target->AppendRight(node));
    // Just kx:If keeps its node, for the content still to come. Other tokens here carry null,
    // which GetTarget never sees because no rule names their kinds as a parent.
    m_Tokens.push_back(Token{String(qName), kind, kind == kIf ? node : ExpressionPtr()});
}

void XMLPPLReaderImpl::EndElement_(const XMLView& qName)
{
    // The end tag must match the innermost open element. After an unknown element that is its
    // parent, whose name goes into the error.
    if (m_Tokens.empty())
        Markwell::ErrElementNotOpen(qName);
    if (!Is(m_Tokens.back().name, qName))
        Markwell::ErrElementNotClosed(m_Tokens.back().name);
    // Copied before the pop, which destroys the token; from here on the top of the stack is the
    // parent.
    const Token closed = m_Tokens.back();
    m_Tokens.pop_back();

    if (closed.kind == kRoot) {
        // The mask element is over whatever it held: a front reader takes control
        // back now, and finds no mask when it failed.
        m_nCompletionStatus = 1;
        // The Parentheses node was just the holder, so its content alone becomes the mask.
        const ExpressionPtr content = dynamic_cast<Parentheses&>(*closed.node).GetExpression();
        // m_pResult is still the null set when the root opened.
        if (m_bFailed)
            return;
        if (content.IsNull())
            Private::ThrowResourceError(Private::IDS_ERR_MASK_EMPTY, "IDS_ERR_MASK_EMPTY");
        CheckComplete(content);
        m_pResult = content;
        return;
    }
    if (closed.kind == kIf) {
        CheckBranches(closed.node);
        return;
    }
    if (!IsContainer(closed.kind))
        return;
    const ExpressionPtr content = dynamic_cast<InnerTerm&>(*closed.node).GetExpression();
    // Groups and wraps need content to be written and evaluated; iterations and
    // truncations are written without it and read back so.
    if (content.IsNull() && (closed.kind == kGroup || closed.kind == kWrap))
        Private::ThrowResourceError(Private::IDS_ERR_MASK_ELEMENT_EMPTY, "IDS_ERR_MASK_ELEMENT_EMPTY",
                                    closed.name.SQuote());
    CheckComplete(content);
    // The stack can't be empty: a container opens just under another element, and the root at the
    // bottom closes last.
    const Token& holder = m_Tokens.back();
    const ExpressionPtr target = GetTarget(holder.node);
    SetTarget(holder.node, target.IsNull() ? closed.node : target->AppendRight(closed.node));
}

XMLPPLReader::XMLPPLReader(unsigned long language, Holdwell::CoPtrC<ISegment> segment, bool threadSafe)
    : Markwell::XMLReaderWrapper(threadSafe)
{
    // The settings are made through the concrete type before the handler is handed over, as
    // m_pImpl knows it by its base class.
    auto handler = std::make_unique<XMLPPLReaderImpl>(this);
    handler->SetLanguage(language);
    handler->SetSegment(segment);
    m_pImpl = std::move(handler);
}

XMLPPLReader::~XMLPPLReader() = default;

// Casts the held handler back to the concrete type; an empty pointer or a handler of another type
// raises the invalid cast error.
XMLPPLReaderImpl& XMLPPLReader::GetHandler() const
{
    auto* handler = dynamic_cast<XMLPPLReaderImpl*>(m_pImpl.get());
    if (!handler)
        Holdwell::ThrowError_InvalidCast_("Markwell::XMLReaderImplBase",
                                          "KelmarDef::PathPanelMask::XMLPPLReaderImpl");
    return *handler;
}

// Null before a mask has been read to its end tag, and after one that failed.
ExpressionPtr XMLPPLReader::GetExpression() const
{
    return GetHandler().GetExpression();
}

} // namespace KelmarDef::PathPanelMask
