/*
 * Offers two XSLT processors behind one interface. The first compiles the style sheet in this
 * process and applies it to each input it loads. The second saves a copy of the input to a private
 * folder, builds a Java command line, runs it as a child process and turns a failure, a time limit
 * or too much output into an exception. Its string forms let the processor write to a result file
 * and read that back. While a child runs, the process-wide handling of SIGCHLD may be changed,
 * under a count shared by all threads.
 */
#include "markwell_xsltransformer.h"

#include "markwell_domdocument.h"
#include "markwell_domsupport.h"

#include <Faulter_Errors.h>
#include <Pathwise_Files.h>
#include <Pathwise_Folders.h>
#include <Pathwise_Paths.h>
#include <Vexbind_COMID.h>
#include <platform/codepage.h>
#include <platform/syserror.h>

#include <libxml/tree.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; LaunchCommand hands it on so that the child
// inherits the environment.
extern char** environ;

namespace Markwell {

using platform::xml::XmlError;
using Private::Str;
using Private::View;

namespace {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view s)
{
    // A value below the smallest for its length is an overlong form: the bytes C0 80 give 0, which
    // is less than 0x80, and are refused.
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000}; // by number of trail bytes
    std::size_t i = 0;
    while (i < s.size()) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const std::size_t trail = lead < 0x80             ? 0
                                  : (lead & 0xE0) == 0xC0 ? 1
                                  : (lead & 0xF0) == 0xE0 ? 2
                                  : (lead & 0xF8) == 0xF0 ? 3
                                                          : 4;
        // Refuses a byte that cannot start a character, and a character whose trail bytes run past
        // the end of the text.
        if (trail == 4 || i + trail >= s.size())
            return false;
        // The mask removes the length bits that the test above found set: for C3 A9 it is 0x3F,
        // leaving 3, and the loop makes 3 * 64 + 0x29 = 0xE9.
        char32_t cp = lead & (0x7F >> trail);
        for (std::size_t k = 1; k <= trail; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (next & 0x3F);
        }
        if (cp < kSmallest[trail] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += trail + 1;
    }
    return true;
}

std::string Utf8(const Textura::LightStringT<char16_t>& s)
{
    return platform::ToUtf8(View(s));
}

} // namespace

// A folder of this user's alone (0700) in the temporary folder, for the files handed
// to the processor; removed with everything in it when it goes, whatever happened.
class XSLTransformer2::PrivateFolder
{
public:
    PrivateFolder()
    {
        std::string path = Utf8(Pathwise::GetTempFolder()) + "kelmar-xslt-XXXXXX";
        // mkdtemp writes the name it chose over the X characters, so the path has to be a
        // modifiable string.
        if (!::mkdtemp(path.data()))
            Faulter::ThrowSysErrorV(
                platform::WinErrorFromErrno(errno), u"Couldn't create folder %s",
                platform::PackedFormatArgs<std::u16string>(platform::FromUtf8(path)).args());
        m_path = path;
    }
    ~PrivateFolder()
    {
        std::error_code ignored;
        // The form with an error code does not throw for a file that cannot be removed, as an
        // exception must not leave a destructor.
        std::filesystem::remove_all(m_path, ignored); // links inside are removed, not followed
    }
    // A copy would remove the folder while the other object still uses it.
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // A new empty file in the folder, 0600.
    Textura::StringT<char16_t> NewFile() const
    {
        const Textura::StringT<char16_t> path =
            Pathwise::CombineDirFileName(Str(platform::FromUtf8(m_path)),
                                         Pathwise::CombineFileNameExt(Vexbind::COMID::Generate().GetString(),
                                                                      Textura::StringT<char16_t>(u"xml")));
        const std::string native = Utf8(path);
        // O_EXCL fails if the name already exists, so the file is always a new one. It is created
        // here, before another writer opens it by its path, so that it starts with these
        // permissions.
        const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            Faulter::ThrowSysErrorV(platform::WinErrorFromErrno(errno), u"Couldn't open file %s",
                                    platform::PackedFormatArgs<Textura::StringT<char16_t>>(path).args());
        ::close(fd);
        return path;
    }

private:
    std::string m_path;
};

namespace {

// While a child runs, SIGCHLD must not be ignored (nor carry SA_NOCLDWAIT): the
// kernel would reap the child and its exit status would be lost, so a failure
// could not be told from success. The disposition is process-wide, so the
// children of all threads share one count; the host's own disposition is put back
// when the last of them has been waited for.
class ChildStatusKept
{
public:
    ChildStatusKept()
    {
        std::lock_guard<std::mutex> guard(Lock());
        // Just the first of several overlapping children looks at the disposition. A later one
        // would see the changed one and save that as the host's own.
        if (Count()++ != 0)
            return;
        struct sigaction current
        {};
        ::sigaction(SIGCHLD, nullptr, &current);
        Changed() = current.sa_handler == SIG_IGN || (current.sa_flags & SA_NOCLDWAIT) != 0;
        if (!Changed())
            return;
        Saved() = current;
        struct sigaction keep = current;
        // A handler function of the host is kept; in that case the flag alone is cleared.
        if (keep.sa_handler == SIG_IGN)
            keep.sa_handler = SIG_DFL;
        keep.sa_flags &= ~SA_NOCLDWAIT;
        ::sigaction(SIGCHLD, &keep, nullptr);
    }
    ~ChildStatusKept()
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (--Count() != 0 || !Changed())
            return;
        ::sigaction(SIGCHLD, &Saved(), nullptr);
        // Children of the host that ended meanwhile would stay as zombies: a host
        // that ignores SIGCHLD never waits for them, so they are reaped here.
        int status = 0;
        // The count is 0 here, so none of the children counted by this class is left whose status
        // could be taken away. The lock is still held, so no other thread can get past the
        // constructor and start one meanwhile.
        while (::waitpid(-1, &status, WNOHANG) > 0) {
        }
    }
    ChildStatusKept(const ChildStatusKept&) = delete;
    ChildStatusKept& operator=(const ChildStatusKept&) = delete;

private:
    // The statics inside these functions are shared by all objects and made on first use. Count,
    // Changed and Saved are touched only with this lock held.
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static int& Count()
    {
        static int count = 0;
        return count;
    }
    static bool& Changed()
    {
        static bool changed = false;
        return changed;
    }
    static struct sigaction& Saved()
    {
        static struct sigaction saved;
        return saved;
    }
};

// Owns one descriptor. Close sets it to -1, so closing early and again in the destructor does not
// hit a number that was given out anew in between.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

} // namespace

// A byte order mark decides first and is not part of the result. Without one, well-formed UTF-8 is
// taken as such and anything else as code page 1252: a lone byte E9 is not UTF-8 and becomes é.
// Plain ASCII and empty output count as UTF-8.
std::u16string DecodeProcessOutput(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return platform::FromUtf8(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE"))
        return platform::Decode(platform::kCpUtf16LE, bytes.substr(2));
    if (bytes.starts_with("\xFE\xFF"))
        return platform::Decode(platform::kCpUtf16BE, bytes.substr(2));
    if (IsValidUtf8(bytes))
        return platform::FromUtf8(bytes);
    return platform::Decode(platform::kCp1252, bytes);
}

// ---------------------------------------------------------------------------
// In process

XSLTransformer1::XSLTransformer1(const XMLSpec& styleSheet, bool resolveExternals)
{
    platform::xml::Document document;
    platform::xml::LoadOptions options;
    options.allowExternals = resolveExternals;
    // Asked for here and not in PrepareInput, where the input document is loaded with the default.
    options.preserveWhiteSpace = true; // the compiler strips what XSLT says; xsl:text keeps its blanks
    if (!Private::LoadSpec(document, styleSheet, options, "xsl", false))
        Faulter::ThrowException("Couldn't load XSLT script");
    try {
        m_processor = platform::xml::XslTransformer::FromDocument(document);
    } catch (const XmlError& e) {
        Private::RaiseXmlError(e);
    }
}

Holdwell::CoPtr<IXSLTransformer> XSLTransformer1::Create(const XMLSpec& styleSheet, bool resolveExternals)
{
    return Holdwell::CoPtr<IXSLTransformer>(
        new Holdwell::UnknownImplT<XSLTransformer1>(styleSheet, resolveExternals));
}

HRESULT XSLTransformer1::QueryInterface_(REFIID iid, void** object)
{
    return Holdwell::AnswerInterface<IXSLTransformer>(iid, this, object) ? S_OK : E_NOINTERFACE;
}

void XSLTransformer1::AddStringParameter(const Textura::StringT<char16_t>& name,
                                         const Textura::StringT<char16_t>& value)
try {
    m_processor->SetStringParameter(View(name), View(value));
} catch (const XmlError& e) {
    Private::RaiseXmlError(e);
}

void XSLTransformer1::AddIntegerParameter(const Textura::StringT<char16_t>& name, int value)
try {
    m_processor->SetNumberParameter(View(name), value);
} catch (const XmlError& e) {
    Private::RaiseXmlError(e);
}

void XSLTransformer1::Reset()
{
    m_processor->ClearParameters();
}

// Makes a new document for each transformation, so nothing of one input carries over to the next.
// A load that fails without an exception of its own is turned into one here.
platform::xml::Document XSLTransformer1::PrepareInput(const XMLSpec& input, bool resolveExternals) const
{
    platform::xml::Document document;
    platform::xml::LoadOptions options;
    options.allowExternals = resolveExternals;
    if (!Private::LoadSpec(document, input, options, "xml", true))
        Faulter::ThrowException("Couldn't load XML file");
    return document;
}

Textura::StringT<char16_t> XSLTransformer1::TransformToStringW(const XMLSpec& input, bool resolveExternals)
{
    const platform::xml::Document document = PrepareInput(input, resolveExternals);
    try {
        return Str(m_processor->TransformToText(document));
    } catch (const XmlError& e) {
        // Has to throw: nothing is returned after it.
        Private::RaiseXmlError(e);
    }
}

Textura::StringT<char> XSLTransformer1::TransformToStringA(const XMLSpec& input, bool resolveExternals)
{
    const platform::xml::Document document = PrepareInput(input, resolveExternals);
    try {
        const std::string bytes = m_processor->TransformToBytes(document);
        // The length is passed along, so zero bytes in the output, as UTF-16 has them, do not cut
        // it short.
        return Textura::StringT<char>(bytes.data(), static_cast<int>(bytes.size()));
    } catch (const XmlError& e) {
        Private::RaiseXmlError(e);
    }
}

void XSLTransformer1::TransformToFile(const XMLSpec& input, const Textura::StringT<char16_t>& outputFile,
                                      bool resolveExternals)
{
    const platform::xml::Document document = PrepareInput(input, resolveExternals);
    try {
        m_processor->TransformToFile(document, View(outputFile));
    } catch (const XmlError& e) {
        Private::RaiseXmlError(e);
    }
}

// ---------------------------------------------------------------------------
// Through the Java processor

XSLTransformer2::XSLTransformer2(const XMLSpec& styleSheet, bool /*resolveExternals*/)
    : m_strStyleSheet(styleSheet.GetValue())
{}

// Defined here, where PrivateFolder is a complete type, since the pointer to it needs that to
// delete the folder.
XSLTransformer2::~XSLTransformer2() = default;

HRESULT XSLTransformer2::QueryInterface_(REFIID iid, void** object)
{
    return Holdwell::AnswerInterface<IXSLTransformer>(iid, this, object) ? S_OK : E_NOINTERFACE;
}

void XSLTransformer2::AddStringParameter(const Textura::StringT<char16_t>& name,
                                         const Textura::StringT<char16_t>& value)
{
    // The processor takes "name=value" arguments; a name that is not an XML name
    // could be read as an option or an expression.
    const std::string utf8 = Utf8(name);
    // xmlValidateQName returns 0 for a good name, and its second argument of 0 allows no blanks
    // around it. A prefixed name such as p:size passes; "a b", "-x" and an empty name are refused.
    if (utf8.empty() || xmlValidateQName(reinterpret_cast<const xmlChar*>(utf8.c_str()), 0) != 0)
        Faulter::ThrowException(u"Invalid XSLT parameter name %s", name.SQuote());
    // Adding the same name again replaces the earlier value. The parameters stay for later
    // transformations.
    m_Parameters[std::u16string(View(name))] = value;
}

void XSLTransformer2::AddIntegerParameter(const Textura::StringT<char16_t>& name, int value)
{
    const std::string text = std::to_string(value);
    // The digits and the sign are ASCII, so each char can be widened to a unit as it is.
    AddStringParameter(name, Str(std::u16string(text.begin(), text.end())));
}

Textura::StringT<char16_t> XSLTransformer2::TransformToStringW(const XMLSpec& input, bool resolveExternals)
{
    TransformToResultFile(input, resolveExternals);
    return GetFileConentW(m_strResultFile);
}

Textura::StringT<char> XSLTransformer2::TransformToStringA(const XMLSpec& input, bool resolveExternals)
{
    TransformToResultFile(input, resolveExternals);
    return GetFileConentA(m_strResultFile);
}

// The result of the string forms stays, in a private folder, until the transformer
// goes or a later transformation fails.
void XSLTransformer2::TransformToResultFile(const XMLSpec& input, bool resolveExternals)
{
    // The folder and the file are made on the first call and used again by later ones, which write
    // over the earlier result.
    if (!m_pResultFolder) {
        m_pResultFolder = std::make_unique<PrivateFolder>();
        m_strResultFile = m_pResultFolder->NewFile();
    }
    try {
        TransformToFile(input, m_strResultFile, resolveExternals);
    } catch (...) {
        // Removes the folder along with whatever the failed run wrote, so no partial result stays
        // behind; the next call starts with a new folder.
        m_pResultFolder.reset();
        m_strResultFile = Textura::StringT<char16_t>();
        throw;
    }
}

void XSLTransformer2::TransformToFile(const XMLSpec& input, const Textura::StringT<char16_t>& outputFile,
                                      bool resolveExternals)
{
    if (input.GetType() != XMLSpec::tFileName)
        Faulter::ThrowException("Input file is not specified");
    // Lives until LaunchCommand has returned or thrown, so the child finds the copy for as long as
    // it runs, and the copy goes afterwards in either case.
    const PrivateFolder folder;
    const Textura::StringT<char16_t> copy = folder.NewFile();
    SaveToFile(input, copy, resolveExternals);
    ::chmod(Utf8(copy).c_str(), 0600); // in case the writer replaced the file
    LaunchCommand(PrepareCommand(copy, outputFile));
}

void XSLTransformer2::SaveToFile(const XMLSpec& input, const Textura::StringT<char16_t>& path,
                                 bool resolveExternals) const
{
    if (input.GetType() != XMLSpec::tFileName)
        Faulter::ThrowException("Input file is not specified");
    // The input is parsed here and written out again, so resolveExternals takes effect at this
    // point, before the Java processor sees the file.
    DOM::XMLDocument(input, resolveExternals).WriteToFile(path);
}

// Composes a name and nothing more: unlike NewFile it creates no file.
Textura::StringT<char16_t> XSLTransformer2::GenerateFilePath()
{
    const Textura::StringT<char16_t> name = Pathwise::CombineFileNameExt(
        Vexbind::COMID::Generate().GetString(), Textura::StringT<char16_t>(u"xml"));
    return Pathwise::CombineDirFileName(Pathwise::GetTempFolder(), name);
}

std::vector<Textura::StringT<char16_t>>
XSLTransformer2::PrepareCommand(const Textura::StringT<char16_t>& inputFile,
                                const Textura::StringT<char16_t>& outputFile) const
{
    // Each entry reaches the child as one argument with no shell in between, so blanks in paths
    // and values need no quoting. The parameters follow the options.
    std::vector<Textura::StringT<char16_t>> args = {m_strJava,
                                                    u"-Xms64m",
                                                    u"-Xmx384m",
                                                    u"-jar",
                                                    m_strJarPath,
                                                    Textura::StringT<char16_t>(u"-s:") + inputFile,
                                                    Textura::StringT<char16_t>(u"-xsl:") + m_strStyleSheet,
                                                    Textura::StringT<char16_t>(u"-o:") + outputFile};
    for (const auto& [name, value] : m_Parameters)
        args.push_back(Str(name) + Textura::StringT<char16_t>(u"=") + value);
    return args;
}

void XSLTransformer2::LaunchCommand(const std::vector<Textura::StringT<char16_t>>& command) const
{
    std::vector<std::string> args;
    for (const auto& arg : command)
        args.push_back(Utf8(arg));
    // The pointers lead into the strings of args, so args has to be complete by now and must not
    // change until the child is started: growth could move the strings.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int ends[2];
    // With O_CLOEXEC neither end stays open in this child or in one that another thread starts at
    // the same time. Such a copy of the write end would keep the pipe open after the processor has
    // finished. The copies made as 1 and 2 below do not carry the flag.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        Faulter::ThrowException("Create saxon transformation process failed (%d)",
                                static_cast<int>(platform::WinErrorFromErrno(errno)));
    Fd readEnd(ends[0]);
    Fd writeEnd(ends[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // An empty standard input keeps the child from waiting for, or taking, input meant for the
    // host.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), 1);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that a stop reaches everything the processor started.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose number is the child's own pid, which is what the kill with
    // -pid below counts on.
    posix_spawnattr_setpgroup(&attributes, 0);
    // Made before the child starts and destroyed after it has been waited for, so the exit status
    // is kept for the whole time.
    const ChildStatusKept keepStatus;
    pid_t pid = 0;
    // posix_spawnp looks the program up in PATH and returns the error number itself, so the
    // failure below is taken from spawned and not from errno.
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        Faulter::ThrowException("Create saxon transformation process failed (%d)",
                                static_cast<int>(platform::WinErrorFromErrno(spawned)));
    // The parent's own write end has to go, or the read below would never see the end of the
    // output.
    writeEnd.Close();

    // Collect all output until the pipe closes and the process has ended, or until
    // the time limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nTimeLimitMs);
    std::string output;
    bool open = true;
    int status = 0;
    bool ended = false;
    bool statusRead = false;
    bool tooMuch = false;
    // Output is read first and the exit status asked for after the pipe has closed, so a child
    // with much to say does not block on a full pipe. A process started by the child that keeps
    // the pipe open holds this up as well, up to the time limit.
    while (!ended && !tooMuch) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            break;
        if (open) {
            pollfd p = {readEnd.Get(), POLLIN, 0};
            // Waits a second at most, then the loop looks at the deadline again. A timeout or an
            // interrupted poll just starts another round.
            const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
            if (ready > 0) {
                char buffer[4096];
                const ssize_t n = ::read(readEnd.Get(), buffer, sizeof buffer);
                if (n > 0) {
                    // The piece that would pass the limit is dropped: with 4000 bytes collected,
                    // 200 more and a limit of 4100, output stays at 4000 and the loop ends.
                    tooMuch = output.size() + static_cast<std::size_t>(n) > m_nOutputLimit;
                    if (!tooMuch)
                        output.append(buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR)
                    open = false;
            }
            continue;
        }
        // Does not block, so the deadline also holds for a child that has closed its output but
        // runs on. An answer of 0 means it is still running, and the loop sleeps for 20 ms at
        // most.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        statusRead = done == pid;
        // An error other than an interruption means there is no child left to wait for. The loop
        // ends, but statusRead stays false and the failure is reported below.
        if (done == pid || (done < 0 && errno != EINTR))
            ended = true;
        else
            ::usleep(static_cast<useconds_t>(std::min<long long>(left, 20) * 1000));
    }
    // Reached at the time limit or with too much output. The whole group is killed, and the
    // blocking wait then collects the child so that it does not remain as a zombie.
    if (!ended) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        if (tooMuch)
            Faulter::ThrowException("Saxon transformation process stopped after %d bytes of output",
                                    static_cast<int>(std::min<std::size_t>(m_nOutputLimit, INT_MAX)));
        Faulter::ThrowException("Saxon transformation process stopped after %d ms", m_nTimeLimitMs);
    }
    // Without its exit status (someone else reaped it) nothing says it succeeded.
    if (!statusRead)
        Faulter::ThrowException("Saxon transformation process ended without an exit status");
    const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (succeeded)
        return;
    // What the child wrote to either output becomes the message of the exception. After a success
    // it is dropped.
    if (!output.empty()) {
        const std::u16string text = DecodeProcessOutput(output);
        Faulter::ThrowException_(text.c_str(), static_cast<int>(text.size()));
    }
    if (WIFEXITED(status))
        Faulter::ThrowException("Saxon transformation process failed with exit code %d", WEXITSTATUS(status));
    // The waits above do not ask for stopped children, so one that did not exit was ended by a
    // signal.
    Faulter::ThrowException("Saxon transformation process ended by signal %d", WTERMSIG(status));
}

Textura::StringT<char> XSLTransformer2::GetFileConentA(const Textura::StringT<char16_t>& path)
{
    std::ifstream file(Utf8(path), std::ios::binary);
    if (!file)
        Faulter::ThrowSysErrorV(platform::WinErrorFromErrno(errno), u"Couldn't open file %s",
                                platform::PackedFormatArgs<Textura::StringT<char16_t>>(path).args());
    // The parentheses around the first iterator keep the line from being read as the declaration
    // of a function.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return Textura::StringT<char>(bytes.data(), static_cast<int>(bytes.size()));
}

Textura::StringT<char16_t> XSLTransformer2::GetFileConentW(const Textura::StringT<char16_t>& path)
{
    // The result file is decoded by the same rules as the messages of the process, so a byte order
    // mark in it chooses the encoding and does not show up in the text.
    const Textura::StringT<char> bytes = GetFileConentA(path);
    return Str(DecodeProcessOutput(
        std::string_view(bytes.c_str() ? bytes.c_str() : "", static_cast<std::size_t>(bytes.Length()))));
}

} // namespace Markwell
