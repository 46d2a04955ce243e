// The inserter through which a word-list reader fills a request's word table. The
// table keeps each word once (ignoring case); a word that is already in it is the
// list reader's duplicate error, so that a list fetched from the server meets the
// check a list read from a file meets.
#pragma once

#include <Textura_String.h>
#include <vosk_HashTables.h>
#include <vosk_Inserters.h>
#include <vosk_RefCount.h>
#include <vosk_Strings.h>

namespace KelmarNetCli::Requests {

using WordTable =
    vosk::HashTableT<Textura::StringT<char16_t>, vosk::HashTableTraits_String<Textura::StringT<char16_t>, 1>>;

template <class ListReader>
class WordTableInserterT : public vosk::Private::CountedT<vosk::InserterT<const Textura::StringT<char16_t>&>>
{
public:
    using Base = vosk::InserterT<const Textura::StringT<char16_t>&>;

    WordTableInserterT(WordTable* pTable, const ListReader* pReader) : m_pTable(pTable), m_pReader(pReader) {}

    void Add(const Textura::StringT<char16_t>& word) override
    {
        if (!m_pTable->Add(word))
            m_pReader->ErrDuplicateWord(word);
    }
    int Count() const override { return m_pTable->GetCount(); }
    Holdwell::RefPtr<Base> CreateInserterClone() const override
    {
        return Holdwell::RefPtr<Base>(new WordTableInserterT(*this));
    }
    void Empty() override { m_pTable->RemoveAll(); }

private:
    WordTable* m_pTable;
    const ListReader* m_pReader;
};

} // namespace KelmarNetCli::Requests
