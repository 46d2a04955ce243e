// The hash tables, maps and caches of the index engine over its own keys, each with
// the traits that hash and compare them. What a key type hashes to and when two keys
// are one entry:
//
//   key                          hash                               equal
//   int, record length           the integer as unsigned            the same integer
//   const VirtualIndexTerm*      the address                        the same address
//   wide string                  the string's hash                  the same code units
//   wide string, case ignored    the hash of the case-folded text   the same folded text
//   virtual index term           the hash of its key's three        Key::Compare is 0
//                                strings joined by U+000A
//   DocPointer                   its DocInfoID as unsigned          the same DocInfoID
//   node position (sint64)       the low 32 bits, top bit cleared   the same 64 bits
//   document proxy               DocumentProxy_HashTraits           DocumentProxy_HashTraits
//
// String keys are one entry only when their code units are (section IDs, block keys,
// time-stamp names): a linguistic comparison could call two keys of different hashes
// equal. No container takes a lock; its owner serialises access.
#pragma once

#include "KelmarIdxStream_DocPointers.h"

#include <KelmarDef_IndexSection.h>
#include <KelmarDef_VirtualIndexTerm.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <kelmardoc_document.h>
#include <kelmardoc_documentproxy.h>

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Streams_FileTypedStreams.h>
#include <Textura_String.h>
#include <vosk_Caches.h>
#include <vosk_HashMaps.h>
#include <vosk_HashTables.h>
#include <vosk_HashTraits.h>
#include <vosk_Strings.h>

#include <cstdint>

namespace KelmarIdxStream {

// The external sort's run files of one run kind, by padded record length.
using RunFileMap =
    vosk::HashMapT<int, Holdwell::CoPtr<Streams::FileBinaryWriteStream>, vosk::HashTableTraits_Default<int>>;

// The sections a bulk fill creates, by the identifying string of their index section.
using SectionMap = vosk::HashMapT<Textura::StringT<char16_t>, Holdwell::CoPtr<KelmarIdx::ISection>,
                                  vosk::HashTableTraits_Default<char16_t>>;

// An index's time stamps (current or deferred) by name.
using TimeStampMap =
    vosk::HashMapT<Textura::StringT<char16_t>, Chronel::DateTime, vosk::HashTableTraits_Default<char16_t>>;

// Display labels by block key written as a wide string.
using BlockDisplayLabelMap = vosk::HashMapT<Textura::StringT<char16_t>, Textura::StringT<char16_t>,
                                            vosk::HashTableTraits_Default<char16_t>>;

// Checksums by term object: an entry holds only while its term lives.
using VirtualIndexTermCheckSumMap =
    vosk::HashMapT<const KelmarDef::VirtualIndexTerm*, int,
                   vosk::HashTableTraits_Default<const KelmarDef::VirtualIndexTerm*>>;

// Virtual index term keys: the three strings joined by U+000A hashed as one string, so
// keys that join to the same text hash alike and are told apart by Key::Compare.
struct HashTableTraits_VirtualIndexTermKey
{
    static int HashValue(const KelmarDef::VirtualIndexTerm::Key& key)
    {
        Textura::StringT<char16_t> joined(key.GetSegmentID());
        joined += u'\n';
        joined += key.GetSectionID();
        joined += u'\n';
        joined += key.GetPrimaryFieldTagID();
        return joined.GetHashValue();
    }
    static bool Equal(const KelmarDef::VirtualIndexTerm::Key& a, const KelmarDef::VirtualIndexTerm::Key& b)
    {
        return a.Compare(b) == 0;
    }
};

// An index's virtual index terms, one per key: a term whose key equals one present is
// refused and the first stays. The terms need their segment and section.
using VirtualIndexTermSet =
    vosk::HashTableT<Holdwell::AutoPtrC<KelmarDef::VirtualIndexTerm>,
                     vosk::HashTableTraits_ByKey<Holdwell::AutoPtrC<KelmarDef::VirtualIndexTerm>,
                                                 HashTableTraits_VirtualIndexTermKey>>;

// The indexer's stop and positive words, letter case ignored.
using WordSet = KelmarDoc::WordSet;

// Nodes of a skip-list file by their record positions, given as positions or as
// anything with GetPosition() (a node pointer or reference): the high 32 bits take no
// part in the hash and all 64 in the comparison.
struct HashTableTraits_NodePosition
{
    template <class K>
    static int HashValue(const K& key)
    {
        return static_cast<int>(static_cast<std::uint32_t>(PositionOf(key)) & 0x7FFFFFFFu);
    }
    template <class E, class K>
    static bool Equal(const E& element, const K& key)
    {
        return PositionOf(element) == PositionOf(key);
    }

private:
    static long long PositionOf(long long position) { return position; }
    template <class N>
    requires requires(const N& node) { node->GetPosition(); }
    static long long PositionOf(const N& node) { return node->GetPosition(); }
};

// The index's cache of document proxies, which display labels are computed through.
using DocumentProxyCache = KelmarDoc::DocumentProxyCache;

// The index sections of block types (a block definition's ID, the type part of its
// block keys) that the doc-pointer expression matcher met; an empty pointer records
// a type that carries no such section.
using IndexSectionMap =
    vosk::HashMapT<Textura::StringT<char16_t>, Holdwell::AutoPtrC<KelmarDef::IndexSection>,
                   vosk::HashTableTraits_Default<char16_t>>;

} // namespace KelmarIdxStream
