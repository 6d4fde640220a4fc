// The issuer of a received note as a person: found by its exact document, created once.
#include <gtest/gtest.h>

#include "fiscal/nfe/nfe_partes.h"
#include "frontend/importacao/fornecedor.h"
#include "tests/app/app_fixture.h"

namespace {

// Turns a note's issuer block into a Fornecedor, passes it through fornecedorOuNovo and reads the
// resulting cadastro row back column by column. The returned id links the steps: it selects the
// row to inspect and shows whether a second call reused it. Lookups through fornecedorPorDocumento
// then show that a document matches only as the exact text stored.
class FornecedorTest : public AppFixture {
 protected:
  // Only the document varies between calls, so a different outcome comes from it alone. The
  // apostrophe in the name must survive the insert unchanged.
  importacao::Fornecedor fornecedor(const std::string& documento) {
    fiscal::nfe::Emit e;
    e.CNPJCPF = documento;
    e.xNome = "Sítio Boa Vista d'Oeste";
    e.xFant = "Boa Vista";
    e.IE = "123456789012";
    e.EnderEmit.xLgr = "Estrada Municipal";
    e.EnderEmit.nro = "KM 12";
    e.EnderEmit.xBairro = "Zona Rural";
    e.EnderEmit.CEP = 13560000;
    e.EnderEmit.fone = "16999998888";
    e.EnderEmit.cMun = 3548906;
    return importacao::Fornecedor::doEmitente(e);
  }
  std::string coluna(long long id, const std::string& col) {
    return scalar("select " + col + " from cadastro where CADASTRO_ID = " + std::to_string(id));
  }
};

TEST_F(FornecedorTest, ACpfIssuerIsANaturalPersonAndACnpjIssuerACompany) {
  const struct {
    std::string documento;
    std::string tipo;
  } casos[] = {{"12345678909", "0"}, {"11222333000181", "1"}};
  for (const auto& c : casos) {
    const long long id = importacao::fornecedorOuNovo(*db, fornecedor(c.documento));
    EXPECT_EQ(coluna(id, "TIPO_PESSOA"), c.tipo) << c.documento;
    EXPECT_EQ(coluna(id, "NOME"), "Sítio Boa Vista d'Oeste");
    EXPECT_EQ(coluna(id, "INSCEST"), "123456789012");
    EXPECT_EQ(coluna(id, "ENDERECO"), "Estrada Municipal");
    EXPECT_EQ(coluna(id, "LOGRADOURO"), "Estrada Municipal");
    EXPECT_EQ(coluna(id, "NUMERO"), "KM 12");
    EXPECT_EQ(coluna(id, "CEP"), "13560000");
    EXPECT_EQ(coluna(id, "SOCPF"), "N");
    EXPECT_EQ(coluna(id, "ATIVO"), "S");
  }
}

TEST_F(FornecedorTest, AKnownDocumentIsFoundAndNotCreatedAgain) {
  const long long id = importacao::fornecedorOuNovo(*db, fornecedor("98765432000198"));
  // Counted after the first call, so rows already in cadastro do not matter; a second insert would
  // change it.
  const std::string antes = scalar("select count(*) from cadastro");
  EXPECT_EQ(importacao::fornecedorOuNovo(*db, fornecedor("98765432000198")), id);
  EXPECT_EQ(scalar("select count(*) from cadastro"), antes);
}

TEST_F(FornecedorTest, ADocumentStoredWithPunctuationOrAQuoteIsNotFound) {
  importacao::fornecedorOuNovo(*db, fornecedor("55.666.777/0001-88"));
  EXPECT_FALSE(importacao::fornecedorPorDocumento(*db, "55666777000188"));
  // Spliced into the SQL as text, these quotes would make the condition true and return the row
  // created above; taken as a plain value, they equal no document.
  EXPECT_FALSE(importacao::fornecedorPorDocumento(*db, "x' or '1'='1"));
}

}  // namespace
