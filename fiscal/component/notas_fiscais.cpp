#include "fiscal/component/notas_fiscais.h"

#include <string.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/xml_utf8.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "platform/codepage.h"

namespace fiscal {

namespace fs = std::filesystem;

namespace {

// The largest text the collection loads: hundreds of notes of a real batch or month take tens of
// megabytes; a larger file is refused before it is read rather than held whole in memory.
constexpr std::streamoff kTamanhoMaximoTexto = 512LL * 1024 * 1024;

[[noreturn]] void grandeDemais(const std::string& origem) {
  throw EFyxoNFeException("Arquivo grande demais para carregar: " + origem);
}

// The most notes one text adds. Even an empty note takes some kilobytes in memory (its tree,
// writer and reader), so a text of many tiny notes would take memory far beyond its size; real
// files hold one note, a batch at most 50, a month's file some thousands.
constexpr size_t kMaximoNotasPorTexto = 10000;

bool ehBranco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

size_t pularBrancos(std::string_view texto, size_t p) {
  while (p < texto.size() && ehBranco(texto[p])) ++p;
  return p;
}

bool ehCaractereDeNome(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

// The next start or end tag of an element at or after a position that only grows between calls,
// so every search of a text goes over it once however many notes it holds. The element is known
// by its local name: some issuing programs write every element with a namespace prefix
// ("<nfe:NFe>", "</nfe:NFe>"), and such a note is as much a note as a bare one.
class Proxima {
 public:
  enum Tipo { inicio, fim };

  Proxima(std::string_view texto, std::string_view nome, Tipo tipo) : texto_(texto), nome_(nome), tipo_(tipo) {}

  // Where the tag begins ("<"), or npos.
  size_t aPartirDe(size_t de) {
    if (buscado_ && (pos_ == std::string_view::npos || pos_ >= de)) return pos_;
    buscado_ = true;
    pos_ = std::string_view::npos;
    for (size_t achado = procurar(de); achado != std::string_view::npos; achado = procurar(achado + 1)) {
      if (aceitar(achado)) break;
    }
    return pos_;
  }

  // Just past the end tag found by the last search ("...>").
  size_t depoisDaTag() const { return depois_; }

 private:
  // Whether the name found at a position is the tag sought: "<" or "</", then an optional
  // prefix and ":", before it; after it what may follow a name in that tag. The scan back over a
  // prefix stops at the previous ":" or markup, so it never passes over an earlier hit.
  bool aceitar(size_t achado) {
    size_t antes = achado;
    if (antes > 0 && texto_[antes - 1] == ':') {
      --antes;
      const size_t fimPrefixo = antes;
      while (antes > 0 && ehCaractereDeNome(texto_[antes - 1])) --antes;
      if (antes == fimPrefixo) return false;
    }
    if (tipo_ == fim) {
      if (antes < 2 || texto_[antes - 1] != '/' || texto_[antes - 2] != '<') return false;
      size_t d = pularBrancos(texto_, achado + nome_.size());
      if (d >= texto_.size() || texto_[d] != '>') return false;
      pos_ = antes - 2;
      depois_ = d + 1;
      return true;
    }
    if (antes < 1 || texto_[antes - 1] != '<') return false;
    const size_t d = achado + nome_.size();
    // "<NFe" must open the NFe element itself, not "<NFeDFe" or another name it begins.
    if (d < texto_.size() && !ehBranco(texto_[d]) && texto_[d] != '>' && texto_[d] != '/') return false;
    pos_ = antes - 1;
    return true;
  }

  // memmem skips the many "<" of the markup that a search by first character stops at.
  size_t procurar(size_t de) const {
    if (de >= texto_.size()) return std::string_view::npos;
    const void* achado = memmem(texto_.data() + de, texto_.size() - de, nome_.data(), nome_.size());
    return achado ? static_cast<size_t>(static_cast<const char*>(achado) - texto_.data()) : std::string_view::npos;
  }

  std::string_view texto_;
  std::string_view nome_;
  Tipo tipo_;
  bool buscado_ = false;
  size_t pos_ = std::string_view::npos;
  size_t depois_ = std::string_view::npos;
};

// The text held as UTF-8 (Windows-1252 when its bytes are not UTF-8) without its declaration.
std::string textoSemDeclaracao(std::string texto) {
  if (!platform::isValidUtf8(texto)) texto = platform::utf8OrCp1252ToUtf8(texto);
  if (const size_t fim = FimDaDeclaracao(texto)) texto.erase(0, fim);
  return texto;
}

}  // namespace

NotasFiscais::NotasFiscais(FyxoNFe& AOwner) : FFyxoNFe(AOwner) {}

NotasFiscais::~NotasFiscais() = default;

NotaFiscal& NotasFiscais::Add() {
  FItens.push_back(std::make_unique<NotaFiscal>(*this));
  return *FItens.back();
}

NotaFiscal& NotasFiscais::Insert(int Index) {
  if (Index < 0 || Index > Count()) throw std::out_of_range("no position " + std::to_string(Index) + " for a note");
  auto it = FItens.insert(FItens.begin() + Index, std::make_unique<NotaFiscal>(*this));
  return **it;
}

NotaFiscal& NotasFiscais::Items(int Index) {
  if (Index < 0 || Index >= Count()) throw std::out_of_range("no note at position " + std::to_string(Index));
  return *FItens[static_cast<size_t>(Index)];
}

const NotaFiscal& NotasFiscais::Items(int Index) const {
  return const_cast<NotasFiscais*>(this)->Items(Index);
}

void NotasFiscais::Clear() { FItens.clear(); }

void NotasFiscais::GerarNFe() {
  for (auto& n : FItens) n->GerarXML();
}

// Runs an operation on every note and reports every failure at the end, each line naming the
// note by its position and key: in a batch, the first failure alone would leave the operator
// fixing one note per attempt without knowing which. A single note keeps its own error, as the
// windows that sign and send one note show it.
template <typename F>
void NotasFiscais::emCadaNota(F operacao) {
  if (FItens.size() == 1) {
    operacao(*FItens.front());
    return;
  }
  std::string erros;
  for (size_t i = 0; i < FItens.size(); ++i) {
    try {
      operacao(*FItens[i]);
    } catch (const std::exception& e) {
      if (!erros.empty()) erros += "\r\n";
      erros += nomeDaNota(i + 1, FItens[i]->NumID()) + ": " + e.what();
    }
  }
  if (!erros.empty()) throw EFyxoNFeException(erros);
}

std::string NotasFiscais::nomeDaNota(size_t posicao, const std::string& chave) {
  std::string nome = "Nota " + std::to_string(posicao);
  if (!chave.empty()) nome += " (chave " + chave + ")";
  return nome;
}

void NotasFiscais::Assinar() {
  emCadaNota([](NotaFiscal& n) { n.Assinar(); });
}

void NotasFiscais::AssinarPendentes() {
  emCadaNota([](NotaFiscal& n) {
    if (!n.Assinada()) n.Assinar();
  });
}

void NotasFiscais::Validar() {
  emCadaNota([](NotaFiscal& n) { n.Validar(); });
}

bool NotasFiscais::VerificarAssinatura(std::string& Erros) {
  Erros.clear();
  if (FItens.empty()) {
    Erros = "Nenhuma " + ModeloDFToPrefixo(FFyxoNFe.Configuracoes().Geral().ModeloDF()) + " carregada";
    return false;
  }
  bool todas = true;
  for (auto& n : FItens) {
    if (n->VerificarAssinatura()) continue;
    Erros += n->ErroValidacao() + "\r\n";
    todas = false;
  }
  return todas;
}

// ---- loading ----

int NotasFiscais::carregarTexto(const std::string& texto, bool AGerarNFe) {
  const std::string_view t(texto);
  Proxima fimNFe(t, "NFe", Proxima::fim);
  Proxima inicioNFe(t, "NFe", Proxima::inicio);
  Proxima fimNfeProc(t, "nfeProc", Proxima::fim);
  Proxima fimProcNFe(t, "procNFe", Proxima::fim);

  const size_t antes = FItens.size();
  // Every bad note of the text is named, then the whole text is refused: a batch is fixed in one
  // pass, and no caller is left holding part of a file.
  std::string erros;
  auto anotar = [&](const std::string& linha) {
    if (!erros.empty()) erros += "\r\n";
    erros += linha;
  };
  size_t posicao = 0;
  try {
    size_t p = pularBrancos(t, 0);
    for (size_t e = fimNFe.aPartirDe(p); e != std::string_view::npos; e = fimNFe.aPartirDe(p)) {
      if (FItens.size() - antes + 1 > kMaximoNotasPorTexto)
        throw EFyxoNFeException("Texto com mais de " + std::to_string(kMaximoNotasPorTexto) +
                                " notas: carregue-o em partes");
      ++posicao;
      // A note cut short before its end tag would swallow the next one up to that note's end:
      // the piece stops where the next note starts, and the next note is read on its own.
      const size_t inicio = inicioNFe.aPartirDe(p);
      if (inicio != std::string_view::npos && inicio < e) {
        // Past this note's own start tag (whose name, after a prefix, lies beyond its "<").
        const size_t seguinte = inicioNFe.aPartirDe(t.find('>', inicio) + 1);
        if (seguinte != std::string_view::npos && seguinte < e) {
          anotar("Nota " + std::to_string(posicao) + ": incompleta (começa outra nota antes de </NFe>)");
          p = seguinte;
          continue;
        }
      }
      size_t fim = fimNFe.depoisDaTag();
      // A processed note ends at its wrapper's closing tag, but only when that tag comes before
      // the next note begins: a bare note followed by a wrapped one are two notes.
      const size_t proxima = inicioNFe.aPartirDe(fim);
      const size_t w1 = fimNfeProc.aPartirDe(fim);
      const size_t w2 = fimProcNFe.aPartirDe(fim);
      if (w1 != std::string_view::npos && w1 < proxima) fim = fimNfeProc.depoisDaTag();
      else if (w2 != std::string_view::npos && w2 < proxima) fim = fimProcNFe.depoisDaTag();

      const std::string_view pedaco = t.substr(p, fim - p);
      p = pularBrancos(t, fim);
      NotaFiscal& nota = Add();
      try {
        nota.lerXMLDoTexto(pedaco);
        const std::string chaveDiferente = AGerarNFe ? nota.regerarMantendoProtocolo() : std::string();
        if (!chaveDiferente.empty()) anotar("Nota " + std::to_string(posicao) + ": " + chaveDiferente);
      } catch (const std::exception& ex) {
        anotar(nomeDaNota(posicao, nota.NumID()) + ": " + ex.what());
      }
    }
    if (inicioNFe.aPartirDe(p) != std::string_view::npos)
      anotar("Nota " + std::to_string(posicao + 1) + ": incompleta (sem </NFe>)");
    if (!erros.empty()) throw EFyxoNFeException(erros);
  } catch (...) {
    // Nothing half-read stays: the notes of this text leave with the ones that failed.
    FItens.erase(FItens.begin() + static_cast<std::ptrdiff_t>(antes), FItens.end());
    throw;
  }
  return static_cast<int>(FItens.size() - antes);
}

bool NotasFiscais::LoadFromString(const std::string& AXMLString, bool AGerarNFe) {
  carregarTexto(textoSemDeclaracao(AXMLString), AGerarNFe);
  return !FItens.empty();
}

bool NotasFiscais::LoadFromStream(std::istream& AStream, bool AGerarNFe) {
  AStream.clear();
  AStream.seekg(0, std::ios::beg);
  std::string bytes;
  char bloco[65536];
  while (AStream.read(bloco, sizeof bloco) || AStream.gcount() > 0) {
    bytes.append(bloco, static_cast<size_t>(AStream.gcount()));
    if (static_cast<std::streamoff>(bytes.size()) > kTamanhoMaximoTexto) grandeDemais("stream");
  }
  if (AStream.bad()) throw EFyxoNFeException("Erro ao ler o XML do stream");
  // Read as UTF-8, like a file, and as Windows-1252 only when the bytes are not UTF-8.
  return LoadFromString(bytes, AGerarNFe);
}

bool NotasFiscais::LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe) {
  std::error_code ec;
  std::ifstream in;
  if (!fs::is_directory(CaminhoArquivo, ec)) in.open(CaminhoArquivo, std::ios::binary);
  std::string bytes;
  if (in) {
    in.seekg(0, std::ios::end);
    const std::streamoff tamanho = in.tellg();
    in.seekg(0, std::ios::beg);
    if (tamanho > kTamanhoMaximoTexto) grandeDemais(CaminhoArquivo);
    if (tamanho > 0) {
      bytes.resize(static_cast<size_t>(tamanho));
      in.read(bytes.data(), tamanho);
    }
  }
  if (!in) throw EFyxoNFeException("Não foi possível ler o arquivo: " + CaminhoArquivo);

  const size_t antes = FItens.size();
  carregarTexto(textoSemDeclaracao(std::move(bytes)), AGerarNFe);
  // Every note keeps the file it came from; when the file holds other notes too, signing saves
  // each note under its own name instead of over the file (NotaFiscal::Assinar).
  const bool lote = FItens.size() - antes > 1;
  for (size_t i = antes; i < FItens.size(); ++i) FItens[i]->definirArquivoCarregado(CaminhoArquivo, lote);
  return !FItens.empty();
}

// ---- saving ----

bool NotasFiscais::GravarXML(const std::string& APathNomeArquivo) {
  const fs::path caminho(APathNomeArquivo);
  const std::string nome = caminho.filename().string();
  const std::string pasta = caminho.parent_path().string();
  for (auto& n : FItens)
    if (!n->GravarXML(nome, pasta)) return false;
  return true;
}

bool NotasFiscais::GravarTXT(const std::string& APathNomeArquivo) {
  if (FItens.empty()) return false;
  std::string texto = "NOTA FISCAL|" + std::to_string(Count()) + "\r\n";
  for (auto& n : FItens) {
    std::string entrada = n->GerarTXT();
    // Each note's records already end with their line breaks; one break closes the entry.
    while (!entrada.empty() && (entrada.back() == '\r' || entrada.back() == '\n')) entrada.pop_back();
    if (entrada.empty()) continue;
    texto.append(entrada).append("\r\n");
  }
  std::string arquivo = APathNomeArquivo;
  if (arquivo.empty()) {
    std::string pasta = FFyxoNFe.Configuracoes().Arquivos().PathSalvar();
    if (!pasta.empty() && pasta.back() != '/' && pasta.back() != '\\') pasta += '/';
    arquivo = pasta + "NFe.TXT";
  }
  return FFyxoNFe.GravarTexto(arquivo, platform::utf8ToCp1252(texto));
}

// ---- printing ----

void NotasFiscais::VerificarDANFE() const {
  if (!FFyxoNFe.DANFE()) throw EFyxoNFeException("Componente DANFE não associado.");
}

void NotasFiscais::Imprimir() {
  VerificarDANFE();
  FFyxoNFe.DANFE()->ImprimirDANFE(nullptr);
}

void NotasFiscais::ImprimirCancelado() {
  VerificarDANFE();
  FFyxoNFe.DANFE()->ImprimirDANFECancelado(nullptr);
}

void NotasFiscais::ImprimirResumido() {
  VerificarDANFE();
  FFyxoNFe.DANFE()->ImprimirDANFEResumido(nullptr);
}

void NotasFiscais::ImprimirPDF() {
  VerificarDANFE();
  FFyxoNFe.DANFE()->ImprimirDANFEPDF(nullptr);
}

void NotasFiscais::ImprimirPDF(std::stringstream& AStream) {
  VerificarDANFE();
  FFyxoNFe.DANFE()->ImprimirDANFEPDF(AStream, nullptr);
}

void NotasFiscais::ImprimirResumidoPDF() {
  VerificarDANFE();
  FFyxoNFe.DANFE()->ImprimirDANFEResumidoPDF(nullptr);
}

void NotasFiscais::ImprimirResumidoPDF(std::stringstream& AStream) {
  VerificarDANFE();
  FFyxoNFe.DANFE()->ImprimirDANFEResumidoPDF(AStream, nullptr);
}

}  // namespace fiscal
