// The library's standard actions of a control and their images, as the edits and the
// tree view base make them.
#pragma once

#include <Textura_Resources.h>

#include <platform/resources.h>
#include <platform/vcl/vcl_actions.h>
#include <platform/vcl/vcl_bitmap.h>
#include <platform/vcl/vcl_colors.h>
#include <platform/vcl/vcl_imagelist.h>

#include <initializer_list>

namespace orvBasePkg::Private {

// One standard action: owned by and in `list`, named, its caption the library's string
// `caption` (`captionName` and `unit` name it in the loader's diagnostics), created
// disabled with an empty hint, showing image `imageIndex`, with its two handlers.
inline Vcl::TAction* MakeStandardAction(Vcl::TActionList* list, const char* name, unsigned caption,
                                        const char* captionName, const char* unit, int imageIndex,
                                        const Vcl::TNotifyEvent& execute, const Vcl::TNotifyEvent& update)
{
    Vcl::TAction* action = Vcl::Create<Vcl::TAction>(list);
    action->SetName(name);
    action->SetActionList(list);
    action->SetCaption(
        Textura::_DbgLoadResStrFromModuleA(PLATFORM_THIS_MODULE(), caption, captionName, unit, __LINE__));
    action->SetEnabled(false);
    action->SetHint(Vcl::AnsiString());
    action->SetImageIndex(imageIndex);
    action->SetOnExecute(execute);
    action->OnUpdate = update;
    return action;
}

// Each 16 x 16 bitmap of the library named by `ids`, in order, added masked with the
// transparent clFuchsia through one reused bitmap; a list that does not exist yet is
// made 16 x 16, owned by `owner`.
inline void AddActionBitmaps(Vcl::TComponent* owner, Vcl::TImageList*& images,
                             std::initializer_list<unsigned> ids)
{
    if (!images) {
        images = Vcl::Create<Vcl::TImageList>(owner);
        images->SetWidth(16);
        images->SetHeight(16);
    }
    Vcl::TOwnedPtr<Vcl::TBitmap> bitmap = Vcl::CreateOwned<Vcl::TBitmap>();
    for (const unsigned id : ids) {
        bitmap->LoadFromResourceID(PLATFORM_THIS_MODULE(), id);
        images->AddMasked(bitmap.get(), Vcl::clFuchsia);
    }
}

} // namespace orvBasePkg::Private
