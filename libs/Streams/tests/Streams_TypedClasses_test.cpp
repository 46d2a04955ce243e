#include "Streams_TestSupport.h"

#include <Streams_DynamicMemStreams.h>
#include <Streams_MemStreams.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Streams;

// The interfaces an object answers, as the letters of the interfaces in this order:
// byte read, write, read-write (r w x), binary (R W X), narrow text (a b c), wide
// text (A B C), then "+" for its own class id.
template <class C>
std::string Answers(C& object)
{
    const GUID* ids[] = {&uuidT<IReadStream>::uuid(),
                         &uuidT<IWriteStream>::uuid(),
                         &uuidT<IReadWriteStream>::uuid(),
                         &uuidT<IBinaryReadStream>::uuid(),
                         &uuidT<IBinaryWriteStream>::uuid(),
                         &uuidT<IBinaryReadWriteStream>::uuid(),
                         &uuidT<ITextReadStreamA>::uuid(),
                         &uuidT<ITextWriteStreamA>::uuid(),
                         &uuidT<ITextReadWriteStreamA>::uuid(),
                         &uuidT<ITextReadStreamW>::uuid(),
                         &uuidT<ITextWriteStreamW>::uuid(),
                         &uuidT<ITextReadWriteStreamW>::uuid(),
                         &uuidT<C>::uuid()};
    const char letters[] = "rwxRWXabcABC+";
    std::string answered;
    for (int i = 0; i < 13; ++i) {
        void* part = nullptr;
        if (object.QueryInterface(*ids[i], &part) == S_OK) {
            answered += letters[i];
            // The own id hands out the object itself, every other id an interface.
            if (i == 12)
                static_cast<C*>(part)->Release();
            else
                static_cast<IUnknown*>(part)->Release();
        }
    }
    return answered;
}

template <class C>
std::string AnswersOfNew(Holdwell::CoPtr<C> object)
{
    const std::string answered = Answers(*object);
    EXPECT_EQ(1, object->GetRefCount());
    return answered;
}

TEST(TypedClasses, EachClassAnswersItsInterfacesAndItsOwnId)
{
    char block[8] = {};
    char16_t wide[4] = {};
    EXPECT_EQ("rR+", AnswersOfNew(MemBinaryReadStream::Create(block, block + 8)));
    EXPECT_EQ("wW+", AnswersOfNew(MemBinaryWriteStream::Create(block, block + 8)));
    EXPECT_EQ("rwxRWX+", AnswersOfNew(MemBinaryReadWriteStream::Create(block, block + 8)));
    EXPECT_EQ("ra+", AnswersOfNew(MemTextReadStreamA::Create(block, block + 8)));
    EXPECT_EQ("wb+", AnswersOfNew(MemTextWriteStreamA::Create(block, block + 8)));
    EXPECT_EQ("rwxabc+", AnswersOfNew(MemTextReadWriteStreamA::Create(block, block + 8)));
    EXPECT_EQ("rA+", AnswersOfNew(MemTextReadStreamW::Create(wide, wide + 4)));
    EXPECT_EQ("wB+", AnswersOfNew(MemTextWriteStreamW::Create(wide, wide + 4)));
    EXPECT_EQ("rwxABC+", AnswersOfNew(MemTextReadWriteStreamW::Create(wide, wide + 4)));
    EXPECT_EQ("wW+", AnswersOfNew(DynamicMemBinaryWriteStream::Create()));
    EXPECT_EQ("rwxRWX+", AnswersOfNew(DynamicMemBinaryReadWriteStream::Create(16)));
    EXPECT_EQ("wb+", AnswersOfNew(DynamicMemTextWriteStreamA::Create()));
    EXPECT_EQ("wB+", AnswersOfNew(DynamicMemTextWriteStreamW::Create(4)));
    EXPECT_EQ("rwxabc+", AnswersOfNew(DynamicMemTextReadWriteStreamA::Create()));
    EXPECT_EQ("rwxABC+", AnswersOfNew(DynamicMemTextReadWriteStreamW::Create()));
}

// All interfaces of one object share its position, data and text-writing state.
TEST(TypedClasses, InterfacesOfOneObjectShareTheCore)
{
    DynamicMemTextReadWriteStreamW s(100);
    EXPECT_TRUE(s.IsEmpty());
    {
        const Holdwell::CoPtr<DynamicMemTextReadWriteStreamW> self(&s, true);
        ITextWriteStreamWPtr writer(self);
        ITextReadStreamWPtr reader(self);
        writer->Indent();
        writer->WriteString(u"ab\ncd");
        EXPECT_EQ(2, s.GetIndent());
        reader->SeekChar32(0, dirBegin);
        Textura::StringT<char16_t> line;
        reader->ReadLine(line, u'\n', u'\r');
        EXPECT_EQ(u"  ab", line);
        EXPECT_EQ(6, s.PosChar32());
    }
    EXPECT_EQ(u"  ab\r\n  cd", s.GetString());
    EXPECT_EQ(1, s.GetRefCount());
}

// The memory text classes over a caller's string: a reader sees its characters
// where they are, a writer overwrites them and never changes the length.
TEST(TypedClasses, MemoryTextStreamsOverStrings)
{
    Textura::StringT<char16_t> text = u"x = 42;";
    Textura::StringT<char16_t> shared = text;
    MemTextReadStreamW reader(text);
    EXPECT_EQ(text.c_str(), reader.GetCurPtr());
    int value = 0;
    EXPECT_TRUE(reader.Match(u'x'));
    reader.SkipWhiteSpace();
    EXPECT_TRUE(reader.Match(u'='));
    EXPECT_TRUE(reader.ReadNumber(value, 0));
    EXPECT_EQ(42, value);
    EXPECT_EQ(text.c_str() + 6, reader.GetCurPtr());

    MemTextWriteStreamW writer(shared);
    writer.WriteString(u"y");
    EXPECT_EQ(u"y = 42;", shared);
    EXPECT_EQ(u"x = 42;", text);
    EXPECT_EQ(7, shared.Length());
}

} // namespace
