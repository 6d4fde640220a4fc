/*
 * Builds the form that takes the new total and starts the import. Each change of the total is
 * copied to the controller at once, so carregarXML, reached through the button, divides the
 * current value by the origin's products total: 1.500,00 over 1.000,00 gives a factor of 1.5.
 */
#include "frontend/importacao/frm_redirecionar_nfe_view.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLocale>
#include <QVBoxLayout>

FrmRedirecionarNfeView::FrmRedirecionarNfeView(FrmRedirecionarNfe& c, QtUi& ui, QWidget* dono)
    : FormView(c, ui, dono), c_(c) {
  auto* tudo = new QVBoxLayout(this);
  tudo->setContentsMargins(0, 0, 0, 0);
  tudo->addWidget(criarPainelTitulo());
  lblCaptionForm->setText(kTitulo);
  cancelarComEscapeEX();
  auto* corpo = new QWidget(this);
  auto* form = new QFormLayout(corpo);
  edtTotalNota = new QDoubleSpinBox(corpo);
  edtTotalNota->setObjectName("edtTotalNota");
  // A currency edit: pt-BR digits, two decimals, no arrows.
  edtTotalNota->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
  edtTotalNota->setDecimals(2);
  edtTotalNota->setRange(0, 999999999999.99);
  edtTotalNota->setGroupSeparatorShown(true);
  edtTotalNota->setButtonSymbols(QAbstractSpinBox::NoButtons);
  edtTotalNota->setAlignment(Qt::AlignRight);
  // Set before valueChanged is connected, so showing the initial value does not write back to the
  // controller.
  edtTotalNota->setValue(c_.edtTotalNota.toDouble());
  form->addRow("Valor da Nota", edtTotalNota);
  butnAbrirXML = botao("Abrir arquivo NF-e Origem", corpo);
  butnAbrirXML->setObjectName("butnAbrirXML");
  form->addRow(butnAbrirXML);
  tudo->addWidget(corpo, 1);
  connect(edtTotalNota, &QDoubleSpinBox::valueChanged, this,
          [this](double v) { c_.edtTotalNota = platform::Currency::fromDouble(v); });
  connect(butnAbrirXML, &QPushButton::clicked, this, [this] { rodar([this] { c_.butnAbrirXMLClick(); }); });
}

// The base class sees the key only when enterParaProximo returns false.
bool FrmRedirecionarNfeView::FormShortCut(QKeyEvent* e) { return enterParaProximo(e) || FormView::FormShortCut(e); }
