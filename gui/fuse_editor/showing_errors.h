#pragma once
// The window's one way of running a user's request: an error the request raises is shown in the
// error box (ErrorBoxText) over `parent`, and the window goes on. Only errors the program
// raises (std::exception) are caught; anything else is a fault and ends the program.
#include <functional>

class QWidget;

namespace flashet::gui {

class Dialogs;
struct WindowDialogs;

void RunShowingErrors(Dialogs& dialogs, QWidget* parent, const std::function<void()>& action);
void RunShowingErrors(const WindowDialogs& boxes, const std::function<void()>& action);

}  // namespace flashet::gui
