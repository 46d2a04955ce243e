// The information that travels with one document or proxy from the producer of a
// selection to its inserter. A null pointer in its place means there is nothing to
// report. The one kind the library knows is the warning (for example that another
// user locks or edits the document); a consumer recognises it by asking the
// information for the warning's class id, and ignores information of any other class.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Textura_String.h>

#include <platform/com.h>

namespace KelmarDoc {

struct IDocumentInsertInfo : public IUnknown
{
    virtual Textura::StringT<char16_t> GetMessage() const = 0;

protected:
    ~IDocumentInsertInfo() = default;
};

// Created through Holdwell::UnknownImplT (see Create). The message is fixed at
// construction. It answers its class id and IDocumentInsertInfo with itself.
class DocumentInsertWarningInfo : public Holdwell::UnknownImplBase, public IDocumentInsertInfo
{
public:
    using String = Textura::StringT<char16_t>;

    explicit DocumentInsertWarningInfo(const String& message) : m_strMessage(message) {}

    static Holdwell::CoPtr<IDocumentInsertInfo> Create(const String& message);

    String GetMessage() const override { return m_strMessage; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    const String m_strMessage;
};

// True, with the warning's message in `message`, when `info` is a warning; false (and
// `message` untouched) for no information or information of another class.
bool GetInsertWarning(const Holdwell::CoPtr<IDocumentInsertInfo>& info, Textura::StringT<char16_t>& message);

} // namespace KelmarDoc

PLATFORM_DEFINE_UUID(KelmarDoc::IDocumentInsertInfo, 0xDEF1DF01, 0xFB0B, 0x4166, 0x92, 0x58, 0xA5, 0xE2, 0x99,
                     0xC5, 0x54, 0x64);
PLATFORM_DEFINE_UUID(KelmarDoc::DocumentInsertWarningInfo, 0x7ACFD623, 0x71C1, 0x4E4C, 0x8B, 0x83, 0xAA, 0xB4,
                     0xC3, 0x0C, 0x4D, 0x01);
