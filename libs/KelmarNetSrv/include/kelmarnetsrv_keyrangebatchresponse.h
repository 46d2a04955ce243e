// What the two batch requests over a key range share ("ChangeDocumentLockState" and
// "ChangeDocumentStatus"): the range, the optional SQL condition, the processor's log
// text and counts, the two handlers the processor calls, and the answer.
//
//   request body   <Kind ...attributes of the kind...>
//                    <KeyRange MinKey="DOC     00000001" MaxKey="DOC     00000010"/>
//                    <Filter SQL="STATUS=1"/>                    optional
//                  </Kind>
//   answer         <Kind LogMessage="..." ProcessedCount="10" ProblematicCount="0"/>
//
// Both change every stored document of a range with one request. A client that is no
// administrator changes only those it may write: the SQL store's processors report the
// others in the log, count them as problematic and leave them (and the locks other
// users hold) as they are. The condition is client SQL and passes
// CheckClientSqlCondition.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <kelmardoc_documentservice.h>
#include <kelmardoc_keyrange.h>

#include <Askwell_Filter.h>
#include <Holdwell_CoPtr.h>
#include <Textura_String.h>

namespace KelmarNetSrv {

struct IServerIndexService;

class KeyRangeBatchResponse : public AuthenticResponse
{
public:
    using String = Textura::StringT<char16_t>;

    // `requestType` names the request in refusals, `answerElement` the answer.
    KeyRangeBatchResponse(Server* server, NetClientTokenPtr token,
                          const Textura::LightStringT<char16_t>& requestType,
                          const Textura::LightStringT<char16_t>& answerElement);
    ~KeyRangeBatchResponse() override;

    // "LogMessage", "ProcessedCount", "ProblematicCount" on the kind's element.
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetDetailedLog(bool detailed) { m_bDetailedLog = detailed; }
    bool GetDetailedLog() const { return m_bDetailedLog; }
    // A later range replaces an earlier one.
    void SetKeyRange(const KelmarDoc::KeyRangePtr& range) { m_pKeyRange = range; }
    KelmarDoc::KeyRangePtr GetKeyRange() const { return m_pKeyRange; }
    // The condition's text and its filter; a later one replaces an earlier one.
    void SetFilterSql(const String& sql);
    const String& GetFilterSql() const { return m_FilterSql; }
    const String& GetLogMessage() const { return m_LogMessage; }
    int GetProcessedCount() const { return m_nProcessedCount; }
    int GetProblematicCount() const { return m_nProblematicCount; }

    // The processor's log hook: a text that is empty or all blanks is dropped, any
    // other one is appended with CR LF.
    void WriteToLog(const KelmarDoc::IKeyRangeProcessor* processor, const String& text);
    // The processor's before-range hook: the keys of the range that another client
    // has open for editing.
    void BeforeKeyRangeProcessing(KelmarDoc::IKeyRangeProcessor* processor, const KelmarDoc::KeyRange& range,
                                  vosk::InserterT<const KelmarDef::DocKey&>& keys);

protected:
    // What comes before any work, in this order: "!m_pKeyRange.IsEmpty()",
    // "!pClientToken.IsEmpty()" (assertions of `file`), the administrator, then the
    // condition. Returns the client token.
    NetClientTokenPtr CheckRequest_(const char* file);
    // Attaches the two hooks, runs the range with the condition, keeps the counts.
    void RunProcessor_(const Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>& processor);
    // The server's index service, empty while the server has none: the index calls
    // after a batch are skipped then.
    Holdwell::CoPtr<IServerIndexService> FindIndexService_() const;

    bool m_bDetailedLog = false;
    KelmarDoc::KeyRangePtr m_pKeyRange;
    Holdwell::CoPtrC<Askwell::IFilter> m_pFilter;
    String m_FilterSql;
    String m_LogMessage;
    int m_nProcessedCount = 0;
    int m_nProblematicCount = 0;

private:
    String m_RequestType;
    String m_AnswerElement;
};

// The children of a batch body, whatever their place: "KeyRange" with "MinKey" and
// "MaxKey" (other attributes skipped; the last range wins) and "Filter" with "SQL"
// (another attribute refused). Another element raises the unrecognised-element error.
class KeyRangeBatchReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

protected:
    // True when `qName` was one of the two children (read and pushed).
    bool ReadChildElement_(const Markwell::XMLView& qName, const Markwell::XMLAttributesPtr& attributes);
    // A required boolean: absent or empty raises the missing-attribute error, a text
    // that is no boolean the invalid-value error.
    static bool ReadBoolAttribute_(const Textura::LightStringT<char16_t>& element,
                                   const Textura::LightStringT<char16_t>& attribute,
                                   const Markwell::XMLView& text);
    KeyRangeBatchResponse& BatchResponse_() { return static_cast<KeyRangeBatchResponse&>(*m_pResponse); }
};

} // namespace KelmarNetSrv
