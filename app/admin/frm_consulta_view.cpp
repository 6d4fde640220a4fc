/*
 * Ties the query window's widgets to the controller: typing copies the memo into Memo1, atualizar
 * copies Memo1 back, and Enter in the memo runs the query, whose result the grid reads straight
 * from minhaqry.
 */
#include "app/admin/frm_consulta_view.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include "app/grade_view.h"

FrmConsultaView::FrmConsultaView(FrmConsulta& c, QtUi& ui, QWidget* dono) : FormView(c, ui, dono), c_(c) {
  auto* tudo = new QVBoxLayout(this);
  tudo->setContentsMargins(0, 0, 0, 0);
  tudo->addWidget(criarPainelTitulo());
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo1");
  tudo->addWidget(memo_, 1);
  grade_ = new QTableView(this);
  grade_->setObjectName("DBGrid1");
  criarGrade(grade_, &c.minhaqry, true);
  tudo->addWidget(grade_, 2);
  connect(memo_, &QPlainTextEdit::textChanged, this, [this] { c_.Memo1 = memo_->toPlainText().toStdString(); });
  connect(btnCloseForm, &QPushButton::clicked, this,
          [this] { rodar([this] { c_.modalResult = ModalResult::Cancel; }); });
  resize(780, 520);
}

void FrmConsultaView::atualizar() {
  lblCaptionForm->setText(QString::fromStdString(c_.lblCaptionForm));
  // Setting the text, even to the same value, would send the cursor to the start and drop the undo
  // history, so an equal text is left alone.
  if (memo_->toPlainText().toStdString() != c_.Memo1) memo_->setPlainText(QString::fromStdString(c_.Memo1));
}

bool FrmConsultaView::FormShortCut(QKeyEvent* e) {
  // Key_Enter is the keypad's key. With the focus outside the memo, both go to the base class.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() == memo_) {
    rodar([this] { c_.executarConsulta(); });
    return false;  // the memo still gets its line break
  }
  return FormView::FormShortCut(e);
}
