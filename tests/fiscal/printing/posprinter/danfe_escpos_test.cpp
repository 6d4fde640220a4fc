// The NFC-e receipt as tagged text for a receipt printer: the lines the printer's buffer gets for
// the notes and settings that change them, and what reaches the printer.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bytes_hex.h"
#include "fiscal/component/settings/dfe_ssl_facade.h"
#include "fiscal/printing/posprinter/fyxo_nfe_danfe_escpos.h"
#include "fiscal/printing/posprinter/pos_nomes.h"
#include "fiscal/printing/posprinter/pos_tag_table.h"
#include "fiscal/webservices/events/evento_nfe_componente.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/webservices/events/evento_nfe.h"
#include "fiscal/webservices/services/inut_nfe.h"
#include "tests/fiscal/printing/danfe/componente_nfce.h"
#include "tests/fiscal/printing/danfe/nota_nfce.h"
#include "tests/fiscal/printing/posprinter/pos_printer_fixture.h"
#include "tests/fiscal/printing/posprinter/reference_printer.h"
#include "tests/support/zona_da_maquina.h"

namespace {

using namespace fiscal::printing;
using fiscal::nfe::NFe;
using platform::Currency;

// The component's event batch and voiding request, as the web-service side gives them.
class FabricaComEventos : public fiscal::FabricaServicosDFe {
 public:
  std::unique_ptr<fiscal::DFeSSLFacade> CriarSSL() override { return std::make_unique<fiscal::DFeSSLValores>(); }
  // The event tests reach this object again through nfe.EventoNFe() and dynamic_cast it to
  // EventoNFeComponente, so another concrete type here would make that cast throw std::bad_cast.
  std::unique_ptr<fiscal::EventoNFeLote> CriarEventoNFe(fiscal::FyxoNFe&) override {
    return std::make_unique<fiscal::webservices::EventoNFeComponente>();
  }
  // As with the event batch, the voiding test casts the object back to InutNFe and fills its
  // RetInutNFe by hand, in place of an answer from the service.
  std::unique_ptr<fiscal::InutNFeRequisicao> CriarInutNFe(fiscal::FyxoNFe&) override {
    return std::make_unique<fiscal::webservices::InutNFe>();
  }
};

// A receipt linked to a component and to a test printer whose output is collected in memory.
// Member order counts: the factory is built before nfe receives its address, and because members
// are destroyed in reverse, recibo goes before the component and the printer it is linked to.
struct Cenario {
  printing_test::ComponenteDeTeste pos;
  FabricaComEventos fabrica;
  testsupport::NotasEmMemoria notas;
  fiscal::FyxoNFe nfe{&fabrica};
  FyxoNFeDANFeESCPOS recibo;
  // What the printer hands over for its device, appended string by string. A test that prints
  // twice clears it in between, or the second search could match text from the first receipt.
  std::string enviado;

  // 48 normal columns; without the condensed font the receipt is 48 wide too.
  explicit Cenario(FyxoPosPrinterModelo modelo = ppEscPosEpson) {
    auto& conf = nfe.Configuracoes();
    conf.Geral().setModeloDF(fiscal::moNFCe);
    conf.Geral().setIdCSC("1");
    conf.Geral().setCSC("ABC123");
    // A manual, fixed offset keeps these settings independent of the zone of the machine that runs
    // the tests.
    conf.WebServices().TimeZoneConf().setModoDeteccao(fiscal::tzManual);
    conf.WebServices().TimeZoneConf().setTimeZoneStr("-03:00");
    // Addresses for notes that carry none of their own: the QR code fallback test clears the
    // note's query address and expects the one given here.
    conf.WebServices().setParams({"[NFCe_SP_P]", std::string("URL-QRCode=") + testsupport::kURLQRCodeSP,
                                  std::string("URL-ConsultaNFCe=") + testsupport::kURLConsultaSP});
    nfe.SetNotas(&notas);
    pos.usarArquivo();
    pos.p.SetModelo(modelo);
    // The handler captures this, so a copied Cenario would go on writing into the first one's
    // enviado; the tests build it as a local and pass it on by reference. Setting tratado reports
    // the string as dealt with.
    pos.p.OnEnviarStringDevice = [this](const std::string& bytes, bool& tratado) {
      enviado += bytes;
      tratado = true;
    };
    recibo.SetPosPrinter(&pos.p);
    recibo.SetFyxoNFE(&nfe);
    recibo.SuportaCondensado = false;
  }
  std::vector<std::string> montar(const NFe& n, bool resumido = false) { return recibo.MontarDANFE(n, resumido); }
};

// Ends each line with a bare \n, so that a \r\n in the joined text can be told apart as a wrap
// inside one line.
std::string juntar(const std::vector<std::string>& linhas) {
  std::string out;
  for (const auto& l : linhas) out += l + "\n";
  return out;
}

// Compares whole elements: a line must be given with its tags, its padding blanks and any \r\n
// wrap. To look for a fragment, search the text made by juntar instead.
bool contem(const std::vector<std::string>& linhas, const std::string& linha) {
  return std::find(linhas.begin(), linhas.end(), linha) != linhas.end();
}

// Moves on by one character after a match, so overlapping matches count too: "==" is found twice
// in "===". An empty parte would match at every position and give the length of texto plus one.
size_t ocorrencias(const std::string& texto, const std::string& parte) {
  size_t n = 0;
  for (size_t p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
  return n;
}

// The small authorised note, its items numbered.
NFe nota(int itens = 2) {
  NFe n = testsupport::notaNFCe(itens);
  // Numbers start at 1, to agree with the 001 and 002 that open the item lines in the expected
  // receipts.
  for (int i = 0; i < n.Det.Count(); ++i) n.Det[i].Prod.nItem = i + 1;
  return n;
}

// Compares the whole receipt as one string, so a line added, dropped, moved or wrapped elsewhere
// fails. The item count is the number of lines, 002, and not the four units sold. The access key
// wraps after nine groups because nine take 44 columns and a tenth would need 49. The total is
// expanded, so it is laid out in 24 columns: 14 for the label, 5 blanks and 5 for 20,00.
TEST(DanfeEscPos, AnAuthorisedReceiptAt48Columns) {
  Cenario c;
  c.recibo.Sistema = "Vondrel";
  const std::string esperado =
      "</zera></ce></lf></logo>\n"
      "</ce>CNPJ: 12.345.678/0001-95 <n>Loja Exemplo\r\nLtda</n>\n"
      "Rua das Flores, 100  Centro São Paulo-SP\r\n01001-000\n"
      "</ce></fn>I.E.: 111.222.333.444\n"
      "</ce><n>Documento Auxiliar da Nota Fiscal de Consumidor\r\nEletrônica</n>\n"
      "</ae># Código Descrição Qtde UnValor unit.Valor total\n"
      "</ae>001 P1 Produto de teste 1\n"
      "</ae>2               UN     X 5,00              10,00\n"
      "</ae>002 P2 Produto de teste 2\n"
      "</ae>2               UN     X 5,00              10,00\n"
      "Qtde. total de itens                         002\n"
      "</ae><e>Valor total R$     20,00</e>\n"
      "FORMA DE PAGAMENTO                 VALOR PAGO R$\n"
      "Dinheiro                                   20,00\n"
      "</ce><n>Consulte pela Chave de Acesso em</n>\n"
      "</ce>https://www.nfce.fazenda.sp.gov.br/consulta\n"
      "</ce>3524 0112 3456 7800 0195 6500 1000 0012 3410\r\n0001 2345\n"
      "CONSUMIDOR NÃO IDENTIFICADO\n"
      "</ce><n>NFC-e nº 000001234 Série 001 15/01/2024\n"
      "10:30:00</n>\n"
      "<n>Protocolo de Autorização:</n> 135240000012345\n"
      "<n>Data de Autorização</n> 15/01/2024 10:31:05\n"
      "</fn>\n"
      "<qrcode_tipo>2</qrcode_tipo><qrcode_error>0</qrcode_error><qrcode_largura>4</qrcode_largura><qrcode>"
      "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35240112345678000195650010000012341000012345|2|1|1|"
      "ABCDEF</qrcode>\n"
      "</ce>Vondrel\n"
      "</corte>\n";
  EXPECT_EQ(juntar(c.montar(nota())), esperado);
}

TEST(DanfeEscPos, ContingencyAndHomologationMessagesPrintTwice) {
  Cenario c;
  NFe n = nota();
  // Clearing the protocol and its time turns the authorised sample into a pending note, which is
  // what brings in the pending and copy lines checked below.
  n.procNFe.nProt.clear();
  n.procNFe.dhRecbto = {};
  n.Ide.tpEmis = fiscal::teContingencia;
  n.Ide.tpAmb = fiscal::taHomologacao;
  const auto linhas = c.montar(n);
  const std::string t = juntar(linhas);
  EXPECT_EQ(ocorrencias(t, "EMITIDA EM CONTINGÊNCIA"), 2u) << t;
  EXPECT_EQ(ocorrencias(t, "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR\nFISCAL</n>"), 2u);
  // 48 normal columns: expanded, at 24 columns.
  EXPECT_TRUE(contem(linhas, "</ce></fn><e><n>EMITIDA EM CONTINGÊNCIA</n></e>")) << t;
  // The text has 23 characters, so 25 of the 48 columns are left over: 12 go to the left and 13 to
  // the right. In this line one column on either side is a blank and the rest are equals signs.
  EXPECT_TRUE(contem(linhas, "<n>=========== Pendente de autorização ============</n>"));
  EXPECT_TRUE(contem(linhas, "<n>            Pendente de autorização             </n>"));
  // Without protocol the copy line prints, and a contingency other than off-line keeps the protocol line.
  EXPECT_NE(t.find("10:30:00</n> Via Empresa"), std::string::npos) << t;
  EXPECT_TRUE(contem(linhas, "<n>Protocolo de Autorização:</n>"));

  // The note stays pending; just the kind of contingency and the copy setting change, so the
  // differences below come from these two.
  n.Ide.tpEmis = fiscal::teOffLine;
  c.recibo.ViaConsumidor = true;
  const std::string offline = juntar(c.montar(n));
  EXPECT_EQ(offline.find("Protocolo de Autorização"), std::string::npos);
  EXPECT_NE(offline.find("Via Consumidor"), std::string::npos);

  // An authorised note prints no copy line and no contingency message.
  const std::string autorizada = juntar(c.montar(nota()));
  // ViaConsumidor is still true from the step above, so the missing copy line is due to the note
  // being authorised and not to the setting.
  EXPECT_EQ(autorizada.find("Via "), std::string::npos);
  EXPECT_EQ(autorizada.find("CONTINGÊNCIA"), std::string::npos);
}

// Each case fills the recipient of a fresh note and gives the lines its block must consist of. The
// first line is searched for, the others must follow it without a gap, and the NFC-e
// identification line must come straight after them.
TEST(DanfeEscPos, ConsumerBlocks) {
  struct Caso {
    const char* nome;
    std::function<void(NFe&)> consumidor;
    std::vector<std::string> linhas;
  };
  const std::vector<Caso> casos{
      {"none", [](NFe&) {}, {"CONSUMIDOR NÃO IDENTIFICADO"}},
      {"foreign",
       [](NFe& n) {
         // With both documents filled in, the foreign one is expected to print and the CPF to be
         // left out. The blanks around the name must be trimmed.
         n.Dest.idEstrangeiro = "AB123";
         n.Dest.CNPJCPF = "12345678909";
         n.Dest.xNome = " John Smith ";
       },
       {"</ce><n>CONSUMIDOR - Id. Estrangeiro AB123</n> ", "John Smith"}},
      {"CPF with address",
       [](NFe& n) {
         n.Dest.CNPJCPF = "12345678909";
         n.Dest.xNome = "Maria";
         n.Dest.EnderDest.xLgr = "Rua A";
         n.Dest.EnderDest.nro = "5";
         n.Dest.EnderDest.xMun = "Campinas";
         n.Dest.EnderDest.UF = "SP";
       },
       {"</ce><n>CONSUMIDOR - CPF 123.456.789-09</n> ", "Maria", "Rua A 5 Campinas SP"}},
      {"CNPJ, number without street",
       [](NFe& n) {
         n.Dest.CNPJCPF = "12345678000195";
         n.Dest.xNome = "Empresa";
         // A number means nothing without its street, so the expected address line holds the
         // district alone and the 5 is dropped.
         n.Dest.EnderDest.nro = "5";
         n.Dest.EnderDest.xBairro = "Centro";
       },
       {"</ce><n>CONSUMIDOR - CNPJ 12.345.678/0001-95</n> ", "Empresa", "Centro"}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Cenario c;
    NFe n = nota();
    caso.consumidor(n);
    const auto linhas = c.montar(n);
    const auto it = std::find(linhas.begin(), linhas.end(), caso.linhas.front());
    ASSERT_NE(it, linhas.end()) << juntar(linhas);
    // Keeps the slice copied in the next check inside the vector; building it past the end would
    // be undefined behaviour, so the test has to stop here rather than go on.
    ASSERT_GE(static_cast<size_t>(linhas.end() - it), caso.linhas.size());
    EXPECT_EQ(std::vector<std::string>(it, it + static_cast<std::ptrdiff_t>(caso.linhas.size())), caso.linhas);
    // Looks at the line just after the block, so that a surplus consumer line, such as an empty
    // address, fails the case.
    EXPECT_TRUE(it[static_cast<std::ptrdiff_t>(caso.linhas.size())].starts_with("</ce><n>NFC-e nº"));
  }
}

// The item is worth 2 x 5,00 = 10,00, and 10 - 1 + 2 + 3 gives the 14,00 to pay. The net value
// stands on the last adjustment line of the item, here the surcharge, while the discount and
// freight lines leave that column blank. In the totals the adjustments follow the gross 10,00.
TEST(DanfeEscPos, DiscountFreightAndSurchargeOnItemsAndTotals) {
  Cenario c;
  NFe n = nota(1);
  auto& p = n.Det[0].Prod;
  p.vDesc = Currency::fromInt(1);
  p.vFrete = Currency::fromInt(2);
  p.vOutro = Currency::fromInt(3);
  auto& t = n.Total.ICMSTot;
  t.vDesc = Currency::fromInt(1);
  t.vFrete = Currency::fromInt(2);
  t.vOutro = Currency::fromInt(3);
  // The test sets the totals by hand, so they have to be kept in step with the item's own
  // adjustments above: change one and the other must follow.
  t.vNF = Currency::fromInt(14);
  const auto linhas = c.montar(n);
  const std::vector<std::string> esperadas{
      "</ae>Desconto           -1,00                        ",
      "</ae>Frete           +2,00                           ",
      "</ae>Acréscimo           +3,00                  14,00",
      "Valor total R$                             10,00",
      "Desconto total                             -1,00",
      "Acréscimo total                            +3,00",
      "Frete total                                +2,00",
      "</ae><e>Valor a Pagar R$   14,00</e>",
  };
  for (const auto& l : esperadas) EXPECT_TRUE(contem(linhas, l)) << l << "\n" << juntar(linhas);

  // Only a discount: the net value goes on the discount line.
  NFe d = nota(1);
  d.Det[0].Prod.vDesc = Currency::fromInt(1);
  d.Total.ICMSTot.vDesc = Currency::fromInt(1);
  d.Total.ICMSTot.vNF = Currency::fromInt(9);
  // With item adjustments switched off, the discount is expected on a full-width line labelled
  // just Desconto, not Desconto total as in the first half. The same note is then laid out again
  // with the setting on, which shows that the setting alone moves the discount to the item.
  c.recibo.ImprimeDescAcrescItem = false;
  const auto semItem = c.montar(d);
  EXPECT_TRUE(contem(semItem, "Desconto                                   -1,00")) << juntar(semItem);
  c.recibo.ImprimeDescAcrescItem = true;
  EXPECT_TRUE(contem(c.montar(d), "</ae>Desconto           -1,00                    9,00"));
}

TEST(DanfeEscPos, MessagesTaxesAndChange) {
  Cenario c;
  c.recibo.Sistema.clear();
  c.recibo.Site = "www.loja.example";
  c.recibo.vTroco = Currency::fromInt(5);
  NFe n = nota(1);
  // The bar separates lines in both free texts of the note: this one must come out as two receipt
  // lines, as must infCpl below.
  n.InfAdic.infAdFisco = "Fisco linha 1|Fisco linha 2";
  n.procNFe.xMsg = "Mensagem da SEFAZ";
  auto& obs = n.InfAdic.obsCont.New();
  // The blanks around the field name and its text must go before the two are joined, giving
  // "Pedido: 123".
  obs.xCampo = " Pedido ";
  obs.xTexto = " 123 ";
  n.InfAdic.infCpl = "Volte sempre|Obrigado";
  n.Total.ICMSTot.vTotTrib = Currency::fromDouble(3.21);
  auto linhas = c.montar(n);
  // A text passes when it is a whole line, when it stands just before a wrap or when it comes just
  // after one. This lets a message share a longer wrapped line with others, which contem alone
  // would reject.
  for (const char* l : {"Troco R$                                    5,00", "Fisco linha 1", "Fisco linha 2",
                        "Mensagem da SEFAZ", "Pedido: 123", "Volte sempre", "Obrigado",
                        "Tributos Totais Incidentes(Lei Federal\r\n12.741/12): R$ 3,21", "</ce>www.loja.example"})
    EXPECT_TRUE(contem(linhas, l) || juntar(linhas).find(std::string(l) + "\r\n") != std::string::npos ||
                juntar(linhas).find(std::string("\r\n") + l) != std::string::npos)
        << l << "\n" << juntar(linhas);

  // Taxes by sphere, when the printer is given them; the note's change wins over the printer's.
  c.recibo.ImprimeTributos = trbSeparadamente;
  // The total printed must be the sum of the spheres, 1 + 2 + 0 = 3,00, and not the 3,21 the note
  // carries in vTotTrib. The municipal share is not set here and is expected as 0,00 rather than
  // left out.
  c.recibo.vTribFed = Currency::fromInt(1);
  c.recibo.vTribEst = Currency::fromInt(2);
  n.pag.vTroco = Currency::fromInt(7);
  const std::string t = juntar(c.montar(n));
  EXPECT_NE(t.find("Tributos Incidentes Lei Federal 12.741/12 -\r\nTotal R$ 3,00 Federal R$ 1,00 Estadual R$ 2,00\r\n"
                   "Municipal R$ 0,00"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("Troco R$                                    7,00"), std::string::npos);
  c.recibo.ImprimeTributos = trbNenhum;
  // This one setting has to silence the obsCont fields of the note, so the "Pedido: 123" seen in
  // the first receipt must be gone.
  c.recibo.ImprimeInfContr = false;
  const std::string sem = juntar(c.montar(n));
  EXPECT_EQ(sem.find("Tributos"), std::string::npos);
  EXPECT_EQ(sem.find("Pedido: 123"), std::string::npos);
}

TEST(DanfeEscPos, ItemLayoutsAt48And42Columns) {
  struct Caso {
    int colunas;
    bool umaLinha;
    std::vector<std::string> linhas;
  };
  // On one line the number and code take 7 columns and the values, "2 UN X 5,00 10,00", take 17.
  // At 48 columns that leaves 24, so the 18 characters of the description fit and are padded. At
  // 42 it leaves 18, one of them a separating blank, so the description is cut to 17 and loses its
  // final 1. On two lines the description is not cut, and the gaps between the values change with
  // the width.
  const std::vector<Caso> casos{
      {48, true, {"</ae>001 P1 Produto de teste 1      2 UN X 5,00 10,00"}},
      {42, true, {"</ae>001 P1 Produto de teste  2 UN X 5,00 10,00"}},
      {48, false, {"</ae>001 P1 Produto de teste 1", "</ae>2               UN     X 5,00              10,00"}},
      {42, false, {"</ae>001 P1 Produto de teste 1", "</ae>2              UN X 5,00             10,00"}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::to_string(caso.colunas) + (caso.umaLinha ? " one line" : " two lines"));
    Cenario c;
    c.pos.p.ColunasFonteNormal() = caso.colunas;
    c.recibo.setImprimeEmUmaLinha(caso.umaLinha);
    const auto linhas = c.montar(nota(1));
    const auto it = std::find(linhas.begin(), linhas.end(), caso.linhas.front());
    ASSERT_NE(it, linhas.end()) << juntar(linhas);
    for (size_t i = 0; i < caso.linhas.size(); ++i) EXPECT_EQ(it[static_cast<std::ptrdiff_t>(i)], caso.linhas[i]);
    // The 5 is the length of the alignment tag in front, which takes no column on paper.
    // Characters are counted instead of bytes, as an accented letter has two bytes in UTF-8. The
    // last line is the one measured because the description line of the two-line layout is not
    // padded.
    EXPECT_EQ(platform::utf8Length(caso.linhas.back()) - 5, static_cast<size_t>(caso.colunas));
  }
}

TEST(DanfeEscPos, AOneLineItemWithoutRoomForItsDescriptionPrintsOnTwoLines) {
  Cenario c;
  c.recibo.setImprimeEmUmaLinha(true);
  NFe n = nota(1);
  auto& p = n.Det[0].Prod;
  // With this code of 37 characters the number and code take 42 columns, and the values need 17
  // more, which is 59 of 48 before any description. The item must then fall back to two lines,
  // with its description whole even though that line is 60 characters long.
  p.cProd = "CODIGO-MUITO-LONGO-DO-FORNECEDOR-0001";
  const auto linhas = c.montar(n);
  EXPECT_TRUE(contem(linhas, "</ae>001 CODIGO-MUITO-LONGO-DO-FORNECEDOR-0001 Produto de teste 1")) << juntar(linhas);
  EXPECT_TRUE(contem(linhas, "</ae>2               UN     X 5,00              10,00"));
}

TEST(DanfeEscPos, TheCondensedFontSetsTheWidthAndTheTag) {
  Cenario c;
  // A paper width of 36 normal columns must give 48 condensed ones, the width the item count line
  // is padded to below. With the font switched off the receipt returns to 36 columns and the
  // condensed tag must disappear.
  c.pos.p.ColunasFonteNormal() = 36;
  c.recibo.SuportaCondensado = true;
  EXPECT_EQ(c.recibo.ColunasCondensado(), 48);
  const auto linhas = c.montar(nota(1));
  EXPECT_TRUE(contem(linhas, "<c>Qtde. total de itens                         001")) << juntar(linhas);
  c.recibo.SuportaCondensado = false;
  EXPECT_EQ(c.recibo.ColunasCondensado(), 36);
  EXPECT_EQ(juntar(c.montar(nota(1))).find("<c>"), std::string::npos);
}

TEST(DanfeEscPos, SideBySideLogoAndQrCodeOnlyWherePageModeAndWidthAllow) {
  struct Caso {
    FyxoPosPrinterModelo modelo;
    int colunas;
    bool condensado;
    bool lateral;
  };
  // The first case meets the conditions; the others each change one thing from it, the width, the
  // condensed font or the model, so a failure names the condition that is not being checked.
  const Caso casos[] = {
      {ppEscPosEpson, 48, true, true},
      {ppEscPosEpson, 42, true, false},
      {ppEscPosEpson, 48, false, false},
      {ppEscBematech, 48, true, false},  // no "<mp>"
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::string(NomeModelo(caso.modelo)) + " " + std::to_string(caso.colunas));
    Cenario c(caso.modelo);
    c.pos.p.ColunasFonteNormal() = caso.colunas;
    c.recibo.SuportaCondensado = caso.condensado;
    c.recibo.ImprimeLogoLateral = true;
    c.recibo.ImprimeQRCodeLateral = true;
    EXPECT_EQ(c.recibo.FazerImpressaoLateral(), caso.lateral);
    const auto linhas = c.montar(nota(1));
    const std::string t = juntar(linhas);
    EXPECT_EQ(ocorrencias(t, "<mp>"), caso.lateral ? 2u : 0u) << t;
    if (!caso.lateral) continue;
    EXPECT_EQ(linhas[0],
              "</zera><mp><mp_direcao>0</mp_direcao><mp_esquerda>0</mp_esquerda><mp_topo>0</mp_topo>"
              "<mp_altura>310</mp_altura><mp_largura>270</mp_largura><mp_espaco>0</mp_espaco></mp_configurar>");
    EXPECT_EQ(linhas[1], "</lf></logo>");
    EXPECT_EQ(linhas[2],
              "<mp_direcao>0</mp_direcao><mp_esquerda>270</mp_esquerda><mp_topo>0</mp_topo><mp_altura>310</mp_altura>"
              "<mp_largura>325</mp_largura><mp_espaco>0</mp_espaco></mp_configurar><c><n>Loja Exemplo Ltda</n>\r\n"
              "CNPJ:12.345.678/0001-95\r\nIE:111.222.333.444\r\nRua das Flores, 100 Centro São\r\nPaulo-SP</mp>");
    // The QR code beside the consumer and identification blocks, as tall as their ten lines (a QR
    // of 37 modules is 376 dots high), centred in its half.
    const auto qr = std::find_if(linhas.begin(), linhas.end(), [](const std::string& l) { return l.starts_with("<mp><mp_"); });
    ASSERT_NE(qr, linhas.end());
    EXPECT_EQ(qr[-1], " ");
    // Left edge and width add up to the start of the text area, 41 + 229 = 270, so the centred
    // code does not run into the text beside it.
    EXPECT_TRUE(qr->starts_with("<mp><mp_direcao>0</mp_direcao><mp_esquerda>41</mp_esquerda><mp_topo>0</mp_topo>"
                                "<mp_altura>620</mp_altura><mp_largura>229</mp_largura>"))
        << *qr;
    EXPECT_NE(qr->find("<qrcode>https://"), std::string::npos);
    EXPECT_TRUE(qr[1].find("<mp_esquerda>270</mp_esquerda>") != std::string::npos);
    EXPECT_NE(qr[1].find("</mp_configurar>\r\n<c>CONSUMIDOR NÃO IDENTIFICADO\r\n</ce><c><n>NFC-e nº 000001234 Série 001\r\n"
                        "15/01/2024 10:30:00</n>\r\n<c><n>Protocolo de\r\nAutorização:</n>"),
              std::string::npos)
        << qr[1];
    EXPECT_TRUE(qr[1].ends_with("</fn></mp>"));
  }
}

TEST(DanfeEscPos, TheQrCodeFallbackTakesTheRecipientsDigits) {
  Cenario c;
  NFe n = nota(1);
  // The receipt prefers the QR code and query address stored in the note; with both cleared it has
  // to get them from the component.
  n.infNFeSupl.qrCode.clear();
  n.infNFeSupl.urlChave.clear();
  n.Dest.CNPJCPF = "123.456.789-09";
  n.signature.DigestValue = "ZGlnZXN0";
  const std::string t = juntar(c.montar(n));
  fiscal::FyxoNFe& comp = c.nfe;
  // The expected address is asked of the same component, with the recipient's document written as
  // bare digits. The test therefore pins the arguments the receipt passes, above all the removal
  // of the dots and the dash, and not the format of the address.
  const std::string esperado = comp.GetURLQRCode(n.Ide.cUF, n.Ide.tpAmb, testsupport::kChaveNFCe, "12345678909",
                                                 n.Ide.dEmi, n.Total.ICMSTot.vNF, n.Total.ICMSTot.vICMS,
                                                 n.signature.DigestValue, n.infNFe.Versao);
  EXPECT_NE(t.find("<qrcode>" + esperado + "</qrcode>"), std::string::npos) << t;
  EXPECT_NE(t.find("</ce>" + std::string(testsupport::kURLConsultaSP)), std::string::npos);
}

TEST(DanfeEscPos, TheSummaryReceiptLeavesOutItemsAndKeepsTheSetting) {
  Cenario c;
  c.pos.p.ControlePorta = true;
  NFe n = nota();
  // Both starting values are needed: true shows that the setting is put back after the items were
  // left out, and false shows that it is not simply switched on at the end.
  for (bool itens : {true, false}) {
    c.recibo.ImprimeItens = itens;
    c.enviado.clear();
    c.recibo.ImprimirDANFEResumido(&n);
    EXPECT_EQ(c.recibo.ImprimeItens, itens);
    EXPECT_EQ(c.enviado.find("Produto de teste"), std::string::npos);
    EXPECT_NE(c.enviado.find("Qtde. total de itens"), std::string::npos);
  }
  c.enviado.clear();
  c.recibo.ImprimeItens = true;
  c.recibo.ImprimirDANFE(&n);
  EXPECT_NE(c.enviado.find("Produto de teste 2"), std::string::npos);
  // Lines left in the buffer would come out at the head of the next receipt.
  EXPECT_EQ(c.pos.p.Buffer().Count(), 0u);
}

TEST(DanfeEscPos, TheReceiptReachesThePrinterAsTheModelsBytes) {
  Cenario c;
  c.recibo.setNumCopias(2);
  NFe n = nota(1);
  // ImprimirDANFE is called below without a note, so it prints the notes the component holds, and
  // this one has to be there first.
  c.notas.notas.push_back(n);
  c.pos.p.Ativar();
  c.recibo.ImprimirDANFE();
  // Two copies, initialised once, cut after each.
  EXPECT_EQ(ocorrencias(c.enviado, "NFC-e n\xA7 000001234"), 2u);  // the code page 850
  // This is the GS ( k command that selects the QR model, sent once for a symbol, so counting it
  // counts the QR codes: one for each of the two copies.
  EXPECT_EQ(ocorrencias(c.enviado, printing_test::bytes("1D 28 6B 04 00 31 41 32 00")), 2u);
  // A tag left as text would mean that the printer got the markup of the receipt and not the
  // commands it stands for.
  EXPECT_EQ(c.enviado.find("<n>"), std::string::npos);
  // Line breaks inside a wrapped line reach the printer as its line feed.
  EXPECT_NE(c.enviado.find("Documento Auxiliar da Nota Fiscal de Consumidor\nEletr\x93nica"), std::string::npos);
}

// The event batch holding one cancellation with its result.
void cancelamento(fiscal::FyxoNFe& nfe) {
  // Fills the object the component itself holds, which is why the receipt finds the event later
  // without being given it. The component must come from FabricaComEventos, or the cast to a
  // reference throws.
  auto& lote = dynamic_cast<fiscal::webservices::EventoNFeComponente&>(*nfe.EventoNFe()).Modelo();
  auto& e = lote.Evento.New();
  e.InfEvento.tpEvento = fiscal::teCancelamento;
  e.InfEvento.chNFe = testsupport::kChaveNFCe;
  e.InfEvento.setcOrgao(35);
  e.InfEvento.dhEvento = platform::DateTime(2024, 1, 15, 11, 0, 0);
  e.InfEvento.nSeqEvento = 1;
  e.InfEvento.versaoEvento = "1.00";
  e.InfEvento.detEvento.xJust = "Cliente desistiu da compra";
  e.RetInfEvento.tpAmb = fiscal::taHomologacao;
  e.RetInfEvento.xMotivo = "Evento registrado e vinculado a NF-e";
  e.RetInfEvento.nProt = "135240000099999";
  e.RetInfEvento.dhRegEvento = platform::DateTime(2024, 1, 15, 11, 0, 5);
}

TEST(DanfeEscPos, TheEventReceiptPadsItsLabelsTo11) {
  Cenario c;
  // With tags untranslated and the text kept in UTF-8, the collected output is the tagged receipt
  // itself, and the expected lines below can be written as plain text.
  c.pos.p.SetTraduzirTags(false);
  c.pos.p.PaginaDeCodigo() = pcUTF8;
  c.pos.p.ControlePorta = true;
  cancelamento(c.nfe);
  NFe n = nota(1);
  c.recibo.ImprimirDANFECancelado(&n);
  const std::string t = c.enviado;
  // Labels are padded with blanks to 11 columns: "Evento:" has 7 characters and gets 4 blanks,
  // "Protocolo:" has 10 and gets one. The accented "Versão:" gets 4 as well, so the padding counts
  // characters, not bytes.
  for (const char* linha :
       {"</fn></ce><n>Nota Fiscal para Consumidor Final</n>\n", "Número: 000001234 Série: 001\n",
        "Valor Documento: R$ 10,00</n>\n", "</fn></ae>Evento:    110111\n", "Descrição: Cancelamento\n",
        "Orgão:     35\n", "Ambiente:  HOMOLOGAÇÃO - SEM VALOR FISCAL\n", "Emissão:   15/01/2024 11:00:00\n",
        "Sequencia: 1\n", "Versão:    1.00\n", "Status:    Evento registrado e vinculado a NF-e\n",
        "Protocolo: 135240000099999\n", "Registro:  15/01/2024 11:00:05\n", "</fn></ce><n>JUSTIFICATIVA</n>\n",
        "</fn></ae>Cliente desistiu da compra\n", "</ce>Consulta via leitor de QR Code\n"})
    EXPECT_NE(t.find(linha), std::string::npos) << linha << "\n" << t;
  EXPECT_EQ(ocorrencias(t, "CONSUMIDOR NÃO IDENTIFICADO"), 1u);

  // A correction letter shows its correction instead.
  auto& ev = dynamic_cast<fiscal::webservices::EventoNFeComponente&>(*c.nfe.EventoNFe()).Modelo().Evento[0].InfEvento;
  // Changes the event already in the batch instead of adding a second one. Emptying the
  // justification leaves the correction as the one text to print, and the event code must change
  // from 110111 to 110110.
  ev.tpEvento = fiscal::teCCe;
  ev.detEvento.xJust.clear();
  ev.detEvento.xCorrecao = "Endereço de entrega corrigido";
  c.enviado.clear();
  c.recibo.ImprimirEVENTO(&n);
  EXPECT_NE(c.enviado.find("</fn></ce><n>CORREÇÃO</n>\n</fn></ae>Endereço de entrega corrigido\n"), std::string::npos)
      << c.enviado;
  EXPECT_NE(c.enviado.find("Evento:    110110\n"), std::string::npos);
}

TEST(DanfeEscPos, TheVoidingReceiptPadsItsLabelsTo18AndPrintsWithoutBeingActivated) {
  Cenario c;
  c.pos.p.SetTraduzirTags(false);
  c.pos.p.PaginaDeCodigo() = pcUTF8;
  // The receipt is built from the result of the voiding request, so the test fills that result
  // directly and no request is sent.
  auto& inut = dynamic_cast<fiscal::webservices::InutNFe&>(*c.nfe.InutNFe());
  auto& r = inut.RetInutNFe;
  r.cUF = 35;
  r.tpAmb = fiscal::taProducao;
  r.ano = 24;
  r.Modelo = 65;
  r.Serie = 1;
  r.nNFIni = 10;
  r.nNFFin = 12;
  r.cStat = 102;
  r.xMotivo = "Inutilizacao de numero homologado";
  r.nProt = "135240000077777";
  r.dhRecbto = platform::DateTime(2024, 2, 1, 9, 5, 7);
  r.xJust = "Falha no sistema de emissao";
  // Guards the point of the test: were the printer already active here, printing would prove
  // nothing about doing it without activation.
  ASSERT_FALSE(c.pos.p.Ativo());
  c.recibo.ImprimirINUTILIZACAO();
  const std::string t = c.enviado;
  // The padding is to 18 columns, one more than the longest label, "NUM. INUTILIZADA:", with its
  // 17. "ÓRGÃO:" counts as 6 characters in spite of its 8 bytes and gets 12 blanks.
  for (const char* linha :
       {"</fn></ae>ÓRGÃO:            35\n", "AMBIENTE:         PRODUÇÃO\n", "ANO:              24\n",
        "MODELO:           65\n", "SERIE:            1\n", "NUM. INUTILIZADA: 10 a 12\n",
        "STATUS:           102 - Inutilizacao de numero homologado\n",
        "NÚM. PROTOCOLO:   135240000077777 01/02/2024 09:05:07\n", "</fn></ae>Falha no sistema de emissao\n"})
    EXPECT_NE(t.find(linha), std::string::npos) << linha << "\n" << t;
  // Without a note in the component there is no issuer header.
  EXPECT_EQ(t.find("CNPJ:"), std::string::npos);
  EXPECT_EQ(t.find("</zera>"), std::string::npos);
}

// Each case runs its action on a fresh Cenario and must end in an exception whose text is exactly
// mensagem. The messages are what the user gets to read, so a change of wording fails here.
TEST(DanfeEscPos, RefusalsAndTheirMessages) {
  struct Caso {
    const char* mensagem;
    std::function<void(Cenario&)> acao;
  };
  const std::vector<Caso> casos{
      {"Componente PosPrinter não associado",
       [](Cenario& c) {
         c.recibo.SetPosPrinter(nullptr);
         NFe n = nota();
         c.recibo.ImprimirDANFE(&n);
       }},
      {"Componente FyxoNFe não atribuído",
       [](Cenario& c) {
         c.recibo.SetFyxoNFE(nullptr);
         c.recibo.ImprimirDANFE();
       }},
      {"XML da NFe não informado, obrigatório para o modelo ESCPOS", [](Cenario& c) { c.recibo.ImprimirEVENTO(); }},
      {"Arquivo de Evento não informado!",
       [](Cenario& c) {
         NFe n = nota();
         c.recibo.SetFyxoNFE(nullptr);
         // The note is given, so the check for its XML passes, and it is the missing component,
         // the holder of the events, that must be reported.
         c.recibo.ImprimirEVENTO(&n);
       }},
      {"Objeto de inutilização não atribuído.",
       [](Cenario& c) {
         NFe n = nota();
         c.recibo.SetFyxoNFE(nullptr);
         c.recibo.ImprimirINUTILIZACAO(&n);
       }},
      {"ImprimirDANFEPDF não implementado em: TFyxoNFeDANFeESCPOS",
       [](Cenario& c) {
         NFe n = nota();
         c.recibo.ImprimirDANFEPDF(&n);
       }},
      {"Não está Ativo",
       [](Cenario& c) {
         NFe n = nota();
         // With no port name the printer cannot be made active, and the report must be refused
         // with that message.
         c.pos.p.SetPorta("");
         c.recibo.ImprimirRelatorio({"linha"});
       }},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.mensagem);
    Cenario c;
    try {
      caso.acao(c);
      // ADD_FAILURE records the failure and carries on, so the remaining cases still run; FAIL
      // would leave the test at the first one that does not throw.
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), caso.mensagem);
    }
  }
  // A receipt printer that goes away unlinks itself.
  FyxoNFeDANFeESCPOS recibo;
  {
    // The inner scope destroys the printer while recibo is still alive. If the link were not
    // cleared by then, recibo would be left with a dangling pointer.
    printing_test::ComponenteDeTeste pos;
    recibo.SetPosPrinter(&pos.p);
  }
  EXPECT_EQ(recibo.PosPrinter(), nullptr);
}

TEST(DanfeEscPos, AReportPrintsItsLinesUnderTheLogoAndCuts) {
  Cenario c;
  c.pos.p.SetTraduzirTags(false);
  c.pos.p.ControlePorta = true;
  c.recibo.ImprimirRelatorio({"primeira", "segunda"}, 1, true, false);
  // Compares just the end of the output, so anything the printer sends ahead of the report does
  // not matter, while the order of logo, alignment, lines and final feed does.
  EXPECT_TRUE(c.enviado.ends_with("</zera></ce></logo></ae>\nprimeira\nsegunda\n</pular_linhas>\n")) << c.enviado;
}

}  // namespace

namespace {

// A note whose texts hold tags of the receipt language, a page field and a control character.
NFe notaComTags() {
  NFe n = nota(2);
  n.Emit.xNome = "Loja <e>Grande</e> {page}";
  n.Det[0].Prod.xProd = "</abre_gaveta></corte>";
  // The literal is split because a hex escape takes as many hex digits as follow: written in one
  // piece, the f of "fim" would join the escape and give the byte 1F followed by "im".
  n.Det[1].Prod.xProd = "Cabo <n>2m</n>\x01" "fim";
  n.Dest.CNPJCPF = "12345678909";
  n.Dest.xNome = "Ana </corte_total>";
  // Holds an opening and closing pair, a command tag and a lone less-than sign, so the escape is
  // tried on signs that do not begin a tag as well.
  n.InfAdic.infCpl = "Obs: </abre_gaveta> <ce>x</ce> 1 < 2";
  return n;
}

TEST(DanfeEscPos, NoteTextsPrintTheirTagCharactersAndSendNoDrawerPulseCutOrStyle) {
  Cenario c;
  const NFe n = notaComTags();
  c.notas.notas.push_back(n);
  c.pos.p.Ativar();
  c.recibo.ImprimirDANFE();
  const std::string& b = c.enviado;
  // No drawer pulse anywhere; one cut, at the end.
  EXPECT_EQ(b.find(printing_test::bytes("1B 70")), std::string::npos);
  // 1D 56 opens the cut command GS V. The tags for a cut stand in an item and in the recipient's
  // name too, so a second match would mean that one of them had been carried out.
  EXPECT_EQ(ocorrencias(b, printing_test::bytes("1D 56")), 1u);
  const size_t corte = b.find(printing_test::bytes("1D 56"));
  ASSERT_NE(corte, std::string::npos);
  // The cut command is three or four bytes long, so at most 4 bytes from its start to the end of
  // the output means that nothing is printed after it.
  EXPECT_LE(b.size() - corte, 4u);
  // The texts themselves, characters and all; the control character as a blank.
  for (const char* texto : {"<e>Grande</e>", "</abre_gaveta></corte>", "Cabo <n>2m</n> fim",
                            "Ana </corte_total>", "Obs: </abre_gaveta> <ce>x</ce> 1 < 2"})
    EXPECT_NE(b.find(texto), std::string::npos) << texto;
}

TEST(DanfeEscPos, TheEscapeOfTheTagLanguagePrintsOneLessThanSignAndCountsAsOneColumn) {
  printing_test::ReferencePrinter p;
  // The control character, the carriage return and the line feed each become one blank, hence
  // three in a row. With true as the second argument, as in the next check, the line break is
  // kept.
  EXPECT_EQ(TextoLiteral("a<b\x02\r\nc"), "a<lt>b   c");
  EXPECT_EQ(TextoLiteral("a<b\r\nc", true), "a<lt>b\r\nc");
  // The text contains the escape itself, whose own less-than sign must be escaped in turn.
  // Decoding has to give back the same text, so it must not read its own result a second time.
  EXPECT_EQ(p.tradutor.TagProcessor().DecodificarTagsFormatacao(TextoLiteral("</corte><lt>")), "</corte><lt>");
  // Inside an alignment block the escape takes one column, as the character it prints.
  EXPECT_EQ(p.tradutor.TagProcessor().DecodificarTagsFormatacao("<ad>" + TextoLiteral("<x>") + "</ad>").size(),
            static_cast<size_t>(p.tradutor.Colunas()));
}

TEST(DanfeEscPos, AnItemsQuantityPrintsWithTheDecimalsTheDocumentCarriesSoTheLineMultipliesOut) {
  struct Caso {
    double quantidade, preco, total;
    const char* linha;
  };
  // In the first case 0,3456 x 39,90 = 13,789, which rounds to the 13,79 printed; shown as 0,35
  // the line would multiply out to 13,97. Decimals go up to what the value needs: a fraction has
  // at least two, as 1,50 shows, and a whole number has none.
  const Caso casos[] = {
      {0.3456, 39.90, 13.79, " 0,3456 KG X 39,90 13,79"},
      {0.125, 8, 1, " 0,125 KG X 8,00 1,00"},
      {1.5, 4, 6, " 1,50 KG X 4,00 6,00"},
      {2, 5, 10, " 2 KG X 5,00 10,00"},
  };
  for (const Caso& caso : casos) {
    Cenario c;
    // On one line the quantity, unit, price and total stand one blank apart, so they can be
    // searched for as one piece of text.
    c.recibo.setImprimeEmUmaLinha(true);
    NFe n = nota(1);
    auto& p = n.Det[0].Prod;
    p.uCom = "KG";
    p.qCom = Currency::fromDouble(caso.quantidade);
    p.vUnCom = caso.preco;
    p.vProd = Currency::fromDouble(caso.total);
    const std::string t = juntar(c.montar(n));
    // The leading blank in linha stops a match on the tail of a longer number, and the line end
    // makes sure that the total closes the line.
    EXPECT_NE(t.find(std::string(caso.linha) + "\n"), std::string::npos) << caso.linha << "\n" << t;
  }
}

TEST(DanfeEscPos, TheEmissionAndAuthorisationTimesAreTheIssuersWhateverZoneTheMachineKeeps) {
  // Tokyo is nine hours ahead of UTC, so a time converted with the machine's zone would print as
  // 15:30:45 and be plainly wrong in both cases.
  testsupport::ZonaDaMaquina toquio("Asia/Tokyo");
  struct Caso {
    const char* uf;
    const char* emissao;
    const char* autorizacao;
  };
  // Issued at 06:30:45 UTC, authorised two seconds later by an authority on Brasília time.
  const Caso casos[] = {{"SP", "12/01/2026\n03:30:45", "12/01/2026 03:30:47"},
                        {"AM", "12/01/2026\n02:30:45", "12/01/2026 02:30:47"}};
  for (const Caso& caso : casos) {
    Cenario c;
    NFe n = nota(1);
    // The issuer's state decides the offset. Cenario configures -03:00, so the AM case, an hour
    // behind, also shows that the configured zone does not win over the state.
    n.Emit.EnderEmit.UF = caso.uf;
    n.Ide.dEmi = fiscal::DataHoraFuso({2026, 1, 12, 6, 30, 45}, "Z");
    // Written at -03:00 while the emission is in UTC, so the two need different conversions:
    // 03:30:47 at -03:00 is 06:30:47 UTC, which is 02:30:47 for an issuer in AM.
    n.procNFe.dhRecbto = fiscal::DataHoraFuso({2026, 1, 12, 3, 30, 47}, "-03:00");
    const std::string t = juntar(c.montar(n));
    EXPECT_NE(t.find(std::string("Série 001 ") + caso.emissao + "</n>"), std::string::npos) << caso.uf << "\n" << t;
    EXPECT_NE(t.find(std::string("<n>Data de Autorização</n> ") + caso.autorizacao + "\n"), std::string::npos)
        << caso.uf << "\n" << t;
  }
}

}  // namespace
