// What the tests of the engine's own index put into its lists and read back: whole
// documents (a doc info, a block info and a zone each), terms of the sections "TI"
// and "PL" with doc pointers of some documents, and a text of everything the lists
// and the header hold. Free of the test framework, so that fuzz targets build
// families with it too.
#pragma once

#include "kelmaridxstream_TestIndex.h"

#include "core/kelmaridxstream_indeximpl.h"

#include <KelmarIdxStream_DocPointerCursors.h>

#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_Keys.h>

#include <Laddera_Cursors.h>
#include <Laddera_DebugText.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace KelmarIdxStreamTest {

using KelmarIdxStream::DescriptorPtr;
using KelmarIdxStream::IndexImpl;
using KelmarIdxStream::SectionPtr;

struct IndexContent
{
    KelmarIdxStream::Index* index;

    IndexImpl& Impl() const { return index->GetImpl(); }

    // Document n: doc info, block info and zone, each of ID n.
    void AddDocument(int n) const
    {
        const String key =
            KelmarDef::DocKey(String(u"FOND    ") + String(Textura::StringT<char>(std::to_string(n).c_str())))
                .GetText();
        const auto add = [&](IndexImpl::BlockInfoList& list, IndexImpl::KeysByID& byID) {
            const KelmarIdxStream::BlockInfoPtr element = list.GetTraits()->CreateElement();
            element->SetID(n);
            element->SetDocKey(key);
            element->SetBlockKey(key);
            list.Insert(element);
            byID.Insert(n, list.GetTraits()->GetElementKey(element));
        };
        add(*Impl().GetDocInfos(), Impl().GetDocInfosByID());
        add(*Impl().GetBlockInfos(), Impl().GetBlockInfosByID());
        auto* zone = new Holdwell::UnknownImplT<KelmarIdxStream::Zone>(index);
        const KelmarIdxStream::ZonePtr element(zone);
        zone->SetID(n);
        zone->SetTermPath(u"/FOND/TI/" + key);
        Impl().GetZones().Insert(element);
        Impl().GetZonesByID().Insert(n, element->GetTermPath());
    }

    Holdwell::AutoPtrC<KelmarDef::IndexSection> IndexSection(const char16_t* id) const
    {
        Holdwell::AutoPtrC<KelmarDef::IndexSection> section;
        Impl().GetIndexDef()->Find(String(id), section);
        return section;
    }

    // The section of that ID in Sections, made when missing.
    SectionPtr Section(const char16_t* id) const
    {
        const SectionPtr made = KelmarIdxStream::Section::Create(index, IndexSection(id));
        Holdwell::CoPtr<KelmarIdx::ISection> found;
        if (!Impl().GetSections().FindElement(
                KelmarIdxStream::GetSectionKey(Impl().GetLanguage(), made->GetSectionSpec()), found))
            return made;
        SectionPtr section;
        Holdwell::TryQueryInterface(section, found);
        return section;
    }

    DescriptorPtr Find(const char16_t* term, const char16_t* sectionID = u"TI",
                       KelmarDef::FieldTypeEnum type = KelmarDef::ttText) const
    {
        const SectionPtr section = Section(sectionID);
        DescriptorPtr descriptor;
        Impl().GetDescriptors().FindElement(
            KelmarIdxStream::GetDescriptorKey(
                Impl().GetLanguage(), KelmarIdx::DescriptorLocation(section->GetSectionSpec(), 0),
                KelmarIdx::TermUnit(IndexSection(sectionID), String(term), type), false),
            descriptor);
        return descriptor;
    }

    // Doc pointers of the term (a term unit of the type) in those documents (block
    // info and zone of the same ID), pending until the Descriptors list flushes; a new
    // term becomes a descriptor of the section.
    DescriptorPtr AddTerm(const char16_t* term, const std::vector<int>& documents,
                          const char16_t* sectionID = u"TI",
                          KelmarDef::FieldTypeEnum type = KelmarDef::ttText) const
    {
        DescriptorPtr descriptor = Find(term, sectionID, type);
        auto& traits = *Impl().GetDescriptors().GetTraits();
        if (descriptor.IsNull()) {
            const SectionPtr section = Section(sectionID);
            descriptor =
                traits.CreateElement(Holdwell::CoPtrC<KelmarIdx::ISection>(section), {},
                                     KelmarIdx::TermUnit(IndexSection(sectionID), String(term), type));
            section->SetDescriptorCount(section->GetDescriptorCount() + 1);
            Impl().GetSections().Insert(Holdwell::CoPtr<KelmarIdx::ISection>(section));
            Impl().GetDescriptorsByID().Insert(descriptor->GetID(), traits.GetElementKey(descriptor));
        }
        const vosk::BinaryKey key = traits.GetElementKey(descriptor);
        for (int document : documents) {
            descriptor->InsertDocPointer(document, document, document, 0, true);
            Impl().GetDescriptorsByDocInfoID().Insert({document, key}, key);
        }
        Impl().GetDescriptors().Insert(descriptor);
        return descriptor;
    }

    // Where a word of a field stands: the document, its block, the field occurrence
    // (zone) and the word's position in it.
    struct Place
    {
        int document, block, zone, position;
    };

    // Doc pointers of the term at those places, as AddTerm adds them.
    DescriptorPtr AddTermAt(const char16_t* term, const std::vector<Place>& places, const char16_t* sectionID,
                            KelmarDef::FieldTypeEnum type = KelmarDef::ttText) const
    {
        const DescriptorPtr descriptor = AddTerm(term, {}, sectionID, type);
        const vosk::BinaryKey key = Impl().GetDescriptors().GetTraits()->GetElementKey(descriptor);
        for (const Place& p : places) {
            descriptor->InsertDocPointer(p.document, p.block, p.zone, p.position, true);
            Impl().GetDescriptorsByDocInfoID().Insert({p.document, key}, key);
        }
        Impl().GetDescriptors().Insert(descriptor);
        return descriptor;
    }

    // Everything the lists and the header hold, one line each.
    std::string Digest() const
    {
        IndexImpl& x = Impl();
        std::string text = std::string("consistent=") + (x.IsConsistent() ? "1" : "0") +
                           " stamps=" + std::to_string(x.GetTimeStamps().size()) + "\n";
        const auto walk = [&](const char* name, auto& list, auto line) {
            text += std::string(name) + " " + std::to_string(list.GetCount()) + "\n";
            for (auto cursor = list.GetFirst(); cursor.HasElement(); cursor.MoveNext())
                text += "  " + line(cursor.GetElement()) + "\n";
        };
        const auto key = [](const vosk::BinaryKey& k) { return Laddera::DebugText(k); };
        walk("Sections", x.GetSections(), [](const Holdwell::CoPtr<KelmarIdx::ISection>& s) {
            return KelmarIdxStream::DebugText(s) + " " + std::to_string(s->GetDescriptorCount());
        });
        walk("Descriptors", x.GetDescriptors(), [&](const DescriptorPtr& d) {
            std::string line = KelmarIdxStream::DebugText(d);
            KelmarIdxStream::DocPointer buffer[100];
            const int n =
                KelmarIdxStream::CreateDocPointerCursor(index, d, false)->GetNextElements(buffer, 100);
            for (int i = 0; i < n; ++i)
                line += " " + std::to_string(buffer[i].DocInfoID);
            return line;
        });
        walk("DescriptorsByID", x.GetDescriptorsByID(), key);
        walk("DescriptorsByDocInfoID", x.GetDescriptorsByDocInfoID(), key);
        walk("BlockInfos", *x.GetBlockInfos(),
             [](const KelmarIdxStream::BlockInfoPtr& b) { return KelmarIdxStream::DebugText(b); });
        walk("BlockInfosByID", x.GetBlockInfosByID(), key);
        walk("DocInfos", *x.GetDocInfos(),
             [](const KelmarIdxStream::BlockInfoPtr& b) { return KelmarIdxStream::DebugText(b); });
        walk("DocInfosByID", x.GetDocInfosByID(), key);
        walk("Zones", x.GetZones(),
             [](const KelmarIdxStream::ZonePtr& z) { return KelmarIdxStream::DebugText(z); });
        walk("ZonesByID", x.GetZonesByID(), [](const String& path) { return Text(path); });
        text += "DocPointers " + std::to_string(x.GetDocPointerStorage().GetElementCount()) + "\n";
        return text;
    }

    // The digest, and after it every doc pointer of every descriptor (the digest shows
    // the first 100 of each).
    std::string FullDigest() const
    {
        std::string text = Digest();
        for (auto cursor = Impl().GetDescriptors().GetFirst(); cursor.HasElement(); cursor.MoveNext()) {
            const auto pointers = KelmarIdxStream::CreateDocPointerCursor(index, cursor.GetElement(), false);
            KelmarIdxStream::DocPointer buffer[256];
            text += KelmarIdxStream::DebugText(cursor.GetElement()) + ":";
            for (int n; (n = pointers->GetNextElements(buffer, 256)) > 0;)
                for (int i = 0; i < n; ++i)
                    text += " " + std::to_string(buffer[i].DocInfoID);
            text += "\n";
        }
        return text;
    }

    // The count lines of a digest, each with the number of elements its walk gave. A
    // count line is a list's name, a blank and digits; an element's line starts with
    // two blanks (one whose text holds a line break goes on in lines of neither form).
    static std::string Shape(const std::string& digest)
    {
        static const char* const kLists[] = {
            "Sections",   "Descriptors",    "DescriptorsByID", "DescriptorsByDocInfoID",
            "BlockInfos", "BlockInfosByID", "DocInfos",        "DocInfosByID",
            "Zones",      "ZonesByID",      "DocPointers"};
        const auto isCount = [&](const std::string& line) {
            const std::size_t blank = line.find(' ');
            if (blank == std::string::npos || blank + 1 == line.size() ||
                line.find_first_not_of("0123456789", blank + 1) != std::string::npos)
                return false;
            return std::find(std::begin(kLists), std::end(kLists), line.substr(0, blank)) != std::end(kLists);
        };
        std::string shape;
        std::string list;
        int walked = 0;
        const auto flush = [&] {
            if (!list.empty())
                shape += list + " walked " + std::to_string(walked) + "\n";
        };
        std::size_t at = 0;
        while (at < digest.size()) {
            const std::size_t end = digest.find('\n', at);
            const std::string line = digest.substr(at, end - at);
            if (line.rfind("  ", 0) == 0) {
                ++walked;
            } else if (isCount(line)) {
                flush();
                list = line;
                walked = 0;
            }
            at = end == std::string::npos ? digest.size() : end + 1;
        }
        flush();
        return shape;
    }
};

} // namespace KelmarIdxStreamTest
