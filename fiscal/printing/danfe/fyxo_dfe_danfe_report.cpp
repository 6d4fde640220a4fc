/*
 * Holds the text and value rules shared by the DANFE layouts, the refusals for printing operations
 * a concrete printer does not supply, and the choice of PDF sub-folder. The rules turn note fields
 * and the print options into finished cell texts; they read the options but change none of them.
 * Notes and the line-break mark come from the linked component, and the code copes with there
 * being none. Item rules take a zero-based index and answer empty or zero when it is out of range.
 */
#include "fiscal/printing/danfe/fyxo_dfe_danfe_report.h"

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/descricoes_nfe.h"
#include "fiscal/vocabulary/formatadores.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "platform/text.h"

#include <stdexcept>

namespace fiscal::printing {

namespace {

// Separates lines inside one cell, as opposed to the configurable mark of CaractereQuebraDeLinha,
// which stays in the text as a mark.
const std::string kCRLF = "\r\n";

// Every occurrence of `mark`, in any letter case, replaced by `by`.
std::string substituirSemCaixa(const std::string& text, const std::string& mark, const std::string& by) {
  // An empty mark would match at every position without moving forward, so the loop below would
  // not end.
  if (mark.empty()) return text;
  const std::string hay = platform::upper(text);
  const std::string needle = platform::upper(mark);
  // Positions found in the upper-case copy are used to cut the original, which works only while
  // both have the same length. If upper-casing changed the length, the replacement falls back to
  // the exact letter case.
  if (hay.size() != text.size()) return platform::replaceAll(text, mark, by);
  std::string out;
  size_t from = 0;
  // For "x<BR>y" with mark "<br>" and by " - ", the match is at 1: "x" and " - " are written, from
  // becomes 5, and the tail "y" completes "x - y".
  for (size_t pos = hay.find(needle); pos != std::string::npos; pos = hay.find(needle, from)) {
    out.append(text, from, pos - from);
    out += by;
    from = pos + needle.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

}  // namespace

std::string textoMonetario(double value) { return platform::formatFloat(",0.00", value); }
std::string textoMonetario(platform::Currency value) { return textoMonetario(value.toDouble()); }

// Counts zero without a component or without its note list. NotaCarregada depends on this: an
// index that passes its range check proves that both pointers are set.
int FyxoDFeDANFeReport::NotasCarregadasCount() const {
  const fiscal::FyxoNFe* componente = FyxoNFE();
  const NotasCarregadas* notas = componente ? componente->Notas() : nullptr;
  return notas ? notas->Count() : 0;
}

const nfe::NFe& FyxoDFeDANFeReport::NotaCarregada(int index) const {
  if (index < 0 || index >= NotasCarregadasCount())
    throw std::out_of_range("no loaded note at position " + std::to_string(index));
  return FyxoNFE()->Notas()->NFe(index);
}

// ClassName is virtual, so the message names the concrete printer in use and not this base.
void FyxoDFeDANFeReport::ErroAbstract(const std::string& operacao) const {
  throw EFyxoNFeException(operacao + " não implementado em: " + ClassName());
}

void FyxoDFeDANFeReport::ImprimirDANFE(const nfe::NFe*) { ErroAbstract("ImprimirDANFE"); }
// Runs the ordinary ImprimirDANFE of the concrete printer with Cancelada raised for just that
// call. The flag is lowered on the exception path too, or a failed print would leave the next note
// marked as cancelled.
void FyxoDFeDANFeReport::ImprimirDANFECancelado(const nfe::NFe* nfe) {
  Cancelada = true;
  try {
    ImprimirDANFE(nfe);
  } catch (...) {
    Cancelada = false;
    throw;
  }
  Cancelada = false;
}
void FyxoDFeDANFeReport::ImprimirDANFEResumido(const nfe::NFe*) { ErroAbstract("ImprimirDANFEResumido"); }
void FyxoDFeDANFeReport::ImprimirDANFEPDF(const nfe::NFe*) { ErroAbstract("ImprimirDANFEPDF"); }
void FyxoDFeDANFeReport::ImprimirDANFEPDF(std::ostream&, const nfe::NFe*) { ErroAbstract("ImprimirDANFEPDF"); }
void FyxoDFeDANFeReport::ImprimirDANFEResumidoPDF(const nfe::NFe*) { ErroAbstract("ImprimirDANFEResumidoPDF"); }
void FyxoDFeDANFeReport::ImprimirDANFEResumidoPDF(std::ostream&, const nfe::NFe*) {
  ErroAbstract("ImprimirDANFEResumidoPDF");
}
void FyxoDFeDANFeReport::ImprimirEVENTO(const nfe::NFe*) { ErroAbstract("ImprimirEVENTO"); }
void FyxoDFeDANFeReport::ImprimirEVENTOPDF(const nfe::NFe*) { ErroAbstract("ImprimirEVENTOPDF"); }
void FyxoDFeDANFeReport::ImprimirEVENTOPDF(std::ostream&, const nfe::NFe*) { ErroAbstract("ImprimirEVENTOPDF"); }
void FyxoDFeDANFeReport::ImprimirINUTILIZACAO(const nfe::NFe*) { ErroAbstract("ImprimirINUTILIZACAO"); }
void FyxoDFeDANFeReport::ImprimirINUTILIZACAOPDF(const nfe::NFe*) { ErroAbstract("ImprimirINUTILIZACAOPDF"); }
void FyxoDFeDANFeReport::ImprimirINUTILIZACAOPDF(std::ostream&, const nfe::NFe*) {
  ErroAbstract("ImprimirINUTILIZACAOPDF");
}

std::string FyxoDFeDANFeReport::GetSeparadorPathPDF(const std::string& folder) {
  const int notas = NotasCarregadasCount();
  // Past this point at least one note exists, so the component is known to be linked and can be
  // dereferenced below.
  if (notas <= 0) return folder;
  int index = IndexImpressaoIndividual;
  // An index outside the loaded notes falls back to the first note, whose issuer, model and date
  // then decide the folder.
  if (index < 0 || index >= notas) index = 0;
  const nfe::NFe& nota = NotaCarregada(index);
  fiscal::FyxoNFe& componente = *FyxoNFE();
  ArquivosConfNFe& arquivos = componente.Configuracoes().Arquivos();
  // Dates the folder by the note's issue date or by the current time, as the component's setting
  // says. Going through Relogio lets a caller fix the date.
  const platform::DateTime data = arquivos.EmissaoPathNFe() ? platform::DateTime(nota.Ide.dEmi) : Relogio().now();
  std::string modelo;
  switch (nota.Ide.modelo) {
    case 55: modelo = "NFe"; break;
    case 65: modelo = "NFCe"; break;
    default: modelo = componente.GetNomeModeloDFe(); break;
  }
  // The literal is passed empty when the setting is off, while the model name still goes along as
  // the last argument.
  const std::string literal = arquivos.AdicionarLiteral() ? modelo : std::string();
  return arquivos.GetPath(folder, literal, nota.Emit.CNPJCPF, nota.Emit.IE, data, modelo);
}

std::string FyxoDFeDANFeReport::CaractereQuebraDeLinha() const {
  const fiscal::FyxoNFe* componente = FyxoNFE();
  return componente ? componente->Configuracoes().WebServices().QuebradeLinha() : std::string("|");
}

std::string FyxoDFeDANFeReport::SeparadorDetalhamentos() const {
  return QuebraLinhaEmDetalhamentos ? kCRLF : std::string(" - ");
}

// The trimmed EAN wins only when the option is on and it holds a real code; blank and the exact
// text "SEM GTIN" fall back to the product's own code.
std::string FyxoDFeDANFeReport::ManterCodigo(const std::string& ean, const std::string& codigo) const {
  const std::string gtin = platform::trim(ean);
  if (ImprimeCodigoEan && !gtin.empty() && gtin != "SEM GTIN") return gtin;
  return platform::trim(codigo);
}

std::string FyxoDFeDANFeReport::ManterNomeImpresso(const std::string& nome, const std::string& fantasia) const {
  return ImprimeNomeFantasia && !fantasia.empty() ? fantasia : nome;
}

std::string FyxoDFeDANFeReport::ManterUnidades(const std::string& uCom, const std::string& uTrib) const {
  std::string out = platform::trim(uCom);
  const std::string trib = platform::trim(uTrib);
  if (!trib.empty()) out += kCRLF + trib;
  return out;
}

// Puts the taxable quantity on a second line under the commercial one, and leaves that line out
// when it is zero or less. Decimals are forced, so with the default format 12 prints as "12,00".
std::string FyxoDFeDANFeReport::ManterQuantidades(double qCom, double qTrib) const {
  std::string out = FormatarQuantidade(qCom, true);
  if (qTrib > 0) out += kCRLF + FormatarQuantidade(qTrib, true);
  return out;
}

std::string FyxoDFeDANFeReport::ManterValoresUnitarios(double vUnCom, double vUnTrib) const {
  std::string out = FormatarValorUnitario(vUnCom);
  if (vUnTrib > 0) out += kCRLF + FormatarValorUnitario(vUnTrib);
  return out;
}

// Prepares the tax authority's text to stand before the other additional information. One trailing
// CR LF is dropped, then the break mark is added only if other information follows and the text
// does not already end with it. With the mark "|", "abc" becomes "abc|" when infCpl is filled and
// stays "abc" when nothing follows.
std::string FyxoDFeDANFeReport::ManterInfAdFisco(const nfe::NFe& nfe) const {
  std::string out = nfe.InfAdic.infAdFisco;
  if (out.size() >= 2 && out.compare(out.size() - 2, 2, kCRLF) == 0) out.resize(out.size() - 2);
  if (out.empty()) return out;
  const bool segue = !nfe.InfAdic.infCpl.empty() || nfe.InfAdic.obsFisco.Count() > 0 ||
                     nfe.InfAdic.procRef.Count() > 0 || nfe.InfAdic.obsCont.Count() > 0;
  const std::string quebra = CaractereQuebraDeLinha();
  if (segue && !(out.size() >= quebra.size() && out.compare(out.size() - quebra.size(), quebra.size(), quebra) == 0))
    out += quebra;
  return out;
}

// The label is chosen by length alone, 14 characters for a CNPJ and CPF for the rest, so the
// number must arrive without punctuation.
std::string FyxoDFeDANFeReport::TrataDocumento(const std::string& documento) const {
  if (documento.empty()) return {};
  return (documento.size() == 14 ? " CNPJ: " : " CPF: ") + FormatarCNPJouCPF(documento);
}

// Gives text only when the option places it in the description; infSeparadamente and infNenhum
// both yield nothing here. The result carries its own leading separator, so ManterXProd can append
// it directly.
std::string FyxoDFeDANFeReport::ManterinfAdProd(const nfe::NFe& nfe, int item) const {
  if (ExibeInforAdicProduto != infDescricao || !itemValido(nfe, item)) return {};
  const std::string sep = SeparadorDetalhamentos();
  std::string out =
      substituirSemCaixa(platform::trim(nfe.Det[item].infAdProd), CaractereQuebraDeLinha(), sep);
  if (!out.empty()) out = sep + out;
  return out;
}

std::string FyxoDFeDANFeReport::ManterXPedNItemPed(const nfe::NFe& nfe, int item) const {
  if (!ImprimeXPedNItemPed || !itemValido(nfe, item)) return {};
  const nfe::Prod& p = nfe.Det[item].Prod;
  if (p.xPed.empty() && p.nItemPed.empty()) return {};
  // The leading ";" stands for the separator. With " - " as separator, order 123 and item 4 give "
  // - N.Pedido = 123  N.Item = 4".
  return platform::replaceAll(";N.Pedido = " + p.xPed + "  N.Item = " + p.nItemPed, ";",
                              SeparadorDetalhamentos());
}

std::string FyxoDFeDANFeReport::ManterInfCompl(const nfe::NFe& nfe) const { return nfe.InfAdic.infCpl; }

namespace {

// Joins the entries with the break mark and closes with one more mark and a space, so the next
// block starts on its own line: A and B with "|" give "A|B| ". An empty list gives no text, not a
// lone mark.
template <typename List, typename Texto>
std::string juntarComQuebra(const List& list, const std::string& quebra, Texto texto) {
  if (list.Count() == 0) return {};
  std::string out;
  bool first = true;
  for (const auto& e : list) {
    if (!first) out += quebra;
    out += texto(e);
    first = false;
  }
  return out + quebra + " ";
}

}  // namespace

std::string FyxoDFeDANFeReport::ManterInfContr(const nfe::NFe& nfe) const {
  if (!ImprimeInfContr) return {};
  return juntarComQuebra(nfe.InfAdic.obsCont, CaractereQuebraDeLinha(),
                         [](const auto& e) { return e.xCampo + ": " + e.xTexto; });
}

std::string FyxoDFeDANFeReport::ManterObsFisco(const nfe::NFe& nfe) const {
  return juntarComQuebra(nfe.InfAdic.obsFisco, CaractereQuebraDeLinha(),
                         [](const auto& e) { return e.xCampo + ": " + e.xTexto; });
}

std::string FyxoDFeDANFeReport::ManterProcreferenciado(const nfe::NFe& nfe) const {
  return juntarComQuebra(nfe.InfAdic.procRef, CaractereQuebraDeLinha(), [](const auto& e) {
    return "PROCESSO OU ATO CONCESSÓRIO Nº: " + e.nProc + " - ORIGEM: " + indProcToDescrStr(e.indProc);
  });
}

// With vProd 100 and vDesc 10 the text is "90,00" when ImprimeTotalLiquido is on, and "100,00"
// when it is off.
std::string FyxoDFeDANFeReport::ManterVprod(double vProd, double vDesc) const {
  return textoMonetario(ImprimeTotalLiquido ? vProd - vDesc : vProd);
}

// Issuers under crtSimplesNacional or crtMEI print the CSOSN, except for CST 02, 15, 53 and 61,
// which print as CST under every regime.
std::string FyxoDFeDANFeReport::ManterCst(TpcnCRT crt, TpcnCSOSNIcms csosn, TpcnCSTIcms cst) const {
  const bool simples = crt == crtSimplesNacional || crt == crtMEI;
  if (!simples || cst == cst02 || cst == cst15 || cst == cst53 || cst == cst61) return CSTICMSToStr(cst);
  return CSOSNIcmsToStr(csosn);
}

// With the option off the column shows "0,00" and does not go blank.
std::string FyxoDFeDANFeReport::ManterdvTotTrib(double vTotTrib) const {
  return textoMonetario(ExibeTotalTributosItem ? vTotTrib : 0.0);
}

std::string FyxoDFeDANFeReport::ManterXProd(const nfe::NFe& nfe, int item) const {
  if (!itemValido(nfe, item)) return {};
  return nfe.Det[item].Prod.xProd + ManterinfAdProd(nfe, item) + ManterXPedNItemPed(nfe, item);
}

double FyxoDFeDANFeReport::CalcularValorDescontoItem(const nfe::NFe& nfe, int item) const {
  if (!itemValido(nfe, item)) return 0;
  const nfe::DetCollectionItem& d = nfe.Det[item];
  platform::Currency v = d.Prod.vDesc;
  if (ExibeICMSDesoneradoComoDesconto) v += d.Imposto.ICMS.vICMSDeson;
  return v.toDouble();
}

double FyxoDFeDANFeReport::CalcularValorDescontoTotal(const nfe::NFe& nfe) const {
  platform::Currency v = nfe.Total.ICMSTot.vDesc;
  if (ExibeICMSDesoneradoComoDesconto) v += nfe.Total.ICMSTot.vICMSDeson;
  return v.toDouble();
}

// Starts from vProd and applies the parts whose bits are set. The relieved ICMS is taken off only
// together with the discount bit and its own option. With vProd 100, vDesc 10, vICMSDeson 5 and
// vOutro 3, TVLDesconto and TVLOutros give 88, or 93 when that option is off.
double FyxoDFeDANFeReport::CalcularValorLiquidoItem(const nfe::NFe& nfe, int item, unsigned partes) const {
  if (!itemValido(nfe, item)) return 0;
  const nfe::Prod& p = nfe.Det[item].Prod;
  platform::Currency v = p.vProd;
  if (partes & TVLDesconto) {
    v -= p.vDesc;
    if (ExibeICMSDesoneradoComoDesconto) v -= nfe.Det[item].Imposto.ICMS.vICMSDeson;
  }
  if (partes & TVLOutros) v += p.vOutro;
  if (partes & (TVLFrete | TVLSeguros)) v += p.vFrete + p.vSeg;
  return v.toDouble();
}

}  // namespace fiscal::printing
