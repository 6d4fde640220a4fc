#pragma once
// Where the month's archives go and what they hold: the authorised notes' XML files of the
// documents folder ("<root>/Docs/<key>-nfe.xml", found in any letter case), those that exist, in
// the order of the list; a note without its file is left out without a message.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/datetime.h"

class Ui;

namespace frontend::arquivos_xml {

// "<root>/ZIP/NFC-e_" + "mmyyyy" + ".zip": the accountant's archive of a month.
std::filesystem::path nomeZipContabil(const platform::Date& mes);
// "<root>/ZIP/NFC-e_" + "mm_yyyy" + ".zip": the ZIP window's archive.
std::filesystem::path nomeZipJanela(const platform::Date& inicio);
// "<root>/PDF/Rel_NFC-e_" + "MMYYYY" + ".pdf".
std::filesystem::path nomePdfContabil(const platform::Date& mes);

// The existing XML files of the keys.
std::vector<std::filesystem::path> arquivosDasChaves(const std::vector<std::string>& chaves);

// Creates the archive's folder when missing and adds the keys' files to it, showing progress;
// returns the entries the archive holds (a new archive without
// any file is not written).
int arquivarXml(const std::filesystem::path& arquivoZip, const std::vector<std::string>& chaves, Ui& ui);

}  // namespace frontend::arquivos_xml
