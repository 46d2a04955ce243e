// What definition objects write, as text, for the tests.
#pragma once

#include <Actwell_ScriptableObject.h>

#include <markwell_xmlwritestream.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <kelmar/testing/Text.h>

#include <functional>
#include <string>

namespace KelmarDefTest {

// The UTF-8 text that `write` writes into a fresh XML write stream.
inline std::string WrittenXML(const std::function<void(Markwell::XMLWriteStream&)>& write)
{
    auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    {
        Markwell::XMLWriteStream xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), false);
        write(xml);
    }
    return KelmarTest::Narrow(memory->GetString());
}

template <class T>
std::string Written(const T& object)
{
    return WrittenXML([&](Markwell::XMLWriteStream& xml) { object.WriteXML(xml); });
}

inline Textura::StringT<char16_t> S(const std::u16string& text)
{
    return Textura::StringT<char16_t>(text.c_str(), static_cast<int>(text.size()));
}

// A script storage that holds nothing, for the objects that only pass theirs on.
class NoStorage : public Actwell::ScriptStorage, public Holdwell::RefObject
{
public:
    using String = Textura::StringT<char16_t>;
    bool ContainsProperty(const String&, const String&, Actwell::ScriptStorageType) const override
    {
        return false;
    }
    void DeleteProperty(const String&, const String&, Actwell::ScriptStorageType) override {}
    void GetProperties(const String&, PropertyMap&, Actwell::ScriptStorageType) const override {}
    void GetProperty(const String&, const String&, String& value, const String& defaultValue,
                     Actwell::ScriptStorageType) const override
    {
        value = defaultValue;
    }
    void Save() override {}
    void SetProperty(const String&, const String&, const String&, Actwell::ScriptStorageType) override {}
};

} // namespace KelmarDefTest
