#include "frontend/nfe/nfe_autorizada.h"

#include <QDate>
#include <QSqlQuery>

#include <cmath>
#include <map>
#include <vector>

#include "app/dm_db.h"
#include "app/regras_item.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/nfe/nfe.h"
#include "fiscal/vocabulary/conversao.h"
#include "frontend/dados/gravacao_item.h"
#include "frontend/importacao/registro_nota_emitida.h"
#include "platform/text.h"

namespace frontend {

namespace {

QVariant q(const std::string& s) { return QString::fromStdString(s); }
QVariant data(const platform::Date& d) { return QDate(d.year, d.month, d.day); }
double v(const platform::Currency& c) { return c.toDouble(); }
bool igual(double a, double b) { return std::fabs(a - b) < 0.00005; }

// An item row as the note's rows hold it.
struct ItemGuardado {
  long long id = 0;
  int produto = 0;
  std::string cProd, cfop;
  double quant = 0, unitario = 0, desconto = 0;
};

std::vector<ItemGuardado> itensGuardados(DmDb& db, long long id) {
  QSqlQuery r = db.session().execBound(
      "select npn.NFE_PRODUTO_NOTA_ID, npn.NFE_PRODUTO_ID, coalesce(p.cProd, ''), coalesce(npn.PROD_CFOP, ''), "
      "npn.QUANT_COM, npn.VALOR_UNIT_COM, coalesce(npn.VALOR_DESCONTO, 0) from nfe_produto_nota npn "
      "left join produto p on (p.produto_id = npn.NFE_PRODUTO_ID) where npn.NFE_DADOS_ID = ? "
      "order by npn.NFE_PRODUTO_NOTA_ID",
      {QVariant(id)});
  std::vector<ItemGuardado> itens;
  while (r.next())
    itens.push_back({r.value(0).toLongLong(), r.value(1).toInt(), r.value(2).toString().toStdString(),
                     platform::trim(r.value(3).toString().toStdString()), r.value(4).toDouble(), r.value(5).toDouble(),
                     r.value(6).toDouble()});
  return itens;
}

// The product of each of the document's items: a product of the stored items with its code, else
// the product the code names, else the stored item's at its position.
std::vector<int> produtosDoDocumento(DmDb& db, const fiscal::nfe::NFe& doc, const std::vector<ItemGuardado>& guardados) {
  std::map<std::string, int> doGuardado;
  for (const ItemGuardado& g : guardados)
    if (!g.cProd.empty()) doGuardado.emplace(g.cProd, g.produto);
  RegistroNotaEmitida registro(db);
  std::vector<int> produtos;
  for (size_t i = 0; i < static_cast<size_t>(doc.Det.Count()); ++i) {
    const std::string& cProd = doc.Det[static_cast<int>(i)].Prod.cProd;
    int produto = 0;
    if (const auto g = doGuardado.find(cProd); g != doGuardado.end())
      produto = g->second;
    else
      produto = registro.getProduto(cProd);
    if (produto == 0 && i < guardados.size()) produto = guardados[i].produto;
    produtos.push_back(produto);
  }
  return produtos;
}

bool mesmosItens(const fiscal::nfe::NFe& doc, const std::vector<int>& produtos,
                 const std::vector<ItemGuardado>& guardados) {
  if (static_cast<size_t>(doc.Det.Count()) != guardados.size()) return false;
  for (size_t i = 0; i < guardados.size(); ++i) {
    const fiscal::nfe::Prod& p = doc.Det[static_cast<int>(i)].Prod;
    const ItemGuardado& g = guardados[i];
    if (produtos[i] != g.produto || !igual(v(p.qCom), g.quant) || !igual(p.vUnCom, g.unitario) ||
        !igual(v(p.vDesc), std::fabs(g.desconto)) || platform::trim(p.CFOP) != g.cfop)
      return false;
  }
  return true;
}

// The recipient the document names: the row's own person when its CPF/CNPJ is the document's,
// else the first person holding it; nothing when nobody does.
std::optional<long long> destinatario(DmDb& db, long long id, const std::string& documento) {
  if (documento.empty()) return std::nullopt;
  // The editor keeps the document as typed, with its punctuation.
  QSqlQuery r = db.session().execBound(
      "select c.CADASTRO_ID from cadastro c join nfe_dados nd on (nd.NFE_DADOS_ID = ?) "
      "where replace(replace(replace(replace(coalesce(c.CPF_CNPJ, ''), '.', ''), '-', ''), '/', ''), ' ', '') = ? "
      "order by (c.CADASTRO_ID = nd.CADASTRO_ID) desc, c.CADASTRO_ID limit 1",
      {QVariant(id), q(documento)});
  if (r.next()) return r.value(0).toLongLong();
  return std::nullopt;
}

void gravarItens(DmDb& db, long long idNota, const fiscal::nfe::NFe& doc, const std::vector<int>& produtos,
                 const std::vector<ItemGuardado>& guardados, const platform::Date& hoje) {
  // What the old items moved goes with them; the document's items move the stock anew.
  for (const ItemGuardado& g : guardados)
    db.executarSql("delete from movimento_estoque where ORIGEM = ? and ORIGEM_ID = ?",
                   {q(regras_item::kOrigemEstoqueItemNota), q(std::to_string(g.id))});
  db.executarSql("delete from nfe_produto_nota where NFE_DADOS_ID = ?", {QVariant(idNota)});
  const int sinal = doc.Ide.tpNF == fiscal::tnEntrada ? 1 : -1;
  for (size_t i = 0; i < static_cast<size_t>(doc.Det.Count()); ++i) {
    const ItemNota item = itemDoDocumento(doc.Det[static_cast<int>(i)], produtos[i]);
    const long long id = gravarItem(db, idNota, item);
    if (item.quant_com == 0 || item.produto_id == 0) continue;
    db.inserirRegistro("movimento_estoque", {{"PRODUTO_ID", item.produto_id},
                                             {"DATA", data(hoje)},
                                             {"QUANTIDADE", sinal * item.quant_com},
                                             {"ORIGEM", q(regras_item::kOrigemEstoqueItemNota)},
                                             {"ORIGEM_ID", q(std::to_string(id))},
                                             {"VALORCUSTO", item.valor_unit_com},
                                             {"VALORVENDA", item.valor_unit_com}});
  }
}

}  // namespace

void gravarNFeDoAutorizado(DmDb& db, long long id, const fiscal::nfe::NFe& doc, const platform::Date& hoje) {
  // The row as it stands, locked: one already authorised or cancelled was recorded from its
  // document when it turned so, and an authorised note's rows are never written again.
  QSqlQuery situacao = db.session().execBound(
      "select coalesce(EMITIDA, '') from nfe_dados where NFE_DADOS_ID = ? for update", {QVariant(id)});
  if (situacao.next()) {
    const QString emitida = situacao.value(0).toString();
    if (emitida == "S" || emitida == "C") return;
  }
  const fiscal::nfe::ICMSTot& t = doc.Total.ICMSTot;
  const platform::Date emissao = doc.Ide.dEmi.date;
  db.executarSql(
      "update nfe_dados set VALOR_NF = ?, VALOR_PRODUTOS = ?, VALOR_ICMS = ?, ICMS_BC = ?, ICMS_BCST = ?, "
      "VALOR_ICMSST = ?, VALOR_PIS = ?, VALOR_COFINS = ?, VALOR_DESCONTO = ?, VALOR_FRETE = ?, VALOR_SEGURO = ?, "
      "VALOR_OUTRO = ?, VALOR_II = ?, VALOR_IPI = ?, TIPONF = ?, FINNFE = ?, IND_FINAL = ?, NATOP = ?, "
      "DATA_EMI = coalesce(?, DATA_EMI) where NFE_DADOS_ID = ?",
      {v(t.vNF), v(t.vProd), v(t.vICMS), v(t.vBC), v(t.vBCST), v(t.vST), v(t.vPIS), v(t.vCOFINS), v(t.vDesc),
       v(t.vFrete), v(t.vSeg), v(t.vOutro), v(t.vII), v(t.vIPI), static_cast<int>(doc.Ide.tpNF),
       static_cast<int>(doc.Ide.finNFe), doc.Ide.indFinal == fiscal::cfConsumidorFinal ? 1 : 0, q(doc.Ide.natOp),
       emissao.isNull() ? QVariant(QMetaType(QMetaType::QDate)) : data(emissao), QVariant(id)});
  if (const auto pessoa = destinatario(db, id, platform::onlyDigits(doc.Dest.CNPJCPF)))
    db.executarSql("update nfe_dados set CADASTRO_ID = ? where NFE_DADOS_ID = ?", {QVariant(*pessoa), QVariant(id)});
  const std::vector<ItemGuardado> guardados = itensGuardados(db, id);
  const std::vector<int> produtos = produtosDoDocumento(db, doc, guardados);
  if (!mesmosItens(doc, produtos, guardados)) gravarItens(db, id, doc, produtos, guardados, hoje);
}

OpcoesEnvio opcoesNFeAutorizada(DmDb& db, long long id, std::function<platform::Date()> hoje) {
  OpcoesEnvio opcoes;
  opcoes.comAutorizacao = [&db, id, hoje = std::move(hoje)](const fiscal::NotaFiscal& n) {
    gravarNFeDoAutorizado(db, id, n.NFe(), hoje());
  };
  return opcoes;
}

}  // namespace frontend
