/*
 * Carries every handler of a modal window to its controller and back. executar blocks in exec; the
 * first show runs aoMostrar through rodar, and buttons wired with rodar take the same path: the
 * handler runs, depoisDoHandler repaints, then asks the controller whether the window closes. An
 * agreed close ends in terminar, which stores the result executar returns. Key presses pass an
 * event filter that offers them to FormShortCut before the focused control.
 */
#include "app/form_view.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>

void mostrarTexto(QLineEdit* edit, const std::string& texto) {
  QString t = QString::fromStdString(texto);
  if (edit->text() != t) edit->setText(t);
}

QPushButton* botao(const QString& texto, QWidget* pai) {
  auto* b = new QPushButton(texto, pai);
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}

FormView::FormView(FormController& controller, QtUi& ui, QWidget* dono)
    : QDialog(dono, Qt::Dialog | Qt::FramelessWindowHint), controller_(controller), ui_(ui) {
  ui_.setDono(this);
  controller_.onChange = [this] { atualizar(); };
}

// The controller is only referenced and may outlive the window; without this, a later changed()
// would call atualizar on a destroyed object.
FormView::~FormView() { controller_.onChange = nullptr; }

ModalResult FormView::executar() {
  resultado_ = ModalResult::None;
  exec();
  // None here means exec ended without passing through terminar; the caller gets Cancel, so it
  // never has to handle None.
  return resultado_ == ModalResult::None ? ModalResult::Cancel : resultado_;
}

bool FormView::focarLegenda(const std::string& caption) {
  QString procurada = QString::fromStdString(caption);
  // "Percentual (PIS)": the caption of a box on several pages, with the page in brackets.
  QWidget* pagina = nullptr;
  if (procurada.endsWith(')') && procurada.contains(" (")) {
    // For "Percentual (PIS)", 16 characters, abre is 10: the title is the 3 characters from 12,
    // "PIS", and the caption is cut to "Percentual". When no tab has that title, the brackets
    // count as part of the caption and the whole text is searched.
    const qsizetype abre = procurada.lastIndexOf(" (");
    const QString titulo = procurada.mid(abre + 2, procurada.size() - abre - 3);
    for (QTabWidget* abas : findChildren<QTabWidget*>())
      for (int i = 0; i < abas->count(); ++i)
        if (abas->tabText(i).remove('&') == titulo) pagina = abas->widget(i);
    if (pagina) procurada = procurada.left(abre);
  }
  for (QFormLayout* f : findChildren<QFormLayout*>()) {
    for (int linha = 0; linha < f->rowCount(); ++linha) {
      QLayoutItem* rotulo = f->itemAt(linha, QFormLayout::LabelRole);
      QLayoutItem* campo = f->itemAt(linha, QFormLayout::FieldRole);
      auto* l = rotulo ? qobject_cast<QLabel*>(rotulo->widget()) : nullptr;
      QWidget* w = campo ? campo->widget() : nullptr;
      // A disabled box cannot take the focus, so the search goes on to a later row with the same
      // label.
      if (!l || !w || !w->isEnabled()) continue;
      // A label "&Valor:" compares as "Valor"; the caption searched for gets no such trimming.
      QString t = l->text().remove('&').trimmed();
      if (t.endsWith(':')) t.chop(1);
      if (t != procurada || (pagina && !pagina->isAncestorOf(w))) continue;
      // A box on a page not shown: its page first.
      for (QTabWidget* abas : findChildren<QTabWidget*>())
        for (int i = 0; i < abas->count(); ++i)
          if (abas->widget(i)->isAncestorOf(w)) abas->setCurrentIndex(i);
      w->setFocus();
      auto* edit = qobject_cast<QLineEdit*>(w);
      // lineEdit() is null for a combo box that is not editable: it gets the focus with nothing
      // selected.
      if (auto* cb = qobject_cast<QComboBox*>(w)) edit = cb->lineEdit();
      if (edit) edit->selectAll();
      return true;
    }
  }
  return false;
}

void FormView::depoisDoHandler() {
  atualizar();
  // None covers both a handler that asked for no close and a FormCloseQuery that refused; the
  // window stays open either way.
  ModalResult r = controller_.fecharSePedido();
  if (r != ModalResult::None) terminar(r);
}

void FormView::terminar(ModalResult r) {
  resultado_ = r;
  // exec knows only Accepted and Rejected, so the ModalResult itself travels in resultado_.
  QDialog::done(r == ModalResult::Ok ? QDialog::Accepted : QDialog::Rejected);
}

// QDialog::reject is not called: when the controller refuses, nothing hides the window.
void FormView::reject() {
  ModalResult r = controller_.fechar(ModalResult::Cancel);
  if (r != ModalResult::None) terminar(r);
}

QWidget* FormView::criarPainelTitulo() {
  auto* painel = new QWidget(this);
  painel->setObjectName("pnlTitulo");
  painel->setAutoFillBackground(true);
  QPalette pal = painel->palette();
  pal.setColor(QPalette::Window, QColor(60, 141, 188));
  pal.setColor(QPalette::WindowText, Qt::white);
  painel->setPalette(pal);
  auto* linha = new QHBoxLayout(painel);
  linha->setContentsMargins(8, 4, 4, 4);
  auto* figura = new QLabel(painel);
  figura->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(24, 24));
  lblCaptionForm = new QLabel(painel);
  lblCaptionForm->setObjectName("lblCaptionForm");
  QFont f = lblCaptionForm->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 3);
  lblCaptionForm->setFont(f);
  btnCloseForm = botao("X", painel);
  btnCloseForm->setObjectName("btnCloseForm");
  btnCloseForm->setFixedWidth(32);
  // Without focus, the "X" is skipped by Tab and by Enter's move to the next control, and clicking
  // it leaves the focus where it was.
  btnCloseForm->setFocusPolicy(Qt::NoFocus);
  linha->addWidget(figura);
  linha->addWidget(lblCaptionForm, 1);
  linha->addWidget(btnCloseForm);
  return painel;
}

void FormView::showEvent(QShowEvent* e) {
  // The key handling covers every control the window has by now, derived windows' included.
  installEventFilter(this);
  for (QWidget* w : findChildren<QWidget*>()) {
    // Showing the window again does not double the filter: Qt drops the earlier installation of
    // the same object.
    w->installEventFilter(this);
    if (auto* b = qobject_cast<QPushButton*>(w)) b->setAutoDefault(false);
  }
  QDialog::showEvent(e);
  if (!mostrado_) {
    // Set before the handler runs, so another show event arriving meanwhile cannot start aoMostrar
    // twice.
    mostrado_ = true;
    rodar([this] { aoMostrar(); });
  }
}

bool FormView::eventFilter(QObject* alvo, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    // Keys reach the focused control first; one it does not use travels up to the window. The
    // window's keys are handled at the focused control, and again at the window for keys that
    // did not start there (FormShortCut leaves a key it did not use untouched, so a second look
    // changes nothing).
    QWidget* foco = focusWidget() ? focusWidget() : this;
    if (alvo == foco || alvo == this) {
      // Stays false if FormShortCut throws, so the key does not count as used.
      bool usada = false;
      protegido(ui_, [&] { usada = FormShortCut(static_cast<QKeyEvent*>(e)); });
      if (usada) return true;
    }
  }
  return QDialog::eventFilter(alvo, e);
}

bool FormView::FormShortCut(QKeyEvent* e) {
  if (e->key() != Qt::Key_Escape) return false;
  if (escapeCancela_) reject();
  // Escape counts as used even when it does nothing; otherwise QDialog's own key handling would
  // call reject and close the window.
  return true;
}

void FormView::cancelarComEscapeEX() {
  escapeCancela_ = true;
  if (btnCloseForm) connect(btnCloseForm, &QPushButton::clicked, this, [this] { reject(); });
}

bool FormView::enterParaProximo(QKeyEvent* e) {
  if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
  QWidget* foco = focusWidget();
  if (qobject_cast<QPlainTextEdit*>(foco) || qobject_cast<QTextEdit*>(foco)) return false;
  focusNextChild();
  return true;
}
