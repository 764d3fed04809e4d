#include "uninstaller/win32/uninstallcommands.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "uninstaller/core/bulkuninstall.h"
#include "uninstaller/core/cleanshortcuts.h"
#include "uninstaller/core/uninstallflow.h"
#include "uninstaller/win32/bulkprogress.h"
#include "uninstaller/win32/bulksummary.h"
#include "uninstaller/win32/findprogram.h"
#include "uninstaller/win32/main.h"
#include "uninstaller/win32/removeentry.h"
#include "uninstaller/win32/uninstallselected.h"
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

class WindowHost : public BulkHost {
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
  // Remove has no run of programs to show or stop.
  void ShowProgress(int, int, const std::string&) override {}
  bool StopRequested() override { return false; }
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

// A run of "Uninstall selected": the program's windows take no input from
// its start to its end, but for the progress window, which keeps "Stop after
// this one" at hand while an uninstaller runs; every wait keeps them painted.
class RunHost final : public WindowHost {
 public:
  explicit RunHost(const UninstallWindow& window) : WindowHost(window) {
    runHold_.emplace();  // before the progress window exists, which stays free
    ready_ = progress_.Create(window.owner);
    if (ready_) progress_.Show();
  }
  bool Ready() const { return ready_; }

  void HoldInput(bool) override {}  // held for the whole run
  void Pause(int milliseconds) override {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
      widgets::ProcessMessages();
    }
  }
  void ShowProgress(int number, int count, const std::string& programName) override {
    progress_.ShowProgress(number, count, programName);
  }
  bool StopRequested() override { return progress_.StopRequested(); }

 private:
  TfrmBulkProgress progress_;
  // Released before the progress window goes, so the activation returns to
  // the program's windows rather than to another program.
  std::optional<widgets::InputHold> runHold_;
  bool ready_ = false;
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

void UninstallChosenPrograms(const UninstallWindow& window) {
  if (!window.programs) return;
  const ProgramList& programs = *window.programs;
  const std::vector<std::uint64_t> chosen = ChosenEntries(programs);
  if (chosen.empty()) return;
  std::vector<std::string> names;
  for (const std::uint64_t id : chosen) names.push_back(programs.At(programs.PositionOf(id))->ProgramName);
  TfrmUninstallSelected ask;
  if (!ask.Create(window.owner, names, QuietCapableCount(programs, chosen))) return;
  if (ask.ShowModal() != widgets::ModalResult::Ok) return;
  const bool quietly = ask.chkQuiet.Checked();

  BulkSummary summary;
  {
    RunHost host(window);
    if (!host.Ready()) return;
    summary = UninstallChosen(programs, chosen, quietly, host);
  }
  TfrmBulkSummary report;
  if (!report.Create(window.owner, summary)) return;
  if (report.ShowModal() != widgets::ModalResult::Ok) return;
  if (const std::vector<std::string> kept = RecycleFolders(report.Folders()); !kept.empty()) {
    Warn(FoldersNotRecycledText(kept));
  }
}

void ChangeSelected(const UninstallWindow& window) {
  if (!window.programs) return;
  WindowHost host(window);
  ChangeEntry(*window.programs, window.selected, host);
}

void RemovePendingFolder() { RemoveFolder("", AskYes, Warn); }

}  // namespace uninst
