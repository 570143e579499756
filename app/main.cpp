// The window program: the application titled "Lumbrit", its main window, the folder picker the
// window opens, and the message loop. Closing the main window (or SIGINT, SIGTERM, SIGHUP) ends
// the loop; destroying the window then saves the settings.
#include <QApplication>
#include <memory>

#include "platform/os/Interruption.h"
#include "ui/SelPath.h"
#include "ui/Unit1.h"

int main(int argc, char* argv[]) {
  // Caught before the window is made, which watches for them.
  korvex::CatchInterruptions();
  QApplication application(argc, argv);
  // The application's title: the error boxes' caption. (A display name would also be appended to
  // every window's caption, the folder picker's "Select Path" among them.)
  QApplication::setApplicationName(QStringLiteral("Lumbrit"));

  // The main window, its settings file and log beside this executable.
  auto Form1 = std::make_unique<korvex::TForm1>(QCoreApplication::applicationFilePath().toStdString());
  // The folder picker, made hidden and reused at every opening.
  auto FormSelPath = std::make_unique<korvex::TFormSelPath>();
  Form1->SetFolderPicker(FormSelPath.get());

  Form1->show();
  return QApplication::exec();
}
