// The landscape A4 DANFE read from its prepared pages: the page, the stub strip and its place,
// the turned titles, the grids, the item columns and line heights, and what printing leaves on
// the printer.

#include "tests/fiscal/printing/danfe/danfe_retrato_paginas.h"

#include "fiscal/printing/danfe/danfe_paisagem_layout.h"
#include "tests/support/qt_app_environment.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace fiscal;
using namespace fiscal::printing;
using fiscal::nfe::NFe;
using platform::Currency;
using platform::report::DrawItem;
using testsupport::Pagina;

// A printer set to landscape before anything is prepared. The loops below build a new one for each
// case, so a setting changed in one case cannot reach the next. The helper hands over a single
// note and leaves the second argument of Preparar at its default.
struct Paisagem : testsupport::DanfeRetratoFixture {
  Paisagem() { danfe.SetTipoDANFE(tiPaisagem); }
  platform::report::PreparedReport preparado(const NFe& n) { return danfe.Preparar({&n}); }
};

// Every turned text of a page, and the rectangle of the first item of an element.
std::vector<std::string> girados(const platform::report::PreparedPage& p) {
  // A title turned on two lines gives two entries here, which is why the tests look for
  // "DESTINATÁRIO" and "/ REMETENTE" separately.
  std::vector<std::string> t;
  for (const auto& it : p.items)
    if (it.kind == DrawItem::Kind::TurnedText) t.push_back(it.text);
  return t;
}
// An element must match by its whole name, while a band matches when its text contains the name.
// The result points into the page's own items, so the report must outlive it, and it is null when
// nothing matches.
const DrawItem* item(const platform::report::PreparedPage& p, const std::string& nome) {
  for (const auto& it : p.items)
    if (it.element == nome || (it.kind == DrawItem::Kind::Band && it.band.find(nome) != std::string::npos)) return &it;
  return nullptr;
}
bool contem(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// Adds instalments numbered from 1, all with the same due date and value, so that only the number
// tells one slot from another.
void duplicatas(NFe& n, int quantas) {
  for (int i = 0; i < quantas; ++i) {
    auto& d = n.Cobr.Dup.New();
    d.nDup = std::to_string(i + 1);
    d.dVenc = platform::DateTime(2024, 2, 10);
    d.vDup = Currency::fromDouble(10);
  }
}

// A4 on its side is 297 by 210 mm, which at 96 dots per inch gives about 1122.5 by 793.7; the
// tolerance of 0.5 takes in the rounding to 1123 by 794.
TEST(DanfePaisagem, PrintsOnALandscapePageWithTurnedTitlesTheShortSeriesAndLongCaptions) {
  Paisagem f;
  NFe n = testsupport::notaNFe();
  n.Ide.serie = 1;
  const auto r = f.preparado(n);
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_NEAR(r.pages[0].width, 1123, 0.5);
  EXPECT_NEAR(r.pages[0].height, 794, 0.5);
  const Pagina p = testsupport::ler(r)[0];
  EXPECT_EQ(p["rllSERIE1"], "SÉRIE 1");
  const auto t = girados(r.pages[0]);
  for (const char* titulo : {"DESTINATÁRIO", "/ REMETENTE", "CÁLCULO", "DO IMPOSTO", "TRANSPORTADOR", "VOL. TRANSP.",
                             "DADOS", "ADICIONAIS", "NF-e", "SÉRIE 1", "DATA DE RECEBIMENTO"})
    EXPECT_TRUE(contem(t, titulo)) << titulo;
  EXPECT_FALSE(p.textos.count("rllTituloDestinatario")) << "no horizontal block title";
  EXPECT_EQ(p["lblDadosDoProduto"], "DADOS DO PRODUTO / SERVIÇOS");
  EXPECT_EQ(p["rllMsgAutenticidade2"], "www.nfe.fazenda.gov.br/portal ou no site da Sefaz autorizadora");
  EXPECT_FALSE(p.textos.count("rllMsgAutenticidade3"));
  EXPECT_NE(p["rlmEndereco"].find(" CEP:"), std::string::npos);
  // The text "- CEP:" also contains " CEP:", so the check above would pass with the dash too; this
  // one rules it out.
  EXPECT_EQ(p["rlmEndereco"].find("- CEP:"), std::string::npos);
  for (const char* l : {"BASE CÁLC. ICMS SUBSTITUIÇÃO", "VALOR DO ICMS SUBSTITUIÇÃO", "OUTRAS DESPESAS ACESSÓRIAS"}) {
    // The captions are looked for by their text among all the elements, so the test does not
    // depend on which element carries them.
    bool achou = false;
    for (const auto& [nome, texto] : p.textos) achou = achou || texto == l;
    EXPECT_TRUE(achou) << l;
  }
}

TEST(DanfePaisagem, TheEanColumnPrintsOnlyInLandscapeWhenAsked) {
  const NFe n = testsupport::notaNFe(2);
  Paisagem f;
  EXPECT_FALSE(testsupport::ler(f.preparado(n))[0].textos.count("txtEAN"));
  f.danfe.SetExibeEAN(true);
  const Pagina p = testsupport::ler(f.preparado(n))[0];
  EXPECT_EQ(p["txtEANTitulo"], "EAN");
  EXPECT_EQ(p.vezes.at("txtEAN"), 2);
  // The description moves right past the EAN column.
  EXPECT_GT(p.posicoes.at("txtDescricao").left(), p.posicoes.at("txtEAN").right());

  // The column is asked for again after the change of layout, so its absence comes from portrait
  // itself and not from a flag the change might have reset.
  f.danfe.SetTipoDANFE(tiRetrato);
  f.danfe.SetExibeEAN(true);
  EXPECT_FALSE(testsupport::ler(f.preparado(n))[0].textos.count("txtEANTitulo")) << "never in portrait";
}

TEST(DanfePaisagem, InstalmentGridsHaveFiveColumnsOfFifteenSlots) {
  // Three instalments fill one row, seven need two and sixteen are held to three. Each further row
  // adds 12 to the frame, 27, 39 and 51, and the band stands 1 higher than its frame.
  const struct {
    int quantas;
    int quadro, banda;
    const char* titulo;
  } casos[] = {{3, 27, 28, "DUPL"}, {7, 39, 40, "DUPLICATA"}, {16, 51, 52, "DUPLICATA"}};
  for (const auto& c : casos) {
    const auto g = paisagem::grade(c.quantas);
    EXPECT_EQ(g.alturaQuadro, c.quadro) << c.quantas;
    EXPECT_EQ(g.alturaBanda, c.banda) << c.quantas;
    Paisagem f;
    NFe n = testsupport::notaNFe(1);
    duplicatas(n, c.quantas);
    const auto r = f.preparado(n);
    const Pagina p = testsupport::ler(r)[0];
    EXPECT_EQ(p.posicoes.at("rlbFatura").height(), c.banda) << c.quantas;
    EXPECT_EQ(p.posicoes.at("rlbFaturaQuadro").height(), c.quadro) << c.quantas;
    EXPECT_TRUE(contem(girados(r.pages[0]), c.titulo)) << c.quantas;
    // The last slot printed is the smaller of the count and 15: with 16 instalments, slot 15 holds
    // "15" and slot 16 does not exist.
    EXPECT_EQ(p["rllFatNum" + std::to_string(std::min(c.quantas, 15))], std::to_string(std::min(c.quantas, 15)));
    EXPECT_FALSE(p.textos.count("rllFatNum16")) << "a 16th instalment is not printed";
  }
  // Five instalments still fit one row, whose low frame takes the short title. The sixth opens a
  // second row and with it the longer word.
  EXPECT_TRUE(paisagem::grade(5).tituloCurto);
  EXPECT_FALSE(paisagem::grade(6).tituloCurto);
}

TEST(DanfePaisagem, TheStubStripStandsByPosCanhotoOnPageOneOnly) {
  Paisagem f;
  f.danfe.PosCanhoto = fiscal::printing::prRodape;
  // Ninety items are there to force a second page, which the assertion below confirms before page
  // two is read.
  const NFe n = testsupport::notaNFe(90);
  const auto r = f.preparado(n);
  ASSERT_GT(r.pages.size(), 1u);
  const DrawItem* frase = item(r.pages[0], "rllRecebemosDe");
  ASSERT_NE(frase, nullptr);
  EXPECT_GT(frase->rect.left(), 1024) << "right of the cut line";
  EXPECT_NE(item(r.pages[0], "rliDivisao"), nullptr);
  EXPECT_EQ(item(r.pages[1], "rllRecebemosDe"), nullptr);
  EXPECT_EQ(item(r.pages[1], "rliDivisao"), nullptr);
  // Without the strip the header spans the width the strip left.
  const DrawItem* chave1 = item(r.pages[0], "rliChave");
  const DrawItem* chave2 = item(r.pages[1], "rliChave");
  ASSERT_TRUE(chave1 && chave2);
  // The margin of 40 asks for a clear widening without fixing the exact figure, which the last
  // test of the file measures.
  EXPECT_GT(chave2->rect.right(), chave1->rect.right() + 40);

  // With PosCanhoto left at its default the strip stands on the other side, left of the issuer's
  // box.
  Paisagem esquerda;
  const auto l = esquerda.preparado(testsupport::notaNFe(1));
  EXPECT_LT(item(l.pages[0], "rllRecebemosDe")->rect.left(), item(l.pages[0], "rliEmitente")->rect.left());
}

// The font sets a least height of 10 or 11, and the spacing counts only once it is larger: under
// Arial a spacing of 13 still gives 11, while 14 gives 14. Both the calculation and the printed
// band are checked.
TEST(DanfePaisagem, ItemLinesAreTenHighUnderCourierAndElevenOtherwise) {
  const struct {
    TNomeFonte fonte;
    int espaco, altura;
  } casos[] = {{nfCourierNew, 7, 10}, {nfArial, 7, 11}, {nfTimesNewRoman, 7, 11}, {nfArial, 13, 11}, {nfArial, 14, 14}};
  for (const auto& c : casos) {
    EXPECT_EQ(paisagem::alturaLinhaItem(c.fonte, c.espaco), c.altura) << c.fonte << " " << c.espaco;
    Paisagem f;
    f.danfe.Fonte.Nome = c.fonte;
    f.danfe.EspacoEntreProdutos = c.espaco;
    const Pagina p = testsupport::ler(f.preparado(testsupport::notaNFe(2)))[0];
    EXPECT_EQ(p.posicoes.at("rlbItens").height(), c.altura);
  }
}

// A discount of 10 on 100 is 10 as a value and also 10 per cent, so the caption is what shows
// which one was printed. The total stays gross at 100,00 although the net total is switched on,
// and that setting must still be on after the print.
TEST(DanfePaisagem, APercentageDiscountLeavesTheNetTotalSettingAsItWas) {
  Paisagem f;
  f.danfe.ImprimeDescPorPercentual = true;
  f.danfe.ImprimeTotalLiquido = true;
  NFe n = testsupport::notaNFe(1);
  n.Det[0].Prod.qCom = Currency::fromDouble(2);
  n.Det[0].Prod.vUnCom = 50;
  n.Det[0].Prod.vProd = Currency::fromDouble(100);
  n.Det[0].Prod.vDesc = Currency::fromDouble(10);
  n.Total.ICMSTot.vDesc = Currency::fromDouble(10);
  const Pagina p = testsupport::ler(f.preparado(n))[0];
  EXPECT_EQ(p["txtValorDescontoTitulo"], "PERC.(%) DESCONTO");
  EXPECT_EQ(p["txtValorDesconto"], "10,00");
  EXPECT_EQ(p["txtValorTotal"], "100,00");
  EXPECT_TRUE(f.danfe.ImprimeTotalLiquido) << "the next print keeps the net total";

  // The same printer now honours the net total it kept. The two columns change roles: the total's
  // column shows the discount of 10,00 and the discount's column shows 100 - 10 = 90,00, so
  // captions and values have to change together.
  f.danfe.ImprimeDescPorPercentual = false;
  const Pagina q = testsupport::ler(f.preparado(n))[0];
  EXPECT_EQ(q["txtValorTotalTitulo"], "VALOR DESCONTO");
  EXPECT_EQ(q["txtValorDescontoTitulo"], "VALOR LÍQUIDO");
  EXPECT_EQ(q["txtValorTotal"], "10,00");
  EXPECT_EQ(q["txtValorDesconto"], "90,00");
}

}  // namespace

namespace {

TEST(DanfePaisagem, CancelledCodesShowNoGreyBarUnlessTheNoteIsMarkedCancelled) {
  // Codes 101, 135 and 155 alone bring no bar. The printer's own flag brings it even with the
  // authorised code 100, and the denied code 110 brings it without the flag.
  const struct {
    bool cancelada;
    int cStat;
    bool barra;
  } casos[] = {{false, 101, false}, {false, 135, false}, {false, 155, false}, {true, 100, true}, {false, 110, true}};
  for (const auto& c : casos) {
    Paisagem f;
    f.danfe.Cancelada = c.cancelada;
    NFe n = testsupport::notaNFe(1);
    n.procNFe.cStat = c.cStat;
    const Pagina p = testsupport::ler(f.preparado(n))[0];
    EXPECT_EQ(p.bandas.count("rlbCanceladaDenegada"), c.barra ? 1u : 0u) << c.cStat << " " << c.cancelada;
  }
  Paisagem f;
  NFe n = testsupport::notaNFe(1);
  n.procNFe.cStat = 0;
  EXPECT_FALSE(testsupport::ler(f.preparado(n))[0].textos.count("rllHomologacao"))
      << "no not-protocolled warning in the additional data";
}

}  // namespace

namespace {

TEST(DanfePaisagem, OlderLayoutsPrintCashPaymentWithItsAccent) {
  Paisagem f;
  NFe n = testsupport::notaNFe(1);
  // The payment text is tied here to the older layout version and the payment indicator together;
  // the whole string is compared so that a lost accent on the À fails.
  n.infNFe.Versao = 3.10;
  n.Ide.indPag = ipVista;
  const Pagina p = testsupport::ler(f.preparado(n))[0];
  EXPECT_EQ(p["rllFaturaDados"], "PAGAMENTO À VISTA");
}

TEST(DanfePaisagem, ATransporterDocumentIsFormattedOnlyWhenNotBlank) {
  const struct {
    const char* documento;
    const char* impresso;
  } casos[] = {{"   ", ""}, {"", ""}, {"12345678000195", "12.345.678/0001-95"}};
  for (const auto& c : casos) {
    Paisagem f;
    NFe n = testsupport::notaNFe(1);
    n.Transp.Transporta.xNome = "Transportes";
    n.Transp.Transporta.CNPJCPF = c.documento;
    const Pagina p = testsupport::ler(f.preparado(n))[0];
    // A field that was not printed counts as an empty one, so the blank documents pass either way.
    // What must not appear is a mask's punctuation around no digits. Fourteen digits are grouped
    // 2, 3, 3, 4 and 2.
    EXPECT_EQ(p.textos.count("rllTransCNPJ") ? p["rllTransCNPJ"] : "", c.impresso) << "'" << c.documento << "'";
  }
}

}  // namespace

namespace {

// The size of the other fields is left at its default, and the recipient's name must come out at 9
// in all three faces, bold and in the chosen font.
TEST(DanfePaisagem, ValuesPrintOnePointAboveTheOtherFieldsInEveryFace) {
  for (TNomeFonte nome : {nfTimesNewRoman, nfCourierNew, nfArial}) {
    Paisagem f;
    f.danfe.Fonte.Nome = nome;
    f.danfe.Fonte.Negrito = true;
    const Pagina p = testsupport::ler(f.preparado(testsupport::notaNFe(1)))[0];
    const auto fonte = p.fontes.at("rllDestNome");
    EXPECT_EQ(fonte.points, 9) << nome;
    EXPECT_TRUE(fonte.bold) << nome;
    EXPECT_EQ(fonte.name, nomeDaFonte(nome));
  }
}

}  // namespace

namespace {

// A landscape with the stub at the page's right, so the bands' own coordinates start at 0.
struct PaisagemRodape : Paisagem {
  PaisagemRodape() { danfe.PosCanhoto = fiscal::printing::prRodape; }
};

// The left edge within the band, not on the page, so the expected numbers do not depend on where
// the band is placed. A missing element throws.
double esquerda(const Pagina& p, const std::string& e) { return p.naBanda.at(e).left(); }

TEST(DanfePaisagem, TheTaxRowStandsAt638With152CellsOrFourCellsOf190) {
  // With the tax total, the dividers stand 152 apart from 182 to 638, and that last cell takes the
  // 122 left up to 760. Without it, they stand at multiples of 190. The products' divider is at
  // 760 in both.
  const struct {
    bool tributos;
    std::vector<std::pair<const char*, double>> divisores;
  } casos[] = {
      {true, {{"rllValorICMS", 182}, {"rllBaseICMSST", 334}, {"rllValorICMSST", 486}, {"rllTotalTributos", 638},
              {"rllTotalProdutos", 760}}},
      {false, {{"rllValorICMS", 190}, {"rllBaseICMSST", 380}, {"rllValorICMSST", 570}, {"rllTotalProdutos", 760}}},
  };
  for (const auto& c : casos) {
    PaisagemRodape f;
    NFe n = testsupport::notaNFe(1);
    // The total of taxes alone decides between the two rows: 12.5 adds its cell, zero removes it.
    n.Total.ICMSTot.vTotTrib = Currency::fromDouble(c.tributos ? 12.5 : 0);
    const Pagina p = testsupport::ler(f.preparado(n))[0];
    for (const auto& [valor, x] : c.divisores) {
      EXPECT_EQ(esquerda(p, std::string(valor) + "Divisor"), x) << valor << " " << c.tributos;
      // Caption and value are inset from their cell's divider by 3 and 7: the divider at 182 puts
      // the caption at 185 and the value at 189.
      EXPECT_EQ(esquerda(p, std::string(valor) + "Titulo"), x + 3) << valor;
      EXPECT_EQ(esquerda(p, valor), x + 7) << valor;
    }
    EXPECT_EQ(p.textos.count("rllTotalTributos"), c.tributos ? 1u : 0u);
    // The base of ICMS: caption 3 right of the frame's line, value 4 further, 10 narrower than its cell.
    const double quadro = esquerda(p, "rlbImpostoQuadro");
    const double primeiro = c.divisores.front().second;
    EXPECT_EQ(esquerda(p, "rllBaseICMSTitulo"), quadro + 3);
    EXPECT_EQ(esquerda(p, "rllBaseICMS"), quadro + 7);
    EXPECT_EQ(p.naBanda.at("rllBaseICMS").width(), primeiro - quadro - 10);
  }
  // The destination state's share: its three cells too, the row shared equally up to the products.
  {
    PaisagemRodape f;
    NFe n = testsupport::notaNFe(1);
    // A value in just one of the destination state's fields is enough to bring in the whole group
    // of cells.
    n.Total.ICMSTot.vICMSUFDest = Currency::fromDouble(9.99);
    const Pagina p = testsupport::ler(f.preparado(n))[0];
    const double quadro = esquerda(p, "rlbImpostoQuadro");
    const auto celulas = paisagem::linhaImpostos(false, static_cast<int>(quadro), true);
    const auto valores = retrato::valoresLinhaImpostos(false, true);
    ASSERT_EQ(celulas.size(), valores.size());
    // Cells and value names are matched by index, hence the size check above. The loop starts at 1
    // because the first cell begins on the frame's line and has no divider to look up.
    for (size_t i = 1; i < valores.size(); ++i) EXPECT_EQ(esquerda(p, valores[i] + "Divisor"), celulas[i].divisor);
    EXPECT_EQ(celulas.back().divisor, 760);
    EXPECT_EQ(p["rllValorICMSUFDest"], "9,99");
  }
  // The row is measured from the frame's line wherever the frame stands.
  const auto celulas = paisagem::linhaImpostos(false, 200);
  ASSERT_EQ(celulas.size(), 4u);
  EXPECT_EQ(celulas[0].divisor, 200);
  EXPECT_EQ(celulas[1].divisor, 380);
}

// Positions are taken from the left edge of the right caption panel. The unit value starts 2 after
// its divider at 180 and is 62 wide, so it ends at 244, exactly where the total's divider stands.
// A width of -1 marks a divider, whose width is not checked.
TEST(DanfePaisagem, TheDiscountColumnGivesTheValueColumnsTheirOwnPositions) {
  PaisagemRodape f;
  NFe n = testsupport::notaNFe(1);
  n.Det[0].Prod.vDesc = Currency::fromDouble(1);
  n.Total.ICMSTot.vDesc = Currency::fromDouble(1);
  const Pagina p = testsupport::ler(f.preparado(n))[0];
  ASSERT_TRUE(p.textos.count("txtValorDesconto"));
  const double painel = esquerda(p, "pnlCabecalho2");
  EXPECT_EQ(p.naBanda.at("txtQuantidade").width(), 51);
  const struct {
    const char* elemento;
    double x, largura;
  } colunas[] = {{"txtValorUnitarioDivisor", 180, -1}, {"txtValorUnitario", 182, 62},
                 {"txtValorTotalDivisor", 244, -1},    {"txtValorTotal", 247, 43}};
  for (const auto& c : colunas) {
    EXPECT_EQ(esquerda(p, c.elemento) - painel, c.x) << c.elemento;
    if (c.largura > 0) {
      EXPECT_EQ(p.naBanda.at(c.elemento).width(), c.largura) << c.elemento;
    }
  }
  // The unit value is wide enough for one caption line at 8; the total's second line stands at 10.
  const double cab = p.posicoes.at("rlbCabecalhoItens").top() + 11;
  ASSERT_EQ(p.linhas.at("txtValorUnitarioTitulo").size(), 1u);
  EXPECT_EQ(p.linhas.at("txtValorUnitarioTitulo")[0].top() - cab, 8);
  ASSERT_EQ(p.linhas.at("txtValorTotalTitulo").size(), 2u);
  EXPECT_EQ(p.linhas.at("txtValorTotalTitulo")[1].top() - cab, 10);
  // The caption row's right panel starts 1 right of the left panel's edge, at the NCM divider.
  EXPECT_EQ(painel, paisagem::colunasItens({}).painelDireito);
}

TEST(DanfePaisagem, CodeAndDescriptionCaptionsTakeOneOrTwoLinesByTheirWidth) {
  // A code column of 60 is too narrow for its caption, which takes two lines of 7; at 100 one line
  // is enough. A code of 200 with the EAN column squeezes the description instead, so its caption
  // becomes the short text, on two lines starting at 3 rather than 8.
  const struct {
    int larguraCodigo;
    bool ean;
    size_t linhasCodigo;
    double alturaCodigo;
    size_t linhasDescricao;
    double topoDescricao;
    const char* descricao;
  } casos[] = {
      {60, false, 2, 14, 1, 8, "DESCRIÇÃO DO PRODUTO / SERVIÇO"},
      {100, false, 1, 7, 1, 8, "DESCRIÇÃO DO PRODUTO / SERVIÇO"},
      {200, true, 1, 7, 2, 3, "DESCR. PROD. / SERV."},
  };
  for (const auto& c : casos) {
    paisagem::OpcoesColunas o;
    o.larguraCodProd = c.larguraCodigo;
    o.ean = c.ean;
    const auto colunas = paisagem::colunasItens(o);
    const auto& cod = colunas.colunas[0];
    // The EAN column stands between code and description, so the description moves from index 1 to
    // 2.
    const auto& desc = colunas.colunas[c.ean ? 2 : 1];
    EXPECT_EQ(cod.legendaDuasLinhas, c.linhasCodigo == 2) << c.larguraCodigo;
    EXPECT_EQ(cod.legendaTopo, 3);
    EXPECT_EQ(desc.legendaTopo, c.topoDescricao) << c.larguraCodigo;
    EXPECT_EQ(desc.legenda, c.descricao);
    // The caption ends 1 before the NCM divider, the item description 22 before it.
    EXPECT_EQ(desc.legendaX + desc.legendaLargura, colunas.painelDireito - 1);
    EXPECT_EQ(desc.x + desc.largura, colunas.painelDireito - 22);
    // The divider comes 2 after the code's width, at 62 or 102. With the EAN column its width of
    // 70 and further gaps are added: 200 + 2 + 2 + 70 + 2 = 276.
    EXPECT_EQ(desc.divisor, c.ean ? c.larguraCodigo + 2 + 2 + 70 + 2 : c.larguraCodigo + 2);

    // The same options now go through a real print, so that the drawn captions are held to what
    // the column calculation promised.
    PaisagemRodape f;
    f.danfe.LarguraCodProd = c.larguraCodigo;
    f.danfe.SetExibeEAN(c.ean);
    const Pagina p = testsupport::ler(f.preparado(testsupport::notaNFe(1)))[0];
    const auto& linhas = p.linhas.at("txtCodigoTitulo");
    EXPECT_EQ(linhas.size(), c.linhasCodigo) << c.larguraCodigo;
    EXPECT_EQ(linhas.back().bottom() - linhas.front().top(), c.alturaCodigo) << c.larguraCodigo;
    EXPECT_EQ(p.linhas.at("txtDescricaoTitulo").size(), c.linhasDescricao) << c.larguraCodigo;
  }
}

TEST(DanfePaisagem, BoxedBlocksFollowTheCommonLineHeight) {
  PaisagemRodape f;
  // At a line height of 20 the frames come to 3 x 20 + 1 for the recipient, 2 x 20 + 1 for the
  // taxes, 3 x 20 + 2 for the transport and 20 + 4 for the invoice. The bands add 1 or 2 to that,
  // and the turned titles must shrink or grow with the frame.
  f.danfe.AltLinhaComun = 20;
  NFe n = testsupport::notaNFe(1);
  n.Cobr.Fat.nFat = "77";
  n.Cobr.Fat.vOrig = Currency::fromDouble(10);
  const Pagina p = testsupport::ler(f.preparado(n))[0];
  const struct {
    const char* banda;
    const char* titulo;
    double quadro, altura;
  } casos[] = {{"rlbDestinatario", "rllTituloDestinatario", 61, 63},
               {"rlbImposto", "rllTituloImposto", 41, 42},
               {"rlbTransp", "rllTituloTransp", 62, 64},
               {"rlbFaturaReal", "rllTituloFatura", 24, 26}};
  for (const auto& c : casos) {
    const QRectF quadro = p.naBanda.at(std::string(c.banda) + "Quadro");
    EXPECT_EQ(quadro.height(), c.quadro) << c.banda;
    EXPECT_EQ(p.posicoes.at(c.banda).height(), c.altura) << c.banda;
    const QRectF titulo = p.naBanda.at(c.titulo);
    EXPECT_EQ(titulo.top(), quadro.top() + 1) << c.banda;
    EXPECT_EQ(titulo.height(), quadro.height() - 3) << c.banda;
  }
  // Two lines of 20 lie above this row, so it starts at 40.
  EXPECT_EQ(p.naBanda.at("rlbDestinatarioLinha2").top(), 40);
}

TEST(DanfePaisagem, TheLaterPagesItemHeaderIs35High) {
  Paisagem f;
  const auto paginas = testsupport::ler(f.preparado(testsupport::notaNFe(90)));
  ASSERT_GT(paginas.size(), 1u);
  EXPECT_EQ(paginas[0].posicoes.at("rlbCabecalhoItens").height(), 42);
  EXPECT_EQ(paginas[1].posicoes.at("rlbCabecalhoItens").height(), 35);
  // The frame has to shrink with the band; at the first page's height it would run into the first
  // item line.
  EXPECT_LE(paginas[1].naBanda.at("rliCabecalhoItens").bottom(), 35);
  EXPECT_EQ(paginas[1]["lblDadosDoProduto"], "CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS");
}

TEST(DanfePaisagem, FontRulesReachTheCaptionPanelsButNotTheItemFields) {
  for (TNomeFonte nome : {nfTimesNewRoman, nfCourierNew, nfArial}) {
    Paisagem f;
    f.danfe.Fonte.Nome = nome;
    f.danfe.Fonte.Negrito = true;
    NFe n = testsupport::notaNFe(1);
    n.Retirada.xLgr = "Rua da Retirada";
    n.Retirada.xNome = "Depósito";
    n.Entrega.xLgr = "Rua da Entrega";
    n.Entrega.xNome = "Loja";
    n.Cobr.Dup.New().nDup = "1";
    // The blocks of page 1 leave the item too little room: it prints on the next page, and the
    // fonts are read wherever each field prints first.
    Pagina p;
    // Inserting a range into a map leaves keys already there untouched, so the font from the
    // earliest page wins.
    for (const Pagina& pagina : testsupport::ler(f.preparado(n))) p.fontes.insert(pagina.fontes.begin(), pagina.fontes.end());
    EXPECT_EQ(p.fontes.at("txtNCMTitulo").name, nomeDaFonte(nome)) << nome;
    EXPECT_EQ(p.fontes.at("txtCodigo").name, "Arial") << "item fields keep their design font";
    EXPECT_EQ(p.fontes.at("rllRetiradaNome"), p.fontes.at("rllDestNome")) << nome;
    EXPECT_EQ(p.fontes.at("rllEntregaNome"), p.fontes.at("rllDestNome")) << nome;
    EXPECT_EQ(p.fontes.at("rllFatNum1").name, nomeDaFonte(nome)) << nome;
    EXPECT_TRUE(p.fontes.at("rlmEndereco").bold) << "the address is bold with the values";
    EXPECT_EQ(p.fontes.at("rllNumNF1").points, nome == nfCourierNew ? 7 : 10) << nome;
  }
  Paisagem f;
  // The limit for instalment values is this size plus one, here 4 + 1 = 5.
  f.danfe.Fonte.TamanhoFonteDemaisCampos = 4;
  NFe n = testsupport::notaNFe(1);
  n.Cobr.Dup.New().nDup = "1";
  EXPECT_EQ(testsupport::ler(f.preparado(n))[0].fontes.at("rllFatNum1").points, 5)
      << "instalment values above the other fields' size + 1 come down to it";
}

TEST(DanfePaisagem, AnExpandedLogoIs450Wide) {
  // The printer is given only a path, so the folder is declared before it and stays on disk until
  // the printer is gone.
  QTemporaryDir dir;
  const QString arquivo = dir.filePath("logo.png");
  QImage imagem(40, 20, QImage::Format_RGB32);
  imagem.fill(Qt::blue);
  ASSERT_TRUE(imagem.save(arquivo));
  Paisagem f;
  f.danfe.Logo = arquivo.toStdString();
  f.danfe.ExpandeLogoMarca = true;
  const Pagina p = testsupport::ler(f.preparado(testsupport::notaNFe(1)))[0];
  // The picture is just 40 pixels wide, so 450 is the width of the logo's place and not of the
  // image. The expanded logo also takes the place of the issuer's text.
  EXPECT_EQ(p.naBanda.at("rliLogo").width(), 450);
  EXPECT_FALSE(p.textos.count("rlmEmitente"));
}

TEST(DanfePaisagem, ExpandedAdditionalDataBoxesEndTwoUnderTheMemo) {
  Paisagem f;
  f.danfe.ExpandirDadosAdicionaisAuto = true;
  NFe n = testsupport::notaNFe(1);
  // Six hundred letters without a space must be broken inside the word, which gives the memo the
  // several lines the box has to grow for.
  n.InfAdic.infCpl = std::string(600, 'x') + " fim";
  const auto r = f.preparado(n);
  const Pagina p = testsupport::ler(r)[0];
  // On the page: the memo's last line, the caption and the box.
  const QRectF quadro = p.posicoes.at("rliDadosAdicionais");
  const double fimMemo = p.linhas.at("rlmDadosAdicionais").back().bottom();
  ASSERT_GT(p.linhas.at("rlmDadosAdicionais").size(), 1u);
  // The box is measured from the caption's top to the bottom of the memo's last line, plus 2. The
  // turned title keeps 2 free at each end, hence its height of 4 less than the box.
  EXPECT_NEAR(quadro.height(), fimMemo - p.posicoes.at("rllTituloInfCompl").top() + 2, 0.01);
  EXPECT_NEAR(p.posicoes.at("rliDivisorFisco").height(), quadro.height(), 0.01);
  EXPECT_NEAR(p.posicoes.at("rllTituloDadosAdicionais").top(), quadro.top() + 2, 0.01);
  EXPECT_NEAR(p.posicoes.at("rllTituloDadosAdicionais").height(), quadro.height() - 4, 0.01);
  // The expanded box carries the short title, where the fixed one in the first test has
  // "ADICIONAIS".
  EXPECT_TRUE(contem(girados(r.pages[0]), "ADIC."));
}

}  // namespace

namespace {

// The same note is prepared twice by one printer, changing only the second argument of Preparar.
// Left edges must stay put and only the right ones come in by 10, so nothing shifts on the page.
TEST(DanfePaisagem, APdfNarrowsTheLeftAlignedValuesAndTheAddressByItsDifference) {
  Paisagem f;
  const NFe n = testsupport::notaNFe(1);
  const Pagina tela = testsupport::ler(f.danfe.Preparar({&n}, false))[0];
  const Pagina pdf = testsupport::ler(f.danfe.Preparar({&n}, true))[0];
  for (const char* e : {"rllDestNome", "rllNatOperacao", "rlmEndereco"}) {
    EXPECT_EQ(pdf.naBanda.at(e).left(), tela.naBanda.at(e).left()) << e;
    EXPECT_NEAR(tela.naBanda.at(e).width() - pdf.naBanda.at(e).width(), 10, 0.01) << e;
  }
  // Right-aligned values keep their width.
  EXPECT_EQ(pdf.naBanda.at("rllValorTotal").width(), tela.naBanda.at("rllValorTotal").width());
}

}  // namespace

namespace {

TEST(DanfePaisagem, LaterPagesTakeTheStubsWidthWhereThePartsOfTheHeaderSayTheyDo) {
  Paisagem f;
  NFe n = testsupport::notaNFe(90);
  const auto paginas = testsupport::ler(f.preparado(n));
  ASSERT_GT(paginas.size(), 1u);
  const Pagina& um = paginas[0];
  const Pagina& dois = paginas[1];
  // The stub strip is 73 wide and half of it, rounded down, is 36. The stub stands at the left
  // here, so later pages gain their room on that side.
  constexpr double w = 73, metade = 36;
  // Everything moves left with the band, where the strip stood.
  const auto r1 = [&](const char* e) { return um.posicoes.at(e); };
  const auto r2 = [&](const char* e) { return dois.posicoes.at(e); };
  EXPECT_NEAR(r2("rliEmitente").left(), r1("rliEmitente").left() - w, 0.01);
  EXPECT_NEAR(r2("rliEmitente").width(), r1("rliEmitente").width(), 0.01);
  // Moving by -73 and widening by 73 keeps the right edge where it was. Parts centred over the
  // widened space move by 36 - 73 = -37 and keep their width. In the item table the code only
  // moves, the description takes up the gain, and the columns from the NCM rightwards stay still.
  const struct {
    const char* elemento;
    double move, alarga;
  } casos[] = {
      {"rliChave", -w, w},
      {"rlbEmitenteQuadro", -w, w},
      {"rllMsgAutenticidade1", metade - w, 0},
      {"rlbCodigoBarras", metade - w, 0},
      {"rliCabecalhoItens", -w, w},
      {"txtDescricaoTitulo", -w, w},
      {"txtNCMTitulo", 0, 0},
      {"pnlCabecalho2", 0, 0},
      {"txtCodigo", -w, 0},
      {"txtDescricao", -w, w},
      {"txtValorIPI", 0, 0},
  };
  for (const auto& c : casos) {
    EXPECT_NEAR(r2(c.elemento).left(), r1(c.elemento).left() + c.move, 0.01) << c.elemento;
    EXPECT_NEAR(r2(c.elemento).width(), r1(c.elemento).width() + c.alarga, 0.01) << c.elemento;
  }
}

}  // namespace
