#include "frontend/relatorios/frm_cad_zip_file.h"

#include <QSqlRecord>

#include "app/ui.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/relatorios/arquivos_xml.h"
#include "platform/clock.h"

void FrmCadZipFile::FormCreate() {
  FrmCadMod::FormCreate();
  lblCaptionForm = "NFC-e   .   ZIP";
  const platform::Date hoje = ctx.clock.today();
  DateEdit1 = platform::Date(hoje.year, hoje.month, 1);
  DateEdit2 = platform::Date(hoje.year, hoje.month, platform::daysInMonth(hoje.year, hoje.month));
}

void FrmCadZipFile::BtnGravarClick() {
  FrmCadMod::BtnGravarClick();
  CriarARquivoZip();
}

void FrmCadZipFile::CriarARquivoZip() {
  BusyCursor ampulheta(ui_);
  std::vector<std::string> chaves;
  for (const QSqlRecord& r : dmNFE_.qryNfeZip(DateEdit1, DateEdit2))
    chaves.push_back(r.value("CHAVENFE").toString().toStdString());
  arquivoZip = frontend::arquivos_xml::nomeZipJanela(DateEdit1);
  entradas = frontend::arquivos_xml::arquivarXml(arquivoZip, chaves, ui_);
}
