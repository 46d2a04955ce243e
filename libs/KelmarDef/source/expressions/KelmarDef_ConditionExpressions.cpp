#include "KelmarDef_ConditionExpressions.h"

#include "KelmarDef_TagPaths.h"

#include <Faulter_Errors.h>
#include <Holdwell_Errors.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Textura_Compare.h>
#include <Textura_NumberText.h>
#include <vosk_ComErrors.h>

#include <platform/dispatch.h>
#include <platform/oleaut.h>
#include <platform/script.h>

namespace KelmarDef::ConditionExpressions {

namespace {

constexpr const char* kFile = "KelmarDef_ConditionExpressions";

#define CONDITION_ASSERT(cond, text)                                                                         \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::Faulter::ThrowAssertException(text, kFile, __LINE__);                                          \
    } while (0)

// The two text forms write the same characters; the narrow one converts texts to
// the ANSI code page.
void Put(TextW& stream, const char* ascii)
{
    for (; *ascii; ++ascii)
        stream.WriteChar(static_cast<char16_t>(*ascii));
}
void Put(TextA& stream, const char* ascii)
{
    stream.WriteString(ascii);
}
void Put(TextW& stream, const Textura::StringT<char16_t>& text)
{
    stream.WriteString(text);
}
void Put(TextA& stream, const Textura::StringT<char16_t>& text)
{
    stream.WriteString(Textura::StringT<char>(text));
}

const char* ComparisonOperator(std::uint32_t code)
{
    switch (code) {
    case CMP_EQ:
        return " eq ";
    case CMP_NE:
        return " ne ";
    case CMP_LE:
        return " le ";
    case CMP_LT:
        return " lt ";
    case CMP_GE:
        return " ge ";
    case CMP_GT:
        return " gt ";
    }
    return " ?? ";
}

bool ComparisonHolds(std::uint32_t code, int c)
{
    switch (code) {
    case CMP_EQ:
        return c == 0;
    case CMP_NE:
        return c != 0;
    case CMP_LE:
        return c <= 0;
    case CMP_LT:
        return c < 0;
    case CMP_GE:
        return c >= 0;
    case CMP_GT:
        return c > 0;
    }
    return false;
}

// The operand's value as a text, or as a truth value, in a literal of its own.
StringLiteralPtr EvaluateText(const Expression& expression, const EvalContextBase& context)
{
    LiteralPtr value(New<StringLiteral>());
    expression.Evaluate(context, value);
    return value->AsStringLiteral();
}

BoolLiteralPtr EvaluateBool(const Expression& expression, const EvalContextBase& context)
{
    LiteralPtr value(New<StringLiteral>());
    expression.Evaluate(context, value);
    return value->AsBoolLiteral();
}

template <class P>
LiteralPtr AsLiteral(const P& p)
{
    return LiteralPtr(p);
}

} // namespace

// ---- Expression -----------------------------------------------------------------------

Expression::~Expression() = default;

void Expression::AddIndexToRepeatedGroupField(int) {}

void Expression::Evaluate(const EvalContextBase& context, bool& result) const
{
    LiteralPtr value(New<BoolLiteral>(result));
    Evaluate(context, value);
    if (value->IsBoolLiteral())
        result = static_cast<const BoolLiteral&>(*value).GetValue();
    else if (value->IsStringLiteral())
        result = StringLiteral::ToBool(static_cast<const StringLiteral&>(*value).GetValue());
}

void Expression::Evaluate(const EvalContextBase& context, Textura::StringT<char16_t>& result) const
{
    LiteralPtr value(New<StringLiteral>(result));
    Evaluate(context, value);
    if (!value->IsStringLiteral())
        Holdwell::ThrowError_InvalidCast_("KelmarDef::ConditionExpressions::BoolLiteral",
                                          "KelmarDef::ConditionExpressions::StringLiteral");
    result = static_cast<const StringLiteral&>(*value).GetValue();
}

Textura::StringT<char16_t> Expression::GetDbgString() const
{
    auto stream = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    const Holdwell::CoPtr<TextW> writer(stream);
    DbgWrite(*writer);
    return stream->GetString();
}

// ---- literals -------------------------------------------------------------------------

StringLiteral::StringLiteral() = default;
StringLiteral::StringLiteral(const Textura::StringT<char16_t>& value) : m_Value(value) {}

void StringLiteral::DbgWrite(TextA& stream) const
{
    Put(stream, m_Value.SQuote());
}
void StringLiteral::DbgWrite(TextW& stream) const
{
    Put(stream, m_Value.SQuote());
}

void StringLiteral::Evaluate(const EvalContextBase&, LiteralPtr& result) const
{
    result = AsLiteral(New<StringLiteral>(m_Value));
}

BoolLiteralPtr StringLiteral::AsBoolLiteral()
{
    return New<BoolLiteral>(ToBool(m_Value));
}

StringLiteralPtr StringLiteral::Self()
{
    StringLiteralPtr self;
    self.Attach(this, true);
    return self;
}

bool StringLiteral::ToBool(const Textura::StringT<char16_t>& text)
{
    bool value = false;
    Textura::StringIteratorT<char16_t> reader(text.c_str(), text.Length());
    if (reader.GetBool(value))
        return value;
    return !text.IsEmpty();
}

BoolLiteral::BoolLiteral(bool value) : m_Value(value) {}

void BoolLiteral::DbgWrite(TextA& stream) const
{
    Put(stream, m_Value ? "true" : "false");
}
void BoolLiteral::DbgWrite(TextW& stream) const
{
    Put(stream, m_Value ? "true" : "false");
}

void BoolLiteral::Evaluate(const EvalContextBase&, LiteralPtr& result) const
{
    result = AsLiteral(New<BoolLiteral>(m_Value));
}

StringLiteralPtr BoolLiteral::AsStringLiteral()
{
    Textura::StringT<char16_t> text;
    text.FromBool(m_Value);
    return New<StringLiteral>(text);
}

BoolLiteralPtr BoolLiteral::Self()
{
    BoolLiteralPtr self;
    self.Attach(this, true);
    return self;
}

// ---- field references and variables ---------------------------------------------------

FieldRef::FieldRef(const Textura::StringT<char16_t>& tagIDPath) : m_strTagIDPath(tagIDPath)
{
    CONDITION_ASSERT(!m_strTagIDPath.IsEmpty(), "!m_strTagIDPath.IsEmpty()");
}

void FieldRef::AddIndexToRepeatedGroupField(int index)
{
    AddIndexToRepeatedGroupPath(m_strTagIDPath, index);
}

void FieldRef::DbgWrite(TextA& stream) const
{
    Put(stream, m_strTagIDPath);
}
void FieldRef::DbgWrite(TextW& stream) const
{
    Put(stream, m_strTagIDPath);
}

void FieldRef::Evaluate(const EvalContextBase& context, LiteralPtr& result) const
{
    if (m_strTagIDPath.IsEmpty())
        Faulter::ThrowException("%s: TagIDPath is empty.", "FieldRef::Evaluate");
    Textura::StringT<char16_t> value;
    context.GetFieldValue(m_strTagIDPath, value, false);
    result = AsLiteral(New<StringLiteral>(value));
}

Variable::Variable(const Textura::StringT<char16_t>& name) : m_Name(name) {}

namespace {

// "$" inside a name is doubled, as the parser reads it.
template <class S>
void WriteVariable(S& stream, const Textura::StringT<char16_t>& name)
{
    Textura::StringT<char16_t> text(u"$");
    for (int i = 0; i < name.Length(); ++i) {
        text += name[i];
        if (name[i] == u'$')
            text += u'$';
    }
    text += u'$';
    Put(stream, text);
}

} // namespace

void Variable::DbgWrite(TextA& stream) const
{
    WriteVariable(stream, m_Name);
}
void Variable::DbgWrite(TextW& stream) const
{
    WriteVariable(stream, m_Name);
}

void Variable::Evaluate(const EvalContextBase& context, LiteralPtr& result) const
{
    if (m_Name.IsEmpty())
        Faulter::ThrowException("%s: Variable name is empty.", "Variable::Evaluate");
    Textura::StringT<char16_t> value;
    if (context.GetVariableValue(m_Name, value))
        result = AsLiteral(New<StringLiteral>(value));
    else
        result = AsLiteral(New<BoolLiteral>(false));
}

// ---- parentheses ----------------------------------------------------------------------

Parentheses::Parentheses() = default;

Parentheses::Parentheses(const ExpressionPtr& pExpression) : m_pExpr(pExpression)
{
    CONDITION_ASSERT(!pExpression.IsNull(), "!pExpression.IsEmpty()");
}

namespace {

template <class S>
void WriteParentheses(S& stream, const ExpressionPtr& expr)
{
    Put(stream, "(");
    expr->DbgWrite(stream);
    Put(stream, ")");
}

} // namespace

void Parentheses::DbgWrite(TextA& stream) const
{
    WriteParentheses(stream, m_pExpr);
}
void Parentheses::DbgWrite(TextW& stream) const
{
    WriteParentheses(stream, m_pExpr);
}

void Parentheses::Evaluate(const EvalContextBase& context, LiteralPtr& result) const
{
    m_pExpr->Evaluate(context, result);
}

// ---- methods --------------------------------------------------------------------------

Method::Method(const Textura::StringT<char16_t>& name) : m_Name(name)
{
    if (m_Name.IsEmpty())
        Faulter::ThrowException("%s: Method name is empty.", "Method::Method");
}

namespace {

template <class S>
void WriteMethod(S& stream, const Textura::StringT<char16_t>& name, const ExpressionArray& params)
{
    Put(stream, name);
    Put(stream, "(");
    for (int i = 0; i < params.Count(); ++i) {
        if (i > 0)
            Put(stream, ",");
        params[i]->DbgWrite(stream);
    }
    Put(stream, ")");
}

} // namespace

void Method::DbgWrite(TextA& stream) const
{
    WriteMethod(stream, m_Name, m_Params);
}
void Method::DbgWrite(TextW& stream) const
{
    WriteMethod(stream, m_Name, m_Params);
}

MethodPtr Method::Create(const Textura::StringT<char16_t>& name)
{
    if (name == u"MatchRegExp")
        return MethodPtr(New<Method_MatchRegExp>());
    Faulter::ThrowException(u"Method %s is unsupported", name.SQuote());
}

void Method::SetParams(const ExpressionArray& params)
{
    const int expected = GetExpectedParamCount();
    if (expected != params.Count())
        Faulter::ThrowException(u"Method %s parameters error. Expected %u parameter(s), got %u.",
                                m_Name.SQuote(), static_cast<unsigned>(expected),
                                static_cast<unsigned>(params.Count()));
    m_Params = params;
}

// ---- MatchRegExp ----------------------------------------------------------------------

namespace {

enum
{
    kPattern,
    kIgnoreCase,
    kGlobal,
    kTest,
};

// A failed automation call: its code (the script error's own for an exception)
// and text.
struct CallResult
{
    HRESULT hr = S_OK;
    Textura::StringT<char16_t> message;
};

CallResult Invoke(IDispatch* object, DISPID id, WORD flags, VARIANT* arg, VARIANT* result)
{
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{arg, nullptr, arg ? 1u : 0u, 0u};
    if (flags == DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    EXCEPINFO info{};
    CallResult call;
    call.hr = object->Invoke(id, IID_NULL, 0, flags, &params, result, &info, nullptr);
    if (call.hr == DISP_E_EXCEPTION) {
        if (info.scode != 0)
            call.hr = info.scode;
        if (info.bstrDescription)
            call.message = Textura::StringT<char16_t>(info.bstrDescription,
                                                      static_cast<int>(SysStringLen(info.bstrDescription)));
    }
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrHelpFile);
    if (FAILED(call.hr) && call.message.IsEmpty())
        call.message = vosk::GetMessageFromComError(call.hr);
    return call;
}

[[noreturn]] void Raise(const CallResult& call)
{
    Faulter::ThrowExceptionWithCode_(call.hr, call.message.c_str(), call.message.Length());
}

void Check(const CallResult& call)
{
    if (FAILED(call.hr))
        Raise(call);
}

// A BSTR argument owned for the length of one call.
class TextArg
{
public:
    explicit TextArg(const Textura::StringT<char16_t>& text)
    {
        VariantInit(&m_Value);
        m_Value.vt = VT_BSTR;
        m_Value.bstrVal = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.Length()));
        if (!m_Value.bstrVal)
            vosk::CheckComError(E_OUTOFMEMORY);
    }
    ~TextArg() { VariantClear(&m_Value); }
    TextArg(const TextArg&) = delete;
    TextArg& operator=(const TextArg&) = delete;
    VARIANT* Get() { return &m_Value; }

private:
    VARIANT m_Value;
};

VARIANT BoolArg(bool value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// Test(text): the call's outcome and, when it succeeded, whether it matched.
CallResult Test(IDispatch* object, DISPID id, const Textura::StringT<char16_t>& text, bool& matched)
{
    TextArg arg(text);
    VARIANT result;
    VariantInit(&result);
    CallResult call = Invoke(object, id, DISPATCH_METHOD, arg.Get(), &result);
    matched = SUCCEEDED(call.hr) && result.vt == VT_BOOL && result.boolVal == VARIANT_TRUE;
    VariantClear(&result);
    return call;
}

} // namespace

Method_MatchRegExp::Method_MatchRegExp() : Method(u"MatchRegExp") {}
Method_MatchRegExp::~Method_MatchRegExp() = default;

void Method_MatchRegExp::Evaluate(const EvalContextBase& context, LiteralPtr& result) const
{
    CONDITION_ASSERT(m_Params.Count() == 2, "m_Params.Count() == 2");
    LiteralPtr term(New<StringLiteral>());
    m_Params[0]->Evaluate(context, term);
    if (!term->IsStringLiteral())
        Faulter::ThrowException(u"Expected string literals in MatchRegExp method, 1-st patameter 'term'");
    const Textura::StringT<char16_t> text = term->AsStringLiteral()->GetValue();
    LiteralPtr regexp(New<StringLiteral>());
    m_Params[1]->Evaluate(context, regexp);
    if (!regexp->IsStringLiteral())
        Faulter::ThrowException(u"Expected string literals in MatchRegExp method, 2-nd parameter 'regexp'");
    const Textura::StringT<char16_t> pattern = regexp->AsStringLiteral()->GetValue();
    result = AsLiteral(New<BoolLiteral>(Match(text, pattern)));
}

bool Method_MatchRegExp::Match(const Textura::StringT<char16_t>& text,
                               const Textura::StringT<char16_t>& pattern) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_pRegExp.IsNull()) {
        IDispatch* object = nullptr;
        vosk::CheckComError(platform::script::CreateRegExpObject(CLSID_RegExp, IID_IDispatch,
                                                                 reinterpret_cast<void**>(&object)));
        Holdwell::CoPtr<IDispatch> created(object);
        static const char16_t* const kNames[] = {u"Pattern", u"IgnoreCase", u"Global", u"Test"};
        for (int i = 0; i < 4; ++i) {
            LPOLESTR name = const_cast<LPOLESTR>(kNames[i]);
            vosk::CheckComError(created->GetIDsOfNames(IID_NULL, &name, 1, 0, &m_DispIds[i]));
        }
        m_pRegExp = created;
        m_bPatternSet = false;
    }
    IDispatch* object = m_pRegExp.Get();
    if (!m_bPatternSet || !(m_Pattern == pattern)) {
        m_bPatternSet = false;
        TextArg patternArg(pattern);
        Check(Invoke(object, m_DispIds[kPattern], DISPATCH_PROPERTYPUT, patternArg.Get(), nullptr));
        VARIANT ignoreCase = BoolArg(!m_bCaseSensitive);
        Check(Invoke(object, m_DispIds[kIgnoreCase], DISPATCH_PROPERTYPUT, &ignoreCase, nullptr));
        VARIANT global = BoolArg(true);
        Check(Invoke(object, m_DispIds[kGlobal], DISPATCH_PROPERTYPUT, &global, nullptr));
        // A pattern is checked on the empty text, so that a bad one fails whatever
        // the text.
        bool matched = false;
        CallResult check = Test(object, m_DispIds[kTest], Textura::StringT<char16_t>(), matched);
        if (FAILED(check.hr)) {
            if (check.message.IsEmpty())
                check.message = u"Invalid expression";
            Raise(check);
        }
        m_Pattern = pattern;
        m_bPatternSet = true;
    }
    bool matched = false;
    Check(Test(object, m_DispIds[kTest], text, matched));
    return matched;
}

// ---- operators ------------------------------------------------------------------------

UnaryExpression::UnaryExpression() = default;
UnaryExpression::UnaryExpression(const ExpressionPtr& pExpr) : m_pExpr(pExpr) {}

bool UnaryExpression::IsComplete() const
{
    return !m_pExpr.IsNull() && m_pExpr->IsComplete();
}

namespace {

void CheckUnary(const ExpressionPtr& expr, int priority)
{
    CONDITION_ASSERT(!expr.IsNull(), "!m_pExpr.IsEmpty()");
    CONDITION_ASSERT(expr->GetPriority() >= priority, "m_pExpr->GetPriority() >= PRIORITY_BOOL_NOT");
}

template <class S>
void WriteNot(S& stream, const ExpressionPtr& expr)
{
    CheckUnary(expr, PRIORITY_BOOL_NOT);
    Put(stream, " NOT ");
    expr->DbgWrite(stream);
}

} // namespace

void BoolNot::DbgWrite(TextA& stream) const
{
    WriteNot(stream, m_pExpr);
}
void BoolNot::DbgWrite(TextW& stream) const
{
    WriteNot(stream, m_pExpr);
}

void BoolNot::Evaluate(const EvalContextBase& context, LiteralPtr& result) const
{
    CheckUnary(m_pExpr, PRIORITY_BOOL_NOT);
    BoolLiteralPtr value = EvaluateBool(*m_pExpr, context);
    value->SetValue(!value->GetValue());
    result = AsLiteral(value);
}

BinaryExpression::BinaryExpression() = default;
BinaryExpression::BinaryExpression(const ExpressionPtr& pLeft, const ExpressionPtr& pRight)
    : m_pLeftExpr(pLeft), m_pRightExpr(pRight)
{}

bool BinaryExpression::IsComplete() const
{
    return !m_pRightExpr.IsNull() && m_pRightExpr->IsComplete() && !m_pLeftExpr.IsNull() &&
           m_pLeftExpr->IsComplete();
}

void BinaryExpression::CheckOperands(int priority) const
{
    CONDITION_ASSERT(!m_pLeftExpr.IsNull(), "!m_pLeftExpr.IsEmpty()");
    CONDITION_ASSERT(!m_pRightExpr.IsNull(), "!m_pRightExpr.IsEmpty()");
    const char* left = "m_pLeftExpr->GetPriority() >= PRIORITY_BOOL_OR";
    const char* right = "m_pRightExpr->GetPriority() >= PRIORITY_BOOL_OR";
    switch (priority) {
    case PRIORITY_CONCAT:
        left = "m_pLeftExpr->GetPriority() >= PRIORITY_CONCAT";
        right = "m_pRightExpr->GetPriority() >= PRIORITY_CONCAT";
        break;
    case PRIORITY_COMPARISON:
        left = "m_pLeftExpr->GetPriority() >= PRIORITY_COMPARISON";
        right = "m_pRightExpr->GetPriority() >= PRIORITY_COMPARISON";
        break;
    case PRIORITY_BOOL_AND:
        left = "m_pLeftExpr->GetPriority() >= PRIORITY_BOOL_AND";
        right = "m_pRightExpr->GetPriority() >= PRIORITY_BOOL_AND";
        break;
    }
    CONDITION_ASSERT(m_pLeftExpr->GetPriority() >= priority, left);
    CONDITION_ASSERT(m_pRightExpr->GetPriority() >= priority, right);
}

namespace {

template <class S>
void WriteBinary(S& stream, const ExpressionPtr& left, const char* op, const ExpressionPtr& right)
{
    left->DbgWrite(stream);
    Put(stream, op);
    right->DbgWrite(stream);
}

} // namespace

Comparison::Comparison(std::uint32_t code) : m_Code(code) {}
Comparison::Comparison(std::uint32_t code, const ExpressionPtr& pLeft, const ExpressionPtr& pRight)
    : BinaryExpression(pLeft, pRight), m_Code(code)
{}

template <class S>
void Comparison::Write(S& stream) const
{
    CheckOperands(PRIORITY_COMPARISON);
    WriteBinary(stream, m_pLeftExpr, ComparisonOperator(m_Code), m_pRightExpr);
}

void Comparison::DbgWrite(TextA& stream) const
{
    Write(stream);
}
void Comparison::DbgWrite(TextW& stream) const
{
    Write(stream);
}

void Comparison::Evaluate(const EvalContextBase& context, LiteralPtr& result) const
{
    const StringLiteralPtr left = EvaluateText(*m_pLeftExpr, context);
    const StringLiteralPtr right = EvaluateText(*m_pRightExpr, context);
    const Textura::StringT<char16_t>& a = left->GetValue();
    const Textura::StringT<char16_t>& b = right->GetValue();
    const int c = Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length());
    result = AsLiteral(New<BoolLiteral>(ComparisonHolds(m_Code, c)));
}

void Concat::DbgWrite(TextA& stream) const
{
    CheckOperands(PRIORITY_CONCAT);
    WriteBinary(stream, m_pLeftExpr, " + ", m_pRightExpr);
}
void Concat::DbgWrite(TextW& stream) const
{
    CheckOperands(PRIORITY_CONCAT);
    WriteBinary(stream, m_pLeftExpr, " + ", m_pRightExpr);
}

void Concat::Evaluate(const EvalContextBase& context, LiteralPtr& result) const
{
    CheckOperands(PRIORITY_CONCAT);
    const StringLiteralPtr left = EvaluateText(*m_pLeftExpr, context);
    const StringLiteralPtr right = EvaluateText(*m_pRightExpr, context);
    result = AsLiteral(New<StringLiteral>(left->GetValue() + right->GetValue()));
}

void BoolAnd::DbgWrite(TextA& stream) const
{
    CheckOperands(PRIORITY_BOOL_AND);
    WriteBinary(stream, m_pLeftExpr, " AND ", m_pRightExpr);
}
void BoolAnd::DbgWrite(TextW& stream) const
{
    CheckOperands(PRIORITY_BOOL_AND);
    WriteBinary(stream, m_pLeftExpr, " AND ", m_pRightExpr);
}

void BoolAnd::Evaluate(const EvalContextBase& context, LiteralPtr& result) const
{
    CheckOperands(PRIORITY_BOOL_AND);
    bool value = EvaluateBool(*m_pLeftExpr, context)->GetValue();
    if (value)
        value = EvaluateBool(*m_pRightExpr, context)->GetValue();
    result = AsLiteral(New<BoolLiteral>(value));
}

void BoolOr::DbgWrite(TextA& stream) const
{
    CheckOperands(PRIORITY_BOOL_OR);
    WriteBinary(stream, m_pLeftExpr, " OR ", m_pRightExpr);
}
void BoolOr::DbgWrite(TextW& stream) const
{
    CheckOperands(PRIORITY_BOOL_OR);
    WriteBinary(stream, m_pLeftExpr, " OR ", m_pRightExpr);
}

void BoolOr::Evaluate(const EvalContextBase& context, LiteralPtr& result) const
{
    CheckOperands(PRIORITY_BOOL_OR);
    bool value = EvaluateBool(*m_pLeftExpr, context)->GetValue();
    if (!value)
        value = EvaluateBool(*m_pRightExpr, context)->GetValue();
    result = AsLiteral(New<BoolLiteral>(value));
}

} // namespace KelmarDef::ConditionExpressions

// ---- placing nodes --------------------------------------------------------------------

namespace KelmarDef::ConditionExpressions {

namespace {

[[noreturn]] void ErrOperatorExpected()
{
    Faulter::ThrowException(u"Operator expected");
}

[[noreturn]] void ErrNotComplete()
{
    Faulter::ThrowException(u"Expression is not complete.");
}

BinaryExpression& AsBinary(const ExpressionPtr& node)
{
    return dynamic_cast<BinaryExpression&>(*node);
}

} // namespace

ExpressionPtr CombineExpressions(ExpressionPtr tree, ExpressionPtr node)
{
    if (tree->IsTerm()) {
        if (!node->IsBinaryExpression())
            ErrOperatorExpected();
        AsBinary(node).SetLeft(tree);
        return node;
    }
    if (node->GetPriority() < tree->GetPriority()) {
        if (!tree->IsComplete())
            ErrNotComplete();
        if (!node->IsBinaryExpression())
            ErrOperatorExpected();
        AsBinary(node).SetLeft(tree);
        return node;
    }
    // The node goes into the open side of the root: the operand of NOT, else the
    // right operand.
    UnaryExpression* unary = tree->IsUnaryExpression() ? &dynamic_cast<UnaryExpression&>(*tree) : nullptr;
    const ExpressionPtr open = unary ? unary->GetExpr() : AsBinary(tree).GetRight();
    ExpressionPtr placed;
    if (open.IsNull()) {
        placed = node;
    } else if (open->IsTerm()) {
        if (!node->IsBinaryExpression())
            ErrOperatorExpected();
        AsBinary(node).SetLeft(open);
        placed = node;
    } else if (open->IsUnaryExpression()) {
        placed = CombineExpressions(open, node);
    } else if (open->GetPriority() < node->GetPriority()) {
        placed = CombineExpressions(open, node);
    } else {
        if (!open->IsComplete())
            ErrNotComplete();
        if (!node->IsBinaryExpression())
            ErrOperatorExpected();
        AsBinary(node).SetLeft(open);
        placed = node;
    }
    if (unary)
        unary->SetExpr(placed);
    else
        AsBinary(tree).SetRight(placed);
    return tree;
}

} // namespace KelmarDef::ConditionExpressions
