// The event scripts of a document type, as every document store runs them: the
// definition's script for the event, with the document bound as "Document" and the
// session as "Session", in "VBScript".
#pragma once

#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_session.h>

#include <Textura_String.h>
#include <Vexbind_ComVariant.h>

namespace KelmarScript {

// The value the event's procedure returned; empty when the session has no script
// processor, the document no definition, the definition no script for the event, or
// the script failed to load or to run (the failure is shown through the message-box
// hook, never raised). An empty document raises "!pDocument.IsEmpty()".
Vexbind::ComVariant ExecuteDocumentEventScript(KelmarDoc::Session& session,
                                               const KelmarDoc::PersistentDocumentPtr& document,
                                               const Textura::StringT<char16_t>& event);

} // namespace KelmarScript
