#include "frontend/importacao/frm_cad_import_xml_db.h"

#include <QString>

#include <filesystem>
#include <fstream>

#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"
#include "frontend/importacao/arquivo_estacao.h"
#include "frontend/importacao/documento_autorizado.h"
#include "frontend/importacao/leitura_nfe.h"
#include "frontend/importacao/registro_nota_emitida.h"

namespace {

// The file's bytes as they are, read once: the note, the signature check and the document stored
// all come from these bytes.
std::string lerBytes(const std::string& arquivo) {
  std::error_code ec;
  const bool regular = std::filesystem::is_regular_file(arquivo, ec);
  const auto tamanho = regular ? std::filesystem::file_size(arquivo, ec) : 0;
  std::ifstream in(arquivo, std::ios::binary);
  if (!regular || ec || !in) throw fiscal::EFyxoNFeException("Não foi possível ler o arquivo: " + arquivo);
  std::string bytes(static_cast<size_t>(tamanho), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
    throw fiscal::EFyxoNFeException("Não foi possível ler o arquivo: " + arquivo);
  return bytes;
}

}  // namespace

void FrmCadImportXmlDB::FormCreate() {
  FrmCadMod::FormCreate();
  lblCaptionForm = kTitulo;
}

void FrmCadImportXmlDB::butnAbrirXMLClick() { carregarXML(); }

void FrmCadImportXmlDB::carregarXML() {
  namespace da = frontend::documento_autorizado;
  // A note recorded as authorised is the shop's books: refused before the file is even asked for.
  if (!niveis_acesso::permitir(ui_, ctx.usuario, janela::FrmCadImportXmlDB)) return;
  const auto arquivo = ui_.pickOpenFile(kTituloDialogo, kFiltro);
  if (!arquivo) return;
  BusyCursor ampulheta(ui_);
  const std::string bytes = lerBytes(*arquivo);
  // A file declaring a DTD is never parsed.
  if (da::declaraDtd(bytes)) {
    ui_.message(std::string(da::kMsgResgateDtd), Ui::Icon::Warning);
    return;
  }
  const fiscal::nfe::NFe& nota = importacao::carregarTextoNFe(FyxoNFe1, bytes, *arquivo);
  // Only what the authority authorised is recorded as authorised; nothing is written otherwise.
  if (const std::string motivo = frontend::motivoParaNaoRegistrarNFCe(nota); !motivo.empty()) {
    ui_.message(motivo, Ui::Icon::Warning);
    return;
  }
  // The shop's one rule for documents: the note as the shop's issuer signed it, vouched for by the
  // shop's own records or confirmed by the authority, whose protocol is the one recorded.
  const auto conferencia = frontend::arquivo_estacao::conferenciaDaEstacao(fctx_);
  const da::Resultado v = da::conferir(ctx.dmDb, conferencia, bytes, conferencia.autoridade.get());
  if (v.veredito != da::Veredito::Aceito || v.documento.tipo != frontend::arquivo::Tipo::Autorizada) {
    ui_.message(v.veredito == da::Veredito::AConferir ? da::mensagemSefazInacessivel(v.motivoConsulta) : v.motivo,
                Ui::Icon::Warning);
    return;
  }
  // The accepted document is the file's NFe element byte for byte (with the authority's protocol):
  // the note read from the file is the one recorded, under the protocol number the rule kept.
  chavenfe = frontend::RegistroNotaEmitida::chaveDaNota(nota);
  // A row of any status holds the key: the note is there already, sent or not. The document as
  // accepted is the note's authorised document in the shop's archive, stored with its rows; the
  // sale is recorded whole, its payments, receivables and stock as the till writes them.
  std::optional<int> id;
  try {
    id = frontend::registrarNFCeAutorizada(ctx.dmDb, nota, QString::fromStdString(ctx.usuario.sUserID).toInt(),
                                           v.documento.xml, v.documento.protocolo);
  } catch (const frontend::DocumentoAutorizadoDiferente& e) {
    ui_.message(e.what(), Ui::Icon::Warning);
    return;
  }
  if (!id) {
    ui_.message(frontend::RegistroNotaEmitida::kMsgJaExiste);
    return;
  }
  idnfe = *id;
  modalResult = ModalResult::Cancel;
}
