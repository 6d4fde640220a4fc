#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "fake_ibge.h"
#include "fiscal/vocabulary/descompactar_http.h"
#include "fiscal/vocabulary/fyxo_http_exception.h"
#include "platform/net/http_client.h"

namespace fiscal {
namespace {

using vocabtest::zerosCompactados;

void poe(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A ZIP archive's first local header and entry data (what the reader looks at).
std::string entradaZip(uint16_t metodo, const std::string& dados, uint32_t tamanho) {
  std::string s("PK\x03\x04", 4);
  poe(s, 20, 2);       // version needed
  poe(s, 0, 2);        // flags
  poe(s, metodo, 2);   // method
  poe(s, 0, 4);        // time and date
  poe(s, 0, 4);        // crc
  poe(s, static_cast<uint32_t>(dados.size()), 4);
  poe(s, tamanho, 4);  // uncompressed size
  poe(s, 5, 2);        // name length
  poe(s, 0, 2);        // extra length
  return s + "a.xml" + dados;
}

std::string mensagemDe(std::string_view corpo, size_t limite) {
  try {
    UnZipHttpDoc(corpo, limite);
  } catch (const EFyxoHTTPException& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// The transport holds a decoded reply to its limit; a body compressed without saying so, inflated
// after the transfer, is held to the same one: a few dozen kilobytes of zeros must not grow into
// hundreds of megabytes.
TEST(UnZipHttpDoc, InflatesUpToTheTransportsLimitAndNoFurther) {
  const size_t limite = platform::net::kMaxDecodedBodyBytes;
  const std::string acima = "Resposta maior que o limite de " + std::to_string(limite) + " bytes";

  const std::string noLimite = zerosCompactados(limite, 16 + MAX_WBITS);
  EXPECT_LT(noLimite.size(), limite / 500);
  EXPECT_EQ(UnZipHttpDoc(noLimite).size(), limite);
  try {
    UnZipHttpDoc(zerosCompactados(limite + 1, 16 + MAX_WBITS));
    ADD_FAILURE() << "a body past the limit was inflated";
  } catch (const EFyxoHTTPException& e) {
    EXPECT_EQ(e.what(), acima);
  }
}

TEST(UnZipHttpDoc, EachCompressedFormStopsAtTheLimit) {
  constexpr size_t limite = 1 << 20;
  const std::string acima = "Resposta maior que o limite de 1048576 bytes";
  const std::string deflate = zerosCompactados(limite + 1, -MAX_WBITS);
  struct Caso {
    const char* nome;
    std::string corpo;
    std::string mensagem;
  };
  const Caso casos[] = {
      {"gzip", zerosCompactados(limite + 1, 16 + MAX_WBITS), acima},
      // A zlib stream that fails to inflate is taken as text; one that inflates past the limit is
      // not handed back as text.
      {"zlib", zerosCompactados(limite + 1, MAX_WBITS), acima},
      {"ZIP deflated", entradaZip(8, deflate, limite + 1), acima},
      {"ZIP stored", entradaZip(0, std::string(limite + 1, 'a'), limite + 1), acima},
      {"gzip at the limit", zerosCompactados(limite, 16 + MAX_WBITS), "(nothing raised)"},
      {"zlib at the limit", zerosCompactados(limite, MAX_WBITS), "(nothing raised)"},
      {"ZIP stored at the limit", entradaZip(0, std::string(limite, 'a'), limite), "(nothing raised)"},
      {"gzip cut short", zerosCompactados(limite, 16 + MAX_WBITS).substr(0, 100), "Resposta compactada inválida"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(mensagemDe(c.corpo, limite), c.mensagem);
  }
  EXPECT_EQ(UnZipHttpDoc(zerosCompactados(limite, MAX_WBITS), limite), std::string(limite, '\0'));
}

}  // namespace
}  // namespace fiscal
