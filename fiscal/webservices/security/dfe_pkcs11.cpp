#include "fiscal/webservices/security/dfe_pkcs11.h"

#include <dlfcn.h>
#include <libp11.h>
#include <p11-kit/pkcs11.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/fyxo_dfe_exception_no_private_key.h"
#include "fiscal/webservices/security/dfe_ssl.h"

namespace fiscal::webservices {

// One loaded module with its slot list. A PKCS#11 module is initialised once per process, so all
// back-ends naming the same file share one; it is unloaded when the last of them lets it go. The
// slot list is read when the module is loaded and stays fixed while it is shared, since loaded
// keys point into it.
class ModuloPkcs11 {
 public:
  explicit ModuloPkcs11(const std::string& caminho) : caminho_(caminho) {
    ctx_ = PKCS11_CTX_new();
    if (!ctx_ || PKCS11_CTX_load(ctx_, caminho.c_str()) != 0) {
      ERR_clear_error();
      if (ctx_) PKCS11_CTX_free(ctx_);
      throw EFyxoDFeException("Falha ao carregar o módulo PKCS#11: " + caminho);
    }
    if (PKCS11_enumerate_slots(ctx_, &slots_, &nslots_) != 0) {
      ERR_clear_error();
      slots_ = nullptr;
      nslots_ = 0;
    }
    // A slot whose token is not initialised, or where no session opens, is left out: libp11 would
    // wait for ever for a session there.
    usaveis_.assign(nslots_, false);
    for (unsigned int i = 0; i < nslots_; ++i) {
      if (!slots_[i].token || !slots_[i].token->initialized) continue;
      usaveis_[i] = PKCS11_open_session(&slots_[i], 0) == 0;
      ERR_clear_error();
    }
  }
  ~ModuloPkcs11() {
    if (slots_) PKCS11_release_all_slots(ctx_, slots_, nslots_);
    PKCS11_CTX_unload(ctx_);
    PKCS11_CTX_free(ctx_);
  }
  ModuloPkcs11(const ModuloPkcs11&) = delete;
  ModuloPkcs11& operator=(const ModuloPkcs11&) = delete;

  PKCS11_CTX* ctx() const { return ctx_; }

  // The module's own information (C_GetInfo), asked through the module libp11 has loaded and
  // initialised: the same library, reached by its file name without loading it again.
  std::optional<CK_INFO> Info() const {
    void* biblioteca = dlopen(caminho_.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!biblioteca) return std::nullopt;
    std::optional<CK_INFO> resultado;
    auto obterLista = reinterpret_cast<CK_C_GetFunctionList>(dlsym(biblioteca, "C_GetFunctionList"));
    CK_FUNCTION_LIST_PTR funcoes = nullptr;
    CK_INFO info{};
    if (obterLista && obterLista(&funcoes) == CKR_OK && funcoes && funcoes->C_GetInfo) {
      CK_RV rv = funcoes->C_GetInfo(&info);
      // p11-kit's proxy hands each caller a function list of its own, which that caller must
      // initialise; doing so leaves the list libp11 works with as it was.
      if (rv == CKR_CRYPTOKI_NOT_INITIALIZED && funcoes->C_Initialize && funcoes->C_Finalize &&
          funcoes->C_Initialize(nullptr) == CKR_OK) {
        rv = funcoes->C_GetInfo(&info);
        funcoes->C_Finalize(nullptr);
      }
      if (rv == CKR_OK) resultado = info;
    }
    dlclose(biblioteca);
    return resultado;
  }
  // Calls into the module from different threads are taken one at a time.
  std::mutex& trava() { return trava_; }

  // Every certificate object of every token present, in slot and object order.
  template <typename F>
  void ParaCadaCertificado(F&& f) {
    for (unsigned int i = 0; i < nslots_; ++i) {
      PKCS11_SLOT* slot = &slots_[i];
      if (!usaveis_[i]) continue;
      PKCS11_CERT* certs = nullptr;
      unsigned int n = 0;
      if (PKCS11_enumerate_certs(slot->token, &certs, &n) != 0) {
        ERR_clear_error();
        continue;
      }
      for (unsigned int c = 0; c < n; ++c)
        if (certs[c].x509 && f(slot, &certs[c])) return;
    }
  }

 private:
  std::string caminho_;
  PKCS11_CTX* ctx_ = nullptr;
  PKCS11_SLOT* slots_ = nullptr;
  unsigned int nslots_ = 0;
  std::vector<bool> usaveis_;
  std::mutex trava_;
};

namespace {

std::mutex travaModulos;
std::map<std::string, std::weak_ptr<ModuloPkcs11>>& modulosAbertos() {
  static std::map<std::string, std::weak_ptr<ModuloPkcs11>> m;
  return m;
}

// The serials whose PIN is presented, and how many back-ends hold each.
struct PinsApresentados {
  std::mutex trava;
  std::string texto;
  std::map<std::string, int> detentores;
};
PinsApresentados& pins() {
  static PinsApresentados p;
  return p;
}

std::string padraoModulo() {
  for (const char* c : {"/usr/lib/x86_64-linux-gnu/p11-kit-proxy.so", "/usr/lib/aarch64-linux-gnu/p11-kit-proxy.so",
                        "/usr/lib64/p11-kit-proxy.so", "/usr/lib/p11-kit-proxy.so"}) {
    std::error_code ec;
    if (std::filesystem::exists(c, ec)) return c;
  }
  return "p11-kit-proxy.so";
}

// A fixed-length text of the module's information: padded with blanks, not terminated.
std::string textoFixo(const unsigned char* bytes, size_t tamanho) {
  std::string texto(reinterpret_cast<const char*>(bytes), tamanho);
  const size_t fim = texto.find_last_not_of(" \0", std::string::npos, 2);
  return fim == std::string::npos ? std::string() : texto.substr(0, fim + 1);
}

void removerTodas(std::string& texto, const std::string& trecho) {
  for (size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho)) texto.erase(p, trecho.size());
}

}  // namespace

DFePkcs11::DFePkcs11(DFeSSL& ADFeSSL) : DFeOpenSSL(ADFeSSL) {}

DFePkcs11::~DFePkcs11() { DescarregarCertificado(); }

std::string DFePkcs11::Modulo() const {
  if (!FModulo.empty()) return FModulo;
  if (const char* env = std::getenv("CORVANEX_PKCS11_MODULE"); env && *env) return env;
  return padraoModulo();
}

std::shared_ptr<ModuloPkcs11> DFePkcs11::AbrirModulo() const {
  const std::string caminho = Modulo();
  std::lock_guard<std::mutex> g(travaModulos);
  auto& aberto = modulosAbertos()[caminho];
  if (auto m = aberto.lock()) return m;
  auto m = std::make_shared<ModuloPkcs11>(caminho);
  aberto = m;
  return m;
}

std::string DFePkcs11::CertificadosA3ComPin() {
  std::lock_guard<std::mutex> g(pins().trava);
  return pins().texto;
}

std::string DFePkcs11::MensagemErroPin(unsigned long codigo) {
  switch (codigo) {
    case CKR_OK:
    case CKR_USER_ALREADY_LOGGED_IN: return {};
    case CKR_PIN_INCORRECT: return "O cartão não pode ser acessado porque o PIN errado foi apresentado.";
    case CKR_PIN_LOCKED:
      return "O cartão não pode ser acessado porque o número máximo de tentativas de entrada de PIN foi atingido";
    default: {
      char hexa[16];
      std::snprintf(hexa, sizeof hexa, "%08lX", codigo & 0xFFFFFFFFUL);
      return std::string("Falha ao Definir PIN do Certificado. Erro: ") + hexa;
    }
  }
}

void DFePkcs11::ApresentarPin(ModuloPkcs11& modulo, void* slotOpaco, const std::string& serial) {
  auto* slot = static_cast<PKCS11_SLOT*>(slotOpaco);
  const std::string senha = FpDFeSSL.Senha();
  const std::string marca = serial + ",";
  auto& p = pins();
  std::lock_guard<std::mutex> g(p.trava);
  if (p.texto.find(marca) == std::string::npos) {
    if (senha.empty()) return;
    ERR_clear_error();
    int r;
    {
      std::lock_guard<std::mutex> gm(modulo.trava());
      r = PKCS11_login(slot, 0, senha.c_str());
    }
    if (r != 0) {
      const unsigned long erro = ERR_peek_last_error();
      ERR_clear_error();
      // libp11 raises the module's return value as the error's reason.
      const unsigned long codigo = ERR_GET_LIB(erro) == ERR_LIB_PKCS11 ? ERR_GET_REASON(erro) : CKR_GENERAL_ERROR;
      std::string mensagem = MensagemErroPin(codigo);
      if (mensagem.empty()) mensagem = MensagemErroPin(CKR_GENERAL_ERROR);
      FpDFeSSL.SetSenha({});
      throw EFyxoDFeException(mensagem);
    }
    p.texto += marca;
  }
  ++p.detentores[serial];
  FSerialComPin = serial;
}

void DFePkcs11::CarregarCertificadoDeNumeroSerie() {
  const std::string serial = FpDFeSSL.NumeroSerie();
  auto modulo = AbrirModulo();
  PKCS11_SLOT* slot = nullptr;
  PKCS11_CERT* cert = nullptr;
  {
    std::lock_guard<std::mutex> g(modulo->trava());
    ::fiscal::webservices::DadosCertificado dados;
    modulo->ParaCadaCertificado([&](PKCS11_SLOT* s, PKCS11_CERT* c) {
      LerDadosCertificado(c->x509, dados);
      if (dados.NumeroSerie != serial) return false;
      slot = s;
      cert = c;
      return true;
    });
  }
  if (!cert) throw EFyxoDFeException("Certificado Série: \"" + serial + "\", não encontrado!");

  // Holding the module and the slot first lets the unloading below undo a half-done load.
  FModuloAberto = modulo;
  FSlot = slot;
  try {
    ApresentarPin(*modulo, slot, serial);
    EVP_PKEY* chave = nullptr;
    {
      std::lock_guard<std::mutex> g(modulo->trava());
      PKCS11_KEY* chaves = nullptr;
      unsigned int n = 0;
      if (PKCS11_enumerate_keys(slot->token, &chaves, &n) == 0) {
        for (unsigned int k = 0; k < n && !chave; ++k)
          if (chaves[k].isPrivate && chaves[k].id_len == cert->id_len &&
              std::equal(cert->id, cert->id + cert->id_len, chaves[k].id))
            chave = PKCS11_get_private_key(&chaves[k]);
      }
      ERR_clear_error();
    }
    if (!chave)
      throw EFyxoDFeException("Chave Privada do Certificado Série: \"" + serial +
                              "\" não encontrada no token. Verifique o PIN informado");
    X509* copia = X509_dup(cert->x509);
    if (!copia) {
      EVP_PKEY_free(chave);
      throw EFyxoDFeException("Falha ao copiar o Certificado Série: \"" + serial + "\"");
    }
    Adotar(copia, chave);
    FpDadosCertificado.Tipo = tpcA3;
  } catch (...) {
    DescarregarCertificado();
    throw;
  }
}

void DFePkcs11::DescarregarCertificado() {
  if (!FSerialComPin.empty()) {
    auto& p = pins();
    std::lock_guard<std::mutex> g(p.trava);
    if (--p.detentores[FSerialComPin] <= 0) {
      p.detentores.erase(FSerialComPin);
      removerTodas(p.texto, FSerialComPin + ",");
      if (FModuloAberto && FSlot) {
        std::lock_guard<std::mutex> gm(FModuloAberto->trava());
        // A token removed meanwhile cannot be logged out; nothing is left to withdraw then.
        PKCS11_logout(static_cast<PKCS11_SLOT*>(FSlot));
        ERR_clear_error();
      }
    }
    FSerialComPin.clear();
  }
  // The key lives in the module: it goes before the module is let go.
  DFeOpenSSL::DescarregarCertificado();
  FSlot = nullptr;
  FModuloAberto.reset();
}

std::string DFePkcs11::GetCertPFXData() {
  CarregarCertificadoSeNecessario();
  if (FModuloAberto) throw EFyxoDFeExceptionNoPrivateKey("Certificado não permite Exportar Chave Privada.");
  return DFeOpenSSL::GetCertPFXData();
}

std::string DFePkcs11::Versao() {
  auto modulo = AbrirModulo();
  std::lock_guard<std::mutex> g(modulo->trava());
  const PKCS11_CTX* ctx = modulo->ctx();
  std::string descricao = ctx->description ? ctx->description : "";
  std::string fabricante = ctx->manufacturer ? ctx->manufacturer : "";
  std::string versao;
  if (const auto info = modulo->Info()) {
    descricao = textoFixo(info->libraryDescription, sizeof info->libraryDescription);
    fabricante = textoFixo(info->manufacturerID, sizeof info->manufacturerID);
    versao = std::to_string(info->libraryVersion.major) + "." + std::to_string(info->libraryVersion.minor);
  }
  std::string texto = descricao;
  if (!fabricante.empty()) texto += texto.empty() ? fabricante : " - " + fabricante;
  if (!versao.empty()) texto += texto.empty() ? versao : " " + versao;
  return texto;
}

void DFePkcs11::LerCertificadosStore() {
  FpListaCertificados.Clear();
  auto modulo = AbrirModulo();
  std::lock_guard<std::mutex> g(modulo->trava());
  modulo->ParaCadaCertificado([&](PKCS11_SLOT*, PKCS11_CERT* c) {
    LerDadosCertificado(c->x509, FpListaCertificados.New());
    return false;
  });
}

std::string DFePkcs11::SelecionarCertificado() {
  if (!FpDFeSSL.SeletorCertificado) NaoSuportado("SelecionarCertificado");
  DescarregarCertificado();
  LerCertificadosStore();
  const auto escolha = FpDFeSSL.SeletorCertificado("Selecione um Certificado",
                                                   "Selecione o Certificado que deseja utilizar:", FpListaCertificados);
  std::string serial;
  if (escolha && *escolha < FpListaCertificados.Count()) serial = FpListaCertificados.Objects(*escolha).NumeroSerie;
  DescarregarCertificado();
  if (!serial.empty()) {
    FpDFeSSL.SetNumeroSerie(serial);
    CarregarCertificado();
  }
  return serial;
}

}  // namespace fiscal::webservices
