#include "uninstaller/win32/bulksummary.h"

namespace uninst {

namespace {

constexpr int kWidth = 600;
constexpr int kMargin = 8;
constexpr int kInner = kWidth - 2 * kMargin;
constexpr int kProgramWidth = 180;  // at the least
constexpr int kFolderWidth = 320;

}  // namespace

bool TfrmBulkSummary::Create(widgets::Form* owner, const BulkSummary& summary) {
  folders_ = summary.folders;
  const bool withFolders = !folders_.empty();
  // Without folders the window ends below the programs.
  const int buttonTop = withFolders ? 336 : 196;
  widgets::FormOptions options;
  options.caption = "Uninstall Summary";
  options.clientWidth = kWidth;
  options.clientHeight = buttonTop + 25 + kMargin;
  options.border = widgets::BorderStyle::Dialog;
  options.position = widgets::Position::OwnerCenter;
  options.owner = owner;
  options.className = "TfrmBulkSummary";
  if (!widgets::Form::Create(options)) return false;

  widgets::LabelOptions wrap;
  wrap.wordWrap = true;
  widgets::ListViewOptions boxes;
  boxes.checkBoxes = true;
  if (!Label1.Create(*this, {kMargin, kMargin, kInner, 16}, "What became of the chosen programs:", wrap) ||
      !ListView1.Create(*this, {kMargin, 28, kInner, 160}, "Programs") ||
      !Label2.Create(
          *this, {kMargin, 196, kInner, 28},
          "These folders were left behind. The ticked ones go to the Recycle Bin when you click OK:", wrap) ||
      !ListView2.Create(*this, {kMargin, 228, kInner, 100}, "Folders left behind", boxes) ||
      !btnOK.Create(*this, {kWidth - kMargin - (withFolders ? 160 : 75), buttonTop, 75, 25}, "OK",
                    widgets::OkButtonOptions()) ||
      !btnCancel.Create(*this, {kWidth - kMargin - 75, buttonTop, 75, 25}, "Cancel", widgets::CancelButtonOptions())) {
    return false;
  }
  SetDefaultButton(IDOK);
  SetCancelButton(withFolders ? IDCANCEL : IDOK);
  Label2.SetVisible(withFolders);
  ListView2.SetVisible(withFolders);
  btnCancel.SetVisible(withFolders);

  // Each text whole: a long name or path widens its column and the list
  // scrolls sideways.
  ListView1.AddColumn("Program", kProgramWidth);
  ListView1.AddColumn("Result", kInner - kProgramWidth);
  ListView1.BeginUpdate();
  for (const BulkResult& result : summary.results) {
    const int item = ListView1.AddItem(result.programName);
    if (item >= 0) ListView1.SetItemText(item, 1, BulkOutcomeText(result));
  }
  ListView1.EndUpdate();
  ListView1.FitColumn(0, kProgramWidth);
  ListView1.FitColumn(1, 0);

  ListView2.AddColumn("Folder", kFolderWidth);
  ListView2.AddColumn("Left by", kInner - kFolderWidth);
  ListView2.BeginUpdate();
  for (const LeftoverOffer& offer : folders_) {
    const int item = ListView2.AddItem(offer.folder, -1, static_cast<LPARAM>(&offer - folders_.data()));
    if (item < 0) continue;
    ListView2.SetItemText(item, 1, offer.programName);
    ListView2.SetChecked(item, offer.ticked);
  }
  ListView2.EndUpdate();
  ListView2.FitColumn(0, kFolderWidth);
  ListView2.FitColumn(1, 0);
  return true;
}

std::vector<LeftoverOffer> TfrmBulkSummary::Folders() const {
  std::vector<LeftoverOffer> folders;
  for (int item = 0; item < ListView2.Count(); ++item) {
    const auto index = static_cast<size_t>(ListView2.ItemData(item));
    if (index >= folders_.size()) continue;
    LeftoverOffer offer = folders_[index];
    offer.ticked = ListView2.Checked(item);
    folders.push_back(offer);
  }
  return folders;
}

}  // namespace uninst
