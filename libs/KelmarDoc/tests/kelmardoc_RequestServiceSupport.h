// The fixture of the tests of the services that send named requests: the persistent
// documents' session of the memory store, its environment given the recording
// dynamic-request service, and the requests it recorded as text.
#pragma once

#include "kelmardoc_PersistSupport.h"

#include <kelmar/testing/FakeRequestService.h>

#include <string>
#include <vector>

namespace KelmarDocTest {

class RequestServiceFixture : public PersistFixture
{
protected:
    RequestServiceFixture() : requests(KelmarTest::FakeRequestService::Create())
    {
        session->environment->requests = requests;
    }

    // "<name>(<param>=<value>, ...)" of every request sent so far, in order.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> sent;
        for (const KelmarTest::FakeRequestService::Executed& executed : requests->GetExecuted())
            sent.push_back(KelmarTest::FakeRequestService::Describe(executed));
        return sent;
    }
    // Like the file store: the environment offers no dynamic-request service.
    void TakeRequestServiceAway() { session->environment->requests = nullptr; }

    Holdwell::CoPtr<KelmarTest::FakeRequestService> requests;
};

} // namespace KelmarDocTest
