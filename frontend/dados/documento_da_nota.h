#pragma once
// A note's document (its XML): where it is written, where it is found and where it is copied.
// Open this file first when a note's XML is missing, doubled or not the one expected.
//
// WRITTEN by one writer, the shop's archive in the database (frontend/dados/arquivo_xml.h, table
// nfe_xml), inside the transaction that records the row the document belongs to:
//   - the signed version, at F9 and at the NF-e window's save, before anything is sent
//     (frontend/config/envio_nota.h: guardarVersaoAssinada, gravarChaveAntesDoEnvio), one row per
//     version;
//   - the authorised version (nfeProc), when the authority's answer is recorded (registrarAutorizada),
//     by the rescue (frontend/importacao/registro_nota_emitida.h) and by the import of a station's
//     files (frontend/importacao/arquivo_estacao.h);
//   - the events and voidings, when the sending or the browsers record them
//     (frontend/vis/arquivo_eventos.h).
//
// FOUND here, in this order, by every reader that only reads (autorizadaDaNota):
//   1. the archive's authorised document, shared by every station; a row failing its checks is
//      never used (its text kept in Documento::corrompido);
//   2. this station's copy "<key>-nfe.xml" in the documents folder (arquivoDaEstacao), then in the
//      settings' save folder (arquivosDaChave), a processed copy before a signed one.
// The readers that may ask the operator (the reprints, frontend/vis/documento_guardado.h; the NF-e
// window's "Visualizar", frontend/nfe/visualizar_emitida.h) add to it: the protocol query's repair
// for an authorised note found nowhere (frontend/config/envio_nota.h: completarArquivoSeFaltar),
// then, for the reprints, the file dialog. A station copy that stood in for a note the archive
// lacks is stored in it through the import's checks (frontend/importacao/arquivo_estacao.h:
// guardarCopiaDaEstacao).
// Readers with rules of their own: the browsers' events read the archive, then the documents
// folder's copy or the dialog (frontend/vis/arquivo_eventos.h); the sending looks for the signed
// versions a protocol is joined to (frontend/config/envio_nota.h); Sintegra reads the archive a
// batch at a time, then the documents folder (frontend/sintegra/documentos_periodo.h).
//
// COPIED, always from what the archive holds or the component produced, never read back as the
// truth while the archive has the note:
//   - the station's copies: "<key>-nfe.xml" in the documents folder (frontend/config/envio_nota.h,
//     after the commit; frontend/config/emissao_comum.h: arquivarProcessadaEmDocs) and the fiscal
//     component's own copy in the settings' save folder;
//   - the exports: the month's zip and the accountant's e-mail (frontend/relatorios/arquivos_xml.h,
//     frontend/relatorios/processo_contabil.h), which take the documents found here.

#include <filesystem>
#include <string>
#include <vector>

class DmDb;
namespace fiscal {
class FyxoNFe;
}

namespace frontend::documento_da_nota {

enum class Origem { Nenhuma, Banco, Arquivo };

struct Documento {
  Origem origem = Origem::Nenhuma;
  std::string xml;                // the document's bytes
  std::filesystem::path arquivo;  // Origem::Arquivo: the file they came from
  // The archive's row failed its checks: "O XML guardado da nota <chave> está corrompido (<motivo>)."
  std::string corrompido;
  // Whether the bytes hold the authority's protocol (an nfeProc); a file copy may be a signed
  // version only.
  bool processada = false;
  explicit operator bool() const { return origem != Origem::Nenhuma; }
};

// This station's own copy of the note of `chave`: "<key>-nfe.xml" in the documents folder, found in
// any letter case (the path named in that case when no file is there).
std::filesystem::path arquivoDaEstacao(const std::string& chave);

// This station's "<key>-nfe.xml" files that hold the note of `chave` (its Id inside), in the order
// they are tried: the documents folder, then each of `pastas` (found in any letter case).
std::vector<std::filesystem::path> arquivosDaChave(const std::string& chave,
                                                   const std::vector<std::filesystem::path>& pastas = {});

// The authorised document of a note: the archive's, then this station's files (a processed copy
// before a signed one). Nothing (origem Nenhuma) when neither holds it; `corrompido` set when the
// archive's row could not be trusted. Database errors are raised.
Documento autorizadaDaNota(DmDb& db, const std::string& chave, const std::vector<std::filesystem::path>& pastas = {});

// "O XML autorizado da nota <chave> não está guardado no banco de dados nem nesta estação."
std::string mensagemSemDocumento(const std::string& chave);

// Loads the document into `nfe`, its notes cleared first.
void carregar(fiscal::FyxoNFe& nfe, const Documento& documento);

}  // namespace frontend::documento_da_nota
