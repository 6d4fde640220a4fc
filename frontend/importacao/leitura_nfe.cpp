#include "frontend/importacao/leitura_nfe.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/nfe/nfe_r.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "platform/text.h"

namespace importacao {

namespace {
// The largest note file read whole when the component found no note in it: far past any real
// note (a 990-item note is under 1 MB).
constexpr std::streamoff kMaximoArquivo = 64 * 1024 * 1024;
}  // namespace

std::string mensagemGrandeDemais(const std::string& nome, unsigned long long tamanho) {
  constexpr double kMB = 1024.0 * 1024.0;
  return "O arquivo " + nome + " é grande demais para uma NF-e (" +
         platform::formatFloat(",0.0", static_cast<double>(tamanho) / kMB) + " MB; o limite é de " +
         platform::formatFloat(",0.0", static_cast<double>(fiscal::nfe::NFeR::kTamanhoMaximo) / kMB) + " MB).";
}

namespace {

// The longest text of each field the imports store, as the NF-e layout sets it.
struct Campo {
  const char* nome;
  size_t maximo;
  const std::string* valor;
};

}  // namespace

void verificarLeiaute(const fiscal::nfe::NFe& nfe, const std::string& nome) {
  const auto recusar = [&](const std::string& campo, size_t tamanho, size_t maximo) {
    throw ArquivoRecusado("O arquivo " + nome + " tem o campo " + campo + " com " + std::to_string(tamanho) +
                          " caracteres; o leiaute da NF-e permite " + std::to_string(maximo) + ".");
  };
  const auto verificar = [&](std::initializer_list<Campo> campos, const std::string& onde) {
    for (const Campo& c : campos) {
      const size_t n = platform::utf8Length(*c.valor);
      if (n > c.maximo) recusar(std::string(c.nome) + onde, n, c.maximo);
    }
  };
  const auto& e = nfe.Emit;
  verificar({{"natOp", 60, &nfe.Ide.natOp},
             {"verProc", 20, &nfe.Ide.verProc},
             {"CNPJ", 14, &e.CNPJCPF},
             {"xNome", 60, &e.xNome},
             {"xFant", 60, &e.xFant},
             {"IE", 14, &e.IE},
             {"xLgr", 60, &e.EnderEmit.xLgr},
             {"nro", 60, &e.EnderEmit.nro},
             {"xBairro", 60, &e.EnderEmit.xBairro},
             {"xMun", 60, &e.EnderEmit.xMun},
             {"fone", 14, &e.EnderEmit.fone},
             {"nFat", 60, &nfe.Cobr.Fat.nFat},
             {"infCpl", 5000, &nfe.InfAdic.infCpl}},
            "");
  for (int i = 0; i < nfe.Det.Count(); ++i) {
    const auto& det = nfe.Det[i];
    const auto& p = det.Prod;
    verificar({{"cProd", 60, &p.cProd},
               {"cEAN", 14, &p.cEAN},
               {"xProd", 120, &p.xProd},
               {"NCM", 8, &p.NCM},
               {"CEST", 7, &p.CEST},
               {"uCom", 6, &p.uCom},
               {"uTrib", 6, &p.uTrib},
               {"xPed", 15, &p.xPed},
               {"infAdProd", 500, &det.infAdProd}},
              " do item " + std::to_string(p.nItem));
  }
  for (int i = 0; i < nfe.Cobr.Dup.Count(); ++i) verificar({{"nDup", 60, &nfe.Cobr.Dup[i].nDup}}, "");
}

namespace {

// A text in which the reader found no note: one it cannot take as a note is no NF-e; one without
// any note at all is told so.
[[noreturn]] void semNota(fiscal::NotasFiscais& notas, const std::string& texto, const std::string& arquivo) {
  if (texto.find_first_not_of(" \t\r\n") != std::string::npos) {
    try {
      notas.Add().LerXML(texto);
    } catch (const std::exception&) {
      notas.Clear();
      throw fiscal::EFyxoNFeException(std::string(kNaoENFe) + std::filesystem::path(arquivo).filename().string());
    }
    notas.Clear();
  }
  throw fiscal::EFyxoNFeException("Nenhuma NF-e encontrada no arquivo: " + arquivo);
}

}  // namespace

const fiscal::nfe::NFe& carregarTextoNFe(fiscal::FyxoNFe& componente, const std::string& texto,
                                         const std::string& arquivo) {
  auto& notas = componente.NotasFiscais();
  notas.Clear();
  if (texto.size() > fiscal::nfe::NFeR::kTamanhoMaximo)
    throw ArquivoRecusado(mensagemGrandeDemais(std::filesystem::path(arquivo).filename().string(), texto.size()));
  try {
    if (notas.LoadFromString(texto)) return notas.Items(0).NFe();
  } catch (const std::exception&) {
    notas.Clear();
    throw fiscal::EFyxoNFeException(std::string(kNaoENFe) + std::filesystem::path(arquivo).filename().string());
  }
  semNota(notas, texto, arquivo);
}

const fiscal::nfe::NFe& carregarArquivoNFe(fiscal::FyxoNFe& componente, const std::string& arquivo) {
  auto& notas = componente.NotasFiscais();
  notas.Clear();
  {
    // The reader takes no note past its limit: such a file is told by its size, never read whole.
    std::error_code ec;
    const auto tamanho = std::filesystem::file_size(arquivo, ec);
    if (!ec && tamanho > fiscal::nfe::NFeR::kTamanhoMaximo)
      throw ArquivoRecusado(mensagemGrandeDemais(std::filesystem::path(arquivo).filename().string(), tamanho));
  }
  // The reader's own words ("Não encontrei o atributo: Id", a parser's text) mean nothing to the
  // clerk who picked the file.
  const auto naoENFe = [&] {
    notas.Clear();
    return fiscal::EFyxoNFeException(std::string(kNaoENFe) + std::filesystem::path(arquivo).filename().string());
  };
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) throw fiscal::EFyxoNFeException("Não foi possível ler o arquivo: " + arquivo);
  try {
    if (notas.LoadFromFile(arquivo)) return notas.Items(0).NFe();
  } catch (const std::exception&) {
    throw naoENFe();
  }
  // No note in the file: a text the reader cannot take as a note is no NF-e; one without any
  // note at all is told so.
  in.seekg(0, std::ios::end);
  const std::streamoff tamanho = in.tellg();
  if (tamanho > kMaximoArquivo) throw fiscal::EFyxoNFeException("Arquivo grande demais para carregar: " + arquivo);
  in.seekg(0, std::ios::beg);
  std::string texto(static_cast<size_t>(tamanho), '\0');
  in.read(texto.data(), tamanho);
  semNota(notas, texto, arquivo);
}

}  // namespace importacao
