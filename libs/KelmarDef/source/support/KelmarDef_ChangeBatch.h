// A batch of definition changes: while one is open on a thread, the changes that
// thread counts (NoteChange) are remembered instead of counted, and the outermost
// batch counts them as one change when it closes (also when it closes by an
// exception). The changes are made before the count all the same, so a reader that
// noted the stamp before the count reads again at its next use, as with one count
// per change; what it saves is a process-wide atomic addition per change while a
// whole definition set is read.
#pragma once

namespace KelmarDef {
namespace Private {

class ChangeBatch
{
public:
    ChangeBatch();
    ~ChangeBatch();
    ChangeBatch(const ChangeBatch&) = delete;
    ChangeBatch& operator=(const ChangeBatch&) = delete;
};

} // namespace Private
} // namespace KelmarDef
