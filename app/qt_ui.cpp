#include "app/qt_ui.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/botao_em_foco.h"
#include "app/escolhas_operador.h"
#include "app/window_factory.h"
#include "platform/db/db_session.h"

using platform::db::fromQ;
using platform::db::toQ;

namespace {
// Texts of the program carry Windows line breaks; dialogs want plain ones.
QString texto(const std::string& s) { return toQ(s).replace("\r\n", "\n"); }

QString titulo(const std::string& caption) {
  return caption.empty() ? QApplication::applicationDisplayName() : toQ(caption);
}

std::optional<std::string> escolha(const QString& s) {
  if (s.isEmpty()) return std::nullopt;
  return fromQ(s);
}
}  // namespace

QtUi::~QtUi() = default;

void QtUi::message(const std::string& text, Icon icon, const std::string& caption) {
  static const QMessageBox::Icon icones[] = {QMessageBox::Information, QMessageBox::Warning,
                                             QMessageBox::Critical, QMessageBox::Question};
  // A server's refusal that a road passed on as it came reaches the clerk in a sentence.
  QMessageBox box(icones[static_cast<int>(icon)], titulo(caption), texto(erros_banco::paraOperador(text)),
                  QMessageBox::NoButton, dono_);
  box.addButton("OK", QMessageBox::AcceptRole);
  box.exec();
}

bool perguntarSimNao(QWidget* dono, const std::string& text, const std::string& caption, bool padraoSim) {
  QMessageBox box(QMessageBox::Question, titulo(caption), texto(text), QMessageBox::NoButton, dono);
  QPushButton* sim = box.addButton("&Sim", QMessageBox::YesRole);
  QPushButton* nao = box.addButton("&Não", QMessageBox::NoRole);
  box.setDefaultButton(padraoSim ? sim : nao);
  box.setEscapeButton(nao);
  botao_em_foco::moldurarFoco(&box);
  box.exec();
  return box.clickedButton() == sim;
}

bool QtUi::confirm(const std::string& text, const std::string& caption) {
  return perguntarSimNao(dono_, text, caption, true);
}

std::optional<std::string> QtUi::inputBox(const std::string& caption, const std::string& prompt,
                                          const std::string& value) {
  QInputDialog d(dono_);
  d.setWindowTitle(titulo(caption));
  d.setLabelText(texto(prompt));
  d.setTextValue(toQ(value));
  d.setOkButtonText("OK");
  d.setCancelButtonText("Cancelar");
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  return fromQ(d.textValue());
}

std::optional<std::string> QtUi::pickOpenFile(const std::string& caption, const std::string& filter,
                                              const std::string& folder) {
  return escolha(QFileDialog::getOpenFileName(dono_, titulo(caption), toQ(folder), toQ(filter)));
}

std::optional<std::string> QtUi::pickSaveFile(const std::string& caption, const std::string& filter,
                                              const std::string& fileName) {
  return escolha(QFileDialog::getSaveFileName(dono_, titulo(caption), toQ(fileName), toQ(filter)));
}

std::optional<std::string> QtUi::pickFolder(const std::string& caption, const std::string& folder) {
  return escolha(QFileDialog::getExistingDirectory(dono_, titulo(caption), toQ(folder)));
}

WindowResult QtUi::openWindow(const std::string& window, const WindowArgs& args) {
  return janelas_.abrir(window, dono_, args, *this);
}

void QtUi::setBusy(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void QtUi::progress(const std::string& text, int done, int total) {
  if (!progresso_) {
    // Over a modal window the operator works in (a wait met inside the till) the dialog is modal to
    // the whole program, so that window does not block its button.
    const bool sobreModal = QApplication::activeModalWidget() != nullptr;
    progresso_ = std::make_unique<QProgressDialog>(dono_);
    progresso_->setWindowTitle(QApplication::applicationDisplayName());
    progresso_->setCancelButton(nullptr);
    progresso_->setWindowModality(sobreModal ? Qt::ApplicationModal : Qt::WindowModal);
    progresso_->setMinimumDuration(0);
  }
  progresso_->setLabelText(texto(text));
  progresso_->setRange(0, total);  // 0..0: a busy bar for work of unknown length
  progresso_->setValue(total > 0 ? std::min(done, total) : 0);
  progresso_->show();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtUi::progressEnd() {
  progresso_.reset();
  cancelavel_ = false;
}

bool QtUi::progressCanceled() { return botaoDoProgresso(QStringLiteral("Cancelar")); }

bool QtUi::progressExit() { return botaoDoProgresso(QStringLiteral("Sair")); }

bool QtUi::botaoDoProgresso(const QString& texto) {
  if (!progresso_) return false;
  if (!cancelavel_) {
    // Work that asks can stop: from now on its dialog offers the button.
    progresso_->setCancelButtonText(texto);
    cancelavel_ = true;
  }
  // The dialog is window-modal: only its own button takes the operator's input here.
  QApplication::processEvents();
  return progresso_->wasCanceled();
}
