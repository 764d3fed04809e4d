#include "uninstaller/win32/uninstallcommands.h"

#include <windows.h>

#include <optional>

#include "uninstaller/core/cleanshortcuts.h"
#include "uninstaller/core/uninstallflow.h"
#include "uninstaller/win32/findprogram.h"
#include "uninstaller/win32/main.h"
#include "uninstaller/win32/removeentry.h"
#include "widgets/dialogs.h"

namespace uninst {

namespace {

bool AskYes(const std::string& text) {
  return widgets::MessageDlg(text, widgets::MsgDlgType::Warning, widgets::MsgDlgButtons::YesNo) ==
         widgets::ModalResult::Yes;
}

void Warn(const std::string& text) {
  widgets::MessageDlg(text, widgets::MsgDlgType::Warning, widgets::MsgDlgButtons::Ok);
}

class WindowHost : public UninstallHost {
 public:
  explicit WindowHost(const UninstallWindow& window) : window_(window) {}

  bool ConfirmMsiRemove(const std::string& text) override {
    return widgets::MessageDlg(text, widgets::MsgDlgType::Confirmation, widgets::MsgDlgButtons::OkCancel) ==
           widgets::ModalResult::Ok;
  }
  bool AskRemoveEntry(const std::string& programName, bool& backup) override {
    TfrmRemoveEntry form;
    form.ProgramName = programName;
    form.Kind = RemoveEntryKind::Error;
    if (!form.Create(window_.owner)) return false;
    const bool remove = form.ShowModal() == widgets::ModalResult::Ok;
    backup = form.chkBackup.Checked();
    return remove;
  }
  bool AskDeleteFolder(const std::string& programName, const std::string& folder) override {
    TfrmRemoveEntry form;
    form.ProgramName = programName;
    form.Kind = RemoveEntryKind::Folder;
    form.Folder = folder;
    if (!form.Create(window_.owner)) return false;
    return form.ShowModal() == widgets::ModalResult::Ok;
  }
  bool AskRemoveLater(const std::string& text) override { return AskYes(text); }
  void ShowFindProgram(const std::string& programName, const std::string& command) override {
    Tfrmfindprogram form;
    form.ProgramName = programName;
    form.Command = command;
    if (!form.Create(window_.owner)) return;
    form.ShowModal();
  }
  bool BackupEntry(const TResultData& entry) override {
    return window_.backupEntry && window_.backupEntry(entry);
  }
  void ShowFailure(const std::string& text) override { Warn(text); }
  void DropEntry(int position) override {
    if (window_.dropEntry) window_.dropEntry(position);
  }
  void Refresh() override {
    if (window_.refresh) window_.refresh();
  }
  void Pause(int milliseconds) override { Sleep(static_cast<DWORD>(milliseconds)); }
  void ProcessMessages() override { widgets::ProcessMessages(); }
  void HoldInput(bool hold) override {
    if (hold) {
      hold_.emplace();
    } else {
      hold_.reset();
    }
  }
  void StartShortcutCleanup(const std::string& folder) override {
    if (!window_.gui) return;
    auto* worker = new TCleanShortcuts(*window_.gui, folder);
    // Read on the GUI thread once the body has returned, so this is in time.
    if (window_.shortcutsCleaned) {
      std::function<void()> cleaned = window_.shortcutsCleaned;
      worker->OnTerminate = [cleaned](found::TThread&) { cleaned(); };
    }
  }

 private:
  const UninstallWindow& window_;
  std::optional<widgets::InputHold> hold_;
};

}  // namespace

UninstallWindow UninstallWindowOf(TfrmUninstaller& main, found::GuiDispatcher& gui,
                                  std::function<bool(const TResultData&)> backupEntry) {
  UninstallWindow window;
  window.owner = &main;
  window.gui = &gui;
  window.programs = &main.Programs();
  window.selected = main.SelectedRow();
  window.dropEntry = [&main](int position) { main.DropEntry(position); };
  window.refresh = [&main] { main.RequestRefresh(); };
  window.backupEntry = std::move(backupEntry);
  return window;
}

void UninstallSelected(const UninstallWindow& window) {
  if (!window.programs) return;
  WindowHost host(window);
  UninstallEntry(*window.programs, window.selected, host);
}

void ChangeSelected(const UninstallWindow& window) {
  if (!window.programs) return;
  WindowHost host(window);
  ChangeEntry(*window.programs, window.selected, host);
}

void RemovePendingFolder() { RemoveFolder("", AskYes, Warn); }

}  // namespace uninst
