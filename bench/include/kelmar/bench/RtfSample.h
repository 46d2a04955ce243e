// The rich-text benchmarks' common text: a 1 MiB RTF text of 5,000 paragraphs with
// mixed formatting, and the same content as HTML as Qt writes it (the peer's input).
#pragma once

#include "platform/richedit.h"

#include <QString>
#include <QStringList>
#include <QTextDocument>

#include <algorithm>
#include <cstring>
#include <string>

namespace KelmarBench {

// Builds one German text as RTF and as HTML, and wraps a rich edit window that takes RTF in and
// gives it back. The text builders run once per process: Rtf and Html keep their results in
// function statics, so a benchmark that fetches them before its timed loop doesn't time their
// building. Load and Save each send one message, and the control calls RichEditIn or RichEditOut
// until the stream ends. The cookie in EDITSTREAM carries the address of the caller's local state
// to those callbacks.
inline std::string MakeRtf()
{
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}"
        "{\\f2\\fmodern Courier New;}}{\\colortbl ;\\red200\\green0\\blue0;\\red0\\green0\\blue160;}\n";
    const char* const aligns[] = {"", "\\qc", "\\qr", "\\qj"};
    for (int i = 0; i < 5000; ++i) {
        // \pard resets alignment and indents, so nothing carries over from the paragraph before.
        // It leaves character formatting alone, which is why each paragraph also sets \f and \fs.
        rtf += "\\pard";
        rtf += aligns[i % 4];
        if (i % 3 == 0)
            rtf += "\\li360\\fi-180\\tx720";
        // \fs counts half points: i = 7 gives \f1 and \fs22, which is 11 pt, the same as 9 + 7 % 5
        // in Html.
        rtf += "\\f" + std::to_string(i % 3) + "\\fs" + std::to_string(18 + 2 * (i % 5)) + " Absatz " +
               std::to_string(i) +
               " mit {\\b fett} und {\\i kursiv \\cf1 roten} Text, \\'e4\\'f6\\'fc "
               "und \\u8364? {\\ul unterstrichen\\ulnone} W\\'f6rtern{\\super 2}, "
               "Bestand {\\cf2\\b0 Urkunden 1520-1580} Sig. ";
        rtf += std::to_string(4711 + i) + "/" + std::to_string(i % 97) + ".\\par\n";
    }
    rtf += "}";
    return rtf;
}

inline const std::string& Rtf()
{
    static const std::string rtf = MakeRtf();
    return rtf;
}

inline const QString& Html()
{
    static const QString html = [] {
        // The paragraphs of MakeRtf with the same formatting, normalised by Qt.
        QTextDocument doc;
        QString h = QStringLiteral("<html><body>");
        for (int i = 0; i < 5000; ++i) {
            // Each arg call fills the lowest marker left, so the calls must stay in the order %1
            // to %6.
            h += QStringLiteral(
                     "<p align=\"%1\" style=\"font-family:%2; font-size:%3pt\">Absatz %4 mit <b>fett</b> "
                     "und <i>kursiv <span style=\"color:#c80000\">roten</span></i> Text, &auml;&ouml;&uuml; "
                     "und &euro; <u>unterstrichen</u> W&ouml;rtern<sup>2</sup>, Bestand "
                     "<span style=\"color:#0000a0\">Urkunden 1520-1580</span> Sig. "
                     "%5/%6.</p>\n")
                     .arg(QStringList{"left", "center", "right", "justify"}[i % 4])
                     .arg(QStringList{"Arial", "Times New Roman", "Courier New"}[i % 3])
                     .arg(9 + i % 5)
                     .arg(i)
                     .arg(4711 + i)
                     .arg(i % 97);
        }
        h += QStringLiteral("</body></html>");
        doc.setHtml(h);
        return doc.toHtml();
    }();
    return html;
}

namespace RichEditPeer {

using namespace platform;

struct Source
{
    // Not owned; the string must outlive the streaming call.
    const std::string* data;
    std::size_t at = 0;
};

inline DWORD RichEditIn(ULONG_PTR cookie, BYTE* buffer, LONG cb, LONG* pcb)
{
    auto* s = reinterpret_cast<Source*>(cookie);
    // Copies what is left, at most cb bytes. With 10 bytes and cb = 4 the calls give 4, 4, 2 and
    // then 0, and the 0 ends the stream.
    const std::size_t n = std::min<std::size_t>(std::size_t(cb), s->data->size() - s->at);
    std::memcpy(buffer, s->data->data() + s->at, n);
    s->at += n;
    *pcb = LONG(n);
    return 0;
}

inline DWORD RichEditOut(ULONG_PTR cookie, BYTE* buffer, LONG cb, LONG* pcb)
{
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer), std::size_t(cb));
    *pcb = cb;
    return 0;
}

// A rich edit window of the stand-in that streams RTF in and out.
struct RichEditWindow
{
    // Must stay above hwnd: members are initialised in declaration order, and the library
    // registers the window class.
    HMODULE module = LoadLibraryExW(u"Riched20.dll", nullptr, 0);
    HWND hwnd = CreateWindowExW(0, RICHEDIT_CLASSW, u"", WS_POPUP | ES_MULTILINE, 0, 0, 600, 400, nullptr,
                                nullptr, nullptr, nullptr);
    ~RichEditWindow()
    {
        DestroyWindow(hwnd);
        FreeLibrary(module);
    }
    void Load(const std::string& rtf) const
    {
        // SendMessageW returns only after streaming has ended, so these locals live long enough.
        Source source{&rtf};
        EDITSTREAM es{reinterpret_cast<ULONG_PTR>(&source), 0, RichEditIn};
        SendMessageW(hwnd, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&es));
    }
    std::string Save() const
    {
        std::string out;
        EDITSTREAM es{reinterpret_cast<ULONG_PTR>(&out), 0, RichEditOut};
        SendMessageW(hwnd, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&es));
        return out;
    }
};

} // namespace RichEditPeer

using RichEditPeer::RichEditWindow;

} // namespace KelmarBench
