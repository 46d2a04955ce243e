// The path of a resource as a server names it: the display name of an element and of
// a root collection over any path decodes it without raising, and never grows beyond
// the path's length (a decoded character takes at most the units of its escapes).
#include <remotix_factories.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The bytes as a server's href: percent escapes and any characters (as Latin-1).
    Textura::StringT<char16_t> path(u"http://127.0.0.1/");
    for (std::size_t i = 0; i < size; ++i)
        path += static_cast<char16_t>(data[i]);
    const auto credentials = Remotix::CreateDAVElementCredentials(path, u"user", u"", false);
    const auto element = Remotix::CreateDAVElement(credentials, Holdwell::CoPtr<IUnknown>());
    const Textura::StringT<char16_t> name = element->GetDisplayName();
    if (name.Length() > static_cast<int>(size) + 11) // "Root folder" for an empty name
        std::abort();

    const auto collection = Remotix::CreateDAVCollection(credentials, Holdwell::CoPtr<IUnknown>());
    collection->SetRoot(true);
    Holdwell::CoPtr<Remotix::IDAVObject>(collection)->GetDisplayName();
    return 0;
}
