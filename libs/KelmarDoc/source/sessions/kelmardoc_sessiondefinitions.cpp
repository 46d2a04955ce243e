// The definitions a session looks up beside its main set: the built-in storage
// definition set, the look-ups by id over the main and the storage set, and the
// provider that tells the definition layer the current user's groups.
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarUser_Functions.h>
#include <KelmarUser_Interfaces.h>
#include <Textura_Resources.h>

#include <platform/resources.h>

namespace KelmarDoc {

namespace {

// Given with the line number to the assertions and to the loading of strings and data below.
constexpr const char* kFile = "source\\kelmardoc_session";

// These ids link the tables below to the code that loads from them: the IDR entry belongs to
// kData, the IDS entries to kStrings. The loading calls also pass each identifier as text, so
// renaming one means changing that text as well.
enum : unsigned
{
    IDR_STORAGE_DEFSET = 900,
    IDS_DOCUMENT_DEF_NOT_FOUND = 1101,
    IDS_BLOCK_DEF_NOT_FOUND = 1102,
    IDS_SEGMENT_NOT_FOUND = 1103,
    IDS_TAG_NOT_FOUND = 1104,
};

// Each row holds the id, the German text and the English text. Every text must keep exactly one
// %s, because GetDefinition fills it with one argument, the quoted id. A missing tag Foo, for
// example, gives in English: The tag definition 'Foo' was not found in the definition file. A new
// kind of definition needs an id, a row here and a Find and a Get function.
constexpr platform::ResourceString kStrings[] = {
    {IDS_DOCUMENT_DEF_NOT_FOUND, u"Die Dokumentendefinition %s wurde nicht in der Definitionsdatei gefunden.",
     u"The document definition %s was not found in the definition file."},
    {IDS_BLOCK_DEF_NOT_FOUND, u"Die Blockdefinition %s wurde nicht in der Definitionsdatei gefunden.",
     u"The block definition %s was not found in the definition file."},
    {IDS_SEGMENT_NOT_FOUND, u"Die Segmentdefinition %s wurde nicht in der Definitionsdatei gefunden.",
     u"The segment definition %s was not found in the definition file."},
    {IDS_TAG_NOT_FOUND, u"Die Tagdefinition %s wurde nicht in der Definitionsdatei gefunden.",
     u"The tag definition %s was not found in the definition file."},
};

// The settings documents of every store: a root block of the user and the path, and
// settings blocks nested fifteen deep, each with repeated name-value groups.
constexpr char kStorageDefinitionSet[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<kx:DefinitionSet xmlns:kx="http://kelmar.org/Kelmar/DefService/XMLSchema" Name="KelmarStorageDefinitionSet">
  <kx:ContentInfo>
    <kx:Title>Property Definition Set</kx:Title>
    <kx:Format>KELMAR-DEF1-XML-1.0.6</kx:Format>
    <kx:CreationDate>2001.09.26 13:16:43:733</kx:CreationDate>
  </kx:ContentInfo>
  <kx:Tags>
    <kx:Tag ID="Key" Type="Text" Size="36">
      <kx:DisplayLabel Language="0x407" Value="Schluessel (GUID)"/>
    </kx:Tag>
    <kx:Tag ID="Name" Type="Text" Size="512">
      <kx:DisplayLabel Language="0x407" Value="Name des Bestandteils"/>
      <kx:DisplayLabel Language="0x409" Value="Name of component"/>
    </kx:Tag>
    <kx:Tag ID="Path" Type="Text" Size="512">
      <kx:DisplayLabel Language="0x407" Value="Path to component"/>
    </kx:Tag>
    <kx:Tag ID="PropName" Type="Text" Size="512">
      <kx:DisplayLabel Language="0x407" Value="Property name"/>
    </kx:Tag>
    <kx:Tag ID="Property" Type="Text" Size="512">
      <kx:DisplayLabel Language="0x407" Value=""/>
    </kx:Tag>
    <kx:Tag ID="PropValue" Type="Text">
      <kx:DisplayLabel Language="0x407" Value="Property value"/>
    </kx:Tag>
    <kx:Tag ID="User_ID" Type="Text" Size="36">
      <kx:DisplayLabel Language="0x407" Value="User ID (GUID)"/>
    </kx:Tag>
  </kx:Tags>
  <kx:Segments>
    <kx:Segment ID="RootProp" KeyTag="Key" TitleTag1="Path">
      <kx:DisplayLabel Language="0x407" Value="Root of Property Set"/>
      <kx:FieldDefs>
        <kx:FieldDef Tag="Key"/>
        <kx:FieldDef Tag="User_ID" SqlDest="OBJMODEL.USERID"/>
        <kx:FieldDef Tag="Path" SqlDest="OBJMODEL.PATH"/>
        <kx:FieldDef Tag="Property" Repeated="true">
          <kx:FieldDef Tag="Key"/>
          <kx:FieldDef Tag="PropName"/>
          <kx:FieldDef Tag="PropValue"/>
        </kx:FieldDef>
      </kx:FieldDefs>
    </kx:Segment>
    <kx:Segment ID="PropSet" KeyTag="Key" TitleTag1="Name">
      <kx:DisplayLabel Language="0x407" Value="Property Set Pair"/>
      <kx:FieldDefs>
        <kx:FieldDef Tag="Key"/>
        <kx:FieldDef Tag="Name"/>
        <kx:FieldDef Tag="Property" Repeated="true">
          <kx:FieldDef Tag="Key"/>
          <kx:FieldDef Tag="PropName"/>
          <kx:FieldDef Tag="PropValue"/>
        </kx:FieldDef>
      </kx:FieldDefs>
    </kx:Segment>
  </kx:Segments>
  <kx:DocumentDefs>
    <kx:DocumentDef SqlDest="OBJMODEL">
      <kx:BlockDef ID="RootProp" Segment="RootProp">
        <kx:BlockDef ID="Prop_1" Segment="PropSet" KeyTag="Key">
          <kx:BlockDef ID="Prop_2" Segment="PropSet" KeyTag="Key">
            <kx:BlockDef ID="Prop_3" Segment="PropSet" KeyTag="Key">
              <kx:BlockDef ID="Prop_4" Segment="PropSet" KeyTag="Key">
                <kx:BlockDef ID="Prop_5" Segment="PropSet" KeyTag="Key">
                  <kx:BlockDef ID="Prop_6" Segment="PropSet" KeyTag="Key">
                    <kx:BlockDef ID="Prop_7" Segment="PropSet" KeyTag="Key">
                      <kx:BlockDef ID="Prop_8" Segment="PropSet" KeyTag="Key">
                        <kx:BlockDef ID="Prop_9" Segment="PropSet" KeyTag="Key">
                          <kx:BlockDef ID="Prop_10" Segment="PropSet" KeyTag="Key">
                            <kx:BlockDef ID="Prop_11" Segment="PropSet" KeyTag="Key">
                              <kx:BlockDef ID="Prop_12" Segment="PropSet" KeyTag="Key">
                                <kx:BlockDef ID="Prop_13" Segment="PropSet" KeyTag="Key">
                                  <kx:BlockDef ID="Prop_14" Segment="PropSet" KeyTag="Key">
                                    <kx:BlockDef ID="Prop_15" Segment="PropSet" KeyTag="Key"/>
                                  </kx:BlockDef>
                                </kx:BlockDef>
                              </kx:BlockDef>
                            </kx:BlockDef>
                          </kx:BlockDef>
                        </kx:BlockDef>
                      </kx:BlockDef>
                    </kx:BlockDef>
                  </kx:BlockDef>
                </kx:BlockDef>
              </kx:BlockDef>
            </kx:BlockDef>
          </kx:BlockDef>
        </kx:BlockDef>
      </kx:BlockDef>
    </kx:DocumentDef>
  </kx:DocumentDefs>
</kx:DefinitionSet>
)xml";

// The size leaves out the zero that ends the literal, so that the reader gets the XML text and
// nothing after it. This works only while kStorageDefinitionSet is an array; for a pointer, sizeof
// would give the size of the pointer.
constexpr platform::ResourceData kData[] = {
    {IDR_STORAGE_DEFSET, platform::RT_RCDATA, kStorageDefinitionSet, sizeof kStorageDefinitionSet - 1}};

// Registers both tables for this module, which is where GetDefinition and
// CreateStorageDefinitionSet load their entries by id.
const platform::ResourceRegistration kResources(kStrings, kData, platform::kLangIdEnglish);

using DefinitionSetPtrC = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>;
using LightString = Textura::LightStringT<char16_t>;

// The main set first, then the storage set; `find` answers one set.
template <class Ptr, class Find>
bool FindDefinition(const SessionPtrC& session, Ptr& out, const Find& find)
{
    // The main set is required even for an id that only the storage set knows: without it the
    // look-up raises and doesn't go on to the storage set.
    const DefinitionSetPtrC pDefSet = session->GetDefinitionSet();
    if (pDefSet.IsNull())
        Faulter::ThrowAssertException("!pDefSet.IsEmpty()", kFile, __LINE__);
    // An id defined in both sets is answered from the main set, so a main definition hides a
    // built-in one with the same id.
    if (find(pDefSet, out))
        return true;
    // The storage set is optional. If it is missing, the id just counts as not found.
    const DefinitionSetPtrC storage = session->GetStorageDefinitionSet();
    if (!storage.IsNull() && find(storage, out))
        return true;
    // Clears whatever the caller passed in or a failed look-up left behind, so that false always
    // comes with an empty pointer.
    out.Reset();
    return false;
}

// The Find form's answer, or the message of the kind with the id in single quotes.
template <class Ptr>
Ptr GetDefinition(const SessionPtrC& session, const LightString& id,
                  bool (*find)(const SessionPtrC&, const LightString&, Ptr&), unsigned messageID,
                  const char* messageName)
{
    // `Ptr` is deduced from the Find function passed in, so one body serves all four kinds and the
    // result type always fits the look-up. The message is loaded only on failure, and the return
    // is reached only with a definition that was found.
    Ptr definition;
    if (!find(session, id, definition)) {
        const Textura::StringT<char16_t> format = Textura::_DbgLoadResStrFromModuleW(
            PLATFORM_THIS_MODULE(), messageID, messageName, kFile, __LINE__);
        Faulter::ThrowException(format.c_str(), Textura::StringT<char16_t>(id).SQuote());
    }
    return definition;
}

} // namespace

// Answers false for an unknown id, where GetDocumentDef raises. It still raises if the session has
// no main definition set. The lambda asks one set, and FindDefinition decides which sets are asked
// and in what order; the other Find functions are built the same way.
bool FindDocumentDef(const SessionPtrC& session, const LightString& id,
                     Holdwell::CoPtrC<KelmarDef::IDocumentDef>& out)
{
    return FindDefinition(session, out, [&](const DefinitionSetPtrC& set, auto& found) {
        return set->FindDocumentDef(id, found);
    });
}

bool FindBlockDef(const SessionPtrC& session, const LightString& id,
                  Holdwell::CoPtrC<KelmarDef::IBlockDef>& out)
{
    // The id is captured by reference, which is enough because FindDefinition calls the lambda
    // only before it returns.
    return FindDefinition(session, out, [&](const DefinitionSetPtrC& set, auto& found) {
        return set->FindBlockDef(id, found);
    });
}

bool FindSegment(const SessionPtrC& session, const LightString& id,
                 Holdwell::CoPtrC<KelmarDef::ISegment>& out)
{
    return FindDefinition(
        session, out, [&](const DefinitionSetPtrC& set, auto& found) { return set->FindSegment(id, found); });
}

// Differs from the other Find functions in needing a pointer to a non-const tag first, which is
// then passed on as a pointer to const.
bool FindTag(const SessionPtrC& session, const LightString& id, Holdwell::CoPtrC<KelmarDef::ITag>& out)
{
    return FindDefinition(session, out, [&](const DefinitionSetPtrC& set, auto& found) {
        // The set answers tags only through its non-const look-up, which reads.
        Holdwell::CoPtr<KelmarDef::ITag> tag;
        // `found` is left alone when this set doesn't know the tag, so FindDefinition can go on to
        // the next one.
        if (!const_cast<KelmarDef::IDefinitionSet*>(set.Get())->FindTag(id, tag))
            return false;
        // From here on the caller sees the tag as const, so the cast above doesn't let anyone
        // change the definition set through the result.
        found = Holdwell::CoPtrC<KelmarDef::ITag>(tag);
        return true;
    });
}

// For callers that can't go on without the definition: the result comes from a successful look-up,
// and an unknown id raises an error naming it. The session's lock test by key relies on this.
Holdwell::CoPtrC<KelmarDef::IDocumentDef> GetDocumentDef(const SessionPtrC& session, const LightString& id)
{
    return GetDefinition(session, id, &FindDocumentDef, IDS_DOCUMENT_DEF_NOT_FOUND,
                         "IDS_DOCUMENT_DEF_NOT_FOUND");
}

Holdwell::CoPtrC<KelmarDef::IBlockDef> GetBlockDef(const SessionPtrC& session, const LightString& id)
{
    return GetDefinition(session, id, &FindBlockDef, IDS_BLOCK_DEF_NOT_FOUND, "IDS_BLOCK_DEF_NOT_FOUND");
}

Holdwell::CoPtrC<KelmarDef::ISegment> GetSegment(const SessionPtrC& session, const LightString& id)
{
    return GetDefinition(session, id, &FindSegment, IDS_SEGMENT_NOT_FOUND, "IDS_SEGMENT_NOT_FOUND");
}

Holdwell::CoPtrC<KelmarDef::ITag> GetTag(const SessionPtrC& session, const LightString& id)
{
    return GetDefinition(session, id, &FindTag, IDS_TAG_NOT_FOUND, "IDS_TAG_NOT_FOUND");
}

// Parses the built-in XML anew on each call and returns a separate set, since nothing is cached
// here. A caller that needs it often should keep the result. The look-ups above don't call this
// function; they ask the session for its storage set.
Holdwell::CoPtr<KelmarDef::IDefinitionSet> CreateStorageDefinitionSet()
{
    // The text is kept in a local because the reader is given only a light string made from its
    // pointer and length, so the text has to last until reading is done.
    const Textura::StringT<char> text = Textura::_DbgLoadResDataFromModule(
        PLATFORM_THIS_MODULE(), IDR_STORAGE_DEFSET, "IDR_STORAGE_DEFSET", kFile, __LINE__);
    const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(true);
    KelmarDef::XMLDefReader reader(false);
    reader.ReadFromString(Textura::LightStringT<char>(text.c_str(), text.Length()), set);
    return set;
}

// ---- the user's groups ----------------------------------------------------------------

SessionUserInfoProvider::SessionUserInfoProvider(const SessionPtrC& session) : m_pSession(session)
{
    // Refusing a null session here is what lets GetUserGroups use m_pSession without a test.
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("!m_pSession.IsEmpty()", kFile, __LINE__);
}

vosk::IteratorT_<Textura::StringT<char16_t>> SessionUserInfoProvider::GetUserGroups() const
{
    // The user is asked for on every call and not remembered, so the groups are those of the user
    // the client agent names at that moment.
    const KelmarUser::UserID userID = m_pSession->GetService<KelmarUser::IClientAgent>()->GetClientUserID();
    // The user service comes from the same session as the user id, so both answers belong to the
    // same set of services.
    const KelmarUser::UserServicePtrC users(m_pSession->GetService<KelmarUser::IUserService>());
    return KelmarUser::GetGroupNamesForUser(users, userID);
}

// Answers the interfaces that AnswerInterface recognises for IUserInfoProvider. For any other id
// the out pointer is set to null before E_NOINTERFACE is returned, as COM demands, so that a
// caller never finds a stale pointer after a failure.
HRESULT SessionUserInfoProvider::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarDef::IUserInfoProvider>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace KelmarDoc
