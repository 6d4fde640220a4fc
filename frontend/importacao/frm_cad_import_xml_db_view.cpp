/*
 * Builds the window body with one button, kept to the left by the stretch after it, whose click
 * reaches the controller's butnAbrirXMLClick through rodar.
 */
#include "frontend/importacao/frm_cad_import_xml_db_view.h"

#include <QHBoxLayout>

FrmCadImportXmlDBView::FrmCadImportXmlDBView(FrmCadImportXmlDB& controlador, QtUi& ui, QWidget* dono)
    : FrmCadModView(controlador, ui, dono), c_(controlador) {
  auto* linha = new QHBoxLayout(corpo);
  butnAbrirXML = botao("Abrir arquivo", corpo);
  butnAbrirXML->setObjectName("butnAbrirXML");
  linha->addWidget(butnAbrirXML);
  linha->addStretch(1);
  connect(butnAbrirXML, &QPushButton::clicked, this, [this] { rodar([this] { c_.butnAbrirXMLClick(); }); });
  atualizar();
}
