#include "uninstaller/win32/removeentry.h"

#include "foundation/platform.h"
#include "uninstaller/core/uninstallflow.h"
#include "widgets/metrics.h"

namespace uninst {

namespace {

constexpr int kWidth = 400;
constexpr int kButtonTop = 108;
constexpr int kButtonHeight = 25;

}  // namespace

bool TfrmRemoveEntry::Create(widgets::Form* owner) {
  using widgets::Scale;
  const bool folderForm = Kind == RemoveEntryKind::Folder;
  widgets::FormOptions options;
  options.caption = "Remove Entry";
  options.clientWidth = kWidth;
  // The folder form has no check box: it ends 10 pixels below the browse button.
  options.clientHeight = folderForm ? kButtonTop + kButtonHeight + 10 : 170;
  options.border = widgets::BorderStyle::Dialog;
  options.position = widgets::Position::OwnerCenter;
  options.owner = owner;
  options.className = "TfrmRemoveEntry";
  if (!widgets::Form::Create(options)) return false;

  widgets::LabelOptions wrap;
  wrap.wordWrap = true;
  widgets::CheckBoxOptions ticked;
  ticked.checked = true;
  const std::string message = folderForm ? RemoveEntryFolderText(Folder) : RemoveEntryErrorText(ProgramName);
  if (!lblMessage.Create(*this, {52, 10, kWidth - 62, 88}, message, wrap) ||
      !btnBrowse.Create(*this, {10, kButtonTop, 130, kButtonHeight}, "Browse the directory") ||
      !btnRemove.Create(*this, {kWidth - 170, kButtonTop, 80, kButtonHeight},
                        folderForm ? "Delete All" : "Remove Entry", widgets::OkButtonOptions()) ||
      !btnCancel.Create(*this, {kWidth - 85, kButtonTop, 75, kButtonHeight}, "Cancel",
                        widgets::CancelButtonOptions()) ||
      !chkBackup.Create(*this, {10, kButtonTop + kButtonHeight + 12, 250, 17}, "Backup this entry before deleting.",
                        ticked)) {
    return false;
  }
  Image1 = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_ICON, Scale(10), Scale(10), Scale(32),
                           Scale(32), Handle(), nullptr, nullptr, nullptr);
  if (Image1) SendMessageW(Image1, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_QUESTION)), 0);
  Bevel1 = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, Scale(10), Scale(kButtonTop - 8),
                           Scale(kWidth - 20), 2, Handle(), nullptr, nullptr, nullptr);
  SetDefaultButton(IDOK);
  SetCancelButton(IDCANCEL);
  btnBrowse.SetVisible(folderForm);
  chkBackup.SetVisible(!folderForm);
  // The dialog stays open while the folder is shown.
  btnBrowse.OnClick = [this] { found::CurrentPlatform().shell->Open(Folder); };
  return true;
}

}  // namespace uninst
