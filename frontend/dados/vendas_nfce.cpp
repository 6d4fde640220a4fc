// The point of sale's reads and writes: the product look-ups, the customer made from a typed
// document, the pending split, the recorded sale read again, F9's rows in one transaction, and the
// sale's key and number written after it.

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <stdexcept>

#include "app/consulta_grade.h"
#include "app/dm_db.h"
#include "app/origem_lancamento.h"
#include "frontend/dados/gravacao_nota.h"
#include "frontend/dados/gravacao_venda.h"
#include "frontend/dados/item_nota.h"
#include "frontend/dados/situacao_nota.h"
#include "frontend/dados/itens_do_documento.h"
#include "frontend/dados/listas_nfe.h"
#include "frontend/dados/numeracao_nfe.h"
#include "frontend/dados/vendas_nfce.h"
#include "platform/text.h"

using platform::Currency;

namespace {

std::string texto(const QVariant& v) { return v.isNull() ? std::string() : v.toString().toStdString(); }
QVariant q(const std::string& s) { return QString::fromStdString(s); }
QDate qdata(const platform::Date& d) { return QDate(d.year, d.month, d.day); }

// The columns of the product an item is made of: its codes, units and tax data, read when the item
// is added. Every column the product's tax record is read from is here (the rule reads the
// descriptions, the CEST and the IPI rate too): a column left out would read as an empty box.
constexpr const char* kSqlProdutoDoItem =
    "select produto_id, DESCRICAO, xProd, NCM, CEST, uCom, uTrib, cProd, ICMS_orig, cEAN, cEANTrib, infAdProd, "
    "ICMS_CSON, ICMS_pICMS, ICMS_pRedBC, ICMS_CST, ICMS_modBC, PIS_pPIS, PIS_CST, COFINS_pCOFINS, COFINSNT_CST, "
    "IPI_pIPI, PRECO "
    "from produto where produto_id = ? and ativo = 'S'";

// A typed text matched from its start, its own wildcards matching only themselves.
QVariant comecaCom(const std::string& texto) { return q(consulta_grade::escaparLike(texto) + "%"); }

std::vector<VendasNfce::ProdutoPdv> lerProdutos(DmDb& db, const std::string& sql, const std::vector<QVariant>& valores) {
  std::vector<VendasNfce::ProdutoPdv> out;
  db.session().lerPreparado(sql, valores, [&](QSqlQuery& r) {
    while (r.next()) out.push_back({r.value(0).toInt(), texto(r.value(1)), texto(r.value(2)), r.value(3).toDouble()});
  });
  return out;
}

std::vector<VendasNfce::ProdutoPdv> lerProdutos(DmDb& db, const std::string& condicao, const std::vector<QVariant>& valores,
                                           const std::string& ordem, int limite) {
  return lerProdutos(db,
                     "select produto_id, DESCRICAO, cEAN, PRECO from produto where ativo = 'S' and " + condicao +
                         " order by " + ordem + " limit " + std::to_string(limite),
                     valores);
}

std::optional<VendasNfce::ProdutoPdv> primeiro(std::vector<VendasNfce::ProdutoPdv> v) {
  if (v.empty()) return std::nullopt;
  return std::move(v.front());
}

}  // namespace

VendasNfce::VendasNfce(DmDb& dmDb, NumeracaoNfe& numeracao) : dmDb_(dmDb), numeracao_(numeracao) {}

// --- Look-ups
// ---------------------------------------------------------------------------------

std::optional<VendasNfce::ProdutoPdv> VendasNfce::produtoAtivo(int produtoId) {
  return primeiro(lerProdutos(dmDb_, "produto_id = ?", {produtoId}, "produto_id", 1));
}

std::vector<VendasNfce::ProdutoPdv> VendasNfce::produtosPorDescricao(const std::string& inicio, int limite) {
  // The active products whose description starts with the text: a range of the (ativo, DESCRICAO)
  // index on both its parts, read in the index's order and left at the page. Written as an equality
  // on ATIVO, the server may take every active product by that part alone and walk them in order,
  // testing each description: a one-letter text late in the alphabet then reads the catalogue
  // before it. Bounds of one value match what the equality matches (the column's collation), leave
  // the server no read but the range, and the order by the whole key needs no sort.
  return lerProdutos(dmDb_,
                     "select produto_id, DESCRICAO, cEAN, PRECO from produto "
                     "where ativo >= 'S' and ativo <= 'S' and DESCRICAO like ? order by ativo, DESCRICAO, produto_id "
                     "limit " +
                         std::to_string(limite),
                     {comecaCom(inicio)});
}

std::vector<VendasNfce::ProdutoPdv> VendasNfce::produtosPorCodigo(const std::string& inicio, int limite) {
  // The bar-code index read in its order from the typed start and left at the page. Most of a
  // shop's codes share their first digits (789...), so the server, left to itself, reads the whole
  // table and sorts it for a short text.
  return lerProdutos(dmDb_,
                     "select produto_id, DESCRICAO, cEAN, PRECO from produto " + indices_sql::forcar(indices_sql::kProdutoCean) + " "
                     "where ativo = 'S' and cEAN like ? order by cEAN, produto_id limit " +
                         std::to_string(limite),
                     {comecaCom(inicio)});
}

std::optional<VendasNfce::ProdutoPdv> VendasNfce::produtoPorEan(const std::string& ean) {
  // The bar-code index finds the code under the column's case-insensitive collation; the binary
  // comparison keeps only the exact text.
  if (ean.empty()) return std::nullopt;
  return primeiro(
      lerProdutos(dmDb_, "cEAN = ? and binary cEAN = binary ?", {q(ean), q(ean)}, "DESCRICAO, produto_id", 1));
}

std::optional<QSqlRecord> VendasNfce::produtoDoItem(int produtoId) {
  std::optional<QSqlRecord> out;
  dmDb_.session().lerPreparado(kSqlProdutoDoItem, {produtoId}, [&](QSqlQuery& linha) {
    if (linha.next()) out = linha.record();
  });
  return out;
}

int VendasNfce::crtDoEmitente(int emitente) {
  QSqlQuery emi = dmDb_.session().execBound("select CRT from EMITENTE where NFE_EMITENTE_ID = ?", {emitente});
  return emi.next() ? emi.value(0).toInt() : 1;
}

std::optional<QSqlRecord> VendasNfce::lerEmitente(int emitente) {
  QSqlQuery emi = dmDb_.session().execBound(std::string(ListasNfe::kQryLookEmitente) + " where NFE_EMITENTE_ID = ?", {emitente});
  if (!emi.next()) return std::nullopt;
  return emi.record();
}

int VendasNfce::inserirClienteCpf(const std::string& documento, const platform::Date& hoje) {
  dmDb_.gravarTrace(
      "INSERT INTO `cadastro`(`NOME`,`CPF_CNPJ`,`CIDADE_ID`,`DATACAD`,`TIPO_PESSOA`,`ATIVO`) "
      "VALUE (?,?,0, CURRENT_DATE(),?,?)",
      {QString("IDENTIFICADO CPF"), q(documento), QString("0"), QString("N")});
  // The id the database gives the row: another till may be adding a person at the same moment.
  return static_cast<int>(dmDb_.inserirRetornandoId("cadastro", {{"NOME", QString("IDENTIFICADO CPF")},
                                                                  {"CPF_CNPJ", q(documento)},
                                                                  {"CIDADE_ID", 0},
                                                                  {"DATACAD", qdata(hoje)},
                                                                  {"TIPO_PESSOA", QString("0")},
                                                                  {"ATIVO", QString("N")}}));
}

// --- Payments
// ---------------------------------------------------------------------------------

VendasNfce::SomaPagamentos VendasNfce::somaPagamentos(long long chave) {
  SomaPagamentos s;
  dmDb_.session().lerPreparado("select count(*), coalesce(sum(VALOR), 0) from nfe_pagamento where NFE_DADOS_ID = ?",
                               {chave}, [&](QSqlQuery& pg) {
                                 if (!pg.next()) return;
                                 s.quantidade = pg.value(0).toInt();
                                 s.soma = Currency::fromDouble(pg.value(1).toDouble());
                               });
  return s;
}

std::vector<std::pair<int, double>> VendasNfce::pagamentosDaNota(long long chave) {
  std::vector<std::pair<int, double>> out;
  dmDb_.session().lerPreparado(
      "select NFE_TIPOPAG_ID, VALOR from nfe_pagamento where NFE_DADOS_ID = ? order by NFE_PAGAMENTO_ID", {chave},
      [&](QSqlQuery& pg) {
        while (pg.next()) out.emplace_back(pg.value(0).toInt(), pg.value(1).toDouble());
      });
  return out;
}

void VendasNfce::apagarPagamentos(long long chave) {
  dmDb_.executarSql("delete from nfe_pagamento where NFE_DADOS_ID = ?", {chave});
}

// --- The recorded sale
// ---------------------------------------------------------------------------------

std::optional<VendasNfce::VendaGravada> VendasNfce::lerVendaGravada(long long idnfe) {
  QSqlQuery n = dmDb_.session().execBound(
      "select nd.NUMERO, nd.VALOR_NF, c.CPF_CNPJ, c.NOME from nfe_dados nd "
      "left join cadastro c on (c.CADASTRO_ID = nd.CADASTRO_ID) where "
      "nd.NFE_DADOS_ID = ?",
      {idnfe});
  if (!n.next()) return std::nullopt;
  VendaGravada v;
  v.numero = n.value("NUMERO").toInt();
  v.valor = Currency::fromDouble(n.value("VALOR_NF").toDouble());
  v.cpfCnpj = texto(n.value("CPF_CNPJ"));
  v.nome = texto(n.value("NOME"));
  QSqlQuery itens = dmDb_.session().execBound(ListasNfe::kQryLookProdutoNota, {idnfe});
  while (itens.next()) {
    ItemNota it;
    it.nfe_produto_nota_id = itens.value("NFE_PRODUTO_NOTA_ID").toInt();
    it.nfe_dados_id = static_cast<int>(idnfe);
    it.produto_id = itens.value("NFE_PRODUTO_ID").toInt();
    it.descricao = texto(itens.value("DESCRICAO"));
    it.quant_com = itens.value("QUANT_COM").toDouble();
    it.valor_unit_com = itens.value("VALOR_UNIT_COM").toDouble();
    it.valor_total_com = itens.value("VALOR_TOTAL_COM").toDouble();
    it.valor_desconto = itens.value("VALOR_DESCONTO").toDouble();
    it.cfop = texto(itens.value("cfop"));
    it.ucom = texto(itens.value("uCom"));
    it.cean = texto(itens.value("cEAN"));
    it.cprod = texto(itens.value("cProd"));
    it.ncm = texto(itens.value("NCM"));
    v.itens.push_back(std::move(it));
  }
  // The sale as the authority received it, once it did: what the consumer's receipt said.
  frontend::identificarPeloDocumento(dmDb_, idnfe, v.itens);
  return v;
}

std::optional<std::string> VendasNfce::numeroDaNota(long long idnfe) {
  QSqlQuery n = dmDb_.session().execBound("select NUMERO from nfe_dados where NFE_DADOS_ID = ?", {idnfe});
  if (!n.next()) return std::nullopt;
  return n.value(0).toString().toStdString();
}

// --- F9
// ---------------------------------------------------------------------------------

VendasNfce::ResultadoVenda VendasNfce::gravarVenda(const GravacaoVenda& v) {
  if (!v.itens) throw std::invalid_argument("gravarVenda: no items");
  // The number's lock is held to the caller's commit, with the rows and the document written after
  // it: outside a transaction it would be let go at once.
  if (!dmDb_.session().inTransaction()) throw std::logic_error("gravarVenda: outside the sale's transaction");
  DmDb& db = dmDb_;
  ResultadoVenda r;
  // 0. The number first: the issuer's NFC-e row is the first lock every till takes.
  r.numero = numeracao_.tomarNumero(v.emitente, 4, v.modelo, v.serie);
  // 1 and 2. The note row, so no receivable or item is ever left without its sale; its id is the
  // one the database gives it.
  frontend::CabecalhoNota nota = v.nota;
  nota.numero = static_cast<int>(r.numero);
  nota.ind_pag = v.tipoPagamento;
  r.idnfe = frontend::inserirCabecalho(db, nota);
  // 3 to 5. Items and, when asked, their stock movements; the split held under the window's key
  // moved to the sale's real id, or the default payment when there was none; one receivable per
  // payment. The same writer records a sale from its authorised document.
  frontend::LancamentosVenda l;
  l.idnfe = r.idnfe;
  l.numero = r.numero;
  l.cliente = nota.cadastro_id ? QVariant(*nota.cadastro_id) : QVariant();
  l.informacoes = nota.ia_infcpl ? QVariant(QString::fromStdString(*nota.ia_infcpl)) : QVariant();
  l.usuarioId = v.usuarioId;
  l.empresa = v.emitente;
  l.total = v.total;
  l.dataVenda = v.dataVenda;
  l.dataEstoque = v.hoje;
  l.itens = v.itens;
  l.movimentarEstoque = v.movimentarEstoque;
  if (v.chavePagamentos != 0) l.chavePagamentos = v.chavePagamentos;
  l.pagamentos = {{v.tipoPagamento, v.total.toDouble()}};
  r.pagamentos = frontend::gravarLancamentosDaVenda(db, l);
  return r;
}

// --- The sale's key
// ---------------------------------------------------------------------------------

void VendasNfce::gravarChaveVenda(long long idnfe, const std::string& chave) { marcarEnviando(dmDb_, idnfe, chave); }

void VendasNfce::renumerarVenda(long long idnfe, long long numero) { renumerar(dmDb_, idnfe, numero); }
