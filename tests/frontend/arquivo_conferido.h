#pragma once
// What the archive of fiscal documents (table nfe_xml) holds for a key, checked against what the
// fake authority received and answered: every note element a batch carried is a stored signed
// version byte for byte, and the authorised document is the nfeProc of the version whose digest
// is the authority's digVal, with the station's documents-folder copy equal to it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/dm_db.h"
#include "frontend/dados/arquivo_xml.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/temp_dir.h"

namespace arquivoconferido {

inline const std::string kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Each NFe element of `chave` in the batches (enviNFe) the authority received, as sent.
inline std::vector<std::string> notasEnviadas(const testsupport::FakeSefaz& sefaz, const std::string& chave) {
  std::vector<std::string> notas;
  for (const auto& p : sefaz.requests()) {
    if (p.checks.root != "enviNFe") continue;
    for (size_t de = p.body.find("<NFe"); de != std::string::npos; de = p.body.find("<NFe", de + 1)) {
      const size_t ate = p.body.find("</NFe>", de);
      if (ate == std::string::npos) break;
      const std::string nota = p.body.substr(de, ate + 6 - de);
      if (nota.find("Id=\"NFe" + chave + "\"") != std::string::npos) notas.push_back(nota);
      de = ate;
    }
  }
  return notas;
}

// Every version of `chave` the authority received is a stored signed version, byte for byte.
inline void conferirEnviadas(DmDb& db, const testsupport::FakeSefaz& sefaz, const std::string& chave) {
  const auto enviadas = notasEnviadas(sefaz, chave);
  EXPECT_FALSE(enviadas.empty()) << "nenhum lote levou a chave " << chave;
  for (const std::string& nota : enviadas) {
    const std::string digest = frontend::arquivo::digestDoDocumento(nota);
    const auto guardada = frontend::arquivo::lerAssinada(db, chave, digest);
    ASSERT_TRUE(guardada.has_value()) << "versão enviada não guardada: " << digest;
    EXPECT_EQ(*guardada, kDeclaracao + nota);
  }
}

// The authorised document of `chave`: one row, made of the stored version the authority's
// protocol names, the protocol joined as answered, and the copy in `docs` equal to its bytes.
inline void conferirAutorizada(DmDb& db, const testsupport::FakeSefaz::Authorisation& a,
                               const std::filesystem::path& docs) {
  using namespace frontend::arquivo;
  const auto linhas = registros(db, a.key, Tipo::Autorizada);
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0].protocolo, a.nProt);
  EXPECT_EQ(linhas[0].digestValue, a.digVal);
  const auto versao = lerAssinada(db, a.key, a.digVal);
  ASSERT_TRUE(versao.has_value()) << "nenhuma versão guardada com o digest " << a.digVal;
  const auto autorizada = lerAutorizada(db, a.key);
  ASSERT_TRUE(autorizada.has_value());
  EXPECT_EQ(autorizada->rfind(kDeclaracao + "<nfeProc", 0), 0u);
  // The version stored, byte for byte, with the authority's protocol and digest after it.
  EXPECT_NE(autorizada->find(versao->substr(kDeclaracao.size()) + "<protNFe"), std::string::npos);
  EXPECT_NE(autorizada->find("<digVal>" + a.digVal + "</digVal>"), std::string::npos);
  EXPECT_NE(autorizada->find("<nProt>" + a.nProt + "</nProt>"), std::string::npos);
  EXPECT_EQ(digestDoDocumento(*autorizada), a.digVal);
  EXPECT_EQ(testsupport::readFile((docs / (a.key + "-nfe.xml")).string()), *autorizada);
}

}  // namespace arquivoconferido
