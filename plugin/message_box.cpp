#include "plugin/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace flashet::plugin {
namespace {

bool Headless() {
  const char* value = std::getenv("FLASHET_HEADLESS");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

void ShowOkMessage(const std::string& text) {
  if (!Headless() && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
    QMessageBox::warning(nullptr, QStringLiteral("Tarvel AVR programmer"),
                         QString::fromStdString(text), QMessageBox::Ok);
    return;
  }
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace flashet::plugin
