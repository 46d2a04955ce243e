// What both halves share: the names of the service, the string inserter in the form
// the string-set helpers take, and the value reads with the value library's errors.
#pragma once

#include "KelmarSecurityTransport_SecurityService.h"

#include <Askwell_RequestInterfaces.h>
#include <ZEPT_Value.h>
#include <vosk_Inserters.h>

namespace KelmarSecurityTransport {
namespace Private {

using StringW = KelmarSecurity::StringW;
using StringInserter = vosk::InserterT_<const StringW&>;

// `target` as the by-value inserter that Askwell::AppendFromStringset fills.
inline vosk::InserterT_<StringW> ByValue(const StringInserter& target)
{
    return vosk::InserterT_<StringW>(vosk::InserterAdapterT<StringInserter, StringW>(target));
}

// The value as T: the empty value is the empty string, and raises the null
// conversion error for every other type.
template <class T>
T As(const Askwell::QueryValue& value)
{
    T out{};
    ZEPT::Convert(out, value);
    return out;
}

} // namespace Private
} // namespace KelmarSecurityTransport
