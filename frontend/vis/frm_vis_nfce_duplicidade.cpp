// The duplicity repair of the NFC-e list ("Duplicidade"): the note that follows the issuer's last
// recorded NFC-e number was authorised but never recorded (the database lost it, the authority
// refuses it again as a duplicate); its file in the documents folder is recorded, its receipt
// printed and the number advanced. A file without the authority's protocol is recorded only when
// the protocol query finds the note authorised, with that protocol.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <tuple>

#include "app/dm_db.h"
#include "app/ui.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/webservices/services/web_services.h"
#include "frontend/config/emissao_comum.h"
#include "frontend/config/pastas_fiscais.h"
#include "frontend/importacao/registro_nota_emitida.h"
#include "frontend/vis/frm_vis_nfce.h"
#include "frontend/vis/vis_notas.h"
#include "platform/conversion_error.h"
#include "platform/text.h"

namespace frontend {

namespace {

constexpr std::string_view kSufixo = "-nfe.xml";
// Past this size a file is no note of one sale: it is not read to look for a protocol.
constexpr std::uintmax_t kMaiorArquivo = 16u << 20;

bool terminaCom(const std::string& nome, std::string_view fim) {
  if (nome.size() < fim.size()) return false;
  return std::equal(fim.begin(), fim.end(), nome.end() - static_cast<std::ptrdiff_t>(fim.size()),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// Whether the file holds the authority's protocol (the processed note); read whole only when small.
bool processada(const std::filesystem::path& arquivo) {
  std::error_code ec;
  const auto tamanho = std::filesystem::file_size(arquivo, ec);
  if (ec || tamanho > kMaiorArquivo) return false;
  std::ifstream f(arquivo, std::ios::binary);
  std::string texto(static_cast<size_t>(tamanho), '\0');
  f.read(texto.data(), static_cast<std::streamsize>(tamanho));
  return texto.find("<protNFe") != std::string::npos && texto.find("<nProt>") != std::string::npos;
}

}  // namespace

std::optional<std::filesystem::path> arquivoDaNFCe(const std::filesystem::path& pasta, const std::string& cnpj,
                                                   long long numero) {
  struct Candidato {
    std::filesystem::path arquivo;
    bool processada;
    std::filesystem::file_time_type hora;
  };
  std::optional<Candidato> melhor;
  std::error_code ec;
  std::filesystem::directory_iterator it(pasta, ec), fim;
  if (ec) return std::nullopt;
  for (; it != fim; it.increment(ec)) {
    if (ec) break;
    const std::string nome = it->path().filename().string();
    if (!terminaCom(nome, kSufixo)) continue;
    // The key in the name: state, year and month, the issuer's CNPJ, the model, the series and
    // the number (positions 26 to 34), the emission type, the code and the check digit.
    const std::string chave = nome.substr(0, nome.size() - kSufixo.size());
    if (chave.size() != 44 || platform::onlyDigits(chave) != chave) continue;
    if (chave.compare(6, 14, cnpj) != 0 || chave.compare(20, 2, "65") != 0) continue;
    if (std::stoll(chave.substr(25, 9)) != numero) continue;
    std::error_code e2;
    if (!it->is_regular_file(e2)) continue;
    Candidato c{it->path(), processada(it->path()), it->last_write_time(e2)};
    // The processed note first, then the newest file.
    if (!melhor || std::tie(c.processada, c.hora) > std::tie(melhor->processada, melhor->hora)) melhor = c;
  }
  if (!melhor) return std::nullopt;
  return melhor->arquivo;
}

}  // namespace frontend

void FrmVisNFCe::D1Click() {
  const std::string ultimo =
      ctx.dmDb.getCampoTabela("select numero from nfe_info where nfe_emitente_id = 1 and modelo = 65");
  const int64_t numero = platform::parseIntStrict(ultimo);
  const std::string cnpj =
      platform::onlyDigits(ctx.dmDb.getCampoTabela("select CPF_CNPJ from emitente where NFE_EMITENTE_ID = 1"));
  const auto arquivo = frontend::arquivoDaNFCe(frontend::pastas::Docs(), cnpj, numero + 1);
  if (!arquivo) return;

  BusyCursor ampulheta(ui);
  const fiscal::nfe::NFe& nota = frontend::carregarNota(componente().NFe(), arquivo->string());
  chavenfe = frontend::RegistroNotaEmitida::chaveDaNota(nota);
  fiscal::NotaFiscal& nf = componente().NFe().NotasFiscais().Items(0);
  // A file without the authority's protocol is only a signed note, perhaps never received: the
  // authority says whether it holds it authorised before the database says so.
  if (nota.Ide.modelo != 65) {
    ui.message(frontend::motivoParaNaoRegistrarNFCe(nota), Ui::Icon::Warning);
    return;
  }
  const bool semProtocolo = nota.procNFe.nProt.empty();
  if (semProtocolo) {
    const int situacao = consultarSituacao(nf);
    if (!autorizadaNaSefaz(situacao)) {
      const auto& consulta = frontend::vis::servicos(componente().NFe()).Consulta();
      ui.error(std::to_string(situacao) + " - " + consulta.XMotivo());
      return;
    }
    // The authority's answer is the note's protocol from here on.
    fiscal::nfe::ProcNFe& p = nf.NFe().procNFe;
    if (p.chNFe.empty()) p.chNFe = chavenfe;
    if (p.cStat == 0) p.cStat = situacao;
  }
  if (const std::string motivo = frontend::motivoParaNaoRegistrarNFCe(nota); !motivo.empty()) {
    ui.message(motivo, Ui::Icon::Warning);
    return;
  }
  frontend::RegistroNotaEmitida registro(ctx.dmDb);
  frontend::RegistroNotaEmitida::Opcoes opcoes;
  opcoes.presenca = frontend::PresencaNota::Autorizada;
  // The last number rises to the note's with its rows, in one transaction.
  opcoes.avancarNumeroNFCe = true;
  opcoes.protocolo = nota.procNFe.nProt;
  const auto id = registro.gravar(nota, opcoes);
  if (!id) {
    ui.message(frontend::RegistroNotaEmitida::kMsgJaExiste);
    return;
  }
  if (semProtocolo) frontend::arquivarProcessadaEmDocs(nf, frontend::CopiaEmDocs::substituir);
  idRecuperado = *id;
  modalResult = ModalResult::Cancel;
  componente().NFe().NotasFiscais().Imprimir();
}
