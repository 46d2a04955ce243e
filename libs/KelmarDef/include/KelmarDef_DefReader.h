// The reader of the older, line-oriented definition files (extension "def"). Such
// files are read, never written: the system keeps its definitions in the XML form,
// and this reader (alone, or behind the converter to XML) brings the old files in.
//
// A read clears the target set and keeps it inside one update, so the set's
// receivers see one change. Every line is one record; a faulty line is reported with
// its line number and the column of the field being read and then dropped. What a
// report does is the reader base's: with an error event set, errors go there and
// the read goes on; without one, the first error raises (m_bThrowErrors) after the
// read has been completed and its update ended.
#pragma once

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Enums.h>
#include <KelmarDef_Split.h>

#include <Holdwell_AutoPtr.h>
#include <Lexmoor_Reader.h>
#include <Loomer_MTRefObject.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <vosk_Iterators.h>

#include <memory>

namespace KelmarDef {

namespace Private {
struct DefReadState;
class DefRecordReader;
} // namespace Private

class DefReader;
using DefReaderPtr = Holdwell::AutoPtr<DefReader>;

// Made complete with Holdwell::AutoObjectBase (see Create). One thread at a time.
class DefReader : public Loomer::MTRefObject, public Lexmoor::ReaderBase
{
public:
    using String = Textura::StringT<char16_t>;

    explicit DefReader(bool threadSafe);
    ~DefReader() override;
    static DefReaderPtr Create(bool threadSafe);

    // ---- settings, set before a read
    // The code page of the file's 8-bit text; 1 is the OEM code page (850).
    unsigned CodePage = 1;
    // The language of every display label the reader sets.
    unsigned long Language;
    // 1 or more: notes on the references linked and the SQL destinations generated
    // at the end of a read; 2 or more: also on every reference record.
    int DiagnosticLevel = 0;
    // Tags of the type "Freitext" ignore line breaks.
    bool IgnoreCRLFforFreitext = false;
    void SetIgnoreCRLFforFreitext(bool ignore) { IgnoreCRLFforFreitext = ignore; }

    // ---- the read, step by step: BeginRead, ReadLine while the stream is not at its
    // end, EndRead. Every read starts from a reader state of its own.
    void BeginRead(Streams::ITextReadStreamAPtr stream, DefinitionSetPtr set);
    // Opens the file (it must exist); a failed open raises with the set cleared and
    // its update ended again.
    void BeginReadFile(const String& fileName, DefinitionSetPtr set);
    void ReadLine();
    // Completes the set (references and their SQL destinations), fires the end event
    // and ends the set's update.
    void EndRead();
    // The whole read; EndRead also runs when a line raises, and the error then
    // reaches the caller.
    void ReadFrom(Streams::ITextReadStreamAPtr stream, DefinitionSetPtr set);
    void ReadFromFile(const String& fileName, DefinitionSetPtr set);

    // The completion of the set, then the end event.
    void DoEnd() override;

    // The IDs of the tags read with the type "Protected", in the order read.
    vosk::IteratorT_<String> GetProtectedTags() const;

    // The delimiters of an index section's record: carriage return and line feed
    // unless the mode is Blank, then each character of the text, "b" standing for a
    // blank. The list is emptied first.
    static void TranslateDescriptorDelimiters(const String& text, DelimiterModeEnum mode,
                                              DelimiterSetW& delimiters);
    // The SQL table name of a document definition whose root block has this ID: upper
    // case, blanks as "_", umlauts and "ß" spelled out ("Akten Übersicht" gives
    // "AKTEN_UeBERSICHT").
    static String TableNameFromBlockID(const String& blockID);

private:
    friend class Private::DefRecordReader;

    void Begin_(const Streams::ITextReadStreamAPtr& stream, const String& fileName);
    // Ends the set's update once, if it is open.
    void EndUpdate_();
    void Progress_();

    std::unique_ptr<Private::DefReadState> m_pState;
};

} // namespace KelmarDef
