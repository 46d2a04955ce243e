/*
 * Reads tagged text through ULDDocReader and hands the documents that come out valid to an
 * XMLDocWriter, in UTF-8 or UTF-16. Convert works on file names and the two ConvertTo methods on
 * streams the caller has opened; they meet in Perform_, where the encodings differ only in the
 * Begin callback that starts the writer. The reader's error and progress events come back to this
 * object, which passes them on to its own listeners and notes errors in m_bErrorReported. That
 * flag and the two stored file names belong to the object, so one object can run one conversion at
 * a time.
 */
#include "kelmardoc_converterframe.h"

#include <kelmardoc_uld2xml.h>
#include <kelmardoc_xmldocwriter.h>

namespace KelmarDoc {

namespace {

const char kFile[] = "kelmardoc_uld2xml";

} // namespace

ULD2XML::ULD2XML(bool threadSafe)
    : Loomer::MTRefObject(threadSafe), m_nLanguage(LCID_KELMAR_DEFAULT), m_bThreadSafe(threadSafe)
{}

ULD2XML::~ULD2XML() = default;

bool ULD2XML::Convert(const String& sourceFileName, DefinitionSetPtrC definitions,
                      const String& targetFileName, Markwell::XMLEncoding encoding)
{
    m_strSourceFileName = sourceFileName;
    m_strTargetFileName = targetFileName;
    const Holdwell::CoPtr<Streams::TextReadStreamT<char>> source(
        Streams::FileTextReadStreamT<char>::Create(sourceFileName, Streams::amRead, Streams::crOpenExisting,
                                                   Streams::smShareRead | Streams::smShareWrite, true));
    // ConvertToFile gets one callback for a char16_t target and one for a char target. Both
    // capture the locals by reference, so they have to run before Convert returns.
    return Private::ConvertToFile(
        targetFileName, encoding, kFile,
        [&](const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& target) {
            return PerformConvertToUnicode(source, definitions, target);
        },
        [&](const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& target) {
            return PerformConvertToUTF8(source, definitions, target);
        });
}

bool ULD2XML::ConvertToUTF8(Holdwell::CoPtr<Streams::TextReadStreamT<char>> source,
                            DefinitionSetPtrC definitions,
                            Holdwell::CoPtr<Streams::TextWriteStreamT<char>> target)
{
    // Perform_ copies both names into the writer's title and source document. Without the reset, a
    // stream conversion would carry the names of an earlier Convert call.
    m_strSourceFileName.Empty();
    m_strTargetFileName.Empty();
    return PerformConvertToUTF8(source, definitions, target);
}

bool ULD2XML::ConvertToUnicode(Holdwell::CoPtr<Streams::TextReadStreamT<char>> source,
                               DefinitionSetPtrC definitions,
                               Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> target)
{
    m_strSourceFileName.Empty();
    m_strTargetFileName.Empty();
    return PerformConvertToUnicode(source, definitions, target);
}

bool ULD2XML::PerformConvertToUTF8(Holdwell::CoPtr<Streams::TextReadStreamT<char>> source,
                                   DefinitionSetPtrC definitions,
                                   Holdwell::CoPtr<Streams::TextWriteStreamT<char>> target)
{
    return Perform_(source, definitions, [&](XMLDocWriter& writer) { writer.BeginWriteUTF8(target, true); });
}

bool ULD2XML::PerformConvertToUnicode(Holdwell::CoPtr<Streams::TextReadStreamT<char>> source,
                                      DefinitionSetPtrC definitions,
                                      Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> target)
{
    return Perform_(source, definitions, [&](XMLDocWriter& writer) { writer.BeginWriteUTF16(target, true); });
}

// Only the documents the reader delivers as valid are written: the one document
// object is emptied by every read, and an invalid one is not a document to keep.
template <class Begin>
bool ULD2XML::Perform_(const Holdwell::CoPtr<Streams::TextReadStreamT<char>>& source,
                       const DefinitionSetPtrC& definitions, const Begin& begin)
{
    // The flag is cleared for each run, or an error of an earlier conversion would make this one
    // return false.
    m_bErrorReported = false;
    return Private::BracketConversion(this, OnBegin, OnEnd, [&] {
        const Holdwell::AutoPtr<ULDDocReader> reader(new ULDDocReader(m_bThreadSafe));
        reader->m_nCodePage = m_nCodePage;
        reader->m_nLanguage = m_nLanguage;
        reader->m_bThrowErrors = m_bRaiseErrors;
        reader->OnError.Bind<ULD2XML, &ULD2XML::ULDDocReader_OnError>(this);
        reader->OnProgress.Bind<ULD2XML, &ULD2XML::ULDDocReader_OnProgress>(this);
        const Holdwell::AutoPtr<XMLDocWriter> writer(new XMLDocWriter(false));
        writer->m_strTitle = m_strTargetFileName;
        writer->m_strGenerator = m_strGenerator;
        writer->m_strSourceDocument = m_strSourceFileName;

        reader->BeginRead(source, definitions);
        try {
            begin(*writer);
            try {
                // One object serves the whole run, so WriteContent has to be done with it before
                // the next ReadDocument empties it.
                const DocumentPtr document(new Document(m_bThreadSafe));
                while (!reader->AtEnd()) {
                    // A rejected document normally moves the stream on, and the loop tries the
                    // next one. If the position is unchanged, the same call would fail again
                    // without end, so the loop stops.
                    const long long before = source->Pos64();
                    if (reader->ReadDocument(document))
                        writer->WriteContent(DocumentPtrC(document), false);
                    else if (source->Pos64() == before)
                        break;
                }
            } catch (...) {
                // The writer is closed only if Begin succeeded, and before the outer handler ends
                // the reader. The exception then goes on to the caller.
                writer->EndWrite();
                throw;
            }
        } catch (...) {
            reader->EndRead();
            throw;
        }
        reader->EndRead();
        writer->EndWrite();
        // One reported error is enough for false, although the valid documents before and after it
        // have been written.
        return !m_bErrorReported;
    });
}

void ULD2XML::ULDDocReader_OnError(Lexmoor::ReaderBase* reader, int line, int position,
                                   const Lexmoor::ReaderBase::InfoPtr& error)
{
    // Set before forwarding, so the result is false even with no listener on OnError or with one
    // that throws.
    m_bErrorReported = true;
    Private::ForwardReaderError(OnError, reader, line, position, error);
}

void ULD2XML::ULDDocReader_OnProgress(Lexmoor::ReaderBase*, long long position, long long minimum,
                                      long long maximum)
{
    if (!OnProgress.IsEmpty())
        OnProgress(this, position, minimum, maximum);
}

} // namespace KelmarDoc
