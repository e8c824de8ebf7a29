#pragma once
// The window's look at the user's settings store as it starts. A store that cannot be parsed
// (garbage, a binary file, a folder in its place) is set aside beside itself with its bytes
// kept, the user is told once in one box naming both paths, and the window starts with its
// defaults and stores normally when it closes. A store that cannot be read for lack of rights is
// left where it is; the box says so once and the window will not store over it.
class QWidget;

namespace flashet::gui {

class Dialogs;

// False when the settings must not be stored when the window closes.
bool CheckSettingsStoreAtStartUp(Dialogs& dialogs, QWidget* parent);

}  // namespace flashet::gui
