/*
 * Runs the monthly accountant export as one straight sequence: work out the previous month, load
 * it into the browser's list, write the PDF, gather the XML files into the ZIP, then e-mail both.
 * The same two dates feed the list, the report and the archive query, so the three cover the same
 * days. Each step leaves its result in ResultadoContabil, and an exception in a later step does
 * not undo files already written. The second overload builds the context from the running program
 * and hands it to the first.
 */
#include "frontend/relatorios/processo_contabil.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>

#include <stdexcept>

#include "app/dm_db.h"
#include "app/ui.h"
#include "fiscal/component/mail/fyxo_mail.h"
#include "frontend/config/configuracao_fiscal.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/fiscal_context.h"
#include "frontend/relatorios/arquivos_xml.h"
#include "frontend/relatorios/frm_rel_nfe.h"
#include "platform/clock.h"
#include "platform/report/font_table.h"
#include "platform/text.h"
#include "frontend/dados/situacao_nota.h"

namespace frontend {

// Both `?` are bound in the order first day, last day; the list and the report append this text to
// their own selects, which must name the table `nd`.
const std::string kCondicaoContabil = "where nd.TIPOIMPRESSAO = 4 and nd.EMITIDA = " + sqlDaSituacao(SituacaoNota::Autorizada) +
                                      " and nd.DATA_EMI between ? and ? order by nd.DATA_EMI, nd.NUMERO";

std::string GetEmail(DmNFE& dmNFE) {
  return dmNFE.dmDb().getCampoTabela("select email from emitente where nfe_emitente_id = 1");
}

ResultadoContabil processoContabil(const ContextoContabil& c) {
  BusyCursor ampulheta(c.ui);
  ResultadoContabil r;
  // One month back first, then the limits are cut from its year and month: run on 15/01/2026 it
  // gives 15/12/2025, hence 01/12/2025 to 31/12/2025. The last day comes from daysInMonth, so
  // February and leap years need no case of their own.
  const platform::Date hoje = c.clock.today().addMonths(-1);
  const platform::Date inicio(hoje.year, hoje.month, 1);
  const platform::Date fim(hoje.year, hoje.month, platform::daysInMonth(hoje.year, hoje.month));
  const platform::DateTime mes(inicio);

  // The browser keeps showing this list afterwards.
  DmNFE& dm = c.dmNFE;
  dm.listas().qryPesNfeSql = std::string(ListasNfe::kQryPesNfe) + " " + kCondicaoContabil;
  // These parameters are read again below by the report and the archive query, so they must stay
  // unchanged until both have run.
  dm.listas().qryPesNfeParametros = {QDate(inicio.year, inicio.month, inicio.day), QDate(fim.year, fim.month, fim.day)};
  dm.listas().abrirPesNfe();

  r.pdf = arquivos_xml::nomePdfContabil(inicio);
  std::filesystem::create_directories(r.pdf.parent_path());
  {
    // The month read again as a stream for the report: its pages go to disk as they are made.
    FrmRelNfe rel(FrmRelNfe::consulta(dm.dmDb().session(), std::string(FrmRelNfe::kSelecao) + " " + kCondicaoContabil,
                                      dm.listas().qryPesNfeParametros));
    rel.lbltextRelatorio = "Relatório de NF-e";
    rel.lblPeriodo = platform::formatDateTime("MM/YYYY", mes);
    rel.exportarPdf(r.pdf, c.fontes, c.clock);
  }

  // The month's documents from the shop's archive (any station's sales), else this station's copy:
  // the authorised sales and those cancelled since with their events, and the month's voidings.
  std::vector<arquivos_xml::NotaDoPeriodo> notas;
  {
    // Wider than kCondicaoContabil: cancelled notes are included here, so the ZIP can hold notes
    // that the PDF does not list.
    QSqlQuery q = dm.dmDb().session().execBound(
        "select CHAVENFE, NUMERO, SERIE, EMITIDA, CANCELADA from nfe_dados nd where nd.TIPOIMPRESSAO = 4 and "
        "nd.EMITIDA in " + sqlDasSituacoes({SituacaoNota::Autorizada, SituacaoNota::Cancelada}) + " and nd.DATA_EMI between ? and ? order by nd.DATA_EMI, nd.NUMERO",
        dm.listas().qryPesNfeParametros);
    while (q.next()) {
      const std::string serie = q.value(2).toString().toStdString();
      // The label names the note in messages: number 12 of series 1 gives "NFC-e nº 12, série 1",
      // and an empty series drops the second part. The flag is true when either column marks a
      // cancellation, EMITIDA "C" or CANCELADA "S".
      notas.push_back({q.value(0).toString().toStdString(),
                       "NFC-e nº " + q.value(1).toString().toStdString() +
                           (serie.empty() ? std::string() : ", série " + serie),
                       q.value(3).toString() == "C" || q.value(4).toString() == "S"});
    }
  }
  r.zip = arquivos_xml::nomeZipContabil(inicio);
  const arquivos_xml::ResultadoArquivo arquivo =
      arquivos_xml::arquivarXml(dm.dmDb(), r.zip, notas, c.ui, arquivos_xml::Periodo{inicio, fim});
  r.entradasZip = arquivo.entradas;
  r.deFora = arquivo.deFora;
  // A month without any XML file leaves no archive to attach: say so plainly instead of letting
  // the e-mail fail on a missing attachment; the report stays written.
  if (r.entradasZip == 0)
    throw std::runtime_error("Nenhum arquivo XML de NFC-e de " + platform::formatDateTime("MM/YYYY", mes) +
                             " foi encontrado; o e-mail não foi enviado. O relatório foi gravado em " +
                             r.pdf.string() + "." +
                             (arquivo.deFora.empty() ? std::string() : "\n" + arquivos_xml::mensagemDeFora(r.zip, arquivo.deFora)));
  // Where the archive went and what it holds; the operator learns which notes the archive lacks.
  r.mensagem = arquivos_xml::mensagemGravado(r.zip, arquivo);
  // Shown before the e-mail is tried, so the operator knows where the archive is even if sending
  // fails.
  c.ui.message(r.mensagem, arquivo.deFora.empty() ? Ui::Icon::Information : Ui::Icon::Warning);

  r.email = GetEmail(dm);
  fiscal::mail::FyxoMail mail(c.clock);
  mail.Clear();
  mail.setHost(c.configuracao.SmtpHost);
  mail.setPort(c.configuracao.SmtpPort);
  mail.setUsername(c.configuracao.SmtpUser);
  mail.setPassword(c.configuracao.SmtpPass);
  // The one EmailSSL setting drives both SSL and TLS.
  mail.setSetSSL(c.configuracao.EmailSSL);
  mail.setSetTLS(c.configuracao.EmailSSL);
  if (!c.arquivoCA.empty()) mail.setCAFile(c.arquivoCA);
  mail.setAttempts(3);
  mail.From = c.configuracao.SmtpUser;
  mail.FromName = c.caption;
  mail.Subject = "NFC-e " + platform::formatDateTime("mmyyyy", mes);
  mail.AddAddress(r.email);
  mail.Body() = {"Segue anexo relatótio das NFC-e em PDF", "\r", "Segue anexo ZIP com XML das NFC-e Emitidas"};
  mail.AddAttachment(r.pdf.string(), "", fiscal::mail::adInline);
  mail.AddAttachment(r.zip.string(), "", fiscal::mail::adInline);
  // An exception here skips the success message below.
  mail.Send(false);

  c.ui.message("e-mail enviado com sucesso para : " + r.email);
  return r;
}

ResultadoContabil processoContabil(FiscalContext& fctx, Ui& ui) {
  const ConfiguracaoFiscal cfg = lerArquivoConfiguracao(fctx.componentes.arquivoIni(), JanelaFiscal::VisNFCe);
  std::unique_ptr<platform::report::FontTable> propria;
  // Declared outside the `if` because `fontes` may refer to it: the context holds references, so
  // this table and `cfg` must live until the export returns.
  if (!fctx.app.fontesRelatorio) propria = std::make_unique<platform::report::FontTable>();
  const auto& fontes = fctx.app.fontesRelatorio ? *fctx.app.fontesRelatorio : *propria;
  return processoContabil({fctx.dmNFE, ui, fctx.app.clock, fontes, cfg, fctx.app.dmDb.StrCaption, ""});
}

}  // namespace frontend
