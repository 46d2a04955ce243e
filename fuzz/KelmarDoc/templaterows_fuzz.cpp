// Arbitrary template rows as a back end answers "SelectTemplates": the template
// service turns the row ("ID" text, "BLOBENCODING", "BLOB" bytes) into a template
// document. Nothing crashes or hangs; a row with an empty blob gives no template and
// no error; any other row gives one template whose document stays out of the pool,
// or an error whose message names the template's id.
//
// Input: the first byte chooses (bits 0-1: "BLOBENCODING", 0 UTF-16, 1 UTF-8, 2 and 3
// none of the encodings; bit 2: the blob bytes are deflated before they are sent, so
// that the inflated form is reached; bit 3: the id is a well-formed GUID instead of
// the id bytes); the second byte is the length of the id bytes, which follow; the rest
// is the blob.
#include "xmldocreader_fuzz.h"

#include <kelmardoc_templateservice.h>

#include <Askwell_Sets.h>
#include <Faulter_Exceptions.h>
#include <Squeezel_Compressor.h>
#include <kelmar/testing/FakeRequestService.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using String = Textura::StringT<char16_t>;

Holdwell::CoPtr<ZEPT::IEditProperties> Row(const String& id, int encoding,
                                           const vosk::ArrayT<unsigned char>& blob)
{
    const Holdwell::CoPtr<ZEPT::IEditProperties> row = ZEPT::CreateEditProperties();
    row->SetProperty(String(u"ID"), ZEPT::VariantValue(id));
    row->SetProperty(String(u"DOCTITLE"), ZEPT::VariantValue(String(u"Fuzz")));
    row->SetProperty(String(u"BLOBENCODING"), ZEPT::VariantValue(encoding));
    row->SetProperty(String(u"BLOB"), ZEPT::VariantValue(blob));
    return row;
}

void SelectRow(const String& id, int encoding, const vosk::ArrayT<unsigned char>& blob)
{
    KelmarDocFuzz::ReaderCase read(true);
    const Holdwell::CoPtr<KelmarTest::FakeRequestService> requests = KelmarTest::FakeRequestService::Create();
    read.session->environment->requests = requests;
    const Holdwell::CoPtr<Askwell::IDataset> rows = Askwell::CreateMemoryDataset();
    Holdwell::CoPtr<Askwell::IEditDataset>(rows)->Add(
        Holdwell::CoPtrC<ZEPT::IProperties>(Row(id, encoding, blob)));
    requests->SetResult(u"Kelmar/DocumentTemplateService", u"SelectTemplates",
                        Askwell::QueryValue(Holdwell::CoPtr<IUnknown>(rows)));

    vosk::ArrayT<Holdwell::CoPtr<KelmarDoc::TemplateDocument>> templates;
    try {
        read.session->GetService<KelmarDoc::ITemplateService>()->SelectTemplates(
            vosk::InserterT_<const Holdwell::CoPtr<KelmarDoc::TemplateDocument>&>(
                vosk::ArrayInserterT<Holdwell::CoPtr<KelmarDoc::TemplateDocument>>(&templates)),
            KelmarDoc::TemplateQuery(Holdwell::CoPtrC<Askwell::IFilter>(), String()));
    } catch (const Faulter::InformativeException& error) {
        // The message names the template as the row gave its id (a message ends at
        // the id's first NUL, if it has one).
        const Textura::StringT<char> narrow(id);
        const std::string expected = "The template \"" + std::string(narrow.IsEmpty() ? "" : narrow.c_str());
        if (blob.IsEmpty() || std::string(error.what()).rfind(expected, 0) != 0)
            std::abort();
        return;
    }
    if (templates.Count() != (blob.IsEmpty() ? 0 : 1))
        std::abort();
    for (int i = 0; i < templates.Count(); ++i) {
        const KelmarDoc::PersistentDocumentPtr document = templates[i]->GetSourceDocument();
        if (document.IsNull() || document->GetMayAddToDocumentPool() || document->GetDocumentDef().IsNull())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > 16384)
        return 0;
    const int encoding = data[0] & 3;
    const std::size_t idLength = data[1] < size - 2 ? data[1] : size - 2;
    String id(u"DA95BFF3-0157-4F11-8A45-19FA064E6489");
    if (!(data[0] & 8)) {
        id.Empty();
        for (std::size_t i = 0; i < idLength; ++i)
            id += static_cast<char16_t>(data[2 + i]);
    }
    vosk::ArrayT<unsigned char> blob;
    blob.SetCount(static_cast<int>(size - 2 - idLength));
    for (int i = 0; i < blob.Count(); ++i)
        blob[i] = data[2 + idLength + static_cast<std::size_t>(i)];
    if ((data[0] & 4) && !blob.IsEmpty())
        Squeezel::Compressor().Compress(blob, 3);
    SelectRow(id, encoding, blob);
    return 0;
}
