// How the request readers compare the names and words of the wire: exactly, unit for
// unit, never a linguistic compare.
#pragma once

#include <markwell_xmlcontenthandler.h>

#include <Textura_LightString.h>

#include <cstddef>
#include <string_view>

namespace KelmarNetSrv::Private {

inline bool IsName(const Markwell::XMLView& text, std::u16string_view name)
{
    return std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length())) == name;
}

inline bool IsName(const Markwell::XMLView& text, const char16_t* name)
{
    return IsName(text, std::u16string_view(name));
}

inline bool IsName(const Markwell::XMLView& text, const Textura::LightStringT<char16_t>& name)
{
    return IsName(text, std::u16string_view(name.c_str(), static_cast<std::size_t>(name.Length())));
}

} // namespace KelmarNetSrv::Private
