#include "frontend/relatorios/frm_rel_nfe.h"

#include <QDate>
#include <QSqlRecord>

#include "platform/report/pdf_export.h"
#include "platform/report/preview/preview_port.h"
#include "platform/report/report_preparer.h"
#include "platform/text.h"

using namespace platform::report;

namespace {

constexpr char kDinheiro[] = "#,##0.00";

std::string texto(const QSqlRecord& r, const char* campo) {
  const QVariant v = r.value(campo);
  return v.isNull() ? std::string() : v.toString().toStdString();
}

}  // namespace

std::vector<FrmRelNfe::Linha> FrmRelNfe::linhasDe(const QSqlQueryModel& qryPesNfe) {
  std::vector<Linha> linhas;
  linhas.reserve(static_cast<size_t>(qryPesNfe.rowCount()));
  for (int i = 0; i < qryPesNfe.rowCount(); ++i) {
    const QSqlRecord r = qryPesNfe.record(i);
    const QDate d = r.value("DATA_EMI").toDate();
    linhas.push_back({d.isValid() ? platform::Date(d.year(), d.month(), d.day()) : platform::Date(), texto(r, "NUMERO"),
                      texto(r, "CHAVENFE"), r.value("VALOR_NF").toDouble(), texto(r, "NATOP")});
  }
  return linhas;
}

FrmRelNfe::FrmRelNfe(std::vector<Linha> linhas) : linhas_(std::move(linhas)) { montar(); }

void FrmRelNfe::montar() {
  BandReport& r = qrRelNfe;
  r.title = "Relatório de NF-e";
  r.page = PageSetup::a4Portrait();
  r.page.setMargins(10);
  r.units = Units::pixels();
  const double largura = r.bandWidth();
  const FontSpec titulo{"Arial", 14, 0, true};
  const FontSpec normal{"Arial", 9};
  const FontSpec negrito{"Arial", 9, 0, true};

  r.beforePrint = [this](BandReport&) {
    linha_ = -1;
    totalPeriodo_ = 0;
  };
  r.nextRecord = [this] { return ++linha_ < static_cast<int>(linhas_.size()); };

  Band& b1 = r.addBand(BandKind::Title, "QRBand1", 86);
  b1.add(Element::label("QRLabel1", 0, 4, largura, 24, "", titulo, Align::Centre));
  b1.add(Element::label("QRLabel2", 0, 30, largura, 18, "", {"Arial", 11}, Align::Centre));
  b1.add(Element::line("QRShape1", 0, 54, largura, 54));
  b1.add(Element::label("QRLabel3", 0, 62, 70, 16, "Data ", negrito));
  b1.add(Element::label("QRLabel4", 74, 62, 66, 16, "Num. Nota", negrito));
  b1.add(Element::label("QRLabel5", 144, 62, 86, 16, "Valor", negrito, Align::Right));
  b1.add(Element::label("QRLabel6", 240, 62, 290, 16, "Chave NF-e", negrito));
  b1.add(Element::label("QRLabel7", 534, 62, largura - 534, 16, "Natureza da Operação ", negrito));
  b1.beforePrint = [this](BandEvent& e) {
    e.band.element("QRLabel1").text = lbltextRelatorio;
    e.band.element("QRLabel2").text = lblPeriodo;
    totalPeriodo_ = 0;
  };

  Band& b2 = r.addBand(BandKind::Detail, "QRBand2", 18);
  b2.add(Element::label("QRDBText1", 0, 1, 70, 16, "", normal));
  b2.add(Element::label("QRDBText2", 74, 1, 66, 16, "", normal));
  b2.add(Element::label("QRDBText4", 144, 1, 86, 16, "", normal, Align::Right));
  b2.add(Element::label("QRDBText3", 240, 1, 290, 16, "", normal));
  b2.add(Element::label("QRDBText5", 534, 1, largura - 534, 16, "", normal));
  b2.beforePrint = [this](BandEvent& e) {
    const Linha& l = atual();
    e.band.element("QRDBText1").text = l.DATA_EMI.isNull() ? std::string() : platform::formatDate(l.DATA_EMI);
    e.band.element("QRDBText2").text = l.NUMERO;
    e.band.element("QRDBText3").text = l.CHAVENFE;
    e.band.element("QRDBText4").text = platform::formatFloat(kDinheiro, l.VALOR_NF);
    e.band.element("QRDBText5").text = l.NATOP;
    totalPeriodo_ += l.VALOR_NF;
  };

  Band& b3 = r.addBand(BandKind::Summary, "QRBand3", 26);
  b3.add(Element::line("QRShape2", 0, 2, largura, 2));
  b3.add(Element::label("QRLabel8", 74, 6, 66, 16, "Total : ", negrito));
  b3.add(Element::label("lblTotal", 144, 6, 86, 16, "", negrito, Align::Right));
  b3.beforePrint = [this](BandEvent& e) {
    e.band.element("lblTotal").text = platform::formatFloat(kDinheiro, totalPeriodo_);
  };
}

PreparedReport FrmRelNfe::preparar(const FontTable& fontes, const platform::Clock& relogio) {
  return ReportPreparer(fontes, relogio).prepare(qrRelNfe);
}

void FrmRelNfe::visualizar(PreviewPort& preview, const FontTable& fontes, const platform::Clock& relogio,
                           const std::string& impressora) {
  const PreparedReport pronto = preparar(fontes, relogio);
  PreviewOptions opcoes;
  opcoes.caption = lbltextRelatorio;
  opcoes.pdfInfo.title = lbltextRelatorio;
  opcoes.printJob.printer = impressora;
  opcoes.printJob.title = lbltextRelatorio;
  opcoes.maximised = true;  // the preview's zoom starts at 100 %
  preview.preview(pronto, opcoes);
}

void FrmRelNfe::exportarPdf(const std::filesystem::path& arquivo, const FontTable& fontes,
                            const platform::Clock& relogio) {
  PdfInfo info;
  info.title = lbltextRelatorio;
  PdfExport(fontes).save(preparar(fontes, relogio), info, arquivo);
}
