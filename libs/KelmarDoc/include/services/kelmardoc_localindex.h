// How a local index is opened on its files. The values are stored in settings and
// passed between libraries: they are fixed.
#pragma once

namespace KelmarDoc {

enum LocalIndexOpenModeEnum : int
{
    liomCreate = 0,       // delete any index files there, create a new index
    liomCreateNew = 1,    // as liomCreate, but fail when a valid index exists
    liomOpenOrCreate = 2, // open a valid index, else as liomCreate
    liomOpen = 3,         // open what is there
    liomRecreate = 4,     // as liomCreate, but fail when no valid index exists
};

} // namespace KelmarDoc
