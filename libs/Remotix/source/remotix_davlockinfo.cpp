#include "remotix_davlockinfo.h"

#include <map>

namespace Remotix {

namespace {

// The four tables of the depth texts, made when the library is loaded.
struct DepthTables
{
    DepthTables()
    {
        const struct
        {
            DAVDepthType depth;
            const char* text;
        } rows[] = {{davDepth0, "0"}, {davDepth1, "1"}, {davDepthInf, "Infinity"}};
        for (const auto& row : rows) {
            const Textura::StringT<char> narrow(row.text);
            const String wide(narrow);
            toNarrow.emplace(row.depth, narrow);
            toWide.emplace(row.depth, wide);
            fromNarrow.emplace(std::string(row.text), row.depth);
            fromWide.emplace(std::u16string(wide.c_str(), static_cast<std::size_t>(wide.Length())),
                             row.depth);
        }
    }

    std::map<int, Textura::StringT<char>> toNarrow;
    std::map<int, String> toWide;
    std::map<std::string, DAVDepthType> fromNarrow;
    std::map<std::u16string, DAVDepthType> fromWide;
};

const DepthTables kDepths;

} // namespace

DAVLockInfo::DAVLockInfo(Holdwell::CoPtrC<IDAVCredentials> credentials, DAVDepthType depth,
                         DAVLockScope scope, const String& owner, long timeout)
    : Credentials(std::move(credentials)), Depth(depth), Scope(scope), Owner(owner),
      Timeout(static_cast<std::int32_t>(timeout))
{}

void DAVLockInfo::SetCredentials(Holdwell::CoPtrC<IDAVCredentials> credentials)
{
    if (credentials.Get() == Credentials.Get())
        return;
    Credentials = std::move(credentials);
    LockToken.Empty();
}

String DepthText(DAVDepthType depth)
{
    const auto found = kDepths.toWide.find(static_cast<int>(depth));
    return found == kDepths.toWide.end() ? String() : found->second;
}

Textura::StringT<char> DepthTextA(DAVDepthType depth)
{
    const auto found = kDepths.toNarrow.find(static_cast<int>(depth));
    return found == kDepths.toNarrow.end() ? Textura::StringT<char>() : found->second;
}

bool DepthFromText(const String& text, DAVDepthType& depth)
{
    const auto found =
        kDepths.fromWide.find(std::u16string(text.c_str(), static_cast<std::size_t>(text.Length())));
    if (found == kDepths.fromWide.end())
        return false;
    depth = found->second;
    return true;
}

bool DepthFromText(const Textura::StringT<char>& text, DAVDepthType& depth)
{
    const auto found =
        kDepths.fromNarrow.find(std::string(text.c_str(), static_cast<std::size_t>(text.Length())));
    if (found == kDepths.fromNarrow.end())
        return false;
    depth = found->second;
    return true;
}

} // namespace Remotix
