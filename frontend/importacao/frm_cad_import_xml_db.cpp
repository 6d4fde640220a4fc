#include "frontend/importacao/frm_cad_import_xml_db.h"

#include <QString>

#include <fstream>
#include <iterator>

#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"
#include "frontend/importacao/confirmacao_resgate.h"
#include "frontend/importacao/registro_nota_emitida.h"

namespace {

// The file's bytes as they are, for the signature check (the reader has read it whole already).
std::string lerBytes(const std::string& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void FrmCadImportXmlDB::FormCreate() {
  FrmCadMod::FormCreate();
  lblCaptionForm = kTitulo;
}

void FrmCadImportXmlDB::butnAbrirXMLClick() { carregarXML(); }

void FrmCadImportXmlDB::carregarXML() {
  // A note recorded as authorised is the shop's books: refused before the file is even asked for.
  if (!niveis_acesso::permitir(ui_, ctx.usuario, janela::FrmCadImportXmlDB)) return;
  const auto arquivo = ui_.pickOpenFile(kTituloDialogo, kFiltro);
  if (!arquivo) return;
  BusyCursor ampulheta(ui_);
  const fiscal::nfe::NFe& nota = frontend::carregarNota(FyxoNFe1, *arquivo);
  // Only what the authority authorised is recorded as authorised; nothing is written otherwise.
  if (const std::string motivo = frontend::motivoParaNaoRegistrarNFCe(nota); !motivo.empty()) {
    ui_.message(motivo, Ui::Icon::Warning);
    return;
  }
  // Only the note as the shop's issuer signed it and the authority authorised it: a file changed
  // after signing, or signed again by anyone, would record values the authority never saw.
  const std::string chave = frontend::RegistroNotaEmitida::chaveDaNota(nota);
  const std::string bytes = lerBytes(*arquivo);
  if (const std::string motivo = frontend::motivoParaNaoResgatar(ctx.dmDb, fctx_.componentes, bytes, chave);
      !motivo.empty()) {
    ui_.message(motivo, Ui::Icon::Warning);
    return;
  }
  chavenfe = chave;
  // A row of any status holds the key: the note is there already, sent or not. The file's bytes,
  // as checked, are the note's authorised document in the shop's archive, stored with its rows;
  // the sale is recorded whole, its payments, receivables and stock as the till writes them.
  std::optional<int> id;
  try {
    id = frontend::registrarNFCeAutorizada(ctx.dmDb, nota, QString::fromStdString(ctx.usuario.sUserID).toInt(),
                                           bytes);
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
