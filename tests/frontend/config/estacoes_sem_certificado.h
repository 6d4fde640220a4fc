#pragma once
// The settings files a station may have that keep it from signing, each with the text the station
// must show: none at all, one naming no certificate, a certificate path of another computer or a
// folder, a folder in the file's place, a certificate saved under the file's name.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/config/estacao_fiscal.h"
#include "tests/support/temp_dir.h"

namespace estacoes {

struct Caso {
  std::string nome;
  std::string conteudo;  // the file's text; empty: no file
  bool pasta = false;    // a folder where the file should be
  std::string mensagem;
};

inline std::vector<Caso> semCertificado(const std::filesystem::path& ini, const std::string& pfx) {
  const std::string outroPc = "/home/loja/Corvanex/certificado/empresa.pfx";
  const std::string pastaRaiz = ini.parent_path().string();
  return {
      {"no file", "", false, frontend::kMsgEstacaoNaoConfigurada},
      {"no certificate named", "[Geral]\nIdToken=1\nToken=123456789012345678901234567890123456\n", false,
       frontend::kMsgEstacaoNaoConfigurada},
      {"a path of another computer", "[Certificado]\nCaminho=" + outroPc + "\nSenha=senha123\n", false,
       frontend::msgCertificadoNaoEncontrado(outroPc)},
      {"a folder as the certificate", "[Certificado]\nCaminho=" + pastaRaiz + "\nSenha=senha123\n", false,
       frontend::msgCertificadoNaoEncontrado(pastaRaiz)},
      {"a folder in the file's place", "", true,
       frontend::msgConfiguracaoIlegivel(ini, "é uma pasta, não um arquivo de configurações")},
      {"a certificate saved as the settings", std::string("0\x82\x0a\x05\x02\x01\x03\x00\x30", 9) + pfx, false,
       frontend::msgConfiguracaoIlegivel(ini, "não é um arquivo de configurações")},
  };
}

// Puts the case's file (or folder, or nothing) at `ini`, replacing what was there.
inline void preparar(const std::filesystem::path& ini, const Caso& c) {
  std::filesystem::remove_all(ini);
  if (c.pasta) std::filesystem::create_directories(ini);
  else if (!c.conteudo.empty()) std::ofstream(ini, std::ios::binary) << c.conteudo;
}

}  // namespace estacoes
