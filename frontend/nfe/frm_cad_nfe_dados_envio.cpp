// The NF-e window's three actions that turn the saved note into a document: sending it and
// recording the authorisation, recording its key without sending, and previewing its DANFE.

#include <QSqlQuery>

#include <chrono>
#include <filesystem>

#include "app/dm_db.h"
#include "app/ui.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/webservices/services/web_services.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/config/emissao_comum.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/config/pastas_fiscais.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "frontend/nfe/nfe_do_banco.h"
#include "platform/atomic_file_writer.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace {
QVariant q(const std::string& s) { return QString::fromStdString(s); }

using Relogio = std::chrono::steady_clock;
double ms(Relogio::time_point desde) { return std::chrono::duration<double, std::milli>(Relogio::now() - desde).count(); }

// Times a step into `destino`, also when it ends by an exception.
template <typename F>
auto cronometrar(double& destino, F&& f) {
  const auto t0 = Relogio::now();
  struct Fim {
    double& d;
    Relogio::time_point t;
    ~Fim() { d = ms(t); }
  } fim{destino, t0};
  return f();
}
}  // namespace

frontend::ComponenteFiscal& FrmCadNfeDados::componente() {
  if (!componente_) {
    componente_.emplace(fctx_.componentes.criar(frontend::JanelaFiscal::CadNfe));
    if (!componente_->erro.empty()) ui_.error(componente_->erro);
    componente_->componente->Configuracoes().WebServices().setSalvar(true);
  }
  return *componente_->componente;
}

bool FrmCadNfeDados::destinatarioInformado() {
  if (!nota().fieldByName("CADASTRO_ID").isNull() && nota().fieldByName("CADASTRO_ID").toInt() != 0) return true;
  ui_.message(kMsgSemDestinatario, Ui::Icon::Warning);
  return false;
}

bool FrmCadNfeDados::gerar() {
  fiscal::FyxoNFe& nfe = componente().NFe();
  nfe.NotasFiscais().Clear();
  nfe.Configuracoes().Geral().setModeloDF(fiscal::moNFe);
  nfe.Configuracoes().Geral().setVersaoDF(fiscal::ve400);
  return frontend::GerarNFe(dm_, nfe, idnfe, ui_, {fctx_.app.clock.now(), {}});
}

void FrmCadNfeDados::BtnGravarEnviarClick() {
  msGravar = msEnviar = 0;
  if (!destinatarioInformado() || !cronometrar(msGravar, [&] { return Gravar(); })) return;
  envioFalhou = !cronometrar(msEnviar, [&] { return CriarEnviarNFe(); });
}

void FrmCadNfeDados::BtnGravarClick() {
  msGravar = msEnviar = 0;
  if (!destinatarioInformado() || !cronometrar(msGravar, [&] { return Gravar(); })) return;
  if (!cronometrar(msEnviar, [&] { return gerar(); })) return;
  fiscal::NotaFiscal& nf = componente().NFe().NotasFiscais().Items(0);
  fctx_.app.dmDb.executarSql("update nfe_dados set emitida = 'N', chavenfe = ?, PROTOCOLO = ? where nfe_dados_id = ?",
                             {q(platform::onlyDigits(nf.NFe().infNFe.ID)), q(nf.NFe().procNFe.nProt), idnfe});
  if (ui_.confirm(kPerguntaVisualizar)) nf.Imprimir();
}

void FrmCadNfeDados::btnVisualizarpreimpresssaoClick() {
  msGravar = msEnviar = 0;
  if (!destinatarioInformado() || !cronometrar(msGravar, [&] { return Gravar(); })) return;
  cronometrar(msEnviar, [&] { CriarVisualizarNFe(); });
}

void FrmCadNfeDados::CriarVisualizarNFe() {
  if (!gerar()) return;
  fiscal::NotaFiscal& nf = componente().NFe().NotasFiscais().Items(0);
  nf.GerarXML();
  nf.Imprimir();
}

bool FrmCadNfeDados::CriarEnviarNFe() {
  if (!gerar()) return false;
  fiscal::FyxoNFe& nfe = componente().NFe();
  // Printing is left to after the recording: a printer that fails must not lose an authorised
  // note's protocol.
  try {
    nfe.Enviar("1", false, false, false);
  } catch (const std::exception& e) {
    ui_.error(e.what());
    return false;
  }
  fiscal::NotaFiscal& nf = nfe.NotasFiscais().Items(0);
  const fiscal::nfe::NFe& doc = nf.NFe();
  // The issuer's last number already counts this note's since its save took it (or kept it under
  // the numbering lock): sending never moves it, so an older note sent now cannot lower it.
  fctx_.app.dmDb.executarSql(
      "update nfe_dados set emitida = 'S', chavenfe = ?, PROTOCOLO = ?, VALOR_NF = ? where nfe_dados_id = ?",
      {q(doc.procNFe.chNFe), q(doc.procNFe.nProt), doc.Total.ICMSTot.vNF.toDouble(), idnfe});
  try {
    frontend::arquivarProcessadaEmDocs(nf);
  } catch (const std::exception& e) {
    ui_.error(e.what());
  }

  auto* ws = dynamic_cast<fiscal::webservices::WebServices*>(nfe.WebServices());
  if (ws) {
    auto& r = ws->Retorno();
    memoresp = r.RetWS;
    memoresp = r.RetornoWS;
    LoadXML(r.RetornoWS);
    const std::string linhas[] = {
        "",
        "Envio NFe",
        "tpAmb: " + std::string(r.TpAmb() == fiscal::taProducao ? "1" : "2"),
        "verAplic: " + r.verAplic(),
        "cStat: " + std::to_string(r.cStat()),
        "cUF: " + std::to_string(r.cUF()),
        "xMotivo: " + r.xMotivo(),
        "cMsg: " + std::to_string(r.cMsg()),
        "xMsg: " + r.xMsg(),
        "Recibo: " + r.Recibo(),
        "Protocolo: " + r.Protocolo(),
        r.ChaveNFe(),
    };
    // Each line replaces the one before; the memo keeps the last.
    for (const std::string& l : linhas) memoresp = l;
  }
  try {
    nf.Imprimir();
  } catch (const std::exception& e) {
    ui_.error(e.what());
  }
  nfe.NotasFiscais().Clear();
  fechar = true;
  return true;
}

void FrmCadNfeDados::LoadXML(const std::string& xml) {
  arquivoResposta = frontend::gravarRespostaTemp(xml).string();
  fiscal::FyxoNFe& nfe = componente().NFe();
  if (nfe.NotasFiscais().Count() > 0) memoresp = "Empresa: " + nfe.NotasFiscais().Items(0).NFe().Emit.xNome;
}
