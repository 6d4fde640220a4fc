/*
 * Runs one command through the shared folders from writing to reply. EnviaComando clears the last
 * result, has CriarXml put the command in the input folder, then polls AguardaArqResposta until a
 * reply with its session number turns up or the deadline passes. The reply found is backed up,
 * logged, parsed into FIntegradorResposta and cut down by PegaResposta. Failures of the exchange
 * itself go through falhar, which logs and throws. Time, waiting and logging come from the owner,
 * which must therefore outlive this object.
 */
#include "fiscal/webservices/integrator/comando_integrador.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

#include "fiscal/vocabulary/leitor_xml.h"
#include "fiscal/vocabulary/xml_original.h"
#include "fiscal/webservices/integrator/fyxo_integrador.h"
#include "fiscal/webservices/integrator/tempo_integrador.h"
#include "fiscal/webservices/services/espera.h"
#include "platform/atomic_file_writer.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace fs = std::filesystem;

namespace {

std::string aparar(std::string_view s) {
  size_t i = 0, f = s.size();
  while (i < f && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  while (f > i && std::isspace(static_cast<unsigned char>(s[f - 1]))) --f;
  return std::string(s.substr(i, f - i));
}

// The lambda takes unsigned char because tolower is undefined for negative values, which accented
// bytes would be where char is signed.
std::string minusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// " /a/b " becomes "/a/b/". A blank value stays empty instead of turning into "/", so an unset
// folder means the current directory and not the root.
std::string comSeparador(const std::string& valor) {
  std::string r = aparar(valor);
  if (!r.empty() && r.back() != '/') r += '/';
  return r;
}

// Lines as the integrator's Windows tools give them: each ended by CR LF.
std::string linhasCRLF(std::string_view texto) {
  std::string r;
  r.reserve(texto.size() + texto.size() / 32 + 2);
  size_t i = 0;
  while (i < texto.size()) {
    size_t f = texto.find_first_of("\r\n", i);
    if (f == std::string_view::npos) f = texto.size();
    r.append(texto.substr(i, f - i));
    r += "\r\n";
    // A CR LF pair counts as one break. Without this extra step "a\r\nb" would come out with an
    // empty line between a and b.
    if (f < texto.size() && texto[f] == '\r' && f + 1 < texto.size() && texto[f + 1] == '\n') ++f;
    i = f + 1;
  }
  return r;
}

// The text of a reply file: by its byte-order mark, else Windows-1252.
std::string decodificar(const std::string& bytes) {
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return platform::utf8OrCp1252ToUtf8(std::string_view(bytes).substr(3));
  if (bytes.rfind("\xFF\xFE", 0) == 0) return platform::convertCodePage(std::string_view(bytes).substr(2), "UTF-16LE", "UTF-8");
  if (bytes.rfind("\xFE\xFF", 0) == 0) return platform::convertCodePage(std::string_view(bytes).substr(2), "UTF-16BE", "UTF-8");
  return platform::cp1252ToUtf8(bytes);
}

}  // namespace

ComandoIntegrador::ComandoIntegrador(FyxoIntegrador& AOwner) : FOwner(AOwner) {}

void ComandoIntegrador::SetPastaInput(const std::string& Value) { FPastaInput = comSeparador(Value); }
void ComandoIntegrador::SetPastaOutput(const std::string& Value) { FPastaOutput = comSeparador(Value); }

// Resets the results of the last command only; folders, PastaBackup and Timeout are settings and
// stay.
void ComandoIntegrador::Clear() {
  FErro.clear();
  FResposta.clear();
  FErroTimeout = false;
  FIntegradorResposta.Clear();
}

void ComandoIntegrador::falhar(const std::string& texto) {
  FOwner.DoLog("EComandoIntegradorException: " + texto);
  throw EComandoIntegradorException(texto);
}

std::string ComandoIntegrador::EnviaComando(int32_t numeroSessao, const std::string& Nome, const std::string& Comando,
                                            int TimeOutComando) {
  Clear();
  const platform::Clock& relogio = FOwner.Relogio();
  // The integrator program makes its folders when it first runs; a station set up before that
  // (or after a clean-up) makes them here instead of failing its first command. A folder that
  // cannot be made still ends in the file-creation error below.
  for (const std::string& pasta : {FPastaInput, FPastaOutput}) {
    std::error_code ec;
    if (!pasta.empty()) fs::create_directories(pasta, ec);
  }
  const std::string base = FPastaInput + minusculas(Nome) + "-" + std::to_string(numeroSessao);
  std::string arquivo = CriarXml(base, Comando);

  // With Timeout at 30, a TimeOutComando of 0 gives 30 seconds, 10 is raised to 25 and 40 stays
  // 40.
  int segundos = TimeOutComando >= 1 ? TimeOutComando : Timeout;
  if (segundos <= 25) segundos = 25;
  const int64_t inicio = tempo::Milissegundos(relogio.now());
  const int64_t fim = inicio + int64_t{segundos} * 1000;
  int64_t recriar = inicio + 5000;

  std::string resposta = AguardaArqResposta(numeroSessao);
  while (resposta.empty() && tempo::Milissegundos(relogio.now()) < fim) {
    FOwner.Aguardar().Aguardar(100);
    resposta = AguardaArqResposta(numeroSessao);
    const platform::DateTime agora = relogio.now();
    // The next hand-over is counted from now, not from the previous due time, so a slow look into
    // the folder does not cause several rewrites in a row.
    if (resposta.empty() && tempo::Milissegundos(agora) > recriar) {
      recriar = tempo::Milissegundos(agora) + 5000;
      std::error_code ec;
      // A command file that is gone has been taken, so it is not written again and the loop just
      // goes on waiting.
      if (fs::exists(arquivo, ec)) {
        // The integrator has not taken it: perhaps it missed the file; hand it over again.
        FOwner.DoLog("Apagando arquivo não processado: " + arquivo);
        fs::remove(arquivo, ec);
        // The time is added to base, not to the last name, so suffixes do not pile up: "x-123.xml"
        // is followed by "x-123-101505.xml", then "x-123-101510.xml". arquivo follows the new name
        // so that the clean-up after the loop finds the current file.
        arquivo = CriarXml(base + "-" + tempo::Formatar(agora, "hhnnss"), Comando);
      }
    }
  }

  std::error_code ec;
  // Done with or without a reply, so that a command this call has given up on is not picked up
  // later.
  if (fs::exists(arquivo, ec)) {
    FOwner.DoLog("Apagando arquivo: " + arquivo);
    fs::remove(arquivo, ec);
  }
  if (resposta.empty()) {
    // Set before falhar throws, so a caller that catches the exception can tell a time-out from
    // other failures through ErroTimeout.
    FErroTimeout = true;
    falhar("Sem Resposta do Integrador");
  }

  BackupArquivo(Nome + "-resposta-" + std::to_string(numeroSessao) + ".xml", resposta);
  FOwner.DoLog("RespostaIntegrador: " + resposta);
  FResposta = resposta;
  FIntegradorResposta.LerResposta(resposta);
  // An "EE" reply skips PegaResposta, so FErro stays empty for it.
  if (FIntegradorResposta.Codigo == "EE") return resposta;
  return PegaResposta(resposta);
}

std::string ComandoIntegrador::CriarXml(const std::string& NomeArquivo, const std::string& Comando) {
  const std::string temporario = NomeArquivo + ".tmp";
  const std::string final = NomeArquivo + ".xml";
  FOwner.DoLog("Criando arquivo: " + temporario);
  {
    // The inner block closes the stream, and so flushes it, before the file is renamed.
    std::ofstream saida(temporario, std::ios::binary | std::ios::trunc);
    if (saida) saida << platform::utf8ToCp1252(Comando);
  }
  std::error_code ec;
  // An open that failed shows here as a missing file; the stream itself is not asked.
  if (!fs::exists(temporario, ec)) falhar("Erro ao criar o arquivo: " + temporario);
  BackupArquivo(temporario, Comando);
  FOwner.DoLog("Renomeando arquivo: " + temporario + " para: " + final);
  fs::rename(temporario, final, ec);
  if (ec) {
    fs::remove(temporario, ec);
    falhar("Erro ao renomear o arquivo: " + temporario + " para: " + final);
  }
  return final;
}

// Files the content under the day's folder by bare file name: "/in/x-5.tmp" is stored as "x-5.xml"
// in PastaBackup's yyyymmdd folder. Unlike the folder creation in EnviaComando, this one takes no
// error code, so a back-up folder that cannot be made raises an exception and ends the command.
void ComandoIntegrador::BackupArquivo(const std::string& NomeArquivo, const std::string& Conteudo) {
  if (PastaBackup.empty()) return;
  std::string pasta = PastaBackup;
  if (pasta.back() != '/') pasta += '/';
  pasta += tempo::Formatar(FOwner.Relogio().now(), "yyyymmdd") + "/";
  fs::create_directories(pasta);
  fs::path nome = fs::path(NomeArquivo).filename();
  nome.replace_extension(".xml");
  platform::AtomicFileWriter escritor(fs::path(pasta) / nome);
  escritor.write(platform::utf8ToCp1252(Conteudo));
  escritor.commit();
}

// Fills texto only when it returns Lido. Falhou means another try may help, as with a file still
// locked; Grande is final, and the caller does not retry it.
ComandoIntegrador::Leitura ComandoIntegrador::lerArquivo(const fs::path& arquivo, std::string& texto) {
  std::error_code ec;
  auto tamanho = fs::file_size(arquivo, ec);
  if (ec) return Leitura::Falhou;
  if (tamanho > kTamanhoMaximoResposta) return Leitura::Grande;
  std::ifstream entrada(arquivo, std::ios::binary);
  if (!entrada) return Leitura::Falhou;
  std::string bytes;
  bytes.resize(static_cast<size_t>(tamanho));
  entrada.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Keeps just the bytes really read, in case the file shrank after its size was taken.
  bytes.resize(static_cast<size_t>(entrada.gcount()));
  if (entrada.bad()) return Leitura::Falhou;
  try {
    texto = linhasCRLF(decodificar(bytes));
  } catch (const std::exception&) {
    return Leitura::Falhou;
  }
  return Leitura::Lido;
}

std::string ComandoIntegrador::AguardaArqResposta(int32_t numeroSessao) {
  const platform::Clock& relogio = FOwner.Relogio();
  FOwner.DoLog(tempo::Formatar(relogio.now(), "dd/mm/yyyy hh:nn:ss") +
               " - AguardaArqResposta, sessao: " + std::to_string(numeroSessao));
  std::vector<fs::path> arquivos;
  std::error_code ec;
  for (fs::directory_iterator it(FPastaOutput.empty() ? "." : FPastaOutput, ec), fim; !ec && it != fim;
       it.increment(ec)) {
    std::error_code ecTipo;
    if (!it->is_regular_file(ecTipo)) continue;
    if (minusculas(it->path().extension().string()) == ".xml") arquivos.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes the choice repeatable when several files carry
  // the same session number.
  std::sort(arquivos.begin(), arquivos.end());
  // Lets an integrator that is still writing a reply finish it.
  FOwner.Aguardar().Aguardar(50);

  for (const fs::path& arquivo : arquivos) {
    std::string texto;
    Leitura leitura = lerArquivo(arquivo, texto);
    // The integrator may still hold the file open for writing: give it a moment.
    for (int tentativa = 0; leitura == Leitura::Falhou && tentativa < 5; ++tentativa) {
      FOwner.Aguardar().Aguardar(500);
      leitura = lerArquivo(arquivo, texto);
    }
    if (leitura != Leitura::Lido) continue;
    // The session's number, read from the parsed reply: its Identificador element (that exact
    // name) and the Valor inside it, in any letter case.
    const XmlOriginal resposta(texto);
    const XmlOriginal::Elemento* identificador = resposta.primeiro("Identificador");
    if (!identificador) continue;
    const std::string valor = platform::trim(LeitorXml(resposta.original(identificador)).texto("Valor"));
    // A Valor without a single digit cannot name a session and is dropped before the conversion.
    if (valor.find_first_of("0123456789") == std::string::npos) continue;
    if (InteiroDoTexto(valor) != numeroSessao) continue;
    // The matched reply is consumed, so a later look does not return it again. Files of other
    // sessions are left where they are.
    fs::remove(arquivo, ec);
    return aparar(texto);
  }
  return {};
}

// The reply read as XML, its element names in any letter case; a reply that does not parse has
// none of them and is returned whole.
std::string ComandoIntegrador::PegaResposta(const std::string& Resp) {
  const LeitorXml leitor(Resp);
  std::string conteudo;
  if (const LeitorXml::No retorno = leitor.primeiro("retorno"))
    conteudo = platform::trim(LeitorXml::conteudo(retorno));
  else if (const LeitorXml::No resposta = leitor.primeiro("Resposta"))
    conteudo = platform::trim(LeitorXml::conteudo(resposta));
  if (const LeitorXml::No erro = leitor.primeiro("Erro")) FErro = platform::trim(LeitorXml::conteudo(erro));
  // When there is an Erro but no content, the result is empty on purpose for the caller:
  // FyxoIntegrador::Enviar takes an empty reply as failure and raises Erro's text.
  if (conteudo.empty() && FErro.empty()) return Resp;
  return conteudo;
}

}  // namespace fiscal::webservices
