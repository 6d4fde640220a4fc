// bench_frontend as an outside checker drives it: its modes on the test database, the settings
// file it writes read by Python's configparser, and its exit status.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "tests/frontend/fiscal_fixture.h"
#include "tests/support/run_command.h"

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
  EXPECT_EQ(ruim.texto.substr(0, ruim.texto.find('\n')), "erro: 'x' não é um valor inteiro válido");
  EXPECT_NE(ruim.texto.find("WebServices.UF=PE\n"), std::string::npos);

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

}  // namespace

namespace {

TEST_F(BenchFrontendTest, NfeEntersAndSavesANoteAndPrintsItsRow) {
  testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "nfe_frete", "nfe_fatura", "nfe_duplicata",
                                       "movimento_estoque"});
  db->executarSql("delete from produto where produto_id >= 6");
  db->executarSql(
      "insert into produto (produto_id, cProd, DESCRICAO, NCM, uCom, uTrib, ativo, ICMS_orig, ICMS_CSON, ICMS_CST, "
      "ICMS_pICMS, PIS_CST, PIS_pPIS, COFINSNT_CST, COFINS_pCOFINS, PRECO) values "
      "(10, 'C10', 'CANETA AZUL', '96081000', 'UN', 'UN', 'S', '0', '2', '0', '18', '01', '1.65', '01', '7.6', 2.5)");
  const Saida s = rodar(bench("nfe --customer 1 --item 10:3::10 --cfop 5102 --instalments 3 --first-due 10/01/2026 "
                              "--action save --view no"));
  EXPECT_EQ(s.status, 0) << s.texto;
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
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "1");
}

}  // namespace
