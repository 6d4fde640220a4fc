#include "frontend/vis/inutilizacao.h"

#include <QSqlQuery>

#include <algorithm>
#include <optional>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/escolhas_operador.h"
#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/webservices/services/web_services.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/numeracao_nfe.h"
#include "frontend/dados/situacao_nota.h"
#include "frontend/vis/arquivo_eventos.h"
#include "frontend/vis/estorno_nota.h"
#include "frontend/vis/frm_vis_nfce_inutilizar.h"
#include "frontend/vis/vis_notas.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace frontend {

namespace {

// The series condition of a number's rows: a row without a series goes out as series 1.
std::string condicaoSerie(int serie, std::vector<QVariant>& valores) {
  if (serie == 1) return "(SERIE = 1 or SERIE = 0 or SERIE is null)";
  valores.push_back(serie);
  return "SERIE = ?";
}

std::optional<long long> numeroOcupado(DmDb& db, int emitente, int modelo, int serie, long long de, long long ate) {
  std::vector<QVariant> valores{emitente, modelo};
  const std::string series = condicaoSerie(serie, valores);
  valores.insert(valores.end(), {de, ate});
  QSqlQuery q = db.session().execBound(
      "select min(NUMERO) from nfe_dados where NFE_EMITENTE_ID = ? and MODELO = ? and " + series +
          " and NUMERO between ? and ? and (coalesce(EMITIDA, '') in (" + sqlDaSituacao(SituacaoNota::Autorizada) +
          ", " + sqlDaSituacao(SituacaoNota::Cancelada) + ", '') or (EMITIDA = " +
          sqlDaSituacao(SituacaoNota::Enviando) + " and coalesce(CHAVENFE, '') <> ''))",
      valores);
  if (!q.next() || q.value(0).isNull()) return std::nullopt;
  return q.value(0).toLongLong();
}

}  // namespace

int serieDaNumeracao(DmDb& db, int emitente, int tipoImpressao) {
  QSqlQuery q = db.session().execBound(
      "select coalesce(SERIE, 1) from NFE_INFO where NFE_EMITENTE_ID = ? and TIPOIMPRESSAO = ? order by NFE_INFO_ID "
      "limit 1",
      {emitente, tipoImpressao});
  return NumeracaoNfe::serieDaNota(q.next() ? q.value(0).toInt() : 1);
}

int serieDasVendas(DmDb& db, int emitente) { return serieDaNumeracao(db, emitente, 4); }

std::string recusaDaFaixa(DmDb& db, DmNFE& dm, int emitente, int modelo, const FaixaInutilizacao& faixa) {
  const int tipo = vis::tipoDaNumeracao(modelo);
  const std::string documento = vis::nomeDoModelo(modelo);
  std::string recusa;
  db.gravarEmTransacao([&] {
    recusa.clear();
    // The issuer's numbering row of the model, locked first as every station takes a number.
    const long long ultimo = dm.numeracao().travarNumeracao(emitente, tipo).numero;
    if (faixa.serie == serieDaNumeracao(db, emitente, tipo) && faixa.ate > ultimo) {
      recusa = "O número " + std::to_string(std::max(faixa.de, ultimo + 1)) + " da série " +
               std::to_string(faixa.serie) + " ainda não foi usado (a última " + documento + " da série é a nº " +
               std::to_string(ultimo) + "): só se inutiliza numeração pulada.";
      return;
    }
    if (const auto n = numeroOcupado(db, emitente, modelo, faixa.serie, faixa.de, faixa.ate))
      recusa = "O número " + std::to_string(*n) + " da série " + std::to_string(faixa.serie) + " pertence a uma " +
               documento + " autorizada ou pendente e não pode ser inutilizado.";
  });
  return recusa;
}

}  // namespace frontend

namespace frontend::vis {

namespace {

// The log's text column holds 900 characters: the memo's first 900 (never a character cut in two).
constexpr size_t kColunaLog = 900;

std::string msgInutilizacaoRejeitada(int cStat, const std::string& xMotivo) {
  return "Inutilização rejeitada pela SEFAZ: " + std::to_string(cStat) + " - " + xMotivo;
}

}  // namespace

std::vector<long long> linhasInutilizaveis(AppContext& ctx, int emitente, int modelo, int serie, long long de,
                                           long long ate) {
  std::vector<QVariant> valores{emitente, modelo};
  const std::string series = condicaoSerie(serie, valores);
  valores.insert(valores.end(), {de, ate});
  QSqlQuery q = ctx.dmDb.session().execBound(
      "select NFE_DADOS_ID from nfe_dados where NFE_EMITENTE_ID = ? and MODELO = ? and " + series +
          " and NUMERO between ? and ? and EMITIDA in " + sqlDasSituacoes({SituacaoNota::Recusada, SituacaoNota::Gerada}) + " order by NUMERO, NFE_DADOS_ID",
      valores);
  std::vector<long long> ids;
  while (q.next()) ids.push_back(q.value(0).toLongLong());
  return ids;
}

ResultadoInutilizacao inutilizarNumeracao(AppContext& ctx, DmNFE& dm, Ui& ui, fiscal::FyxoNFe& nfe,
                                          const PedidoInutilizacao& pedido, const MemoDaJanela& memo) {
  ResultadoInutilizacao resultado;
  const int emitente = pedido.emitente, modelo = pedido.modelo;
  // The range and the justification: the browser's proposal in the boxes.
  const WindowResult dialogo =
      ui.openWindow(janela::FrmInutilizarNFCe, {{"edtSerie", std::to_string(pedido.serie)},
                                                {"edtNumeroInicial", std::to_string(pedido.de)},
                                                {"edtNumeroFinal", std::to_string(pedido.ate)},
                                                {"edtJustificativa", ""},
                                                {"emitente", std::to_string(emitente)},
                                                {"modelo", std::to_string(modelo)}});
  if (!dialogo.accepted) return resultado;
  std::string recusa;
  const auto faixa = lerFaixaInutilizacao(dialogo.fields, recusa);
  if (!faixa) {
    resultado.recusa = recusa;
    ui.message(recusa, Ui::Icon::Warning);
    return resultado;
  }
  // A number an authorised or pending note holds is never voided: only numbers no note went out
  // with, or whose note the authority refused. In the numbering's own series only numbers already
  // passed: one above the issuer's last is the next note's, and it would meet it voided. Both are
  // read under the numbering row's lock, so no station takes a number between the check and the
  // reading; the lock is let go before the authority is asked, so the others issue meanwhile.
  if (std::string recusaFaixa = recusaDaFaixa(ctx.dmDb, dm, emitente, modelo, *faixa); !recusaFaixa.empty()) {
    resultado.recusa = std::move(recusaFaixa);
    ui.message(resultado.recusa, Ui::Icon::Warning);
    return resultado;
  }
  if (!confirmarPadraoNao(ui, "Inutilizar a numeração " + std::to_string(faixa->de) + " a " +
                                  std::to_string(faixa->ate) + " da série " + std::to_string(faixa->serie) + "?"))
    return resultado;

  auto& ws = servicos(nfe);
  auto& inut = ws.Inutilizacao();
  try {
    ws.Inutiliza(pedido.cnpj, faixa->justificativa, pedido.ano, modelo, faixa->serie, static_cast<int>(faixa->de),
                 static_cast<int>(faixa->ate));
  } catch (const std::exception&) {
    // The authority answered and refused: its status and reason, in words. Anything else (no
    // answer, a reply that cannot be read) keeps the service's own message.
    if (inut.cStat() == 0 || inut.cStat() == 102) throw;
    ui.error(msgInutilizacaoRejeitada(inut.cStat(), inut.xMotivo()));
    return resultado;
  }
  resultado.enviada = true;

  memo.limpar();
  memo.adicionarLinha(inut.RetWS);
  memo.adicionarLinha(inut.RetornoWS);
  memo.mostrarResposta(inut.RetornoWS);
  const std::string linhas[] = {
      "",
      "*******************************************",
      "",
      "Inutilização",
      "tpAmb: " + fiscal::TpAmbToStr(inut.TpAmb()),
      "verAplic: " + inut.verAplic(),
      "cStat: " + std::to_string(inut.cStat()),
      "xMotivo: " + inut.xMotivo(),
      "cUF: " + std::to_string(inut.cUF()),
      "Ano: " + std::to_string(inut.Ano),
      "CNPJ: " + inut.CNPJ,
      "Modelo: " + std::to_string(inut.Modelo),
      "Serie: " + std::to_string(inut.Serie),
      "NumeroInicial: " + std::to_string(inut.NumeroInicial),
      "NumeroFinal: " + std::to_string(inut.NumeroFinal),
      "dhRecbto: " + platform::formatDateTime("dd/mm/yyyy hh:nn:ss", inut.dhRecbto()),
      "Protocolo: " + inut.Protocolo,
  };
  for (const std::string& l : linhas) memo.adicionarLinha(l);

  // Only numbers the authority voided change rows: those of the range that have one (refused or
  // never sent) turn 'I' and give back their goods and money; numbers without a row need none.
  resultado.inutilizada = inut.cStat() == 102;
  const std::vector<long long> ids =
      resultado.inutilizada ? linhasInutilizaveis(ctx, emitente, modelo, faixa->serie, faixa->de, faixa->ate)
                            : std::vector<long long>{};
  const platform::DateTime agora = ctx.clock.now();
  const int usuarioId = static_cast<int>(platform::parseInt(ctx.usuario.sUserID).value_or(0));
  // The processed voiding is the shop's record of the range: archived with the rows' 'I'.
  const auto processada = resultado.inutilizada ? inutilizacaoProcessada(inut) : std::nullopt;
  const int tipo = tipoDaNumeracao(modelo);
  marcarEEstornar(
      ctx.dmDb, ids,
      [&] {
        if (processada) arquivo::guardar(ctx.dmDb, *processada);
        ctx.dmDb.InsArquivoLog("Inutilizar numeracao", platform::utf8Left(memo.texto(), kColunaLog),
                               std::to_string(faixa->de) + " - " + std::to_string(faixa->ate), usuarioId, 0, 0, 0,
                               agora, agora);
        for (const long long l : ids) marcarInutilizada(ctx.dmDb, l);
        // A voided number is never taken by a note: the issuer's last number passes the range when
        // it is the numbering's own series.
        if (resultado.inutilizada && faixa->serie == serieDaNumeracao(ctx.dmDb, emitente, tipo))
          dm.numeracao().elevarNumero(emitente, tipo, faixa->ate);
      },
      ctx.clock.today(), usuarioId);
  if (resultado.inutilizada)
    ui.message("Numeração " + std::to_string(faixa->de) + " a " + std::to_string(faixa->ate) + " da série " +
               std::to_string(faixa->serie) + " inutilizada, protocolo " + inut.Protocolo + ".");
  else
    ui.error(msgInutilizacaoRejeitada(inut.cStat(), inut.xMotivo()));
  return resultado;
}

}  // namespace frontend::vis

namespace frontend::vis {

std::optional<PedidoInutilizacao> escolherFaixaLivre(AppContext& ctx, Ui& ui, int modelo, const platform::Date& inicio,
                                                     const platform::Date& fim, std::vector<FaixaLivre>& faixas,
                                                     const char* acao) {
  faixas = numeracaoNaoUtilizada(ctx.dmDb, modelo, inicio, fim, ctx.clock.today());
  const std::string periodo = platform::formatDate(inicio) + " a " + platform::formatDate(fim);
  if (faixas.empty()) {
    ui.message("Não há numeração não utilizada de " + periodo + ".");
    return std::nullopt;
  }
  std::string linhas;
  for (const FaixaLivre& f : faixas) linhas += (linhas.empty() ? "" : "\n") + textoDaFaixa(f);
  const WindowResult escolha =
      ui.openWindow(janela::FrmNumeracaoLivre,
                    {{"linhas", linhas}, {"titulo", std::string("Numeração não utilizada de ") + periodo}});
  if (!escolha.accepted) return std::nullopt;
  const long long indice = escolha.fields.integer("faixa", -1);
  if (indice < 0 || indice >= static_cast<long long>(faixas.size())) return std::nullopt;
  // Everyone reads the list; only the level that voids numbers voids one of its ranges.
  if (!niveis_acesso::permitir(ui, ctx.usuario, acao)) return std::nullopt;
  const FaixaLivre& f = faixas[static_cast<size_t>(indice)];
  PedidoInutilizacao pedido;
  pedido.emitente = f.emitente;
  pedido.modelo = modelo;
  pedido.serie = f.serie;
  pedido.de = f.de;
  pedido.ate = f.ate;
  pedido.ano = std::min(fim.year, ctx.clock.today().year);
  QSqlQuery e = ctx.dmDb.session().execBound("select CPF_CNPJ from emitente where NFE_EMITENTE_ID = ?", {f.emitente});
  if (e.next()) pedido.cnpj = e.value(0).toString().toStdString();
  return pedido;
}

}  // namespace frontend::vis
