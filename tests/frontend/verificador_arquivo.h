#pragma once
// The archive of documents checked from outside the program, as an accountant's tool or an auditor
// would: the rows read with the database's own client through a station's connection file, each blob
// inflated by gzip(1) and hashed by sha256sum(1), each document validated by xmllint against the
// official schema of its kind and its signature verified by xmlsec1 against the authority's CA.
// Nothing of the program's code reads the rows here.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct DocumentoDoArquivo {
  long long id = 0;
  long long nfeDadosId = 0;
  std::string chave, tipo, protocolo, digest;
  int tpEvento = 0, nSeqEvento = 0;
  std::string xml;  // the inflated bytes
};

// Reads every row of nfe_xml through `estacao`'s conexao.cnf as the account `conta` (the client's
// "-u<account> -p<password>"; the file names none) and checks each as above, reporting every fault
// as a test failure (the row's id, kind and key named). `ca` is the PEM the documents' signatures
// must chain to; `pasta` a scratch folder.
std::vector<DocumentoDoArquivo> verificarArquivoDeFora(const std::filesystem::path& estacao,
                                                       const std::filesystem::path& pasta, const std::string& ca,
                                                       const std::string& conta);

}  // namespace testsupport
