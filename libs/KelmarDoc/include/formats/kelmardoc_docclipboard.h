// The document clipboard: a document, block or field goes to the clipboard as text
// in the document XML format (UTF-16), with the title of its kind under
// "KelmarDoc_SourceTitle" and, after a cut of a block or field, a cut-info record
// under "KelmarDoc_CutInfo". Nothing is pasted or removed here: GetData hands the
// paste side the text, its kind and the cut info for the block or field insert
// reader, and after a paste of a cut DropCutInfo makes the clipboard hold a plain
// copy again.
//
//   | format                   | content (UTF-16 text)                                 |
//   |--------------------------|-------------------------------------------------------|
//   | CF_UNICODETEXT           | the XML text of the copied object                     |
//   | "KelmarDoc_SourceTitle"  | "Document", "Block", "Field" or "Repeated group"      |
//   | "KelmarDoc_CutInfo"      | document key ";" block key ";" field path (a cut only) |
//
// The field path is the last part and runs to the end of the text: a path that holds
// ";" reads back whole. Every operation opens the clipboard for its own span
// (Paneler::WinClipboard) and closes it also when an error passes.
#pragma once

#include <kelmardoc_block.h>
#include <kelmardoc_docnode.h>
#include <kelmardoc_document.h>
#include <kelmardoc_field.h>
#include <kelmardoc_xmlcontentdetector.h>

#include <Holdwell_AutoPtr.h>
#include <KelmarDef_Keys.h>
#include <Textura_String.h>

#include <platform/clipboard.h>

namespace KelmarDoc {

class DocClipboard
{
public:
    using String = Textura::StringT<char16_t>;

    // Where a cut object stood: the document, the block (the cut block, or the block
    // of the cut field) and, for a field, its path. Empty exactly when the document
    // key is.
    class CutInfo
    {
    public:
        CutInfo() = default;
        CutInfo(const KelmarDef::DocKey& docKey, const KelmarDef::BlockKey& blockKey,
                const String& fieldPath);

        void SetData(const KelmarDef::DocKey& docKey, const KelmarDef::BlockKey& blockKey,
                     const String& fieldPath);
        void GetData(KelmarDef::DocKey& docKey, KelmarDef::BlockKey& blockKey, String& fieldPath) const;
        KelmarDef::DocKey GetDocKey() const { return m_DocKey; }
        KelmarDef::BlockKey GetBlockKey() const { return m_BlockKey; }
        String GetFieldPath() const { return m_FieldPath; }
        void Empty();
        bool IsEmpty() const { return m_DocKey.IsEmpty(); }

        String ToString() const;
        // Blanks before each part are skipped; the keys are normalised as their
        // types do; missing parts stay empty. An empty text answers false and
        // changes nothing.
        bool CopyFromString(const String& text);
        // The length of ToString().
        int GetEffectiveLength() const;

        // The number of "KelmarDoc_CutInfo", 0 when it cannot be registered.
        static UINT GetClipboardFormat();
        // Adds the record to what the clipboard holds.
        bool PutToClipboard() const;
        bool GetFromClipboard();

    private:
        KelmarDef::DocKey m_DocKey;
        KelmarDef::BlockKey m_BlockKey;
        String m_FieldPath;
    };

    bool Copy(const DocumentPtrC& document) { return PutInfo(document, false); }
    bool Copy(const BlockPtrC& block) { return PutInfo(block, false); }
    bool Copy(const FieldPtrC& field) { return PutInfo(field, false); }
    // A field as a field, a block as a block; anything else answers false.
    bool Copy(const DocNodePtrC& node);
    // As Copy; a block or field adds its cut info. Nothing leaves the document.
    bool Cut(const DocumentPtrC& document) { return PutInfo(document, true); }
    bool Cut(const BlockPtrC& block) { return PutInfo(block, true); }
    bool Cut(const FieldPtrC& field) { return PutInfo(field, true); }

    // The object's text and title, replacing what the clipboard held, and with `cut`
    // the cut info. False, the clipboard untouched, for an empty object or text; a
    // writer's error passes before the clipboard is touched.
    bool PutInfo(const DocumentPtrC& document, bool cut);
    bool PutInfo(const BlockPtrC& block, bool cut);
    bool PutInfo(const FieldPtrC& field, bool cut);

    // The Unicode text, its kind (cctNone for text that is no document XML) and the
    // cut info (empty without one); false without Unicode text.
    bool GetData(String& text, ClipboardContentType& type, CutInfo& cutInfo) const;
    // The content of "KelmarDoc_SourceTitle", empty without it.
    String GetTitle() const;
    // Leaves text and title and takes the cut info away; false without one.
    bool DropCutInfo();

    // Whether fields holding another document's data are written.
    bool m_bWriteForeignFields = false;

private:
    bool Put_(const String& text, unsigned titleID, const CutInfo& cutInfo);
};

} // namespace KelmarDoc
