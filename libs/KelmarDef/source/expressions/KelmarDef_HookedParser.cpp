#include "KelmarDef_HookedParser.h"

#include "KelmarDef_ConditionExpressionsParser.h"
#include "support/KelmarDef_Resources.h"

#include <Faulter_Errors.h>
#include <zunt_Functor.h>

namespace KelmarDef::Private {

namespace {

struct GuardedCall
{
    void (*step)(void*);
    void* context;
};

void InvokeGuarded(const GuardedCall& call)
{
    call.step(call.context);
}

} // namespace

void HookedParser::Error(int position, const Textura::StringT<char16_t>& message)
{
    if (m_bStopped)
        return;
    DoError(-1, position, message, Textura::StringT<char16_t>(), false);
}

void HookedParser::Start(const Textura::StringT<char16_t>& text)
{
    SetText(text);
    m_nNodes = 0;
    m_bStopped = false;
}

bool HookedParser::Deepen()
{
    if (m_bStopped)
        return false;
    if (++m_nNodes <= ConditionExpressions::kMaxExpressionDepth)
        return true;
    const Textura::StringT<char16_t> format =
        LoadStringW(IDS_ERR_EXPRESSION_TOO_DEEP, "IDS_ERR_EXPRESSION_TOO_DEEP");
    Lexmoor::ReaderBase::Error(-1, Pos(), format.c_str(), Pos(), ConditionExpressions::kMaxExpressionDepth);
    // Reported to a hook: the parse ends here, leaving every level as it is.
    m_bStopped = true;
    return false;
}

bool HookedParser::RunGuarded(void (*step)(void*), void* context)
{
    const GuardedCall call{step, context};
    zunt::ParamTraitsT<GuardedCall>::Holder holder{&call};
    const zunt::FunctorT<void (*)(const GuardedCall&), zunt::ParamTraitsT<GuardedCall>> functor(
        &InvokeGuarded);
    Faulter::ExceptionInfoPtr info;
    Faulter::SafeExecute_(&functor, &holder, info);
    if (!info)
        return true;
    Error(Pos(), Textura::StringT<char16_t>(Textura::StringT<char>(info->GetMessage())));
    return false;
}

} // namespace KelmarDef::Private
