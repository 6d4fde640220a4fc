#include "fiscal/printing/danfe/danfe_retrato_layout.h"

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/printing/danfe/danfe_retrato_regras.h"
#include "fiscal/printing/danfe/dfe_report_fortes.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/descricoes_nfe.h"
#include "fiscal/vocabulary/layout_nfe.h"
#include "fiscal/vocabulary/formatadores.h"
#include "platform/text.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace fiscal::printing {

using platform::report::Align;
using platform::report::Band;
using platform::report::BandKind;
using platform::report::BandReport;
using platform::report::Element;
using platform::report::FontSpec;

namespace {

// Role tags of the fields.
constexpr int kTagNome = 4, kTagLegenda = 10, kTagObservacoes = 20, kTagTitulo = 30, kTagValor = 703,
              kTagAutenticidade = 704, kTagItem = 705;

constexpr double kAlturaEmitente = 121;  // issuer, DANFE and key boxes
constexpr double kTopoQuadro = 10;       // frames under a block title
constexpr double kAlturaValor = 12;
constexpr double kAlturaObservacoes = 120;
const QColor kCinzaBarra(221, 221, 221);
const QColor kCinzaDestaque(229, 229, 229);

FontSpec fontePorTag(int tag) {
  switch (tag) {
    case kTagLegenda: return {"Arial", 0, 7};
    case kTagObservacoes: return {"Times New Roman", 0, 9};
    case kTagTitulo: return {"Arial", 0, 8, true};
    case kTagValor: return {"Arial", 0, 11, true};
    case kTagAutenticidade: return {"Arial", 0, 8};
    case kTagItem: return {"Arial", 0, 8};
    case kTagNome: return {"Times New Roman", 8, 0, true};
    default: return {"Arial", 0, 8};
  }
}

// One boxed cell: caption and value, by row of a framed block.
struct Celula {
  const char* banda;
  int linha;
  double x, largura;
  const char* legenda;
  const char* valor;
  Align alinhamento = Align::Left;
};

// The boxed rows of the first-page blocks, as the authority's A4 portrait arranges them.
const Celula kCelulas[] = {
    {"rlbEmitente", 0, 0, 452, "NATUREZA DA OPERAÇÃO", "rllNatOperacao"},
    {"rlbEmitente", 0, 452, 290, "", "rllProtocolo", Align::Centre},
    {"rlbEmitente", 1, 0, 248, "INSCRIÇÃO ESTADUAL", "rllInscricaoEstadual"},
    {"rlbEmitente", 1, 248, 248, "INSC.ESTADUAL DO SUBST. TRIBUTÁRIO", "rllInscrEstSubst"},
    {"rlbEmitente", 1, 496, 246, "CNPJ", "rllCNPJ"},

    {"rlbDestinatario", 0, 0, 452, "NOME / RAZÃO SOCIAL", "rllDestNome"},
    {"rlbDestinatario", 0, 452, 170, "CNPJ / CPF", "rllDestCNPJ"},
    {"rlbDestinatario", 0, 622, 120, "DATA DA EMISSÃO", "rllEmissao", Align::Centre},
    {"rlbDestinatario", 1, 0, 362, "ENDEREÇO", "rllDestEndereco"},
    {"rlbDestinatario", 1, 362, 170, "BAIRRO / DISTRITO", "rllDestBairro"},
    {"rlbDestinatario", 1, 532, 90, "CEP", "rllDestCEP"},
    {"rlbDestinatario", 1, 622, 120, "DATA DA SAÍDA / ENTRADA", "rllSaida", Align::Centre},
    {"rlbDestinatario", 2, 0, 322, "MUNICÍPIO", "rllDestCidade"},
    {"rlbDestinatario", 2, 322, 130, "FONE / FAX", "rllDestFone"},
    {"rlbDestinatario", 2, 452, 40, "UF", "rllDestUF"},
    {"rlbDestinatario", 2, 492, 130, "INSCRIÇÃO ESTADUAL", "rllDestIE"},
    {"rlbDestinatario", 2, 622, 120, "HORA DA SAÍDA", "rllHoraSaida", Align::Centre},

    {"rlbImposto", 1, 0, 115, "VALOR DO FRETE", "rllValorFrete", Align::Right},
    {"rlbImposto", 1, 115, 115, "VALOR DO SEGURO", "rllValorSeguro", Align::Right},
    {"rlbImposto", 1, 230, 115, "DESCONTO", "rllDescontos", Align::Right},
    {"rlbImposto", 1, 345, 115, "OUTRAS DESP. ACESS.", "rllAcessorias", Align::Right},
    {"rlbImposto", 1, 460, 116, "VALOR DO IPI", "rllValorIPI", Align::Right},
    {"rlbImposto", 1, 576, 166, "VALOR TOTAL DA NOTA", "rllValorTotal", Align::Right},

    {"rlbTransp", 0, 0, 300, "RAZÃO SOCIAL", "rllTransNome"},
    {"rlbTransp", 0, 300, 130, "FRETE POR CONTA", "rllTransModFrete"},
    {"rlbTransp", 0, 430, 90, "CÓDIGO ANTT", "rllTransCodigoANTT"},
    {"rlbTransp", 0, 520, 80, "PLACA DO VEÍCULO", "rllTransPlaca"},
    {"rlbTransp", 0, 600, 30, "UF", "rllTransUFPlaca"},
    {"rlbTransp", 0, 630, 112, "CNPJ / CPF", "rllTransCNPJ"},
    {"rlbTransp", 1, 0, 430, "ENDEREÇO", "rllTransEndereco"},
    {"rlbTransp", 1, 430, 170, "MUNICÍPIO", "rllTransCidade"},
    {"rlbTransp", 1, 600, 30, "UF", "rllTransUF"},
    {"rlbTransp", 1, 630, 112, "INSCRIÇÃO ESTADUAL", "rllTransIE"},
    {"rlbTransp", 2, 0, 90, "QUANTIDADE", "rllTransQTDE", Align::Right},
    {"rlbTransp", 2, 90, 130, "ESPÉCIE", "rllTransEspecie"},
    {"rlbTransp", 2, 220, 130, "MARCA", "rllTransMarca"},
    {"rlbTransp", 2, 350, 130, "NUMERAÇÃO", "rllTransNumeracao"},
    {"rlbTransp", 2, 480, 130, "PESO BRUTO", "rllTransPesoBruto", Align::Right},
    {"rlbTransp", 2, 610, 132, "PESO LÍQUIDO", "rllTransPesoLiq", Align::Right},
};

// A field placed at a fixed spot of a band.
struct Fixo {
  const char* banda;
  const char* nome;
  double x, y, largura, altura;
  int tag;
  const char* texto;
  Align alinhamento = Align::Left;
};

const Fixo kFixos[] = {
    {"rlbEmitente", "rllIdentificacao", 2, 2, 296, 8, kTagLegenda, "IDENTIFICAÇAO DO EMITENTE", Align::Centre},
    {"rlbEmitente", "rllDANFE", 302, 4, 122, 20, 0, "DANFE", Align::Centre},
    {"rlbEmitente", "rllDocumento1", 302, 26, 122, 9, kTagLegenda, "DOCUMENTO AUXILIAR DA", Align::Centre},
    {"rlbEmitente", "rllDocumento2", 302, 35, 122, 9, kTagLegenda, "NOTA FISCAL ELETRÔNICA", Align::Centre},
    {"rlbEmitente", "rllTipoEntrada", 312, 50, 70, 9, kTagLegenda, "0 - ENTRADA"},
    {"rlbEmitente", "rllTipoSaida", 312, 60, 70, 9, kTagLegenda, "1 - SAÍDA"},
    {"rlbEmitente", "rllEntradaSaida", 392, 51, 18, 16, kTagValor, "", Align::Centre},
    {"rlbEmitente", "rllNumNF1", 302, 76, 122, 12, kTagValor, "", Align::Centre},
    {"rlbEmitente", "rllSERIE1", 302, 90, 122, 12, kTagValor, "", Align::Centre},
    {"rlbEmitente", "rllPageNumber", 302, 104, 122, 12, kTagValor, "fl. {page}/{lastpage}", Align::Centre},
    {"rlbEmitente", "rllTituloChave", 429, 42, 200, 8, kTagLegenda, "CHAVE DE ACESSO"},
    {"rlbEmitente", "rllChave", 429, 51, 310, 12, kTagValor, "", Align::Centre},
    {"rlbEmitente", "rllMsgAutenticidade1", 429, 66, 310, 10, kTagAutenticidade, "", Align::Centre},
    {"rlbEmitente", "rllMsgAutenticidade2", 429, 76, 310, 10, kTagAutenticidade, "", Align::Centre},
    {"rlbEmitente", "rllMsgAutenticidade3", 429, 86, 310, 10, kTagAutenticidade, "", Align::Centre},
    {"rlbDestinatario", "rllTituloDestinatario", 0, 0, 300, 9, kTagTitulo, "DESTINATÁRIO / REMETENTE"},
    {"rlbImposto", "rllTituloImposto", 0, 0, 300, 9, kTagTitulo, "CÁLCULO DO IMPOSTO"},
    {"rlbTransp", "rllTituloTransp", 0, 0, 400, 9, kTagTitulo, "TRANSPORTADOR / VOLUMES TRANSPORTADOS"},
    {"rlbDadosAdicionais", "rllTituloDadosAdicionais", 0, 0, 300, 9, kTagTitulo, "DADOS ADICIONAIS"},
    {"rlbDadosAdicionais", "rllTituloInfCompl", 3, 11, 300, 8, kTagLegenda, "INFORMAÇÕES COMPLEMENTARES"},
    {"rlbDadosAdicionais", "rllTituloFisco", 503, 11, 200, 8, kTagLegenda, "RESERVADO AO FISCO"},
};

std::string dinheiro(platform::Currency v) { return textoMonetario(v); }
std::string enderecoComNumero(const std::string& lgr, const std::string& nro) {
  return std::string(platform::trimmed(lgr)) + (nro == "0" ? std::string() : ", " + nro);
}
bool dataVazia(const platform::DateTime& d) { return d.isNull(); }

}  // namespace

FontSpec fonteDoPapel(int tag, FontSpec desenho, const Fonte& fonte) {
  FontSpec f = desenho;
  if (tag == kTagValor) {
    f.bold = fonte.Negrito;
    f.points = fonte.TamanhoFonteDemaisCampos;
    f.height = 0;
  }
  if (tag == kTagObservacoes) {
    f.points = fonte.TamanhoFonteInformacoesComplementares;
    f.height = 0;
  }
  const auto menosUmPonto = [&f] {
    if (f.height > 0)
      f.height = std::max(1.0, f.height - 96.0 / 72.0);
    else
      f.points = std::max(1.0, f.points - 1);
  };
  if (fonte.Nome == nfCourierNew) {
    f.name = "Courier New";
    if (tag == 0 || tag == kTagValor || tag == kTagAutenticidade) menosUmPonto();
  } else if (tag != kTagObservacoes) {
    f.name = nomeDaFonte(fonte.Nome);
    if (tag == 3) menosUmPonto();
  }
  return f;
}

DanfeRetratoLayout::DanfeRetratoLayout(const FyxoNFeDANFeRL& printer, const nfe::NFe& nfe,
                                       const fiscal::FyxoNFe* componente,
                                       const platform::report::FontTable& fonts, bool pdf)
    : p_(printer), n_(nfe), componente_(componente), fonts_(fonts), pdf_(pdf) {}

void DanfeRetratoLayout::montar(BandReport& r) {
  r.title = platform::onlyDigits(n_.infNFe.ID);
  r.page = platform::report::PageSetup::a4Portrait();
  DFeReportFortes::AjustarMargem(r, p_);
  criarCampos(r);
  preencherTextos(r);
  montarGrades(r);
  montarItens(r);
  definirObservacoes(r);
  aplicarFontes(r);
}

void DanfeRetratoLayout::criarCampos(BandReport& r) {
  const int h = p_.AltLinhaComun;
  const auto natureza = retrato::quadroNatureza(h);
  if (p_.PosCanhoto != prRodape) montarCanhoto(r, BandKind::PageHeader);
  Band& emitente = r.addBand(BandKind::PageHeader, "rlbEmitente", kAlturaEmitente + natureza.altura + 2);
  emitente.add(Element::frame("rliEmitente", 0, 0, 300, kAlturaEmitente));
  emitente.add(Element::frame("rliDANFE", 302, 0, 122, kAlturaEmitente));
  emitente.add(Element::frame("rliChave", 426, 0, 316, kAlturaEmitente));
  emitente.add(Element::frame("rliEntradaSaida", 390, 50, 22, 18));
  emitente.add(Element::code128("rlbCodigoBarras", 436, 4, 296, 36, platform::onlyDigits(n_.infNFe.ID)));
  emitente.add(Element::code128("rlbCodigoBarrasFS", 436, 66, 296, 28, ""));
  emitente.elements.back().visible = false;
  Element status = Element::label("rllXmotivo", 429, 96, 310, 24, "", {"Arial", 0, 19, true}, Align::Centre);
  status.colour = Qt::red;
  emitente.add(status);

  // Adding a band may move the others of its kind: take references once all are in.
  for (const char* nome : {"rlbDestinatario", "rlbFatura", "rlbPagamentoReal", "rlbImposto", "rlbTransp"})
    r.addBand(BandKind::Title, nome, 0);
  r.addBand(BandKind::PageFooter, "rlbDadosAdicionais", 0);
  Band& dest = r.band("rlbDestinatario");
  Band& imp = r.band("rlbImposto");
  Band& transp = r.band("rlbTransp");
  const struct { Band* band; double topo; retrato::Quadro quadro; } quadros[] = {
      {&emitente, kAlturaEmitente, natureza},
      {&dest, kTopoQuadro, retrato::quadroDestinatario(h)},
      {&imp, kTopoQuadro, retrato::quadroImposto(h)},
      {&transp, kTopoQuadro, retrato::quadroTransporte(h, 0, 0)},
  };
  for (const auto& q : quadros) {
    q.band->add(Element::frame(q.band->name + "Quadro", 0, q.topo, retrato::kLarguraLinha, q.quadro.altura));
    for (size_t i = 0; i < q.quadro.divisores.size(); ++i) {
      const double y = q.topo + q.quadro.divisores[i];
      q.band->add(Element::line(q.band->name + "Linha" + std::to_string(i + 1), 0, y, retrato::kLarguraLinha, y));
    }
    if (q.band != &emitente) q.band->height = retrato::alturaBanda(static_cast<int>(q.topo), q.quadro);
  }
  // The grey behind the note-total cell.
  imp.elements.insert(imp.elements.begin(),
                      Element::filledRect("rliFundoTotal", retrato::kDivisorTotalProdutos, kTopoQuadro + h,
                                          retrato::kLarguraLinha - retrato::kDivisorTotalProdutos, h, kCinzaBarra));

  const auto topoDe = [&](const std::string& banda) { return banda == "rlbEmitente" ? kAlturaEmitente : kTopoQuadro; };
  const auto celula = [&](Band& band, int linha, double x, double largura, const std::string& legenda,
                          const std::string& valor, Align al, double recuoValor) {
    const double topo = topoDe(band.name) + linha * h;
    if (x > 0) band.add(Element::line(valor + "Divisor", x, topo, x, topo + h));
    band.add(Element::label(valor + "Titulo", x + 3, topo + 1, largura - 6, 8, legenda, fontePorTag(kTagLegenda)))
        .name = valor == "rllProtocolo" ? "rllTituloProtocolo" : valor + "Titulo";
    const double esquerda = x + recuoValor;
    double w = largura - recuoValor - 3;
    if (al == Align::Left && pdf_) w -= 10;
    band.add(Element::label(valor, esquerda, topo + h - kAlturaValor, w, kAlturaValor, "", fontePorTag(kTagValor), al));
  };
  for (const Celula& c : kCelulas) celula(r.band(c.banda), c.linha, c.x, c.largura, c.legenda, c.valor, c.alinhamento, 3);

  const struct { const char* legenda; const char* valor; } impostos[] = {
      {"BASE DE CÁLCULO DO ICMS", "rllBaseICMS"}, {"VALOR DO ICMS", "rllValorICMS"},
      {"BASE CÁLC. ICMS SUBST.", "rllBaseICMSST"}, {"VALOR DO ICMS SUBST.", "rllValorICMSST"},
      {"VALOR APROX. DOS TRIBUTOS", "rllTotalTributos"}, {"VALOR TOTAL DOS PRODUTOS", "rllTotalProdutos"}};
  const bool tributos = n_.Total.ICMSTot.vTotTrib > platform::Currency() && p_.ImprimeTributos == trbNormal;
  const auto celulas = retrato::linhaImpostos(tributos);
  size_t k = 0;
  for (size_t i = 0; i < std::size(impostos); ++i) {
    if (i == 4 && !tributos) continue;
    const auto& cel = celulas[k++];
    const double direita = k < celulas.size() ? celulas[k].divisor : retrato::kLarguraLinha;
    celula(imp, 0, cel.divisor, direita - cel.divisor, impostos[i].legenda, impostos[i].valor, Align::Right, 7);
  }

  for (const Fixo& f : kFixos) {
    Band& band = r.band(f.banda);
    FontSpec fonte = fontePorTag(f.tag);
    if (f.nome == std::string("rllDANFE")) fonte = {"Arial", 0, 16, true};
    band.add(Element::label(f.nome, f.x, f.y, f.largura, f.altura, f.texto, fonte, f.alinhamento));
  }

  // With a logo the name and address stand to its right, or under it with LogoemCima; without
  // one they take the whole box.
  auto logo = std::make_shared<QImage>();
  const bool temLogo = DFeReportFortes::CarregarLogo(*logo, p_.Logo);
  if (temLogo && p_.LogoemCima) {
    emitente.add(Element::picture("rliLogo", 8, 16, 258, 42, logo));
    emitente.add(Element::memo("rlmEmitente", 8, 58, 255, 28, "", fontePorTag(kTagNome)));
    emitente.add(Element::memo("rlmEndereco", 8, 80, 255, 25, "", {"Arial", 7}));
  } else {
    const double x = temLogo ? 98 : 4;
    if (temLogo) emitente.add(Element::picture("rliLogo", 4, 14, 90, 90, logo));
    emitente.add(Element::memo("rlmEmitente", x, 14, 296 - x, 28, "", fontePorTag(kTagNome)));
    emitente.add(Element::memo("rlmEndereco", x, 44, 296 - x, kAlturaEmitente - 44 - 15, "", {"Arial", 7}));
  }

  // A watermark path that names no file is ignored.
  std::error_code erro;
  if (!p_.MarcadAgua.empty() && std::filesystem::is_regular_file(p_.MarcadAgua, erro)) {
    auto marca = std::make_shared<QImage>(QString::fromStdString(p_.MarcadAgua));
    if (!marca->isNull()) {
      platform::report::PageDecoration d;
      d.name = "rliMarcaDagua";
      d.behindBands = true;
      const double largura = std::min<double>(marca->width(), r.pageWidth());
      const double altura = std::min<double>(marca->height(), r.pageHeight());
      d.elements.push_back(Element::picture("rliMarcaDagua", (r.pageWidth() - largura) / 2,
                                            (r.pageHeight() - altura) / 2, largura, altura, marca));
      r.decorations.push_back(std::move(d));
    }
  }

  Band& dados = r.band("rlbDadosAdicionais");
  dados.add(Element::frame("rliDadosAdicionais", 0, kTopoQuadro, retrato::kLarguraLinha, kAlturaObservacoes + 12));
  dados.add(Element::line("rliDivisorFisco", 500, kTopoQuadro, 500, kTopoQuadro + kAlturaObservacoes + 12));
  dados.add(Element::memo("rlmDadosAdicionais", 3, 20, 494, kAlturaObservacoes, "", fontePorTag(kTagObservacoes)));
  dados.add(Element::memo("rlmReservadoFisco", 503, 20, 236, kAlturaObservacoes, "", fontePorTag(kTagObservacoes)));
  Element homolog = Element::label("rllHomologacao", 0, 60, retrato::kLarguraLinha, 24, "", {"Arial", 0, 19, true},
                                   Align::Centre);
  homolog.colour = Qt::gray;
  homolog.visible = false;
  dados.add(homolog);
  const double rodape = kTopoQuadro + kAlturaObservacoes + 14;
  dados.add(Element::label("rllUsuario", 0, rodape, 400, 9, "", fontePorTag(kTagLegenda)));
  dados.add(Element::label("rllSistema", 400, rodape, 342, 9, "", fontePorTag(kTagLegenda), Align::Right));
  dados.height = rodape + 10;
  dados.beforePrint = [](platform::report::BandEvent& ev) { ev.print = ev.page == 1; };
  if (p_.PosCanhoto == prRodape) montarCanhoto(r, BandKind::PageFooter);
}

namespace {

void definir(BandReport& r, const std::string& banda, const std::string& nome, const std::string& texto) {
  r.band(banda).element(nome).text = texto;
}

}  // namespace

std::string DanfeRetratoLayout::valorProtocolo() const {
  const auto protocolo = [&] {
    const std::string data =
        dataVazia(n_.procNFe.dhRecbto) ? "" : platform::formatDateTime("dd/mm/yyyy hh:nn:ss", n_.procNFe.dhRecbto);
    return n_.procNFe.nProt + " " + data;
  };
  switch (n_.Ide.tpEmis) {
    case teContingencia:
    case teFSDA:
      return componente_ ? FormatarChaveAcesso(componente_->GerarChaveContingencia(n_)) : std::string();
    case teDPEC:
      return platform::trimmed(n_.procNFe.nProt).empty() ? p_.Protocolo : protocolo();
    case teOffLine: return "";
    default: return !p_.Protocolo.empty() ? p_.Protocolo : protocolo();
  }
}

// The receipt stub and its cut line, on page 1 only: above the issuer, or closing the page under
// the additional data.
void DanfeRetratoLayout::montarCanhoto(BandReport& r, BandKind tipo) {
  const bool resumo = p_.ExibeResumoCanhoto;
  const double linha = retrato::linhaCanhoto(resumo);
  const double altura = linha + 28;
  const auto somentePrimeira = [](platform::report::BandEvent& ev) { ev.print = ev.page == 1; };
  const std::string frase = "RECEBEMOS DE " + n_.Emit.xNome +
                            " OS PRODUTOS / SERVIÇOS CONSTANTES DA NOTA FISCAL INDICADO AO LADO";
  std::string textoResumo = p_.TextoResumoCanhoto;
  if (textoResumo.empty())
    textoResumo = "EMISSÃO: " + platform::formatDateTime("dd/mm/yyyy", n_.Ide.dEmi) + "  -  DEST. / REM.: " +
                  n_.Dest.xNome + "  -  VALOR TOTAL: R$ " + dinheiro(n_.Total.ICMSTot.vNF);

  Band canhoto("rlbReciboHeader", tipo, altura);
  canhoto.add(Element::frame("rliCanhoto", 0, 0, retrato::kLarguraLinha, altura));
  canhoto.add(Element::label("rllRecebemosDe", 3, 2, 612, 9, frase, {"Arial", 0, 7}));
  Element r1 = Element::label("rllResumo", 3, 12, 612, 9, textoResumo, {"Arial", 0, 7});
  r1.visible = resumo;
  canhoto.add(r1);
  canhoto.add(Element::line("rliCanhoto1", 0, linha, 620, linha));
  canhoto.add(Element::line("rliCanhoto2", 150, linha, 150, altura));
  canhoto.add(Element::line("rliCanhoto3", 620, 0, 620, altura));
  canhoto.add(Element::label("rllDataRecebimento", 3, linha + 3, 140, 8, "DATA DE RECEBIMENTO", fontePorTag(kTagLegenda)));
  canhoto.add(Element::label("rllIdentificacao2", 153, linha + 3, 300, 8, "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR",
                             fontePorTag(kTagLegenda)));
  canhoto.add(Element::label("rllNFe", 620, 4, 122, 14, "NF-e", {"Arial", 0, 14, true}, Align::Centre));
  canhoto.add(Element::label("rllNumNF0", 620, 20, 122, 12, retrato::textoNumero(n_.Ide.nNF, p_.FormatarNumeroDocumento),
                             fontePorTag(kTagValor), Align::Centre));
  canhoto.add(Element::label("rllSERIE0", 620, 32, 122, 12, retrato::textoSerie(n_.Ide.serie), fontePorTag(kTagValor),
                             Align::Centre));
  canhoto.beforePrint = somentePrimeira;

  Band corte("rlbDivisaoRecibo", tipo, 16);
  Element pontilhado = Element::line("rliDivisao", 0, 8, retrato::kLarguraLinha, 8);
  pontilhado.penWidth = 0.5;
  corte.add(pontilhado);
  corte.beforePrint = somentePrimeira;

  auto& lista = tipo == BandKind::PageHeader ? r.pageHeaders : r.pageFooters;
  if (tipo == BandKind::PageHeader) {
    lista.push_back(std::move(canhoto));
    lista.push_back(std::move(corte));
  } else {
    lista.push_back(std::move(corte));
    lista.push_back(std::move(canhoto));
  }
}

void DanfeRetratoLayout::preencherTextos(BandReport& r) {
  const auto& ide = n_.Ide;
  const auto& emitente = n_.Emit;
  const auto& ee = emitente.EnderEmit;
  const std::string E = "rlbEmitente";

  // Issuer.
  definir(r, E, "rlmEmitente", p_.ManterNomeImpresso(emitente.xNome, emitente.xFant));
  std::string endereco = enderecoComNumero(ee.xLgr, ee.nro) + " " +
                         std::string(platform::trimmed(ee.xCpl)) + " - " +
                         std::string(platform::trimmed(ee.xBairro)) + " - CEP:" + FormatarCEP(ee.CEP) + " - " + ee.xMun + " - " +
                         ee.UF + "\nTEL: " + FormatarFone(ee.fone);
  if (!p_.Site.empty()) endereco += "\n" + p_.Site;
  if (!p_.Email.empty()) endereco += "\n" + p_.Email;
  definir(r, E, "rlmEndereco", endereco);
  definir(r, E, "rllInscricaoEstadual", emitente.IE);
  definir(r, E, "rllInscrEstSubst", emitente.IEST);
  definir(r, E, "rllCNPJ", FormatarCNPJouCPF(emitente.CNPJCPF));

  // DANFE box and key.
  definir(r, E, "rllNumNF1", retrato::textoNumero(ide.nNF, p_.FormatarNumeroDocumento));
  definir(r, E, "rllSERIE1", retrato::textoSerie(ide.serie));
  definir(r, E, "rllEntradaSaida", tpNFToStr(ide.tpNF));
  definir(r, E, "rllNatOperacao", ide.natOp);
  Element& chave = r.band(E).element("rllChave");
  chave.text = FormatarChaveAcesso(n_.infNFe.ID);
  chave.font = fonteDoPapel(kTagValor, fontePorTag(kTagValor), p_.Fonte);
  const double caixaChave = 426 + 316 - chave.left;
  chave.font.points = retrato::tamanhoFonteChave(static_cast<int>(chave.font.points), static_cast<int>(caixaChave - 10),
                                                 [&](int pt) {
                                                   FontSpec f = chave.font;
                                                   f.points = pt;
                                                   return fonts_.width(f, r.units, chave.text);
                                                 });

  // Status and protocol.
  const bool dpecSemProtocolo = ide.tpEmis == teDPEC && platform::trimmed(n_.procNFe.nProt).empty();
  const retrato::Situacao s = retrato::situacao(p_.Cancelada, n_.procNFe.cStat, n_.procNFe.xMotivo, ide.tpEmis);
  Element& status = r.band(E).element("rllXmotivo");
  status.visible = s.rotuloVisivel;
  status.text = s.rotulo;
  Element& legenda = r.band(E).element("rllTituloProtocolo");
  Element& protocolo = r.band(E).element("rllProtocolo");
  legenda.text = retrato::legendaProtocolo(ide.tpEmis, dpecSemProtocolo, s);
  protocolo.text = valorProtocolo();
  legenda.visible = protocolo.visible = s.protocoloVisivel;
  if (ide.tpEmis == teContingencia || ide.tpEmis == teFSDA) {
    Element& fs = r.band(E).element("rlbCodigoBarrasFS");
    fs.text = componente_ ? componente_->GerarChaveContingencia(n_) : std::string();
    fs.visible = !fs.text.empty();
  }
  const bool autenticidade =
      ide.tpEmis == teDPEC ||
      (ide.tpEmis != teContingencia && ide.tpEmis != teFSDA && ide.tpEmis != teOffLine && n_.procNFe.cStat > 0);
  const char* linhas[] = {"Consulta de autenticidade no portal nacional da NF-e", "www.nfe.fazenda.gov.br/portal",
                          "ou no site da Sefaz Autorizadora"};
  for (int i = 0; i < 3; ++i) {
    Element& l = r.band(E).element("rllMsgAutenticidade" + std::to_string(i + 1));
    l.text = linhas[i];
    l.visible = autenticidade && (ide.tpEmis != teDPEC || i < 2);
  }

  // The grey bars under the titles, on every page.
  Band& barra = r.addBand(BandKind::ColumnHeader, "rlbCanceladaDenegada", 22);
  barra.add(Element::filledRect("rliCanceladaDenegada", 0, 2, retrato::kLarguraLinha, 18, Qt::gray));
  Element textoBarra = Element::label("rllCanceladaDenegada", 0, 3, retrato::kLarguraLinha, 16, s.barra,
                                      {"Arial", 0, 16, true}, Align::Centre);
  textoBarra.colour = Qt::white;
  barra.add(textoBarra);
  barra.visible = !s.barra.empty();

  const bool contingenciaVisivel = ide.tpEmis != teNormal && !(ide.tpEmis == teDPEC && !dpecSemProtocolo);
  Band& aviso = r.addBand(BandKind::ColumnHeader, "rlbAvisoContingencia", 34);
  aviso.add(Element::filledRect("rliAvisoContingencia", 0, 2, retrato::kLarguraLinha, 18, Qt::gray));
  Element textoAviso =
      Element::label("rllAvisoContingencia", 0, 3, retrato::kLarguraLinha, 16,
                     ide.tpEmis == teDPEC
                         ? "DANFE impresso em contingência - DPEC regularmente recebida pela Receita Federal do Brasil"
                         : "DANFE em Contingência - Impresso em decorrência de problemas técnicos",
                     {"Arial", 0, 16, true}, Align::Centre);
  textoAviso.colour = Qt::white;
  aviso.add(textoAviso);
  const std::string entrada =
      !dataVazia(ide.dhCont) && !ide.xJust.empty()
          ? "Data / Hora da entrada em contingência: " + platform::formatDateTime("dd/mm/yyyy hh:nn:ss", ide.dhCont) +
                " Motivo contingência: " + ide.xJust
          : "Data / Hora da entrada em contingência: 00/00/0000 00:00:00  Motivo: ";
  aviso.add(Element::label("rllDadosContingencia", 0, 22, retrato::kLarguraLinha, 10, entrada, {"Arial", 0, 8},
                           Align::Centre));
  aviso.visible = contingenciaVisivel;

  // Recipient.
  const auto& d = n_.Dest;
  const std::string D = "rlbDestinatario";
  definir(r, D, "rllDestNome", d.xNome);
  definir(r, D, "rllDestCNPJ", !d.idEstrangeiro.empty() ? d.idEstrangeiro : FormatarCNPJouCPF(d.CNPJCPF));
  definir(r, D, "rllDestIE", d.IE);
  const auto& ed = d.EnderDest;
  definir(r, D, "rllDestEndereco", enderecoComNumero(ed.xLgr, ed.nro) + (ed.xCpl.empty() ? "" : " " + ed.xCpl));
  definir(r, D, "rllDestBairro", ed.xBairro);
  definir(r, D, "rllDestCidade", ed.xMun);
  definir(r, D, "rllDestUF", ed.UF);
  definir(r, D, "rllDestCEP", ed.CEP ? FormatarCEP(ed.CEP) : "");
  definir(r, D, "rllDestFone", FormatarFone(ed.fone));
  definir(r, D, "rllEmissao", platform::formatDateTime("dd/mm/yyyy", ide.dEmi));
  definir(r, D, "rllSaida", dataVazia(ide.dSaiEnt) ? "" : platform::formatDateTime("dd/mm/yyyy", ide.dSaiEnt));
  const platform::DateTime& hora = n_.infNFe.Versao == 2.0 ? ide.hSaiEnt : ide.dSaiEnt;
  definir(r, D, "rllHoraSaida", hora.time == platform::Time{} ? "" : platform::formatDateTime("hh:nn:ss", hora));

  // Taxes.
  const auto& t = n_.Total.ICMSTot;
  const std::string I = "rlbImposto";
  const struct { const char* nome; platform::Currency v; } valores[] = {
      {"rllBaseICMS", t.vBC},       {"rllValorICMS", t.vICMS},   {"rllBaseICMSST", t.vBCST},
      {"rllValorICMSST", t.vST},    {"rllTotalProdutos", t.vProd}, {"rllValorFrete", t.vFrete},
      {"rllValorSeguro", t.vSeg},   {"rllDescontos", t.vDesc},   {"rllAcessorias", t.vOutro},
      {"rllValorIPI", t.vIPI},      {"rllValorTotal", t.vNF}};
  for (const auto& v : valores) definir(r, I, v.nome, dinheiro(v.v));
  if (t.vTotTrib > platform::Currency() && p_.ImprimeTributos == trbNormal)
    definir(r, I, "rllTotalTributos", dinheiro(t.vTotTrib));

  // Transport: the first volume; further volumes are not yet drawn in rows of their own.
  const auto& tr = n_.Transp;
  const std::string T = "rlbTransp";
  bool versaoOk = false;
  definir(r, T, "rllTransModFrete", modFreteToDesStr(tr.modFrete, DblToVersaoDF(versaoOk, n_.infNFe.Versao)));
  definir(r, T, "rllTransNome", tr.Transporta.xNome);
  definir(r, T, "rllTransCNPJ", FormatarCNPJouCPF(tr.Transporta.CNPJCPF));
  definir(r, T, "rllTransIE", tr.Transporta.IE);
  definir(r, T, "rllTransEndereco", tr.Transporta.xEnder);
  definir(r, T, "rllTransCidade", tr.Transporta.xMun);
  definir(r, T, "rllTransUF", tr.Transporta.UF);
  definir(r, T, "rllTransCodigoANTT", tr.veicTransp.RNTC);
  definir(r, T, "rllTransPlaca", tr.veicTransp.placa);
  definir(r, T, "rllTransUFPlaca", tr.veicTransp.UF);
  if (tr.Vol.Count() > 0) {
    const auto& v = tr.Vol[0];
    definir(r, T, "rllTransQTDE", v.qVol > 0 ? std::to_string(v.qVol) : "");
    definir(r, T, "rllTransEspecie", v.esp);
    definir(r, T, "rllTransMarca", v.marca);
    definir(r, T, "rllTransNumeracao", v.nVol);
    definir(r, T, "rllTransPesoLiq", v.pesoL > platform::Currency() ? platform::formatFloat(",0.000", v.pesoL.toDouble()) : "");
    definir(r, T, "rllTransPesoBruto", v.pesoB > platform::Currency() ? platform::formatFloat(",0.000", v.pesoB.toDouble()) : "");
  }

  // Footer.
  Band& dados = r.band("rlbDadosAdicionais");
  dados.element("rlmReservadoFisco").text = n_.procNFe.xMsg;
  Element& sistema = dados.element("rllSistema");
  sistema.text = p_.Sistema;
  sistema.visible = !p_.Sistema.empty();
  Element& usuario = dados.element("rllUsuario");
  usuario.text = "DATA / HORA DA IMPRESSÃO: " + platform::formatDateTime("dd/mm/yyyy hh:nn:ss", p_.Relogio().now()) +
                 " - " + p_.Usuario;
  usuario.visible = !p_.Usuario.empty();
  Element& homolog = dados.element("rllHomologacao");
  if (!s.avisoHomologacao.empty()) {
    homolog.text = s.avisoHomologacao;
    homolog.visible = true;
  } else if (ide.tpAmb == taHomologacao) {
    homolog.text = "AMBIENTE DE HOMOLOGAÇÃO - NF-E SEM VALOR FISCAL";
    homolog.visible = true;
  }
}

namespace {

// One item column: its left divider, width, caption and the name of its value.
struct Coluna {
  double x, largura;
  std::string legenda;
  std::string valor;
  Align alinhamento;
};

std::vector<Coluna> colunasItens(const FyxoNFeDANFeRL& p, const nfe::NFe& n) {
  const auto cod = retrato::colunasCodigo(p.LarguraCodProd);
  const bool desconto = p.ManterColunaDesconto(n.Total.ICMSTot.vDesc.toDouble());
  const auto val = retrato::colunasValores(desconto);
  const bool simples = n.Emit.CRT == crtSimplesNacional || n.Emit.CRT == crtMEI;
  std::vector<Coluna> c{
      {0, double(cod.divisorCodigo), cod.legendaCodigo.texto, "txtCodigo", Align::Left},
      {double(cod.divisorCodigo), double(retrato::kDivisorNCM - cod.divisorCodigo), cod.legendaDescricao.texto,
       "txtDescricao", Align::Left},
      {232, 44, "NCM / SH", "txtNCM", Align::Centre},
      {276, 24, simples ? "CSOSN\n/ CST" : "CST", "txtCST", Align::Centre},
      {300, 26, "CFOP", "txtCFOP", Align::Centre},
      {326, 28, "UNID.", "txtUnidade", Align::Centre},
      {354, double(val.divisorUnitario - 354), val.legendaQuantidade.texto, "txtQuantidade", Align::Right},
      {double(val.divisorUnitario), double(val.divisorTotal - val.divisorUnitario), val.legendaUnitario.texto,
       "txtValorUnitario", Align::Right},
  };
  const double fimTotal = desconto ? val.totalEsquerda + val.totalLargura + 2 : retrato::kDescontoDireita;
  c.push_back({double(val.divisorTotal), fimTotal - val.divisorTotal, val.legendaTotal.texto, "txtValorTotal", Align::Right});
  if (desconto) c.push_back({fimTotal, retrato::kDescontoDireita - fimTotal, "DESCONTO", "txtValorDesconto", Align::Right});
  const Coluna resto[] = {{556, 44, "BASE\nCÁLC. ICMS", "txtBaseICMS", Align::Right},
                          {600, 40, "VALOR\nI.C.M.S.", "txtValorICMS", Align::Right},
                          {640, 40, "VALOR\nI.P.I.", "txtValorIPI", Align::Right},
                          {680, 31, "ALÍQ.\nICMS", "txtAliqICMS", Align::Right},
                          {711, 31, "ALÍQ.\nIPI", "txtAliqIPI", Align::Right}};
  c.insert(c.end(), std::begin(resto), std::end(resto));
  return c;
}

}  // namespace

// A grid of four columns of slots, filled left to right and row by row, 13 units per row.
void DanfeRetratoLayout::montarGrades(BandReport& r) {
  const double coluna = retrato::kLarguraLinha / 4.0;
  const auto grade = [&](Band& band, const char* titulo, int quantidade, int vagas,
                         const std::vector<std::pair<double, double>>& campos, const std::vector<std::string>& legendas,
                         const std::function<std::vector<std::string>(int)>& valores,
                         const std::vector<std::string>& nomes) {
    const retrato::Grade g = retrato::grade(quantidade, vagas);
    band.add(Element::label(band.name + "Titulo", 0, 0, 300, 9, titulo, fontePorTag(kTagTitulo)));
    band.add(Element::filledRect(band.name + "Fundo", 0, kTopoQuadro, retrato::kLarguraLinha, 10, kCinzaBarra));
    band.add(Element::frame(band.name + "Quadro", 0, kTopoQuadro, retrato::kLarguraLinha, g.alturaQuadro));
    for (int c = 1; c < 4; ++c)
      band.add(Element::line(band.name + "Divisor" + std::to_string(c), c * coluna, kTopoQuadro, c * coluna,
                             kTopoQuadro + g.alturaQuadro));
    for (int c = 0; c < 4; ++c)
      for (size_t k = 0; k < campos.size(); ++k)
        band.add(Element::label(band.name + "Legenda" + std::to_string(c) + "_" + std::to_string(k),
                                c * coluna + campos[k].first, kTopoQuadro + 1, campos[k].second, 8, legendas[k],
                                fontePorTag(kTagLegenda), k + 1 == campos.size() ? Align::Right : Align::Left));
    for (int i = 0; i < g.preenchidos; ++i) {
      const double x = (i % 4) * coluna;
      const double y = kTopoQuadro + 12 + 13 * (i / 4);
      const auto textos = valores(i);
      for (size_t k = 0; k < campos.size(); ++k)
        band.add(Element::label(nomes[k] + std::to_string(vagas == retrato::kSlotsPagamentos ? i : i + 1),
                                x + campos[k].first, y, campos[k].second, 12, textos[k], fontePorTag(kTagValor),
                                k + 1 == campos.size() ? Align::Right : Align::Left));
    }
    band.height = g.alturaBanda;
  };

  Band& dup = r.band("rlbFatura");
  const auto& dups = n_.Cobr.Dup;
  dup.visible = dups.Count() > 0 && p_.ExibeCampoDuplicata;
  if (dup.visible)
    grade(dup, "DUPLICATAS", dups.Count(), retrato::kSlotsDuplicatas, {{3, 62}, {66, 52}, {120, 62}},
          {"Nº DUPLICATA", "VENC.", "VALOR"},
          [&](int i) {
            const auto& d = dups[i];
            return std::vector<std::string>{d.nDup, dataVazia(d.dVenc) ? "" : platform::formatDateTime("dd/mm/yyyy", d.dVenc),
                                            dinheiro(d.vDup)};
          },
          {"rllFatNum", "rllFatData", "rllFatValor"});

  Band& pag = r.band("rlbPagamentoReal");
  pag.visible = p_.ExibeCampoDePagamento == eipQuadro && n_.pag.Count() > 0;
  if (pag.visible)
    grade(pag, "PAGAMENTO", n_.pag.Count(), retrato::kSlotsPagamentos, {{3, 110}, {115, 67}},
          {"DESCRIÇÃO", "VALOR"},
          [&](int i) {
            const auto& pg = n_.pag[i];
            return std::vector<std::string>{FormaPagamentoToDescricao(pg.tPag, pg.xPag), dinheiro(pg.vPag)};
          },
          {"RLPagDescricao", "RLPagValor"});
}

void DanfeRetratoLayout::montarItens(BandReport& r) {
  const auto colunas = colunasItens(p_, n_);
  const bool temItens = n_.Det.Count() > 0;

  Band& cab = r.addBand(BandKind::ColumnHeader, "rlbCabecalhoItens", 42);
  cab.add(Element::label("lblDadosDoProduto", 0, 1, 500, 9, "DADOS DO PRODUTO / SERVIÇOS", fontePorTag(kTagTitulo)));
  cab.add(Element::filledRect("rliFundoItens", 0, 11, retrato::kLarguraLinha, 30, kCinzaBarra));
  cab.add(Element::frame("rliCabecalhoItens", 0, 11, retrato::kLarguraLinha, 31));
  for (const auto& c : colunas) {
    if (c.x > 0) cab.add(Element::line(c.valor + "Divisor", c.x, 11, c.x, 42));
    cab.add(Element::memo(c.valor + "Titulo", c.x + 2, 14, c.largura - 3, 26, c.legenda, fontePorTag(kTagLegenda)))
        .align = Align::Centre;
  }
  cab.beforePrint = [temItens](platform::report::BandEvent& ev) {
    if (ev.page > 1 && !temItens) {
      ev.print = false;
      return;
    }
    ev.band.element("lblDadosDoProduto").text =
        ev.page > 1 ? "CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS" : "DADOS DO PRODUTO / SERVIÇOS";
  };

  platform::report::SubDetail sub;
  sub.name = "subItens";
  sub.open = [this] { numItem_ = -1; };
  sub.next = [this] { return ++numItem_ < n_.Det.Count(); };
  Band itens("rlbItens", BandKind::SubDetail, retrato::alturaLinhaItem(p_.EspacoEntreProdutos));
  Element fundo = Element::filledRect("rliFundoItem", 0, 0, retrato::kLarguraLinha, itens.height, kCinzaDestaque);
  fundo.visible = false;
  itens.add(fundo);
  itens.add(Element::line("rliItemEsquerda", 0, 0, 0, itens.height));
  itens.add(Element::line("rliItemDireita", retrato::kLarguraLinha, 0, retrato::kLarguraLinha, itens.height));
  for (const auto& c : colunas) {
    if (c.x > 0) itens.add(Element::line(c.valor + "Divisor", c.x, 0, c.x, itens.height));
    const bool memo = c.valor == "txtDescricao";
    const double esquerda = c.x + 2;
    double largura = c.largura - 4;
    Element e = memo ? Element::memo(c.valor, esquerda, 1, largura, itens.height - 1, "", fontePorTag(kTagItem))
                     : Element::label(c.valor, esquerda, 1, largura, itens.height - 1, "", fontePorTag(kTagItem),
                                      c.alinhamento);
    itens.add(e);
  }
  itens.beforePrint = [this](platform::report::BandEvent& ev) { textoItem(ev.band); };
  Band infAd("RLBandInfAd", BandKind::SubDetail, 10);
  infAd.add(Element::memo("rlmObsItem", 4, 0, retrato::kLarguraLinha - 8, 10, "", fontePorTag(kTagItem)));
  infAd.add(Element::line("rliInfAdEsquerda", 0, 0, 0, 10));
  infAd.add(Element::line("rliInfAdDireita", retrato::kLarguraLinha, 0, retrato::kLarguraLinha, 10));
  infAd.beforePrint = [this](platform::report::BandEvent& ev) {
    std::string texto(platform::trimmed(n_.Det[numItem_].infAdProd));
    const std::string quebra = p_.CaractereQuebraDeLinha();
    for (size_t pos = 0; !quebra.empty() && (pos = texto.find(quebra, pos)) != std::string::npos; pos += 2)
      texto.replace(pos, quebra.size(), "\r\n");
    ev.print = !texto.empty() && p_.ExibeInforAdicProduto == infSeparadamente;
    ev.band.element("rlmObsItem").text = texto;
  };
  sub.bands.push_back(std::move(itens));
  sub.bands.push_back(std::move(infAd));
  r.subDetails.push_back(std::move(sub));
}

void DanfeRetratoLayout::textoItem(Band& band) const {
  const auto& det = n_.Det[numItem_];
  const auto& prod = det.Prod;
  const auto& icms = det.Imposto.ICMS;
  const auto texto = [&band](const char* nome, std::string v) {
    if (auto it = std::find_if(band.elements.begin(), band.elements.end(), [&](const Element& e) { return e.name == nome; });
        it != band.elements.end())
      it->text = std::move(v);
  };
  texto("txtCodigo", p_.ManterCodigo(prod.cEAN, prod.cProd));
  texto("txtDescricao", p_.ManterXProd(n_, numItem_));
  texto("txtNCM", prod.NCM);
  texto("txtCST", det.Imposto.ISSQN.cListServ.empty() ? OrigToStr(icms.orig) + p_.ManterCst(n_.Emit.CRT, icms.CSOSN, icms.CST)
                                                      : std::string());
  texto("txtCFOP", prod.CFOP);
  std::string unidade = prod.uCom, quantidade = p_.FormatarQuantidade(prod.qCom.toDouble()),
              unitario = p_.FormatarValorUnitario(prod.vUnCom);
  if (p_.ImprimeValor == iuTributavel) {
    unidade = prod.uTrib;
    quantidade = p_.FormatarQuantidade(prod.qTrib.toDouble());
    unitario = p_.FormatarValorUnitario(prod.vUnTrib);
  } else if (p_.ImprimeValor == iuComercialETributavel && prod.uCom != prod.uTrib) {
    unidade = p_.ManterUnidades(prod.uCom, prod.uTrib);
    quantidade = p_.ManterQuantidades(prod.qCom.toDouble(), prod.qTrib.toDouble());
    unitario = p_.ManterValoresUnitarios(prod.vUnCom, prod.vUnTrib);
  }
  texto("txtUnidade", unidade);
  texto("txtQuantidade", quantidade);
  texto("txtValorUnitario", unitario);
  texto("txtValorTotal", dinheiro(prod.vProd));
  texto("txtValorDesconto", dinheiro(prod.vDesc));
  texto("txtBaseICMS", dinheiro(icms.vBC));
  texto("txtValorICMS", dinheiro(icms.vICMS));
  texto("txtValorIPI", dinheiro(det.Imposto.IPI.vIPI));
  texto("txtAliqICMS", dinheiro(icms.pICMS));
  texto("txtAliqIPI", dinheiro(det.Imposto.IPI.pIPI));
  band.element("rliFundoItem").visible = p_.AlternaCoresProdutos && numItem_ % 2 == 1;
}

void DanfeRetratoLayout::definirObservacoes(BandReport& r) {
  Band& dados = r.band("rlbDadosAdicionais");
  Element& memo = dados.element("rlmDadosAdicionais");
  memo.font = fonteDoPapel(kTagObservacoes, memo.font, p_.Fonte);
  const std::string texto = p_.ManterInformacoesDadosAdicionais(n_);
  const double em = memo.font.sizeInUnits(r.units);
  const double linha = fonts_.lineHeight(memo.font, em);
  const auto cabe = [&](const std::string& t) {
    return fonts_.wrap(memo.font, em, t, memo.width).size() * linha <= memo.height;
  };
  const retrato::DivisaoObservacoes d =
      p_.ExpandirDadosAdicionaisAuto ? retrato::DivisaoObservacoes{texto, "", false} : retrato::dividirObservacoes(texto, cabe);
  memo.text = d.quadro;
  if (!d.continua) return;
  Band& cont = r.addBand(BandKind::Summary, "rlbContinuacaoInformacoesComplementares", 0);
  cont.add(Element::label("rllContinuacao", 0, 2, 500, 9, "CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES",
                          fontePorTag(kTagTitulo)));
  Element m = Element::memo("rlmContinuacaoDadosAdicionais", 3, 13, 736, 10, d.continuacao, memo.font);
  const double altura = std::max<size_t>(1, fonts_.wrap(m.font, em, m.text, m.width).size()) * linha;
  m.height = altura;
  cont.add(m);
  cont.add(Element::frame("rliContinuacao", 0, 12, retrato::kLarguraLinha, altura + 2 + 1));
  cont.height = 12 + altura + 4;
  const bool primeiraPagina = p_.ImprimeContinuacaoDadosAdicionaisPrimeiraPagina;
  cont.beforePrint = [primeiraPagina](platform::report::BandEvent& ev) {
    ev.band.newPageBefore = !primeiraPagina && ev.page == 1;
  };
}

void DanfeRetratoLayout::aplicarFontes(BandReport& r) {
  const auto aplicar = [&](Band& band) {
    for (Element& e : band.elements) {
      if (e.name == "rlmEmitente") {
        e.font.points = p_.Fonte.TamanhoFonteRazaoSocial;
        e.font = fonteDoPapel(kTagNome, e.font, p_.Fonte);
      } else if (e.name == "rlmEndereco") {
        e.font.points = p_.Fonte.TamanhoFonteEndereco > 0 ? p_.Fonte.TamanhoFonteEndereco : 7;
        e.font = fonteDoPapel(0, e.font, p_.Fonte);
      } else if (e.name == "rllChave" || e.name == "rlmDadosAdicionais" || e.name == "rlmContinuacaoDadosAdicionais") {
        // Already fitted to their boxes.
      } else if (e.kind == platform::report::ElementKind::Label || e.kind == platform::report::ElementKind::Memo) {
        const int tag = e.font == fontePorTag(kTagValor)    ? kTagValor
                        : e.font == fontePorTag(kTagLegenda) ? kTagLegenda
                        : e.font == fontePorTag(kTagTitulo)  ? kTagTitulo
                        : e.font == fontePorTag(kTagAutenticidade) ? kTagAutenticidade
                        : e.font == fontePorTag(kTagObservacoes)   ? kTagObservacoes
                                                                     : 0;
        if (e.name == "rllXmotivo" || e.name == "rllHomologacao" || e.name == "rllCanceladaDenegada" ||
            e.name == "rllAvisoContingencia" || e.name == "rllDadosContingencia")
          continue;  // the status colours and fonts stand as they are
        e.font = fonteDoPapel(tag, e.font, p_.Fonte);
      }
    }
  };
  for (auto* lista : {&r.pageHeaders, &r.titles, &r.columnHeaders, &r.summaries, &r.pageFooters})
    for (Band& b : *lista)
      if (b.name != "rlbCabecalhoItens") aplicar(b);
}

}  // namespace fiscal::printing
