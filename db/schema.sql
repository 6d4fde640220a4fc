-- Schema of the program's database.
--
-- Loaded into the current database (the script names none, so it serves the installation's
-- corvanexdb as well as the tests' own databases) by scripts/dbserver.sh and by the program's
-- script runner, both of which read the DELIMITER lines as the mariadb client does.
--
-- The server runs with lower_case_table_names=1: the program's SQL writes table names in any case
-- (nota, NOTA, Nota) and they are stored in lower case; column names never depend on case.
-- Text is utf8mb4 with the case-insensitive utf8mb4_general_ci collation, so logins and searches
-- compare without regard to letter case, as the program expects.
--
-- Keys: for the tables the program fills itself, it reads the next AUTO_INCREMENT value from
-- information_schema just before the insert and writes it into the key; for the others it leaves
-- the key to the database. Both kinds therefore carry AUTO_INCREMENT.
--
-- Text longer than a column is cut to the column's length by the program before it is stored
-- (the stock origin codes rely on that); the server stays in strict mode and refuses anything
-- longer.
--
-- No foreign keys: a product save stores its stock movement before the product row.

-- ---------------------------------------------------------------------------------------------
-- Configuration and users

-- The single row of application parameters (the program always reads the first row).
CREATE TABLE parametros (
  ciarede INT,
  ciaempresa INT,
  idemitente INT,
  leitorcodigobarra VARCHAR(1),
  tipoimpressora INT,
  umnota INT,
  pesquisapreferencia INT,
  imprimilogo VARCHAR(1),
  imprimiCnpj VARCHAR(1),
  confirmapagamento VARCHAR(1),
  confirmacpfnota VARCHAR(1),
  impressora VARCHAR(30),
  certificadodia INT,
  -- the station that makes the exit backup: its identifier (estacao.id), the computer's name and
  -- the date it was named (written by vondrel_estacao_backup alone)
  BACKUP_ESTACAO VARCHAR(64) NULL,
  BACKUP_ESTACAO_NOME VARCHAR(100) NULL,
  BACKUP_ESTACAO_DESDE DATE NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ACESSO counts logins with "ACESSO = ACESSO + 1"; the user editor inserts new users without it,
-- so it starts at 0 rather than NULL (NULL + 1 would stay NULL for ever).
CREATE TABLE usuario (
  USUARIO_ID INT NOT NULL AUTO_INCREMENT,
  NOME_USER VARCHAR(95) NOT NULL,
  LOGIN_USER VARCHAR(45),
  -- the salted hash of the password, never the password (platform/senha_hash.h)
  SENHA_USER VARCHAR(255),
  PERMISSAO INT,
  ATIVO VARCHAR(1),
  ACESSO INT DEFAULT 0,
  FUNCIONARIO_ID INT,
  CIAEMPRESA_ID INT,
  CIAREDE INT,
  -- the user's server account (vondrel_conta of the login), written by the account routines and
  -- scripts/dbserver.sh alone; NULL until the account is made
  CONTA VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin NULL,
  PRIMARY KEY (USUARIO_ID),
  -- the login window finds a user by login: one user per login (compared without regard to case)
  UNIQUE KEY uk_usuario_login (LOGIN_USER),
  UNIQUE KEY uk_usuario_conta (CONTA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The audit log: appended only.
CREATE TABLE arquivolog (
  ARQUIVOLOG_ID INT NOT NULL AUTO_INCREMENT,
  AGENTE_ID INT,
  ACAO VARCHAR(100),
  VALOR DOUBLE,
  CAMPOSTRING VARCHAR(900),
  CAMPOFLOAT DOUBLE,
  DATA DATE,
  HORA DATE,
  CAMPOCHAR VARCHAR(100),
  CAMPOID INT,
  PRIMARY KEY (ARQUIVOLOG_ID),
  -- the point of sale's marks of sales whose outcome was unknown, read at every F9
  KEY idx_arquivolog_acao (ACAO, CAMPOID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------------------------
-- People, places, issuer

-- Ids below 5 are reserved rows (1 is the default customer of new notes).
-- SOCPF defaults to 'S': the point of sale inserts the customers it knows only by a typed CPF
-- without naming the column, while the person editor and the XML import always write 'N'.
CREATE TABLE cadastro (
  CADASTRO_ID INT NOT NULL AUTO_INCREMENT,
  NOME VARCHAR(90) NOT NULL,
  EST_CIVIL VARCHAR(20),
  SEXO VARCHAR(20),
  RG VARCHAR(20),
  CPF_CNPJ VARCHAR(18) NOT NULL,
  ENDERECO VARCHAR(100),
  BAIRRO VARCHAR(45),
  CIDADE_ID INT,
  CEP VARCHAR(10),
  TELEFONE VARCHAR(20),
  EMAIL VARCHAR(90),
  DATAEXP DATE,
  NASCIMENTO DATE,
  FICHATEC LONGBLOB,
  CELULAR VARCHAR(15),
  TELEFONE2 VARCHAR(20),
  DATACAD DATE,
  INSCEST VARCHAR(30),
  ISUF VARCHAR(20),
  LOGRADOURO VARCHAR(80),
  NUMERO VARCHAR(10),
  COMPLEMENTO VARCHAR(40),
  INFO_COMP VARCHAR(230),
  ATIVIDADE VARCHAR(45),
  ATIVO VARCHAR(1),
  FANTASIA VARCHAR(50),
  TIPO_PESSOA SMALLINT,
  SOCPF VARCHAR(1) DEFAULT 'S',
  PRIMARY KEY (CADASTRO_ID),
  -- duplicate check of the person editor, CPF look-up of the point of sale, supplier of an import
  KEY idx_cadastro_cpf_cnpj (CPF_CNPJ),
  -- the note window's customer look-up, in name order
  KEY idx_cadastro_nome (NOME)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The municipalities (read only; CIDADE_ID in the order of the IBGE list), and the place abroad of
-- the NF-e layout once per country (COD_IBGE_CIDADE 9999999, UF_SIGLA 'EX', the country's code of
-- the central bank's table in COD_PAIS; seed_exterior.sql).
CREATE TABLE cidades (
  CIDADE_ID INT NOT NULL,
  NOME_CIDADE VARCHAR(120),
  COD_IBGE_CIDADE INT,
  UF_SIGLA VARCHAR(2),
  UF_IBGE INT,
  COD_PAIS INT,
  PAIS VARCHAR(60),
  NOME_UF VARCHAR(75),
  PRIMARY KEY (CIDADE_ID),
  -- IBGE code to city id (imports, postal-code look-up)
  KEY idx_cidades_cod_ibge (COD_IBGE_CIDADE)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The older city table of the people list and the person search (same ids as cidades).
CREATE TABLE cidade (
  CT_ID INT NOT NULL,
  CT_NOME VARCHAR(120),
  PRIMARY KEY (CT_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The issuing company: row 1, edited but never inserted by the program.
CREATE TABLE emitente (
  NFE_EMITENTE_ID INT NOT NULL,
  CPF_CNPJ VARCHAR(16),
  INSC_EST VARCHAR(15),
  RAZAO_SOCIAL VARCHAR(50),
  FANTASIA VARCHAR(30),
  TELEFONE VARCHAR(20),
  CEP VARCHAR(10),
  LOGRADOURO VARCHAR(30),
  NUMERO VARCHAR(6),
  COMPLEMENTO VARCHAR(40),
  BAIRRO VARCHAR(35),
  COD_CIDADE INT,
  CIDADE VARCHAR(40),
  UF VARCHAR(2),
  COD_PAIS INT,
  PAIS VARCHAR(6),
  IEST VARCHAR(20),
  CNAE INT,
  CRT INT,
  IM VARCHAR(20),
  CERTIFICADO_NUMSERIE VARCHAR(30),
  EMAIL VARCHAR(80),
  TRIB_FED DOUBLE,
  TRIB_EST DOUBLE,
  INFO_COMP VARCHAR(120),
  CONTADOR_CPFCNPJ VARCHAR(20),
  LOGOMARCA VARCHAR(120),
  PRIMARY KEY (NFE_EMITENTE_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Carriers of the fiscal documents.
CREATE TABLE transportadora (
  TRANSPORTADORA_ID INT NOT NULL AUTO_INCREMENT,
  NOME VARCHAR(50),
  CPF_CNPJ VARCHAR(20),
  IE VARCHAR(11),
  ENDERECO VARCHAR(50),
  CIDADE VARCHAR(40),
  UF VARCHAR(2),
  VEI_PLACA VARCHAR(10),
  VEI_UF VARCHAR(2),
  VEI_RNTC VARCHAR(15),
  CIOT VARCHAR(40),
  TRACAO VARCHAR(20),
  RENAVAM VARCHAR(20),
  TARA INT,
  CAPACIDADE_KG INT,
  CAPACIDADE_M3 INT,
  TIPO_ROD_MDFE INT,
  TIPO_CAR_MDFE INT,
  PRIMARY KEY (TRANSPORTADORA_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------------------------
-- Products and stock

-- Ids 1 to 5 are reserved rows. ativo defaults to 'S': the product editor and the XML import
-- insert new products without it.
CREATE TABLE produto (
  produto_id INT NOT NULL AUTO_INCREMENT,
  nItem VARCHAR(10),
  cProd VARCHAR(60),
  cEAN VARCHAR(30),
  xProd VARCHAR(120),
  NCM VARCHAR(8),
  uCom VARCHAR(6),
  qCom VARCHAR(22),
  vUnCom DOUBLE,
  vProd DOUBLE,
  cEANTrib VARCHAR(30),
  uTrib VARCHAR(6),
  qTrib VARCHAR(22),
  vUnTrib DOUBLE,
  vOutro DOUBLE,
  indTot VARCHAR(1),
  xPed VARCHAR(15),
  CEST VARCHAR(7),
  ICMS_orig VARCHAR(2),
  ICMS_CSON VARCHAR(10),
  ICMS_CST VARCHAR(2),
  ICMS_modBC VARCHAR(1),
  ICMS_pRedBC VARCHAR(22),
  ICMS_pICMS VARCHAR(22),
  -- CST 51: the share of the operation's ICMS deferred, in percent (0 to 100); NULL nothing deferred
  ICMS_pDif VARCHAR(22),
  PIS_CST VARCHAR(2),
  PISAliq_CST VARCHAR(2),
  PIS_pPIS VARCHAR(22),
  COFINSNT_CST VARCHAR(2),
  COFINSAliq_CST VARCHAR(2),
  COFINSAliq_vBC VARCHAR(22),
  COFINS_pCOFINS VARCHAR(22),
  cEnq VARCHAR(3),
  IPITrib_CST VARCHAR(2),
  IPITrib_vBC VARCHAR(22),
  IPI_pIPI VARCHAR(22),
  infAdProd VARCHAR(500),
  DESCRICAO VARCHAR(25),
  PRECO DOUBLE,
  VALORCUSTO DOUBLE,
  tributado VARCHAR(1),
  grupo VARCHAR(20),
  ativo VARCHAR(1) DEFAULT 'S',
  PRIMARY KEY (produto_id),
  -- product of an issued NFC-e found by its code
  KEY idx_produto_cprod (cProd),
  -- a scanned bar code, and the note window's code look-up
  KEY idx_produto_cean (cEAN),
  -- the note window's name look-up, in name order
  KEY idx_produto_descricao (DESCRICAO),
  -- the point of sale's and the note window's name look-up: active products in name order
  KEY idx_produto_ativo_descricao (ativo, DESCRICAO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The stock balance, one row per product: kept by the triggers below, only read by the program.
CREATE TABLE estoque (
  PRODUTO_ID INT NOT NULL,
  qtd_estoque DOUBLE,
  PRIMARY KEY (PRODUTO_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Stock movements: QUANTIDADE is signed (positive enters stock).
CREATE TABLE movimento_estoque (
  MOVIMENTO_ESTOQUE_ID INT NOT NULL AUTO_INCREMENT,
  PRODUTO_ID INT NOT NULL,
  DATA DATE NOT NULL,
  QUANTIDADE DOUBLE NOT NULL,
  ORIGEM VARCHAR(10) NOT NULL,
  ORIGEM_ID VARCHAR(50) NOT NULL,
  VALORCUSTO DOUBLE,
  VALORVENDA DOUBLE,
  PRIMARY KEY (MOVIMENTO_ESTOQUE_ID),
  -- a product's history and its balance
  KEY idx_movimento_estoque_produto (PRODUTO_ID),
  -- the movements of a note (deleting a sale, goods history of a person)
  KEY idx_movimento_estoque_origem (ORIGEM, ORIGEM_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------------------------
-- Notes and finance

-- Commercial notes: TIPONOTA -1 sale, 1 purchase, 0 quote.
CREATE TABLE nota (
  NOTA_ID INT NOT NULL AUTO_INCREMENT,
  CADASTRO_ID INT,
  AGENTE_ID INT,
  CAMPOI INT,
  CAMPOF DOUBLE,
  VALOR DOUBLE,
  DESCONTO DOUBLE,
  DATA DATE,
  DATA_SAIDA DATE,
  TIPONOTA SMALLINT,
  NUM_NOTA VARCHAR(12),
  CAMPOC VARCHAR(50),
  ABERTO VARCHAR(1),
  PAGO VARCHAR(1),
  TIPOPAG_ID INT,
  PRIMARY KEY (NOTA_ID),
  -- the notes of a period, every kind: the browse's "Todas" reads its pages in this order (newest
  -- first by date, number and id); the sales reports of any kind sum a period from the index alone
  KEY idx_nota_data_numero (DATA, NUM_NOTA, NOTA_ID, TIPONOTA, TIPOPAG_ID, VALOR),
  -- search by number
  KEY idx_nota_num_nota (NUM_NOTA),
  -- the notes browse and the sales reports: one kind of note over a period; the browse reads its
  -- pages in this order (newest first by date and number)
  KEY idx_nota_tipo_data_numero (TIPONOTA, DATA, NUM_NOTA),
  -- a person's notes: "Mercadorias" reads a period of them in this order (date, then number)
  KEY idx_nota_cadastro_data_numero (CADASTRO_ID, DATA, NUM_NOTA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Items of the note being entered and of quotes (NOTA_ID is the note's number).
CREATE TABLE venda_temp (
  VENDA_TEMP_ID INT NOT NULL AUTO_INCREMENT,
  PRODUTO VARCHAR(80),
  QUANTIDADE DOUBLE,
  VALORUNIT DOUBLE,
  DESCONTO DOUBLE,
  PRODUTO_ID INT,
  NOTA_ID INT,
  PRIMARY KEY (VENDA_TEMP_ID),
  KEY idx_venda_temp_nota (NOTA_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Saved items of sales and purchase notes.
CREATE TABLE movimento (
  MOVIMENTO_ID INT NOT NULL AUTO_INCREMENT,
  NOTA_ID INT NOT NULL,
  ORIGEM VARCHAR(10) NOT NULL,
  ORIGEM_ID INT NOT NULL,
  VALOR DOUBLE NOT NULL,
  QUANTIDADE DOUBLE NOT NULL,
  CHECKTIME SMALLINT,
  PRIMARY KEY (MOVIMENTO_ID),
  KEY idx_movimento_nota (NOTA_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Receivables (TIPO 1), payables (TIPO -1) and cash entries (TIPOPAG_ID 0 rows form the cash box).
CREATE TABLE financeiro (
  FINANCEIRO_ID INT NOT NULL AUTO_INCREMENT,
  NOTA_ID INT,
  CIAEMPRESA_ID INT,
  USUARIO_ID INT,
  TIPO INT,
  DESCRICAO VARCHAR(50),
  DE_ID INT NOT NULL,
  DE VARCHAR(15),
  ORIGEM VARCHAR(30),
  ORIGEM_ID INT,
  DATA_LANCAMENTO DATE,
  DATA_VENCIMENTO DATE NOT NULL,
  DATA_VENCIMENTO_ORI DATE NOT NULL,
  DATA_PAGAMENTO DATE,
  VALOR DOUBLE,
  VALORDADO DOUBLE,
  VALORJUROS DOUBLE,
  VALORMULTA DOUBLE,
  VALORACRESCIMO DOUBLE,
  VALORDESCONTO DOUBLE,
  VALORTOTAL DOUBLE,
  VALORPAGO DOUBLE,
  DETALHES LONGBLOB,
  JUROS_ID INT,
  TIPOPAG_ID INT,
  CONTA_ID INT,
  CADASTRO_ID INT,
  PARCELA INT,
  -- 1 while VALORTOTAL is not VALOR + VALORJUROS + VALORMULTA + VALORACRESCIMO (empty values
  -- counting as 0), else 0: computed by the server. The triggers financeiro_bi and financeiro_bu
  -- keep every total right, so ATUALIZA_VALORES finds its rows, normally none, through the index.
  -- Hidden from "select *" and from an insert without a column list.
  VALORTOTAL_PENDENTE TINYINT
    AS (NOT (VALORTOTAL <=> COALESCE(VALOR, 0) + COALESCE(VALORJUROS, 0)
                           + COALESCE(VALORMULTA, 0) + COALESCE(VALORACRESCIMO, 0))) STORED INVISIBLE,
  PRIMARY KEY (FINANCEIRO_ID),
  -- the finance list's order
  KEY idx_financeiro_vencimento (DATA_VENCIMENTO),
  -- the day movement and the cash box of a date
  KEY idx_financeiro_lancamento (DATA_LANCAMENTO),
  -- the rows of a note or an NFC-e sale ("NOTA_SAIDA", "NFSE"), with the type and amount the NFC-e
  -- sales report sums
  KEY idx_financeiro_origem_tipopag (ORIGEM, ORIGEM_ID, TIPOPAG_ID, VALORDADO),
  -- instalments of a note (receipt booklet, deleting a note)
  KEY idx_financeiro_nota (NOTA_ID),
  -- a person's accounts, newest due date first (a page read in order from the index)
  KEY idx_financeiro_cadastro_vencimento (CADASTRO_ID, DATA_VENCIMENTO),
  -- ATUALIZA_VALORES: the rows whose total is not the sum of their values
  KEY idx_financeiro_valortotal_pendente (VALORTOTAL_PENDENTE)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Payment types. The ids follow the NF-e payment-means codes (tPag), which the NFC-e sends as
-- they are; id 0 is the cash of the commercial notes and the cash box.
CREATE TABLE tipopag (
  TIPOPAG_ID INT NOT NULL AUTO_INCREMENT,
  DESCRICAO VARCHAR(45),
  TIPO INT,
  IDENTIFICA_CREDIARIO INT,
  PARCELAS INT,
  PRIMARY KEY (TIPOPAG_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------------------------
-- Fiscal documents

-- One row per NF-e (model 55) or NFC-e (model 65). EMITIDA: 'G' saved, 'N' key recorded and
-- sending, 'S' authorised, 'E' sending failed, 'C' cancelled, 'I' number voided.
CREATE TABLE nfe_dados (
  NFE_DADOS_ID INT NOT NULL AUTO_INCREMENT,
  NFE_EMITENTE_ID INT,
  CADASTRO_ID INT,
  NUMERO INT NOT NULL,
  LOTE VARCHAR(10),
  NATOP VARCHAR(60),
  MODELO INT,
  SERIE INT,
  DATA_EMI DATE,
  DATA_SAIDA DATE,
  DATA_ENT DATE,
  TIPONF INT,
  -- emission type, environment and purpose as ordinals (the layout's code less one: 0 normal
  -- emission, 0 production, 0 normal purpose)
  TIPOEMISSAO INT,
  TIPOAMB INT,
  TIPOIMPRESSAO INT,
  UF INT,
  CODIBGE INT,
  IND_PAG SMALLINT,
  FINNFE INT,
  ICMS_BC DOUBLE,
  VALOR_ICMS DOUBLE,
  ICMS_BCST DOUBLE,
  VALOR_ICMSST DOUBLE,
  VALOR_PRODUTOS DOUBLE,
  VALOR_FRETE DOUBLE,
  VALOR_SEGURO DOUBLE,
  VALOR_DESCONTO DOUBLE,
  VALOR_II DOUBLE,
  VALOR_IPI DOUBLE,
  VALOR_PIS DOUBLE,
  VALOR_COFINS DOUBLE,
  VALOR_OUTRO DOUBLE,
  VALOR_NF DOUBLE,
  MOD_FRETE SMALLINT,
  IA_INFCPL VARCHAR(5000),
  IA_INFADFISCO VARCHAR(300),
  IA_OBSCONT_CAMPO VARCHAR(30),
  IA_OBSCONT_TEXTO VARCHAR(80),
  IA_OBSFISCO_CAMPO VARCHAR(30),
  IA_OBSFISCO_TEXTO VARCHAR(80),
  DATA_CONTIG DATE,
  JUST_CONTIG VARCHAR(50),
  EMITIDA VARCHAR(1),
  LOCALARQUIVO VARCHAR(100),
  CHAVENFE VARCHAR(120),
  EXPORTA_UF_SAIDA VARCHAR(10),
  EXPORTA_LOCEXPORTA VARCHAR(60),
  EXPORTA_LOCDESPACHO VARCHAR(60),
  PROTOCOLO VARCHAR(20),
  CANCELADA VARCHAR(1),
  CH_NFE_REF VARCHAR(44),
  -- indFinal: 1 a sale to the final consumer, 0 a normal operation (resale, production)
  IND_FINAL SMALLINT NOT NULL DEFAULT 1,
  -- the destination state's share of an interstate sale to a final consumer who is no ICMS
  -- taxpayer: the items' sums of the poverty fund, the destination's ICMS and the origin's
  VALOR_FCP_UF_DEST DOUBLE,
  VALOR_ICMS_UF_DEST DOUBLE,
  VALOR_ICMS_UF_REMET DOUBLE,
  -- a recipient abroad: 0 an export (idDest 3, immune, with the export group), 1 a foreign consumer
  -- at the counter (a sale within the state)
  TIPO_EXTERIOR SMALLINT NOT NULL DEFAULT 0,
  PRIMARY KEY (NFE_DADOS_ID),
  -- status updates and duplicate checks by access key
  KEY idx_nfe_dados_chave (CHAVENFE),
  -- browsers, reports, archives and the Sintegra file by issue date; the day's and a period's sales
  -- (kind, situation, direction, purpose and value) read from the index alone
  KEY idx_nfe_dados_data_situacao (DATA_EMI, TIPOIMPRESSAO, EMITIDA, TIPONF, FINNFE, CANCELADA, VALOR_NF),
  -- the numbers an issuer's model and series already hold, checked when a number is taken
  KEY idx_nfe_dados_numero (NFE_EMITENTE_ID, MODELO, SERIE, NUMERO),
  -- the NF-e and NFC-e browsers: one kind of document (TIPOIMPRESSAO) over a period, newest
  -- first, read backwards a page at a time (NUMERO is the order's last column); also the NFC-e
  -- reports and the accountant's export by kind and period
  KEY idx_nfe_dados_tipo_data_numero (TIPOIMPRESSAO, DATA_EMI, NUMERO),
  -- a person's documents: "Mercadorias" reads a period of them in this order (date, then number)
  KEY idx_nfe_dados_cadastro_data_numero (CADASTRO_ID, DATA_EMI, NUMERO),
  -- the place of shipment the NF-e window proposes: the last one used, from the few notes with one
  KEY idx_nfe_dados_locexporta (EXPORTA_LOCEXPORTA, NFE_DADOS_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE nfe_produto_nota (
  NFE_PRODUTO_NOTA_ID INT NOT NULL AUTO_INCREMENT,
  NFE_DADOS_ID INT,
  NFE_PRODUTO_ID INT,
  QUANT_TRIBUT DOUBLE,
  VALOR_UND_TRIBUT DOUBLE,
  VALOR_FRETE DOUBLE,
  VALOR_SEGURO DOUBLE,
  -- the line's discount in money, beside the line's gross value (quantity x price) in VALOR_TOTAL_COM
  VALOR_DESCONTO DOUBLE,
  QUANT_COM DOUBLE,
  VALOR_UNIT_COM DOUBLE,
  VALOR_TOTAL_COM DOUBLE,
  -- the ICMS situation as the ordinal of the product editor's list (00 is 0, 10 is 1, 20 is 2, ...
  -- 70 is 10, 90 is 13), never the layout's code
  ICMS_CST INT,
  ICMS_ORIGEM INT,
  ICMS_MODBC INT,
  ICMS_VALOR_BC DOUBLE,
  ICMS_ALIQUOTA DOUBLE,
  ICMS_VALOR DOUBLE,
  -- the base reduction (CST 20 and 70) the item was declared with, in percent
  ICMS_PREDBC DOUBLE,
  ICMS_SN VARCHAR(15),
  -- the Simples Nacional situation as the ordinal of the product editor's list, in text ('1' is
  -- 101, '2' is 102, ... '10' is 900; '0' or empty none), never the layout's code
  ICMS_CSOSN VARCHAR(15),
  PIS VARCHAR(15),
  PIS_CST VARCHAR(15),
  PIS_VALOR_BC DOUBLE,
  PIS_ALIQUOTA DOUBLE,
  PIS_VALOR DOUBLE,
  COFINS VARCHAR(15),
  COFINS_CST VARCHAR(15),
  COFINS_VALOR_BC DOUBLE,
  COFINS_ALIQUOTA DOUBLE,
  COFINS_VALOR DOUBLE,
  PROD_CFOP INT,
  TOT_TRIB DOUBLE,
  NITEMPED VARCHAR(20),
  XPED VARCHAR(20),
  -- the item's ICMSUFDest group as declared (NULL: the item carried none): the base of the
  -- destination's ICMS and poverty fund, the fund's rate, the destination's internal rate, the
  -- interstate rate, the share's percentage, and the fund's, the destination's and the origin's values
  UFDEST_VALOR_BC DOUBLE,
  UFDEST_ALIQ_FCP DOUBLE,
  UFDEST_ALIQ_INTERNA DOUBLE,
  UFDEST_ALIQ_INTER DOUBLE,
  UFDEST_PERC_PARTILHA DOUBLE,
  UFDEST_VALOR_FCP DOUBLE,
  UFDEST_VALOR_ICMS DOUBLE,
  UFDEST_VALOR_ICMS_REMET DOUBLE,
  PRIMARY KEY (NFE_PRODUTO_NOTA_ID),
  KEY idx_nfe_produto_nota_dados (NFE_DADOS_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE nfe_pagamento (
  NFE_PAGAMENTO_ID INT NOT NULL AUTO_INCREMENT,
  NFE_DADOS_ID INT NOT NULL,
  NFE_TIPOPAG_ID INT,
  VALOR DOUBLE,
  PRIMARY KEY (NFE_PAGAMENTO_ID),
  -- a sale's payments, with the type and amount the day's sales sum per type
  KEY idx_nfe_pagamento_dados_tipo (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE nfe_frete (
  NFE_FRETE_ID INT NOT NULL AUTO_INCREMENT,
  TRANSPORTADORA_ID INT,
  NFE_DADOS_ID INT,
  VEI_PLACA_NFE VARCHAR(10),
  VEI_UF_NFE VARCHAR(2),
  VEI_RNTC_NFE VARCHAR(15),
  QTD_VOL INT,
  ESPECIE VARCHAR(30),
  MARCA VARCHAR(30),
  NUM_VOL VARCHAR(20),
  PESOL DOUBLE,
  PESOB DOUBLE,
  OBS VARCHAR(50),
  VSERV DOUBLE,
  VBCRET DOUBLE,
  PICMSRET DOUBLE,
  VICMSRET DOUBLE,
  CFOP VARCHAR(20),
  CMUNFG INT,
  PRIMARY KEY (NFE_FRETE_ID),
  KEY idx_nfe_frete_dados (NFE_DADOS_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE nfe_fatura (
  NFE_FATURA_ID INT NOT NULL AUTO_INCREMENT,
  NFE_DADOS_ID INT,
  NUM_FATURA VARCHAR(15),
  VALOR_ORIG DOUBLE,
  DESCONTO DOUBLE,
  VALOR_LIQ DOUBLE,
  PRIMARY KEY (NFE_FATURA_ID),
  KEY idx_nfe_fatura_dados (NFE_DADOS_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE nfe_duplicata (
  NFE_DUPLICATA_ID INT NOT NULL AUTO_INCREMENT,
  NFE_FATURA_ID INT,
  NUM_DUPLICATA VARCHAR(15),
  DATA_VENCIMENTO DATE,
  VALOR_DUPLICATA DOUBLE,
  PRIMARY KEY (NFE_DUPLICATA_ID),
  KEY idx_nfe_duplicata_fatura (NFE_FATURA_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Per issuer and document kind (TIPOIMPRESSAO 1 NF-e, 4 NFC-e): the last number used and the
-- defaults of a new document.
CREATE TABLE nfe_info (
  NFE_INFO_ID INT NOT NULL AUTO_INCREMENT,
  NUMERO INT NOT NULL,
  NATOP VARCHAR(50),
  MODELO INT,
  SERIE INT,
  TIPONF INT,
  TIPOEMISSAO INT,
  IND_PAG SMALLINT,
  FINNFE INT,
  NFE_EMITENTE_ID INT,
  ICMS_ALIQUOTA DOUBLE,
  IPI_ALIQUOTA DOUBLE,
  NATOP2 VARCHAR(50),
  TIPOIMPRESSAO INT,
  TIPOAMB INT,
  TIPOPAG INT,
  INFO_ICMS_ALIQ INT,
  INFO_ICMS_CST INT,
  INFO_ICMS_CSOSN INT,
  INFO_IPI_ALIQ INT,
  INFO_IPI_CST INT,
  INFO_PIS_ALIQ INT,
  INFO_PIS_CST INT,
  INFO_COFINS_ALIQ INT,
  INFO_COFINS_CST INT,
  PRIMARY KEY (NFE_INFO_ID),
  -- the issuer's row of a kind is locked alone while a number is taken
  KEY idx_nfe_info_emitente (NFE_EMITENTE_ID, TIPOIMPRESSAO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Operation codes (CFOP) inside (DENTRO) and outside (FORA) the issuer's state.
CREATE TABLE nfe_cfop (
  NFE_CFOP_ID INT NOT NULL AUTO_INCREMENT,
  TIPO INT,
  DENTRO VARCHAR(10),
  FORA VARCHAR(10),
  PRIMARY KEY (NFE_CFOP_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE nfe_produto_icms (
  NFE_PRODUTO_ICMS_ID INT NOT NULL AUTO_INCREMENT,
  NFE_PRODUTO_ID INT NOT NULL,
  TIPO INT,
  REGIME INT,
  ORIGEM INT,
  CST INT,
  CSOSN INT,
  MODBC INT,
  MODBCST INT,
  VALORBC DOUBLE,
  PERC_ICMS DOUBLE,
  PERC_CREDSN DOUBLE,
  VALOR_CREDSN DOUBLE,
  PERC_MVAST DOUBLE,
  PERC_REDBCST DOUBLE,
  VALOR_BCST DOUBLE,
  PERC_ICMSST DOUBLE,
  VALOR_ICMSST DOUBLE,
  PERC_REDBC DOUBLE,
  PRIMARY KEY (NFE_PRODUTO_ICMS_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The destination states' own ICMS rates, which the shop keeps and corrects in "Alíquotas por UF":
-- each state's general internal rate and its poverty fund (FCP), percent. The interstate rates
-- (4, 7, 12 %) are law and live in the program. Seeded as db/migrations/002_aliquota_uf.sql seeds it.
CREATE TABLE aliquota_uf (
  UF CHAR(2) NOT NULL,
  ALIQ_INTERNA DECIMAL(5,2) NOT NULL DEFAULT 0.00,
  ALIQ_FCP DECIMAL(5,2) NOT NULL DEFAULT 0.00,
  PRIMARY KEY (UF)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Each state's general (modal) internal ICMS rate, as its ICMS law sets it with the amendments in
-- force in 2025, and its poverty fund (FCP) where the fund adds to every operation rather than to a
-- list of goods (a fund charged only on listed goods, such as beverages or cosmetics, is no general
-- rate and is seeded 0):
--   AC 19     Lei Complementar 55/1997 (AC), art. 17
--   AL 19     Lei 5.900/1996 (AL), art. 17; its FECOEP (Lei 6.558/2004) not stated here: 0
--   AM 20     Lei Complementar 19/1997 (AM), art. 12
--   AP 18     Lei 400/1997 (AP), art. 29
--   BA 20,5   Lei 7.014/1996 (BA), art. 15
--   CE 20     Lei 12.670/1996 (CE), art. 44
--   DF 20     Lei 1.254/1996 (DF), art. 18
--   ES 17     Lei 7.000/2001 (ES), art. 20
--   GO 19     Lei 11.651/1991 (GO, Código Tributário Estadual), art. 20
--   MA 23     Lei 7.799/2002 (MA), art. 23 (rate of 2025; to be checked, see the README)
--   MG 18     Lei 6.763/1975 (MG), art. 42
--   MS 17     Lei 1.810/1997 (MS), art. 41
--   MT 17     Lei 7.098/1998 (MT), art. 14
--   PA 19     Lei 5.530/1989 (PA), art. 12
--   PB 20     Lei 6.379/1996 (PB), art. 11
--   PE 20,5   Lei 15.730/2016 (PE), art. 15; its FECEP share not stated apart: 0
--   PI 22,5   Lei 8.558/2024 (PI) (rate of 2025; to be checked, see the README)
--   PR 19,5   Lei 11.580/1996 (PR), art. 14
--   RJ 20 + FCP 2   Lei 2.657/1996 (RJ), art. 14; FECP: Lei 4.056/2002 (RJ), art. 2
--   RN 20     Lei 6.968/1996 (RN), art. 27 (rate of 2025; to be checked, see the README)
--   RO 19,5   Lei 688/1996 (RO), art. 27
--   RR 20     Lei 59/1993 (RR), art. 17
--   RS 17     Lei 8.820/1989 (RS), art. 27
--   SC 17     Lei 10.297/1996 (SC), art. 19
--   SE 19     Lei 3.796/1996 (SE), art. 39; its FECP not stated here: 0
--   SP 18     Lei 6.374/1989 (SP), art. 34
--   TO 20     Lei 1.287/2001 (TO), art. 27
-- Rates change by law: the shop corrects a row in "Alíquotas por UF" (Informações da NF-e).
INSERT INTO aliquota_uf (UF, ALIQ_INTERNA, ALIQ_FCP) VALUES
  ('AC', 19.00, 0.00),
  ('AL', 19.00, 0.00),
  ('AM', 20.00, 0.00),
  ('AP', 18.00, 0.00),
  ('BA', 20.50, 0.00),
  ('CE', 20.00, 0.00),
  ('DF', 20.00, 0.00),
  ('ES', 17.00, 0.00),
  ('GO', 19.00, 0.00),
  ('MA', 23.00, 0.00),
  ('MG', 18.00, 0.00),
  ('MS', 17.00, 0.00),
  ('MT', 17.00, 0.00),
  ('PA', 19.00, 0.00),
  ('PB', 20.00, 0.00),
  ('PE', 20.50, 0.00),
  ('PI', 22.50, 0.00),
  ('PR', 19.50, 0.00),
  ('RJ', 20.00, 2.00),
  ('RN', 20.00, 0.00),
  ('RO', 19.50, 0.00),
  ('RR', 20.00, 0.00),
  ('RS', 17.00, 0.00),
  ('SC', 17.00, 0.00),
  ('SE', 19.00, 0.00),
  ('SP', 18.00, 0.00),
  ('TO', 20.00, 0.00);

-- ---------------------------------------------------------------------------------------------
-- Imported supplier notes: every value as text, each column named after the NF-e tag it holds.
--
-- Every column the import writes is at least as long as the NF-e 4.00 layout lets the value of its
-- tag be (amounts, rates, quantities and unit values 22 characters), since the program fits text
-- to the column before storing it: a note from any issuer is stored whole. The header's names and
-- addresses are TEXT, so the row stays within the storage engine's in-page size. Columns the
-- import never writes keep their compact sizes.

-- One row per imported note, identified by its access key.
CREATE TABLE import_nfe_dados (
  versao1 VARCHAR(20),
  ds VARCHAR(34),
  xsi VARCHAR(41),
  versao2 VARCHAR(4),
  infNFe_Id VARCHAR(47) NOT NULL,
  cUF VARCHAR(2),
  cNF VARCHAR(8),
  natOp TEXT,
  `mod` VARCHAR(2),
  serie VARCHAR(3),
  nNF VARCHAR(9),
  dhEmi VARCHAR(25),
  dhSaiEnt VARCHAR(25),
  -- The day the shop took the note's goods in (the import's "Salvar"); empty while the note was
  -- only read. The month's Sintegra reads the period's purchases by it.
  DATA_ENTRADA DATE NULL,
  tpNF VARCHAR(1),
  idDest VARCHAR(1),
  cMunFG1 VARCHAR(7),
  tpImp VARCHAR(1),
  tpEmis VARCHAR(1),
  cDV VARCHAR(1),
  tpAmb1 VARCHAR(1),
  finNFe VARCHAR(1),
  indFinal VARCHAR(1),
  indPres VARCHAR(1),
  procEmi VARCHAR(1),
  verProc VARCHAR(20),
  emit_CNPJ VARCHAR(14),
  emit_xNome TEXT,
  xFant TEXT,
  enderEmit_xLgr TEXT,
  enderEmit_nro TEXT,
  enderEmit_xBairro TEXT,
  enderEmit_cMun VARCHAR(7),
  enderEmit_xMun TEXT,
  enderEmit_UF VARCHAR(2),
  enderEmit_CEP VARCHAR(8),
  enderEmit_cPais VARCHAR(4),
  enderEmit_xPais TEXT,
  enderEmit_fone VARCHAR(14),
  emit_IE VARCHAR(14),
  CRT VARCHAR(1),
  dest_CNPJ VARCHAR(20),
  dest_xNome TEXT,
  enderDest_xLgr TEXT,
  enderDest_nro TEXT,
  enderDest_xBairro TEXT,
  enderDest_cMun VARCHAR(7),
  enderDest_xMun TEXT,
  enderDest_UF VARCHAR(2),
  enderDest_CEP VARCHAR(8),
  enderDest_cPais VARCHAR(4),
  enderDest_xPais TEXT,
  enderDest_fone VARCHAR(14),
  indIEDest VARCHAR(1),
  dest_IE VARCHAR(14),
  email TEXT,
  autXML_CNPJ VARCHAR(14),
  vBC VARCHAR(22),
  vICMS VARCHAR(22),
  vICMSDeson VARCHAR(22),
  vFCPUFDest VARCHAR(22),
  vICMSUFDest VARCHAR(22),
  vICMSUFRemet VARCHAR(22),
  vFCP VARCHAR(22),
  vBCST VARCHAR(22),
  vST VARCHAR(22),
  vFCPST VARCHAR(22),
  vFCPSTRet VARCHAR(22),
  vProd VARCHAR(22),
  vFrete VARCHAR(22),
  vSeg VARCHAR(22),
  ICMSTot_vDesc VARCHAR(22),
  vII VARCHAR(22),
  vIPI VARCHAR(22),
  vIPIDevol VARCHAR(22),
  vPIS VARCHAR(22),
  vCOFINS VARCHAR(22),
  vOutro VARCHAR(22),
  vNF VARCHAR(22),
  modFrete VARCHAR(1),
  vServ VARCHAR(22),
  vBCRet VARCHAR(22),
  pICMSRet VARCHAR(22),
  vICMSRet VARCHAR(22),
  CFOP VARCHAR(4),
  cMunFG2 VARCHAR(7),
  qVol VARCHAR(15),
  esp TEXT,
  pesoL VARCHAR(22),
  pesoB VARCHAR(22),
  nFat TEXT,
  vOrig VARCHAR(22),
  fat_vDesc VARCHAR(22),
  vLiq VARCHAR(22),
  indPag VARCHAR(1),
  tPag VARCHAR(2),
  vPag VARCHAR(22),
  vTroco VARCHAR(22),
  infCpl VARCHAR(5000),
  Algorithm1 VARCHAR(47),
  SignatureMethod_Algorithm VARCHAR(47),
  URI VARCHAR(48),
  Algorithm2 VARCHAR(47),
  DigestValue VARCHAR(28),
  SignatureValue VARCHAR(344),
  X509Certificate VARCHAR(2648),
  versao3 VARCHAR(4),
  infProt_Id VARCHAR(47),
  tpAmb2 VARCHAR(1),
  verAplic VARCHAR(3),
  chNFe VARCHAR(44),
  dhRecbto VARCHAR(25),
  nProt VARCHAR(15),
  digVal VARCHAR(28),
  cStat VARCHAR(3),
  xMotivo VARCHAR(24),
  PRIMARY KEY (infNFe_Id),
  KEY idx_import_nfe_dados_entrada (DATA_ENTRADA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One row per item of an imported note.
CREATE TABLE import_nfe_det (
  chNFe VARCHAR(44),
  nItem VARCHAR(3),
  cProd VARCHAR(60),
  cEAN VARCHAR(14),
  xProd VARCHAR(120),
  NCM VARCHAR(8),
  CFOP VARCHAR(4),
  uCom VARCHAR(6),
  qCom VARCHAR(22),
  vUnCom VARCHAR(22),
  cEANTrib VARCHAR(14),
  uTrib VARCHAR(6),
  qTrib VARCHAR(22),
  vUnTrib VARCHAR(22),
  vOutro VARCHAR(22),
  indTot VARCHAR(1),
  xPed VARCHAR(15),
  CEST VARCHAR(7),
  ICMS40_orig VARCHAR(1),
  ICMS40_CST VARCHAR(2),
  ICMS20_orig VARCHAR(1),
  ICMS20_CST VARCHAR(2),
  ICMS20_modBC VARCHAR(1),
  pRedBC VARCHAR(22),
  ICMS20_vBC VARCHAR(5),
  ICMS20_pICMS VARCHAR(7),
  ICMS20_vICMS VARCHAR(5),
  ICMS00_orig VARCHAR(1),
  ICMS00_CST VARCHAR(2),
  ICMS00_modBC VARCHAR(1),
  ICMS00_vBC VARCHAR(5),
  ICMS00_pICMS VARCHAR(7),
  ICMS00_vICMS VARCHAR(5),
  ICMS60_orig VARCHAR(1),
  ICMS60_CST VARCHAR(2),
  PISNT_CST VARCHAR(2),
  PISAliq_CST VARCHAR(2),
  PISAliq_vBC VARCHAR(22),
  pPIS VARCHAR(22),
  vPIS VARCHAR(22),
  COFINSNT_CST VARCHAR(2),
  COFINSAliq_CST VARCHAR(2),
  COFINSAliq_vBC VARCHAR(22),
  pCOFINS VARCHAR(22),
  vCOFINS VARCHAR(22),
  cEnq VARCHAR(3),
  IPITrib_CST VARCHAR(2),
  IPITrib_vBC VARCHAR(22),
  pIPI VARCHAR(22),
  vIPI VARCHAR(22),
  infAdProd VARCHAR(500),
  ICMS_ORIG VARCHAR(50),
  ICMS_CST VARCHAR(50),
  ICMS_MODBC VARCHAR(50),
  ICMS_VBC VARCHAR(50),
  ICMS_PICMS VARCHAR(50),
  ICMS_VICMS VARCHAR(50),
  import_produto_id INT NOT NULL AUTO_INCREMENT,
  selecionado VARCHAR(1),
  RESUMIDO VARCHAR(20),
  VALORVENDA DOUBLE,
  ICMS_CSOSN VARCHAR(20),
  vProd VARCHAR(22),
  vDesc VARCHAR(22),
  vFrete VARCHAR(22),
  vSeg VARCHAR(22),
  vBCST VARCHAR(22),
  vICMSST VARCHAR(22),
  PRIMARY KEY (import_produto_id),
  KEY idx_import_nfe_det_chave (chNFe)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Instalments of an imported note. No key of its own: rows are only appended and read back by the
-- note's key, and a note may repeat an instalment number.
CREATE TABLE import_nfe_dup (
  nDup VARCHAR(60),
  dVenc VARCHAR(10),
  vDup VARCHAR(22),
  chNfe VARCHAR(48),
  KEY idx_import_nfe_dup_chave (chNfe)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------------------------
-- The schema's version

-- The shop's fiscal documents, kept for every computer sharing the database and carried by every
-- backup: each signed version of a note as sent, the authorised note, the events and the voidings
-- (frontend/dados/arquivo_xml.h). Rows are inserted, never changed; XML holds the bytes as one gzip
-- stream, SHA256 and TAMANHO those bytes' hash and count. CHAVE_UNICA is the document's slot (a
-- signed version per key and digest, one authorised document per key, an event per key, type and
-- sequence, one row per voiding).
CREATE TABLE nfe_xml (
  NFE_XML_ID BIGINT NOT NULL AUTO_INCREMENT,
  NFE_DADOS_ID INT NULL,
  CHAVE VARCHAR(44) NOT NULL,
  TIPO VARCHAR(12) NOT NULL,
  TP_EVENTO INT NULL,
  N_SEQ_EVENTO INT NULL,
  PROTOCOLO VARCHAR(20) NULL,
  DIGEST_VALUE VARCHAR(64) COLLATE utf8mb4_bin NULL,
  SHA256 CHAR(64) NOT NULL,
  TAMANHO INT NOT NULL,
  XML LONGBLOB NOT NULL,
  DATA_HORA DATETIME NOT NULL,
  CHAVE_UNICA VARCHAR(120) COLLATE utf8mb4_bin NOT NULL,
  PRIMARY KEY (NFE_XML_ID),
  UNIQUE KEY uq_nfe_xml_chave_unica (CHAVE_UNICA),
  KEY idx_nfe_xml_nfe_dados (NFE_DADOS_ID),
  KEY idx_nfe_xml_chave (CHAVE, TIPO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One row per update script (<program>script.sql beside a station's program) applied to the
-- database, written in the transaction that ran the script's statements: the file's name, the
-- SHA-256 of its bytes (unique: a script lands once, whichever station finds it first), who logged
-- in, the station (platform::station::id) and when.
CREATE TABLE script_atualizacao (
  SCRIPT_ATUALIZACAO_ID INT NOT NULL AUTO_INCREMENT,
  ARQUIVO VARCHAR(255) NOT NULL,
  SHA256 CHAR(64) NOT NULL,
  USUARIO VARCHAR(50) NOT NULL,
  ESTACAO VARCHAR(64) NOT NULL,
  APLICADO DATETIME NOT NULL,
  PRIMARY KEY (SCRIPT_ATUALIZACAO_ID),
  UNIQUE KEY uq_script_atualizacao_sha256 (SHA256)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The database's identity: one row (ID 1), made with the database; every restore of a backup
-- (scripts/dbserver.sh restore) makes it anew with ORIGEM 'restaurado', so a station that remembers
-- the identity it last ran against tells a restored database from the one it knew.
CREATE TABLE identidade_banco (
  ID INT NOT NULL,
  IDENTIDADE VARCHAR(36) NOT NULL,
  CRIADO_EM DATETIME NOT NULL,
  ORIGEM VARCHAR(20) NOT NULL,
  PRIMARY KEY (ID),
  CONSTRAINT ck_identidade_banco_uma_linha CHECK (ID = 1)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

INSERT INTO identidade_banco (ID, IDENTIDADE, CRIADO_EM, ORIGEM) VALUES (1, UUID(), NOW(), 'criado');

-- What each restore found in its backup: the last authorised number per model and series (the
-- notes above them were authorised after the backup and are missing from the books).
CREATE TABLE restauracao_registro (
  RESTAURACAO_ID INT NOT NULL AUTO_INCREMENT,
  DATA DATETIME NOT NULL,
  ARQUIVO VARCHAR(255) NOT NULL,
  MODELO INT NOT NULL,
  SERIE INT NOT NULL,
  ULTIMO_NUMERO INT NOT NULL,
  PRIMARY KEY (RESTAURACAO_ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The exit backup's outcome, one row per date (app/backup_saida.h): the station, the files written,
-- their bytes, the highest archive id held, 'iniciado', 'ok' or 'falhou' and why. The key is the
-- date: two stations exiting at once never both dump.
CREATE TABLE backup_saida (
  DATA DATE NOT NULL,
  ESTACAO VARCHAR(64) NOT NULL,
  ESTACAO_NOME VARCHAR(100) NOT NULL DEFAULT '',
  RESULTADO VARCHAR(10) NOT NULL,
  MOTIVO VARCHAR(1000) NOT NULL DEFAULT '',
  ARQUIVOS VARCHAR(2000) NOT NULL DEFAULT '',
  BYTES BIGINT NOT NULL DEFAULT 0,
  ARQUIVO_XML_ATE BIGINT NOT NULL DEFAULT 0,
  INICIO DATETIME NOT NULL,
  FIM DATETIME NULL,
  PRIMARY KEY (DATA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- No program role writes the exit backup's station or its rows: these routines do, with their
-- definer's rights, under the rules they state.
DELIMITER //

-- The station that makes the exit backups, asked by station p_estacao (the computer p_nome): at
-- an exit (p_substituir 0), or when a level-1 user names it in the parameters (p_substituir 1;
-- any other level is refused). When none is named, p_estacao is. Another named station stays
-- unless it has made no exit backup 'ok' for more than 2 days (counted from the later of its last
-- one and the date it was named): then p_estacao takes over. Gives the station named afterwards
-- (p_id, p_nome_nomeada) and, when this call took over, the station that stopped and the date it
-- counts from (p_anterior, p_anterior_desde; NULL otherwise). Today is the server's; the server's
-- administrators may give another in p_hoje.
CREATE OR REPLACE PROCEDURE vondrel_estacao_backup(IN p_estacao VARCHAR(64) CHARACTER SET utf8mb4,
    IN p_nome VARCHAR(100) CHARACTER SET utf8mb4, IN p_substituir INT, IN p_hoje DATE,
    OUT p_id VARCHAR(64) CHARACTER SET utf8mb4, OUT p_nome_nomeada VARCHAR(100) CHARACTER SET utf8mb4,
    OUT p_anterior VARCHAR(100) CHARACTER SET utf8mb4, OUT p_anterior_desde DATE)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_nivel INT DEFAULT vondrel_nivel_chamador();
  DECLARE v_hoje DATE DEFAULT IF(v_nivel = 0 AND p_hoje IS NOT NULL, p_hoje, CURDATE());
  DECLARE v_id VARCHAR(64) CHARACTER SET utf8mb4;
  DECLARE v_nome VARCHAR(100) CHARACTER SET utf8mb4;
  DECLARE v_desde DATE;
  DECLARE v_ultimo DATE;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    DO RELEASE_LOCK('corvanex_backup_saida_estacao');
    RESIGNAL;
  END;
  SET p_anterior = NULL, p_anterior_desde = NULL;
  IF COALESCE(TRIM(p_estacao), '') = '' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'A estação do backup de saída não tem identificação.';
  END IF;
  IF COALESCE(p_substituir, 0) <> 0 AND v_nivel NOT IN (0, 1) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Backup de saída: acesso permitido somente ao nível 1.';
  END IF;
  -- One station names itself at a time, and the table gets its row when it has none.
  DO GET_LOCK('corvanex_backup_saida_estacao', 10);
  SET v_id = (SELECT BACKUP_ESTACAO FROM parametros WHERE COALESCE(BACKUP_ESTACAO, '') <> '' LIMIT 1);
  SET v_nome = (SELECT BACKUP_ESTACAO_NOME FROM parametros WHERE BACKUP_ESTACAO = v_id LIMIT 1);
  SET v_desde = LEAST((SELECT BACKUP_ESTACAO_DESDE FROM parametros WHERE BACKUP_ESTACAO = v_id LIMIT 1), v_hoje);
  IF NOT EXISTS (SELECT 1 FROM parametros) THEN
    INSERT INTO parametros (BACKUP_ESTACAO, BACKUP_ESTACAO_NOME, BACKUP_ESTACAO_DESDE) VALUES (p_estacao, p_nome, v_hoje);
  ELSEIF v_id IS NULL OR (COALESCE(p_substituir, 0) <> 0 AND NOT (BINARY v_id <=> BINARY p_estacao)) THEN
    UPDATE parametros SET BACKUP_ESTACAO = p_estacao, BACKUP_ESTACAO_NOME = p_nome, BACKUP_ESTACAO_DESDE = v_hoje;
  ELSEIF NOT (BINARY v_id <=> BINARY p_estacao) THEN
    SET v_ultimo = (SELECT MAX(DATA) FROM backup_saida
                     WHERE ESTACAO = v_id AND RESULTADO = 'ok' AND DATA <= v_hoje);
    SET v_desde = CASE WHEN v_ultimo IS NULL THEN v_desde WHEN v_desde IS NULL THEN v_ultimo
                       ELSE GREATEST(v_ultimo, v_desde) END;
    IF v_desde IS NULL THEN
      -- Nothing tells since when it is named (written by hand): it counts from today.
      UPDATE parametros SET BACKUP_ESTACAO_DESDE = v_hoje WHERE BACKUP_ESTACAO = v_id;
    ELSEIF v_desde < v_hoje - INTERVAL 2 DAY THEN
      UPDATE parametros SET BACKUP_ESTACAO = p_estacao, BACKUP_ESTACAO_NOME = p_nome, BACKUP_ESTACAO_DESDE = v_hoje;
      SET p_anterior = v_nome, p_anterior_desde = v_desde;
    END IF;
  END IF;
  DO RELEASE_LOCK('corvanex_backup_saida_estacao');
  SET p_id = (SELECT BACKUP_ESTACAO FROM parametros WHERE COALESCE(BACKUP_ESTACAO, '') <> '' LIMIT 1);
  SET p_nome_nomeada = (SELECT COALESCE(BACKUP_ESTACAO_NOME, '') FROM parametros WHERE BACKUP_ESTACAO = p_id LIMIT 1);
END //

-- An exit backup's outcome, for date p_data and station p_estacao (the computer p_nome):
-- - 'iniciado' takes the date's row: the rows this station left 'iniciado' by an exit that never
--   ended become 'falhou', "interrompido"; then a new row, or the date's ended one, becomes
--   'iniciado' for this station (p_feito 1), unless the date's backup is running elsewhere
--   (p_feito 0). Only for the server's today and for the station the parameters name;
-- - 'ok' or 'falhou' (with the reason p_motivo) ends this station's row 'iniciado' of the date,
--   with the files written (p_arquivos), their bytes and the highest archive id they hold (p_ate);
--   the date is today, or yesterday for a backup that crossed midnight. p_feito: rows ended.
-- No other result is taken. The server's administrators may give any date.
CREATE OR REPLACE PROCEDURE vondrel_backup_saida(IN p_data DATE, IN p_estacao VARCHAR(64) CHARACTER SET utf8mb4,
    IN p_nome VARCHAR(100) CHARACTER SET utf8mb4, IN p_resultado VARCHAR(10) CHARACTER SET utf8mb4,
    IN p_motivo VARCHAR(1000) CHARACTER SET utf8mb4, IN p_arquivos VARCHAR(2000) CHARACTER SET utf8mb4,
    IN p_bytes BIGINT, IN p_ate BIGINT, OUT p_feito INT)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_nivel INT DEFAULT vondrel_nivel_chamador();
  DECLARE v_texto VARCHAR(300) CHARACTER SET utf8mb4;
  SET p_feito = 0;
  IF p_resultado IS NULL OR BINARY p_resultado NOT IN ('iniciado', 'ok', 'falhou') THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'O resultado do backup de saída é iniciado, ok ou falhou.';
  END IF;
  IF p_data IS NULL OR (v_nivel <> 0 AND NOT (p_data = CURDATE() OR
                        (p_resultado <> 'iniciado' AND p_data = CURDATE() - INTERVAL 1 DAY))) THEN
    SET v_texto = CONCAT('O backup de saída só é registrado na data de hoje do servidor (',
                         DATE_FORMAT(CURDATE(), '%d/%m/%Y'), ').');
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_texto;
  END IF;
  IF p_resultado = 'iniciado' THEN
    IF NOT EXISTS (SELECT 1 FROM parametros WHERE BINARY BACKUP_ESTACAO = BINARY p_estacao) THEN
      SET v_texto = CONCAT('O backup de saída é feito pela estação ',
                           COALESCE((SELECT BACKUP_ESTACAO_NOME FROM parametros
                                      WHERE COALESCE(BACKUP_ESTACAO, '') <> '' LIMIT 1), '(nenhuma)'),
                           '; esta estação não o registra.');
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_texto;
    END IF;
    UPDATE backup_saida SET RESULTADO = 'falhou', MOTIVO = 'interrompido', FIM = NOW()
     WHERE BINARY ESTACAO = BINARY p_estacao AND RESULTADO = 'iniciado';
    -- The key is the date: of two stations inserting it at once, one gets it.
    INSERT IGNORE INTO backup_saida (DATA, ESTACAO, ESTACAO_NOME, RESULTADO, INICIO)
      VALUES (p_data, p_estacao, COALESCE(p_nome, ''), 'iniciado', NOW());
    SET p_feito = ROW_COUNT();
    IF p_feito <> 1 THEN
      -- A date whose backup ended is made again (the station found no daily file of it).
      UPDATE backup_saida SET ESTACAO = p_estacao, ESTACAO_NOME = COALESCE(p_nome, ''), RESULTADO = 'iniciado',
             MOTIVO = '', ARQUIVOS = '', BYTES = 0, ARQUIVO_XML_ATE = 0, INICIO = NOW(), FIM = NULL
       WHERE DATA = p_data AND RESULTADO IN ('falhou', 'ok');
      SET p_feito = ROW_COUNT();
    END IF;
  ELSE
    UPDATE backup_saida SET RESULTADO = p_resultado, MOTIVO = LEFT(COALESCE(p_motivo, ''), 1000),
           ARQUIVOS = LEFT(COALESCE(p_arquivos, ''), 2000), BYTES = GREATEST(COALESCE(p_bytes, 0), 0),
           ARQUIVO_XML_ATE = GREATEST(COALESCE(p_ate, 0), 0), FIM = NOW()
     WHERE DATA = p_data AND BINARY ESTACAO = BINARY p_estacao AND RESULTADO = 'iniciado';
    SET p_feito = ROW_COUNT();
  END IF;
END //

DELIMITER ;

-- Where the users' server accounts live: the hosts each account is made at (localhost; while the
-- network is served also the stations' pattern and 127.0.0.1). Written by scripts/dbserver.sh at
-- each start (install: the stations' pattern); read by vondrel_criar_usuario.
CREATE TABLE vondrel_hosts (
  HOST VARCHAR(255) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin NOT NULL,
  PRIMARY KEY (HOST)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The server's administrators by account name (root; install's administrator): they pass every
-- level check of the routines. Written by scripts/dbserver.sh alone; no program role writes it.
CREATE TABLE vondrel_administradores (
  CONTA VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin NOT NULL,
  PRIMARY KEY (CONTA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

INSERT INTO vondrel_administradores (CONTA) VALUES ('root');

-- The sessions writing the archive through a routine right now, by connection: the archive's
-- triggers let through exactly these. A row lives for the one statement that calls the routine,
-- inside its transaction, so no other session ever sees one. No program role writes it.
CREATE TABLE vondrel_arquivo_em_curso (
  CONEXAO BIGINT UNSIGNED NOT NULL,
  PRIMARY KEY (CONEXAO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One row per migration of db/migrations applied to the database (file name and when); the
-- database's version is the highest VERSAO. A database made from this file holds this schema whole,
-- so it records every migration there is: a change to the schema is a new migration file, the same
-- change here, and its row below.
CREATE TABLE schema_versao (
  VERSAO INT NOT NULL,
  ARQUIVO VARCHAR(100) NOT NULL DEFAULT '',
  APLICADA DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (VERSAO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- What a migration changed in the shop's rows, for the administrator to read (the users a
-- migration renamed, say), under the migration's VERSAO.
CREATE TABLE schema_versao_log (
  SCHEMA_VERSAO_LOG_ID INT NOT NULL AUTO_INCREMENT,
  VERSAO INT NOT NULL,
  TEXTO VARCHAR(500) NOT NULL,
  REGISTRADO DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (SCHEMA_VERSAO_LOG_ID),
  KEY idx_schema_versao_log_versao (VERSAO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

INSERT INTO schema_versao (VERSAO, ARQUIVO) VALUES
  (1, '001_versioned_schema.sql'),
  (2, '002_aliquota_uf.sql'),
  (3, '003_partilha_icms.sql'),
  (4, '004_login_unico.sql'),
  (5, '005_indices_consulta.sql'),
  (6, '006_valortotal_financeiro.sql'),
  (7, '007_indice_notas_pagina.sql'),
  (8, '008_indice_notas_fiscais_numero.sql'),
  (9, '009_codigos_situacao_ordinais.sql'),
  (10, '010_senhas_hash.sql'),
  (11, '011_arquivo_xml.sql'),
  (12, '012_data_entrada_importacao.sql'),
  (13, '013_indices_mercadorias.sql'),
  (14, '014_indices_periodo_vendas.sql'),
  (15, '015_script_atualizacao.sql'),
  (16, '016_cidades_exterior.sql'),
  (17, '017_identidade_banco.sql'),
  (18, '018_backup_saida.sql'),
  (19, '019_contas_usuarios.sql'),
  (20, '020_passado_imutavel.sql'),
  (21, '021_senhas_no_servidor.sql'),
  (22, '022_cancelamento_nivel1.sql'),
  (23, '023_arquivo_pelas_rotinas.sql'),
  (24, '024_guardas_das_notas.sql'),
  (25, '025_backup_pelo_servidor.sql'),
  (26, '026_diferimento_icms.sql'),
  (27, '027_destino_exterior.sql'),
  (28, '028_tempo_das_contas.sql'),
  (29, '029_ligar_documento_da_nota.sql'),
  (30, '030_senha_provisoria.sql'),
  (31, '031_desbloqueio_de_login.sql'),
  (32, '032_senha_igual_nas_entradas.sql');

-- ---------------------------------------------------------------------------------------------
-- Stored routines

-- The numbers handed out by NOVACHAVE().
CREATE SEQUENCE novachave_seq START WITH 1 INCREMENT BY 1 MINVALUE 1 MAXVALUE 2147483647 NOCACHE;

DELIMITER //

-- Adds a movement's quantity to its product's balance. A product without an estoque row gets one
-- holding the sum of all its movements, so the balance stays the sum of the quantities even for
-- movements stored before the row existed. The balance is kept to 9 decimal places: quantities have
-- at most 4, and the rounding keeps binary fractions from leaving residues (0.1 + 0.2 - 0.1 stays
-- 0.2) as movements come and go. Adding the change, rather than summing the product's whole
-- history each time, keeps every movement equally cheap however long the history grows.
CREATE PROCEDURE ESTOQUE_MOVIMENTA(IN p_produto_id INT, IN p_quantidade DOUBLE)
BEGIN
  IF EXISTS (SELECT 1 FROM estoque WHERE PRODUTO_ID = p_produto_id) THEN
    UPDATE estoque
       SET qtd_estoque = ROUND(COALESCE(qtd_estoque, 0) + p_quantidade, 9)
     WHERE PRODUTO_ID = p_produto_id;
  ELSE
    INSERT INTO estoque (PRODUTO_ID, qtd_estoque)
      SELECT p_produto_id, ROUND(COALESCE(SUM(QUANTIDADE), 0), 9)
        FROM movimento_estoque
       WHERE PRODUTO_ID = p_produto_id
    ON DUPLICATE KEY UPDATE qtd_estoque = VALUES(qtd_estoque);
  END IF;
END //

-- Each stored movement changes its product's balance by its quantity; a deleted one gives it back.
CREATE TRIGGER movimento_estoque_ai AFTER INSERT ON movimento_estoque
FOR EACH ROW
BEGIN
  CALL ESTOQUE_MOVIMENTA(NEW.PRODUTO_ID, NEW.QUANTIDADE);
END //

CREATE TRIGGER movimento_estoque_ad AFTER DELETE ON movimento_estoque
FOR EACH ROW
BEGIN
  CALL ESTOQUE_MOVIMENTA(OLD.PRODUTO_ID, -OLD.QUANTIDADE);
END //

CREATE TRIGGER movimento_estoque_au AFTER UPDATE ON movimento_estoque
FOR EACH ROW
BEGIN
  IF NEW.PRODUTO_ID <> OLD.PRODUTO_ID THEN
    CALL ESTOQUE_MOVIMENTA(OLD.PRODUTO_ID, -OLD.QUANTIDADE);
    CALL ESTOQUE_MOVIMENTA(NEW.PRODUTO_ID, NEW.QUANTIDADE);
  ELSEIF NEW.QUANTIDADE <> OLD.QUANTIDADE THEN
    CALL ESTOQUE_MOVIMENTA(NEW.PRODUTO_ID, NEW.QUANTIDADE - OLD.QUANTIDADE);
  END IF;
END //

-- financeiro.VALORTOTAL is the sum
--   VALORTOTAL = VALOR + VALORJUROS + VALORMULTA + VALORACRESCIMO, an empty value counting as 0.
-- VALORDESCONTO is not subtracted: every writer stores VALOR already net of the discount (a
-- note's instalment is the note's total after its discount divided by the number of instalments,
-- and VALORDESCONTO repeats the note's whole discount on each one; the NFC-e sale even stores its
-- total there), so subtracting it would count the discount again. No interest is computed from
-- the days overdue: the database keeps no rate for it.
-- The two triggers set it on every row written, whatever the writer put there, so the cash box,
-- the receipts and the lists read the right total as soon as the row is stored.
CREATE TRIGGER financeiro_bi BEFORE INSERT ON financeiro
FOR EACH ROW
BEGIN
  SET NEW.VALORTOTAL = COALESCE(NEW.VALOR, 0) + COALESCE(NEW.VALORJUROS, 0)
                       + COALESCE(NEW.VALORMULTA, 0) + COALESCE(NEW.VALORACRESCIMO, 0);
END //

CREATE TRIGGER financeiro_bu BEFORE UPDATE ON financeiro
FOR EACH ROW
BEGIN
  SET NEW.VALORTOTAL = COALESCE(NEW.VALOR, 0) + COALESCE(NEW.VALORJUROS, 0)
                       + COALESCE(NEW.VALORMULTA, 0) + COALESCE(NEW.VALORACRESCIMO, 0);
END //

-- Brings financeiro.VALORTOTAL up to the sum above on every row where it differs (the finance
-- windows run it before they read). The triggers leave no such row, so it reads the marked rows,
-- none as a rule, through the index on VALORTOTAL_PENDENTE rather than the whole table; a row
-- stored before the triggers existed is brought up to date by it all the same.
CREATE PROCEDURE ATUALIZA_VALORES()
BEGIN
  UPDATE financeiro
     SET VALORTOTAL = COALESCE(VALOR, 0) + COALESCE(VALORJUROS, 0)
                      + COALESCE(VALORMULTA, 0) + COALESCE(VALORACRESCIMO, 0)
   WHERE VALORTOTAL_PENDENTE = 1;
END //

-- A new number from novachave_seq, 1, 2, 3, ... (never repeated; a value is used up even
-- when the caller's transaction rolls back).
CREATE FUNCTION NOVACHAVE() RETURNS INT
  NOT DETERMINISTIC
  MODIFIES SQL DATA
BEGIN
  RETURN NEXTVAL(novachave_seq);
END //

-- The users' server accounts and the routines that change them, with the numbering and the
-- marks the tills may change only through them: each runs with its definer's rights (whoever
-- loaded the schema: root, or install's administrator) and checks the caller's own level first.

-- The server account of a login (platform/db/conta_usuario.h says the rule): the database's name,
-- '.', and the login without its blanks at the end, in lower case, every character but a-z, 0-9,
-- '_' and '-' written '~' and its UTF-8 bytes in hexadecimal. NULL for a login that has no
-- account: empty, holding a control character or one outside the server's names (four UTF-8
-- bytes), or whose account would be longer than the server's 128 characters.
CREATE OR REPLACE FUNCTION vondrel_conta(p_login VARCHAR(255) CHARACTER SET utf8mb4)
  RETURNS VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin
  DETERMINISTIC
  CONTAINS SQL
BEGIN
  DECLARE v_login VARCHAR(255) CHARACTER SET utf8mb4
    DEFAULT LOWER(TRIM(TRAILING ' ' FROM p_login) COLLATE utf8mb4_general_ci);
  DECLARE v_conta VARCHAR(1100) CHARACTER SET utf8mb4 DEFAULT CONCAT(DATABASE(), '.');
  DECLARE v_c VARCHAR(1) CHARACTER SET utf8mb4;
  DECLARE i INT DEFAULT 1;
  IF v_login IS NULL OR CHAR_LENGTH(v_login) = 0 THEN
    RETURN NULL;
  END IF;
  WHILE i <= CHAR_LENGTH(v_login) DO
    SET v_c = SUBSTRING(v_login, i, 1);
    -- C0 and C1 controls, DEL, characters of four bytes, the replacement character
    IF ORD(v_c) < 32 OR ORD(v_c) = 127 OR ORD(v_c) BETWEEN 49792 AND 49823 OR LENGTH(v_c) = 4
       OR HEX(v_c) = 'EFBFBD' THEN
      RETURN NULL;
    END IF;
    IF v_c COLLATE utf8mb4_bin REGEXP '^[a-z0-9_-]$' THEN
      SET v_conta = CONCAT(v_conta, v_c);
    ELSE
      SET v_conta = CONCAT(v_conta, LOWER(REGEXP_REPLACE(HEX(v_c), '(..)', '~\\1')));
    END IF;
    SET i = i + 1;
  END WHILE;
  IF CHAR_LENGTH(v_conta) > 128 THEN
    RETURN NULL;
  END IF;
  RETURN v_conta;
END //

-- The level of whoever runs the statement: USER() is the account the client logged in as, also
-- inside a routine or trigger run with its definer's rights (CURRENT_USER() would be the definer).
-- An active user's level (1 to 3; a number stored out of that range counts as the nearest
-- level); 0 for one of the server's administrators (vondrel_administradores, written by
-- scripts/dbserver.sh alone); 99 for anyone else, an inactive user included, whom the routines
-- refuse.
CREATE OR REPLACE FUNCTION vondrel_nivel_chamador() RETURNS INT
  NOT DETERMINISTIC
  READS SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_conta VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin DEFAULT SUBSTRING_INDEX(USER(), '@', 1);
  DECLARE v_nivel INT DEFAULT (SELECT PERMISSAO FROM usuario WHERE CONTA = v_conta AND ATIVO = 'S' LIMIT 1);
  IF v_nivel IS NOT NULL THEN
    RETURN LEAST(GREATEST(v_nivel, 1), 3);
  END IF;
  IF EXISTS (SELECT 1 FROM vondrel_administradores WHERE CONTA = v_conta) THEN
    RETURN 0;
  END IF;
  RETURN 99;
END //

-- Gives every host entry of account p_conta the role of level p_nivel as its only role of this
-- database (and the free query's role too at level 1), active at connect, and the level's bound on
-- a statement's time (MAX_STATEMENT_TIME), so an account the users window makes or moves to
-- another level is bounded like those the server script makes. Changes only what differs, so
-- running it again changes nothing. Called by the routines below and by
-- scripts/dbserver.sh; no program role may run it.
CREATE OR REPLACE PROCEDURE vondrel_acertar_papeis(IN p_conta VARCHAR(128) CHARACTER SET utf8mb3, IN p_nivel INT)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_papel VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin
    DEFAULT CONCAT(DATABASE(), '#nivel', LEAST(GREATEST(COALESCE(p_nivel, 3), 1), 3));
  DECLARE v_leitura VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin
    DEFAULT IF(p_nivel = 1, CONCAT(DATABASE(), '#leitura'), '');
  DECLARE v_prefixo VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin DEFAULT CONCAT(DATABASE(), '#');
  -- The longest a statement of the level's sessions runs, in seconds (scripts/dbserver/accounts.sh
  -- gives the accounts it makes the same: STATEMENT_SECONDS).
  DECLARE v_tempo INT DEFAULT ELT(LEAST(GREATEST(COALESCE(p_nivel, 3), 1), 3), 900, 300, 60);
  FOR h IN (SELECT Host, JSON_VALUE(Priv, '$.default_role') AS papel_padrao,
                   COALESCE(CAST(JSON_VALUE(Priv, '$.max_statement_time') AS DECIMAL(20, 6)), 0) AS tempo
              FROM mysql.global_priv WHERE User = p_conta) DO
    FOR r IN (SELECT Role FROM mysql.roles_mapping
               WHERE User = p_conta AND Host = h.Host AND LEFT(Role, CHAR_LENGTH(v_prefixo)) = v_prefixo
                 AND Role <> v_papel AND Role <> v_leitura) DO
      EXECUTE IMMEDIATE CONCAT('REVOKE ', QUOTE(r.Role), ' FROM ', QUOTE(p_conta), '@', QUOTE(h.Host));
    END FOR;
    IF NOT EXISTS (SELECT 1 FROM mysql.roles_mapping WHERE User = p_conta AND Host = h.Host AND Role = v_papel) THEN
      EXECUTE IMMEDIATE CONCAT('GRANT ', QUOTE(v_papel), ' TO ', QUOTE(p_conta), '@', QUOTE(h.Host));
    END IF;
    IF v_leitura <> '' AND NOT EXISTS (SELECT 1 FROM mysql.roles_mapping
                                        WHERE User = p_conta AND Host = h.Host AND Role = v_leitura) THEN
      EXECUTE IMMEDIATE CONCAT('GRANT ', QUOTE(v_leitura), ' TO ', QUOTE(p_conta), '@', QUOTE(h.Host));
    END IF;
    IF NOT (h.papel_padrao <=> v_papel) THEN
      EXECUTE IMMEDIATE CONCAT('SET DEFAULT ROLE ', QUOTE(v_papel), ' FOR ', QUOTE(p_conta), '@', QUOTE(h.Host));
    END IF;
    IF h.tempo <> v_tempo THEN
      EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(p_conta), '@', QUOTE(h.Host), ' WITH MAX_STATEMENT_TIME ', v_tempo);
    END IF;
  END FOR;
END //

-- The caller's own account, after it changed its password (SET PASSWORD, which reaches only the host
-- entry the server matched at its login: the socket's, localhost, or the stations'): every host
-- entry takes p_hash, the password the caller just set, and loses the duty to change it. p_hash
-- must be the password of one of the caller's entries already, so no account gives itself a
-- password it did not set. Two changes within one second at two entries are told apart by the
-- hash, which the time of the change alone cannot do.
CREATE OR REPLACE PROCEDURE vondrel_igualar_senha(IN p_hash VARCHAR(41) CHARACTER SET ascii)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_conta VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin DEFAULT SUBSTRING_INDEX(USER(), '@', 1);
  IF EXISTS (SELECT 1 FROM usuario WHERE CONTA = v_conta)
     AND EXISTS (SELECT 1 FROM mysql.global_priv WHERE User = v_conta
                  AND CAST(JSON_VALUE(Priv, '$.authentication_string') AS BINARY) = CAST(p_hash AS BINARY)) THEN
    FOR h IN (SELECT Host FROM mysql.global_priv WHERE User = v_conta
                 AND NOT (CAST(JSON_VALUE(Priv, '$.authentication_string') AS BINARY) <=> CAST(p_hash AS BINARY)
                          AND CAST(JSON_VALUE(Priv, '$.password_last_changed') AS INTEGER) <> 0)) DO
      EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(v_conta), '@', QUOTE(h.Host), ' IDENTIFIED BY PASSWORD ', QUOTE(p_hash));
    END FOR;
  END IF;
END //

-- "Novo" of the users window: the user's account at every host of vondrel_hosts, with the
-- password's hash (platform/db/conta_usuario.h hashNativo: the password itself never reaches a
-- statement), the role of its level and the connection limit, then its row. A level-1 user gives
-- any level, a level-2 user level 2 or 3; nobody else creates users. Account statements commit on
-- their own: the program calls this outside any transaction, and a step that fails drops the
-- accounts this call made before the error goes back (a login another station is creating at the
-- same moment fails at its CREATE USER, which touches nothing of the other's).
CREATE OR REPLACE PROCEDURE vondrel_criar_usuario(IN p_nome VARCHAR(95) CHARACTER SET utf8mb4,
    IN p_login VARCHAR(45) CHARACTER SET utf8mb4, IN p_hash VARCHAR(41) CHARACTER SET ascii, IN p_nivel INT,
    IN p_ativo VARCHAR(1) CHARACTER SET utf8mb4, OUT p_id INT)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_chamador INT DEFAULT vondrel_nivel_chamador();
  DECLARE v_conta VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin DEFAULT vondrel_conta(p_login);
  DECLARE v_criou INT DEFAULT 0;
  DECLARE v_texto VARCHAR(200) CHARACTER SET utf8mb4;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    IF v_criou THEN
      FOR h IN (SELECT Host FROM mysql.global_priv WHERE User = v_conta) DO
        EXECUTE IMMEDIATE CONCAT('DROP USER IF EXISTS ', QUOTE(v_conta), '@', QUOTE(h.Host));
      END FOR;
    END IF;
    RESIGNAL;
  END;
  IF v_chamador NOT IN (0, 1, 2) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Usuários: acesso permitido somente ao nível 2.';
  END IF;
  IF p_nivel IS NULL OR p_nivel NOT IN (1, 2, 3) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'O nível do usuário é 1, 2 ou 3.';
  END IF;
  IF p_nivel < v_chamador THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Você não pode criar ou alterar um usuário com nível acima do seu.';
  END IF;
  IF COALESCE(TRIM(p_nome), '') = '' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Digite o NOME do Usuário';
  END IF;
  IF COALESCE(TRIM(p_login), '') = '' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Digite o LOGIN do Usuário';
  END IF;
  IF p_ativo IS NULL OR p_ativo NOT IN ('S', 'N') THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Ativo é S ou N.';
  END IF;
  IF v_conta IS NULL THEN
    SET v_texto = CONCAT('O login ', LEFT(p_login, 45), ' é longo demais ou tem um caractere que o servidor não aceita.');
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_texto;
  END IF;
  IF p_hash IS NULL OR NOT p_hash COLLATE ascii_bin REGEXP '^[*][0-9A-F]{40}$' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'A senha não chegou ao servidor como ele a guarda.';
  END IF;
  IF EXISTS (SELECT 1 FROM usuario WHERE LOGIN_USER = p_login)
     OR EXISTS (SELECT 1 FROM mysql.global_priv WHERE User = v_conta) THEN
    SET v_texto = CONCAT('Já existe um usuário com o login ', LEFT(p_login, 45), '.');
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_texto;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM vondrel_hosts) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'O servidor não tem onde criar as contas: rode dbserver.sh start.';
  END IF;
  FOR h IN (SELECT HOST FROM vondrel_hosts ORDER BY HOST) DO
    EXECUTE IMMEDIATE CONCAT('CREATE USER ', QUOTE(v_conta), '@', QUOTE(h.HOST), ' IDENTIFIED BY PASSWORD ',
                             QUOTE(p_hash), ' WITH MAX_USER_CONNECTIONS 15', IF(p_ativo = 'N', ' ACCOUNT LOCK', ''));
    SET v_criou = 1;
  END FOR;
  CALL vondrel_acertar_papeis(v_conta, p_nivel);
  INSERT INTO usuario (NOME_USER, LOGIN_USER, PERMISSAO, ATIVO, ACESSO, FUNCIONARIO_ID, CIAEMPRESA_ID, CIAREDE, CONTA)
    VALUES (p_nome, p_login, p_nivel, p_ativo, 0, 0, 0, 0, v_conta);
  SET p_id = LAST_INSERT_ID();
END //

-- The level rule of "Alterar" and "Senha Atual" on user p_id (whose account is p_conta and level
-- p_nivel): a user's own row always passes; otherwise the caller is of level 1 or 2 (or an
-- administrator) and the target's level is the caller's or below.
CREATE OR REPLACE PROCEDURE vondrel_conferir_alvo(IN p_conta VARCHAR(128) CHARACTER SET utf8mb3, IN p_nivel INT)
  READS SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_chamador INT DEFAULT vondrel_nivel_chamador();
  IF NOT (p_conta <=> SUBSTRING_INDEX(USER(), '@', 1)) THEN
    IF v_chamador NOT IN (0, 1, 2) THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Usuários: acesso permitido somente ao nível 2.';
    END IF;
    IF LEAST(GREATEST(COALESCE(p_nivel, 3), 1), 3) < v_chamador THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Você não pode criar ou alterar um usuário com nível acima do seu.';
    END IF;
  END IF;
END //

-- "Alterar" of the users window: name, login (the account renamed with it at every host), a new
-- password when p_hash_novo is not NULL, and "Ativo" (the account locked or unlocked). A step
-- that fails puts back what the account had before the error goes back. Only a level-1 caller's
-- save lifts a block of wrong passwords (see vondrel_desbloquear_login).
CREATE OR REPLACE PROCEDURE vondrel_alterar_usuario(IN p_id INT, IN p_nome VARCHAR(95) CHARACTER SET utf8mb4,
    IN p_login VARCHAR(45) CHARACTER SET utf8mb4, IN p_hash_novo VARCHAR(41) CHARACTER SET ascii,
    IN p_ativo VARCHAR(1) CHARACTER SET utf8mb4)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_conta VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin
    DEFAULT (SELECT CONTA FROM usuario WHERE USUARIO_ID = p_id);
  DECLARE v_nova VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin DEFAULT vondrel_conta(p_login);
  DECLARE v_hash_antigo VARCHAR(100) CHARACTER SET utf8mb3 DEFAULT (SELECT JSON_VALUE(Priv, '$.authentication_string')
    FROM mysql.global_priv WHERE User = v_conta LIMIT 1);
  DECLARE v_travada_antes VARCHAR(10) CHARACTER SET utf8mb3 DEFAULT (SELECT JSON_VALUE(Priv, '$.account_locked')
    FROM mysql.global_priv WHERE User = v_conta LIMIT 1);
  DECLARE v_renomeou INT DEFAULT 0;
  DECLARE v_mudou INT DEFAULT 0;
  DECLARE v_texto VARCHAR(200) CHARACTER SET utf8mb4;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    IF v_renomeou THEN
      FOR h IN (SELECT Host FROM mysql.global_priv WHERE User = v_nova) DO
        EXECUTE IMMEDIATE CONCAT('RENAME USER ', QUOTE(v_nova), '@', QUOTE(h.Host), ' TO ', QUOTE(v_conta), '@', QUOTE(h.Host));
      END FOR;
    END IF;
    IF v_mudou THEN
      FOR h IN (SELECT Host FROM mysql.global_priv WHERE User = v_conta) DO
        EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(v_conta), '@', QUOTE(h.Host),
                                 IF(v_hash_antigo IS NULL, '', CONCAT(' IDENTIFIED BY PASSWORD ', QUOTE(v_hash_antigo))),
                                 IF(v_travada_antes IN ('true', '1'), ' ACCOUNT LOCK', ' ACCOUNT UNLOCK'));
      END FOR;
    END IF;
    RESIGNAL;
  END;
  IF NOT EXISTS (SELECT 1 FROM usuario WHERE USUARIO_ID = p_id) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'O registro de USUARIO não existe mais; as alterações não foram gravadas.';
  END IF;
  CALL vondrel_conferir_alvo(v_conta, (SELECT PERMISSAO FROM usuario WHERE USUARIO_ID = p_id));
  IF COALESCE(TRIM(p_nome), '') = '' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Digite o NOME do Usuário';
  END IF;
  IF COALESCE(TRIM(p_login), '') = '' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Digite o LOGIN do Usuário';
  END IF;
  IF p_ativo IS NULL OR p_ativo NOT IN ('S', 'N') THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Ativo é S ou N.';
  END IF;
  IF v_conta IS NULL OR NOT EXISTS (SELECT 1 FROM mysql.global_priv WHERE User = v_conta) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Este usuário ainda não tem conta no servidor: rode dbserver.sh start.';
  END IF;
  IF v_nova IS NULL THEN
    SET v_texto = CONCAT('O login ', LEFT(p_login, 45), ' é longo demais ou tem um caractere que o servidor não aceita.');
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_texto;
  END IF;
  IF p_hash_novo IS NOT NULL AND NOT p_hash_novo COLLATE ascii_bin REGEXP '^[*][0-9A-F]{40}$' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'A senha não chegou ao servidor como ele a guarda.';
  END IF;
  IF EXISTS (SELECT 1 FROM usuario WHERE LOGIN_USER = p_login AND USUARIO_ID <> p_id)
     OR (v_nova <> v_conta AND EXISTS (SELECT 1 FROM mysql.global_priv WHERE User = v_nova)) THEN
    SET v_texto = CONCAT('Já existe um usuário com o login ', LEFT(p_login, 45), '.');
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_texto;
  END IF;
  IF v_nova <> v_conta THEN
    SET v_renomeou = 1;
    FOR h IN (SELECT Host FROM mysql.global_priv WHERE User = v_conta) DO
      EXECUTE IMMEDIATE CONCAT('RENAME USER ', QUOTE(v_conta), '@', QUOTE(h.Host), ' TO ', QUOTE(v_nova), '@', QUOTE(h.Host));
    END FOR;
  END IF;
  SET v_mudou = 1;
  -- Any account statement also lifts the block of wrong passwords (max_password_errors), which
  -- only a level-1 user lifts: for anyone else the account is touched only when its password or
  -- its lock changes.
  IF vondrel_nivel_chamador() IN (0, 1) OR p_hash_novo IS NOT NULL
     OR COALESCE(v_travada_antes IN ('true', '1'), 0) <> (p_ativo = 'N') THEN
    FOR h IN (SELECT Host FROM mysql.global_priv WHERE User = v_nova) DO
      EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(v_nova), '@', QUOTE(h.Host),
                               IF(p_hash_novo IS NULL, '', CONCAT(' IDENTIFIED BY PASSWORD ', QUOTE(p_hash_novo))),
                               IF(p_ativo = 'N', ' ACCOUNT LOCK', ' ACCOUNT UNLOCK'));
    END FOR;
  END IF;
  UPDATE usuario SET NOME_USER = p_nome, LOGIN_USER = p_login, ATIVO = p_ativo, CONTA = v_nova WHERE USUARIO_ID = p_id;
END //

-- "Senha Atual": 1 when p_hash (hashNativo of what was typed) is the password of user p_id's
-- account, else 0; the same level rule as "Alterar". A locked account is checked all the same.
CREATE OR REPLACE FUNCTION vondrel_conferir_senha(p_id INT, p_hash VARCHAR(41) CHARACTER SET ascii) RETURNS INT
  NOT DETERMINISTIC
  READS SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_conta VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin
    DEFAULT (SELECT CONTA FROM usuario WHERE USUARIO_ID = p_id);
  DECLARE v_chamador INT DEFAULT vondrel_nivel_chamador();
  IF NOT (v_conta <=> SUBSTRING_INDEX(USER(), '@', 1)) THEN
    IF v_chamador NOT IN (0, 1, 2) THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Usuários: acesso permitido somente ao nível 2.';
    END IF;
    IF LEAST(GREATEST(COALESCE((SELECT PERMISSAO FROM usuario WHERE USUARIO_ID = p_id), 3), 1), 3) < v_chamador THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Você não pode criar ou alterar um usuário com nível acima do seu.';
    END IF;
  END IF;
  RETURN EXISTS (SELECT 1 FROM mysql.global_priv WHERE User = v_conta
                  AND CAST(JSON_VALUE(Priv, '$.authentication_string') AS BINARY) = CAST(p_hash AS BINARY));
END //

-- The "Permissão" menu: user p_id takes level p_nivel (its account the level's role). Only a
-- level-1 user (or an administrator) runs it.
CREATE OR REPLACE PROCEDURE vondrel_mudar_nivel(IN p_id INT, IN p_nivel INT)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_chamador INT DEFAULT vondrel_nivel_chamador();
  DECLARE v_conta VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin
    DEFAULT (SELECT CONTA FROM usuario WHERE USUARIO_ID = p_id);
  DECLARE v_antes INT DEFAULT (SELECT PERMISSAO FROM usuario WHERE USUARIO_ID = p_id);
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    CALL vondrel_acertar_papeis(v_conta, v_antes);
    RESIGNAL;
  END;
  IF v_chamador NOT IN (0, 1) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Permissão: acesso permitido somente ao nível 1.';
  END IF;
  IF p_nivel IS NULL OR p_nivel NOT IN (1, 2, 3) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'O nível do usuário é 1, 2 ou 3.';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM usuario WHERE USUARIO_ID = p_id) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'O registro de USUARIO não existe mais; as alterações não foram gravadas.';
  END IF;
  IF v_conta IS NULL OR NOT EXISTS (SELECT 1 FROM mysql.global_priv WHERE User = v_conta) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Este usuário ainda não tem conta no servidor: rode dbserver.sh start.';
  END IF;
  CALL vondrel_acertar_papeis(v_conta, p_nivel);
  UPDATE usuario SET PERMISSAO = p_nivel WHERE USUARIO_ID = p_id;
END //

-- "Senha provisória" of the users window: user p_id's account takes the password whose hash is
-- p_hash (platform/db/conta_usuario.h hashNativo) at every host entry, expired, so that its next
-- login must choose a new one ("Nova Senha") before anything else. Only a level-1 user (or an
-- administrator) gives it, and never to a user above the caller: an account that is one of the
-- server's administrators is above every level. A lock ("Ativo" unticked) stays as it is. A step
-- that fails puts back the password the account had, and its duty to change it, before the error
-- goes back.
CREATE OR REPLACE PROCEDURE vondrel_senha_provisoria(IN p_id INT, IN p_hash VARCHAR(41) CHARACTER SET ascii)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_chamador INT DEFAULT vondrel_nivel_chamador();
  DECLARE v_conta VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin
    DEFAULT (SELECT CONTA FROM usuario WHERE USUARIO_ID = p_id);
  DECLARE v_hash_antigo VARCHAR(100) CHARACTER SET utf8mb3;
  DECLARE v_mudada BIGINT;
  DECLARE v_mudou INT DEFAULT 0;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    IF v_mudou THEN
      FOR h IN (SELECT Host FROM mysql.global_priv WHERE User = v_conta) DO
        EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(v_conta), '@', QUOTE(h.Host),
                                 IF(v_hash_antigo IS NULL, '', CONCAT(' IDENTIFIED BY PASSWORD ', QUOTE(v_hash_antigo))),
                                 IF(v_mudada = 0, ' PASSWORD EXPIRE', ''));
      END FOR;
    END IF;
    RESIGNAL;
  END;
  IF v_chamador NOT IN (0, 1) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Usuários: acesso permitido somente ao nível 1.';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM usuario WHERE USUARIO_ID = p_id) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'O registro de USUARIO não existe mais; as alterações não foram gravadas.';
  END IF;
  IF EXISTS (SELECT 1 FROM vondrel_administradores WHERE CONTA = v_conta)
     OR LEAST(GREATEST(COALESCE((SELECT PERMISSAO FROM usuario WHERE USUARIO_ID = p_id), 3), 1), 3) < v_chamador THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Você não pode criar ou alterar um usuário com nível acima do seu.';
  END IF;
  IF v_conta IS NULL OR NOT EXISTS (SELECT 1 FROM mysql.global_priv WHERE User = v_conta) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Este usuário ainda não tem conta no servidor: rode dbserver.sh start.';
  END IF;
  IF p_hash IS NULL OR NOT p_hash COLLATE ascii_bin REGEXP '^[*][0-9A-F]{40}$' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'A senha não chegou ao servidor como ele a guarda.';
  END IF;
  -- The account's password as it stands: that of the entry changed last.
  SELECT JSON_VALUE(Priv, '$.authentication_string'), CAST(JSON_VALUE(Priv, '$.password_last_changed') AS INTEGER)
    INTO v_hash_antigo, v_mudada
    FROM mysql.global_priv WHERE User = v_conta
   ORDER BY CAST(JSON_VALUE(Priv, '$.password_last_changed') AS INTEGER) DESC, Host LIMIT 1;
  SET v_mudou = 1;
  FOR h IN (SELECT Host FROM mysql.global_priv WHERE User = v_conta) DO
    EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(v_conta), '@', QUOTE(h.Host), ' IDENTIFIED BY PASSWORD ',
                             QUOTE(p_hash), ' PASSWORD EXPIRE');
  END FOR;
END //

-- "Alterar" of a user saved with "Ativo" ticked and nothing else changed, by a level-1 user (or
-- an administrator): the account of user p_id is unlocked at every host entry, which also clears
-- the server's count of wrong passwords, so a login blocked after 5 of them (max_password_errors)
-- opens again with its password. A user that is not active keeps its account locked (the count is
-- cleared all the same). Only the accounts of the program's users: never an administrator's.
CREATE OR REPLACE PROCEDURE vondrel_desbloquear_login(IN p_id INT)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_conta VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin
    DEFAULT (SELECT CONTA FROM usuario WHERE USUARIO_ID = p_id);
  DECLARE v_ativo VARCHAR(1) CHARACTER SET utf8mb4 DEFAULT (SELECT ATIVO FROM usuario WHERE USUARIO_ID = p_id);
  IF vondrel_nivel_chamador() NOT IN (0, 1) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Somente um usuário de nível 1 desbloqueia um login.';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM usuario WHERE USUARIO_ID = p_id) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'O registro de USUARIO não existe mais; as alterações não foram gravadas.';
  END IF;
  IF EXISTS (SELECT 1 FROM vondrel_administradores WHERE CONTA = v_conta) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Você não pode criar ou alterar um usuário com nível acima do seu.';
  END IF;
  IF v_conta IS NULL OR NOT EXISTS (SELECT 1 FROM mysql.global_priv WHERE User = v_conta) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Este usuário ainda não tem conta no servidor: rode dbserver.sh start.';
  END IF;
  FOR h IN (SELECT Host FROM mysql.global_priv WHERE User = v_conta) DO
    EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(v_conta), '@', QUOTE(h.Host),
                             IF(v_ativo = 'S', ' ACCOUNT UNLOCK', ' ACCOUNT LOCK'));
  END FOR;
END //

-- The login's count (ACESSO) of user p_id, who must be the caller: a program account counts only
-- its own logins; an administrator (the private server's own session) names the user the login
-- checked.
CREATE OR REPLACE PROCEDURE vondrel_registrar_acesso(IN p_id INT)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  IF NOT EXISTS (SELECT 1 FROM usuario WHERE USUARIO_ID = p_id AND CONTA = SUBSTRING_INDEX(USER(), '@', 1))
     AND vondrel_nivel_chamador() <> 0 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Cada usuário registra só o próprio acesso.';
  END IF;
  UPDATE usuario SET ACESSO = ACESSO + 1 WHERE USUARIO_ID = p_id;
END //

-- The issuer's numbering row of kind p_tipo (1 NF-e, 4 NFC-e), made with NUMERO 0 when it has
-- none: under the issuer's row lock, so two stations never both make one (the second finds the
-- first one's row once it gets the lock). Any level: the row starts at 0.
CREATE OR REPLACE PROCEDURE vondrel_criar_numeracao(IN p_emitente INT, IN p_tipo INT)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_n INT;
  SELECT COUNT(*) INTO v_n FROM nfe_info WHERE NFE_EMITENTE_ID = p_emitente AND TIPOIMPRESSAO = p_tipo FOR UPDATE;
  IF v_n = 0 THEN
    SELECT COUNT(*) INTO v_n FROM emitente WHERE NFE_EMITENTE_ID = p_emitente FOR UPDATE;
    SELECT COUNT(*) INTO v_n FROM nfe_info WHERE NFE_EMITENTE_ID = p_emitente AND TIPOIMPRESSAO = p_tipo FOR UPDATE;
    IF v_n = 0 THEN
      INSERT INTO nfe_info (NFE_EMITENTE_ID, TIPOIMPRESSAO, NUMERO) VALUES (p_emitente, p_tipo, 0);
    END IF;
  END IF;
END //

-- The next number of the issuer's kind p_tipo for a note of model p_modelo and series p_serie
-- (series 1 covers the rows that hold none), skipping the numbers other rows than p_nota already
-- hold, written into the numbering row under its lock (held to the caller's commit) and given in
-- p_numero and as a one-row result (the program takes it in one statement). Any level: it only
-- ever advances.
CREATE OR REPLACE PROCEDURE vondrel_tomar_numero(IN p_emitente INT, IN p_tipo INT, IN p_modelo INT, IN p_serie INT,
    IN p_nota BIGINT, OUT p_numero BIGINT)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_info INT;
  DECLARE v_numero BIGINT;
  DECLARE v_serie INT DEFAULT IF(COALESCE(p_serie, 0) > 0, p_serie, 1);
  DECLARE v_texto VARCHAR(100) CHARACTER SET utf8mb4;
  CALL vondrel_criar_numeracao(p_emitente, p_tipo);
  SELECT NFE_INFO_ID, NUMERO INTO v_info, v_numero FROM nfe_info
   WHERE NFE_EMITENTE_ID = p_emitente AND TIPOIMPRESSAO = p_tipo ORDER BY NFE_INFO_ID LIMIT 1 FOR UPDATE;
  SET v_numero = GREATEST(COALESCE(v_numero, 0), 0) + 1;
  WHILE v_numero <= 999999999 AND EXISTS (SELECT 1 FROM nfe_dados
      WHERE NFE_EMITENTE_ID = p_emitente AND MODELO = p_modelo AND NUMERO = v_numero
        AND (SERIE = v_serie OR (v_serie = 1 AND (SERIE = 0 OR SERIE IS NULL)))
        AND NFE_DADOS_ID <> COALESCE(p_nota, 0)) DO
    SET v_numero = v_numero + 1;
  END WHILE;
  IF v_numero > 999999999 THEN
    SET v_texto = CONCAT('Numeração esgotada para a série ', v_serie);
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_texto;
  END IF;
  UPDATE nfe_info SET NUMERO = v_numero WHERE NFE_INFO_ID = v_info;
  SET p_numero = v_numero;
  SELECT v_numero AS NUMERO;
END //

-- Raises the issuer's last number of kind p_tipo to p_numero (never lowers it), under the row's
-- lock. Level 1 (and an administrator) to any number: the voiding of a range raises it past
-- numbers no note holds. Any other caller only to a number a note of that issuer and model
-- (55 for kind 1, 65 for kind 4) already holds, so no till jumps the series to its end.
CREATE OR REPLACE PROCEDURE vondrel_elevar_numero(IN p_emitente INT, IN p_tipo INT, IN p_numero BIGINT)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_info INT;
  DECLARE v_numero BIGINT;
  IF vondrel_nivel_chamador() NOT IN (0, 1) AND NOT EXISTS (SELECT 1 FROM nfe_dados
      WHERE NFE_EMITENTE_ID = p_emitente AND MODELO = IF(p_tipo = 4, 65, 55) AND NUMERO = p_numero) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'A numeração só avança até o número de uma nota que já existe.';
  END IF;
  CALL vondrel_criar_numeracao(p_emitente, p_tipo);
  SELECT NFE_INFO_ID, NUMERO INTO v_info, v_numero FROM nfe_info
   WHERE NFE_EMITENTE_ID = p_emitente AND TIPOIMPRESSAO = p_tipo ORDER BY NFE_INFO_ID LIMIT 1 FOR UPDATE;
  IF p_numero > COALESCE(v_numero, 0) THEN
    UPDATE nfe_info SET NUMERO = p_numero WHERE NFE_INFO_ID = v_info;
  END IF;
END //

-- Takes away the point of sale's mark of a sale whose outcome was unknown (the audit log's
-- 'NFC-e envio incerto' rows of that sale), the only rows of arquivolog anyone but the
-- administrator deletes.
CREATE OR REPLACE PROCEDURE vondrel_apagar_marca_incerta(IN p_idnfe INT)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DELETE FROM arquivolog WHERE ACAO = 'NFC-e envio incerto' AND CAMPOID = p_idnfe;
END //

-- Stores one row of the archive for the routines below (no program role runs it): the slot, its
-- parts and the bytes (a gzip stream) with their SHA-256 and count. Returns the new row's id.
CREATE OR REPLACE FUNCTION vondrel_inserir_no_arquivo(p_id INT, p_chave VARCHAR(44) CHARACTER SET utf8mb4,
    p_tipo VARCHAR(12) CHARACTER SET utf8mb4, p_tp_evento INT, p_n_seq INT,
    p_protocolo VARCHAR(20) CHARACTER SET utf8mb4, p_digest VARCHAR(64) CHARACTER SET utf8mb4,
    p_sha256 CHAR(64) CHARACTER SET ascii, p_tamanho INT, p_xml LONGBLOB,
    p_chave_unica VARCHAR(120) CHARACTER SET utf8mb4) RETURNS BIGINT
  NOT DETERMINISTIC
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_id BIGINT;
  INSERT INTO vondrel_arquivo_em_curso (CONEXAO) VALUES (CONNECTION_ID());
  INSERT INTO nfe_xml (NFE_DADOS_ID, CHAVE, TIPO, TP_EVENTO, N_SEQ_EVENTO, PROTOCOLO, DIGEST_VALUE, SHA256, TAMANHO,
                       XML, DATA_HORA, CHAVE_UNICA)
    VALUES (NULLIF(p_id, 0), p_chave, p_tipo, p_tp_evento, p_n_seq, NULLIF(p_protocolo, ''), NULLIF(p_digest, ''),
            LOWER(p_sha256), p_tamanho, p_xml, NOW(), p_chave_unica);
  -- The archive's insert trigger takes the session's mark away as it lets the row through.
  SET v_id = LAST_INSERT_ID();
  RETURN v_id;
END //

-- Row p_xml_id of the archive names note p_id (for the routines below). Only a row whose key and
-- protocol are the note's is linked, and only when it names no note (or a note no row holds any
-- more: its row lost to a restore of an older backup). A row naming another note, or another key or
-- protocol, is refused: a note is never tied to a document that is not its own. Returns 1 when the
-- row names the note.
CREATE OR REPLACE FUNCTION vondrel_ligar_no_arquivo(p_xml_id BIGINT, p_id INT) RETURNS INT
  NOT DETERMINISTIC
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_achou INT DEFAULT 0;
  DECLARE v_nota INT;
  DECLARE v_chave VARCHAR(44) CHARACTER SET utf8mb4;
  DECLARE v_protocolo VARCHAR(20) CHARACTER SET utf8mb4;
  DECLARE v_texto VARCHAR(300) CHARACTER SET utf8mb4;
  SELECT COUNT(*), MAX(x.NFE_DADOS_ID), MAX(x.CHAVE), MAX(TRIM(x.PROTOCOLO))
    INTO v_achou, v_nota, v_chave, v_protocolo
    FROM nfe_xml x WHERE x.NFE_XML_ID = p_xml_id FOR UPDATE;
  IF v_achou = 0 OR p_id IS NULL OR p_id <= 0 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'O documento autorizado não existe no arquivo; nada foi ligado.';
  END IF;
  IF v_nota <=> p_id THEN
    RETURN 1;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM nfe_dados d WHERE d.NFE_DADOS_ID = p_id AND d.CHAVENFE <=> v_chave
                    AND TRIM(d.PROTOCOLO) <=> v_protocolo)
     OR (v_nota IS NOT NULL AND EXISTS (SELECT 1 FROM nfe_dados d WHERE d.NFE_DADOS_ID = v_nota)) THEN
    SET v_texto = CONCAT('O documento autorizado da chave ', COALESCE(v_chave, ''),
                         ' pertence a outra nota ou a outro protocolo; nada foi ligado.');
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_texto;
  END IF;
  INSERT INTO vondrel_arquivo_em_curso (CONEXAO) VALUES (CONNECTION_ID());
  UPDATE nfe_xml x SET x.NFE_DADOS_ID = p_id WHERE x.NFE_XML_ID = p_xml_id;
  DELETE FROM vondrel_arquivo_em_curso WHERE CONEXAO = CONNECTION_ID();
  RETURN 1;
END //

-- The checks both routines make of a document's bytes as they arrive.
CREATE OR REPLACE PROCEDURE vondrel_conferir_bytes(IN p_sha256 CHAR(64) CHARACTER SET ascii, IN p_tamanho INT,
    IN p_xml LONGBLOB)
  CONTAINS SQL
  SQL SECURITY DEFINER
BEGIN
  IF p_xml IS NULL OR LENGTH(p_xml) = 0 OR p_tamanho IS NULL OR p_tamanho <= 0 OR p_tamanho > 16777216
     OR p_sha256 IS NULL OR NOT p_sha256 COLLATE ascii_bin REGEXP '^[0-9a-fA-F]{64}$' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'O documento não chegou ao arquivo inteiro; nada foi guardado.';
  END IF;
END //

-- The settling of an authorised note, in the one statement that calls it: note p_id, which holds
-- key p_chave and is neither authorised, cancelled nor voided, turns 'S' with protocol
-- p_protocolo, and the key's authorised document (p_xml, a gzip stream of p_tamanho bytes whose
-- SHA-256 is p_sha256; p_digest the DigestValue of its signature) takes the slot 'P|<key>'.
-- When the slot holds that document already (the same SHA-256, or the same protocol number and
-- digest: another station settled the key first, or the document came back from a station's
-- file), that row names the note when it names none (vondrel_ligar_no_arquivo), and nothing new
-- is stored. When it holds a document of another protocol or digest, nothing changes and the call
-- is refused. Returns the id of the row stored, or minus the id of the row already there.
CREATE OR REPLACE FUNCTION vondrel_autorizar_nota(p_id INT, p_chave VARCHAR(44) CHARACTER SET utf8mb4,
    p_protocolo VARCHAR(20) CHARACTER SET utf8mb4, p_digest VARCHAR(64) CHARACTER SET utf8mb4,
    p_sha256 CHAR(64) CHARACTER SET ascii, p_tamanho INT, p_xml LONGBLOB) RETURNS BIGINT
  NOT DETERMINISTIC
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_emitida VARCHAR(1) CHARACTER SET utf8mb4;
  DECLARE v_chave VARCHAR(44) CHARACTER SET utf8mb4;
  DECLARE v_achou INT DEFAULT 0;
  DECLARE v_xml_id BIGINT;
  DECLARE v_dono INT;
  DECLARE v_sha CHAR(64) CHARACTER SET ascii;
  DECLARE v_protocolo VARCHAR(20) CHARACTER SET utf8mb4;
  DECLARE v_digest VARCHAR(64) CHARACTER SET utf8mb4;
  DECLARE v_texto VARCHAR(300) CHARACTER SET utf8mb4;
  IF p_chave IS NULL OR NOT p_chave COLLATE utf8mb4_bin REGEXP '^[0-9]{44}$' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'A chave de acesso da nota autorizada não tem 44 dígitos; nada foi gravado.';
  END IF;
  IF p_protocolo IS NULL OR NOT p_protocolo COLLATE utf8mb4_bin REGEXP '^[0-9]{1,20}$'
     OR COALESCE(TRIM(p_digest), '') = '' THEN
    SET v_texto = CONCAT('A autorização da chave ', p_chave, ' chegou sem protocolo ou sem resumo; nada foi gravado.');
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_texto;
  END IF;
  CALL vondrel_conferir_bytes(p_sha256, p_tamanho, p_xml);
  SELECT COUNT(*), MAX(EMITIDA), MAX(CHAVENFE) INTO v_achou, v_emitida, v_chave
    FROM nfe_dados WHERE NFE_DADOS_ID = p_id FOR UPDATE;
  IF v_achou = 0 THEN
    SET v_texto = CONCAT('A nota da chave ', p_chave, ' não existe mais no banco; a autorização não foi registrada.');
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_texto;
  END IF;
  IF NOT (v_chave <=> p_chave) THEN
    SET v_texto = CONCAT('A nota do banco não guarda a chave ', p_chave, '; a autorização não foi registrada.');
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_texto;
  END IF;
  IF v_emitida IN ('S', 'C', 'I') THEN
    SET v_texto = CONCAT('A nota da chave ', p_chave, ' já está autorizada, cancelada ou inutilizada no banco; nada foi mudado.');
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_texto;
  END IF;
  SET v_achou = 0;
  SELECT COUNT(*), MAX(NFE_XML_ID), MAX(SHA256), MAX(PROTOCOLO), MAX(DIGEST_VALUE), MAX(NFE_DADOS_ID)
    INTO v_achou, v_xml_id, v_sha, v_protocolo, v_digest, v_dono
    FROM nfe_xml WHERE CHAVE_UNICA = CONCAT('P|', p_chave) FOR UPDATE;
  IF v_achou > 0 THEN
    IF NOT (v_sha = LOWER(p_sha256)
            OR (v_protocolo <=> p_protocolo AND UPPER(TRIM(v_digest)) <=> UPPER(TRIM(p_digest)))) THEN
      SET v_texto = CONCAT('O banco guarda outro documento autorizado para a chave ', p_chave,
                           '; a nota não foi registrada como autorizada.');
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_texto;
    END IF;
    -- The note holds the key and protocol first: the link takes only a row of the note's own. A
    -- row already naming a note that exists stays as it is.
    UPDATE nfe_dados SET EMITIDA = 'S', PROTOCOLO = p_protocolo, CHAVENFE = p_chave WHERE NFE_DADOS_ID = p_id;
    IF v_dono IS NULL OR NOT EXISTS (SELECT 1 FROM nfe_dados d WHERE d.NFE_DADOS_ID = v_dono) THEN
      SET v_achou = vondrel_ligar_no_arquivo(v_xml_id, p_id);
    END IF;
    RETURN -v_xml_id;
  END IF;
  SET v_xml_id = vondrel_inserir_no_arquivo(p_id, p_chave, 'autorizada', NULL, NULL, p_protocolo, p_digest,
                                            p_sha256, p_tamanho, p_xml, CONCAT('P|', p_chave));
  UPDATE nfe_dados SET EMITIDA = 'S', PROTOCOLO = p_protocolo, CHAVENFE = p_chave WHERE NFE_DADOS_ID = p_id;
  RETURN v_xml_id;
END //

-- The archive's other documents, each in its slot p_chave_unica, which must be the one its parts
-- name: a signed version ('assinada', 'A|<key>|<its DigestValue>') of a note still being sent or
-- of the note holding the key; an event ('evento', 'E|<key>|<type>|<sequence>') of a key a note
-- holds; a voiding ('inutilizacao', 'I|<its 41 digits>') of an issuer of this database that has a
-- numbering; and the authorised document ('autorizada', 'P|<key>') only of a key no note holds (a
-- station's file kept for the note to be recovered; the recovery settles it through
-- vondrel_autorizar_nota) or of the authorised or cancelled note p_id of that key and protocol
-- (its row lost to a restore). The server's administrators store a document of any key. A slot
-- already taken is left as it is, whatever it holds. Returns the id of the row stored, or minus
-- the id of the row already in the slot.
CREATE OR REPLACE FUNCTION vondrel_guardar_documento(p_id INT, p_chave VARCHAR(44) CHARACTER SET utf8mb4,
    p_tipo VARCHAR(12) CHARACTER SET utf8mb4, p_tp_evento INT, p_n_seq INT,
    p_protocolo VARCHAR(20) CHARACTER SET utf8mb4, p_digest VARCHAR(64) CHARACTER SET utf8mb4,
    p_sha256 CHAR(64) CHARACTER SET ascii, p_tamanho INT, p_xml LONGBLOB,
    p_chave_unica VARCHAR(120) CHARACTER SET utf8mb4) RETURNS BIGINT
  NOT DETERMINISTIC
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_slot VARCHAR(120) CHARACTER SET utf8mb4;
  DECLARE v_ok INT DEFAULT 0;
  DECLARE v_xml_id BIGINT;
  DECLARE v_texto VARCHAR(300) CHARACTER SET utf8mb4;
  CALL vondrel_conferir_bytes(p_sha256, p_tamanho, p_xml);
  SET p_id = NULLIF(p_id, 0);
  SET v_slot = CASE p_tipo
    WHEN 'assinada' THEN CONCAT('A|', p_chave, '|', p_digest)
    WHEN 'evento' THEN CONCAT('E|', p_chave, '|', p_tp_evento, '|', p_n_seq)
    WHEN 'inutilizacao' THEN CONCAT('I|', p_chave)
    WHEN 'autorizada' THEN CONCAT('P|', p_chave)
  END;
  IF p_chave IS NULL OR v_slot IS NULL OR NOT (v_slot <=> (p_chave_unica COLLATE utf8mb4_bin))
     OR (p_tipo = 'assinada' AND COALESCE(TRIM(p_digest), '') = '')
     OR (p_tipo = 'evento' AND (p_tp_evento IS NULL OR p_n_seq IS NULL))
     OR NOT p_chave COLLATE utf8mb4_bin REGEXP IF(p_tipo = 'inutilizacao', '^[0-9]{41}$', '^[0-9]{44}$') THEN
    SET v_texto = CONCAT('O documento da chave ', COALESCE(p_chave, ''), ' não corresponde ao seu lugar no arquivo; nada foi guardado.');
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_texto;
  END IF;
  SET v_ok = CASE p_tipo
    WHEN 'assinada' THEN EXISTS (SELECT 1 FROM nfe_dados WHERE NFE_DADOS_ID = p_id
                                    AND (CHAVENFE <=> p_chave OR COALESCE(EMITIDA, '') NOT IN ('S', 'C', 'I')))
    WHEN 'evento' THEN EXISTS (SELECT 1 FROM nfe_dados WHERE CHAVENFE = p_chave)
                       AND (p_id IS NULL OR EXISTS (SELECT 1 FROM nfe_dados WHERE NFE_DADOS_ID = p_id AND CHAVENFE = p_chave))
    WHEN 'inutilizacao' THEN EXISTS (SELECT 1 FROM emitente e JOIN nfe_info i ON i.NFE_EMITENTE_ID = e.NFE_EMITENTE_ID
                                      WHERE REPLACE(REPLACE(REPLACE(e.CPF_CNPJ, '.', ''), '/', ''), '-', '') = SUBSTRING(p_chave, 5, 14))
    WHEN 'autorizada' THEN IF(p_id IS NULL,
                              NOT EXISTS (SELECT 1 FROM nfe_dados WHERE CHAVENFE = p_chave),
                              EXISTS (SELECT 1 FROM nfe_dados WHERE NFE_DADOS_ID = p_id AND CHAVENFE = p_chave
                                         AND EMITIDA IN ('S', 'C') AND PROTOCOLO <=> p_protocolo))
  END;
  IF NOT v_ok AND vondrel_nivel_chamador() <> 0 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'O arquivo de documentos fiscais só recebe documentos pela autorização da nota.';
  END IF;
  SELECT MAX(NFE_XML_ID) INTO v_xml_id FROM nfe_xml WHERE CHAVE_UNICA = v_slot FOR UPDATE;
  IF v_xml_id IS NOT NULL THEN
    RETURN -v_xml_id;
  END IF;
  RETURN vondrel_inserir_no_arquivo(p_id, p_chave, p_tipo, IF(p_tipo = 'evento', p_tp_evento, NULL),
                                    IF(p_tipo = 'evento', p_n_seq, NULL), p_protocolo, p_digest, p_sha256, p_tamanho,
                                    p_xml, v_slot);
END //

-- Only the routines above (and the server's administrators) put a document in the archive. The
-- routine's mark lets one row through and is gone with it (a failed insert rolls back with its
-- statement, the mark's taking included).
CREATE OR REPLACE TRIGGER nfe_xml_bi BEFORE INSERT ON nfe_xml FOR EACH ROW
BEGIN
  DELETE FROM vondrel_arquivo_em_curso WHERE CONEXAO = CONNECTION_ID();
  IF ROW_COUNT() = 0 AND vondrel_nivel_chamador() <> 0 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'O arquivo de documentos fiscais só recebe documentos pela autorização da nota.';
  END IF;
END //

-- The archive of fiscal documents is appended only: no row of it is changed or deleted but by
-- one of the server's administrators (a restore, a repair by scripts/dbserver.sh). The routines
-- above only name a row's note, when it names none.
CREATE OR REPLACE TRIGGER nfe_xml_bu BEFORE UPDATE ON nfe_xml FOR EACH ROW
BEGIN
  IF NOT (EXISTS (SELECT 1 FROM vondrel_arquivo_em_curso WHERE CONEXAO = CONNECTION_ID())
          AND NEW.NFE_XML_ID <=> OLD.NFE_XML_ID AND NEW.CHAVE <=> OLD.CHAVE AND NEW.TIPO <=> OLD.TIPO
          AND NEW.TP_EVENTO <=> OLD.TP_EVENTO AND NEW.N_SEQ_EVENTO <=> OLD.N_SEQ_EVENTO
          AND NEW.PROTOCOLO <=> OLD.PROTOCOLO AND NEW.DIGEST_VALUE <=> OLD.DIGEST_VALUE
          AND NEW.SHA256 <=> OLD.SHA256 AND NEW.TAMANHO <=> OLD.TAMANHO AND NEW.XML <=> OLD.XML
          AND NEW.DATA_HORA <=> OLD.DATA_HORA AND NEW.CHAVE_UNICA <=> OLD.CHAVE_UNICA)
     AND vondrel_nivel_chamador() <> 0 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'O arquivo de documentos fiscais não pode ser alterado nem apagado.';
  END IF;
END //

-- A note enters the books authorised ('S') or cancelled ('C') only through the settling routine:
-- a new row in those states is the server's administrators' alone.
CREATE OR REPLACE TRIGGER nfe_dados_bi BEFORE INSERT ON nfe_dados FOR EACH ROW
BEGIN
  IF NEW.EMITIDA IN ('S', 'C') THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: só a autorização da SEFAZ grava uma nota autorizada.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_xml_bd BEFORE DELETE ON nfe_xml FOR EACH ROW
BEGIN
  IF vondrel_nivel_chamador() <> 0 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'O arquivo de documentos fiscais não pode ser alterado nem apagado.';
  END IF;
END //

-- An authorised ('S') or cancelled ('C') note keeps what its document says: the issuer, model,
-- series, number, key, dates, values and totals, protocol and the rest of its fiscal columns
-- (written again with the same values they pass). Its state changes only from 'S' to 'C', by the
-- cancellation of a level-1 user. CANCELADA, LOCALARQUIVO, LOTE and DATA_ENT stay free. The
-- server's administrators pass. The caller's level is looked up for such rows only.
CREATE OR REPLACE TRIGGER nfe_dados_bu BEFORE UPDATE ON nfe_dados FOR EACH ROW
BEGIN
  DECLARE v_nivel INT;
  IF OLD.EMITIDA IN ('S', 'C') THEN
    SET v_nivel = vondrel_nivel_chamador();
    IF v_nivel <> 0 THEN
      IF NOT (
        NEW.NFE_DADOS_ID <=> OLD.NFE_DADOS_ID AND NEW.NFE_EMITENTE_ID <=> OLD.NFE_EMITENTE_ID AND
        NEW.CADASTRO_ID <=> OLD.CADASTRO_ID AND NEW.NUMERO <=> OLD.NUMERO AND
        BINARY NEW.NATOP <=> BINARY OLD.NATOP AND NEW.MODELO <=> OLD.MODELO AND NEW.SERIE <=> OLD.SERIE AND
        NEW.DATA_EMI <=> OLD.DATA_EMI AND NEW.DATA_SAIDA <=> OLD.DATA_SAIDA AND
        NEW.TIPONF <=> OLD.TIPONF AND NEW.TIPOEMISSAO <=> OLD.TIPOEMISSAO AND
        NEW.TIPOAMB <=> OLD.TIPOAMB AND NEW.TIPOIMPRESSAO <=> OLD.TIPOIMPRESSAO AND NEW.UF <=> OLD.UF AND
        NEW.CODIBGE <=> OLD.CODIBGE AND NEW.IND_PAG <=> OLD.IND_PAG AND NEW.FINNFE <=> OLD.FINNFE AND
        NEW.ICMS_BC <=> OLD.ICMS_BC AND NEW.VALOR_ICMS <=> OLD.VALOR_ICMS AND
        NEW.ICMS_BCST <=> OLD.ICMS_BCST AND NEW.VALOR_ICMSST <=> OLD.VALOR_ICMSST AND
        NEW.VALOR_PRODUTOS <=> OLD.VALOR_PRODUTOS AND NEW.VALOR_FRETE <=> OLD.VALOR_FRETE AND
        NEW.VALOR_SEGURO <=> OLD.VALOR_SEGURO AND NEW.VALOR_DESCONTO <=> OLD.VALOR_DESCONTO AND
        NEW.VALOR_II <=> OLD.VALOR_II AND NEW.VALOR_IPI <=> OLD.VALOR_IPI AND
        NEW.VALOR_PIS <=> OLD.VALOR_PIS AND NEW.VALOR_COFINS <=> OLD.VALOR_COFINS AND
        NEW.VALOR_OUTRO <=> OLD.VALOR_OUTRO AND NEW.VALOR_NF <=> OLD.VALOR_NF AND
        NEW.MOD_FRETE <=> OLD.MOD_FRETE AND BINARY NEW.IA_INFCPL <=> BINARY OLD.IA_INFCPL AND
        BINARY NEW.IA_INFADFISCO <=> BINARY OLD.IA_INFADFISCO AND
        BINARY NEW.IA_OBSCONT_CAMPO <=> BINARY OLD.IA_OBSCONT_CAMPO AND
        BINARY NEW.IA_OBSCONT_TEXTO <=> BINARY OLD.IA_OBSCONT_TEXTO AND
        BINARY NEW.IA_OBSFISCO_CAMPO <=> BINARY OLD.IA_OBSFISCO_CAMPO AND
        BINARY NEW.IA_OBSFISCO_TEXTO <=> BINARY OLD.IA_OBSFISCO_TEXTO AND
        NEW.DATA_CONTIG <=> OLD.DATA_CONTIG AND BINARY NEW.JUST_CONTIG <=> BINARY OLD.JUST_CONTIG AND
        BINARY NEW.CHAVENFE <=> BINARY OLD.CHAVENFE AND
        BINARY NEW.EXPORTA_UF_SAIDA <=> BINARY OLD.EXPORTA_UF_SAIDA AND
        BINARY NEW.EXPORTA_LOCEXPORTA <=> BINARY OLD.EXPORTA_LOCEXPORTA AND
        BINARY NEW.EXPORTA_LOCDESPACHO <=> BINARY OLD.EXPORTA_LOCDESPACHO AND
        BINARY NEW.PROTOCOLO <=> BINARY OLD.PROTOCOLO AND
        BINARY NEW.CH_NFE_REF <=> BINARY OLD.CH_NFE_REF AND NEW.IND_FINAL <=> OLD.IND_FINAL AND
        NEW.VALOR_FCP_UF_DEST <=> OLD.VALOR_FCP_UF_DEST AND
        NEW.VALOR_ICMS_UF_DEST <=> OLD.VALOR_ICMS_UF_DEST AND
        NEW.VALOR_ICMS_UF_REMET <=> OLD.VALOR_ICMS_UF_REMET AND
        NEW.TIPO_EXTERIOR <=> OLD.TIPO_EXTERIOR) THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os dados fiscais não podem ser alterados.';
      END IF;
      IF NOT (NEW.EMITIDA <=> OLD.EMITIDA) THEN
        IF NOT (OLD.EMITIDA = 'S' AND NEW.EMITIDA = 'C') THEN
          SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: só o cancelamento muda a situação.';
        END IF;
        -- Only a level-1 user (or the server's administrators, above) cancels: a level-2 or
        -- level-3 account, an inactive user's, and any account that is no user's are refused.
        IF v_nivel <> 1 THEN
          SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: só um usuário de nível 1 a cancela.';
        END IF;
      END IF;
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_dados_bd BEFORE DELETE ON nfe_dados FOR EACH ROW
BEGIN
  IF OLD.EMITIDA IN ('S', 'C') THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada ou cancelada: não pode ser excluída.';
    END IF;
  END IF;
END //

-- BEGIN: the note guards of scripts/guardas_nota.sh (edit its table, not this text)
-- What belongs to an authorised ('S') or cancelled ('C') note (its items, payments, freight,
-- invoice and instalments; its receivables and their reversal; its items' stock movements and
-- their reversal) is neither changed nor deleted, nor moved to or from such a note; new rows may
-- still be added: the cancellation gives stock and money back with rows of its own. A receivable
-- keeps its payment's columns free. The server's administrators pass.

CREATE OR REPLACE TRIGGER nfe_produto_nota_guarda_bu BEFORE UPDATE ON nfe_produto_nota FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE EMITIDA IN ('S', 'C') AND NFE_DADOS_ID IN (
       OLD.NFE_DADOS_ID,
       NEW.NFE_DADOS_ID)) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_produto_nota_guarda_bd BEFORE DELETE ON nfe_produto_nota FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE EMITIDA IN ('S', 'C') AND NFE_DADOS_ID =
       OLD.NFE_DADOS_ID) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_pagamento_guarda_bu BEFORE UPDATE ON nfe_pagamento FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE EMITIDA IN ('S', 'C') AND NFE_DADOS_ID IN (
       OLD.NFE_DADOS_ID,
       NEW.NFE_DADOS_ID)) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_pagamento_guarda_bd BEFORE DELETE ON nfe_pagamento FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE EMITIDA IN ('S', 'C') AND NFE_DADOS_ID =
       OLD.NFE_DADOS_ID) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_frete_guarda_bu BEFORE UPDATE ON nfe_frete FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE EMITIDA IN ('S', 'C') AND NFE_DADOS_ID IN (
       OLD.NFE_DADOS_ID,
       NEW.NFE_DADOS_ID)) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_frete_guarda_bd BEFORE DELETE ON nfe_frete FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE EMITIDA IN ('S', 'C') AND NFE_DADOS_ID =
       OLD.NFE_DADOS_ID) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_fatura_guarda_bu BEFORE UPDATE ON nfe_fatura FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE EMITIDA IN ('S', 'C') AND NFE_DADOS_ID IN (
       OLD.NFE_DADOS_ID,
       NEW.NFE_DADOS_ID)) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_fatura_guarda_bd BEFORE DELETE ON nfe_fatura FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE EMITIDA IN ('S', 'C') AND NFE_DADOS_ID =
       OLD.NFE_DADOS_ID) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_duplicata_guarda_bu BEFORE UPDATE ON nfe_duplicata FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE EMITIDA IN ('S', 'C') AND NFE_DADOS_ID IN (
       (SELECT f.NFE_DADOS_ID FROM nfe_fatura f WHERE f.NFE_FATURA_ID = OLD.NFE_FATURA_ID),
       (SELECT f.NFE_DADOS_ID FROM nfe_fatura f WHERE f.NFE_FATURA_ID = NEW.NFE_FATURA_ID))) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_duplicata_guarda_bd BEFORE DELETE ON nfe_duplicata FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE EMITIDA IN ('S', 'C') AND NFE_DADOS_ID =
       (SELECT f.NFE_DADOS_ID FROM nfe_fatura f WHERE f.NFE_FATURA_ID = OLD.NFE_FATURA_ID)) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER financeiro_guarda_bu BEFORE UPDATE ON financeiro FOR EACH ROW
BEGIN
  IF NOT (NEW.FINANCEIRO_ID <=> OLD.FINANCEIRO_ID AND NEW.NOTA_ID <=> OLD.NOTA_ID AND NEW.TIPO <=> OLD.TIPO AND
      NEW.DE_ID <=> OLD.DE_ID AND BINARY NEW.DE <=> BINARY OLD.DE AND NEW.CADASTRO_ID <=> OLD.CADASTRO_ID AND
      BINARY NEW.ORIGEM <=> BINARY OLD.ORIGEM AND NEW.ORIGEM_ID <=> OLD.ORIGEM_ID AND NEW.DATA_VENCIMENTO <=> OLD.DATA_VENCIMENTO AND
      NEW.DATA_VENCIMENTO_ORI <=> OLD.DATA_VENCIMENTO_ORI AND NEW.VALOR <=> OLD.VALOR AND NEW.PARCELA <=> OLD.PARCELA) AND
     EXISTS (SELECT 1 FROM nfe_dados WHERE EMITIDA IN ('S', 'C') AND NFE_DADOS_ID IN (
       IF(OLD.ORIGEM IN ('NFSE', 'NFSE_CANC'), OLD.ORIGEM_ID, NULL),
       IF(NEW.ORIGEM IN ('NFSE', 'NFSE_CANC'), NEW.ORIGEM_ID, NULL))) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: o valor, os vencimentos e a origem dos lançamentos não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER financeiro_guarda_bd BEFORE DELETE ON financeiro FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE EMITIDA IN ('S', 'C') AND NFE_DADOS_ID =
       IF(OLD.ORIGEM IN ('NFSE', 'NFSE_CANC'), OLD.ORIGEM_ID, NULL)) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: o valor, os vencimentos e a origem dos lançamentos não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER movimento_estoque_guarda_bu BEFORE UPDATE ON movimento_estoque FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE EMITIDA IN ('S', 'C') AND NFE_DADOS_ID IN (
       (SELECT i.NFE_DADOS_ID FROM nfe_produto_nota i WHERE i.NFE_PRODUTO_NOTA_ID = IF(OLD.ORIGEM IN ('NFE_PRODUT', 'CANC_NFE') AND OLD.ORIGEM_ID REGEXP '^[0-9]{1,10}$', CAST(OLD.ORIGEM_ID AS UNSIGNED), NULL)),
       (SELECT i.NFE_DADOS_ID FROM nfe_produto_nota i WHERE i.NFE_PRODUTO_NOTA_ID = IF(NEW.ORIGEM IN ('NFE_PRODUT', 'CANC_NFE') AND NEW.ORIGEM_ID REGEXP '^[0-9]{1,10}$', CAST(NEW.ORIGEM_ID AS UNSIGNED), NULL)))) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os movimentos de estoque não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER movimento_estoque_guarda_bd BEFORE DELETE ON movimento_estoque FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE EMITIDA IN ('S', 'C') AND NFE_DADOS_ID =
       (SELECT i.NFE_DADOS_ID FROM nfe_produto_nota i WHERE i.NFE_PRODUTO_NOTA_ID = IF(OLD.ORIGEM IN ('NFE_PRODUT', 'CANC_NFE') AND OLD.ORIGEM_ID REGEXP '^[0-9]{1,10}$', CAST(OLD.ORIGEM_ID AS UNSIGNED), NULL))) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os movimentos de estoque não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

-- END: the note guards of scripts/guardas_nota.sh

-- The audit log's author is the session's: a row added by a person's account names that person's
-- user (the usuario row whose CONTA is the account), whatever the program wrote, and one added by
-- an account that is no user's names nobody. The server's administrators (the server PC's
-- program, on its socket) keep the user the program gives.
CREATE OR REPLACE TRIGGER arquivolog_bi BEFORE INSERT ON arquivolog FOR EACH ROW
BEGIN
  IF vondrel_nivel_chamador() <> 0 THEN
    SET NEW.AGENTE_ID = (SELECT USUARIO_ID FROM usuario
                          WHERE CONTA = SUBSTRING_INDEX(USER(), '@', 1) ORDER BY USUARIO_ID LIMIT 1);
  END IF;
END //

DELIMITER ;
