// The rules that place and caption the portrait DANFE's fields, against the figures the layout
// must show: item line heights, column captions by width, the discount column, the grids, the
// tax row, the boxed rows, the stub, the key label's font, the complementary-information split
// and the status of the note.

#include "fiscal/printing/danfe/danfe_retrato_regras.h"

#include <gtest/gtest.h>

namespace {

using namespace fiscal;
using namespace fiscal::printing::retrato;

TEST(DanfeRetratoRegras, ItemLinesAreAtLeastTwelveHighAndFollowALargerSpace) {
  const struct { int espaco, altura; } casos[] = {{7, 12}, {0, 12}, {-5, 12}, {12, 12}, {13, 13}, {20, 20}, {100000, 180}};
  for (const auto& c : casos) EXPECT_EQ(alturaLinhaItem(c.espaco), c.altura) << c.espaco;
}

// Two width limits are tested on both sides: the code caption goes from two lines to one between
// 90 and 91, and from the abbreviated to the full text between 113 and 114. The two-line form is
// twice as high (14 against 7) and starts 4 higher.
TEST(DanfeRetratoRegras, CodeAndDescriptionCaptionsTakeTheirFormFromTheWidth) {
  const struct {
    int largura;
    const char* codigo;
    bool codigoDuasLinhas;
    int topo, altura;
  } casos[] = {
      {54, "CÓDIGO DO PROD. / SERV.", true, 14, 14},
      {90, "CÓDIGO DO PROD. / SERV.", true, 14, 14},
      {91, "CÓDIGO DO PROD. / SERV.", false, 18, 7},
      {113, "CÓDIGO DO PROD. / SERV.", false, 18, 7},
      {114, "CÓDIGO DO PRODUTO / SERVIÇO", false, 18, 7},
  };
  for (const auto& c : casos) {
    // The second argument is the left edge of the next column, from which the description is
    // measured backwards. With a code width of 54 the divider falls at 56, the description starts
    // at 58 and is 210 wide, so that it ends at 268, while its caption runs on to 289.
    const ColunasCodigo col = colunasCodigo(c.largura, 290);
    EXPECT_EQ(col.legendaCodigo.texto, c.codigo) << c.largura;
    EXPECT_EQ(col.legendaCodigo.duasLinhas, c.codigoDuasLinhas) << c.largura;
    EXPECT_EQ(col.legendaCodigoTopo, c.topo) << c.largura;
    EXPECT_EQ(col.legendaCodigoAltura, c.altura) << c.largura;
    EXPECT_EQ(col.divisorCodigo, c.largura + 2);
    EXPECT_EQ(col.descricaoEsquerda, c.largura + 4);
    EXPECT_EQ(col.descricaoEsquerda + col.descricaoLargura, 290 - 22);
    EXPECT_EQ(col.legendaDescricaoEsquerda + col.legendaDescricaoLargura, 290 - 1);
  }
  // The description caption: two lines up to 128 wide, the short text below 73.
  const struct { int ncm; const char* texto; bool duas; } descricoes[] = {
      {54 + 4 + 1 + 60, "DESCR. PROD. / SERV.", true},
      {54 + 4 + 1 + 73, "DESCRIÇÃO DO PRODUTO / SERVIÇO", true},
      {54 + 4 + 1 + 128, "DESCRIÇÃO DO PRODUTO / SERVIÇO", true},
      {54 + 4 + 1 + 129, "DESCRIÇÃO DO PRODUTO / SERVIÇO", false},
  };
  // Each edge is written as 54 + 4 + 1 + w to leave a caption w wide: one starting at 58 and
  // ending one unit before the edge. For w = 60 the edge is 119 and the caption spans 58 to 118.
  for (const auto& d : descricoes) {
    const ColunasCodigo col = colunasCodigo(54, d.ncm);
    EXPECT_EQ(col.legendaDescricao.texto, d.texto) << d.ncm;
    EXPECT_EQ(col.legendaDescricao.duasLinhas, d.duas) << d.ncm;
  }
}

// With the column shown the positions are constants, so no edges are passed. The unit price runs
// from 405 to 455, where the total's divider and text both begin, and the total ends at 507. These
// narrow columns need the short or two-line captions.
TEST(DanfeRetratoRegras, TheDiscountColumnShownKeepsTheDesignWidths) {
  const ColunasValores c = colunasValores(true);
  EXPECT_TRUE(c.descontoVisivel);
  EXPECT_EQ(c.quantidadeLargura, 45);
  EXPECT_EQ(c.unitarioEsquerda, 405);
  EXPECT_EQ(c.divisorUnitario, 404);
  EXPECT_EQ(c.unitarioLargura, 50);
  EXPECT_EQ(c.totalEsquerda, 455);
  EXPECT_EQ(c.divisorTotal, 455);
  EXPECT_EQ(c.totalLargura, 52);
  EXPECT_EQ(c.legendaQuantidade.texto, "QUANT.");
  EXPECT_EQ(c.legendaUnitario.texto, "VALOR\nUNITÁRIO");
  EXPECT_EQ(c.legendaTotal.texto, "VALOR\nTOTAL");
}

// The width between the edges, less 12 units of dividers and gaps, is divided by three and rounded
// down. From 356 to 556 that is (200 - 12) / 3 = 62, which puts the unit price at 422 and the
// total at 488.
TEST(DanfeRetratoRegras, TheDiscountColumnHiddenSharesItsSpaceInThree) {
  const struct { int esquerda, direita, w; } casos[] = {{356, 556, 62}, {356, 557, 63}, {356, 559, 63}, {300, 450, 46}};
  for (const auto& c : casos) {
    const ColunasValores v = colunasValores(false, c.esquerda, c.direita);
    EXPECT_FALSE(v.descontoVisivel);
    EXPECT_EQ(v.quantidadeLargura, c.w);
    EXPECT_EQ(v.unitarioLargura, c.w);
    EXPECT_EQ(v.divisorUnitario, c.esquerda + c.w + 2);
    EXPECT_EQ(v.unitarioEsquerda, c.esquerda + c.w + 4);
    EXPECT_EQ(v.divisorTotal, v.unitarioEsquerda + c.w + 2);
    EXPECT_EQ(v.totalEsquerda, v.unitarioEsquerda + c.w + 4);
    EXPECT_EQ(v.totalEsquerda + v.totalLargura, c.direita) << "the total ends at the discount's right edge";
    // The 12 units of dividers and gaps leave the total 4 wider, plus the share's remainder.
    EXPECT_GE(v.totalLargura, c.w + 4);
    // Rounding down leaves a remainder of 0, 1 or 2, which goes to the total so that the row still
    // closes on the right edge. For 356 to 556 the total is 62 + 4 + 2 = 68 wide, and w + 6 is the
    // most it can reach.
    EXPECT_LT(v.totalLargura, c.w + 7);
  }
  // The captions follow the width that results, not the hidden column itself: the default edges
  // leave room for the full words on one line, while 46 units bring back the captions used when
  // the discount is shown.
  const ColunasValores largas = colunasValores(false);
  EXPECT_EQ(largas.legendaQuantidade.texto, "QUANTIDADE");
  EXPECT_EQ(largas.legendaUnitario.texto, "VALOR UNITÁRIO");
  EXPECT_EQ(largas.legendaTotal.texto, "VALOR TOTAL");
  const ColunasValores estreitas = colunasValores(false, 300, 450);  // 46 wide each
  EXPECT_EQ(estreitas.legendaQuantidade.texto, "QUANT.");
  EXPECT_EQ(estreitas.legendaUnitario.texto, "VALOR\nUNITÁRIO");
  EXPECT_EQ(estreitas.legendaTotal.texto, "VALOR\nTOTAL");
}

// Four slots make a row. The first row gives a frame of 27, each further row adds 13, and the band
// is 17 taller than its frame. Five instalments need two rows, so 27 + 13 = 40 and 40 + 17 = 57.
TEST(DanfeRetratoRegras, GridsGrowThirteenPerRowAndKeepTheirSlotLimit) {
  const struct { int quantidade, slots, preenchidos, linhas, quadro, banda; } casos[] = {
      {1, kSlotsDuplicatas, 1, 1, 27, 44},   {4, kSlotsDuplicatas, 4, 1, 27, 44},
      {5, kSlotsDuplicatas, 5, 2, 40, 57},   {60, kSlotsDuplicatas, 60, 15, 209, 226},
      {61, kSlotsDuplicatas, 60, 15, 209, 226}, {17, kSlotsPagamentos, 16, 4, 66, 83},
  };
  // The quantity is cut to the slot limit before the rows are counted, so 61 instalments measure
  // the same as 60: 15 rows, 27 + 14 * 13 = 209. Likewise 17 payments fill 16 slots in 4 rows.
  for (const auto& c : casos) {
    const Grade g = grade(c.quantidade, c.slots);
    EXPECT_EQ(g.preenchidos, c.preenchidos) << c.quantidade;
    EXPECT_EQ(g.linhas, c.linhas) << c.quantidade;
    EXPECT_EQ(g.alturaQuadro, c.quadro) << c.quantidade;
    EXPECT_EQ(g.alturaBanda, c.banda) << c.quantidade;
  }
}

// The last cell starts at 576 in both forms, and the cells before it share the space to its left:
// four of 144 without the approximate taxes, or one of 112 and four of 116 with them.
TEST(DanfeRetratoRegras, TheTaxRowPlacesItsDividersWithAndWithoutTheApproximateTaxes) {
  const struct { bool tributos; std::vector<int> divisores; } casos[] = {
      {true, {0, 112, 228, 344, 460, 576}},
      {false, {0, 144, 288, 432, 576}},
  };
  for (const auto& c : casos) {
    const auto celulas = linhaImpostos(c.tributos);
    std::vector<int> divisores;
    for (const auto& cel : celulas) divisores.push_back(cel.divisor);
    EXPECT_EQ(divisores, c.divisores) << c.tributos;
    for (size_t i = 0; i < celulas.size(); ++i) {
      // The last cell has no following divider, so the row's full width closes it. Every value
      // starts 7 after its own divider and stops 3 before the next: the first cell of the
      // five-divider row runs from 7 to 141.
      const int proximo = i + 1 < celulas.size() ? celulas[i + 1].divisor : kLarguraLinha;
      EXPECT_EQ(celulas[i].legendaEsquerda, celulas[i].divisor + 3);
      EXPECT_EQ(celulas[i].valorEsquerda, celulas[i].divisor + 7);
      EXPECT_EQ(celulas[i].valorEsquerda + celulas[i].valorLargura, proximo - 3) << "value ends 3 before the divider";
    }
  }
}

// The cells before the products total divide 576 equally, each divider rounded down from its own
// multiple so that the error does not build up: with seven cells the third falls at 246 (246.86)
// and the fourth at 329 (329.14). Eight cells give exactly 72 each.
TEST(DanfeRetratoRegras, TheDestinationsShareTakesThreeCellsAndTheRowIsSharedEqually) {
  const struct { bool tributos; std::vector<int> divisores; std::vector<std::string> valores; } casos[] = {
      {false,
       {0, 82, 164, 246, 329, 411, 493, 576},
       {"rllBaseICMS", "rllValorICMS", "rllBaseICMSST", "rllValorICMSST", "rllValorICMSUFRemet", "rllValorFCPUFDest",
        "rllValorICMSUFDest", "rllTotalProdutos"}},
      {true,
       {0, 72, 144, 216, 288, 360, 432, 504, 576},
       {"rllBaseICMS", "rllValorICMS", "rllBaseICMSST", "rllValorICMSST", "rllValorICMSUFRemet", "rllValorFCPUFDest",
        "rllValorICMSUFDest", "rllTotalTributos", "rllTotalProdutos"}},
  };
  for (const auto& c : casos) {
    const auto celulas = linhaImpostos(c.tributos, true);
    std::vector<int> divisores;
    for (const auto& cel : celulas) divisores.push_back(cel.divisor);
    EXPECT_EQ(divisores, c.divisores) << c.tributos;
    // The value names must come in the same order and number as the cells, since the two lists are
    // matched by position. Adding the approximate taxes inserts rllTotalTributos just before
    // rllTotalProdutos, which stays last.
    EXPECT_EQ(valoresLinhaImpostos(c.tributos, true), c.valores);
    // The products total keeps its divider whatever the number of cells before it. The 10 is the 7
    // in front of the value plus the 3 behind it.
    EXPECT_EQ(celulas.back().valorLargura, kLarguraLinha - kDivisorTotalProdutos - 10);
  }
  EXPECT_EQ(valoresLinhaImpostos(false, false),
            (std::vector<std::string>{"rllBaseICMS", "rllValorICMS", "rllBaseICMSST", "rllValorICMSST",
                                      "rllTotalProdutos"}));
}

// Frames are built from one line height h plus a unit or two for the rules. With h = 30 the
// recipient's frame is 3 * 30 + 2 = 92 high, with rules at 30 and 60, and the nature of
// operation's frame is 61 with one rule at 30.
TEST(DanfeRetratoRegras, BoxedRowsFollowTheCommonLineHeight) {
  for (int h : {30, 20, 45}) {
    EXPECT_EQ(quadroNatureza(h).altura, 2 * h + 1);
    EXPECT_EQ(quadroNatureza(h).divisores, std::vector<int>{h});
    EXPECT_EQ(quadroDestinatario(h).altura, 3 * h + 2);
    EXPECT_EQ(quadroDestinatario(h).divisores, (std::vector<int>{h, 2 * h}));
    EXPECT_EQ(quadroFatura(h).altura, h + 1);
    EXPECT_EQ(quadroImposto(h).altura, 2 * h + 1);
    EXPECT_EQ(quadroTransporte(h, 0, 9).altura, 3 * h + 1);
    // The second argument counts the volumes beyond the first and the third is the label height,
    // so 2 * 9 = 18 is added to the frame.
    EXPECT_EQ(quadroTransporte(h, 2, 9).altura, 3 * h + 1 + 18) << "three volumes: two label heights taller";
    // The band is the frame's top, its height and 2 units below it: for h = 30, 10 + 61 + 2 = 73.
    EXPECT_EQ(alturaBanda(10, quadroImposto(h)), 10 + 2 * h + 1 + 2);
  }
}

// The summary takes 10 more units above the stub's line and 20 more in the bar code stub. The page
// test finds the same 25 and 15 as the distance from the stub band's top to rliCanhoto1.
TEST(DanfeRetratoRegras, TheStubLineAndTheBarCodeStubFollowTheSummary) {
  EXPECT_EQ(linhaCanhoto(true), 25);
  EXPECT_EQ(linhaCanhoto(false), 15);
  EXPECT_EQ(alturaCanhotoBarra(true), 85);
  EXPECT_EQ(alturaCanhotoBarra(false), 65);
}

// The measuring function is passed in, so a linear one of 40 units a point makes the results
// exact. In a box of 400, sizes 12 and 11 measure 480 and 440 and are refused, while 10 measures
// exactly 400 and is accepted.
TEST(DanfeRetratoRegras, TheKeyLabelShrinksUntilItFitsButNeverBelowOnePoint) {
  const auto largura = [](int tamanho) { return tamanho * 40.0; };
  EXPECT_EQ(tamanhoFonteChave(12, 1000, largura), 12);
  EXPECT_EQ(tamanhoFonteChave(12, 400, largura), 10);
  EXPECT_EQ(tamanhoFonteChave(12, 0, largura), 1) << "a degenerate box stops at 1 point";
  EXPECT_EQ(tamanhoFonteChave(12, -50, largura), 1);
  // A starting size below the floor is raised to 1, even though 40 units do not fit in the box of
  // 10.
  EXPECT_EQ(tamanhoFonteChave(0, 10, largura), 1);
}

TEST(DanfeRetratoRegras, ComplementaryInformationSplitsAtTheLastBlankThatFits) {
  // Fitting is judged by a function the caller supplies. Counting bytes here keeps the expected
  // cuts independent of any font.
  const auto cabeAte = [](size_t n) { return [n](const std::string& s) { return s.size() <= n; }; };
  const struct {
    const char* nome;
    std::string texto;
    size_t limite;
    bool continua;
    std::string quadro, continuacao;
  } casos[] = {
      {"fits", "curto e simples", 40, false, "curto e simples", ""},
      {"no blank at all", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 10, true, "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"split at the last blank that fits", "aaa bbb ccc ddd eee", 11, true, "aaa bbb ccc", "ddd eee"},
      {"line breaks count as blanks", "aaa\r\nbbb ccc", 7, true, "aaa\r", "bbb ccc"},
      {"first word alone too long", "aaaaaaaaaaaa bb", 5, true, "", "aaaaaaaaaaaa bb"},
  };
  // The blank at the cut belongs to neither part. In the line break case "aaa\r\nbbb" is 8 long
  // and exceeds 7, so the cut falls on the "\n" and the "\r" stays at the end of the box. When not
  // even the first word fits, the box is left empty and the whole text continues elsewhere.
  for (const auto& c : casos) {
    const DivisaoObservacoes d = dividirObservacoes(c.texto, cabeAte(c.limite));
    EXPECT_EQ(d.continua, c.continua) << c.nome;
    EXPECT_EQ(d.quadro, c.quadro) << c.nome;
    EXPECT_EQ(d.continuacao, c.continuacao) << c.nome;
  }
}

// The text has 160000 characters and 20000 blanks, so halving over the blanks takes about 15
// measurements where a walk over them could take thousands. Halving relies on a longer beginning
// never fitting where a shorter one does not.
TEST(DanfeRetratoRegras, AHugeComplementaryTextIsMeasuredFewTimes) {
  std::string texto;
  for (int i = 0; i < 20000; ++i) texto += "palavra ";
  int medidas = 0;
  const auto d = dividirObservacoes(texto, [&](const std::string& s) {
    ++medidas;
    return s.size() <= 600;
  });
  EXPECT_TRUE(d.continua);
  EXPECT_LE(d.quadro.size(), 600u);
  // Nothing but the blank at the cut may be lost. The 75th blank ends a beginning of 599
  // characters, the longest within 600, and 159400 remain: 599 + 1 + 159400 = 160000.
  EXPECT_EQ(d.quadro.size() + 1 + d.continuacao.size(), texto.size());
  EXPECT_LT(medidas, 40) << "the cut is found by halving, not word by word";
}

// The rows fix which input wins. The cancelled flag overrides an authorised status, contingency
// silences the "not sent" texts but SCAN does not, and a contingency emission keeps its data
// caption even when the note is cancelled.
TEST(DanfeRetratoRegras, TheStatusTableRowByRow) {
  const struct {
    const char* nome;
    bool cancelada;
    int cStat;
    TpcnTipoEmissao tpEmis;
    bool rotuloVisivel;
    std::string rotulo, barra;
    bool protocolo;
    std::string aviso, legenda;
  } casos[] = {
      {"cancelled flag", true, 100, teNormal, true, "NF-e CANCELADA", "NF-e CANCELADA", true, "",
       "PROTOCOLO DE HOMOLOGAÇÃO DE CANCELAMENTO"},
      {"not sent, normal", false, 0, teNormal, true, "NF-E NÃO ENVIADA PARA SEFAZ", "", false,
       "NF-e NÃO PROTOCOLADA NA SEFAZ - SEM VALOR FISCAL", "PROTOCOLO DE AUTORIZAÇÃO DE USO"},
      {"not sent, SCAN", false, 0, teSCAN, true, "NF-E NÃO ENVIADA PARA SEFAZ", "", false,
       "NF-e NÃO PROTOCOLADA NA SEFAZ - SEM VALOR FISCAL", "PROTOCOLO DE AUTORIZAÇÃO DE USO"},
      {"not sent, contingency", false, 0, teContingencia, true, "", "", true, "", "DADOS DA NF-E"},
      {"authorised", false, 100, teNormal, false, "", "", true, "", "PROTOCOLO DE AUTORIZAÇÃO DE USO"},
      {"cancelled 101", false, 101, teNormal, true, "NF-e CANCELADA", "NF-e CANCELADA", true, "",
       "PROTOCOLO DE HOMOLOGAÇÃO DE CANCELAMENTO"},
      {"cancelled 135", false, 135, teNormal, true, "NF-e CANCELADA", "NF-e CANCELADA", true, "",
       "PROTOCOLO DE HOMOLOGAÇÃO DE CANCELAMENTO"},
      {"cancelled 151", false, 151, teNormal, true, "NF-e CANCELADA", "NF-e CANCELADA", true, "",
       "PROTOCOLO DE HOMOLOGAÇÃO DE CANCELAMENTO"},
      {"cancelled 155", false, 155, teNormal, true, "NF-e CANCELADA", "NF-e CANCELADA", true, "",
       "PROTOCOLO DE HOMOLOGAÇÃO DE CANCELAMENTO"},
      {"denied 110", false, 110, teNormal, true, "NF-e DENEGADA", "NF-e DENEGADA", true, "",
       "PROTOCOLO DE DENEGAÇÃO DE USO"},
      {"denied 205", false, 205, teNormal, true, "NF-e DENEGADA", "NF-e DENEGADA", true, "",
       "PROTOCOLO DE DENEGAÇÃO DE USO"},
      {"denied 301", false, 301, teNormal, true, "NF-e DENEGADA", "NF-e DENEGADA", true, "",
       "PROTOCOLO DE DENEGAÇÃO DE USO"},
      {"denied 302", false, 302, teNormal, true, "NF-e DENEGADA", "NF-e DENEGADA", true, "",
       "PROTOCOLO DE DENEGAÇÃO DE USO"},
      {"rejected", false, 539, teNormal, true, "Rejeicao: Duplicidade de NF-e", "", false, "",
       "PROTOCOLO DE AUTORIZAÇÃO DE USO"},
      {"cancelled contingency keeps its data caption", false, 101, teFSDA, true, "NF-e CANCELADA",
       "NF-e CANCELADA", true, "", "DADOS DA NF-E"},
  };
  for (const auto& c : casos) {
    // The same reason text goes into every row, so a row that does not expect it also proves that
    // it is not shown by mistake. Only the rejected row, with status 539, uses it as its label.
    const Situacao s = situacao(c.cancelada, c.cStat, "Rejeicao: Duplicidade de NF-e", c.tpEmis);
    EXPECT_EQ(s.rotuloVisivel, c.rotuloVisivel) << c.nome;
    // The label's text is compared just where it is visible, which leaves its content open for an
    // authorised note. The unsent contingency row is different: its label counts as visible but
    // must be empty.
    if (c.rotuloVisivel) {
      EXPECT_EQ(s.rotulo, c.rotulo) << c.nome;
    }
    EXPECT_EQ(s.barra, c.barra) << c.nome;
    EXPECT_EQ(s.protocoloVisivel, c.protocolo) << c.nome;
    EXPECT_EQ(s.avisoHomologacao, c.aviso) << c.nome;
    EXPECT_EQ(legendaProtocolo(c.tpEmis, false, s), c.legenda) << c.nome;
  }
}

// The flag in the middle decides between the two captions for the same emission type and status.
// On the prepared page the registration caption appears when the note has no nProt and the
// protocol comes from the DANFE's own Protocolo.
TEST(DanfeRetratoRegras, DpecCaptionDependsOnTheProtocol) {
  const Situacao s = situacao(false, 100, "", teDPEC);
  EXPECT_EQ(legendaProtocolo(teDPEC, true, s), "NÚMERO DE REGISTRO DO EPEC");
  EXPECT_EQ(legendaProtocolo(teDPEC, false, s), "PROTOCOLO DE AUTORIZAÇÃO DE USO");
}

TEST(DanfeRetratoRegras, NumberAndSeriesTexts) {
  EXPECT_EQ(textoNumero(1234, true), "Nº 000.001.234");
  EXPECT_EQ(textoNumero(1234, false), "Nº 1234");
  EXPECT_EQ(textoNumero(999999999, true), "Nº 999.999.999");
  EXPECT_EQ(textoSerie(1), "SÉRIE 001");
  EXPECT_EQ(textoSerie(0), "SÉRIE 000");
  EXPECT_EQ(textoSerie(890), "SÉRIE 890");
}

}  // namespace
