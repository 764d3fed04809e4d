#include "uninstaller/win32/modifyentry.h"

#include <algorithm>

#include "foundation/functions.h"
#include "foundation/text.h"
#include "uninstaller/core/entrybackup.h"
#include "widgets/dialogs.h"
#include "widgets/metrics.h"

namespace uninst {

namespace {
constexpr const char* kNameCaption = "Name: ";
constexpr const char* kCommandCaption = "Command Line:";
}  // namespace

bool TfrmModify::Create(widgets::Form* owner, TResultData& entry) {
  using widgets::Scale;
  entry_ = &entry;
  widgets::FormOptions options;
  options.caption = "Properties";
  options.clientWidth = 400;
  options.clientHeight = 150;
  options.border = widgets::BorderStyle::Dialog;
  options.position = widgets::Position::OwnerCenter;
  options.owner = owner;
  options.className = "TfrmModify";
  if (!widgets::Form::Create(options)) return false;

  widgets::ButtonOptions okOptions;
  okOptions.isDefault = true;
  okOptions.id = IDOK;
  widgets::ButtonOptions cancel;
  cancel.isCancel = true;
  cancel.modalResult = widgets::ModalResult::Cancel;
  cancel.id = IDCANCEL;
  const bool ok = Label1.Create(*this, {8, 14, 80, 16}, kNameCaption) && Edit1.Create(*this, {90, 10, 302, 21}, "") &&
                  Label2.Create(*this, {8, 45, 80, 16}, kCommandCaption) &&
                  Edit2.Create(*this, {90, 41, 302, 21}, "") && Button1.Create(*this, {90, 68, 75, 25}, "Browse...") &&
                  BitBtn1.Create(*this, {236, 117, 75, 25}, "OK", okOptions) &&
                  BitBtn2.Create(*this, {317, 117, 75, 25}, "Cancel", cancel);
  if (!ok) return false;
  Bevel1 = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 0, 0, 10, 2, Handle(), nullptr,
                           nullptr, nullptr);
  Button1.OnClick = [this] { Button1Click(); };
  BitBtn1.OnClick = [this] { BitBtn1Click(); };

  // The captions show whole in the system's font, which may be wider than
  // the design's: the edits start after the wider one.
  const SIZE client = ClientSize();
  const int margin = Scale(8);
  const int captionWidth =
      std::max(widgets::FormTextWidth(kNameCaption), widgets::FormTextWidth(kCommandCaption)) + Scale(4);
  const int editLeft = std::max(Scale(90), margin + captionWidth + Scale(4));
  const int editWidth = client.cx - margin - editLeft;
  Label1.SetBounds(margin, Scale(14), captionWidth, Scale(16));
  Edit1.SetBounds(editLeft, Scale(10), editWidth, Scale(21));
  Label2.SetBounds(margin, Scale(45), captionWidth, Scale(16));
  Edit2.SetBounds(editLeft, Scale(41), editWidth, Scale(21));
  const auto width = [](const widgets::Button& b) {
    return std::max(Scale(75), widgets::FormTextWidth(b.Text().c_str()) + Scale(16));
  };
  Button1.SetBounds(editLeft, Scale(68), width(Button1), Scale(25));
  SetWindowPos(Bevel1, nullptr, margin, Scale(104), client.cx - 2 * margin, 2, SWP_NOZORDER | SWP_NOACTIVATE);
  const int cancelWidth = width(BitBtn2), okWidth = width(BitBtn1);
  BitBtn2.SetBounds(client.cx - margin - cancelWidth, Scale(117), cancelWidth, Scale(25));
  BitBtn1.SetBounds(client.cx - margin - cancelWidth - Scale(6) - okWidth, Scale(117), okWidth, Scale(25));

  // As the key holds them now, not as the list remembers them.
  reg_ = OpenEntryForEdit(entry.Key());
  const EntryProperties now = ReadEntryProperties(*reg_);
  Edit1.SetText(now.displayName);
  Edit2.SetText(now.uninstallString);
  return true;
}

void TfrmModify::Button1Click() {
  widgets::FileDialogOptions options;
  options.filter = "Progrmas (*.exe;*.com;*.bat)|*.exe;*.com;*.bat|All files (*.*)|*.*";
  options.overwritePrompt = false;
  const std::optional<std::string> chosen = widgets::OpenFileDialog(options);
  if (chosen) Edit2.SetText(*chosen);
}

void TfrmModify::BitBtn1Click() {
  const std::string command = found::Trim(Edit2.Text());
  if (!found::CommandLineTargetExists(command, found::Tool::UninstallManager) &&
      widgets::MessageDlg("The Command Line you entered may be invalid.Are you sure you still want to continue?",
                          widgets::MsgDlgType::Warning,
                          widgets::MsgDlgButtons::OkCancel) != widgets::ModalResult::Ok) {
    return;
  }
  try {
    WriteEntryProperties(*reg_, Edit1.Text(), Edit2.Text());
  } catch (const found::ERegistryException& error) {
    // Reported as every registry failure is; the dialog stays open.
    widgets::ShowException(error);
    return;
  }
  entry_->UninstallCommand = command;
  SetModalResult(widgets::ModalResult::Ok);
}

}  // namespace uninst
