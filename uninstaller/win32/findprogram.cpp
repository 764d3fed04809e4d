/*
 * Builds the dialog that reports, through FindProgramText, that a program's command could not be
 * started. It offers a field for another command line, a Browse button, and OK/Cancel. Browse
 * fills the field from an open-file dialog. OK trims the field, hands any non-empty text to the
 * platform shell to open, and ends the modal loop with Ok. Cancel ends it through its modal
 * result. ProgramName and Command must be set before Create, because the message label is built
 * from them there.
 */
#include "uninstaller/win32/findprogram.h"

#include <optional>

#include "foundation/platform.h"
#include "foundation/text.h"
#include "uninstaller/core/uninstallflow.h"
#include "widgets/dialogs.h"

namespace uninst {

bool Tfrmfindprogram::Create(widgets::Form* owner) {
  widgets::FormOptions options;
  options.caption = "Run Installation Program";
  options.clientWidth = 400;
  options.clientHeight = 160;
  options.border = widgets::BorderStyle::Dialog;
  options.position = widgets::Position::Default;
  options.owner = owner;
  options.className = "Tfrmfindprogram";
  if (!widgets::Form::Create(options)) return false;
  widgets::LabelOptions wrap;
  wrap.wordWrap = true;
  widgets::ButtonOptions ok;
  ok.isDefault = true;
  ok.id = IDOK;
  widgets::ButtonOptions cancel;
  cancel.isCancel = true;
  cancel.modalResult = widgets::ModalResult::Cancel;
  cancel.id = IDCANCEL;
  if (!lblMessage.Create(*this, {10, 10, 380, 56}, FindProgramText(ProgramName, Command), wrap) ||
      !Label1.Create(*this, {10, 72, 380, 14}, "Command line for the uninstall program:") ||
      !Edit1.Create(*this, {10, 90, 300, 21}, "") || !btnBrowse.Create(*this, {315, 89, 75, 23}, "Browse...") ||
      !btnOK.Create(*this, {230, 125, 75, 25}, "OK", ok) ||
      !btnCancel.Create(*this, {315, 125, 75, 25}, "Cancel", cancel)) {
    return false;
  }
  SetDefaultButton(IDOK);
  SetCancelButton(IDCANCEL);
  btnBrowse.OnClick = [this] { btnBrowseClick(); };
  btnOK.OnClick = [this] { btnOKClick(); };
  // Without an owner the form keeps the default position it asked for. With an owner only the
  // position changes; the size comes from the form's own bounds.
  if (owner) {
    const RECT main = owner->BoundsRect();
    const RECT own = BoundsRect();
    SetBounds(main.left, main.top + 20, own.right - own.left, own.bottom - own.top);
  }
  return true;
}

void Tfrmfindprogram::btnBrowseClick() {
  widgets::FileDialogOptions options;
  options.filter = "Programs(*.exe)|*.exe|All files|*.*";
  if (const std::optional<std::string> chosen = widgets::OpenFileDialog(options)) Edit1.SetText(*chosen);
}

void Tfrmfindprogram::btnOKClick() {
  const std::string program = found::Trim(Edit1.Text());
  // Started, not waited for; nothing is written to the registry.
  if (!program.empty()) found::CurrentPlatform().shell->Open(program);
  // A blank field still closes with Ok; nothing is started in that case.
  SetModalResult(widgets::ModalResult::Ok);
}

}  // namespace uninst
