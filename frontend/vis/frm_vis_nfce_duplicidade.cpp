// The duplicity repair of the NFC-e list ("Duplicidade"): the note that follows the issuer's last
// recorded NFC-e number was authorised but never recorded (the database lost it, the authority
// refuses it again as a duplicate); its file in the documents folder is recorded, its receipt
// printed and the number advanced; a processed file is recorded only when its certificate is the
// issuer's, from a trusted authority, and the authority confirms its key and digest. A file
// without the authority's protocol is only a signed note:
// its key is asked about first; authorised, it is recorded with the authority's protocol and the
// version it names; unknown to the authority, it is sent as every resend sends (its row and key
// recorded first, the re-dated version under a name of its own) and the outcome recorded on that
// one row.

#include <QSqlQuery>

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
#include "fiscal/nfe/fuso_horario.h"
#include "fiscal/vocabulary/xml_original.h"
#include "fiscal/webservices/services/web_services.h"
#include "frontend/config/emissao_comum.h"
#include "frontend/config/envio_nota.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/dados/pastas_fiscais.h"
#include "frontend/dados/situacao_nota.h"
#include "frontend/importacao/arquivo_estacao.h"
#include "frontend/importacao/documento_autorizado.h"
#include "frontend/importacao/registro_nota_emitida.h"
#include "frontend/nfe/nfe_do_banco.h"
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
  const fiscal::XmlOriginal xml(std::move(texto));
  const auto* protocolo = xml.primeiro("protNFe");
  const auto numero = xml.valor("nProt", protocolo);
  return protocolo && numero && !numero->empty();
}

}  // namespace

namespace {

std::string lerTexto(const std::filesystem::path& arquivo) {
  std::error_code ec;
  const auto tamanho = std::filesystem::file_size(arquivo, ec);
  if (ec || tamanho > kMaiorArquivo) return {};
  std::ifstream f(arquivo, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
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

void FrmVisNFCe::repararDuplicidade() {
  const std::string ultimo =
      ctx.dmDb.getCampoTabela("select numero from nfe_info where nfe_emitente_id = 1 and modelo = 65");
  const int64_t numero = platform::parseIntStrict(ultimo);
  const std::string cnpj =
      platform::onlyDigits(ctx.dmDb.getCampoTabela("select CPF_CNPJ from emitente where NFE_EMITENTE_ID = 1"));
  const auto arquivo = frontend::arquivoDaNFCe(frontend::pastas::Docs(), cnpj, numero + 1);
  if (!arquivo) {
    repararUltimaVenda(numero);
    return;
  }

  BusyCursor ampulheta(ui);
  // A file declaring a DTD is never parsed.
  const std::string bytes = frontend::lerTexto(*arquivo);
  if (frontend::documento_autorizado::declaraDtd(bytes)) {
    ui.message(frontend::documento_autorizado::kMsgResgateDtd, Ui::Icon::Warning);
    return;
  }
  fiscal::FyxoNFe& nfe = componente().NFe();
  const fiscal::nfe::NFe& nota = frontend::carregarNota(nfe, arquivo->string());
  chavenfe = frontend::RegistroNotaEmitida::chaveDaNota(nota);
  if (nota.Ide.modelo != 65) {
    ui.message(frontend::motivoParaNaoRegistrarNFCe(nota), Ui::Icon::Warning);
    return;
  }
  // A row may hold the key already: an authorised one is the note recorded; another (a sale whose
  // outcome was never settled) is the row this repair settles, never a second row of one note.
  long long idLinha = 0;
  {
    QSqlQuery r = ctx.dmDb.session().execBound(
        "select NFE_DADOS_ID, coalesce(EMITIDA, '') from nfe_dados where CHAVENFE = ? order by EMITIDA = " +
            sqlDaSituacao(SituacaoNota::Autorizada) + " desc, "
        "NFE_DADOS_ID limit 1",
        {QString::fromStdString(chavenfe)});
    if (r.next()) {
      if (ehSituacao(r.value(1).toString().toStdString(), SituacaoNota::Autorizada)) {
        ui.message(frontend::RegistroNotaEmitida::kMsgJaExiste);
        return;
      }
      idLinha = r.value(0).toLongLong();
    }
  }
  const long long numeroNota = nota.Ide.nNF;
  frontend::ResultadoEnvio resultado;
  if (!nota.procNFe.nProt.empty()) {
    // The processed note: its own protocol says it is authorised; nothing to ask or send.
    if (const std::string motivo = frontend::motivoParaNaoRegistrarNFCe(nota); !motivo.empty()) {
      ui.message(motivo, Ui::Icon::Warning);
      return;
    }
    // The shop's one rule for documents: only the note the shop's issuer signed and the authority
    // confirms authorised is recorded, with the authority's protocol; its own protocol proves nothing.
    namespace da = frontend::documento_autorizado;
    const auto conferencia = frontend::arquivo_estacao::conferenciaDaEstacao(fctx);
    const da::Resultado v = da::conferir(ctx.dmDb, conferencia, bytes, conferencia.autoridade.get());
    if (v.veredito != da::Veredito::Aceito) {
      ui.message(v.veredito == da::Veredito::AConferir ? da::mensagemSefazInacessivel(v.motivoConsulta) : v.motivo,
                 Ui::Icon::Warning);
      return;
    }
    // The note as accepted (the authority's protocol in it) is the one recorded and printed.
    nfe.NotasFiscais().Clear();
    nfe.NotasFiscais().LoadFromString(v.documento.xml);
    if (idLinha) {
      resultado = frontend::registrarAutorizada(ctx.dmDb, fctx.dmNFE, nfe, frontend::linhaDaNota(ctx.dmDb, idLinha));
    } else {
      // Any row of the key counts: two stations repairing at once record the note once.
      const auto id =
          frontend::registrarNFCeAutorizada(ctx.dmDb, nfe.NotasFiscais().Items(0).NFe(),
                                            QString::fromStdString(ctx.usuario.sUserID).toInt(), v.documento.xml);
      if (!id) {
        ui.message(frontend::RegistroNotaEmitida::kMsgJaExiste);
        return;
      }
      idLinha = *id;
      resultado.desfecho = frontend::DesfechoEnvio::Autorizada;
    }
  } else {
    // Only a signed note, perhaps received by the authority, perhaps never: its key is asked about
    // before anything is recorded or sent.
    const frontend::SituacaoAntesDoReenvio s = frontend::consultarAntesDoReenvio(nfe, chavenfe, pastaSalvar());
    using Tipo = frontend::SituacaoAntesDoReenvio::Tipo;
    if (s.tipo == Tipo::Outra) {
      ui.error(std::to_string(s.cStat) + " - " + s.xMotivo);
      return;
    }
    if (s.tipo == Tipo::Incerta) {
      // Nothing was sent and nothing is known: the file stays for a later repair.
      ui.error(frontend::mensagemIncerta(4, numeroNota, chavenfe, s.motivo));
      return;
    }
    // The version the authority's protocol names (the query just matched its digest), joined to it,
    // is verified as a processed file is: signature, the issuer's certificate and its authority.
    // When it is the file found, its bytes are the note's signed version, archived with the row.
    std::optional<std::string> versaoAutorizada;
    if (s.tipo == Tipo::Autorizada && nfe.NotasFiscais().Count() == 1) {
      const std::string motivo = frontend::documento_autorizado::assinaturaDaNota(
          frontend::arquivo_estacao::conferenciaDaEstacao(fctx), nfe.NotasFiscais().Items(0).XMLOriginal());
      if (!motivo.empty()) {
        ui.message(motivo, Ui::Icon::Warning);
        return;
      }
      const std::string doArquivo = frontend::lerTexto(*arquivo);
      const std::string digest = nfe.NotasFiscais().Items(0).NFe().signature.DigestValue;
      if (!digest.empty() && platform::upper(frontend::arquivo::digestDoDocumento(doArquivo)) == platform::upper(digest))
        versaoAutorizada = doArquivo;
    }
    const auto guardarVersao = [&](long long id) {
      if (versaoAutorizada)
        frontend::arquivo::guardar(ctx.dmDb, frontend::arquivo::documentoAssinado(id, *versaoAutorizada));
    };
    if (!idLinha) {
      // The note's rows with its key and 'N', its number counted as used, before the authority's
      // answer is recorded on them or the note goes out.
      // The version the query left in the component, else the file found (then put away again:
      // no receipt is printed of a version the authority did not authorise).
      const bool emMemoria = nfe.NotasFiscais().Count() > 0;
      const fiscal::nfe::NFe& gravada =
          emMemoria ? nfe.NotasFiscais().Items(0).NFe() : frontend::carregarNota(nfe, arquivo->string());
      frontend::RegistroNotaEmitida registro(ctx.dmDb);
      frontend::RegistroNotaEmitida::Opcoes opcoes;
      opcoes.presenca = frontend::PresencaNota::QualquerStatus;
      opcoes.avancarNumeroNFCe = true;
      opcoes.emitida = "N";
      // The sale whole, as F9 records it before its send: payments, receivables and stock.
      opcoes.lancarVenda = true;
      opcoes.usuarioId = QString::fromStdString(ctx.usuario.sUserID).toInt();
      // The row, its key and the version the authority authorised land together.
      std::optional<int> id;
      ctx.dmDb.gravarEmTransacao([&] {
        id = registro.gravar(gravada, opcoes);
        if (id) guardarVersao(*id);
      });
      if (!emMemoria) nfe.NotasFiscais().Clear();
      if (!id) {
        ui.message(frontend::RegistroNotaEmitida::kMsgJaExiste);
        return;
      }
      idLinha = *id;
    } else if (versaoAutorizada) {
      // The row holds the key already: the version is archived before its authorisation is
      // recorded, so the processed note is made of the stored bytes.
      ctx.dmDb.gravarEmTransacao([&] { guardarVersao(idLinha); });
    }
    const frontend::LinhaEnvio linha = frontend::linhaDaNota(ctx.dmDb, idLinha);
    if (auto r = frontend::registrarConsulta(ctx.dmDb, fctx.dmNFE, nfe, linha, chavenfe, s)) {
      resultado = *r;
    } else {
      // The authority does not know the key: the note goes now, re-dated and signed again under a
      // name of its own, so the file of the version found stays until one version is authorised.
      resultado = frontend::enviarDepoisDaConsulta(
          ctx.dmDb, fctx.dmNFE, nfe, linha, true,
          [&] {
            fiscal::NotaFiscal& nf = nfe.NotasFiscais().Items(0);
            const platform::DateTime agora = ctx.clock.now();
            nf.NFe().Ide.dEmi = frontend::momentoDoEmitente(agora, fiscal::nfe::UFDoEmitente(nf.NFe()));
            nf.GerarXML();
            // A note the authority's business rules refuse is not sent: its row stays 'N'.
            if (!conferirRegras(nf.NFe(), agora)) return false;
            // Signed now, before the transaction that records its key and stores it opens: the
            // written tree still carries the old version's signature, which no longer holds.
            nf.Assinar();
            return true;
          },
          {"1", true, {}, {}, false, {}}, pastaSalvar());
    }
  }
  abriqry();
  if (!resultado.autorizada()) {
    if (!resultado.mensagem.empty()) ui.error(resultado.mensagem);
    return;
  }
  idRecuperado = static_cast<int>(idLinha);
  if (!resultado.mensagem.empty()) ui.message(resultado.mensagem, Ui::Icon::Warning);
  modalResult = ModalResult::Cancel;
  // The receipt, printed from memory also when its processed file could not be written.
  if (nfe.NotasFiscais().Count() > 0) nfe.NotasFiscais().Imprimir();
}

void FrmVisNFCe::repararUltimaVenda(long long numero) {
  // No file of the next number: the sale numbered last may have been left keyed and unsettled (its
  // till died before its note was signed and filed, or the file is gone). It is settled as
  // "Transmitir para SEFAZ" settles it: the key asked about, the note built again when needed.
  QSqlQuery r = ctx.dmDb.session().execBound(
      "select NFE_DADOS_ID, CHAVENFE from nfe_dados where NFE_EMITENTE_ID = 1 and MODELO = 65 and TIPOIMPRESSAO = 4 "
      "and NUMERO = ? and EMITIDA = " + sqlDaSituacao(SituacaoNota::Enviando) +
          " and coalesce(CHAVENFE, '') <> '' order by NFE_DADOS_ID limit 1",
      {numero});
  if (!r.next()) return;
  const long long id = r.value(0).toLongLong();
  chavenfe = platform::trim(r.value(1).toString().toStdString());
  BusyCursor ampulheta(ui);
  reenviar(true, id, chavenfe, false);
  QSqlQuery s = ctx.dmDb.session().execBound("select EMITIDA from nfe_dados where NFE_DADOS_ID = ?", {id});
  if (!s.next() || !ehSituacao(s.value(0).toString().toStdString(), SituacaoNota::Autorizada)) return;
  idRecuperado = static_cast<int>(id);
  modalResult = ModalResult::Cancel;
}
