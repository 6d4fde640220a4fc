/*
 * Lays out the number boxes and bet buttons over the controller. Typing goes straight into Edit, a
 * button runs its bet through rodar, and atualizar copies Edit back into the boxes.
 */
#include "app/admin/frm_mega_sena_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

FrmMegaSenaView::FrmMegaSenaView(FrmMegaSena& c, QtUi& ui, QWidget* dono) : FormView(c, ui, dono), c_(c) {
  auto* tudo = new QVBoxLayout(this);
  tudo->setContentsMargins(0, 0, 0, 0);
  tudo->addWidget(criarPainelTitulo());
  auto* caixas = new QHBoxLayout;
  caixas->setContentsMargins(12, 12, 12, 4);
  for (size_t i = 0; i < edits_.size(); ++i) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString("Edit%1").arg(i + 1));
    e->setMaxLength(2);
    e->setFixedWidth(40);
    e->setAlignment(Qt::AlignCenter);
    caixas->addWidget(e);
    // textEdited fires for the user's typing and not when code sets the text, so filling a box
    // from Edit does not write back into it.
    connect(e, &QLineEdit::textEdited, this, [this, i](const QString& t) { c_.Edit[i] = t.toStdString(); });
    edits_[i] = e;
  }
  tudo->addLayout(caixas);
  auto* botoes = new QHBoxLayout;
  botoes->setContentsMargins(12, 4, 12, 12);
  const std::pair<const char*, void (FrmMegaSena::*)()> apostas[] = {
      {"Apostar 6", &FrmMegaSena::apostarSeis},
      {"Apostar 7", &FrmMegaSena::apostarSete},
      {"Apostar 8", &FrmMegaSena::apostarOito},
  };
  for (const auto& [texto, handler] : apostas) {
    auto* b = botao(texto, this);
    // The digit follows the eight characters of "Apostar ", so "Apostar 7" gives btnApostar7; a
    // reworded caption must keep it at index 8.
    b->setObjectName(QString("btnApostar%1").arg(texto[8]));
    botoes->addWidget(b);
    // The member pointer is copied into h because the click comes after the local array apostas is
    // gone.
    connect(b, &QPushButton::clicked, this, [this, h = handler] { rodar([this, h] { (c_.*h)(); }); });
  }
  tudo->addLayout(botoes);
  connect(btnCloseForm, &QPushButton::clicked, this,
          [this] { rodar([this] { c_.modalResult = ModalResult::Cancel; }); });
}

void FrmMegaSenaView::atualizar() {
  lblCaptionForm->setText(QString::fromStdString(c_.lblCaptionForm));
  for (size_t i = 0; i < edits_.size(); ++i) mostrarTexto(edits_[i], c_.Edit[i]);
}
