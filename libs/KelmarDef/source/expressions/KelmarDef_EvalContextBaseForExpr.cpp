#include "KelmarDef_EvalContextBaseForExpr.h"

namespace KelmarDef {

EvalContextBase::Stack::Stack(EvalContextBase& context, const ZEPT::VariantValue& value) : m_Context(context)
{
    m_Context.Push(value);
}

EvalContextBase::Stack::~Stack()
{
    try {
        m_Context.Pop();
    } catch (...) {
        // A guard never throws from its end; the stack is the context's concern.
    }
}

EvalContextBase::EvalContextBase() = default;
EvalContextBase::~EvalContextBase() = default;

int EvalContextBase::StackCount() const
{
    return m_Stack.Count();
}

void EvalContextBase::Push(ZEPT::VariantValue value)
{
    m_Stack.Push(value);
}

void EvalContextBase::Pop()
{
    m_Stack.Pop();
}

ZEPT::VariantValue EvalContextBase::Peek(int depth) const
{
    return m_Stack.Peek(depth);
}

void EvalContextBase::EmptyStack()
{
    m_Stack.Empty();
}

bool EvalContextBase::IsEmptyStack() const
{
    return m_Stack.IsEmpty();
}

DataPathEvalContextBase::DataPathEvalContextBase() = default;
DataPathEvalContextBase::~DataPathEvalContextBase() = default;

void DataPathEvalContextBase::Push(ZEPT::VariantValue value)
{
    m_Stack.Push(value);
}

ZEPT::VariantValue DataPathEvalContextBase::Peek(int depth) const
{
    return m_Stack.Peek(depth);
}

void DataPathEvalContextBase::EmptyStack()
{
    m_Stack.Empty();
}

bool DataPathEvalContextBase::IsEmptyStack() const
{
    return m_Stack.IsEmpty();
}

} // namespace KelmarDef
