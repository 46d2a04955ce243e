#include "KelmarSecurity_DACLReader.h"

#include <Faulter_Errors.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlreaderimplbase.h>

#include <cstring>
#include <vector>

namespace KelmarSecurity {

namespace {

constexpr const char* kFile = "source\\kelmarsecurity_daclreader";

using Markwell::XMLView;
using StringW = Textura::StringT<char16_t>;

bool Is(const XMLView& a, const char16_t* b)
{
    const XMLView other(b);
    return a.Length() == other.Length() &&
           (a.Length() == 0 || std::memcmp(a.c_str(), other.c_str(), sizeof(char16_t) * a.Length()) == 0);
}

// The permission texts of the older form, tried before the current ones.
bool OlderPermission(const XMLView& text, KelmarDef::AccessType& access)
{
    static const struct
    {
        const char16_t* text;
        KelmarDef::AccessType access;
    } kOlder[] = {{u"tNone", KelmarDef::None},
                  {u"tRead", KelmarDef::Read},
                  {u"tWrite", KelmarDef::Write},
                  {u"tFull", KelmarDef::Full}};
    for (const auto& older : kOlder)
        if (Is(text, older.text)) {
            access = older.access;
            return true;
        }
    return false;
}

class DACLReaderImpl : public Markwell::XMLReaderImplBase
{
public:
    explicit DACLReaderImpl(Markwell::XMLReaderWrapper* reader) : XMLReaderImplBase(reader) {}

    void SetTarget(const Holdwell::CoPtr<IDACL>& dacl) { m_pDACL = dacl; }

    void Reset() override
    {
        XMLReaderImplBase::Reset();
        m_Open.clear();
        m_nCount = 0;
        m_bOlderForm = false;
        m_pDACL = nullptr;
    }

    void DoStartDocument() override {}
    void DoEndDocument() override {}
    void DoCharacters(const XMLView&) override {}

    void DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                        Markwell::XMLAttributesPtr attributes) override
    {
        if (Is(qName, u"DACL")) {
            if (!m_Open.empty())
                Markwell::ErrMustBeRootElement(qName);
            m_nCount = 0;
            m_bOlderForm = false;
            m_Open.push_back(u"DACL");
        } else if (Is(qName, u"ACE")) {
            if (m_Open.empty())
                Markwell::ErrInvalidRootElement(qName);
            if (m_Open.back() != u"DACL")
                Markwell::ErrParentElementExpected(qName, XMLView(u"DACL"));
            ReadEntry(qName, *attributes);
            m_Open.push_back(u"ACE");
        } else {
            Markwell::ErrUnrecognizedElement(qName);
        }
    }

    void DoEndElement(const XMLView&, const XMLView&, const XMLView& qName) override
    {
        if (m_Open.empty())
            Markwell::ErrElementNotOpen(qName);
        if (!Is(qName, m_Open.back().c_str()))
            Markwell::ErrElementNotClosed(XMLView(m_Open.back().c_str()));
        const bool root = m_Open.back() == u"DACL";
        m_Open.pop_back();
        if (root)
            m_nCompletionStatus = 2;
    }

private:
    void ReadEntry(const XMLView& element, const Markwell::XMLElementAttributes& attributes)
    {
        XMLView sidType, trusteeID, permission, uid, gid;
        bool hasSIDType = false, hasTrusteeID = false, hasUID = false, hasGID = false;
        for (int i = 0; i < attributes.Count(); ++i) {
            XMLView name, value;
            attributes.Get(i, name, value);
            if (Is(name, u"SIDType")) {
                sidType = value;
                hasSIDType = true;
            } else if (Is(name, u"SIDTrusteeID")) {
                trusteeID = value;
                hasTrusteeID = true;
            } else if (Is(name, u"Permission")) {
                permission = value;
            } else if (Is(name, u"UID")) {
                uid = value;
                hasUID = m_bOlderForm = true;
            } else if (Is(name, u"GID")) {
                gid = value;
                hasGID = m_bOlderForm = true;
            } else {
                Markwell::ErrUnrecognizedAttribute(element, name);
            }
        }
        if (m_nCount == 0 && !hasUID && !hasGID && !hasSIDType && permission.Length() > 0)
            m_bOlderForm = true;

        KelmarUser::SIDSpecTypeEnum kind = KelmarUser::tEveryone;
        StringW id;
        if (m_bOlderForm) {
            // An entry of the older form names its trustee by UID or GID only; one that
            // carries the current attributes would otherwise widen to everybody.
            if (hasSIDType)
                Markwell::ErrUnrecognizedAttribute(element, XMLView(u"SIDType"));
            if (hasTrusteeID)
                Markwell::ErrUnrecognizedAttribute(element, XMLView(u"SIDTrusteeID"));
            // An empty id would make an entry no trustee matches and that the current
            // form cannot write back; it is refused as the current form refuses it.
            if (hasUID) {
                if (uid.Length() == 0)
                    Markwell::ErrAttributeMissing(element, XMLView(u"UID"));
                kind = KelmarUser::tUID;
                id = StringW(uid);
            } else if (hasGID) {
                if (gid.Length() == 0)
                    Markwell::ErrAttributeMissing(element, XMLView(u"GID"));
                kind = KelmarUser::tGID;
                id = StringW(gid);
            }
        } else {
            if (sidType.Length() == 0)
                Markwell::ErrAttributeMissing(element, XMLView(u"SIDType"));
            if (!KelmarUser::StringWToEnum(sidType, kind))
                Markwell::ErrInvalidAttributeValue(element, XMLView(u"SIDType"), sidType);
            if (kind != KelmarUser::tEveryone) {
                if (trusteeID.Length() == 0)
                    Markwell::ErrAttributeMissing(element, XMLView(u"SIDTrusteeID"));
                id = StringW(trusteeID);
            }
        }
        if (permission.Length() == 0)
            Markwell::ErrAttributeMissing(element, XMLView(u"Permission"));
        KelmarDef::AccessType access = KelmarDef::None;
        if (!OlderPermission(permission, access) && !KelmarDef::StringWToEnum(permission, access))
            Markwell::ErrInvalidAttributeValue(element, XMLView(u"Permission"), permission);

        m_pDACL->AddACE(KelmarUser::SIDSpec(kind, KelmarUser::TrusteeID(id)), access);
        ++m_nCount;
    }

    Holdwell::CoPtr<IDACL> m_pDACL;
    std::vector<std::u16string> m_Open;
    int m_nCount = 0;
    bool m_bOlderForm = false;
};

} // namespace

DACLReader::DACLReader(bool threadSafe) : XMLReaderWrapper(threadSafe)
{
    m_pImpl = std::make_unique<DACLReaderImpl>(this);
}

void DACLReader::Prepare(const Holdwell::CoPtr<IDACL>& dacl)
{
    if (!dacl)
        Faulter::ThrowAssertException("!pDACL.IsEmpty()", kFile, __LINE__);
    dacl->Empty();
    static_cast<DACLReaderImpl&>(*m_pImpl).SetTarget(dacl);
}

bool DACLReader::ReadFromString(const Textura::StringT<char16_t>& text, const Holdwell::CoPtr<IDACL>& dacl)
{
    Prepare(dacl);
    return XMLReaderBase::ReadFromString(XMLView(text));
}

bool DACLReader::ReadFromBSTR(BSTR text, const Holdwell::CoPtr<IDACL>& dacl)
{
    Prepare(dacl);
    return XMLReaderBase::ReadFromBSTR(text);
}

bool DACLReader::ReadFromURL(const Textura::StringT<char16_t>& url, const Holdwell::CoPtr<IDACL>& dacl)
{
    Prepare(dacl);
    return XMLReaderBase::ReadFromURL(XMLView(url));
}

bool DACLReader::ReadFromByteArray(const vosk::ArrayT<unsigned char>& bytes,
                                   const Holdwell::CoPtr<IDACL>& dacl)
{
    static const unsigned char kWideDeclaration[] = {'<', 0, '?', 0, 'x', 0, 'm', 0, 'l', 0};
    const int n = bytes.Count();
    const bool wide = (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) ||
                      (n >= 10 && std::memcmp(&bytes[0], kWideDeclaration, sizeof kWideDeclaration) == 0);
    return ReadFromByteArray_(bytes, wide ? Markwell::XMLUTF16 : Markwell::XMLUTF8, dacl);
}

bool DACLReader::ReadFromByteArray_(const vosk::ArrayT<unsigned char>& bytes, Markwell::XMLEncoding encoding,
                                    const Holdwell::CoPtr<IDACL>& dacl)
{
    Prepare(dacl);
    return XMLReaderBase::ReadFromByteArray(bytes, encoding);
}

} // namespace KelmarSecurity
