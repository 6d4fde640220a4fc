// The outside check of the issued documents, only through the programs' command lines: products
// and a customer saved with bench_records' editors, sales rung up with bench_frontend pos and nfe
// against the stateful fake authority, every filed note run through bench_component rules, and
// every item recomputed from the filed XML (read here, never through the program's builder) in
// exact decimal arithmetic, the rows kept in the database compared with what the document carries.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/run_command.h"

namespace {

using testsupport::FakeSefaz;
using sefazteste::pki;

// ---- exact decimals: value = m / 10^s ----
using Int = __int128;

// Ten to the power n, and 1 for n of zero or less. The 128-bit type has room for the products of
// two scaled values used below.
Int dez(int n) {
  Int r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

// The scale stays as written: "10" is m=10, s=0 and "10.00" is m=1000, s=2. Two values can
// therefore be compared only after `escala` brings both to the same number of places.
struct Dec {
  Int m = 0;
  int s = 0;
};

// Reads digits with a decimal point, so "-0.35" gives m=-35, s=2. An empty text gives zero, which
// lets absent elements count as nothing. A comma fails the test and returns zero, so texts typed
// in the pt-BR form go through `ponto` first.
Dec dec(const std::string& t) {
  Dec d;
  bool neg = false, ponto = false;
  for (char c : t) {
    if (c == '-') neg = true;
    else if (c == '.') ponto = true;
    else if (c >= '0' && c <= '9') {
      d.m = d.m * 10 + (c - '0');
      if (ponto) ++d.s;
    } else {
      ADD_FAILURE() << "not a decimal: '" << t << "'";
      return {};
    }
  }
  if (neg) d.m = -d.m;
  return d;
}

// m / 10^de, to `para` places, half away from zero.
Int escala(Int m, int de, int para) {
  // Widening only appends zeros and is exact; the rounding below is for narrowing.
  if (para >= de) return m * dez(para - de);
  const Int div = dez(de - para);
  // Integer division truncates toward zero and the remainder takes the sign of m, hence the
  // absolute value in the test and the signed step. From 3 places to 2, 2025 gives q=202, r=5 and
  // becomes 203; -2025 becomes -203.
  const Int q = m / div, r = m % div;
  if (2 * (r < 0 ? -r : r) >= div) return q + (m < 0 ? -1 : 1);
  return q;
}

// Also used on percentages, where the result is hundredths of a percent: "33.33" gives 3333.
Int centavos(const Dec& d) { return escala(d.m, d.s, 2); }
// a × b, to cents.
Int produtoEmCentavos(const Dec& a, const Dec& b) { return escala(a.m * b.m, a.s + b.s, 2); }
// A value in cents × a percentage, to cents.
Int percentual(Int centavosBase, const Dec& p) { return escala(centavosBase * p.m, 2 + p.s + 2, 2); }

// The sign is taken off first because the whole part alone would lose it: -5 cents has a whole
// part of 0 and must print as "-0.05". The cents are padded to two digits, so 5 prints as "0.05".
std::string txt(Int c) {  // cents as "12.34"
  const bool neg = c < 0;
  if (neg) c = -c;
  const long long i = static_cast<long long>(c / 100), f = static_cast<long long>(c % 100);
  return (neg ? "-" : "") + std::to_string(i) + "." + (f < 10 ? "0" : "") + std::to_string(f);
}

// ---- the filed document, read with Qt's stream reader ----
struct Item {
  std::map<std::string, std::string> v;  // "prod/qCom", "ICMS/CST", "PIS/vBC", "COFINS/vCOFINS" ...
  std::string icms, pis, cofins;         // the groups chosen (ICMS00, PISAliq, COFINSNT ...)
  // An absent element reads as an empty text and is not inserted, so the checks can ask for an
  // element to be missing by comparing with "".
  std::string operator[](const std::string& k) const {
    const auto i = v.find(k);
    return i == v.end() ? "" : i->second;
  }
};

// `chave` is the bare 44-digit key, the same form the programs print, which is how a document is
// matched to its sale.
struct Documento {
  std::string arquivo, chave;
  std::map<std::string, std::string> ide, tot;
  std::vector<Item> itens;
};

// Walks the XML with a stack of the open element names. Text is filed under its leaf name, in a
// map chosen by the section that encloses it, so the groups in between vanish: the text of
// ICMS/ICMS00/vBC is found at "ICMS/vBC". If a leaf repeats within a section, the last one wins.
Documento lerDocumento(const std::filesystem::path& arquivo) {
  Documento d;
  d.arquivo = arquivo.string();
  QXmlStreamReader r(QString::fromStdString(testsupport::readFile(arquivo.string())).toUtf8());
  std::vector<std::string> pilha;
  // True when an element of that name is open at any depth, not only as the direct parent.
  const auto dentro = [&](const char* n) {
    for (const auto& p : pilha)
      if (p == n) return true;
    return false;
  };
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      const std::string nome = r.name().toString().toStdString();
      const std::string pai = pilha.empty() ? "" : pilha.back();
      // The Id is the key behind a three-letter prefix, which is cut off here.
      if (nome == "infNFe") d.chave = r.attributes().value("Id").toString().toStdString().substr(3);
      if (nome == "det") d.itens.emplace_back();
      // The new element is pushed only after this block, so `pai` is the element around it and the
      // name found directly under ICMS, PIS or COFINS is the group the program chose.
      if (dentro("det") && !d.itens.empty()) {
        if (pai == "ICMS") d.itens.back().icms = nome;
        if (pai == "PIS") d.itens.back().pis = nome;
        if (pai == "COFINS") d.itens.back().cofins = nome;
      }
      pilha.push_back(nome);
    } else if (r.isEndElement()) {
      pilha.pop_back();
    } else if (r.isCharacters() && !r.isWhitespace() && !pilha.empty()) {
      const std::string folha = pilha.back(), texto = r.text().toString().toStdString();
      if (dentro("det") && !d.itens.empty()) {
        // Item text is tested before the totals because both have leaves such as vPIS and vCOFINS;
        // those of an item must not land in `tot`.
        for (const char* secao : {"prod", "ICMS", "PIS", "COFINS"})
          if (dentro(secao)) d.itens.back().v[std::string(secao) + "/" + folha] = texto;
      } else if (dentro("ICMSTot")) {
        d.tot[folha] = texto;
      } else if (dentro("ide")) {
        d.ide[folha] = texto;
      }
    }
  }
  // A malformed or cut-off file ends the loop early. The failure is recorded, and whatever was
  // read up to that point is still returned.
  EXPECT_FALSE(r.hasError()) << arquivo << ": " << r.errorString().toStdString();
  return d;
}

// ---- what each product was saved with ----
struct Produto {
  // The products below are initialised by position, so a field added or moved here shifts every
  // value after it. `id` comes last and is filled in by `cadastrar`.
  std::string cProd, descricao, ncm, ean;
  bool simples;            // saved (and sold) under CRT 1
  std::string icms;        // CST or CSOSN
  std::string orig;        // shown text of the origin list
  std::string origCodigo;  // its code
  // Rates are kept as typed in the editor, with a decimal comma. An empty one means that the field
  // is not set at all.
  std::string pICMS, pRedBC;
  std::string pisCst, pPIS, cofinsCst, pCOFINS;
  long long id = 0;
};

// A pt-BR number as typed ("1,65") with a decimal point.
std::string ponto(std::string s) {
  for (char& c : s)
    if (c == ',') c = '.';
  return s;
}

// Needed because the list texts contain spaces, percent signs and "<", which the shell would
// otherwise act on.
std::string aspas(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

// A GTIN-13 of the 12 digits given, with its check digit.
std::string gtin(const std::string& doze) {
  // Digits weigh 1 and 3 in turn from the left. For 789100000101 the sum is 49, so the check digit
  // is 10 - 9 = 1; the outer modulo turns 10 into 0 when the sum is already a multiple of ten.
  int soma = 0;
  for (size_t i = 0; i < doze.size(); ++i) soma += (doze[i] - '0') * (i % 2 ? 3 : 1);
  return doze + std::to_string((10 - soma % 10) % 10);
}

// The group expected in the XML, worked out apart from the program. Several codes share one group:
// 103, 300 and 400 go under ICMSSN102, and 41 and 50 under ICMS40, which is also where 40 lands
// through the last line.
std::string grupoIcms(const Produto& p) {
  if (p.simples) {
    if (p.icms == "101") return "ICMSSN101";
    if (p.icms == "500") return "ICMSSN500";
    if (p.icms == "900") return "ICMSSN900";
    return "ICMSSN102";  // 102, 103, 300, 400
  }
  if (p.icms == "41" || p.icms == "50") return "ICMS40";
  return "ICMS" + p.icms;
}

// Codes other than 01, 02 and 99 fall to the NT group, which carries no base or value. Of the
// products below, those with 06 and 08 take this path.
std::string grupoContribuicao(const char* tributo, const std::string& cst) {
  if (cst == "01" || cst == "02") return std::string(tributo) + "Aliq";
  if (cst == "99") return std::string(tributo) + "Outr";
  return std::string(tributo) + "NT";
}

// Gives each test a fake authority, two settings files that point at it, printers that end in
// files, and a database brought to a known state. Tests set the issuer's regime, save products,
// then sell through `pos` or `nfe`, in that order, because both saving and selling depend on the
// regime of the moment.
class VerificadorExternoTest : public FiscalFixture {
 protected:
  FakeSefaz sefaz{sefazteste::configuracao()};
  // Members are initialised in the order declared, so both paths must stay above `impressoras`,
  // which builds its text from them.
  std::filesystem::path recibo = raiz.path() / "caixa.pdf";
  std::filesystem::path danfe = raiz.path() / "danfe.pdf";
  testsupport::ScopedEnv impressoras{"CORVANEX_PRINTERS",
                                     ("Caixa=" + recibo.string() + ";A4=" + danfe.string()).c_str()};
  std::filesystem::path iniPos = raiz.path() / "pos.ini", iniNfe = raiz.path() / "nfe.ini";
  // The column's own name is a harmless default: if SetUp stops before reading the series,
  // TearDown runs "set SERIE = SERIE" and changes nothing.
  std::string serieCaixa = "SERIE";  // the till row's series before the test

  void SetUp() override {
    FiscalFixture::SetUp();
    // The tests count the rows of these tables and look for one note per sale, so leftovers from
    // an earlier test would break them.
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "nfe_pagamento", "nfe_frete", "nfe_fatura",
                                         "nfe_duplicata", "financeiro", "movimento_estoque"});
    // Products 1 to 5 stay. The rows above them must go before the counter is set back to 6, since
    // the database does not let it fall to or below an id in use.
    db->executarSql("delete from produto where produto_id >= 6");
    db->executarSql("delete from estoque where PRODUTO_ID >= 6");
    // The wildcards between the digit groups match the number both with and without its
    // punctuation.
    db->executarSql("delete from cadastro where CADASTRO_ID >= 10 or CPF_CNPJ like '45%781%392%0001%01'");
    db->executarSql("alter table produto auto_increment = 6");
    db->executarSql("alter table cadastro auto_increment = 10");
    // Clears every row's number, so it has to come before the till's own number is set below.
    db->executarSql("update nfe_info set NUMERO = 0");
    // A NULL series is read as the word null, which TearDown can paste unquoted into its update to
    // put NULL back.
    serieCaixa = scalar("select coalesce(SERIE, 'null') from nfe_info where TIPOIMPRESSAO = 4");
    // The till numbers under series 2: the document carries the series its number was taken under.
    db->executarSql("update nfe_info set NUMERO = 119, MODELO = 65, SERIE = 2 where TIPOIMPRESSAO = 4");
    db->executarSql("update nfe_info set TIPOIMPRESSAO = 1, TIPONF = 1, FINNFE = 0 where NFE_INFO_ID = 1");
    db->executarSql("update parametros set impressora = 'Caixa'");
    db->executarSql("update emitente set CEP = '01001000', UF = 'SP', TRIB_FED = 0, TRIB_EST = 0 "
                    "where NFE_EMITENTE_ID = 1");
    // The service addresses are those of this test's fake authority, so `sefaz` must be up before
    // the file is written.
    testsupport::writeFile(raiz.path() / "FyxoNFeServicos.ini",
                           "[NFCe_SP_H]\nNfeAutorizacao_4.00=" + sefaz.url("/ws/nfce") +
                               "\nURL-QRCode=https://nfce.example/qrcode\nURL-ConsultaNFCe=https://nfce.example/c\n" +
                               sefazteste::servicosNFe(sefaz));
    // Both settings files share this section, so the two programs sign with the same certificate.
    const std::string certificado = "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" +
                                    pki("empresa.pfx") + "\nSenha=senha123\n";
    testsupport::writeFile(iniPos, certificado +
                                       "[Geral]\nModeloDF=1\nVersaoDF=3\nIdToken=1\nToken=123456\n"
                                       "[WebService]\nUF=SP\nAmbiente=1\nTimeOut=120000\n");
    testsupport::writeFile(iniNfe, certificado +
                                       "[Geral]\nModeloDF=0\nVersaoDF=3\nPathSchemas=\n[WebService]\nUF=SP\n"
                                       "Ambiente=1\nAguardar=0\nIntervalo=0\nTentativas=5\nTimeOut=120000\n");
    // One reply in authority mode is scripted for the three routes, covering both the till's notes
    // and the NF-e.
    FakeSefaz::Reply a;
    a.authority = true;
    for (const char* rota : {"/ws/nfce", "/ws/nfe", "/ws/consulta"}) sefaz.script(rota, {a});
  }
  // Undoes what SetUp changed in rows that it does not recreate, and does so before the base class
  // tears down.
  void TearDown() override {
    db->executarSql("update parametros set impressora = ''");
    db->executarSql("update nfe_info set SERIE = " + serieCaixa + " where TIPOIMPRESSAO = 4");
    db->executarSql("delete from estoque where PRODUTO_ID >= 6");
    FiscalFixture::TearDown();
  }

  // Error output is dropped so that the patterns and comparisons see standard output alone. The
  // arguments reach the shell as they are: callers quote their texts, and one of them uses this to
  // redirect input.
  static testsupport::CommandResult rodar(const std::string& programa, const std::string& args) {
    return testsupport::runCommand(programa + " " + args + " 2>/dev/null");
  }
  // Written straight to the issuer's row. It holds until the next call, so it must be set before
  // each group of products is saved and again before each sale.
  void regime(int crt) {
    db->executarSql("update emitente set CRT = " + std::to_string(crt) + " where NFE_EMITENTE_ID = 1");
  }
  // Saved through the product editor, under the issuer's regime of the moment.
  void cadastrar(Produto& p) {
    // Builds one editor command, leaving out the options whose text is empty so that those fields
    // stay as the editor has them. The assertions inside return only from this method, so callers
    // wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    std::string a = "product-edit --set cProd=" + aspas(p.cProd) + " --set DESCRICAO=" + aspas(p.descricao) +
                    " --set NCM=" + p.ncm + " --set PRECO=1 --set uCom=UN --set uTrib=UN" +
                    " --list " + aspas("ICMS_orig=" + p.orig) + " --list PIS_CST=" + p.pisCst +
                    " --list COFINSNT_CST=" + p.cofinsCst;
    if (!p.ean.empty()) a += " --set cEAN=" + p.ean + " --set cEANTrib=" + p.ean;
    if (!p.pPIS.empty()) a += " --set PIS_pPIS=" + aspas(p.pPIS);
    if (!p.pCOFINS.empty()) a += " --set COFINS_pCOFINS=" + aspas(p.pCOFINS);
    // Goods under tax substitution carry their CEST (806).
    if (p.icms == "60" || p.icms == "500") a += " --set CEST=0302100";
    // The regime decides which list takes the code. The ICMS rate and base reduction are sent only
    // for the normal regime.
    if (p.simples) {
      a += " --list ICMS_CSON=" + p.icms;
    } else {
      a += " --list " + aspas("ICMS_CST=" + std::string(p.icms == "00"   ? "00 - Tributada Integralmente"
                                                        : p.icms == "10" ? "10 - Tributada po ST"
                                                                         : p.icms));
      if (!p.pICMS.empty())
        a += " --set ICMS_pICMS=" + aspas(p.pICMS) + " --list " + aspas("ICMS_modBC=Valor da operação");
      if (!p.pRedBC.empty()) a += " --set ICMS_pRedBC=" + aspas(p.pRedBC);
    }
    const auto r = rodar(BENCH_RECORDS, a);
    // The match points into `r.output` rather than copying it, so it is good only while `r` lives.
    std::smatch m;
    ASSERT_EQ(r.status, 0) << a << "\n" << r.output;
    ASSERT_TRUE(std::regex_search(r.output, m, std::regex("^produto (\\d+)\n"))) << r.output;
    p.id = std::stoll(m[1]);
  }
  testsupport::CommandResult pos(const std::string& opcoes) {
    return rodar(BENCH_FRONTEND, "pos --ini " + iniPos.string() + " --ca " + pki("ca-rfb.pem") + " " + opcoes);
  }
  // A4 is one of the two printer names mapped to files in `impressoras`; the till's, Caixa, is set
  // in the database by SetUp.
  testsupport::CommandResult nfe(const std::string& opcoes) {
    return rodar(BENCH_FRONTEND, "nfe --ini " + iniNfe.string() + " --ca " + pki("ca-rfb.pem") +
                                     " --default-printer A4 --view no " + opcoes);
  }
};

// One line of a sale: the product, and the texts typed (the discount per unit at the point of sale,
// in percent on the NF-e).
struct Linha {
  // Points into the test's product arrays, which must outlive the sale and hold the saved ids by
  // the time the command is built.
  const Produto* p;
  // These use a decimal point, unlike the product rates. An empty discount leaves the field out of
  // the command, while "0" sends it.
  std::string qtd, preco, desconto;
};
struct Venda {
  bool nfce;
  std::string cfop;  // the NF-e's
  std::vector<Linha> linhas;
};

// Saves products under both regimes, sells them by NFC-e and NF-e, runs the filed notes through
// the rules, then recomputes each item. Expected amounts come from the typed texts and from the
// quantity and unit price in the XML; the database rows are then held to the same figures. Items,
// sale lines and rows are paired by position.
TEST_F(VerificadorExternoTest, EveryFiledNotePassesTheRulesAndEveryItemRecomputesFromItsXmlAndRows) {
  // Products of a normal-regime shop (CRT 3) and of a Simples one (CRT 1), each made as its
  // editor's lists stood under that regime.
  Produto normal[] = {
      {"VX00", "ARROZ 00", "10063021", gtin("789100000101"), false, "00", "Nacional", "0", "18", "", "01", "1,65", "01", "7,6"},
      {"VX20", "OLEO 20", "15079011", "", false, "20", "Nacional importação <= 40%", "5", "12", "33,33", "06", "", "06", ""},
      {"VX40", "LIVRO 40", "49019900", "", false, "40", "Nacional importação > 70%", "8", "", "", "08", "", "08", ""},
      {"VX41", "REVISTA 41", "49029000", gtin("789100000102"), false, "41", "Importação Direta", "1", "", "", "99",
       "0,65", "99", "3"},
      {"VX60", "CERVEJA 60", "22030000", gtin("789100000103"), false, "60", "Nacional", "0", "", "", "01", "1,65", "01",
       "7,6"},
      {"VX90", "OUTROS 90", "96081000", "", false, "90", "Nacional", "0", "18", "", "01", "1,65", "01", "7,6"},
  };
  Produto simples[] = {
      {"SN102", "CANETA 102", "96081000", gtin("789100000201"), true, "102", "Nacional", "0", "", "", "01", "1,65", "01",
       "7,6"},
      {"SN103", "LAPIS 103", "96091000", "", true, "103", "Nacional", "0", "", "", "99", "1,65", "99", "7,6"},
      {"SN300", "CADERNO 300", "48202000", "", true, "300", "Nacional", "0", "", "", "06", "", "06", ""},
      {"SN400", "BORRACHA 400", "40169200", "", true, "400", "Nacional importação <= 40%", "5", "", "", "08", "", "08", ""},
      {"SN500", "REFRI 500", "22021000", gtin("789100000202"), true, "500", "Nacional", "0", "", "", "01", "1,65", "01",
       "7,6"},
      {"SN900", "COLA 900", "35069190", "", true, "900", "Importação Direta", "1", "", "", "01", "0,65", "01", "3"},
  };
  // The regime comes first in each pair, since the editor is to save the products as it stands
  // under it.
  regime(3);
  for (Produto& p : normal) ASSERT_NO_FATAL_FAILURE(cadastrar(p)) << p.cProd;
  regime(1);
  for (Produto& p : simples) ASSERT_NO_FATAL_FAILURE(cadastrar(p)) << p.cProd;

  // A company customer of the issuer's city, with a state registration valid for SP.
  const auto pessoa = rodar(BENCH_RECORDS,
                            "person-edit --tipo 1 --set NOME='MERCADO CENTRAL LTDA' --set CPF_CNPJ=45.781.392/0001-01 "
                            "--set INSCEST=110.042.490.114 --set CEP=01310-100 --set LOGRADOURO='AV PAULISTA' "
                            "--set NUMERO=1000 --set BAIRRO='BELA VISTA' --ibge 3550308");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(pessoa.output, m, std::regex("^cadastro (\\d+)\n"))) << pessoa.output;
  const std::string cliente = m[1];

  // The names are references to the array elements, so the sales see the ids just filled in. Each
  // list must name exactly as many products as its array holds.
  const auto& [n00, n20, n40, n41, n60, n90] = normal;
  const auto& [s102, s103, s300, s400, s500, s900] = simples;
  // x.xx5 cases: 4,05 at 50 % (2,025), PIS 1,65 % over 30,00 (0,495), 0,65 % over 30,00 (0,195).
  const Venda vendas[] = {
      {true, "", {{&n00, "0.3456", "39.90", ""}, {&n20, "3", "4.05", "0.35"}, {&n40, "1", "30.00", ""},
                  {&n41, "1", "30.00", ""}, {&n60, "2", "5.00", ""}, {&n90, "1", "10.00", ""}}},
      {false, "5102", {{&n00, "2", "25.90", "10"}, {&n20, "1", "4.05", "50"}, {&n41, "1", "30.00", "0"},
                       {&n90, "1.5", "30.00", "0"}}},
      {true, "", {{&s102, "0.3456", "39.90", ""}, {&s103, "2", "3.00", "0.50"}, {&s300, "1", "30.00", ""},
                  {&s400, "1", "2.50", ""}, {&s500, "1.5", "5.00", ""}, {&s900, "1", "30.00", ""}}},
      {false, "5102", {{&s102, "2", "25.90", "10"}, {&s103, "1", "4.05", "50"}, {&s900, "1", "30.00", "0"},
                       {&s300, "0.3456", "39.90", "0"}}},
  };
  // Directory order is unspecified, so the key printed at the sale is what leads from a filed note
  // back to what was typed.
  std::map<std::string, const Venda*> vendaDaChave;
  for (const Venda& v : vendas) {
    // The first line speaks for the whole sale, so one sale must not mix products of the two
    // regimes.
    const bool simplesNacional = v.linhas.front().p->simples;
    SCOPED_TRACE(std::string(v.nfce ? "NFC-e" : "NF-e") + (simplesNacional ? " Simples" : " normal"));
    regime(simplesNacional ? 1 : 3);
    std::string itens;
    for (const Linha& l : v.linhas) {
      // An item is id:quantity:price with an optional discount, as in <id>:3:4.05:0.35.
      itens += " --item " + std::to_string(l.p->id) + ":" + l.qtd + ":" + l.preco;
      if (!l.desconto.empty()) itens += ":" + l.desconto;
    }
    const auto r = v.nfce ? pos(itens) : nfe("--customer " + cliente + itens + " --cfop " + v.cfop + " --action send");
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(std::regex_search(r.output, m, std::regex(" EMITIDA=S CHAVENFE=(\\d{44}) "))) << r.output;
    vendaDaChave[m[1]] = &v;
  }

  // Every filed note through the authority's rules, at its emission time, its state, environment
  // and emission type.
  std::vector<Documento> documentos;
  // Lists all that was found, to be printed if the number of notes is wrong.
  std::string arquivos;
  for (const auto& e : std::filesystem::recursive_directory_iterator(raiz.path() / "Docs")) {
    arquivos += e.path().string() + "\n";
    // The filed notes (the batches and the authority's answers kept beside them are not notes).
    if (e.is_regular_file() && std::regex_match(e.path().filename().string(), std::regex("\\d{44}-nfe\\.xml")))
      documentos.push_back(lerDocumento(e.path()));
  }
  ASSERT_EQ(documentos.size(), std::size(vendas)) << arquivos;
  // One tab-separated line per note. The first 19 characters of dhEmi are the date and time to the
  // second, without the zone offset.
  std::string entrada;
  for (const Documento& d : documentos)
    entrada += d.arquivo + "\t" + d.ide.at("dhEmi").substr(0, 19) + "\tSP\t" + d.ide.at("tpAmb") + "\t" +
               d.ide.at("tpEmis") + "\n";
  const auto listaRegras = raiz.path() / "regras.txt";
  testsupport::writeFile(listaRegras, entrada);
  const auto regras = rodar(BENCH_COMPONENT, "rules < " + listaRegras.string());
  EXPECT_EQ(regras.status, 0) << regras.output;
  for (const Documento& d : documentos)
    EXPECT_NE(regras.output.find("== " + d.arquivo + "\nOK\n"), std::string::npos) << regras.output;

  // At most four decimals, so a value stored with a floating-point tail such as
  // 0.49500000000000002 does not match.
  const std::regex semCauda("^-?\\d+(\\.\\d{1,4})?$");
  for (const Documento& d : documentos) {
    SCOPED_TRACE(d.arquivo);
    ASSERT_EQ(vendaDaChave.count(d.chave), 1u);
    const Venda& v = *vendaDaChave.at(d.chave);
    EXPECT_EQ(d.ide.at("mod"), v.nfce ? "65" : "55");
    // Number, model and series as recorded, the series the issuer's row numbered it under.
    EXPECT_EQ(d.ide.at("nNF") + "|" + d.ide.at("mod") + "|" + d.ide.at("serie"),
              scalar("select concat_ws('|', NUMERO, MODELO, SERIE) from nfe_dados where CHAVENFE = '" + d.chave + "'"));
    // A NULL series counts as 1. SetUp gave the till's row series 2, so an NFC-e that merely fell
    // back to 1 would fail here.
    EXPECT_EQ(d.ide.at("serie"), scalar(std::string("select coalesce(SERIE, 1) from nfe_info where TIPOIMPRESSAO = ") +
                                        (v.nfce ? "4" : "1") + " and NFE_EMITENTE_ID = 1"));
    ASSERT_EQ(d.itens.size(), v.linhas.size());
    Int sProd = 0, sDesc = 0, sBC = 0, sICMS = 0, sPIS = 0, sCOFINS = 0;
    const std::string id = scalar("select NFE_DADOS_ID from nfe_dados where CHAVENFE = '" + d.chave + "'");
    // All rows come back as one text, split below on ";" and "|". concat_ws skips NULL arguments,
    // which would shift the later columns, so the nullable ones are coalesced. Ordering by id
    // gives the rows in item order.
    const std::string linhas = scalar(
        "select group_concat(concat_ws('|', PROD_CFOP, QUANT_COM, VALOR_TOTAL_COM, coalesce(VALOR_DESCONTO, 0), "
        "coalesce(PIS_CST, ''), coalesce(PIS_VALOR_BC, 0), coalesce(PIS_ALIQUOTA, 0), coalesce(PIS_VALOR, 0), "
        "coalesce(COFINS_CST, ''), coalesce(COFINS_VALOR_BC, 0), coalesce(COFINS_ALIQUOTA, 0), "
        "coalesce(COFINS_VALOR, 0)) order by NFE_PRODUTO_NOTA_ID separator ';') from nfe_produto_nota where "
        "NFE_DADOS_ID = " + id);
    std::vector<std::vector<std::string>> rows;
    for (const auto& linha : QString::fromStdString(linhas).split(';')) {
      rows.emplace_back();
      for (const auto& c : linha.split('|')) rows.back().push_back(c.toStdString());
    }
    ASSERT_EQ(rows.size(), d.itens.size()) << linhas;
    for (size_t i = 0; i < d.itens.size(); ++i) {
      const Item& it = d.itens[i];
      const Linha& l = v.linhas[i];
      const Produto& p = *l.p;
      SCOPED_TRACE("item " + std::to_string(i + 1) + " " + p.cProd);
      EXPECT_EQ(it["prod/cProd"], p.cProd);
      EXPECT_EQ(it["prod/NCM"], p.ncm);
      EXPECT_EQ(it["prod/cEAN"], p.ean.empty() ? "SEM GTIN" : p.ean);
      // The quantity as typed, with 4 decimals.
      EXPECT_TRUE(std::regex_match(it["prod/qCom"], std::regex("\\d+\\.\\d{4}"))) << it["prod/qCom"];
      // Both are brought to ten-thousandths: a typed "3" and a filed "3.0000" each give 30000.
      EXPECT_EQ(escala(dec(it["prod/qCom"]).m, 4, 4), escala(dec(l.qtd).m, dec(l.qtd).s, 4));
      EXPECT_EQ(centavos(dec(it["prod/vUnCom"])), centavos(dec(l.preco)));
      // Rounded once, from the exact product: 0.3456 × 39.90 = 13.78944 gives 13.79.
      const Int vProd = produtoEmCentavos(dec(it["prod/qCom"]), dec(it["prod/vUnCom"]));
      EXPECT_EQ(it["prod/vProd"], txt(vProd));
      // The till's discount is money per unit, so 3 × 0.35 takes off 1.05. The NF-e's is a
      // percentage of the rounded total: 50 % of 4.05 is 2.025, which rounds to 2.03.
      Int vDesc = 0;
      if (!l.desconto.empty())
        vDesc = v.nfce ? produtoEmCentavos(dec(l.qtd), dec(l.desconto)) : percentual(vProd, dec(l.desconto));
      EXPECT_EQ(it["prod/vDesc"].empty() ? Int(0) : centavos(dec(it["prod/vDesc"])), vDesc) << it["prod/vDesc"];
      const Int liquido = vProd - vDesc;
      // Goods whose tax was already collected by substitution get their own CFOP at the till; the
      // NF-e uses the one given on the command line.
      const bool st = p.icms == "60" || p.icms == "500";
      EXPECT_EQ(it["prod/CFOP"], v.nfce ? (st ? "5405" : "5102") : v.cfop);

      // ICMS: group, code and origin as saved; base and value of CST 00 and 20.
      EXPECT_EQ(it.icms, grupoIcms(p));
      EXPECT_EQ(it[p.simples ? "ICMS/CSOSN" : "ICMS/CST"], p.icms);
      EXPECT_EQ(it["ICMS/orig"], p.origCodigo);
      if (p.icms == "00" || p.icms == "20") {
        // The reduction is in hundredths of a percent, so 100 % is 10000. For OLEO 20 at the till,
        // 12.15 less 1.05 leaves 1110 cents; 1110 × (10000 - 3333) / 10000 = 740.037 gives a base
        // of 7.40, and 12 % of that is 0.888, filed as 0.89.
        const Int base = p.icms == "20" ? escala(liquido * (dez(2) * 100 - centavos(dec(ponto(p.pRedBC)))), 4, 0) : liquido;
        EXPECT_EQ(it["ICMS/vBC"], txt(base));
        EXPECT_EQ(centavos(dec(it["ICMS/pICMS"])), centavos(dec(ponto(p.pICMS))));
        EXPECT_EQ(it["ICMS/vICMS"], txt(percentual(base, dec(p.pICMS))));
      }
      // Added from the document for whichever group states a base, so groups not recomputed above,
      // such as that of CST 90, still count in the totals.
      if (!it["ICMS/vBC"].empty()) sBC += centavos(dec(it["ICMS/vBC"]));
      if (!it["ICMS/vICMS"].empty()) sICMS += centavos(dec(it["ICMS/vICMS"]));

      // PIS and COFINS by the product's own CST, over the net value.
      struct Contribuicao {
        const char* tributo;
        const std::string &cst, &aliquota, &grupo;
        const char* valor;
        const char* campoAliquota;
        Int& soma;
      } contribuicoes[] = {{"PIS", p.pisCst, p.pPIS, it.pis, "vPIS", "pPIS", sPIS},
                           {"COFINS", p.cofinsCst, p.pCOFINS, it.cofins, "vCOFINS", "pCOFINS", sCOFINS}};
      for (const Contribuicao& c : contribuicoes) {
        SCOPED_TRACE(c.tributo);
        const std::string t = c.tributo;
        EXPECT_EQ(c.grupo, grupoContribuicao(c.tributo, c.cst));
        EXPECT_EQ(it[t + "/CST"], c.cst);
        // Three outcomes are expected: base, rate and value for 01, and for 99 under the normal
        // regime; a zero value for 99 under Simples; no base or value at all for the rest.
        const bool comValores = c.cst == "01" || (c.cst == "99" && !p.simples);
        if (comValores) {
          EXPECT_EQ(it[t + "/vBC"], txt(liquido));
          EXPECT_EQ(escala(dec(it[t + "/" + c.campoAliquota]).m, dec(it[t + "/" + c.campoAliquota]).s, 4),
                    escala(dec(ponto(c.aliquota)).m,
                           dec(ponto(c.aliquota)).s, 4));
          // With 1.65 % over 30.00 the exact result is 0.495, which must be filed as 0.50.
          EXPECT_EQ(it[t + "/" + c.valor],
                    txt(percentual(liquido, dec(ponto(c.aliquota)))));
        } else if (c.cst == "99") {
          EXPECT_EQ(centavos(dec(it[t + "/" + c.valor])), 0);
        } else {
          EXPECT_EQ(it[t + "/vBC"], "");
          EXPECT_EQ(it[t + "/" + c.valor], "");
        }
        if (!it[t + "/" + c.valor].empty()) c.soma += centavos(dec(it[t + "/" + c.valor]));
      }
      sProd += vProd;
      sDesc += vDesc;

      // The row kept equals the document, with no binary tail.
      const auto& row = rows[i];
      // Stops the test before the fixed column numbers below are used on a short row.
      ASSERT_EQ(row.size(), 12u);
      // Columns 0, 4 and 8 are left out because they hold the CFOP and the two CST codes, not
      // amounts.
      for (size_t k : {1, 2, 3, 5, 6, 7, 9, 10, 11})
        EXPECT_TRUE(std::regex_match(row[k], semCauda)) << "column " << k << ": " << row[k];
      EXPECT_EQ(row[0], it["prod/CFOP"]);
      EXPECT_EQ(escala(dec(row[1]).m, dec(row[1]).s, 4), escala(dec(it["prod/qCom"]).m, 4, 4));
      EXPECT_EQ(centavos(dec(row[2])), vProd);
      EXPECT_EQ(centavos(dec(row[3])), vDesc);
      // The first check compares both values at the given places; the second wants zeros in the
      // stored value's next two. A stored 0.4951 rounds to 50 cents and would pass the first, but
      // 4951 is not 5000. An element missing from the XML counts as 0, as the query's coalesce
      // does.
      const auto igual = [&](const std::string& guardado, const std::string& documento, int casas) {
        const Dec a = dec(guardado), b = dec(documento.empty() ? "0" : documento);
        EXPECT_EQ(escala(a.m, a.s, casas), escala(b.m, b.s, casas)) << guardado << " vs " << documento;
        EXPECT_EQ(escala(a.m, a.s, casas + 2), escala(a.m, a.s, casas) * 100) << guardado;
      };
      for (size_t k : {0u, 1u}) {
        const std::string t = k == 0 ? "PIS" : "COFINS";
        // Each tax takes four columns, CST, base, rate and value: PIS from 4 and COFINS from 8.
        const size_t c0 = 4 + 4 * k;
        EXPECT_EQ(row[c0], it[t + "/CST"]);
        igual(row[c0 + 1], it[t + "/vBC"], 2);
        igual(row[c0 + 2], it[t + (k == 0 ? "/pPIS" : "/pCOFINS")], 4);
        igual(row[c0 + 3], it[t + (k == 0 ? "/vPIS" : "/vCOFINS")], 2);
      }
    }
    // Totals: the sums of the items; vNF = vProd − vDesc (no freight, insurance or other values).
    EXPECT_EQ(d.tot.at("vProd"), txt(sProd));
    // `at` throws if the total is missing, so an absent element fails the test instead of passing
    // as zero.
    EXPECT_EQ(d.tot.at("vDesc"), txt(sDesc));
    EXPECT_EQ(d.tot.at("vBC"), txt(sBC));
    EXPECT_EQ(d.tot.at("vICMS"), txt(sICMS));
    EXPECT_EQ(d.tot.at("vPIS"), txt(sPIS));
    EXPECT_EQ(d.tot.at("vCOFINS"), txt(sCOFINS));
    EXPECT_EQ(d.tot.at("vNF"), txt(sProd - sDesc));
    const std::string nota = scalar(
        "select concat_ws('|', VALOR_NF, coalesce(VALOR_PIS, 0), coalesce(VALOR_COFINS, 0), EMITIDA) from nfe_dados "
        "where NFE_DADOS_ID = " + id);
    const QStringList campos = QString::fromStdString(nota).split('|');
    ASSERT_EQ(campos.size(), 4) << nota;
    // In the order of the query's first three columns.
    const Int esperados[] = {sProd - sDesc, sPIS, sCOFINS};
    for (int k = 0; k < 3; ++k) {
      const std::string guardado = campos[k].toStdString();
      EXPECT_TRUE(std::regex_match(guardado, std::regex("^\\d+(\\.\\d{1,2})?$"))) << nota;
      EXPECT_EQ(centavos(dec(guardado)), esperados[k]) << nota;
    }
    EXPECT_EQ(campos[3], "S");
  }
}

// A product the NFC-e cannot carry, under the normal regime: refused at the till, nothing numbered.
TEST_F(VerificadorExternoTest, TheTillRefusesAProductOfCst10AndNumbersNothing) {
  // CST 10 is a code of the normal regime, so this must precede both saving and selling the
  // product.
  regime(3);
  Produto p{"VX10", "ITEM ST", "96081000", "", false, "10", "Nacional", "0", "18", "", "01", "1,65", "01", "7,6"};
  ASSERT_NO_FATAL_FAILURE(cadastrar(p));
  const auto r = pos("--item " + std::to_string(p.id) + ":1:10.00");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("mensagem: CST 10 não é permitido na NFC-e (produto ITEM ST). Venda-o por NF-e ou corrija o "
                          "cadastro do produto.\n"),
            std::string::npos)
      << r.output;
  // No sale line may be printed along with the refusal.
  EXPECT_EQ(r.output.find("venda "), std::string::npos) << r.output;
  // SetUp emptied both tables, so any row found here was written by the refused sale.
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
  EXPECT_EQ(scalar("select count(*) from nfe_produto_nota"), "0");
  // Still the number that SetUp gave the till, so the refusal came before one was taken.
  EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "119");
  // The refusal is decided locally: nothing was sent to the authority.
  EXPECT_TRUE(sefaz.requests().empty());
}

}  // namespace
