// The NFC-e receipt, read from the prepared report: which bands print and what their texts say,
// for the notes and settings that change them; and the receipt as PDF and on a printer by name.

#include "tests/fiscal/printing/danfe/componente_nfce.h"
#include "tests/fiscal/printing/danfe/nota_nfce.h"

#include "fiscal/printing/danfe/fyxo_nfe_danfce_fortes.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/recording_preview.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zona_da_maquina.h"
#include "tests/support/run_command.h"

#include <QBuffer>
#include <QImage>

// The reader's texts as UTF-8, as every test of this program reads them.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace fiscal::printing;
using fiscal::nfe::NFe;
using platform::Currency;
namespace fs = std::filesystem;

// What a prepared receipt shows: the bands printed and the text of each element (memo lines
// joined by a blank).
struct Recibo {
  // Names without what precedes the first blank in the item's band text.
  std::set<std::string> bandas;
  // An element printed once for each item gathers them all under its one name: lTotalItem reads
  // "10,00 10,00" for two items.
  std::map<std::string, std::string> textos;
  // The colour of the last text drawn for each element.
  std::map<std::string, QColor> cores;
  std::set<std::string> codigos;  // the texts of the QR codes drawn
  std::map<std::string, QRectF> posicoes;  // the first rectangle of each element
  double alturaPagina = 0;
  size_t paginas = 0;

  bool tem(const std::string& e) const { return textos.count(e) > 0; }
  // The marker for an absent element lets a table of expected texts also state that something must
  // not print. An element that printed an empty text gives "" instead, so the two cases stay
  // apart.
  std::string operator[](const std::string& e) const {
    auto it = textos.find(e);
    return it == textos.end() ? std::string("(ausente)") : it->second;
  }
};

// Flattens all pages into one Recibo, so the tests need not know on which page something fell. The
// items are taken in drawing order, which fixes the order of the joined texts.
Recibo ler(const platform::report::PreparedReport& r) {
  Recibo out;
  out.paginas = r.pages.size();
  for (const auto& page : r.pages) {
    out.alturaPagina = page.height;
    for (const auto& it : page.items) {
      using K = platform::report::DrawItem::Kind;
      // emplace keeps the first rectangle when a name comes again, while the colour further down
      // is overwritten each time.
      if (!it.element.empty()) out.posicoes.emplace(it.element, it.rect);
      if (it.kind == K::Band) {
        // With no blank in the name, find gives npos, npos + 1 wraps to 0 and the whole name is
        // kept.
        out.bandas.insert(it.band.substr(it.band.find(' ') + 1));
      } else if (it.kind == K::Text) {
        std::string& t = out.textos[it.element];
        // The blank depends on what has been gathered so far: "" then "A" gives "A", but "A" then
        // "" gives "A " with a trailing blank, which some expected texts show.
        t += (t.empty() ? "" : " ") + it.text;
        out.cores[it.element] = it.colour;
      } else if (it.kind == K::Modules) {
        out.codigos.insert(it.text);
      }
    }
  }
  return out;
}

// Only the output is kept, so a tool that fails shows up in the checks on what it should have
// printed or written.
std::string run(const std::string& command) { return testsupport::runCommand(command).output; }

// The printer is given the address of componente.nfe. The order of the members makes the component
// be built before the printer and destroyed after it.
struct Fixture {
  testsupport::ComponenteNFCe componente;
  FyxoNFeDANFCeFortes recibo;
  Fixture() { recibo.SetFyxoNFE(&componente.nfe); }
};

// Prepares a note of two items with a fresh component and printer. arrange runs after the note is
// filled and before Preparar, so its changes override the defaults. The Recibo holds its own
// copies and outlives the fixture; the two flags go to Preparar as they are.
Recibo preparar(const std::function<void(FyxoNFeDANFCeFortes&, NFe&)>& arrange, bool cancelado = false,
                bool resumido = false) {
  Fixture f;
  NFe n = testsupport::notaNFCe(2);
  arrange(f.recibo, n);
  return ler(f.recibo.Preparar(&n, cancelado, resumido));
}

TEST(DanfceFortes, AnAuthorisedSaleReceiptShowsEveryPartOfTheSale) {
  const Recibo r = preparar([](auto&, auto&) {});
  for (const char* banda : {"rlbDadosCliche", "rlbMsgDANFe", "rlbLegenda", "rlbDetItem", "rlbGap", "rlbTotal",
                            "rlbPagamentoTitulo", "rlbPagamento", "rlbChaveDeAcesso", "rlbConsumidor",
                            "rlbMensagemFiscal", "rlbQRCode", "rlbRodape"})
    EXPECT_TRUE(r.bandas.count(banda)) << banda;
  // These bands must take up no paper in a plain sale: there is no discount, freight, surcharge or
  // change, the note is authorised, and the QR code is not set to print at the side.
  for (const char* banda : {"rlbMsgContingencia", "rlbDescItem", "rlbFreteItem", "rlbOutroItem", "rlbTotalDesconto",
                            "rlbTotalFrete", "rlbTotalAcrescimo", "rlbTotalAPagar", "rlbTroco", "rlbQRLateral"})
    EXPECT_FALSE(r.bandas.count(banda)) << banda;
  EXPECT_EQ(r["lRazaoSocial"], "CNPJ: 12.345.678/0001-95 Loja Exemplo Ltda");
  EXPECT_EQ(r["lEndereco"], "Rua das Flores, 100 Centro - São Paulo - SP 01001-000 I.E.: 111.222.333.444");
  EXPECT_FALSE(r.tem("lNomeFantasia"));
  EXPECT_EQ(r["mLinhaItem"], "001 P1 Produto de teste 1 002 P2 Produto de teste 2");
  EXPECT_EQ(r["lTotalItem"], "10,00 10,00");
  // Counts the item lines, not the units sold: the first item alone has quantity 2.
  EXPECT_EQ(r["lQtdTotalItensVal"], "002");
  EXPECT_EQ(r["lTotal"], "20,00");
  EXPECT_EQ(r["lMeioPagamento"], "Dinheiro  ");
  EXPECT_EQ(r["lPagamento"], "20,00");
  EXPECT_EQ(r["lTitConsulteChave"], "Consulte pela Chave de Acesso em");
  EXPECT_EQ(r["lURLConsulta"], "https://www.nfce.fazenda.sp.gov.br/consulta");
  EXPECT_EQ(r["lChaveDeAcesso"], "3524 0112 3456 7800 0195 6500 1000 0012 3410 0001 2345");
  EXPECT_EQ(r["lConsumidor"], "CONSUMIDOR NÃO IDENTIFICADO");
  EXPECT_FALSE(r.tem("lNomeConsumidor"));
  EXPECT_EQ(r["lNumeroSerie"], "NFC-e nº 000001234 Série 001 15/01/2024 10:30:00");
  EXPECT_EQ(r["lProtocolo"], "Protocolo de Autorização: 135240000012345");
  EXPECT_EQ(r["lDataAutorizacao"], "Data de Autorização 15/01/2024 10:31:05");
  EXPECT_FALSE(r.tem("lCancelada"));
  EXPECT_FALSE(r.tem("lTitLei12741"));
  // Comparing the whole set also shows that no second code with another text is drawn.
  EXPECT_EQ(r.codigos, std::set<std::string>{testsupport::notaNFCe().infNFeSupl.qrCode});
  EXPECT_EQ(r.paginas, 1u);
}

// An empty procNFe reads differently by emission mode. Offline, the key still prints, along with
// the pending notice; in normal mode the warning that the note was not sent takes the key's place.
// The via ends the number line in these two cases, but not for a note that has its protocol. Each
// case lists only the elements it is about.
TEST(DanfceFortes, ContingencyHomologationAndNotesNeverSentSayWhatTheyAre) {
  struct Case {
    const char* name;
    std::function<void(FyxoNFeDANFCeFortes&, NFe&)> arrange;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {"contingency without protocol",
       [](auto&, auto& n) { n.Ide.tpEmis = fiscal::teOffLine; n.procNFe = {}; },
       {{"lMsgContingencia", "EMITIDA EM CONTINGÊNCIA Pendente de Autorização"},
        {"lContingencia", "EMITIDA EM CONTINGÊNCIA Pendente de Autorização"},
        {"lNumeroSerie", "NFC-e nº 000001234 Série 001 15/01/2024 10:30:00 Via Empresa"},
        {"lProtocolo", "(ausente)"},
        {"lChaveDeAcesso", "3524 0112 3456 7800 0195 6500 1000 0012 3410 0001 2345"}}},
      {"normal mode never sent",
       [](auto& p, auto& n) { n.procNFe = {}; p.ViaConsumidor = true; },
       {{"lMsgContingencia", "(ausente)"},
        {"lContingencia", "(ausente)"},
        {"lNumeroSerie", "NFC-e nº 000001234 Série 001 15/01/2024 10:30:00 Via Consumidor"},
        {"lChaveDeAcesso", "NFC-E NÃO ENVIADA PARA SEFAZ"}}},
      {"homologation",
       [](auto&, auto& n) { n.Ide.tpAmb = fiscal::taHomologacao; n.procNFe.xMsg = "Mensagem do fisco"; },
       {{"lMsgContingencia", "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO SEM VALOR FISCAL"},
        {"lMensagemFiscal", "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO SEM VALOR FISCAL Mensagem do fisco"}}},
      {"plain number", [](auto& p, auto&) { p.FormatarNumeroDocumento = false; },
       {{"lNumeroSerie", "NFC-e nº 1234 Série 001 15/01/2024 10:30:00"}}},
  };
  for (const auto& c : cases) {
    const Recibo r = preparar(c.arrange);
    for (const auto& [elemento, texto] : c.expected) EXPECT_EQ(r[elemento], texto) << c.name << ": " << elemento;
  }
  const Recibo naoEnviada = preparar([](auto&, auto& n) { n.procNFe = {}; });
  // at() throws if the element did not print, so this also needs the warning to be there.
  EXPECT_EQ(naoEnviada.cores.at("lChaveDeAcesso"), QColor(Qt::red));
}

TEST(DanfceFortes, TheConsumerIsNamedByCpfCnpjForeignIdOrNotAtAll) {
  // nome and nomeImpresso differ only in the last case: with neither a document number nor a
  // foreign id the name is left out, while the address still prints.
  struct Case {
    const char* name;
    std::string cnpjcpf, estrangeiro, nome;
    std::string consumidor, nomeImpresso;
  } cases[] = {
      {"CPF", "12345678909", "", "Maria", "CONSUMIDOR CPF: 123.456.789-09", "Maria"},
      {"CNPJ", "12345678000195", "", "Empresa", "CONSUMIDOR CNPJ: 12.345.678/0001-95", "Empresa"},
      {"foreign id", "", "AB123", "John", "CONSUMIDOR Id. Estrangeiro: AB123", "John"},
      {"none", "", "", "Ignorado", "CONSUMIDOR NÃO IDENTIFICADO", "(ausente)"},
  };
  for (const auto& c : cases) {
    const Recibo r = preparar([&](auto&, auto& n) {
      n.Dest.CNPJCPF = c.cnpjcpf;
      n.Dest.idEstrangeiro = c.estrangeiro;
      n.Dest.xNome = c.nome;
      // The blanks around the street test the trimming: " Rua A ", "5" and "Campinas" must join
      // with single blanks, and the address parts left unset must add none.
      n.Dest.EnderDest.xLgr = " Rua A ";
      n.Dest.EnderDest.nro = "5";
      n.Dest.EnderDest.xMun = "Campinas";
    });
    EXPECT_EQ(r["lConsumidor"], c.consumidor) << c.name;
    EXPECT_EQ(r["lNomeConsumidor"], c.nomeImpresso) << c.name;
    EXPECT_EQ(r["lEnderecoConsumidor"], "Rua A 5 Campinas") << c.name;
  }
}

// By default the description goes to mLinhaItem and the quantity, unit and price to
// mLinhaTotalItem. One line puts all of it, total included, in mLinhaItem; two lines keep the
// total in lTotalItem and the quantity out of mLinhaItem.
TEST(DanfceFortes, TheThreeItemLayouts) {
  const auto longo = [](auto& n) { n.Det[0].Prod.xProd = "Produto com uma descrição bem longa para caber numa linha"; };
  const Recibo normal = preparar([&](auto& p, auto& n) {
    longo(n);
    n.Det[0].infAdProd = "cor azul";
    (void)p;
  });
  // The cut is at 80 bytes, not 80 characters, as accented letters take two bytes in UTF-8;
  // cutting both sides alike keeps the comparison fair.
  EXPECT_EQ(normal["mLinhaItem"].substr(0, 80),
            std::string("001 P1 Produto com uma descrição bem longa para caber numa linha cor azul 002 P2").substr(0, 80));
  EXPECT_EQ(normal["mLinhaTotalItem"].find('|'), std::string::npos);
  // rfind with position 0 looks only at the start of the text, so a result of 0 means "begins
  // with".
  EXPECT_EQ(normal["mLinhaTotalItem"].rfind("  ", 0), 0u) << "the quantity is spread right: " << normal["mLinhaTotalItem"];
  EXPECT_NE(normal["mLinhaTotalItem"].find(" 2 "), std::string::npos) << normal["mLinhaTotalItem"];
  EXPECT_NE(normal["mLinhaTotalItem"].find(" UN X 5,00 "), std::string::npos) << normal["mLinhaTotalItem"];

  const Recibo umaLinha = preparar([&](auto& p, auto& n) { longo(n); p.setImprimeEmUmaLinha(true); });
  EXPECT_FALSE(umaLinha.tem("mLinhaTotalItem"));
  EXPECT_FALSE(umaLinha.tem("lTotalItem"));
  const std::string linha = umaLinha["mLinhaItem"];
  EXPECT_EQ(linha.rfind("001 P1 Produto com", 0), 0u) << linha;
  // The figures must survive whole while the description gives way: its tail is gone, but
  // quantity, unit, price and total are all there.
  EXPECT_NE(linha.find(" 2 UN X 5,00 10,00"), std::string::npos) << linha;
  EXPECT_EQ(linha.find("caber numa linha"), std::string::npos) << "the description is cut to fit: " << linha;

  const Recibo duasLinhas = preparar([&](auto& p, auto& n) { longo(n); p.setImprimeEmDuasLinhas(true); });
  EXPECT_EQ(duasLinhas["lTotalItem"], "10,00 10,00");
  EXPECT_EQ(duasLinhas["mLinhaItem"].find("2 UN X"), std::string::npos);
}

TEST(DanfceFortes, DiscountFreightAndSurchargeBandsOfItemsAndTotals) {
  // Item 1 is 10,00 - 1,00 = 9,00. Item 2 is 10,00 + 2,00 + 0,50 = 12,50, a net value printed
  // once, beside the last adjustment. The note is 20,00 - 1,00 + 2,00 + 0,50 = 21,50, and 50,00
  // paid leaves 28,50 of change.
  const Recibo r = preparar([](auto&, auto& n) {
    auto& a = n.Det[0].Prod;
    a.vDesc = Currency::fromInt(1);
    auto& b = n.Det[1].Prod;
    b.vFrete = Currency::fromInt(2);
    b.vOutro = Currency::fromDouble(0.5);
    n.Total.ICMSTot.vDesc = Currency::fromInt(1);
    n.Total.ICMSTot.vFrete = Currency::fromInt(2);
    n.Total.ICMSTot.vOutro = Currency::fromDouble(0.5);
    n.Total.ICMSTot.vNF = Currency::fromDouble(21.5);
    n.pag[0].vPag = Currency::fromInt(50);
    n.pag.vTroco = Currency::fromDouble(28.5);
  });
  EXPECT_EQ(r["lDesconto"], "-1,00");
  EXPECT_EQ(r["lDescValLiq"], "9,00");
  EXPECT_EQ(r["lFreteItem"], "+2,00");
  EXPECT_FALSE(r.tem("lFreteItemValLiq")) << "a surcharge follows";
  EXPECT_EQ(r["lOutro"], "+0,50");
  EXPECT_EQ(r["lOutroValLiq"], "12,50");
  EXPECT_EQ(r["lTotalDesconto"], "-1,00");
  EXPECT_EQ(r["lTotalFrete"], "+2,00");
  EXPECT_EQ(r["lTotalAcrescimo"], "+0,50");
  EXPECT_EQ(r["lTotalAPagar"], "21,50");
  EXPECT_EQ(r["lTroco"], "28,50");

  // The item still carries its discount, so the missing band is due to the option alone.
  const Recibo semDesc = preparar([](auto& p, auto& n) {
    p.ImprimeDescAcrescItem = false;
    n.Det[0].Prod.vDesc = Currency::fromInt(1);
  });
  EXPECT_FALSE(semDesc.bandas.count("rlbDescItem"));
}

TEST(DanfceFortes, ChangeComesFromTheComponentWhenTheNoteHasNone) {
  // The note is 20,00 paid with 20,00, so the 5,00 can only come from the printer's own vTroco.
  const Recibo r = preparar([](auto& p, auto&) { p.vTroco = Currency::fromInt(5); });
  EXPECT_EQ(r["lTitTroco"], "Troco R$");
  EXPECT_EQ(r["lTroco"], "5,00");
}

TEST(DanfceFortes, TheTaxLineFollowsImprimeTributos) {
  // The total mode prints the note's vTotTrib, 3,45. The separate mode adds up the printer's own
  // parts, 1,20 + 0,00 + 0,00 = 1,20, and ignores vTotTrib; when the parts are all zero it prints
  // the same line as the total mode.
  struct Case {
    const char* name;
    TpcnTributos modo;
    double federal;
    std::string expected;
  } cases[] = {
      {"total", trbNormal, 0, "Tributos Totais Incidentes(Lei Federal 12.741/12): R$ 3,45"},
      {"separate with zero parts falls back", trbSeparadamente, 0,
       "Tributos Totais Incidentes(Lei Federal 12.741/12): R$ 3,45"},
      {"separate", trbSeparadamente, 1.2,
       "Tributos Incidentes Lei Federal 12.741/12 - Total R$ 1,20 Federal R$ 1,20 Estadual R$ 0,00 Municipal R$ 0,00"},
      {"none", trbNenhum, 1.2, "(ausente)"},
  };
  for (const auto& c : cases) {
    const Recibo r = preparar([&](auto& p, auto& n) {
      p.ImprimeTributos = c.modo;
      p.vTribFed = Currency::fromDouble(c.federal);
      n.Total.ICMSTot.vTotTrib = Currency::fromDouble(3.45);
    });
    EXPECT_EQ(r["lTitLei12741"], c.expected) << c.name;
  }
  const Recibo obs = preparar([](auto& p, auto& n) {
    // The reference matters: filling a copy would leave the entry in the list empty.
    auto& o = n.InfAdic.obsCont.New();
    o.xCampo = "Vendedor";
    o.xTexto = "Ana";
    n.InfAdic.infCpl = "Obrigado";
    p.Sistema = "";
  });
  EXPECT_EQ(obs["lObservacoes"], "Vendedor: Ana Obrigado");
  EXPECT_EQ(obs["lSistema"], "Vondrel");
}

TEST(DanfceFortes, TheLogoSitsOnTopOrBesideTheIssuer) {
  // The picture is made in memory and handed over as PNG bytes, so the test needs no image file.
  QImage img(20, 10, QImage::Format_RGB32);
  img.fill(Qt::black);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");

  const Recibo topo = preparar([&](auto& p, auto&) { p.Logo = png.toStdString(); });
  ASSERT_TRUE(topo.posicoes.count("imgLogo"));
  // This is the element's box, not the size of the 20 by 10 picture.
  EXPECT_EQ(topo.posicoes.at("imgLogo").size(), QSizeF(77, 50));
  // Vertical positions grow downwards, so a top at or past the logo's bottom means that the name
  // starts below it.
  EXPECT_GE(topo.posicoes.at("lRazaoSocial").top(), topo.posicoes.at("imgLogo").bottom());

  const Recibo lado = preparar([&](auto& p, auto&) {
    p.Logo = png.toStdString();
    p.ImprimeLogoLateral = true;
  });
  // Beside takes both checks: the name starts to the right of the logo, and above its lower edge.
  EXPECT_GE(lado.posicoes.at("lRazaoSocial").left(), lado.posicoes.at("imgLogo").right());
  EXPECT_LT(lado.posicoes.at("lRazaoSocial").top(), lado.posicoes.at("imgLogo").bottom());

  // Bytes that are no picture cost the receipt its logo, not the whole print.
  const Recibo semLogo = preparar([&](auto& p, auto&) { p.Logo = "not a picture"; });
  EXPECT_FALSE(semLogo.posicoes.count("imgLogo"));
}

TEST(DanfceFortes, SummaryReceiptsPrintNoItemLinesButTheTotals) {
  // The summary flag of Preparar stays false here; the option alone removes the items, and with
  // them the legend and the gap.
  const Recibo r = preparar([](auto& p, auto&) { p.ImprimeItens = false; });
  for (const char* banda : {"rlbLegenda", "rlbDetItem", "rlbGap"}) EXPECT_FALSE(r.bandas.count(banda)) << banda;
  EXPECT_EQ(r["lTotal"], "20,00");
  EXPECT_EQ(r["lPagamento"], "20,00");
}

TEST(DanfceFortes, TheQrCodeBesideTheConsumerData) {
  Fixture f;
  NFe n = testsupport::notaNFCe(1);
  // Without texts of its own the note takes the component's, so this also covers that fallback in
  // the side layout.
  n.infNFeSupl = {};
  n.Dest.CNPJCPF = "12345678909";
  f.recibo.ImprimeQRCodeLateral = true;
  const Recibo r = ler(f.recibo.Preparar(&n, false, false));
  // The side band replaces both the QR code band and the consumer band, and its consumer and
  // number texts have element names of their own, ending in 1.
  EXPECT_TRUE(r.bandas.count("rlbQRLateral"));
  EXPECT_FALSE(r.bandas.count("rlbQRCode"));
  EXPECT_FALSE(r.bandas.count("rlbConsumidor"));
  EXPECT_EQ(r["lConsumidor1"], "CONSUMIDOR CPF: 123.456.789-09");
  // Four lines, the last (the via) empty for an authorised note.
  EXPECT_EQ(r["lNumeroSerie1"], "NFC-e nº 000001234 Série 001 15/01/2024 10:30:00 ");
  EXPECT_EQ(r["lURLConsulta"], testsupport::kURLConsultaSP) << "the component's address";
  // The digest is the one expected for the online note of two items further down, though this note
  // has one item: an online code depends only on the key, the environment and the token.
  EXPECT_EQ(r.codigos, std::set<std::string>{testsupport::kURLQRCodeSP + std::string(testsupport::kChaveNFCe) +
                                             "|2|1|1|6ED4B7C60B9120A0D3CC599CD87730E2663D3053"});
}

// QR texts worked out apart: the key, "|2|", the environment, "|", then for an offline note the
// day, total and digest in hexadecimal; the token id, "|", and the SHA-1 of all that before the
// token followed by the token id and the security code.
TEST(DanfceFortes, WithoutItsOwnQrCodeTheReceiptPrintsTheComponents) {
  const std::string online = testsupport::kChaveNFCe;
  // The 35th digit of a key is the emission type; it is 9 here, offline, in step with the tpEmis
  // that the case sets.
  const std::string offline = "35240112345678000195650010000012349000012345";
  struct Case {
    const char* name;
    std::function<void(NFe&)> arrange;
    std::string qrCode, consulta;
  } cases[] = {
      {"the note's own texts", [](NFe&) {}, testsupport::notaNFCe().infNFeSupl.qrCode,
       testsupport::notaNFCe().infNFeSupl.urlChave},
      {"online note",
       [](NFe& n) { n.infNFeSupl = {}; },
       testsupport::kURLQRCodeSP + online + "|2|1|1|6ED4B7C60B9120A0D3CC599CD87730E2663D3053",
       testsupport::kURLConsultaSP},
      {"offline note carries its day, total and digest",
       [&](NFe& n) {
         n.infNFeSupl = {};
         n.infNFe.ID = "NFe" + offline;
         n.Ide.tpEmis = fiscal::teOffLine;
         // The characters go into the code as they stand, without decoding the base64: a, b, c and
         // = are 61, 62, 63 and 3d. The day is the 15 of the issue date, and the total is written
         // with a point, 20.00.
         n.signature.DigestValue = "abc=";
       },
       testsupport::kURLQRCodeSP + offline + "|2|1|15|20.00|6162633d|1|D700957900F86613BA2D2DA91315B82A0347E917",
       testsupport::kURLConsultaSP},
  };
  for (const auto& c : cases) {
    // Each case gets a new component and printer, so nothing prepared for one can reach the next.
    Fixture f;
    NFe n = testsupport::notaNFCe(2);
    c.arrange(n);
    const Recibo r = ler(f.recibo.Preparar(&n, false, false));
    EXPECT_EQ(r.codigos, std::set<std::string>{c.qrCode}) << c.name;
    EXPECT_EQ(r["lURLConsulta"], c.consulta) << c.name;
  }
}

TEST(DanfceFortes, TheCancellationReceipt) {
  const Recibo r = preparar(
      [](auto& p, auto& n) {
        p.Cancelada = true;
        n.Dest.CNPJCPF = "12345678909";
        n.Dest.xNome = "Maria";
        // The bar must not print; it comes back as a blank, which is also how ler joins lines.
        n.InfAdic.infCpl = "Troca|Devolução";
        n.Emit.IM = "999";
      },
      true, true);
  // The cancellation has bands and elements of its own, so the checks below use its names, ending
  // in Canc or, for the issuer's line, Camc.
  EXPECT_TRUE(r.bandas.count("rlbMensagemContribuinteCanc"));
  EXPECT_FALSE(r.bandas.count("RLBand12"));
  EXPECT_FALSE(r.bandas.count("rlbDetItem"));
  // The registrations are bare digits here, while the sale receipt punctuates them.
  EXPECT_EQ(r["lEmitCNPJ_IE_IM_Camc"], "CNPJ:12345678000195 IE:111222333444 IM:999");
  EXPECT_EQ(r["lObservacoesCanc"], "Troca Devolução");
  EXPECT_EQ(r["lCPF_CNPJ_ID_Canc"], "CONSUMIDOR CPF: 123.456.789-09 Maria");
  EXPECT_EQ(r["lNumeroSerieCanc"], "Número 000001234 - Série 001");
  EXPECT_EQ(r["lEmissaoViaCanc"], "Emissão 15/01/2024 10:30:00 - Via Estabelecimento");
  EXPECT_EQ(r["lCanceladaCanc"], "NFC-e CANCELADA");
  EXPECT_EQ(r["lProtocoloCanc"], "Protocolo de Autorização: 135240000012345 15/01/2024 10:31:05");
  EXPECT_EQ(r["lChaveDeAcessoCanc"], "3524 0112 3456 7800 0195 6500 1000 0012 3410 0001 2345");
  EXPECT_FALSE(r.tem("lMensagemFiscalCanc"));
}

TEST(DanfceFortes, PaperIsLarguraBobinaWideAndContinuousPaperIsOnePage) {
  Fixture f;
  // Eighty items make the receipt long, which gives the single page on continuous paper something
  // to prove.
  NFe n = testsupport::notaNFCe(80);
  auto paged = f.recibo.Preparar(&n, false, false);
  ASSERT_FALSE(paged.pages.empty());
  // Millimetres become units of 96 to the inch: 80 mm is about 302.36 and 400 mm about 1511.81.
  // The tolerance of 0.01 allows for rounding only.
  EXPECT_NEAR(paged.pages[0].width, 80 / 25.4 * 96, 0.01) << "302 report pixels give 80 mm";
  EXPECT_NEAR(paged.pages[0].height, 400 / 25.4 * 96, 0.01);
  f.recibo.FormularioContinuo = true;
  auto continuo = f.recibo.Preparar(&n, false, false);
  EXPECT_EQ(continuo.pages.size(), 1u);
}

TEST(DanfceFortes, PdfFilesAreNamedByTheKeyAndLandInPathPDF) {
  testsupport::TempDir dir;
  Fixture f;
  // The component is linked to this collection by address, so notes added after the link are seen
  // when printing.
  auto& notas = f.componente.notas.notas;
  notas.push_back(testsupport::notaNFCe());
  notas.push_back(testsupport::notaNFCe());
  // A different key on the second note makes the file name tell which of the two was printed.
  notas[1].infNFe.ID = "NFe35240112345678000195650010000099991000099990";
  // The test does not create this folder; the printer has to.
  f.recibo.setPathPDF((dir / "pdf").string());
  f.recibo.ImprimirDANFEPDF();
  const std::string venda = (dir / "pdf" / (std::string(testsupport::kChaveNFCe) + "-nfe.pdf")).string();
  EXPECT_EQ(f.recibo.ArquivoPDF(), venda) << "several notes loaded: the first one's receipt";
  EXPECT_TRUE(fs::is_regular_file(venda));
  f.recibo.ImprimirEVENTOPDF();
  // The extra part of the name keeps the cancellation from overwriting the sale's PDF of the same
  // key.
  const std::string cancelado =
      (dir / "pdf" / (std::string(testsupport::kChaveNFCe) + "-cancelado-nfe.pdf")).string();
  EXPECT_EQ(f.recibo.ArquivoPDF(), cancelado);
  EXPECT_TRUE(fs::is_regular_file(cancelado));
  for (const auto& e : fs::directory_iterator(dir / "pdf"))
    EXPECT_EQ(e.path().extension(), ".pdf") << "no temporary file is left: " << e.path();

  std::ostringstream stream;
  f.recibo.ImprimirDANFEResumidoPDF(stream);
  EXPECT_EQ(stream.str().rfind("%PDF", 0), 0u);
  std::ostringstream recusa;
  // With badbit set beforehand every write fails, and the printer has to report it instead of
  // returning as if the PDF had been delivered.
  recusa.setstate(std::ios::badbit);
  EXPECT_THROW(f.recibo.ImprimirDANFEPDF(recusa), std::runtime_error) << "a stream that takes nothing";
}

TEST(DanfceFortes, ThePdfReadsBackItsTextsItemFontAndQrCode) {
  testsupport::TempDir dir;
  Fixture f;
  f.recibo.setPathPDF(dir.path().string());
  NFe n = testsupport::notaNFCe();
  // The component holds no notes here; the one passed by address is enough.
  f.recibo.ImprimirDANFEPDF(&n);
  const std::string pdf = f.recibo.ArquivoPDF();
  // The final dash sends the text to standard output, where run picks it up. The path is in single
  // quotes for the shell, so it must not contain one.
  const std::string texto = run("pdftotext '" + pdf + "' -");
  EXPECT_NE(texto.find("Consulte pela Chave de Acesso em"), std::string::npos) << texto;
  EXPECT_NE(texto.find("3524 0112 3456 7800 0195 6500 1000 0012 3410 0001 2345"), std::string::npos) << texto;
  EXPECT_NE(run("pdffonts '" + pdf + "'").find("LiberationMono"), std::string::npos) << "the item font";

  // Without -singlefile a page number would be added to the name, and pagina.png would not be
  // found.
  run("pdftoppm -r 200 -gray -png -singlefile '" + pdf + "' '" + (dir / "pagina").string() + "'");
  QImage pagina(QString::fromStdString((dir / "pagina.png").string()));
  ASSERT_FALSE(pagina.isNull());
  // The reader is told Lum, one byte for each pixel, so the image must be in that form. Qt pads
  // rows to a multiple of four bytes, hence bytesPerLine beside the width. ImageView only points
  // at the pixels, so pagina has to outlive the read.
  pagina = pagina.convertToFormat(QImage::Format_Grayscale8);
  const auto lido = ZXing::ReadBarcode(
      ZXing::ImageView(pagina.constBits(), pagina.width(), pagina.height(), ZXing::ImageFormat::Lum, pagina.bytesPerLine()),
      ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
  ASSERT_TRUE(lido.isValid());
  EXPECT_EQ(lido.text(), n.infNFeSupl.qrCode);
  // L is the lowest correction level; comparing the texts alone would not notice a code printed at
  // another.
  EXPECT_EQ(lido.ecLevel(), "L");
}

TEST(DanfceFortes, AReceiptWithoutANoteNeedsALinkedComponentHoldingOne) {
  // Stays unlinked until the end of the test. The two refusals are told apart by type and message:
  // a plain runtime_error when there is no component, EFyxoNFeException when the component has no
  // note.
  FyxoNFeDANFCeFortes solto;
  try {
    solto.ImprimirDANFEPDF();
    // Reached only when nothing was thrown; without it the test would pass in silence.
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Componente FyxoNFe não atribuído");
  }
  testsupport::TempDir dir;
  Fixture f;
  f.recibo.setPathPDF(dir.path().string());
  try {
    f.recibo.ImprimirDANFEPDF();
    ADD_FAILURE();
  } catch (const fiscal::EFyxoNFeException& e) {
    EXPECT_EQ(std::string(e.what()), "Nenhuma NF-e carregada para impressão");
  }
  // A refused print must leave neither a file nor a file name behind.
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_EQ(f.recibo.ArquivoPDF(), "");

  // Notes that went away leave the component holding none, not a dangling source.
  fiscal::FyxoNFe componente;
  {
    testsupport::NotasEmMemoria notas;
    notas.notas.push_back(testsupport::notaNFCe());
    componente.SetNotas(&notas);
  }
  EXPECT_EQ(componente.Notas(), nullptr);
  solto.SetFyxoNFE(&componente);
  EXPECT_THROW(solto.ImprimirDANFEPDF(), fiscal::EFyxoNFeException);
}

TEST(DanfceFortes, AReceiptPrintedOnAMappedPrinterAndPreviewed) {
  testsupport::TempDir dir;
  const std::string arquivo = (dir / "caixa.pdf").string();
  Fixture f;
  // The entry reads name=target, so printing to Caixa writes this file and the test needs no real
  // printer.
  f.recibo.setPrinters(platform::printers::Printers("Caixa=" + arquivo));
  f.recibo.Impressora = "Caixa";
  f.recibo.MostraPreview = false;
  NFe n = testsupport::notaNFCe();
  f.recibo.ImprimirDANFE(&n);
  ASSERT_TRUE(fs::is_regular_file(arquivo));
  // The size only rules out an empty or stunted file; the text is checked further down.
  EXPECT_GT(fs::file_size(arquivo), 1000u);

  // The two halves, the pages laid out on another thread (as F9 does while it records the
  // authorisation): the same receipt.
  const std::string deUmaVez = run("pdftotext -layout '" + arquivo + "' -");
  // Removed so that the comparison cannot pass on the file of the first print.
  fs::remove(arquivo);
  // The lambda holds f and n by reference, so neither may be changed or destroyed until get(),
  // which waits for the pages and throws again here whatever failed there. Only the laying out
  // moves to the other thread; the printing stays on this one.
  auto paginas = std::async(std::launch::async, [&] { return f.recibo.PrepararDANFE(&n); });
  f.recibo.ImprimirPreparado(paginas.get());
  EXPECT_EQ(run("pdftotext -layout '" + arquivo + "' -"), deUmaVez);
  EXPECT_NE(deUmaVez.find("Protocolo de"), std::string::npos) << deUmaVez;

  testsupport::RecordingPreview preview;
  f.recibo.setPreviewPort(&preview);
  f.recibo.MostraPreview = true;
  f.recibo.ImprimirDANFE(&n);
  ASSERT_EQ(preview.shown.size(), 1u);
}

}  // namespace

namespace {

TEST(DanfceFortes, PageFieldsInTheNotesTextsPrintAsWritten) {
  // The braces look like report fields and the b tag like markup, but text from the note must
  // reach the paper literally, neither replaced by a number or a time nor taken as formatting.
  const Recibo r = preparar([](auto&, NFe& n) {
    n.Emit.xNome = "Loja {page} de {lastpage}";
    n.Det[0].Prod.xProd = "Produto {now} <b>&";
  });
  EXPECT_NE(r["lRazaoSocial"].find("Loja {page} de {lastpage}"), std::string::npos) << r["lRazaoSocial"];
  EXPECT_NE(r["mLinhaItem"].find("Produto {now} <b>&"), std::string::npos) << r["mLinhaItem"];
}

TEST(DanfceFortes, AnItemsQuantityPrintsWithTheDecimalsTheDocumentCarriesSoTheLineMultipliesOut) {
  // 0,3456 x 39,90 = 13,78944, which rounds to 13,79; a quantity shortened to 0,35 would give
  // about 13,97 and contradict the total beside it. A whole quantity prints without decimals, and
  // a fraction with at least two: 1,5 comes out as 1,50.
  struct Caso {
    double quantidade, preco, total;
    const char* linha;
  };
  const Caso casos[] = {
      {0.3456, 39.90, 13.79, " 0,3456 KG X 39,90 13,79"},
      {0.125, 8, 1, " 0,125 KG X 8,00 1,00"},
      {1.5, 4, 6, " 1,50 KG X 4,00 6,00"},
      {2, 5, 10, " 2 KG X 5,00 10,00"},
  };
  for (const Caso& caso : casos) {
    const Recibo r = preparar([&](auto& p, auto& n) {
      // This layout puts quantity, unit, price and total in a single element, so one search covers
      // them together.
      p.setImprimeEmUmaLinha(true);
      auto& prod = n.Det[0].Prod;
      prod.uCom = "KG";
      prod.qCom = Currency::fromDouble(caso.quantidade);
      // The unit price is assigned as a plain double, while the quantity and the total are
      // Currency.
      prod.vUnCom = caso.preco;
      prod.vProd = Currency::fromDouble(caso.total);
    });
    EXPECT_NE(r["mLinhaItem"].find(caso.linha), std::string::npos) << caso.linha << " in " << r["mLinhaItem"];
  }
}

TEST(DanfceFortes, ThePdfsEmissionAndAuthorisationTimesAreTheIssuersWhateverZoneTheMachineKeeps) {
  // Tokyo is nine hours ahead of UTC, so a time converted by the machine's zone would print as
  // 15:30:45 and fail both cases.
  testsupport::ZonaDaMaquina toquio("Asia/Tokyo");
  // SP is three hours behind UTC, so 06:30:45 prints as 03:30:45. AM is four behind and gives
  // 02:30:45, and its authorisation, received at 03:30:47 with offset -03:00, becomes 02:30:47.
  struct Caso {
    const char* uf;
    const char* emissao;
    const char* autorizacao;
  };
  // Issued at 06:30:45 UTC, authorised two seconds later by an authority on Brasília time.
  const Caso casos[] = {{"SP", "12/01/2026 03:30:45", "12/01/2026 03:30:47"},
                        {"AM", "12/01/2026 02:30:45", "12/01/2026 02:30:47"}};
  for (const Caso& caso : casos) {
    testsupport::TempDir dir;
    Fixture f;
    f.recibo.setPathPDF(dir.path().string());
    NFe n = testsupport::notaNFCe();
    n.Emit.EnderEmit.UF = caso.uf;
    // The two times carry different offsets, Z and -03:00. Printing the stored hours unconverted
    // would get the issue time wrong in both states and the authorisation wrong in AM.
    n.Ide.dEmi = fiscal::DataHoraFuso({2026, 1, 12, 6, 30, 45}, "Z");
    n.procNFe.dhRecbto = fiscal::DataHoraFuso({2026, 1, 12, 3, 30, 47}, "-03:00");
    n.Det[0].Prod.uCom = "KG";
    n.Det[0].Prod.qCom = Currency::fromDouble(0.3456);
    n.Det[0].Prod.vUnCom = 39.90;
    f.recibo.ImprimirDANFEPDF(&n);
    const std::string texto = run("pdftotext '" + f.recibo.ArquivoPDF() + "' -");
    EXPECT_NE(texto.find(caso.emissao), std::string::npos) << caso.uf << "\n" << texto;
    EXPECT_NE(texto.find(std::string("Data de Autorização ") + caso.autorizacao), std::string::npos)
        << caso.uf << "\n" << texto;
    // Checks the four decimals in the finished PDF as well, in the default layout.
    EXPECT_NE(texto.find("0,3456"), std::string::npos) << texto;
  }
}

}  // namespace
