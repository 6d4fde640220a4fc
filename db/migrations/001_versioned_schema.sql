-- Brings a database made by any earlier db/schema.sql (none of them recorded a version) to the
-- shape of version 1: the version table itself, the product and import columns widened to the NF-e
-- 4.00 layout's lengths, the nature and complementary text of nfe_dados widened, the item's ICMS
-- base reduction, the indexes the shared stations' look-ups and number taking use, and the stock
-- triggers that add each movement's change.
--
-- Every statement can run again on a database it has already changed (or half changed, when a run
-- stopped part-way): columns and indexes are added only when missing, a column is given its whole
-- definition, routines and triggers are replaced. Rows are kept; an item stored before its base
-- reduction was recorded keeps an empty one, as it was read before. The installation data did not
-- change over these versions, so no rows are added.

CREATE TABLE IF NOT EXISTS schema_versao (
  VERSAO INT NOT NULL,
  ARQUIVO VARCHAR(100) NOT NULL DEFAULT '',
  APLICADA DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (VERSAO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

ALTER TABLE arquivolog
  ADD KEY IF NOT EXISTS idx_arquivolog_acao (ACAO, CAMPOID);

ALTER TABLE cadastro
  ADD KEY IF NOT EXISTS idx_cadastro_nome (NOME);

-- One statement per table: the table is rebuilt once, and never stands half widened.
ALTER TABLE produto
  MODIFY cProd VARCHAR(60),
  MODIFY xProd VARCHAR(120),
  MODIFY uCom VARCHAR(6),
  MODIFY qCom VARCHAR(22),
  MODIFY uTrib VARCHAR(6),
  MODIFY qTrib VARCHAR(22),
  MODIFY xPed VARCHAR(15),
  MODIFY ICMS_pRedBC VARCHAR(22),
  MODIFY ICMS_pICMS VARCHAR(22),
  MODIFY PIS_pPIS VARCHAR(22),
  MODIFY COFINSAliq_vBC VARCHAR(22),
  MODIFY COFINS_pCOFINS VARCHAR(22),
  MODIFY IPITrib_vBC VARCHAR(22),
  MODIFY IPI_pIPI VARCHAR(22),
  MODIFY infAdProd VARCHAR(500),
  ADD KEY IF NOT EXISTS idx_produto_cean (cEAN),
  ADD KEY IF NOT EXISTS idx_produto_descricao (DESCRICAO);

ALTER TABLE nfe_dados
  MODIFY NATOP VARCHAR(60),
  MODIFY IA_INFCPL VARCHAR(5000),
  ADD KEY IF NOT EXISTS idx_nfe_dados_numero (NFE_EMITENTE_ID, MODELO, SERIE, NUMERO);

ALTER TABLE nfe_produto_nota
  ADD COLUMN IF NOT EXISTS ICMS_PREDBC DOUBLE AFTER ICMS_VALOR;

ALTER TABLE nfe_info
  ADD KEY IF NOT EXISTS idx_nfe_info_emitente (NFE_EMITENTE_ID, TIPOIMPRESSAO);

ALTER TABLE import_nfe_dados
  MODIFY versao1 VARCHAR(20),
  MODIFY natOp TEXT,
  MODIFY serie VARCHAR(3),
  MODIFY verProc VARCHAR(20),
  MODIFY emit_xNome TEXT,
  MODIFY xFant TEXT,
  MODIFY enderEmit_xLgr TEXT,
  MODIFY enderEmit_nro TEXT,
  MODIFY enderEmit_xBairro TEXT,
  MODIFY enderEmit_xMun TEXT,
  MODIFY enderEmit_xPais TEXT,
  MODIFY dest_CNPJ VARCHAR(20),
  MODIFY dest_xNome TEXT,
  MODIFY enderDest_xLgr TEXT,
  MODIFY enderDest_nro TEXT,
  MODIFY enderDest_xBairro TEXT,
  MODIFY enderDest_xMun TEXT,
  MODIFY enderDest_xPais TEXT,
  MODIFY enderDest_fone VARCHAR(14),
  MODIFY dest_IE VARCHAR(14),
  MODIFY email TEXT,
  MODIFY vBC VARCHAR(22),
  MODIFY vICMS VARCHAR(22),
  MODIFY vICMSDeson VARCHAR(22),
  MODIFY vFCPUFDest VARCHAR(22),
  MODIFY vICMSUFDest VARCHAR(22),
  MODIFY vICMSUFRemet VARCHAR(22),
  MODIFY vFCP VARCHAR(22),
  MODIFY vBCST VARCHAR(22),
  MODIFY vST VARCHAR(22),
  MODIFY vFCPST VARCHAR(22),
  MODIFY vFCPSTRet VARCHAR(22),
  MODIFY vProd VARCHAR(22),
  MODIFY vFrete VARCHAR(22),
  MODIFY vSeg VARCHAR(22),
  MODIFY ICMSTot_vDesc VARCHAR(22),
  MODIFY vII VARCHAR(22),
  MODIFY vIPI VARCHAR(22),
  MODIFY vIPIDevol VARCHAR(22),
  MODIFY vPIS VARCHAR(22),
  MODIFY vCOFINS VARCHAR(22),
  MODIFY vOutro VARCHAR(22),
  MODIFY vNF VARCHAR(22),
  MODIFY vServ VARCHAR(22),
  MODIFY vBCRet VARCHAR(22),
  MODIFY pICMSRet VARCHAR(22),
  MODIFY vICMSRet VARCHAR(22),
  MODIFY qVol VARCHAR(15),
  MODIFY esp TEXT,
  MODIFY pesoL VARCHAR(22),
  MODIFY pesoB VARCHAR(22),
  MODIFY nFat TEXT,
  MODIFY vOrig VARCHAR(22),
  MODIFY fat_vDesc VARCHAR(22),
  MODIFY vLiq VARCHAR(22),
  MODIFY vPag VARCHAR(22),
  MODIFY vTroco VARCHAR(22);

ALTER TABLE import_nfe_det
  MODIFY cProd VARCHAR(60),
  MODIFY xProd VARCHAR(120),
  MODIFY uCom VARCHAR(6),
  MODIFY qCom VARCHAR(22),
  MODIFY vUnCom VARCHAR(22),
  MODIFY cEANTrib VARCHAR(14),
  MODIFY uTrib VARCHAR(6),
  MODIFY qTrib VARCHAR(22),
  MODIFY vUnTrib VARCHAR(22),
  MODIFY vOutro VARCHAR(22),
  MODIFY xPed VARCHAR(15),
  MODIFY pRedBC VARCHAR(22),
  MODIFY PISAliq_vBC VARCHAR(22),
  MODIFY pPIS VARCHAR(22),
  MODIFY vPIS VARCHAR(22),
  MODIFY COFINSAliq_vBC VARCHAR(22),
  MODIFY pCOFINS VARCHAR(22),
  MODIFY vCOFINS VARCHAR(22),
  MODIFY IPITrib_vBC VARCHAR(22),
  MODIFY pIPI VARCHAR(22),
  MODIFY vIPI VARCHAR(22),
  MODIFY infAdProd VARCHAR(500),
  MODIFY vProd VARCHAR(22);

ALTER TABLE import_nfe_dup
  MODIFY vDup VARCHAR(22);

-- The stock balance: the first schema summed a product's whole history at every movement
-- (ATUALIZA_ESTOQUE_PRODUTO); it now adds each movement's change. The balances stored so far are
-- those sums, which the new routine goes on from. The new routine first, then the triggers that
-- call it (each replaced in one step, so no movement goes uncounted), then the old routine.
DELIMITER //

CREATE OR REPLACE PROCEDURE ESTOQUE_MOVIMENTA(IN p_produto_id INT, IN p_quantidade DOUBLE)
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

CREATE OR REPLACE TRIGGER movimento_estoque_ai AFTER INSERT ON movimento_estoque
FOR EACH ROW
BEGIN
  CALL ESTOQUE_MOVIMENTA(NEW.PRODUTO_ID, NEW.QUANTIDADE);
END //

CREATE OR REPLACE TRIGGER movimento_estoque_ad AFTER DELETE ON movimento_estoque
FOR EACH ROW
BEGIN
  CALL ESTOQUE_MOVIMENTA(OLD.PRODUTO_ID, -OLD.QUANTIDADE);
END //

CREATE OR REPLACE TRIGGER movimento_estoque_au AFTER UPDATE ON movimento_estoque
FOR EACH ROW
BEGIN
  IF NEW.PRODUTO_ID <> OLD.PRODUTO_ID THEN
    CALL ESTOQUE_MOVIMENTA(OLD.PRODUTO_ID, -OLD.QUANTIDADE);
    CALL ESTOQUE_MOVIMENTA(NEW.PRODUTO_ID, NEW.QUANTIDADE);
  ELSEIF NEW.QUANTIDADE <> OLD.QUANTIDADE THEN
    CALL ESTOQUE_MOVIMENTA(NEW.PRODUTO_ID, NEW.QUANTIDADE - OLD.QUANTIDADE);
  END IF;
END //

DELIMITER ;

DROP PROCEDURE IF EXISTS ATUALIZA_ESTOQUE_PRODUTO;
