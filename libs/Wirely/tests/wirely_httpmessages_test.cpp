/*
 * Checks the HTTP message classes at three levels: the text a message turns into, its header map
 * and body coding, and reading and writing over a pair of connected sockets. Many reading tests
 * hand raw bytes to a helper that sends them from a thread and then closes, so the end of the
 * bytes is also the end of the stream. Tests about time-outs, or about what follows a body, hold
 * both ends themselves. Many sizes sit right at, or one byte beside, the limit they probe.
 */
#include "wirely_TestSupport.h"

#include "messages/wirely_httprequestreader.h"
#include "wirely_httpmessages.h"

#include <Squeezel_Compressor.h>

#include <algorithm>
#include <csignal>
#include <future>
#include <pthread.h>
#include <string>
#include <thread>

using namespace Wirely;
using Str = Textura::StringT<char>;
using WirelyTest::MakeSocketPair;
using WirelyTest::RaisedMessage;

namespace {

// Goes by the length, not by a terminating zero, so bodies with zero bytes compare in full.
std::string Text(const Str& s)
{
    return std::string(s.c_str(), static_cast<std::size_t>(s.Length()));
}

// Lists the headers in the map's own order, so an expected string checks where a header stands as
// well as its value.
std::string HeaderNames(const HttpMessageBase& message)
{
    std::string names;
    for (auto it = message.GetHeaders().GetFirst(); it.IsValid(); ++it)
        names += Text(it.cref_At().first) + "=" + Text(it.cref_At().second) + ";";
    return names;
}

// Sends `bytes` from one end, closes it, and hands the other end to `read`.
template <class F>
void OverPair(const std::string& bytes, F&& read)
{
    auto [writer, reader] = MakeSocketPair();
    // `w` gives the thread its own reference to the socket. Sending needs a thread because a long
    // input could otherwise fill the socket's buffers with nobody reading yet.
    std::thread sender([&, w = writer] {
        int done = 0;
        while (done < static_cast<int>(bytes.size()))
            done += w->Send(bytes.data() + done, static_cast<int>(bytes.size()) - done, 0);
        w->Close();
    });
    writer = nullptr;
    read(reader);
    sender.join();
}

// Gaps are filled when the text is made: POST and HTTP/1.0 where method or version is empty. An
// empty URI drops out together with its blank, a relative one gets a leading slash, and one with a
// protocol and host stays as it is.
TEST(WirelyHttpMessages, MessageTextIsWrittenByteForByte)
{
    HttpRequest empty;
    EXPECT_EQ("POST HTTP/1.0\r\n\r\n", Text(empty.ToString()));

    const struct
    {
        const char* method;
        const char* uri;
        const char* version;
        const char* line;
    } requests[] = {
        {"GET", "", "HTTP/1.1", "GET HTTP/1.1"},
        {"", "Kelmar/SecurityService", "", "POST /Kelmar/SecurityService HTTP/1.0"},
        {"", "http://h:81/x", "", "POST http://h:81/x HTTP/1.0"},
        {"", "a b", "", "POST /a%20b HTTP/1.0"},
    };
    for (const auto& c : requests) {
        HttpRequest r;
        r.SetMethod(c.method);
        r.SetURI(c.uri);
        r.SetProtocolVersion(c.version);
        EXPECT_EQ(std::string(c.line) + "\r\n\r\n", Text(r.ToString())) << c.line;
    }

    HttpResponse ok;
    EXPECT_EQ("HTTP/1.0 200 OK\r\n\r\n", Text(ok.ToString()));
    HttpResponse missing;
    missing.SetStatusCode(404);
    missing.SetHeader("X-A", "1");
    missing.SetBody("body");
    missing.SetHeader("X-B", "2");
    // The status code keeps the blank after it even without an explanation. Content-Length stands
    // between the two other headers because SetBody was called between them.
    EXPECT_EQ("HTTP/1.0 404 \r\nX-A: 1\r\nContent-Length: 4\r\nX-B: 2\r\n\r\nbody", Text(missing.ToString()));
}

TEST(WirelyHttpMessages, UrlEscapingReadsBackEqual)
{
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    const Str original(all.c_str(), static_cast<int>(all.size()));
    const Str escaped = UrlEscape(original);
    EXPECT_EQ(all, Text(UrlUnescape(escaped)));
    EXPECT_EQ("a/b:c%25%7B%22", Text(UrlEscape("a/b:c%{\"")));
    EXPECT_EQ("%zz%4", Text(UrlUnescape("%zz%4"))); // a "%" without two hex digits stays
}

// Setting a header that exists moves its entry to the end with the new value but keeps the first
// spelling of the name: the second SetBody puts Content-Length behind X-Other, and setting
// "content-type" leaves one "Content-Type" holding "two".
TEST(WirelyHttpMessages, HeaderMapKeepsOneEntryPerNameIgnoringCase)
{
    HttpRequest r;
    r.SetBody("a");
    r.SetHeader("X-Other", "o");
    r.SetBody("abc");
    EXPECT_EQ("X-Other=o;Content-Length=3;", HeaderNames(r));

    r.SetHeader("Content-Type", "one");
    r.SetHeader("X-Last", "l");
    r.SetHeader("content-type", "two");
    EXPECT_EQ("X-Other=o;Content-Length=3;X-Last=l;Content-Type=two;", HeaderNames(r));
    Str value;
    EXPECT_TRUE(r.FindHeader("CONTENT-TYPE", value));
    EXPECT_EQ("two", Text(value));
    // `value` still holds "two" here; a miss has to empty it, not leave it.
    EXPECT_FALSE(r.FindHeader("Missing", value));
    EXPECT_TRUE(value.IsEmpty());
}

// The URI comes back unescaped and without its leading slash, save for "/" alone, which stays. The
// method keeps its letters as sent, lower-case "post" being accepted too, and a bare line feed
// ends a line as well as CR LF does.
TEST(WirelyHttpMessages, RequestsReadOverASocket)
{
    const struct
    {
        const char* line;
        const char* method;
        const char* uri;
        const char* version;
    } cases[] = {
        {"POST /Kelmar/SecurityService HTTP/1.0", "POST", "Kelmar/SecurityService", "HTTP/1.0"},
        {"post HTTP/1.1", "post", "", "HTTP/1.1"},
        {"GET / HTTP/1.0", "GET", "/", "HTTP/1.0"},
        {"GET /%41 HTTP/1.1", "GET", "A", "HTTP/1.1"},
    };
    for (const auto& c : cases) {
        for (const char* eol : {"\r\n", "\n"}) {
            OverPair(std::string(c.line) + eol + "Content-Length: 2" + eol + eol + "xy", [&](auto socket) {
                HttpRequest r;
                ASSERT_TRUE(ReadHttpRequestFromSocket(r, socket));
                EXPECT_EQ(c.method, Text(r.GetMethod()));
                EXPECT_EQ(c.uri, Text(r.GetURI()));
                EXPECT_EQ(c.version, Text(r.GetProtocolVersion()));
                EXPECT_EQ("xy", Text(r.GetBody()));
            });
        }
    }
}

// The method "kept" and the status 7 go in first and must still be there after the raise, so a
// failed read must not touch the caller's message. In the last two cases 4 of 10 announced body
// bytes come before the stream ends.
TEST(WirelyHttpMessages, BadStartLinesRaiseAndLeaveTheMessage)
{
    const struct
    {
        const char* bytes;
        bool request;
        const char* error;
    } cases[] = {
        {"PUT / HTTP/1.0\r\n\r\n", true,
         "'POST' or 'GET' http method expected at the start line: PUT / HTTP/1.0"},
        {"POST /x  HTTP/1.0\r\n\r\n", true, "'HTTP/1.x' expected"},
        {"HTTP/2.0 200 OK\r\n\r\n", false, "'HTTP/1.x' expected at the start line: HTTP/2.0 200 OK"},
        {"HTTP/1.0 OK\r\n\r\n", false, "Status code expected at the start line: HTTP/1.0 OK"},
        {"HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabcd", false, "Could not read http body"},
        {"POST HTTP/1.0\r\nContent-Length: 10\r\n\r\nabcd", true, "Could not read http body"},
    };
    for (const auto& c : cases) {
        OverPair(c.bytes, [&](auto socket) {
            HttpRequest request;
            request.SetMethod("kept");
            HttpResponse response;
            response.SetStatusCode(7);
            EXPECT_EQ(c.error, RaisedMessage([&] {
                          if (c.request)
                              ReadHttpRequestFromSocket(request, socket);
                          else
                              ReadHttpResponseFromSocket(response, socket);
                      }));
            EXPECT_EQ("kept", Text(request.GetMethod()));
            EXPECT_EQ(7, response.GetStatusCode());
        });
    }
}

// A stream that ends before its first byte means a peer that has gone, not a broken request: the
// result is false and nothing is raised. Unlike after a bad start line, the request's earlier
// contents are cleared.
TEST(WirelyHttpMessages, PeerClosingBeforeAnyByteGivesFalseAndAnEmptyRequest)
{
    OverPair("", [](auto socket) {
        HttpRequest r;
        r.SetMethod("GET");
        r.SetHeader("X", "1");
        EXPECT_FALSE(ReadHttpRequestFromSocket(r, socket));
        EXPECT_TRUE(r.GetMethod().IsEmpty());
        EXPECT_FALSE(r.ContainsHeader("X"));
    });
}

// A length whose text does not start with a digit counts as 0, not as an error, and the two bytes
// after the head do not become a body.
TEST(WirelyHttpMessages, ALengthWithoutDigitsMeansNoBody)
{
    for (const char* length : {"Content-Length:", "Content-Length:  ", "Content-Length: x1"}) {
        OverPair(std::string("POST /x HTTP/1.0\r\n") + length + "\r\n\r\nzz", [&](auto socket) {
            HttpRequest r;
            EXPECT_TRUE(ReadHttpRequestFromSocket(r, socket)) << length;
            EXPECT_TRUE(r.GetBody().IsEmpty()) << length;
        });
    }
}

TEST(WirelyHttpMessages, ResponsesAndHeadersReadOverASocket)
{
    OverPair("HTTP/1.1 204\r\n  Mixed-Case\t :  v a \r\nX: 1\r\nno colon\r\nx: 2\r\n\r\nignored",
             [](auto socket) {
                 HttpResponse r;
                 ReadHttpResponseFromSocket(r, socket);
                 EXPECT_EQ("HTTP/1.1", Text(r.GetProtocolVersion()));
                 EXPECT_EQ(204, r.GetStatusCode());
                 EXPECT_EQ("", Text(r.GetStatusExplanation()));
                 // Lower-case names, blanks trimmed and tabs kept; a repeated name keeps its last
                 // value at its last position; no "Content-Length" means no body.
                 EXPECT_EQ("mixed-case\t=v a;no colon=;x=2;Content-Length=0;", HeaderNames(r));
                 EXPECT_EQ("v a", Text(r.GetHeader("MIXED-CASE\t")));
                 EXPECT_TRUE(r.GetBody().IsEmpty());
             });
}

// A body is read through the reader's buffer where it is short, and straight into the
// message where it is long; either way it comes whole, also where its first bytes came
// with the headers, and a body cut short raises.
TEST(WirelyHttpMessages, BodiesOfEverySizeReadWhole)
{
    for (const int size : {1, 2047, 2048, 2049, 300000, 3 << 20}) {
        SCOPED_TRACE(size);
        std::string body(static_cast<std::size_t>(size), '\0');
        // Steps of 7 through 26 letters (a, h, o, v, c, ...) make neighbours differ, so bytes out
        // of place show in the comparison unless they moved by a multiple of 26.
        for (int i = 0; i < size; ++i)
            body[static_cast<std::size_t>(i)] = static_cast<char>('a' + (i * 7) % 26);
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n";
        OverPair(head + body, [&](auto socket) {
            HttpResponse r;
            ReadHttpResponseFromSocket(r, socket);
            EXPECT_TRUE(Text(r.GetBody()) == body);
        });
        // One byte short; at size 1 no body byte comes at all, and the read raises all the same.
        OverPair(head + body.substr(0, body.size() - 1), [&](auto socket) {
            HttpResponse r;
            EXPECT_EQ("Could not read http body",
                      RaisedMessage([&] { ReadHttpResponseFromSocket(r, socket); }));
        });
    }
}

// An answer's long body wakes its reader in larger pieces; the peer here keeps the
// connection open after it and sends it in pieces of 65,543 bytes, so a reader that
// waited for more than is still to come would stall until its time-out, and one that
// kept waiting for more than a byte afterwards would not see the next byte.
TEST(WirelyHttpMessages, AnAnswersBodyReadsWholeWhileThePeerKeepsTheConnection)
{
    for (const int size : {2048, 262143, 262144, 262145, 300001, 3 << 20}) {
        SCOPED_TRACE(size);
        std::string body(static_cast<std::size_t>(size), '\0');
        for (int i = 0; i < size; ++i)
            body[static_cast<std::size_t>(i)] = static_cast<char>('a' + (i * 11) % 26);
        const std::string bytes =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" + body;
        auto [writer, reader] = MakeSocketPair();
        reader->SetReceiveTimeout(10000); // a stall fails instead of hanging
        std::promise<void> read;
        std::promise<void> taken;
        // Two promises set the order: the thread sends the body, waits until it has been read,
        // sends one byte more, and waits until that is taken before it closes. Had the extra byte
        // gone out with the body, it might have been received along with it, and the wait below
        // would prove nothing.
        std::thread sender([&, w = writer, done = read.get_future(), end = taken.get_future()]() mutable {
            for (std::size_t at = 0; at < bytes.size();) {
                const int piece = static_cast<int>(std::min<std::size_t>(65543, bytes.size() - at));
                int sent = 0;
                while (sent < piece)
                    sent += w->Send(bytes.data() + at + sent, piece - sent, 0);
                at += static_cast<std::size_t>(piece);
            }
            done.wait();
            w->Send("x", 1, 0);
            end.wait(); // no end of stream, which would wake any wait
            w->Close();
        });
        writer = nullptr;
        HttpResponse r;
        ReadHttpResponseFromSocket(r, reader);
        EXPECT_TRUE(Text(r.GetBody()) == body);
        read.set_value();
        // A single byte has to wake this wait; a socket still set to wait for a larger piece would
        // run into the 10 s limit here.
        EXPECT_TRUE(reader->WaitForData(10000));
        char next = 0;
        EXPECT_EQ(1, reader->Receive(&next, 1, 0));
        EXPECT_EQ('x', next);
        taken.set_value();
        sender.join();
    }
}

// A peer that stops halfway through a body fails the read with the receive time-out,
// the same error whether the rest was to be read in larger pieces or not.
TEST(WirelyHttpMessages, ABodyThatStopsComingFailsWithTheReceiveTimeOut)
{
    std::string errors[2];
    const int sizes[2] = {1000, 300000};
    // Half of each body, 500 and 150,000 bytes, is sent before the reading begins on this same
    // thread, so the pair's buffers have to hold the longer half and its head.
    for (int i = 0; i < 2; ++i) {
        const std::string head =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(sizes[i]) + "\r\n\r\n";
        const std::string bytes = head + std::string(static_cast<std::size_t>(sizes[i] / 2), 'b');
        auto [writer, reader] = MakeSocketPair();
        reader->SetReceiveTimeout(200);
        int sent = 0;
        while (sent < static_cast<int>(bytes.size()))
            sent += writer->Send(bytes.data() + sent, static_cast<int>(bytes.size()) - sent, 0);
        HttpResponse r;
        const auto socket = reader; // a structured binding is not taken by every compiler's lambdas
        errors[i] = RaisedMessage([&] { ReadHttpResponseFromSocket(r, socket); });
        // Closed after the read, not before: an end of stream would raise "Could not read http
        // body" and not the time-out.
        writer->Close();
    }
    EXPECT_FALSE(errors[0].empty());
    EXPECT_EQ(errors[0], errors[1]);
}

// Each case goes past one limit and stays inside those checked before it. Nine header lines of
// 8006 bytes, line ends included, make 72,054, past 65,536, while eight would give 64,048 and a
// single line stays under 8192. The last length does not fit a 64-bit number, yet it is refused
// and quoted digit for digit.
TEST(WirelyHttpMessages, ReadingIsBoundedBeforeBytesAreKept)
{
    const std::string longLine(8193, 'a');
    std::string manyHeaders = "POST HTTP/1.0\r\n";
    for (int i = 0; i < 101; ++i)
        manyHeaders += "h" + std::to_string(i) + ": v\r\n";
    std::string bigHeaders = "POST HTTP/1.0\r\n";
    for (int i = 0; i < 9; ++i)
        bigHeaders += "h" + std::to_string(i) + ": " + std::string(8000, 'v') + "\r\n";
    const struct
    {
        std::string bytes;
        const char* error;
    } cases[] = {
        {"POST /" + longLine + " HTTP/1.0\r\n\r\n", "Http message line exceeds 8192 bytes"},
        {"POST HTTP/1.0\r\nX: " + longLine + "\r\n\r\n", "Http message line exceeds 8192 bytes"},
        {manyHeaders + "\r\n", "Http message has more than 100 headers"},
        {bigHeaders + "\r\n", "Http message headers exceed 65536 bytes"},
        {"POST HTTP/1.0\r\nContent-Length: 67108865\r\n\r\n",
         "Http body of 67108865 bytes exceeds the limit of 67108864 bytes"},
        {"POST HTTP/1.0\r\nContent-Length: 99999999999999999999999\r\n\r\n",
         "Http body of 99999999999999999999999 bytes exceeds the limit of 67108864 bytes"},
    };
    for (const auto& c : cases) {
        OverPair(c.bytes, [&](auto socket) {
            HttpRequest r;
            EXPECT_EQ(c.error, RaisedMessage([&] { ReadHttpRequestFromSocket(r, socket); }));
        });
    }
    // A line of exactly the limit reads.
    OverPair("POST HTTP/1.0\r\nX: " + std::string(8189, 'a') + "\r\n\r\n", [](auto socket) {
        HttpRequest r;
        EXPECT_TRUE(ReadHttpRequestFromSocket(r, socket));
        // The limit counts the line without its end: the 3 bytes of "X: " and 8189 more make 8192.
        EXPECT_EQ(8189, r.GetHeader("x").Length());
    });
    // The limit is settable per read.
    OverPair("POST HTTP/1.0\r\nContent-Length: 11\r\n\r\n01234567890", [](auto socket) {
        HttpRequest r;
        HttpMessageLimits limits;
        limits.maxBodyBytes = 10;
        EXPECT_EQ("Http body of 11 bytes exceeds the limit of 10 bytes",
                  RaisedMessage([&] { ReadHttpRequestFromSocket(r, socket, limits); }));
    });
}

// The reader takes at most 2,048 bytes a receive, so a head longer than that is read in
// pieces: wherever the boundary falls (in a name, at its colon, in a value, between CR
// and LF, at the empty line), each header reads the same: its name lowered, name and
// value without the blanks around them, a line without a colon a name without a value.
TEST(WirelyHttpMessages, HeaderLinesReadTheSameWhereverTheReceivesSplitThem)
{
    const std::string lines = "X-Name :  Value  \r\nNoColon\r\nX-Tab:\tv\t\r\nX-\xC4rger: \xE4\r\n"
                              "Empty:\r\nMIXED-case: A:b\r\n\r\n";
    // The first colon splits a line, so the last value is "A:b". A tab is no blank here and stays
    // on both sides of "v". The byte outside ASCII is lowered by the string class's own LowerCase,
    // so the expectation follows whatever that does with it.
    const std::string expected = "x-name=Value;nocolon=;x-tab=\tv\t;" + Text(Str("X-\xC4rger").LowerCase()) +
                                 "=\xE4;empty=;mixed-case=A:b;Content-Length=0;";
    const std::string start = "POST / HTTP/1.0\r\nX-Pad: ";
    const std::size_t before = start.size() + 2; // the pad's line end
    // At 0 the pad has 2048 - 26 = 2022 bytes, so the first 2,048 end just before "X-Name". Each
    // round shortens the pad by one and moves the boundary one byte further, up to the end of the
    // empty line.
    for (std::size_t at = 0; at <= lines.size(); ++at) {
        SCOPED_TRACE(at);
        // The pad ends `at` bytes before the first receive's end.
        const std::string pad(2048 - before - at, 'p');
        OverPair(start + pad + "\r\n" + lines, [&](auto socket) {
            HttpRequest r;
            ASSERT_TRUE(ReadHttpRequestFromSocket(r, socket));
            EXPECT_EQ("x-pad=" + pad + ";" + expected, HeaderNames(r));
        });
    }
}

// The server reads the head in place; a head that fails part way leaves no header of
// it behind (the exception answer must not follow a header the head broke off after).
TEST(WirelyHttpMessages, AHeadThatRaisesPartWayLeavesAnEmptyRequest)
{
    const std::string heads[] = {
        "POST / HTTP/1.0\r\nX-Accept-Encoding: deflate\r\nX: " + std::string(8193, 'a') + "\r\n\r\n",
        "PUT / HTTP/1.0\r\nX-Accept-Encoding: deflate\r\n\r\n",
    };
    for (const std::string& head : heads) {
        OverPair(head, [&](auto socket) {
            HttpRequest r;
            r.SetMethod("GET");
            r.SetHeader("X-Earlier", "1");
            // ReadHead fills the caller's own request, so a raise has to clear it, earlier
            // contents included, where ReadHttpRequestFromSocket leaves the request as it was
            // after a bad start line. One head breaks off after a header has come in, the other at
            // its start line.
            HttpRequestReader reader(socket, HttpMessageLimits());
            RaisedMessage([&] { reader.ReadHead(r); });
            EXPECT_TRUE(r.GetMethod().IsEmpty());
            EXPECT_EQ("", HeaderNames(r));
        });
    }
}

// A body whose end could be read in two ways is refused, not guessed at. Names match without
// regard to case, and the two lengths need not be neighbours. 5 and 05 count as different although
// the number is the same, while 5 twice is one length. A transfer coding raises even beside a
// usable Content-Length.
TEST(WirelyHttpMessages, BodiesThatCannotBeDelimitedByOneLengthRaiseInBothReaders)
{
    const std::string lengths = "Http message has two different Content-Length headers";
    const std::string coding =
        "Http message has a transfer coding, which is not supported: Transfer-Encoding: ";
    const struct
    {
        std::string headers;
        std::string error; // empty: the body "hello" reads
    } cases[] = {
        {"Content-Length: 5\r\nContent-Length: 6\r\n", lengths},
        {"content-length: 6\r\nX: y\r\nCONTENT-LENGTH: 5\r\n", lengths},
        {"Content-Length: 5\r\nContent-Length: 05\r\n", lengths},
        {"Transfer-Encoding: chunked\r\n", coding + "chunked"},
        {"Content-Length: 5\r\ntransfer-encoding: gzip, chunked\r\n", coding + "gzip, chunked"},
        {"Content-Length: 5\r\nContent-Length: 5\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headers);
        const std::string rest = c.headers + "\r\nhello";
        OverPair("POST / HTTP/1.1\r\n" + rest, [&](auto socket) {
            HttpRequest r;
            r.SetURI("kept");
            if (c.error.empty()) {
                EXPECT_TRUE(ReadHttpRequestFromSocket(r, socket));
                EXPECT_EQ("hello", Text(r.GetBody()));
            } else {
                EXPECT_EQ(c.error, RaisedMessage([&] { ReadHttpRequestFromSocket(r, socket); }));
                EXPECT_EQ("kept", Text(r.GetURI()));
            }
        });
        OverPair("HTTP/1.1 200 OK\r\n" + rest, [&](auto socket) {
            HttpResponse r;
            if (c.error.empty()) {
                ReadHttpResponseFromSocket(r, socket);
                EXPECT_EQ("hello", Text(r.GetBody()));
            } else {
                EXPECT_EQ(c.error, RaisedMessage([&] { ReadHttpResponseFromSocket(r, socket); }));
            }
        });
    }
}

TEST(WirelyHttpMessages, CompressionKeepsOnlySmallerBodies)
{
    HttpResponse r;
    r.SetHeader("X-First", "1");
    r.SetBody(Str(std::string(1000, 'A').c_str(), 1000));
    r.SetHeader("X-Last", "2");
    r.CompressBody();
    // zlib.compress(b"A" * 1000, 3)
    const unsigned char expected[] = {0x78, 0x5e, 0x73, 0x74, 0x1c, 0x05, 0xa3, 0x21, 0x30, 0x1a,
                                      0x02, 0xc3, 0x3d, 0x04, 0x00, 0x89, 0x0c, 0xfd, 0xe9};
    ASSERT_EQ(19, r.GetBody().Length());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected), sizeof expected), Text(r.GetBody()));
    // CompressBody puts its header in front and updates Content-Length where it stands, unlike
    // SetHeader, which would move it to the end.
    EXPECT_EQ("Content-Encoding=deflate;X-First=1;Content-Length=19;X-Last=2;", HeaderNames(r));

    r.SetHeader("Content-Encoding", "DEFLATE");
    EXPECT_TRUE(r.DecompressBody());
    EXPECT_EQ(std::string(1000, 'A'), Text(r.GetBody()));
    EXPECT_EQ("X-First=1;Content-Length=1000;X-Last=2;", HeaderNames(r));
    EXPECT_TRUE(r.DecompressBody()); // no header: nothing to do

    // Nineteen bytes this varied do not get shorter once deflate's framing is added, so the body
    // stays and no Content-Encoding is set.
    HttpRequest small;
    small.SetBody("Request not handled");
    small.CompressBody();
    EXPECT_EQ("Request not handled", Text(small.GetBody()));
    EXPECT_EQ("Content-Length=19;", HeaderNames(small));

    // A coding it does not know gives false and changes nothing, which leaves the caller to decide
    // whether that is an error.
    small.SetHeader("Content-Encoding", "gzip");
    EXPECT_FALSE(small.DecompressBody());
    EXPECT_EQ("Request not handled", Text(small.GetBody()));
}

// 1,048,576 bytes are still deflated; with one byte more the body goes as it is. A reader needs no
// case of its own for that, as DecompressBody returns true without a Content-Encoding header and
// leaves the body alone.
TEST(WirelyHttpMessages, CompressionLeavesBodiesLongerThanOneMiBAsTheyAre)
{
    // Hexadecimal text as the file chunks carry it: it deflates to about half.
    const auto hexText = [](int length) {
        std::string text(static_cast<std::size_t>(length), '0');
        // The index starts 0, 7, 14, giving the characters 0, 7, E. The i / 13 part shifts the
        // pattern by one every 13 characters, so the text does not simply repeat every 16.
        for (int i = 0; i < length; ++i)
            text[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[(i * 7 + i / 13) % 16];
        return text;
    };
    const struct
    {
        int length;
        bool deflated;
    } cases[] = {{1048576, true}, {1048577, false}, {2 * 1048576 + 29400, false}};
    for (const auto& c : cases) {
        const std::string body = hexText(c.length);
        HttpRequest request;
        HttpResponse response;
        for (HttpMessageBase* m :
             {static_cast<HttpMessageBase*>(&request), static_cast<HttpMessageBase*>(&response)}) {
            m->SetBody(Str(body.c_str(), c.length));
            m->CompressBody();
            EXPECT_EQ(c.deflated, m->ContainsHeader("Content-Encoding")) << c.length;
            EXPECT_EQ(c.deflated, m->GetBody().Length() < c.length) << c.length;
            // The reading side takes either form.
            EXPECT_TRUE(m->DecompressBody());
            EXPECT_EQ(body, Text(m->GetBody())) << c.length;
            EXPECT_EQ(std::to_string(c.length), Text(m->GetHeader("Content-Length")));
        }
    }
}

TEST(WirelyHttpMessages, DecompressRaisesForBadOrOversizedBodiesAndChangesNothing)
{
    HttpRequest bad;
    bad.SetBody("not deflate at all");
    bad.SetHeader("Content-Encoding", "deflate");
    EXPECT_EQ("Could not inflate http body", RaisedMessage([&] { bad.DecompressBody(); }));
    EXPECT_EQ("not deflate at all", Text(bad.GetBody()));
    EXPECT_TRUE(bad.ContainsHeader("Content-Encoding"));

    HttpRequest big;
    const std::string inflated(200000, 'z');
    big.SetBody(Str(inflated.c_str(), static_cast<int>(inflated.size())));
    big.CompressBody();
    const Str compressed = big.GetBody();
    // The first round has to leave the compressed body as it was, or the second would have nothing
    // to inflate. The limit is one byte below the inflated length; exactly 200,000 passes further
    // down.
    for (const bool roomForAll : {false, true}) {
        EXPECT_EQ("Http body inflates beyond the limit of 199999 bytes",
                  RaisedMessage([&] { big.DecompressBody(199999, roomForAll); }));
        EXPECT_EQ(Text(compressed), Text(big.GetBody()));
    }
    // Room made for all inflates as growing room does.
    EXPECT_TRUE(big.DecompressBody(200000, true));
    EXPECT_EQ(inflated, Text(big.GetBody()));
    EXPECT_EQ("200000", Text(big.GetHeader("Content-Length")));
}

// The quotes matter: unicode-1-1 without them means UTF-16, with them UTF-8. Where charset comes
// twice the last one holds, blanks around "=" and the case of the letters make no difference, and
// without a Content-Type the result is UTF-8.
TEST(WirelyHttpMessages, XmlEncodingFollowsTheLastCharset)
{
    const struct
    {
        const char* contentType;
        Markwell::XMLEncoding encoding;
    } cases[] = {
        {"text/xml; charset=unicode-1-1", Markwell::XMLUTF16},
        {"text/xml; charset=\"utf-8\"", Markwell::XMLUTF8},
        {"text/xml; charset=\"unicode-1-1\"", Markwell::XMLUTF8},
        {"text/xml; charset=utf-8; CHARSET = Unicode-1-1", Markwell::XMLUTF16},
        {"text/xml; charset=unicode-1-1; charset=utf-8", Markwell::XMLUTF8},
    };
    for (const auto& c : cases) {
        HttpRequest r;
        r.SetHeader("Content-Type", c.contentType);
        EXPECT_EQ(c.encoding, r.GetXMLEncodingFromContentType()) << c.contentType;
    }
    EXPECT_EQ(Markwell::XMLUTF8, HttpRequest().GetXMLEncodingFromContentType());
}

// It just has to be installed: by default SIGUSR1 would end the process, while with a handler it
// interrupts a blocked send.
void IgnoreSignal(int) {}

TEST(WirelyHttpMessagesConcurrency, LargeResponseReachesASlowPeerWholeDespiteASignal)
{
    struct sigaction action
    {};
    action.sa_handler = &IgnoreSignal; // no SA_RESTART: an interrupted send returns early
    struct sigaction old
    {};
    sigaction(SIGUSR1, &action, &old);

    auto [writer, reader] = MakeSocketPair();
    // 16 MiB is far more than socket buffers usually hold, so the writer blocks and the signal can
    // catch it in the middle of a send.
    const std::string body(16 << 20, 'b');
    HttpResponse response;
    response.SetBody(Str(body.c_str(), static_cast<int>(body.size())));
    // The signal has to hit the thread that sends, so the write runs on the test's own thread and
    // the reading goes to another.
    const pthread_t writerThread = pthread_self();
    std::thread peer([&, r = reader] {
        std::string received;
        char buffer[4096];
        bool signalled = false;
        int count;
        while ((count = r->Receive(buffer, sizeof buffer, 0)) > 0) {
            received.append(buffer, count);
            if (!signalled && received.size() > (1 << 20)) {
                pthread_kill(writerThread, SIGUSR1);
                signalled = true;
            }
            if (received.size() % (1 << 20) < sizeof buffer)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(signalled);
        // An equal length shows that the send went on where the signal stopped it, with nothing
        // left out or sent twice.
        EXPECT_EQ(Text(response.ToString()).size(), received.size());
    });
    reader = nullptr;
    WriteHttpResponseToSocket(response, writer);
    writer->Close();
    peer.join();
    sigaction(SIGUSR1, &old, nullptr);
}

} // namespace

namespace {

// A long body goes out after its head instead of copied behind it; the bytes on the
// wire are the message's text either way.
TEST(WirelyHttpMessages, AResponseGoesOutAsItsTextWhateverItsBodysLength)
{
    const struct
    {
        int size;
        int code;
        const char* explanation;
        const char* version;
    } cases[] = {
        {0, 0, "", ""},
        {65535, 500, "Internal Server Error", "HTTP/1.1"},
        {65536, 0, "", ""},
        {65537, 404, "Not Found", "HTTP/1.0"},
        {3 << 20, 0, "", "HTTP/1.1"},
    };
    // Also as the server writes an answer its connection closes after.
    for (const bool beforeClose : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.size) + (beforeClose ? " before the close" : ""));
            std::string body(static_cast<std::size_t>(c.size), '\0');
            // 13 is odd, so 256 bytes in a row take all 256 values, zero included; a writer that
            // stopped at a zero byte would fail.
            for (int i = 0; i < c.size; ++i)
                body[static_cast<std::size_t>(i)] = static_cast<char>(i * 13);
            HttpResponse response;
            response.SetHeader("X-Content-Kind", "Dynamic-Response");
            response.SetBody(Str(body.c_str(), c.size));
            response.SetHeader("Content-Type", "text/xml"); // after "Content-Length"
            response.SetStatusCode(c.code);
            response.SetStatusExplanation(c.explanation);
            response.SetProtocolVersion(c.version);
            auto [writer, reader] = MakeSocketPair();
            std::string received;
            std::thread peer([&, r = reader] {
                char buffer[65536];
                int count;
                while ((count = r->Receive(buffer, sizeof buffer, 0)) > 0)
                    received.append(buffer, static_cast<std::size_t>(count));
            });
            reader = nullptr;
            if (beforeClose)
                WriteHttpResponseBeforeClose(response, *writer);
            else
                WriteHttpResponseToSocket(response, writer);
            writer->Close();
            peer.join();
            EXPECT_TRUE(received == Text(response.ToString()));
            // The first empty line is the end of the head, and the 4 bytes are its CR LF pairs.
            // What follows has to be exactly the body.
            EXPECT_EQ(static_cast<std::size_t>(c.size), received.size() - received.find("\r\n\r\n") - 4);
        }
}

// The other end stays open but nobody reads, so the buffers fill, the send waits, and its 100 ms
// time-out raises 10060. Dropping `reader` early would break the connection, and the write could
// fail with another error.
TEST(WirelyHttpMessages, WriterRaisesTimedOutWhenAPeerStopsReading)
{
    auto [writer, reader] = MakeSocketPair();
    writer->SetSendTimeout(100);
    HttpRequest request;
    request.SetBody(Str(std::string(16 << 20, 'q').c_str(), 16 << 20));
    try {
        WriteHttpRequestToSocket(request, writer);
        ADD_FAILURE() << "nothing raised";
    } catch (const Faulter::InformativeException& e) {
        zunt::Pointers::RefPtr<Faulter::IExceptionWithCodeInfo> coded(e.GetExceptionInfo());
        ASSERT_TRUE(coded);
        EXPECT_EQ(10060, coded->GetErrorCode());
    }
    // Part of the request is already out, so the stream cannot carry another message. The socket
    // therefore counts as closed, and the second write raises for that reason, not for another
    // time-out.
    EXPECT_FALSE(writer->IsConnected());
    EXPECT_EQ("Socket is either closed or has already sent EOF.",
              RaisedMessage([&, &writer = writer] { WriteHttpRequestToSocket(request, writer); }));
}

} // namespace
