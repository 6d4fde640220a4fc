#pragma once
// The fiscal settings file ("vondrel.ini" in the root folder): what the settings controls of the
// five fiscal windows hold, read from and written to the file key by key. The record stands in
// for the controls, so reading it into a component (leitor_configuracao.h) keeps each window's
// order of application and conversions without widgets.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frontend/config/janela_fiscal.h"

namespace frontend {

struct ConfiguracaoFiscal {
  // [Certificado]
  int SSLLib = 0, CryptLib = 0, HttpLib = 0, XmlSignLib = 0;
  std::string Caminho, Senha, NumSerie;
  // An extra CA file (PEM) trusted for the tax authority's servers besides the system's store.
  std::string ArquivoCAServidor;
  // [Geral]
  bool AtualizarXML = true, ExibirErroSchema = true;
  std::string FormatoAlerta;
  int FormaEmissao = 0, ModeloDF = 0, VersaoDF = 3;
  std::string IdToken, Token;
  bool Salvar = true, RetirarAcentos = true;
  std::string PathSalvar, PathSchemas;
  // [WebService]
  std::string UF = "SP";
  // 0 production, 1 homologation. A file without the key (a fresh installation) means
  // homologation, as the seeded issuer rows do: no note is a real document until the shop, once
  // accredited, chooses "Produção".
  int Ambiente = 1;
  bool Visualizar = false, SalvarSOAP = false, AjustarAut = false;
  // Texts as the edits hold them: converted when applied, so a bad value stops there.
  std::string Aguardar = "0", Tentativas = "5", Intervalo = "0";
  int TimeOut = 5000;
  int SSLType = 0;
  // [Proxy]
  std::string ProxyHost, ProxyPorta, ProxyUser, ProxyPass;
  // [Arquivos]
  bool ArqSalvar = false, PastaMensal = false, AddLiteral = false, EmissaoPathNFe = false,
       SalvarPathEvento = false, SepararPorCNPJ = false, SepararPorModelo = false;
  std::string PathNFe, PathCan, PathInu, PathDPEC, PathCCe, PathEvento;
  // [Emitente]
  std::string EmitCNPJ, EmitIE, EmitRazao, EmitFantasia, EmitFone, EmitCEP, EmitLogradouro,
      EmitNumero, EmitComp, EmitBairro, EmitCodCidade, EmitCidade, EmitUF;
  // [Email]
  std::string SmtpHost, SmtpPort, SmtpUser, SmtpPass, EmailAssunto;
  bool EmailSSL = false;
  std::vector<std::string> EmailMsg;  // the memo's lines
  // [DANFE]
  int TipoDanfe = 0;
  std::string LogoMarca;

  bool operator==(const ConfiguracaoFiscal&) const = default;
};

// The alert format every window starts with.
inline constexpr char kFormatoAlertaPadrao[] = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

// The settings file of the program: "vondrel.ini" in the root folder, with the program's data.
std::filesystem::path arquivoConfiguracaoFiscal();

// Reads the file as `janela` does; a missing file or key gives that window's default.
ConfiguracaoFiscal lerArquivoConfiguracao(const std::filesystem::path& arquivo, JanelaFiscal janela);
// Writes every key of every section in the file's order. The file holds the certificate, proxy and
// SMTP passwords, so it is readable by its owner only, and it appears whole or not at all.
void gravarArquivoConfiguracao(const std::filesystem::path& arquivo, const ConfiguracaoFiscal& cfg);

// The whole numbers of the settings window ("Aguardar", "Tentativas", "Intervalo", "TimeOut",
// "Porta" of the proxy) as "Gravar" checks them before writing anything: the first one refused,
// as "<caption>: valor inválido: '<text>'" and the name of its control; none when all are good.
// The three waits may be empty (the component's value then shows); the port may be empty (no
// proxy) or 0 to 65535; none may be negative.
struct NumeroRecusado {
  std::string mensagem, controle;
};
std::optional<NumeroRecusado> numeroRecusado(const ConfiguracaoFiscal& cfg);

// Types `valor` into the control of the file key `secao`.`chave` (any letter case): combo boxes and
// radio groups by index, check boxes 0/1, the message memo's lines separated by "\n". Throws
// std::invalid_argument for an unknown key or a value the control cannot take.
void definirControle(ConfiguracaoFiscal& cfg, const std::string& secao, const std::string& chave,
                     const std::string& valor);

// The e-mail message as the file keeps it: two hexadecimal digits per byte of the lines in
// Windows-1252, each line ended by CR LF. Decoding accepts either letter case and reads bytes that
// are not hexadecimal pairs as an empty message.
std::string mensagemParaHex(const std::vector<std::string>& linhas);
std::vector<std::string> mensagemDeHex(const std::string& hex);

}  // namespace frontend
