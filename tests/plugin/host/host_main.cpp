// flashet-ide-host: tries the IDE plug-in without the IDE. It registers the plug-in, creates
// it by class id through the registry store, gives it a project and runs the steps named on
// its command line as the IDE's menu would, printing what the plug-in answered.
//
//   flashet-ide-host [--plugin FILE] [--part NAME | --part-description FILE]
//                    [--object FILE] [--save-folder DIR]
//                    [--close-windows-after MS] [--screenshot FILE.png] STEP...
//   STEP: register | unregister | setup | a command number (0 Connect, 1 Write Flash, ...)
//
// Windows the plug-in opens (the library's programmer window, message boxes) are closed after
// MS milliseconds when asked, after their flash file and device, or their text, are printed.
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/bstr_text.h"
#include "platform/error.h"
#include "tests/plugin/host/ide_host.h"

namespace {

using flashet::idehost::IdeHost;
using flashet::idehost::ProjectDescription;
namespace com = flashet::com;

struct Options {
  std::string plugin = FLASHET_STAGED_PLUGIN;
  ProjectDescription project;
  int close_windows_after = -1;
  std::string screenshot;
  std::vector<std::string> steps;
};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw flashet::Error("Cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw flashet::Error(word + " needs a value");
      return argv[++i];
    };
    if (word == "--plugin") {
      options.plugin = std::filesystem::absolute(value()).string();
    } else if (word == "--part") {
      options.project.part_description = flashet::idehost::PartDescriptionFor(value());
    } else if (word == "--part-description") {
      options.project.part_description = ReadFile(value());
    } else if (word == "--object") {
      options.project.object_file = value();
    } else if (word == "--save-folder") {
      options.project.save_folder = value();
    } else if (word == "--close-windows-after") {
      options.close_windows_after = std::stoi(value());
    } else if (word == "--screenshot") {
      options.screenshot = value();
    } else if (!word.empty() && word[0] == '-') {
      throw flashet::Error("Unknown option " + word);
    } else {
      options.steps.push_back(word);
    }
  }
  return options;
}

std::string Code(com::HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
  return text;
}

std::string SettingsModuleBesideThisProgram() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() /
          "flashet-ide-settings.so").string();
}

// Describes and closes every visible top-level window once it has been shown for `delay`.
void CloseWindowsAfter(int delay, const std::string& screenshot) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [delay, screenshot] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!window->isVisible() || window->property("flashet_close_at").isValid()) continue;
      window->setProperty("flashet_close_at", true);
      QTimer::singleShot(delay, window, [window, screenshot] {
        if (auto* box = qobject_cast<QMessageBox*>(window)) {
          std::printf("Message box: %s\n", box->text().toStdString().c_str());
        }
        if (auto* flash_file = window->findChild<QLineEdit*>("EdFlashFile")) {
          std::printf("Window EdFlashFile: %s\n", flash_file->text().toStdString().c_str());
        }
        if (auto* devices = window->findChild<QListWidget*>("LvDevices")) {
          const QListWidgetItem* selected = devices->currentItem();
          std::printf("Window device: %s\n",
                      selected != nullptr ? selected->text().toStdString().c_str() : "");
        }
        if (!screenshot.empty()) window->grab().save(QString::fromStdString(screenshot));
        std::fflush(stdout);
        window->close();
      });
    }
  });
  timer->start(50);
}

// Runs the steps; false when a step's result is a failure.
bool RunSteps(IdeHost& host, const Options& options) {
  bool all_succeeded = true;
  auto report = [&all_succeeded](const std::string& what, com::HRESULT result) {
    std::printf("%s: %s\n", what.c_str(), Code(result).c_str());
    std::fflush(stdout);
    if (com::Failed(result)) all_succeeded = false;
  };
  auto ensure_plugin = [&]() {
    if (host.plugin() != nullptr) return true;
    const com::HRESULT created = host.CreatePlugin();
    report("Create", created);
    if (com::Failed(created)) return false;
    report("Init", host.InitPlugin());
    return true;
  };
  for (const std::string& step : options.steps) {
    if (step == "register") {
      report("DllRegisterServer", host.RegisterPlugin());
    } else if (step == "unregister") {
      report("DllUnregisterServer", host.UnregisterPlugin());
    } else if (step == "setup") {
      if (!ensure_plugin()) continue;
      com::BstrText xml;
      report("GetSetup", host.plugin()->GetSetup(xml.Receive()));
      std::printf("%s\n", com::Utf8FromBstr(xml.get()).c_str());
    } else {
      if (!ensure_plugin()) continue;
      report("ExecuteCommand(" + step + ")", host.plugin()->ExecuteCommand(std::stoi(step)));
      std::printf("HostNotify: %d\n", host.host_object().notifications());
    }
    std::fflush(stdout);
  }
  if (host.plugin() != nullptr) report("Close", host.plugin()->Close());
  host.ReleasePlugin();
  std::printf("DllCanUnloadNow: %s\n", Code(host.PluginCanUnloadNow()).c_str());
  return all_succeeded;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  try {
    const Options options = ParseOptions(argc, argv);
    if (options.steps.empty()) {
      std::fprintf(stderr,
                   "Usage: flashet-ide-host [--plugin FILE] [--part NAME | --part-description "
                   "FILE] [--object FILE] [--save-folder DIR] [--close-windows-after MS] "
                   "[--screenshot FILE.png] STEP...\n");
      return 2;
    }
    if (options.close_windows_after >= 0) {
      CloseWindowsAfter(options.close_windows_after, options.screenshot);
    }
    IdeHost host(options.plugin, SettingsModuleBesideThisProgram());
    host.OpenProject(options.project);
    return RunSteps(host, options) ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "flashet-ide-host: %s\n", error.what());
    return 1;
  }
}
