// The portrait A4 DANFE read from the prepared pages (which bands print, what their fields say,
// where they stand) and from the PDFs and print jobs the A4 printer writes.

#include "tests/fiscal/printing/danfe/danfe_retrato_paginas.h"

#include "fiscal/printing/danfe/danfe_retrato_layout.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfe_rl.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zona_da_maquina.h"
#include "tests/support/run_command.h"

#include <QImage>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace fiscal;
using namespace fiscal::printing;
using fiscal::nfe::NFe;
using platform::Currency;
namespace fs = std::filesystem;

using testsupport::Pagina;
using testsupport::ler;
using testsupport::notaNFe;
using Fixture = testsupport::DanfeRetratoFixture;

// Just the command's output is returned, so a tool that could not run shows up as a failed search
// or a missing picture in the test that called it.
std::string run(const std::string& command) { return testsupport::runCommand(command).output; }

// The search resumes one character after each match, so overlapping matches count separately: "aa"
// is found twice in "aaa". The markers searched for in this file cannot overlap themselves.
size_t contar(const std::string& texto, const std::string& trecho) {
  size_t n = 0;
  for (size_t pos = texto.find(trecho); pos != std::string::npos; pos = texto.find(trecho, pos + 1)) ++n;
  return n;
}

// Fields are read through Pagina's operator[], which answers "(ausente)" for a field that did not
// print, so a comparison also proves presence. The key is checked twice: in groups of four as text
// and as 44 plain digits in the bar code.
TEST(DanfeRetrato, TheHeaderShowsNumberSeriesKeyAndProtocol) {
  Fixture f;
  const NFe n = notaNFe();
  auto paginas = f.preparar(n);
  ASSERT_EQ(paginas.size(), 1u);
  const Pagina& p = paginas[0];
  EXPECT_EQ(p["rllNumNF1"], "Nº 000.001.234");
  EXPECT_EQ(p["rllSERIE1"], "SÉRIE 001");
  EXPECT_EQ(p["rllPageNumber"], "fl. 1/1");
  EXPECT_EQ(p["rllChave"], "3524 0112 3456 7800 0195 6500 1000 0012 3410 0001 2345");
  EXPECT_EQ(p["rllTituloProtocolo"], "PROTOCOLO DE AUTORIZAÇÃO DE USO");
  EXPECT_EQ(p["rllProtocolo"], "135240000012345 15/01/2024 10:31:00");
  EXPECT_EQ(p["rllNatOperacao"], "VENDA DE MERCADORIA");
  EXPECT_EQ(p["rllEntradaSaida"], "1");
  EXPECT_EQ(p["rllDestNome"], "Cliente Exemplo");
  EXPECT_EQ(p["rllDestCNPJ"], "98.765.432/0001-10");
  EXPECT_EQ(p["rllMsgAutenticidade1"], "Consulta de autenticidade no portal nacional da NF-e");
  EXPECT_TRUE(p.codigos.count("35240112345678000195650010000012341000012345")) << "the key bar code";
  EXPECT_FALSE(p.bandas.count("rlbCanceladaDenegada"));
  EXPECT_FALSE(p.textos.count("rllXmotivo")) << "an authorised note has no status label";

  // The setting is changed on a DANFE that has already prepared a page, so it must be read again
  // at each preparation.
  f.danfe.FormatarNumeroDocumento = false;
  EXPECT_EQ(f.preparar(n)[0]["rllNumNF1"], "Nº 1234");
}

TEST(DanfeRetrato, EmissionExitAndAuthorisationTimesAreTheIssuersWhateverZoneTheMachineKeeps) {
  // Tokyo is nine hours ahead of UTC, so a time converted through the machine's zone would print
  // 11:10:00 on the 12th and could not be mistaken for any of the expected values.
  testsupport::ZonaDaMaquina toquio("Asia/Tokyo");
  struct Caso {
    const char* uf;
    const char* data;
    const char* hora;
    const char* protocolo;
  };
  // Issued at 02:10:00 UTC (still the 11th in Brazil), authorised at Brasília time.
  const Caso casos[] = {{"SP", "11/01/2026", "23:10:00", "135240000012345 11/01/2026 23:10:02"},
                        {"AM", "11/01/2026", "22:10:00", "135240000012345 11/01/2026 22:10:02"},
                        {"AC", "11/01/2026", "21:10:00", "135240000012345 11/01/2026 21:10:02"}};
  for (const Caso& c : casos) {
    Fixture f;
    NFe n = notaNFe();
    n.Emit.EnderEmit.UF = c.uf;
    // Emission and exit are the same instant written with different offsets, 02:10 at Z and 23:10
    // at -03:00 on the day before. Both must be converted to the issuer's state: for AM, four
    // hours behind UTC, that is 22:10 on the 11th.
    n.Ide.dEmi = fiscal::DataHoraFuso({2026, 1, 12, 2, 10, 0}, "Z");
    n.Ide.dSaiEnt = fiscal::DataHoraFuso({2026, 1, 11, 23, 10, 0}, "-03:00");
    n.procNFe.dhRecbto = fiscal::DataHoraFuso({2026, 1, 11, 23, 10, 2}, "-03:00");
    const Pagina p = f.preparar(n)[0];
    EXPECT_EQ(p["rllEmissao"], c.data) << c.uf;
    EXPECT_EQ(p["rllSaida"], c.data) << c.uf;
    EXPECT_EQ(p["rllHoraSaida"], c.hora) << c.uf;
    EXPECT_EQ(p["rllProtocolo"], c.protocolo) << c.uf;
  }
}

// This follows the status rules through to the page. What the rules mark as not visible must be
// missing from the page, hence "(ausente)" for the protocol caption of a rejected or unsent note,
// although legendaProtocolo still returns a text for those cases.
TEST(DanfeRetrato, TheStatusOfTheNoteShowsInTheKeyAreaAndTheGreyBar) {
  const struct {
    const char* nome;
    bool cancelada;
    int cStat;
    std::string rotulo, barra, legenda;
  } casos[] = {
      {"cancelled flag", true, 100, "NF-e CANCELADA", "NF-e CANCELADA", "PROTOCOLO DE HOMOLOGAÇÃO DE CANCELAMENTO"},
      {"denied", false, 302, "NF-e DENEGADA", "NF-e DENEGADA", "PROTOCOLO DE DENEGAÇÃO DE USO"},
      {"rejected", false, 539, "Rejeicao: Duplicidade", "(ausente)", "(ausente)"},
      {"not sent", false, 0, "NF-E NÃO ENVIADA PARA SEFAZ", "(ausente)", "(ausente)"},
  };
  for (const auto& c : casos) {
    Fixture f;
    // Cancellation can come from the DANFE object as well as from the note's status. The first row
    // leaves the note at status 100, so the flag alone must produce the cancelled texts.
    f.danfe.Cancelada = c.cancelada;
    NFe n = notaNFe();
    n.procNFe.cStat = c.cStat;
    n.procNFe.xMotivo = "Rejeicao: Duplicidade";
    const Pagina p = f.preparar(n)[0];
    EXPECT_EQ(p["rllXmotivo"], c.rotulo) << c.nome;
    EXPECT_EQ(p["rllCanceladaDenegada"], c.barra) << c.nome;
    EXPECT_EQ(p["rllTituloProtocolo"], c.legenda) << c.nome;
    EXPECT_TRUE(p.codigos.count("35240112345678000195650010000012341000012345")) << c.nome;
    // The label sits below the bar code, so both stay legible.
    ASSERT_TRUE(p.posicoes.count("rlbCodigoBarras"));
    // Vertical positions grow downwards, so a top at or beyond the other's bottom means below it
    // without overlap.
    EXPECT_GE(p.posicoes.at("rllXmotivo").top(), p.posicoes.at("rlbCodigoBarras").bottom()) << c.nome;
    if (c.cStat == 0) {
      EXPECT_EQ(p["rllHomologacao"], "NF-e NÃO PROTOCOLADA NA SEFAZ - SEM VALOR FISCAL");
    }
  }
}

// Both contingency types go through the same path. The note still carries the protocol number set
// by notaNFe, yet the protocol field must show the contingency data code instead.
TEST(DanfeRetrato, AContingencyNotePrintsTheSecondBarCodeWithItsDataCode) {
  for (TpcnTipoEmissao tp : {teContingencia, teFSDA}) {
    Fixture f;
    NFe n = notaNFe();
    n.Ide.tpEmis = tp;
    n.Ide.dhCont = platform::DateTime(2024, 1, 15, 9, 0, 0);
    n.Ide.xJust = "Falha de comunicacao com a SEFAZ";
    // The expected code is generated from the note after its emission type is set, and before the
    // page is prepared, so that both work on the same data. It has 36 digits against the 44 of the
    // access key.
    const std::string codigo = f.componente.nfe.GerarChaveContingencia(n);
    ASSERT_EQ(codigo.size(), 36u);
    const Pagina p = f.preparar(n)[0];
    EXPECT_EQ(p["rllTituloProtocolo"], "DADOS DA NF-E") << tp;
    EXPECT_TRUE(p.codigos.count(codigo)) << tp;
    EXPECT_EQ(p["rllProtocolo"], FormatarChaveAcesso(codigo)) << tp;
    EXPECT_EQ(p["rllAvisoContingencia"], "DANFE em Contingência - Impresso em decorrência de problemas técnicos");
    // ler joins the text items of one element with a blank, so the date and the reason compare as
    // a single string even where the label breaks into lines.
    EXPECT_EQ(p["rllDadosContingencia"],
              "Data / Hora da entrada em contingência: 15/01/2024 09:00:00 Motivo contingência: "
              "Falha de comunicacao com a SEFAZ");
    EXPECT_FALSE(p.textos.count("rllMsgAutenticidade1"));
  }
}

// One note passes through three states on the same DANFE: DPEC without a protocol, DPEC with one,
// and off-line. Each preparation must start afresh, since the header fields and the contingency
// band of the earlier state must not survive into the next.
TEST(DanfeRetrato, DpecAndOffLineHeaders) {
  Fixture f;
  f.danfe.Protocolo = "EPEC 999";
  NFe n = notaNFe();
  n.Ide.tpEmis = teDPEC;
  n.procNFe.nProt.clear();
  Pagina p = f.preparar(n)[0];
  EXPECT_EQ(p["rllTituloProtocolo"], "NÚMERO DE REGISTRO DO EPEC");
  EXPECT_EQ(p["rllProtocolo"], "EPEC 999");
  EXPECT_EQ(p["rllAvisoContingencia"],
            "DANFE impresso em contingência - DPEC regularmente recebida pela Receita Federal do Brasil");
  // Protocolo still holds "EPEC 999" here. Once the note has its own protocol number that number
  // wins, and the contingency notice gives way to the usual authenticity messages.
  n.procNFe.nProt = "135240000012345";
  p = f.preparar(n)[0];
  EXPECT_EQ(p["rllTituloProtocolo"], "PROTOCOLO DE AUTORIZAÇÃO DE USO");
  EXPECT_EQ(p["rllProtocolo"], "135240000012345 15/01/2024 10:31:00");
  EXPECT_FALSE(p.bandas.count("rlbAvisoContingencia"));
  EXPECT_TRUE(p.textos.count("rllMsgAutenticidade2"));
  EXPECT_FALSE(p.textos.count("rllMsgAutenticidade3"));

  n.Ide.tpEmis = teOffLine;
  p = f.preparar(n)[0];
  // The empty string means that the field was printed with nothing in it, since a field left out
  // would read "(ausente)". It must be empty although both the note and the DANFE still hold a
  // protocol.
  EXPECT_EQ(p["rllProtocolo"], "") << "no protocol";
  EXPECT_FALSE(p.textos.count("rllMsgAutenticidade1"));
}

// A spacing of 7 is raised to the minimum line of 12, while 20 is used as it is.
TEST(DanfeRetrato, ItemLinesFollowEspacoEntreProdutosAndAlternateTheirColour) {
  const struct { int espaco; double altura; } casos[] = {{7, 12}, {20, 20}};
  for (const auto& c : casos) {
    Fixture f;
    f.danfe.EspacoEntreProdutos = c.espaco;
    f.danfe.AlternaCoresProdutos = true;
    const Pagina p = f.preparar(notaNFe(3))[0];
    EXPECT_DOUBLE_EQ(p.posicoes.at("rlbItens").height(), c.altura) << c.espaco;
    EXPECT_EQ(p.vezes.at("rliFundoItem"), 1) << "only the second of three lines is highlighted";
    EXPECT_EQ(p["txtCodigo"], "P1 P2 P3");
  }
}

// With 120 items the note cannot fit on one page. The issuer's band repeats on page two, while the
// recipient and the additional data belong to the first page alone. The exact page count is left
// open, so the total in "fl. 2/n" is taken from the pages read.
TEST(DanfeRetrato, LaterPagesContinueTheItemsWithoutTheFirstPageBlocks) {
  Fixture f;
  const auto paginas = f.preparar(notaNFe(120));
  ASSERT_GE(paginas.size(), 2u);
  EXPECT_EQ(paginas[0]["lblDadosDoProduto"], "DADOS DO PRODUTO / SERVIÇOS");
  EXPECT_TRUE(paginas[0].bandas.count("rlbDadosAdicionais"));
  EXPECT_EQ(paginas[1]["lblDadosDoProduto"], "CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS");
  EXPECT_FALSE(paginas[1].bandas.count("rlbDadosAdicionais"));
  EXPECT_FALSE(paginas[1].bandas.count("rlbDestinatario"));
  EXPECT_TRUE(paginas[1].bandas.count("rlbEmitente"));
  EXPECT_EQ(paginas[1]["rllPageNumber"], "fl. 2/" + std::to_string(paginas.size()));
}

TEST(DanfeRetrato, LongComplementaryInformationContinuesAfterTheItems) {
  std::string longo;
  // The numbered words add up to 1990 characters with a blank after each, so the text is too long
  // for the box but has many places to be cut.
  for (int i = 0; i < 150; ++i) longo += "observacao" + std::to_string(i) + " ";
  const struct { const char* nome; std::string texto; bool primeira; bool continua; size_t pagina; } casos[] = {
      {"fits", "Pedido 123", false, false, 0},
      {"too long, continued on page 2", longo, false, true, 1},
      {"too long, allowed on page 1", longo, true, true, 0},
      {"no blank at all", std::string(3000, 'X'), false, true, 1},
  };
  for (const auto& c : casos) {
    Fixture f;
    f.danfe.ImprimeContinuacaoDadosAdicionaisPrimeiraPagina = c.primeira;
    NFe n = notaNFe(2);
    n.InfAdic.infCpl = c.texto;
    const auto paginas = f.preparar(n);
    bool achou = false;
    for (size_t i = 0; i < paginas.size(); ++i) {
      // The search does not stop at the first page found, so a continuation band that also
      // appeared on another page would fail the page comparison below.
      if (!paginas[i].bandas.count("rlbContinuacaoInformacoesComplementares")) continue;
      achou = true;
      EXPECT_EQ(i, c.pagina) << c.nome;
    }
    EXPECT_EQ(achou, c.continua) << c.nome;
    // Without a blank there is no place to cut, so dividirObservacoes leaves the box empty and
    // passes all 3000 characters to the continuation.
    if (c.texto.find(' ') == std::string::npos && c.continua) {
      EXPECT_EQ(paginas[0]["rlmDadosAdicionais"], "") << "the box stays empty";
    }
  }
}

// The heights repeat the figures of the grid rules, measured here on the prepared bands. The 61st
// instalment is dropped: the last field printed is number 60.
TEST(DanfeRetrato, InstalmentAndPaymentGridsGrowByRowAndKeepTheirSlotLimit) {
  const struct { int quantidade; double quadro, banda; int ultimo; } casos[] = {
      {1, 27, 44, 1}, {5, 40, 57, 5}, {61, 209, 226, 60}};
  for (const auto& c : casos) {
    Fixture f;
    NFe n = notaNFe(1);
    for (int i = 0; i < c.quantidade; ++i) {
      auto& d = n.Cobr.Dup.New();
      d.nDup = std::to_string(i + 1);
      d.dVenc = platform::DateTime(2024, 2, 15);
      d.vDup = Currency::fromInt(10);
    }
    const Pagina p = f.preparar(n)[0];
    EXPECT_DOUBLE_EQ(p.posicoes.at("rlbFatura").height(), c.banda) << c.quantidade;
    EXPECT_DOUBLE_EQ(p.posicoes.at("rlbFaturaQuadro").height(), c.quadro) << c.quantidade;
    EXPECT_EQ(p["rllFatNum" + std::to_string(c.ultimo)], std::to_string(c.ultimo));
    // The field after the last one must be missing altogether, not blank: unused slots do not
    // print, and nothing prints beyond the slot limit.
    EXPECT_EQ(p["rllFatNum" + std::to_string(c.ultimo + 1)], "(ausente)");
    EXPECT_EQ(p["rllFatData1"], "15/02/2024");
    EXPECT_EQ(p["rllFatValor1"], "10,00");
  }

  Fixture f;
  NFe n = notaNFe(1);
  for (int i = 0; i < 17; ++i) {
    auto& pg = n.pag.New();
    pg.tPag = fpDinheiro;
    pg.vPag = Currency::fromInt(1);
  }
  EXPECT_FALSE(f.preparar(n)[0].bandas.count("rlbPagamentoReal")) << "payments show only as a grid";
  // The grid appears once this option is set, with the same note and DANFE as before, so the
  // option alone makes the difference.
  f.danfe.ExibeCampoDePagamento = fiscal::printing::eipQuadro;
  const Pagina p = f.preparar(n)[0];
  // Of 17 payments 16 have a slot, which makes four rows: 27 + 3 * 13 = 66. Payment fields are
  // numbered from zero, unlike the instalment ones, so the last printed is 15.
  EXPECT_DOUBLE_EQ(p.posicoes.at("rlbPagamentoRealQuadro").height(), 27 + 13 * 3);
  EXPECT_EQ(p["RLPagValor15"], "1,00");
  EXPECT_EQ(p["RLPagValor16"], "(ausente)");
  EXPECT_EQ(p["RLPagDescricao0"], "Dinheiro");
}

// The note has 120 items so that there is a second page on which the stub must not appear, whether
// it stands at the top or at the bottom of the first.
TEST(DanfeRetrato, TheStubOpensOrClosesPageOneOnly) {
  const struct { bool resumo; fiscal::printing::TPosRecibo pos; double linha; } casos[] = {
      {true, fiscal::printing::prCabecalho, 25}, {false, fiscal::printing::prCabecalho, 15},
      {true, fiscal::printing::prRodape, 25}};
  for (const auto& c : casos) {
    Fixture f;
    f.danfe.ExibeResumoCanhoto = c.resumo;
    f.danfe.PosCanhoto = c.pos;
    const auto paginas = f.preparar(notaNFe(120));
    ASSERT_GE(paginas.size(), 2u);
    const Pagina& p = paginas[0];
    const QRectF canhoto = p.posicoes.at("rlbReciboHeader");
    // Positions are on the page, so the band's own top is subtracted to get the distance that
    // linhaCanhoto gives: 25 with the summary and 15 without.
    EXPECT_DOUBLE_EQ(p.posicoes.at("rliCanhoto1").top() - canhoto.top(), c.linha);
    EXPECT_EQ(p["rllRecebemosDe"],
              "RECEBEMOS DE Loja Exemplo Ltda OS PRODUTOS / SERVIÇOS CONSTANTES DA NOTA FISCAL INDICADO AO LADO");
    EXPECT_EQ(p.textos.count("rllResumo"), c.resumo ? 1u : 0u);
    if (c.resumo) {
      // The expected total comes from a separate notaNFCe with the same 120 items. This works
      // because notaNFe starts from that note and leaves its totals untouched.
      EXPECT_EQ(p["rllResumo"],
                "EMISSÃO: 15/01/2024  -  DEST. / REM.: Cliente Exemplo  -  VALOR TOTAL: R$ " +
                    std::string(textoMonetario(testsupport::notaNFCe(120).Total.ICMSTot.vNF)));
    }
    EXPECT_EQ(p["rllNumNF0"], "Nº 000.001.234");
    if (c.pos == fiscal::printing::prCabecalho) {
      EXPECT_LT(canhoto.top(), p.posicoes.at("rlbEmitente").top());
      EXPECT_LT(p.posicoes.at("rlbDivisaoRecibo").top(), p.posicoes.at("rlbEmitente").top());
    } else {
      // At the foot the order is reversed: the stub comes after the additional data and after the
      // dividing band, so the cut line still lies between the stub and the rest of the page.
      EXPECT_GT(canhoto.top(), p.posicoes.at("rlbDadosAdicionais").top());
      EXPECT_GT(canhoto.top(), p.posicoes.at("rlbDivisaoRecibo").top());
    }
    EXPECT_FALSE(paginas[1].bandas.count("rlbReciboHeader"));
    EXPECT_FALSE(paginas[1].bandas.count("rlbDivisaoRecibo"));
  }
}

TEST(DanfeRetrato, LogoAndWatermarkFromTheirFilesOrNothing) {
  testsupport::TempDir dir;
  // One picture, written to the temporary directory, serves as both logo and watermark, so the
  // cases differ just in which setting points to it. The file must exist before any page is
  // prepared.
  const std::string figura = (dir.path() / "logo.png").string();
  QImage img(40, 20, QImage::Format_RGB32);
  img.fill(Qt::blue);
  ASSERT_TRUE(img.save(QString::fromStdString(figura)));
  const struct {
    const char* nome;
    std::string logo, marca;
    bool logoEmCima, temLogo, temMarca;
    double nomeEsquerda;
  } casos[] = {
      {"none", "", "", false, false, false, 4},
      {"logo beside the name", figura, "", false, true, false, 98},
      {"logo above the name", figura, "", true, true, false, 8},
      {"watermark path naming no file", "", (dir.path() / "nada.png").string(), false, false, false, 4},
      {"watermark", "", figura, false, false, true, 4},
  };
  // The issuer's name starts 4 from the band's edge with no logo, moves to 98 to clear a logo
  // beside it, and to 8 under a logo above it. A watermark leaves it at 4, and a watermark path
  // that names no file prints nothing and raises nothing.
  for (const auto& c : casos) {
    Fixture f;
    f.danfe.Logo = c.logo;
    f.danfe.MarcadAgua = c.marca;
    f.danfe.LogoemCima = c.logoEmCima;
    const Pagina p = f.preparar(notaNFe(1))[0];
    EXPECT_EQ(p.posicoes.count("rliLogo"), c.temLogo ? 1u : 0u) << c.nome;
    EXPECT_EQ(p.posicoes.count("rliMarcaDagua"), c.temMarca ? 1u : 0u) << c.nome;
    // The band's left edge is subtracted so that the expected figures do not depend on the page
    // margin.
    const double margem = p.posicoes.at("rlbEmitente").left();
    EXPECT_DOUBLE_EQ(p.posicoes.at("rlmEmitente").left() - margem, c.nomeEsquerda) << c.nome;
  }
}

TEST(DanfeRetrato, RoleTagsTakeTheirFontsFromFonte) {
  using platform::report::FontSpec;
  // The default Fonte, used in two rows, stands for the Times case, while these two change the
  // face. Courier keeps the default sizes, so that its one-point reduction can be seen: a value
  // prints at 7 where Times gives 8.
  Fonte arial;
  arial.Nome = nfArial;
  arial.Negrito = true;
  arial.TamanhoFonteDemaisCampos = 10;
  arial.TamanhoFonteInformacoesComplementares = 6;
  Fonte courier;
  courier.Nome = nfCourierNew;
  const struct {
    const char* nome;
    int tag;
    FontSpec desenho;
    Fonte fonte;
    FontSpec esperada;
  } casos[] = {
      {"values take face, boldness and size", 703, {"Arial", 0, 11, true}, arial, {"Arial", 10, 0, true}},
      {"values under Times are regular by default", 703, {"Arial", 0, 11, true}, Fonte{}, {"Times New Roman", 8, 0, false}},
      {"complementary memos keep their face", 20, {"Times New Roman", 0, 9}, arial, {"Times New Roman", 6, 0}},
      {"captions take the face only", 10, {"Arial", 0, 7}, Fonte{}, {"Times New Roman", 0, 7}},
      {"Courier shrinks values one point", 703, {"Arial", 0, 11, true}, courier, {"Courier New", 7, 0, false}},
      {"Courier reaches complementary memos too", 20, {"Times New Roman", 0, 9}, courier, {"Courier New", 8, 0}},
  };
  // A size taken from Fonte goes into the second member of FontSpec and clears the third, which
  // held the design's size: 11 becomes 0 when 10 is set. A caption takes the new face alone and
  // keeps its 7 in the third.
  for (const auto& c : casos) EXPECT_EQ(fonteDoPapel(c.tag, c.desenho, c.fonte), c.esperada) << c.nome;
}

TEST(DanfeRetrato, ThreeNotesPrintAsOneJobEachCountingItsOwnPages) {
  testsupport::TempDir dir;
  const std::string arquivo = (dir.path() / "laser.pdf").string();
  const std::string mapa = "Laser=" + arquivo;
  // The variable maps the printer name "Laser" to a PDF file. It must be set before
  // fromEnvironment reads it, and the name must match Impressora below.
  testsupport::ScopedEnv env("CORVANEX_PRINTERS", mapa.c_str());
  Fixture f;
  f.danfe.setPrinters(platform::printers::Printers::fromEnvironment());
  f.danfe.Impressora = "Laser";
  f.danfe.MostraPreview = false;
  for (int i = 0; i < 3; ++i) f.componente.notas.notas.push_back(notaNFe(2));
  f.danfe.ImprimirDANFE();
  const std::string texto = run("pdftotext '" + arquivo + "' -");
  // Finding "fl. 1/1" three times shows that numbering restarts with each note; one count over the
  // whole job would give "fl. 1/3" and so on. That the file has three pages in all shows they went
  // out as one job.
  EXPECT_EQ(contar(texto, "fl. 1/1"), 3u) << texto;
  const std::string info = run("pdfinfo '" + arquivo + "'");
  // The newline is part of the search, so a count such as 30 cannot pass for 3.
  EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
}

TEST(DanfeRetrato, PdfsWithoutANoteAreOneFilePerNoteWithTitleAndKeywords) {
  testsupport::TempDir dir;
  Fixture f;
  f.danfe.setPathPDF(dir.path().string());
  NFe a = notaNFe(1), b = notaNFe(1);
  // The second note needs its own ID because the file name is made from the key, the ID without
  // its "NFe" prefix. With the same key both notes would write to one path.
  b.infNFe.ID = "NFe35240112345678000195550010000012351000012346";
  b.Ide.nNF = 1235;
  f.componente.notas.notas = {a, b};
  f.danfe.ImprimirDANFEPDF();
  EXPECT_EQ(f.danfe.IndexImpressaoIndividual, 0);
  const std::string pa = (dir.path() / "35240112345678000195650010000012341000012345-nfe.pdf").string();
  const std::string pb = (dir.path() / "35240112345678000195550010000012351000012346-nfe.pdf").string();
  // The paths are listed in the order of the notes, separated by CR LF and with none after the
  // last.
  EXPECT_EQ(f.danfe.ArquivoPDF(), pa + "\r\n" + pb);
  ASSERT_TRUE(fs::is_regular_file(pa));
  ASSERT_TRUE(fs::is_regular_file(pb));
  const std::string info = run("pdfinfo '" + pb + "'");
  EXPECT_NE(info.find("DANFE - Nota fiscal nº 000.001.235"), std::string::npos) << info;
  EXPECT_NE(info.find("Número:000.001.235; Data de emissão: 15/01/2024; Destinatário: Cliente Exemplo"),
            std::string::npos)
      << info;
  EXPECT_NE(run("pdftotext '" + pb + "' -").find("SÉRIE 001"), std::string::npos);

  // The key bar code of the page, read back from its picture.
  run("pdftoppm -r 200 -gray -png -singlefile '" + pa + "' '" + (dir.path() / "pagina").string() + "'");
  // The tool adds ".png" to the name it was given. A null image here means that the page was not
  // rendered, which is why the test stops before decoding.
  QImage pagina(QString::fromStdString((dir.path() / "pagina.png").string()));
  ASSERT_FALSE(pagina.isNull());
  // The reader is told to expect one luminance byte per pixel, which this format guarantees. The
  // row length is passed explicitly because QImage pads its rows to a multiple of four bytes.
  pagina = pagina.convertToFormat(QImage::Format_Grayscale8);
  const auto lido = ZXing::ReadBarcode(
      ZXing::ImageView(pagina.constBits(), pagina.width(), pagina.height(), ZXing::ImageFormat::Lum, pagina.bytesPerLine()),
      ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::Code128));
  ASSERT_TRUE(lido.isValid());
  EXPECT_EQ(lido.text(), "35240112345678000195650010000012341000012345");

  std::stringstream stream;
  f.danfe.ImprimirDANFEPDF(stream);
  // Searching backwards from position 0 can match just at the start, so this checks that the
  // stream begins with the PDF signature.
  EXPECT_EQ(stream.str().rfind("%PDF", 0), 0u);
  EXPECT_EQ(contar(stream.str(), "%PDF-"), 1u) << "the stream holds only the last note's PDF";
}

// The two situations are kept apart: a DANFE never linked to a component raises the exception,
// while a linked component with an empty list of notes simply produces nothing.
TEST(DanfeRetrato, WithoutANoteTheComponentMustBeLinkedButMayHoldNone) {
  FyxoNFeDANFeRL solto;
  try {
    solto.ImprimirDANFE();
    // Reached just when the call above did not throw, so a silent return counts as a failure too.
    FAIL();
  } catch (const EFyxoNFeException& e) {
    EXPECT_EQ(std::string(e.what()), "Componente FyxoNFe não atribuído");
  }
  Fixture f;
  f.danfe.MostraPreview = true;  // no preview port: reaching it would raise
  EXPECT_NO_THROW(f.danfe.ImprimirDANFE());
  EXPECT_NO_THROW(f.danfe.ImprimirDANFEPDF());
  EXPECT_TRUE(f.danfe.ArquivoPDF().empty());
}

}  // namespace
