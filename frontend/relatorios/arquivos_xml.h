#pragma once
// Where the month's archives go and what they hold: the authorised notes' documents as the shop's
// archive in the database keeps them (any station's notes), else this station's copy in the
// documents folder ("<root>/Docs/<key>-nfe.xml", found in any letter case), each entry named
// "<key>-nfe.xml" in the order of the list. A note whose document is nowhere is left out and named.

#include <filesystem>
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
};

struct ResultadoArquivo {
  int entradas = 0;  // the entries the archive holds
  // One line per note left out: "<nome>, chave <key>", followed by the archive's complaint when
  // its document there is corrupted.
  std::vector<std::string> deFora;
};

// Creates the archive's folder when missing and adds the notes' documents to it, showing progress;
// a new archive without any entry is not written.
ResultadoArquivo arquivarXml(DmDb& db, const std::filesystem::path& arquivoZip, const std::vector<NotaDoPeriodo>& notas,
                             Ui& ui);

// "Notas sem o XML autorizado no banco de dados nem nesta estação, deixadas fora de <arquivo>:"
// followed by one line per note left out.
std::string mensagemDeFora(const std::filesystem::path& arquivoZip, const std::vector<std::string>& deFora);

}  // namespace frontend::arquivos_xml
