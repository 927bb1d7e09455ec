-- The program's three databases. The build makes each file from its section;
-- the program itself never creates a database or a table. A trace archive on a
-- server is made from the trace database's section by `velmar-archive init`; the
-- program refuses one made from another version, so the version goes up with every
-- change of what that section makes on a server. A "-- file only" line marks the
-- statement after it as one for the SQLite file alone, a "-- server only" line one
-- for the server alone (in the server's own dialect).
-- version 1

-- database vlm40_data
-- Every stored trace of every device type. REC_ID is assigned by the program
-- (last REC_ID plus one) and must stay the first column.
CREATE TABLE master (
  REC_ID      INTEGER PRIMARY KEY,
  PICTURE     BOOLEAN,
  BANK_NUM    INTEGER,
  MEMO        TEXT,
  SCALE       REAL,
  DLIT        INTEGER,
  AMPL        INTEGER,
  NAKOPL      INTEGER,
  SOGLAS      INTEGER,
  SPEED       REAL,
  DATE        TEXT,
  SDVIG       INTEGER,
  ZOOM_L      REAL,
  POINTS      BLOB,
  DEVICE_TYPE TEXT,
  START_PLAN  REAL
);
-- The trace list of a type reads its rows' numbers in order from this index alone.
CREATE INDEX master_device_type ON master (DEVICE_TYPE, REC_ID);
-- How many traces of each device type master holds, kept by the triggers below
-- whoever writes the rows: the trace list of a type opens on its count, without
-- counting a million rows. A trace without a type is not counted. The triggers are
-- written twice, in SQLite's syntax for the file and in PL/pgSQL for a server.
CREATE TABLE master_count (
  DEVICE_TYPE TEXT PRIMARY KEY,
  TRACES      INTEGER NOT NULL
);
-- file only
CREATE TRIGGER master_count_insert AFTER INSERT ON master WHEN NEW.DEVICE_TYPE IS NOT NULL
BEGIN
  INSERT INTO master_count (DEVICE_TYPE, TRACES) VALUES (NEW.DEVICE_TYPE, 1)
    ON CONFLICT (DEVICE_TYPE) DO UPDATE SET TRACES = TRACES + 1;
END;
-- file only
CREATE TRIGGER master_count_delete AFTER DELETE ON master WHEN OLD.DEVICE_TYPE IS NOT NULL
BEGIN
  UPDATE master_count SET TRACES = TRACES - 1 WHERE DEVICE_TYPE = OLD.DEVICE_TYPE;
END;
-- file only
CREATE TRIGGER master_count_update AFTER UPDATE OF DEVICE_TYPE ON master
  WHEN OLD.DEVICE_TYPE IS NOT NEW.DEVICE_TYPE
BEGIN
  UPDATE master_count SET TRACES = TRACES - 1 WHERE DEVICE_TYPE = OLD.DEVICE_TYPE;
  INSERT INTO master_count (DEVICE_TYPE, TRACES) SELECT NEW.DEVICE_TYPE, 1 WHERE NEW.DEVICE_TYPE IS NOT NULL
    ON CONFLICT (DEVICE_TYPE) DO UPDATE SET TRACES = TRACES + 1;
END;
-- On a server several programs store at once: a count's row is locked by the first
-- transaction that changes it until that one ends, so no change is lost.
-- server only
CREATE FUNCTION master_count_insert() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO master_count (DEVICE_TYPE, TRACES) VALUES (NEW.DEVICE_TYPE, 1)
    ON CONFLICT (DEVICE_TYPE) DO UPDATE SET TRACES = master_count.TRACES + 1;
  RETURN NULL;
END;
$$;
-- server only
CREATE TRIGGER master_count_insert AFTER INSERT ON master
  FOR EACH ROW WHEN (NEW.DEVICE_TYPE IS NOT NULL) EXECUTE FUNCTION master_count_insert();
-- server only
CREATE FUNCTION master_count_delete() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  UPDATE master_count SET TRACES = TRACES - 1 WHERE DEVICE_TYPE = OLD.DEVICE_TYPE;
  RETURN NULL;
END;
$$;
-- server only
CREATE TRIGGER master_count_delete AFTER DELETE ON master
  FOR EACH ROW WHEN (OLD.DEVICE_TYPE IS NOT NULL) EXECUTE FUNCTION master_count_delete();
-- server only
CREATE FUNCTION master_count_update() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  UPDATE master_count SET TRACES = TRACES - 1 WHERE DEVICE_TYPE = OLD.DEVICE_TYPE;
  IF NEW.DEVICE_TYPE IS NOT NULL THEN
    INSERT INTO master_count (DEVICE_TYPE, TRACES) VALUES (NEW.DEVICE_TYPE, 1)
      ON CONFLICT (DEVICE_TYPE) DO UPDATE SET TRACES = master_count.TRACES + 1;
  END IF;
  RETURN NULL;
END;
$$;
-- server only
CREATE TRIGGER master_count_update AFTER UPDATE OF DEVICE_TYPE ON master
  FOR EACH ROW WHEN (OLD.DEVICE_TYPE IS DISTINCT FROM NEW.DEVICE_TYPE) EXECUTE FUNCTION master_count_update();
-- An emptied table has no traces of any type (a truncation fires no row's trigger).
-- server only
CREATE FUNCTION master_count_truncate() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM master_count;
  RETURN NULL;
END;
$$;
-- server only
CREATE TRIGGER master_count_truncate AFTER TRUNCATE ON master
  FOR EACH STATEMENT EXECUTE FUNCTION master_count_truncate();

-- database vlm40_pic
-- The comparison set: rows are copied from the trace table column by column, so
-- the columns are the same and in the same order. Here REC_ID is the row's position
-- (1 to 3), not a key: it is renumbered in place and may repeat until then, so
-- the rows keep their insertion order.
-- copy master from vlm40_data without key

-- database vlm40_list
-- The user's velocity factors; rows keep their insertion order.
CREATE TABLE list_ku (
  name_ku  TEXT,
  value_ku REAL,
  picture  BOOLEAN
);
-- The velocity factors read from the instrument.
CREATE TABLE list_ku_dev (
  NUM_ID   INTEGER PRIMARY KEY,
  name_ku  TEXT,
  value_ku REAL,
  picture  BOOLEAN
);
-- The list of traces stored in the instrument.
CREATE TABLE list_ref_dev (
  REC_ID_LIST INTEGER PRIMARY KEY,
  BANK_NUM    INTEGER,
  MEMO        TEXT,
  SCALE       INTEGER,
  DATE        TEXT,
  PICTURE     BOOLEAN
);
