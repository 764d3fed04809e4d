// The cleaner's main window on the real platform, shown, as the tests of its
// windows start it; and a broken startup entry planted for a scan to find.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "cleaner/app/win32/regmain.h"
#include "foundation/backends/win32/win32_platform.h"
#include "foundation/globals.h"
#include "foundation/text.h"
#include "widgets/application.h"

namespace regmaintest {

using cleaner::TfrmRegMain;
using found::CheckState;

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kPlantedName = L"CobaltineMissingStarter";
constexpr const wchar_t* kPlantedCommand = L"C:\\nowhere\\cobaltine-missing-starter.exe";

// The problem row at keyPath (any letter case) with this value name, the
// section row with this caption, and where the list shows a row (-1 when in
// a closed section); null when not listed.
inline cleaner::ProblemNode* FindRow(TfrmRegMain& main, const std::string& keyPath,
                                     const std::string& valueName = "") {
  for (const auto& section : main.List().Tree().Roots()) {
    for (const auto& row : section->children) {
      if (found::SameText(row->data.KeyPath, keyPath) && row->data.ValueName == valueName) return row.get();
    }
  }
  return nullptr;
}
inline cleaner::ProblemNode* FindSection(TfrmRegMain& main, const std::string& caption) {
  for (const auto& section : main.List().Tree().Roots()) {
    if (section->data.Caption == caption) return section.get();
  }
  return nullptr;
}
inline int ShownRow(TfrmRegMain& main, const cleaner::ProblemNode* node) {
  for (int row = 0; row < main.vTree1.RowCount(); ++row) {
    // The list shows the model's rows in order; find the row by its top.
    const RECT rect = main.vTree1.RowRect(row);
    if (main.List().RowAt((rect.top + rect.bottom) / 2) == node) return row;
  }
  return -1;
}

class RegMain : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_.Install();
    found::InitGlobalVars();
    ASSERT_TRUE(main_.Create());
    main_.Show();
  }

  std::string ItemText(int sectionId) { return main_.ctSections.ItemText(main_.SectionItem(sectionId)); }
  CheckState Check(int sectionId) { return main_.ctSections.Check(main_.SectionItem(sectionId)); }

  // What a click on the item's box runs (the tree's hit test sends it there).
  void ClickSectionBox(int sectionId) {
    ASSERT_NE(main_.SectionItem(sectionId), nullptr);
    main_.ClickSectionCheck(sectionId);
  }

  void ClickList(POINT at) {
    const HWND list = main_.vTree1.Handle();
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }

  static bool Expanded(HWND tree, HTREEITEM item) {
    return (SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  }

  // The enabled state the task pane shows for a caption.
  bool TaskEnabled(const char* caption) {
    const std::wstring wide(caption, caption + std::char_traits<char>::length(caption));
    HWND item = FindWindowExW(main_.RzGroupBar1.Handle(), nullptr, nullptr, wide.c_str());
    EXPECT_NE(item, nullptr) << caption;
    return item && IsWindowEnabled(item);
  }

  widgets::Application app_;
  found::Win32Platform platform_;
  TfrmRegMain main_{app_.Dispatcher()};
};

class RegMainScan : public RegMain {
 protected:
  void SetUp() override {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring data(kPlantedCommand);
    RegSetValueExW(key, kPlantedName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    RegMain::SetUp();
  }
  void TearDown() override { RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kPlantedName); }

  // Scans only "Startup Programs", the dialog closing itself at the end.
  void ScanStartupPrograms() {
    ClickSectionBox(0);
    ClickSectionBox(8);
    main_.OnScanFinished = [this] {
      ASSERT_NE(main_.ProgressDialog, nullptr);
      main_.ProgressDialog->Close();
    };
    main_.actscanExecute();
    EXPECT_EQ(main_.ScanThread(), nullptr);
    EXPECT_EQ(main_.ProgressDialog, nullptr);
  }

  cleaner::ProblemNode* Planted() {
    for (const auto& section : main_.List().Tree().Roots()) {
      for (const auto& row : section->children) {
        if (row->data.ValueName == "CobaltineMissingStarter") return row.get();
      }
    }
    return nullptr;
  }

  int RowOf(const cleaner::ProblemNode* node) { return ShownRow(main_, node); }
};

}  // namespace regmaintest
