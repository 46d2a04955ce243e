// XSLT stylesheets, run in process (XSLTransformer1, XSLT 1.0 on libxslt) or by
// a Java XSLT 2 processor started as a process (XSLTransformer2, Saxon). Both take
// the stylesheet when they are made, collect string and integer parameters, and
// transform an input into wide text, bytes or a file. Callers pick one and use
// the IXSLTransformer interface from then on.
#pragma once

#include "markwell_xmlspec.h"

#include <Holdwell_ComObj.h>
#include <Textura_String.h>
#include <platform/xslt.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Markwell {

class IXSLTransformer : public IUnknown
{
public:
    virtual void AddStringParameter(const Textura::StringT<char16_t>& name,
                                    const Textura::StringT<char16_t>& value) = 0;
    virtual void AddIntegerParameter(const Textura::StringT<char16_t>& name, int value) = 0;
    virtual Textura::StringT<char16_t> TransformToStringW(const XMLSpec& input, bool resolveExternals) = 0;
    // The result's bytes in the stylesheet's output encoding.
    virtual Textura::StringT<char> TransformToStringA(const XMLSpec& input, bool resolveExternals) = 0;
    // The output file is written only once the transformation has succeeded.
    virtual void TransformToFile(const XMLSpec& input, const Textura::StringT<char16_t>& outputFile,
                                 bool resolveExternals) = 0;
    virtual void Reset() = 0;

protected:
    ~IXSLTransformer() = default;
};

// In process. Parameters stay for every later transformation until Reset.
class XSLTransformer1 : public Holdwell::UnknownImplBase, public IXSLTransformer
{
public:
    // Raises "Couldn't open xsl file %s", "Unsupported XMLSpec type: %u for XSL
    // input.", "Couldn't load XSLT script", or the compiler's message.
    XSLTransformer1(const XMLSpec& styleSheet, bool resolveExternals);
    static Holdwell::CoPtr<IXSLTransformer> Create(const XMLSpec& styleSheet, bool resolveExternals);

    void AddStringParameter(const Textura::StringT<char16_t>& name,
                            const Textura::StringT<char16_t>& value) override;
    void AddIntegerParameter(const Textura::StringT<char16_t>& name, int value) override;
    Textura::StringT<char16_t> TransformToStringW(const XMLSpec& input, bool resolveExternals) override;
    Textura::StringT<char> TransformToStringA(const XMLSpec& input, bool resolveExternals) override;
    void TransformToFile(const XMLSpec& input, const Textura::StringT<char16_t>& outputFile,
                         bool resolveExternals) override;
    void Reset() override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    platform::xml::Document PrepareInput(const XMLSpec& input, bool resolveExternals) const;

    std::optional<platform::xml::XslTransformer> m_processor;
};

// Through the Java processor. The stylesheet must be a file. Every transformation
// copies the input (a file, checked by parsing it) to a temporary file, starts
// the processor without a shell and waits for it at most the time limit.
class XSLTransformer2 : public Holdwell::UnknownImplBase, public IXSLTransformer
{
public:
    XSLTransformer2(const XMLSpec& styleSheet, bool resolveExternals);
    ~XSLTransformer2() override;

    // Names must be XML names; anything else raises "Invalid XSLT parameter name
    // %s", so that no name reaches the processor as an option.
    void AddStringParameter(const Textura::StringT<char16_t>& name,
                            const Textura::StringT<char16_t>& value) override;
    void AddIntegerParameter(const Textura::StringT<char16_t>& name, int value) override;
    Textura::StringT<char16_t> TransformToStringW(const XMLSpec& input, bool resolveExternals) override;
    Textura::StringT<char> TransformToStringA(const XMLSpec& input, bool resolveExternals) override;
    void TransformToFile(const XMLSpec& input, const Textura::StringT<char16_t>& outputFile,
                         bool resolveExternals) override;
    // Keeps the parameters.
    void Reset() override {}

    // The program and its arguments: java, the heap options, the jar, "-s:" input,
    // "-xsl:" stylesheet, "-o:" output, then name=value for each parameter by name.
    std::vector<Textura::StringT<char16_t>>
    PrepareCommand(const Textura::StringT<char16_t>& inputFile,
                   const Textura::StringT<char16_t>& outputFile) const;
    // Runs the program and waits for it. A program that cannot be started, ends
    // with another exit code than 0 or runs past the time limit raises; the message
    // is everything it wrote to its output and error streams.
    void LaunchCommand(const std::vector<Textura::StringT<char16_t>>& command) const;
    void SaveToFile(const XMLSpec& input, const Textura::StringT<char16_t>& path,
                    bool resolveExternals) const;
    static Textura::StringT<char16_t> GenerateFilePath();
    static Textura::StringT<char> GetFileConentA(const Textura::StringT<char16_t>& path);
    // Decoded by the byte order mark, else as UTF-8 when valid, else as Windows-1252.
    static Textura::StringT<char16_t> GetFileConentW(const Textura::StringT<char16_t>& path);

    // Settings. The jar defaults to the one Debian's libsaxonhe-java installs, the
    // program to "java" found on the search path, the time limit to 600 seconds.
    static Textura::StringT<char16_t> DefaultJarPath() { return u"/usr/share/java/Saxon-HE.jar"; }
    void SetJarPath(const Textura::StringT<char16_t>& path) { m_strJarPath = path; }
    void SetJavaProgram(const Textura::StringT<char16_t>& program) { m_strJava = program; }
    void SetTimeLimit(int milliseconds) { m_nTimeLimitMs = milliseconds; }
    // What the processor writes to its output and error streams is collected for the
    // error message; past this many bytes (by default 16 MB) it is stopped and the
    // transformation fails.
    void SetOutputLimit(std::size_t bytes) { m_nOutputLimit = bytes; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    class PrivateFolder;
    void TransformToResultFile(const XMLSpec& input, bool resolveExternals);

    std::map<std::u16string, Textura::StringT<char16_t>> m_Parameters;
    Textura::StringT<char16_t> m_strStyleSheet;
    std::unique_ptr<PrivateFolder> m_pResultFolder;
    Textura::StringT<char16_t> m_strResultFile;
    Textura::StringT<char16_t> m_strJarPath = DefaultJarPath();
    Textura::StringT<char16_t> m_strJava = u"java";
    int m_nTimeLimitMs = 600000;
    std::size_t m_nOutputLimit = 16 * 1024 * 1024;
};

// Bytes a program wrote, as text: by the byte order mark, else as UTF-8 when
// valid, else as Windows-1252.
std::u16string DecodeProcessOutput(std::string_view bytes);

} // namespace Markwell

PLATFORM_DEFINE_UUID(Markwell::IXSLTransformer, 0x319D492E, 0xAF8D, 0x4993, 0x89, 0x97, 0x7C, 0x1B, 0x57,
                     0x0E, 0x1A, 0x6D);
