// What the tests of the ULD reader and the converters share: documents shown as
// one line of text, and a reader whose errors, warnings and document events are
// logged in order.
#pragma once

#include "kelmardoc_ULDSupport.h"

#include <kelmardoc_ulddocreader.h>

#include <Streams_MemTypedStreams.h>

#include <string>
#include <vector>

namespace KelmarDocTest {

// A value with its line breaks shown as "\r" and "\n".
inline std::string Shown(const String& value)
{
    std::string out;
    for (char c : Text(value)) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

inline std::string Tree(const KelmarDoc::Field& field)
{
    std::string out = Text(field.GetTagID()) + "=" + Shown(field.GetValue());
    if (field.GetChildFieldCount() > 0) {
        out += "{";
        for (int i = 0; i < field.GetChildFieldCount(); ++i)
            out += (i ? " " : "") + Tree(*field.GetChildField(i));
        out += "}";
    }
    return out;
}

// "DOC(KEY=1 TI=a PART(KEY=2))": a block's definition, then its child nodes in order.
inline std::string Tree(const KelmarDoc::Block& block)
{
    std::string out = Text(block.GetBlockDefID()) + "(";
    bool first = true;
    for (auto it = block.GetChildren().GetFirst(); it.IsValid(); it.Next()) {
        const KelmarDoc::DocNode* node = it.cref_At().Get();
        out += first ? "" : " ";
        first = false;
        if (const KelmarDoc::Block* child = node->AsBlock_())
            out += Tree(*child);
        else if (const KelmarDoc::Field* field = node->AsField_())
            out += Tree(*field);
    }
    return out + ")";
}

inline std::string Tree(const KelmarDoc::DocumentPtrC& document)
{
    return document->HasRootBlock() ? Tree(*document->GetRootBlock()) : std::string("-");
}

// A narrow text stream over `text`, which must outlive it.
inline KelmarDoc::ULDDocReader::ReadStreamPtr TextStream(const std::string& text)
{
    return KelmarDoc::ULDDocReader::ReadStreamPtr(
        Streams::MemTextReadStreamT<char>::Create(text.data(), text.data() + text.size()));
}

// A reader over the ULD definitions whose errors and warnings ("error 3:5 text",
// "warning 3:1 text") and document events ("start", "got <tree>", "invalid <tree>")
// are logged in order; without an error handler errors are raised.
class ULDLog
{
public:
    explicit ULDLog(bool errorHandler = true) : reader(new KelmarDoc::ULDDocReader(false))
    {
        if (errorHandler)
            reader->OnError.Bind<ULDLog, &ULDLog::Error>(this);
        reader->OnWarning.Bind<ULDLog, &ULDLog::Warning>(this);
        reader->OnGotDocument.Bind<ULDLog, &ULDLog::Got>(this);
        reader->OnGotInvalidDocument.Bind<ULDLog, &ULDLog::Invalid>(this);
        reader->OnStartDocument.Bind<ULDLog, &ULDLog::Start>(this);
    }

    bool Read(const std::string& text)
    {
        return reader->ReadFromStream(TextStream(text),
                                      KelmarDoc::ULDDocReader::DefinitionSetPtrC(ULDDefinitions()));
    }

    // The log entries that begin with `prefix`.
    std::vector<std::string> Entries(const std::string& prefix) const
    {
        return EntriesStartingWith(log, prefix);
    }

    Holdwell::AutoPtr<KelmarDoc::ULDDocReader> reader;
    std::vector<std::string> log;
    std::vector<const KelmarDoc::Document*> announced;

private:
    void Error(Lexmoor::ReaderBase*, int line, int column, const Lexmoor::ReaderBase::InfoPtr& info)
    {
        log.push_back("error " + std::to_string(line) + ":" + std::to_string(column) + " " +
                      info->GetMessage());
    }
    void Warning(Lexmoor::ReaderBase*, int line, int column, const String& message)
    {
        log.push_back("warning " + std::to_string(line) + ":" + std::to_string(column) + " " + Text(message));
    }
    void Got(const KelmarDoc::IDocReader*, const DocumentPtr& document)
    {
        announced.push_back(document.Get());
        log.push_back("got " + Tree(KelmarDoc::DocumentPtrC(document)));
    }
    void Invalid(const KelmarDoc::IDocReader*, const DocumentPtr& document)
    {
        announced.push_back(document.Get());
        log.push_back("invalid " + Tree(KelmarDoc::DocumentPtrC(document)));
    }
    void Start(const KelmarDoc::IDocReader*, const DocumentPtr&) { log.push_back("start"); }
};

} // namespace KelmarDocTest
