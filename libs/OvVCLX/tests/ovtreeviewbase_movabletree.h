// TMovableArchiveTree: the archive tree of the tests that lets its nodes move, copy,
// go to the clipboard and be deleted, with the model following each change. A series
// moves among the series of a fonds and into any fonds; a file moves only inside its
// series; fonds stay where they are. Each CanMoveNode_ it is asked is logged as
// "canmove <source> <target or -> <type 0-3>".
#pragma once

#include "ovtreeviewbase_archivetree.h"

namespace OvVclxTest {

class TMovableArchiveTree : public TArchiveTree
{
public:
    TMovableArchiveTree(Vcl::TComponent* Owner, ArchiveModel& model);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // While set, every move is refused (a derived tree whose objects changed).
    bool refuseMoves = false;
    // While set (and refuseMoves is not), every move is allowed.
    bool acceptMoves = false;
    // The captions NodeCaptionEdited was given; it stores each without its surrounding
    // spaces as the entry's caption, and the node shows that.
    std::vector<std::u16string> edited;
    // The node MoveNode_ made last.
    Vcl::TTreeNode* lastMoved = nullptr;

    bool CanMoveNode_(Vcl::TTreeNode* pSource, Vcl::TTreeNode* pTarget, MoveTypeEnum moveType) override;
    void MoveNode_(Vcl::TTreeNode*& pSource, Vcl::TTreeNode* pTarget, MoveTypeEnum moveType) override;
    bool CanMoveNodeUp(Vcl::TTreeNode* pNode) override;
    bool CanMoveNodeDown(Vcl::TTreeNode* pNode) override;
    void MoveNodeUp(Vcl::TTreeNode* pNode) override;
    void MoveNodeDown(Vcl::TTreeNode* pNode) override;
    bool CanDeleteSelection() override;
    bool DeleteSelection() override;
    bool CanCopyToClipboard_() override;
    bool CanCutToClipboard_() override;
    void CopyToClipboard_() override;
    void CutToClipboard_() override;
    bool CanPasteFromClipboard_() override;
    void PasteFromClipboard_() override;
    void NodeCaptionEdited(Vcl::TTreeNode* pNode, WideString& caption) override;
    orvBasePkg::OvDataInfo GetSelectedObjectInfo1() override;
    WideString GetSelectionTitle() override;

    // The clipboard format of a copied series: its entry's id as text.
    static unsigned ClipboardFormat();

private:
    bool SelectedIsSeries_();
};

} // namespace OvVclxTest
