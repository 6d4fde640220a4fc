#include "frontend/vis/frm_vis_nfe.h"
#include "frontend/config/envio_nota.h"
#include "frontend/dados/situacao_nota.h"
#include "frontend/vis/estorno_nota.h"

#include "frontend/dados/gravacao_estoque.h"
#include "frontend/dados/dm_nfe.h"

#include <QDate>
#include <QSqlQuery>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "app/dm_db.h"
#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"
#include "app/escolhas_operador.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/webservices/events/evento_nfe_componente.h"
#include "fiscal/webservices/services/web_services.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/config/emissao_comum.h"
#include "frontend/config/estacao_fiscal.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/nfe/nfe_autorizada.h"
#include "frontend/vis/documento_guardado.h"
#include "frontend/vis/frm_fil_nfe.h"
#include "frontend/vis/inutilizacao.h"
#include "frontend/vis/vis_notas.h"
#include "frontend/vis/arquivo_eventos.h"
#include "platform/text.h"

namespace vis = frontend::vis;

namespace {

constexpr int kTipoNFe = 1;  // TIPOIMPRESSAO of the NF-e rows

QVariant q(const std::string& s) { return QString::fromStdString(s); }

fiscal::EventoNFeLote& eventosDe(fiscal::FyxoNFe& nfe) {
  if (!nfe.EventoNFe()) throw std::runtime_error("Eventos da NF-e não disponíveis neste componente");
  return *nfe.EventoNFe();
}

}  // namespace

FrmVisNFe::FrmVisNFe(FiscalContext& contextoFiscal, Ui& operador)
    : FrmVisMod(contextoFiscal.app, operador), fctx(contextoFiscal) {}
FrmVisNFe::~FrmVisNFe() = default;

frontend::ComponenteFiscal& FrmVisNFe::componente() {
  if (!componente_) {
    componente_.emplace(fctx.componentes.criar(frontend::JanelaFiscal::VisNFe));
    // A value of the settings file that does not convert is shown; the settings before it apply.
    if (!componente_->erro.empty()) ui.error(componente_->erro);
  }
  return *componente_->componente;
}

void FrmVisNFe::FormCreate() {
  FrmVisMod::FormCreate();
  lblCaptionForm = kTitulo;
  componente();
  vis::prepararLista(*this, kTipoNFe, dataini, datafim);
  colunas = vis::colunasDaLista();
}

void FrmVisNFe::abriqry() {
  vis::recarregarLista(*this);
  listaDesatualizada_ = false;
}

void FrmVisNFe::abrirJanela(const char* nome, const WindowArgs& args) {
  listaDesatualizada_ = true;
  ui.openWindow(nome, args);
  FormActivate();
}

void FrmVisNFe::novo() {
  FrmVisMod::novo();
  abrirJanela(janela::FrmCadNfeDados, {{"novo", "0"}});
}

void FrmVisNFe::redirecionarNota() { abrirJanela(janela::FrmCadNfeDados, {{"novo", "-1"}}); }

// The Sintegra file records no note: the list stays as it was read.
void FrmVisNFe::abrirSintegra() { ui.openWindow(janela::FrmSintegra); }

std::optional<frontend::ResultadoEnvio> FrmVisNFe::consultarChave(long long id, const std::string& chave) {
  fiscal::FyxoNFe& nfe = componente().NFe();
  nfe.NotasFiscais().Clear();
  nfe.Configuracoes().Geral().setModeloDF(fiscal::moNFe);
  // A note found authorised is recorded as the authority holds it: its values, recipient and items.
  auto r = frontend::apurarAntesDoReenvio(ctx.dmDb, fctx.dmNFE, nfe, frontend::linhaDaNota(ctx.dmDb, id), chave,
                                          frontend::opcoesNFeAutorizada(ctx.dmDb, id, [this] { return ctx.clock.today(); }),
                                          componente().Configuracoes().Arquivos().PathSalvar());
  nfe.NotasFiscais().Clear();
  if (r) abriqry();
  return r;
}

void FrmVisNFe::abrir() {
  FrmVisMod::abrir();
  // A note the authority issued (authorised, cancelled, voided) opens only to be seen: the window
  // refuses every change itself.
  const std::string emitida = campo("EMITIDA").toString().toStdString();
  if (emitidaPelaSefaz(emitida) || ehSituacao(emitida, SituacaoNota::Inutilizada)) {
    abrirJanela(janela::FrmCadNfeDados, {{"novo", campo("NFE_DADOS_ID").toString().toStdString()}});
    return;
  }
  const std::string chave = platform::trim(campo("CHAVENFE").toString().toStdString());
  if (consultarAntesDeAbrir(campo("NFE_DADOS_ID").toLongLong(), chave)) return;
  abrirJanela(janela::FrmCadNfeDados, {{"novo", campo("NFE_DADOS_ID").toString().toStdString()}});
}

std::optional<frontend::ResultadoEnvio> FrmVisNFe::consultarAntesDeAbrir(long long id, const std::string& chave) {
  // A note with a key may have been sent and authorised although its row never learnt it: the
  // authority is asked first, and only a key it does not know opens the note for change (its
  // "&Gravar e Enviar" then sends it with the same key).
  if (chave.empty()) return std::nullopt;
  auto r = consultarChave(id, chave);
  if (!r) return r;
  if (r->desfecho == frontend::DesfechoEnvio::Autorizada)
    ui.message(kJaAutorizada);
  else if (r->desfecho == frontend::DesfechoEnvio::AutorizadaSemArquivo)
    ui.message(std::string(kJaAutorizada) + "\r\n" + r->mensagem, Ui::Icon::Warning);
  else
    ui.error(r->mensagem);
  return r;
}

void FrmVisNFe::pesquisar() {
  FrmVisMod::pesquisar();
  const auto periodo = frontend::pedirPeriodo(ui, dataini, datafim);
  if (!periodo) return;
  dataini = periodo->first;
  datafim = periodo->second;
  comandowhere = vis::condicaoTipo(kTipoNFe) + " and nfe.EMITIDA = " + sqlDaSituacao(SituacaoNota::Autorizada) + " and nfe.DATA_EMI between ? and ?";
  valoresWhere = {vis::qdata(dataini), vis::qdata(datafim)};
  vis::abrirPagina(*this);
  listaDesatualizada_ = false;
}

void FrmVisNFe::excluir() {
  FrmVisMod::excluir();
  const long long id = campo("NFE_DADOS_ID").toLongLong();
  auto& sessao = ctx.dmDb.session();
  // The row as it stands now: another window may have sent it since the list was read.
  QSqlQuery linha = sessao.execBound(
      "select CHAVENFE, EMITIDA, NUMERO, VALOR_NF, VALOR_PRODUTOS, NFE_EMITENTE_ID, TIPOIMPRESSAO, SERIE from nfe_dados "
      "where NFE_DADOS_ID = ?",
      {id});
  if (!linha.next()) return;
  const std::string chave = platform::trim(linha.value(0).toString().toStdString());
  const std::string emitida = linha.value(1).toString().toStdString();
  // An authorised or cancelled note stays on record. A note with a key may be known to the
  // authority: it is asked first, and only a key it does not know lets the note go.
  if (emitidaPelaSefaz(emitida)) return;
  if (!chave.empty()) {
    if (const auto r = consultarChave(id, chave)) {
      if (r->autorizada())
        ui.message(std::string(kJaAutorizada) + (r->mensagem.empty() ? "" : "\r\n" + r->mensagem), Ui::Icon::Warning);
      else
        ui.error(r->mensagem);
      return;
    }
  }
  if (!ui.confirm(kConfirmaExclusao)) return;
  const long long numero = linha.value(2).toLongLong();
  const double valorNF = linha.value(3).toDouble();
  const double valorProdutos = linha.value(4).toDouble();

  const int emitente = linha.value(5).toInt();
  const int tipo = linha.value(6).toInt() == 4 ? 4 : 1;
  const std::string serie = linha.value(7).toString().toStdString();
  bool devolvido = false;

  BusyCursor ampulheta(ui);
  {
    // The note goes whole with what it moved: its items' stock movements and its instalments,
    // then the note's own rows and the log row; a failure leaves everything in place.
    auto t = ctx.dmDb.transacao();
    // Its number goes back to the issuer only while it is still the last one taken (under the
    // numbering lock, first, as every station takes it); a number below it stays a gap.
    if (numero > 0) {
      const NumeracaoNfe::Numeracao n = fctx.dmNFE.numeracao().travarNumeracao(emitente, tipo);
      if (n.numero == numero) {
        ctx.dmDb.executarSql("update NFE_INFO set NUMERO = ? where NFE_INFO_ID = ?", {numero - 1, n.infoId});
        devolvido = true;
      }
    }
    QSqlQuery itens = sessao.execBound("select NFE_PRODUTO_NOTA_ID from nfe_produto_nota where NFE_DADOS_ID = ?", {id});
    std::vector<long long> idsItens;
    while (itens.next()) idsItens.push_back(itens.value(0).toLongLong());
    frontend::apagarMovimentos(ctx.dmDb, idsItens);
    ctx.dmDb.executarSql(
        "delete from nfe_duplicata where NFE_FATURA_ID in (select NFE_FATURA_ID from nfe_fatura where nfe_dados_id = ?)",
        {id});
    for (const char* comando : {"delete from nfe_produto_nota where nfe_dados_id = ?",
                                "delete from nfe_pagamento where nfe_dados_id = ?",
                                "delete from nfe_frete where nfe_dados_id = ?", "delete from nfe_fatura where nfe_dados_id = ?",
                                "delete from nfe_dados where nfe_dados_id = ?"})
      ctx.dmDb.executarSql(comando, {id});
    const platform::DateTime agora = ctx.clock.now();
    ctx.dmDb.InsArquivoLog("Delete NFE", "DELETE NFE", std::to_string(numero),
                           static_cast<int>(platform::parseInt(ctx.usuario.sUserID).value_or(0)), static_cast<int>(id),
                           valorNF, valorProdutos, agora, agora);
    t.commit();
  }
  abriqry();
  if (numero > 0 && !devolvido)
    ui.message("A nota foi excluída. O número " + std::to_string(numero) + " da série " + serie +
               " não volta para a numeração: inutilize-o em Inutilizar Numeração.");
}

void FrmVisNFe::imprimirLista() { vis::imprimirLista(*this); }

FrmVisNFe::LinhaNota FrmVisNFe::linhaSelecionada() {
  FrmVisMod::abrir();  // the base check: "Não foi encontrado nenhum registro ..."
  LinhaNota l;
  l.id = campo("NFE_DADOS_ID").toLongLong();
  l.destinatario = campo("nomecadastro").toString().toStdString();
  // The row as it stands now: another station may have cancelled it since the list was read.
  QSqlQuery q = ctx.dmDb.session().execBound(
      "select CHAVENFE, EMITIDA, NUMERO, VALOR_NF from nfe_dados where NFE_DADOS_ID = ?", {l.id});
  if (q.next()) {
    l.chave = platform::trim(q.value(0).toString().toStdString());
    l.emitida = q.value(1).toString().toStdString();
    l.numero = q.value(2).toString().toStdString();
    l.valor = q.value(3).toDouble();
  }
  return l;
}

void FrmVisNFe::cancelarNota() {
  if (!niveis_acesso::permitir(ui, ctx.usuario, niveis_acesso::acao::CancelarNFe)) return;
  // A station without its certificate asks nothing it could not send.
  if (!frontend::estacaoPronta(fctx.componentes.arquivoIni(), ui)) return;
  const LinhaNota linha = linhaSelecionada();
  if (linha.chave.empty() || !ehSituacao(linha.emitida, SituacaoNota::Autorizada)) {
    ui.message(vis::kSoAutorizada, Ui::Icon::Warning);
    return;
  }
  fiscal::FyxoNFe& nfe = componente().NFe();
  // The note from the shop's archive first, so any station cancels a note another one issued;
  // this station's file, then the dialog, only for a note the archive lacks.
  bool doDialogo = false;
  if (!vis::carregarNotaArquivada(ctx.dmDb, nfe, ui, linha.chave, componente().Configuracoes().Arquivos().PathSalvar(),
                                  true, doDialogo))
    return;
  std::string nome = linha.destinatario;
  if (nome.empty()) nome = nfe.NotasFiscais().Items(0).NFe().Dest.xNome;
  if (!confirmarPadraoNao(ui, "Cancelar na SEFAZ a NF-e nº " + linha.numero + " de " + nome + ", valor R$ " +
                           vis::valorReais(linha.valor) + "? O cancelamento não pode ser desfeito."))
    return;

  // The batch of one event carries the default identifier: the clerk has nothing to choose there.
  const int64_t lote = vis::kLoteEvento;
  const auto justificativa =
      vis::pedirTexto(ui, kCaptionCancelamento, kPromptJustificativa, "", 15, 255, "A justificativa", false);
  if (!justificativa) return;

  fiscal::EventoNFeLote& eventos = eventosDe(nfe);
  eventos.Clear();
  // This browser's notes are NF-e: the event goes to the NF-e services whatever model the
  // settings file names.
  nfe.Configuracoes().Geral().setModeloDF(fiscal::moNFe);
  // The author and the authorisation protocol come from the loaded note (the protocol service is
  // asked when the file carries none); the key is the row's, which the note holds.
  fiscal::DadosEventoNFe evento;
  evento.chNFe = linha.chave;
  evento.dhEvento = ctx.clock.now();
  evento.tpEvento = fiscal::teCancelamento;
  evento.xJust = *justificativa;
  eventos.Adicionar(evento);
  const vis::ResultadoEvento resultado = vis::enviarEventos(nfe, lote);

  // Only a registered cancellation marks a row, the row of the note that was cancelled; the goods
  // of a cancelled note come back to stock with its status, and the processed event goes to the
  // archive (the cancellation's protocol with it), in one transaction.
  if (resultado.tipo == vis::ResultadoEvento::Tipo::Registrado) {
    const std::string& chave = linha.chave;
    const bool homologado = resultado.cStat == 135 || resultado.cStat == 155;
    const auto processado = vis::eventoProcessado(nfe, chave, frontend::arquivo::kTpEventoCancelamento, linha.id);
    vis::registrarCancelamento(ctx.dmDb, chave, homologado, true, processado, ctx.clock.today(),
                               platform::parseInt(ctx.usuario.sUserID).value_or(0));
  }

  auto& envio = vis::servicos(nfe).EnvEvento();
  Memo1 = {envio.RetWS};
  LoadXML(envio.RetornoWS);
  // A reply that cannot be read is kept whole in the memo, for whoever checks the note next.
  if (resultado.tipo == vis::ResultadoEvento::Tipo::Ilegivel) Memo1.push_back(envio.RetornoWS);
  ui.message(vis::mensagemCancelamento(resultado),
             resultado.tipo == vis::ResultadoEvento::Tipo::Registrado ? Ui::Icon::Information : Ui::Icon::Warning);
  if (resultado.tipo == vis::ResultadoEvento::Tipo::Registrado) abriqry();
}

std::vector<std::string> FrmVisNFe::pastasDeEventos() {
  auto& arquivos = componente().Configuracoes().Arquivos();
  return {arquivos.PathEvento(), arquivos.GetPathEvento(fiscal::teCCe)};
}

void FrmVisNFe::enviarCartaDeCorrecao() {
  if (!niveis_acesso::permitir(ui, ctx.usuario, niveis_acesso::acao::CartaCorrecaoNFe)) return;
  if (!frontend::estacaoPronta(fctx.componentes.arquivoIni(), ui)) return;
  const std::string daLinha = linhaAtual >= 0 ? campo("CHAVENFE").toString().toStdString() : std::string();
  const auto chaveDigitada = ui.inputBox(kCaptionChaveCCe, kPromptChave, daLinha);
  if (!chaveDigitada) return;
  const std::string chave = platform::trim(platform::onlyDigits(*chaveDigitada));
  const auto lote = vis::pedirNumero(ui, kCaptionCCe, kPromptLote, "1");
  if (!lote) return;
  // Inside an access key the issuer's CNPJ takes the 14 digits after the state, year and month.
  const auto autor = ui.inputBox(kCaptionCCe, kPromptAutor, chave.size() > 6 ? chave.substr(6, 14) : std::string());
  if (!autor) return;
  // The authority refuses a sequence it has registered already: the next one after the highest
  // this program knows for the key, from the log of registered letters or the event files kept
  // (which the settings may not keep at all).
  const int proxima = std::max({vis::proximaSequenciaCCe(pastasDeEventos(), chave), maiorSequenciaCCe(chave) + 1,
                                vis::maiorSequenciaArquivada(ctx.dmDb, chave) + 1});
  const auto sequencia =
      vis::pedirNumero(ui, kCaptionCCe, kPromptSequencia, std::to_string(proxima), 1, 20, vis::kSequenciaForaDaFaixa);
  if (!sequencia) return;
  // The box starts empty: a proposed text would be sent, and printed, as a real correction.
  const auto correcao = vis::pedirTexto(ui, kCaptionCCe, kPromptCorrecao, "", 15, 1000, "A correção", true);
  if (!correcao) return;

  fiscal::FyxoNFe& nfe = componente().NFe();
  // The letter's own note, from the archive or this station's file, when there is one; never the
  // note an earlier action of this window left loaded, which the component would refuse the
  // letter for. The letter needs no note of its own: no dialog is opened for one.
  bool doDialogo = false;
  vis::carregarNotaArquivada(ctx.dmDb, nfe, ui, chave, componente().Configuracoes().Arquivos().PathSalvar(), false,
                             doDialogo);
  fiscal::EventoNFeLote& eventos = eventosDe(nfe);
  eventos.Clear();
  fiscal::DadosEventoNFe evento;
  evento.chNFe = chave;
  evento.CNPJ = *autor;
  evento.dhEvento = ctx.clock.now();
  evento.tpEvento = fiscal::teCCe;
  evento.nSeqEvento = static_cast<int>(*sequencia);
  evento.xCorrecao = *correcao;
  eventos.Adicionar(evento);
  nfe.Configuracoes().Geral().setModeloDF(fiscal::moNFe);
  const vis::ResultadoEvento resultado = vis::enviarEventos(nfe, *lote);

  // The reply is shown before printing, so a printer that fails does not hide it.
  auto& envio = vis::servicos(nfe).EnvEvento();
  Memo1 = {envio.RetWS};
  LoadXML(envio.RetWS);
  if (resultado.tipo == vis::ResultadoEvento::Tipo::Ilegivel) Memo1.push_back(envio.RetornoWS);
  if (resultado.tipo != vis::ResultadoEvento::Tipo::Registrado) {
    ui.message(vis::mensagemRecusa(resultado, "Carta de correção não homologada"), Ui::Icon::Warning);
    return;
  }
  registrarCCe(chave, static_cast<int>(*sequencia), resultado.nProt);
  ui.message("Carta de correção registrada, sequência " + std::to_string(*sequencia) + ", protocolo " +
             resultado.nProt);
  nfe.ImprimirEvento();
}

int FrmVisNFe::maiorSequenciaCCe(const std::string& chave) {
  QSqlQuery r = ctx.dmDb.session().execBound("select coalesce(max(VALOR), 0) from arquivolog where ACAO = ? and CAMPOSTRING = ?",
                                             {q(kLogCCe), q(chave)});
  return r.next() ? r.value(0).toInt() : 0;
}

void FrmVisNFe::registrarCCe(const std::string& chave, int sequencia, const std::string& protocolo) {
  QSqlQuery nota = ctx.dmDb.session().execBound(
      "select NFE_DADOS_ID from nfe_dados where CHAVENFE = ? order by NFE_DADOS_ID limit 1", {q(chave)});
  const int id = nota.next() ? nota.value(0).toInt() : 0;
  const platform::DateTime agora = ctx.clock.now();
  // The letter's log row and its processed event land together: the archive holds every letter
  // the log names, whatever the settings file says about keeping event files.
  const auto evento = vis::eventoProcessado(componente().NFe(), chave, frontend::arquivo::kTpEventoCCe, id);
  ctx.dmDb.gravarEmTransacao([&] {
    ctx.dmDb.InsArquivoLog(kLogCCe, chave, protocolo,
                           static_cast<int>(platform::parseInt(ctx.usuario.sUserID).value_or(0)), id, sequencia, 0,
                           agora, agora);
    if (evento) frontend::arquivo::guardar(ctx.dmDb, *evento);
  });
}

void FrmVisNFe::imprimirEvento() {
  fiscal::FyxoNFe& nfe = componente().NFe();
  auto* eventos = dynamic_cast<fiscal::webservices::EventoNFeComponente*>(&eventosDe(nfe));
  if (!eventos) throw std::runtime_error("Eventos da NF-e não disponíveis neste componente");
  // The selected note's events as the archive keeps them (cancellation, correction letters), read
  // at any station; the file dialog only when the archive holds none of them.
  if (temRegistro() && linhaAtual >= 0) {
    const std::string chave = platform::trim(campo("CHAVENFE").toString().toStdString());
    if (!chave.empty()) {
      eventos->Clear();
      for (const frontend::arquivo::Registro& r :
           frontend::arquivo::registros(ctx.dmDb, chave, frontend::arquivo::Tipo::Evento)) {
        try {
          const std::string xml = frontend::arquivo::ler(ctx.dmDb, r.id);
          const int antes = eventos->Count();
          if (!eventos->Modelo().LerXMLFromString(xml) || eventos->Count() == antes ||
              eventos->Evento(eventos->Count() - 1).tpEvento == fiscal::teNaoMapeado)
            throw std::runtime_error("Não foi possível ler o evento guardado da nota " + chave + ".");
        } catch (const frontend::arquivo::ArquivoCorrompido& e) {
          ui.message(e.what(), Ui::Icon::Warning);
        }
      }
      if (eventos->Count() > 0) {
        nfe.ImprimirEvento();
        return;
      }
    }
  }
  const std::filesystem::path pasta =
      std::filesystem::path(componente().Configuracoes().Arquivos().PathSalvar()) / "Docs";
  const auto arquivo = ui.pickOpenFile(kTituloEvento, kFiltroEvento, pasta.string());
  if (!arquivo) return;
  eventos->Clear();
  // The reader takes any XML; a file without an event of a note (an NF-e, say) is no event.
  const bool lido = eventos->Modelo().LerXML(*arquivo) && eventos->Count() > 0 &&
                    eventos->Evento(0).tpEvento != fiscal::teNaoMapeado && !eventos->Evento(0).chNFe.empty();
  if (!lido) {
    eventos->Clear();
    throw std::runtime_error("Não foi possível ler o evento: " + *arquivo);
  }
  nfe.ImprimirEvento();
}

void FrmVisNFe::inutilizarNumeracao() {
  recusaInutilizacao.clear();
  if (!niveis_acesso::permitir(ui, ctx.usuario, niveis_acesso::acao::InutilizarNFe)) return;
  if (!frontend::estacaoPronta(fctx.componentes.arquivoIni(), ui)) return;
  FrmVisMod::abrir();  // the base check: "Não foi encontrado nenhum registro ..."
  const long long id = campo("NFE_DADOS_ID").toLongLong();
  vis::PedidoInutilizacao pedido;
  pedido.modelo = vis::kModeloNFe;
  pedido.cnpj = campo("CPF_CNPJ_1").toString().toStdString();
  const QDate emissao = campo("DATA_EMI").toDate();
  pedido.ano = emissao.isValid() ? emissao.year() : ctx.clock.today().year;
  {
    QSqlQuery e = ctx.dmDb.session().execBound(
        "select coalesce(NFE_EMITENTE_ID, 1), SERIE, NUMERO from nfe_dados where NFE_DADOS_ID = ?", {QVariant(id)});
    if (e.next()) {
      pedido.emitente = e.value(0).toInt();
      pedido.serie = NumeracaoNfe::serieDaNota(e.value(1).toInt());
      pedido.de = pedido.ate = e.value(2).toLongLong();
    }
  }
  inutilizar(pedido);
}

void FrmVisNFe::numeracaoNaoUtilizada() {
  const auto pedido = vis::escolherFaixaLivre(ctx, ui, vis::kModeloNFe, dataini, datafim, faixasLivres,
                                              niveis_acesso::acao::InutilizarNFe);
  if (!pedido || !frontend::estacaoPronta(fctx.componentes.arquivoIni(), ui)) return;
  recusaInutilizacao.clear();
  inutilizar(*pedido);
}

void FrmVisNFe::inutilizar(const frontend::vis::PedidoInutilizacao& pedido) {
  const vis::MemoDaJanela memo{[this] { Memo1.clear(); }, [this](const std::string& l) { Memo1.push_back(l); },
                               [this](const std::string& r) { LoadXML(r); }, [this] { return vis::textoMemo(Memo1); }};
  // The NF-e's numbers go to the NF-e services whatever model the settings file names.
  fiscal::FyxoNFe& nfe = componente().NFe();
  nfe.NotasFiscais().Clear();
  const auto r = vis::inutilizarNumeracao(ctx, fctx.dmNFE, ui, nfe, pedido, memo);
  recusaInutilizacao = r.recusa;
  if (r.enviada) abriqry();
}

void FrmVisNFe::reimprimirDanfe() {
  fiscal::FyxoNFe* nfe = nullptr;
  std::string emitida;
  const bool carregada = frontend::documento_guardado::cronometrarLeitura(msLeitura, [&] {
    const LinhaNota linha = linhaSelecionada();
    if (linha.chave.empty()) {
      ui.message("A nota selecionada não tem chave de acesso.", Ui::Icon::Warning);
      return false;
    }
    emitida = linha.emitida;
    nfe = &componente().NFe();
    // The shop's archive, which every station shares, then this station's copies; the dialog
    // last, and then only a file of this note.
    return frontend::documento_guardado::carregarParaReimpressao(
        ctx.dmDb, *nfe, ui, linha.chave, ehSituacao(linha.emitida, SituacaoNota::Autorizada), componente().Configuracoes().Arquivos().PathSalvar(),
        componente().arquivoCAServidor());
  });
  if (!carregada) return;
  // A note whose row was cancelled is reprinted with the cancelled marks, also when its document
  // still holds the authorisation protocol.
  if (ehSituacao(emitida, SituacaoNota::Cancelada))
    nfe->NotasFiscais().ImprimirCancelado();
  else
    nfe->NotasFiscais().Imprimir();
}

void FrmVisNFe::consultarStatusServico() {
  fiscal::FyxoNFe& nfe = componente().NFe();
  nfe.Configuracoes().Geral().setModeloDF(fiscal::moNFe);
  auto& status = vis::servicos(nfe).StatusServico();
  status.Executar();
  Memo1 = {status.RetornoWS};
  LoadXML(status.RetornoWS);
  for (std::string& l : vis::linhasStatusServico(status)) Memo1.push_back(std::move(l));
  ui.message(vis::textoMemo(Memo1));
}

void FrmVisNFe::LoadXML(const std::string& resposta) {
  respostaXml = vis::gravarResposta(resposta);
  fiscal::FyxoNFe& nfe = componente().NFe();
  if (nfe.NotasFiscais().Count() > 0) Memo1.push_back(nfe.NotasFiscais().Items(0).NFe().procNFe.chNFe);
}
