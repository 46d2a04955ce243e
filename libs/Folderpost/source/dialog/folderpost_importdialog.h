// The import and export dialog: a tree of WebDAV collections filled on demand on the
// left, the files of the selected collection with their size and lock owner on the
// right, an information panel with the selected object's properties, and the file
// name and type below. The form file TfrmDAVImport compiled into the library gives
// its controls, actions and bindings.
//
// Every tree node carries a vosk::IHash object: a location or a folder its
// Remotix::IDAVCollection (a location marked as a root), the collections root and
// the error node a StringWHashObject. Each list item owns one reference to its
// element in its data, released when the item goes.
//
// User-interface thread only; the listings block while the server answers.
#pragma once

#include <Hivemark_RegProfiler.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefPtr.h>
#include <orvbasepkg_virtualtreeview.h>
#include <ovcaptionbar.h>
#include <ovcombobox.h>
#include <ovmemo.h>
#include <remotix_interfaces.h>

#include <platform/vcl/actnlist.h>
#include <platform/vcl/comctrls.h>
#include <platform/vcl/extctrls.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/imglist.h>
#include <platform/vcl/menus.h>
#include <platform/vcl/stdctrls.h>

namespace Folderpost {

enum : int
{
    dmImport = 0,
    dmExport = 1,
};

enum : int
{
    imProfile = 0, // the locations stored in a registry profile
    imLimited = 1, // one location from the caller's credentials
};

class TfrmDAVImport : public Vcl::TForm
{
public:
    explicit TfrmDAVImport(Vcl::TComponent* Owner);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
    void AfterConstruction() override;

    // ---- operations ----

    // The captions of the form, its header and the finish button.
    void SetDialogMode(int mode);
    // The one location (not empty); builds the tree's first level.
    void SetLimitedCredentials(Holdwell::CoPtrC<Remotix::IDAVCredentials> credentials);
    // The profile of the stored locations; a new one builds the tree's first level,
    // listing the stored locations (and telling of passwords that do not open).
    void SetRegProfiler(Holdwell::RefPtrC<Hivemark::RegProfiler> profile);
    // "description|pattern|…" into the file-type box, each pattern normalised as its
    // item's data; the item of `defaultPattern` (empty: the first) selected. An empty
    // filter leaves the box as it is.
    void SetFileFilter(const Remotix::String& filter, const Remotix::String& defaultPattern);
    // Import: the selected element. Export: the selected element when its name is
    // the typed one (ignoring case), else a new element of that name in the selected
    // collection.
    Holdwell::CoPtr<Remotix::IDAVObject> GetResult();
    Holdwell::CoPtr<Remotix::IDAVObject> GetSelectedElement();
    Holdwell::CoPtr<Remotix::IDAVCollection> GetSelectedCollection();
    // The selected node's location: the first collection marked as a root from the
    // node upward; empty when a node on the way holds no collection.
    Holdwell::CoPtr<Remotix::IDAVCollection> GetSelectedLocation();
    // Lists the elements of `collection` (empty: none, and the list disabled) that
    // match the selected file type; raises the listing's failure.
    void FillElementList(Holdwell::CoPtr<Remotix::IDAVCollection> collection);
    void ShowObjectInfo(Holdwell::CoPtr<Remotix::IDAVObject> object);
    // One image per item, 32 pixels in the large-icon view, 16 otherwise.
    void UpdateFileIcons();
    void ShowInfoPanel(bool visible);
    // Profile mode, credentials with a URL: writes the stored location, its password
    // protected first (a failure raises and writes nothing). Otherwise nothing.
    void SaveLocation(Holdwell::CoPtrC<Remotix::IDAVCredentials> credentials);
    void DeleteLocation(Holdwell::CoPtrC<Remotix::IDAVCredentials> credentials);

    int DialogMode() const noexcept { return m_DialogMode; }
    int LocationMode() const noexcept { return m_Mode; }

    // ---- controls ----
    Vcl::TPanel* pnlTop = nullptr;
    Vcl::TLabel* lblFormTitle = nullptr;
    Vcl::TLabel* lblFormDescription = nullptr;
    Vcl::TPanel* Panel2 = nullptr;
    Vcl::TImage* imgHeader = nullptr;
    Vcl::TBevel* Bevel2 = nullptr;
    Vcl::TSplitter* Splitter1 = nullptr;
    Vcl::TPanel* pnlDAVTree = nullptr;
    Vcl::TPanel* Panel3 = nullptr;
    Vcl::TLabel* lblDAVTree = nullptr;
    Vcl::TToolBar* pnlDAVOperations = nullptr;
    Vcl::TToolButton* btnDAVLocation_New = nullptr;
    Vcl::TToolButton* btnDAVLocation_Edit = nullptr;
    Vcl::TToolButton* btnDAVLocation_Delete = nullptr;
    orvBasePkg::TVirtualTreeView* tvDAV = nullptr;
    Vcl::TPanel* pnlRight = nullptr;
    Vcl::TSplitter* splitterInfoPanel = nullptr;
    Vcl::TToolBar* ToolBar = nullptr;
    Vcl::TToolButton* ToolButton3 = nullptr;
    Vcl::TToolButton* tbtnViewFormats = nullptr;
    Vcl::TListView* lvElements = nullptr;
    Vcl::TPanel* pnlImageInfo = nullptr;
    orvBasePkg::TOvCaptionBar* captionFileInfo = nullptr;
    Vcl::TListView* lvProps = nullptr;
    orvBasePkg::TOvMemo* edtProps = nullptr;
    Vcl::TPanel* pnlButton = nullptr;
    Vcl::TLabel* lblFileName = nullptr;
    Vcl::TLabel* lblFileFilter = nullptr;
    Vcl::TEdit* edtFileName = nullptr;
    orvBasePkg::TOvComboBox* cbFileFilter = nullptr;
    Vcl::TButton* btnOk = nullptr;
    Vcl::TButton* btnCancel = nullptr;
    Vcl::TActionList* ActionList1 = nullptr;
    Vcl::TAction* actFinish = nullptr;
    Vcl::TAction* actCancel = nullptr;
    Vcl::TAction* actNewDAV = nullptr;
    Vcl::TAction* actEditDAV = nullptr;
    Vcl::TAction* actDeleteDAV = nullptr;
    Vcl::TAction* actShowFileInfo = nullptr;
    Vcl::TAction* actVew_Icon = nullptr;
    Vcl::TAction* actView_SmallIcon = nullptr;
    Vcl::TAction* actView_List = nullptr;
    Vcl::TAction* actView_Detailed = nullptr;
    Vcl::TAction* actView = nullptr;
    Vcl::TPopupMenu* pmnuViewFormats = nullptr;
    Vcl::TMenuItem* mnuViewIcon = nullptr;
    Vcl::TMenuItem* mnuViewSmallIcon = nullptr;
    Vcl::TMenuItem* mnuViewList = nullptr;
    Vcl::TMenuItem* mnuViewDetailed = nullptr;
    Vcl::TImageList* ImageList = nullptr;
    Vcl::TImageList* imagesFileExt = nullptr;

    // ---- the form file's bindings ----
    void FormShow(Vcl::TObject* Sender);
    void tvDAVGetTreeViewImages(Vcl::TObject* Sender, Vcl::TImageList*& images);
    void tvDAVQueryChildNodes(Vcl::TObject* Sender, orvBasePkg::IVTNodePtr parent,
                              const orvBasePkg::HashObjectTable* expanded,
                              const orvBasePkg::IHashPtrC& selected);
    void tvDAVSelectNode(Vcl::TObject* Sender, orvBasePkg::IVTNodePtr node);
    void lvElementsSelectItem(Vcl::TObject* Sender, Vcl::TListItem* item, bool selected);
    void lvElementsDblClick(Vcl::TObject* Sender);
    void lvElementsCustomDrawItem(Vcl::TCustomListView* Sender, Vcl::TListItem* item,
                                  Vcl::TCustomDrawState state, bool& defaultDraw);
    void edtFileNameChange(Vcl::TObject* Sender);
    void cbFileFilterChange(Vcl::TObject* Sender);
    void actFinishExecute(Vcl::TObject* Sender);
    void actFinishUpdate(Vcl::TObject* Sender);
    void actCancelExecute(Vcl::TObject* Sender);
    void actNewDAVExecute(Vcl::TObject* Sender);
    void actNewDAVUpdate(Vcl::TObject* Sender);
    void actEditDAVExecute(Vcl::TObject* Sender);
    void actEditDAVUpdate(Vcl::TObject* Sender);
    void actDeleteDAVExecute(Vcl::TObject* Sender);
    void actShowFileInfoExecute(Vcl::TObject* Sender);
    void actShowFileInfoUpdate(Vcl::TObject* Sender);
    void actVew_IconExecute(Vcl::TObject* Sender);
    void actVew_IconUpdate(Vcl::TObject* Sender);
    void actView_SmallIconExecute(Vcl::TObject* Sender);
    void actView_SmallIconUpdate(Vcl::TObject* Sender);
    void actView_ListExecute(Vcl::TObject* Sender);
    void actView_ListUpdate(Vcl::TObject* Sender);
    void actView_DetailedExecute(Vcl::TObject* Sender);
    void actView_DetailedUpdate(Vcl::TObject* Sender);
    void actViewExecute(Vcl::TObject* Sender);
    void actViewUpdate(Vcl::TObject* Sender);

private:
    // F5 from any control of the form refreshes and is taken.
    void CMChildKey(Vcl::TMessage& message);
    // Releases the reference an item holds.
    void lvElementsDeletion(Vcl::TObject* Sender, Vcl::TListItem* item);
    void SetViewStyle(Vcl::TViewStyle style);
    // Rebuilds the tree keeping expanded nodes and the selection, and lists the
    // selected collection again.
    void Refresh();
    void SaveLocation(Holdwell::CoPtrC<Remotix::IDAVCredentials> credentials,
                      const Remotix::String& protectedPassword);
    // The stored locations below the collections root.
    void AddStoredLocations(orvBasePkg::IVTNodePtr parent, const orvBasePkg::HashObjectTable* expanded,
                            const orvBasePkg::IHashPtrC& selected);
    void AddLocationNode(orvBasePkg::IVTNodePtr parent,
                         Holdwell::CoPtrC<Remotix::IDAVCredentials> credentials,
                         const orvBasePkg::HashObjectTable* expanded, const orvBasePkg::IHashPtrC& selected);

    Holdwell::RefPtrC<Hivemark::RegProfiler> m_pRegProfiler;
    Holdwell::CoPtrC<Remotix::IDAVCredentials> m_pLimitedCred;
    int m_DialogMode = dmImport;
    int m_Mode = imProfile;
    int m_nFileNameChanging = 0;
    int m_nShowingInfo = 0;
    Vcl::TImageList* m_pTreeImages = nullptr; // owned by the form, made when the tree asks
};

} // namespace Folderpost
