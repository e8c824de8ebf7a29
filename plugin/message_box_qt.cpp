// The plug-in's message box in a Qt host: 1 when the box was shown and answered, 0 when the
// process has no Qt application to show it with.
#include <QApplication>
#include <QMessageBox>

extern "C" __attribute__((visibility("default"))) int FlashetPluginShowMessage(const char* text) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return 0;
  QMessageBox::warning(nullptr, QStringLiteral("Tarvel AVR programmer"), QString::fromUtf8(text),
                       QMessageBox::Ok);
  return 1;
}
