// The list behind VocabularyEntries(), filled while the library's static
// initialisation defines the names and only read afterwards.
#pragma once

#include "KelmarNetBase_Vocabulary.h"

namespace KelmarNet::Private {

// A namespace-scope object per name: constructing it enters the name in the list.
struct VocabularyListEntry
{
    explicit VocabularyListEntry(const VocabularyEntry& entry);
};

} // namespace KelmarNet::Private
