/*
 * An index the list holds is selected as it is, and any other gives way to the default. The log
 * line takes the clock's name after that selection, so it names the replacement.
 */
#include "gui/isp_clock_choice.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <string>

#include "core/message.h"

namespace flashet::gui {

void ChooseRememberedIspClock(QComboBox& list, int index) {
  const QSignalBlocker quiet(list);
  if (index >= 0 && index < list.count()) {
    list.setCurrentIndex(index);
    return;
  }
  list.setCurrentIndex(kDefaultIspClock);
  Message("There is no ISP clock number " + std::to_string(index) + "; " + list.currentText().toStdString() +
              " is used instead.",
          kMessageError);
}

}  // namespace flashet::gui
