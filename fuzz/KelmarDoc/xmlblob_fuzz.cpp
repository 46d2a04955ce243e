// Arbitrary bytes as a stored document blob and as a file of unsaved changes: a blob
// is inflated first when it inflates (within the document-XML limit) and read into a
// document in either encoding; a file is read through a session's document service.
// Nothing crashes or hangs; a bad blob answers false with its errors in the list, a
// bad file raises the reader's error; no document read is left locked.
//
// Input: the first byte chooses (bit 0: UTF-16, else UTF-8; bit 1: the bytes are a
// file of unsaved changes, else a blob); the rest are the bytes.
#include "xmldocreader_fuzz.h"

#include <Faulter_Exceptions.h>
#include <Squeezel_Compressor.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void CheckUnlocked(const KelmarDoc::DocumentPtr& document)
{
    if (document->IsDirtyStateLocked())
        std::abort();
}

struct Handlers
{
    void Got(const KelmarDoc::IDocReader*, const KelmarDoc::DocumentPtr& document)
    {
        documents.push_back(document);
    }
    std::vector<KelmarDoc::DocumentPtr> documents;
};

void ReadBlob(const vosk::ArrayT<unsigned char>& bytes, Markwell::XMLEncoding encoding)
{
    KelmarDocFuzz::ReaderCase read(false);
    vosk::ArrayT<unsigned char> blob;
    if (!Squeezel::Compressor().Decompress(bytes, blob, KelmarDoc::kMaxDocumentXMLBytes))
        blob = bytes;
    const KelmarDoc::DocumentPtr target(new KelmarDoc::Document(false));
    const Holdwell::RefDataPtr<KelmarDoc::Document::StringArray> errors(new KelmarDoc::Document::StringArray);
    try {
        const bool valid = target->ReadFromXMLBlob(read.reader, blob, read.Definitions(), encoding, errors);
        if (!valid && errors->Count() == 0 && blob.Count() > 0)
            std::abort(); // a refused blob says why
    } catch (const Faulter::InformativeException&) {
        // An error the reader raises past its list is still a clear error.
    }
    CheckUnlocked(target);
    read.Check();
}

void ReadFile(const std::string& bytes)
{
    static const std::string path = "/tmp/kelmardoc-xmlblob-fuzz-" + std::to_string(::getpid()) + ".xml";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    } else {
        return;
    }
    KelmarDocFuzz::ReaderCase read(true);
    Handlers handlers;
    KelmarDoc::DocReaderEvent onOld, onNew;
    onOld.Bind<Handlers, &Handlers::Got>(&handlers);
    onNew.Bind<Handlers, &Handlers::Got>(&handlers);
    try {
        read.session->documents->LoadDocumentsFromFile(
            Textura::StringT<char16_t>(Textura::StringT<char>(path.c_str())), read.Definitions(), onOld,
            onNew);
    } catch (const Faulter::InformativeException&) {
        // The reader's error on a bad file.
    }
    for (const KelmarDoc::DocumentPtr& document : handlers.documents)
        CheckUnlocked(document);
    std::remove(path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    const Markwell::XMLEncoding encoding = (data[0] & 1) ? Markwell::XMLUTF16 : Markwell::XMLUTF8;
    if (data[0] & 2) {
        ReadFile(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
        return 0;
    }
    vosk::ArrayT<unsigned char> bytes;
    bytes.SetCount(static_cast<int>(size - 1));
    for (std::size_t i = 1; i < size; ++i)
        bytes[static_cast<int>(i - 1)] = data[i];
    ReadBlob(bytes, encoding);
    return 0;
}
