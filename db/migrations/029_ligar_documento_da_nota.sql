-- Brings a database of version 28 to version 29: a note recorded from its authorised document ("Notas
-- a recuperar", the duplicity repair, "Resgatar xml") is tied to the archive's row of its key that a
-- station's file left without a note. The link is the routine's alone (the archive stays insert-only
-- for every role): a row goes from no note to the note's id, only when its key and protocol are the
-- note's; a row naming another note is refused. The settling records the note's protocol before it
-- links, so the check reads the note as it will stand.
--
-- Each statement can run again over a database it has already changed.

DELIMITER //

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

DELIMITER ;
