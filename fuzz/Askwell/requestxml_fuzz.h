// The readers of request bodies from the network: whatever the bytes, a read ends
// with the request or results filled or with the reader's error, and that error names
// the line of the input (line 1 onwards); nothing else leaves the read.
#pragma once

#include <Askwell_RequestInterfaces.h>
#include <Faulter_Exceptions.h>
#include <Lexmoor_Reader.h>
#include <ZEPT_Properties.h>

#include <kelmar/testing/FakeRequestService.h>

#include <cstdint>
#include <cstdlib>

namespace AskwellFuzz {

using ReadRequest = void (*)(Holdwell::CoPtr<Askwell::IDynamicRequest>, const Textura::LightStringT<char>&);
using ReadResults = void (*)(Holdwell::CoPtr<ZEPT::IEditProperties>,
                             Holdwell::CoPtrC<Askwell::IDynamicRequest>, const Textura::LightStringT<char>&);

inline void CheckError(const Faulter::InformativeException& e)
{
    const auto* info = dynamic_cast<const Lexmoor::ReaderExceptionInfo*>(e.GetExceptionInfo().Get());
    if (!info || info->GetLine() < 1)
        std::abort();
}

inline Holdwell::CoPtr<Askwell::IDynamicRequest> NewRequest()
{
    static const auto service = KelmarTest::FakeRequestService::Create();
    const Holdwell::CoPtr<Askwell::IDynamicRequest> request = service->CreateRequest();
    request->SetName(u"Find");
    request->SetNamespace(u"urn:test");
    return request;
}

inline void Read(ReadRequest read, const std::uint8_t* data, std::size_t size)
{
    try {
        read(NewRequest(),
             Textura::LightStringT<char>(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    } catch (const Faulter::InformativeException& e) {
        CheckError(e);
    }
}

inline void Read(ReadResults read, const std::uint8_t* data, std::size_t size)
{
    try {
        read(ZEPT::CreateEditProperties(), Holdwell::CoPtrC<Askwell::IDynamicRequest>(NewRequest()),
             Textura::LightStringT<char>(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    } catch (const Faulter::InformativeException& e) {
        CheckError(e);
    }
}

} // namespace AskwellFuzz
