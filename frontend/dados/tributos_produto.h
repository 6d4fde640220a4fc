#pragma once
// A product's tax record read as the product editor writes it, for every document that carries the
// product: the NF-e window's "Inserir", the point of sale's item entry and both document builders
// (which read the same columns back from the item rows the windows stored).
//
// The product's record is read by the one rule the editor's "Salvar" uses
// (cadastro_fiscal::cadastroVendavel, at the sale): the codes through the one table of codes
// (app/codigos_fiscais.h), every rate a pt-BR number from 0 to 100. A box the editor disables for a
// Simples Nacional issuer is not read.

#include <QSqlRecord>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fiscal/nfe/nfe.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/conversao_nfe.h"
// The declared taxes are written back by the item rows' writer (gravarTributosDeclarados).
#include "frontend/dados/gravacao_item.h"
#include "frontend/dados/valor_item.h"

class DmDb;

namespace frontend {

// The stored texts of one tax record (a product's columns).
struct RegistroTributos {
  std::string ICMS_CSON, ICMS_CST, ICMS_orig, ICMS_modBC;
  std::string ICMS_pICMS, ICMS_pRedBC, PIS_pPIS, COFINS_pCOFINS;
  // The PIS and COFINS situations as the editor's lists store them (the code: "01", "04", "49"…;
  // the product's PIS_CST and COFINSNT_CST).
  std::string PIS_CST, COFINS_CST;
  // The rest of what the rule reads: the descriptions and units, the IPI rate, the NCM, CEST and
  // bar codes.
  std::string DESCRICAO, xProd, uCom, uTrib, IPI_pIPI, NCM, CEST, cEAN, cEANTrib;
  std::string ICMS_pDif;  // CST 51: the share deferred

  // The columns of a `produto` row (names as the editor writes them; the record's look-up
  // ignores case).
  static RegistroTributos doProduto(const QSqlRecord& produto);
};

// A record that cannot be read: the message names the product and the text found.
class TributoInvalido : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TributosProduto {
  // The stored ordinals (what an item row keeps) and the layout's members they stand for.
  int cst = 0, csosn = 0, origem = 0, modbc = 0;
  fiscal::TpcnCSTIcms CST = fiscal::cst00;
  fiscal::TpcnCSOSNIcms CSOSN = fiscal::csosn103;
  fiscal::TpcnOrigemMercadoria orig = fiscal::oeNacional;
  fiscal::TpcnDeterminacaoBaseIcms modBC = fiscal::dbiMargemValorAgregado;
  double pICMS = 0, pRedBC = 0, pPIS = 0, pCOFINS = 0;
  // CST 51: the share of the operation's ICMS deferred, 0 to 100.
  double pDif = 0;
  // PIS and COFINS situations: 1, 2, 4–9, 49 or 99 (empty reads as 01, the list's first item, for
  // a Simples Nacional issuer only).
  int cstPIS = 1, cstCOFINS = 1;
};

// The issuer's regime code (emitente.CRT): 1 declares its items by CSOSN; 2 (Simples Nacional
// over the revenue sub-limit) and 3 by CST, as the product editor's lists and the layout have it.
inline bool declaraPorCSOSN(int crt) { return crt == 1; }

// Reads `r` for an issuer that declares by CSOSN (`porCSOSN`) or by CST, as
// cadastro_fiscal::cadastroVendavel reads it at the sale (the product `descricao`). Its faults
// throw TributoInvalido with the texts the sale roads have always shown where they had one: "A
// alíquota de ICMS do produto DESCRICAO não é um número: 'TEXT'" (PIS, COFINS likewise; "A redução
// da base de ICMS do produto DESCRICAO não é um número: 'TEXT'" or "… passa de 100%: 'TEXT'"), "A
// situação tributária do produto DESCRICAO não é válida: 'TEXT'" (a stored CST, CSOSN, origin or
// base mode outside the table; CST 81), "O produto DESCRICAO tem CST 45, que não existe no leiaute
// 4.00: corrija o cadastro do produto." (80 likewise), "A situação de PIS do produto DESCRICAO não é
// válida: 'TEXT'" (COFINS likewise), msgSemSituacaoContribuicao (CRT 2 or 3 without a PIS or COFINS
// situation); every other fault as cadastro_fiscal::msgNaVenda words it ("O produto DESCRICAO não
// pode ser vendido como está cadastrado: <the editor's text> Corrija o cadastro do produto."), a
// CSOSN "Vazio", no origin, a rate missing where the code charges, an NCM, CEST or bar code the
// authority refuses among them. The substitution and credit codes the roads refuse in their own
// words.
TributosProduto lerTributosProduto(const RegistroTributos& r, const std::string& descricao, bool porCSOSN);
// "O produto DESCRICAO não tem situação tributária de PIS/COFINS: corrija o cadastro do produto
// (páginas PIS e COFINS)."
std::string msgSemSituacaoContribuicao(const std::string& descricao);

// The groups that carry the operation's own ICMS (base, rate, value): CST 00, 10, 20, 51, 70, 90.
bool icmsProprio(fiscal::TpcnCSTIcms cst);
// The groups whose base is reduced by the product's pRedBC: CST 20 and 70.
bool baseReduzida(fiscal::TpcnCSTIcms cst);

// The ICMS of one item whose value (vProd − vDesc + vFrete + vSeg + vOutro) is `valorItem`: each
// amount in cents. Zero for a CSOSN item and for the CST groups without the operation's ICMS.
struct IcmsItem {
  double vBC = 0, pRedBC = 0, pICMS = 0, vICMS = 0;
  double vICMSOp = 0, pDif = 0, vICMSDif = 0;  // CST 51 only (diferir)
};
IcmsItem calcularIcms(const TributosProduto& t, bool porCSOSN, double valorItem);
// A deferral (CST 51) of `pDif` % (0 to 100): the operation's ICMS (vICMSOp, the item's vICMS as
// calcularIcms gives it), the deferred part (vICMSDif, pDif % of it, in cents) and the ICMS due,
// vICMS = vICMSOp − vICMSDif. The documents declare it; the NF-e window shows the operation's ICMS.
void diferir(IcmsItem& icms, double pDif);

// Where an item goes, as the interstate rate and the destination state's share depend on it: the
// issuer's regime code (emitente.CRT), the note's direction (tpNF) and destination (idDest), its
// final-consumer indicator (indFinal) and the recipient's (indIEDest), and both states.
struct OperacaoIcms {
  int crt = 1;
  fiscal::TpcnTipoNFe tpNF = fiscal::tnSaida;
  fiscal::TpcnDestinoOperacao idDest = fiscal::doInterna;
  fiscal::TpcnConsumidorFinal indFinal = fiscal::cfConsumidorFinal;
  fiscal::TpcnindIEDest indIEDest = fiscal::inContribuinte;
  std::string ufEmitente, ufDestinatario;
};

// An exit to another state by an issuer that pays its ICMS by the normal rules (CRT 2 or 3,
// fiscal::icmsPelasRegrasNormais) charges each item of its own ICMS at the interstate rate (Senate Resolutions 22/1989 and 13/2012), not at the product's internal one.
bool aliquotaInterestadualDevida(const OperacaoIcms& op, fiscal::TpcnCSTIcms cst);
// The ICMS rate an item of `t` carries on `op`: the interstate rate when it is due, else the
// product's own. Zero for a Simples Nacional item and for the groups without the operation's ICMS.
double aliquotaIcmsDoItem(const TributosProduto& t, const OperacaoIcms& op);

// The destination state's share (EC 87/2015, ICMS Agreement 236/2021, single base) is declared in
// the item's ICMSUFDest group exactly on an exit (tpNF 1) to another state (idDest 2) for a final
// consumer (indFinal 1) who is no ICMS taxpayer (indIEDest 9), by an issuer of CRT 2 or 3,
// for an item whose CST charges its own ICMS (00, 10, 20, 51, 70, 90). The decision is
// fiscal::partilhaDevida's, the one the builder and the business rules (694) both ask.
bool partilhaDevida(const OperacaoIcms& op, fiscal::TpcnCSTIcms cst);
// The group over the item's operation value (vProd − vDesc + vFrete + vSeg + vOutro + vIPI), with
// the destination state's internal rate R and poverty-fund rate F and the item's interstate rate
// r: both bases the operation value, the whole difference R − r to the destination (100 %), each
// value in cents.
struct PartilhaItem {
  double vBCUFDest = 0, vBCFCPUFDest = 0, pFCPUFDest = 0, pICMSUFDest = 0, pICMSInter = 0, pICMSInterPart = 0,
         vFCPUFDest = 0, vICMSUFDest = 0, vICMSUFRemet = 0;
};
PartilhaItem calcularPartilha(double valorOperacao, double aliquotaInterna, double aliquotaFcp,
                              double aliquotaInterestadual);

// The share of every item of a note in the making, as its document will declare it: the note's
// freight, insurance and other expenses spread over the items the way the builder spreads them
// (ratearDespesas over the lines' values), each item due the share (partilhaDevida) its group by
// calcularPartilha at the destination state's rates `interna` and `fcp` and the item's interstate
// rate; an item not due carries an empty group (every value 0). The NF-e window shows these before
// the note is built.
struct ItemDaPartilha {
  ValorItem linha;
  fiscal::TpcnCSTIcms cst = fiscal::cst00;
  int origem = 0;
};
std::vector<PartilhaItem> partilhaDaNota(const OperacaoIcms& op, const std::vector<ItemDaPartilha>& itens,
                                         double frete, double seguro, double outro, double interna, double fcp);

// The PIS or COFINS of one item, by the product's own situation in both regimes: 01 and 02 tax
// the item's net value (vProd − vDesc) at the product's rate; 04 to 09 carry no values (the
// PISNT/COFINSNT groups); 49 and 99 carry base, rate and value, all 0 for a Simples Nacional
// issuer's item. Every amount in cents; `cst` is the two-digit code the item row and the document
// carry.
struct ContribuicaoItem {
  std::string cst;
  double vBC = 0, aliquota = 0, valor = 0;
};
ContribuicaoItem calcularContribuicao(int cst, double aliquota, bool porCSOSN, double valorLiquido);
inline ContribuicaoItem calcularPis(const TributosProduto& t, bool porCSOSN, double valorLiquido) {
  return calcularContribuicao(t.cstPIS, t.pPIS, porCSOSN, valorLiquido);
}
inline ContribuicaoItem calcularCofins(const TributosProduto& t, bool porCSOSN, double valorLiquido) {
  return calcularContribuicao(t.cstCOFINS, t.pCOFINS, porCSOSN, valorLiquido);
}
// A PIS or COFINS situation as the editor or an item row stores it ("01", "1", " 06"); nullopt for
// anything but 01, 02, 04–09, 49 and 99.
std::optional<int> cstContribuicao(const std::string& texto);

// Fills the ICMS group of a document item from the tax record its stored row keeps (the columns of
// the fiscal data module's qryNfeEnvia: icms_csosn, icms_cst, icms_origem, icms_modbc,
// icms_aliquota, icms_predbc, prod_desc; prod_pdif, the product's deferred share of a CST 51 item,
// in pt-BR form), over the item's value as the document carries it. Both
// builders use it, so a note reopened or resent later reads the same way. Throws TributoInvalido.
// The row of a note already issued (`emitida`) is read as it went out: a CSOSN "Vazio" is the 103
// the older versions declared for it.
void icmsDoItem(const QSqlRecord& linha, bool porCSOSN, bool emitida, const fiscal::nfe::Prod& prod,
                fiscal::nfe::ICMS& icms);

}  // namespace frontend
