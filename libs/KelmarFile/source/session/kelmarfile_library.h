// The library's COM scope: the thread that loads the library is kept in an
// apartment-threaded COM scope until the library is unloaded. A loading thread that
// already runs in another model keeps its own; the refusal goes to the error logger
// and the scope stays closed.
#pragma once

#include <Vexbind_CoInit.h>

#include <memory>

namespace KelmarFile {
namespace Private {

class LibraryComScope
{
public:
    // Opens the scope on the calling thread (once: a scope is not reopened).
    LibraryComScope();
    // Closes it when it is open.
    ~LibraryComScope();
    LibraryComScope(const LibraryComScope&) = delete;
    LibraryComScope& operator=(const LibraryComScope&) = delete;

    bool IsOpen() const { return m_pScope != nullptr; }

private:
    std::unique_ptr<Vexbind::CoInit> m_pScope;
};

} // namespace Private
} // namespace KelmarFile
