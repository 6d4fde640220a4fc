-- Brings a database of version 18 to version 19: each program user gets a server account of its
-- own (usuario.CONTA names it; scripts/dbserver.sh makes the accounts of the users there are at
-- its next start), and the routines through which the users window, the numbering and the
-- point of sale's marks change what a till's role may not write: each runs with its definer's
-- rights (whoever migrates: root, or install's administrator) and checks the caller's own level.
-- vondrel_hosts says at which hosts an account is made (written by scripts/dbserver.sh at each
-- start), vondrel_administradores which accounts are the server's administrators.

ALTER TABLE usuario
  ADD COLUMN IF NOT EXISTS CONTA VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin NULL AFTER CIAREDE,
  ADD UNIQUE KEY IF NOT EXISTS uk_usuario_conta (CONTA);

CREATE TABLE IF NOT EXISTS vondrel_hosts (
  HOST VARCHAR(255) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin NOT NULL,
  PRIMARY KEY (HOST)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS vondrel_administradores (
  CONTA VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin NOT NULL,
  PRIMARY KEY (CONTA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

INSERT IGNORE INTO vondrel_administradores (CONTA) VALUES ('root');

DELIMITER //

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
-- database (and the free query's role too at level 1), active at connect. Changes only what
-- differs, so running it again changes nothing. Called by the routines below and by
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
  FOR h IN (SELECT Host, JSON_VALUE(Priv, '$.default_role') AS papel_padrao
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
  END FOR;
END //

-- Makes every host entry of account p_conta hold the password of the entry whose password changed
-- last (an entry whose password must be changed counts as the oldest), and that entry's duty to
-- change it. A password changed by the account itself (SET PASSWORD, the road of a temporary
-- password) reaches only the entry the server matched at its login.
CREATE OR REPLACE PROCEDURE vondrel_igualar_senha_da_conta(IN p_conta VARCHAR(128) CHARACTER SET utf8mb3)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_hash VARCHAR(100) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin;
  DECLARE v_mudada BIGINT;
  SELECT JSON_VALUE(Priv, '$.authentication_string'), CAST(JSON_VALUE(Priv, '$.password_last_changed') AS INTEGER)
    INTO v_hash, v_mudada
    FROM mysql.global_priv WHERE User = p_conta
   ORDER BY CAST(JSON_VALUE(Priv, '$.password_last_changed') AS INTEGER) DESC, Host LIMIT 1;
  FOR h IN (SELECT Host FROM mysql.global_priv WHERE User = p_conta
               AND NOT (JSON_VALUE(Priv, '$.authentication_string') <=> v_hash
                        AND (CAST(JSON_VALUE(Priv, '$.password_last_changed') AS INTEGER) = 0) = (v_mudada = 0))) DO
    EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(p_conta), '@', QUOTE(h.Host), ' IDENTIFIED BY PASSWORD ', QUOTE(v_hash),
                             IF(v_mudada = 0, ' PASSWORD EXPIRE', ''));
  END FOR;
END //

-- The caller's own account, after it changed its password: every host entry takes the new one.
CREATE OR REPLACE PROCEDURE vondrel_igualar_senha()
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  IF EXISTS (SELECT 1 FROM usuario WHERE CONTA = SUBSTRING_INDEX(USER(), '@', 1)) THEN
    CALL vondrel_igualar_senha_da_conta(SUBSTRING_INDEX(USER(), '@', 1));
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
-- that fails puts back what the account had before the error goes back.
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
  FOR h IN (SELECT Host FROM mysql.global_priv WHERE User = v_nova) DO
    EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(v_nova), '@', QUOTE(h.Host),
                             IF(p_hash_novo IS NULL, '', CONCAT(' IDENTIFIED BY PASSWORD ', QUOTE(p_hash_novo))),
                             IF(p_ativo = 'N', ' ACCOUNT LOCK', ' ACCOUNT UNLOCK'));
  END FOR;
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
-- p_numero. Any level: it only ever advances.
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

DELIMITER ;
