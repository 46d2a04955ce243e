// The registration tables, the packages and the lookup of editors.
#include "designer_resources.h"

#include "platform/designer/designeditors.h"
#include "platform/designer/designintf.h"

#include <Faulter_Errors.h>
#include <Textura_Resources.h>
#include <platform/resources.h>

#include <algorithm>
#include <climits>

namespace Designer {

namespace Private {
namespace {

constexpr platform::ResourceString kStrings[] = {
    {IDS_INVALID_PROPERTY_VALUE, u"Ung\u00FCltiger Eigenschaftswert", u"Invalid property value"},
    {IDS_INVALID_INTEGER, u"'%s' ist kein g\u00FCltiger Integerwert", u"'%s' is not a valid integer value"},
    {IDS_OUT_OF_RANGE, u"Der Wert muss zwischen %d und %d liegen", u"Value must be between %d and %d"},
    {IDS_PACKAGE_NOT_REGISTERED, u"Das Package %s ist nicht registriert", u"Package %s is not registered"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace

Vcl::AnsiString ResText(ResourceId id)
{
    return Textura::_LoadResStrFromModuleA(PLATFORM_THIS_MODULE(), id);
}

} // namespace Private

namespace {

struct Package
{
    AnsiString Name;
    AnsiString Description;
    std::vector<TRegisterProc> Functions;
    bool Loaded = false;
    std::vector<Vcl::TPaletteEntry> Palette; // what its Register functions put there
};

struct Tables
{
    std::vector<TPropertyEditorEntry> propertyEditors;
    std::vector<TComponentEditorEntry> componentEditors;
    std::vector<TActionEntry> actions;
    std::vector<TNoIconEntry> noIcons;
    std::vector<Package> packages;
    AnsiString loading; // the package whose Register functions run
};

Tables& TheTables()
{
    static Tables tables;
    return tables;
}

Package* FindPackage(const AnsiString& name)
{
    for (Package& package : TheTables().packages)
        if (Vcl::SameText(package.Name, name))
            return &package;
    return nullptr;
}

// Steps from `cls` up to `ancestor`; -1 when it is none of its ancestors.
int Distance(TClass cls, TClass ancestor)
{
    int steps = 0;
    for (; cls; cls = cls->ParentClass(), ++steps)
        if (cls == ancestor)
            return steps;
    return -1;
}

// How closely the entry's type fits the property's: 0 for the same record, the steps
// between the classes for a class type, -1 for no fit.
int TypeDistance(const TTypeInfo* entryType, const TTypeInfo* propType)
{
    if (entryType == propType)
        return 0;
    if (entryType->Kind != Vcl::tkClass || propType->Kind != Vcl::tkClass || !entryType->ClassType ||
        !propType->ClassType)
        return -1;
    return Distance(propType->ClassType(), entryType->ClassType());
}

} // namespace

void RegisterPropertyEditor(const TTypeInfo* propertyType, TClass componentClass,
                            const AnsiString& propertyName, TPropertyEditorClass editorClass)
{
    FAULTER_ASSERT(propertyType != nullptr && editorClass != nullptr, "designer_registry", __LINE__);
    Tables& tables = TheTables();
    tables.propertyEditors.push_back(
        {propertyType, componentClass, propertyName, editorClass, tables.loading});
}

void RegisterPublishedPropertyEditor(TClass componentClass, const AnsiString& propertyName,
                                     TPropertyEditorClass editorClass)
{
    FAULTER_ASSERT(componentClass != nullptr, "designer_registry", __LINE__);
    const AnsiString className = AnsiString("'") + componentClass->Name + "'";
    const AnsiString quotedName = "'" + propertyName + "'";
    const Vcl::TPropInfo* prop = Vcl::GetPropInfo(componentClass, propertyName);
    if (!prop)
        Faulter::ThrowException("Class %s does not support property %s", className, quotedName);
    if (!prop->PropType)
        Faulter::ThrowException("Property %s::%s does not have valid type information", className,
                                quotedName);
    RegisterPropertyEditor(prop->PropType, componentClass, propertyName, editorClass);
}

void RegisterComponentEditor(TClass componentClass, TComponentEditorClass editorClass)
{
    FAULTER_ASSERT(componentClass != nullptr && editorClass != nullptr, "designer_registry", __LINE__);
    Tables& tables = TheTables();
    tables.componentEditors.push_back({componentClass, editorClass, tables.loading});
}

void RegisterNoIcon(std::initializer_list<TClass> classes)
{
    Tables& tables = TheTables();
    for (TClass cls : classes) {
        FAULTER_ASSERT(cls != nullptr, "designer_registry", __LINE__);
        Vcl::RegisterClass(cls);
        tables.noIcons.push_back({cls, tables.loading});
    }
}

void RegisterActions(const AnsiString& category, std::initializer_list<TClass> actionClasses, TClass resource)
{
    Tables& tables = TheTables();
    for (TClass cls : actionClasses) {
        FAULTER_ASSERT(cls != nullptr, "designer_registry", __LINE__);
        Vcl::RegisterClass(cls);
    }
    tables.actions.push_back({category, std::vector<TClass>(actionClasses), resource, tables.loading});
}

void UnRegisterActions(std::initializer_list<TClass> actionClasses)
{
    auto& actions = TheTables().actions;
    for (TActionEntry& entry : actions)
        for (TClass cls : actionClasses)
            std::erase(entry.ActionClasses, cls);
    std::erase_if(actions, [](const TActionEntry& entry) { return entry.ActionClasses.empty(); });
}

std::vector<Vcl::TPaletteEntry> PaletteEntries()
{
    return Vcl::GetPaletteEntries();
}

std::vector<TPropertyEditorEntry> PropertyEditorEntries()
{
    return TheTables().propertyEditors;
}

std::vector<TComponentEditorEntry> ComponentEditorEntries()
{
    return TheTables().componentEditors;
}

std::vector<TActionEntry> ActionEntries()
{
    return TheTables().actions;
}

std::vector<TNoIconEntry> NoIconEntries()
{
    return TheTables().noIcons;
}

TPropertyEditorClass GetEditorClass(const Vcl::TPropInfo* propInfo, TClass componentClass)
{
    FAULTER_ASSERT(propInfo != nullptr && propInfo->PropType != nullptr, "designer_registry", __LINE__);
    const TPropertyEditorEntry* best = nullptr;
    // Named, component class steps (null: the farthest), type steps; the later of two
    // equal ones wins, so ties go to the entry met last.
    struct Rank
    {
        bool named;
        int classSteps;
        int typeSteps;
    } bestRank{};
    for (const TPropertyEditorEntry& entry : TheTables().propertyEditors) {
        const int typeSteps = TypeDistance(entry.PropertyType, propInfo->PropType);
        if (typeSteps < 0)
            continue;
        int classSteps = INT_MAX;
        if (entry.ComponentClass) {
            classSteps = Distance(componentClass, entry.ComponentClass);
            if (classSteps < 0)
                continue;
        }
        const bool named = !entry.PropertyName.IsEmpty();
        if (named && !Vcl::SameText(entry.PropertyName, propInfo->Name))
            continue;
        const Rank rank{named, classSteps, typeSteps};
        const bool better =
            !best || (rank.named != bestRank.named             ? rank.named
                      : rank.classSteps != bestRank.classSteps ? rank.classSteps < bestRank.classSteps
                                                               : rank.typeSteps <= bestRank.typeSteps);
        if (better) {
            best = &entry;
            bestRank = rank;
        }
    }
    return best ? best->EditorClass : DefaultEditorClass(propInfo);
}

std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* component, IDesigner* designer)
{
    const TComponentEditorEntry* best = nullptr;
    int bestSteps = INT_MAX;
    for (const TComponentEditorEntry& entry : TheTables().componentEditors) {
        const int steps = Distance(component->ClassType(), entry.ComponentClass);
        if (steps >= 0 && steps <= bestSteps) {
            best = &entry;
            bestSteps = steps;
        }
    }
    if (best)
        return best->EditorClass(component, designer);
    return std::make_unique<TDefaultEditor>(component, designer);
}

void RegisterPackage(const AnsiString& name, const AnsiString& description,
                     std::vector<TRegisterProc> registerFunctions)
{
    if (Package* package = FindPackage(name)) {
        if (!package->Loaded) {
            package->Description = description;
            package->Functions = std::move(registerFunctions);
        }
        return;
    }
    TheTables().packages.push_back({name, description, std::move(registerFunctions)});
}

void LoadPackage(const AnsiString& name)
{
    Package* package = FindPackage(name);
    if (!package)
        Private::ErrRes<Vcl::EInvalidOperation>(Private::IDS_PACKAGE_NOT_REGISTERED, name);
    if (package->Loaded)
        return;
    Tables& tables = TheTables();
    const std::size_t paletteBefore = Vcl::GetPaletteEntries().size();
    const AnsiString packageName = package->Name;
    const auto finish = [&] {
        tables.loading = AnsiString();
        // The palette only grows while Register functions run, so the new tail is the
        // package's.
        std::vector<Vcl::TPaletteEntry> palette = Vcl::GetPaletteEntries();
        Package* loaded = FindPackage(packageName);
        loaded->Palette.assign(palette.begin() + static_cast<std::ptrdiff_t>(paletteBefore), palette.end());
        loaded->Loaded = true;
    };
    tables.loading = packageName;
    try {
        for (std::size_t i = 0; i < package->Functions.size(); ++i)
            package->Functions[i]();
    } catch (...) {
        finish();
        UnloadPackage(packageName);
        throw;
    }
    finish();
}

void UnloadPackage(const AnsiString& name)
{
    Package* package = FindPackage(name);
    if (!package || !package->Loaded)
        return;
    Tables& tables = TheTables();
    const auto ours = [&](const auto& entry) { return Vcl::SameText(entry.Package, package->Name); };
    std::erase_if(tables.propertyEditors, ours);
    std::erase_if(tables.componentEditors, ours);
    std::erase_if(tables.actions, ours);
    std::erase_if(tables.noIcons, ours);
    Vcl::UnRegisterPaletteEntries(package->Palette);
    package->Palette.clear();
    package->Loaded = false;
}

bool PackageLoaded(const AnsiString& name)
{
    const Package* package = FindPackage(name);
    return package && package->Loaded;
}

} // namespace Designer
