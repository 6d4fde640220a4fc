-- Brings a database of version 24 to version 25: the exit backup's station and its outcome rows
-- are written by the server's routines only, so no till stops the shop's backups.
--
-- No program role writes parametros.BACKUP_ESTACAO* or backup_saida any more (db/papeis.sql); two
-- routines, run with their definer's rights, take over:
-- - vondrel_estacao_backup names the station that makes the exit backups: the first station that
--   exits when none is named; afterwards another one only when a level-1 user names it (the
--   parameters window), or when the named station has made no exit backup for more than 2 days,
--   and then the next station to exit takes over;
-- - vondrel_backup_saida records an exit backup's outcome: 'iniciado' for the server's today and
--   the named station only, then 'ok' or 'falhou' on that row; any other result is refused.
-- BACKUP_ESTACAO_DESDE keeps the date the station was named, so a station just named (and not yet
-- closed once) is not taken over at once. A station named before this version counts from its
-- first exit backup's row, or from today when it has none.

ALTER TABLE parametros
  ADD COLUMN IF NOT EXISTS BACKUP_ESTACAO_DESDE DATE NULL AFTER BACKUP_ESTACAO_NOME;

UPDATE parametros p
   SET p.BACKUP_ESTACAO_DESDE = COALESCE((SELECT MIN(b.DATA) FROM backup_saida b
                                           WHERE b.ESTACAO = p.BACKUP_ESTACAO AND b.DATA <= CURDATE()), CURDATE())
 WHERE COALESCE(p.BACKUP_ESTACAO, '') <> '' AND p.BACKUP_ESTACAO_DESDE IS NULL;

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
