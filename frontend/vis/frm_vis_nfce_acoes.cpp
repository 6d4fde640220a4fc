// The NFC-e list's actions at the tax authority: reprints, cancellation, number voiding, the two
// resends, the service status and the distribution download.

#include <QDate>
#include <QSqlQuery>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "app/dm_db.h"
#include "app/ui.h"
#include "app/escolhas_operador.h"
#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/component/servicos_nfe.h"
#include "fiscal/nfe/fuso_horario.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/webservices/services/protocolo_nota.h"
#include "fiscal/webservices/services/web_services.h"
#include "frontend/config/emissao_comum.h"
#include "frontend/config/envio_nota.h"
#include "frontend/config/estacao_fiscal.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/documento_da_nota.h"
#include "frontend/dados/situacao_nota.h"
#include "frontend/dados/regras_envio.h"
#include "frontend/nfe/documento_do_banco.h"
#include "frontend/vis/frm_vis_nfce.h"
#include "frontend/vis/documento_guardado.h"
#include "frontend/vis/frm_vis_nfce_inutilizar.h"
#include "frontend/vis/inutilizacao.h"
#include "frontend/vis/arquivo_eventos.h"
#include "frontend/vis/estorno_nota.h"
#include "frontend/vis/vis_notas.h"
#include "platform/clock.h"
#include "platform/conversion_error.h"
#include "platform/text.h"

namespace {

QVariant q(const std::string& s) { return QString::fromStdString(s); }

// The log's text column holds 900 characters: the memo's first 900 (never a character cut in two).
constexpr size_t kColunaLog = 900;

using frontend::vis::eventoRegistrado;
using frontend::vis::servicos;

}  // namespace

void FrmVisNFCe::LoadXML(const std::string& resposta) {
  respostaXml = frontend::vis::gravarResposta(resposta);
  resumoResposta = frontend::vis::linhaDaResposta(respostaXml);
  fiscal::FyxoNFe& nfe = componente().NFe();
  if (nfe.NotasFiscais().Count() > 0) adicionarLinha("Empresa: " + nfe.NotasFiscais().Items(0).NFe().Emit.xNome);
}

void FrmVisNFCe::reimprimirCupom() {
  fiscal::FyxoNFe* nfe = nullptr;
  const bool carregada = frontend::documento_guardado::cronometrarLeitura(msLeitura, [&] {
    idSelecionado("Não foi encontrado nenhum registro para ser alterado");
    const std::string chave = platform::trim(campo("CHAVENFE").toString().toStdString());
    if (chave.empty()) {
      ui.message("A nota selecionada não tem chave de acesso.", Ui::Icon::Warning);
      return false;
    }
    nfe = &componente().NFe();
    // The shop's archive, which every station shares, then this station's copies; the dialog last.
    return frontend::documento_guardado::carregarParaReimpressao(ctx.dmDb, *nfe, ui, chave,
                                                                ehSituacao(campo("EMITIDA").toString().toStdString(), SituacaoNota::Autorizada), pastaSalvar(),
                                                                componente().arquivoCAServidor());
  });
  if (carregada) nfe->NotasFiscais().Imprimir();
}

void FrmVisNFCe::reimprimirPorXml() {
  const auto arquivo = ui.pickOpenFile(frontend::vis::kTituloNFe, frontend::vis::kFiltroNFe, pastaSalvar());
  if (!arquivo) return;
  carregar(*arquivo);
  componente().NFe().NotasFiscais().Imprimir();
}

void FrmVisNFCe::cancelarNFCe() {
  if (!niveis_acesso::permitir(ui, ctx.usuario, niveis_acesso::acao::CancelarNFCe)) return;
  // A station without its certificate asks nothing it could not send.
  if (!frontend::estacaoPronta(fctx.componentes.arquivoIni(), ui)) return;
  const long long id = idSelecionado("Não foi encontrado nenhum registro para ser alterado");
  // The row as it stands now: another station may have cancelled it since the list was read.
  QSqlQuery linha = ctx.dmDb.session().execBound(
      "select CHAVENFE, EMITIDA, NUMERO, VALOR_NF from nfe_dados where NFE_DADOS_ID = ?", {QVariant(id)});
  if (!linha.next()) return;
  const std::string chaveLinha = platform::trim(linha.value(0).toString().toStdString());
  const std::string numeroLinha = linha.value(2).toString().toStdString();
  if (chaveLinha.empty() || !ehSituacao(linha.value(1).toString().toStdString(), SituacaoNota::Autorizada)) {
    ui.message(frontend::vis::kSoAutorizada, Ui::Icon::Warning);
    return;
  }
  fiscal::FyxoNFe& nfe = componente().NFe();
  // The note from the shop's archive first, so any station cancels a sale another one issued;
  // this station's file, then the dialog, only for a note the archive lacks.
  bool doDialogo = false;
  if (!frontend::vis::carregarNotaArquivada(ctx.dmDb, nfe, ui, chaveLinha, pastaSalvar(), true, doDialogo)) return;
  // The note's document found (in the archive or this station's files): the row may turn 'C'.
  const bool achado = !doDialogo;
  std::string cliente = nfe.NotasFiscais().Items(0).NFe().Dest.xNome;
  if (platform::trim(cliente).empty()) cliente = "consumidor";
  if (!confirmarPadraoNao(ui, "Cancelar na SEFAZ a NFC-e nº " + numeroLinha + " de " + cliente + ", valor R$ " +
                           frontend::vis::valorReais(linha.value(3).toDouble()) +
                           "? O cancelamento não pode ser desfeito."))
    return;
  // The batch of one event carries the default identifier: the clerk has nothing to choose there.
  const int64_t lote = frontend::vis::kLoteEvento;
  const auto justificativa =
      frontend::vis::pedirTexto(ui, kCaptionCancelamento, "Justificativa", "", 15, 255, "A justificativa", false);
  if (!justificativa) return;

  fiscal::EventoNFeLote* eventos = nfe.EventoNFe();
  if (!eventos) throw std::runtime_error("EventoNFe não associado");
  eventos->Clear();
  fiscal::DadosEventoNFe e;
  e.chNFe = chaveLinha;
  e.dhEvento = ctx.clock.now();
  e.tpEvento = fiscal::teCancelamento;
  e.xJust = *justificativa;
  eventos->Adicionar(e);
  const frontend::vis::ResultadoEvento resultado = frontend::vis::enviarEventos(nfe, lote);

  auto& ws = servicos(nfe);
  MemoDados = ws.EnvEvento().RetornoWS;
  LoadXML(ws.EnvEvento().RetornoWS);

  // Only a registered cancellation changes a row, the row of the cancelled note's own key.
  if (resultado.tipo != frontend::vis::ResultadoEvento::Tipo::Registrado) {
    ui.error(frontend::vis::mensagemRecusa(resultado, "Cancelamento não homologado"));
    return;
  }
  const std::string& chave = chaveLinha;
  // The goods and the money of a cancelled sale come back with its status, and the processed
  // event goes to the archive (the cancellation's protocol with it), in one transaction.
  const bool homologado = resultado.cStat == 135 || resultado.cStat == 155;
  const auto evento = frontend::vis::eventoProcessado(nfe, chave, frontend::arquivo::kTpEventoCancelamento, id);
  frontend::vis::registrarCancelamento(ctx.dmDb, chave, homologado, achado, evento, ctx.clock.today(),
                                       platform::parseInt(ctx.usuario.sUserID).value_or(0));
  abriqry();
  ui.message(kCancelamentoConfirmado + numeroLinha + "\r\nprotocolo " + resultado.nProt);
}

void FrmVisNFCe::inutilizarNumeracao() {
  recusaInutilizacao.clear();
  if (!niveis_acesso::permitir(ui, ctx.usuario, niveis_acesso::acao::InutilizarNFCe)) return;
  if (!frontend::estacaoPronta(fctx.componentes.arquivoIni(), ui)) return;
  const long long id = idSelecionado("Não foi encontrado nenhum registro para ser alterado");
  frontend::vis::PedidoInutilizacao pedido;
  pedido.modelo = campo("MODELO").toInt() > 0 ? campo("MODELO").toInt() : frontend::vis::kModeloNFCe;
  pedido.cnpj = campo("CPF_CNPJ_1").toString().toStdString();
  pedido.ano = campo("DATA_EMI").toDate().year();
  {
    QSqlQuery e = ctx.dmDb.session().execBound(
        "select coalesce(NFE_EMITENTE_ID, 1) from nfe_dados where NFE_DADOS_ID = ?", {QVariant(id)});
    if (e.next()) pedido.emitente = e.value(0).toInt();
  }
  // The selected row's series and number proposed.
  pedido.serie = NumeracaoNfe::serieDaNota(campo("SERIE").toInt());
  pedido.de = pedido.ate = campo("NUMERO").toLongLong();
  inutilizar(pedido);
}

void FrmVisNFCe::numeracaoNaoUtilizada() {
  const auto pedido = frontend::vis::escolherFaixaLivre(ctx, ui, frontend::vis::kModeloNFCe, dataini, datafim,
                                                        faixasLivres, niveis_acesso::acao::InutilizarNFCe);
  if (!pedido || !frontend::estacaoPronta(fctx.componentes.arquivoIni(), ui)) return;
  recusaInutilizacao.clear();
  inutilizar(*pedido);
}

void FrmVisNFCe::inutilizar(const frontend::vis::PedidoInutilizacao& pedido) {
  const frontend::vis::MemoDaJanela memo{[this] { MemoDados.clear(); },
                                         [this](const std::string& l) { adicionarLinha(l); },
                                         [this](const std::string& r) { LoadXML(r); }, [this] { return MemoDados; }};
  const auto r = frontend::vis::inutilizarNumeracao(ctx, fctx.dmNFE, ui, componente().NFe(), pedido, memo);
  recusaInutilizacao = r.recusa;
  if (r.enviada) abriqry();
}

void FrmVisNFCe::transmitirParaSefaz() {
  prepararMenuDaGrade();
  if (!TrSefazVisible) return;
  if (!frontend::estacaoPronta(fctx.componentes.arquivoIni(), ui)) return;
  const long long id = campo("NFE_DADOS_ID").toLongLong();
  std::string chave = platform::trim(campo("CHAVENFE").toString().toStdString());
  // A sale an older version left without number or key takes them now, before it is sent. An
  // error reaches the operator in its own words.
  bool gerada = false;
  if (chave.empty()) {
    const auto daVenda = numerarEGerar(id, gerada);
    if (!daVenda) return;
    chave = *daVenda;
    abriqry();
  }
  reenviar(true, id, chave, gerada, true);
}

bool FrmVisNFCe::carregarVersaoDaChave(const std::string& chave) {
  fiscal::FyxoNFe& nfe = componente().NFe();
  nfe.NotasFiscais().Clear();
  const auto daChave = [&] {
    if (nfe.NotasFiscais().Count() == 1 && nfe.NotasFiscais().Items(0).NumID() == chave) return true;
    nfe.NotasFiscais().Clear();
    return false;
  };
  // The archive first: the version signed last, whichever station signed it. A stored row that
  // cannot be trusted is never sent; the file is tried then.
  if (fiscal::ValidarChave(chave)) {
    try {
      const std::vector<std::string> versoes = frontend::arquivo::lerAssinadas(ctx.dmDb, chave);
      if (!versoes.empty()) {
        nfe.NotasFiscais().LoadFromString(versoes.front());
        if (daChave()) return true;
      }
    } catch (const frontend::arquivo::ArquivoCorrompido&) {
      nfe.NotasFiscais().Clear();
    } catch (const fiscal::EFyxoDFeException&) {
      // Bytes that passed the reader's checks but are no note of this key.
      nfe.NotasFiscais().Clear();
    }
  }
  const std::filesystem::path arquivo = frontend::documento_da_nota::arquivoDaEstacao(chave);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(arquivo, ec)) return false;
  try {
    nfe.NotasFiscais().LoadFromFile(arquivo.string());
  } catch (const std::exception&) {
    nfe.NotasFiscais().Clear();
    return false;
  }
  return daChave();
}

fiscal::NotaFiscal& FrmVisNFCe::gerarDaVenda(long long id, const platform::DateTime& quando) {
  fiscal::FyxoNFe& nfe = componente().NFe();
  nfe.NotasFiscais().Clear();
  nfe.Configuracoes().Geral().setModeloDF(fiscal::moNFCe);
  nfe.Configuracoes().Geral().setVersaoDF(fiscal::ve400);
  frontend::OpcoesMontagem opcoes;
  opcoes.agora = quando;
  opcoes.modelo = frontend::kModeloNFCe;
  return frontend::gerarDocumento(fctx.dmNFE, nfe, static_cast<int>(id), opcoes);
}

void FrmVisNFCe::reconstruir(long long id, const std::string& chave, const platform::DateTime& quando) {
  fiscal::NotaFiscal& nota = gerarDaVenda(id, quando);
  // The stored key's numeric code: the same key while the rest of it (the month above all) stays.
  const int codigo = nota.NFe().Ide.cNF;
  if (frontend::manterCodigoDaChave(nota.NFe(), chave) && nota.NFe().Ide.cNF != codigo) nota.GerarXML();
}

std::optional<frontend::ResultadoEnvio> FrmVisNFCe::registrarVersaoGuardada(const frontend::LinhaEnvio& linha,
                                                                           const std::string& chave,
                                                                           const frontend::OpcoesEnvio& opcoes) {
  fiscal::FyxoNFe& nfe = componente().NFe();
  auto& consulta = servicos(nfe).Consulta();
  // The reply's protocol as the authority wrote it (read as XML by the query).
  const std::string protocolo = consulta.XMLprotNFe();
  if (protocolo.empty()) return std::nullopt;
  const fiscal::nfe::ProcNFe p = consulta.protNFe();
  // Only the version whose digest the protocol names: a note built or signed again, however like
  // it, is not the document the authority authorised.
  if (p.digVal.empty() || platform::onlyDigits(p.chNFe) != chave) return std::nullopt;
  std::optional<std::string> versao;
  try {
    versao = frontend::arquivo::lerAssinada(ctx.dmDb, chave, p.digVal);
  } catch (const frontend::arquivo::ArquivoCorrompido&) {
    return std::nullopt;
  }
  if (!versao) return std::nullopt;
  try {
    nfe.NotasFiscais().Clear();
    nfe.NotasFiscais().LoadFromString(*versao);
    if (nfe.NotasFiscais().Count() != 1) throw std::runtime_error(frontend::kMsgArquivoNaoConfere);
    fiscal::NotaFiscal& nf = nfe.NotasFiscais().Items(0);
    if (nf.NumID() != chave || platform::upper(nf.NFe().signature.DigestValue) != platform::upper(p.digVal))
      throw std::runtime_error(frontend::kMsgArquivoNaoConfere);
    fiscal::nfe::ProcNFe& registro = nf.NFe().procNFe;
    registro.tpAmb = p.tpAmb;
    registro.verAplic = p.verAplic;
    registro.chNFe = p.chNFe;
    registro.dhRecbto = p.dhRecbto;
    registro.nProt = p.nProt;
    registro.digVal = p.digVal;
    registro.cStat = p.cStat;
    registro.xMotivo = p.xMotivo;
    registro.Versao = consulta.versao().empty() ? "4.00" : consulta.versao();
    // The stored bytes themselves joined to the protocol as the authority returned it.
    fiscal::webservices::protocolo::MontarNFeProc(nfe, nf, *versao, protocolo, registro.Versao);
  } catch (const std::exception&) {
    // The row is recorded as the query found it, without a document.
    nfe.NotasFiscais().Clear();
    return std::nullopt;
  }
  return frontend::registrarAutorizada(ctx.dmDb, fctx.dmNFE, nfe, linha, opcoes);
}

bool FrmVisNFCe::conferirRegras(const fiscal::nfe::NFe& nota, const platform::DateTime& montagem) {
  std::string aviso;
  const std::string recusa = frontend::recusaPelasRegras(nota, frontend::parametrosDasRegras(nota, montagem), &aviso);
  if (recusa.empty()) {
    if (!aviso.empty()) ui.message(aviso, Ui::Icon::Warning);
    return true;
  }
  ui.error(recusa);
  return false;
}

std::optional<std::string> FrmVisNFCe::numerarEGerar(long long id, bool& gerada) {
  DmDb& db = ctx.dmDb;
  DmNFE& dm = fctx.dmNFE;
  QSqlQuery r = db.session().execBound(
      "select coalesce(NFE_EMITENTE_ID, 1), coalesce(MODELO, 65), coalesce(SERIE, 1) from nfe_dados where "
      "NFE_DADOS_ID = ?",
      {id});
  if (!r.next()) throw std::runtime_error("A NFC-e " + std::to_string(id) + " não existe mais.");
  const int emitente = r.value(0).toInt(), modelo = r.value(1).toInt(), serie = r.value(2).toInt();
  fiscal::FyxoNFe& nfe = componente().NFe();
  std::string chave, recusa;
  // A note the authority's business rules refuse takes no number: the transaction is undone, and
  // the faults are told once nothing is held.
  struct Recusada {};
  try {
    db.gravarEmTransacao(
        [&] {
          gerada = false;
          // The issuer's numbering row first, then the sale's own row, as at F9.
          dm.numeracao().travarNumeracao(emitente, 4);
          // The row as it stands now, locked: another station may have numbered and sent it since
          // the list was read. Its key is then the one asked about, and nothing here is written.
          QSqlQuery n = db.session().execBound(
              "select coalesce(NUMERO, 0), coalesce(EMITIDA, ''), coalesce(CHAVENFE, '') from nfe_dados where "
              "NFE_DADOS_ID = ? for update",
              {id});
          if (!n.next()) throw std::runtime_error("A NFC-e " + std::to_string(id) + " não existe mais.");
          long long numero = n.value(0).toLongLong();
          const std::string emitida = n.value(1).toString().toStdString();
          const std::string guardada = platform::trim(n.value(2).toString().toStdString());
          if (!guardada.empty()) {
            nfe.NotasFiscais().Clear();
            chave = guardada;
            return;
          }
          if (emitidaPelaSefaz(emitida))
            throw std::runtime_error("A NFC-e nº " + std::to_string(numero) + " já foi emitida pela SEFAZ.");
          if (numero > 0 && !dm.numeracao().numeroEmUso(emitente, modelo, serie, numero, id)) dm.numeracao().elevarNumero(emitente, 4, numero);
          else numero = dm.numeracao().tomarNumero(emitente, 4, modelo, serie, id);
          renumerar(db, id, numero);
          const platform::DateTime agora = ctx.clock.now();
          fiscal::NotaFiscal& nota = gerarDaVenda(id, agora);
          recusa = frontend::recusaPelasRegras(nota.NFe(), frontend::parametrosDasRegras(nota.NFe(), agora));
          if (!recusa.empty()) throw Recusada{};
          chave = platform::onlyDigits(nota.NFe().infNFe.ID);
          marcarEnviando(db, id, chave);
          gerada = true;
        },
        [&] { nfe.NotasFiscais().Clear(); });
  } catch (const Recusada&) {
    nfe.NotasFiscais().Clear();
    ui.error(recusa);
    return std::nullopt;
  }
  return chave;
}

void FrmVisNFCe::enviarDepoisPorXML() {
  idSelecionado("Não foi encontrado nenhum registro para ser alterado");
  if (!frontend::estacaoPronta(fctx.componentes.arquivoIni(), ui)) return;
  reenviar(false);
}

void FrmVisNFCe::reenviar(bool sincrono) {
  reenviar(sincrono, campo("NFE_DADOS_ID").toLongLong(), campo("CHAVENFE").toString().toStdString(), false);
}

void FrmVisNFCe::reenviar(bool sincrono, long long id, const std::string& chave, bool carregada, bool emPalavras) {
  fiscal::FyxoNFe& nfe = componente().NFe();
  // The version to send again is the one signed last: the archive's, else this station's file. A
  // sale an older version left without either (its till died before the note was signed) is
  // built again from its rows with the same key, to be sent only when the authority does not know
  // that key.
  const bool reconstruida = !carregada && !carregarVersaoDaChave(chave);
  auto& ws = servicos(nfe);
  const frontend::LinhaEnvio linha = frontend::linhaDaNota(ctx.dmDb, id);
  frontend::OpcoesEnvio opcoes;
  opcoes.sincrono = sincrono;
  bool enviada = false;
  // The log row lands with the authorisation.
  opcoes.comAutorizacao = [&](const fiscal::NotaFiscal& n) {
    const platform::DateTime agora = ctx.clock.now();
    if (!enviada) {
      // Settled by the query: its reply is what the memo keeps.
      MemoDados = ws.Consulta().RetWS;
      adicionarLinha(ws.Consulta().RetornoWS);
    }
    ctx.dmDb.InsArquivoLog("Re-Transmitir SEFAZ", platform::utf8Left(MemoDados, kColunaLog), n.NFe().procNFe.nProt,
                           static_cast<int>(platform::parseInt(ctx.usuario.sUserID).value_or(0)), 0, 0, 0, agora,
                           agora);
  };
  // A first send may have reached the authority (a time-out after it authorised the note, a reply
  // lost): the key is asked about first, and only a key the authority does not know is sent, the
  // same signed note re-dated under a name of its own, so the file of the version first sent stays.
  const auto preparar = [&] {
    const platform::DateTime agora = ctx.clock.now();
    if (reconstruida) {
      reconstruir(id, chave, agora);
    } else {
      fiscal::NotaFiscal& nf = nfe.NotasFiscais().Items(0);
      nf.NFe().Ide.dEmi = frontend::momentoDoEmitente(agora, fiscal::nfe::UFDoEmitente(nf.NFe()));
      nf.GerarXML();
    }
    // The authority's business rules on the note as it would go (its key made again): a note
    // they refuse is not sent and stays as it is.
    if (!conferirRegras(nfe.NotasFiscais().Items(0).NFe(), agora)) return false;
    // Signed now, before the transaction that records its key and stores it opens: a re-dated
    // note's written tree still carries the old version's signature, which no longer holds.
    nfe.NotasFiscais().Items(0).Assinar();
    enviada = true;
    return true;
  };
  // The stored key asked about first. Authorised: the version the authority's protocol names,
  // from this station's files or the archive, joined to it and recorded; with none of them, the
  // row is recorded 'S' with the protocol and no document is made up. Never rebuilt or signed
  // again. Unknown to the authority: the note re-dated, kept and sent.
  const frontend::SituacaoAntesDoReenvio s = frontend::consultarAntesDoReenvio(nfe, chave, pastaSalvar());
  std::optional<frontend::ResultadoEnvio> registrada;
  if (s.tipo == frontend::SituacaoAntesDoReenvio::Tipo::Autorizada && nfe.NotasFiscais().Count() == 0)
    registrada = registrarVersaoGuardada(linha, chave, opcoes);
  if (!registrada) registrada = frontend::registrarConsulta(ctx.dmDb, fctx.dmNFE, nfe, linha, chave, s, opcoes);
  const frontend::ResultadoEnvio r =
      registrada ? *registrada
                 : frontend::enviarDepoisDaConsulta(ctx.dmDb, fctx.dmNFE, nfe, linha, true, preparar, opcoes,
                                                    pastaSalvar());
  if (enviada) {
    auto& ret = ws.Retorno();
    MemoDados = ret.RetWS;
    adicionarLinha(ret.RetornoWS);
    LoadXML(ret.RetornoWS);
    const std::string linhas[] = {
        "",
        "****************",
        "",
        "Envio NFe",
        "tpAmb: " + fiscal::TpAmbToStr(ret.TpAmb()),
        "verAplic: " + ret.verAplic(),
        "cStat: " + std::to_string(ret.cStat()),
        "cUF: " + std::to_string(ret.cUF()),
        "xMotivo: " + ret.xMotivo(),
        "cMsg: " + std::to_string(ret.cMsg()),
        "xMsg: " + ret.xMsg(),
        "Recibo: " + ret.Recibo(),
        "Protocolo: " + r.protocolo,
    };
    for (const std::string& l : linhas) adicionarLinha(l);
  } else if (r.autorizada()) {
    LoadXML(ws.Consulta().RetornoWS);
  }
  abriqry();
  if (r.desfecho == frontend::DesfechoEnvio::SituacaoNaSefaz) throw std::runtime_error(r.xMotivo);
  // The number as the row holds it now: a send may have moved the sale to another number.
  const std::string nfce = "NFC-e nº " + (emPalavras ? std::to_string(frontend::linhaDaNota(ctx.dmDb, id).numero) : "");
  if (!r.autorizada()) {
    if (emPalavras && r.desfecho == frontend::DesfechoEnvio::Recusada)
      ui.error(nfce + " rejeitada pela SEFAZ: " + std::to_string(r.cStat) + " - " + r.xMotivo);
    else if (!r.mensagem.empty())
      ui.error(r.mensagem);
    return;
  }
  if (emPalavras) ui.message(nfce + " autorizada, protocolo " + r.protocolo + ".");
  if (!r.mensagem.empty()) ui.message(r.mensagem, Ui::Icon::Warning);
  // The receipt of a note sent now, printed from memory also when its file could not be written.
  if (enviada && nfe.NotasFiscais().Count() > 0) {
    try {
      nfe.NotasFiscais().Items(0).Imprimir();
    } catch (const std::exception& e) {
      ui.error(e.what());
    }
  }
}

int FrmVisNFCe::consultarSituacao(fiscal::NotaFiscal& nf) {
  fiscal::FyxoNFe& nfe = componente().NFe();
  nfe.Consultar();
  const auto& consulta = servicos(nfe).Consulta();
  // The note's situation is the reply's own status: a cancelled note still carries the protocol
  // of its authorisation (100) beside the cancellation.
  const int situacao = consulta.cStat();
  if (autorizadaNaSefaz(situacao)) {
    MemoDados = consulta.RetWS;
    adicionarLinha(consulta.RetornoWS);
    LoadXML(consulta.RetornoWS);
    if (nf.NFe().procNFe.nProt.empty()) nf.NFe().procNFe.nProt = consulta.protNFe().nProt;
  }
  return situacao;
}

void FrmVisNFCe::consultarStatusServico() {
  fiscal::FyxoNFe& nfe = componente().NFe();
  nfe.Configuracoes().Geral().setModeloDF(fiscal::moNFCe);
  auto& ws = servicos(nfe);
  auto& st = ws.StatusServico();
  st.Executar();
  MemoDados = st.RetWS;
  MemoDados = st.RetornoWS;
  LoadXML(st.RetornoWS);
  for (const std::string& l : frontend::vis::linhasStatusServico(st)) adicionarLinha(l);
  ui.message(MemoDados);
}

void FrmVisNFCe::DownloadDfe() {
  idSelecionado("Não foi encontrado nenhum registro para ser alterado");
  fiscal::FyxoNFe& nfe = componente().NFe();
  // The author is the issuer: its state as the settings name it.
  const int uf = nfe.Configuracoes().WebServices().UFCodigo();
  nfe.DistribuicaoDFePorChaveNFe(uf, campo("CPF_CNPJ_1").toString().toStdString(),
                                 campo("CHAVENFE").toString().toStdString());
  auto& d = servicos(nfe).DistribuicaoDFe();
  MemoDados = d.RetWS;
  MemoDados = d.RetornoWS;
  LoadXML(d.RetWS);
  ui.message(d.URL);
}
