// bench_frontend as an outside checker drives it: its modes on the test database, the settings
// file it writes read by Python's configparser, and its exit status.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "app/dm_db.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "frontend/dados/operacao_da_nota.h"
#include "tests/frontend/cadastro_pelo_editor.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/info/aliquotas_guardadas.h"
#include "tests/support/run_command.h"
// The tills at stations of the shop's network.
#include "platform/clock.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_em_rede.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/contas_de_teste.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

namespace {

struct Saida {
  int status = -1;
  std::string texto;
};

Saida rodar(const std::string& comando) {
  const testsupport::CommandResult r = testsupport::runCommand(comando + " 2>/dev/null");
  return {r.status, r.output};
}

std::string bench(const std::string& args) { return std::string(BENCH_FRONTEND) + " " + args; }

class BenchFrontendTest : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    db->executarSql("update nfe_info set NUMERO = 41 where NFE_INFO_ID = 1");
  }
  void TearDown() override {
    db->executarSql("update nfe_info set NUMERO = 0 where NFE_INFO_ID in (1, 2)");
    FiscalFixture::TearDown();
  }
};

TEST_F(BenchFrontendTest, NumeroAndNfeInfoActOnTheProgramsDatabase) {
  EXPECT_EQ(rodar(bench("numero --emit 1 --kind nfe")).texto, "42\n");
  EXPECT_EQ(rodar(bench("numero --emit 1 --kind nfce")).texto, "1\n");
  const Saida info = rodar(bench("nfe-info --id 1 --set NUMERO=99 --set INFO_PIS_CST=6 --salvar"));
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.texto.find("NUMERO=99\t"), std::string::npos) << info.texto;
  EXPECT_EQ(rodar(bench("numero --emit 1 --kind nfe")).texto, "100\n");
  const Saida ruim = rodar(bench("nfe-info --id 1 --set NUMERO=abc --salvar"));
  EXPECT_EQ(ruim.status, 1);
  EXPECT_EQ(ruim.texto.substr(0, ruim.texto.find('\n')), "erro: 'abc' não é um valor inteiro válido");
  EXPECT_EQ(scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1"), "99");
}

TEST_F(BenchFrontendTest, AliquotasUFTypesTheRatesAsTheOperatorDoesAndARefusedOneSavesNothing) {
  AliquotasGuardadas guardadas(*db);
  const Saida lista = rodar(bench("aliquotas-uf --list"));
  EXPECT_EQ(lista.status, 0);
  EXPECT_EQ(std::count(lista.texto.begin(), lista.texto.end(), '\n'), 27);
  EXPECT_EQ(lista.texto.substr(0, lista.texto.find('\n') + 1), "AC\t19,00\t0,00\n");
  EXPECT_NE(lista.texto.find("\nRJ\t20,00\t2,00\n"), std::string::npos) << lista.texto;

  // pt-BR as typed; a --set without FCP leaves that box as it showed.
  const Saida boa = rodar(bench("aliquotas-uf --set RJ=20,5:2,25 --set ba=21 --salvar"));
  EXPECT_EQ(boa.status, 0);
  EXPECT_NE(boa.texto.find("\nBA\t21,00\t0,00\n"), std::string::npos) << boa.texto;
  EXPECT_NE(boa.texto.find("\nRJ\t20,50\t2,25\n"), std::string::npos) << boa.texto;
  EXPECT_EQ(scalar("select concat_ws('|', ALIQ_INTERNA, ALIQ_FCP) from aliquota_uf where UF = 'RJ'"), "20.50|2.25");

  const Saida cancelada = rodar(bench("aliquotas-uf --set SP=25:3 --cancelar"));
  EXPECT_EQ(cancelada.status, 0);
  EXPECT_NE(cancelada.texto.find("\nSP\t18,00\t0,00\n"), std::string::npos) << cancelada.texto;

  // A refused value: its message, exit 1, and nothing of the run saved (MG typed before it either).
  for (const auto& [comando, mensagem] : {
           std::pair{"--set MG=19 --set SP=abc --salvar", "mensagem: Alíquota inválida para SP: 'abc'"},
           std::pair{"--set MG=19:101 --salvar", "mensagem: Alíquota inválida para MG: '101'"},
           std::pair{"--set MG=-1 --salvar", "mensagem: Alíquota inválida para MG: '-1'"},
           std::pair{"--set MG=19.5 --salvar", "mensagem: Alíquota inválida para MG: '19.5'"},
       }) {
    SCOPED_TRACE(comando);
    const Saida ruim = rodar(bench(std::string("aliquotas-uf ") + comando));
    EXPECT_EQ(ruim.status, 1);
    EXPECT_EQ(ruim.texto.substr(0, ruim.texto.find('\n')), mensagem);
    EXPECT_NE(ruim.texto.find("\nMG\t18,00\t0,00\n"), std::string::npos) << ruim.texto;
    EXPECT_EQ(scalar("select concat_ws('|', ALIQ_INTERNA, ALIQ_FCP) from aliquota_uf where UF = 'MG'"), "18.00|0.00");
  }
  // Wrong command lines.
  for (const char* comando : {"", "--salvar", "--set SP=18", "--set SP=18 --salvar --cancelar", "--set XX=18 --salvar",
                              "--set SP --salvar", "--lista"})
    EXPECT_EQ(rodar(bench(std::string("aliquotas-uf ") + comando)).status, 2) << comando;
}

TEST_F(BenchFrontendTest, SettingsPrintsTheAppliedValuesAndAConversionErrorFirst) {
  const auto ini = raiz / "checker.ini";
  testsupport::writeFile(ini, "[WebService]\nAguardar=15\nUF=PE\n[DANFE]\nTipo=1\nLogoMarca=/l.bmp\n");
  const Saida boa = rodar(bench("settings --window nfce --ini " + ini.string()));
  EXPECT_EQ(boa.status, 0);
  for (const char* linha : {"WebServices.AguardarConsultaRet=15000\n", "WebServices.UF=PE\n", "WebServices.Tentativas=10\n",
                            "DANFE.Classe=NFCe\n", "DANFE.TipoDANFE=2\n", "DANFE.Logo=/l.bmp\n"})
    EXPECT_NE(boa.texto.find(linha), std::string::npos) << linha;

  // The NF-e window links the A4 DANFE, which has no paper width.
  const Saida a4 = rodar(bench("settings --window nfe --ini " + ini.string()));
  EXPECT_NE(a4.texto.find("DANFE.Classe=A4\nDANFE.TipoDANFE=2\n"), std::string::npos) << a4.texto;
  EXPECT_EQ(a4.texto.find("DANFE.LarguraBobina="), std::string::npos) << a4.texto;

  testsupport::writeFile(ini, "[WebService]\nUF=PE\nTentativas=x\n");
  const Saida ruim = rodar(bench("settings --window nfe --ini " + ini.string()));
  EXPECT_EQ(ruim.status, 1);
  EXPECT_EQ(ruim.texto.substr(0, ruim.texto.find('\n')),
            "erro: Tentativas: valor inválido: 'x' no arquivo de configurações; usado o padrão 5");
  EXPECT_NE(ruim.texto.find("WebServices.UF=PE\n"), std::string::npos);
  EXPECT_NE(ruim.texto.find("WebServices.Tentativas=5\n"), std::string::npos) << ruim.texto;

  EXPECT_EQ(rodar(bench("settings --window xyz")).status, 2);
  EXPECT_EQ(rodar(bench("config --pick 1")).status, 2);
}

TEST_F(BenchFrontendTest, AFileWrittenThroughConfigGravarReadsWithConfigparser) {
  const auto ini = raiz / "gravado.ini";
  const Saida s = rodar(bench("config --ini " + ini.string() +
                              " --set 'Certificado.Senha=a\"b\\c' --set WebService.UF=MG --set 'Email.Mensagem=Olá\\nMundo'"
                              " --set Certificado.SSLLib=1 --set Geral.Salvar=0 --gravar"));
  EXPECT_EQ(s.status, 0) << s.texto;
  const Saida py = rodar(
      "python3 -c \"import configparser,sys; c=configparser.ConfigParser(interpolation=None); c.optionxform=str; "
      "c.read(sys.argv[1], encoding='utf-8'); "
      "print(c['Certificado']['Senha'], c['WebService']['UF'], c['Certificado']['SSLLib'], c['Geral']['Salvar'], "
      "repr(bytes.fromhex(c['Email']['Mensagem']).decode('cp1252')))\" " +
      ini.string());
  EXPECT_EQ(py.texto, "a\"b\\c MG 1 0 'Olá\\r\\nMundo\\r\\n'\n");
}

// The run's user goes through the program's access levels: the fiscal settings, the acts the
// authority cannot take back, the numbering and defaults of new notes, the states' rates and the
// rescue of a note are for level 1; the others read the refusal, nothing written or sent. The
// refusal is the program's own: a window refused at its opening prints it alone, an act of a
// browser is refused by the browser's handler after the list opened.
TEST_F(BenchFrontendTest, EveryModeTakesTheUsersLevelAndARefusalEndsTheRunWithItsText) {
  db->executarSql("delete from usuario where USUARIO_ID in (71, 72)");
  db->executarSql("insert into usuario (USUARIO_ID, NOME_USER, LOGIN_USER, SENHA_USER, PERMISSAO, ATIVO, ACESSO) "
                  "values (71, 'Gerente', 'gerente71', 'x', 2, 'S', 0), (72, 'Caixa', 'caixa72', 'x', 3, 'S', 0)");
  const auto ini = raiz / "niveis.ini";
  testsupport::writeFile(ini, "[WebService]\nUF=PE\n");
  db->executarSql("update nfe_info set NUMERO = 79 where NFE_INFO_ID = 2");
  const std::string numeracao = db->getCampoTabela("select group_concat(NUMERO order by NFE_INFO_ID) from nfe_info");
  const std::string aliquotas =
      db->getCampoTabela("select group_concat(concat(UF, ALIQ_INTERNA, ALIQ_FCP) order by UF) from aliquota_uf");
  const std::string notas = db->getCampoTabela("select count(*) from nfe_dados");
  const auto xml = raiz / "resgate.xml";
  testsupport::writeFile(xml, "<nfeProc/>");
  const struct {
    std::string comando;
    const char* recusa;
    bool sozinha;  // the refusal is all the run prints
  } casos[] = {
      {"config --set WebService.UF=MG --gravar", "Configurações da NF-e", true},
      {"settings --window config", "Configurações da NF-e", true},
      {"nfe-info --id 2 --set NUMERO=10 --salvar", "Informações Emissor", true},
      {"nfe-info --list", "Informações Emissor", true},
      {"aliquotas-uf --set RJ=0:0 --salvar", "Informações Emissor", true},
      {"resgatar " + xml.string(), "Resgatar xml", false},
      {"vis-nfe cancel --just 'Nota emitida com erro'", "Cancelar Nota", false},
      {"vis-nfe cce --text 'Correção do endereço'", "Carta de Correção", false},
      {"vis-nfe delete --confirm yes", "Excluir", false},
      {"vis-nfce cancel --just 'Venda cancelada pelo cliente'", "Cancelar NFC-e", false},
      {"vis-nfce void", "Inutilizar Numeração", false},
  };
  for (const auto& c : casos) {
    for (const char* login : {"gerente71", "caixa72"}) {
      SCOPED_TRACE(c.comando + " as " + login);
      const Saida s = rodar(bench(c.comando + " --ini " + ini.string() + " --user " + login));
      const std::string recusa = std::string("mensagem: ") + c.recusa + ": acesso permitido somente ao nível 1.\n";
      EXPECT_EQ(s.status, 1);
      if (c.sozinha) {
        EXPECT_EQ(s.texto, recusa);
      } else {
        EXPECT_NE(s.texto.find(recusa), std::string::npos) << s.texto;
        // Nothing asked, chosen or sent after the refusal.
        EXPECT_EQ(s.texto.find("pergunta:"), std::string::npos) << s.texto;
        EXPECT_EQ(s.texto.find("arquivo:"), std::string::npos) << s.texto;
        EXPECT_EQ(s.texto.find("erro:"), std::string::npos) << s.texto;
      }
    }
  }
  EXPECT_EQ(testsupport::readFile(ini), "[WebService]\nUF=PE\n");
  EXPECT_EQ(db->getCampoTabela("select group_concat(NUMERO order by NFE_INFO_ID) from nfe_info"), numeracao);
  EXPECT_EQ(db->getCampoTabela("select group_concat(concat(UF, ALIQ_INTERNA, ALIQ_FCP) order by UF) from aliquota_uf"),
            aliquotas);
  EXPECT_EQ(db->getCampoTabela("select count(*) from nfe_dados"), notas);
  // The administrator changes the numbering as before.
  const Saida numero = rodar(bench("nfe-info --id 2 --set NUMERO=10 --salvar --user admin"));
  EXPECT_EQ(numero.status, 0) << numero.texto;
  EXPECT_EQ(db->getCampoTabela("select NUMERO from nfe_info where NFE_INFO_ID = 2"), "10");
  // A window open to every level reads for the cashier as for anyone.
  const Saida pdv = rodar(bench("settings --window nfce --ini " + ini.string() + " --user caixa72"));
  EXPECT_EQ(pdv.status, 0) << pdv.texto;
  EXPECT_NE(pdv.texto.find("WebServices.UF=PE\n"), std::string::npos) << pdv.texto;
  const Saida admin = rodar(bench("config --set WebService.UF=MG --gravar --ini " + ini.string() + " --user admin"));
  EXPECT_EQ(admin.status, 0) << admin.texto;
  EXPECT_NE(testsupport::readFile(ini).find("UF=MG"), std::string::npos);
  db->executarSql("delete from usuario where USUARIO_ID in (71, 72)");
}

// Every mode connects as the program's login does: on a database of a schema newer than the
// program, it stops with the program's text and writes nothing.
TEST_F(BenchFrontendTest, EveryModeRefusesADatabaseNewerThanTheProgramAndWritesNothing) {
  const std::string nova = std::to_string(DmDb::kVersaoDoEsquema + 1);
  struct Desfaz {
    DmDb& db;
    std::string versao;
    ~Desfaz() { db.executarSql("delete from schema_versao where VERSAO = " + versao); }
  } desfaz{*db, nova};
  db->executarSql("insert into schema_versao (VERSAO, ARQUIVO) values (" + nova + ", 'futura.sql')");
  // Every base table with its checksum: what a mode would have written shows here.
  auto retrato = [&] {
    std::vector<std::string> tabelas;
    {
      QSqlQuery q = db->session().query(
          "select table_name from information_schema.tables where table_schema = database() and "
          "table_type = 'BASE TABLE' order by table_name");
      while (q.next()) tabelas.push_back(q.value(0).toString().toStdString());
    }
    std::string out;
    for (const auto& t : tabelas) {
      QSqlQuery q = db->session().query("checksum table `" + t + "`");
      out += t + " " + (q.next() ? q.value(1).toString().toStdString() : "?") + "\n";
    }
    return out;
  };
  const std::string antes = retrato();
  const auto ini = raiz / "nova.ini";
  testsupport::writeFile(ini, "[WebService]\nUF=PE\n");
  const std::string texto = "erro: O banco de dados " + db->databaseName() + " está na versão " + nova +
                            ", mais nova que a deste programa (" + std::to_string(DmDb::kVersaoDoEsquema) +
                            "). Atualize o programa.\n";
  const std::string pasta = raiz.path().string();
  const std::vector<std::string> modos = {
      "settings --window config",
      "config --set WebService.UF=MG --gravar",
      "numero --emit 1 --kind nfe",
      "nfe-info --list",
      "aliquotas-uf --list",
      "nfe --action save",
      "pos --sales 1 --items 1",
      "report-nfe --nfe --out " + pasta + "/relatorio.pdf",
      "report-nfce --tipo dia",
      "export",
      "zip",
      "sintegra --out " + pasta + "/sintegra.txt",
      "sintegra-bench --items 1",
      "vis-nfe cancel --just 'Nota emitida com erro'",
      "vis-nfce void",
      "resgatar " + pasta + "/nota.xml",
      "redirect " + pasta + "/nota.xml --total 1",
      "import " + pasta + "/nota.xml",
      "import-bench --items 1",
  };
  for (const auto& m : modos) {
    SCOPED_TRACE(m);
    const auto r = testsupport::runCommand(bench(m + " --ini " + ini.string()) + " < /dev/null 2>/dev/null");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, texto);
  }
  EXPECT_EQ(retrato(), antes);
  EXPECT_EQ(testsupport::readFile(ini), "[WebService]\nUF=PE\n");
  EXPECT_FALSE(std::filesystem::exists(raiz / "relatorio.pdf"));
  EXPECT_FALSE(std::filesystem::exists(raiz / "sintegra.txt"));
}

}  // namespace

namespace {

class BenchNfeTest : public BenchFrontendTest {
 protected:
  void SetUp() override {
    BenchFrontendTest::SetUp();
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "nfe_frete", "nfe_fatura", "nfe_duplicata",
                                         "movimento_estoque"});
    db->executarSql("delete from produto where produto_id >= 6");
    // The pen as the product editor saves it under the Simples Nacional issuer.
    crt = scalar("select CRT from emitente where NFE_EMITENTE_ID = 1");
    db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
    db->executarSql("delete from estoque where PRODUTO_ID >= 6");
    db->executarSql("alter table produto auto_increment = 10");
    EXPECT_EQ(testsupport::produtoPeloEditor(*ctx, ui,
                                             {{"cProd", "C10"}, {"DESCRICAO", "CANETA AZUL"}, {"NCM", "96081000"},
                                              {"PIS_pPIS", "1,65"}, {"COFINS_pCOFINS", "7,6"}, {"PRECO", "2,5"}},
                                             {{"ICMS_orig", "Nacional"}, {"ICMS_CSON", "102"}, {"PIS_CST", "01"},
                                              {"COFINSNT_CST", "01"}}),
              10);
  }
  void TearDown() override {
    db->executarSql("update emitente set CRT = ? where NFE_EMITENTE_ID = 1", {QString::fromStdString(crt)});
    BenchFrontendTest::TearDown();
  }
  std::string crt;
};

TEST_F(BenchNfeTest, NfeEntersAndSavesANoteAndPrintsItsRow) {
  const Saida s = rodar(bench("nfe --customer 1 --item 10:3::10 --cfop 5102 --instalments 3 --first-due 10/01/2099 "
                              "--action save --view no"));
  EXPECT_EQ(s.status, 0) << s.texto;
  // "Vr. Unit" as the product is chosen: its price, before anything is typed.
  EXPECT_NE(s.texto.find("vr-unit: R$ 2,500\n"), std::string::npos) << s.texto;
  const std::string id = scalar("select max(NFE_DADOS_ID) from nfe_dados");
  const std::string chave = scalar("select CHAVENFE from nfe_dados");
  EXPECT_EQ(chave.size(), 44u);
  EXPECT_NE(s.texto.find("nfe NFE_DADOS_ID=" + id + " NUMERO=42 EMITIDA=N CHAVENFE=" + chave +
                         " PROTOCOLO= VALOR_NF=6.75\n"),
            std::string::npos)
      << s.texto;
  EXPECT_EQ(scalar("select group_concat(VALOR_DUPLICATA order by NFE_DUPLICATA_ID) from nfe_duplicata"),
            "2.25,2.25,2.25");
  EXPECT_EQ(scalar("select sum(QUANTIDADE) from movimento_estoque"), "-3");
  // A wrong command line is refused before anything is written.
  EXPECT_EQ(rodar(bench("nfe --item 10:x --action save")).status, 2);
  EXPECT_EQ(rodar(bench("nfe --digitar Inexistente=1 --action save")).status, 2);
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "1");
}

// Texts typed into the window's boxes as an operator types them: refused ones name their box,
// exit 1 and write nothing; pt-BR ones are stored as the values they say.
TEST_F(BenchNfeTest, NfeTypesIntoTheWindowsBoxesAndARefusedSaveExitsOneWritingNothing) {
  const struct {
    std::string args;
    std::string linha;  // the refusal's line
  } recusas[] = {
      {"--digitar-item 10:abc:1,00", "mensagem: Quant: valor inválido: 'abc'"},
      {"--digitar-item 10:2.5:1,00", "mensagem: Quant: valor inválido: '2.5'"},
      {"--digitar-item 10:-3:1,00", "mensagem: A quantidade deve ser maior que zero."},
      {"--digitar-item 10:1:1.000.000.000.000.000:150", "mensagem: Vr. Unit: valor inválido: '1.000.000.000.000.000'"},
      {"--digitar-item 10:1:10,00:150", "mensagem: Desc %: valor inválido: '150'"},
      {"--digitar-item 10:1 --digitar Entrada=31/02/2027", "mensagem: Entrada: data inválida: '31/02/2027'"},
      {"--digitar-item 10:1 --digitar Entrada=2027-03-15", "mensagem: Entrada: data inválida: '2027-03-15'"},
      {"--digitar-item 10:1 --digitar Número=abc", "mensagem: Número: valor inválido: 'abc'"},
      {"--digitar-item 10:1 --digitar 'Valor do Frete=1.2.3'", "mensagem: Valor do Frete: valor inválido: '1.2.3'"},
      {"--digitar-item 10:1 --instalments 2 --digitar '1º Vencimento=15/13/2027'",
       "mensagem: 1º Vencimento: data inválida: '15/13/2027'"},
  };
  for (const auto& r : recusas) {
    SCOPED_TRACE(r.args);
    const Saida s = rodar(bench("nfe --customer 1 --cfop 5102 " + r.args + " --action save"));
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.texto.find("\n" + r.linha + "\n"), std::string::npos) << s.texto;
    EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
    EXPECT_EQ(scalar("select count(*) from nfe_produto_nota"), "0");
    EXPECT_EQ(scalar("select count(*) from movimento_estoque where QUANTIDADE <> 0"), "0");
  }

  const Saida s = rodar(bench("nfe --customer 1 --cfop 5102 --digitar-item 10:1,5:1.234,50 --digitar Entrada=15/12/2026 "
                              "--digitar 'Valor do Frete=1.234,5' --action save"));
  EXPECT_EQ(s.status, 0) << s.texto;
  EXPECT_EQ(scalar("select concat(QUANT_COM, ' ', VALOR_UNIT_COM) from nfe_produto_nota"), "1.5 1234.5");
  EXPECT_EQ(scalar("select concat(DATA_ENT, ' ', VALOR_FRETE) from nfe_dados"), "2026-12-15 1234.5");
}

// A customer bringing goods back, entered through the mode as an outside checker does: without a key
// of 44 digits, with the key of no sale of the shop, or with instalments outside 1 to 120, nothing is
// written (exit 1). (A return of a sale the authority authorised: bench_nfe_envio_test.)
TEST_F(BenchNfeTest, NfeRefusesACustomersReturnWithoutTheKeyOfASaleOfTheShop) {
  const std::string loja = scalar("select CPF_CNPJ from emitente where NFE_EMITENTE_ID = 1");
  const std::string chave = fiscal::GerarChaveAcesso(35, platform::DateTime(2026, 1, 5), loja, 1, 7, 1, 1234, 65);
  const struct {
    std::string args;
    std::string linha;
  } recusas[] = {
      {"--tiponf 0 --finnfe 3 --item 10:2", "mensagem: Informe a chave de acesso da nota devolvida (44 dígitos) em \"Chave referenciada\"."},
      {"--tiponf 0 --finnfe 3 --ref " + chave.substr(0, 43) + " --item 10:2",
       "mensagem: Informe a chave de acesso da nota devolvida (44 dígitos) em \"Chave referenciada\"."},
      {"--tiponf 0 --finnfe 3 --ref " + chave + " --item 10:2",
       "mensagem: A chave " + chave + " não é de uma nota autorizada desta empresa."},
      {"--item 10:2 --instalments 0", "mensagem: Parcelas: valor inválido: '0'"},
      {"--item 10:2 --instalments 121", "mensagem: Parcelas: valor inválido: '121'"},
  };
  for (const auto& r : recusas) {
    SCOPED_TRACE(r.args);
    const Saida s = rodar(bench("nfe --customer 1 " + r.args + " --action save"));
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.texto.find("\n" + r.linha + "\n"), std::string::npos) << s.texto;
    EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
    EXPECT_EQ(scalar("select count(*) from movimento_estoque where QUANTIDADE <> 0"), "0");
  }
}

// "Impostos" as the mode shows it after each item, and the choices made there as a click makes them:
// the item row stores the entry's value, the CFOP follows the code when none was typed.
TEST_F(BenchNfeTest, NfePrintsWhatImpostosShowsForEachItemAndChoosesThereAsAClickDoes) {
  const Saida s = rodar(bench("nfe --customer 1 --item 10:1 --item 10:2 --impostos CSOSN=500 "
                              "--impostos 'Origem=Nacional importação > 70%' --impostos PIS=04 --impostos COFINS=04 "
                              "--action save"));
  EXPECT_EQ(s.status, 0) << s.texto;
  EXPECT_NE(s.texto.find("\nimpostos: 1 CSOSN=102 - Tributada sem permissão de crédito Origem=Nacional PIS=01 COFINS=01\n"
                         "vr-unit: R$ 2,500\n"
                         "impostos: 2 CSOSN=102 - Tributada sem permissão de crédito Origem=Nacional PIS=01 COFINS=01\n"),
            std::string::npos)
      << s.texto;
  // The first item as "Inserir" made it; the last as chosen, its CFOP the substitution's.
  EXPECT_EQ(scalar("select group_concat(concat_ws(' ', ICMS_CSOSN, ICMS_ORIGEM, PIS_CST, COFINS_CST, PROD_CFOP) "
                   "order by NFE_PRODUTO_NOTA_ID separator '|') from nfe_produto_nota"),
            "2 0 01 01 5102|9 8 04 04 5405");

  // A list or an entry the page does not have, or no item to choose on, is a wrong command line.
  for (const char* errado : {"--item 10:1 --impostos IPI=00", "--item 10:1 --impostos CST=45",
                             "--item 10:1 --impostos CST=99", "--item 10:1 --impostos Origem=9",
                             "--item 10:1 --impostos PIS=50", "--item 10:1 --impostos CSOSN", "--impostos CST=00"}) {
    SCOPED_TRACE(errado);
    EXPECT_EQ(rodar(bench(std::string("nfe --customer 1 ") + errado + " --action save")).status, 2);
  }
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "1");
}

TEST_F(BenchNfeTest, ExteriorChoosesAnExportOrASaleAtTheCounterAndAnExportWithoutItsPlaceIsRefused) {
  const long long estrangeiro = testsupport::pessoaPeloEditor(
      *ctx, ui, 2, {{"NOME", "COMPRADOR ARGENTINO SA"}, {"LOGRADOURO", "AV CORRIENTES"}, {"NUMERO", "100"}},
      "9999999", "ARGENTINA");
  const std::string nfe = "nfe --customer " + std::to_string(estrangeiro) + " ";
  const Saida recusa = rodar(bench(nfe + "--exterior exportacao --embarque SP: --item 10:1 --action save"));
  EXPECT_EQ(recusa.status, 1);
  EXPECT_NE(recusa.texto.find(std::string("\nmensagem: ") + frontend::kMsgSemLocalEmbarque + "\n"), std::string::npos)
      << recusa.texto;
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
  for (const char* errado : {"--exterior turista", "--embarque SP"}) {
    SCOPED_TRACE(errado);
    EXPECT_EQ(rodar(bench(nfe + errado + " --item 10:1 --action save")).status, 2);
  }

  const struct {
    const char* opcoes;
    const char* guardado;  // TIPO_EXTERIOR, EXPORTA_UF_SAIDA, EXPORTA_LOCEXPORTA, the item's CFOP and PIS
  } casos[] = {
      {"--exterior exportacao --embarque 'RJ:PORTO DO RIO'", "0 RJ PORTO DO RIO 7102 08"},
      {"--exterior balcao", "1 5102 01"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.opcoes);
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota"});
    const Saida s = rodar(bench(nfe + c.opcoes + " --item 10:1 --action save --view no"));
    EXPECT_EQ(s.status, 0) << s.texto;
    EXPECT_EQ(scalar("select concat_ws(' ', d.TIPO_EXTERIOR, if(d.TIPO_EXTERIOR = 0, d.EXPORTA_UF_SAIDA, null), "
                     "if(d.TIPO_EXTERIOR = 0, d.EXPORTA_LOCEXPORTA, null), i.PROD_CFOP, i.PIS_CST) "
                     "from nfe_dados d join nfe_produto_nota i using (NFE_DADOS_ID)"),
              c.guardado);
  }
}

TEST_F(BenchNfeTest, ConsumidorFinalChoosesTheWindowsControlAndAPersonWithoutRegistrationIsAlwaysAFinalConsumer) {
  // The seed's customer 1 is a private person: "Não" is refused by the save, nothing written.
  const Saida recusa = rodar(bench("nfe --customer 1 --consumidor-final nao --item 10:1 --cfop 5102 --action save"));
  EXPECT_EQ(recusa.status, 1);
  EXPECT_NE(recusa.texto.find("\nmensagem: Consumidor final: um destinatário não contribuinte (sem inscrição "
                              "estadual) é sempre consumidor final.\n"),
            std::string::npos)
      << recusa.texto;
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
  EXPECT_EQ(rodar(bench("nfe --customer 1 --consumidor-final talvez --action save")).status, 2);

  // A company with its state registration buying for resale.
  const long long empresa = testsupport::pessoaPeloEditor(
      *ctx, ui, 1,
      {{"NOME", "DISTRIBUIDORA PAULISTA LTDA"}, {"CPF_CNPJ", "11444777000161"}, {"INSCEST", "110042490114"},
       {"LOGRADOURO", "RUA DO COMERCIO"}, {"NUMERO", "10"}, {"BAIRRO", "CENTRO"}});
  for (const auto& [opcao, guardado] : {std::pair{"nao", "0"}, std::pair{"sim", "1"}}) {
    const Saida s = rodar(bench("nfe --customer " + std::to_string(empresa) + " --consumidor-final " + opcao +
                                " --item 10:1 --action save --view no"));
    EXPECT_EQ(s.status, 0) << s.texto;
    EXPECT_EQ(scalar("select IND_FINAL from nfe_dados order by NFE_DADOS_ID desc limit 1"), guardado) << opcao;
    // The CFOP proposed stays the sale's.
    EXPECT_EQ(scalar("select PROD_CFOP from nfe_produto_nota order by NFE_PRODUTO_NOTA_ID desc limit 1"), "5102");
  }
  // Without the option a new note is for a final consumer.
  EXPECT_EQ(rodar(bench("nfe --customer 1 --item 10:1 --action save --view no")).status, 0);
  EXPECT_EQ(scalar("select IND_FINAL from nfe_dados order by NFE_DADOS_ID desc limit 1"), "1");
  db->executarSql("delete from cadastro where CADASTRO_ID = ?", {empresa});
}

TEST_F(BenchNfeTest, APreviewTheSettingsAskForWritesItsPagesToThePreviewPdf) {
  const auto pdf = raiz / "danfe.pdf";
  const Saida s = rodar(bench("nfe --customer 1 --cfop 5102 --digitar-item 10:2:2,50 --action preview --preview-pdf " +
                              pdf.string()));
  EXPECT_EQ(s.status, 0) << s.texto;
  EXPECT_NE(s.texto.find("visualizacao: DANFe -> " + pdf.string() + "\n"), std::string::npos) << s.texto;
  const std::string texto = testsupport::runCommand("pdftotext -layout " + pdf.string() + " -").output;
  EXPECT_NE(texto.find("DANFE"), std::string::npos) << texto;
  EXPECT_NE(texto.find("CANETA AZUL"), std::string::npos) << texto;
}

class BenchRelatoriosTest : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "financeiro", "nfe_xml"});
    db->executarSql(
        "insert into nfe_dados (NFE_DADOS_ID, NFE_EMITENTE_ID, CADASTRO_ID, NUMERO, MODELO, TIPOIMPRESSAO, EMITIDA, "
        "DATA_EMI, VALOR_NF, CHAVENFE) values (1, 1, 1, 7, 65, 4, 'S', '2025-03-04', 1234.56, '111'), "
        "(2, 1, 1, 8, 65, 4, 'S', '2025-03-05', 10, '222'), (3, 1, 1, 90, 55, 1, 'S', '2025-03-05', 99, '333')");
    std::filesystem::create_directories(raiz.path() / "Docs");
    std::ofstream(raiz.path() / "Docs" / "111-nfe.xml") << "<nfeProc><NFe><infNFe Id=\"NFe111\"/></NFe></nfeProc>";
    std::ofstream(raiz.path() / "Docs" / "333-nfe.xml") << "<nfeProc><NFe><infNFe Id=\"NFe333\"/></NFe></nfeProc>";
  }
  void TearDown() override {
    testsupport::TestDatabase::truncate({"nfe_dados"});
    FiscalFixture::TearDown();
  }
};

TEST_F(BenchRelatoriosTest, SintegraWritesTheFileOfThePeriodAndACancelledDialogLeavesTheWindowOpen) {
  // April: an NF-e and an NFC-e with one item each, their XML not filed.
  db->executarSql("update emitente set CRT = 3, CEP = '01001-000' where NFE_EMITENTE_ID = 1");
  db->executarSql("delete from produto where produto_id = 900");
  db->executarSql(
      "insert into produto (produto_id, cProd, DESCRICAO, NCM, uCom, ativo) values (900, 'P900', 'PRODUTO', "
      "'96081000', 'UN', 'S')");
  db->executarSql(
      "insert into nfe_dados (NFE_DADOS_ID, NFE_EMITENTE_ID, CADASTRO_ID, NUMERO, MODELO, SERIE, TIPOIMPRESSAO, "
      "EMITIDA, DATA_EMI, VALOR_NF, CHAVENFE) values (4, 1, 1, 91, 55, 1, 1, 'S', '2025-04-02', 10, ''), "
      "(5, 1, 1, 9, 65, 1, 4, 'S', '2025-04-03', 10, '')");
  db->executarSql(
      "insert into nfe_produto_nota (NFE_DADOS_ID, NFE_PRODUTO_ID, QUANT_COM, VALOR_UNIT_COM, VALOR_TOTAL_COM, "
      "ICMS_CST, ICMS_ORIGEM, ICMS_VALOR_BC, ICMS_ALIQUOTA, ICMS_VALOR, PROD_CFOP) values "
      "(4, 900, 1, 10, 10, 0, 0, 10, 18, 1.8, 5102), (5, 900, 1, 10, 10, 0, 0, 10, 18, 1.8, 5102)");
  const auto arquivo = raiz.path() / "s.txt";
  const Saida s = rodar(bench(
      "sintegra --from 01/04/2025 --to 30/04/2025 --responsavel ANA --gerar 50,54,61,61R --out " + arquivo.string()));
  EXPECT_EQ(s.status, 0) << s.texto;
  EXPECT_NE(s.texto.find("mensagem: Documentos sem o XML no banco de dados nem na pasta Docs:\\nNF-e nº 91, série 1: XML "
                         "não encontrado no banco de dados nem em Docs; informada pelos dados gravados.\\nNFC-e nº 9, "
                         "série 1: XML não encontrado no banco de dados nem em Docs; informada pelos dados "
                         "gravados.\nmensagem: Geração concluída\n"),
            std::string::npos)
      << s.texto;
  std::ifstream in(arquivo);
  std::string tipos;
  for (std::string l; std::getline(in, l);) tipos += l.substr(0, l[2] == 'R' ? 3 : 2) + " ";
  EXPECT_EQ(tipos, "10 11 50 54 61 61R 75 90 90 ");
  const Saida cancelada = rodar(bench("sintegra --responsavel ANA"));
  EXPECT_EQ(cancelada.status, 1);
  EXPECT_NE(cancelada.texto.find("arquivo: Salvar Arquivo -> cancelado\njanela=aberta\n"), std::string::npos)
      << cancelada.texto;
  // The fiscal printer's registers cannot be ticked: a wrong command line.
  for (const char* r : {"60M", "60A", "60D"})
    EXPECT_EQ(rodar(bench(std::string("sintegra --gerar ") + r)).status, 2) << r;
}

// The bench's year holds, with each NF-e, a supplier's note taken in that day: the file declares
// it as a purchase (a third party's document, entry CFOP per item).
TEST_F(BenchRelatoriosTest, SintegraBenchDeclaresTheYearsPurchasesBesideItsNotes) {
  testsupport::TestDatabase::truncate({"import_nfe_dados", "import_nfe_det", "import_nfe_dup"});
  const bool paulista = scalar("select UF from emitente where NFE_EMITENTE_ID = 1") == "SP";
  const auto arquivo = raiz.path() / "ano.txt";
  const Saida s = rodar(bench("sintegra-bench --items 50 --year 2024 --out " + arquivo.string()));
  EXPECT_EQ(s.status, 0) << s.texto;
  EXPECT_NE(s.texto.find("sintegra itens=50 linhas="), std::string::npos) << s.texto;
  std::ifstream in(arquivo);
  std::string compras, despesas;
  int itensCompra = 0;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("50", 0) == 0 && l.substr(55, 1) == "T") compras += l.substr(51, 4) + " ";
    const bool despesa = l.rfind("54", 0) == 0 && std::stoi(l.substr(34, 3)) > 990;
    if (despesa) despesas += l.substr(2, 14) + ":" + l.substr(34, 3) + "=" + l.substr(74, 12) + " ";
    else if (l.rfind("5461585865000151", 0) == 0) ++itensCompra;
  }
  // Ten notes, the tenth an NF-e: one purchase of four taxed items and one under substitution.
  EXPECT_EQ(compras, paulista ? "1102 1403 " : "2102 2403 ");
  EXPECT_EQ(itensCompra, 5);
  // The NF-e's freight, insurance and other expenses, and the purchase's other expenses, each a
  // line of its own.
  EXPECT_EQ(despesas,
            "11444777000161:991=000000000500 11444777000161:992=000000000050 11444777000161:999=000000000025 "
            "61585865000151:999=000000000075 ");
}

TEST_F(BenchRelatoriosTest, ReportNfeZipAndReportNfcePrintWhatTheyWrote) {
  const auto pdf = raiz.path() / "lista.pdf";
  const Saida r = rodar(bench("report-nfe --nfce --out " + pdf.string()));
  EXPECT_EQ(r.texto, "pdf=" + pdf.string() + " linhas=2\n");
  EXPECT_NE(testsupport::runCommand("pdftotext '" + pdf.string() + "' -").output.find("1.244,56"), std::string::npos);

  // Where the file went and what it holds, the note without a document anywhere named after it,
  // after the progress indicator's text while the file is written.
  const Saida z = rodar(bench("zip --from 01/03/2025 --to 31/03/2025"));
  const std::string zip = (raiz.path() / "ZIP" / "NFC-e_03_2025.zip").string();
  EXPECT_EQ(z.texto, "progresso: Gravando NFC-e_03_2025.zip\nmensagem: Arquivo gravado: " + zip +
                         " (2 notas autorizadas, 0 canceladas com o evento, 0 inutilizações).\\nNotas sem o XML "
                         "autorizado no banco de dados nem nesta estação, deixadas fora de NFC-e_03_2025.zip:\\nChave "
                         "222\nzip=" +
                         zip + " entradas=2\n");

  db->nomeimpressora = "";
  const auto caixa = raiz.path() / "caixa.pdf";
  testsupport::ScopedEnv mapa("CORVANEX_PRINTERS", ("Caixa=" + caixa.string()).c_str());
  const Saida n = rodar(bench("report-nfce --tipo periodo --from 01/03/2025 --to 31/03/2025 --default-printer Caixa"));
  EXPECT_EQ(n.status, 0) << n.texto;
  EXPECT_TRUE(std::filesystem::exists(caixa));
}

}  // namespace

// ---- Tills at stations of the shop's network ------------------------------------------------------
// A server of scripts/dbserver.sh start --listen on the loopback; each till a root holding only the
// server's CA, its station file without an account, and its fiscal settings. The cashier logs in
// with the password of the file CORVANEX_SENHA_ARQUIVO names, the same login at every till.

namespace {

namespace fs = std::filesystem;

void gravarPrivado(const fs::path& arquivo, const std::string& texto) {
  testsupport::writeFile(arquivo, texto);
  fs::permissions(arquivo, fs::perms::owner_read | fs::perms::owner_write);
}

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

// A till's root: `pasta` itself, so a `cp -a` copy of it is a till too.
struct Caixa {
  Caixa(const fs::path& local, const fs::path& estacaoDoServidor, const testsupport::FakeSefaz& sefaz) : pasta(local) {
    fs::create_directories(local);
    fs::copy_file(estacaoDoServidor / "ca.pem", local / "ca.pem");
    gravarPrivado(local / "conexao.cnf", semConta(testsupport::readFile(estacaoDoServidor / "conexao.cnf")));
    testsupport::writeFile(local / "FyxoNFeServicos.ini", sefazteste::servicosNFCe(sefaz));
    testsupport::writeFile(local / "pos.ini", "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" +
                                                  sefazteste::pki("empresa.pfx") +
                                                  "\nSenha=senha123\n[Geral]\nModeloDF=1\nVersaoDF=3\nIdToken=1\n"
                                                  "Token=123456\n[WebService]\nUF=SP\nAmbiente=1\nTimeOut=120000\n");
  }
  explicit Caixa(fs::path local) : pasta(std::move(local)) {}
  // bench_frontend pos at this till as `senha`'s person: its root, no database variable.
  testsupport::CommandResult pos(const fs::path& senha, const std::string& opcoes) const {
    return testsupport::runCommand(
        "env -u CORVANEX_DB_SOCKET -u CORVANEX_DB_NAME -u CORVANEX_DB_HOST -u CORVANEX_DB_PORT -u CORVANEX_DB_USER "
        "-u CORVANEX_DB_PASSWORD CORVANEX_ROOT='" + pasta.string() + "' CORVANEX_SENHA_ARQUIVO='" + senha.string() +
        "' CORVANEX_PRINTERS='Caixa=" + (pasta / "caixa.pdf").string() + "' " + BENCH_FRONTEND + " pos --user caixa --ini " +
        (pasta / "pos.ini").string() + " --ca " + sefazteste::pki("ca-rfb.pem") + " " + opcoes + " 2>" +
        (pasta / "erros.txt").string());
  }
  std::string erros() const { return testsupport::readFile(pasta / "erros.txt"); }
  fs::path pasta;
};

class BenchPosNaEstacaoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { servidor = new dbtest::ServidorEmRede(); }
  static void TearDownTestSuite() {
    delete servidor;
    servidor = nullptr;
  }
  void SetUp() override {
    testsupport::FakeSefaz::Reply a;
    a.authority = true;
    sefaz.script("/ws/nfce", {a});
    db = std::make_unique<DmDb>(dbtest::noServidor(servidor->socket(), "corvanexdb"));
    for (const char* t : {"nfe_pagamento", "financeiro", "movimento_estoque", "nfe_produto_nota", "nfe_dados",
                          "venda_temp", "arquivolog", "nfe_xml"})
      db->executarSql(std::string("delete from ") + t);
    db->executarSql("update nfe_info set NUMERO = 119, MODELO = 65 where TIPOIMPRESSAO = 4");
    db->executarSql("update parametros set impressora = 'Caixa'");
    db->executarSql("update emitente set CRT = 1, CEP = '01001000', UF = 'SP' where NFE_EMITENTE_ID = 1");
    testsupport::recriarUsuario(db->session(), "Caixa", "caixa", "Caixa-1 senha", 3);
    gravarPrivado(senha, "Caixa-1 senha\n");
    if (produto == 0) {
      usuario = {"admin", "1", "1"};
      AppContext ctx{*db, usuario, clock, janelas};
      produto = testsupport::produtoPeloEditor(
          ctx, ui,
          {{"cProd", "E1"}, {"DESCRICAO", "CANETA"}, {"NCM", "96081000"}, {"cEAN", "7891000000014"},
           {"PRECO", "10"}, {"PIS_pPIS", "1,65"}, {"COFINS_pCOFINS", "7,6"}},
          {{"ICMS_orig", "Nacional"}, {"PIS_CST", "01"}, {"COFINSNT_CST", "01"}, {"ICMS_CSON", "102"}});
    }
    ASSERT_GT(produto, 0);
  }
  std::string valor(const std::string& sql) { return db->getCampoTabela(sql); }

  // Both tills' runs at once; each must sell every sale without asking about the other's.
  void venderAoMesmoTempo(const Caixa& a, const Caixa& b, int vendas) {
    const std::string opcoes = "--sales " + std::to_string(vendas) + " --item " + std::to_string(produto) + ":2 --no-stock";
    testsupport::CommandResult ra, rb;
    std::thread t([&] { ra = a.pos(senha, opcoes); });
    rb = b.pos(senha, opcoes);
    t.join();
    for (const auto* par : {&ra, &rb}) {
      const Caixa& c = par == &ra ? a : b;
      SCOPED_TRACE(c.pasta.string());
      EXPECT_EQ(par->status, 0) << par->output << c.erros();
      EXPECT_EQ(par->output.find("pergunta:"), std::string::npos) << par->output;
      const std::regex venda("venda NFE_DADOS_ID=\\d+ NUMERO=\\d+ EMITIDA=S ");
      EXPECT_EQ(std::distance(std::sregex_iterator(par->output.begin(), par->output.end(), venda), {}), vendas)
          << par->output;
    }
  }

  static dbtest::ServidorEmRede* servidor;
  static long long produto;
  testsupport::FakeSefaz sefaz{sefazteste::configuracao()};
  platform::FixedClock clock{platform::DateTime(2026, 1, 12, 15, 30, 45)};
  testsupport::ScriptedUi ui;
  UsuarioLogado usuario;
  WindowFactory janelas;
  std::unique_ptr<DmDb> db;
  testsupport::TempDir raizes;
  fs::path senha = raizes / "senha.txt";
};

dbtest::ServidorEmRede* BenchPosNaEstacaoTest::servidor = nullptr;
long long BenchPosNaEstacaoTest::produto = 0;

}  // namespace

// Two tills in two root folders, the same cashier logged in at both: every sale of each is sold,
// each number once.
TEST_F(BenchPosNaEstacaoTest, TwoTillsUnderOneLoginSellAtOnceWithoutAskingAboutEachOther) {
  const Caixa a(raizes / "caixa1", servidor->estacao(), sefaz), b(raizes / "caixa2", servidor->estacao(), sefaz);
  venderAoMesmoTempo(a, b, 3);
  EXPECT_EQ(valor("select count(*) from nfe_dados where EMITIDA = 'S'"), "6");
  EXPECT_EQ(valor("select count(distinct NUMERO) from nfe_dados"), "6");
}

// A till set up by copying another's folder (cp -a, as shops clone a configured till) after it
// sold: the copy is a station of its own, and both sell at once under the one login.
TEST_F(BenchPosNaEstacaoTest, ATillAndItsCopiedFolderSellAtOnceUnderOneLogin) {
  const Caixa a(raizes / "caixa1", servidor->estacao(), sefaz);
  const auto primeira = a.pos(senha, "--sales 1 --item " + std::to_string(produto) + ":1 --no-stock");
  ASSERT_EQ(primeira.status, 0) << primeira.output << a.erros();
  ASSERT_TRUE(fs::exists(a.pasta / "estacao.id"));
  ASSERT_EQ(std::system(("cp -a '" + a.pasta.string() + "' '" + (raizes / "copia").string() + "'").c_str()), 0);
  const Caixa copia(raizes / "copia");
  venderAoMesmoTempo(a, copia, 3);
  EXPECT_EQ(valor("select count(*) from nfe_dados where EMITIDA = 'S'"), "7");
  EXPECT_EQ(valor("select count(distinct NUMERO) from nfe_dados"), "7");
}

// The delaying relay at a station: the till's TLS connection (the server's certificate and its name
// checked) passes through it untouched, and its sales are sold and counted.
TEST_F(BenchPosNaEstacaoTest, ATillBehindTheDelayingRelaySellsOverTlsAndCountsItsRoundTrips) {
  const Caixa a(raizes / "caixa1", servidor->estacao(), sefaz);
  const auto r = a.pos(senha, "--sales 2 --item " + std::to_string(produto) + ":1 --no-stock --atraso-rede 1");
  ASSERT_EQ(r.status, 0) << r.output << a.erros();
  EXPECT_TRUE(std::regex_search(r.output, std::regex("\nidas e voltas: \\d+ \\(\\d+,\\d por venda\\)\nvendas: 2, ")))
      << r.output;
  EXPECT_EQ(valor("select count(*) from nfe_dados where EMITIDA = 'S'"), "2");
}

// A till whose station file names no account opens nothing without the cashier's password file;
// with a wrong password the login's own text ends the run. Nothing is sold either way.
TEST_F(BenchPosNaEstacaoTest, WithoutThePasswordFileOrWithAWrongPasswordNothingIsSold) {
  const Caixa a(raizes / "caixa1", servidor->estacao(), sefaz);
  const fs::path errada = raizes / "errada.txt";
  gravarPrivado(errada, "caixa-1 senha\n");
  const std::string opcoes = "--sales 1 --item " + std::to_string(produto) + ":1 --no-stock";
  const auto semArquivo = testsupport::runCommand(
      "env -u CORVANEX_DB_SOCKET -u CORVANEX_DB_NAME -u CORVANEX_SENHA_ARQUIVO CORVANEX_ROOT='" + a.pasta.string() +
      "' " + BENCH_FRONTEND + " pos --user caixa --ini " + (a.pasta / "pos.ini").string() + " " + opcoes + " 2>&1");
  EXPECT_EQ(semArquivo.status, 2) << semArquivo.output;
  EXPECT_NE(semArquivo.output.find("CORVANEX_SENHA_ARQUIVO"), std::string::npos) << semArquivo.output;
  const auto recusada = a.pos(errada, opcoes);
  EXPECT_EQ(recusada.status, 1) << recusada.output;
  EXPECT_NE(recusada.output.find("erro: O Login ou Senha digitados está inválido"), std::string::npos)
      << recusada.output;
  EXPECT_EQ(valor("select count(*) from nfe_dados"), "0");
  EXPECT_TRUE(sefaz.requests().empty());
}
