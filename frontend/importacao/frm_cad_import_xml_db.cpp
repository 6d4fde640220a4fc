#include "frontend/importacao/frm_cad_import_xml_db.h"

#include <QString>

#include <fstream>
#include <iterator>

#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"
#include "frontend/importacao/arquivo_estacao.h"
#include "frontend/importacao/documento_autorizado.h"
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
  const fiscal::nfe::NFe& lida = frontend::carregarNota(FyxoNFe1, *arquivo);
  // Only what the authority authorised is recorded as authorised; nothing is written otherwise.
  if (const std::string motivo = frontend::motivoParaNaoRegistrarNFCe(lida); !motivo.empty()) {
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
  FyxoNFe1.NotasFiscais().Clear();
  FyxoNFe1.NotasFiscais().LoadFromString(v.documento.xml);
  const fiscal::nfe::NFe& nota = FyxoNFe1.NotasFiscais().Items(0).NFe();
  chavenfe = frontend::RegistroNotaEmitida::chaveDaNota(nota);
  // A row of any status holds the key: the note is there already, sent or not. The document as
  // accepted is the note's authorised document in the shop's archive, stored with its rows; the
  // sale is recorded whole, its payments, receivables and stock as the till writes them.
  std::optional<int> id;
  try {
    id = frontend::registrarNFCeAutorizada(ctx.dmDb, nota, QString::fromStdString(ctx.usuario.sUserID).toInt(),
                                           v.documento.xml);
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
