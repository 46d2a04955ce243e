/*
 * Lets the user enter or change one WebDAV folder's credentials in a modal dialog and hands back a
 * new credentials object. ExecuteForm_DAVCredentialsEdit makes the form, ShowCredentials fills the
 * boxes, and ReadCredentials reads them after OK, before the form is freed. While the user types,
 * edtURLChange keeps the SSL box and the URL's colour in step with the text, and actOkUpdate
 * decides whether OK can be pressed. The checks on the URL sit in actOkUpdate: ReadCredentials by
 * itself also takes a text that does not parse.
 */
#include "credentials/folderpost_credentialsform.h"
#include "credentials/folderpost_formscope.h"

#include "folderpost.h"

#include <Faulter_Errors.h>
#include <Lexmoor_Uri.h>
#include <remotix_factories.h>

namespace Folderpost {

using namespace Vcl;
using String = Remotix::String;

namespace {

String TextOf(TEdit* edit)
{
    return String(edit->Text());
}

void SetTextOf(TEdit* edit, const String& text)
{
    edit->SetText(AnsiString(text));
}

// The scheme compared ignoring case.
bool SchemeIs(const Lexmoor::UriW& uri, const char16_t* scheme)
{
    return uri.m_strScheme.CompareIC(scheme) == 0;
}

// The URI parser skips every slash after "://", so "http:///pfad" reads as the host
// "pfad"; the text as typed names no host there, and confirming it would store
// another server's URL.
bool HostTyped(const String& text)
{
    for (int i = 0; i + 3 < text.Length(); ++i)
        if (text[i] == u':' && text[i + 1] == u'/' && text[i + 2] == u'/')
            return text[i + 3] != u'/' && text[i + 3] != u'\\';
    return true;
}

} // namespace

void TakeOwnerFontName(TForm* form, TComponent* owner)
{
    // A null owner, or one that is not a form, fails the cast and leaves the font alone.
    if (auto* ownerForm = dynamic_cast<TCustomForm*>(owner))
        form->Font()->SetName(ownerForm->Font()->Name());
}

TfrmDAVCredentials::TfrmDAVCredentials(TComponent* Owner) : TForm(Owner) {}

void TfrmDAVCredentials::AfterConstruction()
{
    TForm::AfterConstruction();
    TakeOwnerFontName(this, Owner());
}

TClass TfrmDAVCredentials::ClassInfo()
{
    using C = TfrmDAVCredentials;
    static constexpr TFieldInfo kFields[] = {
        Field<&C::pnlWebDAVSettings>("pnlWebDAVSettings"),
        Field<&C::GroupBox1>("GroupBox1"),
        Field<&C::Label1>("Label1"),
        Field<&C::edtURL>("edtURL"),
        Field<&C::chbUseSSL>("chbUseSSL"),
        Field<&C::Label2>("Label2"),
        Field<&C::edtUsername>("edtUsername"),
        Field<&C::Label3>("Label3"),
        Field<&C::edtPassword>("edtPassword"),
        Field<&C::pnlControls>("pnlControls"),
        Field<&C::btnOk>("btnOk"),
        Field<&C::btnCancel>("btnCancel"),
        Field<&C::ActionList1>("ActionList1"),
        Field<&C::actOk>("actOk"),
        Field<&C::actCancel>("actCancel"),
    };
    static constexpr TMethodInfo kMethods[] = {
        Method<&C::edtURLChange>("edtURLChange"),
        Method<&C::actOkUpdate>("actOkUpdate"),
        Method<&C::actOkExecute>("actOkExecute"),
        Method<&C::actCancelExecute>("actCancelExecute"),
    };
    // The tables above are static because kClass keeps pointers to them. The parent goes in as a
    // function's address, which is a constant, where a call would not be.
    static constexpr TClassInfo kClass = {"TfrmDAVCredentials",
                                          &TForm::ClassInfo,
                                          &ComponentFactory<TfrmDAVCredentials>,
                                          nullptr,
                                          {},
                                          {},
                                          kFields,
                                          kMethods};
    return &kClass;
}

TClass TfrmDAVCredentials::ClassType() const
{
    return ClassInfo();
}

void TfrmDAVCredentials::ShowCredentials(Holdwell::CoPtrC<Remotix::IDAVCredentials> credentials)
{
    if (credentials.IsNull()) {
        SetTextOf(edtURL, String());
        SetTextOf(edtUsername, String());
        SetTextOf(edtPassword, String());
        // Cleared after the URL, whose change handler can set this box too.
        chbUseSSL->SetChecked(false);
        return;
    }
    SetTextOf(edtURL, credentials->GetURL());
    chbUseSSL->SetChecked(credentials->GetUseSSL());
    SetTextOf(edtUsername, credentials->GetUserName());
    SetTextOf(edtPassword, credentials->GetPassword());
}

Holdwell::CoPtr<Remotix::IDAVCredentials> TfrmDAVCredentials::ReadCredentials()
{
    String text = TextOf(edtURL);
    Lexmoor::UriW uri;
    Faulter::ExceptionInfoPtr error;
    if (uri.SafeParse(text, error)) {
        Lexmoor::UriBuilderW builder(uri);
        builder.SetScheme(chbUseSSL->Checked() ? u"https" : u"http");
        text = builder.ToString(false);
    }
    text.ReplaceAllOccurrences(u'\\', u'/');
    return Remotix::CreateDAVCredentials(text, TextOf(edtUsername), TextOf(edtPassword),
                                         chbUseSSL->Checked());
}

void TfrmDAVCredentials::edtURLChange(TObject*)
{
    Lexmoor::UriW uri;
    Faulter::ExceptionInfoPtr error;
    if (uri.SafeParse(TextOf(edtURL), error)) {
        chbUseSSL->SetChecked(SchemeIs(uri, u"https"));
        edtURL->Font()->SetColor(clWindowText);
    } else {
        edtURL->Font()->SetColor(clRed);
    }
}

void TfrmDAVCredentials::actOkUpdate(TObject*)
{
    const String text = TextOf(edtURL);
    Lexmoor::UriW uri;
    Faulter::ExceptionInfoPtr error;
    // The order of the tests matters: SafeParse fills uri, so scheme and host may be read only
    // after it. An empty scheme passes because ReadCredentials puts one in.
    actOk->SetEnabled(!text.IsEmpty() && uri.SafeParse(text, error) &&
                      (uri.m_strScheme.IsEmpty() || SchemeIs(uri, u"http") || SchemeIs(uri, u"https")) &&
                      !uri.m_strHost.IsEmpty() && HostTyped(text));
}

void TfrmDAVCredentials::actOkExecute(TObject*)
{
    SetModalResult(mrOk);
}

void TfrmDAVCredentials::actCancelExecute(TObject*)
{
    SetModalResult(mrCancel);
}

bool ExecuteForm_DAVCredentialsEdit(TComponent* owner, Holdwell::CoPtr<Remotix::IDAVCredentials>& credentials)
{
    auto* form = static_cast<TfrmDAVCredentials*>(ComponentFactory<TfrmDAVCredentials>(owner));
    const Private::FreeAtExit freeForm(form);
    form->ShowCredentials(Holdwell::CoPtrC<Remotix::IDAVCredentials>(credentials));
    if (form->ShowModal() != mrOk)
        return false;
    // Replaced only after OK: on Cancel the caller keeps the object it passed in.
    credentials = form->ReadCredentials();
    return true;
}

} // namespace Folderpost
