// What the two batch processors of the client share in making, answering and
// taking in the server's answer.
#pragma once

#include <kelmardoc_documentservice.h>

#include <Holdwell_ComObj.h>

#include <utility>

namespace KelmarNetCli {
namespace Private {

template <class Processor, class... A>
Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor> CreateProcessor(A&&... args)
{
    const Holdwell::CoPtr<Processor> made(new Holdwell::UnknownImplT<Processor>(std::forward<A>(args)...),
                                          false);
    return Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>(made);
}

template <class Processor>
HRESULT AnswerProcessor(Processor* processor, REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarDoc::IKeyRangeProcessor>(iid, processor, object) ||
        Holdwell::AnswerInterface<Processor>(iid, processor, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// Adds the answer's counts and hands a message that is not empty to the handler.
template <class Answer>
void TakeCounts(const KelmarDoc::IKeyRangeProcessor* processor, const Answer& answer, int& processed,
                int& problematic, const KelmarDoc::IKeyRangeProcessor::LogHandler& writeToLog)
{
    processed += answer.GetProcessedCount();
    problematic += answer.GetProblematicCount();
    const Textura::StringT<char16_t> message = answer.GetLogMessage();
    if (!writeToLog.IsEmpty() && !message.IsEmpty())
        writeToLog(processor, message);
}

} // namespace Private
} // namespace KelmarNetCli
