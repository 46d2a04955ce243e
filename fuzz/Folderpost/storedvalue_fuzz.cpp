// A stored "Password" value either opens, is taken as a password in the clear, or
// fails with a code and an empty password; it never crashes. A password protected
// here opens to itself. The same text read as a size or a filter pattern comes back
// as a size ("… KB"), unchanged, or as a tail of itself.
//
// The first byte holds the choice: bit 0 set, the rest (UTF-16LE) is a stored value;
// clear, the rest is a password protected first under the run's key.
#include "dialog/folderpost_helpers.h"
#include "dialog/folderpost_locations.h"

#include <platform/dpapi_testing.h>

#include <cstdint>
#include <cstdlib>

namespace {

using String = Textura::StringT<char16_t>;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool Same(const String& a, const String& b)
{
    if (a.Length() != b.Length())
        return false;
    for (int i = 0; i < a.Length(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A key of the run's own, never the user's.
    static const platform::TemporaryDataHome home; // removed at exit
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    String text;
    for (std::size_t i = 1; i + 1 < size; i += 2)
        text += static_cast<char16_t>(data[i] | data[i + 1] << 8);

    String password;
    if (data[0] & 1) {
        const std::uint32_t error = Folderpost::Private::OpenStoredPassword(text, password);
        Check(error == 0 || password.IsEmpty());
    } else {
        const String stored = Folderpost::Private::ProtectPassword(text);
        Check(Folderpost::Private::OpenStoredPassword(stored, password) == 0);
        Check(Same(password, text));
    }

    const String size_ = Folderpost::FormatFileSize(text);
    Check(Same(size_, text) || (size_.Length() >= 4 && size_[size_.Length() - 1] == u'B'));
    const String pattern = Folderpost::NormalizeFilterPattern(text);
    Check(pattern.Length() <= text.Length());
    return 0;
}
