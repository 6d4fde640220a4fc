#include "app/vondrel_application.h"

#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include "app/erros_banco.h"

VondrelApplication::VondrelApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("vondrel");
  setApplicationDisplayName("vondrel");
  // Qt's own dialogs (files, folders) speak the operator's language when Qt's translations are
  // installed; without them they stay in English and everything else works the same.
  auto* traducao = new QTranslator(this);
  if (traducao->load("qtbase_pt_BR", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installTranslator(traducao);
}

bool VondrelApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    QMessageBox::critical(activeWindow(), applicationDisplayName(),
                          QString::fromStdString(erros_banco::paraOperador(e.what())).replace("\r\n", "\n"));
  } catch (...) {
    QMessageBox::critical(activeWindow(), applicationDisplayName(), "Erro inesperado.");
  }
  return false;
}
