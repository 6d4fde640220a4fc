#include "frontend/dados/gravacao_item.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "app/dm_db.h"
#include "fiscal/vocabulary/conversao.h"
#include "frontend/dados/valor_item.h"
#include "platform/text.h"
#include "frontend/dados/situacao_nota.h"

namespace frontend {

namespace {

QVariant texto(const std::string& s) { return QString::fromStdString(s); }
// An empty text the row leaves NULL (what a road that has none of it writes).
QVariant textoOuNulo(const std::string& s) {
  return s.empty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QString::fromStdString(s));
}

// The CFOP as the integer column keeps it; NULL for a text that is no number.
QVariant cfop(const std::string& c) {
  const auto n = platform::parseInt(platform::trim(c));
  return n ? QVariant(static_cast<int>(*n)) : QVariant(QMetaType(QMetaType::Int));
}

// The row's columns and values, the key left out. Amounts in cents; quantities, unit prices and
// rates as given.
DmDb::Row linha(long long idnfe, const ItemNota& i) {
  return {
      {"NFE_DADOS_ID", idnfe},
      {"NFE_PRODUTO_ID", i.produto_id},
      {"QUANT_TRIBUT", i.quant_tribut},
      {"VALOR_UND_TRIBUT", i.valor_und_tribut},
      {"VALOR_FRETE", centavos(i.valor_frete)},
      {"VALOR_SEGURO", centavos(i.valor_seguro)},
      {"VALOR_DESCONTO", centavos(i.valor_desconto)},
      {"QUANT_COM", i.quant_com},
      {"VALOR_UNIT_COM", i.valor_unit_com},
      {"VALOR_TOTAL_COM", centavos(i.valor_total_com)},
      {"ICMS_CST", i.icms_cst},
      {"ICMS_ORIGEM", i.icms_origem},
      {"ICMS_MODBC", i.icms_modbc},
      {"ICMS_VALOR_BC", centavos(i.icms_valor_bc)},
      {"ICMS_ALIQUOTA", i.icms_aliquota},
      {"ICMS_VALOR", centavos(i.icms_valor)},
      {"ICMS_PREDBC", i.icms_predbc},
      {"ICMS_CSOSN", texto(i.icms_cson)},
      // The column holds the item's origin code, as the issuing windows always wrote it.
      {"ICMS_SN", texto(std::to_string(i.icms_origem))},
      {"PIS_ALIQUOTA", i.pis_ppis},
      {"PIS_CST", texto(i.pis_cst)},
      {"PIS_VALOR", centavos(i.pis_valor)},
      {"PIS_VALOR_BC", centavos(i.pis_valor_bc)},
      {"COFINS_ALIQUOTA", i.cofins_pcofins},
      {"COFINS_CST", texto(i.cofinsnt_cst)},
      {"COFINS_VALOR", centavos(i.cofins_valor)},
      {"COFINS_VALOR_BC", centavos(i.cofins_valor_bc)},
      {"PROD_CFOP", cfop(i.cfop)},
      {"TOT_TRIB", centavos(i.tot_trib)},
      {"NITEMPED", textoOuNulo(i.nitemped)},
      {"XPED", textoOuNulo(i.xped)},
  };
}

// Rows per statement: 990 items of 31 columns (or 21 taxes, each bound with its row's key) stay far
// below the server's limit of bound values.
constexpr size_t kItensPorComando = 500;

// The declared taxes' columns, in the order TributosDeclarados keeps their values.
const char* const kColunasDoItem[] = {
    "ICMS_VALOR_BC", "ICMS_ALIQUOTA", "ICMS_VALOR", "ICMS_PREDBC", "PIS_CST", "PIS_VALOR_BC", "PIS_ALIQUOTA",
    "PIS_VALOR", "COFINS_CST", "COFINS_VALOR_BC", "COFINS_ALIQUOTA", "COFINS_VALOR", "UFDEST_VALOR_BC",
    "UFDEST_ALIQ_FCP", "UFDEST_ALIQ_INTERNA", "UFDEST_ALIQ_INTER", "UFDEST_PERC_PARTILHA", "UFDEST_VALOR_FCP",
    "UFDEST_VALOR_ICMS", "UFDEST_VALOR_ICMS_REMET", "TOT_TRIB"};
constexpr size_t kPrimeiraDaPartilha = 12;
const char* const kColunasDaNota[] = {"ICMS_BC",           "VALOR_ICMS",         "VALOR_PIS",          "VALOR_COFINS",
                                      "VALOR_FCP_UF_DEST", "VALOR_ICMS_UF_DEST", "VALOR_ICMS_UF_REMET"};

}  // namespace

long long gravarItem(DmDb& db, long long idnfe, const ItemNota& item, std::optional<long long> id) {
  DmDb::Row row = linha(idnfe, item);
  if (id) row.emplace_back("NFE_PRODUTO_NOTA_ID", *id);
  return db.inserirRegistro("nfe_produto_nota", std::move(row), "NFE_PRODUTO_NOTA_ID");
}

void gravarItens(DmDb& db, long long idnfe, const std::vector<ItemNota>& itens) {
  if (itens.empty()) return;
  std::vector<std::string> colunas;
  for (const auto& [coluna, valor] : linha(idnfe, itens.front())) colunas.push_back(coluna);
  std::vector<std::vector<QVariant>> linhas;
  linhas.reserve(itens.size());
  for (const ItemNota& item : itens) {
    std::vector<QVariant> valores;
    valores.reserve(colunas.size());
    for (auto& [coluna, valor] : linha(idnfe, item)) valores.push_back(std::move(valor));
    linhas.push_back(std::move(valores));
  }
  db.inserirLinhas("nfe_produto_nota", colunas, linhas, kItensPorComando);
}

TributosDeclarados tributosDeclarados(const fiscal::nfe::NFe& nota) {
  const auto d = [](const fiscal::nfe::Currency& c) { return QVariant(c.toDouble()); };
  TributosDeclarados t;
  const fiscal::nfe::ICMSTot& tot = nota.Total.ICMSTot;
  t.nota = {d(tot.vBC),        d(tot.vICMS),       d(tot.vPIS),        d(tot.vCOFINS),
            d(tot.vFCPUFDest), d(tot.vICMSUFDest), d(tot.vICMSUFRemet)};
  for (const fiscal::nfe::DetCollectionItem& det : nota.Det) {
    const fiscal::nfe::ICMS& icms = det.Imposto.ICMS;
    const fiscal::nfe::PIS& pis = det.Imposto.PIS;
    const fiscal::nfe::COFINS& cofins = det.Imposto.COFINS;
    // The destination state's share as declared; an item without the group keeps none.
    const fiscal::nfe::ICMSUFDest& uf = det.Imposto.ICMSUFDest;
    const bool grupo = uf.pICMSInterPart > fiscal::nfe::Currency();
    const auto g = [&](const fiscal::nfe::Currency& c) {
      return grupo ? QVariant(c.toDouble()) : QVariant(QMetaType::fromType<double>());
    };
    t.itens.push_back(
        {d(icms.vBC), d(icms.pICMS), d(icms.vICMS), d(icms.pRedBC), texto(fiscal::CSTPISToStr(pis.CST)), d(pis.vBC),
         d(pis.pPIS), d(pis.vPIS), texto(fiscal::CSTCOFINSToStr(cofins.CST)), d(cofins.vBC), d(cofins.pCOFINS),
         d(cofins.vCOFINS), g(uf.vBCUFDest), g(uf.pFCPUFDest), g(uf.pICMSUFDest), g(uf.pICMSInter),
         g(uf.pICMSInterPart), g(uf.vFCPUFDest), g(uf.vICMSUFDest), g(uf.vICMSUFRemet), d(det.Imposto.vTotTrib)});
  }
  return t;
}

bool TributosDeclarados::operator==(const TributosDeclarados& o) const {
  const auto iguais = [](const std::vector<QVariant>& a, const std::vector<QVariant>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const QVariant& x, const QVariant& y) {
      if (x.isNull() || y.isNull()) return x.isNull() == y.isNull();
      return x == y;
    });
  };
  return iguais(nota, o.nota) && std::equal(itens.begin(), itens.end(), o.itens.begin(), o.itens.end(), iguais);
}

bool declararNaLinha(ItemNota& item, const std::vector<QVariant>& v) {
  // An item row is inserted without the destination state's share: an item that declares one takes
  // it by the update.
  for (size_t c = kPrimeiraDaPartilha; c < kPrimeiraDaPartilha + 8; ++c)
    if (!v[c].isNull()) return false;
  item.icms_valor_bc = v[0].toDouble();
  item.icms_aliquota = v[1].toDouble();
  item.icms_valor = v[2].toDouble();
  item.icms_predbc = v[3].toDouble();
  item.pis_cst = v[4].toString().toStdString();
  item.pis_valor_bc = v[5].toDouble();
  item.pis_ppis = v[6].toDouble();
  item.pis_valor = v[7].toDouble();
  item.cofinsnt_cst = v[8].toString().toStdString();
  item.cofins_valor_bc = v[9].toDouble();
  item.cofins_pcofins = v[10].toDouble();
  item.cofins_valor = v[11].toDouble();
  item.tot_trib = v[20].toDouble();
  return true;
}

DmDb::Row totaisDaNota(const TributosDeclarados& t) {
  DmDb::Row r;
  for (size_t c = 0; c < std::size(kColunasDaNota); ++c) r.emplace_back(kColunasDaNota[c], t.nota[c]);
  return r;
}

void gravarTributosDeclarados(DmDb& db, int idnfe, const std::vector<QSqlRecord>& linhas,
                              const fiscal::nfe::NFe& nota) {
  const TributosDeclarados declarados = tributosDeclarados(nota);
  auto t = db.transacao();
  // The note row first, its lock taken by its own update: an authorised or cancelled note keeps
  // what it declared when it was issued, whatever a document built again from its rows would say
  // now; the items change only under a note that changed.
  std::vector<QVariant> valoresDaNota = declarados.nota;
  valoresDaNota.push_back(idnfe);
  db.executarSql(
      "update nfe_dados set ICMS_BC = ?, VALOR_ICMS = ?, VALOR_PIS = ?, VALOR_COFINS = ?, VALOR_FCP_UF_DEST = ?, "
      "VALOR_ICMS_UF_DEST = ?, VALOR_ICMS_UF_REMET = ? where NFE_DADOS_ID = ? and "
      "coalesce(EMITIDA, '') not in " + sqlDasSituacoes({SituacaoNota::Autorizada, SituacaoNota::Cancelada}),
      valoresDaNota);
  // Every item row in one statement: each column takes its row's value by the row's key.
  constexpr size_t kNColunas = std::size(kColunasDoItem);
  const size_t nItens = std::min(linhas.size(), declarados.itens.size());
  for (size_t inicio = 0; inicio < nItens;) {
    const size_t n = std::min(kItensPorComando, nItens - inicio);
    std::string sql = "update nfe_produto_nota p join nfe_dados n on n.NFE_DADOS_ID = p.NFE_DADOS_ID set ";
    std::vector<QVariant> valores;
    for (size_t c = 0; c < kNColunas; ++c) {
      sql += std::string(c == 0 ? "p." : ", p.") + kColunasDoItem[c] + " = case p.NFE_PRODUTO_NOTA_ID";
      for (size_t k = inicio; k < inicio + n; ++k) {
        sql += " when ? then ?";
        valores.push_back(linhas[k].value("nfe_produto_nota_id"));
        valores.push_back(declarados.itens[k][c]);
      }
      sql += " end";
    }
    sql += " where n.NFE_DADOS_ID = ? and coalesce(n.EMITIDA, '') not in " + sqlDasSituacoes({SituacaoNota::Autorizada, SituacaoNota::Cancelada}) +
           " and p.NFE_PRODUTO_NOTA_ID in (";
    valores.push_back(idnfe);
    for (size_t k = inicio; k < inicio + n; ++k) {
      sql += k == inicio ? "?" : ", ?";
      valores.push_back(linhas[k].value("nfe_produto_nota_id"));
    }
    sql += ")";
    db.executarSql(sql, valores);
    inicio += n;
  }
  t.commit();
}

int ordinalCst(fiscal::TpcnCSTIcms cst) { return static_cast<int>(cst); }

std::string ordinalCsosn(fiscal::TpcnCSOSNIcms csosn) { return std::to_string(static_cast<int>(csosn)); }

ItemNota itemDoDocumento(const fiscal::nfe::DetCollectionItem& det, int produto) {
  const fiscal::nfe::Prod& p = det.Prod;
  const fiscal::nfe::ICMS& icms = det.Imposto.ICMS;
  const fiscal::nfe::PIS& pis = det.Imposto.PIS;
  const fiscal::nfe::COFINS& cofins = det.Imposto.COFINS;
  const std::string cfopLido = platform::trim(p.CFOP);
  const auto numeroCfop = platform::parseInt(cfopLido);
  if (cfopLido.empty() || platform::onlyDigits(cfopLido) != cfopLido || !numeroCfop || *numeroCfop > 9999)
    throw std::runtime_error("O CFOP do item " + std::to_string(p.nItem) + " da nota não é um número: '" + p.CFOP +
                             "'");
  ItemNota i;
  i.produto_id = produto;
  i.descricao = p.xProd;
  i.cprod = p.cProd;
  i.ncm = p.NCM;
  i.ucom = p.uCom;
  i.utrib = p.uTrib;
  i.cfop = cfopLido;
  i.quant_com = p.qCom.toDouble();
  i.valor_unit_com = p.vUnCom;
  i.valor_total_com = centavos(p.vProd.toDouble());
  i.valor_desconto = centavos(p.vDesc.toDouble());
  i.quant_tribut = p.qTrib.toDouble();
  i.valor_und_tribut = p.vUnTrib;
  // The freight and insurance stay with the note row, spread over the items when a document is
  // built from the rows, as the issuing windows keep them.
  i.nitemped = p.nItem > 0 ? std::to_string(p.nItem) : std::string();
  i.xped = p.xPed;
  i.icms_origem = static_cast<int>(icms.orig);
  // A group without a base mode (CST 60, every CSOSN) keeps the list's first, as the windows do.
  i.icms_modbc = icms.modBC == fiscal::dbiNenhum ? 0 : static_cast<int>(icms.modBC);
  // A Simples Nacional item declares no CST, a normal-regime item no CSOSN: the list's first
  // ordinal, as the issuing windows keep the code that does not apply.
  i.icms_cst = icms.CST == fiscal::cstVazio ? 0 : ordinalCst(icms.CST);
  i.icms_cson = ordinalCsosn(icms.CSOSN);
  i.icms_valor_bc = icms.vBC.toDouble();
  i.icms_predbc = icms.pRedBC.toDouble();
  i.icms_aliquota = icms.pICMS.toDouble();
  i.icms_valor = icms.vICMS.toDouble();
  i.pis_cst = fiscal::CSTPISToStr(pis.CST);
  i.pis_valor_bc = pis.vBC.toDouble();
  i.pis_ppis = pis.pPIS.toDouble();
  i.pis_valor = pis.vPIS.toDouble();
  i.cofinsnt_cst = fiscal::CSTCOFINSToStr(cofins.CST);
  i.cofins_valor_bc = cofins.vBC.toDouble();
  i.cofins_pcofins = cofins.pCOFINS.toDouble();
  i.cofins_valor = cofins.vCOFINS.toDouble();
  i.tot_trib = det.Imposto.vTotTrib.toDouble();
  return i;
}

}  // namespace frontend
