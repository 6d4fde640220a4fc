#pragma once
// Where the month's archives go and what they hold: the authorised notes' documents as the shop's
// archive in the database keeps them (any station's notes), else this station's copy in the
// documents folder ("<root>/Docs/<key>-nfe.xml", found in any letter case), each entry named
// "<key>-nfe.xml" in the order of the list; a cancelled note's authorised document with its events
// as the archive keeps them (the cancellation, correction letters),
// "<key>-<tpEvento>-<nSeqEvento>-procEventoNFe.xml"; and the processed voidings of both models the
// authority received in the period, "<Id without ID>-procInutNFe.xml". A note whose document is
// nowhere is left out and named; an entry written twice is stored once.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/datetime.h"

class DmDb;
class Ui;

namespace frontend::arquivos_xml {

// "<root>/ZIP/NFC-e_" + "mmyyyy" + ".zip": the accountant's archive of a month.
std::filesystem::path nomeZipContabil(const platform::Date& mes);
// "<root>/ZIP/NFC-e_" + "mm_yyyy" + ".zip": the ZIP window's archive.
std::filesystem::path nomeZipJanela(const platform::Date& inicio);
// "<root>/PDF/Rel_NFC-e_" + "MMYYYY" + ".pdf".
std::filesystem::path nomePdfContabil(const platform::Date& mes);

// A note to archive: its key and how the operator knows it ("NFC-e nº 12, série 1"; empty: by
// its key alone).
struct NotaDoPeriodo {
  std::string chave;
  std::string nome;
  bool cancelada = false;  // its cancellation event goes with it
};

// The period whose voidings go in the archive (the date the authority received each).
struct Periodo {
  platform::Date inicio, fim;
};

struct ResultadoArquivo {
  int entradas = 0;  // the entries the archive holds
  int autorizadas = 0;    // authorised notes written
  int canceladas = 0;     // cancelled notes written with their cancellation event
  int inutilizacoes = 0;  // voidings written
  // One line per note left out: "<nome>, chave <key>", followed by the archive's complaint when
  // its document there is corrupted.
  std::vector<std::string> deFora;
};

// Creates the archive's folder when missing and adds the notes' documents to it, showing progress;
// a new archive without any entry is not written.
// With `inutilizacoes`, the voidings of that period too.
ResultadoArquivo arquivarXml(DmDb& db, const std::filesystem::path& arquivoZip, const std::vector<NotaDoPeriodo>& notas,
                             Ui& ui, const std::optional<Periodo>& inutilizacoes = std::nullopt);

// "Notas sem o XML autorizado no banco de dados nem nesta estação, deixadas fora de <arquivo>:"
// followed by one line per note left out.
std::string mensagemDeFora(const std::filesystem::path& arquivoZip, const std::vector<std::string>& deFora);

// What the windows say at the end: "Arquivo gravado: <caminho completo> (A notas autorizadas, C
// canceladas com o evento, I inutilizações)." followed, on the next line, by mensagemDeFora when a
// note was left out.
std::string mensagemGravado(const std::filesystem::path& arquivoZip, const ResultadoArquivo& r);

}  // namespace frontend::arquivos_xml
