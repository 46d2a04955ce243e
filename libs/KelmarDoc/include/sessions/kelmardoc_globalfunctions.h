// Document functions that work from a session's service environment instead of a
// loaded document.
#pragma once

#include <Holdwell_CoPtr.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_Keys.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarDoc {

// The document definition of the ID in the environment's definition set, else in the
// session's storage definition set; false, `out` emptied, when neither has it. An
// environment without either service raises the unsupported-service error.
bool FindDocumentDef(const vosk::IServiceEnvironment* environment, const Textura::LightStringT<char16_t>& id,
                     Holdwell::CoPtrC<KelmarDef::IDocumentDef>& out);

// The stored title of the document with the key, read with one "SQL" request of the
// environment's dynamic-request service without loading the document. The document
// definition's table must pass the SQL-name check; the key is a bound parameter.
Textura::StringT<char16_t> GetDocTitle(Holdwell::CoPtr<vosk::IServiceEnvironment> environment,
                                       const KelmarDef::DocKey& docKey);

// The single value of the statement `head` + the document definition's table +
// `tail`, asked with one "SQL" request with the key bound to its "?"; "" without a
// value. The key's type must name a document definition ("!pDocDef.IsEmpty()"), whose
// table must pass the SQL-name check.
Textura::StringT<char16_t> GetDocTableValue(Holdwell::CoPtr<vosk::IServiceEnvironment> environment,
                                            const KelmarDef::DocKey& docKey,
                                            const Textura::LightStringT<char16_t>& head,
                                            const Textura::LightStringT<char16_t>& tail);

} // namespace KelmarDoc
