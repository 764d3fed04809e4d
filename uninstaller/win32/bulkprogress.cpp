#include "uninstaller/win32/bulkprogress.h"

#include "uninstaller/core/bulkuninstall.h"

namespace uninst {

namespace {

constexpr int kWidth = 400;
constexpr int kMargin = 10;

}  // namespace

bool TfrmBulkProgress::Create(widgets::Form* owner) {
  widgets::FormOptions options;
  options.caption = "Uninstall selected";
  options.clientWidth = kWidth;
  options.clientHeight = 116;
  options.border = widgets::BorderStyle::Dialog;
  options.position = widgets::Position::OwnerCenter;
  options.owner = owner;
  options.className = "TfrmBulkProgress";
  if (!widgets::Form::Create(options)) return false;

  constexpr int inner = kWidth - 2 * kMargin;
  widgets::LabelOptions wrap;
  wrap.wordWrap = true;
  widgets::ButtonOptions stop;
  stop.isDefault = true;
  stop.isCancel = true;
  stop.id = IDCANCEL;
  if (!lblProgress.Create(*this, {kMargin, kMargin, inner, 30}, "", wrap) ||
      !pbProgress.Create(*this, {kMargin, 44, inner, 16}, "Programs uninstalled") ||
      !lblStopping.Create(*this, {kMargin, 84, inner - 140, 28}, "The programs after this one will not be uninstalled.",
                          wrap) ||
      !btnStop.Create(*this, {kWidth - kMargin - 130, 80, 130, 25}, "Stop after this one", stop)) {
    return false;
  }
  SetCancelButton(IDCANCEL);
  lblStopping.SetVisible(false);
  btnStop.OnClick = [this] { btnStopClick(); };
  // Closing the window stops the run as the button does; the window goes
  // when the run has ended.
  OnClose = [this](widgets::CloseAction& action) {
    btnStopClick();
    action = widgets::CloseAction::None;
  };
  return true;
}

void TfrmBulkProgress::ShowProgress(int number, int count, const std::string& programName) {
  lblProgress.SetText(BulkProgressText(number, count, programName));
  pbProgress.SetPosition(count > 0 ? (number - 1) * 100 / count : 0);
  widgets::ProcessMessages();
}

void TfrmBulkProgress::btnStopClick() {
  if (stop_) return;
  stop_ = true;
  btnStop.SetEnabled(false);
  lblStopping.SetVisible(true);
}

}  // namespace uninst
