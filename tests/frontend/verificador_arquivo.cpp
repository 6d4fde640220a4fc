/*
 * Takes the archive rows through one client query whose tab-separated output gives one line per
 * row, then turns each line into a record. The blob of a row goes to the scratch folder as a gz
 * file named by the row id, and the command line tools work in turn on that file and its inflated
 * twin. Failed checks are recorded without stopping, so a record that failed one is still
 * returned. Only a row with the wrong number of columns or an unknown kind is left out.
 */
#include "tests/frontend/verificador_arquivo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/run_command.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// Single-quotes a text for the shell. A quote inside closes the string, adds an escaped quote and
// reopens it, so a'b becomes 'a'\''b'.
std::string aspas(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

// Setting bit 0x20 folds A-F onto a-f, so "4A" and "4a" both give 4 * 16 + 10 = 74. The digits are
// not validated, and an odd last one is dropped.
std::string bytesDoHex(const std::string& hex) {
  std::string out;
  out.reserve(hex.size() / 2);
  auto v = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(v(hex[i]) * 16 + v(hex[i + 1]));
  return out;
}

// Empty fields between tabs are kept, but an empty last one is not: a row with an empty blob comes
// out one column short and is reported.
std::vector<std::string> campos(const std::string& linha) {
  std::vector<std::string> out;
  std::stringstream s(linha);
  std::string c;
  while (std::getline(s, c, '\t')) out.push_back(c);
  return out;
}

// The official schema of each kind of document, and the element whose Id its signature names.
struct Esquema {
  const char* tipo;
  const char* xsd;
  const char* elementoAssinado;
};
const Esquema kEsquemas[] = {
    {"assinada", "nfe_v4.00.xsd", "infNFe"},
    {"autorizada", "procNFe_v4.00.xsd", "infNFe"},
    {"evento", "procEventoNFe_v1.00.xsd", "infEvento"},
    {"inutilizacao", "procInutNFe_v4.00.xsd", "infInut"},
};

}  // namespace

std::vector<DocumentoDoArquivo> verificarArquivoDeFora(const fs::path& estacao, const fs::path& pasta,
                                                       const std::string& ca, const std::string& conta) {
  // The station file names the database in the program's own group, beside the client's.
  std::string banco;
  {
    // If the file cannot be opened the loop never runs, and the empty name fails the expectation
    // below.
    std::ifstream cnf(estacao / "conexao.cnf");
    for (std::string l; std::getline(cnf, l);)
      if (l.rfind("database=", 0) == 0) banco = l.substr(9);
  }
  EXPECT_FALSE(banco.empty());
  // `conta` stays unquoted because the shell must split it into two options. The coalesce calls
  // keep NULL out of the columns parsed as numbers.
  const auto r = runCommand(
      "cd " + aspas(estacao.string()) + " && mariadb --defaults-file=conexao.cnf " + conta + " -D " + aspas(banco) +
      " -N -B -e \"select NFE_XML_ID, coalesce(NFE_DADOS_ID, 0), CHAVE, TIPO, "
      "coalesce(PROTOCOLO, ''), coalesce(DIGEST_VALUE, ''), coalesce(TP_EVENTO, 0), coalesce(N_SEQ_EVENTO, 0), SHA256, "
      "TAMANHO, hex(XML) from nfe_xml order by NFE_XML_ID\" 2>&1");
  EXPECT_EQ(r.status, 0) << r.output;
  std::vector<DocumentoDoArquivo> out;
  std::stringstream linhas(r.output);
  std::string linha;
  fs::create_directories(pasta);
  const std::string esquemas = std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/";
  while (std::getline(linhas, linha)) {
    const auto c = campos(linha);
    if (c.size() != 11) {
      ADD_FAILURE() << "unexpected row: " << linha.substr(0, 200);
      continue;
    }
    DocumentoDoArquivo d;
    d.id = std::stoll(c[0]);
    d.nfeDadosId = std::stoll(c[1]);
    d.chave = c[2];
    d.tipo = c[3];
    d.protocolo = c[4];
    d.digest = c[5];
    d.tpEvento = std::stoi(c[6]);
    d.nSeqEvento = std::stoi(c[7]);
    SCOPED_TRACE("nfe_xml " + c[0] + " " + d.tipo + " " + d.chave);
    const fs::path gz = pasta / (c[0] + ".xml.gz"), xml = pasta / (c[0] + ".xml");
    // The temporary stream is closed at the end of this statement, so gzip finds the whole file on
    // disk.
    std::ofstream(gz, std::ios::binary) << bytesDoHex(c[10]);
    const auto inflado = runCommand("gzip -dc " + aspas(gz.string()) + " > " + aspas(xml.string()) + " 2>&1");
    EXPECT_EQ(inflado.status, 0) << inflado.output;
    const auto hash = runCommand("sha256sum " + aspas(xml.string()));
    EXPECT_EQ(hash.output.substr(0, 64), c[8]);
    std::ifstream in(xml, std::ios::binary);
    d.xml.assign(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(std::to_string(d.xml.size()), c[9]);
    const Esquema* e = nullptr;
    for (const auto& k : kEsquemas)
      if (d.tipo == k.tipo) e = &k;
    if (!e) {
      ADD_FAILURE() << "unknown kind " << d.tipo;
      continue;
    }
    const auto valido =
        runCommand("xmllint --noout --schema " + aspas(esquemas + e->xsd) + " " + aspas(xml.string()) + " 2>&1");
    EXPECT_EQ(valido.status, 0) << valido.output;
    // Without a DTD, xmlsec1 must be told which element's Id attribute the signature's reference
    // points to.
    const auto assinatura = runCommand("xmlsec1 --verify --trusted-pem " + aspas(ca) +
                                       " --id-attr:Id http://www.portalfiscal.inf.br/nfe:" + e->elementoAssinado + " " +
                                       aspas(xml.string()) + " 2>&1");
    EXPECT_EQ(assinatura.status, 0) << assinatura.output;
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace testsupport
