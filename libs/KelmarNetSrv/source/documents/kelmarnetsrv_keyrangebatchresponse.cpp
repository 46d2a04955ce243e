#include <kelmarnetsrv_keyrangebatchresponse.h>

#include "documents/kelmarnetsrv_clientchecks.h"
#include "requests/kelmarnetsrv_names.h"

#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <kelmarnetsrv_server.h>

#include <Askwell_XMLConstants.h>
#include <Faulter_Errors.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Textura_Functions.h>
#include <Textura_NumberText.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

#include <string_view>

namespace KelmarNetSrv {

namespace {

// Both kinds answer with the same attribute names.
namespace AC = KelmarNet::ResponseConstants::ChangeDocumentLockState;
namespace KC = KelmarDoc::KeyRangesConstants;

} // namespace

// ---- the response ------------------------------------------------------------------------

KeyRangeBatchResponse::KeyRangeBatchResponse(Server* server, NetClientTokenPtr token,
                                             const Textura::LightStringT<char16_t>& requestType,
                                             const Textura::LightStringT<char16_t>& answerElement)
    : AuthenticResponse(server, token), m_RequestType(requestType), m_AnswerElement(answerElement)
{}

KeyRangeBatchResponse::~KeyRangeBatchResponse() = default;

void KeyRangeBatchResponse::SetFilterSql(const String& sql)
{
    m_FilterSql = sql;
    m_pFilter = Holdwell::CoPtrC<Askwell::IFilter>(Askwell::ParametrizedFilter::Create(sql));
}

NetClientTokenPtr KeyRangeBatchResponse::CheckRequest_(const char* file)
{
    if (m_pKeyRange.IsNull() || m_pKeyRange->IsEmpty())
        Faulter::ThrowAssertException("!m_pKeyRange.IsEmpty()", file, __LINE__);
    const NetClientTokenPtr pClientToken = GetClientToken();
    if (pClientToken.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", file, __LINE__);
    // A client that is no administrator changes only the documents of the range it
    // may write: the processors leave and report the others (kelmardb_batchprocessors.h).
    // The processor puts the condition into its statements as it stands.
    CheckClientSqlCondition(*GetServer(), m_FilterSql, m_RequestType);
    return pClientToken;
}

void KeyRangeBatchResponse::RunProcessor_(const Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>& processor)
{
    KelmarDoc::IKeyRangeProcessor::LogHandler log;
    log.Bind<KeyRangeBatchResponse, &KeyRangeBatchResponse::WriteToLog>(this);
    processor->SetWriteToLog(log);
    KelmarDoc::IKeyRangeProcessor::BeforeRangeHandler beforeRange;
    beforeRange.Bind<KeyRangeBatchResponse, &KeyRangeBatchResponse::BeforeKeyRangeProcessing>(this);
    processor->SetBeforeKeyRangeProcessing(beforeRange);
    // The hooks are bound to this response: the processor drops them when it is done.
    try {
        processor->ProcessKeyRange(*m_pKeyRange, m_pFilter);
    } catch (...) {
        processor->SetWriteToLog(KelmarDoc::IKeyRangeProcessor::LogHandler());
        processor->SetBeforeKeyRangeProcessing(KelmarDoc::IKeyRangeProcessor::BeforeRangeHandler());
        throw;
    }
    processor->SetWriteToLog(KelmarDoc::IKeyRangeProcessor::LogHandler());
    processor->SetBeforeKeyRangeProcessing(KelmarDoc::IKeyRangeProcessor::BeforeRangeHandler());
    m_nProcessedCount = processor->GetProcessedCount();
    m_nProblematicCount = processor->GetProblematicCount();
}

Holdwell::CoPtr<IServerIndexService> KeyRangeBatchResponse::FindIndexService_() const
{
    return GetServer()->FindServerIndexService();
}

void KeyRangeBatchResponse::WriteToLog(const KelmarDoc::IKeyRangeProcessor*, const String& text)
{
    if (text.IsEmpty() || Textura::ContainsOnlySpaces(text.c_str(), text.Length()))
        return;
    m_LogMessage += text;
    m_LogMessage += u"\r\n";
}

void KeyRangeBatchResponse::BeforeKeyRangeProcessing(KelmarDoc::IKeyRangeProcessor*,
                                                     const KelmarDoc::KeyRange& range,
                                                     vosk::InserterT<const KelmarDef::DocKey&>& keys)
{
    GetServer()->GetOtherClientsDocKeys(range, KelmarDoc::dctEdit, keys);
}

void KeyRangeBatchResponse::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(m_AnswerElement);
    writer.WriteAttribute(AC::XML_ATTR_W_LOGMESSAGE, m_LogMessage);
    writer.WriteAttribute(AC::XML_ATTR_W_PROCESSEDCOUNT, m_nProcessedCount);
    writer.WriteAttribute(AC::XML_ATTR_W_PROBLEMATICCOUNT, m_nProblematicCount);
    writer.EndWriteElement(m_AnswerElement);
}

// ---- the body reader ---------------------------------------------------------------------

bool KeyRangeBatchReaderImpl::ReadChildElement_(const Markwell::XMLView& qName,
                                                const Markwell::XMLAttributesPtr& attributes)
{
    const int count = attributes ? attributes->Count() : 0;
    if (Private::IsName(qName, KC::XML_ELEM_W_KEY_RANGE)) {
        Markwell::XMLView minText;
        Markwell::XMLView maxText;
        for (int i = 0; i < count; ++i) {
            Markwell::XMLView name;
            Markwell::XMLView value;
            attributes->Get(i, name, value);
            if (Private::IsName(name, KC::XML_ATTR_W_MIN_KEY))
                minText = value;
            else if (Private::IsName(name, KC::XML_ATTR_W_MAX_KEY))
                maxText = value;
        }
        if (minText.IsEmpty())
            Markwell::ErrAttributeMissing(KC::XML_ELEM_W_KEY_RANGE, KC::XML_ATTR_W_MIN_KEY);
        if (maxText.IsEmpty())
            Markwell::ErrAttributeMissing(KC::XML_ELEM_W_KEY_RANGE, KC::XML_ATTR_W_MAX_KEY);
        const KelmarDoc::KeyRangePtr range(
            new KelmarDoc::KeyRange(KelmarDef::BlockKey(minText), KelmarDef::BlockKey(maxText)));
        BatchResponse_().SetKeyRange(range);
        PushElement(KC::XML_ELEM_W_KEY_RANGE);
        return true;
    }
    if (Private::IsName(qName, Askwell::XMLConstants::XML_ELEM_W_FILTER)) {
        Markwell::XMLView sql;
        for (int i = 0; i < count; ++i) {
            Markwell::XMLView name;
            Markwell::XMLView value;
            attributes->Get(i, name, value);
            if (Private::IsName(name, Askwell::XMLConstants::XML_ATTR_W_SQL))
                sql = value;
            else
                Markwell::ErrUnrecognizedAttribute(Askwell::XMLConstants::XML_ELEM_W_FILTER, name);
        }
        BatchResponse_().SetFilterSql(KeyRangeBatchResponse::String(sql));
        PushElement(Askwell::XMLConstants::XML_ELEM_W_FILTER);
        return true;
    }
    return false;
}

bool KeyRangeBatchReaderImpl::ReadBoolAttribute_(const Textura::LightStringT<char16_t>& element,
                                                 const Textura::LightStringT<char16_t>& attribute,
                                                 const Markwell::XMLView& text)
{
    if (text.IsEmpty())
        Markwell::ErrAttributeMissing(element, attribute);
    Textura::StringIteratorT<char16_t> it(text.c_str(), text.Length());
    bool value = false;
    if (!it.GetBool(value))
        Markwell::ErrInvalidAttributeValue(element, attribute, text);
    return value;
}

} // namespace KelmarNetSrv
