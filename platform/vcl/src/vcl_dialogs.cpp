// The open and save dialogs: the request made from the properties, the checks of a
// choice, and the modal loop on the one pump.
#include "platform/vcl/vcl_dialogs.h"

#include "vcl_modal.h"
#include "vcl_resources.h"

#include "platform/vcl/vcl_application.h"

#include <platform/codepage.h>
#include <platform/messagebox.h>
#include <platform/resources.h>
#include <platform/thread.h>
#include <platform/winuser.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace Vcl {

namespace Private {
namespace {

// The two texts are German and English. Each message box text carries one "%s", which BoxText
// replaces with the path. A translation has to keep it, or the box no longer names the file.
constexpr platform::ResourceString kStrings[] = {
    {IDS_OPEN_TITLE, u"\u00D6ffnen", u"Open"},
    {IDS_SAVE_AS_TITLE, u"Speichern unter", u"Save As"},
    {IDS_PATH_NOT_FOUND,
     u"%s\r\nDer Pfad ist nicht vorhanden.\r\n\u00DCberpr\u00FCfen Sie den Pfad, und wiederholen Sie den "
     u"Vorgang.",
     u"%s\r\nPath does not exist.\r\nCheck the path and try again."},
    {IDS_FILE_NOT_FOUND,
     u"%s\r\nDie Datei wurde nicht gefunden.\r\n\u00DCberpr\u00FCfen Sie den Dateinamen, und wiederholen Sie "
     u"den "
     u"Vorgang.",
     u"%s\r\nFile not found.\r\nCheck the file name and try again."},
    {IDS_CREATE_PROMPT, u"%s\r\nDiese Datei ist nicht vorhanden.\r\nM\u00F6chten Sie sie erstellen?",
     u"%s\r\nThis file does not exist.\r\nDo you want to create it?"},
    {IDS_READ_ONLY_FILE,
     u"%s\r\nDiese Datei ist schreibgesch\u00FCtzt.\r\nVersuchen Sie es mit einem anderen Dateinamen.",
     u"%s\r\nThis file is set to read-only.\r\nTry again with a different file name."},
    {IDS_OVERWRITE_PROMPT, u"%s ist bereits vorhanden.\r\nM\u00F6chten Sie sie ersetzen?",
     u"%s already exists.\r\nDo you want to replace it?"},
    {IDS_NAME_NOT_NARROW,
     u"%s\r\nDieser Dateiname kann hier nicht verwendet werden.\r\nVersuchen Sie es mit einem anderen "
     u"Dateinamen.",
     u"%s\r\nThis file name cannot be used here.\r\nTry again with a different file name."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace
} // namespace Private

namespace {

namespace fs = std::filesystem;

constexpr const char* kOpenOptionNames[] = {
    "ofReadOnly",         "ofOverwritePrompt",    "ofHideReadOnly",        "ofNoChangeDir",
    "ofShowHelp",         "ofNoValidate",         "ofAllowMultiSelect",    "ofExtensionDifferent",
    "ofPathMustExist",    "ofFileMustExist",      "ofCreatePrompt",        "ofShareAware",
    "ofNoReadOnlyReturn", "ofNoTestFileCreate",   "ofNoNetworkButton",     "ofNoLongNames",
    "ofOldStyleDialog",   "ofNoDereferenceLinks", "ofEnableIncludeNotify", "ofEnableSizing",
    "ofDontAddToRecent",  "ofForceShowHidden"};

// Properties hold Windows-1252 bytes, while the dialog works in UTF-16. Empty text returns early
// without going through the decoder.
std::u16string Wide(const AnsiString& text)
{
    return text.IsEmpty() ? std::u16string() : platform::Decode(1252, text.c_str());
}

// The way back to Windows-1252 loses characters the code page lacks, so Check refuses such names
// before Accept stores them.
AnsiString Narrow(const std::u16string& text)
{
    return AnsiString(platform::Encode(1252, text).c_str());
}

// Paths are built from UTF-8 bytes, not from the 1252 text of the properties; TextOf is the
// inverse.
fs::path PathOf(const std::u16string& text)
{
    return fs::path(platform::ToUtf8(text));
}

std::u16string TextOf(const fs::path& path)
{
    return platform::FromUtf8(path.string());
}

// Yields at least one part: empty text gives one empty part, and "a||b" gives "a", "" and "b".
// ParseFilter relies on empty parts being kept, since it pairs parts by position.
std::vector<std::u16string> Split(const std::u16string& text, char16_t separator)
{
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == text.npos ? text.npos : end - start));
        if (end == text.npos)
            return parts;
        start = end + 1;
    }
}

// Strips spaces only, not tabs; text of nothing but spaces becomes empty.
std::u16string Trimmed(const std::u16string& text)
{
    const std::size_t first = text.find_first_not_of(u' ');
    if (first == text.npos)
        return {};
    // For "  *.txt " the first kept index is 2 and the last is 6, so the length is 6 - 2 + 1 = 5.
    return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

// Turns "Text|*.txt; *.log|All|*.*" into two entries: Text with the patterns "*.txt" and "*.log",
// and All with "*.*". The order is kept because FilterIndex counts these entries from 1.
std::vector<platform::FileDialogFilter> ParseFilter(const std::u16string& filter)
{
    std::vector<platform::FileDialogFilter> filters;
    if (filter.empty())
        return filters;
    // Without a bar the whole text serves as both description and single pattern; semicolons are
    // not split here.
    if (filter.find(u'|') == filter.npos)
        return {{filter, {Trimmed(filter)}}};
    const std::vector<std::u16string> parts = Split(filter, u'|');
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) { // a description without patterns is dropped
        platform::FileDialogFilter entry{parts[i], {}};
        for (const std::u16string& pattern : Split(parts[i + 1], u';'))
            if (std::u16string trimmed = Trimmed(pattern); !trimmed.empty())
                entry.patterns.push_back(std::move(trimmed));
        // An entry is added even if its patterns were all blank, so the entries after it keep
        // their index.
        filters.push_back(std::move(entry));
    }
    return filters;
}

// The resource's text with `path` for its "%s".
std::u16string BoxText(Private::ResourceId id, const std::u16string& path)
{
    std::u16string text = Wide(Private::ResText(id));
    // Only the first "%s" is replaced, and the path is inserted as plain text, so a percent sign
    // in a file name has no effect.
    if (const std::size_t at = text.find(u"%s"); at != text.npos)
        text.replace(at, 2, path);
    return text;
}

// One run of a dialog, seen from the provider's side. The provider reads Request and reports back
// through Accept, Cancel and CurrentChanged, while Run pumps messages until one of them sets
// m_done. An empty m_chosen at the end means a cancel.
class Dialog final : public platform::FileDialog
{
public:
    Dialog(platform::FileDialogRequest request, TOpenOptions options, std::u16string defaultExt,
           std::function<bool(const AnsiString&)> canChoose, std::function<void(const AnsiString&)> focused)
        : m_request(std::move(request)), m_options(options), m_defaultExt(std::move(defaultExt)),
          m_canChoose(std::move(canChoose)), m_focused(std::move(focused))
    {}

    const platform::FileDialogRequest& Request() const override { return m_request; }

    // Returns false to refuse the choice, which leaves m_done unset and Run looping, so the user
    // can try again. The choice is taken whole or not at all: names gather in a local list, and
    // the members change only after the last one passes. Calls after the end are refused.
    bool Accept(const std::vector<std::u16string>& paths, int filterIndex) override
    {
        if (m_done || paths.empty())
            return false;
        std::vector<std::u16string> files;
        for (const std::u16string& path : paths) {
            fs::path file = PathOf(path);
            // A relative name is resolved against the request's folder, or against the process's
            // current folder if the request has none.
            if (file.is_relative()) {
                std::error_code error;
                file = (m_request.folder.empty() ? fs::current_path(error) : PathOf(m_request.folder)) / file;
            }
            // Resolves "." and ".." by text alone, without touching the disk: "/a/b/../c" becomes
            // "/a/c". It comes first so that the checks, the messages and the stored name agree.
            file = file.lexically_normal();
            // With the default "txt", "notes" becomes "notes.txt" and "notes.bak" stays. The
            // standard library sees no extension in ".profile", so that becomes ".profile.txt".
            // This must precede Check, which has to test the final name.
            if (!m_defaultExt.empty() && !file.has_extension())
                file += "." + platform::ToUtf8(m_defaultExt);
            if (!Check(file))
                return false;
            files.push_back(TextOf(file));
            // In single selection the first path alone counts; further ones are neither checked
            // nor stored.
            if (!m_request.multiSelect)
                break;
        }
        m_chosen = std::move(files);
        m_filterIndex = filterIndex;
        m_done = true;
        return true;
    }

    // Leaves m_chosen alone: it is still empty if nothing was accepted, and a choice already
    // accepted stays.
    void Cancel() override { m_done = true; }

    void CurrentChanged(const std::u16string& path) override
    {
        if (!m_done && m_focused)
            m_focused(Narrow(path));
    }

    // Shows the dialog and runs the application's loop until it ends; false for a
    // cancel. A quit met meanwhile ends it as a cancel and is posted again with its
    // code, so that whatever loop runs outside ends as asked; Terminated is cleared
    // again, since that loop sets it itself when the quit reaches it.
    bool Run(platform::IFileDialogProvider& provider)
    {
        // Declared before the Closing guard and so destroyed after it: the provider closes the
        // dialog while this object still exists.
        Private::TDisabledWindows disabled;
        // Both early returns come before the guard exists, so Close is not called for a dialog
        // that was not shown.
        if (Application->Terminated() || !provider.Show(*this))
            return false;
        struct Closing
        {
            platform::IFileDialogProvider& provider;
            Dialog& dialog;
            // Runs on each way out of the loop, including an exception thrown from HandleMessage.
            ~Closing() { provider.Close(dialog); }
        } closing{provider, *this};
        while (!m_done) {
            Application->HandleMessage();
            if (Application->Terminated()) {
                // The choice may have been accepted in the same pass that met the quit; clearing
                // it makes Run return false.
                m_chosen.clear();
                Application->ClearTerminated_();
                platform::PostQuitMessage(Application->QuitCode_());
                break;
            }
        }
        return !m_chosen.empty();
    }

    const std::vector<std::u16string>& Chosen() const { return m_chosen; }
    // Stays 0 until a choice is accepted, which DoExecute takes as no filter reported.
    int ChosenFilterIndex() const { return m_filterIndex; }

private:
    int Box(Private::ResourceId id, const fs::path& file, std::uint32_t style)
    {
        const std::u16string text = BoxText(id, TextOf(file));
        return platform::MessageBox(m_request.owner, text.c_str(), m_request.title.c_str(), style);
    }

    // Tests run from plain refusals to questions, and the component's own CanChooseFile comes
    // last, so it sees only names that passed the rest. The first failure ends the check, and for
    // a question any answer but Yes is a refusal.
    bool Check(const fs::path& file)
    {
        using platform::IDYES;
        using platform::MB_ICONQUESTION;
        using platform::MB_ICONWARNING;
        using platform::MB_OK;
        using platform::MB_YESNO;
        std::error_code error;
        // The error_code form does not throw on a failed lookup; such a file counts as missing.
        const bool exists = fs::exists(file, error);
        const bool save = m_request.save;
        // FileName and Files are Windows-1252: a name outside it would come back with
        // "?" in place of its characters, naming another file.
        bool lossy = false;
        platform::Encode(1252, TextOf(file), &lossy);
        if (lossy) {
            Box(Private::IDS_NAME_NOT_NARROW, file, MB_OK | MB_ICONWARNING);
            return false;
        }
        // ofFileMustExist implies the folder test too, so a missing folder is reported as a bad
        // path and not as a missing file.
        if ((m_options.Contains(ofPathMustExist) || m_options.Contains(ofFileMustExist)) &&
            !fs::is_directory(file.parent_path(), error)) {
            Box(Private::IDS_PATH_NOT_FOUND, file, MB_OK | MB_ICONWARNING);
            return false;
        }
        if (!save && !exists && m_options.Contains(ofFileMustExist)) {
            Box(Private::IDS_FILE_NOT_FOUND, file, MB_OK | MB_ICONWARNING);
            return false;
        }
        // Reached for a missing file only when ofFileMustExist is off, since the test above has
        // returned otherwise. The box stands last in the condition, so it opens only when the
        // question applies.
        if (!save && !exists && m_options.Contains(ofCreatePrompt) &&
            Box(Private::IDS_CREATE_PROMPT, file, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        struct stat info
        {};
        // Looks at the owner's write bit, not at whether this user may write: mode 0444 is
        // refused, 0644 passes.
        if (exists && m_options.Contains(ofNoReadOnlyReturn) && ::stat(file.c_str(), &info) == 0 &&
            !(info.st_mode & S_IWUSR)) {
            Box(Private::IDS_READ_ONLY_FILE, file, MB_OK | MB_ICONWARNING);
            return false;
        }
        if (save && exists && m_options.Contains(ofOverwritePrompt) &&
            Box(Private::IDS_OVERWRITE_PROMPT, file, MB_YESNO | MB_ICONWARNING) != IDYES)
            return false;
        // An unset callback counts as consent. Narrow loses nothing here, because lossy names were
        // refused above.
        return !m_canChoose || m_canChoose(Narrow(TextOf(file)));
    }

    platform::FileDialogRequest m_request;
    TOpenOptions m_options;
    std::u16string m_defaultExt;
    std::function<bool(const AnsiString&)> m_canChoose;
    std::function<void(const AnsiString&)> m_focused;
    std::vector<std::u16string> m_chosen;
    int m_filterIndex = 0;
    bool m_done = false;
};

} // namespace

const TTypeInfo kTOpenOptionTypeInfo = EnumType("TOpenOption", kOpenOptionNames);
// Has to follow the element type it is built from, as objects in one file are initialised from top
// to bottom.
const TTypeInfo kTOpenOptionsTypeInfo = SetType("TOpenOptions", kTOpenOptionTypeInfo);

// ---- TCommonDialog ---------------------------------------------------------------------

TCommonDialog::TCommonDialog(TComponent* owner) : TComponent(owner) {}

TCommonDialog::~TCommonDialog() = default;

TClass TCommonDialog::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"Ctl3D", &kBooleanTypeInfo, Read<&TCommonDialog::Ctl3D>, Write<&TCommonDialog::SetCtl3D>,
         Default(true)},
        {"HelpContext", &kIntegerTypeInfo, Read<&TCommonDialog::HelpContext>,
         Write<&TCommonDialog::SetHelpContext>, Default(0)},
        {"OnClose", &kTNotifyEventTypeInfo, Read<&TCommonDialog::OnClose>, Write<&TCommonDialog::OnClose>},
        {"OnShow", &kTNotifyEventTypeInfo, Read<&TCommonDialog::OnShow>, Write<&TCommonDialog::OnShow>},
    };
    // The null in the third place is where TOpenDialog and TSaveDialog give a component factory;
    // this base class has none.
    static constexpr TClassInfo kClass = {"TCommonDialog", &TComponent::ClassInfo, nullptr, nullptr, {},
                                          kProperties};
    return &kClass;
}

TClass TCommonDialog::ClassType() const
{
    return ClassInfo();
}

void TCommonDialog::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TCommonDialog::DoClose()
{
    if (OnClose)
        OnClose(this);
}

// ---- TOpenDialog -----------------------------------------------------------------------

TOpenDialog::TOpenDialog(TComponent* owner) : TCommonDialog(owner), m_files(CreateOwned<TStringList>()) {}

TOpenDialog::~TOpenDialog() = default;

TClass TOpenDialog::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"DefaultExt", &kAnsiStringTypeInfo, Read<&TOpenDialog::DefaultExt>,
         Write<&TOpenDialog::SetDefaultExt>},
        {"FileName", &kAnsiStringTypeInfo, Read<&TOpenDialog::FileName>, Write<&TOpenDialog::SetFileName>},
        {"Filter", &kAnsiStringTypeInfo, Read<&TOpenDialog::Filter>, Write<&TOpenDialog::SetFilter>},
        {"FilterIndex", &kIntegerTypeInfo, Read<&TOpenDialog::FilterIndex>,
         Write<&TOpenDialog::SetFilterIndex>, Default(1)},
        {"InitialDir", &kAnsiStringTypeInfo, Read<&TOpenDialog::InitialDir>,
         Write<&TOpenDialog::SetInitialDir>},
        {"Options", &kTOpenOptionsTypeInfo, Read<&TOpenDialog::Options>, Write<&TOpenDialog::SetOptions>,
         Default(TOpenOptions{ofHideReadOnly, ofEnableSizing})},
        {"Title", &kAnsiStringTypeInfo, Read<&TOpenDialog::Title>, Write<&TOpenDialog::SetTitle>},
    };
    static constexpr TClassInfo kClass = {
        "TOpenDialog", &TCommonDialog::ClassInfo, &ComponentFactory<TOpenDialog>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TOpenDialog::ClassType() const
{
    return ClassInfo();
}

bool TOpenDialog::Execute()
{
    return DoExecute(false);
}

// Shared by both dialogs: builds the request from the properties, runs the dialog, then writes the
// result back. A cancel leaves all properties as they were.
bool TOpenDialog::DoExecute(bool save)
{
    platform::FileDialogRequest request;
    // Taken before Run creates its TDisabledWindows. The message boxes of Check use the same
    // owner.
    request.owner = platform::GetActiveWindow();
    request.save = save;
    request.multiSelect = !save && m_options.Contains(ofAllowMultiSelect);
    request.existingOnly = !save && m_options.Contains(ofFileMustExist);
    request.showHidden = m_options.Contains(ofForceShowHidden);
    request.title = Wide(m_title);
    // Message boxes show this title as well, so the default is filled in here and not left to the
    // provider.
    if (request.title.empty())
        request.title = Wide(Private::ResText(save ? Private::IDS_SAVE_AS_TITLE : Private::IDS_OPEN_TITLE));
    request.filters = ParseFilter(Wide(m_filter));
    // Counts from 1, with 0 for no filters. Given three filters, 0 becomes 1 and 7 becomes 3. The
    // empty case must be kept apart, because std::clamp is undefined when the upper bound, 0, is
    // below the lower, 1.
    request.filterIndex =
        request.filters.empty() ? 0 : std::clamp(m_filterIndex, 1, int(request.filters.size()));
    const fs::path current = PathOf(Wide(m_fileName));
    // InitialDir wins; the folder of FileName is used only when it is empty.
    request.folder = Wide(m_initialDir);
    if (request.folder.empty() && current.has_parent_path())
        request.folder = TextOf(current.parent_path());
    request.fileName = TextOf(current.filename());
    request.preview = save ? nullptr : Preview();

    // The callbacks capture this, which is sound as the dialog is a local that ends with this
    // call.
    Dialog dialog(
        std::move(request), m_options, Wide(m_defaultExt),
        [this](const AnsiString& file) { return CanChooseFile(file); },
        [this](const AnsiString& file) { FileFocused(file); });
    DoShow();
    const bool chosen = dialog.Run(platform::CurrentFileDialogProvider());
    // Runs after a cancel too, and before any property is written, so an OnClose handler still
    // reads the old FileName.
    DoClose();
    if (!chosen)
        return false;

    const std::vector<std::u16string>& files = dialog.Chosen();
    m_files->Clear();
    for (const std::u16string& file : files)
        m_files->Add(Narrow(file));
    // Run returned true, so there is at least one file and front() is valid.
    m_fileName = Narrow(files.front());
    if (dialog.ChosenFilterIndex() > 0)
        m_filterIndex = dialog.ChosenFilterIndex();
    const fs::path first = PathOf(files.front());
    // The extension comes with its dot, as in ".txt", while DefaultExt is compared without one;
    // substr(1) drops it.
    const std::u16string extension = first.has_extension() ? TextOf(first.extension()).substr(1) : u"";
    const bool different = !m_defaultExt.IsEmpty() && !SameText(Narrow(extension), m_defaultExt);
    // ofExtensionDifferent is a result, set or cleared anew after each choice. With DefaultExt
    // "txt", "a.doc" sets it and "a.TXT" clears it, as SameText ignores case; an empty DefaultExt
    // always clears it.
    m_options = different ? m_options + TOpenOptions{ofExtensionDifferent}
                          : m_options - TOpenOptions{ofExtensionDifferent};
    // The current folder belongs to the whole process, so this changes how relative paths resolve
    // everywhere afterwards.
    if (!m_options.Contains(ofNoChangeDir)) {
        std::error_code error;
        fs::current_path(first.parent_path(), error); // a folder gone meanwhile leaves the current one
    }
    return true;
}

// ---- TSaveDialog -----------------------------------------------------------------------

TSaveDialog::TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}

TSaveDialog::~TSaveDialog() = default;

TClass TSaveDialog::ClassInfo()
{
    // Adds no properties of its own; those of TOpenDialog are reached through the parent link.
    static constexpr TClassInfo kClass = {
        "TSaveDialog", &TOpenDialog::ClassInfo, &ComponentFactory<TSaveDialog>, nullptr, {}, {}};
    return &kClass;
}

TClass TSaveDialog::ClassType() const
{
    return ClassInfo();
}

bool TSaveDialog::Execute()
{
    return DoExecute(true);
}

// DoExecute asks for the current provider each time it runs a dialog, so a change made here
// applies from the next Execute.
platform::IFileDialogProvider* SetFileDialogProvider(platform::IFileDialogProvider* provider)
{
    return platform::SetFileDialogProvider(provider);
}

} // namespace Vcl
