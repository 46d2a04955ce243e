#include "kelmarnetbase_vocabularylist.h"

#include <vector>

namespace KelmarNet {

namespace {

// Built on first use, so that the names of both sides' files find it whichever
// file the loader initialises first.
std::vector<VocabularyEntry>& List()
{
    static std::vector<VocabularyEntry> list;
    return list;
}

} // namespace

Private::VocabularyListEntry::VocabularyListEntry(const VocabularyEntry& entry)
{
    List().push_back(entry);
}

const VocabularyEntry* VocabularyEntries(std::size_t& count)
{
    count = List().size();
    return List().data();
}

} // namespace KelmarNet
