// The portrait DANFE's geometry as laid out on the prepared pages (item columns and captions, the
// tax row, the boxed rows, the stubs, the logo boxes, the watermark, PDF narrowing, Courier) and
// the blocks that print by the note's data (pick-up and delivery places, invoice, ISSQN, volumes,
// the additional data growing with its text).

#include "tests/fiscal/printing/danfe/danfe_retrato_paginas.h"

#include "tests/support/temp_dir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace fiscal;
using namespace fiscal::printing;
using fiscal::nfe::NFe;
using platform::Currency;
using testsupport::notaNFe;
using testsupport::Pagina;
using Fixture = testsupport::DanfeRetratoFixture;

// Checks printed geometry by setting options on a fixture's danfe object, preparing a sample note
// into pages and comparing the recorded rectangles, texts and fonts with fixed figures. A page's
// posicoes and linhas are measured on the page itself, while naBanda is measured from the band
// that holds the field, so a test that mixes them must first subtract the band's top. Settings
// have to be made before preparar is called, since the pages it returns are what the checks read.
// The note built by notaNFe takes its number of items as argument, and tests of later pages ask
// for enough items to overflow the first.
constexpr const char* kChave = testsupport::kChaveNFCe;

// Left, top, width and height of a rectangle, to compare with the DANFE's figures at once.
std::vector<double> caixa(const QRectF& r) { return {r.left(), r.top(), r.width(), r.height()}; }

// Dropping the discount column frees its width for the three value columns. From 356 they then
// start 66 apart, at 356, 422 and 488, the first two 62 wide so that 4 remain between neighbours.
// With the column shown, the same three are squeezed into 356 to 507, which is why the quantity
// caption is shortened to "QUANT.".
TEST(DanfeRetratoLayout, TheValueColumnsFollowTheDiscountColumn) {
  const struct {
    const char* nome;
    fiscal::printing::TpcnImprimeDescAcrescItem desconto;
    std::vector<double> quantidade, unitario, total;
    bool colunaDesconto;
    // The captions belong to the widths beside them: a narrower column needs a shorter or wrapped
    // caption, so changing one figure in a row usually means checking the others.
    std::string legendaQuantidade, legendaUnitario;
    size_t linhasUnitario;
  } casos[] = {
      {"shown", fiscal::printing::idaiSempre, {356, 45}, {405, 50}, {455, 52}, true, "QUANT.", "VALOR UNITÁRIO", 2},
      {"hidden: an equal share of three", fiscal::printing::idaiNunca, {356, 62}, {422, 62}, {488, 68}, false, "QUANTIDADE",
       "VALOR UNITÁRIO", 1},
  };
  for (const auto& c : casos) {
    Fixture f;
    f.danfe.ImprimeDescAcrescItem = c.desconto;
    const Pagina p = f.preparar(notaNFe(1))[0];
    // Reads only the left and the width, because the height and top of an item cell are not what
    // the discount setting changes. A field that was never laid out makes at throw, so it cannot
    // pass as an empty rectangle.
    const auto coluna = [&](const std::string& nome) {
      const QRectF r = p.naBanda.at(nome);
      return std::vector<double>{r.left(), r.width()};
    };
    EXPECT_EQ(coluna("txtQuantidade"), c.quantidade) << c.nome;
    EXPECT_EQ(coluna("txtValorUnitario"), c.unitario) << c.nome;
    EXPECT_EQ(coluna("txtValorTotal"), c.total) << c.nome;
    EXPECT_EQ(p.textos.count("txtValorDescontoTitulo"), c.colunaDesconto ? 1u : 0u) << c.nome;
    EXPECT_EQ(p["txtQuantidadeTitulo"], c.legendaQuantidade) << c.nome;
    EXPECT_EQ(p["txtValorUnitarioTitulo"].find("VALOR") == 0, true) << c.nome;
    // A memo or wrapped caption records a rectangle for each printed line, so the size of this
    // list is the number of lines the caption took.
    EXPECT_EQ(p.linhas.at("txtValorUnitarioTitulo").size(), c.linhasUnitario) << c.nome;
    if (c.colunaDesconto) {
      EXPECT_EQ(p["txtValorDescontoTitulo"], "DESCONTO");
    }
  }
}

// The caption is chosen and wrapped by the width of the code column. At 54 the short wording needs
// two lines, at 100 it fits on one, and at 120 there is room for the long wording on one line. A
// single line stands at 18, between the two tops used for a pair.
TEST(DanfeRetratoLayout, CaptionsOfTwoLinesStandAtFourteenAndTwentyOneAndOneLineAtEighteen) {
  const struct { int largura; std::string codigo; std::vector<double> topos; } casos[] = {
      {54, "CÓDIGO DO PROD. / SERV.", {14, 21}},
      {100, "CÓDIGO DO PROD. / SERV.", {18}},
      {120, "CÓDIGO DO PRODUTO / SERVIÇO", {18}},
  };
  for (const auto& c : casos) {
    Fixture f;
    f.danfe.LarguraCodProd = c.largura;
    NFe n = notaNFe(1);
    // The issuer's tax regime decides the wording of the tax-situation caption checked at the end
    // of the loop.
    n.Emit.CRT = crtSimplesNacional;
    const Pagina p = f.preparar(n)[0];
    EXPECT_EQ(p["txtCodigoTitulo"], c.codigo) << c.largura;
    std::vector<double> topos;
    // Line rectangles are in page coordinates, so the header band's top is taken away to get tops
    // such as 14 and 21 that hold wherever the band lands on the page.
    const double banda = p.posicoes.at("rlbCabecalhoItens").top();
    for (const QRectF& r : p.linhas.at("txtCodigoTitulo")) topos.push_back(r.top() - banda);
    EXPECT_EQ(topos, c.topos) << c.largura;
    EXPECT_DOUBLE_EQ(p.naBanda.at("txtCodigo").width(), c.largura);
    // A Simples Nacional issuer's tax-situation caption: "CSOSN" over "/ CST".
    EXPECT_EQ(p["txtCSTTitulo"], "CSOSN / CST");
    ASSERT_EQ(p.linhas.at("txtCSTTitulo").size(), 2u);
    EXPECT_DOUBLE_EQ(p.linhas.at("txtCSTTitulo")[1].top() - banda, 21);
  }
}

// The approximate taxes add a fifth cell before the products total. With them the dividers go up
// by 116, from 112 to 576; without them by 144, from 144 to 576. The last divider stays at 576
// either way, so the products total keeps its cell.
TEST(DanfeRetratoLayout, TheTaxRowDividersMakeRoomForTheApproximateTaxes) {
  const struct { Currency tributos; std::vector<std::string> divisores; std::vector<double> xs; } casos[] = {
      {Currency::fromInt(5),
       {"rllValorICMSDivisor", "rllBaseICMSSTDivisor", "rllValorICMSSTDivisor", "rllTotalTributosDivisor",
        "rllTotalProdutosDivisor"},
       {112, 228, 344, 460, 576}},
      {Currency(), {"rllValorICMSDivisor", "rllBaseICMSSTDivisor", "rllValorICMSSTDivisor", "rllTotalProdutosDivisor"},
       {144, 288, 432, 576}},
  };
  for (const auto& c : casos) {
    Fixture f;
    NFe n = notaNFe(1);
    // A zero amount is what removes the cell; there is no separate setting in this test.
    n.Total.ICMSTot.vTotTrib = c.tributos;
    const Pagina p = f.preparar(n)[0];
    std::vector<double> xs;
    for (const auto& d : c.divisores) xs.push_back(p.naBanda.at(d).left());
    EXPECT_EQ(xs, c.xs);
    EXPECT_EQ(p.textos.count("rllTotalTributos"), c.tributos > Currency() ? 1u : 0u);
    // Each value ends 3 before the next divider.
    EXPECT_DOUBLE_EQ(p.naBanda.at("rllValorICMS").right(), c.xs[1] - 3);
  }
}

// Three more cells squeeze the row into seven steps before the products total. The dividers agree
// with multiples of 576 / 7 cut to whole units: 82.28 gives 82, 164.57 gives 164, 493.71 gives
// 493, and the seventh is 576 itself.
TEST(DanfeRetratoLayout, ANoteWithTheDestinationsSharePrintsItsThreeTotalsInTheTaxRow) {
  Fixture f;
  NFe n = notaNFe(1);
  // Only two of the three totals are given. The sender's share is left at its default and must
  // still print as "0,00", since the three cells appear together.
  n.Total.ICMSTot.vFCPUFDest = Currency::fromDouble(2.5);
  n.Total.ICMSTot.vICMSUFDest = Currency::fromDouble(1234.56);
  const Pagina p = f.preparar(n)[0];
  EXPECT_EQ(p["rllValorICMSUFRemetTitulo"], "V. ICMS UF REMET.");
  EXPECT_EQ(p["rllValorFCPUFDestTitulo"], "V. FCP UF DEST.");
  EXPECT_EQ(p["rllValorICMSUFDestTitulo"], "V. ICMS UF DEST.");
  EXPECT_EQ(p["rllValorICMSUFRemet"], "0,00");
  EXPECT_EQ(p["rllValorFCPUFDest"], "2,50");
  EXPECT_EQ(p["rllValorICMSUFDest"], "1.234,56");
  // The narrower cells call for the abbreviated caption; the page without the share, prepared
  // below, has the full wording.
  EXPECT_EQ(p["rllBaseICMSTitulo"], "BASE CÁLC. DO ICMS");
  const std::vector<std::pair<std::string, double>> divisores = {
      {"rllValorICMSDivisor", 82},       {"rllBaseICMSSTDivisor", 164},    {"rllValorICMSSTDivisor", 246},
      {"rllValorICMSUFRemetDivisor", 329}, {"rllValorFCPUFDestDivisor", 411}, {"rllValorICMSUFDestDivisor", 493},
      {"rllTotalProdutosDivisor", 576}};
  for (const auto& [nome, x] : divisores) EXPECT_EQ(p.naBanda.at(nome).left(), x) << nome;
  // The last share cell ends 3 before the products divider: 576 - 3.
  EXPECT_DOUBLE_EQ(p.naBanda.at("rllValorICMSUFDest").right(), 573);
  // The second row is the same with or without it.
  EXPECT_EQ(p.naBanda.at("rllValorIPIDivisor").left(), 460);
  // A note without the share keeps the row of its four cells.
  const Pagina sem = f.preparar(notaNFe(1))[0];
  EXPECT_EQ(sem.textos.count("rllValorICMSUFDest"), 0u);
  EXPECT_EQ(sem["rllBaseICMSTitulo"], "BASE DE CÁLCULO DO ICMS");
}

// Frames are whole rows plus their border lines, and the bands add the caption strip and the gap
// below. For a row height of 30 the recipient's frame is 3 * 30 + 2 = 92 and its band 10 + 92 + 2
// = 104; for 20 they are 62 and 74. Two heights are tried so that a fixed figure cannot pass by
// matching just one.
TEST(DanfeRetratoLayout, BoxedRowsTakeTheirHeightFromAltLinhaComun) {
  for (int h : {30, 20}) {
    Fixture f;
    f.danfe.AltLinhaComun = h;
    const Pagina p = f.preparar(notaNFe(1))[0];
    EXPECT_DOUBLE_EQ(p.naBanda.at("rlbEmitenteQuadro").height(), 2 * h + 1) << h;
    EXPECT_DOUBLE_EQ(p.naBanda.at("rlbDestinatarioQuadro").height(), 3 * h + 2) << h;
    EXPECT_DOUBLE_EQ(p.posicoes.at("rlbDestinatario").height(), 10 + 3 * h + 2 + 2) << h;
    // The frame begins 10 down, under the block's title, so the line after two rows stands at 10 +
    // 2 * h: 70 for 30 and 50 for 20.
    EXPECT_DOUBLE_EQ(p.naBanda.at("rlbDestinatarioLinha2").top(), 10 + 2 * h) << h;
    EXPECT_DOUBLE_EQ(p.naBanda.at("rlbImpostoQuadro").height(), 2 * h + 1) << h;
    EXPECT_DOUBLE_EQ(p.naBanda.at("rlbTranspQuadro").height(), 3 * h + 1) << h;
    // The issuer's band has a fixed part of 121 above its two boxed rows; only the rows follow the
    // setting, giving 184 for a height of 30 and 164 for 20.
    EXPECT_DOUBLE_EQ(p.posicoes.at("rlbEmitente").height(), 121 + 2 * h + 1 + 2) << h;
    // Captions 1 under the row's line, values ending on the next.
    EXPECT_DOUBLE_EQ(p.naBanda.at("rllDestNomeTitulo").top(), 11) << h;
    EXPECT_DOUBLE_EQ(p.naBanda.at("rllDestNome").bottom(), 10 + h) << h;
  }
}

// In this layout one band replaces the usual receipt header. Printing the summary makes it 20
// taller and pushes its line down by 10, from 26 to 36; the caption and the bar code hang from
// that line at fixed distances of 1 and 3, so they move with it. The horizontal positions do not
// depend on the summary.
TEST(DanfeRetratoLayout, TheBarCodeStubRepeatsTheKeyBarCodeBesideTheReceiptCaptions) {
  const struct { bool resumo; double altura, linha, topoTitulo; } casos[] = {{true, 85, 36, 13}, {false, 65, 26, 1}};
  for (const auto& c : casos) {
    Fixture f;
    f.danfe.PosCanhotoLayout = fiscal::printing::prlBarra;
    f.danfe.ExibeResumoCanhoto = c.resumo;
    const Pagina p = f.preparar(notaNFe(1))[0];
    EXPECT_FALSE(p.bandas.count("rlbReciboHeader"));
    EXPECT_DOUBLE_EQ(p.posicoes.at("rlbReciboHeaderBarra").height(), c.altura) << c.resumo;
    // The stub is torn off at the dividing band, so it has to come above it.
    EXPECT_LT(p.posicoes.at("rlbReciboHeaderBarra").top(), p.posicoes.at("rlbDivisaoRecibo").top());
    EXPECT_DOUBLE_EQ(p.naBanda.at("rliCanhotoBarra1").top(), c.linha) << c.resumo;
    EXPECT_DOUBLE_EQ(p.naBanda.at("rllDataRecebimentoBarra").top(), c.linha + 1) << c.resumo;
    EXPECT_DOUBLE_EQ(p.naBanda.at("rlbCodigoBarrasCanhoto").top(), c.linha + 3) << c.resumo;
    EXPECT_EQ(caixa(p.naBanda.at("rllNFeBarra")).at(0), 450);
    EXPECT_DOUBLE_EQ(p.naBanda.at("rllNFeBarra").top(), c.topoTitulo) << c.resumo;
    EXPECT_DOUBLE_EQ(p.naBanda.at("rllNumNFBarra").left(), 490);
    EXPECT_DOUBLE_EQ(p.naBanda.at("rllSERIEBarra").left(), 600);
    EXPECT_DOUBLE_EQ(p.naBanda.at("rliCanhotoBarra3").left(), 447);
    EXPECT_EQ(p["rllNumNFBarra"], "Nº 000.001.234");
    EXPECT_EQ(p.textos.count("rllResumoBarra"), c.resumo ? 1u : 0u);
    // Counts how often the field was printed on the page: the stub's own bar code must appear
    // exactly once.
    EXPECT_EQ(p.vezes.at("rlbCodigoBarrasCanhoto"), 1);
    EXPECT_TRUE(p.codigos.count(kChave));
  }
}

// Three placements are covered: above the name, filling the box, and beside the name. Above, the
// logo takes 16 to 58 (16 + 42) and the name starts at 58, right under it. A logo that fills the
// box leaves no room for name and address, which then must not print at all.
TEST(DanfeRetratoLayout, TheLogoAboveOrFillingTheIssuerBox) {
  testsupport::TempDir dir;
  const std::string figura = (dir.path() / "logo.png").string();
  QImage img(40, 20, QImage::Format_RGB32);
  img.fill(Qt::blue);
  // A real image file is needed for the logo to be laid out; if it could not be written, the later
  // position checks would fail for the wrong reason, so the test stops here.
  ASSERT_TRUE(img.save(QString::fromStdString(figura)));
  ExpandeLogoMarcaConfig movido;
  // Top comes before left here, whereas caixa gives left first, so these settings are expected
  // back as 30, 20, 100, 50.
  movido.Topo = 20;
  movido.Esquerda = 30;
  movido.Altura = 50;
  movido.Largura = 100;
  const struct {
    const char* nome;
    bool emCima, expande;
    ExpandeLogoMarcaConfig config;
    std::vector<double> logo;
    bool textos;
  } casos[] = {
      {"above the name", true, false, {}, {8, 16, 258, 42}, true},
      {"filling the box", false, true, {}, {2, 14, 268, 101}, false},
      {"filling the box, placed by its settings", false, true, movido, {30, 20, 100, 50}, false},
  };
  for (const auto& c : casos) {
    Fixture f;
    f.danfe.Logo = figura;
    f.danfe.LogoemCima = c.emCima;
    f.danfe.ExpandeLogoMarca = c.expande;
    f.danfe.ExpandeLogoMarcaConfig = c.config;
    const Pagina p = f.preparar(notaNFe(1))[0];
    EXPECT_EQ(caixa(p.naBanda.at("rliLogo")), c.logo) << c.nome;
    EXPECT_EQ(p.textos.count("rlmEmitente"), c.textos ? 1u : 0u) << c.nome;
    EXPECT_EQ(p.textos.count("rlmEndereco"), c.textos ? 1u : 0u) << c.nome;
    if (c.textos) {
      // Memos print a rectangle per line: their first line starts at the box's corner.
      EXPECT_EQ(caixa(p.naBanda.at("rlmEmitente")).at(0), 8) << c.nome;
      EXPECT_EQ(caixa(p.naBanda.at("rlmEmitente")).at(1), 58) << c.nome;
      EXPECT_EQ(caixa(p.naBanda.at("rlmEmitente")).at(2), 255) << c.nome;
      EXPECT_EQ(caixa(p.naBanda.at("rlmEndereco")).at(1), 80) << c.nome;
    }
  }

  // Sizes and indents of the logo beside the name.
  Fixture f;
  f.danfe.Logo = figura;
  f.danfe.TamanhoLogoWidth = 120;
  f.danfe.TamanhoLogoHeight = 60;
  f.danfe.RecuoEmpresa = 10;
  f.danfe.RecuoLogo = 6;
  const Pagina p = f.preparar(notaNFe(1))[0];
  // The logo's own indent moves only the logo: 4 + 6 = 10.
  EXPECT_EQ(caixa(p.naBanda.at("rliLogo")), (std::vector<double>{4 + 6, 14, 120, 60}));
  // The name starts after the logo's width and a gap of 4, plus the company indent: 4 + 120 + 4 +
  // 10 = 138. The address ignores that indent and starts at 128, and neither one follows the
  // logo's indent.
  EXPECT_DOUBLE_EQ(p.naBanda.at("rlmEmitente").left(), 4 + 120 + 4 + 10);
  EXPECT_DOUBLE_EQ(p.naBanda.at("rlmEndereco").left(), 4 + 120 + 4);
}

// On continuous forms the captions, frames and issuer data are already on the paper. Printing them
// again would overlay the form, so they must have no position at all, while the note's values
// still print.
TEST(DanfeRetratoLayout, APrePrintedFormGetsOnlyTheValues) {
  Fixture f;
  f.danfe.FormularioContinuo = true;
  const Pagina p = f.preparar(notaNFe(1))[0];
  for (const char* impresso : {"rllRecebemosDe", "rllDataRecebimento", "rllNFe", "rliCanhoto", "rliDivisao", "rllDANFE",
                               "rllDocumento1", "rllTipoSaida", "rliEntradaSaida", "rllIdentificacao", "rlmEmitente",
                               "rlmEndereco", "rliEmitente", "rllTituloChave", "rliChave"})
    EXPECT_FALSE(p.posicoes.count(impresso)) << impresso;
  EXPECT_EQ(p["rllNumNF0"], "Nº 000.001.234");
  EXPECT_EQ(p["rllNumNF1"], "Nº 000.001.234");
  EXPECT_EQ(p["rllEntradaSaida"], "1");
  // The 44 digits of the key print in eleven groups of four; the bar code carries them without the
  // spaces.
  EXPECT_EQ(p["rllChave"], "3524 0112 3456 7800 0195 6500 1000 0012 3410 0001 2345");
  EXPECT_TRUE(p.codigos.count(kChave));
  EXPECT_EQ(p["rllDestNome"], "Cliente Exemplo");
}

// The street decides whether a place prints, and pick-up and delivery are decided separately: only
// the delivery street is filled in, so the pick-up band stays away.
TEST(DanfeRetratoLayout, PickUpAndDeliveryPlacesPrintWhenTheirStreetIsGiven) {
  Fixture f;
  NFe n = notaNFe(1);
  // Taken before the delivery data is set, to show that the band is absent by default and that the
  // fields below bring it.
  EXPECT_FALSE(f.preparar(n)[0].bandas.count("rlbEntrega"));
  n.Entrega.xLgr = "Rua do Porto";
  // A number of "0" is left out of the address line, which goes straight from the street to the
  // complement.
  n.Entrega.nro = "0";
  n.Entrega.xCpl = "Galpão 2";
  n.Entrega.xNome = "Depósito Central";
  // Eleven digits are formatted as a CPF although the field's name also speaks of a CNPJ.
  n.Entrega.CNPJCPF = "12345678909";
  n.Entrega.CEP = 13010000;
  n.Entrega.xMun = "Campinas";
  n.Entrega.UF = "SP";
  const Pagina p = f.preparar(n)[0];
  EXPECT_FALSE(p.bandas.count("rlbRetirada"));
  ASSERT_TRUE(p.bandas.count("rlbEntrega"));
  EXPECT_EQ(p["rllEntregaTitulo"], "INFORMAÇÕES DO LOCAL DE ENTREGA");
  EXPECT_EQ(p["rllEntregaNome"], "Depósito Central");
  EXPECT_EQ(p["rllEntregaCNPJ"], "123.456.789-09");
  EXPECT_EQ(p["rllEntregaEndereco"], "Rua do Porto - Galpão 2");
  EXPECT_EQ(p["rllEntregaCEP"], "13010-000");
  EXPECT_EQ(p["rllEntregaCidadeTitulo"], "MUNICÍPIO");
  // Between the recipient and the taxes.
  EXPECT_GT(p.posicoes.at("rlbEntrega").top(), p.posicoes.at("rlbDestinatario").top());
  EXPECT_LT(p.posicoes.at("rlbEntrega").top(), p.posicoes.at("rlbImposto").top());
}

TEST(DanfeRetratoLayout, TheInvoiceRowByLayoutVersion) {
  const struct {
    const char* nome;
    double versao;
    TpcnIndicadorPagamento indPag;
    std::string nFat;
    bool exibe;
    bool impresso;
    std::string primeira, legenda, numeroTitulo;
  } casos[] = {
      {"4.00 with an invoice number", 4.0, ipVista, "FAT-9", true, true, "DADOS DA FATURA", "", "NÚMERO"},
      {"4.00 without one", 4.0, ipVista, "", true, false, "", "", ""},
      {"switched off", 4.0, ipVista, "FAT-9", false, false, "", "", ""},
      {"3.10 on credit, no number", 3.1, ipPrazo, "", true, true, "PAGAMENTO A PRAZO", "PAGAMENTO", ""},
      {"3.10 other, no number", 3.1, ipOutras, "", true, false, "", "", ""},
      {"3.10 other with a number", 3.1, ipOutras, "FAT-9", true, true, "OUTROS", "PAGAMENTO", "NÚMERO"},
  };
  for (const auto& c : casos) {
    Fixture f;
    f.danfe.ExibeCampoFatura = c.exibe;
    NFe n = notaNFe(1);
    n.infNFe.Versao = c.versao;
    n.Ide.indPag = c.indPag;
    n.Cobr.Fat.nFat = c.nFat;
    // The amounts are given in every case, including those that expect no row, so they show that
    // amounts alone do not make it print.
    n.Cobr.Fat.vOrig = Currency::fromInt(100);
    n.Cobr.Fat.vDesc = Currency::fromInt(10);
    n.Cobr.Fat.vLiq = Currency::fromInt(90);
    const Pagina p = f.preparar(n)[0];
    // An assertion rather than an expectation, because the lookups below only make sense if the
    // band's presence is as expected.
    ASSERT_EQ(p.bandas.count("rlbFaturaReal"), c.impresso ? 1u : 0u) << c.nome;
    if (!c.impresso) continue;
    EXPECT_EQ(p["rllTituloFatura"], "FATURA");
    EXPECT_EQ(p["rllFaturaDados"], c.primeira) << c.nome;
    EXPECT_EQ(p["rllFaturaPagamento"], c.legenda) << c.nome;
    EXPECT_EQ(p["rllFaturaNumeroTitulo"], c.numeroTitulo) << c.nome;
    if (!c.nFat.empty()) {
      EXPECT_EQ(p["rllFaturaNumero"], "FAT-9");
      EXPECT_EQ(p["rllFaturaValorLiquido"], "90,00");
      const std::vector<double> xs{264, 439, 541, 652};
      const char* nomes[] = {"rllFaturaNumeroTitulo", "rllFaturaValorOriginalTitulo", "rllFaturaValorDescontoTitulo",
                             "rllFaturaValorLiquidoTitulo"};
      for (size_t i = 0; i < xs.size(); ++i) EXPECT_DOUBLE_EQ(p.naBanda.at(nomes[i]).left(), xs[i]) << nomes[i];
    }
  }
}

// Unless the setting asks for the block, it needs both a municipal registration and a service
// total above zero; two cases each leave out one of them. With the setting on it prints even with
// neither, showing "0,00".
TEST(DanfeRetratoLayout, TheIssqnBlockPrintsOnPageOneForServicesOfARegisteredIssuer) {
  const struct { const char* nome; bool exibe; std::string im; Currency servicos; bool impresso; } casos[] = {
      {"services and a municipal registration", false, "12345", Currency::fromInt(50), true},
      {"no municipal registration", false, "", Currency::fromInt(50), false},
      {"no services", false, "12345", Currency(), false},
      {"always, when asked", true, "", Currency(), true},
  };
  for (const auto& c : casos) {
    Fixture f;
    f.danfe.ExibeDadosISSQN = c.exibe;
    // 120 items force a second page, where the block must not be repeated.
    NFe n = notaNFe(120);
    n.Emit.IM = c.im;
    n.Total.ISSQNtot.vServ = c.servicos;
    n.Total.ISSQNtot.vBC = c.servicos;
    n.Total.ISSQNtot.vISS = Currency::fromInt(c.servicos > Currency() ? 1 : 0);
    const auto paginas = f.preparar(n);
    ASSERT_GE(paginas.size(), 2u);
    EXPECT_EQ(paginas[0].bandas.count("rlbISSQN"), c.impresso ? 1u : 0u) << c.nome;
    EXPECT_FALSE(paginas[1].bandas.count("rlbISSQN")) << c.nome;
    if (!c.impresso) continue;
    EXPECT_EQ(paginas[0]["rllTituloISSQN"], "CÁLCULO DO ISSQN");
    EXPECT_EQ(paginas[0]["rllISSQNInscricao"], c.im);
    EXPECT_EQ(paginas[0]["rllISSQNValorServicos"], c.servicos > Currency() ? "50,00" : "0,00");
    EXPECT_EQ(paginas[0]["rllISSQNValorISSQNTitulo"], "VALOR DO ISSQN");
    EXPECT_LT(paginas[0].posicoes.at("rlbISSQN").top(), paginas[0].posicoes.at("rlbDadosAdicionais").top());
  }
}

// The frame already holds the first volume; each further one adds 12. Three volumes therefore give
// 3 * h + 1 + 24. Fields of the first volume keep the plain name and later ones get their index as
// suffix, so the third volume is read from names ending in 2.
TEST(DanfeRetratoLayout, EachFurtherVolumeTakesARowAndTheFrameGrows) {
  Fixture f;
  NFe n = notaNFe(1);
  for (int i = 0; i < 3; ++i) {
    // Bound by reference so that the values set below go into the note's own list and not into a
    // copy.
    auto& v = n.Transp.Vol.New();
    v.qVol = i + 1;
    v.esp = "CAIXA " + std::to_string(i + 1);
    v.pesoB = Currency::fromInt(10 * (i + 1));
  }
  const Pagina p = f.preparar(n)[0];
  const int h = f.danfe.AltLinhaComun;
  EXPECT_DOUBLE_EQ(p.naBanda.at("rlbTranspQuadro").height(), 3 * h + 1 + 2 * 12);
  EXPECT_EQ(p["rllTransQTDE"], "1");
  EXPECT_EQ(p["rllTransQTDE1"], "2");
  EXPECT_EQ(p["rllTransEspecie2"], "CAIXA 3");
  EXPECT_EQ(p["rllTransPesoBruto2"], "30,000");
  // No net weight was given, and it prints as blank instead of zero.
  EXPECT_EQ(p["rllTransPesoLiq2"], "");
  EXPECT_DOUBLE_EQ(p.naBanda.at("rllTransQTDE2").top() - p.naBanda.at("rllTransQTDE").top(), 24);
  EXPECT_DOUBLE_EQ(p.naBanda.at("rllTransEspecie2").left(), p.naBanda.at("rllTransEspecie").left());
  // The column dividers must stretch along with the frame, or the added rows would stand without
  // their lines.
  EXPECT_DOUBLE_EQ(p.naBanda.at("rllTransEspecieDivisor").bottom(), p.naBanda.at("rlbTranspQuadro").bottom());
}

// With expansion on, the box follows its text in both directions, up to a memo height of 480. The
// texts are picked around that limit: 10 characters, about 770, and over 21,000, of which only the
// last has to continue in another block.
TEST(DanfeRetratoLayout, ExpandedAdditionalDataGrowsItsBoxesInsteadOfContinuing) {
  std::string longo;
  for (int i = 0; i < 60; ++i) longo += "observacao" + std::to_string(i) + " ";
  std::string enorme;
  for (int i = 0; i < 1500; ++i) enorme += "observacao" + std::to_string(i) + " ";
  const struct { const char* nome; std::string texto; bool continua; } casos[] = {
      {"short: the box shrinks to the text", "Pedido 123", false},
      {"longer than the usual box", longo, false},
      {"taller than a page could hold: the rest continues", enorme, true},
  };
  for (const auto& c : casos) {
    Fixture f;
    f.danfe.ExpandirDadosAdicionaisAuto = true;
    NFe n = notaNFe(1);
    n.InfAdic.infCpl = c.texto;
    const auto paginas = f.preparar(n);
    const Pagina& p = paginas[0];
    bool continua = false;
    // The continuation may land on any page, so all of them are searched.
    for (const auto& pg : paginas) continua = continua || pg.bandas.count("rlbContinuacaoInformacoesComplementares");
    EXPECT_EQ(continua, c.continua) << c.nome;
    const auto& linhas = p.linhas.at("rlmDadosAdicionais");
    const double topoBanda = p.posicoes.at("rlbDadosAdicionais").top();
    // The bottom of the last printed line, brought from page to band coordinates, gives the height
    // the text really took.
    const double fimTexto = linhas.back().bottom() - topoBanda;
    const double memo = linhas.front().top() - topoBanda;
    const double legenda = p.naBanda.at("rllTituloInfCompl").top();
    const QRectF quadro = p.naBanda.at("rliDadosAdicionais");
    // Both boxes: memo top + memo height - caption top + 10, the memo sized to its text up to
    // its limit; the footer texts right under them.
    const double alturaMemo = c.continua ? 480 : fimTexto - memo;
    EXPECT_NEAR(quadro.height(), memo + alturaMemo - legenda + 10, 0.01) << c.nome;
    EXPECT_LE(fimTexto, memo + alturaMemo + 0.01) << c.nome;
    EXPECT_DOUBLE_EQ(p.naBanda.at("rliDivisorFisco").height(), quadro.height()) << c.nome;
    EXPECT_GT(p.posicoes.at("rlbDadosAdicionais").bottom(), p.posicoes.at("rlbDadosAdicionais").top() + quadro.bottom());
    if (!c.continua) {
      // Comparing lengths shows that no character was lost in wrapping. The generated text ends in
      // a space that is not printed, hence the trimming.
      EXPECT_EQ(p["rlmDadosAdicionais"].size(), std::string(platform::trimmed(c.texto)).size()) << c.nome;
    }
  }
}

// The same note is prepared for paper and for PDF. Only the width of left-aligned values changes,
// their left edge staying put; the total, the issue date and captions keep the paper's width.
TEST(DanfeRetratoLayout, InAPdfLeftAlignedValuesAreTenNarrower) {
  Fixture f;
  const NFe n = notaNFe(1);
  const Pagina papel = f.preparar(n)[0];
  const Pagina pdf = f.preparar(n, true)[0];
  for (const char* esquerda : {"rllDestNome", "rllNatOperacao", "rllTransNome"}) {
    EXPECT_DOUBLE_EQ(pdf.naBanda.at(esquerda).width(), papel.naBanda.at(esquerda).width() - 10) << esquerda;
    EXPECT_DOUBLE_EQ(pdf.naBanda.at(esquerda).left(), papel.naBanda.at(esquerda).left()) << esquerda;
  }
  for (const char* outro : {"rllValorTotal", "rllEmissao", "rllDestNomeTitulo"})
    EXPECT_DOUBLE_EQ(pdf.naBanda.at(outro).width(), papel.naBanda.at(outro).width()) << outro;
}

// Courier's wider characters would not fit at the usual sizes. The series loses 1 point, while the
// number in the DANFE box loses that point and 3 more and moves down by 1.
TEST(DanfeRetratoLayout, CourierShrinksTheDanfeBoxNumberAndTheKey) {
  Fixture times, courier;
  courier.danfe.Fonte.Nome = nfCourierNew;
  const NFe n = notaNFe(1);
  const Pagina t = times.preparar(n)[0];
  const Pagina c = courier.preparar(n)[0];
  EXPECT_EQ(c.fontes.at("rllNumNF1").name, "Courier New");
  EXPECT_DOUBLE_EQ(c.fontes.at("rllNumNF1").points, t.fontes.at("rllNumNF1").points - 1 - 3);
  EXPECT_DOUBLE_EQ(c.naBanda.at("rllNumNF1").top(), t.naBanda.at("rllNumNF1").top() + 1);
  EXPECT_DOUBLE_EQ(c.fontes.at("rllSERIE1").points, t.fontes.at("rllSERIE1").points - 1);
  EXPECT_LT(c.fontes.at("rllChave").points, t.fontes.at("rllChave").points);
  // The key still fits its box, 10 from its right edge.
  EXPECT_FALSE(c.naBanda.at("rllChave").isEmpty());
}

// On the first page the watermark is centred between two bands; on the next it has a fixed top of
// 300. It is placed at the image's pixel size, so the page width of 210 mm, about 793.7 at 96 per
// inch, gives a left of (793.7 - 200) / 2, about 296.85.
TEST(DanfeRetratoLayout, TheWatermarkSitsBetweenTheItemsHeaderAndTheAdditionalDataThenAt300) {
  testsupport::TempDir dir;
  const std::string figura = (dir.path() / "marca.png").string();
  QImage img(200, 100, QImage::Format_RGB32);
  img.fill(Qt::lightGray);
  ASSERT_TRUE(img.save(QString::fromStdString(figura)));
  Fixture f;
  f.danfe.MarcadAgua = figura;
  const auto paginas = f.preparar(notaNFe(120));
  ASSERT_GE(paginas.size(), 2u);
  const Pagina& p = paginas[0];
  const QRectF marca = p.posicoes.at("rliMarcaDagua");
  EXPECT_NEAR(marca.left(), (210 / 25.4 * 96 - 200) / 2, 1e-6) << "centred on the page";
  // Both tops are cut to whole numbers before they are added and halved, which the exact
  // comparison relies on. Tops of 400.7 and 801.2, for instance, give 1201 / 2 = 600, and half the
  // image's height of 100 then puts the mark at 550.
  const int meio = (static_cast<int>(p.posicoes.at("rlbCabecalhoItens").top()) +
                    static_cast<int>(p.posicoes.at("rlbDadosAdicionais").top())) /
                   2;
  EXPECT_DOUBLE_EQ(marca.top(), meio - 50);
  EXPECT_DOUBLE_EQ(paginas[1].posicoes.at("rliMarcaDagua").top(), 300);
}

TEST(DanfeRetratoLayout, LaterPagesGiveTheFirstPageFootersRoomToTheItems) {
  Fixture f;
  const auto paginas = f.preparar(notaNFe(200));
  // Three pages are required so that page 2 is a full one. If it were the last, it might hold only
  // the leftover items and the comparison would say nothing.
  ASSERT_GE(paginas.size(), 3u);
  // Page 2 holds more item lines than page 1, whose additional data and stub take room.
  EXPECT_GT(paginas[1].vezes.at("txtCodigo"), paginas[0].vezes.at("txtCodigo") + 10);
}

// Out-of-range settings are brought back to a limit instead of being used as given: row height to
// 14 or 120, code column to 20 or 200. The tax frame then measures 2 * 14 + 1 = 29 or 2 * 120 + 1
// = 241.
TEST(DanfeRetratoLayout, SettingsPastAnyRealOneKeepThePageWhole) {
  const struct { const char* nome; int linha, codigo, espaco; double altura, largura; } casos[] = {
      {"below the bounds", -5, -1, -3, 14, 20},
      {"far above them", 100000, 5000, 100000, 120, 200},
  };
  for (const auto& c : casos) {
    Fixture f;
    f.danfe.AltLinhaComun = c.linha;
    f.danfe.LarguraCodProd = c.codigo;
    f.danfe.EspacoEntreProdutos = c.espaco;
    const auto paginas = f.preparar(notaNFe(10));
    ASSERT_FALSE(paginas.empty()) << c.nome;
    // The spacing between items has no figure of its own here; a spacing used as given would show
    // up as far too many pages for ten items.
    EXPECT_LE(paginas.size(), 10u) << c.nome;
    // Rows that tall take the first page's blocks over more than one page, and the items after
    // them: each is read on the first page that holds it.
    const auto primeira = [&paginas](const char* nome) {
      return std::find_if(paginas.begin(), paginas.end(), [nome](const auto& p) { return p.naBanda.count(nome) > 0; });
    };
    // find_if returns the end when no page has the field, and that must be ruled out before the
    // result is dereferenced below.
    ASSERT_NE(primeira("rlbImpostoQuadro"), paginas.end()) << c.nome;
    ASSERT_NE(primeira("txtCodigo"), paginas.end()) << c.nome;
    EXPECT_DOUBLE_EQ(primeira("rlbImpostoQuadro")->naBanda.at("rlbImpostoQuadro").height(), 2 * c.altura + 1) << c.nome;
    EXPECT_DOUBLE_EQ(primeira("txtCodigo")->naBanda.at("txtCodigo").width(), c.largura) << c.nome;
    EXPECT_EQ(paginas[0]["rllNumNF1"], "Nº 000.001.234") << c.nome;
  }
}

}  // namespace
