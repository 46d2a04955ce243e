// The WebDAV dialogs: the credentials form, in which the user enters or edits one
// WebDAV folder (URL, encrypted connection, user name, password), and the import and
// export dialog, which browses one location (limited mode, from credentials) or the
// locations stored in a registry profile (profile mode) for a file to open or a
// folder and name to save to.
//
// Each function creates its form owned by `owner`, shows it modally and destroys it
// before it returns, also when a step raises (the exception then goes on to the
// caller). The dialogs list collections and read properties; opening, uploading and
// locking are the caller's.
//
// User-interface thread only; it has COM initialised (the WebDAV requests need it).
#pragma once

#include <Hivemark_RegProfiler.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefPtr.h>
#include <Textura_String.h>
#include <remotix_interfaces.h>

namespace Vcl {
class TComponent;
} // namespace Vcl

namespace Folderpost {

// Edits `credentials` (empty: a new location). True when the user confirmed with OK:
// `credentials` then refers to new credentials built from the entries. False on
// cancel, `credentials` unchanged.
bool ExecuteForm_DAVCredentialsEdit(Vcl::TComponent* owner,
                                    Holdwell::CoPtr<Remotix::IDAVCredentials>& credentials);

// `filter`: "description|pattern|description|pattern…" (empty: the XML files and all
// files); `defaultPattern` chooses its item ("*.xml" or "xml"; empty: the first).
// True when the user finished: `result` holds the chosen element (import) or the
// target element, existing or not yet (export). False on cancel, `result` unchanged.
bool ExecuteForm_DAVImportDialog(Vcl::TComponent* owner,
                                 Holdwell::CoPtrC<Remotix::IDAVCredentials> credentials,
                                 Holdwell::CoPtrC<Remotix::IDAVObject>& result,
                                 const Textura::StringT<char16_t>& filter,
                                 const Textura::StringT<char16_t>& defaultPattern);
bool ExecuteForm_DAVImportDialog(Vcl::TComponent* owner, Holdwell::RefPtrC<Hivemark::RegProfiler> profile,
                                 Holdwell::CoPtrC<Remotix::IDAVObject>& result,
                                 const Textura::StringT<char16_t>& filter,
                                 const Textura::StringT<char16_t>& defaultPattern);
bool ExecuteForm_DAVExportDialog(Vcl::TComponent* owner,
                                 Holdwell::CoPtrC<Remotix::IDAVCredentials> credentials,
                                 Holdwell::CoPtrC<Remotix::IDAVObject>& result,
                                 const Textura::StringT<char16_t>& filter,
                                 const Textura::StringT<char16_t>& defaultPattern);
bool ExecuteForm_DAVExportDialog(Vcl::TComponent* owner, Holdwell::RefPtrC<Hivemark::RegProfiler> profile,
                                 Holdwell::CoPtrC<Remotix::IDAVObject>& result,
                                 const Textura::StringT<char16_t>& filter,
                                 const Textura::StringT<char16_t>& defaultPattern);

} // namespace Folderpost
