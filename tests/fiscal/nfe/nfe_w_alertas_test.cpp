// Alerts of the NF-e writer, with their exact texts: missing required values, invalid contents,
// and lists longer than the layout allows (written whole, with one alert naming the maximum). A
// note with any alert is still written in full and GerarXml returns false.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "nfe_factory.h"
#include "tests/support/case_name.h"

using namespace fiscal;
using namespace fiscal::nfe;
using namespace nfetest;
using platform::Currency;

namespace {

Currency C(double v) { return Currency::fromDouble(v); }

// Counts how often an opening tag occurs in the XML. Tags that carry attributes are passed with a
// trailing space, so "<det " counts items without also counting "<detPag>". The search resumes one
// character after each hit, which cannot count the same tag twice.
size_t contar(const std::string& xml, const std::string& abertura) {
  size_t n = 0;
  for (size_t p = xml.find(abertura); p != std::string::npos; p = xml.find(abertura, p + 1)) ++n;
  return n;
}

// One fault put into a valid note. The expected text holds the complete list of alerts, joined by
// line breaks, so an extra alert fails the case just as a missing one does.
struct CasoAlerta {
  const char* nome;
  std::function<void(NFe&)> preparar;
  std::string alerta;
};

// Path shared by the alerts on the product of item 1. It is a std::string built at start-up and
// used by the table below, so it must stay defined above that table in this file.
const std::string kItem = "TAG:<det nItem=\"1\"><prod> ";

// An alert reads as the path of open tags, then the field's ID, name and description, then the
// message. The two dots that close some of the texts are part of the expected output. Each case
// breaks as little as it can, so that no other alert joins the one expected.
const CasoAlerta kValores[] = {
    {"issuer name missing", [](NFe& n) { n.Emit.xNome.clear(); },
     "TAG:<emit> ID:C03/xNome(Razão social ou Nome) - Nenhum valor informado."},
    {"operation nature missing", [](NFe& n) { n.Ide.natOp = "  "; },
     "TAG:<ide> ID:B04/natOp(Descrição da Natureza da Operação) - Nenhum valor informado."},
    {"commercial unit missing", [](NFe& n) { n.Det[0].Prod.uCom.clear(); },
     kItem + "ID:I09/uCom(Unidade Comercial) - Nenhum valor informado."},
    {"municipality with a wrong check digit", [](NFe& n) { n.Ide.cMunFG = 3550307; },
     "TAG:<ide> ID:B12/cMunFG(Código do Município FG) - Conteúdo inválido."},
    {"NCM of four digits", [](NFe& n) { n.Det[0].Prod.NCM = "9608"; },
     kItem + "ID:I05/NCM(Código NCM) - Conteúdo inválido."},
    {"barcode with a wrong check digit", [](NFe& n) { n.Det[0].Prod.cEAN = "7891000000015"; },
     kItem + "ID:I03/cEAN(Código de Barra do Item) - Código GTIN inválido.."},
    {"description longer than 120", [](NFe& n) { n.Det[0].Prod.xProd = std::string(121, 'A'); },
     kItem + "ID:I04/xProd(Descrição do Produto ou Serviço) - Tamanho maior que o máximo permitido [" +
         std::string(121, 'A') + "]."},
    {"medicine code of six characters",
     [](NFe& n) {
       // The code has as many characters as "ISENTO", which is accepted, but consists of digits
       // and is therefore refused. The price is filled so that the code is the one thing to
       // complain about.
       medCollectionItem& m = n.Det[0].Prod.med.New();
       m.cProdANVISA = "123456";
       m.vPMC = C(10);
     },
     "TAG:<det nItem=\"1\"><prod><med> ID:K01a/cProdANVISA(Código de Produto da ANVISA) - Valor inválido.."},
    {"referenced note with an invalid period and model",
     [](NFe& n) {
       // Two faults in one group: "2413" reads as year 24 and month 13, and 4 is not an accepted
       // model. The alerts are expected in the order the fields are written, period first and
       // model second.
       RefNF& r = n.Ide.NFref.New().RefNF;
       r.cUF = 35;
       r.AAMM = "2413";
       r.CNPJ = kCNPJDestinatario;
       r.modelo = 4;
       r.serie = 1;
       r.nNF = 10;
     },
     "TAG:<ide><NFref><refNF> ID:B16/AAMM(Ano e Mês) - Periodo inválido.\n"
     "TAG:<ide><NFref><refNF> ID:B18/mod(Modelo do Documento Fiscal) - Modelo de documento inválido."},
    {"instalment without number",
     [](NFe& n) {
       // The due date and value are filled, which leaves the missing number as the single cause of
       // an alert.
       DupCollectionItem& d = n.Cobr.Dup.New();
       d.dVenc = platform::DateTime(2024, 6, 10);
       d.vDup = C(3);
     },
     "TAG:<cobr><dup> ID:Y08/nDup(Número da duplicata) - Nenhum valor informado."},
    {"payment state without its CNPJ", [](NFe& n) { n.pag[0].UFPag = "SP"; },
     "TAG:<pag><detPag> ID:YA03c/CNPJPag(CNPJ Transacional do Pagamento) - Nenhum valor informado."},
    {"observation field name longer than 20",
     [](NFe& n) {
       // The name is one character over the limit of 20. The text is filled so that it raises
       // nothing itself.
       obsContCollectionItem& o = n.InfAdic.obsCont.New();
       o.xCampo = std::string(21, 'C');
       o.xTexto = "TEXTO";
     },
     "TAG:<infAdic> ID:Z05/xCampo(Identificação do Campo) - Tamanho maior que o máximo permitido."},
    {"observation without field name",
     [](NFe& n) { n.InfAdic.obsFisco.New().xTexto = "TEXTO"; },
     "TAG:<infAdic> ID:Z08/xCampo(Identificação do Campo) - Nenhum valor informado."},
    {"item observation field name longer than 20",
     [](NFe& n) {
       // An item has a single observation object, not a list, so its fields are set directly. The
       // alert path names obsItem instead of infAdic.
       n.Det[0].obsCont.xCampo = std::string(21, 'C');
       n.Det[0].obsCont.xTexto = "TEXTO";
     },
     "TAG:<det nItem=\"1\"><obsItem> ID:VA03/xCampo(Identificação do Campo) - Tamanho maior que o máximo permitido."},
    {"emission date empty", [](NFe& n) { n.Ide.dEmi = platform::DateTime(); },
     "TAG:<ide> ID:B09/dhEmi(Data de emissão) - Nenhum valor informado."},
    {"emission date with a time and no day",
     [](NFe& n) { n.Ide.dEmi = platform::DateTime(platform::Date(), platform::Time{10, 30, 0}); },
     "TAG:<ide> ID:B09/dhEmi(Data de emissão) - Nenhum valor informado."},
    {"contingency reason without its date", [](NFe& n) { n.Ide.xJust = "SEM COMUNICACAO COM A SEFAZ"; },
     "TAG:<ide> ID:B28/dhCont(Data e Hora da entrada em contingência) - Nenhum valor informado."},
};

// Empty on purpose: TEST_P needs a class of its own to bind the parameter type to the suite.
class AlertaDeValor : public testing::TestWithParam<CasoAlerta> {};

TEST_P(AlertaDeValor, IsRaisedWithItsExactTextAndTheNoteIsStillWritten) {
  const CasoAlerta& caso = GetParam();
  // Each case starts from a fresh note, so the fault of one case cannot reach the next.
  NFe n = NotaValida();
  caso.preparar(n);
  const Escrita e = Escrever(n);
  std::string alertas;
  // Joining the alerts gives one string to compare, which lets a case expect two alerts, as the
  // referenced note does, and prints the full list on failure.
  for (const std::string& a : e.alertas) alertas += (alertas.empty() ? "" : "\n") + a;
  EXPECT_EQ(alertas, caso.alerta);
  EXPECT_FALSE(e.limpa);
  // The closing root tag shows that the writer went on to the end in spite of the alert.
  EXPECT_TRUE(e.xml.ends_with("</NFe>"));
}

INSTANTIATE_TEST_SUITE_P(Casos, AlertaDeValor, testing::ValuesIn(kValores),
                         testsupport::nomeDoCaso<CasoAlerta>);

// Lists longer than the layout allows: every entry is written, followed (or preceded, where the
// layout says so) by one alert naming the limit.
struct CasoLista {
  const char* nome;
  std::function<void(NFe&)> preparar;
  std::string abertura;  // the opening tag of one entry
  // Entries expected in the XML, counting those the note already had before the case was prepared.
  size_t quantidade;
  std::string alerta;
};

// Middle part of the alert text; each case adds the limit and the final dot. Like kItem, it must
// stay defined above the table that uses it.
const std::string kMaximo = " - Número de ocorrências maior que o máximo permitido - Máximo ";

// Appends new entries to whatever the list already holds and passes the zero-based index to the
// callback. The final count is therefore the old count plus vezes.
template <typename Lista, typename Preencher>
void repetir(Lista& lista, int vezes, Preencher preencher) {
  for (int i = 0; i < vezes; ++i) preencher(lista.New(), i);
}

// Each case is exactly one entry over its limit, such as 1000 against 999 or 9 against 8, so a
// limit that is off by one upwards makes the expected alert disappear. The entries carry
// acceptable values, because the test wants the count alert and nothing else.
const CasoLista kListas[] = {
    {"1000 referenced documents",
     [](NFe& n) {
       // Forty-four ones raise no content alert in refNFeSig, although the same digits in refNFe
       // would, so the count alert stands alone.
       repetir(n.Ide.NFref, 1000, [](NFrefCollectionItem& r, int) { r.refNFeSig = std::string(44, '1'); });
     },
     "<NFref>", 1000, "TAG:<ide> ID:B12a/NFref(Quantidade de Documento Fiscal)" + kMaximo + "999."},
    {"11 authorised readers",
     [](NFe& n) { repetir(n.autXML, 11, [](autXMLCollectionItem& a, int) { a.CNPJCPF = kCPFValido; }); },
     "<autXML>", 11, "TAG: ID:G50/autXML()" + kMaximo + "10."},
    {"991 items",
     [](NFe& n) {
       // The loop starts at 1 because the valid note already has one item: 990 more make 991.
       for (int i = 1; i < 991; ++i) NovoItem(n);
     },
     "<det ", 991, "TAG: ID:H02/nItem(Numero do item)" + kMaximo + "990."},
    {"9 NVE codes",
     [](NFe& n) { repetir(n.Det[0].Prod.NVE, 9, [](NVECollectionItem& v, int) { v.NVE = "AA0001"; }); },
     "<NVE>", 9, "TAG:<det nItem=\"1\"><prod> ID:I05a/NVE(Numero do item)" + kMaximo + "8."},
    {"5 presumed credits",
     [](NFe& n) {
       // The three fields are filled so that the fifth entry causes the count alert and no
       // missing-value alerts.
       repetir(n.Det[0].Prod.CredPresumido, 5, [](CredPresumidoCollectionItem& c, int) {
         c.cCredPresumido = "SP654321";
         c.pCredPresumido = 1;
         c.vCredPresumido = 0.03;
       });
     },
     "<gCred>", 5, "TAG:<det nItem=\"1\"><prod> ID:I05g/gCred(Numero do item)" + kMaximo + "4."},
    {"2 medicines in layout 4.00",
     [](NFe& n) {
       // Thirteen digits are an accepted code, which keeps the content check quiet while the count
       // check fires.
       repetir(n.Det[0].Prod.med, 2, [](medCollectionItem& m, int) {
         m.cProdANVISA = "1234567890123";
         m.vPMC = C(10);
       });
     },
     "<med>", 2, "TAG:<det nItem=\"1\"><prod> ID:K01/med(Numero do item)" + kMaximo + "1."},
    {"6 trailers",
     [](NFe& n) { repetir(n.Transp.Reboque, 6, [](reboqueCollectionItem& r, int) { r.placa = "ABC1234"; }); },
     "<reboque>", 6, "TAG:<transp> ID:X22/reboque(Reboque)" + kMaximo + "5."},
    {"121 instalments",
     [](NFe& n) {
       // The index starts at 0, so the instalments are numbered from "1" to "121".
       repetir(n.Cobr.Dup, 121, [](DupCollectionItem& d, int i) {
         d.nDup = std::to_string(i + 1);
         d.dVenc = platform::DateTime(2024, 6, 10);
         d.vDup = C(1);
       });
     },
     "<dup>", 121, "TAG:<cobr> ID:Y07/dup(Numero do item)" + kMaximo + "120."},
    {"101 payments",
     [](NFe& n) { repetir(n.pag, 100, [](pagCollectionItem& p, int) { p.vPag = C(1); }); },
     "<detPag>", 101, "TAG: ID:YA01/pag()" + kMaximo + "100."},
    {"11 taxpayer observations",
     [](NFe& n) {
       repetir(n.InfAdic.obsCont, 11, [](obsContCollectionItem& o, int) {
         o.xCampo = "Campo";
         o.xTexto = "Texto";
       });
     },
     "<obsCont ", 11, "TAG:<infAdic> ID:Z04/obsCont(Observações de interesse do Contribuite)" + kMaximo + "10."},
    {"32 daily cane supplies",
     [](NFe& n) {
       // Harvest and reference month are filled in so that the group itself raises no alert
       // besides the one on the count.
       n.cana.safra = "2024";
       n.cana.ref = "04/2024";
       repetir(n.cana.fordia, 32, [](ForDiaCollectionItem& f, int i) {
         // Days run from 1 to 32. The last one raises no alert about its value; just the number of
         // entries is reported.
         f.dia = i + 1;
         f.qtde = C(1);
       });
     },
     "<forDia ", 32, "TAG:<cana> ID:ZC04/forDia(Grupo de Fornecimento diário de cana)" + kMaximo + "31."},
};

class ListaLonga : public testing::TestWithParam<CasoLista> {};

TEST_P(ListaLonga, IsWrittenWholeWithOneAlertNamingTheLimit) {
  const CasoLista& caso = GetParam();
  NFe n = NotaValida();
  caso.preparar(n);
  const Escrita e = Escrever(n);
  // Comparing the whole vector demands exactly one alert, not one for each entry over the limit.
  EXPECT_EQ(e.alertas, std::vector<std::string>{caso.alerta});
  // The surplus entry is counted too, so cutting the list at its limit would fail here.
  EXPECT_EQ(contar(e.xml, caso.abertura), caso.quantidade);
  EXPECT_FALSE(e.limpa);
}

INSTANTIATE_TEST_SUITE_P(Casos, ListaLonga, testing::ValuesIn(kListas),
                         testsupport::nomeDoCaso<CasoLista>);

TEST(NFeWriterAlerts, EmptyRequiredDatesAreWrittenEmptyNeverAsYearZero) {
  NFe n = NotaValida();
  n.Ide.dEmi = platform::DateTime();
  // The reason for contingency is what makes its date required, so this one line brings dhCont
  // into play without giving it a value.
  n.Ide.xJust = "SEM COMUNICACAO COM A SEFAZ";
  const Escrita e = Escrever(n);
  // A null date must give an empty element. The search for a zero date further down covers the
  // rest of the note as well.
  EXPECT_EQ(Elemento(e.xml, "dhEmi"), "<dhEmi/>");
  EXPECT_EQ(Elemento(e.xml, "dhCont"), "<dhCont/>");
  EXPECT_EQ(e.xml.find("0000-00-00"), std::string::npos);
  // One alert for the emission date and one for the contingency date.
  EXPECT_EQ(e.alertas.size(), 2u);
}

// The goods-specific groups of a product (vehicle, medicines, firearms, fuel, RECOPI number) are
// one choice in the layout: given several, each is still written and one alert names them all.
struct CasoEspecifico {
  const char* nome;
  std::function<void(NFe&)> preparar;  // on NotaMaxima, whose items 2 to 6 hold one group each
  // Number as written in nItem, counted from 1, while Det is indexed from 0: item 5 is Det[4].
  int item;
  std::vector<std::string> grupos;  // opening tags expected in that item
  std::string alerta;
};

// The clashing group is borrowed from another item of the full note, which already holds
// acceptable data, so the clash is the single cause of an alert. The expected ID and name join
// those of the groups involved with hyphens.
const CasoEspecifico kEspecificos[] = {
    {"fuel with a RECOPI number", [](NFe& n) { n.Det[4].Prod.nRECOPI = n.Det[5].Prod.nRECOPI; }, 5,
     {"<comb>", "<nRECOPI>"},
     "TAG:<det nItem=\"5\"><prod> ID:LA01-LB01/comb-nRECOPI(Informações específicas de produtos e serviços) - "
     "As TAG <comb> e <nRECOPI> não podem ser informadas em conjunto."},
    {"vehicle with medicines and a firearm",
     [](NFe& n) {
       // List assignment copies the entries, so items 3 and 4 keep theirs while item 2 ends up
       // with vehicle, medicines and firearm together.
       n.Det[1].Prod.med = n.Det[2].Prod.med;
       n.Det[1].Prod.arma = n.Det[3].Prod.arma;
     },
     2, {"<veicProd>", "<med>", "<arma>"},
     "TAG:<det nItem=\"2\"><prod> ID:J01-K01-L01/veicProd-med-arma(Informações específicas de produtos e "
     "serviços) - As TAG <veicProd>, <med> e <arma> não podem ser informadas em conjunto."},
};

class ProdutoEspecifico : public testing::TestWithParam<CasoEspecifico> {};

TEST_P(ProdutoEspecifico, GroupsThatClashAreAllWrittenWithOneAlertNamingThem) {
  const CasoEspecifico& caso = GetParam();
  NFe n = NotaMaxima();
  caso.preparar(n);
  const Escrita e = Escrever(n);
  EXPECT_EQ(e.alertas, std::vector<std::string>{caso.alerta});
  const std::string abertura = "<det nItem=\"" + std::to_string(caso.item) + "\">";
  const size_t inicio = e.xml.find(abertura);
  // Without this stop, a missing item would pass npos to substr, which throws instead of giving a
  // readable failure.
  ASSERT_NE(inicio, std::string::npos);
  // The search is confined to the one item, because other items of the full note hold the same
  // groups and would satisfy a search over the whole text.
  const std::string det = e.xml.substr(inicio, e.xml.find("</det>", inicio) - inicio);
  for (const std::string& grupo : caso.grupos) EXPECT_NE(det.find(grupo), std::string::npos) << grupo;
  EXPECT_FALSE(e.limpa);
}

INSTANTIATE_TEST_SUITE_P(Casos, ProdutoEspecifico, testing::ValuesIn(kEspecificos),
                         testsupport::nomeDoCaso<CasoEspecifico>);

TEST(NFeWriterAlerts, ListAlertsOfTrailersAndCaneSuppliesComeBeforeTheirEntries) {
  NFe n = NotaValida();
  // An invalid UF in the first trailer raises its own alert after the count alert.
  for (int i = 0; i < 6; ++i) {
    reboqueCollectionItem& r = n.Transp.Reboque.New();
    r.placa = "ABC1234";
    // Just the first trailer has a bad state. With six trailers against a limit of 5, the count
    // alert must come first, which shows that the count is checked before the entries are written.
    r.UF = i == 0 ? "XX" : "SP";
  }
  const Escrita e = Escrever(n);
  // The next two lines index the alerts, so the test stops here if there are fewer.
  ASSERT_EQ(e.alertas.size(), 2u);
  EXPECT_EQ(e.alertas[0], "TAG:<transp> ID:X22/reboque(Reboque)" + kMaximo + "5.");
  EXPECT_EQ(e.alertas[1], "TAG:<transp><reboque> ID:X24/UF(Sigla da UF) - Conteúdo inválido.");
}

TEST(NFeWriterAlerts, CustomAlertTemplateIsFilled) {
  NFe n = NotaValida();
  n.Emit.xNome.clear();
  // The writer is used directly and not through Escrever, because the template has to be set on it
  // before GerarXml runs.
  NFeW w(n);
  // Here %TAG% yields the element name xNome, not the path of open tags seen in the default texts,
  // and no dot is added after the message.
  w.Gerador.Opcoes.FormatoAlerta = "%ID% %TAG%: %MSG% (%DESCRICAO%)";
  EXPECT_FALSE(w.GerarXml());
  EXPECT_EQ(w.Alertas(), std::vector<std::string>{"C03 xNome: Nenhum valor informado (Razão social ou Nome)"});
}

}  // namespace
