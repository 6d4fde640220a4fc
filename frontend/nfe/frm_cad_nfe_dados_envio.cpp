// The NF-e window's three actions that turn the saved note into a document: sending it and
// recording the authorisation, recording its key without sending, and previewing its DANFE.

#include <QSqlQuery>
#include <QSqlRecord>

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
#include "frontend/config/envio_nota.h"
#include "frontend/config/estacao_fiscal.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/pastas_fiscais.h"
#include "frontend/dados/regras_envio.h"
#include "frontend/dados/situacao_nota.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "frontend/nfe/nfe_autorizada.h"
#include "frontend/nfe/documento_do_banco.h"
#include "frontend/nfe/nfe_do_banco.h"
#include "frontend/nfe/visualizar_emitida.h"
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

bool FrmCadNfeDados::enderecoDoDestinatarioCompleto() {
  // The person's record as the document will read it (the note need not be saved yet: the check runs
  // before a number is taken).
  QSqlQuery q = fctx_.app.dmDb.session().execBound(
      "select fo.logradouro dest_lograd, fo.numero dest_num, fo.bairro dest_bairro, fo.nome dest_razao, "
      "fo.tipo_pessoa dest_tipopessoa, cc.NOME_CIDADE dest_cidade, cc.COD_IBGE_CIDADE dest_codcidade "
      "from cadastro fo left join cidades cc on (cc.CIDADE_ID = fo.CIDADE_ID) where fo.CADASTRO_ID = ?",
      {nota().fieldByName("CADASTRO_ID")});
  // A recipient that is no person is the builder's to tell.
  if (!q.next()) return true;
  const QSqlRecord r = q.record();
  const auto vazio = [&](const char* coluna) { return platform::trim(r.value(coluna).toString().toStdString()).empty(); };
  std::string falta;
  const std::pair<const char*, const char*> partes[] = {
      {"dest_lograd", "logradouro"}, {"dest_num", "número"}, {"dest_bairro", "bairro"}, {"dest_cidade", "cidade"}};
  // A foreign recipient's address: street, number and the city EXTERIOR of its country.
  const bool estrangeiro = r.value("dest_tipopessoa").toInt() == 2;
  for (const auto& [coluna, nome] : partes) {
    const std::string c = coluna;
    if (estrangeiro && c == "dest_bairro") continue;
    if (estrangeiro && c == "dest_cidade") {
      if (r.value("dest_codcidade").toString() != "9999999") falta += (falta.empty() ? "" : ", ") + std::string("cidade EXTERIOR");
      continue;
    }
    if (vazio(coluna) || (c == "dest_cidade" && vazio("dest_codcidade")))
      falta += (falta.empty() ? "" : ", ") + std::string(nome);
  }
  if (falta.empty()) return true;
  ui_.message("O cadastro de " + r.value("dest_razao").toString().toStdString() +
                  " não tem endereço completo (falta: " + falta + "). Complete o cadastro antes de emitir a NF-e.",
              Ui::Icon::Warning);
  return false;
}

bool FrmCadNfeDados::gerar() {
  fiscal::FyxoNFe& nfe = componente().NFe();
  nfe.NotasFiscais().Clear();
  nfe.Configuracoes().Geral().setModeloDF(fiscal::moNFe);
  nfe.Configuracoes().Geral().setVersaoDF(fiscal::ve400);
  montagem_ = fctx_.app.clock.now();
  try {
    frontend::gerarDocumento(dm_, nfe, idnfe, {montagem_, {}});
    return true;
  } catch (const std::runtime_error& e) {
    // A note that cannot be built (no rows, a tax record that cannot be read, a destination state
    // without its internal rate) is told and goes nowhere; its rows stay as saved.
    nfe.NotasFiscais().Clear();
    ui_.error(e.what());
    return false;
  }
}

bool FrmCadNfeDados::conferirRegras() {
  fiscal::FyxoNFe& nfe = componente().NFe();
  if (nfe.NotasFiscais().Count() == 0) return false;
  const fiscal::nfe::NFe& nota = nfe.NotasFiscais().Items(0).NFe();
  std::string aviso;
  const std::string recusa = frontend::recusaPelasRegras(nota, frontend::parametrosDasRegras(nota, montagem_), &aviso);
  if (recusa.empty()) {
    // A warning refuses nothing: it is told, and the note goes.
    if (!aviso.empty()) ui_.message(aviso, Ui::Icon::Warning);
    return true;
  }
  // Nothing goes: the note stays saved as it is, to be corrected and sent again.
  nfe.NotasFiscais().Clear();
  ui_.error(recusa);
  return false;
}

void FrmCadNfeDados::gravarEEnviar() {
  msGravar = msEnviar = 0;
  // A note recorded issued since the window opened (by another station, or the browser's
  // "&Consultar") is the authority's: sending it again could only be refused as a duplicate.
  if (recusarEmitida() || !destinatarioInformado()) return;
  // Without a certificate here nothing can be signed: the note stays in the window as typed.
  if (const std::string problema = frontend::problemaDaEstacao(fctx_.componentes.arquivoIni()); !problema.empty()) {
    ui_.error(problema);
    return;
  }
  // Each item's product as it is recorded now: one whose record cannot be sold stops the sending
  // before anything is saved, numbered or sent.
  {
    const auto e = emitente();
    const std::string recusa = frontend::recusaDosCadastros(dm_, modelo_.itens(), e ? e->value("CRT").toInt() : 1);
    if (!recusa.empty()) {
      ui_.error(recusa);
      envioFalhou = true;
      return;
    }
  }
  // The layout needs the recipient's address: a person without one is told before the note takes a
  // number (which would then have to be voided), in the clerk's words rather than the schema's.
  if (!enderecoDoDestinatarioCompleto()) {
    envioFalhou = true;
    return;
  }
  if (!cronometrar(msGravar, [&] { return gravarNota(); })) return;
  envioFalhou = !cronometrar(msEnviar, [&] { return CriarEnviarNFe(); });
}

void FrmCadNfeDados::BtnGravarClick() {
  msGravar = msEnviar = 0;
  if (recusarEmitida() || !destinatarioInformado() || !cronometrar(msGravar, [&] { return gravarNota(); })) return;
  if (!cronometrar(msEnviar, [&] { return gerar(); })) return;
  fiscal::NotaFiscal& nf = componente().NFe().NotasFiscais().Items(0);
  marcarEnviando(fctx_.app.dmDb, idnfe, platform::onlyDigits(nf.NFe().infNFe.ID), &nf.NFe().procNFe.nProt);
  if (ui_.confirm(kPerguntaVisualizar)) nf.Imprimir();
}

void FrmCadNfeDados::visualizarNota() {
  msGravar = msEnviar = 0;
  if (somenteLeitura_) {
    // The issued note as the authority holds it: its authorised document's DANFE, read from the
    // shop's archive (or this station's copy), never one rebuilt from the rows; nothing saved.
    cronometrar(msEnviar, [&] {
      fiscal::FyxoNFe& nfe = componente().NFe();
      std::string protocolo;
      if (!frontend::visualizarEmitida(fctx_.app.dmDb, nfe, ui_, idnfe, nfe.Configuracoes().Arquivos().PathSalvar(),
                                       componente().arquivoCAServidor(), protocolo))
        CriarVisualizarNFe();
    });
    return;
  }
  if (!destinatarioInformado() || !cronometrar(msGravar, [&] { return gravarNota(); })) return;
  cronometrar(msEnviar, [&] { CriarVisualizarNFe(); });
}

void FrmCadNfeDados::CriarVisualizarNFe() {
  if (!gerar()) return;
  fiscal::NotaFiscal& nf = componente().NFe().NotasFiscais().Items(0);
  nf.GerarXML();
  nf.Imprimir();
}

frontend::OpcoesEnvio FrmCadNfeDados::opcoesEnvio() {
  // The rows land with the authorisation as the authorised document says (a version sent before
  // the window's last changes may be the one the authority holds).
  return frontend::opcoesNFeAutorizada(fctx_.app.dmDb, idnfe, [this] { return fctx_.app.clock.today(); });
}

bool FrmCadNfeDados::liberarChave(const std::string& chave) {
  DmDb& db = fctx_.app.dmDb;
  fiscal::FyxoNFe& nfe = componente().NFe();
  nfe.NotasFiscais().Clear();
  nfe.Configuracoes().Geral().setModeloDF(fiscal::moNFe);
  nfe.Configuracoes().Geral().setVersaoDF(fiscal::ve400);
  const auto resultado = frontend::apurarAntesDoReenvio(db, dm_, nfe, frontend::linhaDaNota(db, idnfe), chave,
                                                        opcoesEnvio(), nfe.Configuracoes().Arquivos().PathSalvar());
  nfe.NotasFiscais().Clear();
  if (!resultado) {
    chaveLiberada_ = chave;
    return true;
  }
  if (resultado->autorizada()) {
    // The note is the authority's as it was sent: the window's changes are not written over it.
    if (resultado->mensagem.empty())
      ui_.message(frontend::kMsgNFeJaAutorizada);
    else
      ui_.message(std::string(frontend::kMsgNFeJaAutorizada) + "\r\n" + resultado->mensagem, Ui::Icon::Warning);
    fechar = true;
  } else {
    ui_.error(resultado->mensagem);
  }
  return false;
}

bool FrmCadNfeDados::CriarEnviarNFe() {
  DmDb& db = fctx_.app.dmDb;
  QSqlQuery linhaNota = db.session().execBound(
      "select coalesce(CHAVENFE, ''), coalesce(EMITIDA, '') from nfe_dados where NFE_DADOS_ID = ?", {idnfe});
  const std::string chaveGuardada = linhaNota.next() ? platform::trim(linhaNota.value(0).toString().toStdString()) : "";
  const bool jaTemChave = !chaveGuardada.empty() && !ehSituacao(linhaNota.value(1).toString().toStdString(), SituacaoNota::Autorizada);
  frontend::LinhaEnvio linha = frontend::linhaDaNota(db, idnfe);
  const frontend::OpcoesEnvio opcoes = opcoesEnvio();
  fiscal::FyxoNFe& nfe = componente().NFe();
  nfe.NotasFiscais().Clear();
  nfe.Configuracoes().Geral().setModeloDF(fiscal::moNFe);
  nfe.Configuracoes().Geral().setVersaoDF(fiscal::ve400);
  // A key already on the row may have reached the authority (a reply lost, a time-out): it is
  // asked about first, and a note the authority holds is recorded, never sent again. A note the
  // authority's business rules refuse is not sent (its faults told) and stays as saved. Printing is
  // left to after the recording: a printer that fails must not lose an authorised note's protocol.
  // The issuer's last number already counts this note's since its save took it; the recording only
  // raises it, never lowers it.
  const frontend::ResultadoEnvio resultado =
      frontend::enviarOuReenviar(db, dm_, nfe, linha, jaTemChave ? chaveGuardada : std::string(),
                                 [&] { return gerar() && conferirRegras(); },
                                 opcoes, nfe.Configuracoes().Arquivos().PathSalvar());
  if (!resultado.autorizada()) {
    if (!resultado.mensagem.empty()) ui_.error(resultado.mensagem);
    return false;
  }
  if (!resultado.mensagem.empty()) ui_.message(resultado.mensagem, Ui::Icon::Warning);
  fiscal::NotaFiscal* nfp = nfe.NotasFiscais().Count() > 0 ? &nfe.NotasFiscais().Items(0) : nullptr;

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
        r.ChaveNFe().empty() ? resultado.chave : r.ChaveNFe(),
    };
    // Each line replaces the one before; the memo keeps the last.
    for (const std::string& l : linhas) memoresp = l;
  }
  try {
    if (nfp) nfp->Imprimir();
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
