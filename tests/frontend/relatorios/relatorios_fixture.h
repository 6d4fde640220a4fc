#pragma once
// The fiscal fixture with notes of the reports: authorised NFC-e (with or without ICMS) and their
// items, and the helpers that write them.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/frontend/fiscal_fixture.h"

class RelatoriosFixture : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "financeiro"});
    // The archive of documents is the shop's, shared by every test of the database.
    testsupport::TestDatabase::truncate({"nfe_xml"});
    db->executarSql("delete from produto where produto_id >= 100");
  }

  struct Nota {
    int id;
    int numero;
    const char* data;  // yyyy-mm-dd
    double valor;
    const char* emitida = "S";
    int tipoimpressao = 4;  // 4 NFC-e, 1 NF-e
    double icms = 0, baseIcms = 0;
    const char* natop = "VENDA";
  };
  static std::string chave(int id) {
    std::string k = std::to_string(id);
    return "3526011122233300018165001" + std::string(19 - k.size(), '0') + k;
  }
  void inserirNotas(const std::vector<Nota>& notas) {
    for (const Nota& n : notas) {
      std::ostringstream s;
      s << "insert into nfe_dados (NFE_DADOS_ID, NFE_EMITENTE_ID, CADASTRO_ID, NUMERO, MODELO, TIPOIMPRESSAO, EMITIDA, "
           "DATA_EMI, VALOR_NF, CHAVENFE, VALOR_ICMS, ICMS_BC, NATOP) values ("
        << n.id << ", 1, 1, " << n.numero << ", " << (n.tipoimpressao == 4 ? 65 : 55) << ", " << n.tipoimpressao
        << ", '" << n.emitida << "', '" << n.data << "', " << n.valor << ", '" << chave(n.id) << "', " << n.icms << ", "
        << n.baseIcms << ", '" << n.natop << "')";
      db->executarSql(s.str());
    }
  }
  // A stand-in of the note's authorised document: its key in the Id, as in a real one.
  static std::string documento(int id) {
    return "<nfeProc><NFe><infNFe Id=\"NFe" + chave(id) + "\"/></NFe><protNFe/></nfeProc>";
  }
  // An XML file of the note in the documents folder (by default its document).
  std::filesystem::path escreverXml(int id, const std::string& conteudo = {}) {
    std::filesystem::create_directories(raiz.path() / "Docs");
    const auto arquivo = raiz.path() / "Docs" / (chave(id) + "-nfe.xml");
    std::ofstream(arquivo) << (conteudo.empty() ? documento(id) : conteudo) << " " << id;
    return arquivo;
  }
  static std::string ler(const std::filesystem::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};
