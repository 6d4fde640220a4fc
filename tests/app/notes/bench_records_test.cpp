// bench_records as an outside checker drives it: the typed items of the notes mode, a reopened
// note's grid and the free query, on the test database, with their output and exit status.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <regex>
#include <sstream>

#include "app/labels/frm_etiqueta.h"
#include "platform/paths.h"
#include "platform/senha_hash.h"
#include "tests/app/notes/notes_fixture.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_em_rede.h"
#include "tests/support/contas_de_teste.h"
#include "tests/support/temp_dir.h"
#include "tests/support/run_command.h"

namespace {

struct Saida {
  int status = -1;
  std::string texto;
};

Saida bench(const std::string& args) {
  const testsupport::CommandResult r = testsupport::runCommand(std::string(BENCH_RECORDS) + " " + args + " 2>/dev/null");
  return {r.status, r.output};
}

// What a mode printed without the progress indicator's lines ("progresso: …"), which follow the
// work's pace rather than its result.
std::string semProgresso(const std::string& texto) {
  std::string r;
  for (std::size_t i = 0; i < texto.size();) {
    const std::size_t fim = std::min(texto.find('\n', i), texto.size() - 1) + 1;
    if (texto.compare(i, 11, "progresso: ") != 0) r.append(texto, i, fim - i);
    i = fim;
  }
  return r;
}

class BenchRecordsTest : public NotesFixture {
 protected:
  void SetUp() override {
    NotesFixture::SetUp();
    sabao = produto("SABAO", "7890000000042", 4.59, 2.1);
    balde = produto("BALDE", "7890000000059", 10, 6);
  }
  long long sabao = 0, balde = 0;
  std::string item(long long id, const std::string& resto) { return " --item " + std::to_string(id) + ":" + resto; }
};

TEST_F(BenchRecordsTest, TypedItemsAreSavedInWholeCentsAndTheReopenedNoteShowsThem) {
  const Saida s = bench("notes --notes 1 --items 0" + item(sabao, "3:4,59") + item(balde, "2:10,00:1,00") +
                        item(sabao, "1:16,0233") + " --payment 3 --instalments 3 --discount 0,27");
  ASSERT_EQ(s.status, 0) << s.texto;
  const std::string n = scalar("select max(NOTA_ID) from nota");
  EXPECT_EQ(scalar("select VALOR from nota where NOTA_ID = " + n), "48.52");
  EXPECT_EQ(scalar("select group_concat(VALOR order by PARCELA separator ' ') from financeiro where NOTA_ID = " + n),
            "16.17 16.17 16.18");
  const Saida aberta = bench("open-note --note " + n);
  EXPECT_EQ(aberta.status, 0);
  EXPECT_EQ(aberta.texto, "item\t" + std::to_string(balde) + "\t2,00\t10,00\t1,00\t19,00\n" +  //
                              "item\t" + std::to_string(sabao) + "\t3,00\t4,59\t0,00\t13,77\n" +
                              "item\t" + std::to_string(sabao) + "\t1,00\t16,02\t0,00\t16,02\n" +
                              "subtotal\t48,79\ndesconto\t0,27\ntotal\t48,52\nparcelas\t3\n");
  EXPECT_EQ(venda_temp(n), "0");
}

// The edit modes save through the editors' own checks: a product of an older CST 45 is refused
// until another situation is chosen, the new origins are stored as their codes, and a company's
// registration not valid for its city's state is refused; nothing is written on a refusal.
// A new product's boxes as a clerk fills them, under the normal regime and under the Simples Nacional:
// each case below adds or overrides the box it is about.
const std::string kNovoProduto =
    "--set xProd=GRAXA --set DESCRICAO=GRAXA --set PRECO=13 --set uCom=UN --set uTrib=UN --set NCM=27101932 "
    "--list ICMS_orig=Nacional ";
const std::string kNovoProdutoNormal =
    kNovoProduto + "--list 'ICMS_CST=00 - Tributada Integralmente' --set ICMS_pICMS=18 --list PIS_CST=01 --set PIS_pPIS=1,65 --list COFINSNT_CST=01 "
                   "--set COFINS_pCOFINS=7,6 ";

TEST_F(BenchRecordsTest, TheEditModesKeepTheEditorsListsAndChecks) {
  db->session().exec("update emitente set CRT = 3 where nfe_emitente_id = 1");
  const Saida novo = bench("product-edit " + kNovoProdutoNormal +
                           "--list 'ICMS_orig=Nacional importação > 70%' --list ICMS_CST=90");
  ASSERT_EQ(novo.status, 0) << novo.texto;
  const std::string id = novo.texto.substr(std::string("produto ").size(), novo.texto.size() - 9);
  EXPECT_EQ(scalar("select concat(ICMS_orig, ' ', ICMS_CST) from produto where produto_id = " + id), "8 13");
  db->session().exec("update produto set ICMS_CST = '6' where produto_id = " + id);
  const Saida antigo = bench("product-edit --id " + id + " --set PRECO=12,50");
  EXPECT_EQ(antigo.status, 1);
  EXPECT_EQ(antigo.texto, "message: Escolha a situação tributária: CST 45 não existe no leiaute 4.00.\n");
  EXPECT_EQ(bench("product-edit --id " + id + " --list ICMS_CST=45").texto, "message: A lista ICMS_CST não tem o item '45'\n");
  EXPECT_EQ(scalar("select concat(ICMS_CST, ' ', ifnull(PRECO, '')) from produto where produto_id = " + id), "6 13");
  EXPECT_EQ(bench("product-edit --id " + id + " --set PRECO=12,50 --list 'ICMS_CST=00 - Tributada Integralmente'").status, 0);
  EXPECT_EQ(scalar("select concat(ICMS_CST, ' ', PRECO) from produto where produto_id = " + id), "0 12.5");

  // What no sale would accept is refused as the editor refuses it, one message line, nothing written.
  const struct {
    std::string args, mensagem;
  } fiscais[] = {
      {"--set CEST=2803", "CEST inválido: '2803' (são 7 dígitos)."},
      // A situation is chosen by its bare code as well as by its caption.
      {"--list ICMS_CST=60", "O produto GRAXA tem CST 60 (substituição tributária): informe o CEST do produto."},
      {"--list 'ICMS_CST=60 - ICMS cobrado anteriormente por ST'",
       "O produto GRAXA tem CST 60 (substituição tributária): informe o CEST do produto."},
      {"--list ICMS_CST=51 --set ICMS_pDif=100,01", "% Diferimento: o percentual vai de 0 a 100: '100,01'."},
      {"--list 'ICMS_CST=51 - Diferimento' --set ICMS_pDif=-1", "% Diferimento: o percentual vai de 0 a 100: '-1'."},
      {"--list ICMS_CST=51 --set ICMS_pDif=metade", "% Diferimento: valor inválido: 'metade'."},
      {"--list 'ICMS_CST=10 - Tributada por ST'",
       "O produto GRAXA tem CST 10 (ICMS por substituição tributária), mas o cadastro não tem MVA nem alíquota do "
       "ICMS-ST: nenhuma venda (NFC-e ou NF-e) aceitaria este produto. Escolha outra situação tributária (60 se o "
       "ICMS-ST já foi retido na compra)."},
      {"--set cEAN=7891000315508", "Código de barras inválido: 7891000315508 (dígito verificador)."},
      {"--set cEAN=1400000000007", "Código de barras inválido: 1400000000007 (prefixo)."},
      {"--set NCM=3401", "NCM inválido: '3401' (são 8 dígitos)."},
  };
  const std::string gravado = "select concat_ws('|', ICMS_CST, PRECO, ifnull(CEST, ''), ifnull(cEAN, ''), "
                              "ifnull(NCM, '')) from produto where produto_id = " + id;
  const std::string antes = scalar(gravado);
  const std::string produtos = scalar("select count(*) from produto");
  for (const auto& f : fiscais) {
    SCOPED_TRACE(f.args);
    const Saida s = bench("product-edit --id " + id + " --set DESCRICAO=GRAXA --set PRECO=13 " + f.args);
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.texto, "message: " + f.mensagem + "\n");
    EXPECT_EQ(scalar(gravado), antes);
    const Saida n = bench("product-edit " + kNovoProdutoNormal + f.args);
    EXPECT_EQ(n.status, 1);
    EXPECT_EQ(n.texto, "message: " + f.mensagem + "\n");
    EXPECT_EQ(scalar("select count(*) from produto"), produtos);
  }
  // The share a CST 51 product defers, as typed (0 to 100), read by the editor's rule.
  EXPECT_EQ(bench("product-edit --id " + id + " --list 'ICMS_CST=51 - Diferimento' --set ICMS_pDif=33,330").status, 0);
  EXPECT_EQ(scalar("select concat(ICMS_CST, ' ', ICMS_pDif) from produto where produto_id = " + id), "8 33,33");

  // Under the Simples Nacional CSOSN 101 is not offered; a product that holds it is refused as it
  // always was, never read as another code. The substitution codes without their figures.
  db->session().exec("update emitente set CRT = 1 where nfe_emitente_id = 1");
  EXPECT_EQ(bench("product-edit " + kNovoProduto + "--list ICMS_CSON=101").texto,
            "message: A lista ICMS_CSON não tem o item '101'\n");
  EXPECT_EQ(bench("product-edit " + kNovoProduto + "--list 'ICMS_CSON=101 - Tributada com permissão de crédito'").texto,
            "message: A lista ICMS_CSON não tem o item '101 - Tributada com permissão de crédito'\n");
  db->session().exec("update produto set ICMS_CSON = '1' where produto_id = " + id);
  EXPECT_EQ(bench("product-edit --id " + id + " --set PRECO=12,75").texto,
            "message: O produto GRAXA tem CSOSN 101 (permite crédito), mas o cadastro não tem a alíquota de crédito "
            "do Simples Nacional. Use CSOSN 102.\n");
  EXPECT_EQ(scalar("select concat(ICMS_CSON, ' ', PRECO) from produto where produto_id = " + id), "1 12.5");
  EXPECT_EQ(bench("product-edit " + kNovoProduto + "--list ICMS_CSON=500").texto,
            "message: O produto GRAXA tem CSOSN 500 (substituição tributária): informe o CEST do produto.\n");
  EXPECT_EQ(bench("product-edit " + kNovoProduto + "--set CEST=28.038.00 --list ICMS_CSON=500").status, 0);
  EXPECT_EQ(scalar("select count(*) from produto where CEST = '2803800'"), "1");
  EXPECT_EQ(scalar("select count(*) from produto"), std::to_string(std::stoll(produtos) + 1));
  db->session().exec("update emitente set CRT = 3 where nfe_emitente_id = 1");

  const Saida recusada = bench("person-edit --tipo 1 --set NOME=CARIOCA --set INSCEST=12345678 --ibge 3304557");
  EXPECT_EQ(recusada.status, 1);
  EXPECT_EQ(recusada.texto.rfind("message: Inscrição estadual inválida para RJ: ", 0), 0u) << recusada.texto;
  EXPECT_EQ(scalar("select count(*) from cadastro where NOME = 'CARIOCA'"), "0");
  EXPECT_EQ(bench("person-edit --tipo 1 --set NOME=CARIOCA --set INSCEST=99999993 --ibge 3304557").status, 0);
  EXPECT_EQ(scalar("select INSCEST from cadastro where NOME = 'CARIOCA'"), "99999993");
}

// The issuer editor typed and saved from outside: the approximate tax rates as pt-BR percentages,
// the lists by their shown text, and each refusal printed with nothing written.
TEST_F(BenchRecordsTest, TheIssuerEditModeSavesTheRatesAndPrintsTheEditorsRefusals) {
  const auto emitente = [&] {
    return scalar("select concat_ws('|', RAZAO_SOCIAL, CRT, CIDADE, TRIB_FED, TRIB_EST) from emitente "
                  "where NFE_EMITENTE_ID = 1");
  };
  const std::string antes = emitente();
  struct Caso {
    const char* args;
    const char* saida;
  };
  const Caso recusas[] = {
      {"--set TRIB_FED=101 --set RAZAO_SOCIAL=OUTRA", "message: Tributos aprox. federais %: valor inválido: '101'\n"},
      {"--set TRIB_EST=treze", "message: Tributos aprox. estaduais %: valor inválido: 'treze'\n"},
      {"--set CNAE=47.89", "message: O campo \"CNAE\" deve ser um número inteiro: 47.89\n"},
      {"--set TRIB_MUN=1", "message: A caixa TRIB_MUN não está disponível no cadastro do emitente\n"},
      {"--list CRT=Lucro", "message: A lista CRT não tem o item 'Lucro'\n"},
  };
  for (const Caso& c : recusas) {
    SCOPED_TRACE(c.args);
    const Saida s = bench(std::string("issuer-edit ") + c.args);
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.texto, c.saida);
    EXPECT_EQ(emitente(), antes);
  }
  const Saida ok = bench("issuer-edit --set TRIB_FED=13,45 --set TRIB_EST=18 --list 'CRT=Regime Normal ' "
                         "--list CIDADE=Campinas");
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.texto, "emitente 1\n");
  EXPECT_EQ(emitente(), "EMPRESA DEMONSTRACAO LTDA|3|Campinas|13.45|18");
  db->session().exec("update emitente set CRT = 1, CIDADE = 'São Paulo', TRIB_FED = 0, TRIB_EST = 0 "
                     "where NFE_EMITENTE_ID = 1");
}

// The products the products mode makes are records the till sells as they are, under the regime
// the issuer has when they are made: "Conferir cadastros fiscais" finds none of them to correct,
// their bar codes carry their check digits, and products made after a switch to the normal regime
// carry a CST with its rate instead of a CSOSN.
TEST_F(BenchRecordsTest, TheProductsModeMakesProductsTheTillSellsUnderTheIssuersRegime) {
  struct Caso {
    const char* regime;     // the issuer editor's list item
    const char* tributos;   // ICMS_CSON|ICMS_CST|ICMS_pICMS as the editor stores them
  };
  const Caso casos[] = {{"Simples Nacional", "2|-|-"}, {"Regime Normal ", "-|0|18"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.regime);
    ASSERT_EQ(bench(std::string("issuer-edit --list 'CRT=") + c.regime + "'").status, 0);
    const long long antes = std::stoll(scalar("select coalesce(max(produto_id), 0) from produto"));
    const long long ativos = std::stoll(
        scalar("select count(*) from produto p join estoque e on (e.PRODUTO_ID = p.produto_id) where p.produto_id > 5 "
               "and p.ativo = 'S'"));
    ASSERT_EQ(bench("products --count " + std::to_string(ativos + 10)).status, 0);
    const std::string novos = " from produto where produto_id > " + std::to_string(antes);
    EXPECT_EQ(scalar("select count(*)" + novos), "10");
    EXPECT_EQ(scalar("select count(distinct concat_ws('|', ifnull(ICMS_CSON, '-'), ifnull(ICMS_CST, '-'), "
                     "ifnull(ICMS_pICMS, '-'), ICMS_orig))" + novos),
              "1");
    EXPECT_EQ(scalar("select concat_ws('|', ifnull(ICMS_CSON, '-'), ifnull(ICMS_CST, '-'), ifnull(ICMS_pICMS, '-'))" +
                     novos + " limit 1"),
              c.tributos);
    EXPECT_EQ(scalar("select count(*)" + novos + " and cEANTrib = cEAN"), "10");
    const Saida conferir = bench("products --conferir");
    ASSERT_EQ(conferir.status, 0) << conferir.texto;
    std::istringstream linhas(conferir.texto);
    for (std::string l; std::getline(linhas, l);) {
      long long id = 0;
      if (std::sscanf(l.c_str(), "conferir %lld", &id) == 1) EXPECT_LE(id, antes) << l;
    }
    // The bar codes' check digits: a bad one is refused by the same check.
    QSqlQuery q = db->session().execBound("select cEAN" + novos, {});
    while (q.next()) {
      const std::string gtin = q.value(0).toString().toStdString();
      ASSERT_EQ(gtin.size(), 13u) << gtin;
      int soma = 0;
      for (int i = 0; i < 12; ++i) soma += (gtin[i] - '0') * (i % 2 ? 3 : 1);
      EXPECT_EQ(gtin[12] - '0', (10 - soma % 10) % 10) << gtin;
    }
  }
  db->session().exec("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
}

// The parameters dialog through its mode: controls set by column, "esta estação", "Salvar"; what
// is stored after the closing, and the dialog's refusals with nothing stored.
TEST_F(BenchRecordsTest, TheParametrosModeStoresTheControlsWithTheStationAndPrintsTheRefusals) {
  const auto linha = [&] {
    return scalar("select concat_ws('|', impressora, leitorcodigobarra, idemitente, ifnull(BACKUP_ESTACAO_NOME, '-')) "
                  "from parametros");
  };
  const std::string antes = linha();
  const Saida nada = bench("parametros --set nada=1 --salvar");
  EXPECT_EQ(nada.status, 1);
  EXPECT_EQ(nada.texto.substr(0, nada.texto.find('\n') + 1),
            "mensagem: A caixa nada não está disponível nos parâmetros\n");
  const Saida um = bench("parametros --set idemitente=um --set impressora=X --salvar");
  EXPECT_EQ(um.status, 1);
  EXPECT_EQ(um.texto.substr(0, um.texto.find('\n') + 1),
            "mensagem: O campo \"Emitente\" deve ser um número inteiro: um\n");
  EXPECT_EQ(linha(), antes);
  const Saida ok =
      bench("parametros --set 'impressora=Caixa 5' --set leitorcodigobarra=S --esta-estacao --nome ESCRITORIO --salvar");
  EXPECT_EQ(ok.status, 0) << ok.texto;
  for (const char* esperado : {"parametro impressora=Caixa 5\n", "parametro leitorcodigobarra=S\n",
                               "parametro tipoimpressora=0\n", "backup-saida: Backup de saída: estação ESCRITORIO, pasta "})
    EXPECT_NE(ok.texto.find(esperado), std::string::npos) << esperado << " in\n" << ok.texto;
  EXPECT_EQ(ok.texto.find("mensagem:"), std::string::npos) << ok.texto;
  EXPECT_EQ(scalar("select concat_ws('|', impressora, leitorcodigobarra, BACKUP_ESTACAO_NOME) from parametros"),
            "Caixa 5|S|ESCRITORIO");
  // The name given is kept at the station and proposed by the next "esta estação".
  const Saida deNovo = bench("parametros --esta-estacao --cancelar");
  EXPECT_EQ(deNovo.status, 0) << deNovo.texto;
  EXPECT_NE(deNovo.texto.find("backup-saida: Backup de saída: estação ESCRITORIO, pasta "), std::string::npos)
      << deNovo.texto;
  {
    // The station unnamed again for the next tests.
    const std::filesystem::path arquivo = std::filesystem::path(std::getenv("CORVANEX_ROOT")) / "estacao.id";
    std::string sem;
    std::istringstream linhas(testsupport::readFile(arquivo));
    for (std::string l; std::getline(linhas, l);)
      if (l.rfind("nome=", 0) != 0) sem += l + "\n";
    testsupport::writeFile(arquivo, sem);
  }
  db->session().exec("update parametros set impressora = '', leitorcodigobarra = 'N', BACKUP_ESTACAO = null, "
                     "BACKUP_ESTACAO_NOME = null, BACKUP_ESTACAO_DESDE = null");
}

// The product editor as the user of --user opens it, the program's access levels deciding: "Novo"
// and the price and tax boxes are the partial level's; the cashier edits the other fields of an
// existing product, and a save that changes a price or a tax code writes nothing. The users are
// entered through the users list's own editor.
TEST_F(BenchRecordsTest, TheProductEditorTakesTheUsersLevelForNewProductsPricesAndTaxes) {
  db->session().exec("update emitente set CRT = 3 where nfe_emitente_id = 1");
  db->session().exec("delete from usuario where LOGIN_USER in ('gerente81', 'caixa82')");
  testsupport::TempDir pasta;
  const auto linhas = pasta.path() / "usuarios";
  testsupport::writeFile(linhas, "Gerente\tgerente81\tg81\t2\nCaixa\tcaixa82\tc82\t3\n");
  const Saida usuarios = bench("users --user admin < " + linhas.string());
  ASSERT_EQ(usuarios.status, 0) << usuarios.texto;

  const std::string id = std::to_string(sabao);
  // The fixture's bar code with the check digit the rules (and so the editor) take.
  db->session().exec("update produto set cEAN = '7890000000048', cEANTrib = '7890000000048' where produto_id = " + id);
  // A sound tax record, as a level-2 user left it (CST 00 is ordinal 0): the cashier's save goes
  // through the editor's checks like anyone's.
  db->session().exec("update produto set xProd = 'SABAO', uCom = 'UN', uTrib = 'UN', NCM = '34011190', ICMS_orig = 0, "
                     "ICMS_CST = 0, ICMS_pICMS = '18', PIS_CST = '01', PIS_pPIS = '1,65', COFINSNT_CST = '01', "
                     "COFINS_pCOFINS = '7,6' where produto_id = " + id);
  const std::string linha = "select concat_ws('|', DESCRICAO, PRECO, ifnull(NCM, ''), ifnull(ICMS_CST, ''), "
                            "ifnull(ICMS_orig, ''), ifnull(PIS_CST, '')) from produto where produto_id = " + id;
  const std::string antes = scalar(linha);
  ASSERT_EQ(antes, "SABAO|4.59|34011190|0|0|01");
  const std::string produtos = "select count(*) from produto";
  const std::string quantos = scalar(produtos);
  const std::string preco = "message: Preço e tributação do produto: acesso permitido somente ao nível 2.\n";
  const struct {
    std::string args;
    std::string saida;
  } recusas[] = {
      {"product-edit --user caixa82 --set xProd=GRAXA", "message: Novo produto: acesso permitido somente ao nível 2.\n"},
      {"product-edit --user caixa82 --id " + id + " --set PRECO=1,00", preco},
      {"product-edit --user caixa82 --id " + id + " --set DESCRICAO=SABAO2 --set NCM=34011900", preco},
      {"product-edit --user caixa82 --id " + id + " --list ICMS_CST=60", preco},
      {"product-edit --user caixa82 --id " + id + " --list 'ICMS_orig=Importação Direta'", preco},
      {"product-edit --user caixa82 --id " + id + " --list PIS_CST=06", preco},
  };
  for (const auto& r : recusas) {
    SCOPED_TRACE(r.args);
    const Saida s = bench(r.args);
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.texto, r.saida);
    EXPECT_EQ(scalar(linha), antes);
    EXPECT_EQ(scalar(produtos), quantos);
  }
  // The cashier's other fields are saved, the price and taxes as they were.
  const Saida caixa = bench("product-edit --user caixa82 --id " + id + " --set 'DESCRICAO=SABAO EM PO'");
  ASSERT_EQ(caixa.status, 0) << caixa.texto;
  EXPECT_EQ(caixa.texto, "produto " + id + "\n");
  EXPECT_EQ(scalar(linha), "SABAO EM PO|4.59|34011190|0|0|01");
  // The partial level changes them, and makes a new product.
  const Saida gerente =
      bench("product-edit --user gerente81 --id " + id + " --set PRECO=5,00 --set NCM=34011190 --set CEST=28.038.00 "
            "--list ICMS_CST=60");
  ASSERT_EQ(gerente.status, 0) << gerente.texto;
  EXPECT_EQ(scalar(linha), "SABAO EM PO|5|34011190|9|0|01");
  EXPECT_EQ(bench("product-edit --user gerente81 " + kNovoProdutoNormal).status, 0);
  EXPECT_EQ(scalar(produtos), std::to_string(std::stoll(quantos) + 1));
  db->session().exec("delete from usuario where LOGIN_USER in ('gerente81', 'caixa82')");
}

// The labels of a note as the label printer gets them: each label's bars read back (zbarimg) as the
// product's cEAN when it is a GTIN, its code otherwise; every word printed lies inside its own
// label's box (pdftotext -bbox), however long the name or the price.
// Five wrong passwords at the login window block the login, the right one included; "Alterar"
// with "Ativo" ticked unlocks it for a level-1 user only.
TEST_F(BenchRecordsTest, TheLoginModeTellsTheBlockAndTheUsersModeUnlocksItAtLevelOne) {
  testsupport::recriarUsuario(db->session(), "Caixa", "caixa91", "Caixa-91", 3);
  testsupport::recriarUsuario(db->session(), "Gerente", "gerente92", "Gerente-92", 2);
  testsupport::TempDir pasta;
  auto entrada = [&](const std::string& nome, const std::string& texto) {
    const auto f = pasta.path() / nome;
    testsupport::writeFile(f, texto + "\n");
    return " < " + f.string();
  };
  const std::string errada = entrada("errada", "caixa-91"), certa = entrada("certa", "Caixa-91");
  const std::string bloqueado = "message: O login caixa91 foi bloqueado depois de 5 senhas erradas seguidas. Peça a um "
                                "usuário de nível 1 que o desbloqueie em Usuários.\n";
  for (int i = 1; i <= 5; ++i) {
    const Saida s = bench("login --user caixa91" + errada);
    EXPECT_EQ(s.status, 1) << i;
    EXPECT_EQ(s.texto, "message: O Login ou Senha digitados está inválido\n") << i;
  }
  for (const std::string& senha : {certa, errada}) {
    const Saida s = bench("login --user caixa91" + senha);
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.texto, bloqueado);
  }
  const Saida recusa = bench("users --user gerente92 --unlock caixa91" + certa);
  EXPECT_EQ(recusa.status, 1);
  EXPECT_EQ(recusa.texto, "message: Somente um usuário de nível 1 desbloqueia um login.\n");
  EXPECT_EQ(bench("login --user caixa91" + certa).texto, bloqueado);
  const Saida senhaErrada = bench("users --user admin --unlock caixa91" + errada);
  EXPECT_EQ(senhaErrada.status, 1);
  EXPECT_EQ(senhaErrada.texto, "message: A Senha atual esta errada\n");
  const Saida ok = bench("users --user admin --unlock caixa91" + certa);
  EXPECT_EQ(ok.status, 0) << ok.texto;
  EXPECT_EQ(ok.texto, "desbloqueado: caixa91\n");
  const Saida dentro = bench("login --user caixa91" + certa);
  EXPECT_EQ(dentro.status, 0) << dentro.texto;
  EXPECT_NE(dentro.texto.find("usuario: "), std::string::npos) << dentro.texto;
}

TEST_F(BenchRecordsTest, TheLabelsBarsReadBackAsTheirCodesAndTheirWordsStayInsideTheirLabels) {
  const long long farinha = produto("FARINHA", "7891000100103", 4.5, 2);
  const long long cafe = produto("CAFE TORRADO E MOIDO EX", "7896004000015", 1234.5, 3);
  const long long sabonete = produto("SABONETE", "7891000100104", 2, 1);  // a wrong check digit
  db->session().exec("delete from movimento");
  for (long long id : {farinha, cafe, sabonete})
    db->session().execBound(
        "insert into movimento (NOTA_ID, ORIGEM, ORIGEM_ID, VALOR, QUANTIDADE) values (70, 'PRODUTOS', ?, 0, 1)", {id});
  testsupport::TempDir pasta;
  const std::string pdf = (pasta / "etiquetas.pdf").string();
  const Saida s = bench("labels --note 70 --calls '" + (pasta / "calls.txt").string() + "' --out '" + pdf + "'");
  ASSERT_EQ(s.status, 0) << s.texto;

  // One row of three labels, by description: the coffee, the flour, the soap.
  const testsupport::CommandResult png =
      testsupport::runCommand("pdftoppm -r 600 -gray -png -singlefile '" + pdf + "' '" + (pasta / "linha").string() + "'");
  ASSERT_EQ(png.status, 0) << png.output;
  const std::string lidos =
      testsupport::runCommand("zbarimg --quiet --raw '" + (pasta / "linha.png").string() + "'").output;
  std::vector<std::string> codigos;
  std::istringstream linhas(lidos);
  for (std::string l; std::getline(linhas, l);)
    if (!l.empty()) codigos.push_back(l);
  std::sort(codigos.begin(), codigos.end());
  EXPECT_EQ(codigos, (std::vector<std::string>{std::to_string(sabonete), "7891000100103", "7896004000015"})) << lidos;

  const std::string html = testsupport::runCommand("pdftotext -bbox '" + pdf + "' -").output;
  static const std::regex palavra(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  const double pt = 72.0 / 203;  // the library's dots in points
  int palavras = 0;
  for (std::sregex_iterator i(html.begin(), html.end(), palavra), fim; i != fim; ++i, ++palavras) {
    const double x0 = std::stod((*i)[1]), y0 = std::stod((*i)[2]), x1 = std::stod((*i)[3]), y1 = std::stod((*i)[4]);
    SCOPED_TRACE((*i)[5].str());
    bool dentro = false;
    for (int coluna : {15, 150, 285})
      dentro = dentro || (x0 >= coluna * pt - 0.5 && x1 <= (coluna + FrmEtiqueta::kLarguraEtiqueta) * pt + 0.5);
    EXPECT_TRUE(dentro) << x0 << " " << x1;
    EXPECT_GE(y0, 0);
    EXPECT_LE(y1, FrmEtiqueta::kAlturaEtiqueta * pt + 0.5);
  }
  EXPECT_GE(palavras, 6) << html;
  EXPECT_NE(html.find(">1.234,50<"), std::string::npos) << html;
}

TEST_F(BenchRecordsTest, ARefusedItemOrDiscountPrintsTheWindowsTextAndWritesNothing) {
  const std::string notas = scalar("select count(*) from nota");
  const struct {
    std::string args;
    const char* mensagem;
  } casos[] = {
      {item(sabao, "-2"), FrmCadNotaSaida::kMsgQtdZero},
      {item(sabao, "17.891.000.100.028"), FrmCadNotaSaida::kMsgQtdLimite},
      {item(sabao, "1:0"), FrmCadNotaSaida::kMsgValorZero},
      {item(sabao, "1:10.000.000,00"), FrmCadNotaSaida::kMsgValorLimite},
      {item(sabao, "1:5:6"), FrmCadNotaSaida::kMsgDescontoItem},
      {item(sabao, "1:5") + " --discount 6", FrmCadNotaSaida::kMsgDescontoNota},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.args);
    const Saida s = bench("notes --notes 1 --items 0" + k.args);
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.texto.find(std::string("message: ") + k.mensagem + "\n"), std::string::npos) << s.texto;
  }
  EXPECT_EQ(scalar("select count(*) from nota"), notas);
  EXPECT_EQ(scalar("select count(*) from venda_temp"), "0");
}

TEST_F(BenchRecordsTest, TheFreeQueryAnswersTheAdministratorsSelectAndRefusesTheRest) {
  db->session().exec("delete from usuario where USUARIO_ID = 60");
  db->session().exec("insert into usuario (USUARIO_ID, NOME_USER, LOGIN_USER, SENHA_USER, PERMISSAO, ATIVO, ACESSO) "
                     "values (60, 'Caixa', 'caixa60', 'x', 3, 'S', 0)");
  const std::string admin = scalar("select LOGIN_USER from usuario where PERMISSAO = 1 and ATIVO = 'S' limit 1");
  ASSERT_FALSE(admin.empty());
  const std::string select = " --sql 'select TIPOPAG_ID, DESCRICAO from tipopag where TIPOPAG_ID < 3 order by 1'";
  const Saida caixa = bench("query --user caixa60" + select);
  EXPECT_EQ(caixa.status, 1);
  EXPECT_EQ(caixa.texto, "message: Consulta ao banco de dados: acesso permitido somente ao nível 1.\n");
  const Saida ok = bench("query --user " + admin + select);
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.texto, "0\tDinheiro\n1\tDinheiro (NFC-e)\n2\tCheque\nlinhas: 3\n");
  const Saida apagar = bench("query --user " + admin + " --sql 'delete from venda_temp where 1=0'");
  EXPECT_EQ(apagar.status, 1);
  EXPECT_EQ(apagar.texto, "message: Somente consultas (SELECT) aos dados da loja são permitidas.\n");
  db->session().exec("delete from usuario where USUARIO_ID = 60");
}

// Two stations entering users and payment types at once (two processes each, as an outside checker
// runs them): every line answered with its own id, every row stored; a login already held is
// refused at whichever station, and a user of level 3 is refused the users list at its opening.
TEST_F(BenchRecordsTest, UsersAndPaymentTypesEnteredFromTwoProcessesAtOnceAreAllStoredAndAnswered) {
  db->session().exec("delete from usuario where USUARIO_ID > 1");
  db->session().exec("delete from tipopag where TIPOPAG_ID >= 100");
  db->session().exec("insert into usuario (USUARIO_ID, NOME_USER, LOGIN_USER, SENHA_USER, PERMISSAO, ATIVO, ACESSO) "
                     "values (60, 'Caixa', 'caixa60', 'x', 3, 'S', 0)");
  const std::string admin = scalar("select LOGIN_USER from usuario where USUARIO_ID = 1");
  testsupport::TempDir pasta;
  constexpr int kLinhas = 25;
  for (const char* k : {"a", "b"}) {
    std::ofstream u(pasta / (std::string("usuarios_") + k)), t(pasta / (std::string("tipos_") + k));
    for (int i = 0; i < kLinhas; ++i) {
      u << "Usuário " << k << i << "\tlogin_" << k << i << "\ts\t3\n";
      t << "Tipo " << k << i << "\t" << i % 12 << "\n";
    }
    u << "Repetido\t" << admin << "\ts\t3\n";
  }
  const std::string b = std::string(BENCH_RECORDS);
  const std::string p = pasta.path().string();
  const testsupport::CommandResult r = testsupport::runCommand(
      "cd '" + p + "' && { " + b + " users < usuarios_a > saida_ua 2>/dev/null & " + b +
      " users --user " + admin + " < usuarios_b > saida_ub 2>/dev/null & " + b +
      " payment-types < tipos_a > saida_ta 2>/dev/null & " + b +
      " payment-types --user " + admin + " < tipos_b > saida_tb 2>/dev/null & wait; }");
  ASSERT_EQ(r.status, 0);
  std::set<std::string> usuarios, tipos;
  for (const char* k : {"a", "b"}) {
    SCOPED_TRACE(k);
    std::ifstream su(pasta / (std::string("saida_u") + k)), st(pasta / (std::string("saida_t") + k));
    std::string linha;
    for (int i = 0; i < kLinhas; ++i) {
      ASSERT_TRUE(std::getline(su, linha));
      ASSERT_TRUE(std::regex_match(linha, std::regex("[0-9]+"))) << linha;
      usuarios.insert(linha);
      EXPECT_EQ(scalar("select LOGIN_USER from usuario where USUARIO_ID = " + linha), std::string("login_") + k + std::to_string(i));
      ASSERT_TRUE(std::getline(st, linha));
      ASSERT_TRUE(std::regex_match(linha, std::regex("[0-9]+"))) << linha;
      tipos.insert(linha);
      EXPECT_EQ(scalar("select DESCRICAO from tipopag where TIPOPAG_ID = " + linha), std::string("Tipo ") + k + std::to_string(i));
    }
    ASSERT_TRUE(std::getline(su, linha));
    EXPECT_EQ(linha, "message: Já existe um usuário com o login " + admin + ".");
    EXPECT_FALSE(std::getline(su, linha));
    EXPECT_FALSE(std::getline(st, linha));
  }
  EXPECT_EQ(usuarios.size(), 2u * kLinhas);
  EXPECT_EQ(tipos.size(), 2u * kLinhas);
  EXPECT_EQ(scalar("select count(*) from usuario"), std::to_string(2 * kLinhas + 2));
  EXPECT_EQ(scalar("select count(*) from tipopag where TIPOPAG_ID >= 100"), std::to_string(2 * kLinhas));

  const Saida caixa = bench("users --user caixa60 < /dev/null");
  EXPECT_EQ(caixa.status, 1);
  EXPECT_EQ(caixa.texto.rfind("message: ", 0), 0u) << caixa.texto;
  EXPECT_NE(caixa.texto.find("nível"), std::string::npos) << caixa.texto;
  db->session().exec("delete from usuario where USUARIO_ID > 1");
  db->session().exec("delete from tipopag where TIPOPAG_ID >= 100");
}

// The login as an outside checker runs it: the password from standard input, checked exactly by
// the server against the login's account; the seeded administrator with its account's password. A
// temporary password takes the new one from the next two lines.
TEST_F(BenchRecordsTest, TheLoginModeAnswersTheUserForTheExactPasswordAndTheWindowsMessageOtherwise) {
  const std::string id = std::to_string(testsupport::recriarUsuario(db->session(), "Caixa", "caixa64", "Caixa 64", 3));
  const std::string provisorio =
      std::to_string(testsupport::recriarUsuario(db->session(), "Novato", "novato64", "x", 2));
  // A hash of one round in the row opens nothing.
  db->session().exec("update usuario set SENHA_USER = '" + platform::senha::gerarHash("fraca", 1) +
                     "' where LOGIN_USER = 'caixa64'");
  testsupport::TempDir pasta;
  const std::string invalido = "message: O Login ou Senha digitados está inválido\n";
  const struct {
    const char* usuario;
    const char* entrada;
    int status;
    std::string texto;
    bool provisoria = false;  // the account's password made temporary ("Prov-64") first
  } casos[] = {
      {"caixa64", "Caixa 64\n", 0, "usuario: " + id + " caixa64 nivel 3\n"},
      {"caixa64", "Caixa 64\r\nsegunda linha\n", 0, "usuario: " + id + " caixa64 nivel 3\n"},
      {"caixa64", "Caixa 64", 0, "usuario: " + id + " caixa64 nivel 3\n"},
      {"caixa64", "caixa 64\n", 1, invalido},
      {"caixa64", "Caixa 64 \n", 1, invalido},
      {"caixa64", "fraca\n", 1, invalido},
      {"caixa64", "", 1, invalido},
      {"ninguem", "Caixa 64\n", 1, invalido},
      {"admin", "admin\n", 0, "usuario: 1 admin nivel 1\n"},
      {"admin", "ADMIN\n", 1, invalido},
      {"novato64", "Prov-64\nNova 64\nNova 64\n", 0, "senha: trocada\nusuario: " + provisorio + " novato64 nivel 2\n",
       true},
      {"novato64", "Nova 64\n", 0, "usuario: " + provisorio + " novato64 nivel 2\n"},
      {"novato64", "Prov-64\nNova 64\nnova 64\n", 1, "message: As Senhas digitadas estão diferentes\n", true},
      {"novato64", "Prov-64\n", 1, "message: Digite a Nova Senha\n", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.usuario) + " " + c.entrada);
    if (c.provisoria) testsupport::tornarProvisoria(db->session(), c.usuario, "Prov-64");
    {
      std::ofstream f(pasta / "senha", std::ios::binary | std::ios::trunc);
      f << c.entrada;
    }
    const Saida s = bench(std::string("login --user ") + c.usuario + " < " + (pasta / "senha").string());
    EXPECT_EQ(s.status, c.status);
    EXPECT_EQ(s.texto, c.texto);
  }
  EXPECT_EQ(bench("login < /dev/null").status, 2);
  db->session().exec("delete from usuario where LOGIN_USER in ('caixa64', 'novato64')");
}

// The dump holds every password of the shop: the backup is for level 1 only.
TEST_F(BenchRecordsTest, TheBackupRunsForLevelOneOnlyAndNamesTheFileItWrote) {
  db->session().exec("delete from usuario where USUARIO_ID in (61, 62, 63)");
  db->session().exec("insert into usuario (USUARIO_ID, NOME_USER, LOGIN_USER, SENHA_USER, PERMISSAO, ATIVO, ACESSO) "
                     "values (61, 'Gerente', 'gerente61', 'x', 2, 'S', 0), (62, 'Caixa', 'caixa62', 'x', 3, 'S', 0), "
                     "(63, 'Sem nivel', 'semnivel63', 'x', null, 'S', 0)");
  testsupport::TempDir pasta;
  for (const char* login : {"gerente61", "caixa62", "semnivel63"}) {
    SCOPED_TRACE(login);
    const Saida recusada = bench(std::string("backup --user ") + login + " --dir " + pasta.path().string());
    EXPECT_EQ(recusada.status, 1);
    EXPECT_EQ(recusada.texto, "message: Backup: acesso permitido somente ao nível 1.\n");
    EXPECT_TRUE(std::filesystem::is_empty(pasta.path()));
  }
  const Saida feita = bench("backup --user admin --dir " + pasta.path().string());
  ASSERT_EQ(feita.status, 0) << feita.texto;
  const std::string texto = semProgresso(feita.texto);
  const std::smatch m = [&] {
    std::smatch r;
    std::regex_match(texto, r, std::regex("message: Backup Efetuado Com Sucesso!\\\\n.*/Backup[0-9]{12}\\.sql \\([0-9]+,[0-9] MB\\)\n"
                                              "arquivo: (.*/Backup[0-9]{12}\\.sql)\n"));
    return r;
  }();
  ASSERT_EQ(m.size(), 2u) << feita.texto;
  EXPECT_EQ(std::filesystem::path(m[1].str()).parent_path(), pasta.path());
  EXPECT_NE(testsupport::readFile(m[1].str()).find("INSERT INTO `usuario`"), std::string::npos);
  db->session().exec("delete from usuario where USUARIO_ID in (61, 62, 63)");
}

// The notes list takes the filter dialog's note type, and the footer of a day prints its label and,
// asked, its printout on the receipt printer mapped to a file; a wrong type or date is a usage error.
TEST_F(BenchRecordsTest, TheNotesListTakesTheNoteTypeAndTheFooterOfADayIsPrintedAndPrintedOut) {
  db->session().exec("delete from nota where DATA = '2021-02-03'");
  db->session().exec(
      "insert into nota (CADASTRO_ID, AGENTE_ID, VALOR, DATA, TIPONOTA, NUM_NOTA, TIPOPAG_ID) values (1, 1, 10, "
      "'2021-02-03', -1, '1', 0), (1, 1, 5.5, '2021-02-03', -1, '2', 0), (1, 1, 99, '2021-02-03', 1, '3', 0)");
  const std::string dia = "--from 03/02/2021 --to 03/02/2021";
  const struct {
    std::string tipo;
    int linhas;
  } casos[] = {{"Todas", 3}, {"Entrada", 1}, {"Saida", 2}, {"Orçamento", 0}};
  for (const auto& c : casos) {
    const Saida s = bench("browse --window notes --type '" + c.tipo + "' " + dia);
    EXPECT_EQ(s.status, 0) << c.tipo;
    EXPECT_TRUE(std::regex_match(s.texto, std::regex("browse: [0-9.]+ ms, " + std::to_string(c.linhas) + " linhas\n")))
        << c.tipo << ": " << s.texto;
  }
  EXPECT_EQ(bench("browse --window notes " + dia).texto.substr(0, 8), "browse: ");

  EXPECT_EQ(bench("browse --window notes --footer 03/02/2021").texto, "rodape: Dinheiro(2) = 15,50   \n");
  EXPECT_EQ(bench("browse --window notes --footer 04/02/2021").texto, "rodape: \n");
  testsupport::TempDir pasta;
  const std::string pdf = (pasta / "rodape.pdf").string();
  const Saida impresso = bench("browse --window notes --footer 03/02/2021 --print-footer " + pdf);
  EXPECT_EQ(impresso.status, 0) << impresso.texto;
  const auto texto = testsupport::runCommand("pdftotext -layout '" + pdf + "' -");
  EXPECT_NE(texto.output.find("Relatório vendas : 03/02/2021"), std::string::npos) << texto.output;
  EXPECT_NE(texto.output.find("Total das vendas : 15,50"), std::string::npos) << texto.output;

  for (const std::string& errado : std::vector<std::string>{"--type Compras", "--footer 31/02/2021",
                                                            "--footer 03/02/2021 --type Todas",
                                                            "--footer 03/02/2021 " + dia, "--print-footer " + pdf})
    EXPECT_EQ(bench("browse --window notes " + errado).status, 2) << errado;
  db->session().exec("delete from nota where DATA = '2021-02-03'");
}

// The list modes print the rows their grids hold (a page, not the period), a person's goods line by
// line as the window lists them, and refuse a half-given period as a usage error.
TEST_F(BenchRecordsTest, TheListModesPrintTheRowsTheGridsHoldAndAPersonsGoods) {
  std::string sql = "insert into nota (CADASTRO_ID, AGENTE_ID, VALOR, DATA, TIPONOTA, NUM_NOTA, TIPOPAG_ID) values ";
  for (int i = 0; i < 150; ++i)
    sql += std::string(i ? "," : "") + "(1, 1, 1, curdate(), -1, '" + std::to_string(500000 + i) + "', 0)";
  db->session().exec(sql);
  const std::string hoje = scalar("select date_format(curdate(), '%d/%m/%Y')");
  const std::regex pagina("browse: [0-9]+\\.[0-9] ms, 100 linhas\n");
  for (const std::string& args : {std::string("--window notes"), "--window notes --from " + hoje + " --to " + hoje}) {
    const Saida s = bench("browse " + args);
    EXPECT_EQ(s.status, 0) << args;
    EXPECT_TRUE(std::regex_match(s.texto, pagina)) << args << ": " << s.texto;
  }
  EXPECT_TRUE(std::regex_match(bench("browse --window notes --from 01/01/2000 --to 02/01/2000").texto,
                               std::regex("browse: [0-9.]+ ms, 0 linhas\n")));
  EXPECT_EQ(bench("browse --window notes --from " + hoje).status, 2);
  EXPECT_EQ(bench("browse --window notes --from 31/02/2026 --to 01/03/2026").status, 2);
  EXPECT_EQ(bench("browse --window everything").status, 2);

  db->session().exec("insert into cadastro (NOME, CPF_CNPJ, CIDADE_ID, ATIVO, TIPO_PESSOA) select 'CLIENTE DO BENCH', "
                     "'', min(CT_ID), 'S', 0 from cidade");
  const std::string pessoa = scalar("select CADASTRO_ID from cadastro where NOME = 'CLIENTE DO BENCH'");
  EXPECT_TRUE(std::regex_match(bench("browse --window person-search --text 'cliente do b'").texto,
                               std::regex("browse: [0-9.]+ ms, 1 linhas\n")));
  // A sale of long ago and one of today: the window opens on the last 90 days, "Pesquisar" asks
  // for another period.
  for (const auto& [numero, data] : {std::pair<std::string, std::string>{"777", "'2020-03-04'"}, {"778", "curdate()"}}) {
    db->session().exec("insert into nota (CADASTRO_ID, AGENTE_ID, VALOR, DATA, TIPONOTA, NUM_NOTA, TIPOPAG_ID) values (" +
                       pessoa + ", 1, 13.77, " + data + ", -1, '" + numero + "', 0)");
    const std::string nota = scalar("select NOTA_ID from nota where NUM_NOTA = '" + numero + "'");
    db->session().exec("insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID, VALORVENDA) "
                       "values (" + std::to_string(sabao) + ", " + data + ", -3, 'NOTA_SAIDA', '" + nota + "', 4.59)");
  }
  const struct {
    std::string args;
    std::string linha;
  } casos[] = {
      {"", hoje + "\tNOTA SAIDA\t778\tSABAO\t3\t4,59\n"},
      {" --scroll", hoje + "\tNOTA SAIDA\t778\tSABAO\t3\t4,59\n"},
      {" --from 01/03/2020 --to 31/03/2020", "04/03/2020\tNOTA SAIDA\t777\tSABAO\t3\t4,59\n"},
      {" --scroll --from 01/01/2020 --to 31/12/2020", "04/03/2020\tNOTA SAIDA\t777\tSABAO\t3\t4,59\n"},
  };
  for (const auto& c : casos) {
    const Saida bens = bench("person-goods --person " + pessoa + c.args);
    EXPECT_EQ(bens.status, 0) << c.args;
    EXPECT_TRUE(std::regex_match(bens.texto, std::regex(c.linha + "mercadorias: 1 linhas, [0-9.]+ ms\n")))
        << c.args << ": " << bens.texto;
  }
  for (const std::string args : {" --from 01/03/2020", " --to 01/03/2020", " --from 31/02/2020 --to 01/03/2020",
                                 " --from 01/03/2020 --to x", " --scroll --scroll"})
    EXPECT_EQ(bench("person-goods --person " + pessoa + args).status, 2) << args;
  EXPECT_EQ(bench("person-goods --person x").status, 2);
}

// The manual backup into a folder and the exit backup with its pruning, as an outside checker
// reads them: the file, its size and the time, and how many older exit backups went; a second exit
// backup the same day dumps nothing and says which file made it unnecessary.
TEST_F(BenchRecordsTest, TheBackupModesNameTheFileItsSizeAndTheExitBackupsPruned) {
  testsupport::TempDir pasta;
  const Saida manual = bench("backup --out " + pasta.path().string());
  ASSERT_EQ(manual.status, 0) << manual.texto;
  std::smatch m;
  const std::string textoManual = semProgresso(manual.texto);
  ASSERT_TRUE(std::regex_match(textoManual, m,
                               std::regex("message: Backup Efetuado Com Sucesso!\\\\n.*/Backup[0-9]{12}\\.sql \\([0-9]+,[0-9] MB\\)\n"
                                          "backup: (.*/Backup[0-9]{12}\\.sql) "
                                          "([0-9]+) bytes [0-9]+ ms\nremovidos: 0\n")))
      << manual.texto;
  EXPECT_EQ(std::filesystem::path(m[1].str()).parent_path(), pasta.path());
  EXPECT_EQ(std::to_string(std::filesystem::file_size(m[1].str())), m[2].str());

  const std::filesystem::path backup = platform::paths::root() / "Aplicativo" / "Backup";
  std::filesystem::remove_all(backup);
  std::filesystem::create_directories(backup);
  // Eight older dates, in both forms: the two oldest go.
  for (int dia = 1; dia <= 8; ++dia)
    testsupport::writeFile(backup / ("backup0" + std::to_string(dia) + "011990.sql" + (dia % 2 ? "" : ".gz")), "x");
  const Saida saida = bench("backup --exit");
  ASSERT_EQ(saida.status, 0) << saida.texto;
  const std::string textoSaida = semProgresso(saida.texto);
  ASSERT_TRUE(std::regex_match(textoSaida, m, std::regex("backup: (.*/backup[0-9]{8}\\.sql\\.gz) ([0-9]+) bytes [0-9]+ ms\n"
                                                          "(arquivo-xml: .*/arquivo-xml-[0-9-]+\\.sql\\.gz [0-9]+ bytes "
                                                          "[0-9]+ documentos\n)?removidos: 2\n")))
      << saida.texto;
  const std::string arquivo = m[1].str();
  EXPECT_EQ(std::filesystem::path(arquivo).parent_path(), backup);
  EXPECT_EQ(std::to_string(std::filesystem::file_size(arquivo)), m[2].str());
  EXPECT_NE(testsupport::runCommand("gzip -dc '" + arquivo + "'").output.find("-- Dump completed"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(backup / "backup01011990.sql"));
  EXPECT_FALSE(std::filesystem::exists(backup / "backup02011990.sql.gz"));
  EXPECT_TRUE(std::filesystem::exists(backup / "backup03011990.sql"));
  EXPECT_TRUE(std::filesystem::exists(backup / "backup04011990.sql.gz"));

  const std::string antes = testsupport::readFile(arquivo);
  const Saida outra = bench("backup --exit");
  EXPECT_EQ(outra.status, 0) << outra.texto;
  EXPECT_EQ(outra.texto, "backup: dispensado, já existe " + arquivo + "\nremovidos: 0\n");
  EXPECT_EQ(testsupport::readFile(arquivo), antes);

  // Another date: at a station the parameters do not name, nothing; at the named one whose folder
  // cannot be made, the reason the program keeps for the next login; a date that is not one.
  const std::string estacao = db->getCampoTabela("select BACKUP_ESTACAO from parametros");
  db->session().exec("update parametros set BACKUP_ESTACAO = 'outra-estacao', BACKUP_ESTACAO_NOME = 'OUTRA', "
                     "BACKUP_ESTACAO_DESDE = '2027-03-01'");
  const Saida dispensada = bench("backup --exit --data 02/03/2027");
  EXPECT_EQ(dispensada.status, 0) << dispensada.texto;
  EXPECT_EQ(dispensada.texto, "backup: dispensado, feito pela estação OUTRA\n");
  db->session().execBound("update parametros set BACKUP_ESTACAO = ?", {QVariant(QString::fromStdString(estacao))});
  std::filesystem::remove_all(backup);
  testsupport::writeFile(backup, "um arquivo");
  const Saida falhou = bench("backup --exit --data 02/03/2027");
  EXPECT_EQ(falhou.status, 1) << falhou.texto;
  const std::string guardado =
      db->getCampoTabela("select MOTIVO from backup_saida where DATA = '2027-03-02' and RESULTADO = 'falhou'");
  EXPECT_FALSE(guardado.empty());
  EXPECT_EQ(semProgresso(falhou.texto), "backup: falhou: " + guardado + "\n");
  for (const char* data : {"31/02/2027", "amanhã", "2/3/2027"}) {
    SCOPED_TRACE(data);
    EXPECT_EQ(bench(std::string("backup --exit --data '") + data + "'").status, 2);
  }
  std::filesystem::remove_all(backup);
}

}  // namespace

namespace {

// Every base table of the database with its checksum: what a mode would have written shows here.
std::string retratoDoBanco(DmDb& db) {
  std::vector<std::string> tabelas;
  {
    QSqlQuery q = db.session().query(
        "select table_name from information_schema.tables where table_schema = database() and "
        "table_type = 'BASE TABLE' order by table_name");
    while (q.next()) tabelas.push_back(q.value(0).toString().toStdString());
  }
  std::string out;
  for (const auto& t : tabelas) {
    QSqlQuery q = db.session().query("checksum table `" + t + "`");
    out += t + " " + (q.next() ? q.value(1).toString().toStdString() : "?") + "\n";
  }
  return out;
}

}  // namespace

// Each mode connects as the program's login does: on a database of a schema newer than the
// program, it stops with the program's text before it reads or writes a row of the shop.
TEST_F(BenchRecordsTest, EveryModeRefusesADatabaseNewerThanTheProgramAndWritesNothing) {
  const std::string nova = std::to_string(DmDb::kVersaoDoEsquema + 1);
  struct Desfaz {
    DmDb& db;
    std::string versao;
    ~Desfaz() { db.session().exec("delete from schema_versao where VERSAO = " + versao); }
  } desfaz{*db, nova};
  db->session().exec("insert into schema_versao (VERSAO, ARQUIVO) values (" + nova + ", 'futura.sql')");
  const std::string antes = retratoDoBanco(*db);
  testsupport::TempDir pasta;
  const std::string p = pasta.path().string();
  const std::string texto = "bench_records: O banco de dados " + db->databaseName() + " está na versão " + nova +
                            ", mais nova que a deste programa (" + std::to_string(DmDb::kVersaoDoEsquema) +
                            "). Atualize o programa.\n";
  const std::vector<std::string> modos = {
      "users --user admin",
      "payment-types --user admin",
      "products --count 3",
      "people",
      "product-edit --set xProd=GRAXA",
      "person-edit --tipo 1 --set NOME=CARIOCA",
      "issuer-edit --set TRIB_FED=1",
      "notes --notes 1 --items 1",
      "open-note --note 1",
      "query --user admin --sql 'select 1'",
      "receipt --note 1 --out " + p + "/recibo.pdf",
      "year --notes 1 --year 2026",
      "report daily --from 01/01/2026 --to 31/01/2026 --out " + p + "/relatorio.pdf",
      "delete-note --note 1",
      "finance --rows 1",
      "pay --id 1 --date 01/01/2026",
      "person-finance --person 1",
      "cash --type 1 --desc Troco --amount 1,00",
      "labels --calls " + p + "/chamadas.txt --out " + p + "/etiquetas.pdf",
      "cheques --payee Fulano --amount 1,00 --count 1 --date 01/01/2026 --place Recife --out " + p + "/cheques.pdf",
      "backup --user admin --dir " + p,
      "backup --exit",
      "browse --window notes",
      "person-goods --person 1",
      "fill --scale 0.001",
  };
  for (const auto& m : modos) {
    SCOPED_TRACE(m);
    // Standard output and error together; the run's last line is the refusal (the toolkit may
    // speak first about its environment).
    const auto r = testsupport::runCommand(std::string(BENCH_RECORDS) + " " + m + " < /dev/null 2>&1");
    EXPECT_EQ(r.status, 1);
    const size_t quebra = r.output.size() < 2 ? std::string::npos : r.output.rfind('\n', r.output.size() - 2);
    EXPECT_EQ(r.output.substr(quebra == std::string::npos ? 0 : quebra + 1), texto) << r.output;
    EXPECT_EQ(r.output.find("bench_records:"), r.output.rfind("bench_records:")) << r.output;
  }
  EXPECT_EQ(retratoDoBanco(*db), antes);
  EXPECT_TRUE(std::filesystem::is_empty(pasta.path()));
}

// ---- At a station of the shop's network ----------------------------------------------------------
// A server of scripts/dbserver.sh start --listen on the loopback, and station roots holding only its
// station files without any account: nothing opens before a person logs in, and a mode reads that
// person's password from the file CORVANEX_SENHA_ARQUIVO names.

namespace {

namespace fs = std::filesystem;

// The station file the server wrote, without the lines that name an account or its password.
std::string semConta(const std::string& cnf) {
  std::string r;
  std::istringstream linhas(cnf);
  for (std::string l; std::getline(linhas, l);) {
    std::string chave = l.substr(0, l.find('='));
    chave.erase(std::remove_if(chave.begin(), chave.end(), [](char c) { return c == ' ' || c == '\t'; }), chave.end());
    std::replace(chave.begin(), chave.end(), '_', '-');
    if (chave == "user" || chave == "password" || chave.rfind("consulta-", 0) == 0) continue;
    r += l + "\n";
  }
  return r;
}

void gravarPrivado(const fs::path& arquivo, const std::string& texto) {
  testsupport::writeFile(arquivo, texto);
  fs::permissions(arquivo, fs::perms::owner_read | fs::perms::owner_write);
}

// A station's root: the server's CA and its station file without an account.
struct RaizDeEstacao {
  explicit RaizDeEstacao(const fs::path& estacaoDoServidor) {
    fs::copy_file(estacaoDoServidor / "ca.pem", pasta / "ca.pem");
    gravarPrivado(pasta / "conexao.cnf", semConta(testsupport::readFile(estacaoDoServidor / "conexao.cnf")));
  }
  // bench_records run as this station's program: its root, no database variable; the password
  // file `senha` (none: the variable unset); standard input from `entrada`. Standard error is kept
  // in erros().
  Saida bench(const std::string& modo, const std::optional<fs::path>& senha, const std::string& entrada = "") const {
    testsupport::writeFile(pasta / "entrada.txt", entrada);
    std::string cmd = "env -u CORVANEX_DB_SOCKET -u CORVANEX_DB_NAME -u CORVANEX_DB_HOST -u CORVANEX_DB_PORT "
                      "-u CORVANEX_DB_USER -u CORVANEX_DB_PASSWORD -u CORVANEX_SENHA_ARQUIVO CORVANEX_ROOT='" +
                      pasta.path().string() + "' ";
    if (senha) cmd += "CORVANEX_SENHA_ARQUIVO='" + senha->string() + "' ";
    cmd += std::string(BENCH_RECORDS) + " " + modo + " < " + (pasta / "entrada.txt").string() + " 2> " +
           (pasta / "erros.txt").string();
    const testsupport::CommandResult r = testsupport::runCommand(cmd);
    return {r.status, r.output};
  }
  std::string erros() const { return testsupport::readFile(pasta / "erros.txt"); }
  testsupport::TempDir pasta;
};

class BenchRecordsNaEstacaoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { servidor = new dbtest::ServidorEmRede(); }
  static void TearDownTestSuite() {
    delete servidor;
    servidor = nullptr;
  }
  void SetUp() override {
    root = dbtest::abrir(dbtest::noServidor(servidor->socket(), "corvanexdb"));
    gerente = testsupport::recriarUsuario(*root, "Gerente", "gerente", "Gerente-1 senha", 1);
    caixa = testsupport::recriarUsuario(*root, "Caixa", "caixa", "Caixa-1", 3);
  }
  std::string valor(const std::string& sql) {
    const QVariant v = root->scalar(sql);
    return v.isValid() ? v.toString().toStdString() : std::string();
  }
  // A password file of the root, private to its owner.
  fs::path senha(const RaizDeEstacao& raiz, const std::string& texto) {
    const fs::path arquivo = raiz.pasta / "senha.txt";
    gravarPrivado(arquivo, texto);
    return arquivo;
  }

  static dbtest::ServidorEmRede* servidor;
  std::unique_ptr<platform::db::DbSession> root;
  int gerente = 0, caixa = 0;
};

dbtest::ServidorEmRede* BenchRecordsNaEstacaoTest::servidor = nullptr;

}  // namespace

// The login at a station: the server checks the account's password over TLS; a temporary one is
// changed with the second and third lines and the login goes on.
TEST_F(BenchRecordsNaEstacaoTest, TheLoginModeLogsInOverTheStationFileAndChangesATemporaryPassword) {
  RaizDeEstacao raiz(servidor->estacao());
  const std::string novato = std::to_string(testsupport::recriarUsuario(*root, "Novato", "novato", "x", 2));
  testsupport::tornarProvisoria(*root, "novato", "Prov-Estacao 1");
  const std::string invalido = "message: O Login ou Senha digitados está inválido\n";
  const struct {
    const char* login;
    const char* entrada;
    int status;
    std::string texto;
  } casos[] = {
      {"caixa", "Caixa-1\n", 0, "usuario: " + std::to_string(caixa) + " caixa nivel 3\n"},
      {"caixa", "caixa-1\n", 1, invalido},
      {"ninguem", "Caixa-1\n", 1, invalido},
      {"novato", "Prov-Estacao 1\nNova-Estacao 1\nnova-estacao 1\n", 1,
       "message: As Senhas digitadas estão diferentes\n"},
      {"novato", "Prov-Estacao 1\nNova-Estacao 1\nNova-Estacao 1\n", 0,
       "senha: trocada\nusuario: " + novato + " novato nivel 2\n"},
      {"novato", "Prov-Estacao 1\n", 1, invalido},
      {"novato", "Nova-Estacao 1\n", 0, "usuario: " + novato + " novato nivel 2\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.login) + " " + c.entrada);
    // The login takes its password from standard input, never from the variable's file.
    const Saida s = raiz.bench(std::string("login --user ") + c.login, std::nullopt, c.entrada);
    EXPECT_EQ(s.status, c.status) << raiz.erros();
    EXPECT_EQ(s.texto, c.texto) << raiz.erros();
  }
}

// A level-1 user enters a new user at one station, and the new user logs in at another with the
// password typed there. A run without the password file, or with one it may not trust, opens
// nothing and creates nobody.
TEST_F(BenchRecordsNaEstacaoTest, UsersAtOneStationMakesAnAccountThatLogsInAtAnother) {
  RaizDeEstacao um(servidor->estacao()), dois(servidor->estacao());
  root->exec("delete from usuario where LOGIN_USER like 'novo%'");

  struct Caso {
    const char* nome;
    std::function<std::optional<fs::path>()> arquivo;
    int status;
    std::string erro;  // in standard error (empty: the run answers the line)
  };
  const fs::path aberto = um.pasta / "aberto.txt";
  const std::vector<Caso> casos = {
      {"sem variavel", [] { return std::nullopt; }, 2, "CORVANEX_SENHA_ARQUIVO"},
      {"arquivo que falta", [&] { return um.pasta / "nenhum.txt"; }, 1, "Não foi possível ler o arquivo"},
      {"legivel por outros",
       [&] {
         testsupport::writeFile(aberto, "Gerente-1 senha\n");
         fs::permissions(aberto, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
         return aberto;
       },
       1, "pode ser lido por outros usuários"},
      {"senha errada", [&] { return senha(um, "gerente-1 senha\n"); }, 1, "O Login ou Senha digitados está inválido"},
      // Only the line break goes: a blank is part of the password.
      {"espaco a mais", [&] { return senha(um, "Gerente-1 senha \n"); }, 1, "O Login ou Senha digitados está inválido"},
      {"primeira linha", [&] { return senha(um, "Gerente-1 senha\r\nsegunda linha\n"); }, 0, ""},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string login = "novo" + std::to_string(++n);
    const Saida s = um.bench("users --user gerente", c.arquivo(), "Novo " + login + "\t" + login + "\tNova-1 " + login + "\t3\n");
    EXPECT_EQ(s.status, c.status) << s.texto << um.erros();
    if (c.status != 0) {
      EXPECT_NE(um.erros().find(c.erro), std::string::npos) << um.erros();
      EXPECT_EQ(s.texto, "");
      EXPECT_EQ(valor("select count(*) from usuario where LOGIN_USER = '" + login + "'"), "0");
      EXPECT_EQ(valor("select count(*) from mysql.global_priv where User = 'corvanexdb." + login + "'"), "0");
      continue;
    }
    const std::string id = valor("select USUARIO_ID from usuario where LOGIN_USER = '" + login + "'");
    ASSERT_NE(id, "");
    EXPECT_EQ(s.texto, id + "\n");
    // At the other station, with the password typed in the dialog.
    const Saida entrou = dois.bench("login --user " + login, std::nullopt, "Nova-1 " + login + "\n");
    EXPECT_EQ(entrou.status, 0) << dois.erros();
    EXPECT_EQ(entrou.texto, "usuario: " + id + " " + login + " nivel 3\n");
    // And the new user's own runs take its level: a cashier may not open the users list.
    const Saida caixaNovo = dois.bench("users --user " + login, senha(dois, "Nova-1 " + login + "\n"), "X\tx\tx\t3\n");
    EXPECT_EQ(caixaNovo.status, 1) << dois.erros();
    EXPECT_NE(caixaNovo.texto.find("message: "), std::string::npos) << caixaNovo.texto;
  }
  root->exec("delete from usuario where LOGIN_USER like 'novo%'");
}

// ---- The exit backup's station and rows, at the stations -----------------------------------------

namespace {

// `sql` run by the mariadb client at station `raiz` with the account of `login` over the station
// file's TLS, as anyone holding that person's password may run it; its output and the server's
// refusals.
dbtest::Saida comoPessoa(const RaizDeEstacao& raiz, const std::string& login, const std::string& senha,
                         const std::string& sql) {
  testsupport::writeFile(raiz.pasta / "pessoa.sql", sql);
  return dbtest::mariadb(raiz.pasta.path(), "--defaults-file=conexao.cnf --user='" +
                                         platform::db::contaDoLogin("corvanexdb", login).conta + "' --password='" +
                                         senha + "' --database=corvanexdb -N -B < pessoa.sql");
}

}  // namespace

// "Alterar minha senha" at a station, for a person of each level: the server checks the current
// password on the person's own account over TLS; a wrong one, new ones that differ or are empty
// change nothing; the right ones change it, and only the new password logs in after.
TEST_F(BenchRecordsNaEstacaoTest, EachLevelChangesItsOwnPasswordAtAStationAndBadInputChangesNothing) {
  RaizDeEstacao raiz(servidor->estacao());
  const std::string invalido = "message: O Login ou Senha digitados está inválido\n";
  for (int nivel = 1; nivel <= 3; ++nivel) {
    const std::string n = std::to_string(nivel);
    const std::string login = "pessoa" + n, antiga = "Antiga-" + n + " senha", nova = "Nova-" + n + " senhá";
    SCOPED_TRACE(login);
    const std::string id = std::to_string(testsupport::recriarUsuario(*root, "Pessoa " + n, login, antiga, nivel));
    const fs::path arquivo = senha(raiz, antiga + "\n");
    const struct {
      std::string entrada;
      int status;
      std::string texto;
    } casos[] = {
        {"antiga-" + n + " senha\n" + nova + "\n" + nova + "\n", 1, "message: A senha atual não confere.\n"},
        {"\n" + nova + "\n" + nova + "\n", 1, "message: A senha atual não confere.\n"},
        {antiga + "\n" + nova + "\n" + nova + " \n", 1, "message: As Senhas digitadas estão diferentes\n"},
        {antiga + "\n\n\n", 1, "message: Digite a Nova Senha\n"},
        {antiga + "\n" + nova + "\n" + nova + "\n", 0, "senha: trocada\n"},
    };
    for (const auto& c : casos) {
      SCOPED_TRACE(c.entrada);
      const Saida s = raiz.bench("senha --user " + login, arquivo, c.entrada);
      EXPECT_EQ(s.status, c.status) << raiz.erros();
      EXPECT_EQ(s.texto, c.texto) << raiz.erros();
      if (c.status != 0) {
        EXPECT_EQ(raiz.bench("login --user " + login, std::nullopt, antiga + "\n").status, 0) << "nothing changed";
      }
    }
    EXPECT_EQ(raiz.bench("login --user " + login, std::nullopt, antiga + "\n").texto, invalido);
    EXPECT_EQ(raiz.bench("login --user " + login, std::nullopt, nova + "\n").texto,
              "usuario: " + id + " " + login + " nivel " + n + "\n");
    root->execBound("DELETE FROM usuario WHERE LOGIN_USER = ?", {QString::fromStdString(login)});
  }
}

// "Senha provisória" at a station: a level-1 user gives a cashier a temporary password, and the
// cashier's next login opens "Nova Senha"; a level-2 or level-3 user, an empty password, a user above
// the caller (an account of the server's administrators) and a login nobody has are refused, and the
// account keeps its password. The server's routine refuses the lower levels by itself too.
TEST_F(BenchRecordsNaEstacaoTest, ATemporaryPasswordFromLevelOneOpensNovaSenhaAtTheNextLogin) {
  RaizDeEstacao raiz(servidor->estacao());
  const int meio = testsupport::recriarUsuario(*root, "Meio", "meio", "Meio-2", 2);
  const int chefe = testsupport::recriarUsuario(*root, "Chefe", "chefe", "Chefe-1", 1);
  root->exec("INSERT IGNORE INTO vondrel_administradores (CONTA) VALUES ('corvanexdb.chefe')");
  const std::string nivel1 = "message: Usuários: acesso permitido somente ao nível 1.\n";
  const struct {
    const char* quem;
    std::string senhaDele;
    const char* para;
    const char* entrada;
    int status;
    std::string texto;
  } casos[] = {
      {"caixa", "Caixa-1", "meio", "Prov-9\n", 1, nivel1},
      {"meio", "Meio-2", "caixa", "Prov-9\n", 1, nivel1},
      {"gerente", "Gerente-1 senha", "caixa", "\n", 1, "message: Digite a SENHA do Usuário\n"},
      {"gerente", "Gerente-1 senha", "chefe", "Prov-9\n", 1,
       "message: Você não pode criar ou alterar um usuário com nível acima do seu.\n"},
      {"gerente", "Gerente-1 senha", "ninguem", "Prov-9\n", 1, "message: Não há usuário com o login ninguem.\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.quem) + " para " + c.para);
    const Saida s = raiz.bench(std::string("senha --user ") + c.quem + " --para " + c.para, senha(raiz, c.senhaDele + "\n"),
                               c.entrada);
    EXPECT_EQ(s.status, c.status) << raiz.erros();
    EXPECT_EQ(s.texto, c.texto) << raiz.erros();
  }
  // The routine itself, called by a level-2 and a level-3 account over TLS.
  const std::string chamada = "CALL vondrel_senha_provisoria(" + std::to_string(caixa) + ", '" +
                              platform::db::hashNativo("Prov-9") + "');";
  for (const auto& [login, senhaDele] : {std::pair<std::string, std::string>{"meio", "Meio-2"}, {"caixa", "Caixa-1"}}) {
    const dbtest::Saida s = comoPessoa(raiz, login, senhaDele, chamada);
    EXPECT_NE(s.status, 0) << login;
    EXPECT_NE(s.texto.find("Usuários: acesso permitido somente ao nível 1."), std::string::npos) << s.texto;
  }
  for (const auto& [login, senhaDele] :
       {std::pair<std::string, std::string>{"caixa", "Caixa-1"}, {"meio", "Meio-2"}, {"chefe", "Chefe-1"}})
    EXPECT_EQ(raiz.bench("login --user " + login, std::nullopt, senhaDele + "\n").status, 0) << login << " unchanged";
  root->exec("DELETE FROM vondrel_administradores WHERE CONTA = 'corvanexdb.chefe'");

  const Saida dada = raiz.bench("senha --user gerente --para caixa", senha(raiz, "Gerente-1 senha\n"), "Prov-9\n");
  EXPECT_EQ(dada.status, 0) << raiz.erros();
  EXPECT_EQ(dada.texto, "senha: provisória\n");
  const std::string invalido = "message: O Login ou Senha digitados está inválido\n";
  EXPECT_EQ(raiz.bench("login --user caixa", std::nullopt, "Caixa-1\n").texto, invalido);
  // The next login with the temporary password opens "Nova Senha" (the second and third lines).
  EXPECT_EQ(raiz.bench("login --user caixa", std::nullopt, "Prov-9\nNova-9\nNova-9\n").texto,
            "senha: trocada\nusuario: " + std::to_string(caixa) + " caixa nivel 3\n");
  EXPECT_EQ(raiz.bench("login --user caixa", std::nullopt, "Nova-9\n").status, 0);
  root->exec("DELETE FROM usuario WHERE USUARIO_ID IN (" + std::to_string(meio) + ", " + std::to_string(chefe) + ")");
}

// A person of any level over TLS: the station's name and the outcome rows are refused to the
// statements that wrote them before (a renamed station, a row 'ok' for a day to come) and kept by
// the routines' rules (today only, the named station only, the program's results only, a new
// name from level 1 only); nothing changes. A cashier's exit at the named station still records it.
TEST_F(BenchRecordsNaEstacaoTest, TheExitBackupsStationAndRowsAreWrittenOnlyByTheServersRules) {
  RaizDeEstacao raiz(servidor->estacao());
  testsupport::recriarUsuario(*root, "Parcial", "parcial", "Parcial-1", 2);
  root->exec("delete from backup_saida");
  root->exec("insert into parametros (idemitente) select 1 from dual where not exists (select 1 from parametros)");
  root->exec("update parametros set BACKUP_ESTACAO = 'estacao-a', BACKUP_ESTACAO_NOME = 'A', "
             "BACKUP_ESTACAO_DESDE = curdate() - interval 10 day");
  root->exec("insert into backup_saida (DATA, ESTACAO, ESTACAO_NOME, RESULTADO, INICIO) "
             "values (curdate() - interval 1 day, 'estacao-a', 'A', 'ok', now())");
  auto retrato = [&] {
    return valor("select concat_ws('|', BACKUP_ESTACAO, BACKUP_ESTACAO_NOME, BACKUP_ESTACAO_DESDE) from parametros") +
           "#" + valor("select group_concat(concat_ws('|', DATA, ESTACAO, RESULTADO, MOTIVO) order by DATA) "
                       "from backup_saida");
  };
  const std::string antes = retrato();
  const std::string hoje = valor("select date_format(curdate(), '%d/%m/%Y')");
  const std::string soHoje = "O backup de saída só é registrado na data de hoje do servidor (" + hoje + ").";
  const std::string chamar = "call vondrel_backup_saida(";
  const std::string fim = ", @f); select @f;";
  struct Caso {
    std::string sql;
    std::string recusa;  // a part of the server's refusal
  };
  const std::vector<Caso> casos = {
      {"update parametros set BACKUP_ESTACAO = 'ninguem', BACKUP_ESTACAO_NOME = 'ninguem';", "UPDATE command denied"},
      {"update parametros set BACKUP_ESTACAO_DESDE = curdate() - interval 30 day;", "UPDATE command denied"},
      {"insert into backup_saida (DATA, ESTACAO, ESTACAO_NOME, RESULTADO, INICIO) "
       "values (curdate() + interval 1 day, 'estacao-a', 'A', 'ok', now());",
       "INSERT command denied"},
      {"update backup_saida set RESULTADO = 'falhou';", "UPDATE command denied"},
      {"delete from backup_saida;", "DELETE command denied"},
      {chamar + "curdate() + interval 1 day, 'estacao-a', 'A', 'iniciado', '', '', 0, 0" + fim, soHoje},
      {chamar + "curdate() + interval 1 day, 'estacao-a', 'A', 'ok', '', '', 0, 0" + fim, soHoje},
      {chamar + "curdate() - interval 1 day, 'estacao-a', 'A', 'iniciado', '', '', 0, 0" + fim, soHoje},
      {chamar + "curdate(), 'ninguem', 'ninguem', 'iniciado', '', '', 0, 0" + fim,
       "O backup de saída é feito pela estação A; esta estação não o registra."},
      {chamar + "curdate(), 'estacao-a', 'A', 'pulado', '', '', 0, 0" + fim,
       "O resultado do backup de saída é iniciado, ok ou falhou."},
      {chamar + "curdate(), 'estacao-a', 'A', 'OK', '', '', 0, 0" + fim,
       "O resultado do backup de saída é iniciado, ok ou falhou."},
      {"call vondrel_estacao_backup('ninguem', 'ninguem', 1, null, @a, @b, @c, @d);",
       "Backup de saída: acesso permitido somente ao nível 1."},
  };
  const struct {
    const char* login;
    const char* senha;
  } pessoas[] = {{"caixa", "Caixa-1"}, {"parcial", "Parcial-1"}};
  for (const auto& p : pessoas) {
    for (const auto& c : casos) {
      SCOPED_TRACE(std::string(p.login) + ": " + c.sql);
      const dbtest::Saida r = comoPessoa(raiz, p.login, p.senha, c.sql);
      EXPECT_NE(r.status, 0) << r.texto;
      EXPECT_NE(r.texto.find(c.recusa), std::string::npos) << r.texto;
      EXPECT_EQ(retrato(), antes);
    }
    // An exit that names nobody new: the named station made one yesterday, and the day given is the
    // server's business.
    const dbtest::Saida r = comoPessoa(raiz, p.login, p.senha,
                                       "call vondrel_estacao_backup('ninguem', 'ninguem', 0, '2030-01-01', @a, @b, @c, "
                                       "@d); select @a, @b, coalesce(@c, '-'), coalesce(@d, '-');");
    EXPECT_EQ(r.status, 0) << r.texto;
    EXPECT_EQ(r.texto, "estacao-a\tA\t-\t-\n");
    EXPECT_EQ(retrato(), antes);
  }
  // Level 1 is refused the rows too, and names another station.
  for (const std::string sql : {"insert into backup_saida (DATA, ESTACAO, RESULTADO, INICIO) values (curdate(), 'b', "
                                "'ok', now());",
                                "delete from backup_saida;"}) {
    const dbtest::Saida r = comoPessoa(raiz, "gerente", "Gerente-1 senha", sql);
    EXPECT_NE(r.texto.find("command denied"), std::string::npos) << r.texto;
  }
  EXPECT_EQ(retrato(), antes);
  dbtest::Saida r = comoPessoa(raiz, "gerente", "Gerente-1 senha",
                               "call vondrel_estacao_backup('estacao-b', 'B', 1, null, @a, @b, @c, @d); select @a, @b;");
  EXPECT_EQ(r.texto, "estacao-b\tB\n");
  EXPECT_EQ(valor("select concat_ws('|', BACKUP_ESTACAO, BACKUP_ESTACAO_NOME, BACKUP_ESTACAO_DESDE = curdate()) "
                  "from parametros"),
            "estacao-b|B|1");

  // The cashier's exit at the named station: today's row taken, ended once, and not again.
  r = comoPessoa(raiz, "caixa", "Caixa-1",
                 chamar + "curdate(), 'estacao-b', 'B', 'iniciado', '', '', 0, 0" + fim + chamar +
                     "curdate(), 'estacao-b', 'B', 'ok', '', 'backup.sql.gz', 10, 3" + fim + chamar +
                     "curdate(), 'estacao-b', 'B', 'falhou', 'depois', '', 0, 0" + fim);
  EXPECT_EQ(r.status, 0) << r.texto;
  EXPECT_EQ(r.texto, "1\n1\n0\n");
  EXPECT_EQ(valor("select concat_ws('|', ESTACAO, RESULTADO, ARQUIVOS, BYTES, ARQUIVO_XML_ATE) from backup_saida "
                  "where DATA = curdate()"),
            "estacao-b|ok|backup.sql.gz|10|3");
}

// bench_records at two stations, each logging in with the administrator's own account: the first
// to exit makes the backups and the other is dispensed; once the first has made none for more than
// 2 days, a level-1 login is told so (a cashier's is not), and the other station's exit takes over
// with its sentence and makes the backup, which silences the notice.
TEST_F(BenchRecordsNaEstacaoTest, AStationTakesTheExitBackupsOverAfterTwoDaysAndTheLevelOneLoginIsToldUntilThen) {
  RaizDeEstacao um(servidor->estacao()), dois(servidor->estacao());
  {
    const std::string conta = platform::db::contaDoLogin("corvanexdb", "admin").conta;
    QSqlQuery hosts = root->execBound("select Host from mysql.global_priv where User = ?", {QString::fromStdString(conta)});
    std::vector<std::string> entradas;
    while (hosts.next()) entradas.push_back(hosts.value(0).toString().toStdString());
    ASSERT_FALSE(entradas.empty());
    for (const auto& h : entradas)
      root->exec("alter user '" + conta + "'@'" + h + "' identified by password '" +
                 platform::db::hashNativo("Admin-estacao 1") + "'");
  }
  root->exec("delete from backup_saida");
  root->exec("update parametros set BACKUP_ESTACAO = null, BACKUP_ESTACAO_NOME = null, BACKUP_ESTACAO_DESDE = null");
  const fs::path senhaUm = senha(um, "Admin-estacao 1\n");
  const fs::path senhaDois = senha(dois, "Admin-estacao 1\n");
  const std::regex feito("backup: .*/backup[0-9]{8}\\.sql\\.gz [0-9]+ bytes [0-9]+ ms\n"
                         "(arquivo-xml: .* documentos\n)?removidos: 0\n");

  Saida s = um.bench("backup --exit", senhaUm);
  ASSERT_EQ(s.status, 0) << s.texto << um.erros();
  EXPECT_TRUE(std::regex_match(semProgresso(s.texto), feito)) << s.texto;
  const std::string nome = valor("select BACKUP_ESTACAO_NOME from parametros");
  s = dois.bench("backup --exit", senhaDois);
  EXPECT_EQ(s.status, 0) << dois.erros();
  EXPECT_EQ(s.texto, "backup: dispensado, feito pela estação " + nome + "\n");

  auto login = [&](const std::string& quem, const std::string& senhaDaPessoa) {
    return dois.bench("login --user " + quem, std::nullopt, senhaDaPessoa + "\n").texto;
  };
  const std::string gerenteEntrou = "usuario: " + std::to_string(gerente) + " gerente nivel 1\n";
  const std::string caixaEntrou = "usuario: " + std::to_string(caixa) + " caixa nivel 3\n";
  auto recuar = [&](int dias) {
    const std::string d = std::to_string(dias);
    root->exec("update backup_saida set DATA = DATA - interval " + d + " day");
    root->exec("update parametros set BACKUP_ESTACAO_DESDE = BACKUP_ESTACAO_DESDE - interval " + d + " day");
  };
  // Two days ago: nothing yet.
  recuar(2);
  EXPECT_EQ(login("gerente", "Gerente-1 senha"), gerenteEntrou);
  s = dois.bench("backup --exit", senhaDois);
  EXPECT_EQ(s.texto, "backup: dispensado, feito pela estação " + nome + "\n");
  // Three days ago: the level-1 login is told, at every login; the cashier's is not.
  recuar(1);
  const std::string desde = valor("select date_format(max(DATA), '%d/%m') from backup_saida where RESULTADO = 'ok'");
  const std::string aviso = "message: Nenhum backup de saída desde " + desde +
                            ". O backup é feito ao fechar o programa na estação " + nome + ".\n";
  EXPECT_EQ(login("gerente", "Gerente-1 senha"), aviso + gerenteEntrou);
  EXPECT_EQ(login("gerente", "Gerente-1 senha"), aviso + gerenteEntrou);
  EXPECT_EQ(login("caixa", "Caixa-1"), caixaEntrou);

  // The other station's exit takes over and makes the backup; the first one is dispensed now.
  const std::string estacaoUm = valor("select BACKUP_ESTACAO from parametros");
  s = dois.bench("backup --exit", senhaDois);
  ASSERT_EQ(s.status, 0) << s.texto << dois.erros();
  const std::string assumiu =
      "backup: esta estação passou a fazer o backup de saída (a estação " + nome + " não faz desde " + desde + ")\n";
  ASSERT_EQ(semProgresso(s.texto).rfind(assumiu, 0), 0u) << s.texto;
  EXPECT_TRUE(std::regex_match(semProgresso(s.texto).substr(assumiu.size()), feito)) << s.texto;
  EXPECT_NE(valor("select BACKUP_ESTACAO from parametros"), estacaoUm);
  EXPECT_EQ(valor("select RESULTADO from backup_saida where DATA = curdate()"), "ok");
  EXPECT_EQ(login("gerente", "Gerente-1 senha"), gerenteEntrou);
  s = um.bench("backup --exit", senhaUm);
  EXPECT_EQ(s.status, 0) << um.erros();
  EXPECT_EQ(s.texto, "backup: dispensado, feito pela estação " + nome + "\n");
}
