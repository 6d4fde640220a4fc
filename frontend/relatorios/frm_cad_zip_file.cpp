#include "frontend/relatorios/frm_cad_zip_file.h"

#include <QSqlRecord>

#include "app/ui.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/pastas_fiscais.h"
#include "frontend/relatorios/arquivos_xml.h"
#include "platform/clock.h"

void FrmCadZipFile::FormCreate() {
  FrmCadMod::FormCreate();
  caption = lblCaptionForm = "Arquivo ZIP das notas";
  DirectoryEdit1 = frontend::pastas::ZIP().string();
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
  // The period's documents from the shop's archive (any station's notes), else this station's copy.
  // A cancelled note goes with its events; the voidings of the period of both models with them.
  std::vector<frontend::arquivos_xml::NotaDoPeriodo> notas;
  for (const QSqlRecord& r : dmNFE_.qryNfeZip(DateEdit1, DateEdit2))
    notas.push_back({r.value("CHAVENFE").toString().toStdString(), {},
                     r.value("EMITIDA").toString() == "C" || r.value("CANCELADA").toString() == "S"});
  arquivoZip = frontend::arquivos_xml::nomeZipJanela(DateEdit1);
  const auto r = frontend::arquivos_xml::arquivarXml(dmNFE_.dmDb(), arquivoZip, notas, ui_,
                                                     frontend::arquivos_xml::Periodo{DateEdit1, DateEdit2});
  entradas = r.entradas;
  deFora = r.deFora;
  mensagem = frontend::arquivos_xml::mensagemGravado(arquivoZip, r);
  // Where the file went and what it holds; the notes left out, when any, named after it.
  ui_.message(mensagem, deFora.empty() ? Ui::Icon::Information : Ui::Icon::Warning);
}
