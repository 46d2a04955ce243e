// What both batch processors of a file store share in making and answering.
#pragma once

#include <kelmardoc_documentservice.h>

#include <Holdwell_ComObj.h>

#include <utility>

namespace KelmarFile {
namespace Private {

template <class Processor, class... A>
Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor> Create(A&&... args)
{
    const Holdwell::CoPtr<Processor> made(new Holdwell::UnknownImplT<Processor>(std::forward<A>(args)...),
                                          false);
    return Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>(made);
}

template <class Processor>
HRESULT Answer(Processor* processor, REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarDoc::IKeyRangeProcessor>(iid, processor, object) ||
        Holdwell::AnswerInterface<Processor>(iid, processor, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace Private
} // namespace KelmarFile
