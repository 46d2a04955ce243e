// What definition objects write, as text, for the tests.
#pragma once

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

} // namespace KelmarDefTest
