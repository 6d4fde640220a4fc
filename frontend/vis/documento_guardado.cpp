#include "frontend/vis/documento_guardado.h"

#include <QSqlQuery>
#include <QVariant>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "app/dm_db.h"
#include "app/ui.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/nfe/nfe.h"
#include "frontend/config/envio_nota.h"
#include "frontend/config/pastas_fiscais.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/importacao/arquivo_estacao.h"
#include "frontend/importacao/registro_nota_emitida.h"
#include "frontend/vis/vis_notas.h"
#include "platform/text.h"

namespace frontend::documento_guardado {

namespace fs = std::filesystem;

namespace {

// A key is digits only; anything else in the column names no document.
bool chaveValida(const std::string& chave) {
  return !chave.empty() && chave.size() <= 44 && chave.find_first_not_of("0123456789") == std::string::npos;
}

// The file's bytes when it is a readable copy of the note of `chave` no larger than the archive's
// cap; nothing otherwise (a copy of another note, a cut or huge file is no copy of this one).
std::optional<std::string> lerCopia(const fs::path& arquivo, const std::string& chave) {
  std::error_code ec;
  if (!fs::is_regular_file(arquivo, ec)) return std::nullopt;
  const auto tamanho = fs::file_size(arquivo, ec);
  if (ec || tamanho == 0 || tamanho > arquivo::kTamanhoMaximo) return std::nullopt;
  std::ifstream in(arquivo, std::ios::binary);
  std::string bytes(static_cast<size_t>(tamanho), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
  if (bytes.find("NFe" + chave) == std::string::npos) return std::nullopt;
  return bytes;
}

bool temProtocolo(const std::string& xml) { return xml.find("<protNFe") != std::string::npos; }

// The archive lacked the note and this station's processed copy stood in: the copy goes into the
// archive through the import's checks, as the login's repair would take it. The copy serves this
// reading whatever the checks say; a copy they refuse stays out, and the row stays listed among
// the notes without their document.
void guardarCopia(DmDb& db, const Documento& d, const std::string& arquivoCA) {
  if (d.origem != Origem::Arquivo || !d.processada || !d.corrompido.empty()) return;
  try {
    arquivo_estacao::importarArquivo(db, arquivo_estacao::conferenciaDoBanco(db, arquivoCA), d.arquivo);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "documento da estação não guardado no banco: %s\n", e.what());
  }
}

}  // namespace

std::vector<fs::path> arquivosDaChave(const std::string& chave, const std::vector<fs::path>& pastas) {
  std::vector<fs::path> achados;
  if (!chaveValida(chave)) return achados;
  std::vector<fs::path> onde{pastas::Docs()};
  for (const fs::path& p : pastas)
    if (!p.empty()) onde.push_back(p);
  for (const fs::path& pasta : onde) {
    const fs::path arquivo = pastas::arquivo(pasta, chave + "-nfe.xml");
    std::error_code ec;
    if (!fs::is_regular_file(arquivo, ec)) continue;
    bool repetido = false;
    for (const fs::path& a : achados) repetido = repetido || fs::equivalent(a, arquivo, ec);
    if (!repetido) achados.push_back(arquivo);
  }
  return achados;
}

Documento autorizadaDaNota(DmDb& db, const std::string& chaveDaLinha, const std::vector<fs::path>& pastas) {
  Documento d;
  const std::string chave = platform::trim(chaveDaLinha);
  if (!chaveValida(chave)) return d;
  try {
    if (auto xml = arquivo::lerAutorizada(db, chave)) {
      d.origem = Origem::Banco;
      d.xml = std::move(*xml);
      d.processada = true;
      return d;
    }
  } catch (const arquivo::ArquivoCorrompido& e) {
    d.corrompido = e.what();
  }
  // This station's copies: one that carries the protocol before a signed version only.
  std::optional<Documento> assinada;
  for (const fs::path& arquivo : arquivosDaChave(chave, pastas)) {
    auto bytes = lerCopia(arquivo, chave);
    if (!bytes) continue;
    const bool processada = temProtocolo(*bytes);
    Documento copia;
    copia.origem = Origem::Arquivo;
    copia.xml = std::move(*bytes);
    copia.arquivo = arquivo;
    copia.corrompido = d.corrompido;
    copia.processada = processada;
    if (processada) return copia;
    if (!assinada) assinada = std::move(copia);
  }
  if (assinada) return std::move(*assinada);
  return d;
}

std::string mensagemSemDocumento(const std::string& chave) {
  return "O XML autorizado da nota " + chave + " não está guardado no banco de dados nem nesta estação.";
}

bool carregarDoDialogo(fiscal::FyxoNFe& nfe, Ui& ui, const std::string& chave, const std::string& pastaDialogo) {
  const auto escolhido = ui.pickOpenFile(vis::kTituloNFe, vis::kFiltroNFe, pastaDialogo);
  if (!escolhido) return false;
  const fiscal::nfe::NFe& nota = frontend::carregarNota(nfe, *escolhido);
  const std::string chaveArquivo = vis::chaveDoArquivo(nota);
  if (chaveArquivo != chave) {
    nfe.NotasFiscais().Clear();
    ui.message(vis::arquivoDeOutraNota(chaveArquivo, chave), Ui::Icon::Warning);
    return false;
  }
  return true;
}

void carregar(fiscal::FyxoNFe& nfe, const Documento& documento) {
  nfe.NotasFiscais().Clear();
  // The bytes checked above, not the file read again: a copy changed meanwhile is not what was found.
  if (!nfe.NotasFiscais().LoadFromString(documento.xml))
    throw std::runtime_error("Não foi possível ler o XML guardado da nota.");
}

bool carregarParaReimpressao(DmDb& db, fiscal::FyxoNFe& nfe, Ui& ui, const std::string& chave, bool autorizada,
                             const std::string& pastaSalvar, const std::string& arquivoCA) {
  const std::vector<fs::path> pastas{fs::path(pastaSalvar)};
  Documento d = autorizadaDaNota(db, chave, pastas);
  if (!d.corrompido.empty()) ui.message(d.corrompido, Ui::Icon::Warning);
  if (!d && d.corrompido.empty() && autorizada) {
    // An authorised note whose document is nowhere: the authority's protocol, joined to a signed
    // version this shop kept, gives it back; then it is read as any other.
    if (const std::string erro = completarArquivoSeFaltar(nfe, chave, pastaSalvar); !erro.empty()) ui.error(erro);
    d = autorizadaDaNota(db, chave, pastas);
  }
  if (d) {
    carregar(nfe, d);
    guardarCopia(db, d, arquivoCA);
    return true;
  }
  return carregarDoDialogo(nfe, ui, chave, pastaSalvar);
}

bool visualizarEmitida(DmDb& db, fiscal::FyxoNFe& nfe, Ui& ui, long long id, const std::string& pastaSalvar,
                       const std::string& arquivoCA, std::string& protocolo) {
  QSqlQuery linha = db.session().execBound(
      "select coalesce(CHAVENFE, ''), coalesce(EMITIDA, '') from nfe_dados where NFE_DADOS_ID = ?", {QVariant(id)});
  if (!linha.next()) return false;
  const std::string chave = platform::trim(linha.value(0).toString().toStdString());
  const std::string emitida = linha.value(1).toString().toStdString();
  if (chave.empty() || (emitida != "S" && emitida != "C")) return false;
  const std::vector<fs::path> pastas{fs::path(pastaSalvar)};
  Documento d = autorizadaDaNota(db, chave, pastas);
  if (!d.corrompido.empty()) ui.message(d.corrompido, Ui::Icon::Warning);
  if (!d && d.corrompido.empty()) {
    if (const std::string erro = completarArquivoSeFaltar(nfe, chave, pastaSalvar); !erro.empty()) ui.error(erro);
    d = autorizadaDaNota(db, chave, pastas);
  }
  // Only the document the authority authorised is this note's DANFE: a signed copy without its
  // protocol would print as never sent.
  if (!d || !d.processada) {
    nfe.NotasFiscais().Clear();
    ui.message(mensagemSemDocumento(chave), Ui::Icon::Warning);
    return true;
  }
  carregar(nfe, d);
  guardarCopia(db, d, arquivoCA);
  fiscal::NotaFiscal& nf = nfe.NotasFiscais().Items(0);
  protocolo = nf.NFe().procNFe.nProt;
  if (emitida == "C")
    nfe.NotasFiscais().ImprimirCancelado();
  else
    nf.Imprimir();
  return true;
}

bool cronometrarLeitura(double& ms, const std::function<bool()>& ler) {
  const auto inicio = std::chrono::steady_clock::now();
  struct Fim {
    double& ms;
    std::chrono::steady_clock::time_point inicio;
    ~Fim() {
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
      std::fprintf(stderr, "tempo leitura_ms=%.2f\n", ms);
    }
  } fim{ms, inicio};
  return ler();
}

}  // namespace frontend::documento_guardado
