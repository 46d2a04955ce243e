// Reading the form files compiled into a class's module.
#include "platform/vcl/vcl_formresources.h"
#include "platform/vcl/vcl_component.h"
#include "platform/vcl/vcl_fixups.h"
#include "platform/vcl/vcl_objecttext.h"
#include "platform/vcl/vcl_reader.h"
#include "platform/vcl/vcl_streams.h"
#include "vcl_loading.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Vcl {

namespace {

std::u16string ResourceName(TClass cls)
{
    // Class names are ASCII identifiers.
    std::u16string name;
    for (const char* c = cls->Name; *c; ++c)
        name.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    return name;
}

bool HasFormResource(TClass cls)
{
    return platform::FindResourceByName(cls->Module(), ResourceName(cls).c_str(), platform::RT_RCDATA) !=
           nullptr;
}

void ReadFormResource(TComponent* instance, TClass cls)
{
    TResourceStream resource(cls->Module(), cls->Name, platform::RT_RCDATA);
    if (resource.Size() >= 4 && std::memcmp(resource.Memory(), "TPF0", 4) == 0) {
        TReader reader(&resource, 4096);
        reader.ReadRootComponent(instance);
        return;
    }
    // The converted stream carries the text's lines, so the reader's errors name them.
    TMemoryStream binary;
    ObjectTextToBinary(&resource, &binary);
    binary.SetPosition(0);
    TReader reader(&binary, 4096);
    reader.ReadRootComponent(instance);
}

// Frees what the instance owns now and did not own before, last first; freeing a
// control may free the controls it holds, so the list is looked at again each time.
void FreeComponentsMadeSince(TComponent* instance, const std::vector<TComponent*>& before)
{
    for (;;) {
        TComponent* made = nullptr;
        for (int i = instance->ComponentCount() - 1; i >= 0 && !made; --i)
            if (TComponent* c = instance->Components(i);
                std::find(before.begin(), before.end(), c) == before.end())
                made = c;
        if (!made)
            return;
        made->Free();
    }
}

} // namespace

bool InitInheritedComponent(TComponent* instance, TClass rootAncestor)
{
    std::vector<TClass> chain; // the instance's own class first
    for (TClass cls = instance->ClassType(); cls && cls != rootAncestor && cls != TComponent::ClassInfo();
         cls = cls->ParentClass())
        if (HasFormResource(cls))
            chain.push_back(cls);
    if (chain.empty())
        return false;
    std::vector<TComponent*> before;
    for (int i = 0; i < instance->ComponentCount(); ++i)
        before.push_back(instance->Components(i));
    // Inside a bracket already (the instance is a frame that its host's file holds,
    // made while the host's files are read), the reads join that bracket's list, so
    // that Loaded runs once, after the host's values too.
    const bool bracket = Private::GlobalLoadedList() == nullptr;
    if (bracket)
        BeginGlobalLoading();
    try {
        for (auto cls = chain.rbegin(); cls != chain.rend(); ++cls)
            ReadFormResource(instance, *cls);
        if (bracket)
            NotifyGlobalLoading();
    } catch (...) {
        if (bracket)
            EndGlobalLoading();
        FreeComponentsMadeSince(instance, before);
        throw;
    }
    if (bracket)
        EndGlobalLoading();
    return true;
}

} // namespace Vcl
