-- Installation data: the rows the program expects to find in a new database.
-- Loaded after schema.sql and seed_cidades.sql (see load-order.txt).

-- Payment type 0 is cash: the key column counts up from 1 unless zero is taken literally. The
-- session's mode is put back at the end of the file.
SET @seed_sql_mode = @@SESSION.sql_mode;
SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_AUTO_VALUE_ON_ZERO');

-- The application parameters (one row): no bar-code reader, 80 mm receipts, the quantity asked
-- after each product, product searches by description, payment confirmation on, warn 30 days
-- before the certificate expires, issuer 1.
INSERT INTO parametros (ciarede, ciaempresa, idemitente, leitorcodigobarra, tipoimpressora, umnota,
                        pesquisapreferencia, imprimilogo, imprimiCnpj, confirmapagamento,
                        confirmacpfnota, impressora, certificadodia)
VALUES (1, 1, 1, 'N', 0, 0, 1, 'N', 'N', 'S', 'N', '', 30);

-- The issuing company: a placeholder for the shop to replace with its own data (the CNPJ and the
-- state registration are valid test numbers, not those of a real company). Simples Nacional.
INSERT INTO emitente (NFE_EMITENTE_ID, CPF_CNPJ, INSC_EST, RAZAO_SOCIAL, FANTASIA, TELEFONE, CEP,
                      LOGRADOURO, NUMERO, COMPLEMENTO, BAIRRO, COD_CIDADE, CIDADE, UF, COD_PAIS,
                      PAIS, IEST, CNAE, CRT, IM, CERTIFICADO_NUMSERIE, EMAIL, TRIB_FED, TRIB_EST,
                      INFO_COMP, CONTADOR_CPFCNPJ, LOGOMARCA)
VALUES (1, '11222333000181', '110042490114', 'EMPRESA DEMONSTRACAO LTDA', 'EMPRESA DEMONSTRACAO',
        '1130000000', '01001000', 'PRACA DA SE', '100', '', 'SE', 3550308, 'São Paulo', 'SP', 1058,
        'BRASIL', '', 4789099, 1, '', '', '', 0, 0, '', '', '');

-- The administrator (level 1 "Total"). Its password is its server account's, made by
-- scripts/dbserver.sh (see the README); nothing in this row opens anything.
INSERT INTO usuario (USUARIO_ID, NOME_USER, LOGIN_USER, SENHA_USER, PERMISSAO, ATIVO, ACESSO,
                     FUNCIONARIO_ID, CIAEMPRESA_ID, CIAREDE)
VALUES (1, 'Administrador', 'admin', NULL, 1, 'S', 0, 0, 0, 0);

-- Payment types. The NFC-e sends a type's id as its payment-means code (tPag), so ids 1 to 99
-- follow that code list. The commercial notes and the cash box take id 0 as cash (new notes
-- start with it; the cash box adds up the id-0 rows), which is no tPag code: it stays beside
-- id 1, the cash of the NFC-e. Id 5 is the store credit of the notes (first due date, booklet),
-- which is also tPag 05. PARCELAS is the most instalments a note offers (0: the note writes no
-- instalment); IDENTIFICA_CREDIARIO marks the store credit.
INSERT INTO tipopag (TIPOPAG_ID, DESCRICAO, TIPO, IDENTIFICA_CREDIARIO, PARCELAS) VALUES
  (0, 'Dinheiro', 1, 0, 1),
  (1, 'Dinheiro (NFC-e)', 1, 0, 1),
  (2, 'Cheque', 1, 0, 6),
  (3, 'Cartão de Crédito', 1, 0, 12),
  (4, 'Cartão de Débito', 1, 0, 1),
  (5, 'Crédito Loja', 1, 1, 12),
  (10, 'Vale Alimentação', 1, 0, 1),
  (11, 'Vale Refeição', 1, 0, 1),
  (12, 'Vale Presente', 1, 0, 1),
  (13, 'Vale Combustível', 1, 0, 1),
  (14, 'Duplicata Mercantil', 1, 0, 12),
  (15, 'Boleto Bancário', 1, 0, 12),
  (16, 'Depósito Bancário', 1, 0, 1),
  (17, 'Pagamento Instantâneo (PIX)', 1, 0, 1),
  (18, 'Transferência Bancária, Carteira Digital', 1, 0, 1),
  (19, 'Fidelidade, Cashback, Crédito Virtual', 1, 0, 1),
  (90, 'Sem Pagamento', 1, 0, 0),
  (99, 'Outros', 1, 0, 1);

-- Reserved people (ids below 5, which the people list refuses to change). Person 1 is the default
-- customer of new notes and of the point of sale: an unidentified consumer, so without a document
-- (an NFC-e for it carries no recipient); it lives in the issuer's city, so the person search,
-- which needs a city, finds it. Ids 2 to 4 only keep their numbers and stay inactive.
INSERT INTO cadastro (CADASTRO_ID, NOME, CPF_CNPJ, CIDADE_ID, DATACAD, ATIVO, TIPO_PESSOA, SOCPF)
SELECT 1, 'CONSUMIDOR FINAL', '', CIDADE_ID, CURDATE(), 'S', 0, 'N'
  FROM cidades WHERE COD_IBGE_CIDADE = 3550308;
INSERT INTO cadastro (CADASTRO_ID, NOME, CPF_CNPJ, CIDADE_ID, DATACAD, ATIVO, TIPO_PESSOA, SOCPF)
VALUES (2, 'RESERVADO', '', 0, CURDATE(), 'N', 0, 'N'),
       (3, 'RESERVADO', '', 0, CURDATE(), 'N', 0, 'N'),
       (4, 'RESERVADO', '', 0, CURDATE(), 'N', 0, 'N');

-- Reserved products (ids 1 to 5, which the product list never shows): inactive placeholders, so
-- the products of the shop start at 6.
INSERT INTO produto (produto_id, nItem, cProd, xProd, DESCRICAO, uCom, uTrib, indTot, xPed,
                     tributado, grupo, PRECO, VALORCUSTO, ativo) VALUES
  (1, '0', '1', 'PRODUTO RESERVADO', 'RESERVADO', 'UN', 'UN', '1', '1', 'N', 'Geral', 0, 0, 'N'),
  (2, '0', '2', 'PRODUTO RESERVADO', 'RESERVADO', 'UN', 'UN', '1', '2', 'N', 'Geral', 0, 0, 'N'),
  (3, '0', '3', 'PRODUTO RESERVADO', 'RESERVADO', 'UN', 'UN', '1', '3', 'N', 'Geral', 0, 0, 'N'),
  (4, '0', '4', 'PRODUTO RESERVADO', 'RESERVADO', 'UN', 'UN', '1', '4', 'N', 'Geral', 0, 0, 'N'),
  (5, '0', '5', 'PRODUTO RESERVADO', 'RESERVADO', 'UN', 'UN', '1', '5', 'N', 'Geral', 0, 0, 'N');

-- Note 1 is left out of the note searches and the sales reports, so real notes start at 2.
ALTER TABLE nota AUTO_INCREMENT = 2;

-- Numbering and defaults of issuer 1: NF-e (TIPOIMPRESSAO 1, model 55) and NFC-e (TIPOIMPRESSAO 4,
-- model 65), series 1, no number used yet, exit notes, normal emission, homologation environment
-- (TIPOAMB 1) until the shop is accredited, paid in cash (the NFC-e default type is tPag 01).
-- Default goods taxes for Simples Nacional: CSOSN 102 (list position 2), PIS, COFINS and IPI
-- situation 99.
INSERT INTO nfe_info (NFE_INFO_ID, NUMERO, NATOP, MODELO, SERIE, TIPONF, TIPOEMISSAO, IND_PAG,
                      FINNFE, NFE_EMITENTE_ID, ICMS_ALIQUOTA, IPI_ALIQUOTA, NATOP2, TIPOIMPRESSAO,
                      TIPOAMB, TIPOPAG, INFO_ICMS_ALIQ, INFO_ICMS_CST, INFO_ICMS_CSOSN,
                      INFO_IPI_ALIQ, INFO_IPI_CST, INFO_PIS_ALIQ, INFO_PIS_CST, INFO_COFINS_ALIQ,
                      INFO_COFINS_CST) VALUES
  (1, 0, 'VENDA DE MERCADORIA', 55, 1, 1, 0, 0, 0, 1, 0, 0, '', 1, 1, 1, 0, 0, 2, 0, 99, 0, 99, 0, 99),
  (2, 0, 'VENDA DE MERCADORIA', 65, 1, 1, 0, 0, 0, 1, 0, 0, '', 4, 1, 1, 0, 0, 2, 0, 99, 0, 99, 0, 99);

-- Common operation codes (TIPO 1 exit, 0 entry): sale, purchase, sale under tax substitution,
-- return of a purchase.
INSERT INTO nfe_cfop (NFE_CFOP_ID, TIPO, DENTRO, FORA) VALUES
  (1, 1, '5102', '6102'),
  (2, 0, '1102', '2102'),
  (3, 1, '5405', '6404'),
  (4, 1, '5202', '6202');

SET SESSION sql_mode = @seed_sql_mode;
