-- Brings a database of version 26 to version 27: a note to a recipient abroad says whether it is an
-- export or a sale to a foreign consumer at the counter. nfe_dados.TIPO_EXTERIOR is 0 for an export
-- ("Exportação": the goods leave the country, idDest 3, immune from ICMS, PIS and COFINS, with the
-- export group naming the state and the place of shipment, EXPORTA_UF_SAIDA and EXPORTA_LOCEXPORTA)
-- and 1 for a foreign consumer at the counter ("Consumidor estrangeiro no balcão": a sale within the
-- state, taxed as any other). Every note written before went out as an export, so existing rows
-- read 0. It is a fiscal column: an authorised note keeps it (the update guard below).
--
-- The NF-e window proposes the place of shipment last used: an index on it reads the few notes
-- that have one, newest first, however many notes the shop keeps.
--
-- Each statement can run again over a database it has already changed.

ALTER TABLE nfe_dados
  ADD COLUMN IF NOT EXISTS TIPO_EXTERIOR SMALLINT NOT NULL DEFAULT 0;

CREATE INDEX IF NOT EXISTS idx_nfe_dados_locexporta ON nfe_dados (EXPORTA_LOCEXPORTA, NFE_DADOS_ID);

DELIMITER //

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

DELIMITER ;
