// Conversion-job reading on any bytes: the parse ends normally or with a fault,
// and a job read without fault holds no parameter with an empty name or value.
#include <markwell_conversionjob.h>

#include <platform/xmlsax.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

class Driver : public platform::xml::ISaxHandler
{
public:
    Markwell::ConversionJobCollector collector;
    Markwell::JobFault fault;

    void StartElement(std::u16string_view, std::u16string_view, std::u16string_view qName,
                      const platform::xml::Attributes& attributes) override
    {
        if (!fault)
            fault = collector.StartElement(qName, [&](std::u16string_view name) {
                const int i = attributes.Find(name);
                return i < 0 ? std::u16string_view() : attributes.Value(i);
            });
    }
    void EndElement(std::u16string_view, std::u16string_view, std::u16string_view qName) override
    {
        if (!fault)
            fault = collector.EndElement(qName);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Driver driver;
    platform::xml::SaxReader reader(driver);
    const auto result = reader.ParseMemory(std::string_view(reinterpret_cast<const char*>(data), size));
    if (result.status == platform::xml::ParseStatus::Ok && !driver.fault)
        for (const auto& [name, value] : driver.collector.Job().m_Parameters)
            if (name.IsEmpty() || value.IsEmpty())
                std::abort();
    return 0;
}
