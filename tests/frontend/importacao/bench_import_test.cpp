// bench_frontend's import modes as an outside checker drives them.
#include <gtest/gtest.h>

#include <regex>

#include "tests/frontend/importacao/import_fixture.h"
#include "tests/support/run_command.h"

namespace {

// Stderr is dropped, so the checks see standard output alone. The exit status is dropped too: a
// test that needs it calls runCommand itself. The arguments go in as one piece of command line, so
// a value with spaces has to bring its own quotes.
std::string bench(const std::string& args) {
  return testsupport::runCommand(std::string(BENCH_FRONTEND) + " " + args + " 2>/dev/null").output;
}

class BenchImportTest : public ImportFixture {};

TEST_F(BenchImportTest, ImportPostsTheChosenItemsAndPrintsOneLinePerFile) {
  const std::string saida =
      bench("import --tick 1,3 --resumido 1=PARAFUSO --preco 3=2.5 --financeiro yes --resposta Sim --resposta Sim --resposta Sim --resposta Sim " +
            nota("distribuidora_nfeproc.xml") + " " + nota("produtor_cpf_prefixos.xml") + " --cadastrar no");
  // ITENS counts the items of the note, PRODUTOS and MOVIMENTOS those posted: of the four, only 1
  // and 3 are ticked. FINANCEIRO stays 0 despite --financeiro yes, as --cadastrar no leaves the
  // note without a supplier.
  const std::regex primeira(std::string("importacao ARQUIVO=\\S+distribuidora_nfeproc.xml CHAVE=") + kDistribuidora +
                            " ITENS=4 FORNECEDOR=nenhum PRODUTOS=2 MOVIMENTOS=2 FINANCEIRO=0 carregar=[0-9.]+ salvar=[0-9.]+\n");
  EXPECT_TRUE(std::regex_search(saida, primeira)) << saida;
  // The one --tick list serves both files. This note has a single item, so tick 1 finds it and
  // tick 3 has nothing to mark.
  const std::regex segunda(std::string("importacao ARQUIVO=\\S+produtor_cpf_prefixos.xml CHAVE=") + kProdutor +
                           " ITENS=1 FORNECEDOR=nenhum PRODUTOS=1 MOVIMENTOS=1 FINANCEIRO=0 carregar=[0-9.]+ salvar=[0-9.]+\n");
  EXPECT_TRUE(std::regex_search(saida, segunda)) << saida;
  EXPECT_EQ(scalar("select DESCRICAO from produto where xProd like 'PARAFUSO SEXTAVADO%'"), "PARAFUSO");
  EXPECT_EQ(scalar("select PRECO from produto where xProd = 'PREGO 17X27 COM CABECA'"), "2.5");

  // Again, with the supplier registered: the note is known and its payables are posted once.
  // The question about the file's doubts, then the one about saving with no item ticked.
  const std::string de_novo = bench("import --tick none --financeiro yes --cadastrar yes --resposta Sim --resposta Sim " +
                                    nota("distribuidora_sem_protocolo.xml"));
  // With --tick none the save asks first; the second Sim lets it go on, and the payables are still
  // posted.
  EXPECT_NE(de_novo.find("pergunta: Nenhum item está marcado na coluna \"Importar\": nenhum produto nem estoque será "
                         "lançado. Gravar assim mesmo? -> Sim\n"),
            std::string::npos)
      << de_novo;
  EXPECT_NE(de_novo.find("mensagem: essa NF-e ja foi importada\n"), std::string::npos) << de_novo;
  // Two items are left of the four, because 1 and 3 were posted by the first run. The 3 payables
  // are the note's three instalments.
  EXPECT_NE(de_novo.find("ITENS=2 FORNECEDOR=novo PRODUTOS=0 MOVIMENTOS=0 FINANCEIRO=3 "), std::string::npos) << de_novo;
  const std::string id = scalar("select CADASTRO_ID from cadastro where CPF_CNPJ = '61585865000151'");
  const std::string terceira = bench("import --cancelar --resposta Sim " + nota("distribuidora_nfeproc.xml"));
  // The supplier registered by the run before is now found, so its CADASTRO_ID is printed where
  // "novo" stood.
  EXPECT_NE(terceira.find("FORNECEDOR=" + id + " PRODUTOS=0 MOVIMENTOS=0 FINANCEIRO=0 "), std::string::npos) << terceira;
}

// No --resposta is given, so the question about the file's doubts counts as declined. That is a
// normal end, with status 0, and the key is printed empty because no note was loaded.
TEST_F(BenchImportTest, AFileTheOperatorDeclinesPrintsItsLineWithNothingPosted) {
  const auto r = testsupport::runCommand(std::string(BENCH_FRONTEND) + " import " + nota("produtor_cpf_prefixos.xml") +
                                         " 2>/dev/null");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("pergunta: Esta NF-e pede atenção antes de ser importada:"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("- não tem assinatura digital"), std::string::npos) << r.output;
  EXPECT_TRUE(std::regex_search(r.output, std::regex("importacao ARQUIVO=\\S+produtor_cpf_prefixos.xml CHAVE= ITENS=0 "
                                                     "FORNECEDOR=nenhum PRODUTOS=0 MOVIMENTOS=0 FINANCEIRO=0 ")))
      << r.output;
  EXPECT_EQ(conta("from import_nfe_dados"), 0);
}

TEST_F(BenchImportTest, ImportBenchWritesAndImportsItsNotesAndPrintsTheMedians) {
  const std::string saida = bench("import-bench --items 5 --notes 2");
  EXPECT_TRUE(std::regex_search(saida, std::regex("nota 1 itens 5 carregar [0-9.]+ salvar [0-9.]+\n"))) << saida;
  EXPECT_TRUE(std::regex_search(saida, std::regex("nota 2 itens 5 carregar [0-9.]+ salvar [0-9.]+\n"))) << saida;
  EXPECT_TRUE(std::regex_search(saida, std::regex("\nmediana carregar [0-9.]+ salvar [0-9.]+ total [0-9.]+ ms\n$"))) << saida;
  EXPECT_NE(saida.find("FORNECEDOR=novo PRODUTOS=5 MOVIMENTOS=5 FINANCEIRO=3 "), std::string::npos) << saida;
  // Two notes with three instalments each make the 6 rows, so both notes must have been saved with
  // their payables.
  EXPECT_EQ(conta("from financeiro where ORIGEM = 'NNF' and TIPOPAG_ID = 14"), 6);
}

}  // namespace
