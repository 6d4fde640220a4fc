#pragma once
// Whether this station can sign its documents: the fiscal settings and the certificate belong to
// each station (the settings file in its root folder), and a station set up by copying the
// database's two files alone has neither. The point of sale does not open without them, and the
// sends of the NF-e window and of the lists are refused with the same words, which say what to do,
// instead of the fiscal component's own text about its certificate fields.

#include <filesystem>
#include <string>

namespace frontend {

inline constexpr const char* kMsgEstacaoNaoConfigurada =
    "Configurações fiscais desta estação não feitas (certificado digital, CSC, ambiente): um usuário nível 1 deve "
    "abrir NFC-e → Ajustes nesta estação e gravar.";

// "Certificado não encontrado nesta estação: <caminho>. Um usuário nível 1 deve abrir NFC-e → Ajustes e
// escolher o arquivo do certificado."
std::string msgCertificadoNaoEncontrado(const std::string& caminho);
// "Não foi possível ler as configurações fiscais desta estação (<arquivo>): <motivo>."
std::string msgConfiguracaoIlegivel(const std::filesystem::path& arquivo, const std::string& motivo);

// What keeps the station with the settings file `arquivoIni` from signing, in the operator's
// words; empty when it names a certificate this computer has: a serial number (a store or token
// certificate, which the signing itself looks up) or a certificate file that exists here. A file
// that cannot be read (a folder, no permission, not a settings file) says so; a file missing, or
// naming neither "Caminho" nor "NumSerie", is a station never set up; a "Caminho" that does not
// exist here, or is a folder, is a file copied from another computer.
std::string problemaDaEstacao(const std::filesystem::path& arquivoIni);

// Throws std::runtime_error with problemaDaEstacao's text when there is one: a send stops there,
// before anything is built or sent. (estacaoPronta, in emissao_comum.h, shows it to the operator.)
void exigirEstacaoPronta(const std::filesystem::path& arquivoIni);

}  // namespace frontend
