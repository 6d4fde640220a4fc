/*
 * Builds one filled-in sample object per record type for tests to use as known input. Each
 * function fills a fresh local and returns it by value, so a caller can change its copy without
 * affecting another test. Any field not assigned keeps what the type's own default initialisation
 * gives it. The same client, product code and document numbers recur across functions, so editing
 * a value in one can break a match with another. Formatting varies too: identifiers come with or
 * without punctuation, and some strings carry outer blanks.
 */
#include "sintegra_fixtures.h"

namespace sintegra::fixtures {

namespace {
// Punctuated form, 18 characters for 14 digits. registro88D, registro88SP03 and registro88STITNF
// spell the same number as bare digits, so a change here must be repeated there.
const char* const kCliente = "98.765.432/0001-10";
}  // namespace

Registro10 registro10() {
  Registro10 r;
  r.CNPJ = "12.345.678/0001-90";
  r.Inscricao = "ISENTO";
  // Accented letters make byte length differ from character count. In UTF-8, the city below has 9
  // characters but 10 bytes, which matters to code that pads or cuts to a fixed width.
  r.RazaoSocial = "Padaria Pão Quente Comércio de Alimentos Ltda";
  r.Cidade = "São Paulo";
  r.Estado = "SP";
  r.Telefone = "(11) 3333-4444";
  r.DataInicial = DateTime(2024, 1, 1);
  r.DataFinal = DateTime(2024, 12, 31);
  r.CodigoConvenio = "3";
  r.NaturezaInformacoes = "3";
  r.FinalidadeArquivo = "1";
  return r;
}

Registro11 registro11() {
  Registro11 r;
  r.Endereco = "Rua das Flores";
  r.Numero = "123";
  r.Bairro = "Centro";
  r.Cep = "01234-567";
  r.Responsavel = "RESPONSAVEL";
  r.Telefone = "1111111111";
  return r;
}

Registro50 registro50() {
  Registro50 r;
  r.CPFCNPJ = kCliente;
  r.Inscricao = "ISENTO";
  r.DataDocumento = DateTime(2024, 3, 15);
  r.UF = "SP";
  r.Modelo = "1";
  r.Serie = "1";
  r.Numero = "1234567";
  r.Cfop = "2.102";
  r.EmissorDocumento = "T";
  r.ValorContabil = 1500.5;
  // Three decimals here, a negative amount in Isentas and a zero in Outras put three different
  // numeric cases into one record.
  r.BasedeCalculo = 1234567.891;
  r.Icms = 270.09;
  r.Isentas = -12.5;
  r.Outras = 0;
  r.Aliquota = 18;
  r.Situacao = "N";
  return r;
}

Registro51 registro51() {
  Registro51 r;
  r.CPFCNPJ = kCliente;
  r.Inscricao = "123456789";
  r.DataDocumento = DateTime(2024, 2, 1);
  r.Estado = "MG";
  r.Serie = "2";
  r.Numero = "45";
  r.CFOP = "1.101";
  r.ValorContabil = 100;
  r.ValorIpi = 5.55;
  r.ValorOutras = 2;
  r.ValorIsentas = 1;
  r.Situacao = "S";
  return r;
}

Registro53 registro53() {
  Registro53 r;
  r.CPFCNPJ = kCliente;
  r.Inscricao = "123456789";
  r.DataDocumento = DateTime(2024, 2, 2);
  r.Estado = "RJ";
  r.Modelo = "55";
  // The blanks around the digit are part of the value; removing them makes this the same series as
  // in registro50.
  r.Serie = " 1 ";
  r.Numero = "77";
  r.CFOP = "5.405";
  r.Emitente = "P";
  r.BaseST = 200;
  r.IcmsRetido = 36;
  // The double literal 0.285 is stored slightly below its decimal value, so rounding the binary
  // value to cents gives 0.28, while rounding the decimal half up gives 0.29.
  r.Despesas = 0.285;
  r.Situacao = "N";
  r.CodigoAntecipacao = "1";
  return r;
}

Registro54 registro54() {
  Registro54 r;
  r.CPFCNPJ = kCliente;
  r.Modelo = "55";
  r.Serie = "1";
  r.Numero = "1234";
  r.CFOP = "5.102";
  r.CST = "000";
  r.NumeroItem = 1;
  r.Codigo = "PROD-01";
  r.Descricao = "Refrigerante";
  r.Quantidade = 2.5;
  // Like 0.285 in registro53, both 1.005 and the 2.675 below are stored just under the half cent.
  // Changing them to exact values such as 1.25 would lose that rounding case.
  r.Valor = 1.005;
  r.BasedeCalculo = 2.675;
  r.Aliquota = 18;
  return r;
}

Registro56 registro56() {
  Registro56 r;
  r.Cnpj = kCliente;
  r.Modelo = "55";
  r.Serie = "1";
  // Model, series, number, CFOP, CST and item number equal those of registro54, but the product
  // code differs.
  r.Numero = "1234";
  r.Cfop = "5.102";
  r.Cst = "000";
  r.NumeroItem = 1;
  r.Codigo = "VEIC-01";
  r.TipoOperacao = "1";
  r.CnpjConcessionaria = "11.222.333/0001-44";
  r.Ipi = 5;
  r.Chassi = "9BWZZZ377VT004251";
  return r;
}

Registro55 registro55() {
  Registro55 r;
  // Same number as in registro10, here without punctuation.
  r.CNPJ = "12345678000190";
  r.Inscricao = "110042490114";
  r.DataPagamento = DateTime(2024, 4, 10);
  r.UF = "SP";
  r.UFFavorecida = "MG";
  r.Banco = 1;
  r.Agencia = 1234;
  r.Numero = "GNRE-998877";
  r.Valor = 321.99;
  r.Vencimento = DateTime(2024, 4, 15);
  r.MesAno = "032024";
  r.NumeroConvenio = "PROT 41/2008";
  return r;
}

Registro60M registro60M() {
  Registro60M r;
  r.Emissao = DateTime(2024, 3, 1);
  // Differs from the serial in registro60A, registro60D and registro60I only by its outer blanks.
  // All four also share the date, so they describe the same machine and day once the blanks are
  // removed.
  r.NumSerie = " BE0123456789 ";
  r.NumOrdem = 1;
  r.ModeloDoc = "2D";
  r.CooInicial = 100;
  r.CooFinal = 180;
  r.CRZ = 12;
  r.CRO = 1;
  r.VendaBruta = 4567.8;
  r.ValorGT = 123456.78;
  return r;
}

Registro60A registro60A() {
  Registro60A r;
  r.Emissao = DateTime(2024, 3, 1);
  r.NumSerie = "BE0123456789";
  // The rate is text in this family and its form varies: "18,00" here, "F" in registro60D, "T18"
  // in registro60I and "1800" in registro60R.
  r.StAliquota = "18,00";
  r.Valor = 1000;
  return r;
}

Registro60D registro60D() {
  Registro60D r;
  r.Emissao = DateTime(2024, 3, 1);
  r.NumSerie = "BE0123456789";
  r.Codigo = "7891234567895";
  r.Quantidade = 3.5;
  r.Valor = 10.5;
  r.BaseDeCalculo = 10.5;
  r.StAliquota = "F";
  return r;
}

Registro60I registro60I() {
  Registro60I r;
  r.Emissao = DateTime(2024, 3, 1);
  r.NumSerie = "BE0123456789";
  r.ModeloDoc = " 2D ";
  r.Cupom = "4567";
  r.Item = 3;
  r.Codigo = "ABC";
  r.Quantidade = 1;
  r.Valor = 9.99;
  r.BaseDeCalculo = 9.99;
  r.StAliquota = "T18";
  // 18% of 9.99 is 1.7982, which is 1.80 when rounded to cents.
  r.ValorIcms = 1.8;
  return r;
}

Registro60R registro60R() {
  Registro60R r;
  // Five characters, with no leading zero, where registro55 and registro61R hold the six-character
  // "032024".
  r.MesAno = "32024";
  r.Codigo = "ABC";
  r.Qtd = 100;
  r.Valor = 999.99;
  r.Aliquota = "1800";
  return r;
}

Registro61 registro61() {
  Registro61 r;
  r.Emissao = DateTime(2024, 3, 5);
  r.Modelo = "02";
  // Trailing blanks here and a SubSerie made only of blanks tell apart code that trims from code
  // that copies the text as it stands.
  r.Serie = "U  ";
  r.SubSerie = "  ";
  r.NumOrdemInicial = 1234567;
  r.NumOrdemFinal = 12;
  r.Valor = 1000;
  r.BaseDeCalculo = 1000;
  // The product is an integer, 18000, and the 100.0 makes the division floating point, giving
  // 180.0.
  r.ValorIcms = 1000 * 18 / 100.0;
  r.Aliquota = 18;
  return r;
}

Registro61R registro61R() {
  Registro61R r;
  r.MesAno = "032024";
  r.Codigo = "22021000";
  r.Qtd = 12.345;
  r.Valor = 60;
  r.BaseDeCalculo = 60;
  r.Aliquota = 18;
  return r;
}

Registro70 registro70() {
  Registro70 r;
  r.CPFCNPJ = kCliente;
  r.Inscricao = "ISENTO";
  r.DataDocumento = DateTime(2024, 5, 1);
  r.UF = "PR";
  r.Modelo = "8";
  // Five characters, while registro71 has "U" for a document with the same client, model, number,
  // date and state.
  r.Serie = "UNICA";
  r.SubSerie = "123";
  r.Numero = "9876";
  r.Cfop = "1.353";
  r.ValorContabil = 250;
  r.BasedeCalculo = 250;
  r.Icms = 30;
  r.CifFobOutros = "1";
  r.Situacao = "N";
  return r;
}

Registro71 registro71() {
  Registro71 r;
  r.CPFCNPJ = kCliente;
  r.Inscricao = "ISENTO";
  r.DataDocumento = DateTime(2024, 5, 1);
  r.Modelo = "8";
  r.Serie = "U";
  r.Numero = "9876";
  r.UF = "PR";
  // An 11-digit CPF with punctuation, where kCliente supplies a 14-digit CNPJ, so this record
  // holds both identifier lengths.
  r.CPFCNPJNF = "123.456.789-09";
  r.DataNF = DateTime(2024, 4, 30);
  r.ModeloNF = "55";
  r.SerieNF = "1234";
  r.NumeroNF = "555";
  r.UFNF = "SP";
  r.ValorNF = 1000;
  return r;
}

Registro74 registro74() {
  Registro74 r;
  r.Data = DateTime(2024, 12, 31);
  r.Codigo = "PROD-01";
  r.Quantidade = 10;
  r.ValorProduto = 55.5;
  r.CodigoPosse = "1";
  r.CNPJPossuidor = "12345678000190";
  // Nine digits once the dots are removed, against twelve in registro55 and registro88D.
  r.InscricaoPossuidor = "110.042.490";
  r.UFPossuidor = "SP";
  return r;
}

Registro75 registro75() {
  Registro75 r;
  // The period equals the one in registro10, and PROD-01 below is also the product code in
  // registro54 and registro74.
  r.DataInicial = DateTime(2024, 1, 1);
  r.DataFinal = DateTime(2024, 12, 31);
  r.Codigo = "PROD-01";
  r.NCM = "22021000";
  // Two blanks on each side, with single blanks inside that belong to the text.
  r.Descricao = "  Refrigerante de cola 2 L  ";
  r.Unidade = "UN";
  r.AliquotaICMS = 18;
  r.Reducao = 33.33;
  return r;
}

Registro76 registro76() {
  Registro76 r;
  r.CPFCNPJ = kCliente;
  r.Inscricao = "ISENTO";
  // Modelo and Numero are assigned as numbers here and in registro77, while the other records that
  // have these fields use strings.
  r.Modelo = 21;
  r.Serie = "A";
  r.Numero = 123;
  r.Cfop = "5.307";
  r.TipoReceita = trTerceiros;
  r.DataDocumento = DateTime(2024, 6, 10);
  r.Uf = "SP";
  r.ValorTotal = 89.9;
  r.BasedeCalculo = 89.9;
  // 25% of 89.9 is 22.475, entered here already rounded up to 22.48.
  r.Icms = 22.48;
  r.Aliquota = 25;
  r.Situacao = "N";
  return r;
}

Registro77 registro77() {
  Registro77 r;
  r.CPFCNPJ = kCliente;
  r.Modelo = 22;
  r.Serie = "B";
  r.SubSerie = "1";
  r.Numero = 456;
  r.Cfop = "5.307";
  r.TipoReceita = trRessarcimento;
  r.NumeroItem = 2;
  r.Codigo = "SERV1";
  r.Quantidade = 1;
  r.ValorServico = 49.9;
  r.BaseDeCalculo = 49.9;
  r.Aliquota = 25;
  r.CNPJMF = "12.345.678/0001-90";
  r.NumeroTerminal = 7;
  return r;
}

Registro85 registro85() {
  Registro85 r;
  r.Declaracao = "2401234567-8";
  r.DataDeclaracao = DateTime(2024, 7, 1);
  r.NaturezaExportacao = "1";
  // registro86 repeats this value along with note number 321, its date, model and series. Change
  // them together to keep the two records about the same export.
  r.RegistroExportacao = "240123456001";
  r.Conhecimento = "BL-778899";
  r.DataConhecimento = DateTime(2024, 7, 3);
  r.TipoConhecimento = "1";
  r.Pais = "249";
  r.NumeroNotaFiscal = "321";
  r.DataNotaFiscal = DateTime(2024, 6, 30);
  r.Modelo = "55";
  r.Serie = "1";
  return r;
}

Registro86 registro86() {
  Registro86 r;
  r.RegistroExportacao = "240123456001";
  r.DataRegistro = DateTime(2024, 7, 2);
  r.CPFCNPJ = kCliente;
  r.Inscricao = "ISENTO";
  r.UF = "EX";
  r.NumeroNotaFiscal = "321";
  r.DataDocumento = DateTime(2024, 6, 30);
  r.Modelo = "55";
  r.Serie = "1";
  r.Codigo = "PROD-01";
  r.Quantidade = 100;
  r.ValorUnitario = 2.5;
  // Equals 100 units at 2.5 each, so it must follow any change to the two fields above.
  r.ValorTotalProduto = 250;
  r.Relacionamento = "1";
  return r;
}

Registro88Ean registro88Ean() {
  Registro88Ean r;
  // Too large for 32 bits, so a narrower integer field would lose digits. The final 5 is a valid
  // EAN-13 check digit: 36 + 3 * 33 = 135, and 5 more reaches 140.
  r.Codigo = 7891234567895;
  r.Descricao = "Refrigerante";
  r.Unidade = "UN";
  r.CodigoBarras = "7891234567895";
  return r;
}

Registro88EC registro88EC() {
  Registro88EC r;
  r.NomeContabilista = "Maria Contadora";
  r.CPFContabilista = "123.456.789-09";
  r.CRCContabilista = "SP-123456";
  r.TelefoneContabilista = "11988887777";
  r.EmailContabilista = "maria@contab.com.br";
  // Set to 1 here, while the matching AlteraEmpresa in registro88SF is 0, so the pair shows both
  // flag values.
  r.AlteraContabilista = 1;
  return r;
}

Registro88SF registro88SF() {
  Registro88SF r;
  r.NomeEmpresa = "Soft Ltda";
  r.CNPJEmpresa = "11.222.333/0001-44";
  r.CPFTecnico = "987.654.321-00";
  r.TelefoneEmpresa = "1133334444";
  r.EmailEmpresa = "suporte@soft.com.br";
  r.AlteraEmpresa = 0;
  return r;
}

Registro88C registro88C() {
  Registro88C r;
  r.CPFCNPJ = kCliente;
  r.Modelo = "55";
  r.Serie = "1";
  r.Numero = "1234";
  r.CFOP = "5.405";
  r.NumeroItem = 1;
  r.Codigo = "PROD-01";
  r.Quantidade = 2;
  r.BaseST = 100;
  r.ValorIcmsSTRepassar = 18;
  return r;
}

Registro88D registro88D() {
  Registro88D r;
  r.CPFCNPJ = kCliente;
  r.Inscricao = "ISENTO";
  r.UF = "SP";
  r.Modelo = "55";
  r.Serie = "1";
  r.Numero = "1234";
  r.EmissorDocumento = "P";
  r.DataDocumento = DateTime(2024, 3, 15);
  // One day after the document date. registro88SP03 uses the same two days for issue and receipt.
  r.DataSaidaEntrada = DateTime(2024, 3, 16);
  r.CNPJLocalSaida = "12345678000190";
  r.UFLocalSaida = "SP";
  r.IeLocalSaida = "110.042.490.114";
  r.CNPJLocalEntrega = "98765432000110";
  r.UFLocalEntrega = "MG";
  r.IeLocalEntrega = "ISENTO";
  return r;
}

Registro88E registro88E() {
  Registro88E r;
  r.CPFCNPJ = kCliente;
  r.Inscricao = "ISENTO";
  r.CodigoInformate = "INF-1";
  r.CodigoSefaz = "SEFAZ-2";
  return r;
}

Registro88T registro88T() {
  Registro88T r;
  r.CPFCNPJ = kCliente;
  r.DataDocumento = DateTime(2024, 3, 15);
  r.UF = "SP";
  r.Modelo = "55";
  r.Serie = "1";
  r.Numero = "1234";
  r.EmissorDocumento = "P";
  r.CifFob = "1";
  r.CPFCNPJFrete = "11.222.333/0001-44";
  r.UFFrete = "SP";
  r.IeFrete = "ISENTO";
  r.Modal = 1;
  r.Placa1 = "ABC1D23";
  r.UFPlaca1 = "SP";
  return r;
}

Registro88SP02 registro88SP02() {
  Registro88SP02 r;
  r.DataEstoque = DateTime(2024, 12, 31);
  r.CodProduto = "PROD-01";
  r.Descricao = "Refrigerante";
  r.UnidadeMedida = "UN";
  r.Quantidade = 10;
  r.ValorUnitario = 5.55;
  // 10 units at 5.55 give 55.5, the same quantity, amount, date and product as registro74.
  r.ValorTotal = 55.5;
  r.CodigoPosse = "1";
  r.Cnpj = "12345678000190";
  r.Ie = "110042490114";
  r.Uf = "SP";
  return r;
}

Registro88SP03 registro88SP03() {
  Registro88SP03 r;
  r.Cnpj = "98765432000110";
  r.Ie = "ISENTO";
  r.DataRecebimento = DateTime(2024, 3, 16);
  r.Uf = "MG";
  r.Modelo = "55";
  r.Serie = "1";
  r.Numero = "1234";
  // Without the dot that the CFOP has in records such as registro50; registro88STITNF also leaves
  // it out.
  r.Cfop = "1102";
  r.Emitente = "T";
  r.ValorTotal = 100;
  r.BaseCalculo = 100;
  // 12% of the base of 100; the separate AliquotaInterna of 18 does not enter into this amount.
  r.ValorIcms = 12;
  r.Aliquota = 12;
  r.Situacao = "N";
  r.BeneficioFiscal = "0";
  r.AliquotaInterna = 18;
  r.DataEmissao = DateTime(2024, 3, 15);
  r.MicroEmpresa = "N";
  return r;
}

Registro88STES registro88STES() {
  Registro88STES r;
  r.CNPJ = "12345678000190";
  r.DataInventario = DateTime(2024, 12, 31);
  r.CodigoProduto = "123";
  r.Quantidade = 10.5;
  r.VlrICMSST = 3.5;
  r.VlrICMSOP = 1.25;
  return r;
}

Registro88STITNF registro88STITNF() {
  Registro88STITNF r;
  r.CNPJ = "98765432000110";
  r.Modelo = "55";
  r.Serie = "1";
  r.Numero = "1234";
  r.CFOP = "1403";
  r.CST = "060";
  r.NumeroItem = 1;
  r.DataEntrada = DateTime(2024, 3, 16);
  r.CodigoProduto = "123";
  r.Quantidade = 2;
  r.VlrProduto = 20;
  r.BaseICMSOP = 20;
  r.BaseICMSST = 26;
  r.AliquotaICMSST = 18;
  r.AliquotaICMSOP = 12;
  // 44 digits that embed 2403 for the year and month, then model 55, series 001 and number
  // 000001234. These agree with the fields above, so a new number, series or date needs a new key.
  r.ChaveNFE = "35240312345678000190550010000012341000012345";
  return r;
}

}  // namespace sintegra::fixtures
