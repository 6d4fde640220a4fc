#include "app/notes/relatorio_vendas.h"

#include <QDate>
#include <QSqlQuery>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "app/dm_db.h"
#include "app/indices_sql.h"
#include "app/ui.h"
#include "app/origem_lancamento.h"
#include "platform/db/db_session.h"
#include "platform/text.h"
#include "platform/typed_field.h"

namespace {

std::string texto(const QVariant& v) { return v.toString().toStdString(); }

platform::Date data(const QVariant& v) {
  const QDate q = v.toDate();
  return q.isValid() ? platform::Date(q.year(), q.month(), q.day()) : platform::Date();
}

QVariant data(const platform::Date& d) { return QDate(d.year, d.month, d.day); }

// A typed date, none for an empty box or its empty mask; refused naming the filter's box.
std::optional<platform::Date> dataDigitada(const char* legenda, const std::string& t) {
  try {
    return platform::readOptionalDateField(legenda, t);
  } catch (const platform::FieldError& e) {
    throw std::invalid_argument(e.what());
  }
}

// The reports read the notes of their period from the index on the notes' date, which carries every
// column they test and sum, whatever the kind: left to itself the server takes the index of one kind
// over a period, which lacks the payment type and value, and reads each note's row, or that kind
// whole, as sales are most of the table.
const std::string kRelDiario =
    "select  n.`DATA`,COUNT(n.nota_id) qtdnota, sum(n.`VALOR`) total, T.`DESCRICAO` TIPOPAG from nota n " +
    indices_sql::forcar(indices_sql::kNotaDataNumero) + " join `tipopag` t on (n.`TIPOPAG_ID` = t.`TIPOPAG_ID`) where " +
    std::string(kSemNotaReservada);
const std::string kRelMensal =
    "select  month(n.`DATA`)mes , year(n.`DATA`)ano ,COUNT(n.nota_id) qtdnota, sum(n.`VALOR`) total, T.`DESCRICAO` "
    "TIPOPAG from nota n " + indices_sql::forcar(indices_sql::kNotaDataNumero) + " join `tipopag` t on (n.`TIPOPAG_ID` = t.`TIPOPAG_ID`) "
    "where " + std::string(kSemNotaReservada);

// The shop's fiscal sales counted beside the notes: the authorised NFC-e (TIPOIMPRESSAO 4, as the
// NFC-e list holds them) by the payment types of their payment rows, and the authorised output
// NF-e of normal purpose (TIPOIMPRESSAO 1, as the NF-e list holds them) by their value. Cancelled,
// voided, pending, failed and merely saved documents are no sale.
const std::string kNfceAutorizada =
    "d.`TIPOIMPRESSAO` = 4 and d.`EMITIDA` = 'S' and coalesce(d.`CANCELADA`, 'N') <> 'S'";
const std::string kNfeSaidaAutorizada =
    "d.`TIPOIMPRESSAO` = 1 and d.`TIPONF` = 1 and d.`FINNFE` = 0 and d.`EMITIDA` = 'S' and "
    "coalesce(d.`CANCELADA`, 'N') <> 'S'";

// The documents of a period by issue date, read from the index that carries every column these reads
// test and sum. Left to itself the server may take the index of one kind (NFC-e or NF-e) over a
// period, which lacks those columns, or read that kind whole, as the kind is most of the table.
const std::string kIndiceDoPeriodo = indices_sql::forcar(indices_sql::kNfeDadosDataSituacao);

// The sales and every kind of note count the fiscal sales too; purchases and quotes do not.
bool contaVendasFiscais(const FiltroNotas& f) { return f.tipoNota == "Saida" || f.tipoNota == "Todas"; }

// The filter's period over the documents' issue date, as condicaoFiltro puts it over the notes'.
CondicaoSql periodoDosDocumentos(const FiltroNotas& f) {
  CondicaoSql c;
  const auto inicio = dataDigitada("Data Inicial", f.inicio);
  const auto fim = dataDigitada("Data Final", f.fim);
  if (inicio && !fim) {
    c.sql += " and d.`DATA_EMI` = ?";
    c.valores.push_back(data(*inicio));
  } else if (inicio && fim) {
    c.sql += " and d.`DATA_EMI` between ? and ?";
    c.valores.push_back(data(*inicio));
    c.valores.push_back(data(*fim));
  }
  return c;
}

// An NFC-e line's payment type: its description, or "Tipo <id>" for a type no longer registered.
std::string tipoDaNfce(const QVariant& descricao, const QVariant& id) {
  return std::string("NFC-e ") +
         (descricao.isNull() ? "Tipo " + std::to_string(id.toLongLong()) : texto(descricao));
}

// The fiscal sales of a filter, grouped by `grupo` (the issue date, or its year and month, first in
// the select list as `colunas` names them), ordered by that group, then the NFC-e per payment type
// (registered types by description, then the others by id) and the NF-e last. None for purchases
// and quotes. With a payment type chosen, only the NFC-e payments of that type: an NF-e's value is
// not split by type.
template <typename Linha, typename Ler>
std::vector<Linha> vendasFiscais(DmDb& db, const FiltroNotas& filtro, const std::string& colunas,
                                 const std::string& grupo, int nGrupo, Ler ler) {
  std::vector<Linha> out;
  if (!contaVendasFiscais(filtro)) return out;
  const auto periodo = periodoDosDocumentos(filtro);
  // A sale paid in several types counts once under each, with that type's amount.
  CondicaoSql c = periodo;
  if (!filtro.tipoPag.empty()) {
    c.sql += " and t.`DESCRICAO` = ?";
    c.valores.push_back(QString::fromStdString(filtro.tipoPag));
  }
  QSqlQuery nfce = db.session().execBound(
      "select " + colunas +
          ", count(distinct d.`NFE_DADOS_ID`), sum(p.`VALOR`), t.`DESCRICAO`, p.`NFE_TIPOPAG_ID` from nfe_dados d " +
          kIndiceDoPeriodo + " join nfe_pagamento p on (p.`NFE_DADOS_ID` = d.`NFE_DADOS_ID`) left join tipopag t on (t.`TIPOPAG_ID` = "
          "p.`NFE_TIPOPAG_ID`) where " +
          kNfceAutorizada + c.sql + " group by " + grupo + ", p.`NFE_TIPOPAG_ID`, t.`DESCRICAO` order by " + grupo +
          ", t.`DESCRICAO` is null, t.`DESCRICAO`, p.`NFE_TIPOPAG_ID`",
      c.valores);
  while (nfce.next())
    out.push_back(ler(nfce, nfce.value(nGrupo).toLongLong(), nfce.value(nGrupo + 1).toDouble(),
                      tipoDaNfce(nfce.value(nGrupo + 2), nfce.value(nGrupo + 3))));
  if (filtro.tipoPag.empty()) {
    QSqlQuery nfe = db.session().execBound("select " + colunas + ", count(*), sum(d.`VALOR_NF`) from nfe_dados d " +
                                               kIndiceDoPeriodo + " where " +
                                               kNfeSaidaAutorizada + periodo.sql + " group by " + grupo + " order by " +
                                               grupo,
                                           periodo.valores);
    while (nfe.next()) out.push_back(ler(nfe, nfe.value(nGrupo).toLongLong(), nfe.value(nGrupo + 1).toDouble(), "NF-e"));
  }
  return out;
}

std::vector<VendaDiaTipoPag> vendasFiscaisPorDia(DmDb& db, const FiltroNotas& filtro) {
  auto linhas = vendasFiscais<VendaDiaTipoPag>(
      db, filtro, "d.`DATA_EMI`", "d.`DATA_EMI`", 1,
      [](QSqlQuery& q, long long n, double total, std::string tipo) {
        return VendaDiaTipoPag{data(q.value(0)), n, total, std::move(tipo)};
      });
  // The NF-e lines after every NFC-e line of their day.
  std::stable_sort(linhas.begin(), linhas.end(),
                   [](const VendaDiaTipoPag& a, const VendaDiaTipoPag& b) { return a.DATA < b.DATA; });
  return linhas;
}

std::vector<VendaMesTipoPag> vendasFiscaisPorMes(DmDb& db, const FiltroNotas& filtro) {
  auto linhas = vendasFiscais<VendaMesTipoPag>(
      db, filtro, "month(d.`DATA_EMI`), year(d.`DATA_EMI`)", "year(d.`DATA_EMI`), month(d.`DATA_EMI`)", 2,
      [](QSqlQuery& q, long long n, double total, std::string tipo) {
        return VendaMesTipoPag{q.value(0).toInt(), q.value(1).toInt(), n, total, std::move(tipo)};
      });
  std::stable_sort(linhas.begin(), linhas.end(), [](const VendaMesTipoPag& a, const VendaMesTipoPag& b) {
    return std::pair(a.ano, a.mes) < std::pair(b.ano, b.mes);
  });
  return linhas;
}

// The notes' lines and the fiscal ones in one order by `chave`, the notes' lines first within it.
template <typename Linha, typename Chave>
std::vector<Linha> juntar(std::vector<Linha> notas, std::vector<Linha> fiscais, Chave chave) {
  notas.insert(notas.end(), std::make_move_iterator(fiscais.begin()), std::make_move_iterator(fiscais.end()));
  std::stable_sort(notas.begin(), notas.end(), [&](const Linha& a, const Linha& b) { return chave(a) < chave(b); });
  return notas;
}

}  // namespace

CondicaoSql condicaoFiltro(const FiltroNotas& f) {
  CondicaoSql c;
  if (f.tipoNota == "Entrada") c.sql += " and n.`TIPONOTA` = 1";
  if (f.tipoNota == "Saida") c.sql += " and n.`TIPONOTA` = -1";
  if (f.tipoNota == "Orçamento") c.sql += " and n.`TIPONOTA` = 0";
  const auto inicio = dataDigitada("Data Inicial", f.inicio);
  const auto fim = dataDigitada("Data Final", f.fim);
  if (inicio && !fim) {
    c.sql += " and n.DATA = ?";
    c.valores.push_back(data(*inicio));
  } else if (inicio && fim) {
    c.sql += " and n.`DATA` between ? and ?";
    c.valores.push_back(data(*inicio));
    c.valores.push_back(data(*fim));
  }
  if (!f.tipoPag.empty()) {
    c.sql += " and T.`DESCRICAO` = ?";
    c.valores.push_back(QString::fromStdString(f.tipoPag));
  }
  return c;
}

// The day's sales notes per payment type, by the type's description.
static std::vector<VendaDiaTipoPag> vendasDoDiaEmNotas(DmDb& db, const platform::Date& dia) {
  QSqlQuery q = db.session().execBound(
      "select  n.DATA,COUNT(n.nota_id) qtdnota, sum(n.VALOR) total, T.DESCRICAO TIPOPAG from nota n join tipopag t "
      "on (n.TIPOPAG_ID = t.TIPOPAG_ID) where n.TIPONOTA = -1 and n.DATA = ? group by n.DATA, t.DESCRICAO order by "
      "t.DESCRICAO",
      {data(dia)});
  std::vector<VendaDiaTipoPag> out;
  while (q.next()) out.push_back({data(q.value(0)), q.value(1).toLongLong(), q.value(2).toDouble(), texto(q.value(3))});
  return out;
}

std::vector<VendaDiaTipoPag> vendasDoDia(DmDb& db, const platform::Date& dia) {
  std::vector<VendaDiaTipoPag> out = vendasDoDiaEmNotas(db, dia);
  for (auto& l : vendasFiscaisPorDia(db, {"Saida", platform::formatDate(dia), "", ""})) out.push_back(std::move(l));
  return out;
}

std::string textoRodape(const std::vector<VendaDiaTipoPag>& linhas) {
  std::string out;
  for (const auto& l : linhas)
    out += l.TIPOPAG + "(" + std::to_string(l.qtdnota) + ") = " + platform::formatFloat("#,##0.00", l.total) + "   ";
  return out;
}

std::vector<VendaDiaTipoPag> relatorioDiario(DmDb& db, const FiltroNotas& filtro) {
  const auto c = condicaoFiltro(filtro);
  QSqlQuery q = db.session().execBound(
      kRelDiario + c.sql + " group by n.`DATA`, t.`DESCRICAO` order by n.`DATA`, t.`DESCRICAO`",
      c.valores);
  std::vector<VendaDiaTipoPag> out;
  while (q.next()) out.push_back({data(q.value(0)), q.value(1).toLongLong(), q.value(2).toDouble(), texto(q.value(3))});
  return juntar(std::move(out), vendasFiscaisPorDia(db, filtro), [](const VendaDiaTipoPag& l) { return l.DATA; });
}

std::vector<VendaMesTipoPag> relatorioMensal(DmDb& db, const FiltroNotas& filtro) {
  const auto c = condicaoFiltro(filtro);
  QSqlQuery q = db.session().execBound(kRelMensal + c.sql +
                                           " group by month(n.`DATA`), year(n.`DATA`), t.`DESCRICAO` "
                                           " order by  year(n.`DATA`), month(n.`DATA`), t.`DESCRICAO`",
                                       c.valores);
  std::vector<VendaMesTipoPag> out;
  while (q.next())
    out.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toLongLong(), q.value(3).toDouble(),
                   texto(q.value(4))});
  return juntar(std::move(out), vendasFiscaisPorMes(db, filtro),
                [](const VendaMesTipoPag& l) { return std::pair(l.ano, l.mes); });
}

NotaReimpressa leNotaReimpressa(DmDb& db, long long notaId, int larguraMm) {
  NotaReimpressa n;
  n.larguraMm = larguraMm;
  n.NOTA_ID = notaId;
  // The note with its customer, user and payment type; inner joins, as the printout reads them.
  QSqlQuery q = db.session().execBound(
      "select n.NUM_NOTA, n.DATA, n.VALOR, n.CAMPOC, n.TIPONOTA, c.NOME, c.CADASTRO_ID, c.CPF_CNPJ, t.DESCRICAO, "
      "n.TIPOPAG_ID from nota n join cadastro c on (n.CADASTRO_ID = c.CADASTRO_ID) join usuario u on "
      "(n.AGENTE_ID = u.USUARIO_ID) join tipopag t on (n.TIPOPAG_ID = t.TIPOPAG_ID) where n.NOTA_ID = ?",
      {notaId});
  if (!q.next()) throw std::runtime_error("Nota " + std::to_string(notaId) + " não encontrada");
  n.NUM_NOTA = texto(q.value(0));
  n.DATA = data(q.value(1));
  n.VALOR = q.value(2).toDouble();
  n.CAMPOC = texto(q.value(3));
  const double tiponota = q.value(4).toDouble();
  n.NOME = texto(q.value(5));
  n.CADASTRO_ID = q.value(6).toLongLong();
  n.CPF_CNPJ = texto(q.value(7));
  n.tipoPag = texto(q.value(8));
  n.tipopag_id = q.value(9).toLongLong();
  QSqlQuery m = db.session().execBound(
      "select p.DESCRICAO, m.QUANTIDADE, m.VALORVENDA from movimento_estoque m join produto p on (m.PRODUTO_ID = "
      "p.produto_id) where m.ORIGEM = ? and m.ORIGEM_ID = ? order by m.MOVIMENTO_ESTOQUE_ID",
      {QString(textoDaOrigem(OrigemLancamento::NotaSaida)), notaId});
  while (m.next()) {
    const double qtd = m.value(1).toDouble(), unit = m.value(2).toDouble();
    n.linhas.push_back({texto(m.value(0)), qtd, unit, qtd * unit * tiponota});
  }
  // The note's own instalments: an NFC-e sale's receivables keep the sale's id in NOTA_ID too.
  QSqlQuery f = db.session().execBound(
      "select DATA_VENCIMENTO, VALOR, DATA_PAGAMENTO from financeiro where NOTA_ID = ? and ORIGEM = ? "
      "order by FINANCEIRO_ID",
      {notaId, QString(textoDaOrigem(OrigemLancamento::NotaSaida))});
  while (f.next()) n.parcelas.push_back({data(f.value(0)), data(f.value(2)), f.value(1).toDouble()});
  n.cabecalho = db.imprimecnpj;
  if (n.cabecalho) {
    QSqlQuery e = db.session().query(
        "select RAZAO_SOCIAL, CPF_CNPJ, LOGRADOURO, NUMERO, BAIRRO, CIDADE, UF from emitente where NFE_EMITENTE_ID = 1");
    if (e.next()) {
      n.RAZAO_SOCIAL = texto(e.value(0));
      n.CPF_CNPJ_EMITENTE = texto(e.value(1));
      n.endereco = texto(e.value(2)) + "," + texto(e.value(3)) + " - " + texto(e.value(4));
      n.cidadeUf = texto(e.value(5)) + " - " + texto(e.value(6));
    }
  }
  return n;
}

PagamentoParcela leParcelaPaga(DmDb& db, long long financeiroId, const platform::DateTime& agora) {
  QSqlQuery q = db.session().execBound(
      "select DESCRICAO, DATA_LANCAMENTO, PARCELA, DATA_VENCIMENTO, VALORTOTAL, DATA_PAGAMENTO, VALORPAGO from "
      "financeiro where FINANCEIRO_ID = ?",
      {financeiroId});
  if (!q.next()) throw std::runtime_error("Parcela " + std::to_string(financeiroId) + " não encontrada");
  PagamentoParcela p;
  p.sEndereco = db.sEndereco;
  p.sTelefone = db.sTelefone;
  p.FINANCEIRO_ID = financeiroId;
  p.agora = agora;
  p.DESCRICAO = texto(q.value(0));
  p.DATA_LANCAMENTO = data(q.value(1));
  p.PARCELA = texto(q.value(2));
  p.DATA_VENCIMENTO = data(q.value(3));
  p.VALORTOTAL = q.value(4).toDouble();
  p.DATA_PAGAMENTO = data(q.value(5));
  p.VALORPAGO = q.value(6).toDouble();
  return p;
}

namespace {
// The paper on the receipt printer; the printouts of one layout only draw within 58 mm.
int larguraBobina(const DmDb& db) { return db.largbobina <= 200 ? 58 : 80; }
}  // namespace

bool ImpressosVendas::imprimir(const std::vector<DocumentoRecibo>& docs, int larguraMm, const std::string& titulo) {
  return impressora_.imprimir(db_.nomeimpressora, db_.logoDosRecibos(), larguraMm, docs, titulo);
}

bool ImpressosVendas::imprimeNota(long long notaId) {
  const int largura = larguraBobina(db_);
  const auto nota = leNotaReimpressa(db_, notaId, largura);
  return imprimir(desenhaReimpressao(nota, impressora_.medidor()), largura, "Nota " + nota.NUM_NOTA);
}

bool ImpressosVendas::imprimeRecibo(long long financeiroId, const platform::DateTime& agora) {
  const auto p = leParcelaPaga(db_, financeiroId, agora);
  return imprimir(desenhaReciboPagamento(p, impressora_.medidor()), larguraBobina(db_), "Recibo " + std::to_string(financeiroId));
}

bool ImpressosVendas::imprimeVendasDia(const platform::Date& dia) {
  return imprimir(desenhaVendasDia(dia, vendasDoDia(db_, dia), impressora_.medidor()), larguraBobina(db_), "Vendas do dia");
}

bool ImpressosVendas::imprimeRelatorioDiario(const FiltroNotas& filtro) {
  const auto linhas = relatorioDiario(db_, filtro);
  if (linhas.empty()) {
    ui_.message(kSemDadosRelatorio);
    return false;
  }
  const platform::Date inicio = linhas.front().DATA;
  auto d = platform::parseDateBr(platform::trimmed(filtro.inicio));
  return imprimir(desenhaRelatorioDiario(d ? *d : inicio, linhas, impressora_.medidor()), larguraBobina(db_), "Relatório vendas");
}
