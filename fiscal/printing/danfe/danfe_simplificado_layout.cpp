/*
 * Builds the simplified DANFE as a band report from one note and the printer's settings. A single
 * call, montar, sets up the page and then runs one builder per section, in print order. Most text
 * is fixed while the bands are built. The item rows are the exception: their callbacks read the
 * note through the layout during printing and share numItem_ as row cursor. Layout, note and
 * printer must therefore outlive the printing of the report. Label mode drops the items, invoice,
 * instalments and taxes, and shortens the totals.
 */
#include "fiscal/printing/danfe/danfe_simplificado_layout.h"

#include "fiscal/nfe/fuso_horario.h"
#include "fiscal/printing/danfe/dfe_report_fortes.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/formatadores.h"
#include "platform/text.h"

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace fiscal::printing {

using platform::report::Align;
using platform::report::Band;
using platform::report::BandKind;
using platform::report::BandReport;
using platform::report::Element;
using platform::report::FontSpec;

namespace {

// Width shared by the bands. Column positions below are worked out by hand to end at this value,
// for example 204 + 60 = 264 for the last item column, so changing it means revisiting those
// numbers.
constexpr double kLargura = 264;
// Upper limit of printed instalments; later ones in the note get no row.
constexpr int kSlotsDuplicatas = 15;
constexpr double kAlturaDuplicata = 22;

const FontSpec kTexto{"Times New Roman", 0, 11};
const FontSpec kTextoMaior{"Times New Roman", 0, 13, true};
const FontSpec kNegrito{"Times New Roman", 0, 11, true};

std::string dinheiro(platform::Currency v) { return textoMonetario(v); }

Element rotulo(std::string nome, double x, double y, double largura, double altura, std::string texto,
               FontSpec fonte = kTexto, Align alinhamento = Align::Left) {
  return Element::label(std::move(nome), x, y, largura, altura, std::move(texto), std::move(fonte), alinhamento);
}

}  // namespace

// Later assignments win, so the order of the tests is the priority. With cStat 100 in homologation
// none of the status tests replaces the text and the homologation notice stays; with cStat 110 it
// gives way to the denial.
std::string mensagemSimplificado(TpcnTipoAmbiente tpAmb, bool cancelada, int cStat, const std::string& xMotivo,
                                 TpcnTipoEmissao tpEmis) {
  std::string m;
  if (tpAmb == taHomologacao) m = "HOMOLOGAÇÂO - SEM VALOR FISCAL";
  // While cStat is 0 the whole block is skipped, so the cancelada flag has no effect until the
  // note carries a status.
  if (cStat > 0) {
    if (cancelada || cStat == 101 || cStat == 151 || cStat == 155) m = "NF-e CANCELADA";
    if (cStat == 110) m = "NF-e DENEGADA";
    // Codes outside the five handled ones show xMotivo, and this overrides even the text set for
    // cancelada: a cancelled note with cStat 204 prints its xMotivo.
    if (cStat != 100 && cStat != 101 && cStat != 110 && cStat != 151 && cStat != 155) m = xMotivo;
  }
  // Tested last and outside the status block, so contingency issue hides every earlier message,
  // cancellation and denial included.
  if (tpEmis == teContingencia || tpEmis == teFSDA)
    m = "DANFE em Contingencia - impresso em decorrencia de problemas tecnicos";
  return m;
}

// Only normal and SCAN issue choose a caption by status. Other emission types, and status codes
// not listed here, fall through to the generic caption, which alone ends in a colon.
std::string legendaProtocoloSimplificado(TpcnTipoEmissao tpEmis, int cStat) {
  if (tpEmis == teNormal || tpEmis == teSCAN) {
    if (cStat == 100) return "Protocolo de Autorização";
    if (cStat == 101 || cStat == 151 || cStat == 155) return "Protocolo de Homologação de Cancelamento";
    if (cStat == 110) return "Protocolo de Denegação de Uso";
  }
  return "Protocolo de Autorização:";
}

std::string textoTributosSimplificado(platform::Currency vTotTrib, platform::Currency vNF) {
  // The comparison also guards the division: a zero or negative total gives 0 instead of dividing.
  // For example, taxes of 50 on a total of 200 give 25 percent.
  const double p = vNF > platform::Currency() ? vTotTrib.toDouble() / vNF.toDouble() * 100 : 0;
  return "Valor aprox. dos tributos: " + dinheiro(vTotTrib) + "(" + platform::formatFloat(",0.00", p) + "%)(Fonte: IBPT)";
}

// Printer, note and font table are kept by reference, not copied, so they must outlive the layout.
// gravavel_ stays null here, which is what makes ProtocoloNFE throw.
DanfeSimplificadoLayout::DanfeSimplificadoLayout(const FyxoNFeDANFeRL& printer, const nfe::NFe& nfe,
                                                 const platform::report::FontTable& fonts)
    : p_(printer), n_(nfe), fonts_(fonts) {}

// Overload resolution picks this constructor when the caller's printer is not const. p_ and
// gravavel_ then refer to the same object, so a protocol written through one is read through the
// other.
DanfeSimplificadoLayout::DanfeSimplificadoLayout(FyxoNFeDANFeRL& printer, const nfe::NFe& nfe,
                                                 const platform::report::FontTable& fonts)
    : p_(printer), gravavel_(&printer), n_(nfe), fonts_(fonts) {}

// Call it before montar: chave copies the protocol into its label while building, so a later
// change does not reach a report already built. The text is written to the caller's printer and
// stays there for later layouts over it.
void DanfeSimplificadoLayout::ProtocoloNFE(const std::string& texto) {
  if (!gravavel_) throw std::logic_error("DanfeSimplificadoLayout::ProtocoloNFE: the printer is read-only here");
  gravavel_->Protocolo = texto;
}

std::string DanfeSimplificadoLayout::numero() const {
  const std::string n = std::to_string(n_.Ide.nNF);
  return p_.FormatarNumeroDocumento ? FormatarNumeroDocumentoFiscal(n) : n;
}

// A number of "0" is left out along with its comma, as are an empty complement and an empty
// district. "Rua A", "10", "", "Centro", "Recife", "PE" gives "Rua A, 10, Centro, Recife/ PE";
// with "0" it gives "Rua A, Centro, Recife/ PE".
std::string DanfeSimplificadoLayout::endereco(const std::string& lgr, const std::string& nro, const std::string& cpl,
                                              const std::string& bairro, const std::string& mun,
                                              const std::string& uf) const {
  return lgr + (nro == "0" ? "" : ", " + nro) + (cpl.empty() ? "" : ", " + cpl) + (bairro.empty() ? "" : ", " + bairro) +
         ", " + mun + "/ " + uf;
}

void DanfeSimplificadoLayout::montar(BandReport& r) {
  // The page is replaced as a whole, so the margins have to be applied after it or they would be
  // lost.
  r.page = platform::report::PageSetup::custom(90, 500);
  DFeReportFortes::AjustarMargem(r, p_);
  r.title = "NF-e: " + numero();
  chave(r);
  emitente(r);
  dadosGerais(r);
  destinatario(r);
  itens(r);
  totais(r);
  fatura(r);
  duplicatas(r);
  tributosEObservacoes(r);
}

void DanfeSimplificadoLayout::chave(BandReport& r) {
  Band& b = r.addBand(BandKind::Title, "rlb01_Chave", 104);
  b.add(rotulo("rllTitulo", 0, 2, kLargura, 15,
               p_.Etiqueta ? "DANFE Simplificado - Etiqueta" : "DANFE Simplificado da NF-e", kTextoMaior, Align::Centre));
  // The ID may carry letters before the key, so only its digits go into the barcode. The barcode
  // element is always added but shows only with exactly 44 digits; an incomplete key still prints
  // as text below.
  const std::string digitos = platform::onlyDigits(n_.infNFe.ID);
  Element barras = Element::code128("rlbCodigoBarras", 8, 20, kLargura - 16, 34, digitos);
  barras.visible = digitos.size() == 44;
  b.add(barras);
  b.add(rotulo("rllTituloChave", 0, 56, kLargura, 11, "CHAVE DE ACESSO", kNegrito, Align::Centre));
  // The key's eleven groups fit the band in a smaller face.
  b.add(rotulo("rllChave", 0, 68, kLargura, 11, FormatarChaveAcesso(n_.infNFe.ID), {"Times New Roman", 0, 9},
               Align::Centre));
  b.add(rotulo("rllTituloProtocolo", 0, 80, kLargura, 11,
               legendaProtocoloSimplificado(n_.Ide.tpEmis, n_.procNFe.cStat), kNegrito, Align::Centre));
  // A null receipt time becomes an empty text, so a note without one prints its protocol number
  // followed by a single blank.
  const std::string recebimento =
      n_.procNFe.dhRecbto.isNull()
          ? std::string()
          : platform::formatDateTime("dd/mm/yyyy hh:nn:ss", nfe::HoraDoEmitente(n_, n_.procNFe.dhRecbto));
  // A protocol text set on the printer replaces number and time together, not just the number.
  b.add(rotulo("rllProtocolo", 0, 92, kLargura, 11,
               !p_.Protocolo.empty() ? p_.Protocolo : n_.procNFe.nProt + " " + recebimento, kTexto, Align::Centre));
}

// The memo is placed under whatever the logo occupies, and the band height follows. Without a logo
// the memo starts at 13 and the band is 80 high. With the plain logo it starts at 13 + 60 + 3 = 76
// and the band keeps its 150.
void DanfeSimplificadoLayout::emitente(BandReport& r) {
  Band& b = r.addBand(BandKind::Title, "rlb02_Emitente", 150);
  // The image is held by a shared pointer because the picture element needs it after this method
  // has returned.
  auto logo = std::make_shared<QImage>();
  const bool temLogo = DFeReportFortes::CarregarLogo(*logo, p_.Logo);
  double topoMemo = 13;
  if (temLogo) {
    Element figura = Element::picture("rliLogo", 2, 13, 260, 60, logo);
    // The expanded size is only a starting point: AjustarLogo may replace the position and size
    // with configured ones, which is why topoMemo is computed from the finished element.
    if (p_.ExpandeLogoMarca) {
      figura = Element::picture("rliLogo", 2, 13, 284, 108, logo);
      DFeReportFortes::AjustarLogo(figura, p_.ExpandeLogoMarcaConfig);
      b.height = 188;
    }
    topoMemo = figura.top + figura.height + 3;
    b.add(figura);
  } else {
    b.height = 80;
  }
  const auto& e = n_.Emit;
  const auto& ee = e.EnderEmit;
  const std::string texto = p_.ManterNomeImpresso(e.xNome, e.xFant) + "\r\n" +
                            endereco(ee.xLgr, ee.nro, ee.xCpl, ee.xBairro, ee.xMun, ee.UF) + "\r\nCNPJ: " +
                            FormatarCNPJouCPF(e.CNPJCPF) + " IE: " + e.IE;
  b.add(Element::memo("rlmEmitente", 0, topoMemo, kLargura, 12, texto, kTexto));
  // A configured logo can push the memo below the preset height. With top 20 and height 200 the
  // memo starts at 223, so the band grows from 188 to 237.
  b.height = std::max(b.height, topoMemo + 14);
}

void DanfeSimplificadoLayout::dadosGerais(BandReport& r) {
  Band& b = r.addBand(BandKind::ColumnHeader, "rlb03_DadosGerais", 52);
  const auto& ide = n_.Ide;
  // The same two emission types trigger the contingency message in mensagemSimplificado; keep both
  // tests alike so that the two bands agree.
  const bool fsda = ide.tpEmis == teContingencia || ide.tpEmis == teFSDA;
  b.add(Element::line("rliDadosGerais", 0, 0, kLargura, 0));
  b.add(rotulo("rllTipoEmissao", 0, 2, 110, 12, fsda ? "CONTINGENCIA FS-DA" : "EMISSÃO NORMAL", kNegrito));
  b.add(rotulo("rllTituloEntradaSaida", 110, 2, 136, 12, "0 - ENTRADA / 1 - SAÍDA", kTexto, Align::Right));
  b.add(rotulo("rllEntradaSaida", 248, 2, 16, 12, tpNFToStr(ide.tpNF), kNegrito, Align::Centre));
  char serie[16];
  // Pads the series to three digits, so 1 prints as "001"; longer values are printed in full.
  std::snprintf(serie, sizeof serie, "%03d", ide.serie);
  b.add(rotulo("rllNumeroSerie", 0, 16, kLargura, 12, "Número: " + numero() + " - Série: " + serie, kNegrito));
  b.add(rotulo("rllEmissao", 0, 30, kLargura, 12,
               "Emissão: " + platform::formatDateTime("dd/mm/yyyy hh:nn:ss", nfe::HoraDoEmitente(n_, ide.dEmi)),
               kTexto));
}

void DanfeSimplificadoLayout::destinatario(BandReport& r) {
  Band& b = r.addBand(BandKind::ColumnHeader, "rlb04_Destinatario", 62);
  b.add(Element::line("rliDestinatario", 0, 0, kLargura, 0));
  b.add(rotulo("rllTituloDestinatario", 0, 2, kLargura, 13, "DESTINATÁRIO", kTextoMaior, Align::Centre));
  const std::string mensagem = mensagemSimplificado(n_.Ide.tpAmb, p_.Cancelada, n_.procNFe.cStat, n_.procNFe.xMotivo,
                                                    n_.Ide.tpEmis);
  // The label is added even when there is no message, but hidden. Its visible flag then decides
  // where the memo below starts.
  Element msg = rotulo("rllMsgTipoEmissao", 0, 16, kLargura, 13, mensagem, kTextoMaior, Align::Centre);
  msg.visible = !mensagem.empty();
  b.add(msg);
  const auto& d = n_.Dest;
  const auto& ed = d.EnderDest;
  const std::string texto = d.xNome + "\r\n" + endereco(ed.xLgr, ed.nro, ed.xCpl, ed.xBairro, ed.xMun, ed.UF) +
                            "\r\nCPF/CNPJ: " + FormatarCNPJouCPF(d.CNPJCPF) + " IE: " + d.IE;
  // The memo follows the message when it shows, else takes its place.
  b.add(Element::memo("rlmDestinatario", 0, msg.visible ? 30 : 16, kLargura, 12, texto, kTexto));
}

// Label mode returns before anything is added, so the headings, the rows and the closing rule go
// together.
void DanfeSimplificadoLayout::itens(BandReport& r) {
  if (p_.Etiqueta) return;
  // The clamp keeps room for the description, which takes what the code column leaves. A width of
  // 10 leaves 264 - 10 - 26 = 228, and the largest, 160, leaves 78.
  const int largCodigo = std::clamp(p_.LarguraCodProd, 10, 160);
  const bool simples = n_.Emit.CRT == crtSimplesNacional || n_.Emit.CRT == crtMEI;
  Band& cab = r.addBand(BandKind::ColumnHeader, "rlb05a_Cab_Itens", 28);
  cab.add(Element::line("rliCabItens", 0, 0, kLargura, 0));
  cab.add(rotulo("rllItemTitulo", 0, 2, 22, 11, "Item", kNegrito));
  cab.add(rotulo("rllCodigoTitulo", 24, 2, largCodigo, 11, "Codigo", kNegrito));
  cab.add(rotulo("rllDescricaoTitulo", 24 + largCodigo + 2, 2, kLargura - largCodigo - 26, 11, "Descrição do Produto",
                 kNegrito));
  // One table drives both the headings and the value row, so the columns line up by construction.
  // Each name must end in "Titulo", because the value labels are named by cutting that ending off.
  const struct { const char* nome; double x, largura; const char* texto; Align a; } linha2[] = {
      {"rllCfopTitulo", 0, 30, "Cfop", Align::Left},
      {"rllCstTitulo", 30, 42, simples ? "Csosn/Cst" : "Cst", Align::Left},
      {"rllUndTitulo", 72, 28, "Und", Align::Left},
      {"rllQtdTitulo", 100, 44, "Qtd", Align::Right},
      {"rllVUnitTitulo", 144, 60, "V.Unit. (R$)", Align::Right},
      {"rllVItemTitulo", 204, 60, "V.Item (R$)", Align::Right}};
  for (const auto& c : linha2) cab.add(rotulo(c.nome, c.x, 14, c.largura, 11, c.texto, kNegrito, c.a));

  platform::report::SubDetail sub;
  sub.name = "subItens";
  // The cursor starts before the first item and next advances it before testing. With two items
  // next yields 0 and 1 as valid rows, then stops at 2; with none it stops at once. Resetting in
  // open lets the rows be walked again from the start.
  sub.open = [this] { numItem_ = -1; };
  sub.next = [this] { return ++numItem_ < n_.Det.Count(); };
  Band l1("rlb05b_Desc_Itens", BandKind::SubDetail, 13);
  l1.add(rotulo("rllItem", 0, 1, 22, 11, ""));
  l1.add(rotulo("rllCodigo", 24, 1, largCodigo, 11, ""));
  l1.add(Element::memo("rlmDescricao", 24 + largCodigo + 2, 1, kLargura - largCodigo - 26, 11, "", kTexto));
  Band l2("rlb05b_Desc_Itens_Cont", BandKind::SubDetail, 13);
  for (const auto& c : linha2) {
    std::string nome = c.nome;
    // Cuts the six letters of "Titulo", turning "rllCfopTitulo" into "rllCfop". The second row's
    // callback looks the elements up by these names, so a rename must be made in both places.
    l2.add(rotulo(nome.substr(0, nome.size() - 6), c.x, 1, c.largura, 11, "", kTexto, c.a));
  }
  // Runs for each row while printing and reads the item numItem_ points to, so next must have
  // returned true first. The captured this ties the report to the life of the layout.
  l1.beforePrint = [this](platform::report::BandEvent& ev) {
    const auto& prod = n_.Det[numItem_].Prod;
    char item[16];
    // The cursor counts from zero and the printed number from one, so the first item shows "001".
    std::snprintf(item, sizeof item, "%03d", numItem_ + 1);
    ev.band.element("rllItem").text = item;
    ev.band.element("rllCodigo").text = p_.ManterCodigo(prod.cEAN, prod.cProd);
    const std::string infAd = p_.ManterinfAdProd(n_, numItem_);
    ev.band.element("rlmDescricao").text = prod.xProd + (infAd.empty() ? "" : "\r\n\r\n InfAd: " + infAd);
  };
  l2.beforePrint = [this](platform::report::BandEvent& ev) {
    const auto& det = n_.Det[numItem_];
    const auto& prod = det.Prod;
    const auto& icms = det.Imposto.ICMS;
    const bool doSimples = n_.Emit.CRT == crtSimplesNacional || n_.Emit.CRT == crtMEI;
    ev.band.element("rllCfop").text = prod.CFOP;
    // The origin digit comes first, followed by the CSOSN for issuers under CRT Simples Nacional
    // or MEI and by the CST for the others. The heading chosen through simples depends on the same
    // test.
    ev.band.element("rllCst").text =
        OrigToStr(icms.orig) + (doSimples ? CSOSNIcmsToStr(icms.CSOSN) : CSTICMSToStr(icms.CST));
    ev.band.element("rllUnd").text = prod.uCom;
    ev.band.element("rllQtd").text = p_.FormatarQuantidade(prod.qCom.toDouble());
    ev.band.element("rllVUnit").text = p_.FormatarValorUnitario(prod.vUnCom);
    ev.band.element("rllVItem").text = dinheiro(prod.vProd);
  };
  sub.bands.push_back(std::move(l1));
  sub.bands.push_back(std::move(l2));
  r.subDetails.push_back(std::move(sub));

  Band& fim = r.addBand(BandKind::PageFooter, "rlb05c_Lin_Itens", 1);
  fim.add(Element::line("rliLinItens", 0, 0, kLargura, 0));
}

void DanfeSimplificadoLayout::totais(BandReport& r) {
  const auto& t = n_.Total.ICMSTot;
  if (!p_.Etiqueta) {
    Band& b = r.addBand(BandKind::Summary, "rlb06a_Totais", 42);
    b.add(Element::line("rliTotais", 0, 0, kLargura, 0));
    // Captions and values are two memos paired only by line order and equal font and top. A line
    // added to one needs its counterpart in the other.
    b.add(Element::memo("rlmDescricaoTotais", 0, 2, 160, 36, "Qtde Total de Itens\r\nDesconto\r\nValor Total", kNegrito));
    b.add(Element::memo("rlmValoresTotais", 160, 2, 104, 36,
                        std::to_string(n_.Det.Count()) + "\r\n" + dinheiro(t.vDesc) + "\r\n" + dinheiro(t.vNF), kNegrito));
    return;
  }
  Band& b = r.addBand(BandKind::Summary, "rlb06a_Totais_Etiqueta", 18);
  b.add(Element::line("rliTotaisEtiqueta", 0, 0, kLargura, 0));
  b.add(rotulo("rllTituloTotalEtiqueta", 0, 3, 180, 13, "VALOR TOTAL DA NOTA FISCAL:", kNegrito));
  b.add(rotulo("rllTotalEtiqueta", 180, 3, 84, 13, dinheiro(t.vNF), kNegrito, Align::Right));
}

void DanfeSimplificadoLayout::fatura(BandReport& r) {
  const auto& fat = n_.Cobr.Fat;
  const bool temNumero = !fat.nFat.empty();
  bool visivel = p_.ExibeCampoFatura && !p_.Etiqueta;
  std::string primeira;
  // The small tolerance lets a floating-point version that lands just under 4.0 still count as
  // 4.0. From that version on, the payment indicator is ignored and the band needs an invoice
  // number.
  if (n_.infNFe.Versao >= 4.0 - 1e-9) {
    primeira = "Fatura";
    visivel = visivel && temNumero;
  } else {
    // In older versions cash and term payments show the band even without an invoice number, since
    // the payment text alone is worth printing; any other indicator requires the number.
    switch (n_.Ide.indPag) {
      case ipVista: primeira = "PAGAMENTO A VISTA"; break;
      case ipPrazo: primeira = "PAGAMENTO A PRAZO"; break;
      default:
        primeira = "OUTROS";
        visivel = visivel && temNumero;
        break;
    }
  }
  if (!visivel) return;
  Band& b = r.addBand(BandKind::Summary, "rlbFaturaReal", 54);
  b.add(Element::line("rliFatura", 0, 0, kLargura, 0));
  b.add(rotulo("rllTituloFatura", 0, 2, kLargura, 13, "FATURA", kTextoMaior, Align::Centre));
  b.add(rotulo("rllFaturaPagamentoTitulo", 0, 16, 130, 11, "PAGAMENTO", kNegrito));
  b.add(rotulo("rllFaturaPagamento", 0, 28, 130, 11, primeira));
  b.add(rotulo("rllFaturaNumeroTitulo", 132, 16, 132, 11, temNumero ? "NÚMERO" : "", kNegrito));
  b.add(rotulo("rllFaturaNumero", 132, 28, 132, 11, temNumero ? fat.nFat : ""));
  // Three cells of 88 fill the width of 264. Without an invoice number the values and the captions
  // marked true are blanked, while "Desconto" keeps its caption.
  const struct { const char* nome; double x; const char* legenda; std::string valor; bool some; } celulas[] = {
      {"rllFaturaValor", 0, "Valor", dinheiro(fat.vOrig), true},
      {"rllFaturaDesconto", 88, "Desconto", dinheiro(fat.vDesc), false},
      {"rllFaturaLiquido", 176, "Valor Liquido", dinheiro(fat.vLiq), true}};
  for (const auto& c : celulas) {
    b.add(rotulo(std::string(c.nome) + "Titulo", c.x, 40, 88, 11, temNumero || !c.some ? c.legenda : "",
                 kNegrito));
    b.add(rotulo(c.nome, c.x, 52, 88, 11, temNumero ? c.valor : ""));
  }
  // The value row sits at 52 and is 11 high, ending at 63, so the band is raised from its initial
  // 54 to hold it.
  b.height = 66;
}

void DanfeSimplificadoLayout::duplicatas(BandReport& r) {
  const auto& dups = n_.Cobr.Dup;
  if (dups.Count() == 0 || p_.Etiqueta || !p_.ExibeCampoDuplicata) return;
  // The band is sized for the rows really shown: 3 instalments give 66, and 20 are cut to 15 rows
  // and give 330.
  const int mostradas = std::min(dups.Count(), kSlotsDuplicatas);
  Band& b = r.addBand(BandKind::Summary, "rlbFatura", kAlturaDuplicata * mostradas);
  // The captions head the first row; each instalment's values stand at the foot of its own row.
  b.add(Element::line("rliDuplicatas", 0, 0, kLargura, 0));
  b.add(Element::turnedText("rllTituloDuplicatas", 0, 1, 11, b.height - 2, "DUPLICATAS", {"Times New Roman", 0, 9, true}));
  b.add(rotulo("rllFatNumTitulo", 14, 1, 90, 10, "Nº DUPLICATA", kNegrito));
  b.add(rotulo("rllFatDataTitulo", 106, 1, 70, 10, "VENC.", kNegrito));
  b.add(rotulo("rllFatValorTitulo", 178, 1, 86, 10, "VALOR", kNegrito, Align::Right));
  // All fifteen slots are created under fixed names, and those past the last instalment are empty
  // and hidden. Values start 10 below the top of their row, so the first ones clear the captions.
  for (int k = 0; k < kSlotsDuplicatas; ++k) {
    const std::string n = std::to_string(k + 1);
    const double y = kAlturaDuplicata * k + 10;
    const bool preenchido = k < mostradas;
    // Only the chosen branch is evaluated, so dups is not indexed past its end. The result is a
    // temporary whose life the reference extends to the end of the iteration.
    const auto& d = preenchido ? dups[k] : nfe::DupCollectionItem();
    Element num = rotulo("rllFatNum" + n, 14, y, 90, 11, preenchido ? d.nDup : "");
    Element data = rotulo("rllFatData" + n, 106, y, 70, 11,
                          preenchido && !d.dVenc.isNull() ? platform::formatDateTime("dd/mm/yyyy", d.dVenc) : "");
    Element valor = rotulo("rllFatValor" + n, 178, y, 86, 11, preenchido ? dinheiro(d.vDup) : "", kTexto, Align::Right);
    num.visible = data.visible = valor.visible = preenchido;
    b.add(num);
    b.add(data);
    b.add(valor);
  }
}

void DanfeSimplificadoLayout::tributosEObservacoes(BandReport& r) {
  if (!p_.Etiqueta) {
    Band& b = r.addBand(BandKind::Summary, "rlb06b_Tributos", 16);
    b.add(Element::line("rliTributos", 0, 0, kLargura, 0));
    b.add(Element::memo("rlmTributos", 0, 2, kLargura, 12,
                        textoTributosSimplificado(n_.Total.ICMSTot.vTotTrib, n_.Total.ICMSTot.vNF), kTexto));
  }
  // Added in label mode too, and even when infCpl is empty, in which case only the heading prints.
  Band& b = r.addBand(BandKind::Summary, "RLBand1", 28);
  b.add(Element::line("rliInformacoes", 0, 0, kLargura, 0));
  b.add(Element::memo("rlmInformacoes", 0, 2, kLargura, 24, "Informações Adicionais:\r\n" + n_.InfAdic.infCpl, kTexto));
}

}  // namespace fiscal::printing
