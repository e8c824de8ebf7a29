#pragma once
// Full texts of the fuse and lock fields where the panel cuts them: every option of a list
// carries its whole text as its tooltip, and the list's own tooltip is the option chosen now
// (it follows every change). A protected field (SPIEN, RSTDISBL, DWEN) says in its tooltip,
// on its label and its control, why it cannot be changed here.
#include <QString>

class QComboBox;

namespace flashet::gui {

QString ProtectedFieldToolTip(const QString& field_name);

// `note`, when not empty, follows the chosen option's text on a line of its own.
void ShowOptionTextsInToolTips(QComboBox& list, const QString& note = QString());

}  // namespace flashet::gui
