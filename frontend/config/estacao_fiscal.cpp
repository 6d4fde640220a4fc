/*
 * Tells whether this station can issue fiscal notes, judging by its settings file and the
 * certificate named there. One check returns the problem as text for the operator, empty when
 * there is none, and goes from the file's existence to its readability, its form and at last the
 * certificate, stopping at the first failure. Two thin wrappers turn that text into an exception
 * or an error shown on screen. Nothing is remembered between calls, so a corrected file counts at
 * the next one.
 */
#include "frontend/config/estacao_fiscal.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "app/ui.h"
#include "frontend/config/emissao_comum.h"
#include "platform/ini_file.h"
#include "platform/text.h"

namespace frontend {

namespace {

// Whether `texto` reads as a settings file: besides blank lines and comments, a section header
// before any other line. Anything else (a certificate, a document saved under the name) would read
// as a file without settings and hide what happened.
bool pareceArquivoDeConfiguracao(std::string texto) {
  // A UTF-8 byte order mark would otherwise stand before the first '[' and make a good file look
  // foreign.
  if (texto.rfind("\xEF\xBB\xBF", 0) == 0) texto.erase(0, 3);
  std::istringstream linhas(texto);
  std::string linha;
  while (std::getline(linhas, linha)) {
    const std::string l = platform::trim(linha);
    if (l.empty() || l.front() == ';' || l.front() == '#') continue;
    // The first meaningful line decides: "[Certificado]" passes, "Caminho=x" before any header
    // does not. Later lines are not looked at.
    return l.front() == '[';
  }
  // An empty or comment-only file passes, so it ends up reported as not configured rather than
  // unreadable.
  return true;
}

std::string motivoDoErro(int erro) {
  switch (erro) {
    case EACCES:
    case EPERM: return "sem permissão de leitura";
    case EISDIR: return "é uma pasta, não um arquivo de configurações";
    default: return std::generic_category().message(erro);
  }
}

}  // namespace

std::string msgCertificadoNaoEncontrado(const std::string& caminho) {
  return "Certificado não encontrado nesta estação: " + caminho +
         ". Um usuário nível 1 deve abrir NFC-e → Ajustes e escolher o arquivo do certificado.";
}

std::string msgConfiguracaoIlegivel(const std::filesystem::path& arquivo, const std::string& motivo) {
  return "Não foi possível ler as configurações fiscais desta estação (" + arquivo.string() + "): " + motivo + ".";
}

std::string problemaDaEstacao(const std::filesystem::path& arquivoIni) {
  std::error_code ec;
  const auto situacao = std::filesystem::status(arquivoIni, ec);
  // Tested before `ec`, which may be set for a missing file too; the other order could report a
  // new station as unreadable.
  if (situacao.type() == std::filesystem::file_type::not_found) return kMsgEstacaoNaoConfigurada;
  if (ec) return msgConfiguracaoIlegivel(arquivoIni, ec.message());
  // Caught here because on some platforms opening a folder as a stream succeeds and only the read
  // fails.
  if (situacao.type() == std::filesystem::file_type::directory) return msgConfiguracaoIlegivel(arquivoIni, motivoDoErro(EISDIR));
  std::ifstream entrada(arquivoIni, std::ios::binary);
  if (!entrada) return msgConfiguracaoIlegivel(arquivoIni, motivoDoErro(errno));
  std::string texto((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
  if (entrada.bad()) return msgConfiguracaoIlegivel(arquivoIni, motivoDoErro(errno));
  // A NUL byte marks binary content, and also turns away a file saved as UTF-16.
  if (texto.find('\0') != std::string::npos || !pareceArquivoDeConfiguracao(texto))
    return msgConfiguracaoIlegivel(arquivoIni, "não é um arquivo de configurações");

  std::string caminho, numeroSerie;
  try {
    const platform::IniFile ini(arquivoIni, false);
    caminho = platform::trim(ini.readString("Certificado", "Caminho"));
    numeroSerie = platform::trim(ini.readString("Certificado", "NumSerie"));
  } catch (const std::exception& e) {
    return msgConfiguracaoIlegivel(arquivoIni, e.what());
  }
  if (caminho.empty() && numeroSerie.empty()) return kMsgEstacaoNaoConfigurada;
  // A serial number takes the certificate from the store or the token, leaving the file aside.
  if (!numeroSerie.empty()) return {};
  // With `ec` this overload does not throw: a folder, or a path that cannot be examined, gets the
  // same answer as a missing certificate.
  if (!std::filesystem::is_regular_file(caminho, ec)) return msgCertificadoNaoEncontrado(caminho);
  return {};
}

void exigirEstacaoPronta(const std::filesystem::path& arquivoIni) {
  if (std::string problema = problemaDaEstacao(arquivoIni); !problema.empty()) throw std::runtime_error(problema);
}

bool estacaoPronta(const std::filesystem::path& arquivoIni, Ui& ui) {
  const std::string problema = problemaDaEstacao(arquivoIni);
  if (!problema.empty()) ui.error(problema);
  return problema.empty();
}

}  // namespace frontend
