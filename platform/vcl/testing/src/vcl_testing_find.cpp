// Finding components by name paths, and what the driver says when it finds nothing.
#include "vcl_testing_internal.h"

#include <platform/vcl/forms.h>
#include <platform/winuser.h>

#include <algorithm>

namespace Vcl::Testing {

using namespace Private;

namespace {

// Turns dotted paths such as Form1.Panel1 into components and explains a failed search by listing
// the names that were there. In Lookup_ the first name picks a root or a form of the screen, and
// the later ones descend through owned components, not through window parents. Find reports a
// failure and returns a placeholder, so the caller always has an object; Exists runs the same
// search silently. PathOf_ goes the other way, from a component up through its owners.
std::vector<std::string> Split(const std::string& path)
{
    std::vector<std::string> names;
    std::size_t from = 0;
    for (;;) {
        const std::size_t dot = path.find('.', from);
        // "Form1.Edit1" is cut at 5 and continues from 6. An empty path still gives one empty
        // name, so names[0] is valid in Lookup_.
        names.push_back(path.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos)
            return names;
        from = dot + 1;
    }
}

std::string Joined(std::vector<std::string> names)
{
    // Sorts its own copy, so the text does not depend on the order of creation.
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out.empty() ? "nothing" : out;
}

} // namespace

void FormDriver::AddRoot(TComponent* root)
{
    // Roots are searched in the order added, ahead of the screen's forms, so a root hides a form
    // of the same name.
    roots_.push_back(root);
}

TComponent* FormDriver::Lookup_(const std::string& path, std::string* failure)
{
    const std::vector<std::string> names = Split(path);
    TComponent* found = nullptr;
    std::vector<std::string> forms;
    // Both loops run on after a match, to gather the names; the first match wins.
    for (TComponent* root : roots_) {
        forms.push_back(Str(root->Name()));
        if (!found && SameText(root->Name(), names[0].c_str()))
            found = root;
    }
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        TCustomForm* form = Screen->CustomForms(i);
        forms.push_back(Str(form->Name()));
        // Unlike a root, a form is not found by an empty name: ".Edit1" can only start at an
        // unnamed root.
        if (!found && !names[0].empty() && SameText(form->Name(), names[0].c_str()))
            found = form;
    }
    if (!found) {
        if (failure)
            *failure = "no form " + names[0] + ": the forms are " + Joined(forms);
        return nullptr;
    }
    std::string prefix = names[0];
    for (std::size_t i = 1; i < names.size(); ++i) {
        // Empty names are stopped here, so "Form1." finds nothing.
        TComponent* next = names[i].empty() ? nullptr : found->FindComponent(names[i].c_str());
        if (!next) {
            if (failure) {
                std::vector<std::string> held;
                // Unnamed components are left out, since no path can reach them.
                for (int j = 0; j < found->ComponentCount(); ++j)
                    if (!found->Components(j)->Name().IsEmpty())
                        held.push_back(Str(found->Components(j)->Name()));
                *failure =
                    "no component " + prefix + "." + names[i] + ": " + prefix + " holds " + Joined(held);
            }
            return nullptr;
        }
        prefix += "." + names[i];
        found = next;
    }
    return found;
}

TComponent& FormDriver::Find(const std::string& path)
{
    std::string failure;
    if (TComponent* found = Lookup_(path, &failure))
        return *found;
    Fail_(failure);
    // Callers tell a failed search by comparing the address with placeholder_, and then need not
    // report it again.
    return *placeholder_;
}

void FormDriver::WrongClass_(const std::string& path, TComponent& found, TClass expected)
{
    Fail_(path + " is a " + ClassNameOf(&found) + ", not a " + expected->Name);
}

bool FormDriver::Exists(const std::string& path)
{
    return Lookup_(path, nullptr) != nullptr;
}

std::string FormDriver::PathOf_(TComponent* component)
{
    std::string path;
    // Stops at the nearest form or root, where Lookup_ begins, so the result can be given back to
    // Find. An edit owned by a frame on a form gives "Form1.Frame1.Edit1".
    for (TComponent* c = component; c; c = c->Owner()) {
        path = Str(c->Name()) + (path.empty() ? "" : "." + path);
        if (dynamic_cast<TCustomForm*>(c) || std::find(roots_.begin(), roots_.end(), c) != roots_.end())
            break;
    }
    return path;
}

std::string FormDriver::FocusedPath()
{
    const platform::HWND focus = platform::GetFocus();
    // The focus may be in a window that belongs to no control, which gives an empty path just as
    // no focus does.
    TWinControl* control = focus ? FindControl(focus) : nullptr;
    return control ? PathOf_(control) : std::string();
}

std::string FormDriver::ActiveFormName()
{
    TCustomForm* form = Screen->ActiveCustomForm();
    return form ? Str(form->Name()) : std::string();
}

} // namespace Vcl::Testing
