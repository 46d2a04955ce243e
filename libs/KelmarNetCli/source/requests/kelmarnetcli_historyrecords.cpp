#include "kelmarnetcli_historyrecords.h"

#include "connection/kelmarnetcli_responseattributereader.h"

#include <KelmarNetBase_ResponseConstants.h>
#include <kelmardoc_enums.h>
#include <markwell_xmlencoding.h>
#include <markwell_xmlhelpers.h>

namespace KelmarNetCli::HistoryRecords {
namespace {

namespace RS = KelmarNet::ResponseConstants::GetHistoryBlobs;
namespace RK = KelmarNet::ResponseConstants::FindHistoryBlobByID;
namespace RI = KelmarNet::ResponseConstants::GetHistoryInfos;
namespace RF = KelmarNet::ResponseConstants::GetHistoryBlob;
using Attributes = ResponseAttributeReader;
using String = Textura::StringT<char16_t>;

// The text of a required attribute, the missing-attribute error when it is empty.
const String& Required(const Text& element, const Text& attribute, const String& value)
{
    if (value.IsEmpty())
        Markwell::ErrAttributeMissing(element, attribute);
    return value;
}

} // namespace

Chronel::DateTime ReadDate(const Text& element, const Text& attribute, const Text& text,
                           const NetHistoryBlobTable& table)
{
    Chronel::DateTime date;
    if (date.FromString(text, Chronel::DateTime(), table.GetLanguage()) != Chronel::DateTime::srOK)
        Markwell::ErrInvalidAttributeValue(element, attribute, text);
    return date;
}

Holdwell::AutoPtr<NetHistoryBlob> ReadBlob(const Text& element,
                                           const Markwell::XMLElementAttributes& attributes,
                                           NetHistoryBlobTable& table, BlobForm form, const Text& known)
{
    const bool keyForm = form == BlobForm::Key;
    String name, title, crDate, creator, chDate, changer, owner, encoding, length, date, user, userName,
        status;
    Attributes::Slot slots[] = {
        Attributes::Optional(keyForm ? Text(RK::XML_ATTR_W_DOCKEY) : Text(RS::XML_ATTR_W_ID), name),
        Attributes::Optional(RS::XML_ATTR_W_DOCUMENT_TITLE, title),
        Attributes::Optional(RS::XML_ATTR_W_CRDATE, crDate),
        Attributes::Optional(RS::XML_ATTR_W_CREATOR_ID, creator),
        Attributes::Optional(RS::XML_ATTR_W_CHDATE, chDate),
        Attributes::Optional(RS::XML_ATTR_W_CHANGER_ID, changer),
        Attributes::Optional(RS::XML_ATTR_W_OWNER_ID, owner),
        Attributes::Optional(RS::XML_ATTR_W_BLOB_ENCODING, encoding),
        Attributes::Optional(RS::XML_ATTR_W_BLOB_LENGTH, length),
        Attributes::Optional(RS::XML_ATTR_W_DATE, date),
        Attributes::Optional(RS::XML_ATTR_W_USER_ID, user),
        Attributes::Optional(RS::XML_ATTR_W_USER_NAME, userName),
        Attributes::Optional(RS::XML_ATTR_W_DOCUMENT_STATUS, status),
    };
    Attributes::Read(element, attributes, slots);

    Required(element, keyForm ? Text(RK::XML_ATTR_W_DOCKEY) : Text(RS::XML_ATTR_W_ID), name);
    const Chronel::DateTime created =
        ReadDate(element, RS::XML_ATTR_W_CRDATE, Required(element, RS::XML_ATTR_W_CRDATE, crDate), table);
    Required(element, RS::XML_ATTR_W_CREATOR_ID, creator);
    const Chronel::DateTime changed =
        ReadDate(element, RS::XML_ATTR_W_CHDATE, Required(element, RS::XML_ATTR_W_CHDATE, chDate), table);
    if (owner.IsEmpty()) {
        if (keyForm)
            Markwell::ErrAttributeMissing(element, RS::XML_ATTR_W_OWNER_ID);
        owner = creator;
    }
    Markwell::XMLEncoding blobEncoding = Markwell::XMLEncoding(0);
    if (!Markwell::StringWToEnum(Required(element, RS::XML_ATTR_W_BLOB_ENCODING, encoding), blobEncoding))
        Markwell::ErrInvalidAttributeValue(element, RS::XML_ATTR_W_BLOB_ENCODING, encoding);
    int blobLength = 0;
    if (!Attributes::ToInt(Required(element, RS::XML_ATTR_W_BLOB_LENGTH, length), blobLength))
        Markwell::ErrInvalidAttributeValue(element, RS::XML_ATTR_W_BLOB_LENGTH, length);
    const Chronel::DateTime snapshot =
        ReadDate(element, RS::XML_ATTR_W_DATE, Required(element, RS::XML_ATTR_W_DATE, date), table);
    Required(element, RS::XML_ATTR_W_USER_ID, user);
    Required(element, RS::XML_ATTR_W_USER_NAME, userName);
    KelmarDoc::DocumentStatusEnum documentStatus = KelmarDoc::dsNew;
    if (!KelmarDoc::StringWToEnum(Required(element, RS::XML_ATTR_W_DOCUMENT_STATUS, status), documentStatus))
        Markwell::ErrInvalidAttributeValue(element, RS::XML_ATTR_W_DOCUMENT_STATUS, status);

    const Holdwell::AutoPtr<NetHistoryBlob> blob = table.CreateHistoryBlob();
    blob->SetID(Vexbind::COMID(keyForm ? known : Text(name)));
    blob->SetDocKey(KelmarDef::DocKey(keyForm ? Text(name) : known));
    blob->SetDocumentTitle(title);
    blob->SetCreationDate(created);
    blob->SetCreatorID(KelmarUser::UserID(creator));
    blob->SetChangeDate(changed);
    blob->SetChangerID(KelmarUser::UserID(changer));
    blob->SetOwnerID(KelmarUser::UserID(owner));
    blob->SetBlobEncoding(blobEncoding);
    blob->SetBlobLength(blobLength);
    blob->SetDate(snapshot);
    blob->SetUserID(KelmarUser::UserID(user));
    blob->SetUserName(userName);
    blob->SetDocumentStatus(documentStatus);
    return blob;
}

Holdwell::AutoPtr<NetHistoryInfo>
ReadInfo(const Text& element, const Markwell::XMLElementAttributes& attributes, NetHistoryBlobTable& table)
{
    String id, date;
    Attributes::Slot slots[] = {Attributes::Required(RI::XML_ATTR_W_ID, id),
                                Attributes::Required(RI::XML_ATTR_W_DATE, date)};
    Attributes::Read(element, attributes, slots);
    const Chronel::DateTime snapshot = ReadDate(element, RI::XML_ATTR_W_DATE, date, table);
    const Holdwell::AutoPtr<NetHistoryInfo> info = table.CreateHistoryInfo();
    info->SetID(Vexbind::COMID(Text(id)));
    info->SetDate(snapshot);
    return info;
}

bool ReadFound(const Text& element, const Markwell::XMLElementAttributes& attributes,
               const vosk::ArrayT<Markwell::XMLToken>& open)
{
    Attributes::MustBeRoot(element, open);
    bool found = false;
    Attributes::Slot slots[] = {Attributes::Required(RF::XML_ATTR_W_FOUND, found)};
    Attributes::Read(element, attributes, slots);
    return found;
}

} // namespace KelmarNetCli::HistoryRecords
