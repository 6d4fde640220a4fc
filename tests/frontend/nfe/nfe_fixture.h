#pragma once
// Products, people and notes of the NF-e window's tests on the test database: issuer 1 (Simples
// Nacional, São Paulo) of the seed data, recipients inside and outside its state and abroad, and
// products with and without GTIN, CSOSN and rates.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/frontend/fiscal_fixture.h"

class NfeFixture : public FiscalFixture {
 protected:
  static constexpr int kClienteSP = 10, kClienteRJ = 11, kEstrangeiro = 12;
  static constexpr int kCaneta = 10, kCaderno = 11, kLapis = 12;

  void SetUp() override {
    FiscalFixture::SetUp();
    // The window reads its certificate as it activates: the test PKI's company certificate,
    // valid until 31/12/2034.
    const char* pki = std::getenv("VONDREL_TEST_PKI");
    testsupport::writeFile(componentes->arquivoIni(),
                           "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" +
                               (std::filesystem::path(pki ? pki : "") / "empresa.pfx").string() +
                               "\nSenha=senha123\n");
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "nfe_frete", "nfe_fatura",
                                         "nfe_duplicata", "movimento_estoque"});
    db->executarSql("delete from produto where produto_id >= 6");
    db->executarSql("delete from cadastro where CADASTRO_ID >= 10");
    db->executarSql("update nfe_info set NUMERO = 0");
    db->executarSql("delete from nfe_info where NFE_INFO_ID > 2");
    db->executarSql("update nfe_info set TIPOIMPRESSAO = 1, TIPONF = 1, FINNFE = 0 where NFE_INFO_ID = 1");
    db->executarSql("drop trigger if exists recusa_lapis");
    db->executarSql("update emitente set CRT = 1, CEP = '01001000', CONTADOR_CPFCNPJ = '', UF = 'SP', "
                    "TRIB_FED = 0, TRIB_EST = 0, INFO_COMP = '' where NFE_EMITENTE_ID = 1");
    db->executarSql(
        "insert into cadastro (CADASTRO_ID, NOME, CPF_CNPJ, CIDADE_ID, ATIVO, TIPO_PESSOA, RG, CEP, LOGRADOURO, "
        "NUMERO, BAIRRO, INFO_COMP) values "
        "(10, 'CLIENTE PAULISTA LTDA', '12345678909', 3830, 'S', 1, '', '01310-100', 'AV PAULISTA', '1000', "
        "'BELA VISTA', 'CLIENTE SP'),"
        "(11, 'CLIENTE CARIOCA LTDA', '11444777000161', 3243, 'S', 1, '123456', '20040-020', 'AV RIO BRANCO', "
        "'1', 'CENTRO', ''),"
        "(12, 'FOREIGN BUYER INC', '', 3830, 'S', 2, '', '', 'MAIN STREET', '1', 'DOWNTOWN', '')");
    db->executarSql(
        "insert into produto (produto_id, cProd, DESCRICAO, NCM, uCom, uTrib, cEAN, cEANTrib, infAdProd, ativo, "
        "ICMS_orig, ICMS_CSON, ICMS_CST, ICMS_modBC, ICMS_pICMS, PIS_CST, PIS_pPIS, COFINSNT_CST, COFINS_pCOFINS, "
        "PRECO) values "
        "(10, 'C10', 'CANETA AZUL', '96081000', 'UN', 'UN', '', '', 'tinta \"gel\"', 'S', '0', '2', '0', '3', "
        "'18', '01', '1.65', '01', '7.6', 2.5),"
        "(11, 'C11', 'CADERNO', '48202000', 'PC', 'PC', '7891000053508', '7891000053508', '', 'S', '0', '', '0', "
        "'3', '12', '01', '0.65', '01', '3', 10),"
        "(12, 'C12', 'LAPIS', '96091000', 'CX', 'CX', '', '', '', 'S', '0', '2', '0', '3', 'x', '01', '1.65', "
        "'01', '7.6', 1)");
  }
};
