/*
 * Gives the nodes of a query tree what they need while they are reduced and evaluated: the index,
 * the settings of the query, and the comparers for document and data granularity. Definition and
 * language are asked of the index, and case, termination and thesaurus of the query object, afresh
 * at each call. The comparers and the system case flag are worked out at the first request, inside
 * const getters, and kept in the context.
 */
#include <KelmarIdxStream_DocPointerComparers.h>
#include <KelmarIdxStream_QueryLanguageContext.h>

#include <KelmarDef_IndexDef.h>

#include <Faulter_Errors.h>

namespace KelmarIdxStream_QueryLanguage {
namespace {

constexpr const char* kSourceFile = "kelmaridxstream_querylanguagecontext";

// The line is the caller's own __LINE__, so an assertion points at the failed condition and not at
// this helper.
void Check(bool condition, const char* text, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(text, kSourceFile, line);
}

} // namespace

Context::Context(const Holdwell::CoPtrC<KelmarIdxStream::Index>& index,
                 const Holdwell::CoPtrC<KelmarIdx::IIndexQuery>& indexQuery)
    : m_pIndex(index), m_pIndexQuery(indexQuery)
{
    // Both pointers are checked here because the getters dereference them without a test of their
    // own.
    Check(!m_pIndex.IsNull(), "!m_pIndex.IsEmpty()", __LINE__);
    Check(!m_pIndexQuery.IsNull(), "!m_pIndexQuery.IsEmpty()", __LINE__);
}

Holdwell::AutoPtrC<KelmarDef::IndexDef> Context::GetIndexDef() const
{
    return m_pIndex->GetIndexDef();
}

unsigned long Context::GetLanguage() const
{
    return m_pIndex->GetLanguage();
}

KelmarIdx::ComparisonCaseEnum Context::GetComparisonCase() const
{
    return m_pIndexQuery->GetComparisonCase();
}

Holdwell::CoPtr<IUnknown> Context::GetThesService() const
{
    return m_pIndexQuery->GetThesService();
}

Holdwell::CoPtr<vosk::IQueryTerminateStatus> Context::GetQueryTerminateStatus() const
{
    return m_pIndexQuery->GetQueryTerminateStatus();
}

int Context::GetSystemComparisonCaseFlag() const
{
    // A negative value marks the flag as not yet worked out; 1 stands for case-insensitive and 0
    // for case-sensitive.
    if (m_nSystemComparisonCaseFlag < 0) {
        const KelmarIdx::ComparisonCaseEnum comparisonCase = GetComparisonCase();
        if (comparisonCase == KelmarIdx::ccCaseInsensitive)
            m_nSystemComparisonCaseFlag = 1;
        else {
            // Another enum value raises the assertion before anything is stored, so the flag stays
            // negative.
            Check(comparisonCase == KelmarIdx::ccCaseSensitive, "GetComparisonCase() == ccCaseSensitive",
                  __LINE__);
            m_nSystemComparisonCaseFlag = 0;
        }
    }
    return m_nSystemComparisonCaseFlag;
}

Holdwell::CoPtrC<vosk::ICompare> Context::GetCompareDocuments_() const
{
    if (m_pCompareDocuments.IsNull())
        m_pCompareDocuments = Holdwell::CoPtrC<vosk::ICompare>(
            Holdwell::CoPtr<vosk::ICompare>(KelmarIdxStream::CoDocPointer_CompareByDocument::Create()));
    return m_pCompareDocuments;
}

Holdwell::CoPtrC<vosk::ICompare> Context::GetCompareData_() const
{
    if (m_pCompareData.IsNull())
        m_pCompareData = Holdwell::CoPtrC<vosk::ICompare>(
            Holdwell::CoPtr<vosk::ICompare>(KelmarIdxStream::CoDocPointer_CompareByData::Create()));
    return m_pCompareData;
}

} // namespace KelmarIdxStream_QueryLanguage
