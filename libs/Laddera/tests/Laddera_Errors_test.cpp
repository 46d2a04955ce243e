/*
 * Checks the texts raised for misplaced cursors, broken node order and damaged list bytes. Patched
 * builds a sound one-node list in memory and overwrites a few bytes at a fixed offset, so its
 * callers depend on the exact record layout. The corruption test loads each damaged image into a
 * new list and walks it until something raises. The last test keeps to one kind of damage, a head
 * without a first record, and reaches it through different cursor and search calls.
 */
#include "Laddera_TestSupport.h"

#include <Laddera_Cursors.h>
#include <Laddera_ElementTraits.h>
#include <Laddera_Errors.h>
#include <Laddera_SkipListT.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace LadderaTest;
using ByID = KelmarIdxStream::IDSkipListTraits<vosk::BinaryKey>;
using IDList = Laddera::SkipListT<ByID>;

TEST(LadderaErrors, MessagesNameTheCursorAndTheNodes)
{
    EXPECT_EQ("cursor: failed to peek current element - cursor positioned beyond end of data.",
              RaisedText([] { Laddera::ErrPeekElementAtTail("cursor"); }));
    EXPECT_EQ("cursor: failed to peek current element - cursor positioned beyond start of data.",
              RaisedText([] { Laddera::ErrPeekElementAtHead("cursor"); }));
    // An empty list name still leaves its colon, so the text starts with ": ".
    EXPECT_EQ(": SkipList nodes order is broken.\r\nNode1=a\r\nNode2=b",
              RaisedText([] { Laddera::ErrSortOrderBroken("", "a", "b"); }));
    // Line breaks inside a node's text come out as CR LF too: "a\nb" is shown as "a\r\nb".
    EXPECT_EQ("list: SkipList nodes order is broken.\r\nNode1=a\r\nb\r\nNode2=c",
              RaisedText([] { Laddera::ErrSortOrderBroken("list", "a\nb", "c"); }));
}

// A list file with one by-ID node (ID 7, key AB) at 901, patched at `offset`.
std::string Patched(long long offset, const std::string& bytes)
{
    Backing b;
    ByID traits;
    IDList list(&traits);
    list.SetStream(b.Interface());
    // The key's two bytes fix the offsets used below: size at 901, level at 905, ID at 909, key
    // length at 913, key at 917, links from 919.
    Append(list, 1, 7, vosk::BinaryKey("AB", 2));
    list.BeginTransaction();
    list.CommitTransaction();
    std::string file = b.Bytes();
    // Overwrites as many bytes as it is given, so the file keeps its length; an empty patch
    // returns the sound file.
    file.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
    return file;
}

TEST(LadderaErrors, ACorruptFileGivesAClearErrorNotACrash)
{
    const std::string record = "Skip list file is corrupt: the record at position ";
    struct Case
    {
        std::string name;
        std::string file;
        // Only the start of the raised text has to match this.
        std::string error;
    };
    // The header has its level at 9 and its count at 13. Each sentinel holds size, level, 27
    // forward and 27 backward links, 8 + 2 * 216 = 440 bytes, so the head at 21 ends where the
    // tail at 461 starts, and the tail ends at 901. A head link to 37 lands on the head's own
    // level-1 link, whose value 461 reads as size 461 and level 0. The node's size is 34: 18 bytes
    // of fields and 16 of links. It occupies 256 bytes up to 1157, so a file cut at 1000 lacks
    // 157.
    const Case cases[] = {
        {"node level 0", Patched(905, Hex("00 00 00 00")), record + "901 gives a level outside 1 to 27."},
        {"node level 28", Patched(905, Hex("1C 00 00 00")), record + "901 gives a level outside 1 to 27."},
        {"node size below its links", Patched(901, Hex("17 00 00 00")),
         record + "901 gives a size that does not fit its level."},
        {"node size past the end", Patched(901, Hex("FF FF FF 7F")),
         record + "901 runs past the end of the file."},
        {"node size larger than its fields", Patched(901, Hex("28 00 00 00")),
         record + "901 holds fields that do not add up to its size."},
        {"key length past the record", Patched(913, Hex("F0 FF FF 7F")),
         "Streams::operator >> <Base> failed to read [StringA] from stream - data format is not valid"},
        {"link before the list", Patched(919, Le64(5)), record + "901 links to a position outside the list."},
        {"link to itself", Patched(919, Le64(901)), record + "901 links to a position outside the list."},
        {"head links past the end", Patched(29, Le64(1 << 20)), record + "1048576 lies outside the list."},
        {"head links to no record", Patched(21 + 8, Le64(-1)), record + "21 links to no record."},
        {"tail links back to no record", Patched(461 + 8 + 216 + 16, Le64(-1)),
         record + "461 links to no record."},
        {"head links into its own record", Patched(21 + 8, Le64(37)),
         record + "37 gives a level outside 1 to 27."},
        {"head links backwards", Patched(21 + 8 + 216, Le64(901)),
         record + "21 links beyond the end of the list."},
        {"tail links forwards", Patched(461 + 8 + 8, Le64(901)),
         record + "461 links beyond the end of the list."},
        {"head links to itself", Patched(21 + 8, Le64(21)),
         record + "21 links to the wrong end of the list."},
        {"tail links back to itself", Patched(461 + 8 + 216 + 16, Le64(461)),
         record + "461 links to the wrong end of the list."},
        {"level-1 node linked at level 1", Patched(21 + 8 + 8, Le64(901)),
         record + "901 is linked at a level above its own."},
        {"header level 99", Patched(9, Hex("63 00 00 00")),
         "Skip list file is corrupt: its header gives a level outside 0 to 27."},
        {"header count negative", Patched(13, Le64(-1)),
         "Skip list file is corrupt: its header gives a negative count."},
        {"file ends inside the tail", Patched(0, "").substr(0, 900),
         "Streams::operator >> <Base> failed to read [sint64] from stream - data format is not valid"},
        {"file ends inside a node", Patched(0, "").substr(0, 1000),
         "FileStreamCore::ReadBytes failed - attempt to read 157 bytes beyond end of stream"},
        {"sentinel level 26", Patched(25, Hex("1A 00 00 00")),
         AssertionHead("nLevel == SKIPLIST_MAXLEVEL", "Laddera_SkipListT")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Backing b(c.file);
        ByID traits;
        IDList list(&traits);
        // Attaching is inside the callable because damage may show there as well as during the
        // walk.
        const std::string text = RaisedText([&] {
            list.SetStream(b.Interface());
            for (auto* node = list.GetHead_()->GetNext(0); node != list.GetTail_(); node = node->GetNext(0))
                node->GetElement();
            // The walk above follows level 0 only; this reads the head's link at 37, which the
            // level-1 case patches.
            list.GetHead_()->GetNext(1);
            // Reads the tail's backward link on level 2, at 461 + 8 + 216 + 16 = 701, the one the
            // tail cases patch.
            list.GetTail_()->GetPrev(2);
        });
        // Comparing a prefix lets an assertion text go on after its head; a text shorter than the
        // expected one still fails.
        EXPECT_EQ(c.error, text.substr(0, c.error.size()));
    }
}

// A cursor over a list whose head names no first record stops with the corrupt-file
// error wherever it starts, and so does a search.
TEST(LadderaErrors, ACursorOnAHeadWithoutAFirstRecordRaises)
{
    using Cursor = Laddera::CursorT<ByID>;
    const std::string error = "Skip list file is corrupt: the record at position 21 links to no record.";
    const std::function<void(IDList&)> walks[] = {
        [](IDList& list) {
            std::vector<vosk::BinaryKey> all;
            Cursor::First(&list).GetAll(all);
        },
        [](IDList& list) {
            // The tail's links are intact, so starting at the last node works. Stepping back from
            // the only node reaches the head, and the step forward then needs the missing link.
            Cursor c = Cursor::Last(&list);
            c.MovePrev(1);
            c.MoveNext(1);
        },
        [](IDList& list) {
            // 7 is the ID of the node the cursor already stands on, yet the seek has to raise.
            Laddera::CompareAdapter<ByID, std::int32_t> seven(7);
            Cursor c = Cursor::Last(&list);
            c.Seek(seven);
        },
        [](IDList& list) {
            vosk::BinaryKey found;
            // The ID is in the file, but the search has to raise rather than report it as not
            // found.
            list.FindElement(7, found);
        },
    };
    // Offset 29 is the head's forward link on level 0; the node and the tail's link back to it
    // stay as they were.
    const std::string file = Patched(21 + 8, Le64(-1));
    for (const auto& walk : walks) {
        Backing b(file);
        ByID traits;
        IDList list(&traits);
        // Outside RaisedText, so attaching must succeed: the error has to come from the walk
        // itself.
        list.SetStream(b.Interface());
        EXPECT_EQ(error, RaisedText([&] { walk(list); }));
    }
}

} // namespace
