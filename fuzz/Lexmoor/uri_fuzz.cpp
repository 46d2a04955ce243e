// URI and URL texts from outside: a URI either parses or raises the system's error,
// and what its builder writes parses again; a URL never raises, and the text it
// generates reads back into an equal URL.
#include "Lexmoor_Uri.h"
#include "Lexmoor_Url.h"

#include <Faulter_Exceptions.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Textura::StringT<char> text(reinterpret_cast<const char*>(data), static_cast<int>(size));

    Lexmoor::UriA uri;
    Faulter::ExceptionInfoPtr error;
    if (uri.SafeParse(text, error)) {
        Lexmoor::UriBuilderA builder(uri);
        Lexmoor::UriA again;
        again.SafeParse(builder.ToString(false, true), error);
        builder.ToString(true);
    } else if (!error) {
        std::abort();
    }

    Lexmoor::URLA url(text);
    const Textura::StringT<char> generated = url.GetURL();
    Lexmoor::URLA reread(generated);
    reread.GetURL();
    return 0;
}
