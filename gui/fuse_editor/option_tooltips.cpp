/*
 * Builds the warning for protected fields and keeps a list's tooltip equal to its current choice.
 */
#include "gui/fuse_editor/option_tooltips.h"

#include <QComboBox>

namespace flashet::gui {

QString ProtectedFieldToolTip(const QString& field_name) {
  return field_name +
         " is protected: changing it by accident can lock the chip out of ISP programming for good, "
         "so only a read from the chip sets it.";
}

void ShowOptionTextsInToolTips(QComboBox& list, const QString& note) {
  // Only items present now get a tooltip, so the list must be filled first.
  for (int item = 0; item < list.count(); ++item) list.setItemData(item, list.itemText(item), Qt::ToolTipRole);
  const auto follow = [&list, note] {
    const QString chosen = list.currentText();
    list.setToolTip(note.isEmpty() ? chosen : chosen.isEmpty() ? note : chosen + "\n" + note);
  };
  // The signal fires on later changes only, so the present choice is shown by hand.
  follow();
  QObject::connect(&list, &QComboBox::currentIndexChanged, &list, follow);
}

}  // namespace flashet::gui
