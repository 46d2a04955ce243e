// ExtSorter: sorts a file of fixed-size records by a byte range of each record, in
// memory bounded whatever the size of the file.
//
// Runs are built by replacement selection through a loser tree, distributed over the
// work files in a Fibonacci pattern and merged polyphase, one file always receiving
// the merge of all the others (Knuth, The Art of Computer Programming 3, 5.4.1 and
// 5.4.2). The work files are created beside the output file, named "<GUID>.tmp"; the
// last one is renamed over the output name, which replaces the file in one step, so
// an input sorted in place is never lost. Every work file is removed when the sorter
// goes, after a success as after a failure.
//
// Record files have no header: records of exactly recordSize bytes follow each other;
// a trailing fragment of a record counts as the end of the file. Records compare by
// the keyLength bytes at keyOffset as unsigned bytes; the order of records with equal
// keys is not kept.
//
// Memory: nodeCount + tmpFileCount + 1 record buffers and one key buffer, and one I/O
// block for the input and for each work file. A sorter allowed to sort in memory
// (SetInMemoryBytes) reads an input no larger than that whole, sorts it there by the
// key bytes in which records differ (copied beside it, at most as many bytes again)
// and writes it to one work file, which is put in place as above.
#pragma once

#include <Holdwell_RefCounted.h>
#include <Holdwell_RefPtr.h>
#include <Streams_FileTypedStreams.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace KelmarIdxStream {

class ExtSorter
{
public:
    using String = Textura::StringT<char16_t>;

    static constexpr int kDefaultTmpFileCount = 10;
    static constexpr int kDefaultNodeCount = 5000;

    // The key must lie inside the record. A smaller node count is raised to 2, a
    // smaller work-file count to 3. The work files are made when the sort needs them:
    // all of them for runs and merges, one for an input sorted in memory into the
    // output file, none for a result left in memory.
    ExtSorter(const String& inFileName, const String& outFileName, int recordSize, int keyLength,
              int keyOffset, int nodeCount = kDefaultNodeCount, int tmpFileCount = kDefaultTmpFileCount);
    virtual ~ExtSorter();
    ExtSorter(const ExtSorter&) = delete;
    ExtSorter& operator=(const ExtSorter&) = delete;

    // An input of at most `bytes` bytes is sorted in memory (0, at first: never).
    void SetInMemoryBytes(long long bytes) { m_nInMemoryBytes = bytes; }
    // Whether the result reaches the disk before it takes the output's name (at
    // first it does); a temporary output may leave that to the system.
    void SetSyncResult(bool sync) { m_bSyncResult = sync; }
    // An input sorted in memory leaves its records, sorted, in `*records`, and the
    // input and output files as they were: a caller that reads the result at once
    // spares writing it and reading it back. A larger input is sorted into the
    // output file as before, `*records` left empty. Null (at first): always the file.
    void SetResultInMemory(std::vector<char>* records) { m_pResultRecords = records; }
    // After Sort: the result is in those records, not in the output file.
    bool IsResultInMemory() const { return m_bResultInMemory; }
    // The input is the `size` bytes at `records` instead of the input file, and the
    // result is left in them, sorted in place (IsResultInMemory): neither file is
    // read or written, and no result records are asked for. A caller that holds its
    // records in memory spares writing them, reading them back and a second copy.
    // Such an input is sorted in memory whatever its size.
    void SetInputInMemory(char* records, std::size_t size)
    {
        m_pInputRecords = records;
        m_nInputSize = size;
    }

    // Sorts the input into the output file; once per sorter. The names may be equal.
    // Raises "ExtSorter IO4" (input), "ExtSorter IO5" (a work file's first record) or
    // "ExtSorter IO7" (a work file's next record) when a read comes back short before
    // the end of its file, "Cannot rename file" when the result cannot be put in
    // place, and the streams' errors; the output is then as it was.
    void Sort();

    enum ReadPurposeEnum
    {
        rpInput,  // the next bytes of the input
        rpRewind, // the first bytes of a work file
        rpMerge,  // the next bytes of a work file being merged
    };

protected:
    // Every read of the sorter: up to `count` bytes into `bytes`; fewer only at the end
    // of the file. A test may answer short to see the sorter's refusal.
    virtual int DoRead(ReadPurposeEnum purpose, Streams::FileStreamCore& file, char* bytes, int count);

private:
    // Unread bytes of a file being read, or unwritten bytes of one being written.
    struct Block
    {
        std::unique_ptr<char[]> bytes;
        int capacity = 0;
        int begin = 0;
        int end = 0;
    };

    class tmpFile : public Holdwell::RefCounted
    {
    public:
        tmpFile(const String& folder, int recordSize, int blockBytes);
        ~tmpFile() override; // closes and deletes the file unless it was moved

        Streams::FileBinaryReadWriteStreamPtr m_pStream;
        Streams::FileStreamCore* m_pCore;
        String m_Name;                  // also once the file is closed
        std::unique_ptr<char[]> m_pRec; // the record last read; while runs are built only its key
        int m_nDummy = 0;               // dummy runs this file still counts
        bool m_bAtEnd = false;
        bool m_bEndOfRun = false;
        bool m_bValid = false; // m_pRec holds a key
        int m_nFib = 0;        // the ideal number of runs at the present level
        Block m_Block;
        bool m_bWriting = true;
        bool m_bMoved = false; // renamed to the output: nothing left to delete
    };

    // One node of the loser tree: an internal part (which holds a loser) and an
    // external part (which holds a record).
    struct nodeTag
    {
        struct External;
        struct Internal
        {
            Internal* parent;
            External* loser;
        };
        struct External
        {
            Internal* parent;
            char* rec;
            int run;
            bool valid;
        };
        Internal internal;
        External external;
    };

    int CompareKeys(const char* a, const char* b) const;
    void CopyKey(char* to, const char* from) const;

    // Copies the next whole record of the file into `record`; false at its end. A
    // short read anywhere else raises `shortReadMessage`.
    bool ReadRecord_(ReadPurposeEnum purpose, Streams::FileStreamCore& file, Block& block, char* record,
                     const char* shortReadMessage);
    void WriteRecord_(tmpFile& file, const char* record);
    void FlushBlock_(tmpFile& file);
    // To the file's start, reading its first record.
    void Rewind_(tmpFile& file);

    // Replacement selection: the next record in run order, or null when the input is
    // exhausted.
    const char* ReadSelected_();
    void SetUpTree_();
    void ReplaceWinner_();
    void BuildRuns_();
    void Distribute_(const char*& record);
    void Merge_();
    void MergeStep_();
    // The whole input sorted into a work file of its own; false, reading nothing, when
    // the input is larger than the sorter may hold.
    bool SortInMemory_();
    // Work files up to `count` of them.
    void MakeWorkFiles_(int count);
    // The last work file, which holds the result, in place of the output.
    void PutResultInPlace_();

    String m_inFileName;
    String m_outFileName;
    int m_recordSize;
    int m_keyLength;
    int m_keyOffset;
    int m_tmpFileCount;
    int m_nodeCount;
    int m_level = 0;
    // Position T - 1 receives each merge; the last one holds the result.
    vosk::ArrayT<Holdwell::RefPtr<tmpFile>> m_files;
    std::unique_ptr<tmpFile*[]> m_pPositions; // m_files while merging, unchecked

    Streams::FileBinaryReadStreamPtr m_pInput;
    Block m_InputBlock;
    std::unique_ptr<nodeTag[]> m_pNodes;
    std::unique_ptr<char[]> m_pNodeRecords;
    bool m_bLastKeyValid = false;
    std::unique_ptr<char[]> m_pLastKey; // keyLength bytes
    nodeTag::External* m_pWinner = nullptr;
    bool m_bInputAtEnd = false;
    bool m_bSorted = false;
    long long m_nInMemoryBytes = 0;
    bool m_bSyncResult = true;
    std::vector<char>* m_pResultRecords = nullptr;
    char* m_pInputRecords = nullptr; // SetInputInMemory's, or null
    std::size_t m_nInputSize = 0;
    // The records went to m_pResultRecords: no file to put in place.
    bool m_bResultInMemory = false;
    int m_maxRun = 0;
    int m_currentRun = 0;
};

} // namespace KelmarIdxStream
