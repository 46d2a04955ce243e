/*
 * Runs the modal dialog in which the user picks a WebDAV file to open or names one to save.
 * RunDialog sets the mode, hands over either one set of credentials or a profile of stored
 * locations, sets the filter and, after OK, takes GetResult before the form is freed. The tree
 * gets its nodes from tvDAVQueryChildNodes, a selected node fills the list through
 * FillElementList, and a selected item shows its properties and name through ShowObjectInfo. Two
 * counters, m_nShowingInfo and m_nFileNameChanging, keep the name box and the list selection from
 * answering each other without end.
 */
#include "dialog/folderpost_importdialog.h"

#include "credentials/folderpost_credentialsform.h"
#include "credentials/folderpost_formscope.h"
#include "credentials/folderpost_strings.h"
#include "dialog/folderpost_helpers.h"
#include "dialog/folderpost_locations.h"
#include "folderpost.h"

#include <Faulter_Errors.h>
#include <Paneler_WindowHelpers.h>
#include <Pathwise_Paths.h>
#include <ovvclx_controlhelpers.h>
#include <remotix_factories.h>
#include <vosk_Arrays.h>
#include <vosk_Updatable.h>

#include <platform/gdi.h>
#include <platform/messagebox.h>
#include <platform/syserror.h>
#include <platform/vcl/vcl_icon.h>

#include <map>

namespace Folderpost {

using namespace Vcl;
using orvBasePkg::HashObjectTable;
using orvBasePkg::IHashPtrC;
using orvBasePkg::IVTNodePtr;
using orvBasePkg::NodeSpec;
using orvBasePkg::ScreenCursor;
using Private::LoadLibraryString;
using Private::StringWHashObject;
using Remotix::IDAVCollection;
using Remotix::IDAVObject;
using Collection = Holdwell::CoPtr<IDAVCollection>;
using Object = Holdwell::CoPtr<IDAVObject>;

namespace {

// The error node's object text.
constexpr const char16_t* kStub = u"stub";

// Tree images: network root, location, closed folder, open folder, error.
enum : int
{
    kImageRoot = 0,
    kImageLocation = 1,
    kImageFolder = 2,
    kImageError = 4,
};

// The labels of the information panel by the properties' local names, built once
// when the library loads and only read afterwards.
const std::map<std::u16string, unsigned> kPropertyLabels = {
    {u"creationdate", Private::IDS_PROPERTY_CREATIONDATE},
    {u"displayname", Private::IDS_PROPERTY_DISPLAYNAME},
    {u"getcontentlength", Private::IDS_PROPERTY_SIZE},
    {u"getcontenttype", Private::IDS_PROPERTY_CONTENTTYPE},
};

AnsiString Narrow(const String& text)
{
    return AnsiString(text);
}

String Wide(const AnsiString& text)
{
    return String(text);
}

String Format(unsigned id, const String& argument)
{
    return String::_Format(LoadLibraryString(id).c_str(), argument);
}

// The collection a node's object is, or empty (no node, a string node).
Collection CollectionOf(const IVTNodePtr& node)
{
    if (node.IsNull())
        return Collection();
    const Holdwell::CoPtr<vosk::IHash> object = node->GetObject();
    if (object.IsNull() || StringWHashObject::From(Holdwell::CoPtrC<IUnknown>(object)))
        return Collection();
    Collection collection;
    Holdwell::TryQueryInterface(collection, Holdwell::CoPtr<IUnknown>(object));
    return collection;
}

IDAVObject* ElementOf(TListItem* item)
{
    // The pointer is borrowed: the item holds the reference until lvElementsDeletion, so a caller
    // that keeps the element longer than the item must take its own, as GetSelectedElement does.
    return item ? static_cast<IDAVObject*>(item->Data()) : nullptr;
}

// Raises the failure's message text as it stands.
[[noreturn]] void RaiseFailure(const Faulter::ExceptionInfoPtr& info)
{
    if (info.IsNull())
        Faulter::ThrowException_("", 0);
    Faulter::ThrowException_(info->GetMessage(), info->GetMessageLength());
}

String MessageOf(const Faulter::ExceptionInfoPtr& info)
{
    return info.IsNull() ? String() : String(info->GetMessage(), info->GetMessageLength());
}

bool EqualIC(const String& a, const String& b)
{
    return a.CompareIC(b) == 0;
}

// Raises a counter for the length of a scope, a failure passing included.
class Raised
{
public:
    explicit Raised(int& counter) : m_counter(counter) { ++m_counter; }
    ~Raised() { --m_counter; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    int& m_counter;
};

// Holds back the list view's redrawing and lets it go in the destructor, so a raise in between
// cannot leave the list frozen. Scopes may nest, as the VCL counts BeginUpdate and EndUpdate.
class ItemsUpdate
{
public:
    explicit ItemsUpdate(TListItems* items) : m_items(items) { m_items->BeginUpdate(); }
    ~ItemsUpdate() { m_items->EndUpdate(); }
    ItemsUpdate(const ItemsUpdate&) = delete;
    ItemsUpdate& operator=(const ItemsUpdate&) = delete;

private:
    TListItems* m_items;
};

// Each bitmap of the library named from `first` on, added masked with magenta.
void AddLibraryBitmaps(TImageList* images, unsigned first, unsigned count)
{
    // One bitmap object is reused: each turn loads the next id over the last picture, and the
    // image list keeps its own copy.
    TOwnedPtr<TBitmap> bitmap = CreateOwned<TBitmap>();
    for (unsigned id = first; id < first + count; ++id) {
        bitmap->LoadFromResourceID(PLATFORM_THIS_MODULE(), id);
        images->AddMasked(bitmap.get(), clFuchsia);
    }
}

} // namespace

TfrmDAVImport::TfrmDAVImport(TComponent* Owner) : TForm(Owner) {}

void TfrmDAVImport::AfterConstruction()
{
    TForm::AfterConstruction();
    TakeOwnerFontName(this, Owner());
    // Sized before the bitmaps go in, since changing the size of a Windows image list empties it.
    ImageList->SetWidth(16);
    ImageList->SetHeight(16);
    AddLibraryBitmaps(ImageList, Private::IDB_ACTION_FIRST, Private::IDB_ACTION_COUNT);
    // The header's picture: the location's folder with the globe, drawn at 32 x 32.
    imgHeader->Picture()->Bitmap()->LoadFromResourceID(PLATFORM_THIS_MODULE(), Private::IDB_TREE_FIRST + 1);
    // Hooked up before the list gets its first item from FillElementList: each item owns a
    // reference that this handler releases.
    lvElements->OnDeletion = TLVDeletedEvent(this, &TfrmDAVImport::lvElementsDeletion);
}

TClass TfrmDAVImport::ClassInfo()
{
    using C = TfrmDAVImport;
    // The names must match the components in the form file, spelling included ("actVew_Icon" as it
    // stands), as the loaded controls are bound to the members by name.
    static constexpr TFieldInfo kFields[] = {
        Field<&C::pnlTop>("pnlTop"),
        Field<&C::lblFormTitle>("lblFormTitle"),
        Field<&C::lblFormDescription>("lblFormDescription"),
        Field<&C::Panel2>("Panel2"),
        Field<&C::imgHeader>("imgHeader"),
        Field<&C::Bevel2>("Bevel2"),
        Field<&C::Splitter1>("Splitter1"),
        Field<&C::pnlDAVTree>("pnlDAVTree"),
        Field<&C::Panel3>("Panel3"),
        Field<&C::lblDAVTree>("lblDAVTree"),
        Field<&C::pnlDAVOperations>("pnlDAVOperations"),
        Field<&C::btnDAVLocation_New>("btnDAVLocation_New"),
        Field<&C::btnDAVLocation_Edit>("btnDAVLocation_Edit"),
        Field<&C::btnDAVLocation_Delete>("btnDAVLocation_Delete"),
        Field<&C::tvDAV>("tvDAV"),
        Field<&C::pnlRight>("pnlRight"),
        Field<&C::splitterInfoPanel>("splitterInfoPanel"),
        Field<&C::ToolBar>("ToolBar"),
        Field<&C::ToolButton3>("ToolButton3"),
        Field<&C::tbtnViewFormats>("tbtnViewFormats"),
        Field<&C::lvElements>("lvElements"),
        Field<&C::pnlImageInfo>("pnlImageInfo"),
        Field<&C::captionFileInfo>("captionFileInfo"),
        Field<&C::lvProps>("lvProps"),
        Field<&C::edtProps>("edtProps"),
        Field<&C::pnlButton>("pnlButton"),
        Field<&C::lblFileName>("lblFileName"),
        Field<&C::lblFileFilter>("lblFileFilter"),
        Field<&C::edtFileName>("edtFileName"),
        Field<&C::cbFileFilter>("cbFileFilter"),
        Field<&C::btnOk>("btnOk"),
        Field<&C::btnCancel>("btnCancel"),
        Field<&C::ActionList1>("ActionList1"),
        Field<&C::actFinish>("actFinish"),
        Field<&C::actCancel>("actCancel"),
        Field<&C::actNewDAV>("actNewDAV"),
        Field<&C::actEditDAV>("actEditDAV"),
        Field<&C::actDeleteDAV>("actDeleteDAV"),
        Field<&C::actShowFileInfo>("actShowFileInfo"),
        Field<&C::actVew_Icon>("actVew_Icon"),
        Field<&C::actView_SmallIcon>("actView_SmallIcon"),
        Field<&C::actView_List>("actView_List"),
        Field<&C::actView_Detailed>("actView_Detailed"),
        Field<&C::actView>("actView"),
        Field<&C::pmnuViewFormats>("pmnuViewFormats"),
        Field<&C::mnuViewIcon>("mnuViewIcon"),
        Field<&C::mnuViewSmallIcon>("mnuViewSmallIcon"),
        Field<&C::mnuViewList>("mnuViewList"),
        Field<&C::mnuViewDetailed>("mnuViewDetailed"),
        Field<&C::ImageList>("ImageList"),
        Field<&C::imagesFileExt>("imagesFileExt"),
    };
    // Events in the form file refer to the handlers by these names. lvElementsDeletion is not
    // among them; AfterConstruction assigns it in code.
    static constexpr TMethodInfo kMethods[] = {
        Method<&C::FormShow>("FormShow"),
        Method<&C::tvDAVGetTreeViewImages>("tvDAVGetTreeViewImages"),
        Method<&C::tvDAVQueryChildNodes>("tvDAVQueryChildNodes"),
        Method<&C::tvDAVSelectNode>("tvDAVSelectNode"),
        Method<&C::lvElementsSelectItem>("lvElementsSelectItem"),
        Method<&C::lvElementsDblClick>("lvElementsDblClick"),
        Method<&C::lvElementsCustomDrawItem>("lvElementsCustomDrawItem"),
        Method<&C::edtFileNameChange>("edtFileNameChange"),
        Method<&C::cbFileFilterChange>("cbFileFilterChange"),
        Method<&C::actFinishExecute>("actFinishExecute"),
        Method<&C::actFinishUpdate>("actFinishUpdate"),
        Method<&C::actCancelExecute>("actCancelExecute"),
        Method<&C::actNewDAVExecute>("actNewDAVExecute"),
        Method<&C::actNewDAVUpdate>("actNewDAVUpdate"),
        Method<&C::actEditDAVExecute>("actEditDAVExecute"),
        Method<&C::actEditDAVUpdate>("actEditDAVUpdate"),
        Method<&C::actDeleteDAVExecute>("actDeleteDAVExecute"),
        Method<&C::actShowFileInfoExecute>("actShowFileInfoExecute"),
        Method<&C::actShowFileInfoUpdate>("actShowFileInfoUpdate"),
        Method<&C::actVew_IconExecute>("actVew_IconExecute"),
        Method<&C::actVew_IconUpdate>("actVew_IconUpdate"),
        Method<&C::actView_SmallIconExecute>("actView_SmallIconExecute"),
        Method<&C::actView_SmallIconUpdate>("actView_SmallIconUpdate"),
        Method<&C::actView_ListExecute>("actView_ListExecute"),
        Method<&C::actView_ListUpdate>("actView_ListUpdate"),
        Method<&C::actView_DetailedExecute>("actView_DetailedExecute"),
        Method<&C::actView_DetailedUpdate>("actView_DetailedUpdate"),
        Method<&C::actViewExecute>("actViewExecute"),
        Method<&C::actViewUpdate>("actViewUpdate"),
    };
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&C::CMChildKey>(CM_CHILDKEY),
    };
    static constexpr TClassInfo kClass = {
        "TfrmDAVImport", &TForm::ClassInfo, &ComponentFactory<TfrmDAVImport>, nullptr, {}, {}, kFields,
        kMethods,        kMessages};
    return &kClass;
}

TClass TfrmDAVImport::ClassType() const
{
    return ClassInfo();
}

// ---- modes ----

void TfrmDAVImport::SetDialogMode(int mode)
{
    // Checked first, so that a wrong value raises before m_DialogMode or a caption changes.
    if (mode != dmImport && mode != dmExport)
        Faulter::ThrowAssertException("mode == dmImport || mode == dmExport", "folderpost_importdialog",
                                      __LINE__);
    m_DialogMode = mode;
    const bool import = mode == dmImport;
    SetCaption(Narrow(LoadLibraryString(import ? Private::IDS_FORM_IMPORT_DIALOG_CAPTION
                                               : Private::IDS_FORM_EXPORT_DIALOG_CAPTION)));
    lblFormTitle->SetCaption(Narrow(LoadLibraryString(import ? Private::IDS_FORM_IMPORT_DIALOG_TITLE
                                                             : Private::IDS_FORM_EXPORT_DIALOG_TITLE)));
    lblFormDescription->SetCaption(Narrow(LoadLibraryString(
        import ? Private::IDS_FORM_IMPORT_DIALOG_DESCRIPTION : Private::IDS_FORM_EXPORT_DIALOG_DESCRIPTION)));
    actFinish->SetCaption(Narrow(
        LoadLibraryString(import ? Private::IDS_BUTTON_OPEN_CAPTION : Private::IDS_BUTTON_SAVE_CAPTION)));
}

void TfrmDAVImport::SetLimitedCredentials(Holdwell::CoPtrC<Remotix::IDAVCredentials> credentials)
{
    if (credentials.IsNull())
        Faulter::ThrowAssertException("!credentials.IsNull()", "folderpost_importdialog", __LINE__);
    // Both members are set before the refresh: for the top of the tree tvDAVQueryChildNodes reads
    // m_Mode to choose the node and m_pLimitedCred to build it.
    m_pLimitedCred = credentials;
    m_Mode = imLimited;
    tvDAV->RefreshNodes(IVTNodePtr(), false, false);
}

void TfrmDAVImport::SetRegProfiler(Holdwell::RefPtrC<Hivemark::RegProfiler> profile)
{
    m_Mode = imProfile;
    // The same profile again returns here without building the tree anew; the mode is set by then.
    if (profile.Get() == m_pRegProfiler.Get())
        return;
    m_pRegProfiler = profile;
    tvDAV->RefreshNodes(IVTNodePtr(), false, false);
}

void TfrmDAVImport::SetFileFilter(const String& filter, const String& defaultPattern)
{
    // An empty filter leaves the box as it is; if it has no entries by the time the form is shown,
    // FormShow puts in the default ones.
    if (filter.IsEmpty())
        return;
    const Holdwell::CoPtr<vosk::IUpdatable> updatable =
        orvBasePkg::ControlInterface<vosk::IUpdatable>(cbFileFilter);
    const vosk::UpdatableLock batch(updatable.operator->(), 0);
    cbFileFilter->Clear();
    int at = 0;
    const int length = filter.Length();
    // Cuts out the next part, up to "|" or the end, and steps over the separator. Substring takes
    // the index of the last unit, hence end - 1; where two bars meet, it is asked for (at, at -
    // 1), an empty part. After the last part at is length + 1, which ends the loop.
    const auto next = [&] {
        int end = at;
        while (end < length && filter[end] != u'|')
            ++end;
        const String part = filter.Substring(at, end - 1);
        at = end + 1;
        return part;
    };
    while (at < length) {
        const String description = next();
        // Description and pattern come in pairs: "XML (*.xml)|*.xml" adds the first part with the
        // data "xml", and "*.*" gives the empty data that FillElementList takes as no filter. When
        // no bar follows the description, at is already length + 1 and the pattern is empty.
        const String pattern = at <= length ? next() : String();
        cbFileFilter->AddItem(description, NormalizeFilterPattern(pattern));
    }
    if (cbFileFilter->_GetItemCount() > 0) {
        // The default pattern is cut the same way as the items' data, so "*.xml" looks for the
        // item whose data is "xml".
        if (defaultPattern.IsEmpty())
            cbFileFilter->_SetItemIndex(0);
        else
            cbFileFilter->SelectItemByData(NormalizeFilterPattern(defaultPattern));
    }
}

// ---- selection ----

Object TfrmDAVImport::GetSelectedElement()
{
    // The item's pointer is only borrowed, so the result takes a reference of its own here; it
    // stays good when the list is filled again or the form is freed.
    return Object(ElementOf(lvElements->Selected()), true);
}

Collection TfrmDAVImport::GetSelectedCollection()
{
    return CollectionOf(tvDAV->GetSelectedNode());
}

Collection TfrmDAVImport::GetSelectedLocation()
{
    // Climbs from the selected node to the location above it: for a folder two levels below a
    // location, the first two turns fail IsRoot and the third returns the location. The
    // collections root and an error node hold a text and end the search with nothing, so neither
    // can be edited or deleted as a location.
    for (IVTNodePtr node = tvDAV->GetSelectedNode(); !node.IsNull(); node = node->GetParent()) {
        const Collection collection = CollectionOf(node);
        if (collection.IsNull())
            return Collection();
        if (collection->IsRoot())
            return collection;
    }
    return Collection();
}

Object TfrmDAVImport::GetResult()
{
    if (m_DialogMode == dmImport) {
        Object selected = GetSelectedElement();
        if (selected.IsNull())
            Faulter::ThrowAssertException("!GetSelectedElement().IsNull()", "folderpost_importdialog",
                                          __LINE__);
        return selected;
    }
    String name = Wide(edtFileName->Text());
    if (name.IsEmpty())
        Faulter::ThrowAssertException("!edtFileName->Text().IsEmpty()", "folderpost_importdialog", __LINE__);
    const int type = cbFileFilter->_GetItemIndex();
    // With the "xml" filter chosen, "report" becomes "report.xml". A name that already has an
    // extension keeps it, a filter for all files has empty data and adds nothing, and type is
    // below 0 when no filter is selected.
    if (Pathwise::GetFileExt(name).IsEmpty() && type >= 0) {
        const String data = cbFileFilter->GetStringItemData(type);
        if (!data.IsEmpty())
            name = Pathwise::CombineFileNameExt(name, data);
    }
    // Compared after the extension is added, as the list shows full names: "report" has become
    // "report.xml" and now meets a selected "Report.XML". The existing element is then returned,
    // with its own URL and credentials, instead of a new one.
    const Object selected = GetSelectedElement();
    if (!selected.IsNull() && EqualIC(selected->GetDisplayName(), name))
        return selected;
    const Collection collection = GetSelectedCollection();
    if (collection.IsNull())
        Faulter::ThrowAssertException("!GetSelectedCollection().IsNull()", "folderpost_importdialog",
                                      __LINE__);
    const Holdwell::CoPtrC<Remotix::IDAVCredentials> c =
        Holdwell::CoPtr<IDAVObject>(collection)->GetCredentials();
    String url = c->GetURL();
    if (!url.IsEmpty() && url[url.Length() - 1] != u'/')
        url += u'/';
    url += name;
    // The element's own credentials keep a path without an extension as typed
    // ("…/README"), where a collection's would make it a folder ("…/README/").
    return Remotix::CreateDAVElement(
        Remotix::CreateDAVElementCredentials(url, c->GetUserName(), c->GetPassword(), c->GetUseSSL()),
        Holdwell::CoPtr<IUnknown>());
}

// ---- the tree ----

void TfrmDAVImport::tvDAVGetTreeViewImages(TObject*, TImageList*& images)
{
    // A list the caller already has is kept. Otherwise the form's own list is made on the first
    // request, with the form as its owner, and later requests get the same one.
    if (images)
        return;
    if (!m_pTreeImages) {
        m_pTreeImages = Create<TImageList>(this);
        m_pTreeImages->SetName("TreeViewImages");
        m_pTreeImages->SetWidth(16);
        m_pTreeImages->SetHeight(16);
        AddLibraryBitmaps(m_pTreeImages, Private::IDB_TREE_FIRST, Private::IDB_TREE_COUNT);
    }
    images = m_pTreeImages;
}

void TfrmDAVImport::AddLocationNode(IVTNodePtr parent, Holdwell::CoPtrC<Remotix::IDAVCredentials> credentials,
                                    const HashObjectTable* expanded, const IHashPtrC& selected)
{
    const Collection collection = Remotix::CreateDAVCollection(credentials, Holdwell::CoPtr<IUnknown>());
    // Marks the collection as the top of a location: GetSelectedLocation ends its climb here, and
    // tvDAVSelectNode opens the node because of it.
    collection->SetRoot(true);
    const Object object(collection);
    tvDAV->AddNode(parent, NodeSpec(object->GetDisplayName(), kImageLocation, 1),
                   Holdwell::CoPtr<vosk::IHash>(collection), expanded, selected);
}

// Adds the children of parent, in one of four cases: no parent means the top of the tree, a text
// other than "stub" gets the stored locations, "stub" gets nothing, and a collection gets its
// subfolders. expanded and selected are handed through to AddNode unchanged.
void TfrmDAVImport::tvDAVQueryChildNodes(TObject*, IVTNodePtr parent, const HashObjectTable* expanded,
                                         const IHashPtrC& selected)
{
    const ScreenCursor hourglass(crHourGlass);
    if (parent.IsNull()) {
        if (m_Mode == imLimited) {
            if (m_pLimitedCred.IsNull())
                Faulter::ThrowAssertException("!m_pLimitedCred.IsNull()", "folderpost_importdialog",
                                              __LINE__);
            AddLocationNode(IVTNodePtr(), m_pLimitedCred, expanded, selected);
        } else {
            const String caption = LoadLibraryString(Private::IDS_WEBDAVCOLLECTIONS);
            const IVTNodePtr root = tvDAV->AddNode(IVTNodePtr(), NodeSpec(caption, kImageRoot, 1),
                                                   StringWHashObject::Create(caption), expanded, selected);
            root->SetExpanded(true);
        }
        return;
    }
    const Holdwell::CoPtr<vosk::IHash> object = parent->GetObject();
    if (const StringWHashObject* text = StringWHashObject::From(Holdwell::CoPtrC<IUnknown>(object))) {
        // The error node's marker stops here; without this test the stored locations would be
        // listed beneath an error.
        if (text->GetText() != kStub)
            AddStoredLocations(parent, expanded, selected);
        return;
    }
    const Collection collection = CollectionOf(parent);
    if (collection.IsNull())
        return;
    vosk::ArrayT<Holdwell::CoPtr<IUnknown>> children;
    Faulter::ExceptionInfoPtr info;
    if (!collection->GetCollections(
            Remotix::ObjectInserter{vosk::ArrayInserterT<Holdwell::CoPtr<IUnknown>>(&children)}, info)) {
        // A failure is shown in the tree, not raised: one node with the message as its caption.
        // tvDAVSelectNode later recognises it as an only child that is a text.
        tvDAV->AddNode(parent, NodeSpec(MessageOf(info), kImageError, 0), StringWHashObject::Create(kStub),
                       expanded, selected);
        return;
    }
    for (int i = 0; i < children.Count(); ++i) {
        const Object folder(children[i]);
        tvDAV->AddNode(parent, NodeSpec(folder->GetDisplayName(), kImageFolder, 1),
                       Holdwell::CoPtr<vosk::IHash>(children[i]), expanded, selected);
    }
}

void TfrmDAVImport::AddStoredLocations(IVTNodePtr parent, const HashObjectTable* expanded,
                                       const IHashPtrC& selected)
{
    if (m_pRegProfiler.IsNull())
        return;
    String failedUrls;
    std::uint32_t firstError = 0;
    for (const String& name : Private::StoredLocationNames(*m_pRegProfiler)) {
        const Private::StoredLocation location = Private::ReadStoredLocation(*m_pRegProfiler, name);
        if (location.passwordError != 0) {
            // firstError doubles as the sign that a URL is already in the list: two failures give
            // "url1, url2" together with the system's text for the first one's error.
            if (firstError == 0)
                firstError = location.passwordError;
            else
                failedUrls += u", ";
            failedUrls += location.credentials->GetURL();
        }
        // The location is added even when its password does not open, so that it can still be
        // selected and edited.
        AddLocationNode(parent, location.credentials, expanded, selected);
    }
    // One box for the listing, however many passwords do not open; nothing stored
    // changes until the user saves the location again.
    if (firstError != 0) {
        const String text =
            String::_Format(LoadLibraryString(Private::IDS_PASSWORD_NOT_DECRYPTED_FMT).c_str(), failedUrls,
                            String(platform::SysErrorText(firstError)));
        const String caption = LoadLibraryString(Private::IDS_MSGBOX_CAPTION_ATTENTION);
        platform::MessageBox(Handle(), text.c_str(), caption.c_str(),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
    }
}

void TfrmDAVImport::tvDAVSelectNode(TObject*, IVTNodePtr node)
{
    Collection collection = CollectionOf(node);
    if (!collection.IsNull() && collection->IsRoot())
        node->SetExpanded(true);
    // An expanded node whose only child is a text is one whose folders could not be read. The
    // collection is dropped, so FillElementList empties and disables the list instead of asking
    // again and raising a failure that the tree already shows. The collections root, whose
    // children are locations, has no collection to begin with.
    if (!node.IsNull() && node->IsExpanded() && node->GetChildCount() == 1) {
        const IVTNodePtr child = node->GetFirstChild();
        if (!child.IsNull() && StringWHashObject::From(Holdwell::CoPtrC<IUnknown>(child->GetObject())))
            collection = Collection();
    }
    FillElementList(collection);
}

// ---- the list ----

void TfrmDAVImport::FillElementList(Collection collection)
{
    const ScreenCursor hourglass(crHourGlass);
    vosk::ArrayT<Holdwell::CoPtr<IUnknown>> elements;
    if (!collection.IsNull()) {
        Faulter::ExceptionInfoPtr info;
        if (!collection->GetElements(
                Remotix::ObjectInserter{vosk::ArrayInserterT<Holdwell::CoPtr<IUnknown>>(&elements)}, info)) {
            // The old items belong to the folder selected before; left in place, they would stand
            // under the one that failed.
            lvElements->Items()->Clear();
            RaiseFailure(info);
        }
    }
    lvElements->SetEnabled(!collection.IsNull());
    {
        const ItemsUpdate update(lvElements->Items());
        lvElements->Items()->Clear();
        const int type = cbFileFilter->_GetItemIndex();
        // Empty for "*.*" and when no filter is selected, and then each element is listed.
        // Otherwise the extension is compared ignoring case, so "xml" lets "A.XML" through.
        const String pattern = type >= 0 ? cbFileFilter->GetStringItemData(type) : String();
        for (int i = 0; i < elements.Count(); ++i) {
            const Object element(elements[i]);
            const String name = element->GetDisplayName();
            if (!pattern.IsEmpty() && Pathwise::GetFileExt(name).CompareIC(pattern) != 0)
                continue;
            TListItem* item = lvElements->Items()->Add();
            item->SetCaption(Narrow(name));
            item->SubItems()->Add(Narrow(FormatFileSize(element->GetPropertyValue(u"dav:getcontentlength"))));
            item->SubItems()->Add(
                Narrow(element->GetPropertyValue(u"dav:lockdiscovery/dav:activelock/dav:owner")));
            // The item's own reference, released by lvElementsDeletion.
            IDAVObject* held = Object(element).Detach();
            item->SetData(held);
        }
    }
    UpdateFileIcons();
    // The collection's own information comes first; if there are items, selecting the first one
    // below replaces it through lvElementsSelectItem. With an empty list it stays.
    ShowObjectInfo(collection.IsNull() ? Object() : Object(collection));
    if (lvElements->Items()->Count() > 0 && !lvElements->Selected()) {
        TListItem* first = lvElements->Items()->Item(0);
        first->SetSelected(true);
        first->MakeVisible(false);
        first->SetFocused(true);
    }
}

void TfrmDAVImport::lvElementsDeletion(TObject*, TListItem* item)
{
    // The pointer is cleared before the release, so code that runs during it finds no element at
    // the item.
    if (IDAVObject* held = ElementOf(item)) {
        item->SetData(nullptr);
        held->Release();
    }
}

void TfrmDAVImport::ShowObjectInfo(Object object)
{
    // Setting the name box below runs edtFileNameChange, which can select an item and so come back
    // here; the counter ends that round at once.
    if (m_nShowingInfo != 0)
        return;
    {
        const ItemsUpdate update(lvProps->Items());
        lvProps->Items()->Clear();
        // No selection: every property.
        const Remotix::StringMap none;
        const Holdwell::CoPtr<Remotix::IDAVPropertyCollection> properties =
            object.IsNull() ? Holdwell::CoPtr<Remotix::IDAVPropertyCollection>()
                            : object->GetProperties(Remotix::StringPairIterator(&none));
        if (properties.IsNull()) {
            captionFileInfo->SetCaption(Narrow(LoadLibraryString(Private::IDS_INFORMATION_CAPTION)));
            edtProps->SetText(Vcl::WideString());
        } else {
            captionFileInfo->SetCaption(
                Narrow(Format(Private::IDS_INFORMATION_CAPTION_FMT, object->GetDisplayName().SQuote())));
            edtProps->SetText(properties->GetXML());
            vosk::ArrayT<String> names;
            properties->GetPropertyNames(Remotix::StringInserter{vosk::ArrayInserterT<String>(&names)});
            for (int i = 0; i < names.Count(); ++i) {
                const auto label = kPropertyLabels.find(std::u16string(names[i].c_str(), names[i].Length()));
                if (label == kPropertyLabels.end())
                    continue;
                String value = properties->GetPropertyValue(names[i]);
                if (value.IsEmpty())
                    continue;
                if (label->second == Private::IDS_PROPERTY_SIZE)
                    value = FormatFileSize(value);
                TListItem* item = lvProps->Items()->Add();
                item->SetCaption(Narrow(LoadLibraryString(label->second)));
                item->SubItems()->Add(Narrow(value));
            }
        }
    }
    // While the user types, the selection follows the text and must not overwrite it: typing "re"
    // may select "report.xml", and the box still has to read "re".
    if (!object.IsNull() && m_nFileNameChanging == 0) {
        const Raised showing(m_nShowingInfo);
        Collection collection;
        Holdwell::TryQueryInterface(collection, Holdwell::CoPtr<IUnknown>(object));
        // A collection empties the box, since its name is not a file's; in export mode the finish
        // action stays off until a name is there.
        edtFileName->SetText(collection.IsNull() ? Narrow(object->GetDisplayName()) : AnsiString());
    }
}

// Builds the icons anew, because their size depends on the view style: 32 pixels in the icon view,
// 16 in the others. It has to run after each refill of the list and each change of style, as
// FillElementList and SetViewStyle do.
void TfrmDAVImport::UpdateFileIcons()
{
    const bool large = lvElements->ViewStyle() == vsIcon;
    const int size = large ? 32 : 16;
    const ItemsUpdate update(lvElements->Items());
    imagesFileExt->Clear();
    imagesFileExt->SetWidth(size);
    imagesFileExt->SetHeight(size);
    TOwnedPtr<TIcon> icon = CreateOwned<TIcon>();
    int next = 0;
    for (int i = 0; i < lvElements->Items()->Count(); ++i) {
        TListItem* item = lvElements->Items()->Item(i);
        IDAVObject* element = ElementOf(item);
        const platform::HICON handle =
            element ? Paneler::GetAssociatedIcon(element->GetURL(), !large) : nullptr;
        if (!handle) {
            // An item without an icon gets no image, and next does not advance. Of three items
            // where the second has none, the indexes are 0, -1 and 1, matching the two icons
            // added.
            item->SetImageIndex(-1);
            continue;
        }
        // The list keeps a copy; the icon goes with the next handle or the scope.
        icon->SetHandle(handle);
        imagesFileExt->AddIcon(icon.get());
        item->SetImageIndex(next++);
    }
}

void TfrmDAVImport::lvElementsSelectItem(TObject*, TListItem*, bool)
{
    // The event comes for deselecting as well as selecting, so the current selection is read
    // instead of the item passed in. With nothing selected the panel empties, but the name box
    // keeps its text.
    ShowObjectInfo(GetSelectedElement());
}

void TfrmDAVImport::lvElementsDblClick(TObject*)
{
    if (!lvElements->Enabled() || !lvElements->Selected())
        return;
    // The VCL updates actions when the program is idle, so the enabled state may be older than
    // this double click; it is brought up to date before it is tested.
    actFinish->Update();
    if (actFinish->Enabled())
        actFinish->Execute();
}

void TfrmDAVImport::lvElementsCustomDrawItem(TCustomListView* Sender, TListItem* item, TCustomDrawState,
                                             bool& defaultDraw)
{
    defaultDraw = true;
    IDAVObject* element = ElementOf(item);
    // Red marks an item without an object, grey an element that carries a lock token, that is, one
    // locked on the server. The colour is a hint: a locked element can still be selected.
    if (!element)
        Sender->Canvas()->Font()->SetColor(clRed);
    else if (!element->GetPropertyValue(u"dav:lockdiscovery/dav:activelock/dav:locktoken").IsEmpty())
        Sender->Canvas()->Font()->SetColor(TColor(0x808080));
}

void TfrmDAVImport::edtFileNameChange(TObject*)
{
    if (m_nFileNameChanging != 0)
        return;
    const Raised changing(m_nFileNameChanging);
    const AnsiString text = edtFileName->Text();
    if (text.IsEmpty())
        return;
    const ScreenCursor hourglass(crHourGlass);
    const String typed = Wide(text);
    for (int i = 0; i < lvElements->Items()->Count(); ++i) {
        TListItem* item = lvElements->Items()->Item(i);
        // The first partial match from the top wins. The caption is widened again for the
        // comparison, so both sides have gone through the same narrowing.
        if (Wide(item->Caption()).ComparePartial(typed) == 0) {
            item->MakeVisible(false);
            item->SetSelected(true);
            item->SetFocused(true);
            break;
        }
    }
}

void TfrmDAVImport::cbFileFilterChange(TObject*)
{
    // Reads the collection's elements again, as those the old filter left out are not kept.
    FillElementList(GetSelectedCollection());
}

// ---- actions ----

void TfrmDAVImport::actFinishUpdate(TObject*)
{
    // Import needs a selected element, export a collection and a name: the conditions GetResult
    // asserts, so its assertions do not meet an ordinary user.
    if (m_DialogMode == dmImport)
        actFinish->SetEnabled(lvElements->Selected() != nullptr);
    else
        actFinish->SetEnabled(!GetSelectedCollection().IsNull() && !edtFileName->Text().IsEmpty());
}

void TfrmDAVImport::actFinishExecute(TObject*)
{
    if (m_DialogMode == dmExport) {
        const Object selected = GetSelectedElement();
        const Object target = GetResult();
        // When the typed name is the selected element's, GetResult gives back that element and the
        // URLs are equal: saving would replace it. Answering No returns before the modal result is
        // set, so the dialog stays open and another name can be typed.
        if (!selected.IsNull() && !target.IsNull() && EqualIC(selected->GetURL(), target->GetURL())) {
            const String text =
                Format(Private::IDS_CONFIRM_OVERWRITE_LOCATION_FMT, selected->GetDisplayName().SQuote());
            const String caption = LoadLibraryString(Private::IDS_MSGBOX_CAPTION_ATTENTION);
            if (platform::MessageBox(Handle(), text.c_str(), caption.c_str(),
                                     platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
                return;
        }
    }
    SetModalResult(mrOk);
}

void TfrmDAVImport::actCancelExecute(TObject*)
{
    SetModalResult(mrCancel);
}

void TfrmDAVImport::actNewDAVUpdate(TObject*)
{
    actNewDAV->SetEnabled(!m_pRegProfiler.IsNull());
}

void TfrmDAVImport::actEditDAVUpdate(TObject* Sender)
{
    // Works on the action that sent it, so several actions that need a selected location can share
    // this handler.
    if (auto* action = dynamic_cast<TAction*>(Sender))
        action->SetEnabled(!GetSelectedLocation().IsNull());
}

void TfrmDAVImport::actNewDAVExecute(TObject*)
{
    Holdwell::CoPtr<Remotix::IDAVCredentials> credentials;
    if (!ExecuteForm_DAVCredentialsEdit(this, credentials))
        return;
    SaveLocation(Holdwell::CoPtrC<Remotix::IDAVCredentials>(credentials));
    tvDAV->RefreshNodes(IVTNodePtr(), false, false);
}

void TfrmDAVImport::actEditDAVExecute(TObject*)
{
    const Collection location = GetSelectedLocation();
    if (location.IsNull())
        Faulter::ThrowAssertException("!GetSelectedLocation().IsNull()", "folderpost_importdialog", __LINE__);
    const Holdwell::CoPtrC<Remotix::IDAVCredentials> stored = Object(location)->GetCredentials();
    // The form gets a copy, and stored keeps the old values, which DeleteLocation needs below.
    Holdwell::CoPtr<Remotix::IDAVCredentials> copy = Remotix::CreateDAVCredentials(stored);
    if (copy.IsNull() || !ExecuteForm_DAVCredentialsEdit(this, copy))
        return;
    // The new password is protected before the stored location goes: a protection
    // that fails leaves the location as it was.
    const String protectedPassword =
        m_pRegProfiler.IsNull() ? String() : Private::ProtectPassword(copy->GetPassword());
    // Deleted by the old credentials: after a change of URL the new ones would no longer describe
    // the stored location, and it could stay beside the new one.
    DeleteLocation(stored);
    // The overload that takes the protected password is used, so that nothing is protected after
    // the deletion, when a failure would lose the location.
    SaveLocation(Holdwell::CoPtrC<Remotix::IDAVCredentials>(copy), protectedPassword);
    tvDAV->RefreshNodes(tvDAV->GetRootNode(), true, true);
}

void TfrmDAVImport::actDeleteDAVExecute(TObject*)
{
    const Collection location = GetSelectedLocation();
    if (location.IsNull())
        Faulter::ThrowAssertException("!GetSelectedLocation().IsNull()", "folderpost_importdialog", __LINE__);
    const Object object(location);
    const String text = Format(Private::IDS_CONFIRM_DELETE_LOCATION_FMT, object->GetDisplayName().SQuote());
    const String caption = LoadLibraryString(Private::IDS_MSGBOX_CAPTION_ATTENTION);
    if (platform::MessageBox(Handle(), text.c_str(), caption.c_str(),
                             platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
        return;
    // The store comes first, the tree second: if the deletion raises, the node stays and still
    // shows what is stored.
    DeleteLocation(object->GetCredentials());
    tvDAV->RemoveObject(IHashPtrC(Holdwell::CoPtr<vosk::IHash>(location)));
}

void TfrmDAVImport::SaveLocation(Holdwell::CoPtrC<Remotix::IDAVCredentials> credentials)
{
    // Tested here as well as in the overload, because the password is read and protected on the
    // way there: null credentials could not be read, and without a profile there is nothing to
    // protect it for.
    if (m_pRegProfiler.IsNull() || credentials.IsNull() || credentials->GetURL().IsEmpty())
        return;
    SaveLocation(credentials, Private::ProtectPassword(credentials->GetPassword()));
}

void TfrmDAVImport::SaveLocation(Holdwell::CoPtrC<Remotix::IDAVCredentials> credentials,
                                 const String& protectedPassword)
{
    if (m_pRegProfiler.IsNull() || credentials.IsNull() || credentials->GetURL().IsEmpty())
        return;
    Private::WriteStoredLocation(*m_pRegProfiler, *credentials, protectedPassword);
}

void TfrmDAVImport::DeleteLocation(Holdwell::CoPtrC<Remotix::IDAVCredentials> credentials)
{
    if (m_pRegProfiler.IsNull() || credentials.IsNull() || credentials->GetURL().IsEmpty())
        return;
    Private::DeleteStoredLocation(*m_pRegProfiler, *credentials);
}

void TfrmDAVImport::ShowInfoPanel(bool visible)
{
    pnlImageInfo->SetVisible(visible);
    splitterInfoPanel->SetVisible(visible);
}

void TfrmDAVImport::actShowFileInfoExecute(TObject*)
{
    ShowInfoPanel(!pnlImageInfo->Visible());
}

void TfrmDAVImport::actShowFileInfoUpdate(TObject*)
{
    actShowFileInfo->SetEnabled(lvElements->Selected() != nullptr || !GetSelectedCollection().IsNull());
    actShowFileInfo->SetChecked(pnlImageInfo->Visible());
}

void TfrmDAVImport::SetViewStyle(TViewStyle style)
{
    // The style comes first: UpdateFileIcons reads it back to choose the icon size.
    lvElements->SetViewStyle(style);
    UpdateFileIcons();
}

void TfrmDAVImport::actVew_IconExecute(TObject*)
{
    SetViewStyle(vsIcon);
}

void TfrmDAVImport::actView_SmallIconExecute(TObject*)
{
    SetViewStyle(vsSmallIcon);
}

void TfrmDAVImport::actView_ListExecute(TObject*)
{
    SetViewStyle(vsList);
}

void TfrmDAVImport::actView_DetailedExecute(TObject*)
{
    SetViewStyle(vsReport);
}

void TfrmDAVImport::actVew_IconUpdate(TObject*)
{
    actVew_Icon->SetChecked(lvElements->ViewStyle() == vsIcon);
}

void TfrmDAVImport::actView_SmallIconUpdate(TObject*)
{
    actView_SmallIcon->SetChecked(lvElements->ViewStyle() == vsSmallIcon);
}

void TfrmDAVImport::actView_ListUpdate(TObject*)
{
    actView_List->SetChecked(lvElements->ViewStyle() == vsList);
}

void TfrmDAVImport::actView_DetailedUpdate(TObject*)
{
    actView_Detailed->SetChecked(lvElements->ViewStyle() == vsReport);
}

void TfrmDAVImport::actViewUpdate(TObject*)
{
    actView->SetEnabled(!GetSelectedCollection().IsNull());
}

void TfrmDAVImport::actViewExecute(TObject*)
{
    // The menu drops down below the button; its own pop-up on the button's click is
    // off meanwhile, so that it does not open twice.
    struct AutoPopupOff
    {
        TPopupMenu* menu;
        explicit AutoPopupOff(TPopupMenu* m) : menu(m) { menu->SetAutoPopup(false); }
        // Runs when Popup returns or raises. Popup returns once the menu is closed, so the switch
        // stays off for the whole time it is open.
        ~AutoPopupOff() { menu->SetAutoPopup(true); }
        AutoPopupOff(const AutoPopupOff&) = delete;
        AutoPopupOff& operator=(const AutoPopupOff&) = delete;
    } off(pmnuViewFormats);
    // The button's Left and Top count from the toolbar, so the toolbar does the conversion; adding
    // the height gives the button's lower left corner.
    const TPoint at = ToolBar->ClientToScreen(
        TPoint{tbtnViewFormats->Left(), tbtnViewFormats->Top() + tbtnViewFormats->Height()});
    pmnuViewFormats->Popup(at.x, at.y);
}

// ---- showing, keys and refreshing ----

void TfrmDAVImport::FormShow(TObject*)
{
    // Runs inside ShowModal, after RunDialog has set mode, tree and filter, so m_Mode is settled
    // here and an empty filter box means that the caller gave no filter.
    ShowInfoPanel(false);
    // The buttons for new, edit and delete belong to stored locations and show only with a
    // profile.
    pnlDAVOperations->SetVisible(m_Mode == imProfile);
    if (cbFileFilter->_GetItemCount() == 0)
        SetFileFilter(u"XML Datei (*.xml)|*.xml|Alle Dateien (*.*)|*.*", u"*.xml");
}

void TfrmDAVImport::Refresh()
{
    const ScreenCursor hourglass(crHourGlass);
    // The tree comes first: the refresh can change what is selected, and the list is filled from
    // the selection left after it.
    tvDAV->RefreshNodes(IVTNodePtr(), true, true);
    FillElementList(GetSelectedCollection());
}

void TfrmDAVImport::CMChildKey(TMessage& message)
{
    // The VCL offers a key to the parents of the focused control as CM_CHILDKEY before the control
    // uses it, so F5 works from any control in the form. A result of 1 says that the key is used
    // up; other keys go on to the base class.
    if (message.WParam == platform::VK_F5) {
        Refresh();
        message.Result = 1;
        return;
    }
    Inherited(ClassInfo(), message);
}

// ---- entry points ----

namespace {

template <class Prepare>
bool RunDialog(TComponent* owner, int mode, const Prepare& prepare, Holdwell::CoPtrC<IDAVObject>& result,
               const String& filter, const String& defaultPattern)
{
    auto* form = static_cast<TfrmDAVImport*>(ComponentFactory<TfrmDAVImport>(owner));
    // From here on the form is freed on each way out, an exception from the steps below included.
    const Private::FreeAtExit freeForm(form);
    form->SetDialogMode(mode);
    // The one step in which the entry points differ: it hands over credentials or a profile and so
    // starts the tree. The filter follows it, still before ShowModal, because FormShow would
    // otherwise put in the default filter.
    prepare(*form);
    form->SetFileFilter(filter, defaultPattern);
    if (form->ShowModal() != mrOk)
        return false;
    // Read while the form still exists; the result holds its own reference and outlives the list
    // item it may come from. On Cancel the caller's result is not touched.
    result = form->GetResult();
    return true;
}

} // namespace

// Limited to the folder the credentials name: the tree has that one location and no collections
// root.
bool ExecuteForm_DAVImportDialog(TComponent* owner, Holdwell::CoPtrC<Remotix::IDAVCredentials> credentials,
                                 Holdwell::CoPtrC<IDAVObject>& result, const String& filter,
                                 const String& defaultPattern)
{
    return RunDialog(
        owner, dmImport, [&](TfrmDAVImport& form) { form.SetLimitedCredentials(credentials); }, result,
        filter, defaultPattern);
}

bool ExecuteForm_DAVExportDialog(TComponent* owner, Holdwell::CoPtrC<Remotix::IDAVCredentials> credentials,
                                 Holdwell::CoPtrC<IDAVObject>& result, const String& filter,
                                 const String& defaultPattern)
{
    return RunDialog(
        owner, dmExport, [&](TfrmDAVImport& form) { form.SetLimitedCredentials(credentials); }, result,
        filter, defaultPattern);
}

// Offers the locations stored in the profile, which the user can also add to, edit and delete from
// within the dialog.
bool ExecuteForm_DAVImportDialog(TComponent* owner, Holdwell::RefPtrC<Hivemark::RegProfiler> profile,
                                 Holdwell::CoPtrC<IDAVObject>& result, const String& filter,
                                 const String& defaultPattern)
{
    return RunDialog(
        owner, dmImport, [&](TfrmDAVImport& form) { form.SetRegProfiler(profile); }, result, filter,
        defaultPattern);
}

bool ExecuteForm_DAVExportDialog(TComponent* owner, Holdwell::RefPtrC<Hivemark::RegProfiler> profile,
                                 Holdwell::CoPtrC<IDAVObject>& result, const String& filter,
                                 const String& defaultPattern)
{
    return RunDialog(
        owner, dmExport, [&](TfrmDAVImport& form) { form.SetRegProfiler(profile); }, result, filter,
        defaultPattern);
}

} // namespace Folderpost
