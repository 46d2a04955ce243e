/*
 * Supplies the class records from which the form reader builds the test frames and their controls.
 * A record links to its parent's and names a factory, and where needed it lists the properties a
 * file may set, the members that receive components, and the handlers that events can name.
 * RegisterFrameControls has to run before a frame is read, because the files name the controls by
 * class. Two lists shared by the whole program collect what happens: Log() takes the clicks and
 * Loads() the labels that finished loading, and both keep their lines until a test clears them.
 */
#include "frame_test_classes.h"

namespace VclFrameTest {

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

std::vector<std::string>& Loads()
{
    static std::vector<std::string> loads;
    return loads;
}

void RegisterFrameControls()
{
    // TTestFrame is here with the plain controls because THostFrame's file holds one inline. The
    // other frames are made directly from their class.
    RegisterClasses({TFrameLabel::ClassInfo(), TFrameButton::ClassInfo(), TFrameEdit::ClassInfo(),
                     TTestFrame::ClassInfo()});
}

TClass TFrameLabel::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {ControlProps::Caption};
    static constexpr TClassInfo kClass = {
        "TFrameLabel", &TGraphicControl::ClassInfo, &ComponentFactory<TFrameLabel>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TFrameLabel::ClassType() const
{
    return ClassInfo();
}

void TFrameLabel::Loaded()
{
    TGraphicControl::Loaded();
    const AnsiString name = Name();
    // Pointer and length come from one local copy of the name, and the length keeps the whole of
    // it without a search for a terminating zero.
    Loads().emplace_back(name.c_str(), static_cast<std::size_t>(name.Length()));
}

TFrameButton::TFrameButton(TComponent* owner) : TCustomControl(owner)
{
    // Changes the size only and keeps the position. It runs in the constructor, so values read
    // from a file later still win.
    SetBounds(Left(), Top(), 75, 25);
}

TClass TFrameButton::ClassInfo()
{
    // Adds these to what the parent records offer. A name found in none of them stops the read
    // with an error, as btnOk.Bogus does in TBogusFrame's file.
    static constexpr TPropInfo kProperties[] = {ControlProps::Caption, ControlProps::TabOrder,
                                                ControlProps::Visible, ControlProps::OnClick};
    static constexpr TClassInfo kClass = {
        "TFrameButton", &TCustomControl::ClassInfo, &ComponentFactory<TFrameButton>, nullptr, {},
        kProperties};
    return &kClass;
}

TClass TFrameButton::ClassType() const
{
    return ClassInfo();
}

TClass TFrameEdit::ClassInfo()
{
    // Has no property list of its own: Caption, TabOrder, Visible and OnClick come through
    // TFrameButton's record.
    static constexpr TClassInfo kClass = {"TFrameEdit", &TFrameButton::ClassInfo,
                                          &ComponentFactory<TFrameEdit>};
    return &kClass;
}

TClass TFrameEdit::ClassType() const
{
    return ClassInfo();
}

TClass TTestFrame::ClassInfo()
{
    using C = TTestFrame;
    static constexpr TFieldInfo kFields[] = {Field<&C::lblName>("lblName"), Field<&C::edtName>("edtName"),
                                             Field<&C::btnOk>("btnOk")};
    // The file binds OnClick by this string, so it must match the handler name written there.
    static constexpr TMethodInfo kMethods[] = {Method<&C::btnOkClick>("btnOkClick")};
    static constexpr TClassInfo kClass = {
        "TTestFrame", &TFrame::ClassInfo, &ComponentFactory<TTestFrame>, nullptr, {}, {}, kFields, kMethods};
    return &kClass;
}

TClass TTestFrame::ClassType() const
{
    return ClassInfo();
}

void TTestFrame::btnOkClick(TObject* Sender)
{
    // The cast is unchecked, so the handler may be bound only to events whose sender is a
    // TComponent.
    const AnsiString name = static_cast<TComponent*>(Sender)->Name();
    Log().push_back("btnOkClick from " + std::string(name.c_str(), static_cast<std::size_t>(name.Length())));
}

TClass TTestFrame2::ClassInfo()
{
    // Lists just the added member; lblName, edtName, btnOk and btnOkClick are found through
    // TTestFrame's record.
    static constexpr TFieldInfo kFields[] = {Field<&TTestFrame2::btnCancel>("btnCancel")};
    static constexpr TClassInfo kClass = {
        "TTestFrame2", &TTestFrame::ClassInfo, &ComponentFactory<TTestFrame2>, nullptr, {}, {}, kFields};
    return &kClass;
}

TClass TTestFrame2::ClassType() const
{
    return ClassInfo();
}

TClass TBogusFrame::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TBogusFrame", &TFrame::ClassInfo, &ComponentFactory<TBogusFrame>};
    return &kClass;
}

TClass TBogusFrame::ClassType() const
{
    return ClassInfo();
}

TClass TNoResourceFrame::ClassInfo()
{
    // The class name is also the name of the resource looked for, and it appears in the error:
    // "Resource TNoResourceFrame not found".
    static constexpr TClassInfo kClass = {"TNoResourceFrame", &TFrame::ClassInfo,
                                          &ComponentFactory<TNoResourceFrame>};
    return &kClass;
}

TClass TNoResourceFrame::ClassType() const
{
    return ClassInfo();
}

TClass THostFrame::ClassInfo()
{
    // The member is itself a frame, filled like any other component; its own children go into its
    // own members, not into the host's.
    static constexpr TFieldInfo kFields[] = {Field<&THostFrame::Inner>("Inner")};
    static constexpr TClassInfo kClass = {
        "THostFrame", &TFrame::ClassInfo, &ComponentFactory<THostFrame>, nullptr, {}, {}, kFields};
    return &kClass;
}

TClass THostFrame::ClassType() const
{
    return ClassInfo();
}

TClass TScrollFrame::ClassInfo()
{
    static constexpr TFieldInfo kFields[] = {Field<&TScrollFrame::btnFar>("btnFar")};
    static constexpr TClassInfo kClass = {
        "TScrollFrame", &TFrame::ClassInfo, &ComponentFactory<TScrollFrame>, nullptr, {}, {}, kFields};
    return &kClass;
}

TClass TScrollFrame::ClassType() const
{
    return ClassInfo();
}

} // namespace VclFrameTest
