// The localisation kit: the active resource language of the program and the dialog
// that chooses it.
//
// The active language is the one every string lookup of every library reads
// (platform/resources): the language this process chose, else the system's setting
// for the running program ("DEU" German, "ENU" English). German is the answer when
// neither names one of the two, the string tables' default. Forms already shown
// keep their texts: whoever shows a text loads it again after a change.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_classinfo.h"
#include "platform/vcl/vcl_component.h"
#include "platform/vcl/vcl_object.h"

#include <cstdint>

namespace Vcl {

using LCID = std::uint32_t;

inline constexpr LCID kLocaleGerman = 0x0407;
inline constexpr LCID kLocaleEnglish = 0x0409;

// 0x0407 or 0x0409.
LCID GetActiveResourceLocale();
// The primary language of it: LANG_GERMAN 7 or LANG_ENGLISH 9.
int GetActiveResourceLanguage();
// Makes the locale's language (by its primary language: German or English) active
// for this process at once and, with `saveAsDefault`, stores it as the setting the
// next start reads. EOSError for a registry that refuses the setting; Exception
// "The language %.4x is not available" for another language, changing nothing.
void SetActiveResourceLocale(LCID lcid, bool saveAsDefault);

enum class TResourceLanguageOption
{
    rloNativeNames,   // the languages by their own names: "Deutsch", "English"
    rloEnglishNames,  // by their English names: "German", "English"
    rloSaveAsDefault, // the choice is stored as the setting too
};
using enum TResourceLanguageOption;
using TResourceLanguageOptions = Set<TResourceLanguageOption>;

extern const TTypeInfo kTResourceLanguageOptionTypeInfo;
extern const TTypeInfo kTResourceLanguageOptionsTypeInfo;

// A modal list of the languages with the active one selected; OK with a selection
// makes it active (SetActiveResourceLocale with rloSaveAsDefault of Options) and
// answers true, Cancel answers false and changes nothing. Without a names option the
// native names show.
class TResourceLanguageDialog : public TComponent
{
public:
    explicit TResourceLanguageDialog(TComponent* owner);
    ~TResourceLanguageDialog() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TResourceLanguageOptions Options() const noexcept { return m_options; }
    void SetOptions(TResourceLanguageOptions value) { m_options = value; }

    virtual bool Execute();

private:
    TResourceLanguageOptions m_options;
};

// Makes, shows and frees one dialog with these options.
bool SelectResourceLanguage(TResourceLanguageOptions options);

} // namespace Vcl
