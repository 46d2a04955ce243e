// What the tests of the document XML reader share: a reader whose errors, warnings
// and events are written into one log, texts of the writer to read back, and the
// frame of a document set around document elements.
#pragma once

#include "kelmardoc_XMLWriterSupport.h"

#include <kelmardoc_xmldocreader.h>
#include <kelmardoc_xmldocwriter.h>

#include <string>
#include <vector>

namespace KelmarDocTest {

// The namespace declaration the writers put on the set.
inline std::string Namespace()
{
    return "xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\"";
}

// A document set around `documents`, as a file would hold it.
inline std::string InSet(const std::string& documents)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kx:DocumentSet " + Namespace() + ">" + documents +
           "</kx:DocumentSet>";
}

// A reader whose errors ("error: ..."), warnings ("warning: ...") and document events
// ("start", "got", "invalid", each with the document's key) are logged in order.
class LoggedReader
{
public:
    LoggedReader() : reader(new KelmarDoc::XMLDocReader(false))
    {
        reader->OnError.Bind<LoggedReader, &LoggedReader::Error>(this);
        reader->OnWarning.Bind<LoggedReader, &LoggedReader::Warning>(this);
        reader->OnGotDocument.Bind<LoggedReader, &LoggedReader::Got>(this);
        reader->OnGotInvalidDocument.Bind<LoggedReader, &LoggedReader::Invalid>(this);
        reader->OnStartDocument.Bind<LoggedReader, &LoggedReader::Start>(this);
    }

    bool Read(const std::string& xml, const KelmarDef::DefinitionSetPtr& definitions = WriterDefinitions())
    {
        return reader->ReadFromString(Textura::LightStringT<char>(xml.c_str(), static_cast<int>(xml.size())),
                                      Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions));
    }

    // The log entries that begin with `prefix`.
    std::vector<std::string> Entries(const std::string& prefix) const
    {
        return EntriesStartingWith(log, prefix);
    }

    Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader;
    std::vector<std::string> log;
    std::vector<DocumentPtr> documents; // those announced complete, while keepDocuments
    bool keepDocuments = true;

private:
    void Error(Lexmoor::ReaderBase*, int, int, const Lexmoor::ReaderBase::InfoPtr& info)
    {
        log.push_back("error: " + std::string(info->GetMessage()));
    }
    void Warning(Lexmoor::ReaderBase*, int, int, const String& message)
    {
        log.push_back("warning: " + Text(message));
    }
    static std::string Key(const DocumentPtr& document) { return Text(document->GetKey().GetText()); }
    void Got(const KelmarDoc::IDocReader*, const DocumentPtr& document)
    {
        if (keepDocuments)
            documents.push_back(document);
        log.push_back("got " + Key(document));
    }
    void Invalid(const KelmarDoc::IDocReader*, const DocumentPtr& document)
    {
        log.push_back("invalid " + Key(document));
    }
    void Start(const KelmarDoc::IDocReader*, const DocumentPtr&) { log.push_back("start"); }
};

// The complete UTF-8 text of the writer for `document`, options set by `setup`.
inline std::string WrittenText(const KelmarDoc::DocumentPtrC& document,
                               const std::function<void(KelmarDoc::XMLDocWriter&)>& setup = {})
{
    return Utf8Text([&](const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream) {
        const Holdwell::AutoPtr<KelmarDoc::XMLDocWriter> writer(new KelmarDoc::XMLDocWriter(false));
        if (setup)
            setup(*writer);
        writer->Write(stream, document);
    });
}

} // namespace KelmarDocTest
