/*
 * Pairs each coded value with the complete string to print, so a code prefix such as "01-" is part
 * of the row and not added by the lookup. MapRow tables are keyed by the number or letter of the
 * field; CodeRow tables are keyed by enumeration member and hold the printed text where other
 * tables hold the layout code. Freight modes have a row type of their own because their text also
 * depends on the layout version. The functions in descricoes_nfe.cpp do the searching and decide
 * what an unmatched value prints.
 */
#pragma once
// Printable texts of the DANFE: payment means, card brands, process origin, freight modes,
// new-vehicle details and weapon types.

#include <string_view>

#include "fiscal/vocabulary/code_table.h"
#include "fiscal/vocabulary/conversao_nfe.h"

namespace fiscal::tabelas {

// Here 0 is a real code with its own text, unlike in the other numbered vehicle tables. Codes 5 to
// 8 have no row and get the fallback.
inline constexpr MapRow<int, std::string_view> VeiculosRestricao[] = {
    {0, "0-NÃO HÁ"}, {1, "1-ALIENAÇÃO FIDUCIÁRIA"}, {2, "2-RESERVA DE DOMICÍLIO"},
    {3, "3-RESERVA DE DOMÍNIO"}, {4, "4-PENHOR DE VEÍCULOS"}, {9, "9-OUTRAS"}};

// Keys are plain integers although the texts show two digits: key 4 prints "04-BRANCA". Keep 0 out
// of this table, because lerCodigo returns 0 for text that is not a number, and a row for it would
// give such text a colour.
inline constexpr MapRow<int, std::string_view> VeiculosCorDENATRAN[] = {
    {1, "01-AMARELO"}, {2, "02-AZUL"}, {3, "03-BEGE"}, {4, "04-BRANCA"}, {5, "05-CINZA"},
    {6, "06-DOURADA"}, {7, "07-GRENÁ"}, {8, "08-LARANJA"}, {9, "09-MARROM"}, {10, "10-PRATA"},
    {11, "11-PRETA"}, {12, "12-ROSA"}, {13, "13-ROXA"}, {14, "14-VERDE"}, {15, "15-VERMELHA"},
    {16, "16-FANTASIA"}};

// The field arrives as an integer, so an unknown 8 prints "8NÃO DEFINIDA", without the leading
// zero that the rows carry.
inline constexpr MapRow<int, std::string_view> VeiculosEspecie[] = {
    {1, "01-PASSAGEIRO"}, {2, "02-CARGA"}, {3, "03-MISTO"}, {4, "04-CORRIDA"}, {5, "05-TRAÇÃO"},
    {6, "06-ESPECIAL"}, {7, "07-COLEÇÃO"}};

// Codes run from 1 to 26 without a gap; 0 or 27 gets the fallback.
inline constexpr MapRow<int, std::string_view> VeiculosTipo[] = {
    {1, "01-BICICLETA"}, {2, "02-CICLOMOTOR"}, {3, "03-MOTONETA"}, {4, "04-MOTOCICLETA"},
    {5, "05-TRICICLO"}, {6, "06-AUTOMÓVEL"}, {7, "07-MICROONIBUS"}, {8, "08-ONIBUS"},
    {9, "09-BONDE"}, {10, "10-REBOQUE"}, {11, "11-SEMI-REBOQUE"}, {12, "12-CHARRETE"},
    {13, "13-CAMIONETA"}, {14, "14-CAMINHÃO"}, {15, "15-CARROÇA"}, {16, "16-CARRO DE MÃO"},
    {17, "17-CAMINHÃO TRATOR"}, {18, "18-TRATOR DE RODAS"}, {19, "19-TRATOR DE ESTEIRAS"},
    {20, "20-TRATOR MISTO"}, {21, "21-QUADRICICLO"}, {22, "22-CHASSI/PLATAFORMA"},
    {23, "23-CAMINHONETE"}, {24, "24-SIDE-CAR"}, {25, "25-UTILITÁRIO"}, {26, "26-MOTOR-CASA"}};

// As with the colours, 0 must stay without a row, since it stands for unreadable text. An argument
// of "19" lies past the last row and prints "19NÃO DEFINIDO".
inline constexpr MapRow<int, std::string_view> VeiculosCombustivel[] = {
    {1, "01-ÁLCOOL"}, {2, "02-GASOLINA"}, {3, "03-DIESEL"}, {4, "04-GASOGÊNIO"},
    {5, "05-GÁS METANO"}, {6, "06-ELETRICO/F INTERNA"}, {7, "07-ELETRICO/F EXTERNA"},
    {8, "08-GASOLINA/GNC"}, {9, "09-ÁLCOOL/GNC"}, {10, "10-DIESEL / GNC"},
    {11, "11-VIDE CAMPO OBSERVAÇÃO"}, {12, "12-ÁLCOOL/GNV"}, {13, "13-GASOLINA/GNV"},
    {14, "14-DIESEL/GNV"}, {15, "15-GÁS NATURAL VEICULAR"}, {16, "16-ÁLCOOL/GASOLINA"},
    {17, "17-GASOLINA/ÁLCOOL/GNV"}, {18, "18-GASOLINA/ELÉTRICO"}};

// Searched by member, so each member needs a single row: with two, the last one would be printed.
// The fpOutro text appears only when the note brings no description of its own.
inline constexpr CodeRow<TpcnFormaPagamento> FormaPagamentoDescricao[] = {
    {"Dinheiro", fpDinheiro},
    {"Cheque", fpCheque},
    {"Cartão de Crédito", fpCartaoCredito},
    {"Cartão de Débito", fpCartaoDebito},
    {"Cartão da Loja (Private Label)", fpCreditoLoja},
    {"Vale Alimentação", fpValeAlimentacao},
    {"Vale Refeição", fpValeRefeicao},
    {"Vale Presente", fpValePresente},
    {"Vale Combustível", fpValeCombustivel},
    {"Duplicata Mercantil", fpDuplicataMercantil},
    {"Boleto Bancário", fpBoletoBancario},
    {"Deposito Bancário", fpDepositoBancario},
    {"PIX - Dinâmico", fpPagamentoInstantaneo},
    {"Transferência Bancária", fpTransfBancario},
    {"Programa Fidelidade", fpProgramaFidelidade},
    {"Sem Pagamento", fpSemPagamento},
    {"Regime Especial NFF", fpRegimeEspecial},
    {"Outro", fpOutro},
    {"PIX - Estático", fpPagamentoInstantaneoEstatico},
    {"Crédito em Loja", fpCreditoEmLojaPorDevolucao},
    {"Falha de hardware do sistema emissor", fpFalhaHardware},
};

// Holds names only, with no code in front. The row for bcOutros prints "Outros", which differs
// from the empty text of a note without a brand.
inline constexpr CodeRow<TpcnBandeiraCartao> BandeiraCartaoDescricao[] = {
    {"Visa", bcVisa},
    {"MasterCard", bcMasterCard},
    {"AmericanExpress", bcAmericanExpress},
    {"Sorocred", bcSorocred},
    {"Diners Club", bcDinersClub},
    {"Elo", bcElo},
    {"Hipercard", bcHipercard},
    {"Aura", bcAura},
    {"Cabal", bcCabal},
    {"Alelo", bcAlelo},
    {"BanesCard", bcBanesCard},
    {"CalCard", bcCalCard},
    {"Credz", bcCredz},
    {"Discover", bcDiscover},
    {"GoodCard", bcGoodCard},
    {"GreenCard", bcGreenCard},
    {"Hiper", bcHiper},
    {"JcB", bcJcB},
    {"Mais", bcMais},
    {"MaxVan", bcMaxVan},
    {"Policard", bcPolicard},
    {"RedeCompras", bcRedeCompras},
    {"Sodexo", bcSodexo},
    {"ValeCard", bcValeCard},
    {"Verocheque", bcVerocheque},
    {"VR", bcVR},
    {"Ticket", bcTicket},
    {"Outros", bcOutros},
};

// These texts carry no code prefix, unlike those of the vehicle and weapon tables.
inline constexpr CodeRow<TpcnIndicadorProcesso> IndProcDescricao[] = {
    {"SEFAZ", ipSEFAZ},
    {"JUSTIÇA FEDERAL", ipJusticaFederal},
    {"JUSTIÇA ESTADUAL", ipJusticaEstadual},
    {"SECEX / RFB", ipSecexRFB},
    {"CONFAZ", ipCONFAZ},
    {"OUTROS", ipOutros},
};

// The digit and hyphen are part of the text, as nothing is put in front of it later.
inline constexpr CodeRow<TpcnCondicaoVeiculo> VeiculosCondicao[] = {
    {"1-ACABADO", cvAcabado},
    {"2-INACABADO", cvInacabado},
    {"3-SEMI-ACABADO", cvSemiAcabado},
};

// The row with prefix 0 stands last, which does not affect printing because the search goes by
// member and not by position.
inline constexpr CodeRow<TpcnTipoOperacao> VeiculosTipoOper[] = {
    {"1-VENDA CONCESSIONÁRIA", toVendaConcessionaria},
    {"2-FAT. DIRETO CONS. FINAL", toFaturamentoDireto},
    {"3-VENDA DIRETA", toVendaDireta},
    {"0-OUTROS", toOutros},
};

// The prefixes start at 0 here, not at 1 as in the vehicle condition texts.
inline constexpr CodeRow<TpcnTipoArma> ArmaTipo[] = {
    {"0-USO PERMITIDO", taUsoPermitido},
    {"1-USO RESTRITO", taUsoRestrito},
};
// Freight mode as printed: layout 4.00 names the parties differently from the earlier layouts.
struct ModFreteDescricaoRow {
  // Search key. The first row with the member is used, whereas a repeated member in a CodeRow
  // table takes the last one.
  TpcnModalidadeFrete modalidade;
  std::string_view ateVe310;  // ve200, ve300, ve310
  // Chosen for ve400 alone, so a further layout version would print ateVe310 until
  // modFreteToDesStr is changed too.
  std::string_view ve400;
};

// Both texts are filled in even where they agree; only modes 0 and 1 differ between layouts. For
// example, mfContaDestinatario prints "1 - DESTINATARIO" in ve400 and "1 - DEST/REM" otherwise. A
// member without a row prints as empty text.
inline constexpr ModFreteDescricaoRow ModFreteDescricao[] = {
    {mfContaEmitente, "0 - EMITENTE", "0 - REMETENTE"},
    {mfContaDestinatario, "1 - DEST/REM", "1 - DESTINATARIO"},
    {mfContaTerceiros, "2 - TERCEIROS", "2 - TERCEIROS"},
    {mfProprioRemetente, "3 - PROP/REMT", "3 - PROP/REMT"},
    {mfProprioDestinatario, "4 - PROP/DEST", "4 - PROP/DEST"},
    {mfSemFrete, "9 - SEM FRETE", "9 - SEM FRETE"}};

// Vehicle identification number: remarked or normal (exact letters).
inline constexpr MapRow<std::string_view, std::string_view> VeiculosVin[] = {
    {"R", "R-REMARCADO"}, {"N", "N-NORMAL"}};

}  // namespace fiscal::tabelas
