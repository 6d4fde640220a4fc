/*
 * Implements the services shared by the fiscal-document components: writing copies of documents,
 * sending e-mail, finding schema files and looking up web-service addresses. Construction makes
 * the settings first and then the security facade, which is filled from them. The copy methods
 * settle a destination and report a write failure to the log and the listener instead of raising
 * it. Address lookup loads its table on first use, follows redirections between sections and then
 * lets the schema folder adjust the version. The schema list and the address table are cached in
 * the object without a lock.
 */
#include "fiscal/component/fyxo_dfe.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

#include "fiscal/component/xml_utf8.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "platform/atomic_file_batch.h"
#include "platform/codepage.h"
#include "platform/text.h"

namespace fiscal {

namespace fs = std::filesystem;

namespace {

// Tags out, text kept: the plain alternative of an HTML body.
std::string semTagsHTML(const std::string& html) {
  std::string out;
  bool emTag = false;
  for (char c : html) {
    // A '>' outside a tag is ordinary text: "<b>1 > 0</b>" becomes "1 > 0".
    if (c == '<') emTag = true;
    else if (c == '>' && emTag) emTag = false;
    else if (!emTag) out += c;
  }
  return out;
}

// The break goes between lines and not after the last: "a" and "b" give "a\r\nb".
std::string juntarLinhas(const std::vector<std::string>& linhas) {
  std::string out;
  for (size_t i = 0; i < linhas.size(); ++i) {
    if (i) out += "\r\n";
    out += linhas[i];
  }
  return out;
}

// An empty folder stays empty; adding a slash to it would turn a relative path into one at the
// root.
std::string comDelimitador(std::string pasta) {
  if (!pasta.empty() && pasta.back() != '/' && pasta.back() != '\\') pasta += '/';
  return pasta;
}

}  // namespace

// ---- creation and destruction ----

FyxoDFe::FyxoDFe(FabricaServicosDFe* fabrica) : FyxoDFe(&FyxoDFe::CreateConfiguracoes, fabrica) {}

FyxoDFe::FyxoDFe(CriarConfiguracoesFn criar, FabricaServicosDFe* fabrica)
    : fabrica_(fabrica ? *fabrica : FabricaServicosDFe::Registrada()) {
  // The settings must exist before the facade is filled from them. ssl_ is still null while criar
  // runs, so criar must not call SSL().
  configuracoes_ = criar(*this);
  ssl_ = fabrica_.CriarSSL();

  // The facade starts with the settings' values; later changes reach it through the setters.
  const auto& cert = configuracoes_->Certificados();
  ssl_->setURLPFX(cert.URLPFX());
  ssl_->setArquivoPFX(cert.ArquivoPFX());
  ssl_->setDadosPFX(cert.DadosPFX());
  ssl_->setNameSpaceURI(GetNameSpaceURI());
  ssl_->setNumeroSerie(cert.NumeroSerie());
  ssl_->setSenha(cert.Senha());
  const auto& ws = configuracoes_->WebServices();
  ssl_->setProxyHost(ws.ProxyHost());
  ssl_->setProxyPass(ws.ProxyPass());
  ssl_->setProxyPort(ws.ProxyPort());
  ssl_->setProxyUser(ws.ProxyUser());
  ssl_->setTimeOut(ws.TimeOut());
  ssl_->setTimeOutPorThread(ws.TimeOutPorThread());
  const auto& geral = configuracoes_->Geral();
  ssl_->setSSLCryptLib(geral.SSLCryptLib());
  ssl_->setSSLHttpLib(geral.SSLHttpLib());
  ssl_->setSSLXmlSignLib(geral.SSLXmlSignLib());
}

FyxoDFe::~FyxoDFe() {
  // The facade goes first, so the settings still exist while it is being destroyed.
  ssl_.reset();
  listaDeSchemas_.clear();
  configuracoes_.reset();
  iniParams_.clear();
}

std::unique_ptr<Configuracoes> FyxoDFe::CreateConfiguracoes(FyxoDFe& dono) {
  return std::make_unique<fiscal::Configuracoes>(&dono);
}

// ---- model questions of the base ----

std::string FyxoDFe::GetNomeModeloDFe() const { return {}; }
std::string FyxoDFe::GetNameSpaceURI() const { return {}; }
// An empty name makes LerServicoDeParams skip the schema folder and keep the version found in the
// address table.
std::string FyxoDFe::NomeServicoToNomeSchema(const std::string&) const { return {}; }

const TimeZoneConf& FyxoDFe::WebServicesTimeZoneConf() const { return configuracoes_->WebServices().TimeZoneConf(); }
std::string FyxoDFe::WebServicesUF() const { return configuracoes_->WebServices().UF(); }

// ---- Gravar ----

std::string FyxoDFe::textoXML(const std::string& ConteudoXML, bool ConteudoEhUTF8) {
  std::string texto = platform::replaceAll(ConteudoXML, "<-><->", "");
  // A text that already declares UTF-8 passes as it is, whatever ConteudoEhUTF8 says, so it is not
  // converted a second time.
  if (!DeclaraUTF8(texto)) {
    // A declaration of its own that does not say UTF-8 is replaced, never doubled.
    if (const size_t fim = FimDaDeclaracao(texto)) texto.erase(0, fim);
    // Converts before the new declaration is put in front; the cp1252 byte E9 (é), for instance,
    // becomes C3 A9.
    if (!ConteudoEhUTF8) texto = platform::cp1252ToUtf8(texto);
    texto.insert(0, kDeclaracaoUTF8);
  }
  return texto;
}

bool FyxoDFe::Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath,
                     bool ConteudoEhUTF8) {
  // The text is built inside gravarBytes, so a standard exception during conversion is told as a
  // failed copy, and nothing is converted when the name has no file.
  return gravarBytes(NomeArquivo, aPath, [&] { return textoXML(ConteudoXML, ConteudoEhUTF8); });
}

bool FyxoDFe::GravarNoLote(platform::AtomicFileBatch& lote, const std::string& NomeArquivo,
                           const std::string& ConteudoXML, const std::string& aPath, bool ConteudoEhUTF8) {
  return gravarBytes(NomeArquivo, aPath, [&] { return textoXML(ConteudoXML, ConteudoEhUTF8); }, &lote);
}

bool FyxoDFe::ConcluirLote(platform::AtomicFileBatch& lote) {
  try {
    lote.commit();
    return true;
  } catch (const std::exception& e) {
    // The batch names the file that failed in its text; the folder it went to is the save folder's.
    fs::path arquivo = fs::path(comDelimitador(configuracoes_->Arquivos().PathSalvar())) / "lote";
    if (const auto* f = dynamic_cast<const fs::filesystem_error*>(&e); f && !f->path1().empty()) arquivo = f->path1();
    copiaNaoGravada(arquivo, e);
    return false;
  }
}

bool FyxoDFe::GravarTexto(const std::string& NomeArquivo, const std::string& Bytes, const std::string& aPath) {
  return gravarBytes(NomeArquivo, aPath, [&] { return Bytes; });
}

bool FyxoDFe::GravarCopia(const fs::path& arquivo, const std::string& bytes) {
  // The folder inside `arquivo` is the one used; a bare file name falls back to the save folder.
  return gravarBytes(arquivo.string(), {}, [&] { return bytes; });
}

std::optional<fs::path> FyxoDFe::destinoDaCopia(const std::string& NomeArquivo, const std::string& aPath) {
  // The folder is taken from the name itself, then from aPath, then from the settings. With aPath
  // "y", "x/a.xml" goes to "x/a.xml" and "a.xml" goes to "y/a.xml".
  const fs::path nome(NomeArquivo);
  const std::string arquivo = nome.filename().string();
  if (arquivo.empty()) {
    const EFyxoDFeException semNome("Nome de arquivo não informado");
    // This raises unless the log handler marks the error handled, so the empty result below is
    // reached only in the handled case.
    GerarException("Erro ao salvar.", &semNome);
    return std::nullopt;
  }
  std::string pasta = nome.parent_path().string();
  if (pasta.empty()) pasta = aPath;
  if (pasta.empty()) pasta = configuracoes_->Arquivos().PathSalvar();
  return fs::path(comDelimitador(pasta)) / arquivo;
}

std::optional<CopiaAparte> FyxoDFe::PrepararCopia(const std::string& NomeArquivo, const std::string& ConteudoXML,
                                                  bool ConteudoEhUTF8) {
  std::optional<fs::path> destino = destinoDaCopia(NomeArquivo, {});
  if (!destino) return std::nullopt;
  // The null error reads as success in ConcluirAparte, so EscreverAparte has to run between the
  // two calls.
  return CopiaAparte{std::move(*destino), textoXML(ConteudoXML, ConteudoEhUTF8), nullptr};
}

// Reads escrita_ without a lock, so the writer must not be replaced while another thread is in
// EscreverAparte.
void FyxoDFe::escrever(const fs::path& destino, const std::string& texto) const {
  if (escrita_) escrita_(destino, texto);
  else EscreverCopia(destino, texto);
}

void FyxoDFe::EscreverAparte(CopiaAparte& copia) const noexcept {
  try {
    escrever(copia.destino, copia.texto);
  } catch (...) {
    // An exception leaving a noexcept function would end the process, so whatever was thrown is
    // stored here and told later by ConcluirAparte.
    copia.erro = std::current_exception();
  }
}

bool FyxoDFe::ConcluirAparte(const CopiaAparte& copia) {
  if (copia.erro) {
    try {
      // Rethrowing recovers the failure's type, from which copiaNaoGravada takes the text and
      // error code. Something that is not a standard exception is told with a general text, for
      // which ErroDaCopia gives EIO.
      std::rethrow_exception(copia.erro);
    } catch (const std::exception& e) {
      copiaNaoGravada(copia.destino, e);
    } catch (...) {
      copiaNaoGravada(copia.destino, std::runtime_error("falha desconhecida"));
    }
    return false;
  }
  copiaGravada(copia.destino);
  return true;
}

bool FyxoDFe::gravarBytes(const std::string& NomeArquivo, const std::string& aPath,
                          const std::function<std::string()>& bytes, platform::AtomicFileBatch* lote) {
  const std::optional<fs::path> achado = destinoDaCopia(NomeArquivo, aPath);
  if (!achado) return false;
  const fs::path& destino = *achado;
  try {
    const std::string texto = bytes();
    if (lote) {
      // The folder is made here for a batch only; on the other path that is the writer's task, as
      // EscreverCopia does it.
      fs::create_directories(destino.parent_path());
      lote->add(destino, texto);
    } else {
      escrever(destino, texto);
    }
  } catch (const std::exception& e) {
    copiaNaoGravada(destino, e);
    return false;
  }
  copiaGravada(destino);
  return true;
}

void FyxoDFe::copiaNaoGravada(const fs::path& arquivo, const std::exception& e) {
  // Neither the log nor the listener may turn a lost copy into a failed sale.
  try {
    bool tratado = false;
    // The handler's answer is not used, because a failed copy is not raised either way. The log
    // has its own try block, so a handler that throws does not keep the listener from being told.
    FazerLog(std::string("ERRO: Erro ao salvar.\r\n") + e.what(), tratado);
  } catch (...) {
  }
  if (!aviso_) return;
  try {
    aviso_->CopiaNaoGravada(arquivo, ErroDaCopia(e), e.what());
  } catch (...) {
  }
}

void FyxoDFe::copiaGravada(const fs::path& arquivo) {
  if (!aviso_) return;
  // The file is already written by now, so a listener's exception must not change the caller's
  // result.
  try {
    aviso_->CopiaGravada(arquivo);
  } catch (...) {
  }
}

// ---- e-mail ----

void FyxoDFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                          const std::vector<std::string>* sMensagem, const std::vector<std::string>* sCC,
                          const std::vector<std::string>* Anexos, std::istream* StreamNFe, const std::string& NomeArq,
                          const std::vector<std::string>* sReplyTo, const std::vector<std::string>* sBCC) {
  auto* mail = mail_.get();
  // A missing mail component is raised directly, without going through the log handler as
  // GerarException does.
  if (!mail) throw EFyxoDFeException("Componente FyxoMail não associado");

  // The component is linked from outside and may still hold an earlier message, so it is cleared
  // before the new one is built.
  mail->Clear();
  mail->AddAddress(sPara);
  mail->Subject = sAssunto;
  if (sMensagem) {
    mail->Body() = *sMensagem;
    mail->AltBody().clear();
    // The lines are joined before the tags are removed, so a tag that starts on one line and ends
    // on the next is dropped whole.
    std::istringstream semTags(semTagsHTML(juntarLinhas(*sMensagem)));
    for (std::string linha; std::getline(semTags, linha);) {
      // The lines were joined with "\r\n" and getline removes only the "\n".
      if (!linha.empty() && linha.back() == '\r') linha.pop_back();
      mail->AltBody().push_back(linha);
    }
  }

  mail->ClearAttachments();
  if (StreamNFe) mail->AddAttachment(StreamNFe, NomeArq, fiscal::mail::adAttachment);
  if (Anexos)
    for (const auto& anexo : *Anexos)
      mail->AddAttachment(anexo, fs::path(anexo).filename().string(), fiscal::mail::adAttachment);

  if (sCC)
    for (const auto& e : *sCC) mail->AddCC(e);
  if (sBCC)
    for (const auto& e : *sBCC) mail->AddBCC(e);
  if (sReplyTo)
    for (const auto& e : *sReplyTo) mail->AddReplyTo(e);

  mail->Send();
}

// ---- schema files ----

std::string FyxoDFe::ExtrairVersaoNomeArquivoSchema(const std::string& ArqSchema) const {
  // Takes the text between the first "_v" and ".xsd": "nfe_v4.00.xsd" gives "4.00". A name without
  // "_v" gives an empty text, which VersaoSchemaStringToDouble turns into 0.
  const size_t v = ArqSchema.find(separadorVersaoSchema_);
  if (v == std::string::npos) return {};
  const size_t inicio = v + separadorVersaoSchema_.size();
  const size_t fim = ArqSchema.find(".xsd", inicio);
  return ArqSchema.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
}

std::string FyxoDFe::VersaoSchemaDoubleToString(double AVersao) const {
  if (AVersao <= 0) return {};
  // Two decimals match the form used in file names and table keys: 4 becomes "4.00" and 3.1
  // becomes "3.10".
  return platform::formatFixed(AVersao, 2, '.');
}

double FyxoDFe::VersaoSchemaStringToDouble(const std::string& AVersaoStr) const {
  std::string s = platform::trim(AVersaoStr);
  if (s.empty()) return 0;
  // The last point or comma is the decimal separator; any other is a thousands mark.
  const size_t sep = s.find_last_of(".,");
  std::string normal;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '.' || s[i] == ',') {
      if (i == sep) normal += '.';
      continue;
    }
    // A sign is accepted only as the first character; any other character that is not a digit
    // makes the whole text 0, which callers take as no version.
    if (!(std::isdigit(static_cast<unsigned char>(s[i])) || (i == 0 && (s[i] == '-' || s[i] == '+')))) return 0;
    normal += s[i];
  }
  if (normal.empty() || normal == "." || normal == "-" || normal == "+") return 0;
  try {
    return std::stod(normal);
  } catch (...) {
    return 0;
  }
}

void FyxoDFe::AchaArquivoSchema(const std::string& NomeSchema, double& AVersao, std::string& ArqSchema) {
  // Returns with both output arguments untouched, unlike a failed search, which sets the version
  // to 0 and empties the path.
  if (NomeSchema.empty()) return;
  ArqSchema.clear();

  const std::string pasta = configuracoes_->Arquivos().PastaSchemasEfetiva();
  // The list belongs to one folder, so a changed setting discards it. While the folder stays the
  // same, files added after the scan are not seen.
  if (pasta != pathSchemas_) {
    listaDeSchemas_.clear();
    pathSchemas_ = pasta;
  }
  if (listaDeSchemas_.empty()) {
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of a
    // filesystem exception, and the check below then raises the component's own error. An empty
    // list is scanned again on the next call.
    for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
      const std::string nome = it->path().filename().string();
      if (nome.size() >= 4 && platform::equalsIgnoreCase(nome.substr(nome.size() - 4), ".xsd"))
        listaDeSchemas_.push_back(nome);
    }
    // Directory order is unspecified; sorting makes the choice between names that compare equal
    // the same on each run.
    std::sort(listaDeSchemas_.begin(), listaDeSchemas_.end());
    if (listaDeSchemas_.empty())
      throw EFyxoDFeException("Nenhum arquivo de Schema encontrado na pasta: \r\n" + pasta);
  }

  const std::string procurado = AVersao != 0
                                    ? NomeSchema + separadorVersaoSchema_ + VersaoSchemaDoubleToString(AVersao) + ".xsd"
                                    : NomeSchema + ".xsd";
  auto exato = std::find_if(listaDeSchemas_.begin(), listaDeSchemas_.end(),
                            [&](const std::string& n) { return platform::equalsIgnoreCase(n, procurado); });
  if (exato != listaDeSchemas_.end()) {
    ArqSchema = *exato;
  } else {
    double achada = 0;
    if (AVersao > 0) {
      const std::string prefixo = NomeSchema + separadorVersaoSchema_;
      for (const auto& nome : listaDeSchemas_) {
        if (nome.compare(0, prefixo.size(), prefixo) != 0) continue;
        const double v = VersaoSchemaStringToDouble(ExtrairVersaoNomeArquivoSchema(nome));
        // Keeps the highest version not above the one asked for: with files 3.10 and 4.00, asking
        // for 3.5 selects 3.10. The strict comparison keeps the first name when versions tie.
        if (v > 0 && v > achada && v <= AVersao) {
          achada = v;
          ArqSchema = nome;
        }
      }
    }
    AVersao = achada;
  }
  // The folder is added only to a name that was found, so an empty path still means none.
  if (!ArqSchema.empty()) ArqSchema = comDelimitador(pasta) + ArqSchema;
}

// ---- error path ----

void FyxoDFe::FazerLog(const std::string& Msg, bool& Tratado) {
  // Reset first, so without a handler the error counts as not handled and GerarException raises
  // it.
  Tratado = false;
  if (!Msg.empty() && OnGerarLog) OnGerarLog(Msg, Tratado);
}

void FyxoDFe::GerarException(const std::string& Msg, const std::exception* E) {
  // A service without a sentence of its own passes an empty text: the cause then is the whole
  // message, never a line break followed by it (a message box would open on a blank line).
  std::string mensagem = Msg;
  if (E) mensagem = mensagem.empty() ? std::string(E->what()) : mensagem + "\r\n" + E->what();
  bool tratado = false;
  FazerLog("ERRO: " + mensagem, tratado);
  // When the handler marks the error handled this returns normally, so callers must be ready to go
  // on after it.
  if (!tratado) throw EFyxoDFeException(mensagem);
}

// ---- address table ----

void FyxoDFe::LerParamsIni(bool ApenasSeNaoLido) {
  if (ApenasSeNaoLido && iniParamsCarregado_) return;
  auto& ws = configuracoes_->WebServices();
  // A forced reload parses the settings' lines again but calls LerParams only when there are none.
  if (ws.Params().empty()) ws.LerParams();
  iniParams_.loadText(juntarLinhas(ws.Params()));
  // Set after loading, so a load that raises is tried again on the next call.
  iniParamsCarregado_ = true;
}

void FyxoDFe::LerServicoChaveDeParams(const std::string& NomeSessao, const std::string& NomeServico,
                                      std::string& URL, double& Versao) {
  // Cleared first because lerDeParamsChave writes nothing when the section does not exist.
  URL.clear();
  LerParamsIni(true);
  lerDeParamsChave(NomeSessao, NomeServico, URL, Versao);
}

void FyxoDFe::LerDeParams(const std::string& NomeSessao, const std::string& NomeServico, std::string& Servico,
                          double& Versao) {
  Servico.clear();
  LerParamsIni(true);
  lerDeParamsChave(NomeSessao, NomeServico, Servico, Versao);
}

void FyxoDFe::lerDeParamsChave(const std::string& NomeSessao, const std::string& NomeServico, std::string& Valor,
                               double& Versao) {
  // Versao keeps its value here, while a section that exists without a versioned match sets it to
  // 0.
  if (!iniParams_.sectionExists(NomeSessao)) return;
  const std::string base = platform::upper(NomeServico + "_");
  // Service "Abc" at version 4 looks for "ABC_4.00"; an empty value there does not end the search.
  const std::string* exato = iniParams_.value(NomeSessao, base + platform::formatFixed(Versao, 2, '.'));
  if (exato && !exato->empty()) {
    Valor = *exato;
    return;
  }
  double achada = 0;
  const std::string* escolhida = nullptr;
  for (const auto& e : iniParams_.entries(NomeSessao)) {
    if (e.key.size() < base.size() || platform::upper(e.key.substr(0, base.size())) != base) continue;
    // A suffix that is not a number gives 0 and is passed over, so for "ABC_" the key "ABC_X_4.00"
    // does not match. With keys at 3.10 and 4.00, asking for 3.5 takes 3.10.
    const double v = VersaoSchemaStringToDouble(e.key.substr(base.size()));
    if (v > achada && v <= Versao) {
      achada = v;
      escolhida = &e.value;
    }
  }
  Versao = achada;
  // escolhida is set whenever achada is above 0, so it is not null when read. With no versioned
  // key, the key without a version is used.
  Valor = achada > 0 ? *escolhida : iniParams_.readString(NomeSessao, NomeServico);
}

void FyxoDFe::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF, TpcnTipoAmbiente TipoAmbiente,
                                 const std::string& NomeServico, double& Versao, std::string& URL,
                                 std::string& Servico, std::string& SoapAction) {
  if (ModeloDFe.empty()) throw EFyxoDFeException("ModeloDFe não pode ser vazio");
  if (UF.empty()) throw EFyxoDFeException("UF não pode ser vazia");
  const std::string& recurso = configuracoes_->WebServices().ResourceName();

  // Model "NFe", state "SP" and production give "NFe_SP_P"; an environment other than production
  // gives "H".
  std::string sessao = ModeloDFe + "_" + UF + "_" + (TipoAmbiente == taProducao ? "P" : "H");
  double versaoTrabalho = Versao;
  const auto lerSessao = [&] {
    // Each section starts from the version asked for, since the lookup in the previous one may
    // have lowered it or set it to 0. The lambda holds sessao by reference, so it reads the
    // section currently selected.
    versaoTrabalho = Versao;
    LerServicoChaveDeParams(sessao, NomeServico, URL, versaoTrabalho);
    // Name and action are looked up at the address key's version; they do not change the version
    // reported, which is that of the address (or of the schema, below).
    double versaoNome = versaoTrabalho, versaoAcao = versaoTrabalho;
    // "WSDL" and "SoapAction" hold the names of other sections, where the same service is looked
    // up. The address lookup above must come first because it loads the table.
    LerDeParams(iniParams_.readString(sessao, "WSDL"), NomeServico, Servico, versaoNome);
    LerDeParams(iniParams_.readString(sessao, "SoapAction"), NomeServico, SoapAction, versaoAcao);
  };
  lerSessao();

  // A set, so a table with a long chain of redirections is still followed in linear time.
  std::unordered_set<std::string> visitadas;
  while (URL.empty()) {
    // If A redirects to B and B back to A, the third pass finds A already visited and raises
    // instead of looping forever.
    if (visitadas.count(sessao))
      throw EFyxoDFeException("Redirecionamento circular detectado: Sessão \"" + sessao + "\" no arquivo \"" +
                              recurso + "\"");
    visitadas.insert(sessao);
    if (!iniParams_.sectionExists(sessao))
      throw EFyxoDFeException("Sessão \"" + sessao + "\", não encontrada no arquivo \"" + recurso + "\"");
    const std::string usar = iniParams_.readString(sessao, "Usar");
    if (usar.empty())
      throw EFyxoDFeException("URL para o serviço \"" + NomeServico + "\" não encontrada na sessão \"" + sessao +
                              "\" no arquivo \"" + recurso + "\"");
    // The value of "Usar" is a complete section name; no model, state or environment is added to
    // it.
    sessao = usar;
    lerSessao();
  }

  const std::string schema = NomeServicoToNomeSchema(NomeServico);
  if (!schema.empty()) {
    // The search starts from the version the caller asked for, not the address's. If 4 is asked,
    // the address is at 3.10 and a 4.00 schema exists, the reported version is 4.
    double versaoSchema = Versao;
    std::string arquivo;
    AchaArquivoSchema(schema, versaoSchema, arquivo);
    if (versaoSchema > 0) versaoTrabalho = versaoSchema;
  }
  // Versao is written only here, so a call that raises leaves it unchanged, and so does one that
  // finds no version at all.
  if (versaoTrabalho > 0) Versao = versaoTrabalho;
}

void FyxoDFe::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF, TpcnTipoAmbiente TipoAmbiente,
                                 const std::string& NomeServico, double& Versao, std::string& URL) {
  std::string servico, soapAction;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, servico, soapAction);
}

double FyxoDFe::LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF, TpcnTipoAmbiente TipoAmbiente,
                                  const std::string& NomeServico, double VersaoBase) {
  // Runs the whole address lookup on a copy of VersaoBase, so it raises the same errors for a
  // missing section or address even though only the version is wanted.
  double versao = VersaoBase;
  std::string url;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, versao, url);
  return versao;
}

std::string FyxoDFe::LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                                    TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                    double VersaoBase) {
  double versao = VersaoBase;
  std::string url;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, versao, url);
  // Not empty on a normal return, because the lookup goes on until it has an address or raises.
  return url;
}

// ---- factory of the web-service side ----

namespace {

// Supplies the facade alone; the other parts keep the base's null results.
class FabricaValores : public FabricaServicosDFe {
 public:
  std::unique_ptr<DFeSSLFacade> CriarSSL() override { return std::make_unique<DFeSSLValores>(); }
};

FabricaServicosDFe*& fabricaRegistrada() {
  // A static inside the function is ready on first use, so registering does not depend on the
  // order in which source files are initialised.
  static FabricaServicosDFe* fabrica = nullptr;
  return fabrica;
}

}  // namespace

// The pointer is not owned, and each component keeps a reference to its factory, so the factory
// must outlive them.
void FabricaServicosDFe::Registrar(FabricaServicosDFe* fabrica) { fabricaRegistrada() = fabrica; }

FabricaServicosDFe& FabricaServicosDFe::Registrada() {
  static FabricaValores valores;
  // Read when a component is constructed; registering another factory later does not change
  // components already made.
  return fabricaRegistrada() ? *fabricaRegistrada() : valores;
}

std::string DFeSSLValores::CertCNPJ() {
  throw EFyxoDFeException("Certificado digital não disponível: o componente não tem o módulo de segurança");
}

}  // namespace fiscal
