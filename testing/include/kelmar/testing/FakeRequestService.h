// A recording dynamic-request service for the tests of request-based services: every
// executed request is recorded (URI, namespace, name, a copy of its parameters), and
// its results come from a script per URI and request name: a result set, an error
// raised with a text, or a function that fills the results. A request without a
// script is answered with no results.
//
// Requests may be executed from several threads: recording is guarded, answers run
// outside the guard, and the service counts how many requests were ever executing
// at once (GetMaxInFlight), so that a test can prove that a client serialises them.
//
// For test programs that link the query library.
#pragma once

#include <Askwell_Object.h>
#include <Askwell_RequestInterfaces.h>
#include <Faulter_Errors.h>
#include <ZEPT_Properties.h>
#include <ZEPT_Value.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace KelmarTest {

class FakeRequestService : public Holdwell::UnknownImplBase, public Askwell::IDynamicRequestService
{
public:
    ASKWELL_UNKNOWN_IMPL

    struct Executed
    {
        std::u16string uri;
        std::u16string ns;
        std::u16string name;
        Holdwell::CoPtr<ZEPT::IEditProperties> params; // a copy; null when the request had none
    };
    using Answer = std::function<void(const Askwell::IDynamicRequest& request,
                                      Holdwell::CoPtr<ZEPT::IEditProperties>& results)>;

    static Holdwell::CoPtr<FakeRequestService> Create()
    {
        return Holdwell::CoPtr<FakeRequestService>(new FakeRequestService);
    }

    void SetResults(const std::u16string& uri, const std::u16string& name,
                    Holdwell::CoPtr<ZEPT::IEditProperties> results)
    {
        m_Answers[{uri, name}] = [results](const Askwell::IDynamicRequest&,
                                           Holdwell::CoPtr<ZEPT::IEditProperties>& out) { out = results; };
    }
    // The one result "Result".
    void SetResult(const std::u16string& uri, const std::u16string& name, const Askwell::QueryValue& value)
    {
        const Holdwell::CoPtr<ZEPT::IEditProperties> results = ZEPT::CreateEditProperties();
        results->SetProperty(u"Result", value);
        SetResults(uri, name, results);
    }
    void SetError(const std::u16string& uri, const std::u16string& name, const std::string& message)
    {
        m_Answers[{uri, name}] = [message](const Askwell::IDynamicRequest&,
                                           Holdwell::CoPtr<ZEPT::IEditProperties>&) {
            Faulter::ThrowException("%s", message.c_str());
        };
    }
    void SetAnswer(const std::u16string& uri, const std::u16string& name, Answer answer)
    {
        m_Answers[{uri, name}] = std::move(answer);
    }

    // Read once the requests have ended.
    const std::vector<Executed>& GetExecuted() const { return m_Executed; }
    void ClearExecuted() { m_Executed.clear(); }
    // The most requests that were inside Execute at one time.
    int GetMaxInFlight() const { return m_nMaxInFlight.load(); }

    // "<name>(<param>=<value>, ...)" of a recorded request, the parameters in the
    // order they were set, values as text (ASCII; other characters as '?'), bytes as
    // "<n bytes>" and a property set as "{<name>=<value>, ...}".
    static std::string Describe(const Executed& executed)
    {
        return Ascii(executed.name) + "(" +
               DescribePairs(Holdwell::CoPtrC<ZEPT::IProperties>(executed.params)) + ")";
    }
    static std::string DescribePairs(const Holdwell::CoPtrC<ZEPT::IProperties>& pairs)
    {
        std::string text;
        if (!pairs)
            return text;
        const char* separator = "";
        for (ZEPT::Iterator_Pair_Prop it = pairs->PropertiesBegin(); !it.AtEnd(); it.Next()) {
            const ZEPT::Pair_Prop pair = it.c_At();
            text += separator + Ascii(Wide(pair.first)) + "=" + DescribeValue(pair.second);
            separator = ", ";
        }
        return text;
    }
    static std::string DescribeValue(const ZEPT::VariantValue& value)
    {
        if (value.IsNull())
            return std::string();
        if (value.IsBinary()) {
            ZEPT::ByteArray bytes;
            ZEPT::Convert(bytes, value);
            return "<" + std::to_string(bytes.Count()) + " bytes>";
        }
        if (value.GetCategory() == ZEPT::vcInterface) {
            Holdwell::CoPtr<IUnknown> object;
            ZEPT::Convert(object, value);
            void* set = nullptr;
            if (object && SUCCEEDED(object->QueryInterface(uuidT<ZEPT::IProperties>::uuid(), &set)) && set) {
                const Holdwell::CoPtrC<ZEPT::IProperties> pairs(static_cast<ZEPT::IProperties*>(set), false);
                return "{" + DescribePairs(pairs) + "}";
            }
        }
        Textura::StringT<char16_t> text;
        ZEPT::Convert(text, value);
        return Ascii(Wide(text));
    }

    Holdwell::CoPtr<Askwell::IDynamicRequest> CreateRequest() override;

    // Records the request and answers it from the script.
    void Execute(const Askwell::IDynamicRequest& request, Holdwell::CoPtr<ZEPT::IEditProperties>& results)
    {
        const InFlight inFlight(*this);
        const Holdwell::CoPtrC<ZEPT::IProperties> params = request.GetParams();
        Answer answer;
        {
            const std::lock_guard<std::mutex> guard(m_Mutex);
            m_Executed.push_back(
                {Wide(request.GetURI()), Wide(request.GetNamespace()), Wide(request.GetName()),
                 params ? ZEPT::CopyProperties(params) : Holdwell::CoPtr<ZEPT::IEditProperties>()});
            const auto found = m_Answers.find({Wide(request.GetURI()), Wide(request.GetName())});
            if (found != m_Answers.end())
                answer = found->second;
        }
        if (answer)
            answer(request, results);
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Askwell::IDynamicRequestService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Counts the request as executing for its scope, also when its answer raises.
    class InFlight
    {
    public:
        explicit InFlight(FakeRequestService& service) : m_Service(service)
        {
            const int now = ++m_Service.m_nInFlight;
            int seen = m_Service.m_nMaxInFlight.load();
            while (now > seen && !m_Service.m_nMaxInFlight.compare_exchange_weak(seen, now)) {
            }
        }
        ~InFlight() { --m_Service.m_nInFlight; }
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;

    private:
        FakeRequestService& m_Service;
    };

    static std::u16string Wide(const Textura::StringT<char16_t>& s)
    {
        return std::u16string(s.IsEmpty() ? u"" : s.c_str(), s.Length());
    }
    static std::string Ascii(const std::u16string& s)
    {
        std::string out;
        for (const char16_t c : s)
            out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    }

    std::mutex m_Mutex;
    std::map<std::pair<std::u16string, std::u16string>, Answer> m_Answers;
    std::vector<Executed> m_Executed;
    std::atomic<int> m_nInFlight{0};
    std::atomic<int> m_nMaxInFlight{0};
};

// The request of the fake service; it keeps its service alive.
class FakeRequest : public Holdwell::UnknownImplBase, public Askwell::IDynamicRequest
{
public:
    ASKWELL_UNKNOWN_IMPL

    explicit FakeRequest(Holdwell::CoPtr<FakeRequestService> service) : m_pService(std::move(service)) {}

    bool ContainsParam(const Textura::LightStringT<char16_t>& name) const override
    {
        return m_pParams && ZEPT::ContainsProperty(Holdwell::CoPtrC<ZEPT::IProperties>(m_pParams), name);
    }
    void Execute() override { m_pService->Execute(*this, m_pResults); }
    Textura::StringT<char16_t> GetName() const override { return m_Name; }
    Textura::StringT<char16_t> GetNamespace() const override { return m_Namespace; }
    Askwell::QueryValue GetParam(const Textura::LightStringT<char16_t>& name) const override
    {
        return m_pParams ? ZEPT::GetProperty(Holdwell::CoPtrC<ZEPT::IProperties>(m_pParams), name)
                         : Askwell::QueryValue();
    }
    Holdwell::CoPtrC<ZEPT::IProperties> GetParams() const override
    {
        return Holdwell::CoPtrC<ZEPT::IProperties>(m_pParams);
    }
    Askwell::QueryValue GetResult(const Textura::LightStringT<char16_t>& name) const override
    {
        return m_pResults ? ZEPT::GetProperty(Holdwell::CoPtrC<ZEPT::IProperties>(m_pResults), name)
                          : Askwell::QueryValue();
    }
    Holdwell::CoPtrC<ZEPT::IProperties> GetResults() const override
    {
        return Holdwell::CoPtrC<ZEPT::IProperties>(m_pResults);
    }
    Textura::StringT<char16_t> GetURI() const override { return m_URI; }
    void SetName(const Textura::StringT<char16_t>& name) override { m_Name = name; }
    void SetNamespace(const Textura::StringT<char16_t>& ns) override { m_Namespace = ns; }
    void SetParam(const Textura::StringT<char16_t>& name, const Askwell::QueryValue& value) override
    {
        if (!m_pParams)
            m_pParams = ZEPT::CreateEditProperties();
        m_pParams->SetProperty(name, value);
    }
    void SetParams(Holdwell::CoPtr<ZEPT::IEditProperties> params) override { m_pParams = std::move(params); }
    void SetURI(const Textura::StringT<char16_t>& uri) override { m_URI = uri; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Askwell::IDynamicRequest>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    Holdwell::CoPtr<FakeRequestService> m_pService;
    Textura::StringT<char16_t> m_URI;
    Textura::StringT<char16_t> m_Name;
    Textura::StringT<char16_t> m_Namespace;
    Holdwell::CoPtr<ZEPT::IEditProperties> m_pParams;
    Holdwell::CoPtr<ZEPT::IEditProperties> m_pResults;
};

inline Holdwell::CoPtr<Askwell::IDynamicRequest> FakeRequestService::CreateRequest()
{
    return Holdwell::CoPtr<Askwell::IDynamicRequest>(
        new FakeRequest(Holdwell::CoPtr<FakeRequestService>(this, true)));
}

} // namespace KelmarTest
