-- Brings a database of version 22 to version 23: the archive of fiscal documents (nfe_xml) is
-- written only by the server's own routines, and only the authorisation of a note makes it 'S'.
-- The program accounts lose INSERT on nfe_xml (db/papeis.sql); a document enters through
-- vondrel_autorizar_nota (a note's authorised document, with the note turned 'S') or
-- vondrel_guardar_documento (a signed version, an event, a voiding, the authorised document of a
-- note the books lack or of one already authorised). Any other INSERT is refused by the trigger,
-- whoever runs it, but the server's administrators (a restore, a repair by scripts/dbserver.sh).
-- A new row of nfe_dados is never 'S' or 'C' but by an administrator: a note recorded from its
-- authorised file is inserted pending and settled through the routine, like a sale.

-- The sessions writing the archive through a routine right now, by connection: the archive's
-- triggers let through exactly these. A row lives for the one statement that calls the routine,
-- inside its transaction, so no other session ever sees one. No program role writes it.
CREATE TABLE IF NOT EXISTS vondrel_arquivo_em_curso (
  CONEXAO BIGINT UNSIGNED NOT NULL,
  PRIMARY KEY (CONEXAO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DELIMITER //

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

-- Row p_xml_id of the archive names note p_id (for the routines below): only when it names no
-- note, or a note no row holds any more.
CREATE OR REPLACE FUNCTION vondrel_ligar_no_arquivo(p_xml_id BIGINT, p_id INT) RETURNS INT
  NOT DETERMINISTIC
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  INSERT INTO vondrel_arquivo_em_curso (CONEXAO) VALUES (CONNECTION_ID());
  UPDATE nfe_xml x SET x.NFE_DADOS_ID = p_id
   WHERE x.NFE_XML_ID = p_xml_id AND p_id > 0
     AND (x.NFE_DADOS_ID IS NULL OR NOT EXISTS (SELECT 1 FROM nfe_dados d WHERE d.NFE_DADOS_ID = x.NFE_DADOS_ID));
  DELETE FROM vondrel_arquivo_em_curso WHERE CONEXAO = CONNECTION_ID();
  RETURN ROW_COUNT();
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
-- file), that row names the note (when it names none, or a note no row holds) and nothing new is
-- stored. When it holds a document of another protocol or digest, nothing changes and the call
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
  SELECT COUNT(*), MAX(NFE_XML_ID), MAX(SHA256), MAX(PROTOCOLO), MAX(DIGEST_VALUE)
    INTO v_achou, v_xml_id, v_sha, v_protocolo, v_digest
    FROM nfe_xml WHERE CHAVE_UNICA = CONCAT('P|', p_chave) FOR UPDATE;
  IF v_achou > 0 THEN
    IF NOT (v_sha = LOWER(p_sha256)
            OR (v_protocolo <=> p_protocolo AND UPPER(TRIM(v_digest)) <=> UPPER(TRIM(p_digest)))) THEN
      SET v_texto = CONCAT('O banco guarda outro documento autorizado para a chave ', p_chave,
                           '; a nota não foi registrada como autorizada.');
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_texto;
    END IF;
    SET v_achou = vondrel_ligar_no_arquivo(v_xml_id, p_id);
    SET v_xml_id = -v_xml_id;
  ELSE
    SET v_xml_id = vondrel_inserir_no_arquivo(p_id, p_chave, 'autorizada', NULL, NULL, p_protocolo, p_digest,
                                              p_sha256, p_tamanho, p_xml, CONCAT('P|', p_chave));
  END IF;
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

DELIMITER ;
