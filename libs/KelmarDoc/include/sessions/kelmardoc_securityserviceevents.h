// The sink through which the access-control library asks the document layer about
// documents loaded in a session's document pool, and tells it of owner changes and
// of rollbacks. Each back end's environment makes one, keeps it and registers it
// with its event source; the sink holds the environment without a reference and
// must not outlive it.
//
//   | event              | what the sink does                                          |
//   |--------------------|-------------------------------------------------------------|
//   | GetDocumentOwner   | a pooled document's owner, so that an owner changed in a    |
//   |                    | loaded, unsaved document wins; else nothing                 |
//   | OnSetDocumentOwner | sets the owner of the pooled document without making it     |
//   |                    | dirty and remembers its key                                 |
//   | OnRollback         | reloads the remembered documents still pooled, clean or     |
//   |                    | dirty, and forgets them; no other document is touched      |
//
// Keys are forgotten when a new owner comes while the environment's security service
// has no transaction open: whatever was staged before has been written by then.
// Reloading a remembered document also drops edits of its own that were not saved:
// only a reload takes the rolled-back owner out of it.
#pragma once

#include <Holdwell_CoPtr.h>
#include <KelmarSecurity_SecurityService.h>

namespace vosk {
struct IServiceEnvironment;
}

namespace KelmarDoc {

// The sink reaches the session through the environment's KelmarDoc::ISession; an
// environment without one raises the unsupported-service error at each event.
Holdwell::CoPtr<KelmarSecurity::ISecurityServiceEvents>
Create_SecurityServiceEvents(vosk::IServiceEnvironment* environment);

} // namespace KelmarDoc
