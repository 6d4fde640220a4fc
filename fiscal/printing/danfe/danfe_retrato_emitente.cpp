// The portrait DANFE's receipt stubs (standard and bar-code), the logo in the issuer box, the
// pre-printed form and the watermark.

#include "fiscal/printing/danfe/danfe_retrato_campos.h"
#include "fiscal/nfe/fuso_horario.h"
#include "fiscal/printing/danfe/danfe_retrato_layout.h"
#include "fiscal/printing/danfe/danfe_retrato_regras.h"
#include "fiscal/printing/danfe/dfe_report_fortes.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <unordered_set>

namespace fiscal::printing {

using platform::report::Align;
using platform::report::Band;
using platform::report::BandKind;
using platform::report::BandReport;
using platform::report::Element;
using platform::report::FontSpec;
using namespace retrato;

namespace {

void somentePrimeiraPagina(platform::report::BandEvent& ev) { ev.print = ev.page == 1; }

// The stub and its cut line: above the issuer as headers (cut line under the stub), or as
// footers under the additional data (cut line first, the stub closing the page).
void incluirCanhoto(BandReport& r, BandKind tipo, Band canhoto) {
  Band corte("rlbDivisaoRecibo", tipo, 16);
  Element pontilhado = Element::line("rliDivisao", 0, 8, kLarguraLinha, 8);
  pontilhado.penWidth = 0.5;
  corte.add(pontilhado);
  corte.beforePrint = somentePrimeiraPagina;
  canhoto.beforePrint = somentePrimeiraPagina;
  auto& lista = tipo == BandKind::PageHeader ? r.pageHeaders : r.pageFooters;
  if (tipo == BandKind::PageHeader) {
    lista.push_back(std::move(canhoto));
    lista.push_back(std::move(corte));
  } else {
    lista.push_back(std::move(corte));
    lista.push_back(std::move(canhoto));
  }
}

// What a pre-printed form already carries: the stub's sentence, captions, title and lines, the
// cut line, the DANFE box's texts, the issuer box and the key box's caption and frame. The
// values still print, to fall into the form's boxes.
const std::unordered_set<std::string> kImpressosNoFormulario = {
    "rliCanhoto", "rliCanhoto1", "rliCanhoto2", "rliCanhoto3", "rllRecebemosDe", "rllResumo", "rllDataRecebimento",
    "rllIdentificacao2", "rllNFe", "rliCanhotoBarra", "rliCanhotoBarra1", "rliCanhotoBarra2", "rliCanhotoBarra3",
    "rllRecebemosDeBarra", "rllResumoBarra", "rllDataRecebimentoBarra", "rllIdentificacaoBarra", "rllNFeBarra",
    "rliDivisao", "rllDANFE", "rliDANFE", "rllDocumento1", "rllDocumento2", "rllTipoEntrada", "rllTipoSaida", "rliEntradaSaida",
    "rllIdentificacao", "rliLogo", "rlmEmitente", "rlmEndereco", "rliEmitente", "rllTituloChave", "rliChave",
};

}  // namespace

std::string DanfeRetratoLayout::fraseCanhoto() const {
  const std::string modelo =
      "RECEBEMOS DE %s OS PRODUTOS / SERVIÇOS CONSTANTES DA NOTA FISCAL INDICADO AO LADO";
  return platform::replaceAll(modelo, "%s", n_.Emit.xNome);
}

std::string DanfeRetratoLayout::resumoCanhoto() const {
  if (!p_.TextoResumoCanhoto.empty()) return p_.TextoResumoCanhoto;
  return "EMISSÃO: " + platform::formatDateTime("dd/mm/yyyy", nfe::HoraDoEmitente(n_, n_.Ide.dEmi)) +
         "  -  DEST. / REM.: " + n_.Dest.xNome + "  -  VALOR TOTAL: R$ " + textoMonetario(n_.Total.ICMSTot.vNF);
}

void DanfeRetratoLayout::montarCanhoto(BandReport& r, BandKind tipo) {
  const bool resumo = p_.ExibeResumoCanhoto;
  const double linha = linhaCanhoto(resumo);
  const double altura = linha + 28;
  Band canhoto("rlbReciboHeader", tipo, altura);
  canhoto.add(Element::frame("rliCanhoto", 0, 0, kLarguraLinha, altura));
  rotulo(canhoto, "rllRecebemosDe", 3, 2, 612, 9, fraseCanhoto(), kTagCanhoto);
  rotulo(canhoto, "rllResumo", 3, 12, 612, 9, resumoCanhoto(), kTagCanhoto).visible = resumo;
  canhoto.add(Element::line("rliCanhoto1", 0, linha, 620, linha));
  canhoto.add(Element::line("rliCanhoto2", 150, linha, 150, altura));
  canhoto.add(Element::line("rliCanhoto3", 620, 0, 620, altura));
  rotulo(canhoto, "rllDataRecebimento", 3, linha + 3, 140, 8, "DATA DE RECEBIMENTO", kTagLegenda);
  rotulo(canhoto, "rllIdentificacao2", 153, linha + 3, 300, 8, "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", kTagLegenda);
  campo(canhoto, Element::label("rllNFe", 620, 4, 122, 14, "NF-e", {"Arial", 0, 14, true}, Align::Centre), 0);
  rotulo(canhoto, "rllNumNF0", 620, 20, 122, 12, textoNumero(n_.Ide.nNF, p_.FormatarNumeroDocumento), kTagValor,
         Align::Centre);
  rotulo(canhoto, "rllSERIE0", 620, 32, 122, 12, textoSerie(n_.Ide.serie), kTagValor, Align::Centre);
  incluirCanhoto(r, tipo, std::move(canhoto));
}

// The bar-code stub: the key's bar code beside the receipt captions, the note's title, number and
// series on one line at the top right.
void DanfeRetratoLayout::montarCanhotoBarra(BandReport& r, BandKind tipo) {
  const bool resumo = p_.ExibeResumoCanhoto;
  const double altura = alturaCanhotoBarra(resumo);
  constexpr double kTitulo = 450, kNumero = 490, kSerie = 600, kDivisor = kTitulo - 3;
  constexpr double kFrase = 1, kResumoDesenho = 16;
  const double linha = resumo ? kFrase + 15 + 20 : kResumoDesenho + 10;
  const double topoTitulo = resumo ? linha / 2 - 5 : 1;
  Band canhoto("rlbReciboHeaderBarra", tipo, altura);
  canhoto.add(Element::frame("rliCanhotoBarra", 0, 0, kLarguraLinha, altura));
  campo(canhoto, Element::memo("rllRecebemosDeBarra", 3, kFrase, kDivisor - 6, 9, fraseCanhoto(), fontePorTag(kTagCanhoto)),
        kTagCanhoto);
  rotulo(canhoto, "rllResumoBarra", 3, kFrase + 15, kDivisor - 6, 9, resumoCanhoto(), kTagCanhoto).visible = resumo;
  canhoto.add(Element::line("rliCanhotoBarra1", 0, linha, kDivisor, linha));
  canhoto.add(Element::line("rliCanhotoBarra2", 150, linha, 150, altura));
  canhoto.add(Element::line("rliCanhotoBarra3", kDivisor, 0, kDivisor, altura));
  rotulo(canhoto, "rllDataRecebimentoBarra", 3, linha + 1, 140, 8, "DATA DE RECEBIMENTO", kTagLegenda);
  rotulo(canhoto, "rllIdentificacaoBarra", 153, linha + 1, kDivisor - 156, 8, "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR",
         kTagLegenda);
  const FontSpec titulo{"Arial", 0, 12, true};
  campo(canhoto, Element::label("rllNFeBarra", kTitulo, topoTitulo, kNumero - kTitulo, 14, "NF-e", titulo), 0);
  campo(canhoto,
        Element::label("rllNumNFBarra", kNumero, topoTitulo, kSerie - kNumero, 14,
                       textoNumero(n_.Ide.nNF, p_.FormatarNumeroDocumento), titulo),
        0);
  FontSpec serie = titulo;
  serie.bold = false;
  campo(canhoto, Element::label("rllSERIEBarra", kSerie, topoTitulo, kLarguraLinha - kSerie - 2, 14,
                                textoSerie(n_.Ide.serie), serie),
        0);
  canhoto.add(Element::code128("rlbCodigoBarrasCanhoto", kDivisor + 3, linha + 3, kLarguraLinha - kDivisor - 8, 36,
                               platform::onlyDigits(n_.infNFe.ID)));
  incluirCanhoto(r, tipo, std::move(canhoto));
}

void DanfeRetratoLayout::montarLogo(Band& emitente) {
  const FontSpec nome = fontePorTag(kTagNome);
  const FontSpec endereco{"Arial", 7};
  auto logo = std::make_shared<QImage>();
  const bool temLogo = DFeReportFortes::CarregarLogo(*logo, p_.Logo);
  if (temLogo && p_.ExpandeLogoMarca) {
    // The logo fills the issuer box; its own placement settings may move it.
    Element figura = Element::picture("rliLogo", 2, 14, 268, 101, logo);
    DFeReportFortes::AjustarLogo(figura, p_.ExpandeLogoMarcaConfig);
    emitente.add(std::move(figura));
    campo(emitente, Element::memo("rlmEmitente", 8, 58, 255, 28, "", nome), kTagNome).visible = false;
    campo(emitente, Element::memo("rlmEndereco", 8, 80, 255, 25, "", endereco), 0).visible = false;
    return;
  }
  if (temLogo && p_.LogoemCima) {
    emitente.add(Element::picture("rliLogo", 8, 16, 258, 42, logo));
    campo(emitente, Element::memo("rlmEmitente", 8, 58, 255, 28, "", nome), kTagNome);
    campo(emitente, Element::memo("rlmEndereco", 8, 80, 255, 25, "", endereco), 0);
  } else {
    // Beside the logo, or across the whole box without one. TamanhoLogo* size the logo and the
    // texts stand to its right.
    double x = 4;
    if (temLogo) {
      const double largura = p_.TamanhoLogoWidth > 0 ? std::min(p_.TamanhoLogoWidth, 200) : 90;
      const double altura = p_.TamanhoLogoHeight > 0 ? std::min(p_.TamanhoLogoHeight, 105) : 90;
      emitente.add(Element::picture("rliLogo", 4, 14, largura, altura, logo));
      x = 4 + largura + 4;
    }
    campo(emitente, Element::memo("rlmEmitente", x, 14, 296 - x, 28, "", nome), kTagNome);
    campo(emitente, Element::memo("rlmEndereco", x, 44, 296 - x, kAlturaEmitente - 44 - 15, "", endereco), 0);
  }
  // Indents move each part right inside the box, its right edge kept (the logo keeps its size).
  const auto recuar = [&emitente](const char* parte, int recuo) {
    if (recuo <= 0) return;
    Element& e = emitente.element(parte);
    const double r = std::min<double>(recuo, e.width);
    e.left += r;
    e.width -= r;
  };
  recuar("rlmEmitente", p_.RecuoEmpresa);
  recuar("rlmEndereco", p_.RecuoEndereco);
  if (temLogo && p_.RecuoLogo > 0) {
    Element& figura = emitente.element("rliLogo");
    figura.left = std::min<double>(figura.left + p_.RecuoLogo, 296 - figura.width);
  }
}

void DanfeRetratoLayout::aplicarFormularioContinuo(BandReport& r) {
  if (!p_.FormularioContinuo) return;
  for (auto* lista : {&r.pageHeaders, &r.pageFooters})
    for (Band& b : *lista)
      for (Element& e : b.elements)
        if (kImpressosNoFormulario.count(e.name)) e.visible = false;
}

// A watermark path that names no file, or no picture, is ignored.
void DanfeRetratoLayout::montarMarcaDagua(BandReport& r) {
  std::error_code erro;
  if (p_.MarcadAgua.empty() || !std::filesystem::is_regular_file(p_.MarcadAgua, erro)) return;
  auto marca = std::make_shared<QImage>(QString::fromStdString(p_.MarcadAgua));
  if (marca->isNull()) return;
  platform::report::PageDecoration d;
  d.name = "rliMarcaDagua";
  d.behindBands = true;
  const double largura = std::min<double>(marca->width(), r.pageWidth());
  const double altura = std::min<double>(marca->height(), r.pageHeight());
  d.elements.push_back(Element::picture("rliMarcaDagua", (r.pageWidth() - largura) / 2, (r.pageHeight() - altura) / 2,
                                        largura, altura, marca));
  r.decorations.push_back(std::move(d));
}

// Centred across the page; on page 1 its middle halfway between the item header and the
// additional data, from page 2 its top at 300.
void DanfeRetratoLayout::posicionarMarcaDagua(BandReport& r) {
  if (r.decorations.empty() || r.decorations.back().name != "rliMarcaDagua") return;
  Element* marca = &r.decorations.back().elements.front();
  double cabecalho = r.units.fromMillimetres(r.page.marginTopMm);
  for (const Band& b : r.pageHeaders)
    if (b.visible) cabecalho += b.height;
  for (const Band& b : r.titles)
    if (b.visible) cabecalho += b.height;
  for (const Band& b : r.columnHeaders) {
    if (b.name == "rlbCabecalhoItens") break;
    if (b.visible) cabecalho += b.height;
  }
  double rodapes = 0, antesDosDados = 0;
  for (const Band& b : r.pageFooters) {
    if (!b.visible) continue;
    if (b.name == "rlbDadosAdicionais") antesDosDados = rodapes;
    rodapes += b.height;
  }
  const double dados = r.pageHeight() - r.units.fromMillimetres(r.page.marginBottomMm) - rodapes + antesDosDados;
  const int meio = (static_cast<int>(cabecalho) + static_cast<int>(dados)) / 2;
  const int metadeDaMarca = static_cast<int>(marca->height) / 2;  // whole points, as the bands lie
  const double topoPrimeira = meio - metadeDaMarca;
  auto anterior = std::move(r.onNewPage);
  r.onNewPage = [marca, topoPrimeira, anterior](int pagina) {
    if (anterior) anterior(pagina);
    marca->top = pagina == 1 ? topoPrimeira : 300;
  };
}

}  // namespace fiscal::printing
