/*
 * Wraps a byte array in a query value that stands for its hexadecimal text, which is encoded only
 * when HexTextOf asks for it.
 */
#include "Askwell_HexText.h"

#include "Askwell_Object.h"

#include <ZEPT_TextUtils.h>

#include <utility>

namespace Askwell {

namespace {

class HexText : public Holdwell::UnknownImplBase, public IHexText
{
public:
    ASKWELL_UNKNOWN_IMPL

    explicit HexText(ZEPT::ByteArrayValuePtr bytes) : m_pBytes(std::move(bytes)) {}

    // Null bytes read as an empty array. It is a member because a reference is returned, which
    // must stay valid after the call.
    const ZEPT::ByteArray& GetBytes() const override { return m_pBytes ? m_pBytes->GetValue() : m_None; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IHexText>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    ZEPT::ByteArrayValuePtr m_pBytes;
    const ZEPT::ByteArray m_None;
};

} // namespace

QueryValue CreateHexTextValue(ZEPT::ByteArrayValuePtr bytes)
{
    return QueryValue(Holdwell::CoPtr<IHexText>(static_cast<IHexText*>(new HexText(std::move(bytes)))));
}

Textura::StringT<char16_t> HexTextOf(const IHexText& text)
{
    Textura::StringT<char16_t> hex;
    // Encodes anew on every call; nothing is cached.
    ZEPT::EncodeHex(text.GetBytes(), hex);
    return hex;
}

} // namespace Askwell
