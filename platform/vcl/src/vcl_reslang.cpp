// The localisation kit: the active resource language and its dialog (a form file
// compiled into the stand-in).
#include "platform/vcl/reslang.h"

#include "vcl_resources.h"

#include "platform/resources.h"
#include "platform/syserror.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/vcl_stdregister.h"
#include "platform/vcl/vcl_typinfo.h"

namespace Vcl {

namespace Private {
namespace {

constexpr platform::ResourceString kStrings[] = {
    {IDS_RESLANG_CAPTION, u"Sprache", u"Language"},
    {IDS_RESLANG_OK, u"OK", u"OK"},
    {IDS_RESLANG_CANCEL, u"Abbrechen", u"Cancel"},
    {IDS_RESLANG_UNAVAILABLE, u"Die Sprache %.4x ist nicht verf\u00FCgbar",
     u"The language %.4x is not available"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace
} // namespace Private

namespace {

constexpr int kLangGerman = 7;
constexpr int kLangEnglish = 9;

// The languages the dialog offers, in its order; a later language needs a line here
// and its string tables.
struct Language
{
    LCID locale;
    const char* nativeName;
    const char* englishName;
};
constexpr Language kLanguages[] = {
    {kLocaleGerman, "Deutsch", "German"},
    {kLocaleEnglish, "English", "English"},
};

constexpr const char* kOptionNames[] = {"rloNativeNames", "rloEnglishNames", "rloSaveAsDefault"};

class TfrmResourceLanguage : public TForm
{
public:
    explicit TfrmResourceLanguage(TComponent* owner) : TForm(owner) {}

    static TClass ClassInfo()
    {
        using C = TfrmResourceLanguage;
        static constexpr TFieldInfo kFields[] = {Field<&C::lstLanguages>("lstLanguages"),
                                                 Field<&C::btnOk>("btnOk"),
                                                 Field<&C::btnCancel>("btnCancel")};
        static constexpr TClassInfo kClass = {"TfrmResourceLanguage",
                                              &TForm::ClassInfo,
                                              &ComponentFactory<TfrmResourceLanguage>,
                                              nullptr,
                                              {},
                                              {},
                                              kFields};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }

    TListBox* lstLanguages = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
};

} // namespace

const TTypeInfo kTResourceLanguageOptionTypeInfo = EnumType("TResourceLanguageOption", kOptionNames);
const TTypeInfo kTResourceLanguageOptionsTypeInfo =
    SetType("TResourceLanguageOptions", kTResourceLanguageOptionTypeInfo);

LCID GetActiveResourceLocale()
{
    return platform::ActiveResourceLanguage() == platform::kLangIdEnglish ? kLocaleEnglish : kLocaleGerman;
}

int GetActiveResourceLanguage()
{
    return int(GetActiveResourceLocale() & 0x3FF);
}

void SetActiveResourceLocale(LCID lcid, bool saveAsDefault)
{
    const int primary = int(lcid & 0x3FF);
    const std::uint16_t language = primary == kLangGerman    ? platform::kLangIdGerman
                                   : primary == kLangEnglish ? platform::kLangIdEnglish
                                                             : platform::kLangIdNeutral;
    if (language == platform::kLangIdNeutral)
        Private::ErrRes<Exception>(Private::IDS_RESLANG_UNAVAILABLE, unsigned(lcid));
    // The setting first: when the registry refuses it, the process keeps its language.
    if (saveAsDefault && !platform::SaveResourceLanguageSetting(language))
        RaiseLastOSError();
    platform::SetProcessResourceLanguage(language);
}

TResourceLanguageDialog::TResourceLanguageDialog(TComponent* owner) : TComponent(owner) {}

TResourceLanguageDialog::~TResourceLanguageDialog() = default;

TClass TResourceLanguageDialog::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"Options", &kTResourceLanguageOptionsTypeInfo, Read<&TResourceLanguageDialog::Options>,
         Write<&TResourceLanguageDialog::SetOptions>, Default(TResourceLanguageOptions{})},
    };
    static constexpr TClassInfo kClass = {"TResourceLanguageDialog",
                                          &TComponent::ClassInfo,
                                          &ComponentFactory<TResourceLanguageDialog>,
                                          nullptr,
                                          {},
                                          kProperties};
    return &kClass;
}

TClass TResourceLanguageDialog::ClassType() const
{
    return ClassInfo();
}

bool TResourceLanguageDialog::Execute()
{
    RegisterStdControls();
    TOwnedPtr<TfrmResourceLanguage> form = CreateOwned<TfrmResourceLanguage>(nullptr);
    form->SetCaption(Private::ResText(Private::IDS_RESLANG_CAPTION));
    form->btnOk->SetCaption(Private::ResText(Private::IDS_RESLANG_OK));
    form->btnCancel->SetCaption(Private::ResText(Private::IDS_RESLANG_CANCEL));
    const bool english = m_options.Contains(rloEnglishNames) && !m_options.Contains(rloNativeNames);
    const LCID active = GetActiveResourceLocale();
    int selected = -1;
    for (const Language& language : kLanguages) {
        if (language.locale == active)
            selected = form->lstLanguages->Items()->Count();
        form->lstLanguages->Items()->Add(english ? language.englishName : language.nativeName);
    }
    form->lstLanguages->SetItemIndex(selected);
    if (form->ShowModal() != mrOk)
        return false;
    const int chosen = form->lstLanguages->ItemIndex();
    if (chosen < 0 || chosen >= int(std::size(kLanguages)))
        return false;
    SetActiveResourceLocale(kLanguages[chosen].locale, m_options.Contains(rloSaveAsDefault));
    return true;
}

bool SelectResourceLanguage(TResourceLanguageOptions options)
{
    TOwnedPtr<TResourceLanguageDialog> dialog = CreateOwned<TResourceLanguageDialog>(nullptr);
    dialog->SetOptions(options);
    return dialog->Execute();
}

} // namespace Vcl
