// Definition files for the reader's tests: lines built from texts at their columns,
// reads from memory, and a record of what the reader reported.
#pragma once

#include "KelmarDef_TestSupport.h"

#include <KelmarDef_DefReader.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_FieldDef.h>

#include <Streams_MemTypedStreams.h>

#include <kelmar/testing/Text.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace KelmarDefTest {

// A line with each text starting at its column (counted from 1), blanks between them
// and, up to `width`, after them.
inline std::string Cols(const std::vector<std::pair<int, std::string>>& pieces, int width = 0)
{
    std::string line;
    for (const auto& [column, text] : pieces) {
        if (static_cast<int>(line.size()) < column - 1)
            line.resize(static_cast<std::size_t>(column - 1), ' ');
        line += text;
    }
    if (static_cast<int>(line.size()) < width)
        line.resize(static_cast<std::size_t>(width), ' ');
    return line;
}

// The lines, each ended by a line feed.
inline std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

inline std::u16string Utf16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// What a read reported: every event in order ("begin", "progress <position> <minimum>
// <maximum>", "error", "warning", "end"), and the errors and warnings as
// "<kind> <line>:<column> <text>".
class Recorder
{
public:
    void Bind(KelmarDef::DefReader& reader, bool errors)
    {
        reader.OnBegin.Bind<Recorder, &Recorder::Begin>(this);
        reader.OnEnd.Bind<Recorder, &Recorder::End>(this);
        reader.OnProgress.Bind<Recorder, &Recorder::Progress>(this);
        reader.OnWarning.Bind<Recorder, &Recorder::Warning>(this);
        if (errors)
            reader.OnError.Bind<Recorder, &Recorder::Error>(this);
    }
    void Clear()
    {
        m_Events.clear();
        m_Reports.clear();
    }
    const std::vector<std::string>& Events() const { return m_Events; }
    const std::vector<std::string>& Reports() const { return m_Reports; }

private:
    void Begin(Lexmoor::ReaderBase*) { m_Events.push_back("begin"); }
    void End(Lexmoor::ReaderBase*) { m_Events.push_back("end"); }
    void Progress(Lexmoor::ReaderBase*, long long position, long long minimum, long long maximum)
    {
        m_Events.push_back("progress " + std::to_string(position) + " " + std::to_string(minimum) + " " +
                           std::to_string(maximum));
    }
    void Error(Lexmoor::ReaderBase*, int line, int column, const Lexmoor::ReaderBase::InfoPtr& info)
    {
        m_Events.push_back("error");
        m_Reports.push_back("error " + std::to_string(line) + ":" + std::to_string(column) + " " +
                            info->GetMessage());
    }
    void Warning(Lexmoor::ReaderBase*, int line, int column, const Textura::StringT<char16_t>& text)
    {
        m_Events.push_back("warning");
        Textura::StringT<char> narrow;
        narrow.CopyCP(0, text.c_str(), text.Length());
        m_Reports.push_back("warning " + std::to_string(line) + ":" + std::to_string(column) + " " +
                            KelmarTest::Narrow(narrow));
    }

    std::vector<std::string> m_Events;
    std::vector<std::string> m_Reports;
};

inline Streams::ITextReadStreamAPtr Stream(const std::string& bytes)
{
    // The stream reads the bytes in place: they must outlive it.
    static thread_local std::vector<std::shared_ptr<std::string>> kept;
    kept.push_back(std::make_shared<std::string>(bytes));
    const std::string& text = *kept.back();
    return Streams::ITextReadStreamAPtr(
        Streams::MemTextReadStreamT<char>::Create(text.data(), text.data() + text.size()));
}

inline std::vector<std::u16string> Strings(vosk::IteratorT_<Textura::StringT<char16_t>> it)
{
    std::vector<std::u16string> texts;
    for (; !it.AtEnd(); it.Next())
        texts.push_back(KelmarTest::Wide(it.c_At()));
    return texts;
}

inline std::vector<std::u16string> TagIDs(vosk::IteratorT_<KelmarDef::FieldDefPtr> it)
{
    std::vector<std::u16string> ids;
    for (; !it.AtEnd(); it.Next())
        ids.push_back(KelmarTest::Wide(it.c_At()->GetTagID()));
    return ids;
}

// Reads the bytes into the set with a reader whose events go to `events` (errors
// included); `setup` adjusts the reader first, `protectedTags` receives its protected
// tags afterwards.
inline void ReadInto(const KelmarDef::DefinitionSetPtr& set, const std::string& bytes, Recorder& events,
                     const std::function<void(KelmarDef::DefReader&)>& setup = {},
                     std::vector<std::u16string>* protectedTags = nullptr)
{
    const KelmarDef::DefReaderPtr reader = KelmarDef::DefReader::Create(true);
    events.Bind(*reader, true);
    if (setup)
        setup(*reader);
    reader->ReadFrom(Stream(bytes), set);
    if (protectedTags)
        *protectedTags = Strings(reader->GetProtectedTags());
}

inline KelmarDef::DefinitionSetPtr ReadText(const std::string& bytes, Recorder& events,
                                            const std::function<void(KelmarDef::DefReader&)>& setup = {},
                                            std::vector<std::u16string>* protectedTags = nullptr)
{
    const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(true);
    ReadInto(set, bytes, events, setup, protectedTags);
    return set;
}

} // namespace KelmarDefTest
