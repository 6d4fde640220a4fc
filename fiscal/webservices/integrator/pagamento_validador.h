#pragma once
// The messages of the payment validator the integrator hosts under the component name "VFP-e":
// four requests (send a payment, report its status, check the validator for a queue entry, send
// the fiscal answer), their writers, the four replies with their readers, and a reader that loads
// a payment request back from its own fields' XML. Requests carry a constructor block with the
// validator's access key before their parameters.

#include <cstdint>
#include <string>

#include "fiscal/nfe/gerador.h"
#include "fiscal/webservices/integrator/integrador_mensagens.h"

namespace fiscal::webservices {

// The validator's fixed access key: with it the sale's total travels as "25,5" instead of "25.50".
inline constexpr const char* kChaveAcessoValidadorFixa = "7A4E1B06-D5F3-4C8A-B2E9-0F6D3A9C1E47";

class EnviarPagamento {
 public:
  EnviarPagamento() { Clear(); }
  int32_t Identificador = 0;
  std::string ChaveAcessoValidador, ChaveRequisicao, Estabelecimento, SerialPOS, CNPJ;
  double IcmsBase = 0, ValorTotalVenda = 0;
  bool HabilitarMultiplosPagamentos = false, HabilitarControleAntiFraude = false;
  std::string CodigoMoeda;
  bool EmitirCupomNFCE = false;
  std::string OrigemPagamento;
  // The flags, CodigoMoeda and OrigemPagamento are kept: they describe the till, not the sale.
  void Clear();
  std::string AsXMLString() const;
  // Reads a request back from elements named after its fields.
  void SetAsXMLString(const std::string& XML);
};

class VerificarStatusValidador {
 public:
  VerificarStatusValidador() { Clear(); }
  int32_t Identificador = 0;
  std::string ChaveAcessoValidador;
  int32_t IDFila = 0;
  std::string CNPJ;
  void Clear() { *this = VerificarStatusValidador{Vazio{}}; }
  std::string AsXMLString() const;

 private:
  struct Vazio {};
  explicit VerificarStatusValidador(Vazio) {}
};

class RespostaFiscal {
 public:
  RespostaFiscal() { Clear(); }
  int32_t Identificador = 0;
  std::string ChaveAcessoValidador;
  int32_t IDFila = 0;
  std::string ChaveAcesso, Nsu, NumerodeAprovacao, Bandeira, Adquirente, CNPJ, ImpressaoFiscal, NumeroDocumento;
  void Clear() { *this = RespostaFiscal{Vazio{}}; }
  std::string AsXMLString() const;

 private:
  struct Vazio {};
  explicit RespostaFiscal(Vazio) {}
};

class StatusPagamento {
 public:
  StatusPagamento() { Clear(); }
  int32_t Identificador = 0;
  std::string ChaveAcessoValidador, CodigoAutorizacao, Bin, DonoCartao, DataExpiracao, InstituicaoFinanceira;
  int32_t Parcelas = 0;
  std::string CodigoPagamento;
  double ValorPagamento = 0;
  int32_t IDFila = 0;
  std::string Tipo;
  int32_t UltimosQuatroDigitos = 0;
  void Clear() { *this = StatusPagamento{Vazio{}}; }
  std::string AsXMLString() const;

 private:
  struct Vazio {};
  explicit StatusPagamento(Vazio) {}
};

// Writers: GerarXml is true when the writer recorded no alert; the XML is in Gerador either way.
class EnviarPagamentoW {
 public:
  explicit EnviarPagamentoW(const EnviarPagamento& p) : FPagamento(p) {}
  bool GerarXml();
  nfe::Gerador Gerador;

 private:
  const EnviarPagamento& FPagamento;
};
class VerificarStatusValidadorW {
 public:
  explicit VerificarStatusValidadorW(const VerificarStatusValidador& v) : FVerificar(v) {}
  bool GerarXml();
  nfe::Gerador Gerador;

 private:
  const VerificarStatusValidador& FVerificar;
};
class RespostaFiscalW {
 public:
  explicit RespostaFiscalW(const RespostaFiscal& r) : FResposta(r) {}
  bool GerarXml();
  nfe::Gerador Gerador;

 private:
  const RespostaFiscal& FResposta;
};
class StatusPagamentoW {
 public:
  explicit StatusPagamentoW(const StatusPagamento& s) : FStatus(s) {}
  bool GerarXml();
  nfe::Gerador Gerador;

 private:
  const StatusPagamento& FStatus;
};

// Replies: setting AsXMLString keeps the text in XML and reads it, parsed: each field is a child of
// the root's Resposta (of the root when there is none), the envelope read by IntegradorResposta.
// A reply that does not parse leaves the fields empty.
class RespostaPagamento {
 public:
  fiscal::webservices::IntegradorResposta IntegradorResposta;
  int32_t IDPagamento = 0;
  std::string Mensagem, StatusPagamento, XML, Retorno;
  void Clear();
  void SetAsXMLString(const std::string& Texto);
};

class RespostaVerificarStatusValidador {
 public:
  fiscal::webservices::IntegradorResposta IntegradorResposta;
  std::string CodigoAutorizacao, Bin, DonoCartao, DataExpiracao, InstituicaoFinanceira;
  int32_t Parcelas = 0, UltimosQuatroDigitos = 0;
  std::string CodigoPagamento;
  double ValorPagamento = 0;
  int32_t IDFila = 0;
  std::string Tipo, XML, Retorno;
  void Clear();
  void SetAsXMLString(const std::string& Texto);
};

class RetornoRespostaFiscal {
 public:
  fiscal::webservices::IntegradorResposta IntegradorResposta;
  std::string IdRespostaFiscal, XML;
  void Clear();
  void SetAsXMLString(const std::string& Texto);
};

class RespostaStatusPagamento {
 public:
  fiscal::webservices::IntegradorResposta IntegradorResposta;
  std::string Retorno, XML;
  void Clear();
  void SetAsXMLString(const std::string& Texto);
};

}  // namespace fiscal::webservices
