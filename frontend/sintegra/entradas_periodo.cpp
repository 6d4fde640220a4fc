#include "frontend/sintegra/entradas_periodo.h"

#include <QDate>
#include <QSqlQuery>
#include <QVariant>

#include <set>
#include <unordered_map>

#include "app/dm_db.h"
#include "platform/db/db_session.h"
#include "platform/text.h"

namespace sintegra {

namespace {

// The notes taken in within the period (the date of entry's index finds them).
constexpr const char* kQryNotas =
    "select infNFe_Id, emit_CNPJ, emit_IE, enderEmit_UF, enderEmit_cPais, `mod`, serie, nNF, DATA_ENTRADA "
    "from import_nfe_dados n where DATA_ENTRADA between ? and ? "
    // A purchase the shop also recorded as its own note (its own entry note, imported to take the
    // goods in) is declared once, as the shop issued it.
    "and not exists (select 1 from nfe_dados o where o.CHAVENFE = n.infNFe_Id) "
    "order by DATA_ENTRADA, infNFe_Id";
// Their items, all at once: each note's through the items' key index.
constexpr const char* kQryItens =
    "select d.chNFe, d.nItem, d.cProd, d.xProd, d.NCM, d.uCom, d.ICMS_ORIG, d.ICMS_CST, d.ICMS_CSOSN, d.qCom, "
    "d.vProd, d.vDesc, d.vFrete, d.vSeg, d.vOutro, d.vIPI, d.ICMS_VBC, d.ICMS_PICMS, d.ICMS_VICMS, d.vBCST, "
    "d.vICMSST from import_nfe_dados n join import_nfe_det d on d.chNFe = n.infNFe_Id "
    "where n.DATA_ENTRADA between ? and ? order by d.chNFe, d.import_produto_id";
constexpr const char* kModeloNFe = "55";

std::string texto(const QSqlQuery& q, int i) {
  const QVariant v = q.value(i);
  return v.isNull() ? std::string() : platform::trim(v.toString().toStdString());
}

QVariant dataSql(const platform::Date& d) { return QVariant(QDate(d.year, d.month, d.day)); }

// The note's model: from its key when the column is empty (rows of older imports).
std::string modelo(const std::string& coluna, const std::string& chave) {
  if (!coluna.empty()) return coluna;
  return chave.size() == 44 ? chave.substr(20, 2) : std::string();
}

}  // namespace

bool itemComSubstituicao(const std::string& cst, const std::string& csosn) {
  const std::string c = platform::trim(cst), s = platform::trim(csosn);
  if (!s.empty()) return s == "201" || s == "202" || s == "203" || s == "500";
  return c == "10" || c == "60" || c == "70";
}

std::string cfopDeEntrada(const std::string& ufEmpresa, const std::string& ufFornecedor,
                          const std::string& paisFornecedor, bool substituicao) {
  const std::string uf = platform::upper(platform::trim(ufFornecedor));
  const std::string pais = platform::trim(paisFornecedor);
  if (uf == "EX" || (!pais.empty() && pais != "1058")) return "3102";
  const bool mesmoEstado = uf == platform::upper(platform::trim(ufEmpresa));
  if (substituicao) return mesmoEstado ? "1403" : "2403";
  return mesmoEstado ? "1102" : "2102";
}

std::vector<NotaEntrada> lerEntradas(DmDb& db, platform::Date inicial, platform::Date final,
                                     const std::string& cnpjEmpresa) {
  const std::string empresa = platform::onlyDigits(cnpjEmpresa);
  std::vector<NotaEntrada> notas;
  std::unordered_map<std::string, size_t> porChave;  // the stored key (infNFe_Id) → its note
  std::set<std::string> chaves;                      // the keys' digits already taken
  {
    QSqlQuery q = db.session().execBound(kQryNotas, {dataSql(inicial), dataSql(final)});
    while (q.next()) {
      const std::string id = texto(q, 0);
      const std::string chave = platform::onlyDigits(id);
      if (modelo(texto(q, 5), chave) != kModeloNFe) continue;
      NotaEntrada n;
      n.chave = chave;
      n.cnpj = texto(q, 1);
      if (!empresa.empty() && platform::onlyDigits(n.cnpj) == empresa) continue;
      // One key, one note: an older row holding the same key in another form is the same note.
      if (!chaves.insert(chave).second) continue;
      n.ie = texto(q, 2);
      n.uf = texto(q, 3);
      n.pais = texto(q, 4);
      n.serie = texto(q, 6);
      n.numero = texto(q, 7);
      const QDate d = q.value(8).toDate();
      n.entrada = platform::Date(d.year(), d.month(), d.day());
      porChave.emplace(id, notas.size());
      notas.push_back(std::move(n));
    }
  }
  if (notas.empty()) return notas;
  {
    QSqlQuery q = db.session().execBound(kQryItens, {dataSql(inicial), dataSql(final)});
    while (q.next()) {
      const auto nota = porChave.find(texto(q, 0));
      if (nota == porChave.end()) continue;
      ItemEntrada i;
      i.nItem = texto(q, 1);
      i.cProd = texto(q, 2);
      i.xProd = texto(q, 3);
      i.NCM = texto(q, 4);
      i.uCom = texto(q, 5);
      i.orig = texto(q, 6);
      i.CST = texto(q, 7);
      i.CSOSN = texto(q, 8);
      i.qCom = texto(q, 9);
      i.vProd = texto(q, 10);
      i.vDesc = texto(q, 11);
      i.vFrete = texto(q, 12);
      i.vSeg = texto(q, 13);
      i.vOutro = texto(q, 14);
      i.vIPI = texto(q, 15);
      i.vBC = texto(q, 16);
      i.pICMS = texto(q, 17);
      i.vICMS = texto(q, 18);
      i.vBCST = texto(q, 19);
      i.vICMSST = texto(q, 20);
      notas[nota->second].itens.push_back(std::move(i));
    }
  }
  return notas;
}

}  // namespace sintegra
