-- Brings a database of version 23 to version 24: the money and stock of an authorised or cancelled
-- note are guarded as its items are. Its receivables (and their reversal) keep their amount, due
-- dates, origin, note, instalment and person, and are not deleted; their payment's columns stay
-- free, so an instalment is still received. Its items' stock movements (and their reversal) are
-- neither changed nor deleted. The guards of every table that belongs to a note are now written
-- from one table by scripts/guardas_nota.sh (the text between the markers below is its output),
-- and the five pairs of triggers they replace go. The audit log's author is the session's user.
-- The server's administrators pass every guard, so scripts/dbserver.sh still repairs and migrates.

DROP TRIGGER IF EXISTS nfe_produto_nota_bu;
DROP TRIGGER IF EXISTS nfe_produto_nota_bd;
DROP TRIGGER IF EXISTS nfe_pagamento_bu;
DROP TRIGGER IF EXISTS nfe_pagamento_bd;
DROP TRIGGER IF EXISTS nfe_frete_bu;
DROP TRIGGER IF EXISTS nfe_frete_bd;
DROP TRIGGER IF EXISTS nfe_fatura_bu;
DROP TRIGGER IF EXISTS nfe_fatura_bd;
DROP TRIGGER IF EXISTS nfe_duplicata_bu;
DROP TRIGGER IF EXISTS nfe_duplicata_bd;

DELIMITER //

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
