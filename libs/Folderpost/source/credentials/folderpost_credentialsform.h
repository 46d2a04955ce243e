// The credentials form: one WebDAV folder's URL, whether the server needs an
// encrypted connection, the user name and the password. The form file
// TfrmDAVCredentials compiled into the library gives its controls and actions.
//
// User-interface thread only; sends nothing to the server.
#pragma once

#include <Holdwell_CoPtr.h>
#include <remotix_interfaces.h>

#include <platform/vcl/actnlist.h>
#include <platform/vcl/extctrls.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/stdctrls.h>

namespace Folderpost {

class TfrmDAVCredentials : public Vcl::TForm
{
public:
    explicit TfrmDAVCredentials(Vcl::TComponent* Owner);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
    void AfterConstruction() override;

    // Empty credentials empty every box and clear the SSL box. Otherwise the URL goes
    // in first: its change handler sets the SSL box from the scheme, and the
    // credentials' own flag, set after it, wins.
    void ShowCredentials(Holdwell::CoPtrC<Remotix::IDAVCredentials> credentials);
    // New credentials from the boxes: a URL that parses gets the scheme the SSL box
    // says, written out whole; every "\" becomes "/"; user and password as typed.
    Holdwell::CoPtr<Remotix::IDAVCredentials> ReadCredentials();

    Vcl::TPanel* pnlWebDAVSettings = nullptr;
    Vcl::TGroupBox* GroupBox1 = nullptr;
    Vcl::TLabel* Label1 = nullptr;
    Vcl::TEdit* edtURL = nullptr;
    Vcl::TCheckBox* chbUseSSL = nullptr;
    Vcl::TLabel* Label2 = nullptr;
    Vcl::TEdit* edtUsername = nullptr;
    Vcl::TLabel* Label3 = nullptr;
    Vcl::TEdit* edtPassword = nullptr;
    Vcl::TPanel* pnlControls = nullptr;
    Vcl::TButton* btnOk = nullptr;
    Vcl::TButton* btnCancel = nullptr;
    Vcl::TActionList* ActionList1 = nullptr;
    Vcl::TAction* actOk = nullptr;
    Vcl::TAction* actCancel = nullptr;

    // The form file's bindings.
    // A URL that parses sets the SSL box from its scheme (https in any case) and is
    // drawn in the window-text colour; one that does not is drawn red and leaves the
    // SSL box alone.
    void edtURLChange(Vcl::TObject* Sender);
    // OK needs a URL that parses, with no scheme, http or https, and a host.
    void actOkUpdate(Vcl::TObject* Sender);
    void actOkExecute(Vcl::TObject* Sender);
    void actCancelExecute(Vcl::TObject* Sender);
};

// Takes over the font name of `owner` when it is a form: the dialogs look like the
// program that opens them.
void TakeOwnerFontName(Vcl::TForm* form, Vcl::TComponent* owner);

} // namespace Folderpost
