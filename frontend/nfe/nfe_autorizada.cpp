#include "frontend/nfe/nfe_autorizada.h"

#include <QSqlQuery>

#include <cmath>
#include <map>
#include <vector>

#include "app/dm_db.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/nfe/nfe.h"
#include "fiscal/vocabulary/conversao.h"
#include "frontend/dados/gravacao_estoque.h"
#include "frontend/dados/gravacao_item.h"
#include "frontend/dados/gravacao_nota.h"
#include "frontend/dados/situacao_nota.h"
#include "frontend/importacao/registro_nota_emitida.h"
#include "platform/text.h"

namespace frontend {

namespace {

QVariant q(const std::string& s) { return QString::fromStdString(s); }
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

void regravarItens(DmDb& db, long long idNota, const fiscal::nfe::NFe& doc, const std::vector<int>& produtos,
                 const std::vector<ItemGuardado>& guardados, const platform::Date& hoje) {
  // What the old items moved goes with them; the document's items move the stock anew, one
  // movement per item row.
  std::vector<long long> antigos;
  for (const ItemGuardado& g : guardados) antigos.push_back(g.id);
  apagarMovimentos(db, antigos);
  db.executarSql("delete from nfe_produto_nota where NFE_DADOS_ID = ?", {QVariant(idNota)});
  std::vector<ItemNota> itens;
  for (size_t i = 0; i < static_cast<size_t>(doc.Det.Count()); ++i)
    itens.push_back(itemDoDocumento(doc.Det[static_cast<int>(i)], produtos[i]));
  gravarItens(db, idNota, itens);
  gravarMovimentosDaNota(db, idNota, doc.Ide.tpNF == fiscal::tnEntrada ? SentidoEstoque::Entrada : SentidoEstoque::Saida,
                         hoje);
}

}  // namespace

void gravarNFeDoAutorizado(DmDb& db, long long id, const fiscal::nfe::NFe& doc, const platform::Date& hoje) {
  // The row as it stands, locked: one already authorised or cancelled was recorded from its
  // document when it turned so, and an authorised note's rows are never written again.
  QSqlQuery situacao = db.session().execBound(
      "select coalesce(EMITIDA, '') from nfe_dados where NFE_DADOS_ID = ? for update", {QVariant(id)});
  if (situacao.next()) {
    const QString emitida = situacao.value(0).toString();
    if (emitidaPelaSefaz(emitida.toStdString())) return;
  }
  // The header takes what the document settles: its totals, direction, purpose, final consumer,
  // operation and issue date (a document without one keeps the row's), and the person it names.
  const CabecalhoNota d = cabecalhoDoDocumento(doc);
  CabecalhoNota c;
  c.valor_nf = d.valor_nf;
  c.valor_produtos = d.valor_produtos;
  c.valor_icms = d.valor_icms;
  c.icms_bc = d.icms_bc;
  c.icms_bcst = d.icms_bcst;
  c.valor_icmsst = d.valor_icmsst;
  c.valor_pis = d.valor_pis;
  c.valor_cofins = d.valor_cofins;
  c.valor_desconto = d.valor_desconto;
  c.valor_frete = d.valor_frete;
  c.valor_seguro = d.valor_seguro;
  c.valor_outro = d.valor_outro;
  c.valor_ii = d.valor_ii;
  c.valor_ipi = d.valor_ipi;
  c.tiponf = d.tiponf;
  c.finnfe = d.finnfe;
  c.ind_final = d.ind_final;
  c.natop = d.natop;
  c.data_emi = d.data_emi;
  if (const auto pessoa = destinatario(db, id, platform::onlyDigits(doc.Dest.CNPJCPF)))
    c.cadastro_id = static_cast<int>(*pessoa);
  atualizarCabecalho(db, id, c);
  const std::vector<ItemGuardado> guardados = itensGuardados(db, id);
  const std::vector<int> produtos = produtosDoDocumento(db, doc, guardados);
  if (!mesmosItens(doc, produtos, guardados)) regravarItens(db, id, doc, produtos, guardados, hoje);
}

OpcoesEnvio opcoesNFeAutorizada(DmDb& db, long long id, std::function<platform::Date()> hoje) {
  OpcoesEnvio opcoes;
  opcoes.comAutorizacao = [&db, id, hoje = std::move(hoje)](const fiscal::NotaFiscal& n) {
    gravarNFeDoAutorizado(db, id, n.NFe(), hoje());
  };
  return opcoes;
}

}  // namespace frontend
