#include "uninstaller/win32/find.h"

#include "uninstaller/core/listservices.h"
#include "uninstaller/win32/main.h"
#include "widgets/dialogs.h"
#include "widgets/metrics.h"

namespace uninst {

bool TfrmFind::Create() {
  widgets::FormOptions options;
  options.caption = "Find";
  options.clientWidth = 330;
  options.clientHeight = 72;
  options.border = widgets::BorderStyle::Dialog;
  options.position = widgets::Position::OwnerCenter;
  options.owner = &main_;
  options.className = "TfrmFind";
  if (!widgets::Form::Create(options)) return false;
  // Stays on top of the others while the user works in the list.
  SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  widgets::ButtonOptions findNext;
  findNext.isDefault = true;
  findNext.id = IDOK;
  widgets::ButtonOptions cancel;
  cancel.isCancel = true;
  cancel.id = IDCANCEL;
  if (!Label1.Create(*this, {10, 14, 60, 14}, "Find what: ") || !Edit1.Create(*this, {72, 11, 160, 21}, "") ||
      !btnFindNext.Create(*this, {244, 8, 75, 25}, "Find Next", findNext) ||
      !btnCancel.Create(*this, {244, 38, 75, 25}, "Cancel", cancel)) {
    return false;
  }
  Edit1.OnChange = [this] { position_ = 0; };
  btnFindNext.OnClick = [this] { FindNextClick(); };
  btnCancel.OnClick = [this] { Close(); };
  OnShow = [this] { Edit1.Focus(); };
  return true;
}

void TfrmFind::SetSearchText(const std::string& text) {
  Edit1.SetText(text);
  const auto end = static_cast<LPARAM>(text.size());
  SendMessageW(Edit1.Handle(), EM_SETSEL, static_cast<WPARAM>(end), end);
  position_ = 0;
}

void TfrmFind::FindNextClick() {
  const std::optional<int> row =
      FindNextProgram(main_.Programs(), Edit1.Text(), position_ < 0 ? 0 : position_, main_.ShownRowCount());
  if (!row) {
    widgets::MessageDlg("The search string could not found.", widgets::MsgDlgType::Warning,
                        widgets::MsgDlgButtons::Ok);
    position_ = 0;
    return;
  }
  main_.SelectRow(*row);
  // The found row in the middle of the list.
  const RECT rect = main_.vTree1.RowRect(*row);
  const int page = main_.vTree1.ClientSize().cy;
  const POINT offset = main_.vTree1.ScrollOffset();
  main_.vTree1.ScrollTo(offset.x, offset.y + rect.top - (page - (rect.bottom - rect.top)) / 2);
  main_.PlaceRowControls();
  position_ = *row + 1;
}

}  // namespace uninst
