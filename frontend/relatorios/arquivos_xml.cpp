/*
 * Gathers a period's fiscal documents into a ZIP and words the result for the operator. For each
 * note, arquivarXml looks up the authorised document, adds the events of a cancelled one, and
 * queues the entries in a batch that CriarZipFile writes out whenever it is full. The voidings
 * follow when a period is given, then the last partial batch. Whatever could not be included
 * becomes a line of deFora, which the message functions print under the counts.
 */
#include "frontend/relatorios/arquivos_xml.h"

#include <QSqlQuery>

#include "app/dm_db.h"
#include "app/ui.h"
#include "fiscal/vocabulary/leitor_xml.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/vis/arquivo_eventos.h"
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
// The underscore keeps this archive apart from the accountant's in the same folder: March 2024
// gives NFC-e_03_2024.zip here and NFC-e_032024.zip there.
std::filesystem::path nomeZipJanela(const platform::Date& d) {
  return pastas::ZIP() / ("NFC-e_" + mes("mm_yyyy", d) + ".zip");
}
std::filesystem::path nomePdfContabil(const platform::Date& d) {
  return pastas::PDF() / ("Rel_NFC-e_" + mes("MMYYYY", d) + ".pdf");
}

namespace {

// The date a processed voiding was received by the authority (its retInutNFe's dhRecbto).
std::optional<platform::Date> dataDaInutilizacao(const std::string& xml) {
  const fiscal::LeitorXml doc(xml);
  const std::string recebido = platform::trim(doc.texto("dhRecbto"));
  // Ten characters are the least that make a date; this also keeps the fixed positions read below
  // within the string.
  if (recebido.size() < 10) return std::nullopt;
  // The time and its offset are dropped without conversion, so "2024-03-31T23:59:10-03:00" counts
  // as 31 March, the day as written.
  const std::string d = recebido.substr(0, 10);  // yyyy-mm-dd
  const auto ano = platform::parseInt(d.substr(0, 4)), mes = platform::parseInt(d.substr(5, 2)),
             dia = platform::parseInt(d.substr(8, 2));
  if (!ano || !mes || !dia || d[4] != '-' || d[7] != '-' || *mes < 1 || *mes > 12 || *dia < 1 || *dia > 31)
    return std::nullopt;
  return platform::Date(static_cast<int>(*ano), static_cast<int>(*mes), static_cast<int>(*dia));
}

}  // namespace

// Each batch closes the archive, so an exception in a later batch leaves the earlier ones already
// on disk.
ResultadoArquivo arquivarXml(DmDb& db, const std::filesystem::path& arquivoZip, const std::vector<NotaDoPeriodo>& notas,
                             Ui& ui, const std::optional<Periodo>& inutilizacoes) {
  namespace doc = frontend::documento_guardado;
  ResultadoArquivo r;
  std::filesystem::create_directories(arquivoZip.parent_path());
  ui.progress("Gravando " + arquivoZip.filename().string(), 0, static_cast<int>(notas.size()));
  // Ends the progress display on every way out, exceptions from the database or the ZIP included.
  struct Fim {
    Ui& ui;
    ~Fim() { ui.progressEnd(); }
  } fim{ui};
  std::vector<EntradaZip> lote;
  const auto gravar = [&] {
    if (lote.empty()) return;
    // Assigned, not added up, because CriarZipFile returns the whole archive's count: 1200 plain
    // notes into a new file give 500, 1000 and then 1200.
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
      if (!nota.cancelada) {
        ++r.autorizadas;
      } else {
        // The cancelled note goes with the events the archive keeps of it; without its
        // cancellation the accountant could take it for a sale.
        bool comCancelamento = false, cancelamentoCorrompido = false;
        for (const arquivo::Registro& e : arquivo::registros(db, chave, arquivo::Tipo::Evento)) {
          // One try per event, so a corrupted one does not hold back the rest. The read throws
          // before push_back runs, so no partial entry is queued.
          try {
            lote.push_back({chave + "-" + std::to_string(e.tpEvento) + "-" + std::to_string(e.nSeqEvento) +
                                "-procEventoNFe.xml",
                            arquivo::ler(db, e.id)});
            if (e.tpEvento == vis::kTpEventoCancelamento) comCancelamento = true;
          } catch (const arquivo::ArquivoCorrompido& c) {
            r.deFora.push_back(nome + ", evento " + std::to_string(e.tpEvento) + ": " + c.what());
            if (e.tpEvento == vis::kTpEventoCancelamento) cancelamentoCorrompido = true;
          }
        }
        // A cancelled note is counted in canceladas alone, and only with its cancellation queued.
        // A corrupted cancellation was already named in the catch, so only a missing one gets a
        // line here; the authorised document stays in the archive either way.
        if (comCancelamento)
          ++r.canceladas;
        else if (!cancelamentoCorrompido)
          r.deFora.push_back(nome + ": cancelada, sem o evento de cancelamento no banco de dados");
      }
    } else if (!d.corrompido.empty()) {
      r.deFora.push_back(nome + ": " + d.corrompido);
    } else {
      // Without a key, nome would end in a blank one, so the line says the key is missing instead,
      // calling the note "Nota" when it has no name either.
      r.deFora.push_back(chave.empty() ? (nota.nome.empty() ? std::string("Nota") : nota.nome) + " sem chave de acesso"
                                       : nome);
    }
    // Tested after the whole note, so a document and its events share a batch, which may therefore
    // pass the limit: 499 entries plus a note with two events make 502.
    if (lote.size() >= kLote) gravar();
    ui.progress("Gravando " + arquivoZip.filename().string(), ++feitas, static_cast<int>(notas.size()));
  }
  if (inutilizacoes) {
    // The voidings are few: each is read and kept when the authority received it in the period.
    QSqlQuery q = db.session().execBound(
        "select NFE_XML_ID, CHAVE from nfe_xml where TIPO = 'inutilizacao' order by NFE_XML_ID", {});
    // Only ids and keys are collected first, so the query is finished before the documents are
    // read, one at a time.
    std::vector<std::pair<long long, std::string>> ids;
    while (q.next()) ids.emplace_back(q.value(0).toLongLong(), q.value(1).toString().toStdString());
    for (const auto& [id, chave] : ids) {
      try {
        std::string xml = arquivo::ler(db, id);
        const auto data = dataDaInutilizacao(xml);
        // Both ends of the period count. A voiding whose date cannot be read is passed over.
        if (!data || *data < inutilizacoes->inicio || inutilizacoes->fim < *data) continue;
        lote.push_back({chave + "-procInutNFe.xml", std::move(xml)});
        ++r.inutilizacoes;
      } catch (const arquivo::ArquivoCorrompido& c) {
        r.deFora.push_back("Inutilização " + chave + ": " + c.what());
      }
    }
  }
  // Writes the last partial batch together with the voidings; with nothing queued it does not
  // touch the file.
  gravar();
  return r;
}

std::string mensagemDeFora(const std::filesystem::path& arquivoZip, const std::vector<std::string>& deFora) {
  std::string m = "Notas sem o XML autorizado no banco de dados nem nesta estação, deixadas fora de " +
                  arquivoZip.filename().string() + ":";
  for (const std::string& l : deFora) m += "\n" + l;
  return m;
}

// The path is made absolute so the operator can find the file even when the root folder is
// relative.
std::string mensagemGravado(const std::filesystem::path& arquivoZip, const ResultadoArquivo& r) {
  std::string m = "Arquivo gravado: " + std::filesystem::absolute(arquivoZip).string() + " (" +
                  std::to_string(r.autorizadas) + " notas autorizadas, " + std::to_string(r.canceladas) +
                  " canceladas com o evento, " + std::to_string(r.inutilizacoes) + " inutilizações).";
  if (!r.deFora.empty()) m += "\n" + mensagemDeFora(arquivoZip, r.deFora);
  return m;
}

}  // namespace frontend::arquivos_xml
