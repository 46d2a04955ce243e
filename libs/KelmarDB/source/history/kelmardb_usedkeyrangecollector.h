// The scan of the block keys that stored documents use: every document of every table
// that holds a segment is read, the keys of the segment's type are merged into
// ranges of neighbouring keys, and KEY_RANGES_USED and KEY_RANGES_SCANNED_TABLES are
// written anew for the segment.
//
// Documents come from the session's pool when the pool's copy is dirty or held by
// somebody besides the pool (its unsaved keys count), otherwise from their row, with a
// reader that raises nothing: an unreadable row contributes no keys and the scan goes
// on. Progress texts are German; the callback hears every 50 rows of a table, besides
// its start and end. The scan opens no transaction of its own.
#pragma once

#include <kelmardb_keyrangeprocessor.h>

#include <kelmardoc_document.h>
#include <kelmardoc_keyrangecollector.h>

#include <vector>

namespace KelmarDB {

class UsedKeyRangeCollector : public KelmarDoc::KeyRangeCollector
{
public:
    using String = Textura::StringT<char16_t>;
    using SegmentPtrC = KeyRangeProcessor::SegmentPtrC;

    // Rows between two progress reports.
    static constexpr int kProgressStep = 50;

    explicit UsedKeyRangeCollector(KeyRangeProcessor* processor) : m_pProcessor(processor) {}

    void CollectUsedKeyRanges(const SegmentPtrC& segment, const KelmarDoc::ScanProgressEvent& progress);

    void DeleteUsedKeyRanges(const String& segmentID);
    void ScanTable(const String& table, const SegmentPtrC& segment,
                   const KelmarDoc::ScanProgressEvent& progress);
    void AddDocumentKeys(const Holdwell::AutoPtrC<KelmarDoc::Document>& document, const String& segmentID);
    int GetRowCount(const String& table);
    void Store(const String& segmentID, const std::vector<String>& tables);

private:
    KeyRangeProcessor* m_pProcessor;
};

} // namespace KelmarDB
