#include "uninstaller/win32/uninstallselected.h"

#include "uninstaller/core/bulkuninstall.h"

namespace uninst {

namespace {

constexpr int kWidth = 400;
constexpr int kMargin = 8;

}  // namespace

bool TfrmUninstallSelected::Create(widgets::Form* owner, const std::vector<std::string>& names, int quietCount) {
  widgets::FormOptions options;
  options.caption = "Uninstall selected";
  options.clientWidth = kWidth;
  options.clientHeight = 290;
  options.border = widgets::BorderStyle::Dialog;
  options.position = widgets::Position::OwnerCenter;
  options.owner = owner;
  options.className = "TfrmUninstallSelected";
  if (!widgets::Form::Create(options)) return false;

  constexpr int inner = kWidth - 2 * kMargin;
  widgets::LabelOptions wrap;
  wrap.wordWrap = true;
  widgets::ListViewOptions list;
  list.showHeader = false;
  const int count = static_cast<int>(names.size());
  if (!Label1.Create(*this, {kMargin, kMargin, inner, 16},
                     "The uninstallers of these programs run one after another:", wrap) ||
      !ListView1.Create(*this, {kMargin, 28, inner, 150}, "Programs to uninstall", list) ||
      !Label2.Create(*this, {kMargin, 186, inner, 28}, QuietCapableText(quietCount, count), wrap) ||
      !chkQuiet.Create(*this, {kMargin, 218, inner, 17}, "Quietly, where the program allows it") ||
      !btnUninstall.Create(*this, {kWidth - kMargin - 160, 252, 75, 25}, "Uninstall", widgets::OkButtonOptions()) ||
      !btnCancel.Create(*this, {kWidth - kMargin - 75, 252, 75, 25}, "Cancel", widgets::CancelButtonOptions())) {
    return false;
  }
  SetDefaultButton(IDOK);
  SetCancelButton(IDCANCEL);
  chkQuiet.SetEnabled(quietCount > 0);

  ListView1.AddColumn("Program", inner - 24);
  ListView1.BeginUpdate();
  for (const std::string& name : names) (void)ListView1.AddItem(name);
  ListView1.EndUpdate();
  ListView1.FitColumn(0, 0);  // a long name scrolls sideways, not cut short
  return true;
}

}  // namespace uninst
