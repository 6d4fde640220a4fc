#include "frontend/importacao/registro_nota_emitida.h"

#include <QDate>
#include <QSqlQuery>

#include <stdexcept>

#include "app/dm_db.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/conversao_nfe.h"
#include "fiscal/vocabulary/layout_nfe.h"
#include "platform/text.h"

namespace frontend {

namespace {

QVariant texto(const std::string& s) { return QString::fromStdString(s); }

QVariant data(const platform::DateTime& d) {
  if (d.date.isNull()) return QVariant(QMetaType(QMetaType::QDate));
  return QDate(d.date.year, d.date.month, d.date.day);
}

// A layout code ("60", "1", "102") as the number an integer column holds; NULL for the empty code
// of a member without one.
QVariant codigo(const std::string& c) {
  if (c.empty()) return QVariant(QMetaType(QMetaType::Int));
  const auto n = platform::parseInt(c);
  if (!n) throw std::runtime_error("Código '" + c + "' da nota não é numérico.");
  return static_cast<int>(*n);
}

double dinheiro(const platform::Currency& c) { return c.toDouble(); }
double centavos(double v) { return platform::roundHalfAway(v, 2); }

}  // namespace

std::string RegistroNotaEmitida::chaveDaNota(const fiscal::nfe::NFe& nota) {
  const std::string chave = platform::onlyDigits(nota.infNFe.ID);
  if (chave.size() != 44)
    throw std::runtime_error("A nota não tem uma chave de acesso válida no Id: '" + nota.infNFe.ID + "'");
  return chave;
}

int RegistroNotaEmitida::getProduto(const std::string& cProd) {
  QSqlQuery q = db_.session().execBound("select p.produto_id from produto p where p.cProd = ? limit 1",
                                        {texto(cProd)});
  return q.next() ? q.value(0).toInt() : 0;
}

bool RegistroNotaEmitida::notaImportada(const std::string& chavenfe, PresencaNota presenca) {
  if (presenca == PresencaNota::Ignorar) return false;
  const std::string sql = presenca == PresencaNota::Autorizada
                              ? "select n.CHAVENFE from nfe_dados n where n.EMITIDA = 'S' and n.CHAVENFE = ? limit 1"
                              : "select n.CHAVENFE from nfe_dados n where n.CHAVENFE = ? limit 1";
  QSqlQuery q = db_.session().execBound(sql, {texto(chavenfe)});
  return q.next();
}

std::optional<int> RegistroNotaEmitida::gravar(const fiscal::nfe::NFe& nota, const Opcoes& opcoes) {
  const std::string chave = chaveDaNota(nota);
  auto transacao = db_.transacao();
  if (notaImportada(chave, opcoes.presenca)) return std::nullopt;
  const int id = gravarCabecalho(nota, chave, opcoes);
  for (const auto& det : nota.Det) gravarItem(id, det, opcoes);
  if (opcoes.avancarNumeroNFCe)
    db_.executarSql(
        "update nfe_info set NUMERO = greatest(NUMERO, ?) where NFE_EMITENTE_ID = ? and MODELO = 65",
        {nota.Ide.nNF, opcoes.emitenteId});
  transacao.commit();
  return id;
}

int RegistroNotaEmitida::gravarCabecalho(const fiscal::nfe::NFe& nota, const std::string& chave,
                                         const Opcoes& opcoes) {
  const auto& ide = nota.Ide;
  const auto& tot = nota.Total.ICMSTot;
  DmDb::Row row = {
      {"CHAVENFE", texto(chave)},
      {"UF", ide.cUF},
      {"CADASTRO_ID", opcoes.cadastroId},
      {"NFE_EMITENTE_ID", opcoes.emitenteId},
      {"NATOP", texto(ide.natOp)},
      {"MODELO", ide.modelo},
      {"SERIE", ide.serie},
      {"NUMERO", ide.nNF},
      {"DATA_EMI", data(ide.dEmi)},
      {"DATA_SAIDA", data(ide.dSaiEnt)},
      {"TIPONF", opcoes.tipoNF ? QVariant(*opcoes.tipoNF) : codigo(fiscal::tpNFToStr(ide.tpNF))},
      {"CODIBGE", ide.cMunFG},
      {"TIPOIMPRESSAO", codigo(fiscal::TpImpToStr(ide.tpImp))},
      {"TIPOEMISSAO", codigo(fiscal::TpEmisToStr(ide.tpEmis))},
      {"TIPOAMB", codigo(fiscal::TpAmbToStr(ide.tpAmb))},
      {"FINNFE", codigo(fiscal::FinNFeToStr(ide.finNFe))},
      {"VALOR_ICMS", dinheiro(tot.vICMS)},
      {"ICMS_BCST", dinheiro(tot.vBCST)},
      // The ICMS-ST total and the insurance each in their own column.
      {"VALOR_ICMSST", dinheiro(tot.vST)},
      {"VALOR_SEGURO", dinheiro(tot.vSeg)},
      {"VALOR_PRODUTOS", dinheiro(tot.vProd)},
      {"VALOR_FRETE", dinheiro(tot.vFrete)},
      {"VALOR_II", dinheiro(tot.vII)},
      {"VALOR_IPI", dinheiro(tot.vIPI)},
      {"VALOR_PIS", dinheiro(tot.vPIS)},
      {"VALOR_COFINS", dinheiro(tot.vCOFINS)},
      {"VALOR_OUTRO", dinheiro(tot.vOutro)},
      {"VALOR_NF", dinheiro(tot.vNF)},
      {"MOD_FRETE", codigo(fiscal::modFreteToStr(nota.Transp.modFrete))},
      {"IA_INFCPL", texto(nota.InfAdic.infCpl)},
      {"EMITIDA", texto("S")},
  };
  if (opcoes.nfeDadosId > 0) row.emplace_back("NFE_DADOS_ID", opcoes.nfeDadosId);
  return static_cast<int>(db_.inserirRegistro("nfe_dados", std::move(row), "NFE_DADOS_ID"));
}

void RegistroNotaEmitida::gravarItem(int idNota, const fiscal::nfe::DetCollectionItem& det, const Opcoes& opcoes) {
  const auto& prod = det.Prod;
  const auto& icms = det.Imposto.ICMS;
  const std::string cfop = platform::trim(prod.CFOP);
  const auto numeroCfop = platform::parseInt(cfop);
  if (cfop.empty() || platform::onlyDigits(cfop) != cfop || !numeroCfop || *numeroCfop > 9999)
    throw std::runtime_error("O CFOP do item " + std::to_string(prod.nItem) + " da nota não é um número: '" +
                             prod.CFOP + "'");
  LinhaItemNota linha;
  linha.produtoId = getProduto(prod.cProd);
  linha.quantCom = prod.qCom.toDouble();
  linha.valorUnitCom = prod.vUnCom;
  linha.valorTotalCom = centavos(dinheiro(prod.vProd));
  linha.quantTribut = prod.qTrib.toDouble();
  linha.valorUndTribut = prod.vUnTrib;
  if (opcoes.item) opcoes.item(det, linha);
  db_.inserirRegistro("nfe_produto_nota",
                      {
                          {"NFE_DADOS_ID", idNota},
                          {"NFE_PRODUTO_ID", linha.produtoId},
                          {"NITEMPED", texto(std::to_string(prod.nItem))},
                          {"PROD_CFOP", static_cast<int>(*numeroCfop)},
                          {"QUANT_COM", linha.quantCom},
                          {"VALOR_UNIT_COM", linha.valorUnitCom},
                          {"VALOR_TOTAL_COM", linha.valorTotalCom},
                          {"QUANT_TRIBUT", linha.quantTribut},
                          {"VALOR_UND_TRIBUT", linha.valorUndTribut},
                          {"XPED", texto(prod.xPed)},
                          {"ICMS_CST", codigo(fiscal::CSTICMSToStr(icms.CST))},
                          {"ICMS_ORIGEM", codigo(fiscal::OrigToStr(icms.orig))},
                          {"ICMS_CSOSN", texto(fiscal::CSOSNIcmsToStr(icms.CSOSN))},
                          {"ICMS_MODBC", codigo(fiscal::modBCToStr(icms.modBC))},
                          {"ICMS_VALOR_BC", centavos(dinheiro(icms.vBC))},
                          {"ICMS_ALIQUOTA", centavos(dinheiro(icms.pICMS))},
                          {"ICMS_VALOR", centavos(dinheiro(icms.vICMS))},
                      });
}

const fiscal::nfe::NFe& carregarNota(fiscal::FyxoNFe& componente, const std::string& arquivo) {
  auto& notas = componente.NotasFiscais();
  notas.Clear();
  if (!notas.LoadFromFile(arquivo) || notas.Count() == 0)
    throw std::runtime_error("O arquivo não contém uma NF-e: " + arquivo);
  return notas.Items(0).NFe();
}

}  // namespace frontend
