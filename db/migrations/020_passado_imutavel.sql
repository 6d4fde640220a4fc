-- Brings a database of version 19 to version 20: the past cannot be rewritten by any program
-- account. The archive of fiscal documents (nfe_xml) is appended only; an authorised or cancelled
-- note keeps its fiscal columns, its items, payments, freight and invoice, and changes state only
-- from authorised to cancelled, by a level-1 user. The server's administrators (root, install's
-- administrator: vondrel_nivel_chamador() = 0) pass, so scripts/dbserver.sh still repairs and
-- migrates. The numbering routine also gives the number it took back as a row.

DELIMITER //

-- The number taken is also given back as a one-row result, so the program takes it in one
-- statement.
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

-- The archive of fiscal documents is appended only: no row of it is changed or deleted but by
-- one of the server's administrators (a restore, a repair by scripts/dbserver.sh).
CREATE OR REPLACE TRIGGER nfe_xml_bu BEFORE UPDATE ON nfe_xml FOR EACH ROW
BEGIN
  IF vondrel_nivel_chamador() <> 0 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'O arquivo de documentos fiscais não pode ser alterado nem apagado.';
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
        NEW.VALOR_ICMS_UF_REMET <=> OLD.VALOR_ICMS_UF_REMET) THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os dados fiscais não podem ser alterados.';
      END IF;
      IF NOT (NEW.EMITIDA <=> OLD.EMITIDA) THEN
        IF NOT (OLD.EMITIDA = 'S' AND NEW.EMITIDA = 'C') THEN
          SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: só o cancelamento muda a situação.';
        END IF;
        -- A level-2 or level-3 account is refused. The shared account of a station file that
        -- names one (no person's row: 99) is let through, as it was before these guards: the
        -- program at such a station asks the person's level itself, and that account holds the
        -- table's rights whatever this says.
        IF v_nivel IN (2, 3) THEN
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

-- The items, payments, freight, invoice and installments of an authorised or cancelled note are
-- neither changed nor deleted (nor moved to or from such a note); new ones may still be added.
CREATE OR REPLACE TRIGGER nfe_produto_nota_bu BEFORE UPDATE ON nfe_produto_nota FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE NFE_DADOS_ID IN (OLD.NFE_DADOS_ID, NEW.NFE_DADOS_ID) AND EMITIDA IN ('S', 'C')) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_produto_nota_bd BEFORE DELETE ON nfe_produto_nota FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE NFE_DADOS_ID IN (OLD.NFE_DADOS_ID) AND EMITIDA IN ('S', 'C')) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_pagamento_bu BEFORE UPDATE ON nfe_pagamento FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE NFE_DADOS_ID IN (OLD.NFE_DADOS_ID, NEW.NFE_DADOS_ID) AND EMITIDA IN ('S', 'C')) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_pagamento_bd BEFORE DELETE ON nfe_pagamento FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE NFE_DADOS_ID IN (OLD.NFE_DADOS_ID) AND EMITIDA IN ('S', 'C')) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_frete_bu BEFORE UPDATE ON nfe_frete FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE NFE_DADOS_ID IN (OLD.NFE_DADOS_ID, NEW.NFE_DADOS_ID) AND EMITIDA IN ('S', 'C')) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_frete_bd BEFORE DELETE ON nfe_frete FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE NFE_DADOS_ID IN (OLD.NFE_DADOS_ID) AND EMITIDA IN ('S', 'C')) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_fatura_bu BEFORE UPDATE ON nfe_fatura FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE NFE_DADOS_ID IN (OLD.NFE_DADOS_ID, NEW.NFE_DADOS_ID) AND EMITIDA IN ('S', 'C')) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_fatura_bd BEFORE DELETE ON nfe_fatura FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_dados WHERE NFE_DADOS_ID IN (OLD.NFE_DADOS_ID) AND EMITIDA IN ('S', 'C')) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_duplicata_bu BEFORE UPDATE ON nfe_duplicata FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_fatura f JOIN nfe_dados d ON d.NFE_DADOS_ID = f.NFE_DADOS_ID
             WHERE f.NFE_FATURA_ID IN (OLD.NFE_FATURA_ID, NEW.NFE_FATURA_ID) AND d.EMITIDA IN ('S', 'C')) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

CREATE OR REPLACE TRIGGER nfe_duplicata_bd BEFORE DELETE ON nfe_duplicata FOR EACH ROW
BEGIN
  IF EXISTS (SELECT 1 FROM nfe_fatura f JOIN nfe_dados d ON d.NFE_DADOS_ID = f.NFE_DADOS_ID
             WHERE f.NFE_FATURA_ID IN (OLD.NFE_FATURA_ID) AND d.EMITIDA IN ('S', 'C')) THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.';
    END IF;
  END IF;
END //

DELIMITER ;
