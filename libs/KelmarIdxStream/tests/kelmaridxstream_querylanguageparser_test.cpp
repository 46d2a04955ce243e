#include "query/kelmaridxstream_querylanguageparser.h"

#include <Streams_MemTypedStreams.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using KelmarIdxStream_QueryLanguage::IsTermDelimiter;

// The bare term a text begins with, read as the parser reads it, and what follows.
std::u16string TermThenRest(const std::u16string& text)
{
    const auto stream = Streams::MemTextReadStreamT<char16_t>::Create(text.data(), text.data() + text.size());
    Textura::StringT<char16_t> term, rest;
    stream->ReadUntil(term, &IsTermDelimiter);
    stream->ReadToEnd(rest);
    return std::u16string(term.c_str(), term.Length()) + u"|" + std::u16string(rest.c_str(), rest.Length());
}

TEST(QueryParser, WhatEndsABareTerm)
{
    const struct
    {
        const char16_t* text;
        const char16_t* split;
    } cases[] = {
        {u"abc def", u"abc| def"}, {u"abc\tdef", u"abc|\tdef"},
        {u"abc(d", u"abc|(d"},     {u"abc)", u"abc|)"},
        {u"T=x", u"T|=x"},         {u"T<5", u"T|<5"},
        {u"T>5", u"T|>5"},         {u"a!b", u"a!b|"},
        {u"a*b", u"a*b|"},         {u"a'b", u"a'b|"},
        {u"a\"b", u"a\"b|"},       {u"Titel[T1]", u"Titel[T1]|"},
        {u"a\nb", u"a|\nb"},       {u"", u"|"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(std::u16string(k.split), TermThenRest(k.text)) << "case " << (&k - cases);
}

} // namespace
