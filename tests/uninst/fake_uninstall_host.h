// A stand-in for the uninstall manager's windows in the workflow tests: it
// records what the workflows asked of them and answers as told.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "uninstaller/core/bulkuninstall.h"

namespace uninsttest {

// Records what the workflow asked and answers as told.
class FakeHost : public uninst::BulkHost {
 public:
  bool confirmAnswer = true;
  bool removeEntryAnswer = false;
  bool backupBox = true;
  bool deleteFolderAnswer = false;
  bool removeLaterAnswer = false;
  bool backupResult = true;
  // Whether the entry's key existed when the backup was asked for.
  std::function<void(const uninst::TResultData&)> onBackup;

  std::vector<std::string> calls;
  std::string folderShown, shortcutFolder, findProgramCommand;
  std::vector<std::string> shortcutFolders;  // every cleanup started, in order

  bool ConfirmMsiRemove(const std::string& text) override {
    calls.push_back("confirm:" + text);
    return confirmAnswer;
  }
  bool AskRemoveEntry(const std::string& programName, bool& backup) override {
    calls.push_back("error form:" + programName);
    backup = backupBox;
    return removeEntryAnswer;
  }
  bool AskDeleteFolder(const std::string& programName, const std::string& folder) override {
    calls.push_back("folder form:" + programName);
    folderShown = folder;
    return deleteFolderAnswer;
  }
  bool AskRemoveLater(const std::string& text) override {
    calls.push_back("later:" + text);
    return removeLaterAnswer;
  }
  void ShowFindProgram(const std::string& programName, const std::string& command) override {
    calls.push_back("find program:" + programName);
    findProgramCommand = command;
  }
  bool BackupEntry(const uninst::TResultData& entry) override {
    calls.push_back("backup:" + entry.KeyName);
    if (onBackup) onBackup(entry);
    return backupResult;
  }
  void ShowFailure(const std::string& text) override { calls.push_back("failure:" + text); }
  void DropEntry(int position) override { calls.push_back("drop:" + std::to_string(position)); }
  void Refresh() override { calls.push_back("refresh"); }
  void Pause(int milliseconds) override { calls.push_back("pause:" + std::to_string(milliseconds)); }
  // Whether the windows are held from input now, and the messages handled
  // while they were.
  bool holding = false;
  int pumpedWhileHolding = 0;
  void ProcessMessages() override {
    if (holding) ++pumpedWhileHolding;
  }
  void HoldInput(bool hold) override { holding = hold; }
  void StartShortcutCleanup(const std::string& folder) override {
    calls.push_back("shortcuts");
    shortcutFolder = folder;
    shortcutFolders.push_back(folder);
  }
  // Uninstall selected: the progress is noted as a call; `stopAfter` turns
  // ask to stop once that many have begun.
  int stopAfter = -1;
  int turnsBegun = 0;
  void ShowProgress(int number, int count, const std::string& programName) override {
    ++turnsBegun;
    calls.push_back("progress:" + std::to_string(number) + "/" + std::to_string(count) + ":" + programName);
  }
  bool StopRequested() override { return stopAfter >= 0 && turnsBegun >= stopAfter; }
  bool Called(const std::string& prefix) const {
    for (const std::string& c : calls) {
      if (c.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
};

}  // namespace uninsttest
