#include "frontend/importacao/frm_cad_import_xml_db.h"

#include <QString>
#include <libxml/parser.h>

#include <exception>
#include <stdexcept>

#include <filesystem>
#include <fstream>
#include <future>

#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"
#include "fiscal/webservices/security/verificacao_nota.h"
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

// The note as the window's component read it from the file, or why it cannot be recorded: the
// reader's error, or the text of a note that is no authorised NFC-e.
struct LeituraDaNota {
  const fiscal::nfe::NFe* nota = nullptr;
  std::exception_ptr erro;
  std::string motivo;
  bool serve() const { return nota && !erro && motivo.empty(); }
};

// The rule's authority, asked only about a note the component read as an authorised NFC-e: the
// component reads the file while the rule checks it, and a file the component refuses is refused
// before the authority hears of it.
class AutoridadeAposLeitura : public frontend::documento_autorizado::Autoridade {
 public:
  AutoridadeAposLeitura(frontend::documento_autorizado::Autoridade* autoridade,
                        std::shared_future<LeituraDaNota> leitura)
      : autoridade_(autoridade), leitura_(std::move(leitura)) {}
  frontend::documento_autorizado::RespostaSefaz consultar(const std::string& chave) override {
    if (!leitura_.get().serve()) throw std::runtime_error("a nota do arquivo não é uma NFC-e autorizada");
    if (!autoridade_) throw std::runtime_error("a SEFAZ não é consultada nesta leitura");
    return autoridade_->consultar(chave);
  }

 private:
  frontend::documento_autorizado::Autoridade* autoridade_;
  std::shared_future<LeituraDaNota> leitura_;
};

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
  // The shop's one rule for documents: the note as the shop's issuer signed it, vouched for by the
  // shop's own records or confirmed by the authority, whose protocol is the one recorded.
  const auto conferencia = frontend::arquivo_estacao::conferenciaDaEstacao(fctx_);
  // The rule checks the signer's chain against the trust store, and the system's store takes a
  // while to read: it is read on another thread while the file is read into the note and its tree.
  // Leaving this function waits for it, whatever the verdict.
  // The XML reader's process-wide set-up is done here, on this thread, before two threads read.
  xmlInitParser();
  const auto confianca = std::async(std::launch::async, [ca = conferencia.arquivoCA] {
    fiscal::webservices::PrepararConfianca({ca, true});
  });
  const std::string bytes = lerBytes(*arquivo);
  // A file declaring a DTD is never parsed.
  if (da::declaraDtd(bytes)) {
    ui_.message(std::string(da::kMsgResgateDtd), Ui::Icon::Warning);
    return;
  }
  // The component reads the note on another thread while the rule reads its own tree and checks
  // the signature: neither needs the other's reading. The component's word comes first, as when
  // one followed the other: a file that is no authorised NFC-e is told so whatever the rule found,
  // and the authority is asked only about a note the component read as one. The window's component
  // is touched by that thread alone until its reading is taken.
  const std::shared_future<LeituraDaNota> leitura =
      std::async(std::launch::async, [this, &bytes, caminho = *arquivo] {
        LeituraDaNota l;
        try {
          l.nota = &importacao::carregarTextoNFe(FyxoNFe1, bytes, caminho);
          // Only what the authority authorised is recorded as authorised; nothing is written otherwise.
          l.motivo = frontend::motivoParaNaoRegistrarNFCe(*l.nota);
        } catch (...) {
          l.erro = std::current_exception();
        }
        return l;
      }).share();
  AutoridadeAposLeitura autoridade(conferencia.autoridade.get(), leitura);
  const da::Resultado v = da::conferir(ctx.dmDb, conferencia, bytes, &autoridade);
  const LeituraDaNota& lida = leitura.get();
  if (lida.erro) std::rethrow_exception(lida.erro);
  if (!lida.motivo.empty()) {
    ui_.message(lida.motivo, Ui::Icon::Warning);
    return;
  }
  const fiscal::nfe::NFe& nota = *lida.nota;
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
