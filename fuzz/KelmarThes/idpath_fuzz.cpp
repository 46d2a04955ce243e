// ID paths come from forms and saved positions: any text either names a position of
// the thesaurus or raises one of the two path errors, and a bounded walk both ways
// from there ends without crashing.
//
// Input: the path as UTF-16 units (a trailing odd byte is dropped). The thesaurus has
// the roots "A" and "B", "M" under both with the leaves "x" and "y", a leaf "Q" under
// "A", and a stored cycle "y" -> "A".
#include "KelmarThes_MemoryStore.h"

#include <KelmarThes_ThesIterator.h>

#include <Faulter_Errors.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace KelmarThesTest;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    static const auto store = [] {
        const auto made = MemoryThesStore::Create();
        made->AddThesaurus(u"T", u"Fuzz");
        for (const char16_t* id : {u"A", u"B", u"M", u"x", u"y", u"Q"})
            made->AddNode(u"T", id, std::u16string(u"d") + id).childCount = 1;
        for (const auto& [from, to] : std::vector<std::pair<std::u16string, std::u16string>>{{u"0", u"A"},
                                                                                             {u"0", u"B"},
                                                                                             {u"A", u"M"},
                                                                                             {u"B", u"M"},
                                                                                             {u"M", u"x"},
                                                                                             {u"M", u"y"},
                                                                                             {u"A", u"Q"},
                                                                                             {u"y", u"A"}})
            made->AddLink(from, to, u"ParentChild");
        return made;
    }();
    std::u16string path(size / 2, u'\0');
    if (!path.empty())
        std::memcpy(path.data(), data, path.size() * 2);
    const auto env = ThesEnvironment::Create(store);
    const auto service = KelmarThes::CreateThesService(env.Get());
    const KelmarThes::IThesaurusPtr thes = service->GetThesaurus(u"Fuzz");
    try {
        KelmarThes::ThesIterator it = thes->GetIterator(T(path));
        KelmarThes::ThesIterator back = it;
        for (int step = 0; step < 64 && !it.AtEnd(); ++step) {
            it.GetCurrentPathInfo();
            it.Next();
        }
        for (int step = 0; step < 64 && !back.AtBegin() && !back.AtEnd(); ++step)
            back.Prev();
    } catch (const Faulter::InformativeException& e) {
        if (std::strncmp(e.what(), "Could not find node with ID '", 29) != 0 &&
            std::strncmp(e.what(), "Could not resolve Thesaurus IDPath '", 36) != 0)
            std::abort();
    }
    return 0;
}
