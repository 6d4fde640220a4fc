/*
 * Builds and owns the five settings groups and drives them as one: copying, saving and loading go
 * to each group in turn. A factory function supplies the general and file groups, so a derived
 * root can bring its own classes, while the other three are made here. The groups are built with a
 * reference to the root and reach section name, key, clock and facade through it.
 */
#include "fiscal/component/settings/configuracoes.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "platform/codepage.h"

namespace fiscal {

namespace {

Configuracoes::Grupos gruposBase(Configuracoes& raiz);

// An address table is a few hundred kilobytes; a file far past that is not one.
constexpr std::uintmax_t TamanhoMaximoParams = 16u << 20;

}  // namespace

Configuracoes::Configuracoes(ConfiguracoesOwner* owner, const platform::Clock& clock)
    : Configuracoes(owner, clock, &gruposBase) {}

Configuracoes::Configuracoes(ConfiguracoesOwner* owner, const std::string& sessaoIni,
                             const platform::Clock& clock)
    : Configuracoes(owner, clock) {
  // Set after the groups exist, so their constructors can't rely on SessaoIni().
  sessaoIni_ = sessaoIni;
}

Configuracoes::Configuracoes(ConfiguracoesOwner* owner, const platform::Clock& clock,
                             Grupos (*criarGrupos)(Configuracoes&))
    : owner_(owner), clock_(&clock) {
  // A function pointer serves here because a virtual call from this constructor would not reach
  // the derived root. All groups are still null at this point: the factory may pass the root on,
  // but must not use Geral() or its siblings.
  Grupos grupos = criarGrupos(*this);
  geral_ = std::move(grupos.geral);
  webServices_ = std::make_unique<WebServicesConf>(*this);
  certificados_ = std::make_unique<CertificadosConf>(*this);
  arquivos_ = std::move(grupos.arquivos);
  respTec_ = std::make_unique<RespTecConf>(*this);
}

Configuracoes::~Configuracoes() {
  // Releases the groups while the section name and key still exist; implicit destruction, running
  // backwards through the members, would drop both strings before the first four groups.
  geral_.reset();
  webServices_.reset();
  certificados_.reset();
  arquivos_.reset();
  respTec_.reset();
}

void Configuracoes::Assign(const Configuracoes& de) {
  // The qualified names bypass any override, so this works whatever classes the two groups have.
  // Section name, INI key, clock and owner stay those of this root.
  geral_->GeralConf::Assign(*de.geral_);
  webServices_->Assign(*de.webServices_);
  certificados_->Assign(*de.certificados_);
  arquivos_->ArquivosConf::Assign(*de.arquivos_);
  respTec_->Assign(*de.respTec_);
}

void Configuracoes::GravarIni(platform::IniFile& ini) {
  // Written first to memory: a value with a line break is refused before the file changes at all.
  platform::IniFile rascunho{std::filesystem::path(), false};
  // The groups are written twice, so their GravarIni must not alter the settings and must give the
  // same values both times.
  gravarGrupos(rascunho);
  const std::string quebra = rascunho.firstValueWithLineBreak();
  if (!quebra.empty()) throw EFyxoDFeException("Valor com quebra de linha não pode ser gravado: " + quebra);
  gravarGrupos(ini);
}

void Configuracoes::gravarGrupos(platform::IniFile& ini) {
  geral_->GravarIni(ini);
  webServices_->GravarIni(ini);
  certificados_->GravarIni(ini);
  arquivos_->GravarIni(ini);
  respTec_->GravarIni(ini);
}

void Configuracoes::LerIni(platform::IniFile& ini) {
  geral_->LerIni(ini);
  webServices_->LerIni(ini);
  certificados_->LerIni(ini);
  arquivos_->LerIni(ini);
  respTec_->LerIni(ini);
}

void Configuracoes::LerParams(const std::string& NomeArqParams) {
  namespace fs = std::filesystem;
  // With an error code the filesystem calls return instead of throwing, so callers see
  // EFyxoDFeException and not a filesystem_error.
  std::error_code ec;
  const fs::path arquivo(NomeArqParams);
  if (NomeArqParams.empty() || !fs::is_regular_file(arquivo, ec))
    throw EFyxoDFeException("Arquivo de Parâmetro não encontrado: " + NomeArqParams);
  // The limit of 16u << 20 is 16,777,216 bytes; a file of exactly that size still passes.
  const auto tamanho = fs::file_size(arquivo, ec);
  if (ec || tamanho > TamanhoMaximoParams)
    throw EFyxoDFeException("Arquivo de Parâmetro grande demais: " + NomeArqParams);
  std::ifstream in(arquivo, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EFyxoDFeException("Erro ao ler o Arquivo de Parâmetro: " + NomeArqParams);

  const std::string texto = platform::utf8OrCp1252ToUtf8(bytes);
  std::vector<std::string> linhas;
  size_t inicio = 0;
  while (inicio < texto.size()) {
    size_t fim = texto.find_first_of("\r\n", inicio);
    if (fim == std::string::npos) fim = texto.size();
    linhas.emplace_back(texto, inicio, fim - inicio);
    // CR LF counts as one break, while blank lines are kept: "a\r\n\r\nb\n" gives "a", "" and "b",
    // with no empty line for the final break.
    if (fim < texto.size() && texto[fim] == '\r' && fim + 1 < texto.size() && texto[fim + 1] == '\n')
      ++fim;
    inicio = fim + 1;
  }
  webServices_->setParams(std::move(linhas));
}

namespace {

Configuracoes::Grupos gruposBase(Configuracoes& raiz) {
  return {std::make_unique<GeralConf>(raiz), std::make_unique<ArquivosConf>(raiz)};
}

}  // namespace

}  // namespace fiscal
