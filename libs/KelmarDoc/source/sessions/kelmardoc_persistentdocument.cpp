#include <kelmardoc_persistentdocument.h>

namespace KelmarDoc {

PersistentDocument::PersistentDocument(bool threadSafe) : Document(threadSafe) {}

PersistentDocument::~PersistentDocument() = default;

} // namespace KelmarDoc
