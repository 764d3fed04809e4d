// Tfrmsupportinfo: the small modal window with the support details an
// installer left in a program's uninstall entry; addresses and paths are
// links.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "widgets/controls.h"
#include "widgets/window.h"

namespace uninst {

class TfrmUninstaller;

class Tfrmsupportinfo : public widgets::Form {
 public:
  // The list position of the entry to show; set before Create.
  int EntryIndex = -1;
  int RowTop = 0;

  // Builds and fills the window, centred on the main window.
  [[nodiscard]] bool Create(TfrmUninstaller& main);

  widgets::Label lbname, Label1, lbname2;
  widgets::Button BitBtn1;
  HWND Bevel1 = nullptr;

  struct Row {
    std::unique_ptr<widgets::Label> caption;
    std::unique_ptr<widgets::Label> plain;     // a value shown as text
    std::unique_ptr<widgets::LinkLabel> link;  // a value shown as a link
  };
  const std::vector<Row>& Rows() const { return rows_; }

 private:
  void FormShow(TfrmUninstaller& main);
  void AddInfoRow(int step, const std::string& caption, const std::string& value, const std::string& link);
  void FitLabels();
  void LayoutBottom();

  std::vector<Row> rows_;
  int panelLeft_ = 0, panelTop_ = 0;  // Panel2's place, device pixels
};

}  // namespace uninst
