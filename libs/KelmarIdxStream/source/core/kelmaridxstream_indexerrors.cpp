/*
 * Translates severities to and from their names and wraps errors in exception information that
 * carries a severity. Both directions read tables filled from one list, and an unlisted value or
 * name gives empty text or false instead of an error. The throwing functions build an
 * IndexExceptionInfo from the cause, copying its message and, where it has one, its error code.
 * RethrowAsIndexException does this only for information that is not yet of that type, so a
 * severity once given is kept.
 */
#include <KelmarIdxStream_IndexErrors.h>

#include <Faulter_Errors.h>

#include <unordered_map>

namespace KelmarIdxStream {
namespace {

// The four conversion tables, built when the library loads and gone when it unloads.
struct SeverityNames
{
    SeverityNames()
    {
        // Each row feeds all four tables, which keeps the two directions and the two character
        // widths in agreement. A new severity needs just one row here.
        const struct
        {
            ExceptionSeverityEnum value;
            const char* narrow;
            const char16_t* wide;
        } names[] = {
            {esPhysicalAccess, "esPhysicalAccess", u"esPhysicalAccess"},
            {esPhysicalRead, "esPhysicalRead", u"esPhysicalRead"},
            {esPhysicalWrite, "esPhysicalWrite", u"esPhysicalWrite"},
            {esManipulation, "esManipulation", u"esManipulation"},
        };
        for (const auto& n : names) {
            toNarrow.emplace(n.value, n.narrow);
            toWide.emplace(n.value, n.wide);
            fromNarrow.emplace(n.narrow, n.value);
            fromWide.emplace(n.wide, n.value);
        }
    }
    std::unordered_map<std::int32_t, Textura::StringT<char>> toNarrow;
    std::unordered_map<std::int32_t, Textura::StringT<char16_t>> toWide;
    std::unordered_map<std::string, ExceptionSeverityEnum> fromNarrow;
    std::unordered_map<std::u16string, ExceptionSeverityEnum> fromWide;
};
const SeverityNames kSeverityNames;

// A missing key yields a default-constructed value, here an empty string. `find` leaves the map as
// it is, where `operator[]` would insert an entry and could not be used on a const map.
template <class Map, class Key>
auto Lookup(const Map& map, const Key& key) -> typename Map::mapped_type
{
    const auto it = map.find(key);
    return it == map.end() ? typename Map::mapped_type() : it->second;
}

} // namespace

Textura::StringT<char> SeverityToStringA(ExceptionSeverityEnum severity)
{
    return Lookup(kSeverityNames.toNarrow, severity);
}

Textura::StringT<char16_t> SeverityToStringW(ExceptionSeverityEnum severity)
{
    return Lookup(kSeverityNames.toWide, severity);
}

// The whole text must match a name exactly, including case: "esPhysicalRead" is found,
// "esphysicalread" is not. On false, `severity` keeps the value the caller gave it.
bool SeverityFromString(const Textura::StringT<char>& text, ExceptionSeverityEnum& severity)
{
    const auto it = kSeverityNames.fromNarrow.find(std::string(text.c_str(), text.Length()));
    if (it == kSeverityNames.fromNarrow.end())
        return false;
    severity = it->second;
    return true;
}

bool SeverityFromString(const Textura::StringT<char16_t>& text, ExceptionSeverityEnum& severity)
{
    const auto it = kSeverityNames.fromWide.find(std::u16string(text.c_str(), text.Length()));
    if (it == kSeverityNames.fromWide.end())
        return false;
    severity = it->second;
    return true;
}

IndexExceptionInfo::IndexExceptionInfo(const Textura::StringT<char>& message, ExceptionSeverityEnum severity)
    : m_Message(message), m_Severity(severity)
{}

IndexExceptionInfo::IndexExceptionInfo(const Faulter::ExceptionInfoPtr& cause, ExceptionSeverityEnum severity)
    : m_Severity(severity)
{
    // Without a cause only the severity is set; message and code keep their defaults.
    if (!cause)
        return;
    m_Message = Textura::StringT<char>(cause->GetMessage(), cause->GetMessageLength());
    if (const zunt::Pointers::RefPtr<Faulter::IExceptionWithCodeInfo> withCode(cause); withCode)
        m_nCode = withCode->GetErrorCode();
}

int IndexExceptionInfo::GetMessage(char* buffer, int bufferSize) const
{
    return Faulter::Private::CopyMessage(m_Message.c_str(), m_Message.Length(), buffer, bufferSize);
}

void IndexExceptionInfo::Write(Faulter::WriteStreamPtr stream) const
{
    const Textura::StringT<char> text =
        "Msg=" + m_Message.SQuote() + " Severity=" + SeverityToStringA(m_Severity).SQuote();
    stream->Write(text.c_str(), text.Length());
}

void ThrowIndexException(const Faulter::ExceptionInfoPtr& cause, ExceptionSeverityEnum severity)
{
    Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(new IndexExceptionInfo(cause, severity)));
}

void RethrowAsIndexException(const Faulter::ExceptionInfoPtr& info, ExceptionSeverityEnum severity)
{
    // Information that is already an IndexExceptionInfo goes on unchanged, and the `severity`
    // argument is ignored. There is no `else`, so the wrapping below relies on this call not
    // returning.
    if (dynamic_cast<IndexExceptionInfo*>(info.Get()))
        Faulter::ThrowInformativeException(info);
    ThrowIndexException(info, severity);
}

} // namespace KelmarIdxStream
