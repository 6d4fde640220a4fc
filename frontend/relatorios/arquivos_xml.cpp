#include "frontend/relatorios/arquivos_xml.h"

#include "app/ui.h"
#include "frontend/config/pastas_fiscais.h"
#include "frontend/relatorios/criar_zip_file.h"
#include "frontend/vis/documento_guardado.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace frontend::arquivos_xml {

namespace {

std::string mes(const char* padrao, const platform::Date& d) {
  return platform::formatDateTime(padrao, platform::DateTime(d));
}

// The documents are added a batch at a time, so a month of a busy till never sits in memory whole.
constexpr size_t kLote = 500;

}  // namespace

std::filesystem::path nomeZipContabil(const platform::Date& d) {
  return pastas::ZIP() / ("NFC-e_" + mes("mmyyyy", d) + ".zip");
}
std::filesystem::path nomeZipJanela(const platform::Date& d) {
  return pastas::ZIP() / ("NFC-e_" + mes("mm_yyyy", d) + ".zip");
}
std::filesystem::path nomePdfContabil(const platform::Date& d) {
  return pastas::PDF() / ("Rel_NFC-e_" + mes("MMYYYY", d) + ".pdf");
}

ResultadoArquivo arquivarXml(DmDb& db, const std::filesystem::path& arquivoZip, const std::vector<NotaDoPeriodo>& notas,
                             Ui& ui) {
  namespace doc = frontend::documento_guardado;
  ResultadoArquivo r;
  std::filesystem::create_directories(arquivoZip.parent_path());
  ui.progress("Gravando " + arquivoZip.filename().string(), 0, static_cast<int>(notas.size()));
  struct Fim {
    Ui& ui;
    ~Fim() { ui.progressEnd(); }
  } fim{ui};
  std::vector<EntradaZip> lote;
  const auto gravar = [&] {
    if (lote.empty()) return;
    r.entradas = CriarZipFile(arquivoZip, lote);
    lote.clear();
  };
  int feitas = 0;
  for (const NotaDoPeriodo& nota : notas) {
    const std::string chave = platform::trim(nota.chave);
    const std::string nome = nota.nome.empty() ? "Chave " + chave : nota.nome + ", chave " + chave;
    doc::Documento d = doc::autorizadaDaNota(db, chave);
    if (d) {
      lote.push_back({chave + "-nfe.xml", std::move(d.xml)});
    } else if (!d.corrompido.empty()) {
      r.deFora.push_back(nome + ": " + d.corrompido);
    } else {
      r.deFora.push_back(chave.empty() ? (nota.nome.empty() ? std::string("Nota") : nota.nome) + " sem chave de acesso"
                                       : nome);
    }
    if (lote.size() >= kLote) gravar();
    ui.progress("Gravando " + arquivoZip.filename().string(), ++feitas, static_cast<int>(notas.size()));
  }
  gravar();
  return r;
}

std::string mensagemDeFora(const std::filesystem::path& arquivoZip, const std::vector<std::string>& deFora) {
  std::string m = "Notas sem o XML autorizado no banco de dados nem nesta estação, deixadas fora de " +
                  arquivoZip.filename().string() + ":";
  for (const std::string& l : deFora) m += "\n" + l;
  return m;
}

}  // namespace frontend::arquivos_xml
