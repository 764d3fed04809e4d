// uninstaller.exe: the uninstall manager's entry point. Without arguments it
// is the window; with arguments it runs the command line and shows none.
#include <windows.h>

#include "foundation/backends/win32/win32_console.h"
#include "foundation/backends/win32/win32_platform.h"
#include "foundation/globals.h"
#include "uninstaller/core/commandline.h"
#include "uninstaller/win32/main.h"
#include "widgets/application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  found::Win32Platform platform;
  platform.Install();
  found::InitGlobalVars();

  if (const std::vector<std::string> args = found::ProgramArguments(); !args.empty()) {
    found::Win32Console console;
    return uninst::RunUninstallerCommandLine(args, console);
  }

  widgets::Application app;
  app.SetTitle("Uninstall Manager");
  app.SetHelpFile(uninst::ProgramFolder() + "help.chm");
  uninst::TfrmUninstaller frmUninstaller(app.Dispatcher());
  if (!frmUninstaller.Create()) return 1;
  app.SetMainForm(frmUninstaller);
  return app.Run();
}
