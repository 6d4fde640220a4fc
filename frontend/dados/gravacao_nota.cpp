/*
 * Moves a note's header between three shapes: the CabecalhoNota struct, name/value rows for the
 * database, and an issued document's fields. One table, kColunas, ties each column name to a
 * struct field, and both directions walk it, so reading and writing cannot disagree about a
 * column. Writing goes through colunasDoCabecalho, which keeps only filled fields, before the
 * insert or update. Reading goes through cabecalhoDasColunas, which converts each value to its
 * field's type or throws. cabecalhoDoDocumento skips the table and fills the struct directly.
 */
#include "frontend/dados/gravacao_nota.h"

#include <QDate>
#include <QString>

#include <stdexcept>
#include <variant>

#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/conversao_nfe.h"
#include "platform/text.h"

namespace frontend {

namespace {

using H = CabecalhoNota;
using Campo = std::variant<std::optional<int> H::*, std::optional<double> H::*, std::optional<std::string> H::*,
                           std::optional<platform::Date> H::*>;
// Pairs a column name with a pointer to the member that holds it; the variant's alternative also
// tells the column's type. A new column needs a field in CabecalhoNota and an entry in kColunas. A
// new field type also needs an alternative in Campo and its own valorDe and ler overloads, or the
// visits below do not compile.
struct Coluna {
  const char* nome;
  Campo campo;
};

// Every column of the row and the field that holds it, in the table's order.
const Coluna kColunas[] = {
    {"NFE_DADOS_ID", &H::nfe_dados_id},
    {"NFE_EMITENTE_ID", &H::nfe_emitente_id},
    {"CADASTRO_ID", &H::cadastro_id},
    {"NUMERO", &H::numero},
    {"LOTE", &H::lote},
    {"NATOP", &H::natop},
    {"MODELO", &H::modelo},
    {"SERIE", &H::serie},
    {"DATA_EMI", &H::data_emi},
    {"DATA_SAIDA", &H::data_saida},
    {"DATA_ENT", &H::data_ent},
    {"TIPONF", &H::tiponf},
    {"TIPOEMISSAO", &H::tipoemissao},
    {"TIPOAMB", &H::tipoamb},
    {"TIPOIMPRESSAO", &H::tipoimpressao},
    {"UF", &H::uf},
    {"CODIBGE", &H::codibge},
    {"IND_PAG", &H::ind_pag},
    {"FINNFE", &H::finnfe},
    {"ICMS_BC", &H::icms_bc},
    {"VALOR_ICMS", &H::valor_icms},
    {"ICMS_BCST", &H::icms_bcst},
    {"VALOR_ICMSST", &H::valor_icmsst},
    {"VALOR_PRODUTOS", &H::valor_produtos},
    {"VALOR_FRETE", &H::valor_frete},
    {"VALOR_SEGURO", &H::valor_seguro},
    {"VALOR_DESCONTO", &H::valor_desconto},
    {"VALOR_II", &H::valor_ii},
    {"VALOR_IPI", &H::valor_ipi},
    {"VALOR_PIS", &H::valor_pis},
    {"VALOR_COFINS", &H::valor_cofins},
    {"VALOR_OUTRO", &H::valor_outro},
    {"VALOR_NF", &H::valor_nf},
    {"MOD_FRETE", &H::mod_frete},
    {"IA_INFCPL", &H::ia_infcpl},
    {"IA_INFADFISCO", &H::ia_infadfisco},
    {"IA_OBSCONT_CAMPO", &H::ia_obscont_campo},
    {"IA_OBSCONT_TEXTO", &H::ia_obscont_texto},
    {"IA_OBSFISCO_CAMPO", &H::ia_obsfisco_campo},
    {"IA_OBSFISCO_TEXTO", &H::ia_obsfisco_texto},
    {"DATA_CONTIG", &H::data_contig},
    {"JUST_CONTIG", &H::just_contig},
    {"EMITIDA", &H::emitida},
    {"LOCALARQUIVO", &H::localarquivo},
    {"CHAVENFE", &H::chavenfe},
    {"EXPORTA_UF_SAIDA", &H::exporta_uf_saida},
    {"EXPORTA_LOCEXPORTA", &H::exporta_locexporta},
    {"EXPORTA_LOCDESPACHO", &H::exporta_locdespacho},
    {"PROTOCOLO", &H::protocolo},
    {"CANCELADA", &H::cancelada},
    {"CH_NFE_REF", &H::ch_nfe_ref},
    {"IND_FINAL", &H::ind_final},
    {"VALOR_FCP_UF_DEST", &H::valor_fcp_uf_dest},
    {"VALOR_ICMS_UF_DEST", &H::valor_icms_uf_dest},
    {"VALOR_ICMS_UF_REMET", &H::valor_icms_uf_remet},
    {"TIPO_EXTERIOR", &H::tipo_exterior},
};

// The valorDe overloads dereference without a test, so the optional must be filled;
// colunasDoCabecalho checks that before it calls them.
QVariant valorDe(const std::optional<int>& v) { return *v; }
QVariant valorDe(const std::optional<double>& v) { return *v; }
QVariant valorDe(const std::optional<std::string>& v) { return QString::fromStdString(*v); }
QVariant valorDe(const std::optional<platform::Date>& v) {
  // The zero date is an empty date.
  if (v->isNull()) return QVariant(QMetaType(QMetaType::QDate));
  return QDate(v->year, v->month, v->day);
}

// Being noreturn, it lets the ler overloads carry on after a failed check without an else: past
// the call, the value is known to be good.
[[noreturn]] void recusar(const char* coluna, const QVariant& v) {
  throw std::runtime_error(std::string("O campo ") + coluna + " da nota não aceita o valor '" +
                           v.toString().toStdString() + "'.");
}

void ler(std::optional<int>& f, const char* coluna, const QVariant& v) {
  bool ok = false;
  const int n = v.toInt(&ok);
  if (!ok) {
    // A number kept as text with blanks around it ("1 ") still is the number.
    const auto t = platform::parseInt(platform::trim(v.toString().toStdString()));
    // Text that is still no number after trimming is refused with the column's name, so "12a" is
    // an error and does not become 0.
    if (!t) recusar(coluna, v);
    f = static_cast<int>(*t);
    return;
  }
  f = n;
}
void ler(std::optional<double>& f, const char* coluna, const QVariant& v) {
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!ok) recusar(coluna, v);
  f = d;
}
void ler(std::optional<std::string>& f, const char*, const QVariant& v) { f = v.toString().toStdString(); }
// Keeps the calendar day alone: a value with a time of day loses the time.
void ler(std::optional<platform::Date>& f, const char* coluna, const QVariant& v) {
  const QDate d = v.toDate();
  if (!d.isValid()) recusar(coluna, v);
  f = platform::Date(d.year(), d.month(), d.day());
}

double dinheiro(const fiscal::nfe::Currency& c) { return c.toDouble(); }

// A layout code ("1", "4") as the number its column holds; empty for the code of a member without one.
std::optional<int> codigo(const std::string& c) {
  // No code means no value, so the column is left out of the row; it is not written as 0, which
  // could be read as a code.
  if (c.empty()) return std::nullopt;
  const auto n = platform::parseInt(c);
  if (!n) throw std::runtime_error("Código '" + c + "' da nota não é numérico.");
  return static_cast<int>(*n);
}

}  // namespace

// The generic lambda is instantiated once per member type, and overload resolution then picks the
// matching valorDe. Empty fields add nothing to the row, so a header with just numero and serie
// gives two pairs, NUMERO then SERIE.
DmDb::Row colunasDoCabecalho(const CabecalhoNota& c) {
  DmDb::Row row;
  for (const Coluna& col : kColunas)
    std::visit(
        [&](auto membro) {
          if ((c.*membro).has_value()) row.emplace_back(col.nome, valorDe(c.*membro));
        },
        col.campo);
  return row;
}

std::vector<std::string> colunasDaNota() {
  std::vector<std::string> r;
  for (const Coluna& col : kColunas) r.emplace_back(col.nome);
  return r;
}

// When nfe_dados_id is empty the row carries no NFE_DADOS_ID, which leaves the id to the database.
long long inserirCabecalho(DmDb& db, const CabecalhoNota& c) {
  return db.inserirRegistro("nfe_dados", colunasDoCabecalho(c), "NFE_DADOS_ID");
}

long long atualizarCabecalho(DmDb& db, long long idnfe, const CabecalhoNota& c) {
  DmDb::Row row = colunasDoCabecalho(c);
  // The id is taken out even when the header has it filled, as one read back from a row does; the
  // row to change is chosen by idnfe alone.
  std::erase_if(row, [](const auto& cv) { return cv.first == "NFE_DADOS_ID"; });
  // With no column left there is nothing to set, so a header holding just its id returns 0 without
  // reaching the database.
  if (row.empty()) return 0;
  return db.atualizarRegistro("nfe_dados", std::move(row), "NFE_DADOS_ID", QVariant(idnfe));
}

// Asks valor once for each column of the table, in the table's order, using the names spelled as
// in kColunas; a source with another spelling must match them itself, as cabecalhoDaLinha does.
CabecalhoNota cabecalhoDasColunas(const std::function<QVariant(const char* coluna)>& valor) {
  CabecalhoNota c;
  for (const Coluna& col : kColunas) {
    const QVariant v = valor(col.nome);
    if (!v.isValid() || v.isNull()) continue;
    // An empty text in a number or date column is no value (the column stays NULL), as a window's
    // empty box is.
    const bool texto = std::holds_alternative<std::optional<std::string> H::*>(col.campo);
    // A blank text in NUMERO or DATA_EMI is skipped here, since ler would refuse it. In a text
    // column such as NATOP it goes through and fills the field with that text, so an update can
    // blank the column.
    if (!texto && v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) continue;
    std::visit([&](auto membro) { ler(c.*membro, col.nome, v); }, col.campo);
  }
  return c;
}

CabecalhoNota cabecalhoDaLinha(const DmDb::Row& linha) {
  // This pass is needed because cabecalhoDasColunas asks just for the names it knows and would
  // pass over an unknown one in silence.
  for (const auto& [nome, v] : linha) {
    bool conhecida = false;
    for (const Coluna& col : kColunas) conhecida = conhecida || platform::equalsIgnoreCase(nome, col.nome);
    if (!conhecida) throw std::logic_error("cabecalhoDaLinha: column " + nome + " is not a column of nfe_dados");
  }
  return cabecalhoDasColunas([&](const char* coluna) {
    // The first match wins if a column appears twice in the row. A column the row lacks yields an
    // invalid QVariant, which leaves its field empty.
    for (const auto& [nome, v] : linha)
      if (platform::equalsIgnoreCase(nome, coluna)) return v;
    return QVariant();
  });
}

CabecalhoNota cabecalhoDoDocumento(const fiscal::nfe::NFe& nota) {
  const auto& ide = nota.Ide;
  const auto& tot = nota.Total.ICMSTot;
  CabecalhoNota c;
  const std::string chave = platform::onlyDigits(nota.infNFe.ID);
  // The document's ID has letters before the key ("NFe" and then the digits), so the digits alone
  // are kept. Without any, the field stays empty and an update keeps the stored key.
  if (!chave.empty()) c.chavenfe = chave;
  c.uf = ide.cUF;
  c.natop = ide.natOp;
  c.modelo = ide.modelo;
  c.serie = ide.serie;
  c.numero = ide.nNF;
  // Zero dates are left out of the header: a filled zero date would be written as NULL over the
  // stored one.
  if (!ide.dEmi.date.isNull()) c.data_emi = ide.dEmi.date;
  if (!ide.dSaiEnt.date.isNull()) c.data_saida = ide.dSaiEnt.date;
  c.tiponf = codigo(fiscal::tpNFToStr(ide.tpNF));
  c.codibge = ide.cMunFG;
  c.tipoimpressao = codigo(fiscal::TpImpToStr(ide.tpImp));
  // Environment, emission type and purpose as the issuing windows keep them: their ordinals.
  c.tipoemissao = static_cast<int>(ide.tpEmis);
  c.tipoamb = static_cast<int>(ide.tpAmb);
  c.finnfe = static_cast<int>(ide.finNFe);
  c.ind_final = ide.indFinal == fiscal::cfConsumidorFinal ? 1 : 0;
  // A recipient abroad who bought within the state bought at the counter; one abroad, an export, with
  // the place its goods left from.
  if (nota.Dest.EnderDest.UF == "EX" || ide.idDest == fiscal::doExterior)
    c.tipo_exterior = ide.idDest == fiscal::doExterior ? 0 : 1;
  if (!nota.exporta.UFSaidaPais.empty()) c.exporta_uf_saida = nota.exporta.UFSaidaPais;
  if (!nota.exporta.xLocExporta.empty()) c.exporta_locexporta = nota.exporta.xLocExporta;
  // The totals are filled even when zero, so an update from a document overwrites old amounts with
  // 0.
  c.icms_bc = dinheiro(tot.vBC);
  c.valor_icms = dinheiro(tot.vICMS);
  c.valor_desconto = dinheiro(tot.vDesc);
  c.icms_bcst = dinheiro(tot.vBCST);
  // The ICMS-ST total and the insurance each in their own column.
  c.valor_icmsst = dinheiro(tot.vST);
  c.valor_seguro = dinheiro(tot.vSeg);
  c.valor_produtos = dinheiro(tot.vProd);
  c.valor_frete = dinheiro(tot.vFrete);
  c.valor_ii = dinheiro(tot.vII);
  c.valor_ipi = dinheiro(tot.vIPI);
  c.valor_pis = dinheiro(tot.vPIS);
  c.valor_cofins = dinheiro(tot.vCOFINS);
  c.valor_outro = dinheiro(tot.vOutro);
  c.valor_nf = dinheiro(tot.vNF);
  c.mod_frete = codigo(fiscal::modFreteToStr(nota.Transp.modFrete));
  c.ia_infcpl = nota.InfAdic.infCpl;
  return c;
}

}  // namespace frontend
